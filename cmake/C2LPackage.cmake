# Packages made by CPack from the install rules (cpack in the build folder):
# on Linux a Debian package (.deb) of everything installed, under /usr, its
# dependencies read from the shared libraries its files link
# (dpkg-shlibdeps); on Windows a ZIP of the two programs and a short README
# (tools/build-windows.sh makes it and says where it is).
set(CPACK_PACKAGE_NAME cube2latlon)
set(CPACK_PACKAGE_VENDOR cube2latlon)
set(CPACK_PACKAGE_CONTACT "cube2latlon developers <cube2latlon@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "cube maps and 360-degree images: a converter, a window program and a C++ library")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
if(C2L_WINDOWS)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME cube2latlon-${PROJECT_VERSION}-win64)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL programs)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)  # one folder, cube2latlon-VERSION-win64
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "cube2latlon-convert converts between cube maps in every layout, equirectangular
 panoramas and views (flat, fisheye, cylindrical, mercator), 8 and 16 bits,
 Radiance HDR and OpenEXR; cube2latlon shows a conversion in a window. With
 the C++ library (static and shared), its headers, CMake package and
 pkg-config file, manual pages and bash completion.")
endif()
include(CPack)
