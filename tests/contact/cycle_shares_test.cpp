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

// ---- On a built model ----

#include <omp.h>

#include "cycle_fixture.h"
#include "database.h"
#include "globals.h"

namespace {

class ModelShares : public ContactCycleTest {
 protected:
  // The shares of a team of team threads, by thread.
  static std::vector<CsupRange> shares(int32_t team, CsupRange (*share)()) {
    std::vector<CsupRange> out(static_cast<size_t>(team));
#pragma omp parallel num_threads(team)
    out[static_cast<size_t>(omp_get_thread_num())] = share();
    return out;
  }
};

// Two rows of 60 cubes, one on the other: 118 interior faces among 602.
TEST_F(ModelShares, SharesWeighTheExteriorFacesAndFollowTheTeam) {
  ContactDeck d;
  d.part(1, 1).part(2, 1);
  d.row(1, 60, {0.0, 0.0, 0.0}, 0.01).row(2, 60, {0.0, 0.0, 0.01}, 0.01);
  d.add("*CONTACT\n1\n6, 1, 6, 2, 0.0, 1.0e9\n");
  build_model(d.str());
  const int64_t nf = ig(kFaceCount), nt = ig(kContactTriangleCount);
  ASSERT_GT(nt, 0);
  std::vector<uint8_t> face_works(static_cast<size_t>(nf)), triangle_works(static_cast<size_t>(nt));
  int64_t interior = 0;
  for (int64_t f = 0; f < nf; ++f) {
    face_works[f] = db_at(slot::ip_face_ext, f + 1) != 0;
    interior += face_works[f] == 0;
  }
  EXPECT_EQ(nf, 602);
  EXPECT_EQ(interior, 118);
  for (int64_t t = 0; t < nt; ++t)
    triangle_works[t] = db_at(slot::ip_face_ext, db_at(slot::ip_csup_face, t + 1)) != 0;

  struct Loop {
    const char* name;
    CsupRange (*share)();
    const std::vector<uint8_t>& works;
  };
  for (const Loop& loop : {Loop{"faces", csup_face_share_, face_works},
                           Loop{"triangles", csup_triangle_share_, triangle_works}}) {
    const int64_t n = static_cast<int64_t>(loop.works.size());
    csup_refresh_surface_shares_(3);
    // The team the shares were formed for: the weighted boundaries.
    std::vector<int64_t> expected;
    csup_weighted_bounds_(loop.works.data(), n, 3, expected);
    const std::vector<CsupRange> three = shares(3, loop.share);
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(three[k].begin, expected[k]) << loop.name << ", share " << k;
      EXPECT_EQ(three[k].end, expected[k + 1]) << loop.name << ", share " << k;
    }
    // Another team: equal shares, all items covered once.
    const std::vector<CsupRange> two = shares(2, loop.share);
    for (int32_t k = 0; k < 2; ++k) {
      const CsupRange equal = csup_equal_share_(n, 2, k);
      EXPECT_EQ(two[k].begin, equal.begin) << loop.name << ", share " << k;
      EXPECT_EQ(two[k].end, equal.end) << loop.name << ", share " << k;
    }
    // One thread outside a team: everything.
    const CsupRange all = loop.share();
    EXPECT_EQ(all.begin, 0) << loop.name;
    EXPECT_EQ(all.end, n) << loop.name;
  }
}

}  // namespace
