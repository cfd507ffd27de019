// Inside tests of the geometry types, the combination rule in every routine
// that evaluates a combination, bounds and volumes.
#include <gtest/gtest.h>

#include <cmath>

#include "sets_test_support.h"

namespace {

// The keys of values are word positions in the geometry record. A case lists just the words it
// sets, and some cases depend on the gap: box_x_unbounded leaves out words 6 and 9, and the
// default tolerance planes leave out word 12.
struct InsideCase {
  const char* name;
  int32_t type;
  std::map<int, double> values;
  std::array<double, 3> point;
  int32_t expected;
};

class GeometryInside : public SetsMesh, public ::testing::WithParamInterface<InsideCase> {};

// Loads the record and its type first, because geometry_inside_ works on those and not on the ID.
// Only a flag of exactly 1 counts as inside.
bool inside(int32_t id, std::array<double, 3> p) {
  int32_t type = 0, in = 0;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  geometry_inside_(p, r, type, in, 0.0);
  return in == 1;
}

TEST_P(GeometryInside, PointAgainstClosedForm) {
  const InsideCase& c = GetParam();
  // These nodes give the model its extent of 10 along each axis. The default tolerance planes
  // depend on it: 1e-6 * 10 = 1e-5 lies between their points at 9e-6 and 1.1e-5, so another extent
  // can flip them.
  node(1, 0, 0, 0);
  node(2, 10, 10, 10);
  build();
  geometry(1, c.type, c.values);
  EXPECT_EQ(inside(1, c.point) ? 1 : 0, c.expected) << c.name;
}

// Points sit close to the surface they check. For the efp cases, a dish of curvature radius 2 and
// rim radius 1 is 2 - sqrt(3) = 0.268 deep, so on the axis the solid ends at z = 9.732: 9.7 is in,
// 9.8 is out. At radius 0.9 the surface is at about 9.946, so 9.9 is in. For ellipsoid_out, 0.81 +
// 4/9 = 1.25 exceeds 1. The two radii of a spherical shell may come in either order.
const InsideCase kInsideCases[] = {
    {"box_centre", kGeoBox, {{6, 0}, {7, 0}, {8, 0}, {9, 1}, {10, 1}, {11, 1}}, {0.5, 0.5, 0.5}, 1},
    {"box_on_face", kGeoBox, {{6, 0}, {7, 0}, {8, 0}, {9, 1}, {10, 1}, {11, 1}}, {1, 0.5, 0.5}, 1},
    {"box_outside",
     kGeoBox,
     {{6, 0}, {7, 0}, {8, 0}, {9, 1}, {10, 1}, {11, 1}},
     {1.01, 0.5, 0.5},
     0},
    {"box_reversed",
     kGeoBox,
     {{6, 1}, {7, 1}, {8, 1}, {9, 0}, {10, 0}, {11, 0}},
     {0.5, 0.5, 0.5},
     1},
    {"box_x_unbounded", kGeoBox, {{7, 0}, {8, 0}, {10, 1}, {11, 1}}, {1e6, 0.5, 0.5}, 1},
    {"sphere_on_surface", kGeoSphere, {{9, 2}}, {2, 0, 0}, 1},
    {"sphere_outside", kGeoSphere, {{9, 2}}, {2.001, 0, 0}, 0},
    {"shell_hole", kGeoSphere, {{9, 2}, {10, 5}}, {1, 0, 0}, 0},
    {"shell_wall", kGeoSphere, {{9, 2}, {10, 5}}, {3, 0, 0}, 1},
    {"shell_swapped", kGeoSphere, {{9, 5}, {10, 2}}, {0, 3, 0}, 1},
    {"pipe_solid_in", kGeoPipe, {{11, 10}, {12, 1}}, {0.5, 0, 5}, 1},
    {"pipe_solid_radial_out", kGeoPipe, {{11, 10}, {12, 1}}, {1.5, 0, 5}, 0},
    {"pipe_solid_beyond_end", kGeoPipe, {{11, 10}, {12, 1}}, {0, 0, 11}, 0},
    {"pipe_tube_bore", kGeoPipe, {{11, 10}, {12, 3}, {13, 1}}, {0.5, 0, 5}, 0},
    {"pipe_tube_wall", kGeoPipe, {{11, 10}, {12, 3}, {13, 1}}, {2, 0, 5}, 1},
    {"cone_wide_end", kGeoPipe, {{11, 10}, {12, 1}, {14, 3}}, {2, 0, 9}, 1},
    {"cone_narrow_end", kGeoPipe, {{11, 10}, {12, 1}, {14, 3}}, {2, 0, 1}, 0},
    {"sector_first_quarter", kGeoPipe, {{11, 10}, {12, 1}, {16, 1}, {19, 90}}, {0.5, 0.5, 5}, 1},
    {"sector_second_quarter", kGeoPipe, {{11, 10}, {12, 1}, {16, 1}, {19, 90}}, {-0.5, 0.5, 5}, 0},
    {"sector_fourth_quarter", kGeoPipe, {{11, 10}, {12, 1}, {16, 1}, {19, 90}}, {0.5, -0.5, 5}, 0},
    {"efp_axis_below_dish", kGeoEfp, {{11, 10}, {12, 1}, {13, 2}, {14, 3}}, {0, 0, 9.7}, 1},
    {"efp_axis_in_dish", kGeoEfp, {{11, 10}, {12, 1}, {13, 2}, {14, 3}}, {0, 0, 9.8}, 0},
    {"efp_near_rim", kGeoEfp, {{11, 10}, {12, 1}, {13, 2}, {14, 3}}, {0.9, 0, 9.9}, 1},
    {"efp_outer_ring", kGeoEfp, {{11, 10}, {12, 1}, {13, 2}, {14, 3}}, {2, 0, 9.99}, 1},
    {"efp_beyond_outer", kGeoEfp, {{11, 10}, {12, 1}, {13, 2}, {14, 3}}, {3.1, 0, 5}, 0},
    {"specimen_axis", kGeoSpecimen, {{11, 10}, {12, 2}, {13, 1}}, {0, 0, 5}, 1},
    {"specimen_waist", kGeoSpecimen, {{11, 10}, {12, 2}, {13, 1}}, {1.5, 0, 5}, 0},
    {"specimen_grip", kGeoSpecimen, {{11, 10}, {12, 2}, {13, 1}}, {1.5, 0, 1}, 1},
    {"plane_below", kGeoPlane, {{11, 1}, {12, 0.001}}, {0, 0, -1}, 1},
    {"plane_within_tolerance", kGeoPlane, {{11, 1}, {12, 0.001}}, {0, 0, 0.0005}, 1},
    {"plane_above", kGeoPlane, {{11, 1}, {12, 0.001}}, {0, 0, 0.01}, 0},
    // Default tolerance: 1e-6 of the model size 10.
    {"plane_default_tolerance_in", kGeoPlane, {{11, 1}}, {0, 0, 9e-6}, 1},
    {"plane_default_tolerance_out", kGeoPlane, {{11, 1}}, {0, 0, 1.1e-5}, 0},
    {"ellipsoid_in", kGeoEllipsoid, {{9, 1}, {10, 2}, {11, 3}}, {0, 1.9, 0}, 1},
    {"ellipsoid_out", kGeoEllipsoid, {{9, 1}, {10, 2}, {11, 3}}, {0.9, 0, 2}, 0},
};

// The case name becomes the end of the test name, so it must be unique in the table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Types, GeometryInside, ::testing::ValuesIn(kInsideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Geometries 5 (box 0..2), 7 (box 0..1) and 9 (sphere at 10); combination 20
// = 5, -7, 0, 9, i.e. (5 - 7) + 9: a zero member is none.
class GeoCombination : public SetsMesh {
 protected:
  void SetUp() override {
    SetsMesh::SetUp();
    const int32_t m = material(1, 1, 1.0);
    part(1, m);
    // Cubes around (1.5, .5, .5), (.5, .5, .5) and (10, 0, 0).
    hex_block(1, 1, 1, 0.6, {1.2, 0.2, 0.2}, kIdentity, 1, 1, 1);
    // Node numbers start at 1, 101 and 201 for the three cubes, so a test can tell a node's cube
    // from id / 100.
    hex_block(1, 1, 1, 0.6, {0.2, 0.2, 0.2}, kIdentity, 1, 101, 2);
    hex_block(1, 1, 1, 0.5, {9.75, -0.25, -0.25}, kIdentity, 1, 201, 3);
    build();
    write_face_sizes();
    geometry(5, kGeoBox, {{6, 0}, {7, 0}, {8, 0}, {9, 2}, {10, 1}, {11, 1}});
    geometry(7, kGeoBox, {{6, 0}, {7, 0}, {8, 0}, {9, 1}, {10, 1}, {11, 1}});
    geometry(9, kGeoSphere, {{6, 10}, {9, 1}});
    geometry(20, kGeoCombination, {{6, 5}, {7, -7}, {8, 0}, {9, 9}});
  }
};

// The point in the second cube is in 5 but is taken out again by -7. The point at x = 10 is in 9
// alone, which stands behind the zero, so it would fail if a zero ended the member list.
TEST_F(GeoCombination, ZeroMemberIsSkippedByTheInsideTest) {
  EXPECT_TRUE(inside(20, {1.5, 0.5, 0.5}));
  EXPECT_FALSE(inside(20, {0.5, 0.5, 0.5}));
  EXPECT_TRUE(inside(20, {10, 0, 0}));
  // GeoQuery evaluates the combination by its own interface and has to agree with geometry_inside_
  // on the same three points.
  const GeoQuery q(20, 0);
  const double a[3] = {1.5, 0.5, 0.5}, b[3] = {0.5, 0.5, 0.5}, c[3] = {10, 0, 0};
  EXPECT_TRUE(q.inside(a, 0.0));
  EXPECT_FALSE(q.inside(b, 0.0));
  EXPECT_TRUE(q.inside(c, 0.0));
}

TEST_F(GeoCombination, ZeroMemberIsSkippedByNodeMarking) {
  std::vector<int32_t> mask = node_mask();
  int32_t id = 20;
  mark_nodes_in_geometry_(id, mask, 0);
  // The ID is passed by reference and doubles as the status: it keeps its value on success and
  // turns to -1 when a member is missing.
  EXPECT_EQ(id, 20);
  // Every node of the first and third cube, none of the second.
  EXPECT_EQ(marked_ids(mask),
            (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 201, 202, 203, 204, 205, 206, 207, 208}));
}

