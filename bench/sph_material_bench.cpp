// The Solid SPH material kernel on the host device, per strength model:
//   sph_material_bench --benchmark_filter=Material
// Arguments: model row (table below), thread count (0: all cores),
// precision (0 float, 1 double). Every particle of the cloud belongs to one
// part of that model and yields in each update (the state is restored
// before each timed launch). Counters: us per particle-update (fastest
// launch) and the bytes per particle-update the kernel reads and writes at
// least (its own arrays and the history slots the model touches; the part
// record stays in cache).
#include <benchmark/benchmark.h>

#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_threads.h"
#include "vesk.h"

namespace {

// History is stored slot by slot: slot k of particle i sits at k * n + i, counted from zero, so
// with n = 100000 slot 3 of particle 5 is element 300005.
constexpr uint32_t kSlots = 26, kStateSlot = 26;

struct Model {
  const char* name;
  int code, eos, damage;
  // Enters the "bytes" counter alone, counted twice there (read and write); it does not size the
  // history array.
  int history_slots;  // slots read and written, "State" included
  // Zero-based index into the 61-entry part record and the value stored there, so an index may not
  // exceed 60.
  std::vector<std::pair<int, double>> values;
};

// The row order is the benchmark's first argument: a row added here needs its index in the
// ArgsProduct list at the end.
const std::vector<Model>& models() {
  static const std::vector<Model> table{
      {"elastic_linear", 1, 0, 0, 2, {}},
      {"jc_damage1_mie", 2, 1, 1, 7, {{10, 1.49},  {11, 2.0},  {34, 3e8},  {35, 2e9},  {36, 0.8},
                                      {37, 0.01},  {38, 1.0},  {39, 293},  {40, 1800}, {41, 1},
                                      {42, 450},   {43, 0.9},  {48, 0.05}, {49, 3.44}, {50, -2.12},
                                      {51, 0.002}, {52, 0.61}, {53, 1},    {54, 293},  {55, 1356}}},
      {"jc_damage12",
       2,
       0,
       12,
       7,
       {{34, 3e8},
        {35, 2e9},
        {36, 0.8},
        {37, 0.01},
        {38, 1.0},
        {39, 293},
        {40, 1800},
        {41, 1},
        {42, 450},
        {43, 0.9},
        {48, 1.4},
        {49, 0.9},
        {50, 0.03},
        {51, 0.1},
        {52, 293},
        {53, 900}}},
      {"metal3_rate",
       3,
       0,
       0,
       8,
       {{34, 1}, {37, 0.2}, {38, 40}, {39, 1}, {40, 293}, {41, 1800}, {59, 450}, {60, 0.9}}},
      {"zerilli41",
       41,
       0,
       0,
       8,
       {{34, 1.5e8},
        {35, 1e4},
        {36, 1e-4},
        {37, 3e8},
        {38, 0.5},
        {39, 1e8},
        {40, 5e8},
        {41, 1},
        {42, 0.003},
        {43, 0.0002},
        {44, 0.005},
        {45, 0.0003},
        {59, 450},
        {60, 0.9}}},
      {"steinberg57",
       57,
       0,
       0,
       7,
       {{34, 4e8},
        {35, 36},
        {36, 0.45},
        {37, 0.01},
        {38, 1.8},
        {39, -2e7},
        {40, 6.8e8},
        {41, 1790},
        {42, 1.67},
        {43, 1.5},
        {44, 293},
        {59, 450},
        {60, 0.9}}},
      {"concrete34",
       34,
       7,
       0,
       25,
       {{34, 1e10},
        {35, 2e10},
        {36, 1e8},
        {37, 2e8},
        {38, 0.01},
        {39, 2},
        {42, 1e3},
        {43, 1e3},
        {44, 1},
        {45, 2},
        {46, 0.1},
        {47, 1e-5},
        {48, 0.5},
        {49, 0.2},
        {50, -1e6},
        {51, 1},
        {52, 1}}},
  };
  return table;
}

template <class Real>
using Vec = typename std::conditional<sizeof(Real) == 4, float4, double4>::type;

// Host copy of the starting state. It stays unchanged during a run, because restore() refills the
// device arrays from it before each timed launch.
template <class Real>
struct Cloud {
  uint32_t n;
  std::vector<Vec<Real>> pos, sd, so, rd, ro;
  std::vector<Real> rho, e, p, c, hist, light, props;
  std::vector<uint32_t> status, part;
  std::vector<int32_t> curve_ints{0, 1, 3, 0, 0, 0, 0, 0, 0, 0};
  std::vector<double> curve_values{0, 3e8, 0.1, 5e8, 1, 7e8};
};

template <class Real>
Cloud<Real> makeCloud(uint32_t n, const Model& m) {
  // The fourteen empty braces cover pos to part in declaration order. The two curve arrays are
  // left out so that their default values apply; one more brace pair would empty curve_ints.
  Cloud<Real> s{n, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  s.props.assign(61, Real(0));
  s.props[0] = Real(7850);
  s.props[1] = Real(160e9);
  s.props[3] = Real(-1e9);
  s.props[9] = Real(m.eos);
  s.props[30] = Real(m.code);
  s.props[33] = Real(80e9);
  s.props[46] = Real(m.damage);
  // Runs after the common entries because a row may replace them: concrete34 puts 0.1 in entry 46,
  // over the damage code 0 written just above.
  for (const auto& [k, v] : m.values) s.props[static_cast<size_t>(k)] = Real(v);
  // The fixed seed and a sequence of draws that does not depend on the model give all rows the
  // same cloud; float and double differ by rounding alone.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  s.hist.assign(static_cast<size_t>(kSlots) * n, Real(0));
  for (uint32_t i = 0; i < n; ++i) {
    s.pos.push_back(Vec<Real>{Real(u(gen)), Real(u(gen)), Real(u(gen)), Real(0.001)});
    s.rho.push_back(Real(7850 * (1 + 0.01 * u(gen))));
    s.e.push_back(Real(1e4 * (1.5 + u(gen))));
    s.p.push_back(Real(1e8 * u(gen)));
    s.c.push_back(Real(4000));
    s.light.push_back(Real(1e15));
    s.sd.push_back(Vec<Real>{Real(0), Real(0), Real(0), Real(0)});
    s.so.push_back(Vec<Real>{Real(0), Real(0), Real(0), Real(0)});
    // About 1.5 times the yield stress in one step of 1 us.
    const double r = 2e3 * (2 + u(gen));
    // z closes the sum to zero, so the rate has no volume change beyond rounding. With r = 4000
    // and a draw of 0.5: y = -2000 + 200 = -1800 and z = -2200.
    const double x = r, y = -r / 2 + 0.1 * r * u(gen), z = -x - y;
    s.rd.push_back(Vec<Real>{Real(x), Real(y), Real(z), Real((x + y + z) / 3)});
    s.ro.push_back(
        Vec<Real>{Real(0.2 * r * u(gen)), Real(0.2 * r * u(gen)), Real(0.2 * r * u(gen)), Real(0)});
    s.status.push_back(0);
    s.part.push_back(1);
    s.hist[3u * n + i] = Real(293);
    s.hist[6u * n + i] = Real(1356);
    s.hist[8u * n + i] = Real(3e8);
  }
  return s;
}

// Declared without a body, so that run() with a type other than float or double fails to compile.
template <class Real>
struct Launcher;
template <>
struct Launcher<float> {
  static constexpr auto material = kernelSPHMaterial;
  static constexpr auto params = kernelSPHMaterialParams;
};
template <>
struct Launcher<double> {
  static constexpr auto material = kernelSPHMaterial_d;
  static constexpr auto params = kernelSPHMaterialParams_d;
};

// Overwrites an existing device array without allocating; the array must hold at least
// values.size() elements.
template <class T>
void restore(T* device, const std::vector<T>& values) {
  cudaMemcpy(device, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice);
}

template <class Real>
void run(benchmark::State& state, const Model& m) {
  const uint32_t n = 100000;
  Threads threads(state.range(1));
  const Cloud<Real> s = makeCloud<Real>(n, m);
  SPHParamsBlock<Real> params{};
  params.state_slot = kStateSlot;
  params.history_count = kSlots;
  params.density_ratio_min = Real(0.4);
  params.density_ratio_max = Real(2.5);
  // Handed over once ahead of the loop, since nothing in the loop changes the block.
  Launcher<Real>::params(params, nullptr);
  auto* pos = deviceCopy(s.pos);
  auto* sd = deviceCopy(s.sd);
  auto* so = deviceCopy(s.so);
  auto* rd = deviceCopy(s.rd);
  auto* ro = deviceCopy(s.ro);
  auto* rho = deviceCopy(s.rho);
  auto* e = deviceCopy(s.e);
  auto* p = deviceCopy(s.p);
  auto* c = deviceCopy(s.c);
  auto* hist = deviceCopy(s.hist);
  auto* light = deviceCopy(s.light);
  auto* props = deviceCopy(s.props);
  auto* status = deviceCopy(s.status);
  auto* part = deviceCopy(s.part);
  auto* ci = deviceCopy(s.curve_ints);
  auto* cv = deviceCopy(s.curve_values);
  double best = 1e30;
  for (auto _ : state) {
    // A launch advances these arrays, so without the refill later launches would start from an
    // already yielded state. The copies stay outside seconds_of: they count in the library's own
    // time but not in us_per_update.
    restore(sd, s.sd), restore(so, s.so), restore(rho, s.rho), restore(p, s.p);
    restore(hist, s.hist), restore(status, s.status);
    best = std::min(best, seconds_of([&] {
                      Launcher<Real>::material(pos, pos, rho, sd, so, e, p, c, rd, ro, hist, light,
                                               Real(1e-6), Real(1e-6), Real(1e-5), status, part,
                                               props, n, ci, cv, 0, 3, nullptr);
                      // Inside the timed part because a launch may return before the kernel has
                      // finished.
                      cudaDeviceSynchronize();
                    }));
  }
  const double r = sizeof(Real);
  // In float this gives 104 bytes read and 44 written; elastic_linear adds 2 * 4 * 2 = 16 for its
  // history, 164 in all. The positions are counted once although the kernel receives them twice.
  const double reads = 4 * r + r + 8 * r + r + r + 8 * r + r + 4 + 4;
  const double writes = r + 8 * r + r + r;
  state.counters["us_per_update"] = best * 1e6 / double(n);
  state.counters["bytes"] = reads + writes + 2 * r * m.history_slots;
  state.SetLabel(m.name);
  // Has to list everything deviceCopy returned above, as run() is repeated for 28 argument
  // combinations in one process.
  for (void* a : std::initializer_list<void*>{pos, sd, so, rd, ro, rho, e, p, c, hist, light, props,
                                              status, part, ci, cv})
    cudaFree(a);
}

void BM_Material(benchmark::State& state) {
  const Model& m = models()[static_cast<size_t>(state.range(0))];
  if (state.range(2) == 0) {
    run<float>(state, m);
  } else {
    run<double>(state, m);
  }
}

}  // namespace

BENCHMARK(BM_Material)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif  // !KESTROM_DEVICE_CUDA

// Stands outside the guard so that a CUDA build, where no benchmark is registered here, still has
// a main.
BENCHMARK_MAIN();
