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
add_test(NAME deck.connector_refusals.table
         COMMAND ${_refusals_python} ${_refusals}/run_case.py $<TARGET_FILE:kestrom> table)
set_tests_properties(deck.connector_refusals.table PROPERTIES TIMEOUT 300
                     ENVIRONMENT "OMP_WAIT_POLICY=passive")
