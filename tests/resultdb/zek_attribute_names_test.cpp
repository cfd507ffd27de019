// The attribute-name table: numbered names, values without a name, the
// further names and the stability of the texts.
#include "output/resultdb/zek_attribute_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Unnamed values must give an empty string rather than null, both for gaps inside the range (33,
// 35, 40, 59) and for values outside it (-1, -2, 63, 100).
TEST(ZekAttributeNames, NumberedNames) {
  const ZekAttributeNames names;
  struct Case {
    int32_t value;
    const char* name;
  };
  const Case cases[] = {
      {0, "Stress XX"},
      {5, "Stress ZX"},
      {11, "Strain ZX"},
      {12, "Backstress XX"},
      {20, "Coordinate Z"},
      {24, "Displacement Magnitude"},
      {28, "Velocity Magnitude"},
      {32, "Acceleration Magnitude"},
      {41, "Pressure"},
      {49, "Max shear stress"},
      {52, "Lode angle"},
      {53, "Generic scalar"},
      {54, "Generic node scalar"},
      {58, "Generic vector magnitude"},
      {60, "Volumetric strain"},
      {61, "Effective geometric strain"},
      {62, "Erosion flow velocity"},
      // Values without a name.
      {-1, ""},
      {-2, ""},
      {33, ""},
      {35, ""},
      {40, ""},
      {59, ""},
      {63, ""},
      {100, ""},
  };
  for (const Case& c : cases) {
    const char* got = names.GetNameFromAttribute(c.value);
    // Fatal, so a null result ends the test here, and the streamed value tells which case failed.
    ASSERT_NE(got, nullptr) << c.value;
    EXPECT_STREQ(got, c.name) << c.value;
  }
}

TEST(ZekAttributeNames, TableHoldsNinetyNineDistinctNames) {
  const ZekAttributeNames names;
  std::set<std::string> all;
  int numbered = 0;
  // The range takes in -1 and runs to 62, the last named value: 64 lookups, of which 10 must come
  // back empty to leave 54.
  for (int32_t v = -1; v <= 62; ++v) {
    const std::string n = names.GetNameFromAttribute(v);
    // Skipped so that the empty string neither counts as a name nor enters the set.
    if (n.empty()) continue;
    ++numbered;
    all.insert(n);
  }
  // The cast relies on the enumerators running without gaps from 0 to kResultNameCount - 1.
  for (int k = 0; k < kResultNameCount; ++k) all.insert(names.Get(static_cast<ResultName>(k)));
  EXPECT_EQ(numbered, 54);
  // The set drops duplicates, so a text shared by two entries lowers the size. The numbered names
  // supply at most 54, leaving at least 45 that only the ResultName loop adds.
  EXPECT_EQ(all.size(), 99u);
  EXPECT_STREQ(names.Get(ResultName::kStructure), "Structure");
  EXPECT_STREQ(names.Get(ResultName::kBackStress), "Back Stress");
  EXPECT_STREQ(names.Get(ResultName::kAddedMass), "Added mass (%)");
  EXPECT_STREQ(names.Get(ResultName::kEffectiveStrainRate), "Effective strain rate");
}

TEST(ZekAttributeNames, TextsStayPutForTheTablesLife) {
  ZekAttributeNames names;
  const char* first = names.GetNameFromAttribute(24);
  const char* named = names.Get(ResultName::kDamage);
  // Many further copies do not move the earlier ones.
  const char* copy = names.GetDynamicChar("Own name");
  for (int k = 0; k < 1000; ++k) names.GetDynamicChar("filler");
  // On const char* this compares addresses, not text; the string checks below then confirm that
  // the bytes behind the old pointers are unchanged.
  EXPECT_EQ(names.GetNameFromAttribute(24), first);
  EXPECT_EQ(names.Get(ResultName::kDamage), named);
  EXPECT_STREQ(copy, "Own name");
  EXPECT_STREQ(first, "Displacement Magnitude");
  // A text longer than 40 characters keeps its first 40.
  EXPECT_EQ(std::string(names.GetDynamicChar(std::string(50, 'q').c_str())), std::string(40, 'q'));
}

}  // namespace
