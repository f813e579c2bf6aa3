# The Debian package's own files and fields: the licence as a machine-readable copyright
# file, the Debian changelog, the maintainer and the description. Installed by
# `cmake --install` as well, where they are the program's licence and history.
set(IDEACRYPT_DEBIAN_RELEASE 1)
set(DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION}-${IDEACRYPT_DEBIAN_RELEASE})
set(DEBIAN_MAINTAINER "${IDEACRYPT_CONTACT}")
set(debian_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

# The copyright file quotes LICENSE's permission notice (what follows its copyright line),
# each line indented by one space and an empty line written " .", as the format wants.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(DEBIAN_LICENSE_TEXT "")
set(after_copyright_line FALSE)
foreach(line IN LISTS license_lines)
  if(NOT after_copyright_line)
    if(line MATCHES "^Copyright ")
      set(after_copyright_line TRUE)
    endif()
    continue()
  endif()
  if(line STREQUAL "" AND DEBIAN_LICENSE_TEXT STREQUAL "")
    continue()
  elseif(line STREQUAL "")
    string(APPEND DEBIAN_LICENSE_TEXT " .\n")
  else()
    string(APPEND DEBIAN_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(STRIP "${DEBIAN_LICENSE_TEXT}" DEBIAN_LICENSE_TEXT)
set(DEBIAN_LICENSE_TEXT " ${DEBIAN_LICENSE_TEXT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
               ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
               ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
ideacrypt_compressed_file(${PROJECT_BINARY_DIR}/debian/changelog.Debian
                          ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
# The licence goes wherever the program goes; the Debian changelog and the lintian overrides
# only into the package (the component "debian", which a plain `cmake --install` leaves
# out).
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${debian_doc_dir})
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${debian_doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${PROJECT_NAME}
        COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${IDEACRYPT_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description under the summary, in lines under 80 columns (CPack indents each by
# one space and writes an empty line as " .").
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ideacrypt encrypts and decrypts whole files with the IDEA block cipher
(128-bit key, 64-bit blocks, ECB), through a menu dialogue in Russian or
from the command line, one job per run, for scripts and pipes.

An output is written to a temporary file beside it and renamed into place
only when complete; key files are created readable by their owner only.")
# The C and C++ runtime libraries the program was linked with, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
