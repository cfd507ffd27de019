# Particle decks of prescribed and carried motion and of ignition, each run
# at 1 and 4 threads (particles/run_motion_case.py): BC_MOTION drives grains
# at s f(t) and holds their fixed axes, grains bound to an eroding cube ride
# it and go free, a charge in air ignites by the heat of its collisions.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_motion_python ${Python3_EXECUTABLE})
else()
  set(_motion_python python3)
endif()
foreach(case bc_motion follow ignition soil_elastic soil_damped)
  add_test(NAME deck.particles.motion_${case}
           COMMAND ${_motion_python} ${KESTROM_DECKS}/particles/run_motion_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.particles.motion_${case} PROPERTIES TIMEOUT 300)
endforeach()
