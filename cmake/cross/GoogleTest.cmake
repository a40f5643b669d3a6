# Stands in for CMake's GoogleTest module in cross builds. Discovering each
# test case would start Wine once per case; here every test executable is one
# ctest test, run whole through the cross-compiling emulator.
include(${CMAKE_ROOT}/Modules/GoogleTest.cmake)

function(gtest_discover_tests target)
  cmake_parse_arguments(arg "NO_PRETTY_TYPES;NO_PRETTY_VALUES"
                        "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;TEST_LIST;DISCOVERY_TIMEOUT;XML_OUTPUT_DIR;DISCOVERY_MODE;TEST_FILTER"
                        "EXTRA_ARGS;PROPERTIES" ${ARGN})
  set(name ${arg_TEST_PREFIX}${target}${arg_TEST_SUFFIX})
  set(filter)
  if(arg_TEST_FILTER)
    set(filter --gtest_filter=${arg_TEST_FILTER})
  endif()
  add_test(NAME ${name} COMMAND ${target} ${filter} ${arg_EXTRA_ARGS})
  if(arg_WORKING_DIRECTORY)
    set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  endif()
  if(arg_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
  endif()
  set_property(TEST ${name} APPEND PROPERTY LABELS windows)
  if(arg_TEST_LIST)
    set(${arg_TEST_LIST} ${name} PARENT_SCOPE)
  endif()
endfunction()
