// SPH part energies against closed forms: mass, kinetic energy and momentum
// of a uniform block and of the two-particle case, the largest pressure and
// plastic strain with their positions, ghosts and removed particles left
// out, parts without SPH particles untouched; the file read back.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "sph/output/sph_output.h"
#include "sph/sph_records.h"
#include "sph_output_fixture.h"

namespace {

using namespace sph_test;

class SphPartEnergy : public SphOutput {
 protected:
  void SetUp() override {
    SphOutput::SetUp();
    build(water_cube(0.25, ""));
    n = particles();
    ASSERT_EQ(n, 64);
  }
  static double& word(int32_t part, int w) {
    return db_at(slot::ip_part_rdata, 1000LL * (part - 1) + w);
  }
  static float* history() { return db_view(slot::ip_sph_history).data(); }
  void collect(double t) {
    rg(kCurrentTime) = t;
    sph_collect_energy_();
  }
  int64_t n = 0;
};

// A uniform block at v: M, 1/2 M v^2 and M v in the part record and the file;
// the first moment of the mass is M times the cube's centre (0.5, 0.5, 0.5)
// and the momentum of the part row M v.
TEST_F(SphPartEnergy, UniformBlock) {
  const float v[3] = {3.0f, -4.0f, 12.0f};  // |v| = 13
  double mass = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) velo()[4 * i + k] = v[k];
    mass += velo()[4 * i + 3];
  }
  collect(0.0);
  EXPECT_NEAR(mass, 1000.0, 1e-3);
  EXPECT_DOUBLE_EQ(word(1, 10), mass);
  EXPECT_NEAR(word(1, 13), 0.5 * mass * 169.0, 1e-9 * mass * 169.0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(word(1, 15 + k), mass * v[k], 1e-9 * mass * 13.0);
    EXPECT_NEAR(word(1, 25 + k), mass * v[k], 1e-9 * mass * 13.0);
    EXPECT_NEAR(word(1, 20 + k), 0.5 * mass, 1e-6 * mass);
  }
  const auto r = rows("sph_part_energy.out");
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 5u);
  EXPECT_EQ(r[0][1], "1");
  EXPECT_NEAR(std::stod(r[0][4]), 0.5 * mass * 169.0, 1e-4 * mass * 169.0);
  // The header, list-directed.
  EXPECT_EQ(header("sph_part_energy.out"),
            (std::vector<std::string>{" #. Time", " #$ Part id", " #! SPH - Total Internal Energy",
                                      " #! SPH - Artificial Viscosity Energy",
                                      " #! SPH - Kinetic Energy"}));
  // Appended at the next output; a run continuing in a fresh folder starts
  // its file with the header.
  collect(1e-3);
  EXPECT_EQ(rows("sph_part_energy.out").size(), 2u);
  EXPECT_EQ(header("sph_part_energy.out").size(), 5u);
  std::filesystem::remove(folder_ / "sph_part_energy.out");
  collect(2e-3);
  EXPECT_EQ(header("sph_part_energy.out").size(), 5u);
  EXPECT_EQ(rows("sph_part_energy.out").size(), 1u);
}

// Masses 1 and 3 at vx 2 and 6: kinetic energy 56, momentum 20. The others
// are removed or ghosts; internal energy e m; the largest pressure and strain
// with their positions; the row format.
TEST_F(SphPartEnergy, TwoParticlesAndLargestValues) {
  for (int64_t i = 0; i < n; ++i) fail()[i] = 1;
  fail()[0] = fail()[1] = fail()[2] = 0;
  ghost()[2] = 1;  // a ghost: not counted
  velo()[3] = 1.0f, velo()[0] = 2.0f;
  velo()[7] = 3.0f, velo()[4] = 6.0f;
  velo()[11] = 100.0f, velo()[8] = 50.0f;
  db_at(slot::ip_sph_eint, 1) = 10.0f;
  db_at(slot::ip_sph_eint, 2) = 0.5f;
  pres()[0] = 5.0f, pres()[1] = 7.0f, pres()[2] = 1e9f;
  ASSERT_GE(sph_ig(kSphHistoryCount), 2);
  history()[n + 0] = 0.25f, history()[n + 1] = 0.125f;  // plastic strain, slot 2
  const int32_t s = sph_ig(kSphStateSlot);
  ASSERT_GT(s, 0);
  history()[s * n + 0] = 1.5f, history()[s * n + 1] = 2.0f;  // artificial energy, slot S + 1
  collect(0.0);
  EXPECT_EQ(word(1, 10), 4.0);
  EXPECT_EQ(word(1, 13), 56.0);
  EXPECT_EQ(word(1, 15), 20.0);
  EXPECT_EQ(word(1, 25), 20.0);
  for (int k = 0; k < 3; ++k)
    EXPECT_DOUBLE_EQ(word(1, 20 + k), 1.0 * coord()[k] + 3.0 * coord()[4 + k]);
  EXPECT_EQ(word(1, 12), 11.5);
  EXPECT_EQ(word(1, 24), 11.5);
  EXPECT_EQ(word(1, 101), 7.0);
  EXPECT_EQ(word(1, 111), 0.25);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(word(1, 102 + k), coord()[4 + k]);
    EXPECT_EQ(word(1, 112 + k), coord()[k]);
  }
  const std::string text = file("sph_part_energy.out");
  EXPECT_NE(text.find("\n  0.00000E+00         1  0.11500E+02  0.35000E+01  0.56000E+02\n"),
            std::string::npos)
      << text;
}

