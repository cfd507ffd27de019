// The fluid module's Balsara switch and Wendland gradients against closed
// forms: a uniform field gives switch 0, pure compression a switch near 1,
// pure rotation near 0, a lone particle 0; linear velocity and density
// fields give their constant gradients inside a lattice; a neighbour at
// q = 2 adds nothing; inactive particles are not written; the same bits at
// 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "vesk.h"
#include "vesk/sorted_set.h"

namespace {

using vesk_test::SortedSet;
using vesk_test::Vec4;
using Field = std::function<std::array<double, 4>(const std::array<double, 3>&)>;  // v, rho

class FieldDerivatives : public GpuLaunchFixture {};

struct Derivatives {
  std::vector<float> switches;
  std::array<std::vector<float3>, 4> gradients;  // vx, vy, vz, rho
};

// Both launchers over a sorted set (after the hash launcher has copied the
// grid block); outputs at the sorted place, 7 where nothing was written.
Derivatives derivatives(const SortedSet<float>& s) {
  kernelSPHCalculateHash(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s.params, 0, 0, 3, 0,
                         nullptr);
  const uint32_t n = s.n();
  DeviceArray<Vec4<float>> x(s.x), v(s.v);
  DeviceArray<float> rho(s.rho), c(s.c), out(std::vector<float>(n, 7.f));
  DeviceArray<uint32_t> st(s.status), cs(s.start), ce(s.end);
  const std::vector<float3> sevens(n, float3{7, 7, 7});
  DeviceArray<float3> gx(sevens), gy(sevens), gz(sevens), gr(sevens);
  kernelSPHBalsara(st.get(), x.get(), v.get(), rho.get(), c.get(), out.get(), nullptr, nullptr,
                   cs.get(), ce.get(), nullptr, 0.f, 3, n, 0);
  kernelSPHGradient(st.get(), x.get(), v.get(), rho.get(), gx.get(), gy.get(), gz.get(), gr.get(),
                    cs.get(), ce.get(), 3, n, 0);
  EXPECT_FALSE(getPendingTermination());
  return {out.read(), {gx.read(), gy.read(), gz.read(), gr.read()}};
}

// A grid of cells of edge 0.3 (twice the largest h) from the origin.
SPHParams cells(uint32_t count) {
  const double origin[3] = {0, 0, 0}, size[3] = {0.3, 0.3, 0.3};
  const uint32_t counts[3] = {count, count, count};
  return vesk_test::grid<float>(origin, size, counts, count * count * count);
}

// Particles at `at` with smoothing length h and volume 0.001 (the lattice
// cell: mass rho dx^3), their fields from `field`, states from `states` (all active when
// empty).
SortedSet<float> set_of(const std::vector<std::array<double, 3>>& at, const Field& field,
                        double sound = 1e-3, std::vector<uint32_t> states = {}, double h = 0.13) {
  std::vector<Vec4<float>> x, v;
  std::vector<float> rho, c;
  for (const auto& p : at) {
    const auto f = field(p);
    x.push_back(vesk_test::vec4<float>(p[0], p[1], p[2], h));
    v.push_back(vesk_test::vec4<float>(f[0], f[1], f[2], 1e-3 * f[3]));
    rho.push_back(static_cast<float>(f[3]));
    c.push_back(static_cast<float>(sound));
  }
  if (states.empty()) states.assign(at.size(), 0u);
  return vesk_test::sort_into_cells(cells(4), x, v, rho, c, states);
}

// A lattice of 10^3 particles of spacing 0.1 from 0.05; `interior` lists
// the unsorted indices at least three layers from the surface.
std::vector<std::array<double, 3>> lattice(std::vector<uint32_t>* interior = nullptr) {
  std::vector<std::array<double, 3>> at;
  for (int k = 0; k < 10; ++k)
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) {
        if (interior != nullptr && i >= 3 && i < 7 && j >= 3 && j < 7 && k >= 3 && k < 7)
          interior->push_back(static_cast<uint32_t>(at.size()));
        at.push_back({0.05 + 0.1 * i, 0.05 + 0.1 * j, 0.05 + 0.1 * k});
      }
  return at;
}

TEST_F(FieldDerivatives, BalsaraSwitchTable) {
  struct Case {
    const char* name;
    Field field;
    double low, high;
  };
  const std::vector<Case> cases = {
      {"uniform",
       [](const auto&) {
         return std::array<double, 4>{2, -1, 3, 1000};
       },
       0, 0},
      {"compression",
       [](const auto& x) {
         return std::array<double, 4>{-2 * x[0], -2 * x[1], -2 * x[2], 1000};
       },
       0.99, 1},
      {"rotation",
       [](const auto& x) {
         return std::array<double, 4>{-3 * (x[1] - 0.5), 3 * (x[0] - 0.5), 0, 1000};
       },
       0, 0.01},
  };
  std::vector<uint32_t> interior;
  const auto at = lattice(&interior);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SortedSet<float> s = set_of(at, c.field);
    const Derivatives d = derivatives(s);
    for (uint32_t k : interior) {
      const float f = d.switches[s.place(k)];
      EXPECT_GE(f, c.low) << k;
      EXPECT_LE(f, c.high) << k;
    }
  }
}

