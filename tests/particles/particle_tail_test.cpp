// One particle step on a small built box of air with particles edited by
// hand: death times, held axes, the end of the domain, and the history rows
// read back (also of a domain without particles).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "damping_entry.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "particles/particle_domain.h"
#include "particles_entry.h"
#include "units.h"

namespace {

using namespace pdomain;

// A closed 1 m box of 200 air particles; curve 42 is 1 (internal 1), curve
// 43 is 0 (internal 2).
const char* kDeck =
    "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n"
    "*CURVE\n        42       1.0       1.0\n                 0.0                 1.0\n"
    "                 1.0                 1.0\n"
    "*CURVE\n        43       1.0       1.0\n                 0.0                 0.0\n"
    "                 1.0                 0.0\n"
    "*PARTICLE_DOMAIN\n0, 0, 200\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n"
    "*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          0\n0.0\n0.0\n*END\n";

class ParticleTail : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    read_deck_text(kDeck);
    BuildState state;
    run_build_to_particles(state);
    build_particles(state);
    rg(kCurrentTime) = 1e-6;
    rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-6;
    rg(kAsciiInterval) = 1e20;
    rg(kAsciiAccumulator) = 0.0;
  }
  void step() {
    ParticleArrays a = bind_particle_arrays();
    int32_t n_soil = -1;
    particle_domain_pp_(a, ig(kParticleContactListLength), n_soil);
    EXPECT_EQ(n_soil, 0);
  }
  float& coord(int32_t i, int k) { return db_at(slot::ip_pdomain_coord, 4 * (i - 1) + k + 1); }
  float& velo(int32_t i, int k) { return db_at(slot::ip_pdomain_velo, 4 * (i - 1) + k + 1); }
  int32_t& leak(int32_t i) { return db_at(slot::ip_pdomain_leak, i); }
  // A file of this process in the temporary folder: test processes run side by side.
  std::string file(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  }
  std::vector<std::vector<double>> rows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<double>> out;
    for (std::string line; std::getline(in, line);) {
      std::istringstream s(line);
      std::vector<double> r;
      for (double v; s >> v;) r.push_back(v);
      if (!r.empty()) out.push_back(r);
    }
    return out;
  }
};

TEST_F(ParticleTail, DeathTimesRemoveParticles) {
  ASSERT_GE(ig(kParticleCount), 10);
  struct Row {
    int32_t particle;
    float tdeath;
    int32_t leak_after;
  };
  // t = 1e-6 during the step.
  const std::vector<Row> rows = {
      {1, 0.0f, 1},   // exactly 0: removed once t > 0
      {2, 5.0f, 0},   // later
      {3, -1.0f, 1},  // curve 1 is positive
      {4, -1.0f, 1},  // the same curve for the next particle
      {5, -2.0f, 0},  // curve 2 is 0
      {6, -0.2f, 0},  // rounds to curve 0: never positive
  };
  for (const Row& r : rows) {
    db_at(slot::ip_pdomain_tdeath, r.particle) = r.tdeath;
    leak(r.particle) = 0;
  }
  step();
  for (const Row& r : rows) EXPECT_EQ(leak(r.particle), r.leak_after) << "particle " << r.particle;
}

TEST_F(ParticleTail, HeldAxesKeepTheirCoordinates) {
  struct Row {
    int32_t particle, code;
    bool held[3];
  };
  const std::vector<Row> rows = {{1, kClampXYZ, {true, true, true}},
                                 {2, kClampX, {true, false, false}},
                                 {3, kClampYZ, {false, true, true}},
                                 {4, kClampXZ, {true, false, true}},
                                 {5, kClampNone, {false, false, false}}};
  for (const Row& r : rows) {
    db_at(slot::ip_pdomain_clamp, r.particle) = r.code;
    for (int k = 0; k < 3; ++k) {
      db_at(slot::ip_pdomain_ini_coord, 3 * (r.particle - 1) + k + 1) = 0.25f + 0.1f * k;
      velo(r.particle, k) = 100.0f;
      coord(r.particle, k) = 0.5f;
    }
  }
  step();
  for (const Row& r : rows)
    for (int k = 0; k < 3; ++k) {
      if (r.held[k]) {
        EXPECT_EQ(coord(r.particle, k), 0.25f + 0.1f * k) << r.particle << " axis " << k;
        EXPECT_EQ(velo(r.particle, k), 0.0f);
      } else {
        EXPECT_NE(coord(r.particle, k), 0.25f + 0.1f * k) << r.particle << " axis " << k;
      }
    }
}

