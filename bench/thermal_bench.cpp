// Heat transfer: the heat step (thermal_ run at the start time, so that it
// runs on every call) on blocks of linear hexahedra and of linear tetrahedra
// (six per cube) of about 10^4, 10^5 and 10^6 conduction elements, in the
// direct scheme (thermal step above the time step) and the iterate scheme,
// on one thread and on all cores; the element stages of the hexahedra
// (strains, stresses of an elastic material, forces) per element-cycle on one
// core for comparison; and the per-cycle cost of the sub-cycled heat step on
// a steel block with its own thermal step and a mechanical-size time step.
//
// The interface stage (thermal_contact_ past the start time): two stacked
// slabs of n x n x 1 linear hexahedra pressed together through a CONTACT
// with a thermal function, every contact point of the upper slab's bottom
// touching the lower slab; the contact stage of the worker (search and force
// pass, csup_) on the same slabs for comparison; and two slabs tied by
// MERGE, every node of the slave plane tied to the master plane at a
// corner of its faces, timed after a first untimed call, and (third
// argument 1) in cycles that each follow a change of the topology, so that
// the per-tie set-up runs in every call, or (third argument 2) with
// temperatures that vary from point to point (300 to 400 in a fixed
// pattern), so that the face limit binds at some faces and the exchanges
// at them are scaled. Counters "us_per_point" and
// "us_per_node": microseconds per contact point and cycle, per tied node and
// cycle.
//
// Heat loads and radiation: a body heat source on every element of the block
// and a surface flux on every exterior face of it ("us_per_entry" per
// element or face entry and heat step); two parallel plates of n x n
// hexahedra radiating to each other and the environment, their facing faces
// apart by two face widths and a cut-off of three: the exchange of a heat
// step ("us_per_pair", "us_per_face") and the pair search of the set-up
// ("us_per_face" per emitter face, "pairs" found).
//
// Arguments: block edge n (n^3 cubes), scheme (0 direct, 1 iterate), threads
// (0 = all cores). Counters: "us_per_element" microseconds per conduction
// element and heat step (or per element-cycle), "bytes_per_element" the
// conduction records and step work per element.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "class_arrays.h"
#include "contact_entry.h"
#include "database.h"
#include "deck_reader_entry.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "material_layout.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "parameters.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"
#include "thermal/conduction_kernels.h"
#include "thermal/heat_loads.h"
#include "thermal/thermal_internal.h"
#include "thermal_entry.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_thermal_bench");
  return f.path();
}

// Steel (rho 7800, c 460, k 50) or the fast test material (alpha = 1).
fs::path write_deck(int n, bool tets, bool steel) {
  const fs::path path = folder() / ("block_" + std::to_string(n) + (tets ? "_tet" : "") + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "*KEYWORD\n*TIME\n1.0e3, 0.9\n*PROP_THERMAL\n5, 0.0, %g, %g, 0.0, 0.0, 0.0, 1\n",
               steel ? 460.0 : 1.0, steel ? 50.0 : 1000.0);
  std::fprintf(f, "*MAT_ELASTIC\n1, %g, %g, 0.3, 0, 5\n*PART\n\"block\"\n1, 1\n*NODE\n",
               steel ? 7800.0 : 1000.0, steel ? 2.1e11 : 1.0e3);
  const int m = n + 1;
  auto node = [m](int i, int j, int k) { return 1 + i + m * (j + m * k); };
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i)
        std::fprintf(f, "%d, %g, %g, %g\n", node(i, j, k), 0.01 * i, 0.01 * j, 0.01 * k);
  int id = 0;
  if (!tets) {
    std::fprintf(f, "*ELEMENT_SOLID\n");
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          std::fprintf(f, "%d,1,%d,%d,%d,%d,%d,%d,%d,%d\n", ++id, node(i, j, k), node(i + 1, j, k),
                       node(i + 1, j + 1, k), node(i, j + 1, k), node(i, j, k + 1),
                       node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1));
  } else {
    // Six tetrahedra around the diagonal 0-7 of each cube (corner c at bits
    // i + 2j + 4k), each ordered for a positive volume.
    static constexpr int kTets[6][4] = {{0, 1, 3, 7}, {0, 3, 2, 7}, {0, 2, 6, 7},
                                        {0, 6, 4, 7}, {0, 4, 5, 7}, {0, 5, 1, 7}};
    std::fprintf(f, "*ELEMENT_LTET\n");
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          for (const auto& t : kTets) {
            int v[4];
            double x[4][3];
            for (int c = 0; c < 4; ++c) {
              const int a = t[c] & 1, b = (t[c] >> 1) & 1, d = (t[c] >> 2) & 1;
              v[c] = node(i + a, j + b, k + d);
              x[c][0] = a, x[c][1] = b, x[c][2] = d;
            }
            double u[3][3];
            for (int c = 0; c < 3; ++c)
              for (int r = 0; r < 3; ++r) u[c][r] = x[c + 1][r] - x[0][r];
            const double det = u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                               u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                               u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
            if (det < 0.0) std::swap(v[1], v[2]);
            std::fprintf(f, "%d,1,%d,%d,%d,%d\n", ++id, v[0], v[1], v[2], v[3]);
          }
  }
  // A temperature field with a gradient in every direction.
  std::fprintf(f,
               "*INITIAL_TEMPERATURE\n6, 1, 9, 0.0\n*FUNCTION\n9\n300.0 + 1000.0 * (x + 0.5 * y + "
               "0.25 * z)\n");
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

