# The manual page in the forms a package carries, made at build time:
#   cmake -DFORM=gzip -DTOOL=<gzip> -DIN=<file> -DOUT=<file.gz> -P this
#   cmake -DFORM=text -DTOOL=<groff> -DIN=<page> -DOUT=<file.txt> -P this
# gzip without a name or a time stamp, so the same input makes the same bytes;
# the text is the Windows form of the page (the register WINDOWS set), plain
# ASCII without overstriking, its lines ended by CR LF.
cmake_minimum_required(VERSION 3.25)

if(FORM STREQUAL "gzip")
  # gzip takes options from the environment too.
  unset(ENV{GZIP})
  execute_process(COMMAND "${TOOL}" -9n -c "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE rc)
  set(text "")
elseif(FORM STREQUAL "text")
  execute_process(COMMAND "${TOOL}" -man -Tascii -P-cbou -ww -rWINDOWS=1 "${IN}"
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND NOT errors STREQUAL "")
    set(rc "${errors}")
  endif()
else()
  message(FATAL_ERROR "unknown FORM ${FORM}")
endif()
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${TOOL} on ${IN}: ${rc}")
endif()
if(FORM STREQUAL "text")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${OUT}" "${text}")
endif()