// The cubes don't touch, so each keeps six faces of its own, and the mask entry of face f is f -
// 1.
TEST_F(GeoCombination, ZeroMemberIsSkippedByFaceResolution) {
  std::vector<int32_t> mask = face_mask();
  int32_t id = 20;
  mark_faces_in_entity_(mask, kEntityGeometry, id, 0);
  // Faces 1-6 belong to the first cube, 7-12 to the second, 13-18 to the third.
  for (int32_t f = 1; f <= 18; ++f) EXPECT_EQ(mask[f - 1], f <= 6 || f > 12 ? 1 : 0) << f;
}

TEST_F(GeoCombination, BoundsTakeEveryMemberBehindAZero) {
  int32_t id = 20, type = 0;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  std::array<float, 3> lo, hi;
  get_geo_bounds_(r, type, lo, hi, 0);
  // Box 5 spans 0..2 in x and 0..1 in y and z; sphere 9 spans 9..11 and -1..1. Their union is
  // expected, and stopping at the zero would leave the upper x at 2.
  EXPECT_EQ(lo, (std::array<float, 3>{0, -1, -1}));
  EXPECT_EQ(hi, (std::array<float, 3>{11, 1, 1}));
}

// Members are applied in order with no rollback, so the mask is already changed when the missing
// geometry 99 is found. A caller has to check the ID before using the mask.
TEST_F(GeoCombination, MissingMemberWithQuietContextReturnsMinusOneAfterEarlierMembers) {
  geometry(21, kGeoCombination, {{6, 5}, {7, 99}});
  std::vector<int32_t> mask = node_mask();
  int32_t id = 21;
  mark_nodes_in_geometry_(id, mask, 0);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(mask[0], 1);  // geometry 5 was applied
}

