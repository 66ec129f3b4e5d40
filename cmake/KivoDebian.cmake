# The Debian package: cpack -G DEB in a build folder configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/make-deb.sh does both) makes kivo_<version>_<arch>.deb
# holding everything `cmake --install` installs, under /usr.
#
# Its dependencies: the shared libraries the programs load, found by dpkg-shlibdeps, and the
# development packages a build against the static library and its headers needs
# (KIVO_DEB_DEVELOPMENT_DEPENDS, beside the find_package calls).

set(KIVO_PACKAGE_MAINTAINER "kivo maintainers <kivo@localhost>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME kivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Animated mechanical assemblies in 3D on OpenGL 1.x, GLFW and GLU (C++17)")
set(CPACK_PACKAGE_DESCRIPTION "A small static C++17 library for putting an animated mechanism \
on screen, with its headers, CMake and pkg-config files, generated material and floor images, \
the demo programs style_scratch, style_cartoon, style_tiles, style_gears and style_linkage, \
and the kivo command, which shows a mechanism described in a YAML file (examples in \
/usr/share/kivo/examples) and follows the file as it is edited.")
set(CPACK_PACKAGE_CONTACT "${KIVO_PACKAGE_MAINTAINER}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN KIVO_DEB_DEVELOPMENT_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN KIVO_DEB_RUNTIME_DEPENDS ", " _kivo_runtime_depends)
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${_kivo_runtime_depends}")
# Checked when cpack runs, where a wrong build would otherwise make a package that looks fine.
set(KIVO_CONFIGURED_PREFIX ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/KivoCPackChecks.cmake.in
  ${PROJECT_BINARY_DIR}/KivoCPackChecks.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/KivoCPackChecks.cmake)
include(CPack)
