# User materials through the real executable (run_user_material_case.py
# tells the cases): the compiled elastic law of the test library and the
# same law in Python, threads, restarts, the missing library and failed
# points, the stiffness left to the start-up, the declared damage and a
# library without the routines of a type.
foreach(case same_law threads restart no_library failed_points stiffness damage python_curve no_routine)
  add_test(NAME deck.user_materials.${case}
           COMMAND python3 ${KESTROM_DECKS}/user_materials/run_user_material_case.py
                   $<TARGET_FILE:kestrom> $<TARGET_FILE:user_elastic> ${case}
                   $<TARGET_FILE:user_elastic_no3>)
  set_tests_properties(deck.user_materials.${case} PROPERTIES TIMEOUT 180)
endforeach()
