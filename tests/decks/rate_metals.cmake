# Metals with rate, temperature and creep (Zerilli-Armstrong, visco-plastic,
# creep, Johnson-Cook with field input) on one hexl through the real
# executable, along the paths of the METAL decks (uniaxial tension and
# compression, simple shear, hydrostatic compression), each checked against
# the material's closed form by rate_metals/run_rate_metal_case.py; in
# tension the internal energy is also checked against the elastic energy
# plus the plastic work of the flow stress.
set(_rate_metals ${KESTROM_DECKS}/rate_metals)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_rate_metals_python ${Python3_EXECUTABLE})
else()
  set(_rate_metals_python python3)
endif()

function(rate_metal_case material path)
  add_test(NAME deck.rate_metals.${material}.${path}
           COMMAND ${_rate_metals_python} ${_rate_metals}/run_rate_metal_case.py
                   $<TARGET_FILE:kestrom> ${material} ${path})
  set_tests_properties(deck.rate_metals.${material}.${path} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endfunction()

foreach(path tension compression shear hydrostatic energy)
  rate_metal_case(za ${path})
  rate_metal_case(visco_plastic ${path})
  rate_metal_case(creep ${path})
  rate_metal_case(jc_field ${path})
endforeach()
rate_metal_case(jc_field_damage damage)
rate_metal_case(jc_field_erode erode)
rate_metal_case(jc_field_two_cubes jc_field_two_cubes)
rate_metal_case(creep_relaxation creep_relaxation)
# A yield stress that is a function of the heated temperature, in a block big
# enough for the update to run in parallel: 1 and 8 threads agree.
rate_metal_case(creep threads)
set_tests_properties(deck.rate_metals.creep.threads PROPERTIES ENVIRONMENT "OMP_WAIT_POLICY=passive")
rate_metal_case(za_eos eos_hydrostatic)
rate_metal_case(visco_plastic_viscous shear)

kestrom_deck(rate_metals_za_other_eos_types_are_refused 2
  --copy ${_rate_metals}/za_tillotson.k
  --expect "^ Error in command \\*EOS at line 12 in file za_tillotson\\.k$"
  --expect "^ This command is not available in this version of the solver$"
  -- i=za_tillotson.k)
# JC_FIELD with erode 2 splits nodes: one element runs.
kestrom_deck(rate_metals_jc_field_node_splitting_runs 0
  --copy ${_rate_metals}/jc_field_splitting.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=jc_field_splitting.k)

# A damage property through the damage driver: Cockcroft-Latham at a flat
# flow stress of 2e8 Pa erodes the element (code 4) at eps_p = Wc / 2e8.
foreach(material za visco_plastic)
  add_test(NAME deck.rate_metals.${material}.damage_property_erodes
           COMMAND ${_rate_metals_python} ${KESTROM_DECKS}/damage/run_damage_case.py
                   $<TARGET_FILE:kestrom> ${_rate_metals}/${material}_cl_pull.k erode 17 0.15 0.005)
  set_tests_properties(deck.rate_metals.${material}.damage_property_erodes PROPERTIES TIMEOUT 180)
endforeach()
# On creep the damage is advanced for its value only: D = 1, no erosion.
rate_metal_case(creep_damage creep_cl_pull)
# Damage models that read material axes get none from these types.
kestrom_deck(rate_metals_za_axes_damage_is_invalid 1
  --copy ${_rate_metals}/za_anisotropic.k
  --expect "^ Error in command \\*MAT_ZA at line 18,5 in file za_anisotropic\\.k$"
  --expect "^ Invalid damage type$"
  --reject "Termination at time"
  -- i=za_anisotropic.k)
