// The 2-D module's solid ALE momentum sums: conservation of mass and
// momentum over a random cloud, viscosity only for approaching pairs,
// ghosts writing no dissipation, materials exchanging without transport,
// the statuses, and the same bits at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <random>

#include "sph2d_momentum_bodies.h"
#include "sph2d_test_support.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

class Vesk2dMomentum : public GpuLaunchFixture {};

struct Cloud2 {
  std::vector<float4> pos, vel, ref, diag, shear, hist;
  std::vector<float> volume, rho, pressure, energy, sound;
  std::vector<uint32_t> status, material;
  std::vector<int32_t> ghost;
  void add(float x, float y, float vx, float vy, uint32_t m = 1) {
    pos.push_back(float4{x, y, 0.0f, 0.013f});
    vel.push_back(float4{vx, vy, 0.0f, 0.1f});
    ref.push_back(float4{vx, vy, 0.0f, 1000.0f});
    diag.push_back(float4{0, 0, 0, 0});
    shear.push_back(float4{0, 0, 0, 0});
    hist.push_back(float4{0, 0, 0, 0});
    volume.push_back(1e-4f);
    rho.push_back(1000.0f);
    pressure.push_back(1e5f);
    energy.push_back(10.0f);
    sound.push_back(1500.0f);
    status.push_back(0);
    material.push_back(m);
    ghost.push_back(0);
  }
};

struct Rates {
  std::vector<float> volume, dissipation;
  std::vector<float4> conserved, strain, levels, stress_rate;
};

Rates momentum(const Cloud2& c, float alpha = 1.0f, float delta = 0.1f) {
  const auto n = static_cast<uint32_t>(c.pos.size());
  const float cell = 0.026f;
  SPH2DParams p = plane_grid(c.pos, cell);
  p.viscosity_alpha = alpha;
  p.viscosity_beta = delta;
  const uint32_t cells = p.grid_cells_x * p.grid_cells_y;
  DeviceArray<float4> pos(c.pos), vel(c.vel), ref(c.ref), diag(c.diag), shear(c.shear),
      hist(c.hist);
  DeviceArray<float> volume(c.volume), rho(c.rho), pressure(c.pressure), energy(c.energy),
      sound(c.sound);
  DeviceArray<uint32_t> status(c.status), material(c.material), keys(n), index(n), start(cells),
      end(cells);
  DeviceArray<int32_t> ghost(c.ghost);
  DeviceArray<float4> s_pos(n), s_vel(n), s_ref(n), s_diag(n), s_shear(n), s_hist(n);
  DeviceArray<float> s_volume(n), s_rho(n), s_pressure(n), s_energy(n), s_sound(n);
  DeviceArray<uint32_t> s_status(n), s_material(n);
  kernelsph2DCalculateHash(keys.get(), index.get(), pos.get(), int(n), p);
  CachedAllocator pool;
  kernelRadixSortKeyUint(keys.get(), index.get(), n, pool, nullptr);
  pool.freeAll();
  kernelsph2DALESolReorderDataAndFindCellStart(
      start.get(), end.get(), s_pos.get(), s_vel.get(), s_ref.get(), s_volume.get(), s_rho.get(),
      s_diag.get(), s_shear.get(), s_hist.get(), s_pressure.get(), s_energy.get(), s_sound.get(),
      s_status.get(), s_material.get(), keys.get(), index.get(), pos.get(), vel.get(), ref.get(),
      volume.get(), rho.get(), diag.get(), shear.get(), hist.get(), pressure.get(), energy.get(),
      sound.get(), status.get(), material.get(), n, cells);
  const std::vector<float4> zero4(n, float4{0, 0, 0, 0});
  const std::vector<float> zero1(n, 0.0f);
  DeviceArray<float> volume_rate(zero1), zero(zero1), dissipation(std::vector<float>(n, 9.0f));
  DeviceArray<float4> conserved(zero4), strain(zero4), strain_shear(zero4), spin(zero4),
      diag_rate(zero4), shear_rate(zero4), hist_rate(zero4), levels(zero4);
  kernelSPH2DALESolMomentumRenormalized(
      s_status.get(), s_pos.get(), s_vel.get(), s_ref.get(), s_volume.get(), s_rho.get(),
      s_diag.get(), s_shear.get(), s_hist.get(), s_pressure.get(), nullptr, s_energy.get(),
      s_sound.get(), s_material.get(), nullptr, volume_rate.get(), conserved.get(), strain.get(),
      strain_shear.get(), spin.get(), zero.get(), diag_rate.get(), shear_rate.get(),
      hist_rate.get(), dissipation.get(), levels.get(), ghost.get(), index.get(), start.get(),
      end.get(), nullptr, 1e-6f, int(n), cells);
  return Rates{volume_rate.read(), dissipation.read(), conserved.read(),
               strain.read(),      levels.read(),      diag_rate.read()};
}

