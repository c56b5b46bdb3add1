# cmake -P: installs the build into a fresh PREFIX, checks what is there,
# builds examples/ out of tree against it with find_package(cube2latlon) (the
# archive) and with CMake's pkg-config module (the shared library), then
# compiles it with the documented pkg-config lines, cube2latlon-static (the
# archive) and cube2latlon with an rpath (the shared library), and runs each
# on a small generated cross.
#   BUILD_DIR PREFIX LIBDIR EXAMPLES WORK GENERATOR CXX MAKE_SAMPLE_CROSS PKG_CONFIG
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
    ${LIBDIR}/pkgconfig/cube2latlon-static.pc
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

# Runs an example build on the cross: it writes the panorama (in memory and
# from the file, the same bytes, as one writer made both at one level) and
# two faces.
function(check_example way program)
  set(out_dir ${WORK}/out-${way})
  file(MAKE_DIRECTORY ${out_dir})
  execute_process(COMMAND ${program} ${WORK}/cross.png ${out_dir} 256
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
  file(SHA256 ${out_dir}/panorama-in-memory.png in_memory)
  file(SHA256 ${out_dir}/panorama.png from_file)
  if(NOT in_memory STREQUAL from_file)
    message(FATAL_ERROR "the in-memory panorama differs from the file conversion's (${way})")
  endif()
endfunction()
# Whether PROGRAM links the shared library, as the dynamic section says.
function(expect_shared_library way program wanted)
  execute_process(COMMAND ${READELF} -d ${program} OUTPUT_VARIABLE dynamic)
  if(dynamic MATCHES "libcube2latlon\\.so\\.1")
    set(linked ON)
  else()
    set(linked OFF)
  endif()
  if(NOT linked STREQUAL wanted)
    message(FATAL_ERROR "convert_file built with ${way}: linking libcube2latlon.so.1 is ${linked}, wanted ${wanted}")
  endif()
endfunction()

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
  run(${CMAKE_COMMAND} -S ${EXAMPLES} -B ${build} -G ${GENERATOR}
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${PREFIX}
      -DC2L_EXAMPLE_PKG_CONFIG=${pkg_config} ${flags})
  run(${CMAKE_COMMAND} --build ${build})
  check_example(${way} ${build}/convert_file)
endforeach()
expect_shared_library(pkg-config ${WORK}/build-pkg-config/convert_file ON)
expect_shared_library(cmake ${WORK}/build-cmake/convert_file OFF)

# The lines docs/library.md gives, as a caller types them.
function(pkg_config_flags variable)
  execute_process(COMMAND ${PKG_CONFIG} ${ARGN} OUTPUT_VARIABLE out RESULT_VARIABLE result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config ${ARGN} failed (${result})")
  endif()
  separate_arguments(out UNIX_COMMAND "${out}")
  set(${variable} ${out} PARENT_SCOPE)
endfunction()
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
pkg_config_flags(static_flags --cflags --libs cube2latlon-static)
run(${CXX} ${extra} -O2 -o ${WORK}/convert_file-static ${EXAMPLES}/convert_file.cpp ${static_flags})
expect_shared_library(cube2latlon-static ${WORK}/convert_file-static OFF)
check_example(cube2latlon-static ${WORK}/convert_file-static)
pkg_config_flags(shared_flags --cflags --libs cube2latlon)
pkg_config_flags(libdir --variable=libdir cube2latlon)
run(${CXX} ${extra} -O2 -o ${WORK}/convert_file-shared ${EXAMPLES}/convert_file.cpp ${shared_flags}
    -Wl,-rpath,${libdir})
expect_shared_library(cube2latlon-rpath ${WORK}/convert_file-shared ON)
check_example(cube2latlon-rpath ${WORK}/convert_file-shared)
