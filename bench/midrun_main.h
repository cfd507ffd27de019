// The main of a bench with mid-run states: "--dump DUMP" (any number, with
// "--cycles N") runs each state read from a restart dump through
// bench_dump(dump, cycles); anything else goes to the benchmark library.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
