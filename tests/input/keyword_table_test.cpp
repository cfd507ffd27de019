#include "keyword_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "messages.h"

namespace {

std::string line160(std::string_view text) {
  std::string line(text);
  line.resize(160, ' ');
  return line;
}

KeywordLookup look_up(std::string_view text) {
  return find_keyword_(line160(text));
}

const KeywordEntry* row_named(std::string_view name) {
  for (const KeywordEntry& e : keyword_table())
    if (e.name == name) return &e;
  return nullptr;
}

struct CommandCase {
  std::string line;
  int32_t keyword_id;
  int32_t sub_id;
  int32_t unit_table_id;
};

struct OtherCase {
  std::string line;
  KeywordAction action;
  int32_t message;
  int32_t command_id;
};

}  // namespace

TEST(KeywordTable, CommandLinesFindTheirKeyword) {
  const std::vector<CommandCase> cases = {
      {"*NODE", 1, 0, 1},
      {"*NODE   any text after column 6", 1, 0, 1},
      {"*ELEMENT_LTET2", 2, 0, 2},  // window ends with the name
      {"*MAT_JC", 9, 2, 1002},
      {"*MAT JC", 9, 2, 1002},  // separator column not examined
      {"*MAT_USER_PYTHON_3", 9, 17, 1017},
      {"*SPRINGBACK", 40, 0, 40},
      {"*SPRINGS", 64, 0, 64},  // SPRING, window 7
      {"*INITIAL_CONTACT_LEGACY", 71, 0, 71},
      {"*INITIAL_CONTACT_X", 116, 0, 116},
      {"*COORDINATE_SYSTEM", 38, 5, 4006},
      {"*COORDINATE_SYSTEM_VECTOR", 38, 0, 4001},
      {"*COORDINATE_SYSTEM_NODE", 38, 1, 4002},
      {"*COMPONENT_REBAR", 117, 0, 117},
      {"*COMPONENT_RHUBARB", 117, 0, 117},
      {"*COMPONENT_BOX", 92, 1, 2001},
      {"*GEOMETRY_PIPE", 54, 3, 3003},
      {"*GEOMETRY_CYLINDER", 54, 3, 3003},
      {"*INITIAL_MATERIAL_DIRECTION", 96, 0, 96},
      {"*INITIAL_MATERIAL_DIRECTION_WRAP", 111, 1, 5001},
      {"*DETONATION_POINT_COORDINATE", 85, 2, 85},
      {"*DETONATION_POINT NODE", 85, 1, 85},
      {"*EOS_JWL", 61, 4, 9004},
      {"*PROP_DAMAGE_JC_REGULARIZE", 78, 16, 6016},
      {"*PROP_DAMAGE_ZEK", 78, 6, 6006},
      {"*MERGE_FAILURE_COHESIVE", 83, 1, 8001},
      {"*PARTICLE_SOIL", 133, 3, 7003},
      {"*PARAMETER_RANGE_BOOL", 137, 0, 137},
      {"*INCLUDE_BINARY", 108, kSubIdInputUnits, 108},
      {"*FUNCTION", 76, kSubIdScope, 76},
      {"*VAA", 175, 1, 175},
      {"*ELEMENT_SOLID", 3, 0, 3},
      {"*ELEMENT_LHEX", 3, 0, 3},
  };
  for (const CommandCase& c : cases) {
    const KeywordLookup found = look_up(c.line);
    ASSERT_EQ(found.action, KeywordAction::kCommand) << c.line;
    ASSERT_NE(found.entry, nullptr);
    EXPECT_EQ(found.entry->keyword_id, c.keyword_id) << c.line;
    EXPECT_EQ(found.entry->sub_id, c.sub_id) << c.line;
    EXPECT_EQ(keyword_unit_table_id(*found.entry), c.unit_table_id) << c.line;
  }
}