TEST_F(GeoCombination, NegativeMemberDeselectsNodesTheMaskHeld) {
  geometry(22, kGeoCombination, {{6, 9}, {7, -7}});
  std::vector<int32_t> mask = node_mask();
  // The first cube lies in neither 9 nor 7, so its nodes stay marked only because the mask held
  // them beforehand. This shows that marking adds to or removes from the given mask and doesn't
  // start afresh.
  std::fill(mask.begin(), mask.end() - 1, 1);
  int32_t id = 22;
  mark_nodes_in_geometry_(id, mask, 0);
  // The second cube (inside 7) is deselected, everything else kept.
  for (size_t k = 0; k < nodes_.size(); ++k) EXPECT_EQ(mask[k], nodes_[k].id / 100 == 1 ? 0 : 1);
}

// A nonzero keyword as the last argument turns a missing geometry into a stop with a message,
// where 0 gives back -1.
TEST_F(GeoCombination, MissingGeometryWithCallerKeywordStops) {
  std::vector<int32_t> mask = node_mask();
  int32_t id = 77;
  EXPECT_STOP_SAYING(mark_nodes_in_geometry_(id, mask, kKeywordSetPart), "Invalid geometry ID");
}

// ---- Bounds -------------------------------------------------------------------------
class GeoBounds : public SetsMesh {};

