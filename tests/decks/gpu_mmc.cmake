# The MMC and MMC-Ost decks with their stresses on the GPU (switch 2 of
# *GPU) on one emulated host device: the stress update runs on the device,
# every history equals the CPU run's byte for byte with the CPU arithmetic
# at 1 and 4 threads, and the device's own arithmetic keeps the end momentum
# and the energy balance within 1 % of the CPU run's (the runner of
# gpu_ceramics/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gmm_python ${Python3_EXECUTABLE})
else()
  set(_gmm_python python3)
endif()
set(_gmm_decks
    rock_soil/mmc_hydrostatic rock_soil/mmc_uniaxial_strain concrete_rock/mmc_ost_compression
    concrete_rock/mmc_ost_hydrostatic concrete_rock/mmc_ost_shear concrete_rock/mmc_ost_tension)
foreach(deck ${_gmm_decks})
  get_filename_component(case ${deck} NAME)
  add_test(NAME deck.gpu_mmc.${case}
           COMMAND ${_gmm_python} ${KESTROM_DECKS}/gpu_ceramics/run_case.py $<TARGET_FILE:kestrom>
                   ${KESTROM_DECKS}/${deck}.k)
  set_tests_properties(deck.gpu_mmc.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=3"
                       PASS_REGULAR_EXPRESSION "${case}: stresses on the device; ")
endforeach()
