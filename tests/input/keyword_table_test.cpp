#include "keyword_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "keyword_ids.h"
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
      {"FRAGMENT_CLEANUP", "FRAGMENT_CLEANUP"},
      {"PBLAST_DETONATION", "PBLAST_DETONATION"},
      {"INITIAL_CONTACT_LEGACY", "INITIAL_CONTACT_LEGACY"},
      {"SPRING", "CONNECTOR_SPRING"},
      {"TRANSFORM", "INCLUDE"},
      {"MAT_JHC_CONCRETE", "MAT_HJC_CONCRETE"},
      {"GEOMETRY_CYLINDER", "GEOMETRY_PIPE"},
      {"NODE", "NODE"},
      {"PATH_PROJECT", ""},
      {"MAT_MCC", ""},
      // Named, so that its invalid directions name the command like the
      // other coordinate systems.
      {"COORDINATE_SYSTEM_POINT", "COORDINATE_SYSTEM_POINT"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keyword_message_name(*row_named(c.name)), c.message) << c.name;
  EXPECT_EQ(keyword_message_name_(3), "ELEMENT_SOLID");
  EXPECT_EQ(keyword_message_name_(1025), "MAT_OTHOTROPIC_2");
  EXPECT_EQ(keyword_message_name_(4006), "COORDINATE_SYSTEM");
  EXPECT_EQ(keyword_message_name_(4004), "COORDINATE_SYSTEM_POINT");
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

