# Elastic balls meshed as a cube-sphere (corner elements far from cubes) and
# as an O-grid (ball/run_ball_case.py): free flight at the default step scale
# keeps the energy balance, a drop on a held plate rebounds at the impact
# speed, and at step scale 1.8 both meshes tear themselves apart and the run
# stops with the runaway message naming an eroded element, also when continued
# from a dump written while it tears; so does a block of cubes at step scale
# 1.4 whose balance never passes the energy it shows.
set(_ball ${KESTROM_DECKS}/ball)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ball_python ${Python3_EXECUTABLE})
else()
  set(_ball_python python3)
endif()

foreach(case free_flight drop torn_cube_sphere torn_ogrid torn_continued torn_cubes)
  add_test(NAME deck.ball.${case}
           COMMAND ${_ball_python} ${_ball}/run_ball_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.ball.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()
