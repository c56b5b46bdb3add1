# cmake -P: installs the build into a fresh PREFIX, checks what is there,
# builds examples/ out of tree against it twice, with find_package(cube2latlon)
# (the archive) and with pkg-config (the shared library), and runs each on a
# small generated cross.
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
    ${LIBDIR}/libcube2latlon.a ${LIBDIR}/libcube2latlon.so ${LIBDIR}/libcube2latlon.so.1
    ${LIBDIR}/libcube2latlon.so.${VERSION} ${LIBDIR}/pkgconfig/cube2latlon.pc
    share/man/man1/cube2latlon.1 share/man/man1/cube2latlon-convert.1
    share/bash-completion/completions/cube2latlon-convert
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

# The shared library is known by its major version.
execute_process(COMMAND ${READELF} -d ${PREFIX}/${LIBDIR}/libcube2latlon.so.${VERSION}
  OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
string(REGEX MATCH "SONAME[^[]*\\[([^]]*)\\]" soname "${dynamic}")
if(NOT result EQUAL 0 OR NOT CMAKE_MATCH_1 STREQUAL "libcube2latlon.so.1")
  message(FATAL_ERROR "the shared library's SONAME is \"${CMAKE_MATCH_1}\", not libcube2latlon.so.1")
endif()

set(flags "")
if(EXTRA_FLAGS)
  set(flags "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
endif()
file(MAKE_DIRECTORY ${WORK})
run(${MAKE_SAMPLE_CROSS} ${WORK}/cross.png 32)
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
foreach(way cmake pkg-config)
  set(pkg_config OFF)
  if(way STREQUAL "pkg-config")
    set(pkg_config ON)
  endif()
  set(build ${WORK}/build-${way})
  set(out_dir ${WORK}/out-${way})
  file(MAKE_DIRECTORY ${out_dir})
  run(${CMAKE_COMMAND} -S ${EXAMPLES} -B ${build} -G ${GENERATOR}
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${PREFIX}
      -DC2L_EXAMPLE_PKG_CONFIG=${pkg_config} ${flags})
  run(${CMAKE_COMMAND} --build ${build})
  execute_process(COMMAND ${build}/convert_file ${WORK}/cross.png ${out_dir} 256
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("${way}: ${out}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "convert_file built with ${way} failed (${result})")
  endif()
  foreach(made panorama-in-memory.png panorama.png face-right.png face-back.png)
    if(NOT EXISTS ${out_dir}/${made})
      message(FATAL_ERROR "convert_file built with ${way} wrote no ${made}")
    endif()
  endforeach()
  # The in-memory panorama and the file's were written by one writer from the
  # same pixels at the same level: the same bytes.
  file(SHA256 ${out_dir}/panorama-in-memory.png in_memory)
  file(SHA256 ${out_dir}/panorama.png from_file)
  if(NOT in_memory STREQUAL from_file)
    message(FATAL_ERROR "the in-memory panorama differs from the file conversion's (${way})")
  endif()
endforeach()
# The pkg-config build runs on the installed shared library, the other has none.
execute_process(COMMAND ${READELF} -d ${WORK}/build-pkg-config/convert_file OUTPUT_VARIABLE needed)
if(NOT needed MATCHES "libcube2latlon\\.so\\.1")
  message(FATAL_ERROR "the pkg-config build of convert_file does not link libcube2latlon.so.1")
endif()
execute_process(COMMAND ${READELF} -d ${WORK}/build-cmake/convert_file OUTPUT_VARIABLE needed)
if(needed MATCHES "libcube2latlon")
  message(FATAL_ERROR "the CMake build of convert_file links the shared library, not the archive")
endif()
