// User materials: microseconds per point-cycle of the compiled library's
// stress call with an empty routine (the solver's copy in and out of the
// argument buffers, 8 history values) and of a Python elastic law over a
// block of 1,000 points (records read and written through the "kestrom"
// module). Target: the compiled call costs at most 0.2 us per point-cycle
// beyond the routine's own work on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "material_layout.h"
#include "model/build/build_placeholders.h"
#include "python_engine.h"
#include "scratch_folder.h"
#include "scripting/kestrom_module.h"
#include "scripting/python_engine_state.h"
#include "scripting_entry.h"

namespace {

constexpr const char* kModule = R"(import kestrom


def mat_user(n, nip, cls, dt, t):
    p = kestrom.get_material_prop()
    lam, mu = p[6], p[7]
    for i in range(n):
        for j in range(nip):
            s = kestrom.get_stress(i, j)
            d = kestrom.get_dstrain(i, j)
            tr = d[0] + d[1] + d[2]
            for k in range(3):
                s[k] += lam * tr + 2.0 * mu * d[k]
            for k in range(3, 6):
                s[k] += mu * d[k]
            kestrom.set_stress(s, i, j)
)";

void compiled_call(benchmark::State& state) {
  static bool opened = false;
  if (!opened) {
    opened = true;
    ig(kUserMaterialLibrary) = 1;
    mat_user_create_(KESTROM_USER_EMPTY);
    std::array<int32_t, 500> curves{};
    const int first = kFirstCompiledUserType - 1;
    mat_user_ssv_("mat_user_set_state_variables", {number_of_state_variables_ + first, 10},
                  {location_of_texture_ + first, 10}, {location_of_temperature_ + first, 10},
                  curves);
  }
  constexpr int kPoints = 1000;
  std::vector<double> strain(6 * kPoints, 1e-3), deps(6 * kPoints, 1e-6), stress(6 * kPoints),
      fmat(9 * kPoints, 0.0), umat(6 * kPoints), hist(8 * kPoints), props(200, 1.0), stiff(4);
  for (auto _ : state) {
    int32_t failed = 0, erosion = 0;
    for (int p = 0; p < kPoints; ++p)
      mat_user_calc_("mat_user_1", &strain[6 * p], &deps[6 * p], &stress[6 * p], &fmat[9 * p],
                     &umat[6 * p], failed, erosion, &hist[8 * p], props.data(), stiff.data(), 1,
                     p % 8 + 1, 2, 1e-6, 0.0);
    benchmark::DoNotOptimize(stress.data());
  }
  // Points per second; the time per iteration over its 1,000 points is the
  // time per point-cycle.
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(compiled_call)->Unit(benchmark::kMicrosecond);

void python_block(benchmark::State& state) {
  static bool made = false;
  static int32_t id = -1;
  if (!made) {
    made = true;
    set_global_defaults_();
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
    static const ScratchFolder scratch("kestrom_user_material_bench");
    const std::filesystem::path& folder = scratch.path();
    std::ofstream(folder / "um.py") << kModule;
    py::create("kestrom", folder.string(), folder.string() + "/");
    python_engine_add_module_((folder / "um.py").string());
    int32_t not_python = 0;
    python_engine_get_id_("um.mat_user", id, not_python);
  }
  constexpr int kElements = 125, kPoints = 8;
  constexpr int n = kElements * kPoints;
  std::vector<double> strain(6 * n, 0.0), deps(6 * n, 1e-6), stress(6 * n, 0.0),
      fmat(9 * n, 0.0), umat(6 * n, 0.0), hist(n, 0.0), props(100, 0.0), stiff(6 * kElements);
  props[6] = 1.2e11;
  props[7] = 8.0e10;
  std::vector<int32_t> fail(kElements, 0);
  for (auto _ : state) {
    emb::set_data_muser(fail.data(), strain.data(), deps.data(), stress.data(), fmat.data(),
                        umat.data(), hist.data(), props.data(), stiff.data(), 1, kElements,
                        kPoints);
    const std::array<int32_t, 3> ints{kElements, kPoints, 2};
    const std::array<double, 2> reals{1e-6, 0.0};
    int32_t count = -1;
    std::array<double, 1> unused{};
    python_engine_execute_(id, 3, ints.data(), 2, reals.data(), count, unused);
    emb::reset_data_muser();
  }
  // Points per second; the time per iteration over its 1,000 points is the
  // time per point-cycle.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(python_block)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
