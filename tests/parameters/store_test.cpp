// The parameter store: definitions from the entry lines of the parameter
// commands (kinds, scopes, defaults, element indices, units, descriptions,
// text values), definitions by code and the readers of single values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "parameter_test_support.h"

namespace {

using Store = ParameterTest;
using StoreDeathTest = ParameterTest;

TEST_F(Store, RedefinitionInTheSameScopeKeepsOneEntry) {
  read_deck_text("*PARAMETER\nx = 2.5\n*PARAMETER\nx = 3\n*END\n");
  ASSERT_EQ(parameter_count(), 2);
  const StoredParameter x = parameter(2);
  EXPECT_EQ(x.name, "x");
  EXPECT_EQ(x.values, std::vector<double>{3.0});
  EXPECT_EQ(x.scope, 1);
  EXPECT_EQ(x.file, 1);
  EXPECT_EQ(x.line, 4);
}

TEST_F(Store, GlobalAndPlainEntriesLiveSideBySide) {
  read_deck_text("*PARAMETER_GLOBAL\nx = 1\n*PARAMETER\nx = 2\ny = %x * 10\n*END\n");
  ASSERT_NE(find("x", 0), 0);
  ASSERT_NE(find("x", 1), 0);
  EXPECT_EQ(parameter(find("x", 0)).values[0], 1.0);
  EXPECT_EQ(parameter(find("x", 1)).values[0], 2.0);
  // Names resolve from the current scope outwards.
  EXPECT_EQ(parameter(find("y")).values[0], 20.0);
}

TEST_F(Store, DefaultInTheSameScopeKeepsTheValueAndTakesItsLine) {
  read_deck_text("*PARAMETER\nx = 2\n*PARAMETER_DEFAULT\nx = 5\n*END\n");
  ASSERT_EQ(parameter_count(), 2);
  EXPECT_EQ(parameter(2).values[0], 2.0);
  EXPECT_EQ(parameter(2).line, 4);
}

TEST_F(Store, DefaultInsideAScopeTakesTheEnclosingValue) {
  read_deck_text(
      "*PARAMETER\nx = 2\n~begin_scope\n*PARAMETER_DEFAULT\nx = 5\n~end_scope\n"
      "~begin_scope\n*PARAMETER_DEFAULT\nz = 7\n~end_scope\n*END\n");
  const int32_t inner = find("x", 2);
  ASSERT_NE(inner, 0);
  EXPECT_EQ(parameter(inner).values[0], 2.0);
  EXPECT_EQ(parameter(inner).line, 5);
  EXPECT_EQ(parameter(find("x", 1)).values[0], 2.0);
  // Nothing to take over: the default's own value.
  EXPECT_EQ(parameter(find("z", 3)).values[0], 7.0);
}

TEST_F(Store, SeedAlwaysUpdatesTheFirstEntry) {
  read_deck_text("*PARAMETER\nseed = 7\n~begin_scope\n*PARAMETER\nseed = 8\n~end_scope\n*END\n");
  EXPECT_EQ(parameter_count(), 1);
  EXPECT_EQ(parameter(1).values[0], 8.0);
  EXPECT_EQ(parameter(1).scope, 0);
}

TEST_F(Store, ElementDefinitionsGrowTheSize) {
  read_deck_text("*PARAMETER\nv(3) = 4\nw = (1, 2, 3; 4, 5, 6)\nw(2) = -1\n*END\n");
  const StoredParameter v = parameter(find("v"));
  EXPECT_EQ(v.values, (std::vector<double>{0.0, 0.0, 4.0}));
  EXPECT_EQ(v.size, 3);
  EXPECT_EQ(v.rows, 0);
  const StoredParameter w = parameter(find("w"));
  EXPECT_EQ(w.values, (std::vector<double>{1, -1, 3, 4, 5, 6}));
  EXPECT_EQ(w.size, 6);
  EXPECT_EQ(w.rows, 2);
}

TEST_F(Store, DescriptionsAndTextValues) {
  read_deck_text(
      "*PARAMETER\n"
      "a = 1.0 \"first value\"\n"
      "t = \"a longer text\"\n"
      "t = \"short\"\n"
      "# a comment line inside the block\n"
      "b = 2\n"
      "\n"
      "*END\n");
  const StoredParameter a = parameter(find("a"));
  EXPECT_EQ(a.values[0], 1.0);
  EXPECT_EQ(a.description, "first value");
  EXPECT_EQ(a.type, 0);
  const StoredParameter t = parameter(find("t"));
  EXPECT_EQ(t.type, kParameterTypeText);
  EXPECT_EQ(t.size, 1);
  std::string text;
  for (int k = 1; k <= kParameterValueSlots; ++k) {
    const double c = db_at(slot::ip_parm_value, 20LL * (find("t") - 1) + k);
    if (c == 0.0) break;
    text.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(text, "short");  // nothing of the longer text remains
  EXPECT_EQ(parameter(find("b")).values[0], 2.0);
  EXPECT_EQ(ig(kInputErrorFlag), 0);
}

TEST_F(Store, UnitsOfAnEntryInAConversionBlock) {
  read_deck_text(
      "*UNIT_SYSTEM\nSI\n"
      "~CONVERT_FROM_MMTONS\n"
      "*PARAMETER\n"
      "L = 10 \"length of the bar\", length\n"
      "~END_CONVERT\n"
      "*PARAMETER\n"
      "M = 3 \"mass, no block\", mass\n"
      "*END\n");
  const StoredParameter l = parameter(find("L"));
  EXPECT_EQ(l.values[0], 10.0);  // kept as written
  EXPECT_EQ(l.description, "length of the bar");
  EXPECT_EQ(l.quantity, 2);
  EXPECT_EQ(l.unit_system, 2);
  EXPECT_NEAR(l.factor, 0.001, 1e-15);
  const StoredParameter m = parameter(find("M"));
  EXPECT_EQ(m.quantity, 1);
  EXPECT_EQ(m.unit_system, 0);
  EXPECT_EQ(m.factor, 1.0);
}

TEST_F(Store, CurveCallsAndEmptyValuesAreInputErrors) {
  struct Case {
    const char* entry;
    int32_t errors;
  };
  for (const Case& c : {Case{"p = 3", 0}, Case{"p = crv(1, 0)", 1}, Case{"p = ", 1}}) {
    ig(kInputErrorFlag) = 0;
    ig(kParameterCount) = 1;
    read_deck_text(std::string("*PARAMETER\n") + c.entry + "\n*END\n");
    EXPECT_EQ(ig(kInputErrorFlag), c.errors) << c.entry;
  }
}

TEST_F(Store, ParametersMergedEarlyServeConditions) {
  read_deck_text(
      "*PARAMETER\nn = 2\n~if %n > 1\n*PARAMETER\nbig = 1\n~else\n*PARAMETER\nbig = 0\n~end_if\n"
      "*END\n");
  EXPECT_EQ(parameter(find("big")).values[0], 1.0);
}

TEST_F(Store, TheStoreGrowsBeyondItsFirstSize) {
  std::string deck = "*PARAMETER\n";
  for (int k = 1; k <= 3 * kTestCapacity; ++k)
    deck += "p" + std::to_string(k) + " = " + std::to_string(k) + "\n";
  read_deck_text(deck + "*END\n");
  ASSERT_EQ(parameter_count(), 3 * kTestCapacity + 1);
  for (int k = 1; k <= 3 * kTestCapacity; ++k) EXPECT_EQ(parameter(k + 1).values[0], k) << k;
  EXPECT_EQ(parameter(1).name, "seed");
}

// After the model build the store keeps room for the parameters defined:
// names, values and descriptions stay, a later definition grows it again.
TEST_F(Store, RoomIsReleasedAfterTheBuildAndRegrows) {
  std::string deck = "*PARAMETER\n";
  constexpr int kCount = 200;
  for (int k = 1; k <= kCount; ++k)
    deck += "q" + std::to_string(k) + " = " + std::to_string(2 * k) + "\n";
  read_deck_text(deck + "*END\n");
  ASSERT_EQ(parameter_count(), kCount + 1);
  const int64_t n = kCount + 1;
  ASSERT_GT(db_capacity(kPoolR, slot::ip_parm_value), kParameterValueSlots * n);
  release_parameter_room_();
  EXPECT_EQ(db_capacity(kPoolI, slot::ip_parm_name), kParameterNameWidth * n);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_parm_value), kParameterValueSlots * n);
  EXPECT_EQ(db_capacity(kPoolI, slot::ip_parm_scope), 2 * n);
  // Descriptions never grow: at most one per parameter.
  EXPECT_LE(db_capacity(kPoolC, slot::ip_parm_cname), kParameterDescriptionWidth * n);
  for (int k : {1, 77, kCount}) {
    int32_t number = 0, size = 0, whole = 0;
    get_parameter_info_2_("q" + std::to_string(k), number, size, whole);
    EXPECT_EQ(number, k + 1);
    EXPECT_EQ(parameter(number).values[0], 2 * k);
  }
  EXPECT_EQ(parameter(1).name, "seed");
  const int32_t later = define_variable2_b_("later", 7.0);
  EXPECT_EQ(later, kCount + 2);
  EXPECT_EQ(parameter(later).values[0], 7.0);
  EXPECT_EQ(parameter(kCount + 1).values[0], 2 * kCount);
}