void build_block(int n, bool tets, bool steel, const std::string& extra = "") {
  start_reader_run(folder(), int64_t{1} << 26);
  ig(kLogFilesFlag) = 0;
  seed_parameter_store();
  const fs::path path = write_deck(n, tets, steel);
  if (!extra.empty()) {
    // The further commands before the closing *END.
    std::FILE* f = std::fopen(path.c_str(), "r+");
    std::fseek(f, -5, SEEK_END);
    std::fprintf(f, "%s*END\n", extra.c_str());
    std::fclose(f);
  }
  merge_deck(path);
  read_keyword_();
  ig(kModelBuildPhase) = 1;
  int32_t work_size = 0;
  process_input_data_(work_size);
  fs::remove(path);
  for (int word : {kDamperTimeStep, kConnectorTimeStep, kContactTimeStep, kRebarTimeStep,
                   kParticleTimeStep, kSphTimeStepLimit, kJointTimeStepLimit, kCfdTimeStep})
    if (rg(word) == 0.0) rg(word) = 1e20;
  rg(kCurrentTime) = rg(kStartTime);
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-20;
  rg(kHeatFluxAccumulator) = 0.0;
  ig(kThermalCallCounter) = 0;
  rg(kThermalTimeStepLimit) = 1e20;
}

double bytes_per_element() {
  using namespace conduction;
  const double elements = ig(kConductionElementCount), faces = ig(kConductionFaceCount);
  const double records = kElementInts * 4.0 + kElementReals * 8.0 +
                         faces / elements * (kFaceInts * 4.0 + kFaceReals * 8.0);
  return records + kMaxFaces * 8.0 + 8.0 + 4.0;  // step work: face heats, capacity, part
}

// Arguments: n, scheme, threads; range(3) 1 for tetrahedra.
void BM_HeatStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool iterate = state.range(1) == 1, tets = state.range(3) == 1;
  Threads threads(state.range(2));
  build_block(n, tets, false);
  thermal_();  // the first step stores the thermal stiffness
  const double dt = 1e-6;
  rg(kTimeStep) = dt;
  for (auto _ : state) {
    rg(kThermalTimeStepLimit) = iterate ? dt : 1e20;
    thermal_();
  }
  const double elements = ig(kConductionElementCount);
  state.counters["elements"] = elements;
  state.counters["us_per_element"] = benchmark::Counter(
      elements * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_element"] = bytes_per_element();
  db_reset_();
}

