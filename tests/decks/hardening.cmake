# Decks and command lines that must end with a message, never quietly.

# An output folder that takes no files: the logs cannot be opened.
kestrom_deck(output_folder_takes_no_files 1
  --copy ${KESTROM_DECKS}/empty_model.k
  --expect "^ Error: can not write log file /proc/kestrom\\.info$"
  --reject "Termination at time"
  -- i=empty_model.k o=/proc)