TEST_F(Vesk2dMomentum, MassAndMomentumRatesSumToZero) {
  Cloud2 c;
  std::mt19937 gen(2);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int a = 0; a < 30; ++a) {
    for (int b = 0; b < 30; ++b) {
      c.add(0.01f * a + 0.002f * u(gen), 0.01f * b + 0.002f * u(gen), 10 * u(gen), 10 * u(gen));
      const size_t i = c.pos.size() - 1;
      c.ref[i].x += u(gen);
      c.ref[i].y += u(gen);
      c.pressure[i] = 1e5f * (1.0f + u(gen));
      c.rho[i] = 1000.0f * (1.0f + 0.01f * u(gen));
      c.diag[i] = float4{1e4f * u(gen), 1e4f * u(gen), 0, 0};
      c.shear[i] = float4{1e4f * u(gen), 0, 0, 0};
    }
  }
  const Rates r = momentum(c);
  double sum[3] = {0, 0, 0}, size[3] = {0, 0, 0};
  for (const float4& q : r.conserved) {
    const float v[3] = {q.x, q.y, q.z};
    for (int k = 0; k < 3; ++k) {
      sum[k] += v[k];
      size[k] += std::abs(v[k]);
    }
  }
  for (int k = 0; k < 3; ++k) {
    ASSERT_GT(size[k], 0.0);
    EXPECT_LT(std::abs(sum[k]), 1e-5 * size[k]) << k;
  }
}

TEST_F(Vesk2dMomentum, ViscosityOnlyForApproachingPairsAndNeverInAGhost) {
  struct Case {
    float speed;  // of each particle toward the other
    int32_t ghost;
    bool heated;
  };
  for (const Case c : {Case{-1.0f, 0, false}, Case{1.0f, 0, true}, Case{1.0f, 1, false}}) {
    Cloud2 pair;
    pair.add(0.0f, 0.0f, c.speed, 0.0f);
    pair.add(0.01f, 0.0f, -c.speed, 0.0f);
    pair.ghost = {c.ghost, c.ghost};
    const Rates r = momentum(pair);
    for (int i = 0; i < 2; ++i) {
      if (c.heated) {
        EXPECT_GT(r.levels[i].w, 0.0f) << c.speed;
        EXPECT_EQ(r.dissipation[i], r.levels[i].w) << c.speed;
      } else {
        EXPECT_EQ(r.dissipation[i], 0.0f) << c.speed;
        if (c.ghost == 0) EXPECT_EQ(r.levels[i].w, 0.0f) << c.speed;
      }
    }
  }
}

TEST_F(Vesk2dMomentum, DifferentMaterialsExchangeWithoutTransport) {
  // Reference velocities apart from the velocities and a pressure jump:
  // within one material they drive a mass flux; across materials none.
  for (uint32_t second : {1u, 2u}) {
    Cloud2 pair;
    pair.add(0.0f, 0.0f, 0.0f, 0.0f);
    pair.add(0.01f, 0.0f, 0.0f, 0.0f, second);
    pair.ref[0].x = 3.0f;
    pair.pressure[1] = 2e5f;
    const Rates r = momentum(pair);
    if (second == 1) {
      EXPECT_NE(r.conserved[0].x, 0.0f);
    } else {
      EXPECT_EQ(r.conserved[0].x, 0.0f);
      EXPECT_EQ(r.conserved[1].x, 0.0f);
      EXPECT_EQ(r.volume[0], 0.0f);  // g (v_j - v_i) with v at rest
    }
    // The pressure pushes the pair apart either way.
    EXPECT_LT(r.conserved[0].y, 0.0f);
    EXPECT_GT(r.conserved[1].y, 0.0f);
  }
}

TEST_F(Vesk2dMomentum, HeldParticlesAreNeighboursOnlyAndRemovedOnesNeither) {
  Cloud2 c;
  c.add(0.0f, 0.0f, 0.0f, 0.0f);
  c.add(0.01f, 0.0f, 0.0f, 0.0f);
  c.add(0.0f, 0.01f, 0.0f, 0.0f);
  c.pressure = {1e5f, 2e5f, 3e5f};
  c.status = {0, 2, 1};
  const Rates r = momentum(c);
  // Held: its outputs untouched (dissipation keeps the cleared 0).
  EXPECT_EQ(r.conserved[1].y, 0.0f);
  EXPECT_EQ(r.conserved[2].y, 0.0f);
  // Particle 0 feels the held particle along x, not the removed one along y.
  EXPECT_LT(r.conserved[0].y, 0.0f);
  EXPECT_EQ(r.conserved[0].z, 0.0f);
}

