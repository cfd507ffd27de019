# TISSUE_DISPERSED through the real executable, one hexl cube each, checked
# against closed forms by tissue/run_tissue_case.py: uniaxial stress along
# the fibre axis given by INITIAL_MATERIAL_DIRECTION_VECTOR (matrix plus the
# exponential fibre law), simple shear of the matrix to gamma = 1 and
# hydrostatic compression (mean stress kappa (J - 1/J)).
set(_tissue ${KESTROM_DECKS}/tissue)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_tissue_python ${Python3_EXECUTABLE})
else()
  set(_tissue_python python3)
endif()

foreach(case tissue_fibre_tension tissue_shear tissue_hydrostatic)
  add_test(NAME deck.tissue.${case}
           COMMAND ${_tissue_python} ${_tissue}/run_tissue_case.py $<TARGET_FILE:kestrom>
                   ${case} ${_tissue}/${case}.k)
  set_tests_properties(deck.tissue.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# Two fibre families with no angle between them: the start-up stops the run
# in the material command's context.
kestrom_deck(tissue_two_families_at_no_angle_stop 1
  --copy ${_tissue}/tissue_zero_angle.k
  --expect "^ Error in command \\*MAT_TISSUE_DISPERSED at line 21 in file tissue_zero_angle\\.k$"
  --expect "^ Angle of separation is equal to zero for two family model$"
  --reject "Termination at time"
  -- i=tissue_zero_angle.k)
