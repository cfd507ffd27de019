// Lookups over the refinement face table, the exterior test, the corner
// curvature vectors, the thickness directions and the merge of new nodes, on
// small tables built from hand-made elements.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mesh/refine/refine.h"

namespace {

using namespace refine;

// Unit cubes side by side along x (cube c from x = c - 1), parts as given.
Refinement cubes(const std::vector<int32_t>& parts, int32_t level = 2) {
  Refinement r;
  const int32_t n = static_cast<int32_t>(parts.size());
  r.node.assign(1, NodeRecord{});
  auto id = [](int32_t i, int32_t j, int32_t k) { return 1 + i + 100 * (j + 2 * k); };
  r.position_map.assign(400, 0);
  for (int32_t k = 0; k <= 1; ++k)
    for (int32_t j = 0; j <= 1; ++j)
      for (int32_t i = 0; i <= n; ++i) {
        r.node.push_back({double(i), double(j), double(k), 0.0, 0.0});
        r.position_map[id(i, j, k)] = static_cast<int32_t>(r.node.size()) - 1;
      }
  r.tet.assign(1, Element{});
  r.prism.assign(1, Element{});
  r.hex.assign(1, Element{});
  for (int32_t c = 0; c < n; ++c) {
    Element e;
    e.id = c + 1;
    e.part = parts[c];
    e.node = {id(c, 0, 0), id(c + 1, 0, 0), id(c + 1, 1, 0), id(c, 1, 0),
              id(c, 0, 1), id(c + 1, 0, 1), id(c + 1, 1, 1), id(c, 1, 1)};
    r.hex.push_back(e);
  }
  r.tet_set.assign(1, Settings{});
  r.prism_set.assign(1, Settings{});
  r.hex_set.assign(r.hex.size(), Settings{});
  for (size_t k = 1; k < r.hex.size(); ++k) r.hex_set[k].level = {level, 0, 0};
  r.curvature_limit.assign(r.node.size(), 100.0);
  build_face_table(r);
  return r;
}

Quad face_of(const Refinement& r, int32_t h, int j) {
  Quad q{};
  for (int k = 0; k < 4; ++k) q[k] = r.position(r.hex[h].node[kHexFace[j][k] - 1]);
  return q;
}

TEST(RefineLookup, OrderedAndUnorderedIdentity) {
  const Refinement r = cubes({1});
  const Quad q = face_of(r, 1, 2);
  const int32_t f = find_face_id_(q, r.faces);
  ASSERT_NE(f, 0);
  const Quad rotated{q[1], q[2], q[3], q[0]};
  const Quad reversed{q[3], q[2], q[1], q[0]};
  EXPECT_EQ(find_face_id_(rotated, r.faces), 0);
  EXPECT_EQ(find_face_id_(reversed, r.faces), 0);
  EXPECT_EQ(find_face_id2_(rotated, r.faces), f);
  EXPECT_EQ(find_face_id2_(reversed, r.faces), f);
}

TEST(RefineLookup, TriangleProbeWithZeroFourthEntry) {
  Refinement r;
  r.node = {NodeRecord{}, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}};
  r.position_map = {0, 1, 2, 3, 4};
  r.tet = {Element{}, Element{1, 1, {1, 2, 3, 4}}};
  r.prism.assign(1, Element{});
  r.hex.assign(1, Element{});
  r.tet_set.assign(2, Settings{});
  r.prism_set.assign(1, Settings{});
  r.hex_set.assign(1, Settings{});
  build_face_table(r);
  ASSERT_EQ(r.faces.count(), 4);
  // Face 1 of the tetrahedron is (1, 3, 2), stored with its third corner
  // repeated and negated (the element is not refined).
  const int32_t f = find_face_id_({1, 3, 2, 0}, r.faces);
  ASSERT_NE(f, 0);
  EXPECT_EQ(r.faces.face[f], (Quad{-1, -3, -2, -2}));
  for (int32_t g = 1; g <= 4; ++g) EXPECT_EQ(r.faces.exterior[g], 1);
  EXPECT_TRUE(r.faces.owner[f] == (std::array<int32_t, 2>{0, 0}));
}

