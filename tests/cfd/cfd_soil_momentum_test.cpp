// Runs in-process: soil particles beside a charge in a closed gas domain
// large enough that the blast reaches no wall, the particles and the gas on
// one emulated host device (GPU switches 3 and 5). The momentum the soil
// takes is the momentum the gas gives: the gas momentum is summed over the
// cells of the host copy that the last gas step's exchange left ("cfd.out"
// carries the device's total after the smoothing, before that step's
// exchange).
//
// The exchange, the smoothing and the buffered release keep momentum to
// float rounding. Measured (x, N s): a charge of air at 1e8 Pa gives the
// soil 11.915 and the gas -11.9154 (3.5e-5); while the smoothing moved gas
// without its velocity it was 6.9e-3. With TNT the anisotropy factor of the
// velocity update, which scales the pressure acceleration of dense products
// cell by cell, withholds momentum: soil 503.3, gas -472.4 (6.1 %); with the
// factor switched off by hand -0.27 of 525 (5.2e-4). Before the smoothing
// carried momentum its -1.9 % hid part of the factor's share (3.9 %).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd_whole_run.h"
#include "database.h"
#include "support/test_folder.h"

namespace {

// The soil box beside a charge: `charge` fills geometry 1, the sphere of
// radius 0.06 m about the origin.
std::string soil_deck(const std::string& charge) {
  return "*KEYWORD\n" + cfd_whole_run::gpu_card() +
         "*UNIT_SYSTEM\nSI\n*TIME\n1.000000e-04, 0.9, 0.0, 0.0\n"
         "*OUTPUT\n1.000000e-04, 5.000000e-06, 0.0\n"
         "*CFD_DOMAIN\n\"gas\"\n1\n0, 0, 0.04, 1, 2, 0, 0, 0\n-1, -1, -1, 1, 1, 1, 0\n"
         "1, 1, 1, 1, 1, 1\n0\n"
         "*GEOMETRY_SPHERE\n\"charge\"\n1, 0\n0, 0, 0, 0.06\n" +
         charge +
         "*GEOMETRY_BOX\n\"soil\"\n2, 0\n0.1, -0.1, -0.1, 0.2, 0.1, 0.1\n"
         "*PARTICLE_DOMAIN\n0, 0, 2000\n-1, -1, -1, 1, 1, 1\n0, 0, 0, 0, 0, 0\n"
         "0.0, 0, 0\n*PARTICLE_SOIL\n\"sand\"\n1, 0\nDRY                          2\n0.0\n0.0\n"
         "*END\n";
}

// The gas momentum of the host cells: density times velocity times volume.
std::array<double, 3> gas_momentum() {
  const auto idata = db_view(slot::ip_cfd_idata);
  const auto rdata = db_view(slot::ip_cfd_rdata);
  const auto densg = db_view(slot::ip_cfd_densg);
  const auto velo = db_view(slot::ip_cfd_velo);
  double volume = 1.0;
  for (int a = 0; a < 3; ++a)
    volume *= (double(rdata[cfd::rdata::kDomainMax + a - 1]) -
               double(rdata[cfd::rdata::kDomainMin + a - 1])) /
              idata[cfd::idata::kCellsX + a - 1];
  std::array<double, 3> sum{};
  for (size_t c = 0; c < densg.size(); ++c)
    for (int a = 0; a < 3; ++a) sum[a] += double(densg[c]) * velo[4 * c + a];
  for (double& s : sum) s *= volume;
  return sum;
}

TEST(CfdSoilMomentum, SoilTakesTheMomentumTheGasGives) {
  struct Case {
    const char* name;
    std::string charge;
    double bound;  // of soil + gas along x, over the soil's momentum
  };
  const Case cases[] = {
      // Air at 1e8 Pa: no explosive, so the anisotropy factor never acts.
      {"pressurised air", "*CFD_GAS\n1, 1\nUSER, 1, 0\n10, 1.4, 2.5e8, 717, 0\n0\n", 1e-4},
      // TNT: the anisotropy factor withholds momentum from the products.
      {"TNT", "*CFD_HE\n\"tnt\"\n2, 2\nTNT, 1, 0\n0\n0\n0\n"
              "*CFD_DETONATION\n\"centre\"\n3\n0, 0, 0, 0, 0, 0, 0, 0\n",
       0.07}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::filesystem::path folder = make_test_folder("soil_momentum");
    const auto write = [] {
      const std::array<double, 3> gas = gas_momentum();
      std::FILE* f = std::fopen("gas_momentum.txt", "w");
      if (f == nullptr) return;
      std::fprintf(f, "%.17g %.17g %.17g\n", gas[0], gas[1], gas[2]);
      std::fclose(f);
    };
    ASSERT_TRUE(cfd_whole_run::run_deck(
        folder, soil_deck(k.charge), [] {}, write));
    const auto moved = cfd_whole_run::rows(folder / "gas_momentum.txt");
    ASSERT_EQ(moved.size(), 1u);
    const std::array<double, 3> gas = {moved[0][0], moved[0][1], moved[0][2]};
    const auto particles = cfd_whole_run::rows(folder / "particle_domain.out");
    const auto cfd = cfd_whole_run::rows(folder / "cfd.out");
    ASSERT_FALSE(particles.empty());
    ASSERT_FALSE(cfd.empty());
    // particle_domain.out: the soil momentum in columns 23 to 25.
    const std::vector<double>& last = particles.back();
    ASSERT_GE(last.size(), 25u);
    const double soil[3] = {last[22], last[23], last[24]};
    ASSERT_GT(soil[0], 0.0) << "the blast does not push the soil";
    std::printf("%s: soil %.6g %.6g %.6g, gas cells %.6g %.6g %.6g, cfd.out %.6g\n", k.name,
                soil[0], soil[1], soil[2], gas[0], gas[1], gas[2], cfd.back()[6]);
    EXPECT_NEAR(soil[0] + gas[0], 0.0, k.bound * soil[0]);
    for (int a = 1; a < 3; ++a) EXPECT_NEAR(soil[a] + gas[a], 0.0, 2e-3 * soil[0]) << a;
  }
}

}  // namespace
