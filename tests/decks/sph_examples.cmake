# The SPH examples as an engineer runs them, checked against physics.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_sph_ex_python ${Python3_EXECUTABLE})
else()
  set(_sph_ex_python python3)
endif()

# sph_example_cases(example disabled-list cases...): one test per case of
# tests/decks/examples/check_<example>.py; "_long" cases under the label
# "long", the cases of the disabled list registered but not run.
function(sph_example_cases example disabled)
  foreach(_case ${ARGN})
    set(_name deck.example_${example}_${_case})
    add_test(NAME ${_name}
             COMMAND ${_sph_ex_python} ${KESTROM_DECKS}/examples/check_${example}.py
                     $<TARGET_FILE:kestrom> ${PROJECT_SOURCE_DIR}/examples/${example}.py
                     ${_case})
    if(_case MATCHES "_long$")
      set_tests_properties(${_name} PROPERTIES TIMEOUT 14400 LABELS "long"
                           ENVIRONMENT "OMP_WAIT_POLICY=passive")
    elseif(KESTROM_SANITIZE)
      set_tests_properties(${_name} PROPERTIES TIMEOUT 3600)
    else()
      set_tests_properties(${_name} PROPERTIES TIMEOUT 600)
    endif()
    if(_case IN_LIST disabled)
      set_tests_properties(${_name} PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
endfunction()

# The dam break (examples/sph_dam_break.py) on coarse copies, H = 0.2 m and
# 0.01 m particles (1,600): the surge front against Martin and Moyce's
# experiment up to T = 2.5 (10 %), the mass constant, kinetic plus internal
# energy against the work of gravity (2 %, also alone: energy_*); every
# history file, "sph.info" without its timings and the frames alike at one
# and four threads; dumped at half time and continued with "d=", bitwise
# (formulation 101; the Nerivald-ALE step's continuation is not bitwise
# yet). The hydrostatic tanks: the pressure at mid-depth and on the floor at
# rho0 g d (5 %). The example's spacing (0.005 m) under the label "long".
# Not run yet (disabled), with what they show today:
# - front_101, front_6: the front of the free-slip, inviscid model runs
#   ahead of the experiment, alike in both formulations (x/a 1.64 against
#   1.44 at T = 1.19, +14 %; within 10 % from T = 1.6 on), and further ahead
#   at the finer spacing (+16 % at 0.005 m); the energy balance holds to
#   0.05 %;
# - wedge_wagner: the force rows swing from step to step (0.5 to 1.3 of
#   Wagner's from row to row); over windows of a tenth of the wetting time
#   the mean force per unit length is 0.74 to 1.03 of Wagner's from a third
#   of the wetting time until the chines wet at 0.01 m particles and 0.75
#   to 0.84 at 0.005 m (the force integral 0.81 to 0.86 of Wagner's).
#   Before the sound speed rose from 20 V to ten times the jet's speed it
#   was 0.44 to 0.66 at both spacings. The force integral equals the
#   wedge's momentum change (wedge_momentum, run) and the water's momentum
#   to 3-4 % until the pressure wave comes back from the floor (measured at
#   20 V and 0.005 m; the frames' velocities lag the rows by half a step).
# wedge_plane (run): until the chines wet the flow stays plane and no water
# gets behind the wedge's lower faces.
set(_sph_ex_disabled front_101 front_6 wedge_wagner front_101_long front_6_long)
sph_example_cases(sph_dam_break "${_sph_ex_disabled}"
  front_101 front_6 energy_101 energy_6 mass_101 mass_6 still_101 still_1 still_4 still_6
  wedge_momentum wedge_wagner wedge_plane threads restart front_101_long front_6_long still_101_long
  still_1_long still_4_long still_6_long)

# The SPH Taylor bar (examples/sph_taylor_bar.py) on a coarse copy (0.5 mm
# particles): the final length within 3 % and the impact face's radius
# within 8 % of the FE rod's (21.4 mm, 7.1 mm), the energy kept (2 %); one
# result at one and four threads; dumped at half time and continued with
# "d=", bitwise. The 0.4 mm rod under the label "long".
# Not run yet (disabled): elastic_1000 and elastic_1006. The slabs' mean
# velocity falls by half at 2,580 m/s (fit over the six slabs, 0.5 mm),
# against sqrt((K + 4G/3)/rho0) = 4,586 m/s. That speed holds only where the
# rod cannot expand sideways (the bars between lateral mirror planes meet it
# within 1.5 %); the rod's side is free, so the bulk of the drop travels as
# the bar wave, sqrt(E/rho0) = 3,620 m/s, dispersed, and the head on the
# axis loses its amplitude within a radius or two. Between slabs the
# half-velocity front runs at 2,650-3,100 m/s at 0.5 mm, 3,080-3,250 at
# 0.35 mm and 3,090-3,350 at 0.25 mm (a square bar of the same section and
# the whole cylinder without mirror planes alike within 5 %).
# --fragments (600 m/s, Johnson-Cook damage; 1000 at 0.5 mm, 1006 at
# 0.8 mm particles): the fragment table's rows plus the particles in no
# fragment hold the model's mass and momentum, each fragment at least three
# particles, the last frame read through scripts/zek.py; at 0.8 mm the
# table byte-identical at one and eight threads and the run continued from
# its half-time dump bitwise, the table included.
# --2d (the plane-strain slab of the rod's section, formulation 24): at
# 10 m/s (0.2 mm particles) and at 227 m/s (2d_plastic, 0.4 mm) the mass
# constant and the energy kept; its continuation from a dump is refused
# naming "SPH". At 227 m/s the impact face spreads and particles from above
# the ghost layer come down to the plane: the mass holds to the last digit
# of "Mass.out" and the total energy stays within 0.69 % of the start's
# kinetic energy (0.50 % at 0.2 mm; before, +2.4e-3 of the mass and -3.4 %
# of the energy at 0.4 mm, -16 % at 0.2 mm).
# Not run yet (disabled), with what they show today:
# - 2d_front: between the first two axis probes (3.24 and 6.48 mm from the
#   plane) the half-velocity front runs at 4,332 m/s, 5.5 % under
#   sqrt((K + 4G/3)/rho0) = 4,586 m/s: the release from the free sides
#   (3.2 mm off the axis) reaches the axis within the front's rise; farther
#   up it slows toward the plate speed sqrt(E/(rho (1 - nu^2))) = 3,864 m/s.
set(_sph_tb_disabled elastic_1000 elastic_1006 2d_front)
sph_example_cases(sph_taylor_bar "${_sph_tb_disabled}"
  plastic_1000 plastic_1006 elastic_1000 elastic_1006 threads restart plastic_1000_long
  fragments_1000 fragments_1006 fragments_threads fragments_restart
  2d_elastic 2d_front 2d_plastic 2d_restart_refused)

# The example decks are their generators' default output and pass a check run.
foreach(_ex sph_dam_break sph_taylor_bar)
  add_test(NAME deck.example_${_ex}_deck_current
           COMMAND bash -c "cmp <(\"$0\" \"$1.py\") \"$1.k\"" ${_sph_ex_python}
                   ${PROJECT_SOURCE_DIR}/examples/${_ex})
  kestrom_deck(example_${_ex}_check_run 0
    --copy ${PROJECT_SOURCE_DIR}/examples/${_ex}.k
    --expect "^ Check run finished"
    -- i=${_ex}.k m=1)
endforeach()
# The generator refuses the combinations it has no run for, naming them,
# with no deck written.
foreach(_words "--elastic;--fragments" "--2d;--fragments" "0.5e-3;1006;--2d")
  string(MAKE_C_IDENTIFIER "${_words}" _id)
  add_test(NAME deck.example_sph_taylor_bar_refuses${_id}
           COMMAND bash -c "out=$(\"$0\" \"$1\" \"\${@:2}\" 2>&1 >/dev/null); rc=$?; \
[ $rc -ne 0 ] && echo \"$out\" | grep -q '^sph_taylor_bar.py: --'"
                   ${_sph_ex_python} ${PROJECT_SOURCE_DIR}/examples/sph_taylor_bar.py ${_words})
endforeach()
