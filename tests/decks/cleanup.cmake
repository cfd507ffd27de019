# Element clean-up through the real executable: which elements go and when,
# read from the eroded-element list against hand-written lists.
set(_cu ${KESTROM_DECKS}/cleanup)

# A function of x removes exactly the slab x > 2, in the first cycle whose
# trigger is positive (the trigger is 0 up to t = 2e-4); the command repeats,
# but a removed element gets no second row.
kestrom_deck(cleanup_slab_at_first_positive_trigger 0
  --copy ${_cu}/slab.k --copy ${_cu}/block432.k
  --expect "^ Termination at time"
  --same eroded_elements.info ${_cu}/slab_rows.txt
  --block kestrom.info ${_cu}/slab_echo.txt
  -- i=slab.k)

# A mean-damage threshold removes exactly the elements that
# INITIAL_DAMAGE_FUNCTION damaged.
kestrom_deck(cleanup_mean_damage_threshold 0
  --copy ${_cu}/damaged.k --copy ${_cu}/block432.k
  --same eroded_elements.info ${_cu}/damaged_rows.txt
  -- i=damaged.k)

# Elements with only some corner nodes in the node set are no candidates.
kestrom_deck(cleanup_partial_node_set 0
  --copy ${_cu}/partial.k --copy ${_cu}/block432.k
  --same eroded_elements.info ${_cu}/partial_rows.txt
  --grep kestrom.info "^  Number of elements +6$"
  --grep kestrom.info "^  Entity type +Node set$"
  -- i=partial.k)

# Repeat 0 acts in one cycle only; repeat 1 removes later what qualifies later.
foreach(repeat 0 1)
  kestrom_deck(cleanup_repeat_${repeat} 0
    --copy ${_cu}/moving_${repeat}.k --copy ${_cu}/block432.k
    --same eroded_elements.info ${_cu}/moving_${repeat}_rows.txt
    -- i=moving_${repeat}.k)
endforeach()

# Both functions are required: 0 and unknown IDs stop with message 143.
function(cleanup_stop name card field value)
  kestrom_deck(cleanup_stops_${name} 1
    --copy ${_cu}/block432.k
    --put deck.k "*KEYWORD\n*INCLUDE\nblock432.k\n*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n*CLEANUP_ELEMENT\n\"bad\"\n5\n${card}\n*END\n"
    --expect "^ Error in command \\*CLEANUP_ELEMENT at line [0-9]+,${field} in file deck\\.k$"
    --expect "^ Invalid function ID \\(${value}\\)$"
    --reject "Termination at time"
    -- i=deck.k)
endfunction()
cleanup_stop(trigger_zero "6, 1, 0, 7, 1" 3 0)
cleanup_stop(trigger_unknown "6, 1, 12, 7, 1" 3 12)
cleanup_stop(function_zero "6, 1, 7, 0, 1" 4 0)
cleanup_stop(function_unknown "6, 1, 7, 13, 1" 4 13)
