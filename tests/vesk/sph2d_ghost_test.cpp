// Symmetry ghosts of the 2-D module: a ghost takes its source's volume,
// normal stress and mirrored shear at the first half step, and its mirrored
// reference velocity at both of its places after the reference pass.
#include <gtest/gtest.h>

#include <vector>

#include "sph2d_integration_bodies.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

class Vesk2dGhost : public GpuLaunchFixture {};

TEST_F(Vesk2dGhost, FirstStepGhostTakesVolumeAndMirroredStress) {
  // Particle 1 mirrors particle 0 across y = 0 (axis 2).
  std::vector<float4> pos(2, float4{0, 0, 0, 1}), vel{float4{1, 2, 0, 5}, float4{0, 0, 0, 0}};
  std::vector<float4> vel_old = vel, diag{float4{3, 4, 0, 0}, float4{0, 0, 0, 0}};
  std::vector<float4> shear{float4{6, 0, 0, 0}, float4{0, 0, 0, 0}}, diag_old = diag,
                                                                     shear_old = shear;
  std::vector<float> rho{7, 0}, rho_old = rho, e{8, 0}, e_old = e, p{9, 0}, c{10, 0},
                                volume{0.5f, 0.25f}, volume_old{0.4f, 0.25f};
  std::vector<int32_t> ghost{0, 1};
  std::vector<uint32_t> status{0, 0};
  vesk::Integration2D a{};
  a.position = pos.data(), a.velocity = vel.data(), a.velocity_old = vel_old.data();
  a.density = rho.data(), a.density_old = rho_old.data();
  a.stress_diag = diag.data(), a.stress_shear = shear.data();
  a.stress_diag_old = diag_old.data(), a.stress_shear_old = shear_old.data();
  a.energy = e.data(), a.energy_old = e_old.data(), a.pressure = p.data(), a.sound = c.data();
  a.volume = volume.data(), a.volume_old = volume_old.data(), a.ghost = ghost.data();
  a.status = status.data();
  vesk::ghost_step1_2d_body(1, a, 2);
  EXPECT_EQ(volume[1], 0.5f);
  EXPECT_EQ(volume_old[1], 0.4f);
  EXPECT_EQ(diag[1].x, 3.0f);
  EXPECT_EQ(diag[1].y, 4.0f);
  EXPECT_EQ(shear[1].x, -6.0f);  // the shear changes sign across the plane
  EXPECT_EQ(shear_old[1].x, -6.0f);
  EXPECT_EQ(vel[1].x, 1.0f);
  EXPECT_EQ(vel[1].y, -2.0f);
  EXPECT_EQ(rho[1], 7.0f);
  // The source itself is not changed.
  vesk::ghost_step1_2d_body(0, a, 2);
  EXPECT_EQ(shear[0].x, 6.0f);
}

TEST_F(Vesk2dGhost, ReferencePassMirrorsTheSourceAtBothPlaces) {
  // Sorted order 2, 0, 3, 1; particle 3 is the ghost of particle 1.
  const std::vector<uint32_t> index{2, 0, 3, 1};
  const std::vector<int32_t> ghost{0, 0, 0, 2};
  std::vector<float4> ref(4), sorted(4);
  for (int i = 0; i < 4; ++i) ref[i] = float4{float(i), float(10 + i), 0.0f, float(100 + i)};
  for (int k = 0; k < 4; ++k) sorted[k] = ref[index[k]];
  DeviceArray<uint32_t> di(index);
  DeviceArray<int32_t> dg(ghost);
  DeviceArray<float4> dr(ref), ds(sorted);
  kernelsph2DGhostReference(di.get(), dg.get(), dr.get(), ds.get(), 0, 4);
  EXPECT_EQ(dr.read()[3].y, 13.0f);  // no mirror plane: nothing changes
  kernelsph2DGhostReference(di.get(), dg.get(), dr.get(), ds.get(), 2, 4);
  const auto r = dr.read();
  const auto s = ds.read();
  EXPECT_EQ(r[3].x, 1.0f);
  EXPECT_EQ(r[3].y, -11.0f);
  EXPECT_EQ(r[3].w, 101.0f);  // the density travels along
  EXPECT_EQ(s[2].x, 1.0f);
  EXPECT_EQ(s[2].y, -11.0f);
  for (int i : {0, 1, 2}) EXPECT_EQ(r[i].y, float(10 + i));
  EXPECT_FALSE(getPendingTermination());
}

}  // namespace
