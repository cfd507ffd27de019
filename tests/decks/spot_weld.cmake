# Spot welds: whole runs checked against the answers of the weld law by
# spot_weld/run_case.py, which writes each deck from its parameters.
# - lap shear and cross-tension coupons (two plates of hexahedra, one weld):
#   the pull grows as k delta, peaks at the strength, falls to zero at twice
#   the fracture energy over the strength, and the weld dies having
#   dissipated that energy; the dt column is 0.5 sqrt(m/k);
# - stacks: two sheets give one point, three give two, the number of sheets
#   2 (or below) on three gives one; a repeated row and a point off the mesh
#   are unconnected and listed in the attention file;
# - plates a gap apart: a gap between the limits anchors the point in the
#   elements, one at a limit or without limits on the faces; an
#   element-anchored point without shear strength never fails;
# - node welds grouped by property into one record, a node named twice;
# - weld values that make no weld stop the run with their message;
# - dumped and continued with "d=", and at 1 and 4 threads: bitwise equal;
# - a weld whose radius spans several faces fails at its strength on 2, 1
#   and 0.5 mm sheet elements, and puts its mass where its force acts: half
#   on each sheet, over the faces within its radius, centred on the weld; a
#   free joint keeps its momentum in part.out and its energy balance;
# - a free joint sheared and opened at once, the weld's axis turning while it
#   softens and fails: the balance holds the start's energy within 0.01 %.
set(_spot_weld ${KESTROM_DECKS}/spot_weld)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_spot_weld_python ${Python3_EXECUTABLE})
else()
  set(_spot_weld_python python3)
endif()

foreach(case lap_shear cross_tension stacks gap_anchors node_welds refusals continued
             shear_pull spread_mass free_pull)
  add_test(NAME deck.spot_weld.${case}
           COMMAND ${_spot_weld_python} ${_spot_weld}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.spot_weld.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
