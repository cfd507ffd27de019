// Weighted contiguous shares of the set-up's surface loops: known
// boundaries of small cases, and on a model-sized surface whose working
// faces sit at both ends of the numbering, shares that cover every item
// once, in order, each within one working item of an equal share of the
// weight.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "contact/contact_shares.h"

namespace {

struct BoundsCase {
  const char* name;
  std::vector<uint8_t> working;
  int32_t team;
  std::vector<int64_t> bounds;
};

TEST(SurfaceShares, KnownBoundaries) {
  const std::vector<BoundsCase> cases = {
      {"idle items split evenly", {0, 0, 0, 0, 0, 0, 0, 0}, 4, {0, 2, 4, 6, 8}},
      {"one working item at each end", {1, 0, 0, 0, 0, 0, 0, 1}, 2, {0, 4, 8}},
      {"working items first, idle tail", {1, 1, 1, 0, 0, 0}, 3, {0, 1, 2, 6}},
      {"more threads than items", {1, 1, 1}, 5, {0, 1, 1, 2, 2, 3}},
      {"one thread takes all", {1, 0, 1, 0}, 1, {0, 4}},
      {"no items", {}, 3, {0, 0, 0, 0}},
  };
  for (const BoundsCase& c : cases) {
    std::vector<int64_t> bounds;
    csup_weighted_bounds_(c.working.data(), static_cast<int64_t>(c.working.size()), c.team,
                          bounds);
    EXPECT_EQ(bounds, c.bounds) << c.name;
  }
}

TEST(SurfaceShares, ClusteredWorkingFacesGetEqualWeight) {
  // 9,972 faces, 900 exterior ones at each end of the numbering.
  const int64_t n = 9972, cluster = 900;
  std::vector<uint8_t> working(static_cast<size_t>(n), 0);
  for (int64_t i = 0; i < cluster; ++i) working[i] = working[n - 1 - i] = 1;
  const int64_t total = 2 * cluster * kCsupWorkWeight + (n - 2 * cluster);
  for (const int32_t team : {2, 3, 8, 15}) {
    std::vector<int64_t> bounds;
    csup_weighted_bounds_(working.data(), n, team, bounds);
    ASSERT_EQ(bounds.size(), static_cast<size_t>(team) + 1);
    EXPECT_EQ(bounds.front(), 0);
    EXPECT_EQ(bounds.back(), n);
    for (int32_t k = 0; k < team; ++k) {
      ASSERT_LE(bounds[k], bounds[k + 1]) << team << " threads, share " << k;
      int64_t weight = 0;
      for (int64_t i = bounds[k]; i < bounds[k + 1]; ++i)
        weight += working[i] != 0 ? kCsupWorkWeight : 1;
      EXPECT_NEAR(static_cast<double>(weight), static_cast<double>(total) / team,
                  static_cast<double>(kCsupWorkWeight))
          << team << " threads, share " << k;
    }
  }
}

TEST(SurfaceShares, EqualSharesCoverTheItemsInOrder) {
  struct Case {
    int64_t n;
    int32_t team;
    std::vector<int64_t> sizes;
  };
  const std::vector<Case> cases = {
      {10, 4, {3, 3, 2, 2}}, {8, 4, {2, 2, 2, 2}}, {2, 3, {1, 1, 0}}, {0, 2, {0, 0}}};
  for (const Case& c : cases) {
    int64_t next = 0;
    for (int32_t k = 0; k < c.team; ++k) {
      const CsupRange r = csup_equal_share_(c.n, c.team, k);
      EXPECT_EQ(r.begin, next) << c.n << " items, share " << k;
      EXPECT_EQ(r.end - r.begin, c.sizes[k]) << c.n << " items, share " << k;
      next = r.end;
    }
    EXPECT_EQ(next, c.n);
  }
}

}  // namespace
