// The material launchers of the solid module: the launched kernel equals
// the per-particle body in a plain loop bit for bit, at 1 and 8 threads
// alike; float and double agree to float precision; the plane instance
// drops the out-of-plane shear; dimension 1 launches nothing; a sound speed
// made not-a-number is reported by particle.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "solid_test_support.h"
#include "sph/solver/sph_material_fault.h"
#include "vesk_test_support.h"

namespace {

using namespace solid_test;
using vesk_test::Vec4;

// Builds one seeded population of particles in double, rounds it to the precision under test and
// sends it down two routes: by_launch, through the device kernel, and by_body, through a host loop
// over the body function. Both take the population by const reference and work on their own
// copies, so one population can feed several runs. Both return a Result, whose byte image serves
// the exact comparisons. The kernel's fault record is state shared between tests: reading it
// clears it, so the tests that provoke a fault read it once before they launch.
class VeskSolidLaunch : public GpuLaunchFixture {};

// Maps a precision to its kernel and parameter setter, so by_launch is written once. The primary
// template has no definition, so any type but float and double fails to compile.
template <class Real>
struct MaterialTwin;
template <>
struct MaterialTwin<float> {
  static constexpr auto material = kernelSPHMaterial;
  static constexpr auto params = kernelSPHMaterialParams;
};
template <>
struct MaterialTwin<double> {
  static constexpr auto material = kernelSPHMaterial_d;
  static constexpr auto params = kernelSPHMaterialParams_d;
};

// A part record of material code `code` and equation of state `eos`, with
// every constant of both set.
void fill_part(double* r, int code, int eos) {
  // Entries not written here keep what the caller put there, so the record must arrive zeroed and
  // hold at least 61 values. Entry 9 selects the equation of state, whose constants start at entry
  // 10; entry 30 selects the material, whose constants start at entry 34.
  r[0] = 7850;
  r[1] = 160e9;
  r[3] = -1e9;
  r[9] = eos;
  r[30] = code;
  r[31] = 2e11;
  r[32] = 0.3;
  r[33] = 80e9;
  switch (eos) {
    case 1: {
      const double v[] = {1.49, 2.0, 0.1, 0.05, 0.4, 0, 0, 0, 0, 0.5, 2.0};
      for (int k = 0; k < 11; ++k) r[10 + k] = v[k];
      break;
    }
    case 2:
      r[10] = 3e10, r[11] = 1.5, r[12] = 0.8;
      break;
    case 3:
      r[10] = 7;
      break;
    case 4: {
      const double v[] = {371.2e9, 3.231e9, 4.15, 0.95, 0.3, 7e9, 6930};
      for (int k = 0; k < 7; ++k) r[10 + k] = v[k];
      break;
    }
    case 5: {
      const double v[] = {0.5, 1.63, 7.52e10, 6.5e10, 5, 5, 5e6, 3e6, 1.39e7, 0.5, 2};
      for (int k = 0; k < 11; ++k) r[10 + k] = v[k];
      break;
    }
    case 6: {
      const double v[] = {1e4, 2.0, 383, 1.4e11, 4.8, 0.5, 293};
      for (int k = 0; k < 7; ++k) r[10 + k] = v[k];
      break;
    }
    // Equations of state 0 and 7, both used by the population, come here and leave entries 10 to
    // 20 at zero.
    default:
      break;
  }
  switch (code) {
    case 2: {
      const double v[] = {300e6, 2e9, 0.8, 0.01, 1.0, 293, 1800, 1, 450, 0.9};
      for (int k = 0; k < 10; ++k) r[34 + k] = v[k];
      break;
    }
    case 3: {
      r[34] = 1, r[37] = 0.2, r[38] = 40, r[39] = 1, r[40] = 293, r[41] = 1800, r[42] = 0.5,
      r[43] = 0.2;
      break;
    }
    case 41: {
      const double v[] = {1.5e8, 1e4, 1e-4, 3e8, 0.5, 1e8, 5e8, 1, 0.003, 0.0002, 0.005, 0.0003};
      for (int k = 0; k < 12; ++k) r[34 + k] = v[k];
      break;
    }
    case 57: {
      const double v[] = {4e8, 36, 0.45, 0.01, 1.8, -2e7, 6.8e8, 1790, 1.67, 1.5, 293};
      for (int k = 0; k < 11; ++k) r[34 + k] = v[k];
      break;
    }
    case 20:
    case 200: {
      const double v[] = {0.93,   0.31,   0.007, 0.6,   0.64, 1.0,      0.2e9, 0.2,
                          2.79e9, 1.46e9, 1.0,   0.005, 1.0,  130.95e9, 1e9,   1e9};
      for (int k = 0; k < 16; ++k) r[34 + k] = v[k];
      break;
    }
    case 21: {
      const double v[] = {0.79, 1.6,   0.61,  0.007, 48e6, 4e6, 1.0,  0.01,   7.0,
                          16e6, 0.001, 0.8e9, 0.1,   0.04, 1.0, 85e9, -171e9, 208e9};
      for (int k = 0; k < 18; ++k) r[34 + k] = v[k];
      break;
    }
    case 27: {
      const double v[] = {1, 0, 0.5, 0.8, 1e7, 0.1, 1.0};
      for (int k = 0; k < 7; ++k) r[34 + k] = v[k];
      break;
    }
    case 34: {
      const double v[] = {1e10, 2e10, 1e8, 2e8,  0.01, 2,   0,    0, 1e3, 1e3,
                          1,    2,    0.1, 1e-5, 0.5,  0.2, -1e6, 1, 1};
      for (int k = 0; k < 19; ++k) r[34 + k] = v[k];
      break;
    }
    // Codes 1 and 8 add no constants of their own; they run on the ones set at the top.
    default:
      break;
  }
  // The damage constants start at entry 46, just past the twelve values of code 41 (34 to 45). The
  // block must stay limited to these four codes: the lists of codes 20, 200, 21 and 34 run past
  // entry 46 and would be overwritten.
  if (code == 2 || code == 3 || code == 41 || code == 57) {
    // Spreads two damage models over the four codes by the remainder modulo 3: codes 2 and 41
    // leave 2 and get model 1, codes 3 and 57 leave 0 and get model 2.
    r[46] = 1 + (static_cast<int>(r[30]) % 3 == 0 ? 1 : 0);
    r[48] = 0.05, r[49] = 3.44, r[50] = -2.12, r[51] = 0.002, r[52] = 0.61, r[53] = 1, r[54] = 293,
    r[55] = 1356, r[56] = 0.1;
    r[59] = 450, r[60] = 0.9;
  }
}

// A population over parts of every model and equation of state, in double;
// the float runs take it rounded.
struct Population {
  uint32_t n = 0;
  std::vector<double> props;
  // Vector quantities (pos, sd, so, rd, ro) hold four doubles per particle and scalars one. The
  // history is stored slot by slot, so slot k of particle i is at k * n + i.
  std::vector<double> pos, rho, sd, so, e, p, c, rd, ro, hist, light;
  std::vector<uint32_t> status, part;
  // One hardening curve with number 1 and three points, given below as pairs of abscissa and
  // ordinate. Code 3 refers to it through entry 34 of its part record.
  std::vector<int32_t> curve_ints{0, 1, 3, 0, 0, 0, 0, 0, 0, 0};
  std::vector<double> curve_values{0, 3e8, 0.1, 5e8, 1, 7e8};
};

// Deals the particles round the part kinds and draws their states from a fixed seed, so equal
// arguments give equal populations within a build. The smooth variant keeps to gentler models and
// states for the float against double comparison; the other one also covers flagged particles and
// both signs of volume change.
Population population(uint32_t n, bool smooth) {
  struct PartKind {
    int code, eos;
  };
  const std::vector<PartKind> all{{2, 1},   {2, 0},  {2, 6},  {3, 0},  {41, 3}, {57, 2}, {20, 7},
                                  {200, 0}, {21, 7}, {27, 7}, {34, 7}, {1, 5},  {8, 4},  {1, 6}};
  const std::vector<PartKind> gentle{{2, 1}, {1, 3}, {8, 0}, {1, 6}, {57, 2}};
  const std::vector<PartKind>& kinds = smooth ? gentle : all;
  Population s;
  s.n = n;
  s.props.assign(61 * kinds.size(), 0.0);
  for (size_t k = 0; k < kinds.size(); ++k)
    fill_part(&s.props[61 * k], kinds[k].code, kinds[k].eos);
  if (smooth) s.props[61 * 0 + 46] = 0;  // no damage in the precision table
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  s.hist.assign(static_cast<size_t>(kSlots) * n, 0.0);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t k = i % kinds.size();
    // Part numbers count from 1 while records count from 0: particle 0 has part 1, whose record
    // starts at props[0].
    s.part.push_back(k + 1);
    // In the rough population particles 5, 22, 39 and so on get status 1, and 7, 30, 53 and so on
    // status 2, so the comparison also covers flagged particles. Where both conditions hold,
    // status 1 wins.
    s.status.push_back(smooth ? 0u : (i % 17 == 5 ? 1u : (i % 23 == 7 ? 2u : 0u)));
    // The smooth case is compressed by 0 to 4 percent and never expanded; the rough case spans 5
    // percent either way.
    const double mu = smooth ? 0.02 * (1 + u(gen)) : 0.05 * u(gen);
    s.pos.insert(s.pos.end(), {u(gen), u(gen), u(gen), 0.001});
    s.rho.push_back(7850 * (1 + mu));
    s.e.push_back(smooth ? 1e4 * (1.5 + u(gen)) : 2e5 * (1 + u(gen)));
    s.p.push_back(1e8 * u(gen));
    s.c.push_back(4000);
    s.light.push_back(i % 2 == 0 ? 0.0 : 1e15);
    const double a = 1.5e8 * u(gen), b = 1e8 * u(gen);
    // The third component is minus the sum of the other two, so the starting stress has no trace,
    // as a deviator must.
    s.sd.insert(s.sd.end(), {a, b, -a - b, 0});
    s.so.insert(s.so.end(), {5e7 * u(gen), 5e7 * u(gen), 5e7 * u(gen), 0});
    // With the step of 1e-6 used here, a rate of 5e3 is a strain of 0.005, an elastic stress 2G·ε
    // of 2 * 80e9 * 0.005 = 8e8. That exceeds yield stresses such as 3e8, so part of the
    // population flows plastically.
    const double r = smooth ? 2e3 : 5e3;
    const double x = r * u(gen), y = r * u(gen), z = r * u(gen);
    // The fourth component carries the mean of the three normal rates, which has to match them if
    // they change.
    s.rd.insert(s.rd.end(), {x, y, z, (x + y + z) / 3});
    s.ro.insert(s.ro.end(), {r * u(gen), r * u(gen), r * u(gen), 0});
    auto h = [&](int slot) -> double& { return s.hist[static_cast<size_t>(slot) * n + i]; };
    h(1) = smooth ? 0 : 0.05 * (1 + u(gen));
    h(2) = smooth ? 0 : 0.3 * (1 + u(gen));
    h(3) = 293 + (smooth ? 0 : 200 * (1 + u(gen)));
    h(4) = smooth ? 0 : 1e3 * (1 + u(gen));
    h(6) = 1356;
    // Slot 8 is the current yield stress; 3e8 equals the curve's ordinate at zero plastic strain.
    h(8) = 3e8;
  }
  return s;
}

