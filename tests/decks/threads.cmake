# The screen and the info file name the thread count of the run and where it
# came from: the deck's *SMP, the environment's OMP_NUM_THREADS or the
# default of one thread per core; an *SMP of 0 leaves the count to the others.
set(_threads_time "*TIME\n0.01, 0.0, 0.0, 1.0e-3\n*END\n")
kestrom_deck(threads_named_from_smp 0
  --put deck.k "*KEYWORD\n*SMP\n2\n${_threads_time}"
  --expect "^ Threads: 2 \\(\\*SMP\\)$"
  --grep kestrom.info "^  Threads in use +2$"
  --grep kestrom.info "^  Set by +\\*SMP$"
  -- i=deck.k)
kestrom_deck(threads_named_from_environment 0
  --put deck.k "*KEYWORD\n${_threads_time}"
  --expect "^ Threads: 3 \\(OMP_NUM_THREADS\\)$"
  --grep kestrom.info "^  Set by +OMP_NUM_THREADS$"
  -- i=deck.k)
kestrom_deck(threads_smp_zero_leaves_environment 0
  --put deck.k "*KEYWORD\n*SMP\n0\n${_threads_time}"
  --expect "^ Threads: 3 \\(OMP_NUM_THREADS\\)$"
  -- i=deck.k)
set_tests_properties(deck.threads_named_from_environment deck.threads_smp_zero_leaves_environment
                     PROPERTIES ENVIRONMENT "OMP_NUM_THREADS=3")
kestrom_deck(threads_named_default 0
  --put deck.k "*KEYWORD\n${_threads_time}"
  --expect "^ Threads: [1-9][0-9]* \\(the default, one per core\\)$"
  -- i=deck.k)
set_tests_properties(deck.threads_named_default PROPERTIES
                     ENVIRONMENT_MODIFICATION "OMP_NUM_THREADS=unset:")
# The info file names how waiting threads wait: the executable's bounded spin
# (or, on a machine whose load fills every core, at once to sleep) unless the
# environment sets the wait.
kestrom_deck(threads_wait_default 0
  --put deck.k "*KEYWORD\n${_threads_time}"
  --grep kestrom.info "^  Waiting threads +(spin 10000 rounds, then sleep \\(the default\\)|sleep at once \\(the default on a busy machine: load [0-9]+\\.[0-9] on [0-9]+ cores\\))$"
  -- i=deck.k)
kestrom_deck(threads_wait_from_environment 0
  --put deck.k "*KEYWORD\n${_threads_time}"
  --grep kestrom.info "^  Waiting threads +OMP_WAIT_POLICY=passive \\(environment\\)$"
  -- i=deck.k)
set_tests_properties(deck.threads_wait_default PROPERTIES
                     ENVIRONMENT_MODIFICATION
                     "OMP_WAIT_POLICY=unset:;GOMP_SPINCOUNT=unset:;OMP_NUM_THREADS=unset:")
set_tests_properties(deck.threads_wait_from_environment PROPERTIES
                     ENVIRONMENT "OMP_WAIT_POLICY=passive")
