# Parameter fitting (*OPTIMIZATION_GA) through the real executable on a
# one-element model, and the specimen built-in read by a load
# (run_optimization_case.py tells the cases).
foreach(case grid_holds_the_solution random_start_converges termination_mid_run progress
             no_mutation_copies_the_best targets_in_fields_1_and_3 zero_measured_value_counts
             one_row_damage_target equal_best_later_wins hosford_coulomb_uniaxial
             all_inactive_small_population build_unchanged stops specimen_builtin)
  add_test(NAME deck.optimization.${case}
           COMMAND python3 ${KESTROM_DECKS}/optimization/run_optimization_case.py
                   $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.optimization.${case} PROPERTIES TIMEOUT 180)
endforeach()
