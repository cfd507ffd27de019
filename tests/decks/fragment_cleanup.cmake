# The FRAGMENT_CLEANUP set-up through the real executable: the echo of its
# commands in the info file, and a part the model lacks stopping the input
# with message 1 naming the ID.
set(_fc ${KESTROM_DECKS}/fragment_cleanup)

kestrom_deck(fragment_cleanup_echo 0
  --copy ${_fc}/echo.k --copy ${_fc}/block432.k
  --block kestrom.info ${_fc}/echo.txt
  --grep kestrom.info "^  Cleanup time +0.00002$"
  -- i=echo.k m=5)

kestrom_deck(fragment_cleanup_unknown_part 1
  --copy ${_fc}/unknown_part.k --copy ${_fc}/block432.k
  --expect "^ Error in command \\*FRAGMENT_CLEANUP at line 12,1 in file unknown_part.k"
  --expect "^ Invalid part ID \\(99\\)"
  -- i=unknown_part.k m=5)
