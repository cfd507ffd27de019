# Rigid bodies: whole runs checked against the answers of physics by
# rigid/run_case.py, which writes each deck from its parameters.
# - a cube under a constant force translates by F t^2 / 2m without spin;
# - a 1:2:3 box spinning about its largest or smallest axis keeps its spin,
#   kinetic energy and node distances; a perturbed spin stays small;
# - the same box tumbling about a general axis, as built and turned in space,
#   keeps its angular momentum and kinetic energy within 1e-6 over 10^4
#   cycles and tumbles alike in its own axes;
# - a body with a given mass, offset centre and full tensor, moving,
#   spinning and pushed from mid-run, keeps its closed forms and its
#   energy balance;
# - a connector spins with the velocity-only update's outward drift;
# - shared faces, merge commands and inertia commands form the bodies;
# - prescribed motion, symmetry planes and damping between bodies;
# - a rigid cube strikes an elastic block through contact, keeping the
#   momentum and the energy balance; dumped while the contact pushes and
#   continued, it ends bitwise as the whole run;
# - the nodal stages on the GPU give the CPU's rows;
# - a body carrying added mass under gravity (on the added mass or not) or a
#   face pressure books the work of the load on the whole moving mass, and
#   so does a prescribed velocity;
# - inertia and damping commands read from another unit system;
# - refused input ends with its message; a continued run and 1 and 4
#   threads end bitwise equal.
set(_rigid ${KESTROM_DECKS}/rigid)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_rigid_python ${Python3_EXECUTABLE})
else()
  set(_rigid_python python3)
endif()

foreach(case constant_force free_rotation general_spin loaded_spin connector connector_joins face_completion grouping refusals units bc_motion symmetry damping
             node_targets gpu_nodes added_mass_loads added_mass_prescribed impactor impactor_continued continued)
  add_test(NAME deck.rigid.${case}
           COMMAND ${_rigid_python} ${_rigid}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.rigid.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