// Rounds to float, or copies unchanged for double, which is why double results may be compared
// directly with the population's vectors.
template <class Real>
std::vector<Real> narrow(const std::vector<double>& v) {
  return std::vector<Real>(v.begin(), v.end());
}

template <class Real>
std::vector<Vec4<Real>> narrow4(const std::vector<double>& v) {
  std::vector<Vec4<Real>> out(v.size() / 4);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = Vec4<Real>{Real(v[4 * i]), Real(v[4 * i + 1]), Real(v[4 * i + 2]), Real(v[4 * i + 3])};
  return out;
}

// Everything the kernel writes, as bytes and as doubles.
template <class Real>
struct Result {
  std::vector<Real> rho, p, c, hist;
  std::vector<Vec4<Real>> sd, so;
  std::vector<uint32_t> status;

  // Joins the raw memory of all outputs. Comparing bytes is stricter than comparing values: 0.0
  // and -0.0 differ, while two NaNs with the same bits match, so a NaN cannot fail an otherwise
  // identical run.
  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> out;
    auto add = [&](const auto& v) {
      const auto* b = reinterpret_cast<const unsigned char*>(v.data());
      out.insert(out.end(), b, b + v.size() * sizeof(v[0]));
    };
    add(rho), add(p), add(c), add(hist), add(sd), add(so), add(status);
    return out;
  }
};

