# ---- Surface-to-surface contact on the worker thread ------------------------------------
# Physics decks written and checked by check_contact.py, each run at 1 and at
# 4 threads with "energy.out" compared byte for byte.
set(_ct ${KESTROM_DECKS}/contact)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(_ct_python ${Python3_EXECUTABLE})
else()
  set(_ct_python python3)
endif()
# Block on block: the striker's momentum passes to the target in 2 L / c;
# a block resting on a fixed block under gravity, two-way and one-way; a
# block sliding along a fixed base with and without friction; two plastic
# blocks meeting at +v0 and -v0 stay mirror images; a block resting on a long
# base teleported 10 mm along it rests as before.
# Under the sanitizers a run takes about ten times as long.
if(KESTROM_SANITIZE)
  set(_ct_timeout 2400)
  set(_ct_run_timeout 2000)
else()
  set(_ct_timeout 180)
  set(_ct_run_timeout 170)
endif()
foreach(case impact impact_balance resting resting_one_way sliding gliding symmetric teleport)
  add_test(NAME deck.contact_${case}
           COMMAND ${_ct_python} ${_ct}/check_contact.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.contact_${case} PROPERTIES TIMEOUT ${_ct_timeout}
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;KESTROM_RUN_TIMEOUT=${_ct_run_timeout}")
endforeach()
# The same decks with the contact search on the device ("*GPU" switch 4),
# "contact.out" too byte for byte at 1 and 4 threads, and the impact, the
# sliding block and the Taylor rod against a CPU run of the same deck.
# Three runs each (the Taylor rod's of 40 to 100 s; ten times as long under
# the sanitizers).
if(KESTROM_SANITIZE)
  set(_ct_gpu_timeout 4800)
  set(_ct_gpu_run_timeout 4000)
else()
  set(_ct_gpu_timeout 900)
  set(_ct_gpu_run_timeout 400)
endif()
foreach(case impact impact_balance resting resting_one_way sliding gliding symmetric teleport
             taylor)
  add_test(NAME deck.contact_gpu_${case}
           COMMAND ${_ct_python} ${_ct}/check_contact.py $<TARGET_FILE:kestrom> ${case} device)
  set_tests_properties(deck.contact_gpu_${case} PROPERTIES TIMEOUT ${_ct_gpu_timeout}
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;KESTROM_RUN_TIMEOUT=${_ct_gpu_run_timeout}")
endforeach()
add_test(NAME deck.contact_gpu_three_devices
         COMMAND ${_ct_python} ${_ct}/check_contact.py $<TARGET_FILE:kestrom> three_devices)
set_tests_properties(deck.contact_gpu_three_devices PROPERTIES TIMEOUT ${_ct_gpu_timeout}
                     ENVIRONMENT "OMP_WAIT_POLICY=passive;KESTROM_RUN_TIMEOUT=${_ct_gpu_run_timeout}")
# The impact on the device path dumped in the middle of the contact and
# continued from its state deck and contact side file.
add_test(NAME deck.contact_gpu_restart
         COMMAND ${_ct_python} ${_ct}/check_contact_restart.py $<TARGET_FILE:kestrom>)
set_tests_properties(deck.contact_gpu_restart PROPERTIES TIMEOUT ${_ct_gpu_timeout}
                     ENVIRONMENT "OMP_WAIT_POLICY=passive;KESTROM_RUN_TIMEOUT=${_ct_gpu_run_timeout}")
# The Taylor rod of the example on an elastic block instead of its wall (three
# runs of 5 to 16 s; ten times as long under the sanitizers).
add_test(NAME deck.contact_taylor
         COMMAND ${_ct_python} ${_ct}/check_contact.py $<TARGET_FILE:kestrom> taylor)
if(KESTROM_SANITIZE)
  set(_ct_taylor_timeout 2400)
else()
  set(_ct_taylor_timeout 600)
endif()
set_tests_properties(deck.contact_taylor PROPERTIES TIMEOUT ${_ct_taylor_timeout}
                     ENVIRONMENT "OMP_WAIT_POLICY=passive;KESTROM_RUN_TIMEOUT=${_ct_run_timeout}")

# The time step at a new touch: two blocks over a table of gaps from 0 to two
# element sizes keep their energy within 1 %; a rod at 400 m/s and at
# 3000 m/s on a plate with the automatic stiffness keeps the balance within
# 2 % and never passes into the plate; a ball bounces off a block with the
# automatic stiffness at its impact speed and keeps the balance within 2 %;
# no contact point penetrates by a tenth of the smaller element size.
foreach(case gaps rod bullet ball)
  add_test(NAME deck.contact_step_${case}
           COMMAND ${_ct_python} ${_ct}/check_contact_step.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.contact_step_${case} PROPERTIES TIMEOUT ${_ct_taylor_timeout}
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;KESTROM_RUN_TIMEOUT=${_ct_run_timeout}")
endforeach()
# A steel block erodes its way into a concrete column: the penalty springs of
# the eroded faces leave with their energy counted, and the balance holds.
add_test(NAME deck.contact_eroding_target
         COMMAND ${_ct_python} ${_ct}/check_eroding_target.py $<TARGET_FILE:kestrom>)
set_tests_properties(deck.contact_eroding_target PROPERTIES TIMEOUT ${_ct_timeout}
                     ENVIRONMENT "OMP_WAIT_POLICY=passive;OMP_NUM_THREADS=2")
# A striker on an eroding or node-splitting target, contact of all faces with
# friction heat, continued from its half-way dump: the continuation ends as
# the whole run, its history files byte for byte.
foreach(case eroding splitting)
  add_test(NAME deck.contact_heated_continuation_${case}
           COMMAND ${_ct_python} ${_ct}/check_heated_continuation.py $<TARGET_FILE:kestrom>
                   ${case})
  set_tests_properties(deck.contact_heated_continuation_${case} PROPERTIES TIMEOUT ${_ct_timeout}
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()

# Penetration relaxation: the RELOCATE_NODE file of the pushed-out nodes and a
# second run that starts from it.
foreach(case relax apart)
  add_test(NAME deck.contact_relaxation_${case}
           COMMAND ${_ct_python} ${_ct}/check_relaxation.py
                   $<TARGET_FILE:kestrom> ${case})
endforeach()

# The pair force against physics: damping that only takes energy out and
# books what it takes (strikes, bounces, lasting contact), sticking and
# sliding friction with their energies, the report of initial penetrations
# and the note of a penetration beyond half the element.
set(_cf ${KESTROM_DECKS}/contact_force)
foreach(case damping damping_balance damping_work drop_balance stick stick_ramped slide overlaps deep_overlaps soft)
  add_test(NAME deck.contact_force_${case}
           COMMAND ${_ct_python} ${_cf}/check_contact_force.py $<TARGET_FILE:kestrom> ${case})
  set_tests_properties(deck.contact_force_${case} PROPERTIES TIMEOUT ${_ct_timeout}
                       ENVIRONMENT "OMP_WAIT_POLICY=passive;KESTROM_RUN_TIMEOUT=${_ct_run_timeout}")
endforeach()
# A keyword-deck restart in the middle of a damped strike: the continued
# run's energy balance holds to the share of the uninterrupted strikes.
add_test(NAME deck.contact_force_damping_restart
         COMMAND ${_ct_python} ${_cf}/check_damping_restart.py $<TARGET_FILE:kestrom>)
set_tests_properties(deck.contact_force_damping_restart PROPERTIES TIMEOUT ${_ct_timeout}
                     ENVIRONMENT "OMP_WAIT_POLICY=passive;KESTROM_RUN_TIMEOUT=${_ct_run_timeout}")
# Two contact examples, the plate perforation (erosion changing the surface)
# and the Taylor rod on its anvil, at 1, 3, 8 and all threads: every file they
# write the same byte for byte, clocks aside (two runs of 5 to 30 s each at
# 1 thread; ten times as long under the sanitizers).
foreach(case perforation anvil)
  add_test(NAME deck.contact_threads_${case}
           COMMAND ${_ct_python} ${_ct}/check_contact_threads.py $<TARGET_FILE:kestrom>
                   ${PROJECT_SOURCE_DIR}/examples ${case})
  set_tests_properties(deck.contact_threads_${case} PROPERTIES TIMEOUT ${_ct_gpu_timeout}
                       ENVIRONMENT "OMP_WAIT_POLICY=passive")
endforeach()
# The perforation at one thread in a process that can start no thread: the
# contact stage runs on the main thread instead of its worker, and the run
# writes what it writes with its worker.
add_library(kestrom_no_thread_start SHARED ${PROJECT_SOURCE_DIR}/tests/support/no_thread_start.c)
add_test(NAME deck.contact_threads_perforation_no_thread
         COMMAND ${_ct_python} ${_ct}/check_contact_threads.py $<TARGET_FILE:kestrom>
                 ${PROJECT_SOURCE_DIR}/examples perforation
                 $<TARGET_FILE:kestrom_no_thread_start>)
set_tests_properties(deck.contact_threads_perforation_no_thread PROPERTIES
                     TIMEOUT ${_ct_gpu_timeout} ENVIRONMENT "OMP_WAIT_POLICY=passive")
