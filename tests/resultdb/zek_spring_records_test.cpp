// Records 1026 (the user springs with the user IDs of their nodes) and 1027
// (the failed springs, absent when none failed).
#include <gtest/gtest.h>

#include <vector>

#include "resultdb_fixture.h"

namespace {

// Each call of records() writes one file with its own writer and hands back the parsed result, so
// a test can call it repeatedly, as the table of failure flags does.
class SpringRecords : public ResultDbTest {
 protected:
  template <class Body>
  zek_test::File records(Body body) {
    const std::string path = (folder_ / "springs.zek").string();
    {
      // The inner block ends the writer's life before the file is read back.
      ZekWriter w(kFormatVersion, 0, 0, &names_);
      w.openFile(path.c_str(), false);
      body(w);
      w.closeFile();
    }
    return zek_test::parse(zek_test::read_file(path), false, false);
  }
};

// A node's user ID here is its index plus 100, so the spring 7 between nodes 1 and 4 is stored as
// 7, 101, 104. The springs keep the order they were passed in and are not sorted by ID.
TEST_F(SpringRecords, SpringsNameTheirNodesByUserId) {
  nodes(6);
  const std::vector<int32_t> ids = {7, 3, 12}, first = {1, 2, 6}, second = {4, 5, 3};
  const zek_test::File f = records(
      [&](ZekWriter& w) { w.setSpringConnector(0, 3, ids.data(), first.data(), second.data()); });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 1u);
  const zek_test::Record& r = f.records[0];
  EXPECT_EQ(r.kind(), 1026);
  EXPECT_EQ(r.frame(), 0);
  // The 8 head bytes are the kind and the frame; each spring then takes three 4-byte words.
  ASSERT_EQ(r.bytes.size(), 8u + 3 * 12);
  const std::vector<int32_t> expected = {7, 101, 104, 3, 102, 105, 12, 106, 103};
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(r.word(2 + k), expected[k]) << k;
}

TEST_F(SpringRecords, FailedSpringsAreListedOnlyWhenAnyFailed) {
  const std::vector<int32_t> ids = {7, 3, 12, 40};
  // (failure flags, IDs listed); no record at all for an empty list.
  const struct {
    std::vector<int32_t> flags;
    std::vector<int32_t> listed;
  } table[] = {
      {{0, 0, 0, 0}, {}},
      {{0, 1, 0, 0}, {3}},
      {{1, 0, 1, 1}, {7, 12, 40}},
  };
  for (const auto& c : table) {
    const zek_test::File f = records(
        [&](ZekWriter& w) { w.setSpringConnectorFailed(5, 4, ids.data(), c.flags.data()); });
    ASSERT_TRUE(f.ok);
    if (c.listed.empty()) {
      EXPECT_TRUE(f.records.empty());
      continue;
    }
    ASSERT_EQ(f.records.size(), 1u);
    const zek_test::Record& r = f.records[0];
    EXPECT_EQ(r.kind(), 1027);
    EXPECT_EQ(r.frame(), 5);
    // The record has no count word, so its length alone tells how many springs failed: three give
    // 8 + 12 = 20 bytes.
    ASSERT_EQ(r.bytes.size(), 8u + 4 * c.listed.size());
    for (size_t k = 0; k < c.listed.size(); ++k) EXPECT_EQ(r.word(2 + k), c.listed[k]);
  }
}

}  // namespace
