# cmake -P: the installed archive holds none of the front ends: no object
# named after a source file of convert/, app/ or platform/, and no definition
# of their functions.
#   ARCHIVE AR NM FRONT_END_SOURCES FRONT_END_FUNCTIONS
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${ARCHIVE})
  message(FATAL_ERROR "no archive at ${ARCHIVE}")
endif()
execute_process(COMMAND ${AR} t ${ARCHIVE} OUTPUT_VARIABLE members RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR members STREQUAL "")
  message(FATAL_ERROR "cannot list ${ARCHIVE}")
endif()
string(REPLACE "\n" ";" members "${members}")
foreach(source IN LISTS FRONT_END_SOURCES)
  get_filename_component(name ${source} NAME)
  foreach(suffix .o .obj)
    if("${name}${suffix}" IN_LIST members)
      message(FATAL_ERROR "the archive holds ${name}${suffix}, of the front end's ${source}")
    endif()
  endforeach()
endforeach()

execute_process(COMMAND ${NM} -C --defined-only ${ARCHIVE} OUTPUT_VARIABLE symbols
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm cannot read ${ARCHIVE}")
endif()
foreach(function IN LISTS FRONT_END_FUNCTIONS)
  if(symbols MATCHES "[ :]${function}\\(")
    message(FATAL_ERROR "the archive defines ${function}, a front end's")
  endif()
endforeach()
# And it does hold the library: a sanity check on the reading above.
if(NOT symbols MATCHES " cube2latlon::ConvertFile\\(" OR NOT symbols MATCHES " RunConversionJob\\(")
  message(FATAL_ERROR "the archive's symbols were not read")
endif()
list(LENGTH members count)
message("${count} objects, none of a front end")
