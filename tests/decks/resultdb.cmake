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
