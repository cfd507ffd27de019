// Surface lists over the face table: exterior-face neighbours, local face
// numbers, edge-to-face and node-to-face lists, the bucket grid, and the
// overlapping-element check.
#include <cmath>
#include <limits>
#include <utility>

#include "elements_entry.h"
#include "mesh_setup.h"
#include "topology_fixture.h"

namespace {

// The helpers follow the two passes of the list builders: a call with 1 counts the entries and
// sets the run pointers, the list is sized to that count, and a call with 2 fills it. The pointer
// table has to be sized before the first pass.
class Lists : public TopologyTest {
 public:
  void edge_faces() {
    db_expand(slot::ip_edge_fptr, ig(kEdgeCount) + 1);
    int32_t count = 0;
    init_edge_face_list_(count, 1);
    entries_ = count;
    db_expand(slot::ip_edge_face, count);
    init_edge_face_list_(count, 2);
  }
  // Run g reaches from its pointer up to, but not including, the next one, so two equal pointers
  // mean an edge without faces.
  std::vector<int32_t> faces_of_edge(int32_t g) {
    std::vector<int32_t> v;
    for (int32_t j = db_at(slot::ip_edge_fptr, g); j < db_at(slot::ip_edge_fptr, g + 1); ++j)
      v.push_back(db_at(slot::ip_edge_face, j));
    return v;
  }
  void node_faces() {
    db_expand(slot::ip_node_face_ptr, ig(kNodeCount) + 1);
    int32_t count = 0;
    init_node_face_list_(count, 1);
    entries_ = count;
    db_expand(slot::ip_node_face_list, count);
    init_node_face_list_(count, 2);
    after_fill_ = count;
  }
  std::vector<int32_t> faces_of_node(int32_t v) {
    std::vector<int32_t> list;
    for (int32_t j = db_at(slot::ip_node_face_ptr, v); j < db_at(slot::ip_node_face_ptr, v + 1);
         ++j)
      list.push_back(db_at(slot::ip_node_face_list, j));
    return list;
  }
  // Needs the exterior flags to be set. Even without faces there is one bucket with a start and an
  // end pointer, hence at least 2 entries, and the list gets at least one word when the count is
  // 0.
  void buckets() {
    db_expand(slot::ip_face_ext_ptr, std::max(ig(kFaceCount) + 1, 2));
    db_expand(slot::ip_face_ext_nbuk, 3);
    db_expand(slot::ip_face_ext_bound, 6);
    int32_t count = 0;
    init_bucket_sort_external_faces_(count, 1);
    entries_ = count;
    db_expand(slot::ip_face_ext_buk, std::max(count, 1));
    init_bucket_sort_external_faces_(count, 2);
    after_fill_ = count;
  }
  // entries_ is the count after the first pass, after_fill_ what the second pass leaves in the
  // same argument: one more than the count for the node lists, 0 for the six faces of the cube's
  // bucket.
  int32_t entries_ = 0, after_fill_ = 0;
};
using ListsDeathTest = Lists;

TEST_F(Lists, HexlBlockListsEveryFaceAtItsEdgesAndNodes) {
  hexl_block(3, 2, 2);
  build_topology();
  edge_faces();
  // 52 quadrilaterals give 52 * 4 = 208 entries, by edges as well as by corners. The closing
  // pointer is one past the last entry.
  EXPECT_EQ(entries_, 208);
  EXPECT_EQ(db_at(slot::ip_edge_fptr, ig(kEdgeCount) + 1), 209);
  node_faces();
  EXPECT_EQ(entries_, 208);
  EXPECT_EQ(after_fill_, 209);
  for (int32_t v = 1; v <= ig(kNodeCount); ++v) {
    const auto list = faces_of_node(v);
    // Reversed iterators test for falling order: the highest face number comes first in a run.
    EXPECT_TRUE(std::is_sorted(list.rbegin(), list.rend())) << v;
    for (int32_t f : list) {
      bool holds = false;
      for (int k = 1; k <= 4; ++k) holds = holds || face_word(f, k) == v;
      EXPECT_TRUE(holds);
    }
  }
}

TEST_F(Lists, CubicFacesListAllSixteenNodes) {
  hexl_block(3, 2, 2);
  change_order(1, 3);
  build_topology();
  node_faces();
  EXPECT_EQ(entries_, 52 * 16);
  // A face-interior node belongs to its face only.
  std::array<int32_t, 16> nodes{};
  get_face_nodes_(1, nodes);
  // Index 15 is the last of the four interior nodes, which follow 4 corners and 8 edge nodes in
  // the list.
  EXPECT_EQ(faces_of_node(nodes[15]), (std::vector<int32_t>{1}));
}

TEST_F(Lists, SingleHexahedronNeighboursAndEdgeFaces) {
  hexl_block(1, 1, 1);
  build_topology();
  init_face_3_();
  for (int32_t f = 1; f <= 6; ++f) {
    EXPECT_EQ(db_at(slot::ip_scratch_1, f), 1);
    std::set<int32_t> neighbours;
    for (int32_t j = 1; j <= 4; ++j) {
      const int32_t h = db_at(slot::ip_face_6, 4LL * (f - 1) + j);
      ASSERT_GT(h, 0);
      // The neighbour across edge j holds both ends of that edge.
      const int32_t a = face_word(f, j), b = face_word(f, j % 4 + 1);
      std::set<int32_t> corners;
      for (int k = 1; k <= 4; ++k) corners.insert(face_word(h, k));
      EXPECT_TRUE(corners.count(a) && corners.count(b));
      neighbours.insert(h);
    }
    // Four different faces, none of them f itself: of the cube's six, the one opposite f is left
    // out.
    EXPECT_EQ(neighbours.size(), 4u);
    EXPECT_FALSE(neighbours.count(f));
  }
  edge_faces();
  EXPECT_EQ(entries_, 24);
  for (int32_t g = 1; g <= 12; ++g) EXPECT_EQ(faces_of_edge(g).size(), 2u);
  // With all six faces flagged exterior, the neighbours from init_face_4_ have to equal the
  // build-time ones entry by entry.
  flag_one_pair_faces();
  init_face_4_();
  for (int64_t k = 1; k <= 24; ++k)
    EXPECT_EQ(db_at(slot::ip_face_neigh, k), db_at(slot::ip_face_6, k));
  init_face_local_face_id_();
  for (int32_t f = 1; f <= 6; ++f)
    EXPECT_EQ(db_at(slot::ip_face_7, f),
              element_face_(f, 1, kHexl) == f ? f : db_at(slot::ip_face_7, f));
  // One pair per face makes the pair index equal to the face number, so ip_face_7 can be read by
  // face here.
  for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(db_at(slot::ip_face_7, element_face_(k, 1, kHexl)), k);
}

TEST_F(Lists, TwoHexahedraShareAFace) {
  hexl_block(2, 1, 1);
  build_topology();
  EXPECT_EQ(ig(kFaceCount), 11);
  init_face_3_();
  const int32_t shared = face_with({2, 5, 8, 11});
  ASSERT_GT(shared, 0);
  // An inner face is not marked as an outside one and gets 0 for all its neighbours.
  EXPECT_EQ(db_at(slot::ip_scratch_1, shared), 0);
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(db_at(slot::ip_face_6, 4LL * (shared - 1) + j), 0);
  // The bottom of the first element meets the bottom of the second across edge 2-5.
  const int32_t bottom1 = face_with({1, 2, 4, 5}), bottom2 = face_with({2, 3, 5, 6});
  bool found = false;
  for (int j = 1; j <= 4; ++j)
    found = found || db_at(slot::ip_face_6, 4LL * (bottom1 - 1) + j) == bottom2;
  EXPECT_TRUE(found);
  edge_faces();
  // Three faces meet at an edge of the shared face: the shared one itself and one outer face of
  // either element.
  for (auto [a, b] : {std::pair{2, 5}, {5, 11}, {11, 8}, {8, 2}})
    EXPECT_EQ(faces_of_edge(edge_with(a, b)).size(), 3u) << a << "-" << b;
  init_face_local_face_id_();
  // ip_face_7 has one entry per element pair, so a shared face has two: it is local face 2 of the
  // first hexahedron and local face 1 of the second.
  EXPECT_EQ(db_at(slot::ip_face_7, db_at(slot::ip_face_2, shared)), 2);
  EXPECT_EQ(db_at(slot::ip_face_7, db_at(slot::ip_face_2, shared) + 1), 1);
}

TEST_F(Lists, ShellOnASolidFace) {
  hexl_block(1, 1, 1);
  part({2}, 2);
  shell(2, 2, 1, 2, 4, 3);
  build_topology();
  edge_faces();
  const auto faces = faces_of_edge(edge_with(1, 2));
  EXPECT_EQ(faces.size(), 3u);
  EXPECT_NE(std::find(faces.begin(), faces.end(), 7), faces.end());
  init_face_local_face_id_();
  EXPECT_EQ(db_at(slot::ip_face_7, db_at(slot::ip_face_2, 7)), 1);
  // The shell face has one pair of its own: it counts as an outside face.
  init_face_3_();
  EXPECT_EQ(db_at(slot::ip_scratch_1, 7), 1);
}

TEST_F(Lists, TriangularFaceUsesThreeNeighbourEntries) {
  node(1, 0, 0, 0);
  node(2, 1, 0, 0);
  node(3, 0, 1, 0);
  node(4, 0, 0, 1);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  element(kTetl, 1, 1, {1, 2, 3, 4});
  build_topology();
  init_face_3_();
  for (int32_t f = 1; f <= 4; ++f) {
    for (int32_t j = 1; j <= 3; ++j) EXPECT_GT(db_at(slot::ip_face_6, 4LL * (f - 1) + j), 0);
    // Four entries are reserved per face; a triangle leaves the fourth, at 4 * f, as 0.
    EXPECT_EQ(db_at(slot::ip_face_6, 4LL * f), 0);
  }
}

TEST_F(Lists, BuildTimeExteriorFacesAndAreas) {
  hexl_block(3, 2, 2);
  build_topology();
  const int64_t node_count = ig(kNodeCount), faces = ig(kFaceCount);
  // Living elements (failure flags 0) and their exterior marks.
  db_expand(slot::ip_hexl_fail, ig(kSolidCountFirst + kHexl - 1));
  db_expand(slot::ip_hexl_ext, ig(kSolidCountFirst + kHexl - 1));
  // db_expand adds to the present length, so a table that already exists must grow by the
  // shortfall alone; ip_face_ext, for one, was sized in build_faces.
  for (slot::I k : {slot::ip_node_ext, slot::ip_node_ctip})
    if (db_capacity(kPoolI, k) < node_count) db_expand(k, node_count - db_capacity(kPoolI, k));
  for (slot::I k : {slot::ip_face_ext, slot::ip_face_static})
    if (db_capacity(kPoolI, k) < faces) db_expand(k, faces - db_capacity(kPoolI, k));
  for (auto [k, n] : {std::pair{slot::ip_face_area, faces}, {slot::ip_face_size, faces},
                      {slot::ip_face_center, 3 * faces}, {slot::ip_face_norm, 3 * faces}})
    if (db_capacity(kPoolR, k) < n) db_expand(k, n - db_capacity(kPoolR, k));
  mark_exterior_faces_();
  compute_face_area_(0);
  int32_t exterior = 0, nodes = 0;
  double area = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    exterior += db_at(slot::ip_face_ext, f);
    area += db_at(slot::ip_face_area, f);
  }
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) nodes += db_at(slot::ip_node_ext, n);
  EXPECT_EQ(exterior, 32);
  // The areas cover the inner faces too: 52 unit squares add up to 52, not to the 32 outside ones.
  EXPECT_EQ(area, 52.0);
  EXPECT_EQ(nodes, 34);  // all but the two inner nodes
}

