# The manual page in English (man1) and in Russian (ru/man1), each with the version filled
# in and installed compressed where man looks for it: `man ideacrypt` picks the page of the
# locale's language.
function(ideacrypt_manual_page source section)
  string(REPLACE "/" "_" folder "${section}")
  set(page ${PROJECT_BINARY_DIR}/doc/${folder}/ideacrypt.1)
  configure_file(${PROJECT_SOURCE_DIR}/${source} ${page} @ONLY)
  ideacrypt_compressed_file(${page} ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${section})
endfunction()

ideacrypt_manual_page(doc/ideacrypt.1.in man1)
ideacrypt_manual_page(doc/ideacrypt.ru.1.in ru/man1)
