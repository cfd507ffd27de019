// Candidate rows of the contact search on hand-placed triangles: which
// triangles a point lists (facing, within the reach, near the outline), which
// never take part, the nearest triangles kept when more qualify than a row
// holds, and the grid: coarsening when the cell lists would overflow and the
// adaptation of the cells-per-triangle factor.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "contact/contact_buckets.h"
#include "file_names.h"
#include "logs.h"
#include "search_fixture.h"
#include "support/scratch_run.h"
#include "units.h"

namespace {

using search_test::HandTriangle;
using search_test::SearchModel;
using surfaces_test::Vec3;

Vec3 add(const Vec3& a, const Vec3& b, double s = 1.0) {
  return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
}

// A triangle with centroid c and unit normal n: the right isosceles
// triangle c + s(-u - v), c + s(2u - v), c + s(-u + 2v) with u x v = n, so
// that the search's normal (P1 - P3) x (P2 - P3) is n. Its edge through the
// first two corners lies at distance s on the -v side of c.
HandTriangle facing(const Vec3& c, const Vec3& n, double s = 0.3) {
  const Vec3 seed = std::abs(n[0]) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  const Vec3 v = surfaces_test::unit(surfaces_test::cross(n, seed));
  const Vec3 u = surfaces_test::cross(v, n);
  HandTriangle t;
  const Vec3 p3 = add(add(c, u, -s), v, -s), p1 = add(add(c, u, 2 * s), v, -s),
             p2 = add(add(c, u, -s), v, 2 * s);
  t.corners = {p1, p2, p3};
  t.points = {c};
  return t;
}

class SearchRows : public SearchModel {
 protected:
  // The grid stages alone on the model's arrays with tolerance tol: boxes,
  // node box (lo, hi), sort; returns the cells per axis.
  // The grid's dims, cell pointers and lists the same when sorted on 1 and on
  // 2 to 15 threads, in a region of the sort's own and in a calling team.
  void expect_lists_on_any_team(const std::vector<HandTriangle>& t);
  std::array<int32_t, 3> sort_grid(double tol, double* side, double* lo, double* hi) {
    auto ints = [](slot::I s) { return db_view(s).span(); };
    csup_triangle_bound_(ints(slot::ip_csup_conn), ints(slot::ip_csup_face),
                         db_view(slot::ip_csup_bound).span(), ints(slot::ip_face_ext),
                         db_view(slot::ip_node_coord).span(), tol, std::span<double, 3>(side, 3));
    csup_bucket_bound_(ints(slot::ip_csup_node), ints(slot::ip_node_free),
                       db_view(slot::ip_node_coord).span(), std::span<double, 3>(lo, 3),
                       std::span<double, 3>(hi, 3));
    std::array<int32_t, 3> dims;
    csup_bucket_sort_(ints(slot::ip_csup_idat), ints(slot::ip_csup_conn), ints(slot::ip_csup_ptr),
                      ints(slot::ip_csup_list), ints(slot::ip_csup_face),
                      db_view(slot::ip_csup_bound).span(), ints(slot::ip_face_ext),
                      ints(slot::ip_node_free), std::span<const double, 3>(lo, 3),
                      std::span<const double, 3>(hi, 3), dims, std::span<const double, 3>(side, 3));
    return dims;
  }
};

TEST_F(SearchRows, WhichTrianglesAPointLists) {
  // Triangle 1 faces up at the origin; triangle 2 is placed per case. Each
  // has one point, at its centroid. Tolerance 0.1.
  const Vec3 up{0, 0, 1}, down{0, 0, -1}, origin{0, 0, 0};
  const double tilt6 = std::sqrt(1.0 - 0.06 * 0.06), tilt4 = std::sqrt(1.0 - 0.04 * 0.04);
  struct Case {
    const char* what;
    HandTriangle second;
    std::function<void(HandTriangle&, HandTriangle&)> change;
    std::vector<int32_t> row1, row2;
  };
  auto none = [](HandTriangle&, HandTriangle&) {};
  const Case cases[] = {
      {"facing pair within the tolerance", facing({0, 0, 0.05}, down), none, {2}, {1}},
      {"gap beyond the reach", facing({0, 0, 0.13}, down), none, {}, {}},
      // Every contact node in one plane: the node box has no height.
      {"touching in one plane", facing({0.05, 0.02, 0}, down), none, {2}, {1}},
      {"side by side, not facing", facing({0.1, 0, 0.05}, up), none, {}, {}},
      // Nearly perpendicular: the normal product -0.06 passes, -0.04 not.
      {"normal product -0.06",
       facing(add(origin, {tilt6, 0, -0.06}, 0.05), {tilt6, 0, -0.06}),
       none,
       {2},
       {1}},
      {"normal product -0.04",
       facing(add(origin, {tilt4, 0, -0.04}, 0.05), {tilt4, 0, -0.04}),
       none,
       {},
       {}},
      // Projections outside the other triangle's outline by E at a gap of
      // 0.02: sqrt(E^2 + 0.02^2) against the reach.
      {"outside by 0.05", facing({0, -0.35, 0.02}, down), none, {2}, {1}},
      {"outside by 0.12", facing({0, -0.42, 0.02}, down), none, {}, {}},
      // The reach adds both curvature allowances and the point's penetration.
      {"gap 0.13 with curvature 0.04 of the upper",
       facing({0, 0, 0.13}, down),
       [](HandTriangle&, HandTriangle& b) { b.crv = 0.04f; },
       {2},
       {1}},
      {"gap 0.13 with curvature 0.04 of the lower",
       facing({0, 0, 0.13}, down),
       [](HandTriangle& a, HandTriangle&) { a.crv = 0.04f; },
       {2},
       {1}},
      {"gap 0.13 with penetration 0.04 of the lower point",
       facing({0, 0, 0.13}, down),
       [](HandTriangle& a, HandTriangle&) { a.pene = 0.04f; },
       {2},
       {}},
      // Triangles that never take part, and points that do not search.
      {"free corner",
       facing({0, 0, 0.05}, down),
       [](HandTriangle&, HandTriangle& b) { b.free_corner = true; },
       {},
       {1}},
      {"interior face",
       facing({0, 0, 0.05}, down),
       [](HandTriangle&, HandTriangle& b) { b.exterior = 0; },
       {},
       {}},
      {"outside its geometry",
       facing({0, 0, 0.05}, down),
       [](HandTriangle& a, HandTriangle&) { a.flags = 3; },
       {},
       {1}},
      {"particle-domain triangle",
       facing({0, 0, 0.05}, down),
       [](HandTriangle& a, HandTriangle&) { a.flags = 5; },
       {},
       {1}},
      {"switched off",
       facing({0, 0, 0.05}, down),
       [](HandTriangle& a, HandTriangle&) { a.flags = 0; },
       {},
       {1}},
  };
  for (const Case& c : cases) {
    reset();
    HandTriangle a = facing(origin, up), b = c.second;
    c.change(a, b);
    write_triangles({a, b});
    const int32_t widest = search(0.1);
    EXPECT_EQ(row(1), c.row1) << c.what;
    EXPECT_EQ(row(2), c.row2) << c.what;
    EXPECT_EQ(static_cast<size_t>(widest), std::max(c.row1.size(), c.row2.size())) << c.what;
  }
}

// At the start the reach also covers the largest initial penetration a
// command allows: two triangles 0.13 into each other (tolerance 0.1) list each
// other in the first search with an allowance of 0.04, not in a later one.
TEST_F(SearchRows, InitialPenetrationAllowanceWidensTheFirstSearchOnly) {
  for (const bool at_start : {true, false}) {
    reset();
    write_triangles({facing({0, 0, 0}, {0, 0, 1}), facing({0, 0, -0.13}, {0, 0, -1})});
    contact_rdat(1, csup_rdat::kMaxInitialPenetration) = 0.04;
    rg(kStartTime) = 0.0;
    rg(kCurrentTime) = at_start ? 0.0 : 1e-6;
    search(0.1);
    const std::vector<int32_t> none, first{1}, second{2};
    EXPECT_EQ(row(1), at_start ? second : none) << at_start;
    EXPECT_EQ(row(2), at_start ? first : none) << at_start;
  }
}

TEST_F(SearchRows, TwoTrianglesGiveAtMostFortyCells) {
  for (double gap : {0.05, 0.5, 5.0}) {
    reset();
    write_triangles({facing({0, 0, 0}, {0, 0, 1}), facing({0.1, 0.2, gap}, {0, 0, -1})});
    double side[3], lo[3], hi[3];
    const std::array<int32_t, 3> dims = sort_grid(0.1, side, lo, hi);
    EXPECT_LE(dims[0] * dims[1] * dims[2], 40) << gap;
    EXPECT_GE(dims[0] * dims[1] * dims[2], 20) << gap;
  }
}

TEST_F(SearchRows, FlatContactSurfaceGetsOneCellAcross) {
  // Two blocks touching: only the interface faces take part, every node in
  // the plane z = 1. The grid spreads its cells over x and y.
  std::vector<HandTriangle> t;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      t.push_back(facing({0.3 * i, 0.3 * j, 1.0}, {0, 0, 1}, 0.1));
      t.push_back(facing({0.3 * i + 0.05, 0.3 * j + 0.05, 1.0}, {0, 0, -1}, 0.1));
    }
  write_triangles(t);
  double side[3], lo[3], hi[3];
  const std::array<int32_t, 3> dims = sort_grid(0.01, side, lo, hi);
  EXPECT_EQ(hi[2] - lo[2], 0.0);
  EXPECT_EQ(dims[2], 1);
  EXPECT_GT(dims[0], 10);
  EXPECT_GT(dims[1], 10);
  EXPECT_LE(dims[0] * dims[1], 20 * 200);
  search(0.01);
  for (int64_t k = 1; k <= 200; ++k)
    EXPECT_EQ(row(k), (std::vector<int32_t>{static_cast<int32_t>(k % 2 == 1 ? k + 1 : k - 1)}))
        << k;
}

