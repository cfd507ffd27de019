# METAL and the Mie-Grueneisen equation of state through the real executable,
# each run checked against a closed form by metal/run_metal_case.py:
# - a steel cube with a tabulated hardening curve in uniaxial tension and
#   compression (sigma = curve(eps - sigma/E)), simple shear (G gamma, then
#   sigma_y/sqrt(3)) and hydrostatic compression (p = -K tr(eps));
# - a copper cube under hydrostatic compression on the Hugoniot with its
#   viscous pressure (the equation of state named by the material, then by
#   the part), and a copper column against a fixed end (shock pressure
#   rho0 (c0 + S u) u, front speed c0 + S u, energy kept).
set(_metal ${KESTROM_DECKS}/metal)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_metal_python ${Python3_EXECUTABLE})
else()
  set(_metal_python python3)
endif()

foreach(case tension compression shear hydrostatic eos_hydrostatic eos_hydrostatic_part
             copper_column)
  add_test(NAME deck.metal.${case}
           COMMAND ${_metal_python} ${_metal}/run_metal_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_metal}/${case}.k)
  # Small models: threads waiting actively at their barriers would only slow
  # them down on a busy machine (the results do not change).
  set_tests_properties(deck.metal.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# Equations of state the stage does not apply are refused by name.
kestrom_deck(metal_eos_on_a_type_without_one_is_refused 2
  --copy ${_metal}/eos_on_elastic.k
  --expect "^ Error in command \\*EOS at line 9 in file eos_on_elastic\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  -- i=eos_on_elastic.k)
kestrom_deck(metal_other_eos_types_are_refused 2
  --copy ${_metal}/metal_tillotson.k
  --expect "^ Error in command \\*EOS at line 13 in file metal_tillotson\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  -- i=metal_tillotson.k)
