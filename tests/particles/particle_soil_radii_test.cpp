// Soil radii shrunk until overlapping pairs just touch: known radii of pairs
// and chains, coincident particles, a wide pair far apart in cells, and the
// slots that take no part.
#include "particles/setup/particle_soil_radii.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "particles/particle_records.h"

namespace {

using pdomain::kCoordWords;
using pdomain::kVeloWords;

struct Soil {
  std::vector<float> coord, rad;
  std::vector<int32_t> leak;
  int64_t air = 0;
  // Two air particles before the soil, which the adjustment never touches.
  explicit Soil(const std::vector<std::array<float, 4>>& soil) : air(2) {
    const std::array<float, 4> gas = {0.0f, 0.0f, 0.0f, 5.0f};
    for (int k = 0; k < 2; ++k) add(gas, 0);
    for (const auto& s : soil) add(s, 0);
  }
  void add(const std::array<float, 4>& p, int32_t l) {
    coord.insert(coord.end(), p.begin(), p.end());
    coord.insert(coord.end(), kCoordWords - 4, 0.0f);
    rad.push_back(p[3]);
    leak.push_back(l);
  }
  int64_t soil() const { return static_cast<int64_t>(leak.size()) - air; }
  void run() { pdomain::soil_radius_adjust(air, 0, soil(), coord.data(), rad.data(), leak.data()); }
  float r(int64_t j) const { return coord[kCoordWords * static_cast<size_t>(air + j) + 3]; }
};

}  // namespace

TEST(SoilRadii, PairsChainsAndCoincidentParticles) {
  struct Case {
    const char* name;
    std::vector<std::array<float, 4>> soil;
    std::vector<float> radii;
  };
  const Case cases[] = {
      {"distance 1.5", {{0, 0, 0, 1}, {1.5f, 0, 0, 1}}, {0.75f, 0.75f}},
      {"distance 2", {{0, 0, 0, 1}, {2, 0, 0, 1}}, {1, 1}},
      {"distance 3", {{0, 0, 0, 1}, {0, 0, 3, 1}}, {1, 1}},
      // (1, 2) meets particle 1 shrunk by (0, 1): f = 1.5 / 1.75.
      {"chain",
       {{0, 0, 0, 1}, {1.5f, 0, 0, 1}, {3, 0, 0, 1}},
       {0.75f, 0.75f * 1.5f / 1.75f, 1.5f / 1.75f}},
      {"coincident", {{1, 1, 1, 1}, {1, 1, 1, 1}}, {0, 0}},
      {"one particle", {{1, 1, 1, 1}}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Soil s(c.soil);
    s.run();
    for (size_t j = 0; j < c.radii.size(); ++j) {
      EXPECT_NEAR(s.r(static_cast<int64_t>(j)), c.radii[j], 1e-6f);
      EXPECT_EQ(s.rad[static_cast<size_t>(s.air) + j], s.r(static_cast<int64_t>(j)));
    }
    EXPECT_EQ(s.coord[3], 5.0f);
    EXPECT_EQ(s.rad[0], 5.0f);
  }
}

// 998 empty slots on a lattice over 0..10 make cells about 3.3 wide; two
// particles of radius 5 at x = 0.5 and 9.5 lie three cells apart and overlap
// (9 < 10): both end at 4.5. The empty slots keep their radii though they
// overlap.
TEST(SoilRadii, WidePairBeyondTheCellBlockAndEmptySlots) {
  Soil s({{0.5f, 5, 5, 5}, {9.5f, 5, 5, 5}});
  for (int k = 0; k < 998; ++k)
    s.add({static_cast<float>(k % 10) + 0.3f, static_cast<float>(k / 10 % 10),
           static_cast<float>(k / 100) + 0.5f, 2.0f},
          1);
  s.add({10.0f, 10.0f, 10.0f, 2.0f}, 1);
  s.run();
  EXPECT_NEAR(s.r(0), 4.5f, 1e-5f);
  EXPECT_NEAR(s.r(1), 4.5f, 1e-5f);
  for (int64_t j = 2; j < s.soil(); ++j) ASSERT_EQ(s.r(j), 2.0f);
}
