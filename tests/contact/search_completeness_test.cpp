// Completeness of the contact search on two differently meshed, distorted
// blocks pressed together (about 2 x 10^4 contact points): every row holds,
// as a set, exactly the triangles that a search over all triangles finds
// among those whose widened box holds the point (the nearest ones where
// more qualify than a row holds); and rows, boxes and cell lists are the
// same bit for bit at one and at four threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "search_fixture.h"

namespace {

using search_test::SearchModel;
using surfaces_test::Vec3;

class SearchCompleteness : public SearchModel {
 protected:
  static constexpr double kTolerance = 0.012;

  // A 24 x 24 x 2 block under a 19 x 19 x 2 block that dips 0.004 into it,
  // both with their own smooth distortion; every exterior face selected.
  void build_blocks() {
    hexl_block(24, 24, 2, {1.0 / 24, 1.0 / 24, 0.1});
    const size_t lower = coords_.size();
    hexl_block(19, 19, 2, {0.8 / 19, 0.8 / 19, 0.1}, {0.1, 0.1, 0.2 - 0.004});
    for (size_t n = 0; n < coords_.size(); ++n) {
      Vec3& x = coords_[n];
      const Vec3 p = x;
      if (n < lower) {
        x[0] += 0.006 * std::sin(7.0 * p[1] + 3.0 * p[2]);
        x[1] += 0.006 * std::cos(5.0 * p[0] + 2.0 * p[2]);
        x[2] += 0.002 * std::sin(9.0 * p[0] + 4.0 * p[1]);
      } else {
        x[0] += 0.005 * std::cos(6.0 * p[1] + 11.0 * p[2]);
        x[1] += 0.005 * std::sin(8.0 * p[0] + 5.0 * p[2]);
        x[2] += 0.002 * std::cos(7.0 * p[0] + 6.0 * p[1]);
      }
    }
    write();
    std::vector<int32_t> exterior;
    for (int32_t f = 1; f <= face_count(); ++f)
      if (face_record(f).owners.size() == 1) exterior.push_back(f);
    build(2, 0, exterior);
    finish_built_model();
    // Curvature allowances and penetrations widen some reaches.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int32_t t = 1; t <= triangles(); ++t) db_at(slot::ip_csup_crv, t) = 0.002f * u(random);
    for (int64_t k = 1; k <= points_; ++k) db_at(slot::ip_csup_pene, k) = 0.002f * u(random);
  }

  const double* node(int32_t n) const { return &db_at(slot::ip_node_coord, 3LL * n - 2); }

  // The widened box of triangle t, formed here from its corners.
  std::array<float, 6> box(int32_t t) const {
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = 1e300, hi[a] = -1e300;
    for (int32_t n : conn(t))
      for (int a = 0; a < 3; ++a)
        lo[a] = std::min(lo[a], node(n)[a]), hi[a] = std::max(hi[a], node(n)[a]);
    const double m = 0.15 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    std::array<float, 6> b;
    for (int a = 0; a < 3; ++a)
      b[a] = static_cast<float>(lo[a] - kTolerance - m),
      b[3 + a] = static_cast<float>(hi[a] + kTolerance + m);
    return b;
  }

