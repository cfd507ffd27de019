# Component commands through the real executable: a box, two pipes, a bolt
# set struck by a rigid plate give the same histories and result frames as
# the deck with their mesh written out, at 1 and 8 threads.
set(_components ${KESTROM_DECKS}/components)

add_test(NAME deck.components_struck_equal_written_mesh
         COMMAND ${Python3_EXECUTABLE} ${_components}/check_components.py
                 $<TARGET_FILE:kestrom> ${_components})
set_tests_properties(deck.components_struck_equal_written_mesh PROPERTIES TIMEOUT 300)


# A solid and a hollow sphere run and echo their commands.
kestrom_deck(components_sphere_runs 0
  --put deck.k "*KEYWORD\\n*TIME\\n1e-6\\n*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n*PART\\n\"p\"\\n1, 1\\n*COMPONENT_SPHERE\\n\"ball\"\\n1, 1, 3\\n0, 0, 0, 0.01\\n*COMPONENT_SPHERE\\n2, 1, 2\\n0.05, 0, 0, 0.01, 0.008\\n*END\\n"
  --grep kestrom.info "^  Component type +sphere"
  --grep kestrom.info "^  TITLE +-no title-"
  -- i=deck.k)
