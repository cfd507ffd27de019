// The water-entry module against known answers: the matrix kernels (the
// inverse of singular, negative and identity matrices, the eigenvalue
// fallback), the Wendland renormalisation on a lattice, the viscous pair
// terms, held particles, the damping weights, the plane y velocity, the
// speed limit, the mirrored ghosts and the time step of a compressed
// particle; and a still water column between penalty walls, driven in the
// module's order, whose pressure becomes rho0 g d, in 3-D and 2-D; the same
// bits at 1 and 8 threads of the column and of every launcher.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/launch_fixture.h"
#include "same_bits.h"
#include "vesk.h"

namespace {

class WaterEntry : public GpuLaunchFixture {};

constexpr double kPi = 3.14159265358979323846;

// Matrices of the inverse and eigenvalue kernels, one per row.
struct Matrix {
  float3 d, o;
};

std::vector<Matrix> run_inverse(const std::vector<Matrix>& in, int dimension) {
  std::vector<float3> d, o;
  for (const Matrix& m : in) d.push_back(m.d), o.push_back(m.o);
  DeviceArray<float3> dd(d), od(o);
  kernelSPHWELInverseSymmetricMatrix(dd.get(), od.get(), dimension, static_cast<int>(in.size()));
  std::vector<Matrix> out;
  const auto rd = dd.read(), ro = od.read();
  for (std::size_t i = 0; i < in.size(); ++i) out.push_back({rd[i], ro[i]});
  return out;
}

void expect_matrix(const Matrix& m, const Matrix& want, const char* name, float tol = 0.0f) {
  EXPECT_NEAR(m.d.x, want.d.x, tol) << name;
  EXPECT_NEAR(m.d.y, want.d.y, tol) << name;
  EXPECT_NEAR(m.d.z, want.d.z, tol) << name;
  EXPECT_NEAR(m.o.x, want.o.x, tol) << name;
  EXPECT_NEAR(m.o.y, want.o.y, tol) << name;
  EXPECT_NEAR(m.o.z, want.o.z, tol) << name;
}

TEST_F(WaterEntry, InverseTable) {
  const Matrix identity{{1, 1, 1}, {0, 0, 0}};
  struct Case {
    const char* name;
    int dimension;
    Matrix in, out;
    float tol;
  };
  const std::vector<Case> cases{
      {"identity to itself", 3, identity, identity, 0.0f},
      {"det < 0: identity", 3, {{-1, 2, 3}, {0, 0, 0}}, identity, 0.0f},
      {"singular (no neighbours): identity, not a number",
       3,
       {{0, 0, 0}, {0, 0, 0}},
       identity,
       0.0f},
      {"diagonal", 3, {{0.5f, 0.8f, 1}, {0, 0, 0}}, {{2, 1.25f, 1}, {0, 0, 0}}, 1e-6f},
      {"symmetric with xy",
       3,
       {{1, 1, 1}, {0.5f, 0, 0}},
       {{4.0f / 3, 4.0f / 3, 1}, {-2.0f / 3, 0, 0}},
       1e-6f},
      {"1/det below 0.05 M^4 (large entries): identity", 3, {{2, 4, 5}, {0, 0, 0}}, identity, 0.0f},
      {"plane, det <= 1e-15: (1, 0, 1)", 2, {{0, 1, 0}, {0, 0, 0}}, {{1, 0, 1}, {0, 0, 0}}, 0.0f},
      {"plane inverse",
       2,
       {{2, 1, 2}, {0, 0, 1}},
       {{2.0f / 3, 0, 2.0f / 3}, {0, 0, -1.0f / 3}},
       1e-6f},
  };
  for (const Case& c : cases) {
    const Matrix got = run_inverse({c.in}, c.dimension)[0];
    expect_matrix(got, c.out, c.name, c.tol);
  }
  // A matrix times its inverse is the identity.
  const Matrix a{{1.2f, 0.9f, 1.1f}, {0.1f, 0.05f, 0.2f}};
  const Matrix b = run_inverse({a}, 3)[0];
  const float m[3][3] = {{a.d.x, a.o.x, a.o.z}, {a.o.x, a.d.y, a.o.y}, {a.o.z, a.o.y, a.d.z}};
  const float n[3][3] = {{b.d.x, b.o.x, b.o.z}, {b.o.x, b.d.y, b.o.y}, {b.o.z, b.o.y, b.d.z}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += m[r][k] * n[k][c];
      EXPECT_NEAR(s, r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
    }
}

TEST_F(WaterEntry, EigenvalueTable) {
  struct Case {
    const char* name;
    Matrix in;
    float lambda;
    bool reset;
  };
  const std::vector<Case> cases{
      {"diagonal", {{2, 3, 0.5f}, {0, 0, 0}}, 0.5f, false},
      {"smallest 0.05: identity and 1", {{0.05f, 1, 1}, {0, 0, 0}}, 1.0f, true},
      {"coupled: 1 +- 0.5", {{1, 1, 2}, {0.5f, 0, 0}}, 0.5f, false},
      {"equal roots", {{0.7f, 0.7f, 0.7f}, {0, 0, 0}}, 0.7f, false},
  };
  for (const Case& c : cases) {
    DeviceArray<float3> d(std::vector<float3>{c.in.d, c.in.d}),
        o(std::vector<float3>{c.in.o, c.in.o});
    DeviceArray<float> out(std::vector<float>(2, -1.0f));
    const DeviceArray<uint32_t> index(std::vector<uint32_t>{1, 0});
    kernelSPHWELEigenSymmetricMatrix(d.get(), o.get(), out.get(), index.get(), 2);
    EXPECT_NEAR(out.read()[1], c.lambda, 1e-5f) << c.name;
    const Matrix got{d.read()[0], o.read()[0]};
    expect_matrix(got, c.reset ? Matrix{{1, 1, 1}, {0, 0, 0}} : c.in, c.name);
  }
}

// Host copies of a particle set in particle order.
struct Particles {
  std::vector<float4> x, v;
  std::vector<float> rho, p, c, e;
  std::vector<uint32_t> state, parts;
  std::vector<int> ghost;
  uint32_t n() const { return static_cast<uint32_t>(x.size()); }
  void add(float4 at, float4 vel, float density, float pressure = 0, uint32_t s = 0) {
    x.push_back(at), v.push_back(vel), rho.push_back(density), p.push_back(pressure);
    c.push_back(10.0f), e.push_back(0.0f), state.push_back(s), parts.push_back(1);
    ghost.push_back(0);
  }
};

// The block of a grid over [lo, hi) per axis with cells of `size`.
SPHWELParams block(const float lo[3], const float hi[3], float size) {
  SPHWELParams p{};
  const float o[3] = {lo[0] - size, lo[1] - size, lo[2] - size};
  p.grid_origin_x = o[0], p.grid_origin_y = o[1], p.grid_origin_z = o[2];
  p.cell_size_x = p.cell_size_y = p.cell_size_z = size;
  p.cell_count_x = static_cast<uint32_t>(std::ceil((hi[0] - o[0]) / size)) + 1;
  p.cell_count_y = static_cast<uint32_t>(std::ceil((hi[1] - o[1]) / size)) + 1;
  p.cell_count_z = static_cast<uint32_t>(std::ceil((hi[2] - o[2]) / size)) + 1;
  p.plane_x_min = lo[0], p.plane_x_max = hi[0];
  p.plane_y_min = lo[1], p.plane_y_max = hi[1];
  p.plane_z_min = lo[2];
  p.damping_length = 1.0f;
  return p;
}

uint32_t cells(const SPHWELParams& p) {
  return p.cell_count_x * p.cell_count_y * p.cell_count_z;
}

// The module's arrays of one run on the device, driven in the module's
// order: hash, sort, reorder, step 1, matrix, inverse, eigenvalue, density
// gradient, momentum, step 2.
struct Module {
  uint32_t n, cell_count;
  SPHWELParams params;
  int dimension;
  DeviceArray<float4> x, v, v0, force, external, sx, sv, extra;
  DeviceArray<float> rho, rho0, e, e0, p, c, drho, de, dt_out, inc, sr, sp, sc, se, lambda;
  DeviceArray<uint32_t> state, parts, keys, index, start, end, ss, sparts;
  DeviceArray<int> ghost;
  DeviceArray<float3> diag, off, grad;
  DeviceArray<float> table;
  CachedAllocator allocator;
  float dt_previous = 0.0f;

  Module(const Particles& s, const SPHWELParams& block, int dim, const std::vector<float>& rows,
         const std::vector<float4>& ext)
      : n(s.n()),
        cell_count(cells(block)),
        params(block),
        dimension(dim),
        x(s.x),
        v(s.v),
        v0(s.v),
        force(std::vector<float4>(n)),
        external(ext),
        sx(n),
        sv(n),
        extra(std::vector<float4>(n)),
        rho(s.rho),
        rho0(s.rho),
        e(s.e),
        e0(s.e),
        p(s.p),
        c(s.c),
        drho(std::vector<float>(n)),
        de(std::vector<float>(n)),
        dt_out(std::vector<float>(n)),
        inc(std::vector<float>(n)),
        sr(n),
        sp(n),
        sc(n),
        se(n),
        lambda(n),
        state(s.state),
        parts(s.parts),
        keys(n),
        index(n),
        start(cell_count),
        end(cell_count),
        ss(n),
        sparts(n),
        ghost(s.ghost),
        diag(n),
        off(n),
        grad(std::vector<float3>(n)),
        table(rows) {}

  void sums() {
    kernelSPHWELCalculateHash(keys.get(), index.get(), x.get(), static_cast<int>(n), params);
    kernelRadixSortKeyUint(keys.get(), index.get(), n, allocator, nullptr);
    kernelSPHWELReorderDataAndFindCellStart(
        start.get(), end.get(), sx.get(), sv.get(), sr.get(), sp.get(), sc.get(), se.get(),
        ss.get(), sparts.get(), keys.get(), index.get(), x.get(), v.get(), rho.get(), p.get(),
        c.get(), e.get(), state.get(), parts.get(), n, cell_count);
  }
  void interactions(float dt) {
    kernelSPHWELRenormalized(ss.get(), sx.get(), sv.get(), sr.get(), diag.get(), off.get(),
                             index.get(), start.get(), end.get(), dimension, n);
    kernelSPHWELInverseSymmetricMatrix(diag.get(), off.get(), dimension, static_cast<int>(n));
    kernelSPHWELEigenSymmetricMatrix(diag.get(), off.get(), lambda.get(), index.get(),
                                     static_cast<int>(n));
    kernelSPHWELDensityGradRenormalized(ss.get(), sx.get(), sv.get(), sr.get(), diag.get(),
                                        off.get(), grad.get(), nullptr, nullptr, start.get(),
                                        end.get(), dimension, n);
    kernelSPHWELMomentumRenormalized(ss.get(), sx.get(), sv.get(), sr.get(), sp.get(), nullptr,
                                     sc.get(), nullptr, nullptr, grad.get(), force.get(),
                                     drho.get(), de.get(), inc.get(), extra.get(), ghost.get(),
                                     index.get(), start.get(), end.get(), dt, dimension, n);
  }
  void step1(int axis = 0) {
    kernelSPHWELIntegration_step1(x.get(), v.get(), v0.get(), rho.get(), rho0.get(), e.get(),
                                  e0.get(), p.get(), c.get(), force.get(), drho.get(), de.get(),
                                  nullptr, ghost.get(), 0.0f, dt_previous, 0.0f, state.get(),
                                  parts.get(), table.get(), dimension, axis, n);
  }
  void step2(float dt, int axis = 0) {
    kernelSPHWELIntegration_step2(x.get(), v.get(), v0.get(), rho.get(), rho0.get(), e.get(),
                                  e0.get(), p.get(), nullptr, c.get(), force.get(), external.get(),
                                  drho.get(), de.get(), nullptr, ghost.get(), state.get(),
                                  parts.get(), table.get(), dt_out.get(), dt, dt_previous, 0.0f,
                                  dimension, axis, n);
    dt_previous = dt;
  }
  // One step of the module's order; returns the next step (smallest of the
  // particles' steps).
  float cycle(float dt) {
    sums();
    step1();
    interactions(dt);
    step2(dt);
    const std::vector<float> steps = dt_out.read();
    return *std::min_element(steps.begin(), steps.end());
  }
};

// A part table of two rows: rho0 1000, K, p_min, alpha, beta; the speed
// limit in row 1.
std::vector<float> part_table(float bulk, float limit = 1e10f) {
  std::vector<float> t(2 * 52, 0.0f);
  for (int r = 0; r < 2; ++r) {
    t[52 * r + 0] = 1000.0f;
    t[52 * r + 1] = bulk;
    t[52 * r + 3] = -1e10f;
    t[52 * r + 5] = 0.1f;
    t[52 * r + 6] = 0.0f;
  }
  t[8] = limit;
  return t;
}

// The Wendland gradient factor of the module's kernel, in double.
double wendland(double r, double h, int dimension) {
  const double q = r / h;
  if (q <= 0 || q > 2) return 0;
  const double c = dimension == 2 ? 35.0 / (32.0 * kPi * std::pow(h, 4))
                                  : 105.0 / (128.0 * kPi * std::pow(h, 5));
  return c * std::pow(q - 2, 3);
}

// A lattice of spacing dp in a cube (3-D) or square in the x-z plane (2-D).
Particles lattice(int dimension, int count, float dp, float h) {
  Particles s;
  const int ny = dimension == 2 ? 1 : count;
  for (int k = 0; k < count; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < count; ++i) {
        const float y = dimension == 2 ? 0.0f : (j + 0.5f) * dp;
        const float volume = dimension == 2 ? dp * dp : dp * dp * dp;
        s.add({(i + 0.5f) * dp, y, (k + 0.5f) * dp, h}, {0, 0, 0, 1000.0f * volume}, 1000.0f);
      }
  return s;
}

// -sum V x (x) grad W is the identity within 2e-2 away from the lattice's
// boundary (h 1.5 dp).
TEST_F(WaterEntry, LatticeMatrixIsTheIdentity) {
  for (int dimension : {2, 3}) {
    const int count = 10;
    const float dp = 0.01f, h = 1.5f * dp;
    const Particles s = lattice(dimension, count, dp, h);
    const float lo[3] = {0, 0, 0},
                hi[3] = {count * dp, dimension == 2 ? dp : count * dp, count * dp};
    Module run(s, block(lo, hi, 2 * h), dimension, part_table(1e5f), std::vector<float4>(s.n()));
    run.sums();
    run.interactions(1e-4f);  // matrix, then inverted in place: recompute it alone
    kernelSPHWELRenormalized(run.ss.get(), run.sx.get(), run.sv.get(), run.sr.get(), run.diag.get(),
                             run.off.get(), run.index.get(), run.start.get(), run.end.get(),
                             dimension, run.n);
    const auto d = run.diag.read(), o = run.off.read();
    const auto sorted = run.sx.read();
    int interior = 0;
    for (uint32_t i = 0; i < run.n; ++i) {
      const float4 q = sorted[i];
      const float margin = 2.5f * h;
      const bool inside = q.x > margin && q.x < hi[0] - margin && q.z > margin &&
                          q.z < hi[2] - margin &&
                          (dimension == 2 || (q.y > margin && q.y < hi[1] - margin));
      if (!inside) continue;
      ++interior;
      EXPECT_NEAR(d[i].x, 1.0f, 2e-2f) << dimension;
      EXPECT_NEAR(d[i].y, 1.0f, 2e-2f) << dimension;
      EXPECT_NEAR(d[i].z, 1.0f, 2e-2f) << dimension;
      EXPECT_NEAR(o[i].x, 0.0f, 2e-2f) << dimension;
      EXPECT_NEAR(o[i].y, 0.0f, 2e-2f) << dimension;
      EXPECT_NEAR(o[i].z, 0.0f, 2e-2f) << dimension;
    }
    EXPECT_GT(interior, 0) << dimension;
  }
}

// A lattice compressed uniformly along z (v = -rate z): the interior density
// rate is rho rate, the pressure-free force zero.
TEST_F(WaterEntry, UniformCompressionRate) {
  for (int dimension : {2, 3}) {
    const int count = 10;
    const float dp = 0.01f, h = 1.5f * dp, rate = 2.0f;
    Particles s = lattice(dimension, count, dp, h);
    for (std::size_t i = 0; i < s.x.size(); ++i) s.v[i].z = -rate * s.x[i].z;
    const float lo[3] = {0, 0, 0},
                hi[3] = {count * dp, dimension == 2 ? dp : count * dp, count * dp};
    Module run(s, block(lo, hi, 2 * h), dimension, part_table(1e5f), std::vector<float4>(s.n()));
    run.sums();
    run.interactions(1e-4f);
    const auto drho = run.drho.read();
    int interior = 0;
    for (uint32_t i = 0; i < run.n; ++i) {
      const float4 q = s.x[i];
      const float margin = 2.5f * h;
      if (!(q.x > margin && q.x < hi[0] - margin && q.z > margin && q.z < hi[2] - margin &&
            (dimension == 2 || (q.y > margin && q.y < hi[1] - margin))))
        continue;
      ++interior;
      EXPECT_NEAR(drho[i], 1000.0f * rate, 0.02f * 1000.0f * rate) << dimension << " " << i;
    }
    EXPECT_GT(interior, 0);
  }
}

// Two particles at rest pressure 0, approaching or receding along x: the
// force is -m rho_j Pi G with Pi = (beta mu^2 - alpha c mu) / rho for both;
// a held particle gets no sums but enters its partner's.
TEST_F(WaterEntry, PairViscosityAndHeldParticles) {
  const float h = 0.013f, r = 0.01f, m = 1e-3f;
  for (float u : {-1.0f, 1.0f}) {  // relative speed of particle 0 along x_0 - x_1 = -r
    for (uint32_t held : {0u, 2u}) {
      Particles s;
      s.add({0.05f, 0.05f, 0.05f, h}, {-u, 0, 0, m}, 1000.0f, 0.0f, held);
      s.add({0.05f + r, 0.05f, 0.05f, h}, {0, 0, 0, m}, 1000.0f);
      const float lo[3] = {0, 0, 0}, hi[3] = {0.1f, 0.1f, 0.1f};
      SPHWELParams p = block(lo, hi, 2 * h);
      p.viscosity_alpha = 1.0f, p.viscosity_beta = 0.5f;
      Module run(s, p, 3, part_table(1e5f), std::vector<float4>(2));
      std::vector<float4> sentinel(2, float4{7, 7, 7, 7});
      ASSERT_EQ(
          cudaMemcpy(run.force.get(), sentinel.data(), 2 * sizeof(float4), cudaMemcpyHostToDevice),
          cudaSuccess);
      run.sums();
      run.interactions(1e-4f);
      const auto f = run.force.read();
      // Pair terms of particle 1 (d = x_1 - x_0 = +r, v_10 = +u).
      const double mu = h * (r * u) / (r * r + 0.01 * h * h);
      const double pi = (0.5 * mu * mu - 1.0 * 10.0 * mu) / 1000.0;
      const double G = wendland(r, h, 3) * r * (m / 1000.0);
      EXPECT_NEAR(f[1].x, -m * 1000.0 * pi * G, 1e-6 * std::fabs(m * 1000.0 * pi * G))
          << u << " " << held;
      EXPECT_NE(f[1].x, 0.0f) << "viscous for either sign of the approach";
      if (held != 0) {
        EXPECT_EQ(f[0].x, 7.0f) << "a held particle gets no sums";
      } else {
        EXPECT_NEAR(f[0].x, -f[1].x, 1e-6 * std::fabs(f[1].x)) << u;
      }
    }
  }
}

// Step 1 with damping planes: inert for mode 0.5, w = 0 on a damping plane
// (velocity and density unchanged, energy still integrated), w = 1 from
// 20 L on; in the plane the y velocity is never changed.
TEST_F(WaterEntry, DampingWeightsAndThePlaneVelocity) {
  struct Case {
    const char* name;
    float mode, z;
    int dimension;
    float weight;  // expected w
  };
  const std::vector<Case> cases{
      {"mode 0.5 inert", 0.5f, 0.0f, 3, 1.0f},
      {"on a damping plane", 1.0f, 0.0f, 3, 0.0f},
      {"beyond 20 L", 1.0f, 0.3f, 3, 1.0f},
      {"half way into the layer", 1.0f, 0.1f, 3, 0.5f},
      {"plane: on the damping plane", 1.0f, 0.0f, 2, 0.0f},
  };
  for (const Case& c : cases) {
    Particles s;
    s.add({0.5f, 0.5f, c.z, 0.01f}, {1, 2, 3, 2.0f}, 1000.0f);
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    SPHWELParams p = block(lo, hi, 0.1f);
    p.plane_mode_x_min = p.plane_mode_x_max = p.plane_mode_y_min = p.plane_mode_y_max = 2.0f;
    p.plane_mode_z_min = c.mode;
    p.damping_length = 0.01f;  // layer 0.2 thick
    Module run(s, p, c.dimension, part_table(1e5f), std::vector<float4>(1));
    const std::vector<float4> force{{4, 4, 4, 0}};
    const std::vector<float> rates{10.0f};
    ASSERT_EQ(cudaMemcpy(run.force.get(), force.data(), sizeof(float4), cudaMemcpyHostToDevice),
              cudaSuccess);
    ASSERT_EQ(cudaMemcpy(run.drho.get(), rates.data(), sizeof(float), cudaMemcpyHostToDevice),
              cudaSuccess);
    ASSERT_EQ(cudaMemcpy(run.de.get(), rates.data(), sizeof(float), cudaMemcpyHostToDevice),
              cudaSuccess);
    run.sums();  // copies the block
    run.dt_previous = 0.1f;
    run.step1();
    const float4 v = run.v.read()[0];
    const float kick = c.weight * 0.5f * 0.1f * 4.0f / 2.0f;
    EXPECT_NEAR(v.x, 1.0f + kick, 1e-6f) << c.name;
    EXPECT_NEAR(v.y, c.dimension == 2 ? 2.0f : 2.0f + kick, 1e-6f) << c.name;
    EXPECT_NEAR(v.z, 3.0f + kick, 1e-6f) << c.name;
    EXPECT_NEAR(run.rho.read()[0], 1000.0f + c.weight * 0.5f, 1e-3f) << c.name;
    EXPECT_NEAR(run.e.read()[0], 0.5f, 1e-6f) << c.name << ": energy without the weight";
    // Step 2 in the plane keeps the y velocity at its start value too; a
    // mode 0.5 plane does not push the particle, which sits on it.
    run.step2(0.1f);
    if (c.dimension == 2) EXPECT_EQ(run.v.read()[0].y, 2.0f) << c.name;
    if (c.mode == 0.5f) EXPECT_EQ(run.force.read()[0].z, 4.0f) << c.name;
  }
}

// The speed limit of part row 1 removes a particle of any part; a compressed
// particle gets a shorter step than one at rest.
TEST_F(WaterEntry, SpeedLimitAndTimeStep) {
  Particles s;
  s.add({0.5f, 0.5f, 0.5f, 0.01f}, {5, 0, 0, 1}, 1000.0f);
  s.add({0.6f, 0.5f, 0.5f, 0.01f}, {5, 0, 0, 1}, 1000.0f);
  s.add({0.7f, 0.5f, 0.5f, 0.01f}, {1, 0, 0, 1}, 1000.0f);
  s.add({0.8f, 0.5f, 0.5f, 0.01f}, {0, 0, 0, 1}, 1000.0f);
  s.parts[1] = 2;
  const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  Module run(s, block(lo, hi, 0.1f), 3, part_table(1e5f, 4.0f), std::vector<float4>(4));
  const std::vector<float> rates{0, 0, 0, 1000.0f};  // particle 3 compressed: D = -1
  ASSERT_EQ(cudaMemcpy(run.drho.get(), rates.data(), 4 * sizeof(float), cudaMemcpyHostToDevice),
            cudaSuccess);
  run.sums();
  run.step2(1e-4f);
  const auto state = run.state.read();
  const auto steps = run.dt_out.read();
  EXPECT_EQ(state[0], 1u);
  EXPECT_EQ(state[1], 1u) << "part 2 under part 1's limit";
  EXPECT_EQ(state[2], 0u);
  EXPECT_EQ(steps[0], 1e15f);
  EXPECT_EQ(run.v.read()[1].x, 0.0f);
  const float c0 = 10.0f, at_rest = 0.3f * 0.01f / (c0 * 1.12f);
  EXPECT_NEAR(steps[2], at_rest, 1e-9f);
  const float d = 1000.0f / run.rho.read()[3];
  EXPECT_NEAR(steps[3], 0.3f * 0.01f / (c0 * 1.12f + 0.01f * d), 1e-9f);
  EXPECT_LT(steps[3], steps[2]);
}

// Ghosts copy their sources' values mirrored about the symmetry plane.
TEST_F(WaterEntry, MirroredGhosts) {
  Particles s;
  s.add({0.3f, 0.4f, 0.5f, 0.01f}, {1, 2, 3, 1}, 1001.0f, 5.0f);
  s.add({-0.3f, 0.4f, 0.5f, 0.01f}, {9, 9, 9, 1}, 999.0f, 0.0f);
  s.ghost[1] = 1;  // particle 1 mirrors particle 0 across x = 0
  const float lo[3] = {-1, 0, 0}, hi[3] = {1, 1, 1};
  Module run(s, block(lo, hi, 0.1f), 3, part_table(1e5f), std::vector<float4>(2));
  run.sums();
  run.step1(1);
  const auto v = run.v.read();
  EXPECT_EQ(v[1].x, -v[0].x);
  EXPECT_EQ(v[1].y, v[0].y);
  EXPECT_EQ(run.v0.read()[1].x, -1.0f);
  EXPECT_EQ(run.rho.read()[1], run.rho.read()[0]);
  EXPECT_EQ(run.p.read()[1], run.p.read()[0]);
  run.step2(1e-3f, 1);
  const auto x = run.x.read();
  EXPECT_EQ(x[1].x, -x[0].x);
  EXPECT_EQ(x[1].z, x[0].z);
  EXPECT_EQ(run.v.read()[1].x, -run.v.read()[0].x);
}

// A still column of depth H between penalty walls with gravity as the
// external force: after 2,000 steps the pressure is rho0 g d (5 %) at the
// depths of the middle layers.
Particles column(int dimension, int wide, int deep, float dp, float h, float g, float c0) {
  Particles s;
  const int ny = dimension == 2 ? 1 : wide;
  const float height = deep * dp;
  for (int k = 0; k < deep; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < wide; ++i) {
        const float z = (k + 0.5f) * dp;
        const float y = dimension == 2 ? 0.0f : (j + 0.5f) * dp;
        const float rho = 1000.0f * (1.0f + g * (height - z) / (c0 * c0));
        const float volume = dimension == 2 ? dp * dp : dp * dp * dp;
        s.add({(i + 0.5f) * dp, y, z, h}, {0, 0, 0, 1000.0f * volume}, rho,
              1000.0f * g * (height - z));
      }
  return s;
}

struct ColumnRun {
  std::vector<float4> x;
  std::vector<float> p;
  std::vector<double> mean_z, mean_p;  // over the last `average` steps
  std::vector<unsigned char> bytes;
  float fastest;  // largest speed at the end
};

int column_width(int dimension) {
  return dimension == 2 ? 20 : 12;
}

// The penalty walls pass through the outer rows of particles: a wall half a
// spacing outside them lets those rows slide onto the wall (no particles
// beyond it answer their pressure), which squeezes the column sideways.
ColumnRun run_column(int dimension, int steps, int average = 0) {
  const int wide = column_width(dimension), deep = 10;
  const float dp = 0.01f, h = 1.3f * dp, g = 9.81f, c0 = 10.0f;
  const Particles s = column(dimension, wide, deep, dp, h, g, c0);
  const float lo[3] = {0, 0, 0};
  const float hi[3] = {wide * dp, dimension == 2 ? dp : wide * dp, 3 * deep * dp};
  SPHWELParams p = block(lo, hi, 2 * h);
  p.plane_x_min = p.plane_y_min = p.plane_z_min = 0.5f * dp;
  p.plane_x_max = p.plane_y_max = (wide - 0.5f) * dp;
  p.viscosity_alpha = 1.0f;
  std::vector<float4> weight;
  for (const float4& v : s.v) weight.push_back(float4{0, 0, -v.w * g, 0});
  Module run(s, p, dimension, part_table(1000.0f * c0 * c0), weight);
  std::vector<double> mean_z(s.n()), mean_p(s.n());
  float dt = 1e-4f;
  for (int k = 0; k < steps; ++k) {
    dt = std::min(run.cycle(dt), 2.0f * dt);
    if (k < steps - average) continue;
    const auto x = run.x.read();
    const auto pressure = run.p.read();
    for (uint32_t i = 0; i < s.n(); ++i)
      mean_z[i] += double(x[i].z) / average, mean_p[i] += double(pressure[i]) / average;
  }
  const std::vector<float4> v = run.v.read();
  float fastest = 0;
  for (const float4& u : v)
    fastest = std::max(fastest, std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z));
  ColumnRun out{run.x.read(), run.p.read(), mean_z, mean_p, {}, fastest};
  for (const auto& a : {run.x.read(), run.v.read(), run.force.read()}) {
    const auto* b = reinterpret_cast<const unsigned char*>(a.data());
    out.bytes.insert(out.bytes.end(), b, b + a.size() * sizeof(float4));
  }
  const auto r = run.rho.read();
  const auto* b = reinterpret_cast<const unsigned char*>(r.data());
  out.bytes.insert(out.bytes.end(), b, b + r.size() * sizeof(float));
  return out;
}

// The column keeps its shape inside its walls and its pressure grows
// linearly with depth, p = rho0 g d, fitted (time-averaged over the last 500
// steps in 3-D, 1,000 in 2-D: the column still rings acoustically) over the particles a kernel
// support 2h away from the walls, the floor and the surface: nearer, the
// kernel is cut by the walls (no wall particles), the vertical gradient
// falls short and the pressure steepens to hold the weight.
TEST_F(WaterEntry, StillColumnSettlesHydrostatically) {
  for (int dimension : {3, 2}) {
    const ColumnRun r = run_column(dimension, 2000, dimension == 2 ? 1000 : 500);
    const float dp = 0.01f, support = 2.0f * 1.3f * dp, width = column_width(dimension) * dp;
    EXPECT_LT(r.fastest, 0.05f) << dimension << ": settled";
    float top = 0;
    for (const float4& x : r.x) {
      top = std::max(top, x.z);
      EXPECT_GT(x.z, 0.4f * dp) << dimension;
      EXPECT_GT(x.x, 0.4f * dp) << dimension;
      EXPECT_LT(x.x, width - 0.4f * dp) << dimension;
    }
    EXPECT_NEAR(top, 9.5f * dp, 0.1f * dp) << dimension << ": the column keeps its height";
    const auto inside = [&](float c) { return c > support && c < width - support; };
    double sz = 0, sp = 0, szz = 0, szp = 0;
    int count = 0;
    for (std::size_t i = 0; i < r.x.size(); ++i) {
      const double z = r.mean_z[i];
      if (z < support || z > top - support || !inside(r.x[i].x)) continue;
      if (dimension == 3 && !inside(r.x[i].y)) continue;
      sz += z, sp += r.mean_p[i], szz += z * z, szp += z * r.mean_p[i], ++count;
    }
    ASSERT_GT(count, 10) << dimension;
    const double slope = (count * szp - sz * sp) / (count * szz - sz * sz);
    const double surface = (sp / count - slope * (sz / count)) / (-slope);  // p = 0 there
    EXPECT_NEAR(-slope, 1000.0 * 9.81, 0.05 * 1000.0 * 9.81) << dimension;
    EXPECT_NEAR(surface, top + 0.5 * dp, dp) << dimension << ": p = 0 at the surface";
  }
}

TEST_F(WaterEntry, SameBitsAtOneAndEightThreads) {
  const int threads = omp_get_max_threads();
  for (int dimension : {2, 3}) {
    omp_set_num_threads(1);
    const ColumnRun one = run_column(dimension, 40);
    omp_set_num_threads(8);
    const ColumnRun eight = run_column(dimension, 40);
    EXPECT_TRUE(one.bytes == eight.bytes) << dimension;
  }
  omp_set_num_threads(threads);
}

// A random set in the unit cube; the second half are ghosts mirroring the
// first half across x = 0.
Particles random_set(uint32_t n, std::mt19937& g) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Particles s;
  for (uint32_t i = 0; i < n; ++i) {
    const float4 x{u(g), u(g), u(g), 0.02f}, v{u(g) - 0.5f, u(g) - 0.5f, u(g) - 0.5f, 1e-3f};
    s.add(x, v, 1000.0f + u(g), u(g), g() % 8 == 0 ? 1u : 0u);
  }
  for (uint32_t i = n / 2; i < n; ++i) s.ghost[i] = static_cast<int>(i - n / 2 + 1);
  return s;
}