TEST(KeywordTable, OtherLinesGiveTheirActions) {
  using A = KeywordAction;
  const std::vector<OtherCase> cases = {
      {"*NODE_LIST", A::kInvalid, kMsgNoText, 0},      // column 6 must be blank
      {"*SET_PART_LIST", A::kInvalid, kMsgNoText, 0},  // column 10 must be blank
      {"*MAT_JC X", A::kInvalid, kMsgNoText, 0},       // member window to column 100
      {"*MAT_USER_PYTHON", A::kInvalid, kMsgNoText, 0},
      {"*MAT", A::kInvalid, kMsgNoText, 0},
      {"*COORDINATE_SYSTEM_XYZ", A::kInvalid, kMsgNoText, 1},
      {"*COMPONENT REBAR", A::kInvalid, kMsgNoText, 0},  // blank in column 11
      {"*DETONATION_POINT", A::kInvalid, kMsgNoText, 0},
      {"*INITIAL_MATERIAL_DIRECTION_X", A::kInvalid, kMsgNoText, 0},
      {"*NO_SUCH_COMMAND", A::kInvalid, kMsgNoText, 0},
      {"1 2 3", A::kInvalid, kMsgNoText, 0},
      {"*PSOIL2", A::kObsolete, kMsgPsoilObsolete, 1},
      {"*PBLAST_AIR", A::kObsolete, kMsgPblastAirObsolete, 1},
      {"*SPH_FLUID", A::kObsolete, kMsgSphFluidObsolete, 1},
      {"*FUNCTION_STATIC", A::kObsolete, kMsgFunctionStaticUnsupported, 0},
      {"*FUNCTION STATIC", A::kObsolete, kMsgFunctionStaticUnsupported, 0},
      {"*KEYWORD", A::kSkip, 0, 0},
      {"*KEYWORDS and more", A::kSkip, 0, 0},
      {"*INCLUDE", A::kSkip, 0, 0},
      {"*END", A::kEnd, 0, 0},
      {"*REPEAT_CYCLE      3         7", A::kRepeatCycle, 0, 0},
      {"~CONVERT_FROM_SI", A::kConvertFrom, 0, 0},
      {"~convert_from_mm/ton/s", A::kConvertFrom, 0, 0},
      {"~END_CONVERT", A::kEndConvert, 0, 0},
      {"~end_convert", A::kEndConvert, 0, 0},
  };
  for (const OtherCase& c : cases) {
    const KeywordLookup found = look_up(c.line);
    EXPECT_EQ(found.action, c.action) << c.line;
    EXPECT_EQ(found.message, c.message) << c.line;
    EXPECT_EQ(found.command_id, c.command_id) << c.line;
    EXPECT_EQ(found.entry, nullptr) << c.line;
  }
}

TEST(KeywordTable, ParameterCommandsGiveTheirScopeKind) {
  const struct {
    std::string line;
    int32_t scope_kind;
  } cases[] = {{"*PARAMETER", 0}, {"*PARAMETER_GLOBAL", 1}, {"*PARAMETER_DEFAULT", 2}};
  for (const auto& c : cases) {
    const KeywordLookup found = look_up(c.line);
    EXPECT_EQ(found.action, KeywordAction::kParameter) << c.line;
    EXPECT_EQ(found.scope_kind, c.scope_kind) << c.line;
  }
  EXPECT_EQ(look_up("*PARAMETER x").action, KeywordAction::kInvalid);
}

// Every accepted name leads to its own row: no row is hidden by another.
TEST(KeywordTable, EveryNameFindsItsOwnRow) {
  for (const KeywordEntry& e : keyword_table()) {
    const KeywordLookup found = look_up("*" + std::string(e.name));
    EXPECT_EQ(found.action, KeywordAction::kCommand) << e.name;
    EXPECT_EQ(found.entry, &e) << e.name;
  }
}

TEST(KeywordTable, KeywordIdsInUse) {
  std::set<int32_t> ids;
  for (const KeywordEntry& e : keyword_table()) ids.insert(e.keyword_id);
  std::set<int32_t> expected;
  for (int32_t id = 1; id <= 216; ++id) expected.insert(id);
  for (int32_t unused : {15, 16, 17, 18, 19, 99, 107, 140}) expected.erase(unused);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(ids.size(), 208u);
}