// Lookups by name follow the store when it is read anew (the count set back
// and other names appended) and when the database is new, and find the
// first of several entries of one name with the scope asked for.
TEST_F(Store, NameLookupsFollowTheStore) {
  auto codes = [](const std::string& name) {
    std::array<int32_t, kParameterNameWidth> c{};
    for (size_t k = 0; k < name.size(); ++k) c[k] = static_cast<unsigned char>(name[k]);
    return c;
  };
  read_deck_text("*PARAMETER\nalpha = 1\nbeta = 2\n*END\n");
  const int32_t alpha = find("alpha");
  ASSERT_NE(alpha, 0);
  EXPECT_EQ(find_parameter_(codes("alpha"), -1), alpha);
  EXPECT_EQ(find_parameter_(codes("beta"), 0), 0);  // beta is of scope 1
  EXPECT_EQ(find_parameter_(codes("beta"), 1), find("beta"));
  EXPECT_EQ(find_parameter_(codes("gamma"), -1), 0);

  // The store read anew: the same entries now hold other names.
  ig(kParameterCount) = 1;
  define_variable2_b_("gamma", 3.0);
  define_variable2_b_("delta", 4.0);
  define_variable2_b_("alpha2", 5.0);
  EXPECT_EQ(find_parameter_(codes("alpha"), -1), 0);
  EXPECT_EQ(find_parameter_(codes("beta"), -1), 0);
  EXPECT_EQ(find_parameter_(codes("gamma"), -1), 2);
  EXPECT_EQ(find_parameter_(codes("alpha2"), -1), 4);

  // Two entries of one name in different scopes.
  const int32_t again = define_variable2_b_("gamma", 6.0);
  EXPECT_EQ(again, 2);
  std::vector<int32_t> named;
  parameters_named_(codes("gamma"), named);
  EXPECT_EQ(named, std::vector<int32_t>{2});

  double value = 0.0;
  get_variable_value_("%alpha2", 1, value, kUndefinedGivesZero);
  EXPECT_EQ(value, 5.0);
}

