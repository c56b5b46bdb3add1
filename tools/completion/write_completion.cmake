# Writes the converter's bash completion from TEMPLATE into OUTPUT, the
# projections' names from what NAMES_TOOL prints ("views ..." and "to ...").
#   cmake -DNAMES_TOOL=... -DTEMPLATE=... -DOUTPUT=... -P write_completion.cmake
# NAMES_EMULATOR (a ;-list) runs NAMES_TOOL in a cross-build.
execute_process(COMMAND ${NAMES_EMULATOR} ${NAMES_TOOL} OUTPUT_VARIABLE lists RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAMES_TOOL} failed: ${status}")
endif()
string(REGEX MATCH "views ([^\n]*)" _ "${lists}")
set(C2L_VIEW_NAMES "${CMAKE_MATCH_1}")
string(REGEX MATCH "\nto ([^\n]*)" _ "${lists}")
set(C2L_TO_NAMES "${CMAKE_MATCH_1}")
if(C2L_VIEW_NAMES STREQUAL "" OR C2L_TO_NAMES STREQUAL "")
  message(FATAL_ERROR "${NAMES_TOOL} printed no names: ${lists}")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
