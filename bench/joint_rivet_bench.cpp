// Per-cycle cost of the rigid-body joints and of the self-piercing rivets:
// - joint_1_ over n hinges, each between two spinning, moving bodies (the
//   3 x 3 algebra of one joint per joint-cycle). Counter ns_per_joint.
// - spr_1_ over n rivets whose sides are node clouds of ten nodes each,
//   loaded in mixed mode. Counter ns_per_rivet.
// - spr_1_ over n rivets whose sides are the hexahedra their axes cross, in
//   a two-layer block of unit linear hexahedra built in-process from a deck
//   (one rivet per column). Counter ns_per_rivet.
// Compare with ns per element of BM_HexlCycle in solid_bench.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "block_deck.h"
#include "connectors/joints/joint_laws.h"
#include "connectors/joints/joints.h"
#include "connectors/joints/spr.h"
#include "connectors_entry.h"
#include "database.h"
#include "deck_reader.h"
#include "deck_reader_entry.h"
#include "globals.h"
#include "keyword_directory.h"
#include "material_layout.h"
#include "model/build/build_internal.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// ---- Joints -------------------------------------------------------------------------------

struct Joints {
  std::vector<int32_t> idata;
  std::vector<double> rdata, rigid, force;
};

Joints joints(int32_t n) {
  Joints j;
  j.idata.assign(100 * n, 0);
  j.rdata.assign(100 * n, 0.0);
  j.rigid.assign(100 * (n + 1), 0.0);
  j.force.assign(6 * (n + 1), 0.0);
  for (int32_t b = 0; b <= n; ++b) {
    double* r = j.rigid.data() + 100 * b;
    r[0] = 1.0;
    r[1] = r[7] = b;
    r[4] = 0.01 * b;
    r[16] = 0.1, r[17] = 0.2 * (b % 3), r[18] = 1.0 + 0.01 * b;
  }
  for (int32_t k = 0; k < n; ++k) {
    int32_t* id = j.idata.data() + 100 * k;
    double* rd = j.rdata.data() + 100 * k;
    id[0] = id[1] = 6;
    id[2] = k + 1, id[3] = k + 2;
    id[4] = 7, id[5] = 4;
    id[6] = k + 1;
    rd[0] = rd[3] = k + 0.5;
    rd[6] = 1e4, rd[9] = 1.0, rd[10] = 0.1, rd[15] = 0.1;
    rd[33] = 0.5;  // friction about the hinge
    for (int a = 0; a < 6; ++a)
      rd[40 + a] = joint_law::rotation_limit(30.0, a % 2 == 1, joint_law::free_flag(4, a / 2)) *
                   (joint_law::kPi / 180.0);
    for (int i = 0; i < 3; ++i) rd[50 + 4 * i] = rd[60 + 4 * i] = 1.0;
  }
  return j;
}