TEST_F(ParticleTail, EndOfTheDomainMovesTheEnergyOnceAndWritesNoRows) {
  step();
  const double kinetic = rg(kParticleEnergyFirst), internal = rg(kParticleEnergyFirst + 1);
  ASSERT_GT(internal, 0.0);
  rg(kParticleEnergyFirst + 2) = 0.0;
  db_at(slot::ip_pdomain_rdata, dreal::kEndTime) = 0.0f;
  const std::string path = file("kestrom_particle_tail_end.out");
  ASSERT_TRUE(unit_open(129, path, UnitMode::kWrite));
  rg(kAsciiAccumulator) = 1.0;
  rg(kAsciiInterval) = 0.5;
  step();
  for (int32_t i = 1; i <= ig(kParticleCount); ++i) EXPECT_EQ(leak(i), 1);
  EXPECT_DOUBLE_EQ(rg(kParticleEnergyFirst + 2), kinetic + internal);
  EXPECT_EQ(rg(kParticleEnergyFirst), 0.0);
  EXPECT_EQ(rg(kParticleEnergyFirst + 1), 0.0);
  step();
  EXPECT_DOUBLE_EQ(rg(kParticleEnergyFirst + 2), kinetic + internal);
  unit_close(129);
  EXPECT_TRUE(rows(path).empty());
  std::filesystem::remove(path);
}

TEST_F(ParticleTail, RowsReadBack) {
  const std::string domain = file("kestrom_particle_tail_domain.out");
  const std::string sub = file("kestrom_particle_tail_sub.out");
  ASSERT_TRUE(unit_open(129, domain, UnitMode::kWrite));
  ASSERT_TRUE(unit_open(130, sub, UnitMode::kWrite));
  rg(kAsciiAccumulator) = 1.0;
  rg(kAsciiInterval) = 0.5;
  step();
  unit_close(129);
  unit_close(130);
  const auto d = rows(domain), s = rows(sub);
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].size(), 29u);
  EXPECT_DOUBLE_EQ(d[0][0], 1e-6);
  // Kinetic and thermal energy of air make the totals of the step.
  EXPECT_NEAR(d[0][1] + d[0][2], rg(kParticleEnergyFirst) + rg(kParticleEnergyFirst + 1),
              1e-4 * (d[0][1] + d[0][2]));
  EXPECT_EQ(d[0][28], db_at(slot::ip_pdomain_idata, dint::kCollisions));
  // One sub-domain: its mass, momentum and count.
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].size(), 14u);
  double mass = 0.0, px = 0.0;
  int32_t count = 0;
  for (int32_t i = 1; i <= ig(kParticleCount); ++i) {
    if (leak(i) != 0) continue;
    mass += db_at(slot::ip_pdomain_mass, i);
    px += db_at(slot::ip_pdomain_mass, i) * velo(i, 0);
    ++count;
  }
  EXPECT_EQ(s[0][1], 1.0);  // sub-domain ID
  EXPECT_NEAR(s[0][2], mass, 1e-4 * mass);
  EXPECT_NEAR(s[0][6], px, 1e-4 * std::fabs(px) + 1e-30);
  EXPECT_EQ(s[0][13], count);
  std::filesystem::remove(domain);
  std::filesystem::remove(sub);
}

