# MAT_BB through the real executable, one hexl cube each, checked by
# bb/run_bb_case.py: uniaxial stress and simple shear against the eight-chain
# network A (network B negligible), hydrostatic compression (K ln J; with
# EOS_GRUNEISEN the Hugoniot pressure), and a
# viscous network B pulled at 10 /s and 1 /s (the faster stiffer, both above
# network A); MAT_BERGSTROM_BOYCE (bbl_) without volume fraction or viscous
# stress along the same three paths; both in uniaxial strain to a stretch of
# 30, past the locking stretch, with their energy against the stress's work.
set(_bb ${KESTROM_DECKS}/bb)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_bb_python ${Python3_EXECUTABLE})
else()
  set(_bb_python python3)
endif()

foreach(case bb_tension bb_shear bb_hydrostatic bb_eos bb_rate_fast bbl_tension bbl_shear bbl_hydrostatic
             bb_strain_30 bbl_strain_30)
  add_test(NAME deck.bb.${case}
           COMMAND ${_bb_python} ${_bb}/run_bb_case.py $<TARGET_FILE:kestrom> ${case}
                   ${_bb}/${case}.k)
  set_tests_properties(deck.bb.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# A deck with the obsolete type-40 model lists it in the attention summary.
kestrom_deck(bb_legacy_model_is_named_obsolete 0
  --copy ${_bb}/bbl_tension.k
  --expect "^  \\*MAT_BERGSTROM_BOYCE is obsolete \\(it is recommended to shift to \\*MAT_BB\\)$"
  --expect "Termination at time"
  -- i=bbl_tension.k)
