# FUNCTION_HYPER, TOLVA, BATTERY and FLUID through the real executable: one
# element along uniaxial stress, simple shear and hydrostatic compression
# (FUNCTION_HYPER also at rest; the fluid also in expansion to its cut-off,
# and its viscous stress in simple shear and uniaxial strain), each checked
# against a closed form by function_materials/run_function_case.py.
set(_fm ${KESTROM_DECKS}/function_materials)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_fm_python ${Python3_EXECUTABLE})
else()
  set(_fm_python python3)
endif()

foreach(case hyper_tension hyper_shear hyper_hydrostatic hyper_rest tolva_tension tolva_shear
             tolva_hydrostatic battery_tension battery_shear battery_hydrostatic
             fluid_hydrostatic fluid_expansion fluid_shear fluid_uniaxial)
  add_test(NAME deck.function_materials.${case}
           COMMAND ${_fm_python} ${_fm}/run_function_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_fm}/${case}.k)
  set_tests_properties(deck.function_materials.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# A TOLVA damage failure mode of 2 or more splits nodes: one element runs;
# FUNCTION_HYPER has no damage, so a damage property it names is refused by
# the property's name.
kestrom_deck(function_materials_tolva_splitting_runs 0
  --copy ${_fm}/tolva_splitting.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=tolva_splitting.k)
kestrom_deck(function_materials_hyper_damage_is_refused 2
  --copy ${_fm}/hyper_damage.k
  --expect "^ Error in command \\*PROP_DAMAGE_STRAIN at line 24 in file hyper_damage\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  -- i=hyper_damage.k)

# Function-valued properties evaluated by points updated in parallel: a block
# longer than the parallel threshold gives the same element histories and
# result database at 1 and 4 threads.
foreach(material tolva hyper)
  add_test(NAME deck.function_materials.threads_${material}
           COMMAND ${_fm_python} ${_fm}/run_function_case.py $<TARGET_FILE:kestrom>
                   threads_${material})
  set_tests_properties(deck.function_materials.threads_${material} PROPERTIES TIMEOUT 240
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# A FLUID part that names an EOS_GRUNEISEN record: the pressure follows the
# Hugoniot with its viscous pressure (the METAL deck script's check).
add_test(NAME deck.function_materials.fluid_eos
         COMMAND ${_fm_python} ${KESTROM_DECKS}/metal/run_metal_case.py $<TARGET_FILE:kestrom>
                 eos_hydrostatic ${_fm}/fluid_eos.k)
set_tests_properties(deck.function_materials.fluid_eos PROPERTIES TIMEOUT 180
                     ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")

# A fluid without a pressure cut-off is named in one attention line; one with
# a cut-off is not.
kestrom_deck(function_materials_fluid_without_cutoff_is_named 0
  --copy ${_fm}/fluid_shear.k
  --count 1 "^ Attention: \\*MAT_FLUID material ID 1 has no pressure cut-off: the material sets no limit to tension$"
  --grep kestrom.att "^Attention: \\*MAT_FLUID material ID 1 has no pressure cut-off"
  --expect "Termination at time"
  -- i=fluid_shear.k)
kestrom_deck(function_materials_fluid_with_cutoff_is_not_named 0
  --copy ${_fm}/fluid_expansion.k
  --reject "pressure cut-off"
  --expect "Termination at time"
  -- i=fluid_expansion.k)