TEST_F(ParticleTail, DomainWithoutParticlesWritesItsRow) {
  for (int k = 1; k <= 4; ++k) db_at(slot::ip_pdomain_idata, k) = 0;
  const std::string domain = file("kestrom_particle_tail_empty.out");
  const std::string sub = file("kestrom_particle_tail_empty_sub.out");
  ASSERT_TRUE(unit_open(129, domain, UnitMode::kWrite));
  ASSERT_TRUE(unit_open(130, sub, UnitMode::kWrite));
  rg(kAsciiAccumulator) = 1.0;
  rg(kAsciiInterval) = 0.5;
  rg(kParticleEnergyFirst + 2) = 0.0;
  rg(pdomain::kParticleEnergyAccount) = 0.0;
  step();
  unit_close(129);
  unit_close(130);
  const auto d = rows(domain), s = rows(sub);
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].size(), 29u);
  for (size_t k = 1; k < 28; ++k) EXPECT_EQ(d[0][k], 0.0) << "column " << k + 1;
  EXPECT_TRUE(s.empty());
  std::filesystem::remove(domain);
  std::filesystem::remove(sub);
}

// The step limit after an activation restarts at real 47 and grows by 0.1 %
// per cycle up to real 48; a lower limit of a contact in the cycle stands.
TEST_F(ParticleTail, StepLimitRampsAfterAnActivation) {
  db_at(slot::ip_pdomain_rdata, dreal::kActivationStepLimit) = 1e-6f;
  db_at(slot::ip_pdomain_rdata, dreal::kStepLimit) = 1.01e-6f;
  db_at(slot::ip_pdomain_idata, dint::kActivated) = 1;
  rg(kParticleTimeStep) = 1e20;
  step();
  EXPECT_FLOAT_EQ(rg(kParticleTimeStep), 1e-6f);
  double expected = 1e-6f;
  for (int c = 0; c < 20; ++c) {
    rg(kParticleTimeStep) = 1e20;
    step();
    expected = std::min(static_cast<double>(static_cast<float>(1.001 * expected)), 1.01e-6);
    EXPECT_NEAR(rg(kParticleTimeStep), expected, 1e-12) << "cycle " << c;
  }
  EXPECT_FLOAT_EQ(rg(kParticleTimeStep), 1.01e-6f);
  rg(kParticleTimeStep) = 5e-7;
  step();
  EXPECT_EQ(rg(kParticleTimeStep), 5e-7);
}

// A gas started without internal energy shares its energy by collisions: once
// every particle has collided, its internal energy is the ratio times its
// kinetic energy about the mean gas velocity.
TEST_F(ParticleTail, CollisionsShareTheEnergyByTheRatio) {
  const int32_t n = ig(kParticleCount);
  for (int32_t i = 1; i <= n; ++i) db_at(slot::ip_pdomain_eint, i) = 0.0f;
  rg(kTimeStep) = rg(kPreviousTimeStep) = rg(kParticleTimeStep);
  bool all = false;
  for (int c = 0; c < 5000 && !all; ++c) {
    rg(kCurrentTime) += rg(kTimeStep);
    step();
    all = true;
    for (int32_t i = 1; i <= n && all; ++i)
      all = leak(i) != 0 || db_at(slot::ip_pdomain_eint, i) != 0.0f;
  }
  ASSERT_TRUE(all) << "not every particle collided";
  double m = 0.0, p[3] = {0, 0, 0};
  for (int32_t i = 1; i <= n; ++i) {
    if (leak(i) != 0) continue;
    m += db_at(slot::ip_pdomain_mass, i);
    for (int k = 0; k < 3; ++k) p[k] += db_at(slot::ip_pdomain_mass, i) * velo(i, k);
  }
  double internal = 0.0, thermal = 0.0, ratio = db_at(slot::ip_pdomain_xi, 1);
  for (int32_t i = 1; i <= n; ++i) {
    if (leak(i) != 0) continue;
    double u2 = 0.0;
    for (int k = 0; k < 3; ++k) u2 += std::pow(velo(i, k) - p[k] / m, 2);
    internal += db_at(slot::ip_pdomain_eint, i);
    thermal += 0.5 * db_at(slot::ip_pdomain_mass, i) * u2;
  }
  EXPECT_NEAR(internal, ratio * thermal, 0.02 * ratio * thermal);
}

