# Rebar in the run, checked by rebar_run/run_case.py against the answers of
# physics: a bar bonded in a block drawn along its axis carries
# E_s ln(1 + e); with a bond strength below the demand its middle carries
# the bond strength times the surface of half the bar and slip energy grows;
# a bar without host drawn to 1.1 L0 carries E ln 1.1 and holds
# A L sigma^2 / (2 E), fails at Wc / sy
# when perfectly plastic, passes a pulse at sqrt(E / rho), is held at the
# smallest time step by added mass and eroded below its part's erosion step;
# a block with a bar translating and spinning keeps the bar at its host
# points and counts its kinetic energy once; a bar pulled out of a held
# block holds the bond cap tauf pi d L_e while sliding, dissipates the cap
# times its slip, slips not at all below tauf, follows a softening bond
# curve, and keeps the energy balance, also when the pull starts late and
# when the bar is pushed back and its slip springs unload and when it is
# drawn out again after a late start, alike at 1 and 4 threads and from a dump, no rebar energy
# ever below 0; with
# CONTACT_REBAR a free bar rests on a held block at m g / k per node, the
# faces carrying its weight and the contact forces summing to 0, is caught
# when dropped onto it, and a bar is never pushed by its own host part; a
# field of bars sliding over a held block's top and rim gives the same
# contact rows and forces at 1, 4 and 8 threads, the forces summing to 0; the
# keyword-deck restart writes the live bars, their nodes and state, and a run
# from it has the same trusses and state; a pull-out with contact dumped
# mid-slip and continued with d= ends bitwise equal to the whole run, alike
# at 1 and 4 threads, and gives the CPU rows with the GPU switch, and so
# does a bar dumped after one of its trusses broke; a hinge between two
# bending bars keeps a plastic angle after unloading only when bent beyond
# the yield curvature, and a free bar swinging about its hinge keeps its
# energy, elastic and yielding; CONTACT_REBAR in a model without bars runs
# to its end; a bar's part row names its truss of the smallest step
# by its element ID; a shuffled bending chain of 3000 trusses, yielding,
# rate-hardened and breaking, keeps its energy balance and gives the same
# rows and bar state at 1, 4 and 8 threads; 6516 rebar nodes in a drawn
# block, apart, on solid nodes after the nodes they host, sharing one, in
# eroding hosts, on breaking trusses and pushed by a lid through contact, give the same rows and dumps at 1, 4 and 8 threads and
# continue bitwise from a dump.
set(_rebar_run ${KESTROM_DECKS}/rebar_run)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_rebar_run_python ${Python3_EXECUTABLE})
else()
  set(_rebar_run_python python3)
endif()

foreach(case bonded_pull sliding_pull free_stretch expression_curve pulse mass_scaling_erosion translate_spin
             pullout pullout_back pullout_reload pullout_curve contact_rest contact_exclusions contact_threads
             contact_fast restart_block continued
             gpu_switch hinge hinge_energy contact_without_bars critical_truss continued_failed
             shuffled_chain many_bars)
  add_test(NAME deck.rebar_run.${case}
           COMMAND ${_rebar_run_python} ${_rebar_run}/run_case.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.rebar_run.${case} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