TEST_F(SearchRows, BoxesCarryTheTolerancePlusFifteenPercent) {
  HandTriangle a = facing({0, 0, 0}, {0, 0, 1}), b = facing({5, 0, 0}, {0, 0, -1});
  b.exterior = 0;
  write_triangles({a, b});
  db_at(slot::ip_csup_bound, 7) = -123.0f;  // a box of an interior face is left alone
  search(0.1);
  // Corners (-0.3, -0.3), (0.6, -0.3), (-0.3, 0.6): extent 0.9, margin 0.135.
  const float expected[6] = {
      static_cast<float>(-0.3 - 0.1 - 0.135), static_cast<float>(-0.3 - 0.1 - 0.135),
      static_cast<float>(0.0 - 0.1 - 0.135),  static_cast<float>(0.6 + 0.1 + 0.135),
      static_cast<float>(0.6 + 0.1 + 0.135),  static_cast<float>(0.0 + 0.1 + 0.135)};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(db_at(slot::ip_csup_bound, i + 1), expected[i], 1e-6);
  EXPECT_EQ(db_at(slot::ip_csup_bound, 7), -123.0f);
}

// ---- More qualifying triangles than a row holds -----------------------------------------

class FullRows : public SearchModel {
 protected:
  void SetUp() override {
    SearchModel::SetUp();
    ASSERT_TRUE(logs_.open("search"));
  }
  void TearDown() override {
    logs_.close();
    SearchModel::TearDown();
  }
  std::string attention() { return logs_.attention(); }
  // Triangle 1 faces up at the origin with one point; triangles 2..26 face
  // it from above at the gaps given, every one within the reach.
  void stack(const std::vector<double>& gaps) {
    std::vector<HandTriangle> t = {facing({0, 0, 0}, {0, 0, 1})};
    for (double g : gaps) t.push_back(facing({0, 0, g}, {0, 0, -1}));
    write_triangles(t);
  }
  ScratchLogs logs_;
};

