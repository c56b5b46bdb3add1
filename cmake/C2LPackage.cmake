# Packages made by CPack from the install rules (cpack in the build folder):
# on Linux a Debian package (.deb) of everything installed, under /usr, its
# dependencies read from the shared libraries its files link
# (dpkg-shlibdeps), its README and copyright in /usr/share/doc/cube2latlon
# (the `deb` preset of CMakePresets.json builds it without tests or
# benchmarks); on Windows a ZIP of the two programs and a short README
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
  # Recommends: what the converter's completion runs in.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
  # No list of projections or formats here: --help and the manual page have
  # them, from the tables, and a list here would lag behind.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "cube2latlon-convert converts between cube maps in every layout, equirectangular
panoramas and every projection it names in --help, any into any, in 8 and 16
bits and floating point, in every file format --help names; cube2latlon
converts a cube cross and shows the panorama in a window, run in a folder of
the user's. With the C++ library (static and shared), its headers, CMake
package and pkg-config files, manual pages and bash completion.")
endif()
include(CPack)