// The powder burn sets its particle step bound just before the particle
// cycle: the driver keeps it, and the particle step lowers it further.
TEST_F(ParticleTail, DriverKeepsThePowderBurnStepBound) {
  const int32_t burn = ig(kPowderBurnPresent);
  ig(kPowderBurnPresent) = 1;
  rg(kParticleTimeStep) = 2e-9;
  particle_domain_run_();
  EXPECT_EQ(rg(kParticleTimeStep), 2e-9);
  ig(kPowderBurnPresent) = burn;
  // Without the powder burn each cycle starts from no bound.
  rg(kParticleTimeStep) = 2e-9;
  particle_domain_run_();
  EXPECT_GT(rg(kParticleTimeStep), 2e-9);
}

// An eroding solid raises the particles-added word 1213, which the device
// path of the step clears.
TEST_F(ParticleTail, ErodedSolidRaisesTheParticlesAddedWord) {
  ig(1213) = 0;
  solid_2_particles_(1, 1);
  EXPECT_EQ(ig(1213), 1);
  EXPECT_EQ(ig(kNewParticlesFlag), 1);
}

// LOAD_DAMPING on a particle sub-domain: its particles inside the command's
// geometry take the command's number (the others none), and each step
// scales their velocities by exp(-c dt), the kinetic energy they lose going
// into the damping energy.
class ParticleDamping : public BuildTest {};

TEST_F(ParticleDamping, SubdomainParticlesInsideTheGeometryAreDamped) {
  read_deck_text(
      "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n"
      "*CURVE\n        42       1.0       1.0\n                 0.0               500.0\n"
      "                 1.0               500.0\n"
      "*GEOMETRY_BOX\n\"left\"\n3, 0\n-1.0, -1.0, -1.0, 0.5, 2.0, 2.0\n"
      "*PARTICLE_DOMAIN\n0, 0, 200\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n"
      "*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          0\n0.0\n0.0\n"
      "*LOAD_DAMPING\n-7, 1, 42, 0.0, 0.0, 0.0, 3\n*END\n");
  BuildState state;
  run_build_to_particles(state);
  build_particles(state);
  build_connectors(state);
  const int32_t n = ig(kParticleCount);
  ASSERT_GT(n, 0);
  int32_t left = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const bool inside = db_at(slot::ip_pdomain_coord, 4 * (i - 1) + 1) <= 0.5f;
    EXPECT_EQ(db_at(slot::ip_pdomain_damp, i), inside ? 1 : 0) << i;
    left += inside ? 1 : 0;
  }
  EXPECT_GT(left, 0);
  EXPECT_LT(left, n);
  std::vector<float> before(db_view(slot::ip_pdomain_velo).span().begin(),
                            db_view(slot::ip_pdomain_velo).span().end());
  rg(kCurrentTime) = 1e-5;
  rg(kTimeStep) = 2e-4;
  rg(kDampingEnergy) = 0.0;
  particle_damping_();
  const double h = std::exp(-500.0 * 2e-4);
  double lost = 0.0;
  for (int32_t i = 1; i <= n; ++i)
    for (int a = 0; a < 3; ++a) {
      const float v0 = before[4 * (i - 1) + a];
      const float v = db_at(slot::ip_pdomain_velo, 4 * (i - 1) + a + 1);
      if (db_at(slot::ip_pdomain_damp, i) == 1) {
        EXPECT_NEAR(v, v0 * h, 1e-6 * std::fabs(v0)) << i;
        lost += 0.5 * db_at(slot::ip_pdomain_mass, i) * (double{v0} * v0 - double{v} * v);
      } else {
        EXPECT_EQ(v, v0) << i;
      }
    }
  EXPECT_GT(lost, 0.0);
  EXPECT_NEAR(rg(kDampingEnergy), lost, 1e-9 * lost);
}

}  // namespace
