# The fluid, ceramic and explosive decks with their stresses on the GPU
# (switch 2 of *GPU) on one emulated host device: with the CPU arithmetic
# every history equals the CPU run's byte for byte at 1 and 4 threads; with
# the device's own (the fluid's bulk viscosity and single-precision rates) the
# end momentum and the energy balance stay within 1 % of the CPU run's; a
# fluid with a cut-off of 0 goes into tension at -K tr(eps). The bulking
# ceramic bars' energy rows read the device's stresses, strains and history
# of each row's cycle
# (gpu_ceramics/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gc_python ${Python3_EXECUTABLE})
else()
  set(_gc_python python3)
endif()
set(_gc_decks
    ceramics_explosives/jh_hydrostatic ceramics_explosives/jh_uniaxial ceramics_explosives/jh_erode
    ceramics_explosives/ceramic_hydrostatic ceramics_explosives/initiation_column
    ceramics_explosives/lee_tarver_column ceramics_explosives/lee_tarver_unreacted
    ceramics_explosives/lee_tarver_products ceramics_explosives/lee_tarver_viscous
    function_materials/fluid_hydrostatic function_materials/fluid_expansion
    function_materials/fluid_shear function_materials/fluid_uniaxial function_materials/fluid_eos
    gpu_ceramics/fluid_expansion_no_cutoff gpu_ceramics/ceramic_bulking_bar
    gpu_ceramics/jh_bulking_bar)
foreach(deck ${_gc_decks})
  get_filename_component(case ${deck} NAME)
  add_test(NAME deck.gpu_ceramics.${case}
           COMMAND ${_gc_python} ${KESTROM_DECKS}/gpu_ceramics/run_case.py $<TARGET_FILE:kestrom>
                   ${KESTROM_DECKS}/${deck}.k)
  set_tests_properties(deck.gpu_ceramics.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
