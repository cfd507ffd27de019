# The executable's dynamic symbol table holds the two checks that the SPH
# device library binds to when it is loaded.
add_test(NAME deck.gpu_checks_exported
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DKESTROM=$<TARGET_FILE:kestrom>
                 "-DSYMBOLS=__gpuErrorCheck;__checkMsg"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/gpu_exports/check_exports.cmake)
