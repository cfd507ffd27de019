# Hot-forming and dislocation-density metals on one hexl through the real
# executable, along the paths of the METAL decks (uniaxial tension and
# compression, simple shear, hydrostatic compression), each checked against
# the material's closed form by hot_forming/run_hot_forming_case.py.
set(_hot_forming ${KESTROM_DECKS}/hot_forming)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_hot_forming_python ${Python3_EXECUTABLE})
else()
  set(_hot_forming_python python3)
endif()

function(hot_forming_case material path)
  add_test(NAME deck.hot_forming.${material}.${path}
           COMMAND ${_hot_forming_python} ${_hot_forming}/run_hot_forming_case.py
                   $<TARGET_FILE:kestrom> ${material} ${path})
  set_tests_properties(deck.hot_forming.${material}.${path} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endfunction()

foreach(path tension compression shear hydrostatic)
  hot_forming_case(hot_forming ${path})
  hot_forming_case(legacy ${path})
  hot_forming_case(ostrel ${path})
endforeach()
# The legacy form applies the part's Mie-Grueneisen equation of state.
hot_forming_case(legacy_eos eos_hydrostatic)

# A point without an initial temperature and a thermal property without a
# reference temperature would start at 0 K: the build stops at the card.
kestrom_deck(hot_forming_at_zero_kelvin_is_invalid 1
  --copy ${_hot_forming}/no_temperature.k
  --expect "^ Error at line 27 in file no_temperature\\.k$"
  --expect "^ Invalid value$"
  --reject "Termination at time"
  -- i=no_temperature.k)

# The Burgers vector is read every step: a card without its curve stops at
# the field.
kestrom_deck(hot_forming_ostrel_needs_the_burgers_curve 1
  --copy ${_hot_forming}/ostrel_no_burgers.k
  --expect "^ Error at line 30,6 in file ostrel_no_burgers\\.k$"
  --expect "^ Invalid curve/function ID$"
  --reject "Termination at time"
  -- i=ostrel_no_burgers.k)

# Damage models that read material axes get none from the hot-forming types.
kestrom_deck(hot_forming_axes_damage_is_invalid 1
  --copy ${_hot_forming}/hot_forming_axes_damage.k
  --expect "^ Error at line 28,5 in file hot_forming_axes_damage\\.k$"
  --expect "^ Invalid damage type$"
  --reject "Termination at time"
  -- i=hot_forming_axes_damage.k)