void BM_JointCycle(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  set_global_defaults_();
  ig(kJointCount) = n;
  ig(kLogFilesFlag) = 0;
  rg(kTimeStep) = 1e-5;
  rg(kCurrentTime) = 1e-3;
  Joints j = joints(n);
  for (auto _ : state) {
    joint_1_(j.idata.data(), j.rdata.data(), j.rigid.data(), j.force.data());
    benchmark::DoNotOptimize(j.force.data());
  }
  state.counters["ns_per_joint"] = benchmark::Counter(
      1e-9 * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  ig(kJointCount) = 0;
}

// ---- Rivets with node clouds ----------------------------------------------------------------

struct Clouds {
  std::vector<int32_t> idata, ptr_s, ptr_m, snode, mnode;
  std::vector<double> rdata, sfun, mfun, coord, velo, normal, force;
  std::vector<float> sforce, mforce;
  SprArrays arrays() {
    SprArrays a{};
    a.idata = idata.data(), a.rdata = rdata.data();
    a.ptr_s = ptr_s.data(), a.ptr_m = ptr_m.data();
    a.snode = snode.data(), a.mnode = mnode.data();
    a.sfun = sfun.data(), a.mfun = mfun.data();
    a.sforce = sforce.data(), a.mforce = mforce.data();
    a.coord = coord.data(), a.velo = velo.data(), a.normal = normal.data();
    a.force = force.data();
    return a;
  }
};

Clouds clouds(int32_t n) {
  constexpr int m = 10;
  Clouds c;
  c.idata.assign(50 * n, 0);
  c.rdata.assign(60 * n, 0.0);
  const int64_t nodes = 2LL * m * n;
  c.coord.resize(3 * nodes);
  c.velo.assign(3 * nodes, 0.0);
  c.normal.resize(3 * nodes);
  c.force.assign(3 * nodes, 0.0);
  for (int32_t i = 0; i < n; ++i) {
    c.ptr_s.push_back(1 + m * i);
    c.ptr_m.push_back(1 + m * i);
    for (int side = 0; side < 2; ++side)
      for (int k = 0; k < m; ++k) {
        const int64_t node = 2LL * m * i + m * side + k;
        const double angle = 2.0 * joint_law::kPi * k / m;
        double* x = c.coord.data() + 3 * node;
        // The master side has moved by (0.02, 0.01) from the slave side.
        x[0] = 10.0 * i + (side == 1 ? 0.27 : -0.25);
        x[1] = std::cos(angle) + (side == 1 ? 0.01 : 0.0);
        x[2] = std::sin(angle);
        double* nn = c.normal.data() + 3 * node;
        nn[0] = side == 1 ? -1.0 : 1.0, nn[1] = nn[2] = 0.0;
        (side == 0 ? c.snode : c.mnode).push_back(static_cast<int32_t>(node + 1));
        (side == 0 ? c.sfun : c.mfun).push_back(1.0 / m);
      }
    c.idata[50 * i] = i + 1;
    const double law[9] = {1000.0, 600.0, 0.1, 0.05, 0.3, 0.4, 1.0, 0.8, 0.6};
    for (int w = 0; w < 9; ++w) c.rdata[60 * i + 19 + w] = law[w];
    c.rdata[60 * i + 14] = 0.5;
    c.rdata[60 * i + 29] = 0.5;
  }
  c.ptr_s.push_back(1 + m * n);
  c.ptr_m.push_back(1 + m * n);
  c.sforce.assign(3 * m * n, 0.0f);
  c.mforce.assign(3 * m * n, 0.0f);
  return c;
}

void BM_RivetCloudCycle(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  set_global_defaults_();
  ig(kSprCount) = n;
  rg(kStartTime) = 0.0;
  rg(kCurrentTime) = 1e-3;
  rg(kAsciiAccumulator) = 0.0;
  rg(kAsciiInterval) = 1.0;
  Clouds c = clouds(n);
  const SprArrays a = c.arrays();
  for (auto _ : state) {
    // The damage of the last pass would grow: each pass starts undamaged.
    for (int32_t i = 0; i < n; ++i) c.rdata[60 * i + 28] = 0.0;
    spr_1_(a);
    benchmark::DoNotOptimize(c.force.data());
  }
  state.counters["ns_per_rivet"] = benchmark::Counter(
      1e-9 * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  ig(kSprCount) = 0;
}

// ---- Rivets on crossed elements ---------------------------------------------------------------

const fs::path& folder() {
  static const ScratchFolder f("kestrom_joint_rivet_bench");
  return f.path();
}

// An n x n block of unit hexahedra, two layers (parts 1 and 2), with one
// rivet per column through the middle of the interface: no node lies in
// its cylinder, so each side is the element its axis crosses.
fs::path write_deck(int n) {
  const fs::path path = folder() / ("rivets_" + std::to_string(n) + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-3\n*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n"
               "*PART\n\"lower\"\n1, 1\n*PART\n\"upper\"\n2, 1\n");
  write_hex_block(f, n, n, 2, 1.0, true);
  int r = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      ++r;
      std::fprintf(f,
                   "*COORDINATE_SYSTEM_FIXED\n%d, %d.5, %d.5, 1.0\n0.0, 0.0, 1.0, 1.0, 0.0, 0.0\n",
                   r, i, j);
      std::fprintf(f,
                   "*CONNECTOR_SPR\n%d, 1, 2, %d\n0.1, 0.6, 0.0, 1000.0, 600.0, 0.1, 0.05, 0.3\n"
                   "0.4, 1.0, 0.8, 0.6\n",
                   r, r);
    }
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

int32_t build_rivets(int n) {
  read_bench_deck(folder(), write_deck(n));
  BuildState build;
  build_through_initial_states(build);
  const int32_t rivets = ig(kSprCount);
  create_array(slot::ip_spr_idata, 50LL * rivets);
  create_array(slot::ip_spr_rdata, 60LL * rivets);
  create_array(slot::ip_spr_ptr_snode, rivets + 1LL);
  create_array(slot::ip_spr_ptr_mnode, rivets + 1LL);
  int32_t s = 0, m = 0;
  init_spr_(s, m, 1);
  create_array(slot::ip_spr_sforce, 3LL * s);
  create_array(slot::ip_spr_mforce, 3LL * m);
  create_array(slot::ip_spr_snode, s);
  create_array(slot::ip_spr_mnode, m);
  create_array(slot::ip_spr_sfun, s);
  create_array(slot::ip_spr_mfun, m);
  init_spr_(s, m, 2);
  if (db_capacity(kPoolR, slot::ip_node_force) < 3LL * ig(kNodeCount))
    create_array(slot::ip_node_force, 3LL * ig(kNodeCount));
  ig(kModelBuildPhase) = 0;
  // The upper layer moves by (0.02, 0.01, 0.01).
  for (int32_t k = 1; k <= ig(kNodeCount); ++k)
    if (db_at(slot::ip_node_coord, 3LL * k) > 1.5) {
      db_at(slot::ip_node_coord, 3LL * k - 2) += 0.01;
      db_at(slot::ip_node_coord, 3LL * k - 1) += 0.01;
      db_at(slot::ip_node_coord, 3LL * k) += 0.02;
    }
  return rivets;
}

void BM_RivetElementCycle(benchmark::State& state) {
  const int32_t n = build_rivets(static_cast<int>(state.range(0)));
  rg(kStartTime) = 0.0;
  rg(kCurrentTime) = 1e-3;
  rg(kAsciiAccumulator) = 0.0;
  rg(kAsciiInterval) = 1.0;
  const SprArrays a = spr_arrays();
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) a.rdata[60 * i + 28] = 0.0;
    spr_1_(a);
    benchmark::DoNotOptimize(a.force);
  }
  state.counters["rivets"] = n;
  state.counters["entries_per_side"] = db_at(slot::ip_spr_ptr_snode, 2) - 1;
  state.counters["ns_per_rivet"] = benchmark::Counter(
      1e-9 * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

}  // namespace

BENCHMARK(BM_JointCycle)->Arg(1000);
BENCHMARK(BM_RivetCloudCycle)->Arg(1000);
BENCHMARK(BM_RivetElementCycle)->Arg(30);
BENCHMARK_MAIN();