TEST(KeywordTable, OnlyEightKeywordsAreAllowedInARestartDeck) {
  std::set<std::string_view> allowed;
  for (const KeywordEntry& e : keyword_table())
    if (e.restart) allowed.insert(e.name);
  const std::set<std::string_view> expected = {"SET_PART",      "TIME",        "GPU",
                                               "OUTPUT",        "SPRINGBACK",  "TRANSFORM",
                                               "TRANSFORM_END", "GPU_ADVANCED"};
  EXPECT_EQ(allowed, expected);
}

TEST(KeywordTable, MaterialTypesHaveOneRowEachButFive) {
  std::set<int32_t> types;
  for (const KeywordEntry& e : keyword_table())
    if (e.family == KeywordFamily::kMat) types.insert(e.sub_id);
  std::set<int32_t> expected;
  for (int32_t t = 1; t <= 68; ++t)
    if (t != 5) expected.insert(t);
  EXPECT_EQ(types, expected);
}

TEST(KeywordTable, CardLayoutsAndOptions) {
  const KeywordEntry& motion = *row_named("BC_MOTION");
  const KeywordOptions o = keyword_options(motion);
  EXPECT_EQ(o.title_mode, 2);
  EXPECT_EQ(o.id_line_mode, 1);
  EXPECT_EQ(o.transform_field, 39);
  EXPECT_EQ(keyword_card_count(motion), 7);
  EXPECT_EQ(keyword_field_count(motion), 39);
  std::array<int32_t, kMaxIdClasses> classes;
  EXPECT_EQ(keyword_id_classes(motion, classes), 37);
  EXPECT_EQ(classes[2], -1);
  EXPECT_EQ(classes[6], 5);
  EXPECT_EQ(classes[7], 0);
  EXPECT_EQ(classes[11], 5);
  EXPECT_EQ(classes[36], 5);
  EXPECT_EQ(classes[37], 0);

  const KeywordEntry& mat = *row_named("MAT_ELASTIC");
  const KeywordOptions m = keyword_options(mat);
  EXPECT_EQ(m.sub_id_field, 8);
  EXPECT_EQ(m.conceal_field, 64);
  EXPECT_EQ(m.expression_mode, 1);
  EXPECT_EQ(keyword_card_count(mat), 8);
  EXPECT_EQ(keyword_field_count(mat), 64);
  const KeywordEntry& python = *row_named("MAT_USER_PYTHON_3");
  EXPECT_EQ(keyword_card_count(python), 9);
  EXPECT_EQ(keyword_card_format(python, 1), "(a160)");
  EXPECT_EQ(keyword_options(python).title_mode, 0);
  EXPECT_EQ(keyword_options(python).conceal_field, 65);
  const KeywordEntry& visco = *row_named("MAT_VISCO_PLASTIC");
  EXPECT_EQ(keyword_id_classes(visco, classes), 14);
  EXPECT_EQ(classes[13], 5);

  const KeywordEntry& chex = *row_named("ELEMENT_CHEX");
  EXPECT_EQ(keyword_card_count(chex), 8);
  EXPECT_EQ(keyword_id_classes(chex, classes), 66);
  EXPECT_EQ(classes[0], 2);
  EXPECT_EQ(classes[1], 3);
  EXPECT_EQ(std::count(classes.begin(), classes.begin() + 66, 1), 64);

  const KeywordEntry& component = *row_named("COMPONENT_BOLT");
  EXPECT_EQ(keyword_card_count(component), 11);
  EXPECT_EQ(keyword_field_count(component), 89);
  EXPECT_EQ(keyword_options(component).transform_field, 25);

  const KeywordEntry& part = *row_named("PART");
  EXPECT_EQ(keyword_field_type(part, 1), 'l');
  EXPECT_EQ(keyword_field_type(part, 2), 'i');
  EXPECT_EQ(keyword_field_type(part, 4), 'e');
  EXPECT_EQ(keyword_field_type(part, 12), 'i');
  EXPECT_EQ(keyword_field_type(part, 13), 0);
  EXPECT_EQ(keyword_id_classes(*row_named("TIME"), classes), 0);
}

