# Toolchain for building Qt itself (and programs against it) for 64-bit
# Windows with Debian's mingw-w64, posix thread variant. Unlike
# mingw-w64-x86_64.cmake it links the runtime dynamically: Qt's DLLs and our
# executables then share one libstdc++ and one heap.
#
# scripts/setup-windows-qt copies this file into the Qt cache and configures Qt
# with the copy, because Qt's installed toolchain refers to it by absolute path.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
