# ideacrypt_compressed_file(INPUT OUTPUT): OUTPUT is INPUT compressed with gzip -9n, made
# by the default build target. -n leaves out the name and time stamp, so the same input
# gives the same bytes in every build (as Debian packages require of manual pages and
# changelogs).
set(IDEACRYPT_CONTACT "ideacrypt authors <ideacrypt@users.noreply.invalid>")

find_program(GZIP_PROGRAM gzip REQUIRED)

function(ideacrypt_compressed_file input output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${GZIP_PROGRAM} -9n -c ${input} > ${output}
                     DEPENDS ${input}
                     COMMENT "Compressing ${output}")
  # Named after the output's place in the build folder, not its whole path, so that the
  # build's "Built target" line is as short wherever the sources lie.
  file(RELATIVE_PATH relative ${PROJECT_BINARY_DIR} ${output})
  string(MAKE_C_IDENTIFIER "compress_${relative}" target)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