TEST_F(FullRows, TheNearestTrianglesAreKept) {
  ncand_ = 20;
  // The higher the number, the farther: the twenty nearest are 2..21, which
  // the row keeps in list order (descending number).
  std::vector<double> gaps;
  for (int i = 1; i <= 25; ++i) gaps.push_back(0.01 * i);
  stack(gaps);
  EXPECT_EQ(search(1.0), 20);
  std::vector<int32_t> nearest;
  for (int32_t u = 21; u >= 2; --u) nearest.push_back(u);
  EXPECT_EQ(row(1), nearest);
  for (int64_t k = 2; k <= 26; ++k) EXPECT_EQ(row(k), (std::vector<int32_t>{1})) << k;

  // One attention line at the first search that had a full row, none later.
  const std::string line =
      "Contact points with more candidate triangles than row slots (nearest kept): 1";
  const std::string first = attention();
  EXPECT_EQ(first.rfind(line, 0), 0u) << first;
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
  search(1.0);
  EXPECT_EQ(attention(), first);
  EXPECT_EQ(row(1), nearest);
}

TEST_F(FullRows, EqualDistancesKeepTheTrianglesFoundFirst) {
  ncand_ = 20;
  stack(std::vector<double>(25, 0.1));
  search(1.0);
  std::vector<int32_t> first;
  for (int32_t u = 26; u >= 7; --u) first.push_back(u);
  EXPECT_EQ(row(1), first);
}

