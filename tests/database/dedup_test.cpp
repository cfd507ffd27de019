// De-duplication of "*MAT" and "*PART" commands in the keyword store.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "db_test_support.h"

namespace {

struct Mat {
  std::vector<int32_t> ints = std::vector<int32_t>(2, 0);
  std::vector<double> reals = std::vector<double>(62, 0.0);
  std::string text = std::string(160, ' ');
  std::vector<int32_t> fints = std::vector<int32_t>(2, 0);
  std::vector<double> freals = std::vector<double>(62, 0.0);
};

struct Part {
  std::vector<int32_t> record;  // L, ID, ..., transformation number (L + 4 integers)
  std::vector<double> reals = std::vector<double>(8, 0.0);
  std::string text = std::string(160, ' ');
};

Mat mat(int32_t id, double density) {
  Mat m;
  m.ints = {id, 1};
  m.reals[0] = density;
  m.text.replace(0, 5, "steel");
  return m;
}

Part part(int32_t id, int32_t material, std::string_view title = "body") {
  Part p;
  p.record = {2, id, material, 0, 0, 0};
  p.reals[0] = 1.0;
  p.text.replace(0, title.size(), title);
  return p;
}

class Dedup : public SmallDatabase {
 protected:
  // Appends a command as the keyword reader does, with its position record.
  void add(const Mat& m) {
    db_istore_("ip_ikey", kKeywordMat, m.ints, 2);
    db_rstore_("ip_rkey", kKeywordMat, m.reals, 62);
    db_cstore_("ip_ckey", kKeywordMat, m.text, 160);
    db_istore_("ip_ifcn", kKeywordMat, m.fints, 2);
    db_rstore_("ip_rfcn", kKeywordMat, m.freals, 62);
    add_position(kKeywordMat);
  }
  void add(const Part& p) {
    db_istore_("ip_ikey", kKeywordPart, p.record, static_cast<int32_t>(p.record.size()));
    db_rstore_("ip_rkey", kKeywordPart, p.reals, 8);
    db_cstore_("ip_ckey", kKeywordPart, p.text, 160);
    add_position(kKeywordPart);
  }
  void add_position(int32_t kw) {
    const int32_t count = ++keyword_command_count(kw);
    const int32_t record[] = {1, 100 * count, 0};  // file 1, line 100 x command number
    db_istore_("ip_ipos", kw, record, 3);
  }
  static int32_t line_of(int32_t kw, int32_t command) {
    return db_at(db_sub(slot::ip_ipos, kw), 3 * (command - 1) + 2);
  }
  static int32_t part_id(int32_t command) {
    // Records of the tests all have L = 2 (six integers).
    return db_at(db_sub(slot::ip_ikey, kKeywordPart), 6 * (command - 1) + 2);
  }
  static double mat_real(int32_t command, int32_t j) {
    return db_at(db_sub(slot::ip_rkey, kKeywordMat), 62 * (command - 1) + j);
  }
};

TEST_F(Dedup, ThreeIdenticalPartsLeaveOne) {
  for (int i = 0; i < 3; ++i) add(part(5, 1));
  remove_duplicated_command_(kKeywordPart);
  EXPECT_EQ(keyword_command_count(kKeywordPart), 1);
  EXPECT_EQ(part_id(1), 5);
}

TEST_F(Dedup, PartsThatDifferInAnyDataStay) {
  add(part(5, 1));
  add(part(6, 1));  // part ID
  Part other_real = part(5, 1);
  other_real.reals[7] = 2.0;  // one real
  add(other_real);
  add(part(5, 1, "lid"));  // title
  Part longer = part(5, 1);
  longer.record = {3, 5, 1, 0, 0, 0, 0};  // record length
  add(longer);
  remove_duplicated_command_(kKeywordPart);
  EXPECT_EQ(keyword_command_count(kKeywordPart), 5);
}

TEST_F(Dedup, RemovingTheSecondOfThreeMatsMovesTheThird) {
  Mat third = mat(3, 7.85);
  third.fints = {4, 5};
  third.freals[61] = 9.0;
  third.text.replace(10, 5, "third");
  add(mat(1, 7.85));
  add(mat(1, 7.85));
  add(third);
  remove_duplicated_command_(kKeywordMat);
  ASSERT_EQ(keyword_command_count(kKeywordMat), 2);
  EXPECT_EQ(db_at(db_sub(slot::ip_ikey, kKeywordMat), 3), 3);
  EXPECT_EQ(mat_real(2, 1), 7.85);
  EXPECT_EQ(db_at(db_sub(slot::ip_ckey, kKeywordMat), 160 + 11), 't');
  EXPECT_EQ(db_at(db_sub(slot::ip_ifcn, kKeywordMat), 3), 4);
  EXPECT_EQ(db_at(db_sub(slot::ip_ifcn, kKeywordMat), 4), 5);
  EXPECT_EQ(db_at(db_sub(slot::ip_rfcn, kKeywordMat), 62 + 62), 9.0);
  // The position records follow their commands: the third command's line.
  EXPECT_EQ(line_of(kKeywordMat, 1), 100);
  EXPECT_EQ(line_of(kKeywordMat, 2), 300);
}

TEST_F(Dedup, MatsThatDifferOnlyInFunctionDataOrTextStay) {
  Mat with_function = mat(1, 7.85);
  with_function.fints[0] = 12;
  Mat with_text = mat(1, 7.85);
  with_text.text.replace(0, 5, "brass");
  add(mat(1, 7.85));
  add(with_function);
  add(with_text);
  remove_duplicated_command_(kKeywordMat);
  EXPECT_EQ(keyword_command_count(kKeywordMat), 3);
}

TEST_F(Dedup, MatWithANotANumberIsNeverRemoved) {
  Mat m = mat(1, std::numeric_limits<double>::quiet_NaN());
  add(m);
  add(m);
  remove_duplicated_command_(kKeywordMat);
  EXPECT_EQ(keyword_command_count(kKeywordMat), 2);
  EXPECT_TRUE(std::isnan(mat_real(2, 1)));
}

TEST_F(Dedup, GroupsOfCopiesKeepTheirFirstsInOrder) {
  add(part(1, 1));
  add(part(2, 1));
  add(part(1, 1));
  add(part(2, 1));
  add(part(3, 1));
  add(part(1, 1));
  remove_duplicated_command_(kKeywordPart);
  ASSERT_EQ(keyword_command_count(kKeywordPart), 3);
  EXPECT_EQ(part_id(1), 1);
  EXPECT_EQ(part_id(2), 2);
  EXPECT_EQ(part_id(3), 3);
  EXPECT_EQ(line_of(kKeywordPart, 3), 500);
}

TEST_F(Dedup, NoneOrOneCommandIsLeftAlone) {
  remove_duplicated_command_(kKeywordMat);
  EXPECT_EQ(keyword_command_count(kKeywordMat), 0);
  add(mat(1, 1.0));
  remove_duplicated_command_(kKeywordMat);
  EXPECT_EQ(keyword_command_count(kKeywordMat), 1);
}

TEST_F(Dedup, AStoreThatDoesNotHoldItsCommandsIsLeftAlone) {
  add(part(1, 1));
  add(part(1, 1));
  keyword_command_count(kKeywordPart) = 5000;  // more commands than data
  remove_duplicated_command_(kKeywordPart);
  EXPECT_EQ(keyword_command_count(kKeywordPart), 5000);
}

TEST(CompareVectors, ClearTheFlagOnlyOnADifference) {
  const int32_t a[] = {1, 2, 3}, b[] = {1, 2, 4};
  int32_t same = 1;
  compare_i_vectors_(a, b, 2, same);
  EXPECT_EQ(same, 1);
  compare_i_vectors_(a, b, 3, same);
  EXPECT_EQ(same, 0);
  same = 0;
  compare_i_vectors_(a, a, 3, same);
  EXPECT_EQ(same, 0);  // never set back to 1
  same = 1;
  compare_i_vectors_(a, b, 0, same);
  compare_i_vectors_(a, b, -4, same);
  EXPECT_EQ(same, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double x[] = {1.0, nan}, y[] = {1.0, nan};
  compare_r_vectors_(x, y, 1, same);
  EXPECT_EQ(same, 1);
  compare_r_vectors_(x, y, 2, same);
  EXPECT_EQ(same, 0);
}

}  // namespace
