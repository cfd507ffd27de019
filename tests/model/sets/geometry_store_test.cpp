// Geometry store set-up: part-surface grids and the ray test, face cells,
// include transformations, and the point-to-triangle distance.
#include <gtest/gtest.h>

#include <cmath>

#include "sets_test_support.h"

namespace {

using Rotation = std::array<std::array<double, 3>, 3>;

// Rotation about the unit axis n by angle a (rows).
Rotation rotation(std::array<double, 3> n, double a) {
  // The axis must have unit length: only then is the matrix orthogonal, so that its transpose
  // undoes the turn, which the ray test below relies on.
  const double c = std::cos(a), s = std::sin(a), t = 1 - c;
  const double x = n[0], y = n[1], z = n[2];
  return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
           {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
           {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

// The fixture adds nothing to its base; it gives these tests a common suite name. The passing
// tests share one order: parts and elements, build, write_face_sizes, the geometry commands,
// build_geometries, and only then a record lookup.
class GeoPartSurface : public SetsMesh {};

TEST_F(GeoPartSurface, UnitCubeVolumeIsOne) {
  part(3, material(1, 1, 1.0));
  // Two elements of size 0.5 per direction give an edge of 1, hence the volume 1 wherever the
  // block stands. The block refers to its part by position (1, the first one defined), while the
  // geometry command names it by its ID, 3.
  hex_block(2, 2, 2, 0.5, {0.3, -0.2, 0.1}, kIdentity, 1, 1, 1);
  build();
  write_face_sizes();
  geometry(4, kGeoPart, {{6, 3}});
  build_geometries();
  // The ID goes in through a variable because the lookup can write to it: an unknown ID comes back
  // as -1 (see LookupMessages).
  int32_t id = 4, type = 0;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  double volume = 0.0;
  get_geo_volume_(r, type, volume);
  EXPECT_NEAR(volume, 1.0, 1e-12);
}

TEST_F(GeoPartSurface, RayTestMatchesARotatedCubeAwayFromItsSurface) {
  part(1, material(1, 1, 1.0));
  const double s = 1.0 / std::sqrt(3.0);
  const Rotation R = rotation({s, s, s}, 0.7);
  const std::array<double, 3> o = {0.4, -0.3, 0.2};
  hex_block(4, 4, 4, 0.5, o, R, 1, 1, 1);
  build();
  write_face_sizes();
  geometry(1, kGeoPart, {{6, 1}});
  build_geometries();
  int32_t id = 1, type = 0;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  int32_t tested = 0, inside_count = 0;
  // The samples span -2 to 3 in steps of 0.13, 39 per axis. The turned cube of edge 2 lies wholly
  // within that range, so points on all its sides are tested.
  for (double z = -2.0; z <= 3.0; z += 0.13)
    for (double y = -2.0; y <= 3.0; y += 0.13)
      for (double x = -2.0; x <= 3.0; x += 0.13) {
        const double d[3] = {x - o[0], y - o[1], z - o[2]};
        double local[3];
        // Multiplies by the transpose of R, which is its inverse, to bring the point back into the
        // cube's own axes. There the expected answer is a plain comparison with 0 and 2.
        for (int i = 0; i < 3; ++i) local[i] = R[0][i] * d[0] + R[1][i] * d[1] + R[2][i] * d[2];
        double margin = 1e9;
        bool expected = true;
        for (double v : local) {
          // Distance to the nearest of the six planes that carry the faces. A local coordinate of
          // 1.97 gives 0.03 and the sample is skipped below, since rounding could decide such a
          // point either way. The planes are unbounded, so some points well outside the cube are
          // skipped too.
          margin = std::min({margin, std::abs(v), std::abs(2.0 - v)});
          expected = expected && v > 0.0 && v < 2.0;
        }
        if (margin < 0.05) continue;
        int32_t flag = 0;
        geometry_inside_(std::array<double, 3>{x, y, z}, r, type, flag, 0.0);
        // Stops at the first mismatch and prints its point, instead of reporting thousands of
        // failures from one cause.
        ASSERT_EQ(flag, expected ? 1 : 0) << x << " " << y << " " << z;
        ++tested;
        inside_count += flag;
      }
  // The two counts keep the test from passing emptily, for instance if the margin rule skipped
  // nearly all samples or the cube lay outside the sampled range.
  EXPECT_GT(inside_count, 1000);
  EXPECT_GT(tested, 20000);
}

TEST_F(GeoPartSurface, PointOutsideTheGridIsOutsideAndWithinToleranceInFrontIsInside) {
  part(1, material(1, 1, 1.0));
  hex_block(2, 2, 2, 0.5, {0, 0, 0}, kIdentity, 1, 1, 1);
  build();
  write_face_sizes();
  geometry(1, kGeoPart, {{6, 1}});
  build_geometries();
  // The flag starts at 1, so the first check passes only if the query really writes 0 for a point
  // outside the grid.
  int32_t id = 1, type = 0, flag = 1;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  geometry_inside_(std::array<double, 3>{5, 0.5, 0.5}, r, type, flag, 0.0);
  EXPECT_EQ(flag, 0);
  // Just in front of the face x = 0 (outward along -x, ahead of the ray):
  // inside only within the tolerance.
  flag = 0;
  geometry_inside_(std::array<double, 3>{-0.0005, 0.3, 0.3}, r, type, flag, 0.0);
  EXPECT_EQ(flag, 0);
  // The point is 0.0005 in front of the face: more than the tolerance 0 of the call before, less
  // than the 0.001 given here.
  geometry_inside_(std::array<double, 3>{-0.0005, 0.3, 0.3}, r, type, flag, 0.001);
  EXPECT_EQ(flag, 1);
}

TEST_F(GeoPartSurface, TwoGeometriesGetIndependentGridsAndCellsFollowInOrder) {
  const int32_t m = material(1, 1, 1.0);
  part(1, m);
  part(2, m);
  hex_block(3, 3, 3, 1.0, {0, 0, 0}, kIdentity, 1, 1, 1);
  // Node and element numbers start at 1001 to stay clear of those of the first block.
  hex_block(1, 1, 1, 1.0, {10, 0, 0}, kIdentity, 2, 1001, 1001);
  build();
  write_face_sizes();
  geometry(1, kGeoPart, {{6, 1}});
  geometry(2, kGeoSphere, {{6, 50}, {9, 1}});  // no face: one empty cell
  geometry(3, kGeoPart, {{6, 2}});
  build_geometries();
  // The first three entries are the cell counts of geometry 1 in the three directions; their
  // product is its number of cells.
  const int32_t n1 = db_at(slot::ip_geo_list_nbuk, 1) * db_at(slot::ip_geo_list_nbuk, 2) *
                     db_at(slot::ip_geo_list_nbuk, 3);
  EXPECT_EQ(db_at(slot::ip_geo_buk0, 1), 0);
  // The offset of a geometry is the number of cells before it: 0 for the first, n1 for the sphere,
  // and n1 + 1 for the third because the sphere still takes one cell.
  EXPECT_EQ(db_at(slot::ip_geo_buk0, 2), n1);
  EXPECT_EQ(db_at(slot::ip_geo_buk0, 3), n1 + 1);
  // At most one cell per surface face.
  EXPECT_LE(n1, 54);
  // The sphere's cell is empty.
  EXPECT_EQ(db_at(slot::ip_geo_list_ptr, n1 + 1), db_at(slot::ip_geo_list_ptr, n1 + 2));
  // Bounds of the second part geometry are its own grid.
  int32_t id = 3, type = 0;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  std::array<float, 3> lo, hi;
  get_geo_bounds_(r, type, lo, hi, 0);
  // The grid box reaches 0.001 beyond the part on either side. The bounds are floats, whose
  // spacing near 10 is about 1e-6, hence the wider tolerance of 1e-5.
  EXPECT_NEAR(lo[0], 10 - 0.001, 1e-5);
  EXPECT_NEAR(hi[0], 11 + 0.001, 1e-5);
  double volume = 0.0;
  get_geo_volume_(r, type, volume);
  EXPECT_NEAR(volume, 1.0, 1e-12);
  // Every surface face of part 1 is listed in the first geometry's cells.
  std::vector<int32_t> seen(static_cast<size_t>(ig(kFaceCount)) + 1, 0);
  // Cell c owns the list entries from its pointer up to, but not including, the pointer of cell c
  // + 1, so the pointer at n1 + 1 ends the last cell of geometry 1. Marking faces instead of
  // counting entries keeps a face listed in several cells from counting twice.
  for (int32_t e = db_at(slot::ip_geo_list_ptr, 1); e < db_at(slot::ip_geo_list_ptr, n1 + 1); ++e)
    seen[static_cast<size_t>(db_at(slot::ip_geo_list, e))] = 1;
  int32_t listed = 0;
  for (int32_t v : seen) listed += v;
  EXPECT_EQ(listed, 54);
}

TEST_F(GeoPartSurface, MissingPartStops) {
  part(1, material(1, 1, 1.0));
  hex_block(1, 1, 1, 1.0, {0, 0, 0}, kIdentity, 1, 1, 1);
  build();
  write_face_sizes();
  geometry(1, kGeoPart, {{6, 9}});
  int32_t count = 0;
  // Part 9 does not exist, and the first pass already stops on it.
  EXPECT_STOP_SAYING(init_primitive_(count, 1), "Invalid part ID");
}

// ---- Include transformations -------------------------------------------------------
class GeometryTransform : public SetsMesh {
 protected:
  // State 1: rotation by 90 degrees about z, then a shift.
  void SetUp() override {
    SetsMesh::SetUp();
    // The shift comes first, then the images of the x, y and z axes. Here x goes to (0, 1, 0) and
    // y to (-1, 0, 0), so a point (x, y, z) lands at (5 - y, x, z).
    const std::vector<double> state{5, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0};
    db_append(slot::ip_transform_rdat, state);
    node(1, 0, 0, 0);
    build();
  }
};

TEST_F(GeometryTransform, TurnedBoxKeepsItsRegionWithCornersInEitherOrder) {
  geometry(1, kGeoBox, {{6, 0}, {7, 0}, {8, 0}, {9, 2}, {10, 1}, {11, 1}}, 0, 1);
  // The same box with its two corners exchanged. The last two arguments are the coordinate system,
  // 0 for none, and the transformation.
  geometry(2, kGeoBox, {{6, 2}, {7, 1}, {8, 1}, {9, 0}, {10, 0}, {11, 0}}, 0, 1);
  init_primitive_transform_();
  for (int32_t id : {1, 2}) {
    int32_t gid = id, type = 0;
    GeoRecord r;
    get_geo_data_(gid, type, r, 0);
    EXPECT_EQ(r[15], -1.0);
    // In a turned box these three entries are edge lengths and must come out positive even when
    // the corners were given in reverse. In an aligned box they hold the upper corner instead, as
    // the translation test below shows.
    for (int k = 3; k < 6; ++k) EXPECT_GT(r[k], 0.0) << id;
    // Local (1, 0.5, 0.5) maps to (5 - 0.5, 1, 0.5); local (3, .5, .5) is outside.
    EXPECT_TRUE(GeoQuery(id, 0).inside(std::array<double, 3>{4.5, 1, 0.5}.data(), 0.0)) << id;
    EXPECT_FALSE(GeoQuery(id, 0).inside(std::array<double, 3>{4.5, 3, 0.5}.data(), 0.0)) << id;
    EXPECT_FALSE(GeoQuery(id, 0).inside(std::array<double, 3>{5.5, 1, 0.5}.data(), 0.0)) << id;
  }
}

TEST_F(GeometryTransform, CentresEndsRadiiAndDirectionsFollow) {
  geometry(1, kGeoEllipsoid, {{6, 1}, {9, 1}, {10, 2}, {11, 3}}, 0, 1);
  geometry(2, kGeoSpecimen, {{6, 1}, {9, 2}, {12, 1}, {13, 0.5}}, 0, 1);
  geometry(3, kGeoPipe, {{9, 1}, {12, 1}, {14, 2}, {15, 0.5}, {16, 1}, {19, 90}}, 0, 1);
  init_primitive_transform_();
  int32_t id = 1, type = 0;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  EXPECT_NEAR(r[0], 5, 1e-12);
  EXPECT_NEAR(r[1], 1, 1e-12);
  EXPECT_EQ(r[3], 1.0);  // semi-axes stay global
  id = 2;
  get_geo_data_(id, type, r, 0);
  // The ends (1, 0, 0) and (2, 0, 0) map to (5, 1, 0) and (5, 2, 0), so y is 1 at the first and 2
  // at the second.
  EXPECT_NEAR(r[1], 1, 1e-12);
  EXPECT_NEAR(r[4], 2, 1e-12);
  id = 3;
  get_geo_data_(id, type, r, 0);
  EXPECT_NEAR(r[4], 1, 1e-12);   // end (1, 0, 0) -> (5, 1, 0)
  EXPECT_NEAR(r[8], 2, 1e-12);   // R3 through the radius mapping
  EXPECT_NEAR(r[11], 1, 1e-12);  // sector direction (1, 0, 0) -> (0, 1, 0)
}

TEST_F(GeometryTransform, TranslationOnlyKeepsTheBoxAligned) {
  // Appended after the state from SetUp, so this becomes transformation 2. Its axes are the
  // identity, which leaves a pure shift by (1, 2, 3).
  db_append(slot::ip_transform_rdat,
            std::vector<double>{1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  geometry(1, kGeoBox, {{9, 1}, {10, 1}, {11, 1}}, 0, 2);
  init_primitive_transform_();
  int32_t id = 1, type = 0;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  // Entry 15 tells how the box is stored: 0 aligned with the global axes, -1 turned by a
  // transformation, 1 given in a coordinate system.
  EXPECT_EQ(r[15], 0.0);
  EXPECT_EQ(r[0], 1.0);
  EXPECT_EQ(r[5], 4.0);
}

// ---- Point-to-triangle distance ------------------------------------------------------
TEST(GeoCheckInside, AboveTheCentroidAndBeyondAnEdge) {
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
  for (double h : {0.5, -0.5}) {
    const double p[3] = {2.0 / 3, 2.0 / 3, h};
    double e = 0.0, d = 1e20;
    geo_check_inside_(a, b, c, p, e, d);
    // Over the triangle the distance is the height scaled by 0.999, 0.4995 for a height of 0.5,
    // while e keeps the unscaled height with its sign.
    EXPECT_NEAR(d, 0.999 * std::abs(h), 1e-14);
    EXPECT_NEAR(e, h, 1e-14);
  }
  // Foot beyond edge AB (y < 0) between its ends: r = -0.3 from the edge.
  const double p[3] = {1.0, -0.3, 0.4};
  double e = 0.0, d = 1e20;
  geo_check_inside_(a, b, c, p, e, d);
  // Beyond an edge the squared height is scaled by 0.999 and the squared in-plane offset is not:
  // 0.15984 + 0.09 gives a distance of about 0.49984.
  EXPECT_NEAR(d, std::sqrt(0.999 * 0.16 + 0.09), 1e-14);
  // A larger distance passed in is kept when the new one is not smaller.
  double e2 = 7.0, d2 = 0.1;
  geo_check_inside_(a, b, c, p, e2, d2);
  EXPECT_EQ(d2, 0.1);
  EXPECT_EQ(e2, 7.0);
  // A zero-area triangle changes nothing.
  double e3 = 1.0, d3 = 1e20;
  geo_check_inside_(a, a, b, p, e3, d3);
  EXPECT_EQ(d3, 1e20);
}

}  // namespace

namespace {

class GeometryRecord : public SetsMesh {
 protected:
  void SetUp() override {
    SetsMesh::SetUp();
    part(1, material(1, 1, 1.0));
    hex_block(2, 1, 1, 1.0, {0, 0, 0}, kIdentity, 1, 1, 1);
    node(99, 0.5, 0.5, 0.5);  // a node of no element: not on the surface
    build();
    write_face_sizes();
  }
  // Coordinate system 5 with origin o and axes rotated by 90 degrees about z.
  void rotated_system(std::array<double, 3> o) {
    db_expand(slot::ip_csys_idat, 21);
    db_expand(slot::ip_csys_rdat, 101);
    db_at(slot::ip_csys_idat, 1) = 5;
    // The rows are the system's axes in global coordinates, stored after the origin. A local point
    // (x, y, z) lies at the origin plus (-y, x, z).
    const double axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) db_at(slot::ip_csys_rdat, i + 1) = o[static_cast<size_t>(i)];
    for (int k = 0; k < 9; ++k) db_at(slot::ip_csys_rdat, 4 + k) = axes[k];
    keyword_command_count(kKeywordCoordinateSystem) = 1;
  }
};

TEST_F(GeometryRecord, LookupMessages) {
  geometry(1, kGeoSphere, {{9, 1}});
  geometry(1, kGeoBox, {{9, 1}});
  geometry(2, kGeoBox, {{9, 1}}, 8);
  geometry(3, kGeoSeedNode, {{6, 77}});
  geometry(4, kGeoSeedNode, {{6, 1}, {7, 99}});
  int32_t type = 0;
  GeoRecord r;
  for (const auto& [id, text] :
       std::vector<std::pair<int32_t, const char*>>{{1, "Multiply defined geometry ID"},
                                                    {2, "Invalid coordinate system ID"},
                                                    {3, "Invalid node ID"},
                                                    {4, "Seed node must not be internal"}}) {
    // The lookup takes the ID by reference and the loop variable is const, so a copy is passed.
    int32_t gid = id;
    EXPECT_STOP_SAYING(get_geo_data_(gid, type, r, 0), text) << id;
  }
  int32_t missing = 9;
  // An unknown ID does not stop the run: it returns ID -1 and type 0, which the caller has to
  // check.
  get_geo_data_(missing, type, r, 0);
  EXPECT_EQ(missing, -1);
  EXPECT_EQ(type, 0);
}

TEST_F(GeometryRecord, GeometryInACoordinateSystemIsTestedInItsFrame) {
  rotated_system({10, 0, 0});
  // Local box x 0..2, y 0..1: globally x 9..10, y 0..2 around the origin 10.
  geometry(1, kGeoBox, {{6, 0}, {7, 0}, {8, -1}, {9, 2}, {10, 1}, {11, 1}}, 5);
  int32_t id = 1, type = 0;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  EXPECT_EQ(r[15], 1.0);
  auto in = [&](std::array<double, 3> p) {
    int32_t flag = 0;
    geometry_inside_(p, r, type, flag, 0.0);
    return flag;
  };
  EXPECT_EQ(in({9.5, 1.5, 0}), 1);
  EXPECT_EQ(in({10.5, 1.5, 0}), 0);
  EXPECT_EQ(in({9.5, 2.5, 0}), 0);
  // Bounds in global coordinates and in the system's own frame.
  std::array<float, 3> lo, hi;
  get_geo_bounds_(r, type, lo, hi, 0);
  // Exact comparison works because the axes hold only 0, 1 and -1 and the corners are small whole
  // numbers.
  EXPECT_EQ(lo, (std::array<float, 3>{9, 0, -1}));
  EXPECT_EQ(hi, (std::array<float, 3>{10, 2, 1}));
  get_geo_bounds_(r, type, lo, hi, 1);
  EXPECT_EQ(lo, (std::array<float, 3>{0, 0, -1}));
  EXPECT_EQ(hi, (std::array<float, 3>{2, 1, 1}));
}

TEST_F(GeometryRecord, VolumeCacheIsClearedEveryCycleUnlessUnused) {
  geometry(1, kGeoSphere, {{9, 1}});
  geometry(2, kGeoSphere, {{9, 1}}, 0, 3);
  build_geometries();
  // Each geometry has ten values here, so entries 2 and 12 are the same field of geometries 1 and
  // 2. The value -1e20 marks the field as unused and has to survive the reset.
  db_at(slot::ip_geo_rdata, 2) = 5.0;
  db_at(slot::ip_geo_rdata, 12) = -1e20;
  update_geo_data_();
  EXPECT_EQ(db_at(slot::ip_geo_rdata, 2), 0.0);
  EXPECT_EQ(db_at(slot::ip_geo_rdata, 12), -1e20);
  EXPECT_EQ(geo_transformation_id_(2), 3);
  EXPECT_EQ(geo_transformation_id_(7), 0);
}

TEST_F(GeometryRecord, CellListsGrowToTheirPairsAndCurvedFacesStayInTheGrid) {
  // An interior node of one surface face far outside the grid box.
  const int32_t far = node(500, 100, 100, 100);
  build();
  write_face_sizes();
  const int32_t f = face_of(kHexl, 1, 1);
  // Fills a pointer table in which face f alone owns an entry: pointers up to f are 1 and the
  // later ones 2, so f covers entry 1 and the other faces an empty range. The extra last pointer
  // closes the range of the final face.
  for (int32_t k = 1; k <= ig(kFaceCount) + 1; ++k) db_at(slot::ip_face_4, k) = k <= f ? 1 : 2;
  db_expand(slot::ip_face_5, 2);
  db_at(slot::ip_face_5, 1) = far;
  geometry(1, kGeoPart, {{6, 1}});
  int32_t count = 0;
  init_primitive_(count, 1);
  // Cell lists created far too short: the filling pass grows them.
  db_expand(slot::ip_geo_list, 1);
  db_expand(slot::ip_geo_list_ptr, count + 2LL);
  init_primitive_(count, 2);
  const int32_t cells = db_at(slot::ip_geo_buk0, 2);
  const int32_t entries = db_at(slot::ip_geo_list_ptr, cells + 1) - 1;
  // Two cubes in a row have ten outer faces, and each must be listed at least once.
  EXPECT_GE(entries, 10);
  EXPECT_GE(db_capacity(kPoolI, slot::ip_geo_list), entries);
  for (int32_t e = 1; e <= entries; ++e) EXPECT_GE(db_at(slot::ip_geo_list, e), 1);
  EXPECT_EQ(GeoQuery(1, 0).inside(std::array<double, 3>{0.5, 0.5, 0.5}.data(), 0.0), true);
  EXPECT_EQ(GeoQuery(1, 0).inside(std::array<double, 3>{2.5, 0.5, 0.5}.data(), 0.0), false);
}

}  // namespace