TEST_F(FullRows, RowsThatFitWriteNoAttention) {
  ncand_ = 30;
  std::vector<double> gaps;
  for (int i = 1; i <= 25; ++i) gaps.push_back(0.01 * i);
  stack(gaps);
  EXPECT_EQ(search(1.0), 25);
  EXPECT_EQ(attention(), "");
}

// ---- The grid ---------------------------------------------------------------------------

TEST_F(SearchRows, CellsPerTriangleFollowsTheFullestCell) {
  struct Case {
    const char* what;
    int triangles;  // stacked, every box over the whole stack
    int32_t before, after;
  };
  const Case cases[] = {
      {"crowded cell: one more", 150, 10, 11}, {"crowded cell: never above 20", 150, 20, 20},
      {"sparse cells: one fewer", 2, 20, 19},  {"sparse cells from 1", 2, 1, 0},
      {"a stored 0 reads as 1", 2, 0, 0},
  };
  for (const Case& c : cases) {
    reset();
    std::vector<HandTriangle> t;
    for (int i = 0; i < c.triangles; ++i)
      t.push_back(facing({0, 0, 0.001 * i}, {0, 0, i % 2 == 0 ? 1.0 : -1.0}));
    write_triangles(t);
    contact_idat(1, csup_idat::kCellsPerTriangle) = c.before;
    search(0.1);
    EXPECT_EQ(cells_per_triangle(), c.after) << c.what;
  }
}

// The grid of the search stages on the model's arrays: dims and the total
// number of cell-list entries.
struct Grid {
  std::array<int32_t, 3> dims;
  int64_t entries;
};

// 400 small triangles on a plane facing up and 30 of the given size over
// them facing down, stacked 0.01 apart.
std::vector<HandTriangle> plane_under_covers(double cover_size) {
  std::vector<HandTriangle> t;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) t.push_back(facing({0.5 * i, 0.5 * j, 0}, {0, 0, 1}, 0.1));
  for (int k = 0; k < 30; ++k)
    t.push_back(facing({4.75, 4.75, 0.3 + 0.01 * k}, {0, 0, -1}, cover_size));
  return t;
}

TEST_F(SearchRows, OverflowingListsCoarsenTheGrid) {
  // Many small triangles on a plane and a few large ones over all of it:
  // each large box covers every cell, so the first grid's lists would
  // overflow 40 entries per triangle.
  const std::vector<HandTriangle> t = plane_under_covers(20.0);
  write_triangles(t);
  const int64_t ntri = static_cast<int64_t>(t.size());
  const double tol = 0.05;
  double side[3], lo[3], hi[3];
  const std::array<int32_t, 3> dims = sort_grid(tol, side, lo, hi);

  // Entries of a grid of n cells per axis, counted box by box.
  auto entries_of = [&](const std::array<int64_t, 3>& n) {
    int64_t total = 0;
    for (int64_t l = 1; l <= ntri; ++l) {
      int64_t cells = 1;
      for (int a = 0; a < 3; ++a) {
        const double h = (hi[a] - lo[a]) / static_cast<float>(n[a]);
        const int64_t first = std::max<int64_t>(
            1, static_cast<int64_t>((db_at(slot::ip_csup_bound, 6 * (l - 1) + a + 1) - lo[a]) / h) +
                   1);
        const int64_t last = std::min<int64_t>(
            n[a],
            static_cast<int64_t>((db_at(slot::ip_csup_bound, 6 * (l - 1) + a + 4) - lo[a]) / h) +
                1);
        cells *= std::max<int64_t>(0, last - first + 1);
      }
      total += cells;
    }
    return total;
  };
  // The first grid: about 20 cells per triangle, shaped by the triangle size.
  const double largest = std::max({side[0], side[1], side[2]});
  const double target = static_cast<float>(20 * ntri);
  double s[3], len[3];
  for (int a = 0; a < 3; ++a) s[a] = side[a] + 0.1 * largest, len[a] = hi[a] - lo[a];
  const double q = std::cbrt(target * s[0] * s[1] * s[2] / (len[0] * len[1] * len[2]));
  std::array<int64_t, 3> n;
  for (int a = 0; a < 3; ++a) n[a] = std::max<int64_t>(1, std::lround(len[a] / s[a] * q));
  int64_t level[3] = {n[0], n[1], n[2]};
  cap_bucket_counts_(level, target, false);
  n = {level[0], level[1], level[2]};
  ASSERT_GT(entries_of(n), 40 * ntri) << "the first grid must overflow";
  int steps = 0;
  while (entries_of(n) > 40 * ntri) {
    for (int a = 0; a < 3; ++a)
      level[a] = std::max<int64_t>(1, std::lround(0.8f * static_cast<float>(n[a] - 1)));
    cap_bucket_counts_(level, target, false);
    n = {level[0], level[1], level[2]};
    ++steps;
  }
  EXPECT_GE(steps, 1);
  EXPECT_EQ((std::array<int64_t, 3>{dims[0], dims[1], dims[2]}), n);
  const int64_t cells = int64_t{dims[0]} * dims[1] * dims[2];
  EXPECT_EQ(db_at(slot::ip_csup_ptr, cells + 1) - 1, entries_of(n));

  // The coarse grid still lists, for the point of every small triangle, the
  // large triangles above it.
  search(tol + 0.6);
  for (int64_t k = 1; k <= 400; ++k) EXPECT_EQ(row(k).size(), 30u) << k;
}

}  // namespace

