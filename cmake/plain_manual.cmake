# A manual page as plain text for the Windows .zip, where there is no man: groff lays it
# out 78 columns wide with no bold, underline or escape sequences, and each line ends in
# CR LF so that any Windows editor shows the lines.
#
#   cmake -DGROFF=groff -DPAGE=ideacrypt.1 -DDEVICE=ascii|utf8 -DOUTPUT=ideacrypt.txt -P plain_manual.cmake
execute_process(
  COMMAND ${GROFF} -k -man -ww -T${DEVICE} -P-cbou ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not lay out ${PAGE} (${status}):\n${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
