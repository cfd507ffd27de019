// Element records on hand-built classes: identities, masses, volumes,
// connectivity, eroded elements, history scalars, derived scalars and
// tensors, with the per-part extremes they fold, known answers of the
// derived stress and strain values, and the same bytes at any thread count.
#include <gtest/gtest.h>

#include <cmath>

#include "resultdb_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The helpers build a class, set values at its points, run one writer call and hand back both the
// record it wrote and the per-part extremes it folded, so that a test can check the two against
// each other.
class ElementRecords : public ResultDbTest {
 protected:
  // One elastic hexl in part 7 (slot 0) and, when asked, a second part 9.
  void one_hexl(int32_t type = 1, int32_t damageModel = 0) {
    layout(type, 20);
    materials({{type, damageModel}});
    parts({{7, 1}});
    nodes(8);
    solids(kHexl, {1}, {0});
  }
  // Every point of hexl element e gets the six values.
  static void set_all_points(slot::R k, int32_t e, const std::array<double, 6>& t) {
    for (int32_t j = 0; j < 8; ++j)
      for (int k6 = 0; k6 < 6; ++k6) tensor(k, kHexl, e, j, k6) = t[k6];
  }
  // The record of one call and the lists it folded.
  template <class Call>
  zek_test::Record one(int32_t flags, MinMaxLists& lists, Call call) {
    const zek_test::File f = records(flags, [&](ZekWriter& w) { call(w, lists); });
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.records.size(), 1u);
    // The fatal ASSERT forms need a void function, so a missing record is reported above and then
    // replaced by an empty one instead of reading past the end of the list.
    return f.records.empty() ? zek_test::Record{} : f.records[0];
  }
  zek_test::Record stress(MinMaxLists& lists, int32_t flags = 0) {
    return one(flags, lists, [](ZekWriter& w, MinMaxLists& l) {
      w.setElementDataTensor(frame_info(kTypeHexl), l, ElementObject{kTypeHexl}, MaterialObject{},
                             "Stress", kTensorStress);
    });
  }
};

