# The slab impact example as an engineer runs it, on a coarse copy: a rigid
# (petrified) cylinder strikes a free concrete slab refined at model build,
# which cracks by node splitting into fragments instead of eroding; crack
# area, fragments and their mass, the energy balance with its fracture
# column, momentum along the shot line, contact depth, the projectile's
# shape and the symmetry planes checked against conservation; 1 and 8
# threads alike, and a continuation from a dump after the first cracks
# bitwise equal to the uninterrupted run; the energy balance also with a
# concrete's own fracture energy on the crack faces.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_slab_python ${Python3_EXECUTABLE})
else()
  set(_slab_python python3)
endif()
foreach(_slab_case physics fracture threads)
  add_test(NAME deck.example_slab_impact_${_slab_case}
           COMMAND ${_slab_python} ${KESTROM_DECKS}/slab_impact/check_slab_impact.py
                   $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/slab_impact.py
                   ${_slab_case})
  if(KESTROM_SANITIZE)
    set_tests_properties(deck.example_slab_impact_${_slab_case} PROPERTIES TIMEOUT 2400)
  else()
    set_tests_properties(deck.example_slab_impact_${_slab_case} PROPERTIES TIMEOUT 600)
  endif()
endforeach()
