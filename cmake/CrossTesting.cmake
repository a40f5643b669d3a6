# Testing a cross build under an emulator: Windows executables run through a
# Wine wrapper, GoogleTest is built from Debian's sources with the cross
# compiler (the installed libgtest is a native build), and find_package(GTest)
# finds that build. Included right after project() through
#   -DCMAKE_PROJECT_Tavio_INCLUDE=<source>/cmake/CrossTesting.cmake
# and a no-op in native builds.
if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  return()
endif()

set(TAVIO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Private Wine prefix of this build")
configure_file(${CMAKE_CURRENT_LIST_DIR}/cross/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
# The C++ runtime DLLs, for builds that link it dynamically (the desktop
# tool's build adds Qt's folder).
include(${CMAKE_CURRENT_LIST_DIR}/MingwRuntime.cmake)
tavio_mingw_runtime_dlls(tavio_runtime_dlls tavio_runtime_dirs)
tavio_write_wine_path(${tavio_runtime_dirs})

if(NOT DEFINED TAVIO_BUILD_TESTS OR TAVIO_BUILD_TESTS)
  set(TAVIO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  if(NOT EXISTS ${TAVIO_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${TAVIO_GOOGLETEST_SOURCE} "
                        "(apt-get install googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  include(FetchContent)
  FetchContent_Declare(GTest SOURCE_DIR ${TAVIO_GOOGLETEST_SOURCE} OVERRIDE_FIND_PACKAGE)
  FetchContent_MakeAvailable(GTest)
  # The names FindGTest gives, for callers that use them.
  add_library(GTest::GTest ALIAS gtest)
  add_library(GTest::Main ALIAS gtest_main)
  list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/cross)
endif()
