// Gas pressure on the coupled structure faces: one face-pressure pass of a
// gas step (bucket rebuild, the march from every face, two smoothing passes,
// the nodal loads) over a plate of n x n x 1 hexahedra of edge h in a gas
// domain of cells h, about 2 n^2 coupled faces; counter microseconds per
// coupled face and gas step. Last argument: threads (0 = all cores).
//
// Figures on the shared 15-core machine under a load average of 70 to 90
// (wall time, median of 3): 0.86 us per face and gas step on one thread at
// 2e4 and 2e5 faces (bucket rebuild in every gas step). With 8 threads and
// all cores the threads wait for cores under that load (1.2 us and 2.6 us
// at 2e5 faces, CPU time 0.27 us a face): the parallel gain could not be
// measured. Serial parts: the bucket rebuild, the buffer additions in list
// order and the smoothing passes, some 15 % of the one-thread time.
//
// BM_StructureLoadsDevice, the plate run's proportions on the GPU gas module
// (1 640 faces in 152 561 cells, buckets rebuilt every gas step), load
// average 17 to 27, three runs alternating with the binary before: one
// thread 0.315 us per face and gas step against 0.42 (0.75 of it) since the
// face loads fetch the pressure alone, not the whole state and the momentum
// total. Since the face loads fetch only the pressures of the cells their
// marches visit (2 640 cells a gas step here, 8 bytes each, against the
// field's 610 kB), under a load of 43 to 48, four runs alternating: 0.533 to
// 0.541 ms of CPU time per gas step against 0.521 to 0.544 before (1.01
// times; the copy the gather replaces was 2 % of the time on the host
// device, the fetch and its list take 5 us). Profile: the shadow test 36 %, its face
// coordinates 18 %, the bucket rebuild 14 % (its passes over every cell, in
// every gas step here), the cell lookups of the march 6 %. What remains
// grid-wide is the bucket rebuild.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "bench_threads.h"
#include "block_deck.h"
#include "cfd/cfd_records.h"
#include "cfd/step/cfd_driver.h"
#include "cfd_bench_build.h"
#include "database.h"
#include "globals.h"
#include "gpu/kestrom_solver.h"
#include "gpu_entry.h"
#include "gpu/module_params.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_cfd_face_loads_bench");
  return f.path();
}

// The plate z = 0 ... h of n x n x 1 hexahedra of edge h over [0, n h]^2 in a
// gas domain reaching `side` cells beyond its edges and `below` cells below
// it (one more above), every face coupled; overpressure in the `below`
// layers, ambient above them.
void build_plate_in_gas(int n, int side, int below, const char* name) {
  const double h = 0.01, size = n * h, m = side;
  const fs::path path = folder() / name;
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*CFD_DOMAIN\n1\n100, 0, %.12g, 1, 0, 2, "
               "1, 0\n%.12g, %.12g, %.12g, %.12g, %.12g, %.12g, 0\n1, 1, 1, 1, 1, 1\n0\n"
               "*PART\n\"p\"\n1, 0\n",
               h, -m * h - 0.5 * h, -m * h - 0.5 * h, -below * h, size + m * h + 0.5 * h,
               size + m * h + 0.5 * h, (below + 1) * h);
  write_hex_block(f, n, n, 1, h);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  build_cfd_bench_deck(folder(), path);
  const int64_t cells = db_view(slot::ip_cfd_pres).size();
  const int32_t nx = db_at(slot::ip_cfd_idata, cfd::idata::kCellsX);
  const int32_t ny = db_at(slot::ip_cfd_idata, cfd::idata::kCellsY);
  for (int64_t c = 0; c < cells; ++c)
    db_at(slot::ip_cfd_pres, c + 1) = c / (int64_t{nx} * ny) < below ? 3e5f : 1e5f;
  db_at(slot::ip_cfd_rdata, cfd::rdata::kGasStepSize) = 1e-6f;
}

// The plate in a domain of 4 cells above and below it and half a cell
// beyond its edges.
void build_plate(int n) { build_plate_in_gas(n, 0, 4, "plate.k"); }

