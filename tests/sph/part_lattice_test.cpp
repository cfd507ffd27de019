// Candidate lattices inside closed part surfaces: box parts filling the
// lattice box give every cell once and the exact volume, the fill-height cut,
// the SPH domain clip and miss, a single z layer, repeated and missing faces,
// and the candidate limit.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sph/services/sph_services.h"
#include "support/scratch_run.h"

namespace {

// A hexahedral box part as its six quadrilateral faces.
struct BoxPart {
  std::vector<int32_t> face_1, geo_list, marks;
  std::vector<double> face_norm, node_coord;
  BoxPart(std::array<double, 3> lo, std::array<double, 3> hi) {
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
          node_coord.insert(node_coord.end(),
                            {i ? hi[0] : lo[0], j ? hi[1] : lo[1], k ? hi[2] : lo[2]});
    auto id = [](int i, int j, int k) { return 1 + i + 2 * j + 4 * k; };
    // Each side counter-clockwise seen from outside, with its outward normal.
    const int32_t sides[6][4] = {{id(0, 0, 0), id(0, 1, 0), id(1, 1, 0), id(1, 0, 0)},
                                 {id(0, 0, 1), id(1, 0, 1), id(1, 1, 1), id(0, 1, 1)},
                                 {id(0, 0, 0), id(1, 0, 0), id(1, 0, 1), id(0, 0, 1)},
                                 {id(0, 1, 0), id(0, 1, 1), id(1, 1, 1), id(1, 1, 0)},
                                 {id(0, 0, 0), id(0, 0, 1), id(0, 1, 1), id(0, 1, 0)},
                                 {id(1, 0, 0), id(1, 1, 0), id(1, 1, 1), id(1, 0, 1)}};
    const double normals[6][3] = {{0, 0, -1}, {0, 0, 1},  {0, -1, 0},
                                  {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 6; ++f) {
      face_1.insert(face_1.end(), {sides[f][0], sides[f][1], sides[f][2], sides[f][3], 2, 0});
      face_norm.insert(face_norm.end(), {normals[f][0], normals[f][1], normals[f][2]});
      geo_list.push_back(f + 1);
    }
    mark_all();
  }
  void mark_all() {
    marks.assign(12, 0), marks[0] = marks[2] = marks[4] = marks[6] = marks[8] = marks[10] = 1;
  }
};

struct Result {
  std::vector<double> candidates;
  std::vector<int32_t> flags;
  int64_t count = 0, inside = 0;
  int32_t dimension = 3;
};

std::array<double, 6> lattice_of(BoxPart& part) {
  std::array<double, 6> lattice{1e20, 1e20, 1e20, -1e20, -1e20, -1e20};
  sph::count_sph_in_get_min_(6, part.geo_list, 1, static_cast<int32_t>(part.geo_list.size()),
                             part.marks, part.face_1, part.face_norm, part.node_coord, lattice);
  part.mark_all();
  return lattice;
}

Result fill(BoxPart& part, double d1, double v, double d3, const std::array<double, 6>& lattice,
            const sph::SphDomain& domain = {}) {
  Result r;
  sph::count_sph_in_(8, 6, d1, v, d3, part.geo_list, 1, static_cast<int32_t>(part.geo_list.size()),
                     part.marks, part.face_1, part.face_norm, part.node_coord, r.candidates,
                     r.flags, r.count, lattice, domain, r.dimension);
  for (int32_t f : r.flags) r.inside += f;
  return r;
}

constexpr double h = 0.125;

}  // namespace

// Box parts 50 h and 11 h wide that are the lattice box: every cell centre
// is a candidate inside the part, and the cells' volume is the part's.
TEST(PartLattice, BoxPartsFillTheirCells) {
  for (int cells : {50, 11}) {
    const double side = cells * h;
    BoxPart part({0.0, 0.0, 0.0}, {side, side, side});
    const std::array<double, 6> lattice = lattice_of(part);
    EXPECT_EQ(lattice, (std::array<double, 6>{0.0, 0.0, 0.0, side, side, side}));
    const Result r = fill(part, h, h, h, lattice);
    const int64_t expected = int64_t{cells} * cells * cells;
    EXPECT_EQ(r.count, expected) << cells;
    EXPECT_EQ(r.inside, expected) << cells;
    EXPECT_EQ(r.inside * h * h * h, side * side * side) << cells;
    EXPECT_EQ(r.dimension, 3);
    // i outermost, k innermost, at the cell centres.
    EXPECT_EQ(r.candidates[0], 0.5 * h);
    EXPECT_EQ(r.candidates[5], 1.5 * h);
    EXPECT_EQ(r.candidates[3 * (r.count - 1)], side - 0.5 * h);
  }
}

// The cases that change the index ranges, one row each.
TEST(PartLattice, RangesClipsAndLayers) {
  const double side = 50 * h;
  struct Row {
    const char* what;
    std::array<double, 3> lo, hi;
    double v, d3;
    sph::SphDomain domain;
    int64_t count, inside;
    int32_t dimension;
  };
  sph::SphDomain lower_x;
  lower_x.count = 1, lower_x.flags = {1, 0, 0, 0, 0, 0};
  lower_x.bounds = {side / 2, -1e15, -1e15, 1e15, 1e15, 1e15};
  sph::SphDomain missed = lower_x;
  missed.bounds[0] = side + 1.0;
  sph::SphDomain two = missed;
  two.count = 2;
  sph::SphDomain upper_z;
  upper_z.count = 1, upper_z.flags = {0, 0, 0, 0, 0, 1};
  upper_z.bounds = {-1e15, -1e15, -1e15, 1e15, 1e15, side / 5};
  const Row rows[] = {
      {"fill height at half",
       {0, 0, 0},
       {side, side, side},
       side / 2,
       h,
       {},
       50 * 50 * 25,
       50 * 50 * 25,
       3},
      {"fill height equal to h: no cut",
       {0, 0, 0},
       {side, side, side},
       h,
       h,
       {},
       50 * 50 * 50,
       50 * 50 * 50,
       3},
      {"fill height above the part: no cut",
       {0, 0, 0},
       {side, side, side},
       2 * side,
       h,
       {},
       50 * 50 * 50,
       50 * 50 * 50,
       3},
      {"lower x side clipped at half",
       {0, 0, 0},
       {side, side, side},
       h,
       h,
       lower_x,
       26 * 50 * 50,
       26 * 50 * 50,
       3},
      {"upper z side clipped",
       {0, 0, 0},
       {side, side, side},
       h,
       h,
       upper_z,
       50 * 50 * 10,
       50 * 50 * 10,
       3},
      {"domain missed", {0, 0, 0}, {side, side, side}, h, h, missed, 0, 0, 3},
      {"two SPH_DOMAIN commands: no clip",
       {0, 0, 0},
       {side, side, side},
       h,
       h,
       two,
       50 * 50 * 50,
       50 * 50 * 50,
       3},
      {"one z layer", {0, 0, -0.05}, {side, side, 0.05}, h, 2 * h, {}, 50 * 50, 50 * 50, 2},
  };
  for (const Row& row : rows) {
    BoxPart part(row.lo, row.hi);
    const std::array<double, 6> lattice = lattice_of(part);
    const Result r = fill(part, h, row.v, row.d3, lattice, row.domain);
    EXPECT_EQ(r.count, row.count) << row.what;
    EXPECT_EQ(r.inside, row.inside) << row.what;
    EXPECT_EQ(r.dimension, row.dimension) << row.what;
    if (row.dimension == 2)
      for (int64_t c = 0; c < r.count; ++c) EXPECT_EQ(r.candidates[3 * c + 2], 0.0);
  }
}

// A smaller part on a lattice set by a larger one keeps the shared lattice; a
// face listed twice is taken once; a geometry without faces has no
// candidates.
TEST(PartLattice, SharedLatticeRepeatedAndMissingFaces) {
  BoxPart big({0.0, 0.0, 0.0}, {50 * h, 50 * h, 50 * h});
  const std::array<double, 6> lattice = lattice_of(big);
  BoxPart small({10 * h, 10 * h, 10 * h}, {20 * h, 20 * h, 20 * h});
  small.geo_list.insert(small.geo_list.end(), {1, 2, 3, 4, 5, 6});
  const Result r = fill(small, h, h, h, lattice);
  EXPECT_EQ(r.count, 11 * 11 * 11);  // cells 10..20 along each axis
  EXPECT_EQ(r.inside, 10 * 10 * 10);
  EXPECT_EQ(r.candidates[0], 9.5 * h);
  for (size_t f = 0; f < 6; ++f) EXPECT_EQ(small.marks[2 * f], 2);
  const Result none = fill(small, h, h, h, lattice);  // every face already taken
  EXPECT_EQ(none.count, 0);
  EXPECT_TRUE(none.flags.empty());
}

// 2^30 - 1 candidates are accepted; one more stops the run before any point
// exists, with the line on standard output and exit code 1.
TEST(PartLatticeDeathTest, CandidateLimit) {
  const std::array<double, 6> box{0.0, 0.0, 0.0, 693.0, 4681.0, 331.0};
  const sph::SphLatticeRange r = sph::sph_lattice_range_(box, 1.0, 1.0, 1.0, box, {});
  EXPECT_EQ(r.count, sph::kSphMaxCandidates);
  EXPECT_EQ(r.last[0] * r.last[1] * r.last[2], 1073741823);
  BoxPart part({0.0, 0.0, 0.0}, {1024.0, 1024.0, 1024.0});
  const std::array<double, 6> lattice = lattice_of(part);
  EXPECT_STOP_SAYING(fill(part, 1.0, 1.0, 1.0, lattice),
                     "SPH module, trying to create too many SPH particles, aborting");
}
