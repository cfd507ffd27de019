# ---- Blast pressure export ---------------------------------------------------------------
set(_blast_export ${KESTROM_DECKS}/blast_export)
# Without particle loads no class gets impulse: the keyword form holds "*END"
# alone, written into the working folder.
kestrom_deck(blast_export_without_feed 0
  --copy ${_blast_export}/no_feed.k
  --expect "^ Termination at time"
  --block blast_export.inc ${_blast_export}/end_only.txt
  --no-file blast_export.inc.tmp
  -- i=no_feed.k)
# A negative number of classes stops the build at the command's line.
kestrom_deck(blast_export_negative_classes_stop 1
  --copy ${_blast_export}/bad_classes.k
  --expect "^ Error at line 23,4 in file bad_classes\\.k$"
  --expect "^ Invalid value \\(-3\\)$"
  --reject "Termination at time"
  -- i=bad_classes.k)
