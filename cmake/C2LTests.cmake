# c2l_add_gtest(target [EXCLUDING filter] [gtest_discover_tests options...]): the
# GoogleTest executable's tests for CTest, but for those matching filter (which
# c2l_add_gtest_per_cpu_path registers). On Linux each test case is a CTest test
# of its own (gtest_discover_tests). In the Windows build every case would be a
# wine start of a second or more, so the whole executable is one CTest test run
# through the cross-compiling emulator; its output still names each case.
function(c2l_add_gtest target)
  cmake_parse_arguments(arg "" "EXCLUDING;DISCOVERY_TIMEOUT" "PROPERTIES" ${ARGN})
  set(filter_args)
  if(arg_EXCLUDING)
    set(filter_args --gtest_filter=-${arg_EXCLUDING})
  endif()
  if(C2L_WINDOWS)
    add_test(NAME ${target} COMMAND ${target} ${filter_args})
    if(arg_PROPERTIES)
      set_tests_properties(${target} PROPERTIES ${arg_PROPERTIES})
    endif()
  else()
    set(discover_args ${arg_UNPARSED_ARGUMENTS})
    if(arg_EXCLUDING)
      list(APPEND discover_args TEST_FILTER -${arg_EXCLUDING})
    endif()
    if(arg_DISCOVERY_TIMEOUT)
      list(APPEND discover_args DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT})
    endif()
    if(arg_PROPERTIES)
      list(APPEND discover_args PROPERTIES ${arg_PROPERTIES})
    endif()
    gtest_discover_tests(${target} ${discover_args})
  endif()
endfunction()

# c2l_add_gtest_per_cpu_path(target filter): the target's tests matching the
# GoogleTest filter once for each path CUBE2LATLON_CPU names on the architecture
# (C2L_CPU_PATHS, cmake/C2LVectorPaths.cmake: scalar, avx2 and avx512 on x86-64;
# scalar, neon and sve on AArch64), each with the variable set and the suffix
# /cpu_PATH; a path the
# processor cannot run shows as skipped (tests/support/cpu_path_skip.h). The
# other tests of the target are registered with c2l_add_gtest(target
# EXCLUDING filter), so none runs twice.
function(c2l_add_gtest_per_cpu_path target filter)
  foreach(path IN LISTS C2L_CPU_PATHS)
    if(C2L_WINDOWS)
      add_test(NAME ${target}/cpu_${path} COMMAND ${target} --gtest_filter=${filter})
      set_tests_properties(${target}/cpu_${path} PROPERTIES ENVIRONMENT CUBE2LATLON_CPU=${path})
    else()
      gtest_discover_tests(${target} TEST_FILTER ${filter} TEST_SUFFIX /cpu_${path}
                           PROPERTIES ENVIRONMENT CUBE2LATLON_CPU=${path})
    endif()
  endforeach()
  # Under qemu the sve path runs at 512 bits; the copies for 128 and 256 run
  # too, on an emulated processor of that length.
  if("sve" IN_LIST C2L_CPU_PATHS AND CMAKE_CROSSCOMPILING_EMULATOR MATCHES "qemu")
    foreach(bytes 16 32)
      math(EXPR bits "${bytes} * 8")
      gtest_discover_tests(${target} TEST_FILTER ${filter} TEST_SUFFIX /cpu_sve${bits}
        PROPERTIES ENVIRONMENT CUBE2LATLON_CPU=sve
                   ENVIRONMENT_MODIFICATION QEMU_CPU=set:max,sve-default-vector-length=${bytes})
    endforeach()
  endif()
endfunction()
