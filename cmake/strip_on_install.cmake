# `cmake --install` (and so every package) installs the program stripped of its symbols and
# of the compiler's .comment notes, as Debian's own packages do; the build tree keeps the
# unstripped program for debugging. The .note.* sections stay: they carry the build id and
# the control-flow protection property.
if(CMAKE_STRIP)
  install(CODE "
    set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/$<IF:$<BOOL:${WIN32}>,,${CMAKE_INSTALL_BINDIR}/>$<TARGET_FILE_NAME:ideacrypt>\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment \"\${program}\"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"could not strip \${program}\")
    endif()
  ")
else()
  message(WARNING "no strip program: `cmake --install` will install the program unstripped")
endif()
