# Energy balance: an undamped elastic bar keeps its balance, and the rows of
# "energy.out" and "part.out" read against their headers.
set(KESTROM_ENERGY_DECKS ${KESTROM_DECKS}/energy)

add_test(NAME deck.energy.elastic_bar_keeps_its_balance
         COMMAND ${KESTROM_ENERGY_DECKS}/run_energy_case.sh $<TARGET_FILE:kestrom>
                 ${KESTROM_ENERGY_DECKS}/elastic_bar.k ${KESTROM_ENERGY_DECKS}/energy_row_t0.txt
                 ${KESTROM_ENERGY_DECKS}/all_parts_row_t0.txt 1e-3)
set_tests_properties(deck.energy.elastic_bar_keeps_its_balance PROPERTIES TIMEOUT 180)