template <class Real>
Block<Real> block() {
  // These limits and the state slot must equal those by_launch puts into the parameter block;
  // otherwise the two routes would compute different things.
  return Block<Real>{kStateSlot, Real(0.4), Real(2.5)};
}

// The body in a plain loop.
template <class Real, int Dim>
Result<Real> by_body(const Population& s, double dt) {
  // The result starts as the rounded input and is updated in place through the pointers below, so
  // its vectors must not be resized before the loop ends.
  Result<Real> r{narrow<Real>(s.rho), narrow<Real>(s.p),   narrow<Real>(s.c), narrow<Real>(s.hist),
                 narrow4<Real>(s.sd), narrow4<Real>(s.so), s.status};
  const auto pos = narrow4<Real>(s.pos), rd = narrow4<Real>(s.rd), ro = narrow4<Real>(s.ro);
  const auto e = narrow<Real>(s.e), light = narrow<Real>(s.light), props = narrow<Real>(s.props);
  const MaterialArrays<Real> a{
      pos.data(),    r.rho.data(),  r.sd.data(),         r.so.data(),
      e.data(),      r.p.data(),    r.c.data(),          rd.data(),
      ro.data(),     r.hist.data(), light.data(),        r.status.data(),
      s.part.data(), props.data(),  s.curve_ints.data(), s.curve_values.data()};
  for (uint32_t i = 0; i < s.n; ++i)
    vesk::solid::solid_material_body<Dim>(i, a, Real(dt), Real(dt), Real(1e-5), s.n, 0,
                                          block<Real>());
  return r;
}

