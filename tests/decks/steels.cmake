# Steels for forming and crash through the real executable: one hexl cube
# under prescribed motion and symmetry planes, each run checked against a
# closed form by steels/run_steel_case.py:
# - HSS with power-law hardening in uniaxial tension and compression
#   (sigma = A + B eps_p^n, internal energy = elastic energy + plastic work),
#   simple shear (the curve / sqrt(3)) and hydrostatic compression
#   (p = -K tr(eps)); with rate hardening in tension
#   (sigma = (A + B eps_p^n)(1 + rate_p)^0.05) and with the Hosford-type
#   surface of exponent 8 in simple shear (tau = A (2/(2 + 2^8))^(1/8));
# - FORMING with a tabulated hardening curve on the same four paths;
# - FORMING_R with R-values 1.8, 1.2, 2.4 on the same paths, the cube also
#   pulled across its rolling axis: the plastic width over thickness strain
#   is R00 along and R90 across, the internal energy the elastic energy plus
#   the plastic work summed from the rows.
set(_steels ${KESTROM_DECKS}/steels)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_steels_python ${Python3_EXECUTABLE})
else()
  set(_steels_python python3)
endif()

foreach(case hss_tension hss_compression hss_shear hss_hydrostatic hss_rate_tension
             hss_hosford_shear forming_tension
             forming_compression forming_shear forming_hydrostatic forming_r_tension
             forming_r_compression forming_r_across forming_r_shear forming_r_hydrostatic)
  add_test(NAME deck.steels.${case}
           COMMAND ${_steels_python} ${_steels}/run_steel_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_steels}/${case}.k)
  set_tests_properties(deck.steels.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# The size-regularised 0/45/90 damage of FORMING_R waits for the element size
# matrix: refused by the name of its property.
kestrom_deck(steels_forming_r_regularised_damage_is_refused 2
  --copy ${_steels}/forming_r_damage_17.k
  --expect "^ Error in command \\*PROP_DAMAGE_CL_0_45_90_REGULARIZE at line 32 in file forming_r_damage_17\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  -- i=forming_r_damage_17.k)

# A hardening function that never reaches the yield stress stops the run
# with message 79 once the material pass is over.
kestrom_deck(steels_forming_falling_function_stops 1
  --copy ${_steels}/forming_falling_function.k
  --expect "^ Error in command \\*MAT$"
  --expect "^ Kinematical hardening requires a monotonically increasing stress-strain curve$"
  -- i=forming_falling_function.k)

# Cockcroft-Latham damage (failure type 1) on the flow stress A = 2e8 Pa:
# each steel erodes with code 4 at the plastic strain Wc / A = 0.15 (FORMING
# and HSS through their failed-point counts, FORMING_R through the element's
# fail flag).
foreach(type forming forming_r hss)
  add_test(NAME deck.steels.${type}_erodes_at_critical_work
           COMMAND ${_steels_python} ${KESTROM_DECKS}/damage/run_damage_case.py
                   $<TARGET_FILE:kestrom> ${_steels}/${type}_cl_pull.k erode 17 0.15 0.005)
  set_tests_properties(deck.steels.${type}_erodes_at_critical_work PROPERTIES TIMEOUT 180)
endforeach()
