// The 2-D module's smoothing kernel and renormalisation: the kernel's
// normalisation and gradient, L = I inside a lattice, the identity with
// three neighbours, materials kept apart, and the launchers against the
// body in a plain loop at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>

#include "sph2d_kernel_bodies.h"
#include "sph2d_test_support.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

class Vesk2dRenorm : public GpuLaunchFixture {};

TEST_F(Vesk2dRenorm, TheKernelIntegratesToOneAndItsGradientIsItsSlope) {
  for (float h : {1.0f, 0.013f, 2.5f}) {
    // Midpoint rule over the support disc.
    const int m = 800;
    const double step = 4.0 * h / m;
    double sum = 0.0;
    for (int a = 0; a < m; ++a) {
      for (int b = 0; b < m; ++b) {
        const double x = -2.0 * h + (a + 0.5) * step, y = -2.0 * h + (b + 0.5) * step;
        sum += vesk::kernel_2d(float(std::hypot(x, y)), h) * step * step;
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-3) << h;
    for (float q : {0.3f, 0.99f, 1.01f, 1.7f}) {
      const float r = q * h, e = 1e-3f * h;
      float gx, gy;
      vesk::kernel_gradient_2d(r, 0.0f, r, h, gx, gy);
      const double slope = (vesk::kernel_2d(r + e, h) - vesk::kernel_2d(r - e, h)) / (2.0 * e);
      EXPECT_NEAR(gx, slope, 2e-3 * std::abs(slope)) << h << " " << q;
      EXPECT_EQ(gy, 0.0f);
    }
    EXPECT_EQ(vesk::kernel_2d(2.0f * h * 1.0001f, h), 0.0f);
  }
}

struct Particles {
  std::vector<float4> pos, vel;
  std::vector<float> rho;
  std::vector<uint32_t> material;
};

// The grid, sort, reorder and renormalisation of the particles; the
// inverse in particle order (3 per particle) and the eigenvalues.
struct Renormalised {
  std::vector<float> inverse, eigen;
  std::vector<float4> reference;  // particle order, then the sorted copy
  std::vector<float4> sorted_reference, gradient;
  std::vector<uint32_t> order;
};

// ghost: the ghost marks in particle order (-1: images across y = 0), or
// empty for none.
Renormalised renormalise(const Particles& s, float cell, const std::vector<int32_t>& ghost = {}) {
  const auto n = static_cast<uint32_t>(s.pos.size());
  SPH2DParams p = plane_grid(s.pos, cell);
  const uint32_t cells = p.grid_cells_x * p.grid_cells_y;
  DeviceArray<float4> pos(s.pos), vel(s.vel), spos(n), svel(n);
  DeviceArray<float> rho(s.rho), srho(n), spare(n), inverse(std::vector<float>(3 * n, 0.0f)),
      eigen(std::vector<float>(n, 0.0f)), sound(std::vector<float>(n, 1500.0f));
  DeviceArray<float4> ref(n), sref(n), gsum(n);
  DeviceArray<uint32_t> mat(s.material), smat(n), keys(n), index(n), start(cells), end(cells),
      spare_u(n);
  DeviceArray<int32_t> marks(ghost.empty() ? std::vector<int32_t>(1, 0) : ghost);
  const int32_t* ghost_marks = ghost.empty() ? nullptr : marks.get();
  kernelsph2DCalculateHash(keys.get(), index.get(), pos.get(), int(n), p);
  CachedAllocator pool;
  kernelRadixSortKeyUint(keys.get(), index.get(), n, pool, nullptr);
  kernelsph2DReorderDataAndFindCellStart(
      start.get(), end.get(), spos.get(), svel.get(), srho.get(), spare.get(), spare.get(),
      spare.get(), smat.get(), spare_u.get(), keys.get(), index.get(), pos.get(), vel.get(),
      rho.get(), rho.get(), rho.get(), rho.get(), mat.get(), mat.get(), n, cells);
  kernelSPH2DSolRenorm(nullptr, spos.get(), svel.get(), srho.get(), inverse.get(), eigen.get(),
                       index.get(), start.get(), end.get(), smat.get(), ghost_marks, int(n), cells);
  kernelSPH2DSolvelref(nullptr, spos.get(), svel.get(), ref.get(), sref.get(), srho.get(), nullptr,
                       sound.get(), gsum.get(), inverse.get(), eigen.get(), nullptr, smat.get(),
                       index.get(), start.get(), end.get(), ghost_marks, 1e-6f, int(n), cells);
  pool.freeAll();
  // Sorted places back to particles for the inverse.
  const auto sorted = inverse.read();
  const auto order = index.read();
  Renormalised r{
      std::vector<float>(3 * n), eigen.read(), ref.read(), sref.read(), gsum.read(), order};
  for (uint32_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) r.inverse[3 * order[i] + k] = sorted[3 * i + k];
  }
  return r;
}