// The element stages of the hexahedra, one core: strains, elastic stresses,
// forces (the stages a heat step is compared with).
void BM_HexlElementStages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Threads threads(1);
  build_block(n, false, true);
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-7;
  rg(kCurrentTime) = 1e-7;
  for (auto _ : state) {
    compute_dxi_dx_();
    compute_strain_();
    mat_main_();
    compute_internal_forces_();
  }
  const double elements = ig(kSolidCountFirst + 1);
  state.counters["us_per_element"] = benchmark::Counter(
      elements * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

// The sub-cycled heat step per cycle on a steel block: the thermal step from
// the time step stage, the time step of the mechanics; one iteration is one
// cycle (most only count).
void BM_SteelSubCycled(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Threads threads(state.range(1));
  build_block(n, false, true);
  thermal_();
  compute_face_area_(0);
  compute_element_size_();
  compute_time_step_size_();
  const double thermal = rg(kThermalTimeStepLimit), dt = rg(kTimeStep);
  int64_t steps = 0;
  for (auto _ : state) {
    rg(kCurrentTime) += dt;
    thermal_();
    steps += ig(kThermalCallCounter) == 0 ? 1 : 0;
  }
  const double elements = ig(kConductionElementCount);
  state.counters["thermal_step_s"] = thermal;
  state.counters["time_step_s"] = dt;
  state.counters["heat_steps"] = static_cast<double>(steps);
  state.counters["us_per_element"] = benchmark::Counter(
      elements * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

// ---- Interface stage ------------------------------------------------------------------

// Two slabs of n x n x 1 hexahedra of 1 cm, the upper on the lower (part IDs
// 1 and 2), at 300 and 400: a CONTACT with a constant thermal function, or
// (tied) separate nodes tied by MERGE.
fs::path write_slabs(int n, bool tied) {
  const fs::path path = folder() / ("slabs_" + std::to_string(n) + (tied ? "_tied" : "") + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e3, 0.9\n*PROP_THERMAL\n5, 0.0, 1.0, 1000.0, "
               "0.0, 0.0, 0.0, 1\n*MAT_ELASTIC\n1, 1000.0, 1.0e7, 0.3, 0, 5\n*PART\n\"lower\"\n1, "
               "1\n*PART\n\"upper\"\n2, 1\n*NODE\n");
  const int m = n + 1;
  auto node = [m](int block, int i, int j, int k) {
    return 1 + block * 2 * m * m + i + m * (j + m * k);
  };
  for (int b = 0; b < 2; ++b)
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i)
          std::fprintf(f, "%d, %g, %g, %g\n", node(b, i, j, k), 0.01 * i, 0.01 * j, 0.01 * (b + k));
  std::fprintf(f, "*ELEMENT_SOLID\n");
  int id = 0;
  for (int b = 0; b < 2; ++b)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        std::fprintf(f, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", ++id, b + 1, node(b, i, j, 0),
                     node(b, i + 1, j, 0), node(b, i + 1, j + 1, 0), node(b, i, j + 1, 0),
                     node(b, i, j, 1), node(b, i + 1, j, 1), node(b, i + 1, j + 1, 1),
                     node(b, i, j + 1, 1));
  std::fprintf(f, "*INITIAL_TEMPERATURE\n6, 1, 0, 300.0\n*INITIAL_TEMPERATURE\n6, 2, 0, 400.0\n");
  if (tied)
    std::fprintf(f, "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n");
  else
    std::fprintf(f,
                 "*CURVE\n34\n0.0, 1.0e3\n1.0e12, 1.0e3\n*CONTACT\n\"heat\"\n1\n6, 2, 6, 1, 0.0, "
                 "1.0e9\n0\n0, 0, 34\n");
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

void build_slabs(int n, bool tied) {
  start_reader_run(folder(), int64_t{1} << 27);
  ig(kLogFilesFlag) = 0;
  seed_parameter_store();
  const fs::path path = write_slabs(n, tied);
  merge_deck(path);
  read_keyword_();
  ig(kModelBuildPhase) = 1;
  int32_t work_size = 0;
  process_input_data_(work_size);
  fs::remove(path);
  compute_face_area_(0);
  rg(kCurrentTime) = 1e-3;
  rg(kTimeStep) = 1e-6;
}

double face_centre_z(int32_t f) {
  return db_at(slot::ip_face_center, 3LL * f);
}

// Every point of the upper slab's bottom triangles touches a triangle of the
// lower slab's top; returns the number of touching points.
int64_t touch_slabs() {
  const int32_t triangles = ig(kContactTriangleCount);
  int32_t lower = 0;
  for (int32_t t = 1; t <= triangles && lower == 0; ++t)
    if (std::abs(db_at(slot::ip_csup_part, t)) == 1 &&
        std::fabs(face_centre_z(db_at(slot::ip_csup_face, t)) - 0.01) < 1e-9)
      lower = t;
  int64_t points = 0;
  for (int32_t j = 1; j <= ig(kContactPointCount); ++j) db_at(slot::ip_csup_master, j) = 0;
  for (int32_t t = 1; t <= triangles; ++t) {
    if (std::abs(db_at(slot::ip_csup_part, t)) != 2 ||
        std::fabs(face_centre_z(db_at(slot::ip_csup_face, t)) - 0.01) > 1e-9)
      continue;
    for (int32_t j = db_at(slot::ip_csup_ptr_pene, t); j < db_at(slot::ip_csup_ptr_pene, t + 1);
         ++j, ++points) {
      db_at(slot::ip_csup_master, j) = lower;
      db_at(slot::ip_csup_pene, j) = 1e-7f;
    }
  }
  return points;
}

// Arguments: n, threads.
void BM_InterfaceContact(benchmark::State& state) {
  Threads threads(state.range(1));
  build_slabs(static_cast<int>(state.range(0)), false);
  csup_setup_();
  const int64_t points = touch_slabs();
  for (auto _ : state) thermal_contact_();
  state.counters["points"] = static_cast<double>(points);
  state.counters["us_per_point"] = benchmark::Counter(
      points * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

// The worker's contact stage (search when due and force pass) per contact
// point of the whole model, for comparison.
void BM_ContactStage(benchmark::State& state) {
  Threads threads(state.range(1));
  build_slabs(static_cast<int>(state.range(0)), false);
  const int64_t points = ig(kContactPointCount);
  for (auto _ : state) {
    csup_setup_();
    csup_();
  }
  state.counters["points"] = static_cast<double>(points);
  state.counters["us_per_point"] = benchmark::Counter(
      points * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

// Tie records of the slave plane's nodes (z = 0.01, upper slab) on the
// lower slab's top faces, each node at a corner of a master face.
int64_t tie_slabs(int n) {
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> master(static_cast<size_t>(n) * n, 0);
  for (int32_t f = 1; f <= faces; ++f) {
    if (db_at(slot::ip_face_ext, f) == 0 || std::fabs(face_centre_z(f) - 0.01) > 1e-9) continue;
    const int32_t j = db_at(slot::ip_face_2, f);
    if (element_pid_(db_at(slot::ip_face_3, 2LL * j - 1), db_at(slot::ip_face_3, 2LL * j)) != 1)
      continue;
    const int i = static_cast<int>(db_at(slot::ip_face_center, 3LL * f - 2) / 0.01);
    const int k = static_cast<int>(db_at(slot::ip_face_center, 3LL * f - 1) / 0.01);
    master[static_cast<size_t>(k) * n + i] = f;
  }
  const int32_t levels = ig(kMergeLevelCount);
  std::vector<int32_t> tied;
  for (int32_t l = 1; l <= levels; ++l)
    for (int32_t q = db_at(slot::ip_jcon_ptr_node, l); q < db_at(slot::ip_jcon_ptr_node, l + 1);
         ++q)
      tied.push_back(db_at(slot::ip_jcon_node, q));
  const int64_t count = static_cast<int64_t>(tied.size());
  if (db_capacity(kPoolI, slot::ip_merge_ifail) < 10 * count)
    db_expand(slot::ip_merge_ifail, 10 * count - db_capacity(kPoolI, slot::ip_merge_ifail));
  if (db_capacity(kPoolR, slot::ip_merge_rfail) < 20 * count)
    db_expand(slot::ip_merge_rfail, 20 * count - db_capacity(kPoolR, slot::ip_merge_rfail));
  int32_t r = 0;
  for (int32_t node : tied) {
    const double x = db_at(slot::ip_node_coord, 3LL * node - 2);
    const double y = db_at(slot::ip_node_coord, 3LL * node - 1);
    const int i = std::min(static_cast<int>(std::lround(x / 0.01)), n - 1);
    const int k = std::min(static_cast<int>(std::lround(y / 0.01)), n - 1);
    const int32_t f = master[static_cast<size_t>(k) * n + i];
    if (f == 0) continue;
    // (xi, eta) from the face's corner order: the corners at (-1, -1),
    // (1, -1), (1, 1), (-1, 1).
    double c[4][2];
    for (int a = 0; a < 4; ++a) {
      const int32_t v = db_at(slot::ip_face_1, 6LL * (f - 1) + a + 1);
      c[a][0] = db_at(slot::ip_node_coord, 3LL * v - 2);
      c[a][1] = db_at(slot::ip_node_coord, 3LL * v - 1);
    }
    double e1[2], e2[2], d[2];
    for (int a = 0; a < 2; ++a) {
      e1[a] = 0.5 * (c[1][a] + c[2][a] - c[0][a] - c[3][a]);
      e2[a] = 0.5 * (c[2][a] + c[3][a] - c[0][a] - c[1][a]);
      d[a] = (a == 0 ? x : y) - 0.25 * (c[0][a] + c[1][a] + c[2][a] + c[3][a]);
    }
    ++r;
    db_at(slot::ip_merge_ifail, 10LL * (r - 1) + 2) = f;
    db_at(slot::ip_merge_rfail, 20LL * (r - 1) + 1) =
        2.0 * (d[0] * e1[0] + d[1] * e1[1]) / (e1[0] * e1[0] + e1[1] * e1[1]);
    db_at(slot::ip_merge_rfail, 20LL * (r - 1) + 2) =
        2.0 * (d[0] * e2[0] + d[1] * e2[1]) / (e2[0] * e2[0] + e2[1] * e2[1]);
    db_at(slot::ip_merge_rfail, 20LL * (r - 1) + 9) = 1e-4;
    db_at(slot::ip_merge_n2f, node) = r;
  }
  return r;
}

// Temperatures of every point between 300 and 400 in a fixed pattern.
void vary_temperatures() {
  for (int32_t c = 1; c <= 9; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e) {
      const int32_t s = material_type_entry(location_of_temperature_, element_mat_type_(e, c));
      if (s == 0) continue;
      for (int32_t p = 1; p <= kClassPoints[c]; ++p)
        store_history_variable_(
            e, c, p, s, 300.0 + static_cast<double>((e * 7919LL + p * 104729LL) % 1000) * 0.1);
    }
}

void BM_InterfaceTies(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Threads threads(state.range(1));
  build_slabs(n, true);
  const int64_t nodes = tie_slabs(n);
  if (state.range(2) == 2) vary_temperatures();
  // The first call sets up what the ties keep between cycles; a cycle of a
  // changed topology (state.range(2) = 1) sets it up again.
  thermal_contact_();
  const bool changed = state.range(2) == 1;
  for (auto _ : state) {
    if (changed) ig(kTopologyChanged) = 1;
    thermal_contact_();
  }
  ig(kTopologyChanged) = 0;
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["us_per_node"] = benchmark::Counter(
      nodes * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

// ---- Heat loads and radiation -------------------------------------------------------------

void time_stage(benchmark::State& state, void (*stage)(), double entries, const char* counter) {
  rg(kHeatFluxAccumulator) = 1e-6;
  for (auto _ : state) stage();
  state.counters["entries"] = entries;
  state.counters[counter] = benchmark::Counter(
      entries * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: n, threads.
void BM_BodyLoad(benchmark::State& state) {
  Threads threads(state.range(1));
  build_block(static_cast<int>(state.range(0)), false, true,
              "*CURVE\n7\n0.0, 1.0\n1.0e4, 1.0\n*LOAD_THERMAL_BODY\n1, 100, 0, 7, 1.0e6\n");
  time_stage(state, heat_load_body_, ig(kThermalBodyEntryCount), "us_per_entry");
  db_reset_();
}

void BM_SurfaceLoad(benchmark::State& state) {
  Threads threads(state.range(1));
  build_block(static_cast<int>(state.range(0)), false, true,
              "*CURVE\n7\n0.0, 1.0e4\n1.0e4, 1.0e4\n*LOAD_THERMAL_SURFACE\n1, 6, 1, 7\n");
  time_stage(state, heat_load_face_, ig(kThermalSurfaceEntryCount), "us_per_entry");
  db_reset_();
}

// Two plates of n x n hexahedra of edge h, the second 2 h above the first;
// every exterior face radiates, cut-off 3 h.
void build_plates(int n) {
  start_reader_run(folder(), int64_t{1} << 27);
  ig(kLogFilesFlag) = 0;
  seed_parameter_store();
  const fs::path path = folder() / ("plates_" + std::to_string(n) + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  const double h = 0.01;
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e3, 0.9\n*PROP_THERMAL\n5, 0.0, 460.0, "
               "0.0, 0.0, 0.0, 0.5, 1\n*MAT_ELASTIC\n1, 7800.0, 2.1e11, 0.3, 0, 5\n"
               "*PART\n\"plates\"\n1, 1\n*NODE\n");
  const int m = n + 1;
  auto node = [m](int p, int i, int j, int k) { return 1 + i + m * (j + m * (k + 2 * p)); };
  for (int p = 0; p < 2; ++p)
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i)
          std::fprintf(f, "%d, %g, %g, %g\n", node(p, i, j, k), h * i, h * j, h * (3 * p + k));
  std::fprintf(f, "*ELEMENT_SOLID\n");
  int id = 0;
  for (int p = 0; p < 2; ++p)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        std::fprintf(f, "%d,1,%d,%d,%d,%d,%d,%d,%d,%d\n", ++id, node(p, i, j, 0),
                     node(p, i + 1, j, 0), node(p, i + 1, j + 1, 0), node(p, i, j + 1, 0),
                     node(p, i, j, 1), node(p, i + 1, j, 1), node(p, i + 1, j + 1, 1),
                     node(p, i, j + 1, 1));
  std::fprintf(f, "*INITIAL_TEMPERATURE\n6, 1, 9, 0.0\n*FUNCTION\n9\n300.0 + 1000.0 * x\n");
  std::fprintf(f, "*LOAD_THERMAL_RADIATION\n1, 0\n100, 0, 300.0, %g\n*END\n", 3.0 * h);
  std::fclose(f);
  merge_deck(path);
  read_keyword_();
  ig(kModelBuildPhase) = 1;
  int32_t work_size = 0;
  process_input_data_(work_size);
  fs::remove(path);
  rg(kCurrentTime) = rg(kStartTime);
}

double radiation_word_of(int w) {
  return db_at(slot::ip_radiation_idata, w);
}

// Arguments: n, threads.
void BM_RadiationExchange(benchmark::State& state) {
  Threads threads(state.range(1));
  build_plates(static_cast<int>(state.range(0)));
  const double faces = radiation_word_of(3),
               pairs = radiation_word_of(7) - radiation_word_of(6) + 1;
  rg(kHeatFluxAccumulator) = 1e-6;
  for (auto _ : state) radiation_();
  state.counters["faces"] = faces;
  state.counters["pairs"] = pairs;
  state.counters["us_per_face"] = benchmark::Counter(
      faces * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["us_per_pair"] = benchmark::Counter(
      pairs * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

void BM_RadiationSearch(benchmark::State& state) {
  Threads threads(state.range(1));
  build_plates(static_cast<int>(state.range(0)));
  const double faces = radiation_word_of(3);
  int32_t counter = 0;
  for (auto _ : state) {
    counter = static_cast<int32_t>(radiation_word_of(6)) - 1;
    radiation_block_(1, counter, 3);
  }
  state.counters["faces"] = faces;
  state.counters["pairs"] = counter - radiation_word_of(6) + 1;
  state.counters["us_per_face"] = benchmark::Counter(
      faces * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

}  // namespace

// n, scheme, threads, tetrahedra.
BENCHMARK(BM_HeatStep)
    ->ArgsProduct({{22, 47, 100}, {0, 1}, {1, 0}, {0}})
    ->ArgsProduct({{12, 26, 55}, {0, 1}, {1, 0}, {1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexlElementStages)->Arg(22)->Arg(47)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteelSubCycled)->Args({47, 1})->Args({47, 0})->Unit(benchmark::kMicrosecond);
// Slab edge n (about 4.5 n^2 touching points, (n + 1)^2 tied nodes), threads.
BENCHMARK(BM_InterfaceContact)
    ->ArgsProduct({{48, 150, 470}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactStage)->ArgsProduct({{48, 150}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterfaceTies)
    ->ArgsProduct({{100, 316, 1000}, {1, 0}, {0}})
    ->ArgsProduct({{100, 316}, {1}, {1}})
    ->ArgsProduct({{100, 316, 1000}, {1, 0}, {2}})
    ->Unit(benchmark::kMillisecond);
// Block edge n, threads.
BENCHMARK(BM_BodyLoad)->ArgsProduct({{22, 47}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceLoad)->ArgsProduct({{22, 47}, {1, 0}})->Unit(benchmark::kMillisecond);
// Plate edge n (about 4.2 n^2 faces), threads.
BENCHMARK(BM_RadiationExchange)
    ->ArgsProduct({{15, 48, 150}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadiationSearch)->ArgsProduct({{15, 48, 150}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
