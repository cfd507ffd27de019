# The fabric, isotropic fabric, Hybrix, cable and orthotropic decks (the
# last two with their part damage queried by a user output) with their
# stresses on the GPU (switch 2 of *GPU) on one emulated host device: with the CPU arithmetic
# every history equals the CPU run's byte for byte at 1 and 4 threads; with
# the device's own the end momentum and the energy balance stay within 1 %
# of the CPU run's, the log reporting the stress update on the device
# (the runner of gpu_ceramics/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gf_python ${Python3_EXECUTABLE})
else()
  set(_gf_python python3)
endif()
set(_gf_decks
    gpu_fabrics/fabric_tension gpu_fabrics/fabric_isotropic_tension gpu_fabrics/cable_damage_query
    gpu_fabrics/ortho_damage_query
    soil_glass_sandwich/hybrix_tension soil_glass_sandwich/hybrix_compression
    soil_glass_sandwich/hybrix_shear)
foreach(deck ${_gf_decks})
  get_filename_component(case ${deck} NAME)
  add_test(NAME deck.gpu_fabrics.${case}
           COMMAND ${_gf_python} ${KESTROM_DECKS}/gpu_ceramics/run_case.py $<TARGET_FILE:kestrom>
                   ${KESTROM_DECKS}/${deck}.k)
  set_tests_properties(deck.gpu_fabrics.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=3"
                       PASS_REGULAR_EXPRESSION "${case}: stresses on the device; ")
endforeach()
