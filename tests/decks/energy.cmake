# Energy balance: an undamped elastic bar keeps its balance, and the rows of
# "energy.out" and "part.out" read against their headers.
set(KESTROM_ENERGY_DECKS ${KESTROM_DECKS}/energy)

add_test(NAME deck.energy.elastic_bar_keeps_its_balance
         COMMAND ${KESTROM_ENERGY_DECKS}/run_energy_case.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_ENERGY_DECKS}/elastic_bar.k ${KESTROM_ENERGY_DECKS}/energy_row_t0.txt
                 ${KESTROM_ENERGY_DECKS}/all_parts_row_t0.txt 1e-3)
set_tests_properties(deck.energy.elastic_bar_keeps_its_balance PROPERTIES TIMEOUT 180)

# Conservation checks that write their own decks: a free bar with a velocity
# jump (also under selective mass scaling, and under element mass scaling
# that holds a minimum step of twice its end elements' step), a bar pulled by linear and cosine
# displacement ramps, a free block in flight that runs away at a step scale
# of 1.8 and keeps its balance at 0.9, a breathing hexahedron whose last
# step is cut short (and one breathing hard, whose balance converges with the
# square of the step), and a block carrying added mass that falls under
# gravity (on the added mass or not) or is pushed by a face pressure, its
# work and kinetic energy those of the whole moving mass, and the same block
# driven by a prescribed velocity, whose work moves the added mass too; and
# a bar whose end element erodes, in flight (with and without selective mass
# scaling on the eroding part) and squeezed: the eroded element's kinetic
# energy is counted as eroded kinetic energy and its strain energy stays
# internal energy, so the balance keeps its start value.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_energy_python ${Python3_EXECUTABLE})
else()
  set(_energy_python python3)
endif()
foreach(case jump_bar jump_bar_sms jump_bar_mass_scaled ramp_linear ramp_cosine block_unstable block_stable
             breathing_cube breathing_cube_strong added_mass_loads added_mass_prescribed eroded_flight eroded_flight_sms
             eroded_impact)
  add_test(NAME deck.energy.balance_${case}
           COMMAND ${_energy_python} ${KESTROM_ENERGY_DECKS}/run_balance_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.energy.balance_${case} PROPERTIES TIMEOUT 180)
endforeach()
