// The connector stages of a built model at a mid-run state, next to its
// element stages: each dump named on the command line is read as a "d="
// continuation reads it, then every stage runs `cycles` times on that state
// (best of three). Printed per model and stage: microseconds per cycle, the
// number of items the stage works on, microseconds per item-cycle and the
// bytes per item that the stage reads and writes each cycle (from the
// records and node arrays it touches, below), and for the element stages
// (strains with the inverse Jacobians, material, internal forces) the same
// per element. bench/connector_bench.py writes the decks and their dumps.
//
// usage: connector_bench [--cycles N] DUMP ...
//
// A stage runs on the state it leaves behind: the welds and rivets soften
// further, the bodies move on, the stresses grow. The cost of a cycle does
// not depend on that state, only the number of living items does, which is
// counted before the stage runs.
//
// The rebar and tie stages: the bar force update (per live truss), the
// force transfer to the hosts and the velocity update (per rebar node), the
// rebar contact (per rebar node), the two phases of the tie failure
// (merge_fail_ 1 per active tie, merge_fail_ 2 per released tie) and the
// tie hand-over inside the node update: the node update timed as it is and
// with its merge levels skipped, the difference per tied node.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "clocks.h"
#include "connectors/glue/glue_points.h"
#include "connectors_entry.h"
#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "materials_entry.h"
#include "midrun_main.h"
#include "model_entry.h"
#include "output_entry.h"
#include "time_integration.h"

