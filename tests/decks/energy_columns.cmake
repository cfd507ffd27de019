# The energy columns of MAT_BB, MAT_BERGSTROM_BOYCE and MAT_FUNCTION_HYPER,
# one cube in uniaxial strain to a stretch of 2
# (energy_columns/run_energy_column_case.py): the elastic energy is the
# closed-form strain energy over the reference volume and the plastic and
# viscous work stays 0; with both networks of MAT_BB, network B elastic or
# flowing, the plastic and viscous work is network B's dissipation.
set(_energy_columns ${KESTROM_DECKS}/energy_columns)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_energy_columns_python ${Python3_EXECUTABLE})
else()
  set(_energy_columns_python python3)
endif()

foreach(case bb bbl bb_stiff_bulk bbl_stiff_bulk function_hyper bb_networks_elastic
             bb_networks_flowing bbl_networks_elastic)
  add_test(NAME deck.energy_columns.${case}
           COMMAND ${_energy_columns_python} ${_energy_columns}/run_energy_column_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.energy_columns.${case} PROPERTIES TIMEOUT 120
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()
