# Bad connector input: one table of cases (connector_refusals/run_case.py),
# each added to one small model and refused at the model build with its
# numbered message naming the command, the line and the field: negative
# damping, stiffness, failure force, strengths, fracture energies and search
# distances, out-of-range flags and shape codes, an unknown entity type, a
# joint of a body to itself, a rotation prescribed on a deformable part.
set(_refusals ${KESTROM_DECKS}/connector_refusals)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_refusals_python ${Python3_EXECUTABLE})
else()
  set(_refusals_python python3)
endif()
# The same model with valid connectors: kestrom.info times each kind of
# connector stage on its own row.
foreach(case table timings)
  add_test(NAME deck.connector_refusals.${case}
           COMMAND ${_refusals_python} ${_refusals}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.connector_refusals.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
