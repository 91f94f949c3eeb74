# Writes TEMPLATE to OUTPUT with @PELLVANE_OPTIONS@ replaced by what `PROGRAM --print-options
# FORMAT` prints, and @PROJECT_VERSION@ by PROJECT_VERSION: the manual page's options and the
# bash completion come from the program's own option table, so that they cannot drift from
# its --help.
#
#   cmake -DPROGRAM=... -DFORMAT=man|bash -DTEMPLATE=... -DOUTPUT=... -DPROJECT_VERSION=... -P FillOptions.cmake
execute_process(COMMAND ${PROGRAM} --print-options ${FORMAT}
  OUTPUT_VARIABLE PELLVANE_OPTIONS RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --print-options ${FORMAT} failed: ${result}")
endif()
string(REGEX REPLACE "\n$" "" PELLVANE_OPTIONS "${PELLVANE_OPTIONS}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