TEST_F(Lists, NoFacesGiveEmptyLists) {
  node(1, 0, 0, 0);
  build_topology();
  edge_faces();
  EXPECT_EQ(entries_, 0);
  EXPECT_EQ(db_at(slot::ip_edge_fptr, 1), 1);
  node_faces();
  EXPECT_EQ(entries_, 0);
  EXPECT_EQ(after_fill_, 1);
  buckets();
  EXPECT_EQ(entries_, 0);
  EXPECT_EQ(ints(slot::ip_face_ext_nbuk, 3), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(ints(slot::ip_face_ext_ptr, 2), (std::vector<int32_t>{1, 1}));
}

TEST_F(Lists, UnitCubeFacesShareOneBucketInDescendingOrder) {
  hexl_block(1, 1, 1);
  build_topology();
  flag_one_pair_faces();
  buckets();
  EXPECT_EQ(entries_, 6);
  EXPECT_EQ(after_fill_, 0);
  EXPECT_EQ(ints(slot::ip_face_ext_nbuk, 3), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(ints(slot::ip_face_ext_ptr, 2), (std::vector<int32_t>{1, 7}));
  EXPECT_EQ(ints(slot::ip_face_ext_buk, 6), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
  // The box is widened on either side by 1e-6 of its extent, here from 0 to -1e-6 and from 1 to 1
  // + 1e-6.
  EXPECT_NEAR(db_at(slot::ip_face_ext_bound, 1), -1e-6, 1e-18);
  EXPECT_NEAR(db_at(slot::ip_face_ext_bound, 6), 1 + 1e-6, 1e-15);
}

TEST_F(Lists, BlockBucketsListEveryFaceWhereItLies) {
  hexl_block(3, 2, 2);
  build_topology();
  flag_one_pair_faces();
  buckets();
  const int32_t nb = db_at(slot::ip_face_ext_nbuk, 1) * db_at(slot::ip_face_ext_nbuk, 2) *
                     db_at(slot::ip_face_ext_nbuk, 3);
  EXPECT_LE(nb, 32);
  EXPECT_EQ(db_at(slot::ip_face_ext_ptr, nb + 1), entries_ + 1);
  std::set<int32_t> listed;
  for (int32_t k = 1; k <= nb; ++k) {
    std::vector<int32_t> run;
    for (int32_t j = db_at(slot::ip_face_ext_ptr, k); j < db_at(slot::ip_face_ext_ptr, k + 1); ++j)
      run.push_back(db_at(slot::ip_face_ext_buk, j));
    EXPECT_TRUE(std::is_sorted(run.rbegin(), run.rend()));
    // The set counts a face once even if it is listed in several buckets, so its size must be the
    // number of outside faces.
    listed.insert(run.begin(), run.end());
  }
  EXPECT_EQ(listed.size(), 32u);
}

// All nodes in one point, and a NaN corner: counts stay finite, indices in range.
struct Degenerate {
  const char* name;
  bool nan_corner;
};
class DegenerateGrid : public Lists, public ::testing::WithParamInterface<Degenerate> {};
TEST_P(DegenerateGrid, KeepsBucketsInRange) {
  hexl_block(1, 1, 1);
  build_topology();
  // The faces depend on node numbers, so collapsing the coordinates to one point after the build
  // leaves them as they are.
  for (int32_t n = 1; n <= ig(kNodeCount); ++n)
    for (int d = 0; d < 3; ++d) db_at(slot::ip_node_coord, 3LL * n - 2 + d) = 2.0;
  if (GetParam().nan_corner)
    db_at(slot::ip_node_coord, 1) = std::numeric_limits<double>::quiet_NaN();
  flag_one_pair_faces();
  buckets();
  EXPECT_EQ(ints(slot::ip_face_ext_nbuk, 3), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(entries_, 6);
  EXPECT_EQ(ints(slot::ip_face_ext_ptr, 2), (std::vector<int32_t>{1, 7}));
  // The lower bound is exactly 2: a box without extent gets no margin, and the NaN of node 1 does
  // not enter it.
  EXPECT_EQ(db_at(slot::ip_face_ext_bound, 1), 2.0);
}
INSTANTIATE_TEST_SUITE_P(Cases, DegenerateGrid,
                         ::testing::Values(Degenerate{"OnePoint", false},
                                           Degenerate{"NanCorner", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lists, ElementFaceListZeroesForOtherClasses) {
  hexl_block(1, 1, 1);
  build_topology();
  // The 9s, set again before the second call, show any entry that the call leaves untouched.
  std::array<int32_t, 6> faces{9, 9, 9, 9, 9, 9};
  int32_t count = -1;
  element_face_list_(1, kHexl, faces, count);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(faces, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
  faces = {9, 9, 9, 9, 9, 9};
  element_face_list_(1, kRebarTruss, faces, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(faces, (std::array<int32_t, 6>{}));
}

// Element 2 and its copies 9 and 5 are three elements on the same nodes, which makes 3 pairs. In
// each expected line the larger ID stands first.
TEST_F(ListsDeathTest, OverlappingElementsListLastPairFirst) {
  EXPECT_STOP_SAYING(
      {
        hexl_block(2, 1, 1);
        element(kHexl, 9, 1, hex_nodes(1, 0, 0));
        element(kHexl, 5, 1, hex_nodes(1, 0, 0));
        build_all();
        init_check_duplicated_elements_();
      },
      "Error: Overlapping elements\n.*\n.*Number of overlapping element pairs: 3\n"
      ".*First 10 element pairs:\n 5 2\n 9 2\n 9 5");
}

// In a structured block every bucket holds a whole layer of elements; a
// copy of one element in the middle of a layer is still found, once.
TEST_F(ListsDeathTest, OverlapInsideALayerOfALargeBlockIsFound) {
  // Cell (7, 6, 5) of the block is element 1 + 7 + 14 * (6 + 14 * 5) = 1072, and ID 9000 lies
  // beyond the block's 2744 elements.
  EXPECT_STOP_SAYING(
      {
        hexl_block(14, 14, 14);
        element(kHexl, 9000, 1, hex_nodes(7, 6, 5));
        build_all();
        init_check_duplicated_elements_();
      },
      "Number of overlapping element pairs: 1\n.*First 10 element pairs:\n 9000 1072\n");
}

TEST_F(Lists, SameNodesInOtherPartsAreNoOverlap) {
  hexl_block(1, 1, 1);
  part({2}, 1);
  element(kHexl, 2, 2, hex_nodes(0, 0, 0));
  build_all();
  // An overlap would stop the program here, so getting past the call is the test: equal nodes
  // count as an overlap within one part.
  init_check_duplicated_elements_();
  SUCCEED();
}

}  // namespace
