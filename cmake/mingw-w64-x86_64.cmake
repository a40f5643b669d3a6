# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread
# variant, which std::thread and std::mutex need). Executables link libgcc,
# libstdc++ and winpthread statically, so a bare .exe runs without DLLs.
#
#   cmake -G Ninja -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVIO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVIO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVIO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVIO_MINGW_PREFIX}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries and headers come from the mingw-w64 sysroot only; programs that
# run during the build (none of ours) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVIO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