// Arguments: hexahedra per side, threads.
void BM_FacePressures(benchmark::State& state) {
  build_plate(static_cast<int>(state.range(0)));
  const Threads threads(state.range(1));
  const int32_t faces = db_at(slot::ip_cfd_idata, cfd::idata::kCoupledFaceCount);
  cfd_apply_pressure_();  // the plan of the nodal gather
  for (auto _ : state) {
    db_at(slot::ip_cfd_idata, cfd::idata::kGasStepped) = 1;
    cfd_apply_pressure_();
  }
  state.counters["faces"] = faces;
  state.counters["us_per_face"] =
      benchmark::Counter(double(faces) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
  db_reset_();
}

// The plate of n x n x 1 hexahedra of edge h in a gas domain reaching m
// cells beyond it on every side, its faces coupled; overpressure below the
// plate, ambient above. The gas lives on the GPU gas module of one host
// device, so that the structure loads of a gas step (the gas the face loads
// read brought to the host, then the face pass) run as in a run on the
// module. Counter: microseconds per coupled face and gas step.
void build_wide_plate(int n, int m) { build_plate_in_gas(n, m, m, "wide.k"); }

// Arguments: hexahedra per side, cells beyond the plate, threads.
void BM_StructureLoadsDevice(benchmark::State& state) {
  build_wide_plate(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const Threads threads(state.range(2));
  std::array<int32_t, 70> table;
  table.fill(-1);
  kestrom_solver = std::make_unique<KestromSolver>(0, 1, table.data(), -1, 0, 0, 0, 0, 0,
                                                   "bench", folder().string() + "/");
  const int32_t zero = 0;
  auto f = [](slot::S k) { return &db_at(k, 1); };
  auto i = [](slot::I k) { return &db_at(k, 1); };
  kestrom_solver->createCFD(packCFDInitParam(
      f(slot::ip_cfd_rdata), i(slot::ip_cfd_idata), i(slot::ip_cfd_block), f(slot::ip_cfd_densg),
      f(slot::ip_cfd_pres), f(slot::ip_cfd_enrg), f(slot::ip_cfd_prop), f(slot::ip_cfd_ohm),
      f(slot::ip_cfd_eoff), f(slot::ip_cfd_tdet), f(slot::ip_cfd_eta), f(slot::ip_cfd_velo),
      f(slot::ip_cfd_dbuf), f(slot::ip_cfd_ebuf), nullptr, nullptr, &zero, &zero));
  kestrom_solver->setAndAllocateMemory();
  // The module's cells take the host's state, the pressure field above.
  gpu_cfd_set_data_(f(slot::ip_cfd_densg), f(slot::ip_cfd_pres), f(slot::ip_cfd_velo),
                    f(slot::ip_cfd_eta), f(slot::ip_cfd_enrg), f(slot::ip_cfd_ohm));
  ig(kGpuCfd) = 1;
  const int32_t faces = db_at(slot::ip_cfd_idata, cfd::idata::kCoupledFaceCount);
  cfd_apply_pressure_();  // the plan of the nodal gather
  for (auto _ : state) {
    db_at(slot::ip_cfd_idata, cfd::idata::kGasStepped) = 1;
    cfd_gas_(2);
  }
  state.counters["faces"] = faces;
  state.counters["cells"] = double(db_view(slot::ip_cfd_pres).size());
  state.counters["us_per_face"] =
      benchmark::Counter(double(faces) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
  ig(kGpuCfd) = 0;
  kestrom_solver.reset();
  db_reset_();
}

void args(benchmark::internal::Benchmark* b) {
  for (int64_t n : {70, 224, 700})
    for (int threads : {1, 8, 0}) b->Args({n, threads});
}

}  // namespace

BENCHMARK(BM_FacePressures)->Apply(args)->Unit(benchmark::kMillisecond)->UseRealTime();
// The plate run's proportions: some 900 faces in some 10^5 cells.
BENCHMARK(BM_StructureLoadsDevice)
    ->Args({20, 20, 1})
    ->Args({20, 20, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
