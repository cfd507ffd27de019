# Keyword-deck restarts written by the real executable: file numbering, the
# OUTPUT_STATE switches, the restart selection and its messages, and the name
# rule that keeps an input deck from being overwritten.
foreach(case cycle field3_empty_velocity_file field4_no_state_file
        contact_without_points_in_contact field5_no_contact_state
        entity_part entity_part_set entity_all_parts message_1_invalid_part
        message_2_invalid_part_set message_11_invalid_entity_type input_named_like_a_state_deck
        sensors_with_a_restart_selection)
  add_test(NAME deck.restart_state.${case}
           COMMAND python3 ${KESTROM_DECKS}/restart_state/run_state_case.py $<TARGET_FILE:kestrom>
                   ${case} ${KESTROM_DECKS}/energy/elastic_bar.k)
  set_tests_properties(deck.restart_state.${case} PROPERTIES TIMEOUT 300)
endforeach()
