// Record 1055: one spot weld with its ID, point count, radius and search
// distance, then per point its number and its centre, direction and damage
// in single precision.
#include <gtest/gtest.h>

#include <vector>

#include "resultdb_fixture.h"

namespace {

class SpotWeldRecord : public ResultDbTest {
 protected:
  template <class Body>
  zek_test::File records(Body body) {
    const std::string path = (folder_ / "weld.zek").string();
    {
      ZekWriter w(kFormatVersion, 0, 0, &names_);
      w.openFile(path.c_str(), false);
      body(w);
      w.closeFile();
    }
    return zek_test::parse(zek_test::read_file(path), false, false);
  }
};

TEST_F(SpotWeldRecord, PointsCarryCentreDirectionAndDamage) {
  // Two point records of 20 integers and 20 reals: integer word 1 the point,
  // real words 14-16 the centre, 17-19 the direction, 13 the damage.
  std::vector<int32_t> ipoints(40, -3);
  std::vector<double> rpoints(40, -7.0);
  const double values[2][7] = {{0.25, -1.5, 3.0, 0.0, 0.0, -1.0, 0.5},
                               {1.0e-3, 2.0, -0.125, 0.6, 0.8, 0.0, 1.0}};
  for (int p = 0; p < 2; ++p) {
    ipoints[20 * p] = 17 + p;
    for (int i = 0; i < 6; ++i) rpoints[20 * p + 13 + i] = values[p][i];
    rpoints[20 * p + 12] = values[p][6];
  }
  const zek_test::File f = records([&](ZekWriter& w) {
    w.setSpotWeldConnector(4, 7, 2, 0.003f, 0.004f, ipoints.data(), rpoints.data());
  });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 1u);
  const zek_test::Record& r = f.records[0];
  EXPECT_EQ(r.kind(), 1055);
  EXPECT_EQ(r.frame(), 4);
  ASSERT_EQ(r.bytes.size(), 4u * (6 + 2 * 8));
  EXPECT_EQ(r.word(2), 7);
  EXPECT_EQ(r.word(3), 2);
  EXPECT_EQ(r.real(4), 0.003f);
  EXPECT_EQ(r.real(5), 0.004f);
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(r.word(6 + 8 * p), 17 + p);
    for (int k = 0; k < 7; ++k)
      EXPECT_EQ(r.real(7 + 8 * p + k), static_cast<float>(values[p][k])) << p << " " << k;
  }
}

// A weld whose locations found no sheets still has its record, without points.
TEST_F(SpotWeldRecord, WeldWithoutPoints) {
  const zek_test::File f = records(
      [&](ZekWriter& w) { w.setSpotWeldConnector(0, 9, 0, 0.003f, 0.004f, nullptr, nullptr); });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 1u);
  EXPECT_EQ(f.records[0].bytes.size(), 4u * 6);
  EXPECT_EQ(f.records[0].word(3), 0);
}

}  // namespace
