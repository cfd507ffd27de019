# ---- Model build: prologue settings, TIME and OUTPUT, refusals and stops ----------------
set(KESTROM_BUILD_DECKS ${KESTROM_DECKS}/build)

# kestrom_build_stop(name rc deck context text): a deck the build stops with one
# numbered message, named by its context line and its text.
function(kestrom_build_stop name rc deck context text)
  kestrom_deck(build_${name} ${rc}
    --copy ${KESTROM_BUILD_DECKS}/${deck}.k
    --expect "^ ${context} in file ${deck}\\.k$"
    --expect "^ ${text}$"
    --reject "Termination at time"
    -- i=${deck}.k)
endfunction()

kestrom_build_stop(two_unit_systems 1 two_unit_systems
  "Error in command \\*UNIT_SYSTEM at line 7" "Maximum one unit system command is allowed")
kestrom_build_stop(two_time_commands 1 two_time
  "Error in command \\*TIME at line 5" "Multiple commands not allowed")
kestrom_build_stop(two_output_commands 1 two_output
  "Error in command \\*OUTPUT at line 7" "Multiple commands not allowed")
# A second velocity cap is refused like a second TIME, not dropped silently.
kestrom_build_stop(two_velocity_caps 1 two_velocity_caps
  "Error at line 7" "Multiple commands not allowed")
kestrom_build_stop(negative_minimum_step 1 negative_min_step
  "Error in command \\*TIME at line 3,3" "Mass scaling time step size can not be negative")
kestrom_build_stop(unknown_step_curve 1 unknown_step_curve
  "Error in command \\*TIME at line 3,6" "Invalid curve/function ID")
kestrom_build_stop(negative_maximum_step 1 negative_max_step
  "Error in command \\*TIME at line 3,4" "Negative maximum time step size")
kestrom_build_stop(negative_output_interval 1 negative_output_interval
  "Error in command \\*OUTPUT at line 5,2" "Negative output interval")
kestrom_build_stop(invalid_output_option 1 invalid_output_option
  "Error in command \\*OUTPUT at line 5,1" "Invalid value")
# A negative end time would end the run at its start; a unit-system code
# outside 1-8 has no factors and no unit names.
kestrom_build_stop(negative_termination_time 1 negative_termination
  "Error in command \\*TIME at line 3,1" "Invalid value")
kestrom_build_stop(unknown_unit_system 1 unknown_unit_system
  "Error in command \\*UNIT_SYSTEM at line 3,1" "Invalid unit system")
# A start time after the end time would run backwards.
kestrom_deck(build_start_after_end 1
  --put deck.k "*KEYWORD\n*TIME\n0.01,,,,,0.02\n*END\n"
  --expect "^ Error in command \\*TIME at line 3,6 in file deck\\.k$"
  --expect "^ Invalid value$"
  --reject "Termination at time"
  -- i=deck.k)
kestrom_deck(build_start_before_end 0
  --put deck.k "*KEYWORD\n*TIME\n0.01,,,0.001,,0.005\n*END\n"
  --count 5 "^ Time, dt: "
  --expect "^ Termination at time +0.01$"
  -- i=deck.k)
foreach(code 0 9 -1)
  kestrom_deck(build_unit_system_code_${code} 1
    --put deck.k "*KEYWORD\n*UNIT_SYSTEM\n${code}\n*TIME\n0.01\n*END\n"
    --expect "^ Error in command \\*UNIT_SYSTEM at line 3,1 in file deck\\.k$"
    --expect "^ Invalid unit system$"
    --reject "Termination at time"
    -- i=deck.k)
endforeach()
# Without *TIME the termination time keeps its default 0: one cycle at the
# start time, with the attention line and its note.
kestrom_deck(build_no_time_command 0
  --copy ${KESTROM_BUILD_DECKS}/no_time.k
  --count 1 "^ Time, dt: "
  --expect "^ Termination at time +0$"
  --expect "^  No \\*TIME command given, the analysis ends at its start time$"
  --grep kestrom.att "^No \\*TIME command given, termination time: 0\\.0+ *$"
  --grep kestrom.info "^  Termination time +0\\.0$"
  -- i=no_time.k)

kestrom_deck(build_time_defaults 0
  --copy ${KESTROM_BUILD_DECKS}/time_defaults.k
  --grep kestrom.info "^\\[ ANALYSIS TYPE \\]$"
  --grep kestrom.info "^  Transient explicit$"
  --grep kestrom.info "^  Time step scale factor +0\\.9$"
  --grep kestrom.info "^  Maximum allowed time step +1\\.0000E\\+10$"
  --grep kestrom.info "^  Maximum mass scaling factor +1\\.0000E\\+20$"
  --grep kestrom.info "^  Global output interval +0\\.00008$"
  --grep kestrom.info "^  ASCII output interval +8\\.0000E-06$"
  --grep kestrom.info "^  Dump file output interval +1\\.0000E\\+20$"
  --grep kestrom.info "^  Fragment list output +no$"
  -- i=time_defaults.k)
