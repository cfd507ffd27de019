// A whole deck through the reader: nested include files, a transformed and a
// mirrored include, a unit-conversion block in an MMTONS model, fixed and
// comma cards; the keyword store against values worked out by hand.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "element_classes.h"
#include "include_transform.h"
#include "numerics.h"
#include "reader_test_support.h"

namespace {

constexpr int32_t kNode = 1;
constexpr int32_t kMat = 9;
constexpr int32_t kTime = 21;

class ReaderDeck : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    std::filesystem::create_directories(folder_ / "parts");
    write_file("main.k",
               "*KEYWORD\n"
               "*UNIT_SYSTEM\n"
               "MMTONS\n"
               "*TIME\n"
               "      0.01       0.0       0.0    1.0E-4\n"
               "*NODE\n"
               "       1             0.0             0.0             0.0\n"
               "~CONVERT_FROM_SI\n"
               "*NODE\n"
               "2, 0.001, 0.002, 0.003\n"
               "*MAT_ELASTIC\n"
               "\"steel, SI\"\n"
               "1, 7850.0, 2.1e11, 0.3\n"
               "~END_CONVERT\n"
               "*MAT_ELASTIC\n"
               "\"steel\"\n"
               "2, 7.85e-9, 2.1e5, 0.3\n"
               "*INCLUDE\n"
               "\"turned\"\n"
               "parts/block.k\n"
               "1, 1, 1, 100, 1000, 10, 20, 30\n"
               "0, 0, 0, 10, 0, 0\n"
               "0, 1, 0, -1, 0, 0, 0\n"
               "*INCLUDE\n"
               "\"mirrored\"\n"
               "parts/block.k\n"
               "0, 0, 0, 200, 2000, 20, 40, 60\n"
               "0, 0, 0, 0, 0, 0\n"
               "1, 0, 0, 0, 1, 0, 1\n"
               "*END\n");
    write_file("parts/block.k",
               "*NODE\n"
               "$ a unit cube in fixed and comma form\n"
               "       1             0.0             0.0             0.0\n"
               "       2             1.0             0.0             0.0\n"
               "3, 1.0, 1.0, 0.0\n"
               "4, 0.0, 1.0, 0.0\n"
               "5, 0.0, 0.0, 1.0\n"
               "6, 1.0, 0.0, 1.0\n"
               "7, 1.0, 1.0, 1.0\n"
               "8, 0.0, 1.0, 1.0\n"
               "*ELEMENT_SOLID\n"
               "       1       1       1       2       3       4       5       6       7       8\n"
               "*INCLUDE\n"
               "bolt.k\n"
               "0, 0, 0, 5000\n");
    write_file("parts/bolt.k",
               "*NODE\n"
               "1, 0.5, 0.5, 0.5\n"
               "*ELEMENT_SOLID\n"
               "2, 2, 1, 2, 3, 4, 4, 4, 4, 4\n");
    read({"main.k"});
  }

  // Node ID -> (coordinates mapped by the node's transformation).
  std::map<int32_t, std::array<double, 3>> placed_nodes() const {
    std::map<int32_t, std::array<double, 3>> nodes;
    const std::vector<int32_t> ids = ikey(kNode);
    const std::vector<double> r = rkey(kNode);
    for (size_t k = 0; k < ids.size(); ++k) {
      std::array<double, 3> x = {r[5 * k], r[5 * k + 1], r[5 * k + 2]};
      include_transform_coordinate_(x.data(), static_cast<int32_t>(r[5 * k + 4]));
      nodes[ids[k]] = x;
    }
    return nodes;
  }
};

TEST_F(ReaderDeck, NodesCarryOffsetIdsAndTheirTransformation) {
  const std::vector<int32_t> ids = {1,    2,   101, 102, 103, 104, 105, 106, 107, 108,
                                    5101, 201, 202, 203, 204, 205, 206, 207, 208, 5201};
  EXPECT_EQ(ikey(kNode), ids);
  const std::vector<double> r = rkey(kNode);
  ASSERT_EQ(r.size(), 5 * ids.size());
  // The SI block converts metres into millimetres.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[5 + k], k + 1.0, 1e-12);
  // Field 6: the transformation index (list lengths 1, 2, 5, 6).
  const std::vector<double> index = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 5, 5, 5, 5, 5, 5, 5, 5, 6};
  for (size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(r[5 * k + 4], index[k]) << "node " << ids[k];
  // Node coordinates stay as written; the transformation places them.
  const auto placed = placed_nodes();
  const std::map<int32_t, std::array<double, 3>> expected = {
      {102, {10, 1, 0}},       {104, {9, 0, 0}},  {107, {9, 1, 1}},
      {5101, {9.5, 0.5, 0.5}}, {207, {1, 1, -1}}, {5201, {0.5, 0.5, -0.5}}};
  for (const auto& [id, x] : expected)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(placed.at(id)[k], x[k], 1e-14) << "node " << id;
}

