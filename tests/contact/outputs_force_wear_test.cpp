// Rows of the contact-force file from per-face force sums, and the wear
// export: worn depths per node and the include lines written whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contact/contact_outputs.h"

namespace {

// Two faces of area 2 and 4: normal forces (0, 0, -4) and (3, 0, -4),
// friction (1, 0, 0) on the first.
TEST(ContactForceRow, SumsPressuresAndArea) {
  const std::vector<float> cforce{0, 0, -4, 1, 0, 0, 3, 0, -4, 0, 0, 0};
  const std::vector<double> area{2.0, 4.0};
  const std::vector<int32_t> both{1, 2};
  const ContactForceRow r = contact_force_row_(both, cforce.data(), area.data());
  EXPECT_DOUBLE_EQ(r.normal[0], 3.0);
  EXPECT_DOUBLE_EQ(r.normal[2], -8.0);
  EXPECT_DOUBLE_EQ(r.friction[0], 1.0);
  EXPECT_DOUBLE_EQ(r.area, 6.0);
  EXPECT_DOUBLE_EQ(r.average_pressure, std::sqrt(73.0) / 6.0);
  EXPECT_DOUBLE_EQ(r.largest_pressure, 2.0);  // 4 / 2 against 5 / 4
}

TEST(ContactForceRow, NoFacesGiveZeros) {
  const std::vector<float> cforce(6, 1.0f);
  const std::vector<double> area{1.0};
  const ContactForceRow r = contact_force_row_({}, cforce.data(), area.data());
  for (double v : {r.normal[0], r.normal[1], r.normal[2], r.friction[0], r.friction[1],
                   r.friction[2], r.average_pressure, r.largest_pressure, r.area})
    EXPECT_EQ(v, 0.0);
}

TEST(ContactWear, LinesAreWrittenWhole) {
  struct Case {
    int32_t id;
    double d[3];
    std::string line;
  };
  const Case cases[] = {
      {7,
       {0.0, -1.5e-5, 2.0e-4},
       "N, 7, [0.000E+00*%wear_sf], [-0.150E-04*%wear_sf], "
       "[0.200E-03*%wear_sf]"},
      {2000000001,
       {-1.0e-3, -2.0e-3, -3.0e-3},
       "N, 2000000001, [-0.100E-02*%wear_sf], [-0.200E-02*%wear_sf], [-0.300E-02*%wear_sf]"},
  };
  for (const Case& c : cases) {
    const std::string line = contact_wear_line_(c.id, c.d);
    EXPECT_EQ(line, c.line);
    EXPECT_LE(line.size(), 86u);
  }
}

// Two faces sharing nodes 2 and 3 with unit normals -z: face 1 (area 2)
// worn by volume 0.2, face 2 (area 2) not worn. Every node of face 1 moves
// by 0.1 along +z; node 5 of the unworn face has no displacement.
TEST(ContactWear, DepthIsVolumeOverAreaAlongMinusNormal) {
  const std::vector<float> wear{0.2f, 0.0f};
  const std::vector<int32_t> face_1{1, 2, 3, 4, 0, 0, 2, 3, 5, 0, 0, 0};
  const std::vector<double> norm{0, 0, -1, 0, 0, -1}, area{2.0, 2.0};
  std::vector<float> d(15, 0.0f), a(5, 0.0f);
  contact_wear_displacements_(2, wear.data(), face_1.data(), norm.data(), area.data(), d, a);
  for (int n = 0; n < 4; ++n) {
    ASSERT_GT(a[n], 0.0f);
    EXPECT_FLOAT_EQ(d[3 * n + 2] / a[n], 0.1f) << n;
    EXPECT_EQ(d[3 * n], 0.0f);
  }
  EXPECT_EQ(a[4], 0.0f);
}

}  // namespace