TEST_F(Store, ManyParametersAreAllFoundByName) {
  std::string deck = "*PARAMETER\n";
  constexpr int kCount = 3000;
  for (int k = 1; k <= kCount; ++k) {
    deck += "p" + std::to_string(k) + " = " +
            (k == 1 ? std::string("1") : "%p" + std::to_string(k - 1) + " + 1") + "\n";
  }
  read_deck_text(deck + "*END\n");
  ASSERT_EQ(parameter_count(), kCount + 1);
  for (int k : {1, 2, 1000, kCount}) {
    int32_t number = 0, size = 0, whole = 0;
    get_parameter_info_2_("p" + std::to_string(k), number, size, whole);
    EXPECT_EQ(number, k + 1);
    EXPECT_EQ(parameter(number).values[0], k);
  }
}

TEST_F(StoreDeathTest, EntryLinesWithoutANameStop) {
  for (const char* entry : {"= 3", "x", "abc(123) = 1", "abc(0) = 1"}) {
    write_file("deck.k", std::string("*PARAMETER\n") + entry + "\n*END\n");
    EXPECT_STOP_SAYING(read_deck({"deck.k"}),
                       "Error in command \\*PARAMETER at line 2 in file [^\n]*deck\\.k");
  }
}

// ---- Definitions by code and single values --------------------------------------------

TEST_F(Store, DefinitionByCodeSetsTheFirstValueOnly) {
  const int32_t i = define_variable2_b_("%%  rho", 7.5);
  ASSERT_EQ(i, 2);
  EXPECT_EQ(parameter(i).name, "rho");
  db_at(slot::ip_parm_size, i) = 1;
  EXPECT_EQ(define_variable2_b_("rho", 8.0), i);
  EXPECT_EQ(parameter_count(), 2);
  EXPECT_EQ(parameter(i).values[0], 8.0);
  EXPECT_EQ(parameter(i).size, 1);
  EXPECT_EQ(parameter(i).used, 0);
  EXPECT_EQ(define_variable2_b_("%% ", 1.0), 0);
}

TEST_F(Store, ValuesAreScaledUnlessTheFactorIsZero) {
  const int32_t i = define_variable2_b_("q", 2.5);
  double v = -1.0;
  get_parameter_value_2_(i, 1, v);
  EXPECT_EQ(v, 2.5);  // factor 0: unscaled
  db_at(slot::ip_parm_unit_sf, i) = 1000.0;
  get_parameter_value_(i, 1, v);
  EXPECT_EQ(v, 2500.0);
  db_at(slot::ip_parm_type, i) = kParameterTypeText;
  v = -1.0;
  get_parameter_value_2_(i, 1, v);
  EXPECT_EQ(v, -1.0);  // a text has no value
}

