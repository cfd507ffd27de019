# Regenerates the keyword reference into a scratch file and compares it with
# docs/keywords.md; a difference means a command, card or field changed
# without the reference being written again.
execute_process(COMMAND ${KESTROM} --keyword-reference OUTPUT_FILE ${SCRATCH}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kestrom --keyword-reference failed (exit ${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH} ${REFERENCE}
                RESULT_VARIABLE differs)
file(REMOVE ${SCRATCH})
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "docs/keywords.md is stale: a built command, card or field changed. "
                      "Regenerate it with: cmake --build --preset release --target keyword-reference")
endif()
