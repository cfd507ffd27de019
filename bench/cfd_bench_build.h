// The gas-domain benchmarks: a deck they wrote read in process and built
// through every phase the gas domain follows, as a check run (no GPU).
#pragma once

#include <cstdint>
#include <filesystem>

#include "block_deck.h"
#include "globals.h"
#include "model/build/build_internal.h"

inline void build_cfd_bench_deck(const std::filesystem::path& folder,
                                 const std::filesystem::path& deck) {
  read_bench_deck(folder, deck, 1 << 24);
  ig(kCheckRunFlag) = 1;
  ig(kCheckRunOptionFlag) = 1;
  BuildState build;
  int32_t work = 0;
  build_through_topology(build);
  build_geometries_and_sets(build);
  build_particles(build);
  build_connectors(build);
  build_end(build, work);
}
