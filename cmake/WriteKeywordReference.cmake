# Writes the keyword reference of the executable KESTROM to OUTPUT.
execute_process(COMMAND ${KESTROM} --keyword-reference OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kestrom --keyword-reference failed (exit ${rc})")
endif()
