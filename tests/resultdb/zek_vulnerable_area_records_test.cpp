// Records 1058, 1061 and 1060 of the vulnerable area assessment: a view with
// its number counted from 1, its grid, angles, plane, point, directions and
// one damage value per cell; the hit points, three per cell; the layers of
// one cell, five values per layer without their count.
#include <gtest/gtest.h>

#include <vector>

#include "resultdb_fixture.h"

namespace {

// records() closes the file and lets the writer go before parsing, and a body may write several
// records in a row, which come back in the order of the calls.
class VulnerableAreaRecords : public ResultDbTest {
 protected:
  template <class Body>
  zek_test::File records(Body body) {
    const std::string path = (folder_ / "views.zek").string();
    {
      ZekWriter w(kFormatVersion, 0, 0, &names_);
      w.openFile(path.c_str(), false);
      body(w);
      w.closeFile();
    }
    return zek_test::parse(zek_test::read_file(path), false, false);
  }
};

// The view goes in as 4, counted from 0, and is stored as 5, while the argument before it is
// stored unchanged. Both records repeat these two numbers and the grid.
TEST_F(VulnerableAreaRecords, ViewOfThreeByTwoCells) {
  const int32_t cells[2] = {3, 2};
  const float block[2] = {4.5f, 4.5f}, coord[3] = {1.0f, -2.0f, 3.0f};
  const float dir[6] = {0.0f, 1.0f, 0.0f, -0.6f, 0.0f, 0.8f};
  const float damage[6] = {0.0f, 1.5f, 2.0f, 1e6f, 0.25f, 3.0f};
  std::vector<float> hits(18);
  // Steps of 0.5 from -1.0 to 7.5 are exact in single precision and all differ, so a shifted or
  // swapped value fails the exact comparison.
  for (int k = 0; k < 18; ++k) hits[k] = 0.5f * k - 1.0f;
  const zek_test::File f = records([&](ZekWriter& w) {
    w.setVulnerableAreaAssessment(0, 1, 4, cells, 30.0f, 15.0f, block, coord, dir, damage);
    w.setVulnerableAreaAssessmentHitPointX(0, 1, 4, cells, hits.data());
  });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 2u);
  const zek_test::Record& v = f.records[0];
  EXPECT_EQ(v.kind(), 1058);
  // The 19 words before the damage are kind and frame, four integers, two angles, two block
  // values, three coordinates and six direction components. One damage value for each of the 3 x 2
  // cells follows.
  ASSERT_EQ(v.bytes.size(), 4u * (19 + 6));
  EXPECT_EQ(v.frame(), 0);
  EXPECT_EQ(v.word(2), 1);
  EXPECT_EQ(v.word(3), 5);
  EXPECT_EQ(v.word(4), 3);
  EXPECT_EQ(v.word(5), 2);
  EXPECT_EQ(v.real(6), 30.0f);
  EXPECT_EQ(v.real(7), 15.0f);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(v.real(8 + k), block[k]);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v.real(10 + k), coord[k]);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v.real(13 + k), dir[k]);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v.real(19 + k), damage[k]);
  const zek_test::Record& h = f.records[1];
  EXPECT_EQ(h.kind(), 1061);
  // Six leading words, then 3 x 2 cells with three values each, 18 in all.
  ASSERT_EQ(h.bytes.size(), 4u * (6 + 18));
  EXPECT_EQ(h.word(2), 1);
  EXPECT_EQ(h.word(3), 5);
  EXPECT_EQ(h.word(4), 3);
  EXPECT_EQ(h.word(5), 2);
  for (int k = 0; k < 18; ++k) EXPECT_EQ(h.real(6 + k), hits[k]);
}

TEST_F(VulnerableAreaRecords, LayersOfOneCellWithoutTheirCount) {
  const int32_t material[2] = {7, 3}, part[2] = {11, 12};
  const float thickness[2] = {0.75f, 2.0f}, angle[2] = {0.0f, 45.0f}, lof[2] = {1.0f, 2.5f};
  const zek_test::File f = records([&](ZekWriter& w) {
    w.setVulnerableAreaAssessmentLayer(0, 2, 0, 37, 2, material, thickness, angle, part, lof);
  });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 1u);
  const zek_test::Record& r = f.records[0];
  EXPECT_EQ(r.kind(), 1060);
  // The layer count is not stored, so a reader derives it from the length: 15 words less the 5
  // leading ones, divided by 5 values per layer, gives 2.
  ASSERT_EQ(r.bytes.size(), 4u * (5 + 5 * 2));
  EXPECT_EQ(r.word(2), 2);
  EXPECT_EQ(r.word(3), 1);
  EXPECT_EQ(r.word(4), 37);
  // The values are grouped by quantity, not by layer: both materials first, then both thicknesses,
  // angles, parts and last values. With n layers each group starts n words after the one before,
  // here at words 5, 7, 9, 11 and 13.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(r.word(5 + k), material[k]);
    EXPECT_EQ(r.real(7 + k), thickness[k]);
    EXPECT_EQ(r.real(9 + k), angle[k]);
    EXPECT_EQ(r.word(11 + k), part[k]);
    EXPECT_EQ(r.real(13 + k), lof[k]);
  }
}

}  // namespace