// Every named keyword id equals the id of its row in the keyword table.
TEST(KeywordIds, NamedConstantsMatchTheTable) {
  struct Named {
    std::string_view name;
    int32_t id;
  };
  constexpr Named kNamed[] = {
      {"NODE", kKeywordNode},
      {"ELEMENT_LTET", kKeywordElementLtet},
      {"ELEMENT_LHEX", kKeywordElementLhex},
      {"ELEMENT_SOLID", kKeywordElementSolid},
      {"ELEMENT_QTET", kKeywordElementQtet},
      {"ELEMENT_QHEX", kKeywordElementQhex},
      {"ELEMENT_CTET", kKeywordElementCtet},
      {"ELEMENT_CHEX", kKeywordElementChex},
      {"CHANGE_P-ORDER", kKeywordChangePOrder},
      {"PART", kKeywordPart},
      {"SET_PART", kKeywordSetPart},
      {"SET_NODE", kKeywordSetNode},
      {"SET_FACE", kKeywordSetFace},
      {"SET_ELEMENT", kKeywordSetElement},
      {"BC_MOTION", kKeywordBcMotion},
      {"TIME", kKeywordTime},
      {"INITIAL_DISPLACEMENT", kKeywordInitialDisplacement},
      {"CURVE", kKeywordCurve},
      {"INITIAL_VELOCITY", kKeywordInitialVelocity},
      {"RELOCATE_NODE", kKeywordRelocateNode},
      {"ELEMENT_SHELL", kKeywordElementShell},
      {"LOAD_PRESSURE", kKeywordLoadPressure},
      {"OUTPUT_ELEMENT", kKeywordOutputElement},
      {"OUTPUT_NODE", kKeywordOutputNode},
      {"GPU", kKeywordGpu},
      {"SMOOTH_MESH", kKeywordSmoothMesh},
      {"LOAD_FORCE", kKeywordLoadForce},
      {"LOAD_THERMAL_SURFACE", kKeywordLoadThermalSurface},
      {"ELEMENT_LPRISM", kKeywordElementLprism},
      {"MERGE", kKeywordMerge},
      {"OUTPUT", kKeywordOutput},
      {"SMS", kKeywordSms},
      {"COORDINATE_SYSTEM", kKeywordCoordinateSystem},
      {"SCALE_MASS", kKeywordScaleMass},
      {"SPRINGBACK", kKeywordSpringback},
      {"TRIM", kKeywordTrim},
      {"DEBUG", kKeywordDebug},
      {"SMP", kKeywordSmp},
      {"RIGID_BODY_DAMPING", kKeywordRigidBodyDamping},
      {"FORMING", kKeywordForming},
      {"OUTPUT_FORMING", kKeywordOutputForming},
      {"ACTIVATE_ELEMENT", kKeywordActivateElement},
      {"SPH", kKeywordSph},
      {"FRAGMENT_CLEANUP", kKeywordFragmentCleanup},
      {"RIGID_BODY_JOINT", kKeywordRigidBodyJoint},
      {"ELEMENT_CPRISM", kKeywordElementCprism},
      {"WRAP_UP", kKeywordWrapUp},
      {"LOAD_GRAVITY", kKeywordLoadGravity},
      {"ELEMENT_QPRISM", kKeywordElementQprism},
      {"CONNECTOR_SPR", kKeywordConnectorSpr},
      {"BC_SYMMETRY", kKeywordBcSymmetry},
      {"SYMMETRY", kKeywordSymmetry},
      {"PBLAST_DETONATION", kKeywordPblastDetonation},
      {"CONTACT_PARTICLE", kKeywordContactParticle},
      {"LOAD_THERMAL_BODY", kKeywordLoadThermalBody},
      {"INITIAL_STATE", kKeywordInitialState},
      {"PATH", kKeywordPath},
      {"PATH_PROJECT", kKeywordPathProject},
      {"SPRING", kKeywordSpring},
      {"CONNECTOR_SPRING", kKeywordConnectorSpring},
      {"LOAD_DAMPING", kKeywordLoadDamping},
      {"SMS_CLUSTER", kKeywordSmsCluster},
      {"RIGID_BODY_INERTIA", kKeywordRigidBodyInertia},
      {"OUTPUT_STATE", kKeywordOutputState},
      {"LOAD_CENTRIFUGAL", kKeywordLoadCentrifugal},
      {"CONNECTOR_RIGID", kKeywordConnectorRigid},
      {"INITIAL_CONTACT_LEGACY", kKeywordInitialContactLegacy},
      {"WELD", kKeywordWeld},
      {"RIGID_BODY_MERGE", kKeywordRigidBodyMerge},
      {"TRANSFORM", kKeywordTransform},
      {"INITIAL_STATE_WELDSIM", kKeywordInitialStateWeldsim},
      {"FUNCTION", kKeywordFunction},
      {"INITIAL_STRESS_WELDSIM", kKeywordInitialStressWeldsim},
      {"INITIAL_STRESS_NODE", kKeywordInitialStressNode},
      {"BC_TEMPERATURE", kKeywordBcTemperature},
      {"PROP_THERMAL", kKeywordPropThermal},
      {"INITIAL_TEMPERATURE", kKeywordInitialTemperature},
      {"UNIT_SYSTEM", kKeywordUnitSystem},
      {"PRESTRESS_BOLT", kKeywordPrestressBolt},
      {"INITIAL_DAMAGE_RANDOM", kKeywordInitialDamageRandom},
      {"SPH_SENSOR_PRESSURE", kKeywordSphSensorPressure},
      {"SPH_SENSOR_WATER_LEVEL", kKeywordSphSensorWaterLevel},
      {"INITIAL_STATE_HAZ", kKeywordInitialStateHaz},
      {"REFINE", kKeywordRefine},
      {"SET_GEOMETRY", kKeywordSetGeometry},
      {"COMPONENT_REBAR", kKeywordComponentRebar},
      {"COMPONENT_RHUBARB", kKeywordComponentRhubarb},
      {"MERGE_DUPLICATED_NODES", kKeywordMergeDuplicatedNodes},
      {"ANALYSIS_EXPLICIT", kKeywordAnalysisExplicit},
      {"ANALYSIS_TYPE", kKeywordAnalysisType},
      {"SPH_EMITTER", kKeywordSphEmitter},
      {"INITIAL_STATE_TEXTURE", kKeywordInitialStateTexture},
      {"INITIAL_MATERIAL_DIRECTION", kKeywordInitialMaterialDirection},
      {"LOAD_SHEAR", kKeywordLoadShear},
      {"INITIAL_YIELD_STRESS_RANDOM", kKeywordInitialYieldStressRandom},
      {"OUTPUT_SENSOR", kKeywordOutputSensor},
      {"GPU_DEVICE", kKeywordGpuDevice},
      {"INITIAL_DAMAGE_SURFACE_RANDOM", kKeywordInitialDamageSurfaceRandom},
      {"GPU_PRIORITY", kKeywordGpuPriority},
      {"INITIAL_THICKNESS", kKeywordInitialThickness},
      {"INITIAL_STRESS_FUNCTION", kKeywordInitialStressFunction},
      {"TRANSFORM_MESH_CYLINDRICAL", kKeywordTransformMeshCylindrical},
      {"INCLUDE_BINARY", kKeywordIncludeBinary},
      {"TRANSFORM_MESH_CARTESIAN", kKeywordTransformMeshCartesian},
      {"CONTACT", kKeywordContact},
      {"CONTACT_SUPER", kKeywordContactSuper},
      {"SPH_WATER_ENTRY_LAB", kKeywordSphWaterEntryLab},
      {"ADD_MASS", kKeywordAddMass},
      {"INITIAL_DAMAGE_FUNCTION", kKeywordInitialDamageFunction},
      {"BETA", kKeywordBeta},
      {"INITIAL_CONTACT", kKeywordInitialContact},
      {"ELEMENT_REBAR", kKeywordElementRebar},
      {"ELEMENT_RHUBARB", kKeywordElementRhubarb},
      {"SPEED", kKeywordSpeed},
      {"POWDER_BURN_IGNITE", kKeywordPowderBurnIgnite},
      {"CONTACT_REBAR", kKeywordContactRebar},
      {"SPH_SENSOR_FLOW", kKeywordSphSensorFlow},
      {"SPH_SENSOR_STATE", kKeywordSphSensorState},
      {"INITIAL_STATE_PBLAST", kKeywordInitialStatePblast},
      {"REFINE_INTERFACE", kKeywordRefineInterface},
      {"MERGE_NODE_TO_FACE", kKeywordMergeNodeToFace},
      {"PERODE", kKeywordPerode},
      {"EXPORT_PRESSURE", kKeywordExportPressure},
      {"REGULARIZE", kKeywordRegularize},
      {"VELOCITY_CAP", kKeywordVelocityCap},
      {"SMS_LINEAR", kKeywordSmsLinear},
      {"PARTICLE_DOMAIN", kKeywordParticleDomain},
      {"PARTICLE_DETONATION", kKeywordParticleDetonation},
      {"PARAMETER_RANGE_CONTINUOUS", kKeywordParameterRangeContinuous},
      {"PARAMETER_RANGE_DISCRETE", kKeywordParameterRangeDiscrete},
      {"PARAMETER_RANGE_BOOL", kKeywordParameterRangeBool},
      {"QURN", kKeywordQurn},
      {"PRESTRESS_BLIND_HOLE_BOLT", kKeywordPrestressBlindHoleBolt},
      {"OUTPUT_USER", kKeywordOutputUser},
      {"TRANSFORM_END", kKeywordTransformEnd},
      {"RIGID_BODY_ADD_NODES", kKeywordRigidBodyAddNodes},
      {"CONNECTOR_GLUE_LINE", kKeywordConnectorGlueLine},
      {"TABLE", kKeywordTable},
      {"CONNECTOR_SPOT_WELD", kKeywordConnectorSpotWeld},
      {"CONNECTOR_GLUE_SURFACE", kKeywordConnectorGlueSurface},
      {"LOAD_AIR_BLAST", kKeywordLoadAirBlast},
      {"MAP", kKeywordMap},
      {"GPU_ADVANCED", kKeywordGpuAdvanced},
      {"REMAP", kKeywordRemap},
      {"INITIAL_FLAW_SURFACE_RANDOM", kKeywordInitialFlawSurfaceRandom},
      {"REDISTRIBUTE_MESH_CARTESIAN", kKeywordRedistributeMeshCartesian},
      {"PARTICLE_CONTACT", kKeywordParticleContact},
      {"BRENIK", kKeywordBrenik},
      {"SPECIMEN", kKeywordSpecimen},
      {"SPH_DOMAIN", kKeywordSphDomain},
      {"ORSA_VELK", kKeywordOrsaVelk},
      {"OUTPUT_SECTION", kKeywordOutputSection},
      {"OUTPUT_USER_COLLECTION", kKeywordOutputUserCollection},
      {"SCRIPT_PYTHON", kKeywordScriptPython},
      {"OUTPUT_J_INTEGRAL", kKeywordOutputJIntegral},
      {"OUTPUT_SENSOR_THICKNESS", kKeywordOutputSensorThickness},
      {"RIGID_BODY_UPDATE", kKeywordRigidBodyUpdate},
      {"SUBDIVIDE_PART_THICKNESS", kKeywordSubdividePartThickness},
      {"SMS_ROLLING", kKeywordSmsRolling},
      {"OUTPUT_SENSOR_PART", kKeywordOutputSensorPart},
      {"TRIM_HOLE", kKeywordTrimHole},
      {"PARTICLE_DOMAIN_CLEANUP", kKeywordParticleDomainCleanup},
      {"CLEANUP_PARTICLE_SPH", kKeywordCleanupParticleSph},
      {"OUTPUT_SENSOR_EXTENDED", kKeywordOutputSensorExtended},
      {"CONNECTOR_DAMPER", kKeywordConnectorDamper},
      {"INITIAL_STATE_REBAR", kKeywordInitialStateRebar},
      {"INITIAL_STATE_RHUBARB", kKeywordInitialStateRhubarb},
      {"LOAD_FORCE_INTERACT", kKeywordLoadForceInteract},
      {"CLEANUP_ELEMENT", kKeywordCleanupElement},
      {"SPH_SENSOR_SHAPED_CHARGE", kKeywordSphSensorShapedCharge},
      {"PARTICLE_PRESCRIBE_STATE", kKeywordParticlePrescribeState},
      {"VULNERABLE_AREA_ASSESSMENT", kKeywordVulnerableAreaAssessment},
      {"VAA", kKeywordVaa},
      {"INITIAL_PLASTIC_STRAIN_FUNCTION", kKeywordInitialPlasticStrainFunction},
      {"TRIM_SLAB", kKeywordTrimSlab},
      {"OPTIMIZATION_GA", kKeywordOptimizationGa},
      {"BC_TELEPORT", kKeywordBcTeleport},
      {"PARTICLE_SPH_JET", kKeywordParticleSphJet},
      {"PROP_SPOT_WELD", kKeywordPropSpotWeld},
      {"CONNECTOR_SPOT_WELD_NODE", kKeywordConnectorSpotWeldNode},
      {"OUTPUT_ERROR", kKeywordOutputError},
      {"OUTPUT_WITNESS_PLATE", kKeywordOutputWitnessPlate},
      {"CONTACT_ACCURACY", kKeywordContactAccuracy},
      {"OUTPUT_CONTACT_FORCE", kKeywordOutputContactForce},
      {"PETRIFY", kKeywordPetrify},
      {"COUPLING_APOLLO", kKeywordCouplingApollo},
      {"LOAD_THERMAL_RADIATION", kKeywordLoadThermalRadiation},
      {"LOAD_UNDEX", kKeywordLoadUndex},
      {"COUPLING_REBAR", kKeywordCouplingRebar},
      {"COUPLING_RHUBARB", kKeywordCouplingRhubarb},
      {"DEFINE_ELEMENT_SET", kKeywordDefineElementSet},
      {"CHANGE_PART_ID", kKeywordChangePartId},
      {"FREQUENCY_CUTOFF", kKeywordFrequencyCutoff},
      {"PARTICLE_SPH_JET_LSC", kKeywordParticleSphJetLsc},
      {"EROSION_CRITERION", kKeywordErosionCriterion},
      {"RANDOM_NUMBER_GENERATOR_SEED", kKeywordRandomNumberGeneratorSeed},
      {"FUNCTION_DISCRETIZE", kKeywordFunctionDiscretize},
      {"CFD_DOMAIN", kKeywordCfdDomain},
      {"CFD_GAS", kKeywordCfdGas},
      {"CFD_HE", kKeywordCfdHe},
      {"CFD_DETONATION", kKeywordCfdDetonation},
      {"CFD_MAP", kKeywordCfdMap},
      {"BC_PERIODIC", kKeywordBcPeriodic},
      {"CFD_STATE", kKeywordCfdState},
      {"CFD_SOURCE", kKeywordCfdSource},
      {"OUTPUT_DAMAGE_MAP", kKeywordOutputDamageMap},
      {"INITIAL_DAMAGE_MAP", kKeywordInitialDamageMap},
      {"SCRIPT_PYTHON_CODE", kKeywordScriptPythonCode},
      {"OUTPUT_DEBUG", kKeywordOutputDebug},
      {"BOLT_FAILURE", kKeywordBoltFailure},
      {"COLLAPSE_PART_THICKNESS", kKeywordCollapsePartThickness},
      {"SMOOTH_PRESSURE", kKeywordSmoothPressure},
      {"CFD_REACTIVE_PARTICLE", kKeywordCfdReactiveParticle},
      {"CFD_WIND_TUNNEL", kKeywordCfdWindTunnel},
      {"CONTACT_PENETRATION_RELAXATION", kKeywordContactPenetrationRelaxation},
      {"PARTICLE_REDISTRIBUTE", kKeywordParticleRedistribute},
      {"LOAD_EM_CABLE", kKeywordLoadEmCable},
  };
  for (const Named& n : kNamed) {
    const KeywordEntry* row = row_named(n.name);
    ASSERT_NE(row, nullptr) << n.name;
    EXPECT_EQ(row->keyword_id, n.id) << n.name;
  }
  EXPECT_EQ(row_named("MAT_JC")->keyword_id, kKeywordMat);
  EXPECT_EQ(row_named("GEOMETRY_BOX")->keyword_id, kKeywordGeometry);
  EXPECT_EQ(row_named("EOS_JWL")->keyword_id, kKeywordEos);
}