TEST_F(Store, ParameterInfoFindsNamesAndWholeValues) {
  struct Case {
    std::vector<double> values;
    double factor;
    int32_t whole;
  };
  const Case cases[] = {{{3.0, 4.0}, 1.0, 1}, {{3.5}, 1.0, 0}, {{12000.0}, 1.0, 0},
                        {{2.5}, 0.0, 0},      {{2.0}, 0.0, 1}, {{0.5}, 4.0, 1},
                        {{-20000.0}, 1.0, 1}, {{}, 1.0, 1}};
  for (const Case& c : cases) {
    ig(kParameterCount) = 1;
    const int32_t i = define_variable2_b_("w", 0.0);
    db_at(slot::ip_parm_size, i) = static_cast<int32_t>(c.values.size());
    db_at(slot::ip_parm_unit_sf, i) = c.factor;
    for (size_t k = 0; k < c.values.size(); ++k)
      db_at(slot::ip_parm_value, 20LL * (i - 1) + k + 1) = c.values[k];
    int32_t number = -1, size = -1, whole = -1;
    get_parameter_info_("w and more", 1, number, size, whole);
    EXPECT_EQ(number, i);
    EXPECT_EQ(size, static_cast<int32_t>(c.values.size()));
    EXPECT_EQ(whole, c.whole) << (c.values.empty() ? 0.0 : c.values[0]);
  }
  int32_t number = -1, size = -1, whole = -1;
  get_parameter_info_("none", 4, number, size, whole);
  EXPECT_EQ(number, -1);
}

TEST_F(Store, DesignVariablesAreGlobalWithTheirPosition) {
  define_optimization_variable_(line160("  thick, 1.0, 5.0"), 1, 12);
  const StoredParameter d = parameter(2);
  EXPECT_EQ(d.name, "thick");
  EXPECT_EQ(d.size, 1);
  EXPECT_EQ(d.rows, 1);
  EXPECT_EQ(d.values[0], 0.0);
  EXPECT_EQ(d.scope, 0);
  EXPECT_EQ(d.line, 12);
}

// ---- Values by name ---------------------------------------------------------------------

TEST_F(Store, ValueByNameWalksTheScopes) {
  read_deck_text("*PARAMETER\nabc = 4\n~begin_scope\n*PARAMETER\ninner = 6\n*END\n");
  double v = 0.0;
  scope_data_.current = 2;
  get_variable_value_("%abc+1", 1, v, kUndefinedInExpression);
  EXPECT_EQ(v, 4.0);
  get_variable_value_("%inner", 1, v, kUndefinedInExpression);
  EXPECT_EQ(v, 6.0);
  EXPECT_EQ(parameter(find("inner")).used, 1);
  // From the whole deck's scope the inner one is not visible.
  scope_data_.current = 1;
  v = -1.0;
  get_variable_value_("%inner", 1, v, kUndefinedGivesZero);
  EXPECT_EQ(v, 0.0);
}

TEST_F(Store, ExpressionsSeeEnclosingScopesPastSiblingScopes) {
  read_deck_text(
      "*PARAMETER_GLOBAL\ng = 1\n*PARAMETER\nx = 2\n"
      "~begin_scope\n~end_scope\n"
      "*PARAMETER\nfrom_top = %g + 10\n"
      "~begin_scope\n*PARAMETER\nfrom_inner = %x + %g\n~end_scope\n*END\n");
  EXPECT_EQ(parameter(find("from_top")).values[0], 11.0);
  EXPECT_EQ(parameter(find("from_inner")).values[0], 3.0);
  double v = 0.0;
  scope_data_.current = 3;
  get_variable_value_("%x", 1, v, kUndefinedParameter);
  EXPECT_EQ(v, 2.0);
}

TEST_F(StoreDeathTest, ValueByNameStopsOnMissingOrOverlongNames) {
  double v = 0.0;
  EXPECT_STOP_SAYING(get_variable_value_("%nope*2", 1, v, kUndefinedInExpression),
                     "Error: Undefined parameter in expression\n       Expression %nope\\*2\n"
                     "       Parameter  %nope");
  EXPECT_STOP_SAYING(get_variable_value_("%nope", 1, v, kUndefinedParameter),
                     "Error: Undefined parameter\n       Parameter  %nope");
  const std::string text = "%" + std::string(41, 'p');
  EXPECT_STOP_SAYING(get_variable_value_(text, 1, v, kUndefinedGivesZero),
                     "Error: Invalid parameter in expression");
}

}  // namespace
