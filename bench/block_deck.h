// Block models for benchmarks that build a model in process from a deck
// they write themselves: the node and solid cards of a structured block of
// linear hexahedra, and the read of such a deck up to the start of the
// model build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "globals.h"
#include "model/build/build_internal.h"
#include "reader_start.h"
#include "scratch_build.h"

// *NODE and *ELEMENT_SOLID of nx x ny x nz hexahedra of edge h from the
// origin, nodes numbered x fastest. Every element goes to part 1, or with
// part_per_layer the elements of layer k (from 0) to part k + 1.
inline void write_hex_block(std::FILE* f, int nx, int ny, int nz, double h,
                            bool part_per_layer = false) {
  const int mx = nx + 1, my = ny + 1;
  auto node = [mx, my](int i, int j, int k) { return 1 + i + mx * (j + my * k); };
  std::fprintf(f, "*NODE\n");
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i)
        std::fprintf(f, "%d, %.10g, %.10g, %.10g\n", node(i, j, k), h * i, h * j, h * k);
  std::fprintf(f, "*ELEMENT_SOLID\n");
  int id = 0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        std::fprintf(f, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", ++id, part_per_layer ? k + 1 : 1,
                     node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                     node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1),
                     node(i, j + 1, k + 1));
}

// Reads the deck at `path` (then removed) in a fresh reader run whose output
// folder is `folder`, logs off, and opens the model build.
inline void read_bench_deck(const std::filesystem::path& folder, const std::filesystem::path& path,
                            int64_t pool_size = 1 << 22) {
  start_reader_run(folder, pool_size);
  ig(kLogFilesFlag) = 0;
  seed_parameter_store();
  merge_deck(path);
  read_keyword_();
  ig(kModelBuildPhase) = 1;
  std::filesystem::remove(path);
}

// The build phases up to and including the initial states, in the driver's order.
inline void build_through_initial_states(BuildState& build) {
  build_through_topology(build);
  build_geometries_and_sets(build);
  build_initial_states(build);
}

// The build phases up to and including mass scaling: what the particle set-up
// needs before it runs.
inline void build_through_mass_scaling(BuildState& build) {
  build_through_initial_states(build);
  build_contact(build);
  build_loads_outputs(build);
  build_mass_scaling(build);
}