TEST(KeywordTable, PipeAndCylinderStoreIdenticalData) {
  const KeywordEntry& pipe = *row_named("GEOMETRY_PIPE");
  const KeywordEntry& cylinder = *row_named("GEOMETRY_CYLINDER");
  EXPECT_EQ(pipe.keyword_id, cylinder.keyword_id);
  EXPECT_EQ(pipe.sub_id, cylinder.sub_id);
  EXPECT_EQ(pipe.cards, cylinder.cards);
  EXPECT_EQ(pipe.id_classes, cylinder.id_classes);
  EXPECT_EQ(pipe.options, cylinder.options);
  EXPECT_EQ(keyword_message_name(pipe), keyword_message_name(cylinder));
}

TEST(KeywordTable, CardFormatsAsFixedText) {
  std::array<char, kCardFormatsWidth> formats;
  keyword_card_formats(*row_named("CURVE"), formats);
  const std::string text(formats.data(), formats.size());
  EXPECT_EQ(text.substr(0, 30), line160("(i10,2e10.3,3i10)").substr(0, 30));
  EXPECT_EQ(text.substr(30, 30), line160("(2e20.3)").substr(0, 30));
  EXPECT_EQ(text.substr(60), std::string(270, ' '));
}

TEST(KeywordTable, VariableSubIds) {
  EXPECT_EQ(keyword_sub_id(*row_named("FUNCTION"), 4, 2), 4);
  EXPECT_EQ(keyword_sub_id(*row_named("INCLUDE_BINARY"), 4, 2), 2);
  EXPECT_EQ(keyword_sub_id(*row_named("CFD_HE"), 4, 2), 2);
  EXPECT_EQ(keyword_sub_id(*row_named("NODE"), 4, 2), 0);
}

TEST(KeywordTable, CommandsReportThemselvesByTheirMessageName) {
  const struct {
    std::string_view name;
    std::string_view message;
  } cases[] = {
      {"ELEMENT_LHEX", "ELEMENT_SOLID"},
      {"FRAGMENT_CLEANUP", "PBLAST"},
      {"SPRING", "CONNECTOR_SPRING"},
      {"TRANSFORM", "INCLUDE"},
      {"MAT_JHC_CONCRETE", "MAT_HJC_CONCRETE"},
      {"GEOMETRY_CYLINDER", "GEOMETRY_PIPE"},
      {"NODE", "NODE"},
      {"PATH_PROJECT", ""},
      {"MAT_MCC", ""},
      {"COORDINATE_SYSTEM_POINT", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keyword_message_name(*row_named(c.name)), c.message) << c.name;
  EXPECT_EQ(keyword_message_name_(3), "ELEMENT_SOLID");
  EXPECT_EQ(keyword_message_name_(1025), "MAT_OTHOTROPIC_2");
  EXPECT_EQ(keyword_message_name_(4006), "COORDINATE_SYSTEM");
  EXPECT_EQ(keyword_message_name_(140), "");
}

// The message routines print the same names the table gives its commands.
TEST(KeywordTable, MessageNamesAgreeWithTheMessageCatalogue) {
  // The catalogue has no names for these equation-of-state ids yet.
  const std::set<int32_t> catalogue_lacks = {9001, 9002, 9003, 9004, 9005};
  std::set<int32_t> seen;
  for (const KeywordEntry& e : keyword_table()) {
    const int32_t id = keyword_unit_table_id(e);
    if (!seen.insert(id).second || catalogue_lacks.count(id) != 0) continue;
    EXPECT_EQ(keyword_message_name_(id), keyword_name_(id)) << "unit-table id " << id;
  }
}
