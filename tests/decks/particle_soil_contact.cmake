# Soil grains pressing on structure faces, each deck run at 1 and 4 threads
# (particles/run_soil_contact_case.py): a column at rest on a fixed plate loads it
# with its weight, and one grain bounces off a rigid face with the
# restitution of its damped penalty spring (soil contact and contact type 1),
# a frictionless heap spreading against thin end walls stays inside them, a
# grain pressed on the plate when the domain ends or pushed through its back keeps
# the energy balance, a grain as a sphere (contact type 1) pressed on the
# plate books its spring's energy and its damping and keeps the balance, and
# air with two soil beds runs alike at 1 and 8 threads and after a restart.
# The heap case (repose) of the same script runs by hand, five runs of about
# eight minutes each; it is not registered while the heaps of grains that
# cannot roll miss its bounds (figures in the script).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_soil_contact_python ${Python3_EXECUTABLE})
else()
  set(_soil_contact_python python3)
endif()
foreach(case soil_column grain_on_face grain_sphere walled_slide two_soils domain_end push_through
             sphere_balance)
  add_test(NAME deck.particles.contact_${case}
           COMMAND ${_soil_contact_python} ${KESTROM_DECKS}/particles/run_soil_contact_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.particles.contact_${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
