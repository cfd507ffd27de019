# Damage maps out and in through the real executable: the written file
# against hand-written ones, byte for byte, and the mapped damage, removals
# and timing of a later run.
set(_dm ${KESTROM_DECKS}/damage_maps)

# Run A: the damage of part 1 on the 4 x 3 x 2 grid of its elements; the
# cell of the part-2 element and that of the element removed by the clean-up
# read -1.0. Corners given in reverse order and a title ...
kestrom_deck(damage_map_written 0
  --copy ${_dm}/write_map.k --copy ${_dm}/block432_hole.k
  --same damage_map7.k ${_dm}/titled/damage_map7.k
  --no-file damage_map7.k.tmp
  --grep kestrom.info "^\\[ OUTPUT DAMAGE MAPS \\]$"
  --grep kestrom.info "^  \\(x0,y0,z0\\) +0\\.0000E\\+00  0\\.0000E\\+00  0\\.0000E\\+00$"
  --grep kestrom.info "^  \\(x1,y1,z1\\) +4\\.0000E\\+00  3\\.0000E\\+00  2\\.0000E\\+00$"
  -- i=write_map.k)
# ... or in order and without a title (no title record) give the same values.
kestrom_deck(damage_map_written_untitled 0
  --copy ${_dm}/write_map_untitled.k --copy ${_dm}/block432_hole.k
  --same damage_map7.k ${_dm}/untitled/damage_map7.k
  -- i=write_map_untitled.k)

# A map file that cannot be put in place (a folder holds its name) is an
# error naming the file, exit code 1, and leaves no temporary file.
kestrom_deck(damage_map_file_not_written 1
  --copy ${_dm}/write_map.k --copy ${_dm}/block432_hole.k --mkdir damage_map7.k
  --expect "^ ASCII result file: damage_map7\\.k$"
  --expect "^ Error: Can not open ASCII result file$"
  --no-file damage_map7.k.tmp
  -- i=write_map.k)

# Run B reads that file: every point carries 1.5 times its cell's value
# (element 2: 0.015, element 23: 0.78), the element removed in run A goes at
# the start time, and the element of part 2 is left alone.
kestrom_deck(damage_map_read_back 0
  --copy ${_dm}/read_map.k --copy ${_dm}/block432_hole.k
  --copy ${_dm}/titled/damage_map7.k
  --same eroded_elements.info ${_dm}/read_map_rows.txt
  --grep element.out "^ 0\\.000000E\\+00 +2 +1 .* 0\\.15000E-01$"
  --grep element.out "^ 0\\.000000E\\+00 +2 +8 .* 0\\.15000E-01$"
  --grep element.out "^ 0\\.000000E\\+00 +23 +1 .* 0\\.78000E\\+00$"
  --grep element.out "^ 0\\.000000E\\+00 +23 +8 .* 0\\.78000E\\+00$"
  --grep element.out "^ 0\\.000000E\\+00 +6 +1 .*  0\\.00000E\\+00$"
  --grep kestrom.info "^\\[ DAMAGE MAPPING \\]$"
  --grep kestrom.info "^  Damage scale factor +1\\.5$"
  -- i=read_map.k)

# The same map on the part set {1, 2} also removes element 6 of part 2,
# whose cell reads -1 (elements of part 2 come after those of part 1).
kestrom_deck(damage_map_read_back_part_set 0
  --copy ${_dm}/read_map_part_set.k --copy ${_dm}/block432_hole.k
  --copy ${_dm}/titled/damage_map7.k
  --same eroded_elements.info ${_dm}/read_map_part_set_rows.txt
  --grep element.out "^ 0\\.000000E\\+00 +2 +1 .* 0\\.15000E-01$"
  -- i=read_map_part_set.k)

# A map with a later activation time acts once, in the first cycle that
# reaches it (the third, t = 2.87953e-4): the column mapped to 0.1 holds 0.1
# from then on, and a repeating clean-up removes the column mapped to 0.5 at
# the end of that cycle.
kestrom_deck(damage_map_later_once 0
  --copy ${_dm}/later.k --copy ${KESTROM_DECKS}/cleanup/block432.k
  --same eroded_elements.info ${_dm}/later_rows.txt
  --grep element.out "^ 0\\.143976E-03 +3 +1 .*  0\\.00000E\\+00$"
  --grep element.out "^ 0\\.287953E-03 +3 +1 .* 0\\.10000E\\+00$"
  --grep element.out "^ 0\\.575906E-03 +3 +1 .* 0\\.10000E\\+00$"
  -- i=later.k)

# Commands that could not act stop at set-up, by name.
function(damage_map_stop name command cards field text)
  kestrom_deck(damage_map_stops_${name} 1
    --copy ${_dm}/block432_hole.k
    --put deck.k "*KEYWORD\n*INCLUDE\nblock432_hole.k\n*MAP\n12, 1, 1, 1\n0.5\n*${command}\n${cards}\n*END\n"
    --expect "^ Error in command \\*${command} at line [0-9]+,${field} in file deck\\.k$"
    --expect "^ ${text}$"
    --reject "Termination at time"
    -- i=deck.k)
endfunction()
set(_box "0.0, 0.0, 0.0, 4.0, 3.0, 2.0")
damage_map_stop(entity_type INITIAL_DAMAGE_MAP "3\n4, 1, 12, 0, 0.0\n${_box}" 1 "Invalid entity type \\(4\\)")
damage_map_stop(part INITIAL_DAMAGE_MAP "3\n6, 5, 12, 0, 0.0\n${_box}" 2 "Invalid part ID \\(5\\)")
damage_map_stop(part_set INITIAL_DAMAGE_MAP "3\n7, 5, 12, 0, 0.0\n${_box}" 2 "Part set does not exist \\(5\\)")
damage_map_stop(map INITIAL_DAMAGE_MAP "3\n6, 1, 13, 0, 0.0\n${_box}" 3 "Invalid value \\(13\\)")
damage_map_stop(csys INITIAL_DAMAGE_MAP "3\n6, 1, 12, 4, 0.0\n${_box}" 4 "Invalid coordinate system ID \\(4\\)")
damage_map_stop(output_part OUTPUT_DAMAGE_MAP "7\n5, 4, 3, 2, 0\n${_box}" 1 "Invalid part ID \\(5\\)")
damage_map_stop(output_csys OUTPUT_DAMAGE_MAP "7\n1, 4, 3, 2, 4\n${_box}" 5 "Invalid coordinate system ID \\(4\\)")
damage_map_stop(output_cells OUTPUT_DAMAGE_MAP "7\n1, 4, 0, 2, 0\n${_box}" 3 "Invalid value \\(0\\)")
