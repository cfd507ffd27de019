// Restart dump: write and read rates (MB/s) of dumps whose pools hold the
// used sizes of the coarse Taylor bar (756 hexl elements) and of a hexl block
// of 10^5 elements (the Taylor bar's pools scaled by element count: about
// 378 integers and 772 reals per element above a fixed part).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "database.h"
#include "globals.h"
#include "output/restart/restart_dump.h"
#include "output_entry.h"

namespace {

struct PoolSizes {
  int64_t i, r, s, c;
};

PoolSizes sizes_for(int64_t elements) {
  // Fixed part and per-element growth measured on the 10- and 756-element decks.
  return {799983 + 378 * elements, 92893 + 772 * elements, 2174 + 76 * elements, 55280};
}

void make_pools(const PoolSizes& n) {
  db_reset_();
  db_alloc(n.i, "i");
  db_alloc(n.r, "r");
  db_alloc(n.s, "s");
  db_alloc(n.c, "c");
  db_used_size(kPoolI) = n.i;
  db_used_size(kPoolR) = n.r;
  db_used_size(kPoolS) = n.s;
  db_used_size(kPoolC) = n.c;
  for (int64_t k = 1; k <= n.r; ++k) ra(k) = static_cast<double>(k);
}

const std::string kDump = "bench_dump1.bin";

void BM_DumpWrite(benchmark::State& state) {
  set_global_defaults_();
  make_pools(sizes_for(state.range(0)));
  for (auto _ : state) {
    if (!write_dump_rows(kDump)) state.SkipWithError("dump not written");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(kDump)));
  std::remove(kDump.c_str());
}
BENCHMARK(BM_DumpWrite)->Arg(756)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DumpRead(benchmark::State& state) {
  set_global_defaults_();
  make_pools(sizes_for(state.range(0)));
  write_dump_rows(kDump);
  for (auto _ : state) {
    db_reset_();
    read_dump_file_(kDump);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(kDump)));
  std::remove(kDump.c_str());
}
BENCHMARK(BM_DumpRead)->Arg(756)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
