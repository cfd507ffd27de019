// Record 1054: one glue line with its ID, point count and closed flag, then
// per point its position and damage in single precision.
#include <gtest/gtest.h>

#include <vector>

#include "resultdb_fixture.h"

namespace {

class GlueLineRecord : public ResultDbTest {
 protected:
  template <class Body>
  zek_test::File records(Body body) {
    const std::string path = (folder_ / "glue.zek").string();
    {
      ZekWriter w(kFormatVersion, 0, 0, &names_);
      w.openFile(path.c_str(), false);
      body(w);
      w.closeFile();
    }
    return zek_test::parse(zek_test::read_file(path), false, false);
  }
};

TEST_F(GlueLineRecord, PointsCarryPositionAndDamage) {
  // Two point records of 20 reals: words 17-19 the position, 13 the damage.
  std::vector<double> points(40, -7.0);
  const double values[2][4] = {{0.25, -1.5, 3.0, 0.0}, {1.0e-3, 2.0, -0.125, 0.75}};
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < 3; ++i) points[20 * p + 16 + i] = values[p][i];
    points[20 * p + 12] = values[p][3];
  }
  const zek_test::File f =
      records([&](ZekWriter& w) { w.setGlueLineConnector(3, 41, 2, 1, points.data()); });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 1u);
  const zek_test::Record& r = f.records[0];
  EXPECT_EQ(r.kind(), 1054);
  EXPECT_EQ(r.frame(), 3);
  ASSERT_EQ(r.bytes.size(), 4u * (5 + 2 * 4));
  EXPECT_EQ(r.word(2), 41);
  EXPECT_EQ(r.word(3), 2);
  EXPECT_EQ(r.word(4), 1);
  for (int p = 0; p < 2; ++p)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(r.real(5 + 4 * p + k), static_cast<float>(values[p][k])) << p << " " << k;
}

// A line whose points were all dropped still has its record, without points.
TEST_F(GlueLineRecord, LineWithoutPoints) {
  const zek_test::File f =
      records([&](ZekWriter& w) { w.setGlueLineConnector(0, 8, 0, 0, nullptr); });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 1u);
  EXPECT_EQ(f.records[0].bytes.size(), 4u * 5);
  EXPECT_EQ(f.records[0].word(3), 0);
}

}  // namespace
