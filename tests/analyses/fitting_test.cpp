// The fracture-strain law of the parameter fitting against its closed forms,
// and the specimen table behind the expression built-in "specimen" built from
// decks in-process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

#include "analyses/optimization_ga.h"
#include "analyses_entry.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "units.h"

namespace {

// Uniaxial tension (triaxiality 1/3, Lode parameter 1) fractures at b for
// any a, c and n; shear (0, 0) with a = 2 at b (1 + c)^(1/n).
TEST(HosfordCoulomb, ClosedForms) {
  struct Case {
    double a, b, c, n, eta, theta, expected;
  };
  const Case cases[] = {
      {1.3, 0.42, 0.07, 0.11, 1.0 / 3.0, 1.0, 0.42},
      {2.0, 0.42, 0.07, 0.11, 1.0 / 3.0, 1.0, 0.42},
      {8.0, 0.9, 0.2, 0.3, 1.0 / 3.0, 1.0, 0.9},
      {2.0, 0.42, 0.07, 0.11, 0.0, 0.0, 0.42 * std::pow(1.07, 1.0 / 0.11)},
      {2.0, 0.9, 0.2, 0.3, 0.0, 0.0, 0.9 * std::pow(1.2, 1.0 / 0.3)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(hosford_coulomb_strain(c.a, c.b, c.c, c.n, c.eta, c.theta), c.expected,
                1e-12 * c.expected)
        << c.a << " " << c.eta;
  // The law gives up on a or n zero and on a non-positive denominator.
  EXPECT_EQ(hosford_coulomb_strain(0.0, 0.4, 0.1, 0.1, 0.3, 0.5), 0.0);
  EXPECT_EQ(hosford_coulomb_strain(2.0, 0.4, 0.1, 0.0, 0.3, 0.5), 0.0);
  EXPECT_EQ(hosford_coulomb_strain(2.0, 0.4, 0.5, 0.1, -3.0, 0.0), 0.0);
}

class SpecimenTable : public BuildTest {
 protected:
  // A deck with one or more SPECIMEN commands (cards 2 and 3 as given) and
  // the force curve 3 of F(u) = A (a + b u / L) / (1 + u / L), sampled finely.
  void build(const std::string& card2, const std::string& card3 = "0.01", int commands = 1) {
    // The files go to the working folder (the process's own scratch folder),
    // not to the output folder.
    for (const char* name : {"specimen_slope.out", "specimen_voce.out"}) std::remove(name);
    std::ostringstream d;
    d << std::setprecision(17) << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*CURVE\n3\n";
    for (int i = 0; i <= 4000; ++i) {
      const double u = 0.001 * i;  // elongation for L = 2: strains 0 .. 2
      d << u << ", " << kArea * (kA + kB * u / kLength) / (1.0 + u / kLength) << "\n";
    }
    for (int k = 0; k < commands; ++k) d << "*SPECIMEN\n" << k + 1 << "\n" << card2 << "\n" << card3 << "\n";
    d << "*END\n";
    build_deck(d.str());
  }
  double specimen(double strain) {
    double s = 0.0;
    specimen_function_(strain, s);
    return s;
  }
  bool has_file(const char* name) { return std::ifstream(name).good(); }
  static constexpr double kArea = 2.0e-5, kLength = 2.0, kA = 3.0e8, kB = 5.0e8;
};

TEST_F(SpecimenTable, WithoutLengthTheLineOfSigma0AndK0) {
  build("0, 0, 0, 0, 2.5e8, 1.2e9, 0.0, 1.0e-5");
  EXPECT_EQ(ig(kSpecimenCount), 1);
  EXPECT_NEAR(specimen(0.25), 2.5e8 + 0.25 * 1.2e9, 1e-12 * 5.5e8);
  EXPECT_NEAR(specimen(0.0), 2.5e8, 1e-3);
  // A table point and a midpoint.
  EXPECT_NEAR(specimen(0.37), 2.5e8 + 0.37 * 1.2e9, 1e-6);
  EXPECT_NEAR(specimen(0.375), 2.5e8 + 0.375 * 1.2e9, 1e-6);
  // The line goes on beyond the table's ends (below 0 and from 4.99 on).
  for (double e : {-0.005, -0.5, 4.99, 5.5, 120.0})
    EXPECT_NEAR(specimen(e), 2.5e8 + e * 1.2e9, 1e-9 * std::fabs(2.5e8 + e * 1.2e9)) << e;
  // Both files hold their headers only.
  EXPECT_FALSE(std::ifstream(folder_ / "specimen_slope.out").good());
  std::ifstream slope("specimen_slope.out"), voce("specimen_voce.out");
  std::stringstream a, b;
  a << slope.rdbuf();
  b << voce.rdbuf();
  unit_flush(322);
  EXPECT_EQ(a.str(), "#.time\n#!slope\n");
  EXPECT_EQ(b.str(), "#.time\n#!sigy\n#!Q1\n#!Q2\n#!C1\n#!C2\n#!H\n");
}

// s(e) = F(L e)/A (1 + e) = (a + b e), the slope over any interval is b.
TEST_F(SpecimenTable, SlopeFromTheCurve) {
  build("0, 3, 0, 0, 3.5e8, 1.0e9, 2.0, 2.0e-5", "0.02");
  EXPECT_NEAR(specimen(0.1) - specimen(0.0), 0.1 * kB, 1e-9 * kB);
  EXPECT_NEAR(specimen(0.0), 3.5e8, 1e-3);
}

// s(e) stays below sigma0 up to e = 0.99 (a + b e < 8.0e8): k0 stays.
TEST_F(SpecimenTable, CurveNeverAboveSigma0KeepsK0) {
  build("0, 3, 0, 0, 9.0e8, 1.0e9, 2.0, 2.0e-5", "0.02");
  EXPECT_NEAR(specimen(0.1) - specimen(0.0), 0.1 * 1.0e9, 1e-9 * 1e9);
}

TEST_F(SpecimenTable, TwoCommandsMakeNoTableNorFiles) {
  build("0, 0, 0, 0, 2.5e8, 1.2e9, 0.0, 1.0e-5", "0.01", 2);
  EXPECT_EQ(ig(kSpecimenCount), 2);
  EXPECT_FALSE(has_file("specimen_slope.out"));
  EXPECT_FALSE(has_file("specimen_voce.out"));
}

TEST_F(SpecimenTable, InputTheSlopeSearchCannotTake) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* card2;
    const char* card3;
    const char* where;
  };
  const Case cases[] = {
      {"0, 9, 0, 0, 3.5e8, 1.0e9, 2.0, 2.0e-5", "0.02", "line 4009,2"},
      {"0, 3, 0, 0, 3.5e8, 1.0e9, 2.0, 0.0", "0.02", "line 4009,8"},
      {"0, 3, 0, 0, 3.5e8, 1.0e9, 2.0, 2.0e-5", "0.0", "line 4010,1"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(
        {
          dup2(2, 1);  // the messages go to the screen
          build(c.card2, c.card3);
        },
        ::testing::ExitedWithCode(1),
                std::string(c.where) + " in file .*\n.*\n +\\*SPECIMEN: ")
        << c.where;
}

}  // namespace