// A random cloud on the mirror plane y = 0: ordinary particles 0 ... n - 1,
// then the stored ghosts of those with y below `stored_below`; with
// `marked`, the ordinary particles without a stored ghost marked -1.
Cloud2 mirrored_cloud(float stored_below, bool marked) {
  Cloud2 c;
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int a = 0; a < 12; ++a) {
    for (int b = 0; b < 6; ++b) {
      c.add(0.01f * a + 0.002f * u(gen), 0.004f + 0.01f * b + 0.002f * u(gen), 10 * u(gen),
            10 * u(gen));
      const size_t i = c.pos.size() - 1;
      c.ref[i].x += u(gen);
      c.ref[i].y += u(gen);
      c.pressure[i] = 1e5f * (1.0f + u(gen));
      c.rho[i] = 1000.0f * (1.0f + 0.01f * u(gen));
      c.energy[i] = 10.0f * (1.0f + u(gen));
      c.diag[i] = float4{1e4f * u(gen), 1e4f * u(gen), 0, 0};
      c.shear[i] = float4{1e4f * u(gen), 0, 0, 0};
    }
  }
  const size_t n = c.pos.size();
  for (size_t i = 0; i < n; ++i) {
    if (!(c.pos[i].y < stored_below)) {
      if (marked) c.ghost[i] = -1;
      continue;
    }
    c.add(c.pos[i].x, -c.pos[i].y, c.vel[i].x, -c.vel[i].y);
    const size_t g = c.pos.size() - 1;
    c.ref[g] = float4{c.ref[i].x, -c.ref[i].y, 0.0f, c.ref[i].w};
    c.pressure[g] = c.pressure[i];
    c.rho[g] = c.rho[i];
    c.energy[g] = c.energy[i];
    c.diag[g] = c.diag[i];
    c.shear[g] = float4{-c.shear[i].x, 0, 0, 0};
    c.ghost[g] = static_cast<int32_t>(i + 1);
  }
  return c;
}

TEST_F(Vesk2dMomentum, ImagesOfParticlesWithoutAStoredGhostActAsGhosts) {
  // Every particle with a stored ghost is the reference. A particle that
  // has none (it came near the plane after the ghosts were made) and is
  // marked -1 gets its own image and gives its image to its neighbours:
  // the rates of the model's particles are those of the reference, and the
  // mass and momentum x rates cancel over them. Unmarked, the pairs
  // across the plane lose their mirror pairs and the mass rates do not
  // cancel.
  const size_t n = 72;
  const Rates all = momentum(mirrored_cloud(1.0f, false));
  struct Case {
    float stored_below;
    bool marked, equal;
  };
  for (const Case k : {Case{0.0f, true, true}, Case{0.02f, true, true}, Case{0.02f, false, false}}) {
    const Rates r = momentum(mirrored_cloud(k.stored_below, k.marked));
    double sum[4] = {0, 0, 0, 0}, size[4] = {0, 0, 0, 0}, worst[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
      const float v[4] = {r.conserved[i].x, r.conserved[i].y, r.conserved[i].z, r.conserved[i].w};
      const float w[4] = {all.conserved[i].x, all.conserved[i].y, all.conserved[i].z,
                          all.conserved[i].w};
      for (int c = 0; c < 4; ++c) {
        sum[c] += v[c];
        size[c] += std::abs(w[c]);
        worst[c] = std::max(worst[c], double(std::abs(v[c] - w[c])));
      }
    }
    for (int c = 0; c < 4; ++c) {
      ASSERT_GT(size[c], 0.0);
      if (!k.equal) continue;
      EXPECT_LT(worst[c], 1e-4 * size[c] / n) << k.stored_below << " " << c;
      // Mass and momentum x; the energy balances only with the kinetic
      // energy, and the plane takes momentum y.
      if (c < 2) EXPECT_LT(std::abs(sum[c]), 1e-5 * size[c]) << k.stored_below << " " << c;
    }
    if (!k.equal) EXPECT_GT(std::abs(sum[0]), 1e-5 * size[0]);  // 1.3e-4 of it
    if (k.equal) {
      for (size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(r.volume[i], all.volume[i], 1e-4f * std::abs(all.volume[i]) + 1e-12f) << i;
      }
    }
  }
}

TEST_F(Vesk2dMomentum, TheSameBitsAtOneAndEightThreads) {
  Cloud2 c;
  std::mt19937 gen(6);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int a = 0; a < 150; ++a) {
    for (int b = 0; b < 150; ++b) {
      c.add(0.01f * a + 0.002f * u(gen), 0.01f * b + 0.002f * u(gen), u(gen), u(gen),
            1 + (gen() % 9 == 0));
      c.hist.back() = float4{u(gen), u(gen), u(gen), u(gen)};
    }
  }
  omp_set_num_threads(1);
  const Rates one = momentum(c);
  omp_set_num_threads(8);
  const Rates eight = momentum(c);
  omp_set_num_threads(omp_get_num_procs());
  EXPECT_EQ(std::memcmp(one.conserved.data(), eight.conserved.data(), 16 * one.conserved.size()),
            0);
  EXPECT_EQ(std::memcmp(one.levels.data(), eight.levels.data(), 16 * one.levels.size()), 0);
  EXPECT_EQ(std::memcmp(one.volume.data(), eight.volume.data(), 4 * one.volume.size()), 0);
}

}  // namespace
