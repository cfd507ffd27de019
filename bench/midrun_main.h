// Benches of mid-run states: a state read from a restart dump as a "d="
// continuation reads it, its outputs held off while stages repeat, the
// clocks of a stage (the fastest of three rounds), and the main that runs
// "--dump DUMP" (any number, with "--cycles N") through bench_dump(dump,
// cycles) and anything else through the benchmark library.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "elements_entry.h"
#include "globals.h"
#include "materials_entry.h"
#include "model_entry.h"
#include "output_entry.h"

// The model of a restart dump, read as a continuation reads it, without logs.
inline void midrun_read_dump(const std::string& dump) {
  set_global_defaults_();
  ig(kLogFilesFlag) = 0;
  read_dump_file_(dump);
  process_input_data_dump_();
  ig(kLogFilesFlag) = 0;
}

// No row, frame or dump is due and the run does not end while stages repeat.
inline void midrun_hold_output() {
  rg(kAsciiAccumulator) = 0.0;
  rg(kResultAccumulator) = 0.0;
  rg(kDumpAccumulator) = 0.0;
  rg(kAsciiInterval) = 1.0e30;
  rg(kResultInterval) = 1.0e30;
  rg(kDumpInterval) = 1.0e30;
  rg(kTerminationTime) = 1.0e30;
}

// Seconds of one call of f.
template <class F>
double midrun_seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds per call of a stage that can repeat on the state it leaves: the
// fastest of `rounds` rounds of `calls` calls timed together, each round
// after one warming call with the outputs held.
template <class F>
double midrun_best_per_call(F&& f, int calls, int rounds = 3) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    midrun_hold_output();
    f();
    const double s = midrun_seconds([&] {
      for (int c = 0; c < calls; ++c) f();
    });
    best = std::min(best, s / calls);
  }
  return best;
}

// Seconds per cycle of the element stages on the state as it stands (the
// strains with their shape-function derivatives, the material, the forces),
// each the best of `midrun_best_per_call`'s rounds: the scale the mesh-tool
// figures are set against.
inline double midrun_element_stages(int cycles) {
  const double strains = midrun_best_per_call(
      [] {
        compute_dxi_dx_();
        compute_strain_();
      },
      cycles);
  const double material = midrun_best_per_call([] { mat_main_(); }, cycles);
  const double forces = midrun_best_per_call([] { compute_internal_forces_(); }, cycles);
  return strains + material + forces;
}

// Seconds of a stage that changes the model once (a cut, a generator): the
// fastest of `rounds` calls, each on the state `fresh` sets up (the dump read
// again, say), which is not timed.
template <class Fresh, class F>
double midrun_best_once(Fresh&& fresh, F&& f, int rounds = 3) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    fresh();
    midrun_hold_output();
    best = std::min(best, midrun_seconds(f));
  }
  return best;
}

template <class BenchDump>
int midrun_main(int argc, char** argv, BenchDump bench_dump) {
  std::vector<std::string> dumps;
  int cycles = 50;
  for (int k = 1; k + 1 < argc; ++k) {
    if (std::strcmp(argv[k], "--dump") == 0)
      dumps.emplace_back(argv[++k]);
    else if (std::strcmp(argv[k], "--cycles") == 0)
      cycles = std::max(1, std::atoi(argv[++k]));
  }
  if (!dumps.empty()) {
    for (const std::string& d : dumps) bench_dump(d, cycles);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
