// Energy balance on hexl blocks: part rows of a moving and a spinning block,
// the internal and elastic energy of a block in uniaxial strain driven through
// the element and material stages, mass-scaling columns, failed elements,
// the start-time references, the refresh without rows, rebar parts and the
// independence of the rows from the thread count.
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "elements_entry.h"
#include "energy_fixture.h"
#include "materials_entry.h"
#include "particles/particle_domain.h"

namespace energy_test {
namespace {

constexpr double kH = 0.1;  // cell size
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Column k (1-based) of a row.
double col(const std::vector<double>& row, int k) {
  return row[k - 1];
}

class EnergyBalance : public EnergyModel {};

TEST_F(EnergyBalance, MovingBlockGivesItsVelocityMomentumAndKineticEnergy) {
  hexl_block(3, 2, 2, kH);
  build_model();
  const Vec3 v = {3.0, -2.0, 0.5};
  set_velocity([&](const Vec3&) { return v; });
  open_rows();
  compute_energies_(1);
  const double m = part_mass(1), v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const auto rows = part_rows();
  ASSERT_EQ(rows.size(), 2u);  // the part and all parts
  for (const auto& row : rows) {
    EXPECT_NEAR(col(row, 3), 12 * kH * kH * kH, 1e-6 * 12e-3);
    EXPECT_NEAR(col(row, 4), m, 1e-6 * m);
    EXPECT_EQ(col(row, 5), 0.0);
    EXPECT_EQ(col(row, 6), 0.0);
    EXPECT_NEAR(col(row, 7), 0.5 * m * v2, 1e-5 * m * v2);
    EXPECT_EQ(col(row, 8), 0.0);
    for (int d = 0; d < 3; ++d) {
      EXPECT_NEAR(col(row, 13 + d), v[d], 1e-5 * std::fabs(v[d]));
      EXPECT_NEAR(col(row, 16 + d), m * v[d], 1e-5 * m * std::fabs(v[d]));
    }
    EXPECT_NEAR(col(row, 22), 1.5 * kH, 1e-6);
    EXPECT_NEAR(col(row, 23), 1.0 * kH, 1e-6);
    EXPECT_NEAR(col(row, 24), 1.0 * kH, 1e-6);
  }
  EXPECT_EQ(col(rows[0], 2), 101);
  EXPECT_EQ(col(rows[1], 2), 0);
  // A rigid translation has no spin.
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(word(1, 37 + d), 0.0, 1e-9);
  const auto energy = energy_rows();
  ASSERT_EQ(energy.size(), 1u);
  EXPECT_NEAR(col(energy[0], 8), 0.5 * m * v2, 1e-5 * m * v2);
  // No mass scaling of any kind: no non-physical kinetic energy.
  EXPECT_EQ(col(energy[0], 9), 0.0);
  EXPECT_NEAR(col(energy[0], 30), 0.5 * m * v2, 1e-5 * m * v2);
  EXPECT_NEAR(rg(kTotalKineticEnergy), 0.5 * m * v2, 1e-12 * m * v2);
}

TEST_F(EnergyBalance, RigidlySpinningBlockGivesItsSpinAndCentreOfGravity) {
  hexl_block(3, 2, 4, kH, 1, {0.4, -0.2, 0.7});
  build_model();
  const Vec3 c = {0.4 + 1.5 * kH, -0.2 + kH, 0.7 + 2 * kH};
  const Vec3 omega = {0.3, -0.5, 1.2}, drift = {0.2, 0.1, -0.4};
  set_velocity([&](const Vec3& x) {
    const Vec3 r = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
    return Vec3{drift[0] + omega[1] * r[2] - omega[2] * r[1],
                drift[1] + omega[2] * r[0] - omega[0] * r[2],
                drift[2] + omega[0] * r[1] - omega[1] * r[0]};
  });
  open_rows();
  compute_energies_(1);
  for (int d = 0; d < 3; ++d) {
    EXPECT_NEAR(word(1, 37 + d), omega[d], 1e-9 * 1.3) << d;
    EXPECT_NEAR(word(1, 20 + d), c[d], 1e-12) << d;
    EXPECT_NEAR(word(1, 15 + d), drift[d], 1e-12) << d;
  }
  const auto rows = part_rows();
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(col(rows[0], 25 + d), omega[d], 1e-5 * 1.3);
  // The all-parts row carries no spin.
  for (int d = 0; d < 3; ++d) EXPECT_EQ(col(rows[1], 25 + d), 0.0);
}

TEST_F(EnergyBalance, UniaxialStrainStoresTheElasticStrainEnergyWithoutPlasticWork) {
  hexl_block(2, 2, 2, kH);
  build_model();
  open_rows();
  compute_energies_(1);  // the start-time evaluation sets the references
  constexpr double kStrain = 1e-4;
  constexpr int kCycles = 20;
  rg(kTimeStep) = 1e-7;
  for (int k = 1; k <= kCycles; ++k) {
    const double stretch = 1.0 + kStrain * k / kCycles;
    move_nodes([&](const Vec3& x) { return Vec3{x[0] * stretch, x[1], x[2]}; });
    compute_dxi_dx_();
    compute_strain_();
    mat_main_();
    rg(kCurrentTime) += rg(kTimeStep);
  }
  compute_energies_(1);
  const Card& card = cards_[0];
  const double volume = 8 * kH * kH * kH;
  const double expected =
      0.5 * (card.bulk() + 4.0 * card.shear() / 3.0) * kStrain * kStrain * volume;
  EXPECT_NEAR(word(1, 12), expected, 1e-3 * expected);
  EXPECT_NEAR(word(1, 24), expected, 1e-3 * expected);
  const auto rows = part_rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_NEAR(col(rows[2], 10), expected, 1e-3 * expected);
  EXPECT_NEAR(col(rows[2], 11), 0.0, 1e-6 * expected);  // plastic and viscous work
  const auto energy = energy_rows();
  EXPECT_NEAR(col(energy[1], 2), expected, 1e-3 * expected);
  EXPECT_NEAR(col(energy[1], 3), 0.0, 1e-6 * expected);
}

TEST_F(EnergyBalance, MassScaledElementGivesAddedMassAndItsLevel) {
  cards_ = {Card{}, Card{}};
  hexl_block(1, 1, 1, kH, 1);
  hexl_block(1, 1, 1, kH, 2, {2 * kH, 0, 0});
  build_model();
  db_at(class_arrays(kHexl).mscale, 1) = 16.0;  // the cycle's factor of element 1
  word(1, 40) = 16.0;                           // the stage's highest level since the last output
  word(1, 41) = 1001.0;
  const Vec3 v = {0.0, 4.0, 0.0};
  set_velocity([&](const Vec3&) { return v; });
  open_rows();
  compute_energies_(1);
  const double me = element_mass(kHexl, 1);
  const auto rows = part_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NEAR(col(rows[0], 5), 15.0 * me, 1e-6 * 15.0 * me);
  EXPECT_EQ(col(rows[0], 6), 1500.0);
  EXPECT_EQ(col(rows[0], 29), 16.0);
  EXPECT_EQ(col(rows[1], 5), 0.0);
  EXPECT_EQ(col(rows[1], 29), 0.0);
  EXPECT_EQ(col(rows[2], 29), 16.0);  // the highest level of all parts
  EXPECT_NEAR(col(rows[0], 8), 0.5 * 15.0 * me * 16.0, 1e-5 * 120.0 * me);
  // Added mass moves with the physical mass: the block's momentum carries it.
  EXPECT_NEAR(col(rows[0], 17), 16.0 * me * 4.0, 1e-5 * 64.0 * me);
  const auto energy = energy_rows();
  EXPECT_NEAR(col(energy[0], 9), 0.5 * 15.0 * me * 16.0, 1e-5 * 120.0 * me);
  // The levels are cleared for the next output.
  EXPECT_EQ(word(1, 40), 0.0);
  EXPECT_EQ(word(1, 41), 0.0);
}

TEST_F(EnergyBalance, FailedElementsAreErodedMassWhateverTheirFailureCode) {
  // Part 1 takes the generic formula, which reads the stress.
  cards_ = {Card{2}, Card{}, Card{}};
  hexl_block(2, 1, 1, kH, 1);
  hexl_block(1, 1, 1, kH, 2, {0, 3 * kH, 0});
  hexl_block(1, 1, 1, kH, 3, {0, 6 * kH, 0});
  build_model();
  const Vec3 v = {1.0, 2.0, -2.0};
  set_velocity([&](const Vec3&) { return v; });
  open_rows();
  compute_energies_(1);  // every part has had mass
  // Element 2 of part 1 eroded for a NaN stress (code 7), part 2's only
  // element eroded, part 3's element eroded into particles.
  int32_t* fail = db_view(class_arrays(kHexl).fail).data();
  fail[1] = 7;
  fail[2] = 1;
  fail[3] = 1;
  word(3, 121) = 1.0;
  double* stress = db_view(class_arrays(kHexl).stress).data();
  for (int k = 0; k < 6 * 8; ++k) stress[6 * 8 + k] = kNaN;
  rg(kCurrentTime) = 1e-3;
  compute_energies_(1);
  const double me = element_mass(kHexl, 1), v2 = 9.0;
  const auto rows = part_rows();
  ASSERT_EQ(rows.size(), 8u);
  const auto& p1 = rows[4];
  const auto& p2 = rows[5];
  const auto& p3 = rows[6];
  EXPECT_NEAR(col(p1, 3), kH * kH * kH, 1e-9);
  EXPECT_NEAR(col(p1, 4), me, 1e-6 * me);
  EXPECT_NEAR(col(p1, 9), 0.5 * me * v2, 1e-5 * me * v2);
  EXPECT_TRUE(std::isfinite(col(p1, 10)));
  EXPECT_TRUE(std::isfinite(col(p1, 11)));
  // A part of failed elements keeps its row: no mass, eroded energy and
  // momentum of the present state.
  EXPECT_EQ(col(p2, 2), 102);
  EXPECT_EQ(col(p2, 4), 0.0);
  EXPECT_EQ(col(p2, 7), 0.0);
  EXPECT_NEAR(col(p2, 9), 0.5 * me * v2, 1e-5 * me * v2);
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(col(p2, 19 + d), me * v[d], 1e-5 * me * 2.0);
  // Particle erosion: the particles carry the mass, the part adds nothing.
  EXPECT_EQ(col(p3, 2), 103);
  EXPECT_EQ(col(p3, 4), 0.0);
  EXPECT_EQ(col(p3, 9), 0.0);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(col(p3, 19 + d), 0.0);
  EXPECT_NEAR(rg(kErodedMass), 2.0 * me, 1e-12 * me);
  for (const std::string& line : lines("energy.out"))
    EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
}

TEST_F(EnergyBalance, StartTimeRowMeasuresWorkFromTheStartReferences) {
  hexl_block(1, 1, 1, kH);
  build_model();
  float* eint = db_view(class_arrays(kHexl).eint).data();
  for (int k = 0; k < 8; ++k) eint[k] = 0.25f;  // elastic energy 2
  word(1, 12) = 5.0;
  word(1, 47) = 0.5;
  open_rows();
  compute_energies_(1);
  const auto rows = part_rows();
  EXPECT_EQ(col(rows[0], 10), 2.0);
  EXPECT_EQ(col(rows[0], 11), 5.5);  // word 12 + word 47
  EXPECT_EQ(word(1, 48), 2.0);
  // No element reported a positive critical step: time step and ID 0.
  EXPECT_EQ(col(rows[1], 30), 0.0);
  EXPECT_EQ(col(rows[1], 31), 0.0);
  // Later evaluations keep the references.
  rg(kCurrentTime) = 1e-3;
  for (int k = 0; k < 8; ++k) eint[k] = 0.5f;
  word(1, 12) = 7.0;
  compute_energies_(1);
  EXPECT_EQ(word(1, 48), 2.0);
  const auto later = part_rows();
  EXPECT_EQ(col(later[2], 11), 7.0 - 4.0 + 2.0 + 0.5);
}

TEST_F(EnergyBalance, WithoutRowsEveryWordIsRefreshed) {
  hexl_block(2, 1, 1, kH);
  build_model();
  set_velocity([](const Vec3&) { return Vec3{2.0, 0.0, 0.0}; });
  word(1, 12) = 3.0;
  word(1, 40) = 4.0;
  word(1, 52) = 1e-6;
  ig(kDampingOn) = 1;
  rg(kExternalWork) = 1.5;
  open_rows();
  compute_energies_(0);
  EXPECT_TRUE(lines("part.out").empty());
  EXPECT_TRUE(lines("energy.out").empty());
  const double m = part_mass(1);
  EXPECT_NEAR(word(1, 10), m, 1e-12 * m);
  EXPECT_NEAR(word(1, 43), m, 1e-12 * m);
  EXPECT_EQ(rg(kTotalInternalEnergy), 3.0);
  EXPECT_NEAR(rg(kTotalKineticEnergy), 2.0 * m, 1e-12 * m);
  EXPECT_EQ(word(1, 40), 0.0);
  EXPECT_EQ(word(1, 52), 1e-6);  // word 51 is 0, but no row was written
  EXPECT_EQ(rg(kDampingHistoryFirst + 4), 1.5);
  EXPECT_EQ(rg(kDampingHistoryFirst + 5), 1.5);
  rg(kExternalWork) = 1.0;
  compute_energies_(0);
  EXPECT_EQ(rg(kDampingHistoryFirst + 3), 1.5);
  EXPECT_EQ(rg(kDampingHistoryFirst + 4), 1.0);
  EXPECT_EQ(rg(kDampingHistoryFirst + 5), 1.5);
}

TEST_F(EnergyBalance, TwoRebarDefinitionsOfOnePartBothCount) {
  cards_ = {Card{}, Card{}};
  hexl_block(1, 1, 1, kH, 1);
  build_model();
  ig(kRebarGroupCount) = 2;
  std::vector<int32_t> iglob(200, 0);
  iglob[0] = iglob[100] = 102;
  put(slot::ip_rebar_iglob, iglob);
  std::vector<double> rglob(200, 0.0);
  const double r1[4] = {2.0, 0.5, 0.25, 0.125}, r2[4] = {3.0, 1.0, 0.75, 0.0625};
  for (int k = 0; k < 4; ++k) rglob[k] = r1[k], rglob[100 + k] = r2[k];
  put(slot::ip_rebar_rglob, rglob);
  word(2, 12) = 99.0;  // replaced by the rebar energies
  compute_energies_(0);
  EXPECT_EQ(word(2, 12), 0.375 + 0.8125);
  EXPECT_EQ(word(2, 10), 5.0);
  EXPECT_EQ(word(2, 13), 1.5);
  EXPECT_EQ(word(2, 24), 1.0);
}

TEST_F(EnergyBalance, RowsReadExactly) {
  cards_ = {Card{1, 8000.0}};
  hexl_block(1, 1, 1, kH);
  build_model();
  float* eint = db_view(class_arrays(kHexl).eint).data();
  for (int k = 0; k < 8; ++k) eint[k] = 0.25f;
  word(1, 12) = 5.0;
  word(1, 40) = 16.0;
  word(1, 51) = 1001.0;
  word(1, 52) = 2.5e-7;
  rg(kExternalWork) = 1.5;
  open_rows();
  compute_energies_(1);
  const std::string z = "  0.00000E+00";
  auto times = [](const std::string& text, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += text;
    return out;
  };
  const std::string tail =
      times("  0.50000E-01", 3) + times(z, 4) + "  0.16000E+02" + "  0.25000E-06" + "      1001";
  const std::string part = " 0.000000E+00       101 0.100000E-02 0.800000E+01 0.000000E+00" +
                           std::string(" 0.000000E+00") + times(z, 3) + "  0.20000E+01" +
                           "  0.50000E+01" + times(z, 10) + tail;
  const std::string all = " 0.000000E+00         0 0.100000E-02 0.800000E+01 0.000000E+00" +
                          std::string(" 0.000000E+00") + times(z, 3) + "  0.20000E+01" +
                          "  0.50000E+01" + times(z, 10) + tail;
  const std::string energy = " 0.000000E+00  0.20000E+01  0.50000E+01" + times(z, 8) +
                             "  0.15000E+01" + times(z, 17) + "  0.35000E+01";
  EXPECT_EQ(lines("part.out"), (std::vector<std::string>{part, all}));
  EXPECT_EQ(lines("energy.out"), std::vector<std::string>{energy});
}

TEST_F(EnergyBalance, SelectiveMassScalingSumsMomentaWithoutSpin) {
  hexl_block(2, 1, 1, kH);
  build_model();
  ig(kSelectiveMassScaling) = 1;
  std::vector<int32_t> jcon1(2 * node_count() + 2, 1);
  put(slot::ip_jcon1, jcon1);
  db_at(class_arrays(kHexl).fail, 2) = 1;
  word(1, 37) = 0.75;  // the spin of an earlier evaluation
  rg(kErodedMass) = 1.25;
  set_velocity([](const Vec3&) { return Vec3{0.0, 0.0, -3.0}; });
  compute_energies_(0);
  const double me = element_mass(kHexl, 1);
  EXPECT_NEAR(word(1, 10), me, 1e-12 * me);  // the failed element is left out
  EXPECT_NEAR(word(1, 13), 4.5 * me, 1e-12 * me);
  // A rigid translation has no non-physical kinetic energy.
  EXPECT_NEAR(word(1, 14), 0.0, 1e-12 * me);
  EXPECT_NEAR(word(1, 27), -3.0 * me, 1e-12 * me);
  // The failed element's node shares are eroded mass, kinetic energy and
  // momentum as without selective mass scaling, not lost to the balance.
  EXPECT_NEAR(word(1, 19), 4.5 * me, 1e-12 * me);
  EXPECT_NEAR(word(1, 82), -3.0 * me, 1e-12 * me);
  EXPECT_EQ(word(1, 80), 0.0);
  EXPECT_EQ(word(1, 28), 0.0);  // no angular momentum
  EXPECT_EQ(word(1, 37), 0.75);
  EXPECT_NEAR(rg(kErodedMass), me, 1e-12 * me);
}

TEST_F(EnergyBalance, ReportedRigidBodyReplacesItsPartSumsAndCountsItsEnergyOnce) {
  hexl_block(1, 1, 1, kH);
  build_model();
  set_velocity([](const Vec3&) { return Vec3{7.0, 0.0, 0.0}; });
  ig(kRigidBodyCount) = 1;
  put(slot::ip_rigid_pid, std::vector<int32_t>{1});
  std::vector<double> body(100, 0.0);
  body[0] = 10.0;                                  // mass
  body[1] = 1.1, body[2] = 2.0, body[3] = 3.0;     // centre of gravity after the update
  body[4] = 1.2;                                   // velocity of the half step ahead
  body[18] = 2.0;                                  // angular velocity about z
  body[40] = 1.0, body[44] = 1.0, body[48] = 3.0;  // inertia
  body[59] = 1.0;                                  // reported
  // The motion at the nodes' time, which the rows report.
  const double kinetic = 0.5 * (10.0 * 1.0 + 3.0 * 4.0);
  body[62] = kinetic;
  body[63] = 1.0;
  body[66] = 1.0, body[67] = 2.0, body[68] = 3.0;
  put(slot::ip_rigid_rdata, body);
  rg(kRigidKineticEnergy) = kinetic;
  open_rows();
  compute_energies_(1);
  const auto rows = part_rows();
  EXPECT_EQ(col(rows[0], 4), 10.0);
  EXPECT_EQ(col(rows[0], 7), kinetic);
  EXPECT_EQ(col(rows[0], 13), 1.0);
  EXPECT_EQ(col(rows[0], 16), 10.0);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(col(rows[0], 22 + d), d + 1.0);
  const auto energy = energy_rows();
  EXPECT_EQ(col(energy[0], 7), kinetic);
  EXPECT_EQ(col(energy[0], 8), 0.0);
  EXPECT_EQ(col(energy[0], 30), kinetic);
}

// A distorted block of several element blocks with a varied velocity field.
// The particle domain's contact losses (Wcont) are dissipated energy: the
// balance holds them, in the contact damping column (17).
TEST_F(EnergyBalance, ParticleContactLossesEnterTheBalance) {
  hexl_block(1, 1, 1, kH);
  build_model();
  open_rows();
  compute_energies_(1);
  rg(pdomain::kParticleEnergyAccount) = 7.5;
  compute_energies_(1);
  const auto rows = energy_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(col(rows[1], 17) - col(rows[0], 17), 7.5);
  EXPECT_EQ(col(rows[1], 30) - col(rows[0], 30), 7.5);
}

// Particles whose energy grows by what their contact damping books below
// zero keep the balance, yet make the energy they hold: the watch counts
// what the dissipation shows below zero and stops such a run; the same
// growth fed by work done on the model is sound.
TEST_F(EnergyBalance, ParticleEnergyMadeByNegativeDissipationRunsAway) {
  hexl_block(1, 1, 1, kH);
  build_model();
  for (const bool made : {true, false}) {
    energy_watch_reset_();
    rg(kParticleEnergyFirst) = 100.0;
    rg(kSoilDampingEnergy) = 0.0;
    rg(kExternalWork) = 0.0;
    for (int k = 0; k < 12; ++k) {
      compute_energies_(0);
      const double grown = 100.0 * std::pow(10.0, k);
      rg(kParticleEnergyFirst) = 100.0 + grown;
      (made ? rg(kSoilDampingEnergy) : rg(kExternalWork)) = made ? -grown : grown;
    }
    compute_energies_(0);
    EXPECT_EQ(energy_balance_runaway_().found, made) << made;
  }
  energy_watch_reset_();
}

class EnergyThreads : public EnergyModel {};

TEST_F(EnergyThreads, RowsAreBitwiseTheSameForAnyThreadCount) {
  cards_ = {Card{}, Card{}, Card{}};
  hexl_block(14, 12, 10, 0.01, 1);
  hexl_block(6, 6, 6, 0.01, 2, {0.2, 0, 0});
  build_model();
  // Parts alternate within the blocks of the element pass.
  int32_t* pid = db_view(class_arrays(kHexl).pid).data();
  for (int32_t e = 0; e < solid_element_count(kHexl); e += 7) pid[e] = 3;
  double* x = coord();
  for (int64_t n = 0; n < node_count(); ++n)
    for (int d = 0; d < 3; ++d) x[3 * n + d] += 1e-3 * std::sin(1.7 * n + d);
  set_velocity([](const Vec3& p) {
    return Vec3{std::sin(30 * p[1]), std::cos(20 * p[2]) - 0.3, p[0] * p[1] * 50};
  });
  float* eint = db_view(class_arrays(kHexl).eint).data();
  for (int64_t k = 0; k < 8LL * solid_element_count(kHexl); ++k)
    eint[k] = static_cast<float>(1e-3 * std::cos(0.37 * k));
  auto evaluate = [&](int threads) {
    omp_set_num_threads(threads);
    for (int32_t p = 1; p <= 3; ++p)
      for (int k : {12, 37, 38, 39}) word(p, k) = 0.0;
    open_rows();
    compute_energies_(1);
    return std::make_pair(lines("part.out"), lines("energy.out"));
  };
  const int before = omp_get_max_threads();
  const auto one = evaluate(1);
  const std::vector<double> words_one(&word(1, 1), &word(1, 1) + 3000);
  const auto four = evaluate(4);
  const std::vector<double> words_four(&word(1, 1), &word(1, 1) + 3000);
  omp_set_num_threads(before);
  EXPECT_EQ(one, four);
  EXPECT_EQ(0, std::memcmp(words_one.data(), words_four.data(), 3000 * sizeof(double)));
  EXPECT_EQ(one.first.size(), 4u);
}

}  // namespace
}  // namespace energy_test
