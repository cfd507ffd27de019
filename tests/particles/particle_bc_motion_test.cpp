// BC_MOTION on the particles inside a geometry: the axis words and reals the
// build gives each particle (later command wins, fixed axes, scale 0 read as
// 1, other entity types ignored), and the motion of the stage over many
// steps: driven axes move at s f(t), fixed axes hold, whatever the particle
// step does to them in between.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "loads.h"
#include "loads/bc_motion_particle.h"
#include "model/build/build_test_support.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"

namespace {

// Air in the box 0..2 x 0..1 x 0..0.5, two box geometries, a node and the
// motion commands.
std::string deck(const std::string& motion) {
  std::ostringstream s;
  s << "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n"
    << "*PARTICLE_DOMAIN\n0, 0, 2000\n0.0, 0.0, 0.0, 2.0, 1.0, 0.5\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n"
    << "*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          0\n0.0\n0.0\n"
    << "*GEOMETRY_BOX\n\"left\"\n1, 0\n-1.0, -1.0, -1.0, 1.0, 2.0, 1.0\n"
    << "*GEOMETRY_BOX\n\"middle\"\n2, 0\n0.5, -1.0, -1.0, 1.5, 2.0, 1.0\n"
    << "*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n*CURVE\n8\n0.0, 0.0\n1.0, 4.0\n"
    << "*NODE\n1, 1.8, 0.2, 0.2\n"
    << motion << "*END\n";
  return s.str();
}

class ParticleBcMotion : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    BuildState state;
    run_build_to_particles(state);
    build_particles(state);
  }
  double x(int64_t i, int a) const {
    return db_at(slot::ip_pdomain_coord, pdomain::kCoordWords * (i - 1) + a + 1);
  }
};

}  // namespace

// Command 1: geometry 1, z fixed, x driven by curve 7 with scale 2, window
// 1e-4..5e-4. Command 2: geometry 2, nothing fixed, y driven by curve 8 with
// scale 0 (read as 1). Command 3 acts on a node only. Particles in both
// geometries take command 2 whole; particles outside keep zeros.
TEST_F(ParticleBcMotion, LaterCommandWinsPerParticle) {
  build(
      deck("*BC_MOTION\nG, 1, Z, 0, 0, 0, 1.0e-4, 5.0e-4\nV, X, 7, 2.0, 0\n"
           "*BC_MOTION\nG, 2, 0, 0, 0, 0, 0.0, 0.0\nV, Y, 8, 0.0, 0\n"
           "*BC_MOTION\nN, 1, XYZ, 0, 0, 0, 0.0, 0.0\n"));
  const int64_t n = ig(kParticleCount);
  ASSERT_GT(n, 100);
  EXPECT_EQ(db_at(slot::ip_pdomain_idata, pdomain::dint::kMotionPrescribed), 1);
  const int32_t c7 = curve_u2i_(7, 0), c8 = curve_u2i_(8, 0);
  ASSERT_GT(c7, 0);
  ASSERT_GT(c8, 0);
  int64_t seen[3] = {0, 0, 0};
  for (int64_t i = 1; i <= n; ++i) {
    if (db_at(slot::ip_pdomain_leak, i) != 0) continue;
    const double px = x(i, 0);
    const bool in1 = px <= 1.0, in2 = px >= 0.5 && px <= 1.5;
    if ((px > 0.999 && px < 1.001) || (px > 0.499 && px < 0.501) || (px > 1.499 && px < 1.501))
      continue;  // on a geometry face
    struct Expect {
      int32_t axis[3];
      float scale[3], start, end;
    };
    const Expect e = in2   ? Expect{{0, c8, 0}, {0.0f, 1.0f, 0.0f}, 0.0f, 1e20f}
                     : in1 ? Expect{{c7, 0, -1}, {2.0f, 0.0f, 0.0f}, 1e-4f, 5e-4f}
                           : Expect{{0, 0, 0}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f};
    ++seen[in2 ? 2 : in1 ? 1 : 0];
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(db_at(slot::ip_pdomain_ibc, 3 * (i - 1) + a + 1), e.axis[a]) << i << " " << a;
      EXPECT_EQ(db_at(slot::ip_pdomain_rbc, 5 * (i - 1) + a + 1), e.scale[a]) << i << " " << a;
    }
    EXPECT_EQ(db_at(slot::ip_pdomain_rbc, 5 * (i - 1) + 4), e.start);
    EXPECT_EQ(db_at(slot::ip_pdomain_rbc, 5 * (i - 1) + 5), e.end);
  }
  for (int64_t k : seen) EXPECT_GT(k, 10);
}

// A command on a node alone leaves the particles and word 70 untouched.
TEST_F(ParticleBcMotion, OtherEntityTypesLeaveParticlesAlone) {
  build(deck("*BC_MOTION\nN, 1, YZ, 0, 0, 0, 0.0, 0.0\nV, X, 7, 1.0, 0\n"));
  EXPECT_EQ(db_at(slot::ip_pdomain_idata, pdomain::dint::kMotionPrescribed), 0);
  for (int64_t i = 1; i <= 3 * ig(kParticleCount); ++i)
    EXPECT_EQ(db_at(slot::ip_pdomain_ibc, i), 0);
}

