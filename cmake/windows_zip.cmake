# The Windows .zip: ideacrypt.exe beside its licence (LICENSE.txt), a short readme
# (README.txt) and the manual as plain text, in English (ideacrypt.txt, ASCII) and in
# Russian (ideacrypt.ru.txt, UTF-8), all with Windows line ends so that any Windows editor
# shows their lines. LICENSE holds no @ sign, so @ONLY copies it as it is.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/zip/LICENSE.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
               ${PROJECT_BINARY_DIR}/zip/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/zip/LICENSE.txt ${PROJECT_BINARY_DIR}/zip/README.txt
        DESTINATION .)

# The manual pages, laid out by groff on the build machine (scripts/windows-tools.txt).
find_program(IDEACRYPT_GROFF groff REQUIRED)
set(plain_manuals "")
foreach(manual "ideacrypt.1.in;ideacrypt.txt;ascii" "ideacrypt.ru.1.in;ideacrypt.ru.txt;utf8")
  list(GET manual 0 source)
  list(GET manual 1 text)
  list(GET manual 2 device)
  set(page ${PROJECT_BINARY_DIR}/zip/${source})
  string(REGEX REPLACE "\\.in$" "" page ${page})
  configure_file(${PROJECT_SOURCE_DIR}/doc/${source} ${page} @ONLY)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/zip/${text}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${IDEACRYPT_GROFF} -DPAGE=${page} -DDEVICE=${device}
            -DOUTPUT=${PROJECT_BINARY_DIR}/zip/${text} -P ${PROJECT_SOURCE_DIR}/cmake/plain_manual.cmake
    DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/plain_manual.cmake
    COMMENT "Laying out ${text}"
    VERBATIM)
  list(APPEND plain_manuals ${PROJECT_BINARY_DIR}/zip/${text})
endforeach()
add_custom_target(plain_manuals ALL DEPENDS ${plain_manuals})
install(FILES ${plain_manuals} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64")