// The split, hash, reorder and ghost-symmetry launchers give the same bits
// at 1 and 8 threads.
TEST_F(WaterEntry, EveryLauncherSameBitsAtOneAndEightThreads) {
  using vesk_test::random_entries;
  using vesk_test::written;
  constexpr uint32_t n = 3000;
  const float lo[3] = {-1, 0, 0}, hi[3] = {1, 1, 1};
  const SPHWELParams params = block(lo, hi, 0.05f);
  const uint32_t cell_count = cells(params);
  const auto module = [&](std::mt19937& g) {
    return std::make_unique<Module>(random_set(n, g), params, 3, part_table(1e5f),
                                    std::vector<float4>(n, float4{0, 0, -9.81f, 0}));
  };
  const std::vector<vesk_test::Launcher> launchers{
      {"split",
       [&](std::mt19937& g) {
         const DeviceArray<uint32_t> state(random_entries<uint32_t>(n, g));
         const DeviceArray<float4> x(random_entries<float4>(n, g));
         const DeviceArray<float> a(random_entries<float>(n, g)), b(random_entries<float>(n, g)),
             c(random_entries<float>(n, g));
         kernelSPHWELSplitPos(state.get(), x.get(), a.get(), b.get(), c.get(), n, 7, 8, 9);
         return written(a, b, c);
       }},
      {"hash",
       [&](std::mt19937& g) {
         const auto m = module(g);
         kernelSPHWELCalculateHash(m->keys.get(), m->index.get(), m->x.get(), n, params);
         return written(m->keys, m->index);
       }},
      {"reorder",
       [&](std::mt19937& g) {
         const auto m = module(g);
         m->sums();
         return written(m->start, m->end, m->sx, m->sv, m->sr, m->sp, m->sc, m->se, m->ss,
                        m->sparts);
       }},
      {"ghost symmetry, step 1",
       [&](std::mt19937& g) {
         const auto m = module(g);
         m->sums();
         m->step1(1);
         return written(m->x, m->v, m->v0, m->rho, m->p, m->c, m->e, m->state);
       }},
      {"ghost symmetry, step 2",
       [&](std::mt19937& g) {
         const auto m = module(g);
         m->sums();
         m->step1(1);
         m->interactions(1e-5f);
         m->step2(1e-5f, 1);
         return written(m->x, m->v, m->rho, m->p, m->c, m->e, m->force, m->dt_out, m->state);
       }},
  };
  vesk_test::expect_same_bits(launchers);
}

}  // namespace
