# The Windows resources of an executable: application manifest, icon and
# version information, the version taken from project(). Both tavio.exe and
# tavio-cli.exe carry them.
#
#   tavio_windows_resources(TARGET NAME DESCRIPTION)

include_guard(GLOBAL)
enable_language(RC)

# mingw-w64's GCC links default-manifest.o into every program when the
# toolchain has one (some do, Debian's does not). Two manifests with the same
# number would collide: a folder holding an empty object of that name is
# searched first, so that ours stays the only one.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=default-manifest.o
                OUTPUT_VARIABLE TAVIO_DEFAULT_MANIFEST OUTPUT_STRIP_TRAILING_WHITESPACE)
set(TAVIO_NO_DEFAULT_MANIFEST_DIR "")
if(IS_ABSOLUTE "${TAVIO_DEFAULT_MANIFEST}" AND EXISTS "${TAVIO_DEFAULT_MANIFEST}")
  set(TAVIO_NO_DEFAULT_MANIFEST_DIR ${CMAKE_BINARY_DIR}/no-default-manifest)
  file(MAKE_DIRECTORY ${TAVIO_NO_DEFAULT_MANIFEST_DIR})
  file(WRITE ${TAVIO_NO_DEFAULT_MANIFEST_DIR}/empty.cpp "")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -c empty.cpp -o default-manifest.o
                  WORKING_DIRECTORY ${TAVIO_NO_DEFAULT_MANIFEST_DIR} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not make an empty default-manifest.o in ${TAVIO_NO_DEFAULT_MANIFEST_DIR}")
  endif()
  message(STATUS "The toolchain's ${TAVIO_DEFAULT_MANIFEST} is left out: the programs carry their own")
endif()

function(tavio_windows_resources target name description)
  set(TAVIO_RC_FILE ${name}.exe)
  set(TAVIO_RC_NAME ${name})
  set(TAVIO_RC_DESCRIPTION "${description}")
  set(TAVIO_RC_ICON ${PROJECT_SOURCE_DIR}/res/tavio.ico)
  set(TAVIO_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest)
  set(parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
            ${PROJECT_VERSION_TWEAK})
  set(numbers "")
  foreach(part IN LISTS parts)
    if(part STREQUAL "")
      set(part 0)
    endif()
    list(APPEND numbers ${part})
  endforeach()
  list(SUBLIST numbers 0 4 numbers)
  list(LENGTH numbers count)
  while(count LESS 4)
    list(APPEND numbers 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN numbers ", " TAVIO_RC_VERSION_COMMAS)
  list(JOIN numbers "." TAVIO_RC_VERSION_DOTS)
  configure_file(${PROJECT_SOURCE_DIR}/res/tavio.manifest.in ${TAVIO_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/res/tavio.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  # The resource compiler does not see the manifest and icon as inputs.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}.rc PROPERTIES OBJECT_DEPENDS
                              "${TAVIO_RC_MANIFEST};${TAVIO_RC_ICON}")
  if(TAVIO_NO_DEFAULT_MANIFEST_DIR)
    target_link_options(${target} PRIVATE -B${TAVIO_NO_DEFAULT_MANIFEST_DIR}/)
  endif()
endfunction()