namespace {

// The six sides of the cube [0, 5]^3, 8 x 8 small triangles each, facing out,
// and slanted large ones through its inside: the grid has many planes, and
// the large boxes span several of them and many rows of each.
std::vector<HandTriangle> cube_with_slants() {
  std::vector<HandTriangle> t;
  for (int axis = 0; axis < 3; ++axis)
    for (double side : {0.0, 5.0})
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
          Vec3 c{0, 0, 0}, n{0, 0, 0};
          c[axis] = side;
          c[(axis + 1) % 3] = 0.3 + 0.6 * i;
          c[(axis + 2) % 3] = 0.3 + 0.6 * j;
          n[axis] = side > 0.0 ? 1.0 : -1.0;
          t.push_back(facing(c, n, 0.1));
        }
  for (int k = 0; k < 12; ++k)
    t.push_back(facing({2.5, 2.5, 0.5 + 0.35 * k}, surfaces_test::unit({1.0, 0.5 * k - 3, 2.0}),
                       0.8));
  return t;
}

}  // namespace

TEST_F(SearchRows, NodeBoxIsTheSameOnAnyTeam) {
  // A flat surface at z = 0 whose first triangle's corners hold -0 and all
  // others +0: a minimum keeps the first of equal values, so the box's z
  // bounds carry the sign of the first node's zero only when the threads'
  // shares are folded in node order.
  std::vector<HandTriangle> t;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      HandTriangle h = facing({0.5 * i, 0.5 * j, 0}, {0, 0, 1}, 0.1);
      for (Vec3& corner : h.corners) corner[2] = t.empty() ? -0.0 : 0.0;
      t.push_back(h);
    }
  write_triangles(t);
  struct Box {
    double lo[3], hi[3];
  };
  auto ints = [](slot::I slot) { return db_view(slot).span(); };
  auto box_on = [&](int threads) {
    static Box box;
#pragma omp parallel num_threads(threads)
    csup_bucket_bound_(ints(slot::ip_csup_node), ints(slot::ip_node_free),
                       db_view(slot::ip_node_coord).span(), std::span<double, 3>(box.lo, 3),
                       std::span<double, 3>(box.hi, 3));
    return box;
  };
  const Box one = box_on(1);
  EXPECT_TRUE(std::signbit(one.lo[2]));
  for (int threads : {2, 3, 4, 8, 15}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const Box other = box_on(threads);
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(std::bit_cast<uint64_t>(one.lo[a]), std::bit_cast<uint64_t>(other.lo[a]));
      EXPECT_EQ(std::bit_cast<uint64_t>(one.hi[a]), std::bit_cast<uint64_t>(other.hi[a]));
    }
  }
}

