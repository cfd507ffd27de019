# Output plumbing: old result files, the launcher file, unit texts and the
# notices of outputs that are not written yet.
set(KESTROM_OUTPUT_DECKS ${CMAKE_CURRENT_SOURCE_DIR}/output)

# kestrom_output_case(name rc checks... -- args...): see output/run_output_case.sh.
function(kestrom_output_case name rc)
  add_test(NAME deck.output.${name}
           COMMAND ${KESTROM_OUTPUT_DECKS}/run_output_case.sh $<TARGET_FILE:kestrom> ${rc} ${ARGN})
  set_tests_properties(deck.output.${name} PROPERTIES TIMEOUT 180)
endfunction()

# ---- A new run starts without the result files of an earlier run ---------------------
foreach(mode run check_run)
  if(mode STREQUAL "check_run")
    set(_extra m=0)
  else()
    set(_extra)
  endif()
  kestrom_output_case(old_result_files_removed_${mode} 0
    --copy ${KESTROM_DECKS}/empty_model.k
    --put energy.out "old energy row\n"
    --put sensor.out "old sensor row\n"
    --put glue_surface.out "old glue row\n"
    --put kestrom_database2.bin "dump of the earlier run\n"
    --no-file sensor.out --no-file glue_surface.out
    --lacks energy.out "^old"
    --grep kestrom_database2.bin "^dump of the earlier run$"
    -- i=empty_model.k ${_extra})
endforeach()
kestrom_output_case(old_result_files_removed_in_output_folder 0
  --copy ${KESTROM_DECKS}/empty_model.k --mkdir out
  --put out/sensor.out "old sensor row\n" --put sensor.out "working folder\n"
  --no-file out/sensor.out --file sensor.out
  -- i=empty_model.k o=out)

# ---- Launcher file -------------------------------------------------------------------------
kestrom_output_case(launcher_of_empty_model 0
  --copy ${KESTROM_DECKS}/empty_model.k
  --same kestrom.launcher ${KESTROM_OUTPUT_DECKS}/empty_model.launcher
  --grep kestrom.launcher "^ cpu    = [0-9]+ *$"
  -- i=empty_model.k)
kestrom_output_case(launcher_replaced 0
  --copy ${KESTROM_DECKS}/empty_model.k --put kestrom.launcher "earlier run\n"
  --same kestrom.launcher ${KESTROM_OUTPUT_DECKS}/empty_model.launcher
  -- i=empty_model.k)
kestrom_output_case(launcher_untouched_by_check_run 0
  --copy ${KESTROM_DECKS}/empty_model.k --put kestrom.launcher "earlier run\n"
  --grep kestrom.launcher "^earlier run$" --count kestrom.launcher 1 "."
  -- i=empty_model.k m=1)
kestrom_output_case(launcher_of_check_run_with_logs 0
  --copy ${KESTROM_DECKS}/empty_model.k
  --same kestrom.launcher ${KESTROM_OUTPUT_DECKS}/empty_model.launcher
  -- i=empty_model.k m=4)

# ---- Function histories get one row per ASCII output ---------------------------------------
kestrom_output_case(function_history_rows 0
  --copy ${KESTROM_DECKS}/curves_model.k
  --count function_000007.out 4 "^#"
  --count function_000007.out 10 "^ +[0-9]\\.[0-9]{6}E[-+][0-9]{2} +-?[0-9]\\.[0-9]{6}E[-+][0-9]{2}$"
  --grep function_000007.out "^   0\\.000000E\\+00 "
  --grep function_000007.out "^   9\\.000000E-03 "
  --grep function_000007.out "^   0\\.000000E\\+00   1\\.000000E\\+00$"
  --grep function_000007.out "^   9\\.000000E-03   1\\.018000E\\+00$"
  -- i=curves_model.k)

# ---- Restart dumps asked for by *OUTPUT and by steering: written, with their archives --------
kestrom_output_case(output_requests_write_dumps 0
  --copy ${KESTROM_OUTPUT_DECKS}/output_requests.k
  --lacks kestrom.att "not written"
  --file kestrom_database1.bin --file kestrom_database1.dat
  --file kestrom_database2.bin --file kestrom_database2.dat
  --no-file kestrom_database3.bin --no-file kestrom_database1.bin.tmp
  -- i=output_requests.k)
kestrom_output_case(no_report_without_output_command 0
  --copy ${KESTROM_DECKS}/empty_model.k
  --lacks kestrom.att "not written"
  -- i=empty_model.k)
kestrom_deck(output_steering_terminate_writes_dump 0
  --copy ${KESTROM_DECKS}/long_run.k --steer t
  --reject "Steering request served without output"
  --expect "^ Termination at time "
  --file kestrom_database1.bin
  --no-file kestrom.zek
  -- i=long_run.k)

# ---- ASCII result files of a model without parts: exactly energy.out and dt.out -----------
# (energy.out: its header, then a row of zero energies at every ASCII output)
set(KESTROM_GOLDEN_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/../output/golden)
kestrom_output_case(result_files_of_empty_model 0
  --copy ${KESTROM_DECKS}/empty_model.k
  --same energy.out ${KESTROM_GOLDEN_HEADERS}/none_energy_run.out
  --count dt.out 21 "^#"
  --grep dt.out "^# UNIT SYSTEM: undefined$"
  --grep dt.out "^#\\. Element time step size \\{Time step size\\}$"
  --grep dt.out "^#\\. Id of element with the smallest critical time step size$"
  --grep dt.out "^#! Clock time \\{Time \\[s\\]\\}$"
  --grep dt.out "^# {61}$"
  --no-file part.out --no-file node.out --no-file element.out --no-file pblast.out
  -- i=empty_model.k)
foreach(system si ips mmkgms)
  kestrom_output_case(result_headers_${system} 0
    --copy ${KESTROM_OUTPUT_DECKS}/empty_model_${system}.k
    --same energy.out ${KESTROM_GOLDEN_HEADERS}/${system}_energy_run.out
    --count dt.out 21 "^#"
    --no-file part.out
    -- i=empty_model_${system}.k)
endforeach()
kestrom_output_case(result_headers_check_run_without_logs 0
  --copy ${KESTROM_DECKS}/empty_model.k
  --no-file energy.out --no-file dt.out
  -- i=empty_model.k m=1)
