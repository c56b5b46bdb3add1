# The library a caller links: one archive, libcube2latlon.a, holding the public
# API (include/cube2latlon) and everything beneath it (the engine, image,
# projection and base), made of the very object files the programs link; no
# front end's (convert/, app/, platform/). Its target is cube2latlon::cube2latlon,
# in this build and, once installed, through find_package(cube2latlon CONFIG).
# `cmake --install` puts the archive and the shared library, the public
# headers, the CMake package and the pkg-config files, both programs (the
# window program behind a command, below), their manual pages, the
# converter's bash completion, a README and the copyright under the prefix.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
find_package(Threads REQUIRED)

set(C2L_LIBRARY_PARTS c2l_api c2l_engine c2l_lighting c2l_image c2l_sampling c2l_projection c2l_base)
# Position-independent, so that the Python module links them too; without
# semantic interposition GCC still inlines and calls them directly, as in the
# programs.
set_target_properties(${C2L_LIBRARY_PARTS} PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(part IN LISTS C2L_LIBRARY_PARTS)
    target_compile_options(${part} PRIVATE -fno-semantic-interposition)
  endforeach()
endif()
add_library(c2l_library STATIC)
foreach(part IN LISTS C2L_LIBRARY_PARTS)
  target_sources(c2l_library PRIVATE $<TARGET_OBJECTS:${part}>)
endforeach()
set_target_properties(c2l_library PROPERTIES
  OUTPUT_NAME cube2latlon
  EXPORT_NAME cube2latlon
  LINKER_LANGUAGE CXX
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# Only the public headers: a caller sees nothing of the engine.
target_include_directories(c2l_library INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(c2l_library INTERFACE cxx_std_20)
# What the parts link, named for the archive's callers (the config finds each);
# the shared library links the same.
set(C2L_LIBRARY_DEPENDENCIES PNG::PNG JPEG::JPEG ZLIB::ZLIB OpenEXR::OpenEXR ${C2L_WEBP_TARGET}
  TIFF::TIFF Threads::Threads)
if(C2L_TRIG_SLEEF)
  list(APPEND C2L_LIBRARY_DEPENDENCIES PkgConfig::SLEEF)
endif()
if(C2L_WINDOWS)
  list(APPEND C2L_LIBRARY_DEPENDENCIES winmm)
endif()
target_link_libraries(c2l_library INTERFACE ${C2L_LIBRARY_DEPENDENCIES})
add_library(cube2latlon::cube2latlon ALIAS c2l_library)

# The same objects as a shared library, libcube2latlon.so.1 (SONAME by the
# major version), which links what they need itself: cube2latlon::shared. Not
# on Windows, whose package holds the programs alone.
set(C2L_INSTALLED_LIBRARIES c2l_library)
if(NOT C2L_WINDOWS)
add_library(c2l_shared_library SHARED)
foreach(part IN LISTS C2L_LIBRARY_PARTS)
  target_sources(c2l_shared_library PRIVATE $<TARGET_OBJECTS:${part}>)
endforeach()
set_target_properties(c2l_shared_library PROPERTIES
  OUTPUT_NAME cube2latlon
  EXPORT_NAME shared
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  LINKER_LANGUAGE CXX
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
target_include_directories(c2l_shared_library INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(c2l_shared_library INTERFACE cxx_std_20)
target_link_libraries(c2l_shared_library PRIVATE ${C2L_LIBRARY_DEPENDENCIES})
add_library(cube2latlon::shared ALIAS c2l_shared_library)
list(APPEND C2L_INSTALLED_LIBRARIES c2l_shared_library)
endif()

install(TARGETS ${C2L_INSTALLED_LIBRARIES} EXPORT cube2latlonTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/cube2latlon
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(C2L_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/cube2latlon)
install(EXPORT cube2latlonTargets NAMESPACE cube2latlon:: DESTINATION ${C2L_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/cube2latlonConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cube2latlonConfig.cmake INSTALL_DESTINATION ${C2L_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cube2latlonConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cube2latlonConfig.cmake
  ${CMAKE_BINARY_DIR}/cube2latlonConfigVersion.cmake DESTINATION ${C2L_PACKAGE_DIR})
# The programs are their own component: the Windows ZIP holds them alone.
if(C2L_WINDOWS)
  install(TARGETS cube2latlon cube2latlon-convert RUNTIME DESTINATION . COMPONENT programs)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/windows-zip-README.txt DESTINATION .
    RENAME README.txt COMPONENT programs)
else()
  # The window program reads and writes beside itself, so it is installed
  # where no user writes, ${LIBDIR}/cube2latlon, and bin/cube2latlon is a
  # command that runs a copy of it in a folder of the user's (the command's
  # --help, docs/man/cube2latlon.1); the bundled sample is what it converts
  # the first time.
  set(C2L_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/cube2latlon)
  set(C2L_SAMPLE_DIR ${CMAKE_INSTALL_DATADIR}/cube2latlon)
  install(TARGETS cube2latlon-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  if(C2L_WINDOW_PROGRAM)
    install(TARGETS cube2latlon RUNTIME DESTINATION ${C2L_PROGRAM_DIR} COMPONENT programs)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/docs/sample-cross.jpg DESTINATION ${C2L_SAMPLE_DIR}
    COMPONENT programs)
  file(RELATIVE_PATH C2L_BIN_TO_PROGRAM /${CMAKE_INSTALL_BINDIR} /${C2L_PROGRAM_DIR}/cube2latlon)
  file(RELATIVE_PATH C2L_BIN_TO_SAMPLE /${CMAKE_INSTALL_BINDIR} /${C2L_SAMPLE_DIR}/sample-cross.jpg)
  configure_file(${PROJECT_SOURCE_DIR}/tools/package/cube2latlon.sh.in
    ${CMAKE_BINARY_DIR}/package-files/cube2latlon @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/package-files/cube2latlon DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT programs)
  # What a user reads first, and the terms the package is under.
  install(FILES ${PROJECT_SOURCE_DIR}/tools/package/README ${PROJECT_SOURCE_DIR}/tools/package/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
endif()

if(NOT C2L_WINDOWS)
# pkg-config, each file's prefix found from where it lies, so that an install
# anywhere (cmake --install --prefix) is found as it is: cube2latlon.pc names
# the shared library, cube2latlon-static.pc the archive by its path (a -l
# beside the shared library would link the shared one, --static or not).
set(C2L_PC_REQUIRES "libpng zlib libjpeg OpenEXR libwebp libtiff-4")
if(C2L_TRIG_SLEEF)
  string(APPEND C2L_PC_REQUIRES " sleef")
endif()
file(RELATIVE_PATH C2L_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" C2L_PC_TO_PREFIX "${C2L_PC_TO_PREFIX}")
foreach(module cube2latlon cube2latlon-static)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${module}.pc.in ${CMAKE_BINARY_DIR}/${module}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${module}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
endif()

# The manual pages and the converter's bash completion.
if(NOT C2L_WINDOWS)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/cube2latlon.1
    ${PROJECT_SOURCE_DIR}/docs/man/cube2latlon-convert.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/completion/cube2latlon-convert
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()
