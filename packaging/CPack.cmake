# The Debian package of what the install rules install (`cpack -G DEB`, which
# scripts/package-deb runs), with the files Debian wants in the documentation
# folder: the copyright file, changelog.Debian.gz and README.Debian.

set(VELTRIN_PACKAGE_MAINTAINER "Veltrin maintainers <maintainers@veltrin.example>"
    CACHE STRING "The Debian package's maintainer: name <address>")
set(VELTRIN_DEB_VERSION ${PROJECT_VERSION}-1)
# The build's date, or SOURCE_DATE_EPOCH's for a reproducible package.
string(TIMESTAMP VELTRIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

configure_file(debian/copyright ${generated}/debian/copyright @ONLY)
configure_file(debian/changelog.Debian.in ${generated}/debian/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${generated}/debian/changelog.Debian.gz
    COMMAND ${VELTRIN_GZIP} -9nkf ${generated}/debian/changelog.Debian
    DEPENDS ${generated}/debian/changelog.Debian
    VERBATIM)
add_custom_target(veltrin-debian-changelog ALL DEPENDS ${generated}/debian/changelog.Debian.gz)
# Only the package installs these: a plain `cmake --install` gives LICENSE.
install(FILES ${generated}/debian/copyright ${generated}/debian/changelog.Debian.gz
              debian/README.Debian
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Veltrin authors")
set(CPACK_PACKAGE_CONTACT ${VELTRIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "copy the ROMs of an NEC PC-8801 into emulator image files")
set(CPACK_PACKAGE_DESCRIPTION
    "Veltrin copies the firmware ROMs of an NEC PC-8801 to the PC over an RS-232C
cable and writes the ROM image files that PC-8801 emulators load, verified
block by block. It sends a small loader program to the machine's N88-BASIC,
then requests the ROM blocks one by one.

The package holds the desktop application veltrin (Qt 6) and the command-line
program veltrin-cli, which can also identify a dump and write sets for MAME.
Both carry a virtual PC-8801 to try them without the machine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# One package of the program's files and the Debian documentation, without LICENSE.
set(CPACK_COMPONENTS_ALL Runtime Debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