# The default intervals follow one rule with or without *OUTPUT.
kestrom_deck(build_interval_defaults_without_output 0
  --copy ${KESTROM_BUILD_DECKS}/time_defaults_no_output.k
  --grep kestrom.info "^  Global output interval +0\\.00008$"
  --grep kestrom.info "^  ASCII output interval +8\\.0000E-06$"
  -- i=time_defaults_no_output.k)
kestrom_deck(build_suspicious_scale_factor 0
  --copy ${KESTROM_BUILD_DECKS}/suspicious_scale.k
  --expect "^  Suspicious time step scale factor$"
  --grep kestrom.att "^Suspicious time step scale factor: 1\\.2000E\\+00"
  --grep kestrom.info "^  Time step scale factor +1\\.2$"
  -- i=suspicious_scale.k)
# A check run that keeps its logs ends after one cycle, before the function ends it.
kestrom_deck(build_termination_function_echo 0
  --copy ${KESTROM_BUILD_DECKS}/termination_function.k
  --grep kestrom.info "^  Termination function +7$"
  -- i=termination_function.k m=4)
kestrom_deck(build_velocity_cap_echo 0
  --copy ${KESTROM_BUILD_DECKS}/velocity_cap.k
  --grep kestrom.info "^\\[ VELOCITY CAP \\]$"
  --grep kestrom.info "^  Nodes +100\\.0$"
  --grep kestrom.info "^  DP \\(soil/SPH\\) +1\\.0000E\\+20$"
  --grep kestrom.info "^  DP \\(gas\\) +1\\.0000E\\+20$"
  --grep kestrom.info "^  CFD +0\\.0$"
  -- i=velocity_cap.k)
kestrom_deck(build_last_smp_command_counts 0
  --copy ${KESTROM_BUILD_DECKS}/two_smp.k
  --grep kestrom.att "^Multiple SMP commands defined, using the last one\\.$"
  --grep kestrom.att "^  flag: 2"
  -- i=two_smp.k)
kestrom_deck(build_unit_system_with_temperature_unit 0
  --copy ${KESTROM_BUILD_DECKS}/unit_system_celsius.k
  --grep kestrom.info "^  Temperature +CELSIUS$"
  -- i=unit_system_celsius.k)

# ---- Stops of the build ------------------------------------------------------------------
# A clean check run that asks for the preview ends after the node set-up with exit 0.
kestrom_deck(build_clean_check_run_ends_with_preview 0
  --copy ${KESTROM_DECKS}/empty_model.k
  --expect "^ empty_model\\.k$"
  --reject "Used CPU memory"
  -- i=empty_model.k m=2)
# Without bit 1 the check run goes past the build.
kestrom_deck(build_check_run_without_preview_passes_the_build 0
  --copy ${KESTROM_DECKS}/empty_model.k
  --expect "^ Used CPU memory:"
  -- i=empty_model.k m=4)
# *ORSA_VELK shares the section output's keyword with cards of its own: it
# is refused by name with exit 2, before the section set-up reads its reals
# as the coordinate system and part of a section.
kestrom_deck(build_orsa_velk_refused_by_name 2
  --copy ${KESTROM_BUILD_DECKS}/orsa_velk.k
  --expect "^ This command is not available in this version of the solver$"
  --expect "^  The command is \\*ORSA_VELK: no stage reads its cards\\.$"
  --grep kestrom.err "^#E#OUTPUT_SECTION#orsa_velk\\.k# +24#This command is not available in this version of the solver#$"
  --reject "coordinate system"
  -- i=orsa_velk.k)
# A refused command is named, its reason goes to the error file, and the run
# ends with exit 2 before the first phase.
kestrom_deck(build_refused_command_reason_in_error_file 2
  --copy ${KESTROM_DECKS}/unsupported.k
  --expect "^ This command is not available in this version of the solver$"
  --grep kestrom.err "^#E#ELEMENT_SHELL#unsupported\\.k# +5#This command is not available in this version of the solver#$"
  --grep kestrom.err "^#E#MAT_JC#unsupported\\.k# +7#This command is not available in this version of the solver#$"
  --reject "^\\[ ANALYSIS TYPE \\]"
  -- i=unsupported.k)