// Hand-filled particles over 400 steps of a varying step: a particle driven
// in x at 2 f7 = 2 and in y at f8 = 4 t, with z fixed, moves to
// (2 t, 2 t^2 by the step sums, z0) at every step while the particle
// step in between moves it by v dt and also pushes it off by a stray speed;
// a particle without prescription only feels the particle step; and nothing
// is applied outside the window or while word 70 is 0.
TEST_F(ParticleBcMotion, DrivenAxesFollowTheCurveFixedAxesHold) {
  build(deck(""));
  const int32_t c7 = curve_u2i_(7, 0), c8 = curve_u2i_(8, 0);
  constexpr int64_t kStride = pdomain::kCoordWords;
  std::vector<int32_t> ibc = {c7, c8, -1, 0, 0, 0, c7, 0, 0};
  std::vector<float> rbc = {2.0f, 1.0f, 0.0f, 0.0f, 1e20f, 0,    0,    0,
                            0,    0,    1.0f, 0.0f, 0.0f,  0.5f, 1e20f};
  std::vector<float> coord(3 * kStride, 0.0f), velo(3 * kStride, 0.0f), old(12, 0.0f);
  std::vector<float> ini(9, 0.0f);
  const double x0[3] = {0.0, 0.0, 0.125};
  for (int p = 0; p < 3; ++p)
    for (int a = 0; a < 3; ++a) coord[kStride * p + a] = static_cast<float>(x0[a]);
  velo[kStride] = velo[2 * kStride] = 1.0f;
  const particle_bc::Arrays arrays{3,          ibc.data(), rbc.data(), coord.data(), kStride,
                                   old.data(), 4,          ini.data(), velo.data(),  kStride};
  double t = 0.0, path[2] = {0.0, 0.0}, free_path = 0.0, dt_old = 1e-20;
  const double stray = 0.01;
  for (int step = 0; step < 400; ++step) {
    const double dt = 1e-6 * (1.0 + 0.5 * std::sin(0.1 * step));
    particle_bc::apply(arrays, t, dt, 0.0, dt_old);
    dt_old = dt;
    // Known path up to now (sum of s f(t_k) dt_k of the earlier steps).
    // 32-bit positions: a few roundings per step.
    EXPECT_NEAR(coord[0], path[0], 1e-5 * path[0]) << step;
    EXPECT_NEAR(coord[1], path[1], 1e-5 * path[1]) << step;
    EXPECT_EQ(coord[2], static_cast<float>(x0[2])) << step;
    EXPECT_FLOAT_EQ(velo[0], 2.0f);
    EXPECT_NEAR(velo[1], 4.0 * t, 1e-6);
    EXPECT_EQ(velo[2], 0.0f);
    path[0] += 2.0 * dt;
    path[1] += 4.0 * t * dt;
    // The particle step: every particle moves by (v + stray) dt.
    for (int p = 0; p < 3; ++p)
      for (int a = 0; a < 3; ++a) {
        const float v = velo[kStride * p + a];
        coord[kStride * p + a] =
            static_cast<float>(coord[kStride * p + a] + (double{v} + stray) * dt);
      }
    free_path += (1.0 + stray) * dt;
    t += dt;
  }
  EXPECT_NEAR(coord[kStride], free_path, 1e-5 * free_path);
  EXPECT_NEAR(coord[2 * kStride], free_path, 1e-5 * free_path);
  // The third particle's window opens at 0.5: never touched.
  EXPECT_EQ(velo[2 * kStride], 1.0f);
  // Word 70 clear: the stage does nothing.
  std::vector<int32_t> idata(100, 0);
  const std::vector<float> before = coord;
  pdomain::bc_motion_particle_1_(idata.data(), ibc.data(), rbc.data(), coord.data(), old.data(),
                                 ini.data(), velo.data());
  EXPECT_EQ(coord, before);
}

// A window that opens after the start: the particle, at rest where the
// set-up put it and with no old coordinates kept, starts from its present
// position; its fixed axis holds there and its driven axis moves on from it.
TEST_F(ParticleBcMotion, WindowOpeningLaterStartsWhereTheParticleIs) {
  build(deck(""));
  const int32_t c7 = curve_u2i_(7, 0);
  constexpr int64_t kStride = pdomain::kCoordWords;
  std::vector<int32_t> ibc = {-1, c7, 0};
  std::vector<float> rbc = {0.0f, 3.0f, 0.0f, 5e-5f, 1e20f};
  std::vector<float> coord = {0.3f, 0.4f, 0.125f, 0.0f}, velo(kStride, 0.0f), old(4, 0.0f);
  std::vector<float> ini = {0.3f, 0.4f, 0.125f};
  const particle_bc::Arrays arrays{1,          ibc.data(), rbc.data(), coord.data(), kStride,
                                   old.data(), 4,          ini.data(), velo.data(),  kStride};
  const double dt = 1e-6;
  double t = 0.0, dt_old = 1e-20, path = 0.0;
  for (int step = 0; step < 100; ++step) {
    particle_bc::apply(arrays, t, dt, 0.0, dt_old);
    EXPECT_EQ(coord[0], 0.3f) << step;
    EXPECT_NEAR(coord[1], 0.4 + path, 1e-6) << step;
    EXPECT_EQ(coord[2], 0.125f) << step;
    if (t >= rbc[3]) path += 3.0 * dt;
    for (int a = 0; a < 3; ++a) coord[a] = static_cast<float>(coord[a] + double{velo[a]} * dt);
    dt_old = dt;
    t += dt;
  }
  EXPECT_GT(path, 1e-4);
}