// Box words 8 and 11 are left out, which opens the z axis to -1e20..1e20. The sphere's bounds use
// the larger radius although it comes second: 1 - 5 = -4 and 1 + 5 = 6.
TEST_F(GeoBounds, UnboundedAxisAndOuterRadius) {
  geometry(1, kGeoBox, {{6, 0}, {7, 0}, {9, 1}, {10, 2}});
  geometry(2, kGeoSphere, {{6, 1}, {7, 1}, {8, 1}, {9, 2}, {10, 5}});
  int32_t id = 1, type = 0;
  GeoRecord r;
  std::array<float, 3> lo, hi;
  get_geo_data_(id, type, r, 0);
  get_geo_bounds_(r, type, lo, hi, 0);
  EXPECT_EQ(lo[2], -1e20f);
  EXPECT_EQ(hi[2], 1e20f);
  EXPECT_EQ(hi[1], 2.0f);
  id = 2;
  get_geo_data_(id, type, r, 0);
  get_geo_bounds_(r, type, lo, hi, 0);
  EXPECT_EQ(lo, (std::array<float, 3>{-4, -4, -4}));
  EXPECT_EQ(hi, (std::array<float, 3>{6, 6, 6}));
}

// Bounds ignore the sign of a member: the subtracted sphere at x = 5 moves the upper x to 5 + 1 =
// 6, though the solid itself ends at 1. Bounds of a combination enclose it but need not be tight.
TEST_F(GeoBounds, SubtractedMemberEnlargesLikeAnAddedOne) {
  geometry(1, kGeoSphere, {{9, 1}});
  geometry(2, kGeoSphere, {{6, 5}, {9, 1}});
  geometry(3, kGeoCombination, {{6, 1}, {7, -2}});
  int32_t id = 3, type = 0;
  GeoRecord r;
  std::array<float, 3> lo, hi;
  get_geo_data_(id, type, r, 0);
  get_geo_bounds_(r, type, lo, hi, 0);
  EXPECT_EQ(lo, (std::array<float, 3>{-1, -1, -1}));
  EXPECT_EQ(hi, (std::array<float, 3>{6, 1, 1}));
}