// The launched kernel on the host device.
template <class Real>
Result<Real> by_launch(const Population& s, double dt, int dimension) {
  SPHParamsBlock<Real> params{};
  params.state_slot = kStateSlot;
  params.density_ratio_min = Real(0.4);
  params.density_ratio_max = Real(2.5);
  params.history_count = kSlots;
  // The parameters have to be set before the launch that relies on them.
  MaterialTwin<Real>::params(params, nullptr);
  // The velocities are filled from the positions; the plain loop has no velocity array at all.
  DeviceArray<Vec4<Real>> pos(narrow4<Real>(s.pos)), vel(narrow4<Real>(s.pos));
  DeviceArray<Real> rho(narrow<Real>(s.rho)), e(narrow<Real>(s.e)), p(narrow<Real>(s.p)),
      c(narrow<Real>(s.c)), hist(narrow<Real>(s.hist)), light(narrow<Real>(s.light)),
      props(narrow<Real>(s.props));
  DeviceArray<Vec4<Real>> sd(narrow4<Real>(s.sd)), so(narrow4<Real>(s.so)), rd(narrow4<Real>(s.rd)),
      ro(narrow4<Real>(s.ro));
  DeviceArray<uint32_t> status(s.status), part(s.part);
  DeviceArray<int32_t> ci(s.curve_ints);
  // Curve values stay double in both precisions, as they do in by_body.
  DeviceArray<double> cv(s.curve_values);
  MaterialTwin<Real>::material(pos.get(), vel.get(), rho.get(), sd.get(), so.get(), e.get(),
                               p.get(), c.get(), rd.get(), ro.get(), hist.get(), light.get(),
                               Real(dt), Real(dt), Real(1e-5), status.get(), part.get(),
                               props.get(), s.n, ci.get(), cv.get(), 0, dimension, nullptr);
  // Waits for the launch to finish, so that the reads below see final values.
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  return Result<Real>{rho.read(), p.read(),  c.read(),     hist.read(),
                      sd.read(),  so.read(), status.read()};
}

