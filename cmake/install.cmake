# What `cmake --install` puts where, and the packages CPack makes of it: a Debian package
# (.deb) on Linux, a .zip holding ideacrypt.exe, its licence and a readme from the Windows
# preset.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/compressed_file.cmake)

if(WIN32)
  # A folder to unpack anywhere: the program at its top, beside nothing it needs.
  install(TARGETS ideacrypt RUNTIME DESTINATION .)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_zip.cmake)
else()
  install(TARGETS ideacrypt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(${CMAKE_CURRENT_LIST_DIR}/manual_pages.cmake)
  # Where the bash-completion package loads a command's completion from, by its name.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/ideacrypt
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  include(${CMAKE_CURRENT_LIST_DIR}/debian_package.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/strip_on_install.cmake)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the ideacrypt authors")
set(CPACK_PACKAGE_CONTACT "${IDEACRYPT_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypts and decrypts whole files with the IDEA block cipher")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

include(CPack)