TEST_F(ElementRecords, DerivedStressValuesOfKnownStates) {
  struct Case {
    const char* what;
    std::array<double, 6> stress;
    float pressure, effective, shear, triaxiality, lodeNormalized, lode;
  };
  const float r3 = std::sqrt(3.0f);
  // For tension of 100, pressure is minus a third of the trace, -33.3; the shear value is half the
  // spread of the principal stresses, (100 - 0) / 2 = 50; triaxiality is -pressure / effective =
  // 1/3. Pure shear of 10 has principal stresses 10, 0 and -10, which gives an effective stress of
  // 10 * sqrt(3) = 17.3 and a shear value of 10.
  const Case cases[] = {
      {"uniaxial tension", {100, 0, 0, 0, 0, 0}, -33.333333f, 100, 50, 1.0f / 3, 1, 30},
      {"uniaxial compression", {-100, 0, 0, 0, 0, 0}, 33.333333f, 100, 50, -1.0f / 3, -1, -30},
      {"pure shear", {0, 0, 0, 10, 0, 0}, 0, 10 * r3, 10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    one_hexl();
    set_all_points(class_arrays(kHexl).stress, 1, c.stress);
    MinMaxLists lists;
    stress(lists);
    ASSERT_EQ(lists.size(), 1u);
    struct Want {
      int32_t attribute;
      float value;
    };
    for (const Want w : {Want{41, c.pressure}, Want{42, c.effective}, Want{49, c.shear},
                         Want{50, c.triaxiality}, Want{51, c.lodeNormalized}, Want{52, c.lode}}) {
      const MinMax* m = find_entry(lists[0], w.attribute);
      ASSERT_NE(m, nullptr) << w.attribute;
      // All 8 points hold the same state, so minimum and maximum must agree. The tolerance is
      // relative, with a floor of 1e-5 for expected values near 0.
      EXPECT_NEAR(m->min, w.value, 1e-5 * std::max(1.0f, std::fabs(w.value))) << w.attribute;
      EXPECT_NEAR(m->max, w.value, 1e-5 * std::max(1.0f, std::fabs(w.value))) << w.attribute;
      EXPECT_EQ(m->groupId, 7);
      EXPECT_EQ(m->groupKind, 2);
      EXPECT_EQ(m->entityKind, 1);
    }
    // 6 components then 12 derived values, each named by its attribute.
    ASSERT_EQ(lists[0].size(), 18u);
    EXPECT_STREQ(lists[0][0].name, "Stress XX");
    EXPECT_EQ(lists[0][0].attribute, 0);
    EXPECT_STREQ(lists[0][6].name, "Pressure");
    EXPECT_STREQ(lists[0][17].name, "Lode angle");
  }
}

TEST_F(ElementRecords, RotationTurnsTheStoredTensor) {
  struct Case {
    double degrees;
    std::array<float, 6> group;
  };
  // The output is R s R^T. At 90 degrees the x axis turns to y, so the 100 moves from XX to YY; at
  // 45 degrees it splits into 50 XX, 50 YY and a shear XY of 50.
  const Case cases[] = {
      {0, {100, 0, 0, 0, 0, 0}},
      {90, {0, 100, 0, 0, 0, 0}},
      {45, {50, 50, 0, 50, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    one_hexl();
    set_all_points(class_arrays(kHexl).stress, 1, {100, 0, 0, 0, 0, 0});
    // Rotation about z, stored column by column.
    const double a = c.degrees * kPi / 180.0;
    // The first three entries are the first column. Read as rows instead, the matrix would turn
    // the other way and the shear at 45 degrees would come out as -50.
    const double r[9] = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
    for (int32_t j = 0; j < 8; ++j)
      for (int k = 0; k < 9; ++k) rotation(kHexl, 1, j, k) = r[k];
    MinMaxLists lists;
    const zek_test::Record rec = stress(lists);
    EXPECT_EQ(rec.kind(), 1010);
    EXPECT_EQ(rec.word(2), kTypeHexl);
    EXPECT_EQ(rec.word(3), 4001);
    EXPECT_EQ(zek_test::name_field(rec.bytes.data() + 16), "Stress");
    const auto groups = tensor_groups(rec);
    ASSERT_EQ(groups.size(), 8u);
    for (const auto& g : groups)
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(g[k], c.group[k], 1e-4) << k;
    // Trace and von Mises stress do not change.
    EXPECT_NEAR(find_entry(lists[0], 41)->max, -100.0 / 3, 1e-6 * 100);
    // Both are invariants of the stress, so one expected value serves all three angles, whether it
    // is computed from the stored or from the turned tensor.
    EXPECT_NEAR(find_entry(lists[0], 42)->max, 100.0, 1e-6 * 100);
  }
}

TEST_F(ElementRecords, StrainTensorHalvesTheStoredShears) {
  one_hexl();
  const double eps = 0.01, gamma = 0.004;
  // The fourth value is the engineering shear gamma; the record holds the tensor component gamma /
  // 2, so 0.004 becomes 0.002. The normal strains add up to 0, which leaves the volume unchanged
  // to first order.
  set_all_points(class_arrays(kHexl).strain, 1, {eps, -eps / 2, -eps / 2, gamma, 0, 0});
  MinMaxLists lists;
  const zek_test::Record rec = one(0, lists, [](ZekWriter& w, MinMaxLists& l) {
    w.setElementDataTensor(frame_info(kTypeHexl), l, ElementObject{kTypeHexl}, MaterialObject{},
                           "Strain", kTensorStrain);
  });
  const auto groups = tensor_groups(rec);
  ASSERT_EQ(groups.size(), 8u);
  EXPECT_FLOAT_EQ(groups[3][3], static_cast<float>(gamma / 2));
  EXPECT_FLOAT_EQ(groups[3][0], static_cast<float>(eps));
  ASSERT_EQ(lists[0].size(), 8u);
  EXPECT_STREQ(lists[0][0].name, "Strain XX");
  EXPECT_NEAR(find_entry(lists[0], 60)->max, 0.0, 1e-9);
  // Effective strain of the volume-preserving stretch with the shear.
  const double expected = std::sqrt(2.0 / 3.0 * (1.5 * eps * eps + 2 * (gamma / 2) * (gamma / 2)));
  EXPECT_NEAR(find_entry(lists[0], 61)->max, expected, 1e-5 * expected);
  EXPECT_STREQ(find_entry(lists[0], 61)->name, "Effective geometric strain");

  // Without the shear the effective strain is eps.
  set_all_points(class_arrays(kHexl).strain, 1, {eps, -eps / 2, -eps / 2, 0, 0, 0});
  MinMaxLists plain;
  one(0, plain, [](ZekWriter& w, MinMaxLists& l) {
    w.setElementDataTensor(frame_info(kTypeHexl), l, ElementObject{kTypeHexl}, MaterialObject{},
                           "Strain", kTensorStrain);
  });
  EXPECT_NEAR(find_entry(plain[0], 61)->max, eps, 1e-5 * eps);
}

TEST_F(ElementRecords, EffectiveStrainRateAndStress) {
  struct Case {
    const char* what;
    TensorType type;
    std::array<double, 6> stored;
    float timeStep;
    float expected;
  };
  const double eps = 0.002, gamma = 0.003;
  // The stored strain is an increment, so the rate is the effective increment over the time step:
  // 0.002 / 0.001 = 2 for the stretch, and 0.003 / (sqrt(3) * 0.001) = 1.73 for the shear. A step
  // of 0 must give 0 instead of a division by zero. The stress row does not depend on the step.
  const Case cases[] = {
      {"stretch increment",
       kTensorStrainRate,
       {eps, -eps / 2, -eps / 2, 0, 0, 0},
       1e-3f,
       static_cast<float>(eps / 1e-3)},
      {"shear increment",
       kTensorStrainRate,
       {0, 0, 0, gamma, 0, 0},
       1e-3f,
       static_cast<float>(gamma / (std::sqrt(3.0) * 1e-3))},
      {"no step", kTensorStrainRate, {eps, -eps / 2, -eps / 2, 0, 0, 0}, 0.0f, 0.0f},
      {"von Mises", kTensorStress, {100, 0, 0, 0, 0, 0}, 1e-3f, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    one_hexl();
    // The strain rate is read from the increments in kDeps, not from the strain array that the
    // strain tensor uses.
    set_all_points(c.type == kTensorStress ? class_arrays(kHexl).stress : kDeps[kHexl], 1,
                   c.stored);
    MinMaxLists lists;
    const zek_test::Record rec = one(0, lists, [&](ZekWriter& w, MinMaxLists& l) {
      FrameInfo f = frame_info(kTypeHexl);
      f.timeStep = c.timeStep;
      w.setElementDataScalarFromTensor(f, l, ElementObject{kTypeHexl}, MaterialObject{},
                                       "Effective strain rate", c.type);
    });
    EXPECT_EQ(rec.kind(), 1008);
    // Scalars derived from stress and from strain rate share the word 3999 and the list attribute
    // 53, so these fields cannot tell the two apart.
    EXPECT_EQ(rec.word(3), 3999);
    const auto v = scalar_values(rec);
    ASSERT_EQ(v.size(), 8u);
    for (float x : v) EXPECT_NEAR(x, c.expected, 1e-5 * std::max(1.0f, c.expected));
    EXPECT_EQ(lists[0][0].attribute, 53);
  }
  // Other tensor types write nothing.
  one_hexl();
  MinMaxLists lists;
  const zek_test::File f = records(0, [&](ZekWriter& w) {
    w.setElementDataScalarFromTensor(frame_info(kTypeHexl), lists, ElementObject{kTypeHexl},
                                     MaterialObject{}, "x", kTensorStrain);
  });
  EXPECT_TRUE(f.records.empty());
  EXPECT_TRUE(lists.empty());
}

// Two parts: part 7 (slot 0) with the elements, part 9 (slot 1) empty, and
// an extra slot 2 beyond the parts.
class ElementEdgeCases : public ElementRecords {
 protected:
  // The length of the fail list sets the number of elements; all of them belong to part index 1,
  // which is slot 0 with ID 7.
  void two_parts(int32_t type, const std::vector<int32_t>& fail) {
    layout(type, 20);
    materials({{type}});
    parts({{7, 1}, {9, 1}});
    nodes(8);
    solids(kHexl, std::vector<int32_t>(fail.size(), 1), fail);
  }
  // Kind 1 is the named history scalar, 2 the scalar derived from stress, 3 the stress tensor;
  // attribute matters for kind 1 alone.
  MinMaxLists run(int32_t kind, zek_test::Record& rec, int32_t attribute = 1) {
    MinMaxLists lists;
    rec = one(0, lists, [&](ZekWriter& w, MinMaxLists& l) {
      const FrameInfo f = frame_info(kTypeHexl, 3);
      const ElementObject e{kTypeHexl};
      if (kind == 1) w.setElementDataScalar(f, l, e, MaterialObject{}, "s", attribute);
      if (kind == 2)
        w.setElementDataScalarFromTensor(f, l, e, MaterialObject{}, "d", kTensorStress);
      if (kind == 3) w.setElementDataTensor(f, l, e, MaterialObject{}, "t", kTensorStress);
    });
    return lists;
  }
};

TEST_F(ElementEdgeCases, SlotsWithoutValues) {
  // Named scalar: an empty part folds 0/0; derived scalar and tensor fold
  // 1e20/-1e20; a slot beyond the parts reports part 0.
  struct Case {
    int32_t kind;
    float lo, hi;
  };
  for (const Case c : {Case{1, 0.0f, 0.0f}, Case{2, 1e20f, -1e20f}, Case{3, 1e20f, -1e20f}}) {
    SCOPED_TRACE(c.kind);
    two_parts(2, {0});
    history(kHexl, 1, 0, 0) = 0.5;
    set_all_points(class_arrays(kHexl).stress, 1, {100, 0, 0, 0, 0, 0});
    zek_test::Record rec;
    const MinMaxLists lists = run(c.kind, rec);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0][0].groupId, 7);
    EXPECT_EQ(lists[1][0].groupId, 9);
    EXPECT_EQ(lists[2][0].groupId, 0);
    // With 1e20 and -1e20 the minimum lies above the maximum, which marks a slot that took no
    // value. The named scalar reports 0/0 there, which looks the same as a real range of zeros.
    EXPECT_EQ(lists[1][0].min, c.lo);
    EXPECT_EQ(lists[1][0].max, c.hi);
    EXPECT_GT(lists[0][0].max, 0.0f);
  }
}

TEST_F(ElementEdgeCases, ErodedElementsAndTypeFour) {
  struct Case {
    const char* what;
    int32_t type;
    std::vector<int32_t> fail;
    int32_t attribute;
    float scalar;      // the history scalar written at point 0
    bool scalarFolds;  // slot 0 of the named scalar took the value
    bool tensorZero;   // tensor groups are zeros
    bool derivedZero;  // the effective stress is 0
  };
  // The three outputs treat an eroded element differently. The scalar record keeps its value,
  // though the extremes skip it unless it is damage; the tensor record gets zeros; the derived
  // stress still reads 100. Type 4 reads 0 in all three, even though its stress array holds 100.
  const Case cases[] = {
      {"live elastic plastic", 2, {0}, 1, 0.5f, true, false, false},
      {"eroded: history written, not folded; tensor zeros", 2, {1}, 1, 0.5f, false, true, false},
      {"eroded damage still folds", 2, {1}, 4, 0.5f, true, true, false},
      {"type 4: zeros everywhere", 4, {0}, 1, 0.0f, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    two_parts(c.type, c.fail);
    if (c.type == 2) {
      for (int32_t j = 0; j < 8; ++j) history(kHexl, 1, j, c.attribute == 4 ? 3 : 0) = 0.5;
    }
    set_all_points(class_arrays(kHexl).stress, 1, {100, 0, 0, 0, 0, 0});
    zek_test::Record rec;
    // Keep the class active so the eroded element's own effect shows.
    MinMaxLists lists;
    rec = one(0, lists, [&](ZekWriter& w, MinMaxLists& l) {
      FrameInfo f = frame_info(kTypeHexl, 3);
      // With 0 active elements the writer folds zeros for each slot, damage included, and the
      // third row could not see its 0.5.
      f.activeCount = 1;
      w.setElementDataScalar(f, l, ElementObject{kTypeHexl}, MaterialObject{}, "s", c.attribute);
    });
    EXPECT_EQ(scalar_values(rec)[0], c.scalar);
    EXPECT_EQ(lists[0][0].max, c.scalarFolds ? 0.5f : 0.0f);
    MinMaxLists tl;
    const zek_test::Record t = one(0, tl, [&](ZekWriter& w, MinMaxLists& l) {
      w.setElementDataTensor(frame_info(kTypeHexl, 3), l, ElementObject{kTypeHexl},
                             MaterialObject{}, "t", kTensorStress);
    });
    EXPECT_EQ(tensor_groups(t)[0][0], c.tensorZero ? 0.0f : 100.0f);
    MinMaxLists dl;
    const zek_test::Record d = one(0, dl, [&](ZekWriter& w, MinMaxLists& l) {
      w.setElementDataScalarFromTensor(frame_info(kTypeHexl, 3), l, ElementObject{kTypeHexl},
                                       MaterialObject{}, "d", kTensorStress);
    });
    EXPECT_NEAR(scalar_values(d)[0], c.derivedZero ? 0.0f : 100.0f, 1e-4);
  }
}

TEST_F(ElementEdgeCases, NoActiveElementsFoldZeros) {
  for (int32_t kind : {1, 2, 3}) {
    // The single element is eroded, so nothing in the class is active. Each slot then holds 0/0
    // for all three kinds, also for derived scalars and tensors, which in an active class leave
    // 1e20/-1e20 in a slot without values.
    two_parts(2, {1});
    history(kHexl, 1, 0, 3) = 0.7;
    set_all_points(class_arrays(kHexl).stress, 1, {100, 0, 0, 0, 0, 0});
    zek_test::Record rec;
    const MinMaxLists lists = run(kind, rec, 4);  // even "Damage" of eroded elements
    for (const auto& slot : lists)
      for (const MinMax& m : slot) {
        EXPECT_EQ(m.min, 0.0f) << kind;
        EXPECT_EQ(m.max, 0.0f) << kind;
      }
  }
}

TEST_F(ElementEdgeCases, DamageMinimumIsNeverNegative) {
  two_parts(2, {0, 0});
  for (int32_t j = 0; j < 8; ++j) {
    history(kHexl, 1, j, 3) = -0.25;  // reads as 0
    history(kHexl, 2, j, 3) = 0.25;
  }
  zek_test::Record rec;
  const MinMaxLists lists = run(1, rec, 4);
  EXPECT_EQ(lists[0][0].min, 0.0f);
  EXPECT_EQ(lists[0][0].max, 0.25f);
  // A non-damage contour keeps its negative minimum.
  for (int32_t j = 0; j < 8; ++j) history(kHexl, 1, j, 2) = -5.0;
  const MinMaxLists temperature = run(1, rec, 3);
  EXPECT_EQ(temperature[0][0].min, -5.0f);
}

TEST_F(ElementEdgeCases, NanRotationGivesZeroGroupsThatFold) {
  two_parts(2, {0});
  set_all_points(class_arrays(kHexl).stress, 1, {100, 0, 0, 0, 0, 0});
  // Entry 4 is the middle diagonal term of the rotation at the third point. A NaN there makes the
  // turned tensor unusable, so the whole group is written as zeros, while the next point keeps its
  // 100.
  rotation(kHexl, 1, 2, 4) = std::nan("");
  zek_test::Record rec;
  const MinMaxLists lists = run(3, rec);
  const auto groups = tensor_groups(rec);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(groups[2][k], 0.0f);
  EXPECT_EQ(groups[3][0], 100.0f);
  // The other seven points hold 100, so a minimum of 0 can come from the zeroed group alone.
  EXPECT_EQ(find_entry(lists[0], 0)->min, 0.0f);  // the zero group took part
  EXPECT_EQ(find_entry(lists[0], 0)->max, 100.0f);
}

TEST_F(ElementRecords, ReducedHexqWritesTheFirstEightPoints) {
  layout(1, 10);
  materials({{1}});
  parts({{3, 1}});
  nodes(27);
  solids(kHexq, {1, 1}, {0, 0});
  for (int32_t e = 1; e <= 2; ++e)
    for (int32_t j = 0; j < 27; ++j) {
      // Each value names its element and point: 207 is point 7 of element 2, so a wrong stride
      // shows in the number itself.
      tensor(class_arrays(kHexq).stress, kHexq, e, j, 0) = 100 * e + j;
      history(kHexq, e, j, 6) = 100 * e + j;  // temperature of type 1
    }
  // Flag value 2 selects the reduced output, 8 points per element instead of 27.
  for (int32_t flags : {0, 2}) {
    SCOPED_TRACE(flags);
    const size_t n = flags == 2 ? 8 : 27;
    MinMaxLists lists;
    const zek_test::File f = records(flags, [&](ZekWriter& w) {
      const FrameInfo info = frame_info(kTypeHexq);
      w.setElementDataTensor(info, lists, ElementObject{kTypeHexq}, MaterialObject{}, "Stress",
                             kTensorStress);
      w.setElementDataScalar(info, lists, ElementObject{kTypeHexq}, MaterialObject{}, "Temperature",
                             3);
    });
    ASSERT_EQ(f.records.size(), 2u);
    const auto groups = tensor_groups(f.records[0]);
    const auto values = scalar_values(f.records[1]);
    ASSERT_EQ(groups.size(), 2 * n);
    ASSERT_EQ(values.size(), 2 * n);
    for (size_t j = 0; j < n; ++j) {
      EXPECT_EQ(groups[j][0], 100.0f + j);
      // Elements are packed without gaps: with 8 points the second element starts at position 8,
      // not 27.
      EXPECT_EQ(groups[n + j][0], 200.0f + j);
      EXPECT_EQ(values[n + j], 200.0f + j);
    }
    // Extremes over the written points only.
    EXPECT_EQ(find_entry(lists[0], 0)->max, 200.0f + n - 1);
  }
}

TEST_F(ElementRecords, UserMaterialVariablesOnlyInUserOutput) {
  // Part 1: user material type 11 (u = 1); part 2: type 34; part 3: type 10.
  layout(11, 60);
  layout(34, 20);
  layout(10, 20);
  materials({{11}, {34}, {10}});
  parts({{1, 1}, {2, 2}, {3, 3}});
  nodes(8);
  solids(kHexl, {1, 2, 3}, {0, 0, 0});
  for (int32_t j = 0; j < 8; ++j) {
    // Offsets 0 and 1 of the user type are nonzero, so element 1 would show 10 or 11 if the
    // ordinary contour 1 read its history.
    history(kHexl, 1, j, 1) = 11.0;  // user variable 1 of type 11
    history(kHexl, 1, j, 0) = 10.0;
    history(kHexl, 2, j, 6) = 34.0;  // type 34: attribute 51 at offset 6
    history(kHexl, 2, j, 9) = 0.34;  // type 34: attribute 1 at offset 9
    history(kHexl, 3, j, 0) = 3.0;   // type 10: user variables 0 and 1
    history(kHexl, 3, j, 1) = 4.0;
  }
  struct Case {
    const char* what;
    int32_t attribute;
    bool user;
    std::array<float, 3> values;  // point 0 of elements 1..3
  };
  // The same number means two things. As a contour, 51 is looked up in the layout of the type,
  // which for type 34 is offset 6. As user output it is a variable number: for type 11 it lands on
  // offset 1 and reads 11, while type 10 takes the number as the offset, so 0 reads 3 and 1 reads
  // 4. Elements to which the number does not apply write 0, which keeps the record at 8 values per
  // element.
  const Case cases[] = {
      {"contour 1: user elements write zeros", 1, false, {0.0f, 0.34f, 0.0f}},
      {"contour 51: the type-34 strain rate only", 51, false, {0.0f, 34.0f, 0.0f}},
      {"user output 51: variable 1 of type 11 only", 51, true, {11.0f, 0.0f, 0.0f}},
      {"user output 0: variable 0 of type 10 only", 0, true, {0.0f, 0.0f, 3.0f}},
      {"user output 1: outside the window of type 11", 1, true, {0.0f, 0.0f, 4.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MinMaxLists lists;
    const zek_test::Record rec = one(0, lists, [&](ZekWriter& w, MinMaxLists& l) {
      w.setElementDataScalar(frame_info(kTypeHexl), l, ElementObject{kTypeHexl}, MaterialObject{},
                             "v", c.attribute, c.user);
    });
    const auto v = scalar_values(rec);
    ASSERT_EQ(v.size(), 24u);
    for (int e = 0; e < 3; ++e) EXPECT_EQ(v[8 * e], c.values[e]) << e;
  }
}

TEST_F(ElementRecords, IdentityRecords) {
  layout(1, 10);
  materials({{1}});
  parts({{5, 1}, {6, 1}});
  nodes(12);
  // Part indices 2, 1, 2 must come out as IDs 6, 5, 6, and the fail flags 0, 1, 2 let the erode
  // record show that flag 2 does not count as eroded.
  solids(kHexl, {2, 1, 2}, {0, 1, 2});
  // A split node map: node 3 stands for node 11.
  std::vector<int32_t> map(12, 0);
  // The index counts nodes from 0 and the entry from 1; an entry of 0 leaves the node as it is.
  map[2] = 11;
  const zek_test::File f = records(1, [&](ZekWriter& w) {
    const FrameInfo info = frame_info(kTypeHexl);
    w.setElementID(info);
    w.setElementPartID(info, &db_at(class_arrays(kHexl).pid, 1));
    w.setElementMass(info);
    w.setElementVolume(info);
    // The last argument switches the map: with 0 the third node keeps its ID 103, with 1 it is
    // written as 111.
    w.setElementDataStructure(info, map.data(), &db_at(class_arrays(kHexl).node, 1), 0);
    w.setElementDataStructure(info, map.data(), &db_at(class_arrays(kHexl).node, 1), 1);
    w.setElementErode(info, &db_at(class_arrays(kHexl).fail, 1));
    // An unknown element type does not suppress the record: it is written at its usual length,
    // with a 0 for each of the 3 elements.
    FrameInfo unknown = info;
    unknown.elementType = 42;
    w.setElementID(unknown);
  });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 8u);
  auto ints = [](const zek_test::Record& r, size_t from) {
    std::vector<int32_t> v;
    for (size_t k = from; 4 * k < r.bytes.size(); ++k) v.push_back(r.word(k));
    return v;
  };
  EXPECT_EQ(f.records[0].kind(), 1005);
  EXPECT_EQ(f.records[0].word(2), 2);
  EXPECT_EQ(ints(f.records[0], 3), (std::vector<int32_t>{1001, 1002, 1003}));
  EXPECT_EQ(ints(f.records[1], 3), (std::vector<int32_t>{6, 5, 6}));
  EXPECT_EQ(f.records[2].kind(), 1064);
  EXPECT_EQ(f.records[2].real(3), 2.0f);
  EXPECT_EQ(f.records[2].real(5), 6.0f);
  EXPECT_EQ(f.records[3].kind(), 1065);
  EXPECT_FLOAT_EQ(f.records[3].real(4), 2.0f);
  // Structure: name, then 8 user node IDs per element.
  const zek_test::Record& s = f.records[4];
  EXPECT_EQ(s.kind(), 1009);
  EXPECT_EQ(zek_test::name_field(s.bytes.data() + 12), "Structure");
  // The name field takes bytes 12 to 51, and the 3 * 8 node IDs follow from word 13.
  EXPECT_EQ(s.bytes.size(), 52u + 4 * 24);
  EXPECT_EQ(s.word(13), 101);
  EXPECT_EQ(s.word(15), 103);
  EXPECT_EQ(f.records[5].word(15), 111);  // remapped
  EXPECT_EQ(f.records[6].kind(), 1016);
  EXPECT_EQ(ints(f.records[6], 3), (std::vector<int32_t>{1002}));  // flag exactly 1
  EXPECT_EQ(ints(f.records[7], 3), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(ElementRecords, SameBytesAtOneAndFourThreads) {
  layout(2, 10);
  materials({{2}});
  parts({{1, 1}, {2, 1}, {3, 1}});
  nodes(50);
  std::vector<int32_t> partOf, fail;
  for (int32_t e = 0; e < 400; ++e) {
    // Neighbouring elements fall in different parts, so splitting the elements among threads also
    // splits each part, and its extremes have to be merged.
    partOf.push_back(1 + e % 3);
    fail.push_back(e % 17 == 0 ? 1 : 0);
  }
  solids(kHexl, partOf, fail);
  for (int32_t e = 1; e <= 400; ++e)
    for (int32_t j = 0; j < 8; ++j) {
      for (int k = 0; k < 6; ++k) {
        const double x = std::sin(e * 0.37 + j * 1.3 + k);
        tensor(class_arrays(kHexl).stress, kHexl, e, j, k) = 100 * x;
        tensor(class_arrays(kHexl).strain, kHexl, e, j, k) = 0.01 * x;
        tensor(kDeps[kHexl], kHexl, e, j, k) = 1e-4 * x;
      }
      // Multiplying by -0.0 makes zeros of both signs, since the cosine changes sign. They compare
      // equal but differ in their bytes, and this test compares bytes.
      history(kHexl, e, j, 0) = std::cos(e * 0.11 + j) * ((e % 5 == 0) ? -0.0 : 1.0);
      history(kHexl, e, j, 3) = std::sin(e * 0.7 + j);
    }
  auto all = [&](int threads) {
    omp_set_num_threads(threads);
    MinMaxLists lists;
    const zek_test::File f = records(1, [&](ZekWriter& w) {
      const FrameInfo info = frame_info(kTypeHexl, 4);
      const ElementObject e{kTypeHexl};
      w.setElementDataTensor(info, lists, e, MaterialObject{}, "Stress", kTensorStress);
      w.setElementDataTensor(info, lists, e, MaterialObject{}, "Strain", kTensorStrain);
      w.setElementDataScalarFromTensor(info, lists, e, MaterialObject{}, "s", kTensorStress);
      w.setElementDataScalarFromTensor(info, lists, e, MaterialObject{}, "r", kTensorStrainRate);
      w.setElementDataScalar(info, lists, e, MaterialObject{}, "p", 1);
      w.setElementDataScalar(info, lists, e, MaterialObject{}, "d", 4);
      // The slots are joined, sorted and written as a record, so the extremes take part in the
      // byte comparison too. Without this, a difference in the lists between thread counts would
      // go unnoticed.
      std::vector<MinMax> flat;
      for (const auto& slot : lists) flat.insert(flat.end(), slot.begin(), slot.end());
      ZekWriter::sortMinMax(flat, 4);
      w.setDataMinMax(1, 4, flat);
    });
    return zek_test::read_file((folder_ / "frame.zek").string());
  };
  const zek_test::Bytes one_thread = all(1);
  EXPECT_EQ(all(4), one_thread);
  // 400 elements do not divide evenly by 3, so this run also covers threads with unequal shares of
  // the work.
  EXPECT_EQ(all(3), one_thread);
}

}  // namespace