TEST_F(SearchRows, CellListsAreTheSameOnAnyThreadCount) {
  // Enough triangles for the sort to run on the team. On a plane: small ones
  // on it, large ones over all of it, so that cells hold many triangles each.
  // On a cube: cells in many planes, which the threads' shares of the cells
  // cut anywhere.
  for (const bool cube : {false, true}) {
    SCOPED_TRACE(cube ? "cube" : "plane");
    expect_lists_on_any_team(cube ? cube_with_slants() : plane_under_covers(2.0));
  }
}

void SearchRows::expect_lists_on_any_team(const std::vector<HandTriangle>& t) {
  write_triangles(t);
  const int outer = omp_get_max_threads();
  struct Sorted {
    std::array<int32_t, 3> dims;
    std::vector<int32_t> ptr, list;
  };
  // The grid's cell pointers and lists as the sort left them.
  auto taken = [](const std::array<int32_t, 3>& dims) {
    Sorted s;
    s.dims = dims;
    const int64_t cells = int64_t{s.dims[0]} * s.dims[1] * s.dims[2];
    const auto ptr = db_view(slot::ip_csup_ptr).span();
    s.ptr.assign(ptr.begin(), ptr.begin() + cells + 1);
    const auto list = db_view(slot::ip_csup_list).span();
    s.list.assign(list.begin(), list.begin() + (s.ptr.back() - 1));
    return s;
  };
  auto sorted_on = [&](int threads) {
    omp_set_num_threads(threads);
    double side[3], lo[3], hi[3];
    return taken(sort_grid(0.05, side, lo, hi));
  };
  // The grid stages called by every thread of an enclosing team, as the
  // per-cycle set-up calls them, on arrays the team shares.
  auto sorted_in_team = [&](int threads) {
    static double side[3], lo[3], hi[3];
    static std::array<int32_t, 3> dims;
    auto ints = [](slot::I slot) { return db_view(slot).span(); };
#pragma omp parallel num_threads(threads)
    {
      csup_triangle_bound_(ints(slot::ip_csup_conn), ints(slot::ip_csup_face),
                           db_view(slot::ip_csup_bound).span(), ints(slot::ip_face_ext),
                           db_view(slot::ip_node_coord).span(), 0.05,
                           std::span<double, 3>(side, 3));
      csup_bucket_bound_(ints(slot::ip_csup_node), ints(slot::ip_node_free),
                         db_view(slot::ip_node_coord).span(), std::span<double, 3>(lo, 3),
                         std::span<double, 3>(hi, 3));
      csup_bucket_sort_(
          ints(slot::ip_csup_idat), ints(slot::ip_csup_conn), ints(slot::ip_csup_ptr),
          ints(slot::ip_csup_list), ints(slot::ip_csup_face), db_view(slot::ip_csup_bound).span(),
          ints(slot::ip_face_ext), ints(slot::ip_node_free), std::span<const double, 3>(lo, 3),
          std::span<const double, 3>(hi, 3), dims, std::span<const double, 3>(side, 3));
    }
    return taken(dims);
  };
  // The cells-per-triangle factor adapts after every sort: each sort starts
  // from the same factor.
  int32_t& factor = db_view(slot::ip_csup_idat).span()[csup_idat::kCellsPerTriangle - 1];
  const int32_t start_factor = factor;
  const Sorted one = sorted_on(1);
  const int32_t adapted = factor;
  for (int threads : {2, 3, 4, 8, 15}) {
    for (bool in_team : {false, true}) {
      factor = start_factor;
      const Sorted other = in_team ? sorted_in_team(threads) : sorted_on(threads);
      SCOPED_TRACE(testing::Message() << threads << " threads" << (in_team ? " in a team" : ""));
      EXPECT_EQ(one.dims, other.dims);
      EXPECT_EQ(one.ptr, other.ptr);
      EXPECT_EQ(one.list, other.list);
      EXPECT_EQ(factor, adapted);
    }
  }
  omp_set_num_threads(outer);
  // Placing the triangles one after another from the back of each cell
  // leaves every cell in descending triangle order.
  int64_t shared = 0;
  for (size_t c = 0; c + 1 < one.ptr.size(); ++c) {
    const int32_t begin = one.ptr[c] - 1, end = one.ptr[c + 1] - 1;
    shared += end - begin > 1 ? 1 : 0;
    for (int32_t k = begin + 1; k < end; ++k)
      ASSERT_GT(one.list[k - 1], one.list[k]) << "cell " << c;
  }
  EXPECT_GT(shared, 0);
}
