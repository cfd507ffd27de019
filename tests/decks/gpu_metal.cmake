# METAL stresses on an emulated host device (*GPU elements, and with the
# nodal stages): plastic impacts of METAL bars on both yield surfaces and
# with a heat capacity curve, and
# the copper cubes under the Mie-Grueneisen state compressed and expanded,
# equal the CPU run byte for byte with the CPU arithmetic at 1 and 4
# threads, and keep its end momentum and energy balance within 1 % with the
# device's variant, the cubes also on the closed form of the state
# (gpu_metal/run_case.py).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_gm_python ${Python3_EXECUTABLE})
else()
  set(_gm_python python3)
endif()
foreach(case metal_impact metal_tresca_impact metal_heat_curve metal_compression metal_expansion)
  add_test(NAME deck.gpu_metal.${case}
           COMMAND ${_gm_python} ${KESTROM_DECKS}/gpu_metal/run_case.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.gpu_metal.${case} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "OMP_NUM_THREADS=3")
endforeach()
