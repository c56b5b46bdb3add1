# cmake -P: installs the build into a fresh PREFIX, checks what is there,
# builds examples/ out of tree against it (find_package(cube2latlon)) and
# runs the example on a small generated cross.
#   BUILD_DIR PREFIX LIBDIR EXAMPLES WORK GENERATOR CXX MAKE_SAMPLE_CROSS
#   EXTRA_FLAGS (compile and link flags the build's own code had, e.g. sanitizers)
cmake_minimum_required(VERSION 3.25)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})

foreach(installed
    include/cube2latlon/cube2latlon.h include/cube2latlon/convert.h
    include/cube2latlon/image.h include/cube2latlon/image_io.h
    include/cube2latlon/projection.h include/cube2latlon/status.h
    ${LIBDIR}/libcube2latlon.a
    ${LIBDIR}/cmake/cube2latlon/cube2latlonConfig.cmake
    ${LIBDIR}/cmake/cube2latlon/cube2latlonConfigVersion.cmake
    ${LIBDIR}/cmake/cube2latlon/cube2latlonTargets.cmake
    bin/cube2latlon bin/cube2latlon-convert)
  if(NOT EXISTS ${PREFIX}/${installed})
    message(FATAL_ERROR "the install has no ${installed}")
  endif()
endforeach()
# The public headers stand alone: nothing of the engine is installed.
file(GLOB_RECURSE headers RELATIVE ${PREFIX}/include ${PREFIX}/include/*)
foreach(header IN LISTS headers)
  if(NOT header MATCHES "^cube2latlon/[a-z_0-9]+\\.h$")
    message(FATAL_ERROR "the install holds ${header} beside the public headers")
  endif()
endforeach()

set(flags "")
if(EXTRA_FLAGS)
  set(flags "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
endif()
run(${CMAKE_COMMAND} -S ${EXAMPLES} -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${PREFIX} ${flags})
run(${CMAKE_COMMAND} --build ${WORK}/build)

run(${MAKE_SAMPLE_CROSS} ${WORK}/cross.png 32)
execute_process(COMMAND ${WORK}/build/convert_file ${WORK}/cross.png ${WORK} 256
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "convert_file failed (${result})")
endif()
foreach(made panorama-in-memory.png panorama.png face-right.png face-back.png)
  if(NOT EXISTS ${WORK}/${made})
    message(FATAL_ERROR "convert_file wrote no ${made}")
  endif()
endforeach()
# The in-memory panorama and the file's were written by one writer from the
# same pixels at the same level: the same bytes.
file(SHA256 ${WORK}/panorama-in-memory.png in_memory)
file(SHA256 ${WORK}/panorama.png from_file)
if(NOT in_memory STREQUAL from_file)
  message(FATAL_ERROR "the in-memory panorama differs from the file conversion's")
endif()
