// Records 1029 (the rebar elements: part and the user IDs of their nodes),
// 1030 (their failure flags), 1031 (one value of every element) and the
// per-rebar-part extremes of the scalars and of the bar nodes' vectors.
#include <gtest/gtest.h>

#include <vector>

#include "output/resultdb/zek_output.h"
#include "resultdb_fixture.h"

namespace {

class RebarRecords : public ResultDbTest {
 protected:
  template <class Body>
  zek_test::File records(Body body) {
    const std::string path = (folder_ / "rebar.zek").string();
    {
      ZekWriter w(kFormatVersion, 0, 0, &names_);
      w.openFile(path.c_str(), false);
      body(w);
      w.closeFile();
    }
    return zek_test::parse(zek_test::read_file(path), false, false);
  }
  // Three elements: rebar parts 1, 2, 1 (part IDs 30, 40), nodes 1-2, 2-3,
  // 4-5, failure flags 0, 3, -1, axial stresses 5, -7, 2.
  void three_elements() {
    itruss_.assign(300, 0);
    rtruss_.assign(300, 0.0);
    const int32_t part[3] = {1, 2, 1}, ids[3] = {30, 40, 30}, a[3] = {1, 2, 4}, b[3] = {2, 3, 5},
                  failed[3] = {0, 3, -1};
    const double stress[3] = {5.0, -7.0, 2.0};
    for (int e = 0; e < 3; ++e) {
      itruss_[100 * e + 5] = part[e];
      itruss_[100 * e + 6] = a[e];
      itruss_[100 * e + 7] = b[e];
      itruss_[100 * e + 8] = failed[e];
      itruss_[100 * e + 9] = ids[e];
      rtruss_[100 * e + 10] = stress[e];
    }
    rebar_.count = 3;
    rebar_.itruss = itruss_.data();
    rebar_.rtruss = rtruss_.data();
    rebar_.partIds = {30, 40};
  }
  std::vector<int32_t> itruss_;
  std::vector<double> rtruss_;
  RebarObject rebar_;
};

TEST_F(RebarRecords, ElementsAndFailureFlags) {
  nodes(5);
  three_elements();
  const zek_test::File f = records([&](ZekWriter& w) {
    w.setRebar(0, 3, itruss_.data(), rtruss_.data());
    w.setRebarFailed(4, 3, itruss_.data());
  });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 2u);
  const zek_test::Record& r = f.records[0];
  EXPECT_EQ(r.kind(), 1029);
  ASSERT_EQ(r.bytes.size(), 8u + 3 * 12);
  const std::vector<int32_t> expected = {30, 101, 102, 40, 102, 103, 30, 104, 105};
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(r.word(2 + k), expected[k]) << k;
  const zek_test::Record& q = f.records[1];
  EXPECT_EQ(q.kind(), 1030);
  EXPECT_EQ(q.frame(), 4);
  ASSERT_EQ(q.bytes.size(), 8u + 3 * 4);
  // Failure word 3 is failed, -1 and 0 are not.
  EXPECT_EQ(q.word(2), 0);
  EXPECT_EQ(q.word(3), 1);
  EXPECT_EQ(q.word(4), 0);
}

TEST_F(RebarRecords, ScalarOfEveryElementAndItsPartExtremes) {
  nodes(5);
  three_elements();
  MinMaxLists lists;
  const zek_test::File f =
      records([&](ZekWriter& w) { w.setRebarDataScalar(2, lists, 2, rebar_, 10, "Axial stress"); });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 1u);
  const zek_test::Record& r = f.records[0];
  EXPECT_EQ(r.kind(), 1031);
  const size_t values = (r.bytes.size() - 8 - kNameField) / 4;
  ASSERT_EQ(values, 3u);
  const size_t first = (8 + kNameField) / 4;
  EXPECT_EQ(r.real(first), 5.0f);
  EXPECT_EQ(r.real(first + 1), -7.0f);
  EXPECT_EQ(r.real(first + 2), 2.0f);
  // The first rebar part holds elements 1 and 3 (the failed one included),
  // the second element 2.
  ASSERT_EQ(lists.size(), 2u);
  ASSERT_EQ(lists[0].size(), 1u);
  EXPECT_EQ(lists[0][0].min, 2.0f);
  EXPECT_EQ(lists[0][0].max, 5.0f);
  EXPECT_EQ(lists[0][0].groupId, 30);
  EXPECT_EQ(lists[0][0].entityKind, 8);
  EXPECT_EQ(lists[0][0].attribute, 53);
  EXPECT_EQ(lists[0][0].groupKind, 5);
  EXPECT_EQ(lists[1][0].min, -7.0f);
  EXPECT_EQ(lists[1][0].groupId, 40);
}

TEST_F(RebarRecords, VectorExtremesSkipFlaggedNodes) {
  nodes(5);
  three_elements();
  // Node 4 is flagged: the first rebar part keeps nodes 1, 2 and 5.
  const std::vector<int32_t> flags = {0, 0, 0, 1, 0};
  const std::vector<double> velo = {1, 0, 0, 0, 2, 0, 0, 0, 3, 9, 9, 9, -4, 0, 0};
  MinMaxLists lists;
  records([&](ZekWriter& w) {
    w.setRebarVectortMinMax(0, lists, 2, rebar_, flags.data(), velo.data(), nullptr,
                            kVectorVelocity);
  });
  ASSERT_EQ(lists.size(), 2u);
  ASSERT_EQ(lists[0].size(), 4u);
  // x, y, z, then the magnitude, of the first rebar part's nodes 1, 2 and 5.
  EXPECT_EQ(lists[0][0].attribute, 25);
  EXPECT_EQ(lists[0][0].min, -4.0f);
  EXPECT_EQ(lists[0][0].max, 1.0f);
  EXPECT_EQ(lists[0][1].max, 2.0f);
  EXPECT_EQ(lists[0][3].attribute, 28);
  EXPECT_EQ(lists[0][3].min, 1.0f);
  EXPECT_EQ(lists[0][3].max, 4.0f);
  EXPECT_EQ(lists[1][2].max, 3.0f);
}

}  // namespace
