// The steps of the contact worker before any pair: edge angles from the
// normals of the exterior faces at each edge, the node penetration record
// moved to the previous cycle, and the decay of the points' offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contact/contact_penetration.h"

namespace {

TEST(PairPenetration, EdgeAngles) {
  // One edge per case, its faces listed with their normals and exterior
  // marks (-1 counts as exterior: the face seen from its other side).
  struct Face {
    double n[3];
    int32_t exterior;
  };
  struct Case {
    const char* name;
    std::vector<Face> faces;
    double angle;
  };
  const double r = std::sqrt(0.5);
  const std::vector<Case> cases = {
      {"flat", {{{0, 0, 1}, 1}, {{0, 0, 1}, 1}}, 0.0},
      {"folded back", {{{0, 0, 1}, 1}, {{0, 0, -1}, -1}}, 0.0},
      {"square", {{{0, 0, 1}, 1}, {{1, 0, 0}, 1}}, 90.0000187},
      {"45 degrees", {{{0, 0, 1}, 1}, {{r, 0, r}, 1}}, 45.00000935},
      {"one exterior face", {{{0, 0, 1}, 1}, {{1, 0, 0}, 0}}, 0.0},
      {"no face", {}, 0.0},
      {"three faces: the sharpest pair",
       {{{0, 0, 1}, 1}, {{r, 0, r}, 1}, {{1, 0, 0}, 1}},
       90.0000187},
      {"three faces, the square one interior",
       {{{0, 0, 1}, 1}, {{r, 0, r}, 1}, {{1, 0, 0}, 0}},
       45.00000935},
  };
  std::vector<int32_t> fptr = {1}, edge_face, ext;
  std::vector<double> norm;
  for (const Case& c : cases) {
    for (const Face& f : c.faces) {
      norm.insert(norm.end(), {f.n[0], f.n[1], f.n[2]});
      ext.push_back(f.exterior);
      edge_face.push_back(static_cast<int32_t>(ext.size()));
    }
    fptr.push_back(static_cast<int32_t>(edge_face.size()) + 1);
  }
  const int32_t edges = static_cast<int32_t>(cases.size());
  std::vector<double> sharp(edges, -1.0);
  csup_update_edge_angle_1_(edges, fptr.data(), edge_face.data(), sharp.data(), norm.data(),
                            ext.data());
  for (int32_t e = 0; e < edges; ++e) EXPECT_NEAR(sharp[e], cases[e].angle, 1e-6) << cases[e].name;
  // The angles use 180 / 3.141592 degrees per radian.
  EXPECT_DOUBLE_EQ(sharp[2], std::acos(0.0) * 57.29579143313326);
}

TEST(PairPenetration, OffsetsFadeWhereTheCountdownIsOut) {
  // Four triangles of two points each: in contact, outside its geometry
  // (bit value 2), not in contact, and in contact with a point still far
  // away (positive countdown).
  const std::vector<int32_t> active = {1, 3, 0, 5};
  const std::vector<int32_t> ptr = {1, 3, 5, 7, 9};
  std::vector<float> offset(8, 1.0f);
  std::vector<float> dmin(16, 0.0f);
  dmin[2 * 7] = 0.5f;   // point 8: countdown still positive
  dmin[2 * 6] = -0.2f;  // point 7: overdrawn
  std::vector<float> npene(5, 0.0f);
  const int cycles = 1000;
  for (int n = 0; n < cycles; ++n)
    csup_node_penetration_1_(1, 4, offset.data(), ptr.data(), npene.data(), active.data(),
                             dmin.data());
  const double faded = std::pow(0.999, cycles);  // about 0.368
  const double expected[8] = {faded, faded, 1.0, 1.0, 1.0, 1.0, faded, 1.0};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(offset[k], expected[k], 2e-4) << k + 1;
  // One cycle: 0.999 of the offset.
  std::vector<float> one = {1.0f, 1.0f};
  csup_node_penetration_1_(1, 1, one.data(), ptr.data(), npene.data(), active.data(), dmin.data());
  EXPECT_EQ(one[0], 0.999f);
}

TEST(PairPenetration, NodeRecordMovesToThePreviousCycle) {
  std::vector<float> npene = {0.3f, 0.1f, 0.0f, 0.0f, 1.0f, 0.0f, 0.2f, 0.5f, 0.6f, 0.7f};
  const std::vector<int32_t> ptr = {1};
  csup_node_penetration_1_(2, 0, nullptr, ptr.data(), npene.data(), nullptr, nullptr);
  const std::vector<float> expected = {0.0f, 0.3f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.6f, 0.7f};
  EXPECT_EQ(npene, expected);
}

}  // namespace