template <class Real>
void launch_equals_body() {
  const Population s = population(1000, false);
  for (int dim : {2, 3}) {
    const Result<Real> launched = by_launch<Real>(s, 1e-6, dim);
    // The body takes its dimension as a template argument, the kernel as a run-time one, hence the
    // choice here.
    const Result<Real> body = dim == 2 ? by_body<Real, 2>(s, 1e-6) : by_body<Real, 3>(s, 1e-6);
    EXPECT_TRUE(launched.bytes() == body.bytes()) << dim;
    // Something happened: pressures changed, some particle yielded.
    EXPECT_NE(launched.p, narrow<Real>(s.p));
    EXPECT_NE(launched.hist, narrow<Real>(s.hist));
  }
  // Covers the launches of both dimensions: none of them may have recorded a bad sound speed.
  EXPECT_EQ(kernelSPHMaterialFault(), 0xFFFFFFFFu);
}

TEST_F(VeskSolidLaunch, LaunchedKernelEqualsTheBodyInAPlainLoop) {
  launch_equals_body<float>();
  launch_equals_body<double>();
}

TEST_F(VeskSolidLaunch, OneAndEightThreadsGiveTheSameBits) {
  const Population s = population(5000, false);
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const auto one_f = by_launch<float>(s, 1e-6, 3).bytes();
  const auto one_d = by_launch<double>(s, 1e-6, 3).bytes();
  omp_set_num_threads(8);
  const auto eight_f = by_launch<float>(s, 1e-6, 3).bytes();
  const auto eight_d = by_launch<double>(s, 1e-6, 3).bytes();
  // Restores the thread count before the checks, so later tests run with the setting they would
  // have had.
  omp_set_num_threads(threads);
  EXPECT_TRUE(one_f == eight_f);
  EXPECT_TRUE(one_d == eight_d);
}

// Float and double runs of well-conditioned states agree to float precision
// (relative to each quantity's scale).
TEST_F(VeskSolidLaunch, FloatAndDoubleAgreeToFloatPrecision) {
  const Population s = population(500, true);
  const Result<float> f = by_launch<float>(s, 1e-6, 3);
  const Result<double> d = by_launch<double>(s, 1e-6, 3);
  double p_scale = 0, s_scale = 0;
  for (uint32_t i = 0; i < s.n; ++i) {
    // Pressure and stress can pass through zero, where a relative error means nothing, so their
    // differences are measured against the largest value of the double run. Sound speed and
    // density stay away from zero and are compared relatively.
    p_scale = std::fmax(p_scale, std::fabs(d.p[i]));
    s_scale = std::fmax(s_scale, std::fabs(d.sd[i].x));
  }
  for (uint32_t i = 0; i < s.n; ++i) {
    EXPECT_LT(std::fabs(f.p[i] - d.p[i]) / p_scale, 1e-5) << i;
    EXPECT_LT(rel(f.c[i], d.c[i]), 1e-5) << i;
    EXPECT_LT(rel(f.rho[i], d.rho[i]), 1e-6) << i;
    EXPECT_LT(std::fabs(f.sd[i].x - d.sd[i].x) / s_scale, 1e-5) << i;
    EXPECT_LT(std::fabs(f.so[i].y - d.so[i].y) / s_scale, 1e-5) << i;
    EXPECT_LT(std::fabs(f.hist[i] - d.hist[i]) / s_scale, 1e-5) << i;  // slot 0
  }
}

