// Seed growth over exterior faces and the set ID check.
#include "model_sets.h"
#include "model/topology/topology_fixture.h"

namespace {

// Grows a selection from seed nodes or seed faces over the exterior of a small hexahedron plate
// and checks which entries end up marked, then checks that a set ID given twice is refused. Growth
// tests call plate() first, because it builds the topology and sizes mask_, where set_seed_ leaves
// a 1 for each selected entry. The tests that expect a stop build the plate inside the statement
// that ends the run.
class Seed : public TopologyTest {
 public:
  // A 3 x 2 x 1 block: 22 exterior faces, 6 of them on the top at z = 1.
  void plate() {
    hexl_block(3, 2, 1);
    build_topology();
    init_face_3_();
    flag_one_pair_faces();
    const size_t m = static_cast<size_t>(std::max(ig(kNodeCount), ig(kFaceCount)));
    // Entry k - 1 stands for node k or face k, depending on the kind of seed, so the front part
    // has to hold the larger of the two counts. Another face count of entries follows it.
    mask_.assign(m + static_cast<size_t>(ig(kFaceCount)), 0);
  }
  int32_t top_face() {
    return face_with({grid_id(0, 0, 1), grid_id(1, 0, 1), grid_id(1, 1, 1), grid_id(0, 1, 1)});
  }
  // Faces selected, and whether every one lies on the top.
  std::pair<int32_t, bool> selected_faces() {
    int32_t count = 0;
    // Stays true when nothing is selected, so it means something only together with the count.
    bool top = true;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      if (mask_[static_cast<size_t>(f - 1)] != 1) continue;
      ++count;
      for (int k = 1; k <= 4; ++k) top = top && xyz(face_word(f, k))[2] == 1.0;
    }
    return {count, top};
  }
  void grow_from_nodes(int32_t a, int32_t b) {
    const int32_t seed[2] = {a, b};
    const double direction[3] = {0, 0, 0};
    set_seed_(seed, 12, mask_, 0.0, 0, direction);
  }
  std::vector<int32_t> mask_;
};
using SeedDeathTest = Seed;

void check_three_sets() {
  // Three records, each closed by -14378: set 4 with members 1 and 2, set 7 with 3, and set 4
  // again with 5.
  const std::vector<int32_t> records = {4, 1, 2, -14378, 7, 3, -14378, 4, 5, -14378};
  std::vector<int32_t> work(3);
  check_set_(records, kKeywordSetNode, work);
}

struct Growth {
  const char* name;
  double angle;
  std::array<double, 3> direction;
  int32_t faces;
};
class SeedGrowth : public Seed, public ::testing::WithParamInterface<Growth> {};
TEST_P(SeedGrowth, StopsAtTheAngleLimit) {
  plate();
  const int32_t seed[2] = {top_face(), 0};
  const auto& p = GetParam();
  set_seed_(seed, 13, mask_, p.angle, 1, p.direction.data());
  const auto [count, top] = selected_faces();
  EXPECT_EQ(count, p.faces);
  if (p.faces == 6) EXPECT_TRUE(top);
}
// The top meets the sides at 90 degrees, and the limit itself is excluded: 90.0 keeps the 6 top
// faces, while 91.0 passes the edges and takes 6 + 6 + 10 = 22. A direction along x is 90 degrees
// off the top normals, so only the seed remains.
INSTANTIATE_TEST_SUITE_P(
    Limits, SeedGrowth,
    ::testing::Values(Growth{"FlatSideAtAngleZero", 0.0, {0, 0, 0}, 6},
                      Growth{"FaceAtExactlyTheLimitNotTaken", 90.0, {0, 0, 0}, 6},
                      Growth{"BeyondTheEdgesEverything", 91.0, {0, 0, 0}, 22},
                      Growth{"DirectionAlongTheNormal", 15.0, {0, 0, 5}, 6},
                      Growth{"DirectionAcrossNothingBeyondTheSeed", 15.0, {1, 0, 0}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Seed, SeedNodeMarksTheNodesOfTheFlatSide) {
  plate();
  // This node lies inside the top, so no side face touches it.
  const int32_t seed[2] = {grid_id(1, 1, 1), 0};
  const double direction[3] = {0, 0, 0};
  set_seed_(seed, 12, mask_, 0.0, 0, direction);
  int32_t marked = 0;
  for (int32_t n = 1; n <= ig(kNodeCount); ++n)
    if (mask_[static_cast<size_t>(n - 1)] == 1) {
      ++marked;
      EXPECT_EQ(xyz(n)[2], 1.0);
    }
  // The top has 4 x 3 lattice points.
  EXPECT_EQ(marked, 12);
}

TEST_F(Seed, DirectionIsNormalisedInPlace) {
  plate();
  const int32_t seed[2] = {top_face(), 0};
  std::array<double, 3> direction = {0, 0, 4};
  set_seed_1_(seed, 13, mask_, 10.0, 1, direction);
  EXPECT_EQ(direction, (std::array<double, 3>{0, 0, 1}));
}

TEST_F(SeedDeathTest, UnknownSeedNodeStops) {
  EXPECT_STOP_SAYING(
      {
        plate();
        grow_from_nodes(999, 0);
      },
      "Invalid node ID");
}

TEST_F(SeedDeathTest, SeedNodesOnNoCommonFaceStop) {
  EXPECT_STOP_SAYING(
      {
        plate();
        grow_from_nodes(grid_id(0, 0, 0), grid_id(3, 2, 1));
      },
      "Seed nodes must belong to the same face");
}

TEST_F(SeedDeathTest, SetIdGivenTwiceStops) {
  EXPECT_STOP_SAYING(check_three_sets(), "Set defined more then once");
}

TEST_F(Seed, DistinctSetIdsPass) {
  const std::vector<int32_t> records = {4, 1, 2, -14378, 7, -14378};
  // One entry per set; the IDs come back in record order.
  std::vector<int32_t> work(2);
  check_set_(records, kKeywordSetNode, work);
  EXPECT_EQ(work, (std::vector<int32_t>{4, 7}));
}

}  // namespace
