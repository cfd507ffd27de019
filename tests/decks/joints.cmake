# Rigid-body joints: whole runs checked against the answers of physics by
# joints/run_case.py, which writes each deck from its parameters.
# - a force curve on a free translation between two free bodies gives the
#   period of the reduced mass on that spring;
# - refused commands name their message and the command;
# - the keyword-deck restart writes the joints between selected parts with
#   their fixed coordinate systems (limits in degrees, clamped), none to an
#   unselected part;
# - the title table, echo and rows of rigid_body_joint.out; the clearance
#   changes the reported penetration only;
# - a hinge pendulum (a rigid bar on a held pivot, gravity) swings with
#   the period of the compound pendulum at update levels 0 and 2, with a
#   gap bounded by its largest pivot force over the joint spring and no
#   tilt of the hinge axis;
# - a ball joint swings the bar in a plane at 45 degrees to the axes with
#   the same period, staying in its plane;
# - over 12 periods the hinge and the ball joint hold the energy balance
#   within 0.1 % of the largest kinetic energy;
# - hinge friction takes 2 tau / (m g d) of amplitude per half swing and
#   holds the bar at rest within tau / (m g d);
# - a linear torque curve gives the torsion pendulum's period; a bar turned
#   three times reports its angle continued through +-pi;
# - a locked joint between two spinning, moving bodies keeps their total
#   momentum;
# - a damped hinge spun into its limits gives the same motion written in SI
#   and in mm-tonne-s.
set(_joints ${KESTROM_DECKS}/joints)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_joints_python ${Python3_EXECUTABLE})
else()
  set(_joints_python python3)
endif()

foreach(case stiffness_curve refusals restart_block file_layout hinge ball balance friction torque_curve locked units)
  add_test(NAME deck.joints.${case}
           COMMAND ${_joints_python} ${_joints}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.joints.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
