# Orthotropic and fibre-composite materials on one hexahedron, checked against
# closed forms by composites/run_composite_case.py: uniaxial stress along x
# with the material axes along x and turned 30 degrees about z (Ex), simple
# shear in the a-b plane (G12), hydrostatic compression and element failure;
# the fibre-reinforced matrix by its mixture law, fibres breaking at sig_fail;
# the composites undamaged and a fibre softening past its tensile strength;
# the composite damage material with its axes from the card's angle, its
# element failure past the expansion limit, and with erode 2 the failure
# that only marks the point and keeps the element.
set(_composites ${KESTROM_DECKS}/composites)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_composites_python ${Python3_EXECUTABLE})
else()
  set(_composites_python python3)
endif()

foreach(case ortho_uniaxial_0 ortho_uniaxial_30 ortho_shear ortho_hydrostatic ortho_fibre_break
             ortho2_uniaxial ortho2_shear ortho2_hydrostatic ortho2_fibre_break
             comp_uniaxial comp_shear comp_hydrostatic comp_softening
             woven_uniaxial woven_shear woven_hydrostatic
             damage_uniaxial_30 damage_shear damage_hydrostatic damage_expansion damage_marked)
  add_test(NAME deck.composites.${case}
           COMMAND ${_composites_python} ${_composites}/run_composite_case.py
                   $<TARGET_FILE:kestrom> ${case} ${_composites}/${case}.k)
  set_tests_properties(deck.composites.${case} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=1")
endforeach()

# An orthotropic or composite material without material directions cannot
# be stressed: the start-up stops the run.
foreach(case ortho_no_direction comp_no_direction)
  kestrom_deck(composites_${case}_stops 1
    --copy ${_composites}/${case}.k
    --expect "^ Error: No material directions defined for orthotropic material$"
    --reject "Termination at time"
    -- i=${case}.k)
endforeach()
# Failed points handed to node splitting (erode 2): one element runs.
kestrom_deck(composites_orthotropic_node_splitting_runs 0
  --copy ${_composites}/ortho_split.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=ortho_split.k)

# A composite whose stiffness is not positive definite stops at start-up,
# and a woven one whose rate terms turn a modulus negative stops in the
# update; both print the diagonal stiffness and name the material command.
foreach(case comp_unstable woven_unstable woven_rate_unstable)
  kestrom_deck(composites_${case}_stops 1
    --copy ${_composites}/${case}.k
    --expect "^ Thermodynamically Unstable Material$"
    --expect "^ C11=  "
    --expect "^ C22=  "
    --expect "^ C33=  "
    --expect "^ Error in command \\*MAT_COMPOSITE(_WOVEN)? at line 21 in file ${case}\\.k$"
    --expect "^ Invalid value$"
    --reject "Termination at time"
    -- i=${case}.k)
endforeach()
kestrom_deck(composites_composite_node_splitting_runs 0
  --copy ${_composites}/comp_split.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=comp_split.k)
kestrom_deck(composites_woven_node_splitting_runs 0
  --copy ${_composites}/woven_split.k
  --expect "^ Termination at time"
  --reject "not available in this version"
  -- i=woven_split.k)
