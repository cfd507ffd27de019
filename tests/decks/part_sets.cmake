# Part sets are built before the part information turns material IDs into
# indices: a listed part with a material is taken whatever its material ID.
set(_ps ${KESTROM_DECKS}/part_sets)

kestrom_deck(part_set_lists_its_parts 0
  --copy ${_ps}/two_parts.k
  --grep kestrom.info "^  Mass                        1\\.5700E\\+04$"
  --grep kestrom.info "^  x-center of gravity         1\\.0$"
  --grep kestrom.info "^  Parts in set:$"
  --grep kestrom.info "^         1         2$"
  -- i=two_parts.k)