TEST_F(ReaderDeck, PositionRecordsNameTheFileEachCommandCameFrom) {
  const std::vector<int32_t> pos = ipos(kNode);
  // Node 101: third line of the first copy of block.k (file 2); node 201:
  // the second copy (file 4); the bolt of the second copy (file 5).
  EXPECT_EQ(std::vector<int32_t>(pos.begin() + 6, pos.begin() + 9),
            (std::vector<int32_t>{2, 3, 0}));
  EXPECT_EQ(std::vector<int32_t>(pos.begin() + 33, pos.begin() + 36),
            (std::vector<int32_t>{4, 3, 0}));
  EXPECT_EQ(std::vector<int32_t>(pos.begin() + 57, pos.begin() + 60),
            (std::vector<int32_t>{5, 2, 0}));
  EXPECT_EQ(input_file_name_(4), (folder_ / "parts/block.k").string().substr(0, 100));
}

TEST_F(ReaderDeck, ElementsGetOffsetsAndKeepAPositiveVolumeWhenMirrored) {
  EXPECT_EQ(ikey(kKeywordElementSolid),
            (std::vector<int32_t>{1001, 11, 101, 102, 103, 104, 105, 106, 107, 108,  //
                                  2001, 21, 205, 206, 207, 208, 201, 202, 203, 204}));
  // The tetrahedra of the bolt: inside the mirrored include the composed
  // state mirrors too, though the bolt's own include does not ask for it.
  EXPECT_EQ(ikey(kKeywordElementLtet), (std::vector<int32_t>{1002, 12, 5101, 5102, 5103, 5104, 2002,
                                                             22, 5201, 5203, 5202, 5204}));
  int32_t mirror = -1;
  include_transform_mirror_(mirror, 6);
  EXPECT_EQ(mirror, 1);

  // Volumes of the placed hexahedra (the face convention of the solid classes).
  const auto placed = placed_nodes();
  const std::vector<int32_t> hexes = ikey(kKeywordElementSolid);
  for (size_t e = 0; e < 2; ++e) {
    double volume = 0.0;
    for (int32_t f = 1; f <= 6; ++f) {
      auto corner = [&](int32_t c) {
        return placed.at(hexes[10 * e + 1 + static_cast<size_t>(local_face_corner(kHexl, f, c))]);
      };
      const auto c1 = corner(1), c2 = corner(2), c3 = corner(3), c4 = corner(4);
      double a[3], b[3], s[3];
      for (int k = 0; k < 3; ++k) a[k] = c3[k] - c1[k], b[k] = c4[k] - c2[k];
      cross_(a, b, s);
      volume += dot_(c1.data(), s) / 6.0;
    }
    EXPECT_NEAR(volume, 1.0, 1e-12) << "element " << hexes[10 * e];
  }
}

TEST_F(ReaderDeck, UnitBlockGivesTheNativeReals) {
  EXPECT_EQ(ikey(kKeywordUnitSystem), std::vector<int32_t>{kUnitSystemMmTonS});
  EXPECT_EQ(rkey(kTime), (std::vector<double>{0.01, 0, 0, 1e-4, 0, 0}));
  const std::vector<double> r = rkey(kMat);
  ASSERT_EQ(r.size(), 124u);
  for (size_t k = 0; k < 62; ++k) EXPECT_NEAR(r[k], r[62 + k], 1e-12 * std::fabs(r[62 + k])) << k;
  EXPECT_EQ(ckey(kMat).substr(0, 160), line160("steel, SI"));
  // Material IDs: 1 and 2 outside the includes.
  EXPECT_EQ(ikey(kMat), (std::vector<int32_t>{1, 1, 2, 1}));
}

TEST_F(ReaderDeck, TransformCommandsKeepTheirCards) {
  EXPECT_EQ(count(kKeywordTransform), 4);
  EXPECT_EQ(ckey(kKeywordTransform).substr(0, 80), line160("turned").substr(0, 80));
  // In reading order: turned, its bolt, mirrored, its bolt.
  const std::vector<int32_t> words = ikey(kKeywordTransform);
  EXPECT_EQ(words, (std::vector<int32_t>{100, 1000, 10, 20, 30, 0, 5000, 0, 0, 0, 0, 0,  //
                                         200, 2000, 20, 40, 60, 1, 5000, 0, 0, 0, 0, 0}));
}

}  // namespace