TEST(RefineLookup, NeighbourAcrossAnInteriorFaceOnly) {
  const Refinement r = cubes({1, 1});
  // Face 2 (x = 1) of cube 1 and face 1 of cube 2 are one face seen twice.
  const int32_t a = find_face_id_(face_of(r, 1, 1), r.faces);
  const int32_t b = find_face_id_(face_of(r, 2, 0), r.faces);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  ASSERT_NE(a, b);
  EXPECT_EQ(face_neighbor_(a, r.faces), b);
  EXPECT_EQ(face_neighbor_(b, r.faces), a);
  EXPECT_EQ(r.faces.exterior[a], 0);
  EXPECT_EQ(r.faces.exterior[b], 0);
  const int32_t outer = find_face_id_(face_of(r, 1, 0), r.faces);
  EXPECT_EQ(face_neighbor_(outer, r.faces), 0);
  EXPECT_EQ(r.faces.exterior[outer], 1);
  // Each cube is the other's owner partner of the shared face.
  EXPECT_EQ(r.faces.owner[find_face_id2_(face_of(r, 1, 1), r.faces)],
            (std::array<int32_t, 2>{1, 2}));
}

TEST(RefineLookup, ExteriorTestByPart) {
  struct Row {
    std::vector<int32_t> parts;
    int32_t part, expected;
  } rows[] = {{{1, 2}, 1, 1}, {{1, 2}, 2, 1}, {{1, 1}, 1, 0}, {{1, 1}, 2, -1}};
  for (const Row& row : rows) {
    const Refinement r = cubes(row.parts);
    Quad probe = face_of(r, 1, 1);
    EXPECT_EQ(external_face_check_(probe, row.part, r.faces), row.expected);
  }
  // A face present three times in one part: the table holds the shared face
  // twice, a third copy makes the count 3.
  Refinement r = cubes({1, 1});
  r.faces.face.push_back(face_of(r, 1, 1));
  r.faces.part.push_back(1);
  // Put the copy into its bucket by rebuilding the bucket ends around it.
  Quad probe = face_of(r, 1, 1);
  const int32_t low = *std::min_element(probe.begin(), probe.end());
  std::vector<Quad> faces(r.faces.face.begin() + 1, r.faces.face.end());
  std::vector<int32_t> parts(r.faces.part.begin() + 1, r.faces.part.end());
  std::vector<size_t> order(faces.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  auto key = [&](size_t k) {
    Quad a = faces[k];
    for (int32_t& v : a) v = std::abs(v);
    return *std::min_element(a.begin(), a.end());
  };
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return key(x) < key(y); });
  FaceTable& t = r.faces;
  for (size_t k = 0; k < order.size(); ++k) {
    t.face[k + 1] = faces[order[k]];
    t.part[k + 1] = parts[order[k]];
  }
  for (size_t p = 0; p < t.first.size(); ++p) {
    int32_t before = 0;
    for (size_t k = 0; k < faces.size(); ++k) before += key(k) < static_cast<int32_t>(p);
    t.first[p] = before + 1;
  }
  EXPECT_EQ(key(order[static_cast<size_t>(t.first[low] - 1)]), low);
  EXPECT_EQ(external_face_check_(probe, 1, r.faces), -1);
}

TEST(RefineCurvature, CubeCornerAtAndBelowTheRightAngle) {
  struct Row {
    double limit;
    double angle;
    int directions;  // 1: the first normal alone, 2: the first two summed, 0: none
  } rows[] = {{1.5, 0.0, 1}, {std::numbers::pi / 2, std::numbers::pi / 2, 2}, {100.0, 0.0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.limit);
    Refinement r = cubes({1});
    r.curvature_limit.assign(r.node.size(), row.limit);
    define_corner_node_curvature_vectors_(r.faces, r.node, r.curvature_limit, r.curvature_angle,
                                          r.curvature_vector);
    // Corner (0, 0, 0): its faces in incidence order are those enumerated
    // last first: z = 0 (normal -z), y = 0 (-y), x = 0 (-x).
    const int32_t p = r.position(1);
    const Vec3 v = r.curvature_vector[p];
    EXPECT_DOUBLE_EQ(r.curvature_angle[p], row.angle);
    Vec3 expected{};
    if (row.directions == 1) expected = {0.0, 0.0, -1.0};
    if (row.directions == 2) expected = {0.0, -std::sqrt(0.5), -std::sqrt(0.5)};
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(v[a], expected[a], 1e-15);
  }
}

