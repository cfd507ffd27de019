/*
 * Compares the stored message texts with two hand-kept tables, one for messages raised with a
 * keyword context and one for context-free messages. The two kinds number their texts
 * independently: 100 is "Too few data points in curve" in the first table and the start of "Badly
 * shaped element" in the second. The tests walk the tables and ask the catalogue for each number,
 * then probe numbers without a text, the blank-padded form and the value field. Comparison is
 * exact, spelling and punctuation included, so a change to a catalogue text needs the same change
 * in the table here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "messages.h"

namespace {
// One expected row, shared by both tables. The text is written without the leading blank that the
// catalogue puts in front, so the tests add that blank before they compare. An empty text stands
// for a number that is listed but whose stored text is empty, as with 133.
struct Text {
  // Catalogue number, passed to the look-up as it stands. It can't be replaced by the row's index,
  // because the tables have gaps: the keyword table goes from 182 to 184 and from 284 to 286, and
  // the context-free one from 110 to 113.
  int number;
  // Must point to a string and not be null, since the keyword test reads its first character to
  // tell an empty text from a filled one.
  const char* text;
};

// Every keyword-context text, as the catalogue must show it.
// clang-format off
constexpr Text kExpectedKeywordTexts[] = {
    {1, "Invalid part ID"},
    {2, "Invalid part set ID"},
    {3, "Invalid material ID"},
    {4, "Invalid material type"},
    {5, "Invalid geometry ID"},
    {6, "Invalid equation-of-state ID"},
    {7, "Invalid node set ID"},
    {8, "Invalid face set ID"},
    {9, "Invalid element ID"},
    {10, "Invalid curve/function ID"},
    {11, "Invalid entity type"},
    {12, "Conflicting part definitions"},
    {13, "Invalid coordinate system ID"},
    {14, "Can not prescribe acceleration"},
    {15, "Conflicting node definitions"},
    {16, "Invalid node ID"},
    {17, "Part must be rigid"},
    {18, "Maximum 10 commands allowed for each rigid body"},
    {19, "Set defined more then once"},
    {20, "Multiple commands not allowed"},
    {21, "Can not find enough nodes near origin of coordinate system"},
    {22, "Invalid unit system"},
    {23, "Multiply defined curve/function ID"},
    {24, "Curve is not a function"},
    {25, "There are no slave nodes"},
    {26, "There are no master faces"},
    {27, "Multiply defined element ID's"},
    {28, "Invalid polynomial order"},
    {29, "Multiply defined node ID"},
    {30, "Seed node does not exist"},
    {31, "Seed node must not be internal"},
    {32, "Empty set"},
    {33, "Seed nodes must belong to the same face"},
    {34, "Invalid geometry type"},
    {35, "Multiply defined geometry ID"},
    {36, "Invalid density"},
    {37, "Invalid Young's modulus"},
    {38, "Invalid Poisson's ratio"},
    {39, "Too long chains of interdependent nodes"},
    {40, "Invalid equation-of_state type"},
    {41, "Invalid grid ID"},
    {42, "Only one command allowed for SPH fluid"},
    {43, "Soil geometry outside air domain"},
    {44, "High explosive geometry outside air domain"},
    {45, "Invalid soil type"},
    {46, "Slave part can not be rigid"},
    {47, "Invalid logical expression ID"},
    {48, "Not enough memory allocated"},
    {49, "Invalid expression"},
    {50, "Multiply defined material ID"},
    {51, "Multiply defined part set ID"},
    {52, "Shell elements must be rigid"},
    {53, "Termination time occurs before activation time"},
    {54, "Invalid node spacing in geometry with ID"},
    {55, "Multiple symmetry plane commands is not supported"},
    {56, "Node can only occur in one cluster"},
    {57, "Can not prescribe motion of a rigid body slave part"},
    {58, "Invalid part range"},
    {59, "Bad convergence in distribution of points"},
    {60, "Invalid curve interval"},
    {61, "Invalid damage property command ID"},
    {62, "Invalid damage type"},
    {63, "Invalid thermal property command ID"},
    {64, "Maximum one unit system command is allowed"},
    {65, "Rotational constraints are only allowed for rigid bodies"},
    {66, "Multiply defined face set ID"},
    {67, "Surface integral (volfs) indicates a non-closed surface"},
    {68, "ID's must either be defined for all commands or for none of the commands"},
    {69, "Reference to invalid contact ID"},
    {70, "Invalid failure ID"},
    {71, "Can not take the square root of a negative number"},
    {72, "Number of bolts and nuts do not match"},
    {73, "Unit system must be specified (see *UNIT_SYSTEM)"},
    {74, "Negative tolerance in merge command with ID"},
    {75, "Reference to invalid BC motion ID"},
    {76, "Combination of kinematical hardening and an analytical stress-strain curve is not allowed"},
    {77, "Can not handle analytical stress-strain curves"},
    {78, "Invalid weld section type"},
    {79, "Kinematical hardening requires a monotonically increasing stress-strain curve"},
    {80, "Reference temperature (T0) must not be higher than the melting teperature (Tm)"},
    {81, "Built in function mine_dry requires a unit system (see *UNIT_SYSTEM)"},
    {82, "Bolt/nut node is located on three symmetry planes"},
    {83, "Too many cyclic dependencies. Please try to avoid two-way merging"},
    {84, "Initial temperature must not be below the reference temperature"},
    {85, "Air domain has no volume"},
    {86, "Soil domain has no volume"},
    {87, "High explosive domain has no volume"},
    {88, "Total number of particles is too small"},
    {89, "Invalid geometry set ID"},
    {90, "Invalid coordinate system ID"},
    {91, "Washer thickness must be defined"},
    {92, "Empty part or part set"},
    {93, "Invalid analysis type"},
    {94, "Invalid discretization of component"},
    {95, "Zero volume of component"},
    {96, "Failed to find nut near bolt node"},
    {97, "Massless part"},
    {98, "Wrong element type specified for element"},
    {99, "Missing node in coordinate system"},
    {100, "Too few data points in curve"},
    {101, "Node merged to a face that is not included in the linear model"},
    {102, "No nodes inside geometry"},
    {103, "High explosive domain seems to be completely outside of global particle domain"},
    {104, "Angle of separation is equal to zero for two family model"},
    {105, "Fiber orientation algorithm can only handle one element in ply thickness direction"},
    {106, "Reference to part displacement (dxp,dyp,dzp) only works for rigid bodies"},
    {107, "Bad nodal connectivity of element"},
    {108, "1-quad section type is not allowed if the root offset is zero"},
    {109, "Only 1-quad section type is allowed for non-zero root offset"},
    {110, "Multiply defined sensor ID"},
    {111, "Too large distance tolerance"},
    {112, "No external faces"},
    {113, "No external face in part"},
    {114, "No external face in part set"},
    {115, "No external face in geometry set"},
    {116, "No external face in geometry"},
    {117, "A negative coefficient of friction is not allowed"},
    {118, "Invalid failure strain parameter"},
    {119, "Invalid input format"},
    {120, "All air particles are inside parts included in the particle-structure contact"},
    {121, "All soil particles are inside parts included in the particle-structure contact"},
    {122, "All high explosive particles are inside parts included in the particle-structure contact"},
    {123, "Invalid entity type"},
    {124, "Global domain must be defined in global coordinates"},
    {125, "Negative time step scale factor"},
    {126, "Negative maximum time step size"},
    {127, "Multiply defined systems"},
    {128, "Invalid high explosive type"},
    {129, "Invalid soil type"},
    {130, "No nodes inside entity"},
    {131, "Negative output interval"},
    {132, "Unbalanced parentheses"},
    {133, ""},
    {134, "No input has been defined"},
    {135, "Invalid definition of direction"},
    {136, "Invalid translational constraint"},
    {137, "Invalid rotational constraint"},
    {138, "Can not find file"},
    {139, "Can not open file recursively"},
    {140, "Invalid combination of symmetry plane definitions"},
    {141, "Invalid entity ID"},
    {142, "Unexpected end of file"},
    {143, "Invalid function ID"},
    {144, "Invalid element set ID"},
    {145, "Zero or negative Jacobian"},
    {146, "Multiply defined transformation ID"},
    {147, "Discrete particle sensors must have a radius larger than zero"},
    {148, "R2 must be larger than R1"},
    {149, "R2 is too small"},
    {150, "Collapsed element due to large symmetry plane tolerance"},
    {151, "Invalid coordinate system type"},
    {152, "Material directions must be specified"},
    {153, "Can not be combined with *SPH_FLUID"},
    {154, "Gravity direction must be Z if using *SPH_WATER_ENTRY_LAB"},
    {155, "Gravity constant must be positive if using *SPH_WATER_ENTRY_LAB"},
    {156, "Invalid wave type"},
    {157, "Water domain size must be positive"},
    {158, "The initial velocity of a fluid particle exceeds vmax"},
    {159, "Mass must be positive"},
    {160, "Can not find material library"},
    {161, "EOS already defined in material command"},
    {162, "Invalid EOS ID"},
    {163, "Part set contains deformable part"},
    {164, "Part set contains no valid part ID's"},
    {165, "Part set contains only one valid part ID"},
    {166, "Multiply defined contact ID"},
    {167, "Part set contains invalid part ID"},
    {168, "Ply orientation must not conincide with element face normal"},
    {169, "Invalid master part ID"},
    {170, "Invalid penalty stiffness"},
    {171, "Invalid value"},
    {172, "Unit system is required for an automatic contact stiffness calculation"},
    {173, "Duplicated geometry set ID"},
    {174, "Differentiated function must be scalar (not a field)"},
    {175, "Mass scaling time step size can not be negative"},
    {176, "Critical error in MATLIB"},
    {177, "Usage error in MATLIB"},
    {178, "Database error in MATLIB"},
    {179, "Material not found in MATLIB"},
    {180, "Buffer is too small in MATLIB"},
    {181, "Unit system not found in MATLIB"},
    {182, "Invalid material command in MATLIB"},
    {184, "MATLIB DLL not found"},
    {185, "MATLIB library is not available"},
    {186, "Invalid operation"},
    {187, "Load failed"},
    {188, "Invalid geometry definition"},
    {189, "Too small tolerance"},
    {190, "p0 must be equal to or larger than fc/2"},
    {191, "gamma_he must not be smaller than 1"},
    {192, "Minimum number of elements in circumferential direction is 4"},
    {193, "There is no rebar element in the vicinity of the sensor"},
    {194, "There is no element in the vicinity of the sensor"},
    {195, "Unit system conversion requires data type information"},
    {196, "Missing operator before left parenthesis"},
    {197, "Missing operator after right parenthesis"},
    {198, "Different heat capacities in material command and in *PROP_THERMAL"},
    {199, "Different heat conversion factors in material command and in *PROP_THERMAL"},
    {200, "Can not be combined with *SMS"},
    {201, "Maximum one command allowed"},
    {202, "Invalid number"},
    {203, "Thermal property command ID is missing"},
    {204, "Can not prescribe motion of an empty part"},
    {205, "phel is inconsistent with HEL"},
    {206, "Please specify rebar diameter"},
    {207, "All SPH particles are inside parts included in the particle-structure contact"},
    {208, "Multiply defined command ID"},
    {209, "Invalid sensor ID"},
    {210, "Invalid rigid body joint ID"},
    {211, "Invalid directions"},
    {212, "Can not read input"},
    {213, "Multiply defined glue line ID"},
    {214, "Multiply defined table ID"},
    {215, "Invalid number of data columns"},
    {216, "Invalid table ID"},
    {217, "Ductility parameter too small"},
    {218, "Mass must not be zero"},
    {219, "Reference to part rotation (rxp,ryp,rzp) only works for rigid bodies"},
    {220, "Inconsistent elastic properties"},
    {221, "Invalid table ID"},
    {222, "Geometry outside global domain or completely overlapped by other sub-domain"},
    {223, "Bad nodal connectivity at element"},
    {224, "Invalid relationship between ft and fc"},
    {225, "Multiply defined element set ID"},
    {226, "Bolt node merged to an element in a different part"},
    {227, "Multiply defined sub-domain ID"},
    {228, "Invalid delamination energy"},
    {229, "Multiply defined damage command ID"},
    {230, "Strain at onset of fiber damage (eps_f0) must not be smaller than the locking strain (eps_l)"},
    {231, "Failure strain (eps_f) must not be smaller than the onset of fiber damage (eps_f0)"},
    {232, "Multiply defined spring ID"},
    {233, "Invalid command ID"},
    {234, "Invalid c1 and/or c2"},
    {235, "Shear and bulk moduli are inconsistent"},
    {236, "Compressive fiber strength can not be combined with a locking strain"},
    {237, "Only one global domain is allowed"},
    {238, "Invalid vector length in cross product function"},
    {239, "Invalid vector length in add or subtract operation"},
    {240, "A node is not allowed to be connected to more than 2000 elements"},
    {241, "*PBLAST is obsolete, please use *PARTICLE_DOMAIN"},
    {242, "*PBLAST_AIR is obsolete, please use *LOAD_AIR_BLAST"},
    {243, "*PSOIL is obsolete, please use *PARTICLE_DOMAIN"},
    {244, "Invalid path ID"},
    {245, "Missing input"},
    {246, "Missing contact command ID or missing entity type"},
    {247, "Sum of fiber fill fractions must be larger than 0"},
    {248, "Sum of fiber fill fractions must not be larger than 1"},
    {249, "High explosive co-volume must be smaller than 0.74"},
    {250, "K0 must not be larger than K1"},
    {251, "*SPH_FLUID is obsolete, please use *SPH"},
    {252, "Refine level must not exceed 2 for tetrahedra elements"},
    {253, "Refine level must be an even number for pentahedra elements"},
    {254, "Refine thick option can not be used at element"},
    {255, "Table must have 5 columns"},
    {256, "Value must be larger than 0"},
    {257, "High explosive gamma must be larger than 1"},
    {258, "Undefined variable"},
    {259, "*FUNCTION_STATIC is no longer supported"},
    {260, "*PROP_DAMAGE_CL_REGULARIZE can only be combined with *MAT_METAL"},
    {261, "The coordinate system origin is not inside an element"},
    {262, "SPH particles in binary state file reference to an undefined material ID"},
    {263, "Part has no heat capacity"},
    {264, "Total number of particles must be larger than 1"},
    {265, "No particles inside geometry"},
    {266, "Undefined ID of curve with pressure vs. inelastic volumetric strain"},
    {267, "The table needs to have 6 or 7 data columns"},
    {268, "Invalid combination of xi, p0 and f_c (xi*p0 must be greater than f_c/3)"},
    {269, "Invalid global domain dimensions"},
    {270, "Ambiguous definitions of critical equivalent RHA thickness"},
    {271, "Invalid sub-domain ID"},
    {272, "Zero volume"},
    {273, "Invalid part ID referenced in *FUNCTION with ID="},
    {274, "Invalid node ID referenced in *FUNCTION with ID="},
    {275, "Invalid function/curve ID referenced in *FUNCTION with ID="},
    {276, "Too low shear cap on failed material"},
    {277, "Part set does not exist"},
    {278, "Empty part set with ID="},
    {279, "Maximum line length of 160 characters exceeded"},
    {280, "Invalid number of particles"},
    {281, "Invalid spot weld mass"},
    {282, "Invalid spot weld stiffness"},
    {283, "Invalid water depth"},
    {284, "Young's modulus is too small"},
    {286, "Failed to allocate CPU memory"},
    {287, "Failed to fill particles in specified geometry"},
    {288, "Detonation point outside explosive material"},
    {289, "Invalid time step size"},
    {290, "Functionality is not implemented for Nerivald"},
    {291, "Surfaces do not match"},
    {292, "Invalid cell size"},
    {293, "Invalid gas type"},
    {294, "Unclosed ~if clause"},
    {295, "Unclosed ~repeat loop"},
    {296, "Penetration capacity must be larger than 0"},
    {297, "Intersecting holes"},
    {298, "Invalid ~repeat argument"},
    {299, "Failed to find hole surface near bolt node"},
    {300, "Attempt to read from a non-existing data column"},
    {301, "No elements to ignite"},
    {302, "Too many CFD cells"},
    {303, "Too small radius"},
    {304, "Geometry update is required when having CFD-SPH coupling"},
    {305, "No arguments are allowed when calling intrinsic function vmax_cfd"},
    {306, "Please activate GPU acceleration"},
    {307, "Invalid connector ID"},
    {308, "Too many elements"},
    {309, "Not possible to combine function with a geometry"},
    {310, "Projected point outside surface"},
    {311, "Element ID must be below 500,000,000"},
    {312, "This command is not available in this version of the solver"},
    {313, "Node ID must be below 500,000,000"},
};

// Every context-free text (100 and 102 before their value field).
constexpr Text kExpectedContextFreeTexts[] = {
    {100, "Error: Badly shaped element with ID = "},
    {101, "Error: Automatic termination of simulation due to infinite internal energy"},
    {102, "Error: Badly shaped element face connected to node with ID = "},
    {103, "Error: Can not read binary database file"},
    {104, "Error: Can not find kestrom.zek"},
    {105, "Error: No material directions defined for orthotropic material"},
    {106, "Error: Surface integral (volfs) yields invalid numbers"},
    {107, "Error: *UNIT_SYSTEM command required when using built in material library"},
    {108, "Error: Surface integral (vol_geo) yields invalid numbers"},
    {109, "Error: Surface integral (vol_geo0) yields invalid numbers"},
    {110, "Error: *UNIT_SYSTEM command required when using material objects"},
    {113, "Error: Automatic termination of simulation due to a collapsed time step"},
    {114, "Error: Unable to write data to disk."},
};
// clang-format on
}  // namespace

// Works in two directions. The first loop proves that each listed number has the listed text, and
// the second proves that a number left out of the table is one of the two known gaps. Without the
// second half, a row dropped from the table would lose its check unnoticed.
TEST(MessageCatalogue, EveryKeywordTextIsStoredWithOneLeadingBlank) {
  // A set, so a number entered twice counts once and the size check below fails for a duplicate
  // that replaced another row.
  std::set<int> listed;
  for (const auto& e : kExpectedKeywordTexts) {
    listed.insert(e.number);
    // The blank is added to non-empty texts only. Number 1 is expected as " Invalid part ID",
    // while 133 is expected as an empty string and not as a single blank.
    const std::string expected = e.text[0] == '\0' ? std::string() : std::string(" ") + e.text;
    // The number is streamed into the failure output, because the loop goes on after a mismatch
    // and the texts alone may not tell which row failed: 13 and 90, for example, share one text.
    EXPECT_EQ(keyword_message_text_(e.number), expected) << "message " << e.number;
  }
  // 313 numbers less the two gaps, 183 and 285, gives 311. Number 133 is part of the count, since
  // it has a row even though its text is empty. A new message needs a new row, a new count here
  // and a new upper bound in the loop below.
  EXPECT_EQ(listed.size(), 311u);
  // Every number in 1..313 is listed except the two without a text.
  for (int n = 1; n <= 313; ++n) {
    if (!listed.count(n)) {
      // Reached just for numbers that have no row, so a forgotten row is reported under its own
      // number, where the size check above gives no more than a total.
      EXPECT_TRUE(n == 183 || n == 285) << "message " << n;
    }
  }
}

// An unknown number must give an empty string, without a leading blank, so that a caller can test
// the result with empty().
TEST(MessageCatalogue, NumbersWithoutTextGiveEmptyText) {
  // The values cover both sides of the range 1 to 313 (0 and 314), numbers far outside it and
  // negative ones, the two gaps 183 and 285, and 133, which is listed with an empty text. All of
  // them must look the same to the caller.
  for (int n : {0, 133, 183, 285, 314, 1000, -1, -12345})
    EXPECT_TRUE(keyword_message_text_(n).empty()) << "message " << n;
}

// The fixed-width form fills the caller's buffer to its full width instead of returning a string.
// The test checks one number with a text and one without.
TEST(MessageCatalogue, FixedWidthTextIsBlankPadded) {
  // Left uninitialised on purpose of the check: any position the call doesn't write keeps an
  // arbitrary value and is likely to break the blank comparison below.
  char field[kMessageTextWidth];
  get_message_text_(1, field);
  // The string is built from the array's full size, because the field is padded with blanks and
  // the test must not depend on a terminating null. With a plain conversion from char* the reading
  // could run past the end.
  const std::string text(field, sizeof field);
  // 16 is the length of the stored text: one leading blank plus the 15 characters of "Invalid part
  // ID".
  EXPECT_EQ(text.substr(0, 16), " Invalid part ID");
  // Starting at position 16, just behind the text, no character other than a blank may turn up.
  // npos means that the search reached the end of the field.
  EXPECT_EQ(text.find_first_not_of(' ', 16), std::string::npos);
  // The same buffer is used again while it still holds the text of message 1, so a call that wrote
  // nothing for a number without a text would leave that text behind and fail the next check.
  get_message_text_(183, field);
  EXPECT_EQ(std::string(field, sizeof field), std::string(kMessageTextWidth, ' '));
}

// Each context-free line is the leading blank, the listed text and, for 100 and 102, a value
// field. The other numbers must ignore the value they are given.
TEST(MessageCatalogue, EveryContextFreeText) {
  for (const auto& e : kExpectedContextFreeTexts) {
    // The value 12 is passed for each row, also for those that have no value field, so a value
    // that leaks into one of the other lines shows up as a mismatch.
    const std::string line = context_free_message_line_(e.number, 12);
    std::string expected = std::string(" ") + e.text;
    // The field is eight characters wide: the two digits of 12 followed by six blanks. These
    // trailing blanks belong to the returned line, although the message tests expect them to be
    // gone from the screen and the record.
    if (e.number == 100 || e.number == 102) expected += "12      ";
    EXPECT_EQ(line, expected) << "message " << e.number;
  }
  // The text of message 100 takes 39 characters with its leading blank and its blank after the
  // equals sign, and the value field adds 8. Value 0 is used to show that zero is still given a
  // full field and isn't treated as no value.
  EXPECT_EQ(context_free_message_line_(100, 0).size(), 39u + 8u);
  // The same sum for message 102, whose longer text takes 62 characters with both blanks, so the
  // line is 70 characters long.
  EXPECT_EQ(context_free_message_line_(102, 0).size(), 62u + 8u);
  // A complete line written out by hand, so that this check doesn't depend on how the loop above
  // puts its expected string together. It also shows that a message without a value field ends
  // right after its text.
  EXPECT_EQ(context_free_message_line_(104, 0), " Error: Can not find kestrom.zek");
}

// Covers the edges of the eight-character value field with message 100: padding, a sign, an exact
// fit and a number that is too wide.
TEST(MessageCatalogue, ContextFreeValueFieldIsLeftAdjusted) {
  struct Case {
    int32_t value;
    // Expected field with its padding. 7 gets seven blanks, and -42 gets five because the sign
    // takes a place. 12345678 fills the field exactly, and 123456789 has nine digits and must
    // widen the line by one instead of being cut.
    const char* field;
  } cases[] = {
      {7, "7       "}, {-42, "-42     "}, {12345678, "12345678"}, {123456789, "123456789"}};
  // The prefix is spelled out with its closing blank, so the value field starts right behind it
  // and a shift by one position would be noticed.
  for (const auto& c : cases)
    EXPECT_EQ(context_free_message_line_(100, c.value),
              std::string(" Error: Badly shaped element with ID = ") + c.field);
}

// Numbers below and above the context-free range must give an empty line, even when a value is
// passed along.
TEST(MessageCatalogue, ContextFreeNumbersOutsideTheTableGiveEmptyLine) {
  // 99 and kContextFreeMessageLast + 1 sit just outside the two ends. 1 and 312 do have texts in
  // the keyword table, so they also show that the look-up doesn't fall back on the other kind of
  // message.
  for (int n : {0, 1, 99, kContextFreeMessageLast + 1, 312})
    EXPECT_TRUE(context_free_message_line_(n, 5).empty());
}

// Ties the named constants to their numbers and then to their texts. The assertions run at compile
// time, so a constant that moves stops the build of this test before anything is run.
TEST(MessageCatalogue, NamedConstantsCarryTheirNumbers) {
  // Zero is kept for no message at all. It has no row in the keyword table and its text is empty,
  // as the test of numbers without text confirms.
  static_assert(kMsgNone == 0);
  static_assert(kMsgInvalidPartId == 1);
  static_assert(kMsgNoText == 133);
  static_assert(kMsgFunctionInvalidPartId == 273);
  static_assert(kMsgUnclosedIfClause == 294);
  static_assert(kMsgElementIdTooLarge == 311);
  // The context-free constants share values with keyword messages, here 100, so a constant means
  // something only together with the kind of call it is given to.
  static_assert(kMsgFreeBadlyShapedElement == 100);
  static_assert(kMsgFreeCannotFindResultDatabase == 104);
  // Every constant's text is the catalogue text of its number.
#define CHECK_CONSTANT(number, name, text) \
  EXPECT_EQ(name, number);                 \
  EXPECT_EQ(keyword_message_text_(name), number == 133 ? "" : " " text);
  // Expands the check once for each entry of the list. Writing " " next to the text joins two
  // string literals at compile time, so an entry's text has to be a literal. Number 133 is singled
  // out because its stored text is empty and would otherwise be expected as one blank.
  KESTROM_KEYWORD_MESSAGES(CHECK_CONSTANT)
#undef CHECK_CONSTANT
}
