# The library a caller links: one archive, libcube2latlon.a, holding the public
# API (include/cube2latlon) and everything beneath it (the engine, image,
# projection and base), made of the very object files the programs link; no
# front end's (convert/, app/, platform/). Its target is cube2latlon::cube2latlon,
# in this build and, once installed, through find_package(cube2latlon CONFIG).
# `cmake --install` puts the archive, the public headers, the package config
# and both programs under the prefix.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
find_package(Threads REQUIRED)

set(C2L_LIBRARY_PARTS c2l_api c2l_engine c2l_image c2l_sampling c2l_projection c2l_base)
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
# What the parts link, named for the archive's callers (the config finds each).
target_link_libraries(c2l_library INTERFACE
  PNG::PNG JPEG::JPEG ZLIB::ZLIB OpenEXR::OpenEXR Threads::Threads)
if(C2L_VECTOR_SAMPLERS)
  target_link_libraries(c2l_library INTERFACE PkgConfig::SLEEF)
endif()
if(C2L_WEBP_TIFF)
  target_link_libraries(c2l_library INTERFACE PkgConfig::WEBP TIFF::TIFF)
endif()
if(C2L_WINDOWS)
  target_link_libraries(c2l_library INTERFACE winmm)
endif()
add_library(cube2latlon::cube2latlon ALIAS c2l_library)

install(TARGETS c2l_library EXPORT cube2latlonTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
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
install(TARGETS cube2latlon cube2latlon-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