// All particles with negative pressure and strain: the largest values stay 0
// at (0, 0, 0). All removed or ghosts: no row, and the words read 0. The
// part without SPH particles is untouched.
TEST_F(SphPartEnergy, NegativeValuesRemovedPartsAndOtherParts) {
  for (int64_t i = 0; i < n; ++i) pres()[i] = -1.0f - static_cast<float>(i);
  for (int64_t i = 0; i < n; ++i) history()[n + i] = -0.5f;
  for (int w : {10, 12, 13, 24, 101, 111}) word(2, w) = 7.0;
  word(1, 101) = 99.0;
  collect(0.0);
  EXPECT_EQ(word(1, 101), 0.0);
  EXPECT_EQ(word(1, 111), 0.0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(word(1, 102 + k), 0.0);
  for (int w : {10, 12, 13, 24, 101, 111}) EXPECT_EQ(word(2, w), 7.0) << w;
  EXPECT_EQ(rows("sph_part_energy.out").size(), 1u);
  for (int64_t i = 0; i < n; ++i) fail()[i] = (i % 2 == 0) ? 1 : 0, ghost()[i] = i % 2;
  for (int w : {12, 24, 101, 111}) word(1, w) = 3.0;
  collect(1e-3);
  EXPECT_EQ(rows("sph_part_energy.out").size(), 1u);
  for (int w : {12, 24, 101, 102, 103, 104, 111, 112, 113, 114}) EXPECT_EQ(word(1, w), 0.0) << w;
}

// Without a "State" slot (the fluid formulations) slot 1 holds the effective
// stress: the artificial-energy column is 0.
TEST_F(SphPartEnergy, NoStateSlotNoArtificialEnergy) {
  sph_ig(kSphStateSlot) = 0;
  for (int64_t i = 0; i < n; ++i) history()[i] = 123.0f;
  collect(0.0);
  const auto r = rows("sph_part_energy.out");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(std::stod(r[0][3]), 0.0);
}

// The same words, rows and particle files for 1 and 8 threads on a model
// large enough for the parallel loops (two parts interleaved).
class SphPartEnergyLarge : public SphOutput {};
TEST_F(SphPartEnergyLarge, SameForAnyThreadCount) {
  build(water_cube(0.03125, ""));
  const int64_t n = particles();
  ASSERT_EQ(n, 32768);
  for (int64_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(i);
    velo()[4 * i] = std::sin(f), velo()[4 * i + 1] = std::cos(f);
    pres()[i] = std::sin(0.37f * f);
    db_at(slot::ip_sph_eint, i + 1) = 1.0f + std::cos(0.11f * f);
    db_at(slot::ip_sph_part, i + 1) = 1 + static_cast<int32_t>(i % 2);
  }
  const int before = omp_get_max_threads();
  std::vector<std::vector<double>> words;
  std::vector<std::string> texts;
  std::vector<std::string> vtu;
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    sph_ig(kSphVtuFilesWritten) = threads;
    vtu_output_(coord(), db_view(slot::ip_sph_density).data(), pres(), velo(),
                db_view(slot::ip_sph_stress).data(), db_view(slot::ip_sph_history).data(), fail(),
                db_view(slot::ip_sph_part).data());
    vtu.push_back(file(sph_vtu_file_name_(threads)));
    for (int p = 1; p <= 2; ++p)
      for (int w = 1; w <= 1000; ++w) db_at(slot::ip_part_rdata, 1000LL * (p - 1) + w) = 0.0;
    rg(kCurrentTime) = 0.0;
    sph_collect_energy_();
    auto span = db_view(slot::ip_part_rdata).span();
    words.emplace_back(span.begin(), span.begin() + 2000);
    texts.push_back(file("sph_part_energy.out"));
  }
  omp_set_num_threads(before);
  EXPECT_EQ(words[0], words[1]);
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(rows("sph_part_energy.out").size(), 2u);
  ASSERT_GT(vtu[0].size(), 32768u * 60);
  EXPECT_EQ(vtu[0], vtu[1]);
}

}  // namespace

namespace {

// The reduced form offered without a caller gives the same mass, energies
// and momentum as the full one.
TEST_F(SphPartEnergy, ReducedFormGivesTheSameSums) {
  for (int64_t i = 0; i < n; ++i) {
    velo()[4 * i] = 0.5f * static_cast<float>(i);
    db_at(slot::ip_sph_eint, i + 1) = 2.0f;
  }
  fail()[5] = 1;
  collect(0.0);
  std::vector<double> full;
  for (int w : {10, 12, 13, 15, 16, 17, 24}) full.push_back(word(1, w)), word(1, w) = 0.0;
  sph_collect_energy_1_(db_view(slot::ip_part_rdata).data(), db_view(slot::ip_sph_part).data(),
                        velo(), db_view(slot::ip_sph_eint).data(), ghost(), fail());
  std::vector<double> reduced;
  for (int w : {10, 12, 13, 15, 16, 17, 24}) reduced.push_back(word(1, w));
  for (size_t k = 0; k < full.size(); ++k)
    EXPECT_NEAR(reduced[k], full[k], 1e-12 * (1 + std::abs(full[k]))) << k;
}

}  // namespace
