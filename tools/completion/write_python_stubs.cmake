# Writes the Python module's stubs from TEMPLATE into OUTPUT, the Literal
# lists of views and layouts from what NAMES_TOOL prints ("views ..." and
# "layouts ...", tools/projection_names.cpp).
#   cmake -DNAMES_TOOL=... -DTEMPLATE=... -DOUTPUT=... -P write_python_stubs.cmake
execute_process(COMMAND ${NAMES_TOOL} OUTPUT_VARIABLE lists RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAMES_TOOL} failed: ${status}")
endif()
foreach(list views layouts)
  string(REGEX MATCH "(^|\n)${list} ([^\n]*)" _ "${lists}")
  string(STRIP "${CMAKE_MATCH_2}" names)
  if(names STREQUAL "")
    message(FATAL_ERROR "${NAMES_TOOL} printed no ${list}: ${lists}")
  endif()
  string(REPLACE " " "\", \"" quoted "${names}")
  set(C2L_PY_${list} "\"${quoted}\"")
endforeach()
set(C2L_PY_VIEWS "${C2L_PY_views}")
set(C2L_PY_LAYOUTS "${C2L_PY_layouts}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