// A square lattice of spacing dx, h = 1.3 dx, unit density and the mass of
// its area.
Particles lattice(int side, float dx, float x0, float y0, uint32_t material) {
  Particles s;
  for (int a = 0; a < side; ++a) {
    for (int b = 0; b < side; ++b) {
      s.pos.push_back(float4{x0 + a * dx, y0 + b * dx, 0.0f, 1.3f * dx});
      s.vel.push_back(float4{0, 0, 0, dx * dx * 1000.0f});
      s.rho.push_back(1000.0f);
      s.material.push_back(material);
    }
  }
  return s;
}

TEST_F(Vesk2dRenorm, InsideALatticeTheMatrixIsTheIdentity) {
  const int side = 21;
  const float dx = 0.01f;
  const Renormalised r = renormalise(lattice(side, dx, 0, 0, 1), 2.6f * dx);
  const int centre = (side / 2) * side + side / 2;
  EXPECT_NEAR(r.inverse[3 * centre], 1.0f, 2e-2);
  EXPECT_NEAR(r.inverse[3 * centre + 1], 1.0f, 2e-2);
  EXPECT_NEAR(r.inverse[3 * centre + 2], 0.0f, 2e-2);
  EXPECT_NEAR(r.eigen[centre], 1.0f, 2e-2);
  // A corner particle sees a quarter of the support: its matrix is far from
  // the identity (or refused), never a wrong eigenvalue above 1.
  EXPECT_LT(r.eigen[0], 0.75f);
}

TEST_F(Vesk2dRenorm, ThreeNeighboursGiveTheIdentityAndZero) {
  Particles s = lattice(2, 0.01f, 0, 0, 1);  // four particles: three neighbours each
  const Renormalised r = renormalise(s, 0.026f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.inverse[3 * i], 1.0f);
    EXPECT_EQ(r.inverse[3 * i + 1], 1.0f);
    EXPECT_EQ(r.inverse[3 * i + 2], 0.0f);
    EXPECT_EQ(r.eigen[i], 0.0f);
  }
}

TEST_F(Vesk2dRenorm, AnotherMaterialDoesNotEnterTheMatrix) {
  Particles a = lattice(15, 0.01f, 0, 0, 1);
  for (size_t i = 0; i < a.vel.size(); ++i) a.vel[i].y = float(i % 5);
  Particles both = a;
  Particles b = lattice(15, 0.01f, 0.005f, 0.005f, 2);
  for (float4& v : b.vel) v.x = 50.0f;  // the other material moves
  for (size_t i = 0; i < b.pos.size(); ++i) {
    both.pos.push_back(b.pos[i]);
    both.vel.push_back(b.vel[i]);
    both.rho.push_back(b.rho[i]);
    both.material.push_back(b.material[i]);
  }
  const Renormalised alone = renormalise(a, 0.026f);
  const Renormalised mixed = renormalise(both, 0.026f);
  // Equal up to the order of the sums (the other material's particles
  // would change them by their whole share).
  for (size_t i = 0; i < a.pos.size(); ++i) {
    for (int k = 0; k < 3; ++k)
      ASSERT_NEAR(mixed.inverse[3 * i + k], alone.inverse[3 * i + k], 1e-5f) << i;
    ASSERT_NEAR(mixed.eigen[i], alone.eigen[i], 1e-5f) << i;
    ASSERT_NEAR(mixed.reference[i].x, alone.reference[i].x, 1e-4f) << i;
    ASSERT_NEAR(mixed.reference[i].y, alone.reference[i].y, 1e-4f) << i;
  }
}

TEST_F(Vesk2dRenorm, ALinearFlowInsideALatticeMovesWithItsOwnVelocity) {
  const int side = 21;
  Particles s = lattice(side, 0.01f, 0, 0, 1);
  for (size_t i = 0; i < s.pos.size(); ++i) s.vel[i].x = 100.0f * s.pos[i].y;  // shear
  const Renormalised r = renormalise(s, 0.026f);
  const int centre = (side / 2) * side + side / 2;
  // Up to the shifting of the lattice's rounding: 1e-4 of the speed.
  const float speed = std::abs(s.vel[centre].x);
  EXPECT_NEAR(r.reference[centre].x, s.vel[centre].x, 1e-4f * speed);
  EXPECT_NEAR(r.reference[centre].y, 0.0f, 1e-4f * speed);
  EXPECT_EQ(r.reference[centre].z, 0.0f);
  EXPECT_EQ(r.reference[centre].w, 1000.0f);  // the density
  // Its gradient sum vanishes by symmetry; the sorted copy is the same value.
  for (uint32_t k = 0; k < r.order.size(); ++k) {
    if (r.order[k] != uint32_t(centre)) continue;
    EXPECT_NEAR(r.gradient[k].x, 0.0f, 1e-2f);
    EXPECT_EQ(r.sorted_reference[k].x, r.reference[centre].x);
  }
}

