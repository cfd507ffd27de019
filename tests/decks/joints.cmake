# Rigid-body joints: whole runs checked against the answers of physics by
# joints/run_case.py, which writes each deck from its parameters.
# - a hinge pendulum (a rigid bar on a held pivot, gravity) swings with
#   the period of the compound pendulum at update levels 0 and 2, with a
#   gap bounded by its largest pivot force over the joint spring and no
#   tilt of the hinge axis.
set(_joints ${KESTROM_DECKS}/joints)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_joints_python ${Python3_EXECUTABLE})
else()
  set(_joints_python python3)
endif()

foreach(case hinge)
  add_test(NAME deck.joints.${case}
           COMMAND ${_joints_python} ${_joints}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.joints.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
