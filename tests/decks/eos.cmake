# The Mie-Grueneisen equation of state through the real executable, one
# copper hexl cube each (S 1.49, Gamma 2, viscous length 0.01), checked by
# eos/run_case.py against the closed form with the energy term Gamma e/V of
# the path's pressure work: METAL and FLUID compressed to eta 0.31 (METAL's
# elastic energy is the equation-of-state energy, and its run continued from
# a dump at half time ends on the same rows); FLUID and METAL expanded to
# 2 V0, held at the higher of the card's Pcut and the fluid's own cut-off.
set(_eos ${KESTROM_DECKS}/eos)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_eos_python ${Python3_EXECUTABLE})
else()
  set(_eos_python python3)
endif()

foreach(case metal_compression fluid_compression fluid_expansion_eos_cut fluid_expansion_own_cut
             metal_expansion)
  add_test(NAME deck.eos.${case}
           COMMAND ${_eos_python} ${_eos}/run_case.py $<TARGET_FILE:kestrom> ${case}
                   ${_eos}/${case}.k)
  set_tests_properties(deck.eos.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()
