# Runs the Windows and the Linux converter on each source with each option set
# and fails on the first pair of outputs that differ in any byte. Run by CTest:
# cmake -DEMULATOR=.. -DWINDOWS_CONVERT=.. -DLINUX_CONVERT=.. -DSOURCES=a;b -DWORK=dir -P this
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(option_sets "--width=2048" "--width=1000,--compression=1")

function(run_converter label)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${label} ended with ${status}: ${errors}")
  endif()
endfunction()

function(expect_same first second what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${second}"
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${what}: the Windows converter's file differs from the Linux one's")
  endif()
  file(SIZE "${first}" size)
  message(STATUS "${what}: same ${size} bytes")
endfunction()

set(case 0)
foreach(source IN LISTS SOURCES)
  foreach(options IN LISTS option_sets)
    string(REPLACE "," ";" options "${options}")
    math(EXPR case "${case} + 1")
    set(linux "${WORK}/linux-${case}.png")
    set(windows "${WORK}/windows-${case}.png")
    run_converter("Linux converter" "${LINUX_CONVERT}" ${options} "${source}" "${linux}")
    run_converter("Windows converter" ${EMULATOR} "${WINDOWS_CONVERT}" ${options} "${source}"
                  "${windows}")
    get_filename_component(name "${source}" NAME)
    expect_same("${linux}" "${windows}" "${name} ${options}")
  endforeach()
endforeach()

# Standard streams: the same bytes read from standard input and written to
# standard output (binary mode on both ends).
list(GET SOURCES 0 source)
execute_process(COMMAND ${EMULATOR} "${WINDOWS_CONVERT}" - -
                INPUT_FILE "${source}" OUTPUT_FILE "${WORK}/windows-stdout.png"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Windows converter on standard streams ended with ${status}: ${errors}")
endif()
expect_same("${WORK}/linux-1.png" "${WORK}/windows-stdout.png" "standard input to standard output")