namespace {

constexpr int kGlueRecordWords = glue::kRecordWords;

struct Stage {
  const char* name;
  const char* item;
  std::function<void()> run;
  int64_t items;
  double bytes;  // per item and cycle
};

int64_t size_of(slot::I s) {
  return static_cast<int64_t>(db_view(s).size());
}
int64_t size_of(slot::R s) {
  return static_cast<int64_t>(db_view(s).size());
}

// Items of each connector kind in the model read from the dump.
int64_t weld_points() {
  int64_t n = 0;
  const int32_t records = ig(kSpotWeldCount);
  for (int32_t r = 1; r <= records; ++r) {
    const int64_t w = 100LL * (r - 1);
    n += std::max(0, db_at(slot::ip_sw_idata, w + 3) - db_at(slot::ip_sw_idata, w + 2) + 1);
  }
  return n;
}

int64_t rigid_nodes() {
  const int32_t bodies = ig(kRigidBodyCount);
  if (bodies < 1 || size_of(slot::ip_rigid_nptr) < bodies + 1) return 0;
  return db_at(slot::ip_rigid_nptr, bodies + 1) - db_at(slot::ip_rigid_nptr, 1);
}

int64_t bolt_nodes() {
  const int32_t bolts = ig(kBoltFailureCount);
  if (bolts < 1 || size_of(slot::ip_bforce_nptr) < bolts + 1) return 0;
  return db_at(slot::ip_bforce_nptr, bolts + 1) - db_at(slot::ip_bforce_nptr, 1);
}

int64_t bolt_elements() {
  const int32_t bolts = ig(kBoltFailureCount);
  if (bolts < 1 || size_of(slot::ip_bforce_eptr) < bolts + 1) return 0;
  return db_at(slot::ip_bforce_eptr, bolts + 1) - db_at(slot::ip_bforce_eptr, 1);
}

int64_t glue_points() {
  int64_t n = 0;
  const int32_t surfaces = ig(kGlueSurfaceCount);
  for (int32_t k = 1; k <= surfaces; ++k) {
    const int64_t w = int64_t{kGlueRecordWords} * (k - 1);
    n += std::max(
        0, db_at(slot::ip_glue_surf_idata, w + 3) - db_at(slot::ip_glue_surf_idata, w + 2) + 1);
  }
  return n;
}

int64_t live_trusses() {
  int64_t n = 0;
  const int32_t trusses = ig(kRebarTrussCount);
  for (int32_t t = 1; t <= trusses; ++t)
    if (db_at(slot::ip_rebar_itruss, 100LL * (t - 1) + 9) == 0) ++n;
  return n;
}

// Tie records (10 integers each, word 3 the status): active and released.
std::pair<int64_t, int64_t> ties_by_status() {
  int64_t active = 0, released = 0;
  const int32_t ties = ig(kMergeFailureCount);
  for (int32_t j = 1; j <= ties; ++j)
    (db_at(slot::ip_merge_ifail, 10LL * (j - 1) + 3) == 0 ? active : released) += 1;
  return {active, released};
}

int64_t tied_nodes() {
  return size_of(slot::ip_merge_snode);
}

int64_t hexl_elements() {
  return ig(kSolidCountFirst + 1);
}

double best_us_per_cycle(const std::function<void()>& run, int cycles) {
  return 1e6 * midrun_best_per_call(run, cycles);
}

void bench_dump(const std::string& dump, int cycles) {
  midrun_read_dump(dump);
  midrun_hold_output();

  const int64_t points = weld_points();
  const int64_t bodies_nodes = rigid_nodes();
  const int32_t bolts = ig(kBoltFailureCount);
  const int64_t hexl = hexl_elements();
  const int64_t nodes = ig(kNodeCount);
  const double node_share = hexl > 0 ? static_cast<double>(nodes) / hexl : 0.0;
  // Bytes per item and cycle:
  // - weld point: its record (20 integers, 20 reals; damage, centre and
  //   direction written), the two faces' normals, the eight face nodes'
  //   coordinates read and forces read and written;
  // - rigid-body node: mass, free flag, added mass, force, coordinates read,
  //   velocity and acceleration read and written (rigid_bench.cpp);
  // - watched bolt: per surface node its coordinates (doubles) and contact
  //   force (floats), per element its eight points' internal energies and its
  //   (index, class) pair, and the bolt's 20 integers and 20 reals;
  // - hexahedron (per element): the Taylor rod's figures of
  //   bench/cycle/cycle_bench.py below four threads (TAYLOR_BYTES_APART).
  const double bolt_bytes = bolts > 0 ? (static_cast<double>(bolt_nodes()) * (24 + 12 + 4) +
                                         static_cast<double>(bolt_elements()) * (8 * 8 + 8)) /
                                                bolts +
                                            80 + 160
                                      : 0.0;
  // - spring: its 20 reals, both end nodes' coordinates and velocities read,
  //   forces read and written;
  // - damper: its record (100 integers, 100 reals) and per anchor node its
  //   weight, coordinates and force (read and written);
  // - glue point: as a weld point, without the normals.
  const int32_t dampers = ig(kDamperCount);
  const double damper_bytes = dampers > 0
                                  ? 400 + 800 +
                                        static_cast<double>(size_of(slot::ip_damper_snode) +
                                                            size_of(slot::ip_damper_mnode)) *
                                            (4 + 8 + 24 + 2 * 24) / dampers
                                  : 0.0;
  std::vector<Stage> stages = {
      {"spot welds", "weld point", [] { spot_weld_forces_(); }, points,
       80 + 160 + 56 + 48 + 8 * (24 + 2 * 24)},
      {"rigid-body update", "rigid-body node", [] { rigid_body_(0); }, bodies_nodes, 120},
      {"bolt check", "watched bolt", [] { bolt_failure_(); }, bolts, bolt_bytes},
      {"springs", "spring", [] { spring_forces_(); }, ig(kSpringCount), 160 + 2 * (24 + 24 + 48)},
      {"dampers", "damper", [] { damper_(); }, ig(kDamperCount), damper_bytes},
      {"joints", "joint", [] { joint_(); }, ig(kJointCount), 0},
      {"rivets", "rivet", [] { spr_(); }, ig(kSprCount), 0},
      {"glue surfaces", "glue point", [] { glue_surface_forces_(); }, glue_points(),
       80 + 160 + 8 * (24 + 2 * 24)},
      // - truss: its 100 integers and 100 reals touched in part (about 30
      //   integers, 25 reals), both end nodes' coordinates read and forces
      //   read and written;
      // - rebar node: its record in part (8 integers, 30 reals), the host's
      //   eight nodes' forces written (transfer) or velocities read (update);
      // - tie: its 10 integers and 20 reals, the node's acceleration, mass
      //   and coordinates and its face's four nodes' coordinates.
      {"rebar forces", "truss", [] { rebar_force_update_(); }, live_trusses(),
       120 + 200 + 2 * (24 + 48)},
      {"rebar transfer", "rebar node", [] { rebar_transfer_forces_(); }, ig(kRebarNodeCount),
       32 + 240 + 8 * 48},
      {"rebar velocities", "rebar node", [] { rebar_update_velo_(); }, ig(kRebarNodeCount),
       32 + 240 + 8 * 24 + 48},
      {"rebar contact", "rebar node",
       [] {
         // The grid is rebuilt every third cycle of the run, as in the run.
         contact_rebar_();
         ig(kRunCycleCounter) += 1;
       },
       ig(kRebarNodeCount), 0},
      {"merge_fail_ 1", "active tie", [] { merge_fail_(1); }, ties_by_status().first,
       40 + 160 + 56 + 4 * 24},
      {"merge_fail_ 2", "released tie", [] { merge_fail_(2); }, ties_by_status().second,
       40 + 160 + 56 + 4 * 24},
      {"strains", "hexahedron",
       [] {
         compute_dxi_dx_();
         compute_strain_();
       },
       hexl, 32 + 576 + 64 + 8 + 3 * 384 * 2 + 576 + 64 + 576 + 576 + 384 + 24 * node_share},
      {"material", "hexahedron", [] { mat_main_(); }, hexl,
       8 + 384 + 384 + 384 + 512 + 64 + 32 + 384 + 512 + 32 + 2 * 48},
      {"internal forces", "hexahedron", [] { compute_internal_forces_(); }, hexl,
       8 + 64 + 384 + 576 + 576 + 2 * 192 + 192 + 64 + 2 * 24 * node_share},
  };
  std::vector<double> us(stages.size());
  double connectors = 0.0, elements = 0.0;
  for (size_t k = 0; k < stages.size(); ++k) {
    us[k] = best_us_per_cycle(stages[k].run, cycles);
    (std::string(stages[k].item) == "hexahedron" ? elements : connectors) += us[k];
  }
  // The tie hand-over: the node update with and without its merge levels.
  double handover = 0.0;
  const int64_t tied = tied_nodes();
  if (ig(kMergeLevelCount) > 0) {
    const double with_ties = best_us_per_cycle([] { time_integration_1_(); }, cycles);
    const int32_t levels = ig(kMergeLevelCount);
    ig(kMergeLevelCount) = 0;
    const double without = best_us_per_cycle([] { time_integration_1_(); }, cycles);
    ig(kMergeLevelCount) = levels;
    handover = std::max(0.0, with_ties - without);
    connectors += handover;
  }
  const double per_element = hexl > 0 ? elements / static_cast<double>(hexl) : 0.0;
  std::printf("\n%s: %lld nodes, %lld hexahedra, %d threads, %d cycles\n", dump.c_str(),
              static_cast<long long>(nodes), static_cast<long long>(hexl), omp_get_max_threads(),
              cycles);
  std::printf("  %-18s %12s %8s %-16s %12s %10s %12s\n", "stage", "us/cycle", "items", "item",
              "us/item", "bytes/item", "of el-cycle");
  for (size_t k = 0; k < stages.size(); ++k) {
    const Stage& s = stages[k];
    // A stage with nothing to do returns at once; its call is timed all the same.
    char per_item[32] = "-", bytes[32] = "-", ratio[32] = "-";
    if (s.items > 0) {
      const double u = us[k] / static_cast<double>(s.items);
      std::snprintf(per_item, sizeof per_item, "%.5f", u);
      if (s.bytes > 0) std::snprintf(bytes, sizeof bytes, "%.0f", s.bytes);
      if (per_element > 0 && std::string(s.item) != "hexahedron")
        std::snprintf(ratio, sizeof ratio, "%.4f", u / per_element);
    }
    std::printf("  %-18s %12.3f %8lld %-16s %12s %10s %12s\n", s.name, us[k],
                static_cast<long long>(s.items), s.item, per_item, bytes, ratio);
  }
  if (tied > 0)
    std::printf("  %-18s %12.3f %8lld %-16s %12.5f %10s %12s\n", "tie hand-over", handover,
                static_cast<long long>(tied), "tied node", handover / static_cast<double>(tied),
                "-", per_element > 0 ? std::to_string(handover / tied / per_element).c_str() : "-");
  std::printf(
      "  connector stages %.3f us/cycle, element stages %.3f us/cycle (%.5f us per "
      "hexahedron): %.2f %%\n",
      connectors, elements, per_element, elements > 0 ? 100.0 * connectors / elements : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = 200;
  std::vector<std::string> dumps;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--cycles" && k + 1 < argc) {
      cycles = std::atoi(argv[++k]);
    } else {
      dumps.push_back(a);
    }
  }
  if (dumps.empty()) {
    std::fprintf(stderr, "usage: connector_bench [--cycles N] DUMP ...\n");
    return 2;
  }
  for (const std::string& d : dumps) bench_dump(d, cycles);
  return 0;
}