TEST_F(FieldDerivatives, LinearFieldsGiveTheirConstantGradients) {
  const double a[4][3] = {{1, 2, -0.5}, {-3, 0.5, 1}, {0, 0, 2}, {40, -20, 10}};
  const Field field = [&](const std::array<double, 3>& x) {
    std::array<double, 4> f{};
    for (int k = 0; k < 4; ++k) f[k] = a[k][0] * x[0] + a[k][1] * x[1] + a[k][2] * x[2];
    f[3] += 1000;
    return f;
  };
  // At h = 1.5 dx the lattice's first moment of the kernel gradient is the
  // identity within 0.1 % (2 % at 1.3 dx).
  std::vector<uint32_t> interior;
  const SortedSet<float> s = set_of(lattice(&interior), field, 1e-3, {}, 0.15);
  const Derivatives d = derivatives(s);
  for (uint32_t k : interior) {
    for (int f = 0; f < 4; ++f) {
      const float3 g = d.gradients[f][s.place(k)];
      const double norm = std::sqrt(a[f][0] * a[f][0] + a[f][1] * a[f][1] + a[f][2] * a[f][2]);
      EXPECT_NEAR(g.x, a[f][0], 0.02 * norm) << k << " field " << f;
      EXPECT_NEAR(g.y, a[f][1], 0.02 * norm) << k << " field " << f;
      EXPECT_NEAR(g.z, a[f][2], 0.02 * norm) << k << " field " << f;
    }
  }
}

// Two particles 2 h apart do not see each other (and 0.99 * 2 h apart they
// do); a lone particle gets switch 0 and no gradient; an inactive particle
// is not written and does not count as a neighbour only with state 1.
TEST_F(FieldDerivatives, PairAndStateTable) {
  const Field field = [](const std::array<double, 3>& x) {
    return std::array<double, 4>{-5 * x[0], 0, 0, 1000 + 100 * x[0]};
  };
  struct Case {
    const char* name;
    double gap;
    std::vector<uint32_t> states;
    bool coupled;  // particle 0 sees particle 1
    bool written;  // particle 0 gets outputs
  };
  // h = 0.125: the gap 0.25 is 2 h exactly in binary.
  const std::vector<Case> cases = {
      {"at q = 2", 0.25, {0, 0}, false, true},
      {"inside", 0.99 * 0.25, {0, 0}, true, true},
      {"lone", 1.0, {0, 0}, false, true},
      {"eroded neighbour", 0.2, {0, 1}, false, true},
      {"inactive neighbour", 0.2, {0, 2}, true, true},
      {"inactive centre", 0.2, {3, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SortedSet<float> s =
        set_of({{0.375, 0.375, 0.375}, {0.375 + c.gap, 0.375, 0.375}}, field, 1.0, c.states, 0.125);
    const Derivatives d = derivatives(s);
    const uint32_t p = s.place(0);
    const float f = d.switches[p];
    const float3 g = d.gradients[3][p];
    if (!c.written) {
      EXPECT_EQ(f, 7.f);
      EXPECT_EQ(g.x, 7.f);
    } else if (c.coupled) {
      EXPECT_GT(f, 0.f);
      EXPECT_GT(g.x, 0.f);  // the density rises along x
      EXPECT_EQ(g.y, 0.f);
    } else {
      EXPECT_EQ(f, 0.f);
      EXPECT_EQ(g.x, 0.f);
      EXPECT_EQ(g.y, 0.f);
      EXPECT_EQ(g.z, 0.f);
    }
  }
}

TEST_F(FieldDerivatives, SameBitsAtOneAndEightThreads) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::array<double, 3>> at(4000);
  std::vector<uint32_t> states(at.size());
  for (std::size_t k = 0; k < at.size(); ++k) {
    at[k] = {u(gen), u(gen), u(gen)};
    states[k] = gen() % 5 == 0 ? static_cast<uint32_t>(gen() % 3) : 0u;
  }
  const Field field = [&](const std::array<double, 3>&) {
    return std::array<double, 4>{u(gen), u(gen), u(gen), 900 + 200 * u(gen)};
  };
  const SortedSet<float> s = set_of(at, field, 10.0, states);
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const Derivatives one = derivatives(s);
  omp_set_num_threads(8);
  const Derivatives eight = derivatives(s);
  omp_set_num_threads(threads);
  EXPECT_EQ(std::memcmp(one.switches.data(), eight.switches.data(), one.switches.size() * 4), 0);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(std::memcmp(one.gradients[k].data(), eight.gradients[k].data(),
                          one.gradients[k].size() * sizeof(float3)),
              0)
        << k;
}

}  // namespace