// The plane instance drops the out-of-plane shear; dimension 1 launches
// nothing.
TEST_F(VeskSolidLaunch, PlaneInstanceAndDimensionOne) {
  Population s = population(64, false);
  // With no flagged particles, the zero shear must come from the plane instance itself. Stress and
  // rates both start with random out-of-plane parts, so the zeros are not inherited.
  for (auto& st : s.status) st = 0;
  const Result<double> plane = by_launch<double>(s, 1e-6, 2);
  for (uint32_t i = 0; i < s.n; ++i) {
    EXPECT_EQ(plane.so[i].y, 0.0);
    EXPECT_EQ(plane.so[i].z, 0.0);
  }
  const Result<double> line = by_launch<double>(s, 1e-6, 1);
  EXPECT_EQ(line.p, s.p);
  EXPECT_EQ(line.hist, s.hist);
}

// A sound speed that comes out not a number (a negative bulk modulus) is
// recorded by the lowest particle index, and reading clears the record.
TEST_F(VeskSolidLaunch, BadSoundSpeedIsReportedByParticle) {
  Population s = population(300, true);
  // The smooth population has five parts. A sixth record is appended for part number 6, and its
  // bulk modulus is made negative only after fill_part, which would otherwise set it to 160e9.
  s.props.resize(61 * 6, 0.0);
  fill_part(&s.props[61 * 5], 1, 0);
  s.props[61 * 5 + 1] = -1e9;
  // The higher index is 211 and the lower 97, so the expected 97 shows that the lowest is kept,
  // not merely some faulty particle.
  s.part[211] = 6;
  s.part[97] = 6;
  (void)kernelSPHMaterialFault();
  const Result<float> r = by_launch<float>(s, 1e-6, 3);
  EXPECT_TRUE(std::isnan(r.c[97]));
  EXPECT_EQ(kernelSPHMaterialFault(), 97u);
  EXPECT_EQ(kernelSPHMaterialFault(), 0xFFFFFFFFu);
}

// The step's check after its wait names the SPH part and the particle of a
// bad sound speed and stops the run with exit code 1; without a fault it
// returns.
TEST_F(VeskSolidLaunch, BadSoundSpeedStopsTheRunNamingPartAndParticle) {
  // This style runs the test afresh in a new process instead of continuing in a forked copy, which
  // matters in a program with OpenMP threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Population s = population(40, true);
  s.props.resize(61 * 6, 0.0);
  fill_part(&s.props[61 * 5], 1, 0);
  s.props[61 * 5 + 1] = -1e9;
  std::vector<float> records(61 * 6, 0.0f);
  // Entry 58 holds the part number shown to the user: part 6 is record 5 and so reads 106.
  for (int k = 0; k < 6; ++k) records[61 * k + 58] = float(101 + k);
  DeviceArray<uint32_t> part(s.part);
  DeviceArray<float> c(std::vector<float>(s.n, 4000.0f));
  (void)kernelSPHMaterialFault();
  sph_material_fault_check_(false, part.get(), c.get(), records);  // no fault: returns
  s.part[13] = 6;
  // The launch sits inside the statement so that the fault is recorded in the process that is to
  // exit. Standard output is redirected to standard error because the pattern is matched against
  // the latter. Index 13 is reported as particle 14, counted from 1, and the pattern accepts a NaN
  // printed with or without a sign.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        const Result<float> r = by_launch<float>(s, 1e-6, 3);
        DeviceArray<uint32_t> parts(s.part);
        DeviceArray<float> speeds(r.c);
        sph_material_fault_check_(false, parts.get(), speeds.get(), records);
      },
      testing::ExitedWithCode(1), "SPH part 106 gave particle 14 the sound speed -?nan");
}

}  // namespace
