# The result database through the real executable: the files of the Taylor
# bar (plain and compressed), the preview of a deck with an input error,
# the golden record layout of a two-part model and runs killed while writing.
set(_zek ${KESTROM_DECKS}/resultdb)

foreach(_mode plain compressed)
  if(_mode STREQUAL "compressed")
    set(_flag --compress)
  else()
    set(_flag)
  endif()
  add_test(NAME deck.resultdb.taylor_frames_${_mode}
           COMMAND python3 ${_zek}/taylor_zek.py $<TARGET_FILE:kestrom>
                   ${PROJECT_SOURCE_DIR}/examples/taylor_bar.py ${_flag})
  set_tests_properties(deck.resultdb.taylor_frames_${_mode} PROPERTIES TIMEOUT 900)
endforeach()

# The two-part model (hexl elastic, tetq Johnson-Cook): record sequence,
# kinds, heads, counts and offsets against the golden table; compressed
# bodies decode to the plain ones.
add_test(NAME deck.resultdb.two_parts_golden_layout
         COMMAND python3 ${_zek}/golden_zek.py $<TARGET_FILE:kestrom> ${_zek}/two_parts.k
                 ${_zek}/two_parts_golden.txt)
set_tests_properties(deck.resultdb.two_parts_golden_layout PROPERTIES TIMEOUT 300)

# Killed at byte k of any file: frame files whole under their final names,
# the main file whole up to at most one torn last record.
add_test(NAME deck.resultdb.killed_while_writing
         COMMAND python3 ${_zek}/killed_zek.py $<TARGET_FILE:kestrom> ${_zek}/two_parts.k)
set_tests_properties(deck.resultdb.killed_while_writing PROPERTIES TIMEOUT 600)

# A clean check run that asks for the initial state writes the result files
# of the model as built (the output of the first cycle) and ends with exit 0.
kestrom_deck(resultdb_check_run_writes_the_initial_state 0
  --copy ${_zek}/two_parts.k
  --file kestrom.zek
  --file kestrom_0000.zek
  --no-file kestrom_0001.zek
  -- i=two_parts.k m=2)

# Frames of the Taylor bar and the plate perforation through the reader of
# scripts/: coordinates, structure and velocities against the generated decks,
# point values, and the erosion lists against "eroded_elements.info".
add_test(NAME deck.resultdb.frames_through_scripts_reader
         COMMAND python3 ${_zek}/frame_reader.py $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(deck.resultdb.frames_through_scripts_reader PROPERTIES TIMEOUT 900
                     ENVIRONMENT "OMP_NUM_THREADS=2")

# SPH records of the frames through the reader of scripts/: fill lattices,
# initial fields, the erosion list of the erosion box, the centre of mass.
add_test(NAME deck.resultdb.sph_frames_through_scripts_reader
         COMMAND python3 ${_zek}/sph_frames.py $<TARGET_FILE:kestrom>)
set_tests_properties(deck.resultdb.sph_frames_through_scripts_reader PROPERTIES TIMEOUT 300
                     ENVIRONMENT "OMP_NUM_THREADS=2")
