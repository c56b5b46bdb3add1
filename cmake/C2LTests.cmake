# c2l_add_gtest(target [gtest_discover_tests options...]): the GoogleTest
# executable's tests for CTest. On Linux each test case is a CTest test of its
# own (gtest_discover_tests). In the Windows build every case would be a wine
# start of a second or more, so the whole executable is one CTest test run
# through the cross-compiling emulator; its output still names each case.
function(c2l_add_gtest target)
  if(C2L_WINDOWS)
    cmake_parse_arguments(arg "" "DISCOVERY_TIMEOUT" "PROPERTIES" ${ARGN})
    add_test(NAME ${target} COMMAND ${target})
    if(arg_PROPERTIES)
      set_tests_properties(${target} PROPERTIES ${arg_PROPERTIES})
    endif()
  else()
    gtest_discover_tests(${target} ${ARGN})
  endif()
endfunction()
