# What `cmake --install` puts where, and the packages CPack makes of it: a Debian package
# (.deb) on Linux, a .zip holding ideacrypt.exe from the Windows preset.
include(GNUInstallDirs)

if(WIN32)
  # A folder to unpack anywhere: the program at its top, beside nothing it needs.
  install(TARGETS ideacrypt RUNTIME DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64")
else()
  install(TARGETS ideacrypt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual page, with the version filled in.
  configure_file(${PROJECT_SOURCE_DIR}/doc/ideacrypt.1.in ${PROJECT_BINARY_DIR}/ideacrypt.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/ideacrypt.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypts and decrypts whole files with the IDEA block cipher")
set(CPACK_PACKAGE_DESCRIPTION
    "ideacrypt is a console program that encrypts and decrypts whole files with the IDEA block cipher (ECB), through a menu dialogue or from the command line.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ideacrypt maintainers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The C and C++ runtime libraries the program was linked with, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(NOT WIN32)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

include(CPack)
