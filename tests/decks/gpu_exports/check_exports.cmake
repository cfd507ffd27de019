# Fails unless every name of SYMBOLS is a defined symbol of the dynamic symbol
# table of KESTROM (as listed by "NM -D --defined-only").
execute_process(COMMAND ${NM} -D --defined-only ${KESTROM}
                OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D failed on ${KESTROM}")
endif()
foreach(symbol ${SYMBOLS})
  if(NOT table MATCHES "[ \t]T ${symbol}\n")
    message(FATAL_ERROR "${symbol} is not exported by ${KESTROM}")
  endif()
endforeach()
message(STATUS "exported: ${SYMBOLS}")