  // Triangles that point k of triangle j may touch, over all triangles whose
  // box holds it, with their distances sqrt(E^2 + d^2).
  std::vector<std::pair<double, int32_t>> brute_force(
      int32_t j, int64_t k, const std::vector<std::array<float, 6>>& boxes) const {
    std::vector<std::pair<double, int32_t>> found;
    const double* x = &db_at(slot::ip_csup_xc, 3 * k - 2);
    const float* nj = &db_at(slot::ip_csup_norm, 4LL * j - 3);
    for (int32_t u = 1; u <= triangles(); ++u) {
      const std::array<float, 6>& b = boxes[u - 1];
      if (!(x[0] >= b[0] && x[1] >= b[1] && x[2] >= b[2] && x[0] <= b[3] && x[1] <= b[4] &&
            x[2] <= b[5]))
        continue;
      const float* nu = &db_at(slot::ip_csup_norm, 4LL * u - 3);
      if (double{nu[0]} * nj[0] + double{nu[1]} * nj[1] + double{nu[2]} * nj[2] > -0.05) continue;
      const double* p3 = node(conn(u)[2]);
      const double r[3] = {x[0] - p3[0], x[1] - p3[1], x[2] - p3[2]};
      const double d = r[0] * nu[0] + r[1] * nu[1] + r[2] * nu[2];
      const double reach = double{db_at(slot::ip_csup_crv, u)} +
                           double{db_at(slot::ip_csup_pene, k)} + kTolerance +
                           double{db_at(slot::ip_csup_crv, j)};
      if (std::abs(d) > reach) continue;
      double lambda[2], height[3];
      const slot::S records[3] = {slot::ip_csup_h1, slot::ip_csup_h2, slot::ip_csup_h3};
      for (int c = 0; c < 3; ++c) {
        const float* g = &db_at(records[c], 4LL * u - 3);
        height[c] = g[3];
        if (c < 2) lambda[c] = (r[0] * g[0] + r[1] * g[1] + r[2] * g[2]) / g[3];
      }
      const double l[3] = {lambda[0], lambda[1], 1.0 - lambda[0] - lambda[1]};
      double outside = 0.0;
      for (int c = 0; c < 3; ++c)
        outside = std::max(outside, std::max(l[c] - 1.0, -l[c]) * height[c]);
      const double distance = std::sqrt(outside * outside + d * d);
      if (outside > 0.0 && distance > reach) continue;
      found.push_back({distance, u});
    }
    return found;
  }
};

TEST_F(SearchCompleteness, RowsAreTheBruteForceSets) {
  build_blocks();
  ASSERT_GT(points_, 10000);
  const int32_t widest = search(kTolerance);

  std::vector<std::array<float, 6>> boxes;
  for (int32_t t = 1; t <= triangles(); ++t) {
    boxes.push_back(box(t));
    for (int i = 0; i < 6; ++i)
      ASSERT_EQ(db_at(slot::ip_csup_bound, 6LL * (t - 1) + i + 1), boxes.back()[i]);
  }
  int64_t listed = 0, with_rows = 0, crowded = 0;
  int32_t longest = 0;
  for (int32_t j = 1; j <= triangles(); ++j)
    for (int64_t k = first_point(j); k < first_point(j + 1); ++k) {
      std::vector<std::pair<double, int32_t>> expected = brute_force(j, k, boxes);
      const std::vector<int32_t> got = row(k);
      std::set<int32_t> want;
      if (static_cast<int32_t>(expected.size()) > ncand_) {
        ++crowded;
        std::sort(expected.begin(), expected.end());
        // Equal distances across the cut may keep either; none here.
        ASSERT_LT(expected[ncand_ - 1].first, expected[ncand_].first) << k;
        expected.resize(ncand_);
      }
      for (const auto& [distance, u] : expected) want.insert(u);
      ASSERT_EQ(std::set<int32_t>(got.begin(), got.end()), want) << "point " << k;
      ASSERT_EQ(got.size(), want.size()) << "point " << k;
      listed += static_cast<int64_t>(got.size());
      with_rows += got.empty() ? 0 : 1;
      longest = std::max(longest, static_cast<int32_t>(got.size()));
    }
  EXPECT_EQ(widest, longest);
  // The interface is well covered: most points of the upper block's bottom
  // and the lower block's top face something.
  EXPECT_GT(with_rows, 5000);
  EXPECT_GT(listed, with_rows);  // some points face more than one triangle
  EXPECT_EQ(crowded, 0);         // and none more than a row holds
}

TEST_F(SearchCompleteness, SameRowsAtOneAndFourThreads) {
  build_blocks();
  const int before = omp_get_max_threads();
  std::vector<int32_t> coll[2], ptr[2], list[2];
  std::vector<float> bound[2];
  int32_t widest[2], factor[2];
  const int64_t ntri = triangles(), cells = 1 + 20 * ntri;
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : 4);
    contact_idat(1, csup_idat::kCellsPerTriangle) = csup_idat::kCellsPerTriangleStart;
    db_view(slot::ip_csup_gpu_coll).span()[0] = -1;  // stale rows are rewritten
    widest[run] = search(kTolerance);
    factor[run] = cells_per_triangle();
    const auto c = db_view(slot::ip_csup_gpu_coll).span();
    coll[run].assign(c.begin(), c.begin() + ncand_ * points_);
    const auto p = db_view(slot::ip_csup_ptr).span();
    ptr[run].assign(p.begin(), p.begin() + cells);
    const auto l = db_view(slot::ip_csup_list).span();
    list[run].assign(l.begin(), l.begin() + 40 * ntri);
    const auto b = db_view(slot::ip_csup_bound).span();
    bound[run].assign(b.begin(), b.begin() + 6 * ntri);
  }
  omp_set_num_threads(before);
  EXPECT_EQ(widest[0], widest[1]);
  EXPECT_EQ(factor[0], factor[1]);
  EXPECT_TRUE(coll[0] == coll[1]);
  EXPECT_TRUE(ptr[0] == ptr[1]);
  EXPECT_TRUE(list[0] == list[1]);
  EXPECT_EQ(0, std::memcmp(bound[0].data(), bound[1].data(), bound[0].size() * sizeof(float)));
}

}  // namespace