// The radius widens only the axes across the pipe. Along z the bounds end exactly at 0 and 10,
// with no margin of 3 at the ends.
TEST_F(GeoBounds, PipeAlongAnAxisIsTheDiscBox) {
  geometry(1, kGeoPipe, {{11, 10}, {12, 3}, {13, 1}});
  int32_t id = 1, type = 0;
  GeoRecord r;
  std::array<float, 3> lo, hi;
  get_geo_data_(id, type, r, 0);
  get_geo_bounds_(r, type, lo, hi, 0);
  EXPECT_EQ(lo, (std::array<float, 3>{-3, -3, 0}));
  EXPECT_EQ(hi, (std::array<float, 3>{3, 3, 10}));
}

// ---- Volumes --------------------------------------------------------------------------
struct VolumeCase {
  const char* name;
  int32_t type;
  std::map<int, double> values;
  double expected;  // closed form
  double quoted;    // the figure quoted to nine digits
};

class GeoVolumes : public SetsMesh, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(GeoVolumes, ClosedFormAndGridCount) {
  const VolumeCase& c = GetParam();
  geometry(1, c.type, c.values);
  int32_t id = 1, type = 0;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  double volume = 0.0;
  get_geo_volume_(r, type, volume);
  EXPECT_NEAR(volume, c.expected, 1e-12 * c.expected);
  // The tolerance is absolute and matches rounding at the sixth decimal, the last one quoted for
  // the larger volumes.
  EXPECT_NEAR(volume, c.quoted, 5e-7);
  // Points of a fine grid over the bounds, counted inside.
  std::array<float, 3> lo, hi;
  // The grid loops need finite bounds. With an open axis at -1e20, adding 0.05 would no longer
  // change the coordinate and the loop would not end, so an unbounded shape can't go into this
  // table.
  get_geo_bounds_(r, type, lo, hi, 0);
  const double h = 0.05;
  int64_t in = 0;
  // Samples sit at cell centres, half a step in from the bounds, and each one inside stands for
  // h^3 = 1.25e-4. The sphere of 33.51 thus takes about 268,000 hits.
  for (double z = lo[2] + h / 2; z < hi[2]; z += h)
    for (double y = lo[1] + h / 2; y < hi[1]; y += h)
      for (double x = lo[0] + h / 2; x < hi[0]; x += h) {
        int32_t flag = 0;
        geometry_inside_(std::array<double, 3>{x, y, z}, r, type, flag, 0.0);
        in += flag;
      }
  // Cells cut by the surface count whole or not at all, hence the loose 1 percent here against
  // 1e-12 for the formula.
  EXPECT_NEAR(in * h * h * h, c.expected, 0.01 * c.expected) << c.name;
}

// Derivations: the shell has 5^3 - 2^3 = 117, the pipe pi * (3^2 - 1^2) * 10 = 80 pi, and the
// ellipsoid 4/3 * pi * 1 * 2 * 3 = 8 pi.
const VolumeCase kVolumeCases[] = {
    {"sphere", kGeoSphere, {{9, 2}}, 4 * M_PI * 8 / 3, 33.5103216},
    {"spherical_shell", kGeoSphere, {{9, 5}, {10, 2}}, 4 * M_PI * 117 / 3, 490.088454},
    {"pipe", kGeoPipe, {{11, 10}, {12, 3}, {13, 1}}, 80 * M_PI, 251.327412},
    {"ellipsoid", kGeoEllipsoid, {{9, 1}, {10, 2}, {11, 3}}, 8 * M_PI, 25.1327412},
};

INSTANTIATE_TEST_SUITE_P(Types, GeoVolumes, ::testing::ValuesIn(kVolumeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Words 14 and 19 are set, yet the result is still the 80 pi of the plain tube. The inside test
// does respond to an end radius, as the cone cases show, so a pipe like this would fail the grid
// count and is checked apart from the table.
TEST_F(GeoBounds, PipeVolumeIgnoresEndRadiiAndSector) {
  geometry(1, kGeoPipe, {{11, 10}, {12, 3}, {13, 1}, {14, 7}, {19, 45}});
  int32_t id = 1, type = 0;
  GeoRecord r;
  get_geo_data_(id, type, r, 0);
  double volume = 0.0;
  get_geo_volume_(r, type, volume);
  EXPECT_NEAR(volume, 251.327412, 1e-6);
}

}  // namespace