TEST_F(Vesk2dRenorm, NearAFreeSurfaceOnlyTheTangentialCorrectionIsKept) {
  // A 2 x 2 square moving apart: each particle has three neighbours, so
  // lambda = 0, no shifting, and its correction is tangential to the normal
  // -G, which points out of the square along the diagonal.
  Particles s = lattice(2, 0.01f, 0, 0, 1);
  const float v[4][2] = {{-1.0f, -3.0f}, {-2.0f, 4.0f}, {5.0f, -1.0f}, {2.0f, 7.0f}};
  for (int i = 0; i < 4; ++i) {
    s.vel[i].x = v[i][0];
    s.vel[i].y = v[i][1];
  }
  const Renormalised r = renormalise(s, 0.026f);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t i = r.order[k];
    const float gx = r.gradient[k].x, gy = r.gradient[k].y, g = std::hypot(gx, gy);
    ASSERT_GT(g, 0.0f);
    const float dx = r.reference[i].x - v[i][0], dy = r.reference[i].y - v[i][1];
    EXPECT_NEAR((dx * gx + dy * gy) / g, 0.0f, 1e-5f) << i;
    EXPECT_GT(std::hypot(dx, dy), 1e-3f) << i;  // the XSPH correction is there
  }
}

TEST_F(Vesk2dRenorm, MirrorImagesCountAsTheMirroredParticles) {
  // A lattice above the plane y = 0 whose particles all form their images
  // on the fly, against the same lattice with its mirror half present:
  // matrix, eigenvalue, gradient sum and reference velocity of the upper
  // half agree (the images also keep the plane particles off the free-surface
  // rule).
  const int side = 12;
  const float dx = 0.01f;
  Particles upper = lattice(side, dx, 0.0f, 0.5f * dx, 1);
  for (size_t i = 0; i < upper.pos.size(); ++i) {
    upper.vel[i].x = 3.0f + 40.0f * upper.pos[i].y;
    upper.vel[i].y = -20.0f + 7.0f * float(i % 3);
  }
  Particles whole = upper;
  for (size_t i = 0; i < upper.pos.size(); ++i) {
    const float4 q = upper.pos[i], v = upper.vel[i];
    whole.pos.push_back(float4{q.x, -q.y, q.z, q.w});
    whole.vel.push_back(float4{v.x, -v.y, v.z, v.w});
    whole.rho.push_back(upper.rho[i]);
    whole.material.push_back(1);
  }
  const size_t n = upper.pos.size();
  const Renormalised imaged = renormalise(upper, 0.026f, std::vector<int32_t>(n, -1));
  const Renormalised mirrored = renormalise(whole, 0.026f);
  const Renormalised alone = renormalise(upper, 0.026f);
  std::vector<float4> g_imaged(n), g_mirrored(n);
  for (size_t k = 0; k < n; ++k) g_imaged[imaged.order[k]] = imaged.gradient[k];
  for (size_t k = 0; k < 2 * n; ++k)
    if (mirrored.order[k] < n) g_mirrored[mirrored.order[k]] = mirrored.gradient[k];
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k)
      ASSERT_NEAR(imaged.inverse[3 * i + k], mirrored.inverse[3 * i + k], 1e-5f) << i;
    ASSERT_NEAR(imaged.eigen[i], mirrored.eigen[i], 1e-5f) << i;
    ASSERT_NEAR(g_imaged[i].x, g_mirrored[i].x, 1e-3f) << i;
    ASSERT_NEAR(g_imaged[i].y, g_mirrored[i].y, 1e-3f) << i;
    ASSERT_NEAR(imaged.reference[i].x, mirrored.reference[i].x, 1e-4f) << i;
    ASSERT_NEAR(imaged.reference[i].y, mirrored.reference[i].y, 1e-4f) << i;
  }
  // Without the images the row on the plane is a free surface.
  EXPECT_LT(alone.eigen[side / 2 * side], 0.75f);
  EXPECT_GT(imaged.eigen[side / 2 * side], 0.75f);
}

TEST_F(Vesk2dRenorm, TheSameBitsAtOneAndEightThreads) {
  Particles s = lattice(120, 0.01f, 0, 0, 1);
  for (size_t i = 0; i < s.pos.size(); ++i) {
    s.vel[i].x = std::sin(float(7 * i));
    s.vel[i].y = std::cos(float(5 * i));
    s.pos[i].x += 0.002f * std::sin(float(i));
    s.pos[i].y += 0.002f * std::cos(float(3 * i));
    s.material[i] = 1 + (i % 17 == 0);
  }
  omp_set_num_threads(1);
  const Renormalised one = renormalise(s, 0.026f);
  omp_set_num_threads(8);
  const Renormalised eight = renormalise(s, 0.026f);
  omp_set_num_threads(omp_get_num_procs());
  EXPECT_EQ(std::memcmp(one.inverse.data(), eight.inverse.data(), 4 * one.inverse.size()), 0);
  EXPECT_EQ(std::memcmp(one.eigen.data(), eight.eigen.data(), 4 * one.eigen.size()), 0);
  EXPECT_EQ(std::memcmp(one.reference.data(), eight.reference.data(), 16 * one.reference.size()),
            0);
}

}  // namespace
