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

# A grain file of the particle set-up (a parameter block and one sphere
# command per grain) read back into a deck: two spheres of 56 hexahedra.
kestrom_deck(components_grain_file_runs 0
  --put deck.k "*KEYWORD\\n*TIME\\n1e-6\\n*MAT_ELASTIC\\n\"steel\"\\n1, 7850.0, 2.1e11, 0.3\\n*PART\\n\"grains\"\\n1, 1\\n*PARAMETER_DEFAULT\\nN =        2\\nR =  1.000E-03\\n*COMPONENT_SPHERE\\n       1,       1, [%%N]\\n 0.000E+00, 0.000E+00, 0.000E+00, [%%R]\\n*COMPONENT_SPHERE\\n       2,       1, [%%N]\\n 3.000E-03, 0.000E+00, 0.000E+00, [%%R]\\n*END\\n"
  --grep kestrom.info "^  Linear hexahedra +112$"
  -- i=deck.k)

# A sphere and a half cylinder rebound from an element-free cylinder of a
# free rigid part with no node, which takes the y-momentum they lose, the
# energy balance holding; the same at 1 and 8 threads.
add_test(NAME deck.components_rigid_cylinder_rebound
         COMMAND ${Python3_EXECUTABLE} ${_components}/check_rigid_cylinder.py
                 $<TARGET_FILE:kestrom> ${_components})
set_tests_properties(deck.components_rigid_cylinder_rebound PROPERTIES TIMEOUT 300)

# An element-free cylinder of a rigid part with no node driven onto a free
# block: the push's work is the external work (v times the block's momentum)
# and the balance closes after the block has left.
add_test(NAME deck.components_rigid_cylinder_push
         COMMAND ${Python3_EXECUTABLE} ${_components}/check_rigid_cylinder_push.py
                 $<TARGET_FILE:kestrom> ${_components})
set_tests_properties(deck.components_rigid_cylinder_push PROPERTIES TIMEOUT 300)
