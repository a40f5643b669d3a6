# CLI11, the command-line parser (Debian's libcli11-dev, header only), as the
# INTERFACE target tavio_cli11 for any target that parses a command line.
#
# A native build finds the headers where the compiler looks anyway. A cross
# build gets a copy of CLI11's own folder in the build tree, added as its only
# include folder: the host's /usr/include would bring the host's C library
# headers in front of the cross compiler's.
if(TARGET tavio_cli11)
  return()
endif()

find_path(TAVIO_CLI11_INCLUDE_DIR CLI/CLI.hpp NO_CMAKE_FIND_ROOT_PATH
          DOC "Folder holding CLI11's CLI/CLI.hpp")
if(NOT TAVIO_CLI11_INCLUDE_DIR)
  message(FATAL_ERROR "CLI11 not found (apt-get install libcli11-dev, or set TAVIO_CLI11_INCLUDE_DIR)")
endif()
file(STRINGS ${TAVIO_CLI11_INCLUDE_DIR}/CLI/Version.hpp tavio_cli11_version
     REGEX "#define CLI11_VERSION \"")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" tavio_cli11_version "${tavio_cli11_version}")
if(tavio_cli11_version VERSION_LESS 2.1)
  message(FATAL_ERROR "CLI11 ${tavio_cli11_version} in ${TAVIO_CLI11_INCLUDE_DIR} is older than 2.1")
endif()

add_library(tavio_cli11 INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(tavio_cli11_copy ${CMAKE_BINARY_DIR}/cli11/include)
  file(COPY ${TAVIO_CLI11_INCLUDE_DIR}/CLI DESTINATION ${tavio_cli11_copy})
  target_include_directories(tavio_cli11 SYSTEM INTERFACE ${tavio_cli11_copy})
elseif(NOT TAVIO_CLI11_INCLUDE_DIR IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  target_include_directories(tavio_cli11 SYSTEM INTERFACE ${TAVIO_CLI11_INCLUDE_DIR})
endif()