TEST(RefineCurvature, FlatSurfaceGivesItsNormal) {
  // The middle of the bottom of two cubes: two faces of normal -z.
  Refinement r = cubes({1, 1});
  r.curvature_limit.assign(r.node.size(), 0.5);
  define_corner_node_curvature_vectors_(r.faces, r.node, r.curvature_limit, r.curvature_angle,
                                        r.curvature_vector);
  // Node (1, 0, 0) also lies on y = 0: directions -z, -y at 90 degrees, above
  // the limit; the first found is kept.
  const int32_t p = r.position(2);
  EXPECT_EQ(r.curvature_angle[p], 0.0);
  const double length = std::sqrt(r.curvature_vector[p][0] * r.curvature_vector[p][0] +
                                  r.curvature_vector[p][1] * r.curvature_vector[p][1] +
                                  r.curvature_vector[p][2] * r.curvature_vector[p][2]);
  EXPECT_NEAR(length, 1.0, 1e-15);
}

TEST(RefineThickness, OneLayerPlateFlagsTheDirectionAcrossIt) {
  // Three cubes in a row are one element thick in y and z: the middle one
  // sees both through its neighbours; a single cube has no neighbour.
  Refinement r = cubes({1, 1, 1});
  find_keep_directions(r);
  EXPECT_EQ(r.hex_set[2].keep, (std::array<int32_t, 3>{0, 1, 1}));
  Refinement single = cubes({1});
  find_keep_directions(single);
  EXPECT_EQ(single.hex_set[1].keep, (std::array<int32_t, 3>{0, 0, 0}));
}

TEST(RefineMerge, ChainsEndAtTheFirstCreatedCopy) {
  Refinement r = cubes({1});
  const int32_t face = find_face_id_(face_of(r, 1, 0), r.faces);
  auto node = [&](int32_t a, int32_t b, int32_t f) {
    NewNode n;
    n.xyz = {0.5, 0.5, 0.5};
    n.corner[0] = a;
    n.corner[1] = b;
    n.weight[0] = n.weight[1] = 0.5;
    n.face = {f, 0};
    return n;
  };
  // Positions 5, 9 and 14 stand for one point on a face; 3 and 7 have the
  // same recipe but lie inside an element; the rest are distinct.
  for (int32_t a = 1; a <= 14; ++a) {
    if (a == 5 || a == 9 || a == 14)
      r.new_node.push_back(node(1, 2, face));
    else if (a == 3 || a == 7)
      r.new_node.push_back(node(3, 4, 0));
    else
      r.new_node.push_back(node(10 + a, 40 + a, face));
  }
  r.box = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  merge_new_nodes(r, 100);
  EXPECT_EQ(chain_end(r, 14), 5);
  EXPECT_EQ(chain_end(r, 9), 5);
  EXPECT_LT(r.new_node[14].code, 0);
  EXPECT_EQ(r.new_node[9].code, -5);
  EXPECT_EQ(r.new_node[9].id, 0);
  EXPECT_EQ(r.new_node[14].id, 0);
  EXPECT_EQ(r.new_node[3].code, 0);
  EXPECT_EQ(r.new_node[7].code, 0);
  // Survivors numbered in creation order from 101.
  int32_t expected = 100;
  for (int32_t a = 1; a <= 14; ++a)
    if (a != 9 && a != 14) EXPECT_EQ(r.new_node[a].id, ++expected) << a;
}

TEST(RefineMerge, RecipesDecideNotCoordinates) {
  Refinement r = cubes({1});
  const int32_t face = find_face_id_(face_of(r, 1, 0), r.faces);
  NewNode a;
  a.xyz = {0.0, 0.5, 0.5};
  a.corner = {1, 2, 3, 4, 0, 0, 0, 0};
  a.weight = {0.25, 0.25, 0.25, 0.25, 0, 0, 0, 0};
  a.face = {face, 0};
  NewNode b = a;
  b.xyz = {0.001, 0.5, 0.5};  // moved a little by a surface shift
  b.corner = {3, 4, 1, 2, 9, 9, 9, 9};
  b.weight = {0.25, 0.25, 0.25, 0.25000001, 0, 0, 0, 0};
  NewNode c = a;
  c.weight = {0.3, 0.2, 0.25, 0.25, 0, 0, 0, 0};
  r.new_node.push_back(a);
  r.new_node.push_back(b);
  r.new_node.push_back(c);
  r.box = {0.0, 1.0, 0.0, 1.0, 0.0, 1.0};  // the element around them
  merge_new_nodes(r, 0);
  EXPECT_EQ(r.new_node[2].code, -1);
  EXPECT_EQ(r.new_node[3].code, 0);
  EXPECT_EQ(r.new_node[1].id, 1);
  EXPECT_EQ(r.new_node[3].id, 2);
}

}  // namespace
