# tavio_platform_sources(VAR): the *.cpp files of the calling folder, each
# platform's own kept and the other's left out (*Posix.cpp on Linux,
# *Win32.cpp on Windows), as every floor with platform parts splits them.
function(tavio_platform_sources var)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "Posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "Win32\\.cpp$")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()
