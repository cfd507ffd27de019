# Eroded solids turned into particles, run at 1 and 4 threads
# (particles/run_conversion_case.py): a translating block removed by
# CLEANUP_ELEMENT hands its mass, momentum and kinetic energy to soil
# particles and its nodes stop; with the stress update on the host device an
# explosive conversion takes the same element energies as on the CPU; a
# pool of one slot that runs out stops the run, naming the part's particle
# count and the count it needs; a striker perforating a soil-converting plate turns
# pool slots live, the particles gaining the momentum the converted elements
# take from the balance, the model keeping its momentum and energy, and a
# restart across its conversions ends bitwise, and with the node stage on
# the host device under selective mass scaling the run follows the host's; a
# burning powder grain fills its pool with the gas of the mass it loses.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_conversion_python ${Python3_EXECUTABLE})
else()
  set(_conversion_python python3)
endif()
foreach(case soil_block explosive_device small_pool perforation perforation_restart
             perforation_sms_device powder_gas)
  add_test(NAME deck.particles.conversion_${case}
           COMMAND ${_conversion_python} ${KESTROM_DECKS}/particles/run_conversion_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.particles.conversion_${case} PROPERTIES TIMEOUT 300)
endforeach()
