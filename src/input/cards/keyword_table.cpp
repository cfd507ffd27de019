// The keyword table: one row per accepted command name, in match order.
//
// Columns: name, family, keyword id, sub-id, window, cards, ID classes,
// options, restart permission, message name (notation in keyword_table.h).
// The order settles the only overlaps: SPRINGBACK before SPRING,
// INITIAL_CONTACT_LEGACY before INITIAL_CONTACT, and the members of
// COORDINATE_SYSTEM before its plain form. The rows of a family stand
// together at the family's keyword id.

#include "keyword_table.h"

#include <iterator>

#include "keyword_notation.h"
#include "keyword_table_internal.h"
#include "messages.h"

namespace {

using enum KeywordFamily;
// Stands in the ninth column of a row. Few rows carry it, among them TIME, OUTPUT and SPRINGBACK.
// TRANSFORM and TRANSFORM_END both carry it, so that a restart deck which may open a transform may
// also close it; change the two rows together.
constexpr bool R = true;   // allowed in a restart deck
// Keep this name inside the unnamed namespace: at global scope a name that begins with an
// underscore is reserved to the implementation.
constexpr bool _ = false;  // refused in a restart deck

// Layouts shared by the members of a family.
constexpr std::string_view kMatCards = "(i10,6e10.3,i10) (8e10.3)x7";
// One entry per field, counted from field 1 and on across the cards, with "0x3" standing for three
// entries of 0. Here field 1 has class 4, fields 2 to 4 have class 0 and fields 5 to 7 have class
// 4, which makes 1 + 3 + 3 = 7 entries. The list may stop early: kMatCards has 64 fields, and
// those after the seventh need no entry.
constexpr std::string_view kMatIds = "4,0x3,4x3";
// The same as kMatIds up to field 7, then 0 for field 8 and class 5 for field 9. Card 1 of
// kMatCards has eight fields, so field 9 is the first field of card 2. The 0 for field 8 cannot be
// dropped, or the 5 would move on to the last field of card 1.
constexpr std::string_view kMatIdsField9 = "4,0x3,4x3,0,5";
// Fields 9 and 10 are the first two of card 2, and both have class 5. The two granular materials
// use this list; the first seven entries must stay in step with kMatIds.
constexpr std::string_view kMatIdsFields9To10 = "4,0x3,4x3,0,5,5";
// Materials whose card-1 fields 5 to 7 hold moduli, ratios or a cut-off
// rather than property IDs: an include's material offset must not shift them.
constexpr std::string_view kMatIdsFirstOnly = "4";
// Differs from kMatIds in field 5 alone: four zeros cover fields 2 to 5, so class 4 is left for
// field 1 and fields 6 and 7. With the list of the other materials, field 5 of a fluid would be
// handled as an ID.
constexpr std::string_view kMatIdsFluid = "4,0x4,4x2";
// Seven zeros cover fields 2 to 8, so of card 1 only field 1 has an ID class, as with
// kMatIdsFirstOnly. The ninth entry adds class 5 for the first field of card 2. The count is 1 + 7
// + 1 = 9.
constexpr std::string_view kMatIdsCompositeDamage = "4,0x7,5";
// The numbers after s and c are field numbers of kMatCards. Field 8 is the closing i10 of card 1.
// Field 64 is the last field of all, since 8 + 7 x 8 = 64. A change to the card layout has to be
// followed here, because nothing derives these numbers from it.
constexpr std::string_view kMatOptions = "t2 x s8 c64";
// The material layout with one text card in front. The a160 field is field 1 and every later field
// moves up by one: the numeric card holds fields 2 to 9, the seven cards after it fields 10 to 65,
// on nine cards in all.
constexpr std::string_view kPythonMatCards = "(a160) (i10,6e10.3,i10) (8e10.3)x7";
// kMatIds moved up by one field: the leading 0 is for the text field of the first card, after
// which class 4 falls on field 2 and on fields 6 to 8. Without that 0 the text itself would be
// given an ID class and every other class would be one field off.
constexpr std::string_view kPythonMatIds = "0,4,0x3,4x3";
// The field numbers of kMatOptions plus one, 8 to 9 and 64 to 65, for the text field in front. A
// change to either number there needs the same change here. The t option of the plain materials is
// absent.
constexpr std::string_view kPythonMatOptions = "x s9 c65";
// Shared by the whole family although the members use the fields differently. Fields 2 to 4 are
// read as e10.3 for all of them, yet COORDINATE_SYSTEM_NODE gives them class 1 in its ID list.
// Card 1 has 1 + 3 + 4 = 8 fields and card 2 has six, so the total is 14.
constexpr std::string_view kCsysCards = "(i10,3e10.3,4i10) (6e10.3)";
// Fields 7 and 8 are the last two integers of card 1 in kCsysCards. Adding a field to that card
// before them would make both numbers point at the wrong column without a compile error, since 7
// and 8 would still lie within the row.
constexpr std::string_view kCsysOptions = "t2 x s7 f8";
// Card 1 has 2 + 5 + 2 = 9 fields, so card 2 is fields 10 to 17 and card 3 is fields 18 to 25.
// GEOMETRY_COMBINE and GEOMETRY_COMPOSITE rely on that split: their list "5,5,0x7,5x8" puts its
// eight fives exactly on card 2.
constexpr std::string_view kGeoCards = "(2i10,5e10.3,2i10) (8e10.3) (8e10.3)";
// Fields 8 and 9 are the two integers that close card 1 of kGeoCards, after two integers and five
// reals.
constexpr std::string_view kGeoOptions = "t1 s8 f9";
// Two cards of eight fields with the integer first on card 1 and last on card 2. The rows of this
// family name field 16 in their option "s16", which is that last integer (8 + 8). A third card
// could be added without touching the option, a longer first card could not.
constexpr std::string_view kEosCards = "(i10,7e10.3) (7e10.3,i10)";
// Card 1 has 3 + 2 + 1 = 6 fields rather than eight, so card 2 starts at field 7 and card 3 at
// field 15, and the row ends at field 22.
constexpr std::string_view kDmgCards = "(3i10,2e10.3,i10) (8e10.3) (8e10.3)";
// Field 6 is the closing integer of card 1 and field 22 the last field of the row (6 + 8 + 8). The
// 22 sits at the upper limit that row_is_well_formed allows, so shortening kDmgCards without
// lowering it breaks the build.
constexpr std::string_view kDmgOptions = "t1 x s6 c22";
// A single card of eight fields, the same as card 1 of kMatCards. The rows that use it carry "s8",
// which is the closing i10.
constexpr std::string_view kMergeFailureCards = "(i10,6e10.3,i10)";
// Field 8, the only integer, is the one that the rows name in "s8". Both DETONATION_POINT rows
// share this card, and they carry no ID classes.
constexpr std::string_view kDetonationCards = "(7e10.3,i10)";
// Eleven cards once the repeat is written out: three single ones and eight of the last form.
// kMaxCards must therefore be at least 11. The fields number 9 + 8 + 8 + 64 = 89. COMPONENT_REBAR
// and COMPONENT_RHUBARB do not use this layout though they belong to the same family.
constexpr std::string_view kCompCards = "(8e10.3,i10) (8e10.3) (7e10.3,i10) (8e10.3)x8";
// Field 9 is the integer that ends card 1, and field 25 the integer that ends card 3 (9 + 8 + 8).
// Both numbers depend on the widths of the first three cards only, so the number of trailing real
// cards can change without touching them.
constexpr std::string_view kCompOptions = "t2 s9 f25";
// For the two component rows that stand at keyword 117 instead of 92. Card 1 is all integers, and
// their option "f8" names its last field; kCompOptions would not fit, as its field 25 lies past
// the 24 fields of this layout.
constexpr std::string_view kRebarCards = "(8i10) (8e10.3) (8e10.3)";
// Sixteen fields on two cards. The rows name field 8 in "s8", the last integer of card 1, and give
// ID classes to the first three fields.
constexpr std::string_view kDirectionCards = "(8i10) (8e10.3)";
// Card 1 has only four fields, so the a20 text that opens card 2 is field 5 and the integer after
// it field 6. The list "5,0x4,5" in the rows depends on this: the zeros cover fields 2 to 5, text
// included, and the second class 5 falls on field 6. Their options "s3 f4" stay on card 1. The
// total is 4 + 8 + 8 + 8 = 28 fields.
constexpr std::string_view kParticleCards = "(4i10) (a20,i10,6e10.3) (8e10.3) (8e10.3)";
// Four cards of 3, 8, 7 and 8 fields, 26 in all, so the cards begin at fields 1, 4, 12 and 19.
// These starting points are what kContactIds is laid out against; change the two together.
constexpr std::string_view kContactCards =
    "(3i10) (4i10,4e10.3) (i10,e10.3,2i10,3e10.3) (3i10,e10.3,2i10,2e10.3)";
// Follows the integer columns of kContactCards. Entries 1 to 4 are 5,0,0,0, so field 5, the second
// on card 2, gets -1 and field 7 gets the other -1. Six zeros run over fields 8 to 13. Fields 14
// and 15, the integer pair on card 3, have class 5, three zeros pass over the reals that end that
// card, and the last three entries fall on fields 19 to 21, the integers that open card 4.
constexpr std::string_view kContactIds = "5,0x3,-1,0,-1,0x6,5,5,0x3,5x3";
// Five cards of 2, 9, 7, 8 and 1 fields, 27 in all. The ID list of both rows has exactly 27
// entries: its eleven zeros span fields 8 to 18, from the last four of card 2 to the end of card
// 3, and its final 0 is the lone integer of card 5. That integer is also field 27 of the option
// "s27". Any field added or taken away shifts all three.
constexpr std::string_view kVaaCards =
    "(2i10) (5i10,4e10.3) (2e10.3,i10,2e10.3,i10,e10.3) (i10,3e10.3,4i10) (i10)";

// clang-format off
constexpr KeywordEntry kTable[] = {
  {"NODE",                          kNone,   1, 0,   6, "(i8,3e16.9,2e10.3)", "1", "f6", _, ""},
  {"ELEMENT_LTET",                  kNone,   2, 0,  13, "(6i8)", "2,3,1x4", "-", _, ""},
  {"ELEMENT_LHEX",                  kNone,   3, 0,  13, "(10i8)", "2,3,1x8", "-", _, "ELEMENT_SOLID"},
  {"ELEMENT_SOLID",                 kNone,   3, 0,  14, "(10i8)", "2,3,1x8", "-", _, ""},
  {"ELEMENT_QTET",                  kNone,   4, 0,  13, "(2i8) (10i8)", "2,3,1x10", "-", _, ""},
  {"ELEMENT_QHEX",                  kNone,   5, 0,  13, "(2i8) (10i8) (10i8) (7i8)", "2,3,1x27", "-", _, ""},
  {"ELEMENT_CTET",                  kNone,   6, 0,  13, "(2i8) (10i8) (10i8)", "2,3,1x20", "-", _, ""},
  {"ELEMENT_CHEX",                  kNone,   7, 0,  13, "(2i8) (10i8)x6 (4i8)", "2,3,1x64", "-", _, ""},
  {"CHANGE_P-ORDER",                kNone,   8, 0,  15, "(4i10)", "0,-1,0,5", "t1", _, ""},
  // MAT: unit-table id 1000 + material type.
  {"MAT_ELASTIC",                   kMat,    9, 1, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_JC",                        kMat,    9, 2, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_METAL",                     kMat,    9, 3, 100, kMatCards, kMatIdsField9, kMatOptions, _, ""},
  {"MAT_RIGID",                     kMat,    9, 4, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_FORMING",                   kMat,    9, 6, 100, kMatCards, kMatIdsField9, kMatOptions, _, ""},
  {"MAT_GRANULAR",                  kMat,    9, 7,  14, kMatCards, kMatIdsFields9To10, kMatOptions, _, ""},
  {"MAT_FLUID",                     kMat,    9, 8,  10, kMatCards, kMatIdsFluid, kMatOptions, _, ""},
  {"MAT_ORTHOTROPIC",               kMat,    9, 9,  17, kMatCards, kMatIdsFirstOnly, kMatOptions, _, ""},
  {"MAT_USER_1",                    kMat,    9, 10, 12, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_USER_2",                    kMat,    9, 11, 11, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_USER_3",                    kMat,    9, 12, 11, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_USER_4",                    kMat,    9, 13, 11, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_USER_5",                    kMat,    9, 14, 11, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_USER_PYTHON_1",             kMat,    9, 15, 18, kPythonMatCards, kPythonMatIds, kPythonMatOptions, _, ""},
  {"MAT_USER_PYTHON_2",             kMat,    9, 16, 18, kPythonMatCards, kPythonMatIds, kPythonMatOptions, _, ""},
  {"MAT_USER_PYTHON_3",             kMat,    9, 17, 18, kPythonMatCards, kPythonMatIds, kPythonMatOptions, _, ""},
  {"MAT_USER_PYTHON_4",             kMat,    9, 18, 18, kPythonMatCards, kPythonMatIds, kPythonMatOptions, _, ""},
  {"MAT_USER_PYTHON_5",             kMat,    9, 19, 18, kPythonMatCards, kPythonMatIds, kPythonMatOptions, _, ""},
  {"MAT_JH_CERAMIC",                kMat,    9, 20, 15, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_JHC_CONCRETE",              kMat,    9, 21, 17, kMatCards, kMatIds, kMatOptions, _, "MAT_HJC_CONCRETE"},
  {"MAT_HJC_CONCRETE",              kMat,    9, 21, 17, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_FOAM",                      kMat,    9, 22,  9, kMatCards, kMatIdsField9, kMatOptions, _, ""},
  {"MAT_COMPOSITE_DAMAGE",          kMat,    9, 23, 21, kMatCards, kMatIdsCompositeDamage, kMatOptions, _, ""},
  {"MAT_CREEP",                     kMat,    9, 24, 10, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_ORTHOTROPIC_2",             kMat,    9, 25, 18, kMatCards, kMatIdsFirstOnly, kMatOptions, _, "MAT_OTHOTROPIC_2"},
  {"MAT_MULTILAYER_ORTHOTROPIC",    kMat,    9, 26, 27, kMatCards, kMatIdsFirstOnly, kMatOptions, _, "MAT_MULTILAYER_OTHOTROPIC"},
  {"MAT_GRANULAR_CAP",              kMat,    9, 27, 17, kMatCards, kMatIdsFields9To10, kMatOptions, _, ""},
  {"MAT_MOONEY_RIVLIN",             kMat,    9, 28, 18, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_JC_FIELD",                  kMat,    9, 29, 13, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_TISSUE_DISPERSED",          kMat,    9, 30, 21, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_CERAMIC",                   kMat,    9, 31, 12, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_VISCO_PLASTIC",             kMat,    9, 32, 18, kMatCards, "4,0x3,4x3,0x6,5", kMatOptions, _, ""},
  {"MAT_FORMING_R",                 kMat,    9, 33, 14, kMatCards, kMatIdsField9, kMatOptions, _, ""},
  {"MAT_CONCRETE_2017",             kMat,    9, 34, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_CABLE",                     kMat,    9, 35, 10, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_COMPOSITE",                 kMat,    9, 36, 40, kMatCards, kMatIdsFirstOnly, kMatOptions, _, ""},
  {"MAT_COMPOSITE_WOVEN",           kMat,    9, 37, 40, kMatCards, kMatIdsFirstOnly, kMatOptions, _, ""},
  {"MAT_REBAR",                     kMat,    9, 38, 40, kMatCards, kMatIdsField9, kMatOptions, _, ""},
  {"MAT_RHUBARB",                   kMat,    9, 38, 40, kMatCards, kMatIdsField9, kMatOptions, _, "MAT_REBAR"},
  {"MAT_POWDER_BURN",               kMat,    9, 39, 40, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_BERGSTROM_BOYCE",           kMat,    9, 40, 40, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_ZA",                        kMat,    9, 41, 40, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_HOEK_BROWN",                kMat,    9, 42, 40, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_HYBRIX",                    kMat,    9, 43, 40, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_FABRIC",                    kMat,    9, 44, 40, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_VISCOUS_FOAM",              kMat,    9, 45, 40, kMatCards, "4,0x3,4x3,0x2,5,5", kMatOptions, _, ""},
  {"MAT_LEE_TARVER",                kMat,    9, 46, 40, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_GLASS",                     kMat,    9, 47, 40, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_TRIP",                      kMat,    9, 48, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_MCC",                       kMat,    9, 49, 100, kMatCards, kMatIds, kMatOptions, _, "-"},
  {"MAT_HSS",                       kMat,    9, 50, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_CONCRETE_2018",             kMat,    9, 51, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_OSTREL",                    kMat,    9, 52, 100, kMatCards, kMatIds, kMatOptions, _, "-"},
  {"MAT_MMC",                       kMat,    9, 53, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_HOT_FORMING_LEGACY",        kMat,    9, 54, 100, kMatCards, kMatIds, kMatOptions, _, "MAT_HOT_FORMING"},
  {"MAT_MMC_OST",                   kMat,    9, 55, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_HOT_FORMING",               kMat,    9, 56, 100, kMatCards, kMatIds, kMatOptions, _, "-"},
  {"MAT_STEINBERG_GUINAN",          kMat,    9, 57, 100, kMatCards, kMatIds, kMatOptions, _, "-"},
  {"MAT_RHT",                       kMat,    9, 58, 100, kMatCards, kMatIds, kMatOptions, _, "-"},
  {"MAT_MHJC",                      kMat,    9, 59, 100, kMatCards, kMatIds, kMatOptions, _, "-"},
  {"MAT_CONCRETE_2021",             kMat,    9, 60, 100, kMatCards, kMatIds, kMatOptions, _, "MAT_CONCRETE"},
  {"MAT_MM_CONCRETE",               kMat,    9, 61, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_YEOH",                      kMat,    9, 62, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_BB",                        kMat,    9, 63, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_BERGSTROM_BOYCE_CLASSIC",   kMat,    9, 63, 100, kMatCards, kMatIds, kMatOptions, _, "MAT_BB"},
  {"MAT_TOLVA",                     kMat,    9, 64, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_FUNCTION_HYPO",             kMat,    9, 64, 100, kMatCards, kMatIds, kMatOptions, _, "MAT_TOLVA"},
  {"MAT_FUNCTION_HYPER",            kMat,    9, 65, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_BATTERY",                   kMat,    9, 66, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_FABRIC_ISOTROPIC",          kMat,    9, 67, 100, kMatCards, kMatIds, kMatOptions, _, ""},
  {"MAT_EXPLOSIVE_INITIATION",      kMat,    9, 68, 100, kMatCards, kMatIds, kMatOptions, _, "MAT_EXPLOSIVE"},
  {"PART",                          kNone,  10, 0,  80, "(L10,2i10,8e10.3,i8)", "0,4,4", "t2 f12", _, ""},
  {"SET_PART",                      kNone,  11, 0,  10, "(8i10) (a80)", "5", "t1 r2 f3 p4", R, ""},
  {"SET_NODE",                      kNone,  12, 0,   9, "(i10) (8i10)", "5,1x8", "t1 r2", _, ""},
  {"SET_FACE",                      kNone,  13, 0,   9, "(i10) (4i10)", "5,1x4", "t1 r2", _, ""},
  {"SET_ELEMENT",                   kNone,  14, 0,  12, "(i10) (8i10)", "5,2x8", "t1 r2", _, ""},
  {"BC_MOTION",                     kNone,  20, 0,  10, "(6i10,2e10.3) (3i10,e10.3,i10)x5 (3i10,e10.3,2i10)",
                                    "5,0,-1,0,0,5,5,0x4,5,0x4,5,0x4,5,0x4,5,0x4,5,0x4,5", "t2 i f39", _, ""},
  {"TIME",                          kNone,  21, 0,   5, "(6e10.3,i10)", "-", "x", R, ""},
  {"INITIAL_DISPLACEMENT",          kNone,  22, 0,  80, "(2i10,3e10.3,i10)", "-", "t2 f6", _, ""},
  {"CURVE",                         kNone,  23, 0,  80, "(i10,2e10.3,3i10) (2e20.3)", "5", "t2 r2 f6", _, ""},
  {"INITIAL_VELOCITY",              kNone,  24, 0,  17, "(2i10,6e10.3) (6e10.3,3i10)", "0,-1,0x12,5", "t2 x f16", _, ""},
  {"RELOCATE_NODE",                 kNone,  25, 0,  80, "(i10,3e10.3,i10)", "1", "t2 f5", _, ""},
  {"ELEMENT_SHELL",                 kNone,  26, 0,  14, "(6i8)", "2,3,1x4", "-", _, ""},
  {"LOAD_PRESSURE",                 kNone,  27, 0,  14, "(3i10,3e10.3,2i10) (i10,e10.3)", "5,0,-1,5,0x3,5", "t1 i", _, ""},
  {"OUTPUT_ELEMENT",                kNone,  28, 0,  15, "(4i10)", "-", "f4", _, ""},
  {"OUTPUT_NODE",                   kNone,  29, 0,  12, "(4i10)", "-", "f4", _, ""},
  {"GPU",                           kNone,  30, 0,  80, "(8i10)", "-", "-", R, ""},
  {"SMOOTH_MESH",                   kNone,  31, 0,  12, "(2i10,e10.3,3i10,e10.3,i10) (2i10)", "0,-1,0,0,5,0x3,5", "t2 f8", _, ""},
  {"LOAD_FORCE",                    kNone,  32, 0,  80, "(4i10,e10.3,i10,2e10.3,i10)", "5,0,-1,0,5,0,5", "t1 i f9", _, ""},
  {"LOAD_THERMAL_SURFACE",          kNone,  33, 0,  21, "(4i10,3e10.3,i10)", "5,0,0,5", "t2", _, ""},
  {"LOAD_SURFACE_THERMAL",          kNone,  33, 0,  21, "(4i10,3e10.3,i10)", "5,0,0,5", "t2", _, "LOAD_THERMAL_SURFACE"},
  {"ELEMENT_LPRISM",                kNone,  34, 0,  15, "(10i8)", "2,3,1x8", "-", _, ""},
  {"MERGE",                         kNone,  35, 0,  80, "(4i10,e10.3,3i10,e10.3,2i10)", "5,0,-1,0,-1,0,5,5", "t2 i f11", _, ""},
  {"OUTPUT",                        kNone,  36, 0,  80, "(5e10.3) (5i10) (2i10)", "-", "x", R, ""},
  {"SMS",                           kNone,  37, 0,   5, "(2i10,3e10.3,i10)", "0,-1", "t1 f6", _, ""},
  // COORDINATE_SYSTEM: unit-table id 4001 + sub-id; the plain form last.
  {"COORDINATE_SYSTEM_FIXED",       kCoordinateSystem, 38, 0, 24, kCsysCards, "5", kCsysOptions, _, ""},
  {"COORDINATE_SYSTEM_VECTOR",      kCoordinateSystem, 38, 0, 25, kCsysCards, "5", kCsysOptions, _, "COORDINATE_SYSTEM_FIXED"},
  {"COORDINATE_SYSTEM_NODE",        kCoordinateSystem, 38, 1, 23, kCsysCards, "5,1x3", kCsysOptions, _, ""},
  {"COORDINATE_SYSTEM_CYLINDRICAL", kCoordinateSystem, 38, 2, 30, kCsysCards, "5", kCsysOptions, _, ""},
  {"COORDINATE_SYSTEM_POINT",       kCoordinateSystem, 38, 3, 24, kCsysCards, "5", kCsysOptions, _, ""},
  {"COORDINATE_SYSTEM_FUNCTION",    kCoordinateSystem, 38, 4, 27, kCsysCards, "5", kCsysOptions, _, ""},
  {"COORDINATE_SYSTEM",             kCoordinateSystem, 38, 5, 80, kCsysCards, "5,0x3,3", kCsysOptions, _, ""},
  {"SCALE_MASS",                    kNone,  39, 0,  11, "(2e10.3)", "-", "-", _, ""},
  {"SPRINGBACK",                    kNone,  40, 0,  11, "(8e10.3)", "-", "-", R, ""},
  {"TRIM",                          kNone,  41, 0,  80, "(3i10,5e10.3,i10) (3e20.3)", "-", "r2 f9", _, ""},
  {"DEBUG",                         kNone,  42, 0,   6, "(2i10)", "-", "-", _, ""},
  {"SMP",                           kNone,  43, 0,   4, "(i10)", "-", "-", _, ""},
  {"RIGID_BODY_DAMPING",            kNone,  44, 0,  19, "(2i10,3e10.3)", "3,3", "-", _, ""},
  {"FORMING",                       kNone,  45, 0,   8, "(i10)", "-", "-", _, ""},
  {"OUTPUT_FORMING",                kNone,  45, 0,  15, "(i10)", "-", "-", _, "FORMING"},
  {"ACTIVATE_ELEMENT",              kNone,  46, 0,  17, "(3i10,3e10.3)", "5,0,-1", "t2 x", _, ""},
  {"SPH",                           kNone,  47, 0,  80, "(2i10,4e10.3,i10) (2i10,6e10.3)", "-", "r2", _, ""},
  {"FRAGMENT_CLEANUP",              kNone,  48, 0,  80, "(2i10) (i10,7e10.3)", "-", "t2 f2", _, ""},
  {"RIGID_BODY_JOINT",              kNone,  49, 0,  17, "(i10) (8i10) (9e10.3) (3i10,3e10.3,3i10)",
                                    "5,0,-1,0,-1,0,0,5,5,0x9,5x3,0x3,5x3", "t2", _, ""},
  {"ELEMENT_CPRISM",                kNone,  50, 0,  15, "(2i8) (10i8)x4", "2,3,1x40", "-", _, ""},
  {"WRAP_UP",                       kNone,  51, 0,   8, "(i10)", "-", "-", _, ""},
  {"LOAD_GRAVITY",                  kNone,  52, 0,  13, "(4i10,e10.3)", "0,5,0,5", "t1", _, ""},
  {"ELEMENT_QPRISM",                kNone,  53, 0,  15, "(10i8) (10i8)", "2,3,1x18", "-", _, ""},
  // GEOMETRY: unit-table id 3000 + sub-id.
  {"GEOMETRY_BOX",                  kGeometry, 54, 1, 13, kGeoCards, "5,5", kGeoOptions, _, ""},
  {"GEOMETRY_SPHERE",               kGeometry, 54, 2, 16, kGeoCards, "5,5", kGeoOptions, _, ""},
  {"GEOMETRY_CYLINDER",             kGeometry, 54, 3, 18, kGeoCards, "5,5", kGeoOptions, _, "GEOMETRY_PIPE"},
  {"GEOMETRY_PIPE",                 kGeometry, 54, 3, 14, kGeoCards, "5,5", kGeoOptions, _, ""},
  {"GEOMETRY_EFP",                  kGeometry, 54, 4, 13, kGeoCards, "5,5", kGeoOptions, _, ""},
  {"GEOMETRY_SEED_NODE",            kGeometry, 54, 5, 19, kGeoCards, "5,5", kGeoOptions, _, ""},
  {"GEOMETRY_PART",                 kGeometry, 54, 6, 14, kGeoCards, "5,5", kGeoOptions, _, ""},
  {"GEOMETRY_SPECIMEN",             kGeometry, 54, 7, 18, kGeoCards, "5,5", kGeoOptions, _, ""},
  {"GEOMETRY_SEED_COORDINATE",      kGeometry, 54, 8, 25, kGeoCards, "5,5", kGeoOptions, _, ""},
  {"GEOMETRY_PLANE",                kGeometry, 54, 9, 15, kGeoCards, "5,5", kGeoOptions, _, ""},
  {"GEOMETRY_COMBINE",              kGeometry, 54, 10, 17, kGeoCards, "5,5,0x7,5x8", kGeoOptions, _, ""},
  {"GEOMETRY_COMPOSITE",            kGeometry, 54, 10, 19, kGeoCards, "5,5,0x7,5x8", kGeoOptions, _, "GEOMETRY_COMBINE"},
  {"GEOMETRY_ELLIPSOID",            kGeometry, 54, 11, 19, kGeoCards, "5,5", kGeoOptions, _, "-"},
  {"CONNECTOR_SPR",                 kNone,  55, 0,  15, "(7i10) (8e10.3) (8e10.3)", "5,3,3,5", "t1", _, ""},
  {"BC_SYMMETRY",                   kNone,  56, 0,  12, "(4i10,e10.3)", "-", "-", _, ""},
  {"SYMMETRY",                      kNone,  56, 0,   9, "(4i10,e10.3)", "-", "-", _, "BC_SYMMETRY"},
  {"PBLAST_DETONATION",             kNone,  57, 0,  18, "(6e10.3)", "-", "t1", _, ""},
  {"CONTACT_PARTICLE",              kNone,  58, 0,  17, "(i10,6e10.3)", "-", "-", _, ""},
  {"LOAD_THERMAL_BODY",             kNone,  59, 0,  18, "(4i10,3e10.3,i10)", "5,0,0,5,0x3,5", "t2", _, ""},
  {"INITIAL_STATE",                 kNone,  60, 0,  80, "(4i10,e16.9,i10) (3e16.9)x3 (6e12.5)x2 (8e10.3)x3", "2", "f6", _, ""},
  // EOS: unit-table id 9000 + sub-id.
  {"EOS_GRUNEISEN",                 kEos,   61, 1,  14, kEosCards, "4", "t2 s16", _, ""},
  {"EOS_POLYNOMIAL",                kEos,   61, 2,  15, kEosCards, "4", "t2 s16", _, ""},
  {"EOS_TAIT",                      kEos,   61, 3,   9, kEosCards, "4", "t2 s16", _, ""},
  {"EOS_JWL",                       kEos,   61, 4,   8, kEosCards, "4", "t2 s16", _, ""},
  {"EOS_TILLOTSON",                 kEos,   61, 5,  14, kEosCards, "4", "t2 s16", _, ""},
  {"EOS_MURNAGHAN",                 kEos,   61, 6,  14, kEosCards, "4", "t2 s16", _, "-"},
  {"PATH",                          kNone,  62, 0,  80, "(2i10) (3e20.3)", "5", "t1 r2 f2", _, ""},
  {"PATH_PROJECT",                  kNone,  63, 0,  80, "(2i10) (3i10)", "5", "t1 f2", _, "-"},
  {"SPRING",                        kNone,  64, 0,   7, "(3i10,4e10.3,i10,e10.3)", "5,1,1", "x", _, "CONNECTOR_SPRING"},
  {"CONNECTOR_SPRING",              kNone,  64, 0,  17, "(3i10,4e10.3,i10,e10.3)", "5,1,1", "x", _, ""},
  {"LOAD_DAMPING",                  kNone,  65, 0,  13, "(3i10,3e10.3,i10)", "0,-1,5", "t1", _, ""},
  {"SMS_CLUSTER",                   kNone,  66, 0,  12, "(2i10,2e10.3,i10,3e10.3)", "0,-1", "-", _, ""},
  {"RIGID_BODY_INERTIA",            kNone,  67, 0,  19, "(i10,7e10.3) (6e10.3)", "3", "-", _, ""},
  {"OUTPUT_STATE",                  kNone,  68, 0,  13, "(8i10)", "-", "-", _, "-"},
  {"LOAD_CENTRIFUGAL",              kNone,  69, 0,  17, "(4i10,2e10.3,i10)", "0,0,5,5", "t1", _, ""},
  {"CONNECTOR_RIGID",               kNone,  70, 0,  16, "(7i10)", "5", "t1", _, ""},
  {"INITIAL_CONTACT_LEGACY",        kNone,  71, 0,  80, "(5i8,4e10.3)", "-", "-", _, ""},
  {"WELD",                          kNone,  72, 0,   5, "(4i10,2e10.3,2i10) (2i10)", "-", "-", _, ""},
  {"RIGID_BODY_MERGE",              kNone,  73, 0,  18, "(i10)", "5", "t1", _, ""},
  {"TRANSFORM",                     kNone,  74, 0,  80, "(a80) (3e10.3,5i10) (6e10.3) (6e10.3,i10)", "-", "-", R, "INCLUDE"},
  {"INITIAL_STATE_WELDSIM",         kNone,  75, 0,  22, "(i10,6e10.3) (i10,6e10.3)", "-", "r2", _, ""},
  {"FUNCTION",                      kNone,  76, kSubIdScope, 80, "(2i10,2e10.3,5i10) (a160)", "5", "t2 s8 f9", _, ""},
  {"INITIAL_STRESS_WELDSIM",        kNone,  77, 0,  23, "(e10.3) (i10,6e10.3)", "-", "r2", _, ""},
  {"INITIAL_STRESS_NODE",           kNone,  77, 0,  20, "(e10.3) (i10,6e10.3)", "-", "r2", _, "INITIAL_STRESS_WELDSIM"},
  // PROP_DAMAGE: unit-table id 6000 + sub-id.
  {"PROP_DAMAGE_JC",                kPropDamage, 78, 1, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_CL",                kPropDamage, 78, 2, 16, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_ZEK_ISO",           kPropDamage, 78, 3, 20, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_ZEK_GENERAL",       kPropDamage, 78, 4, 24, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_STRAIN",            kPropDamage, 78, 5, 19, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_ZEK",               kPropDamage, 78, 6, 17, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_MTSB",              kPropDamage, 78, 7, 17, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_BRITTLE",           kPropDamage, 78, 8, 20, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_CL_ANISOTROPIC",    kPropDamage, 78, 9, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_CL_0_45_90",        kPropDamage, 78, 10, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_ADIABATIC_SHEAR_BAND", kPropDamage, 78, 11, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_HC",                kPropDamage, 78, 12, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_XW",                kPropDamage, 78, 13, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_CL_REGULARIZE",     kPropDamage, 78, 14, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_GOLDTHORPE",        kPropDamage, 78, 15, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_JC_REGULARIZE",     kPropDamage, 78, 16, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_CL_0_45_90_REGULARIZE", kPropDamage, 78, 17, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_CL_EXTENDED",       kPropDamage, 78, 18, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"PROP_DAMAGE_CL_EXTENDED_REGULARIZE", kPropDamage, 78, 19, 40, kDmgCards, "4", kDmgOptions, _, ""},
  {"BC_TEMPERATURE",                kNone,  79, 0,  15, "(3i10,3e10.3)", "0,0,5", "t1", _, ""},
  {"PROP_THERMAL",                  kNone,  80, 1,  13, "(i10,6e10.3,i10)", "4", "t1 x s8", _, ""},
  {"INITIAL_TEMPERATURE",           kNone,  81, 0,  20, "(3i10,e10.3)", "0,-1,5", "-", _, ""},
  {"UNIT_SYSTEM",                   kNone,  82, 0,  80, "(i10,a15)", "-", "-", _, ""},
  // MERGE_FAILURE: unit-table id 8000 + sub-id.
  {"MERGE_FAILURE_COHESIVE",        kMergeFailure, 83, 1, 23, kMergeFailureCards, "5", "s8", _, ""},
  {"MERGE_FAILURE_FORCE",           kMergeFailure, 83, 2, 20, kMergeFailureCards, "5", "s8", _, ""},
  {"MERGE_FAILURE_FUNCTION",        kMergeFailure, 83, 3, 80, kMergeFailureCards, "5", "s8", _, ""},
  {"MERGE_FAILURE_BOLT",            kMergeFailure, 83, 4, 80, kMergeFailureCards, "5", "s8", _, "-"},
  {"PRESTRESS_BOLT",                kNone,  84, 0,  15, "(3i10,3e10.3,2i10)", "5,3,3,5", "t1 i", _, ""},
  // DETONATION_POINT: matched like a family; unit-table id 85.
  {"DETONATION_POINT_NODE",         kDetonationPoint, 85, 1, 22, kDetonationCards, "-", "x s8", _, "DETONATION_POINT"},
  {"DETONATION_POINT_COORDINATE",   kDetonationPoint, 85, 2, 28, kDetonationCards, "-", "x s8", _, "DETONATION_POINT"},
  {"INITIAL_DAMAGE_RANDOM",         kNone,  86, 0,  22, "(2i10,4e10.3,2i10)", "0x6,5", "x", _, ""},
  {"SPH_SENSOR_PRESSURE",           kNone,  87, 0,  20, "(2i10)", "-", "-", _, ""},
  {"SPH_SENSOR_WATER_LEVEL",        kNone,  88, 0,  23, "(2i10)", "-", "-", _, ""},
  {"INITIAL_STATE_HAZ",             kNone,  89, 0,  18, "(6i10)", "0x4,5,5", "-", _, ""},
  {"REFINE",                        kNone,  90, 0,  40, "(5i10,2e10.3,i10)", "0,-1,0,5", "-", _, ""},
  {"SET_GEOMETRY",                  kNone,  91, 0,  13, "(2i10) (8i10)", "5,0,5x8", "t1 r2", _, ""},
  // COMPONENT: unit-table id 2000 + sub-id. REBAR and RHUBARB lead to
  // keyword 117 when the whole name stands from column 2.
  {"COMPONENT_BOX",                 kComponent, 92, 1, 15, kCompCards, "5,3,0x3,5", kCompOptions, _, ""},
  {"COMPONENT_SPHERE",              kComponent, 92, 2, 80, kCompCards, "5,3,0,0,5", kCompOptions, _, ""},
  {"COMPONENT_BOLT",                kComponent, 92, 3, 15, kCompCards, "5,3x4,5,5", kCompOptions, _, ""},
  {"COMPONENT_PIPE",                kComponent, 92, 4, 15, kCompCards, "5,3,0x3,5", kCompOptions, _, ""},
  {"COMPONENT_CYLINDER",            kComponent, 92, 5, 19, kCompCards, "5,3,0,0,5", kCompOptions, _, ""},
  {"COMPONENT_BOX_IRREGULAR",       kComponent, 92, 6, 24, kCompCards, "5,3,0x3,5", kCompOptions, _, ""},
  {"COMPONENT_SPHERE_PREPACKED",    kComponent, 92, 7, 80, kCompCards, "5,3,0,0,5", kCompOptions, _, ""},
  {"COMPONENT_REBAR",               kComponent, 117, 0, 40, kRebarCards, "5,3,0x3,5", "t1 f8", _, ""},
  {"COMPONENT_RHUBARB",             kComponent, 117, 0, 40, kRebarCards, "5,3,0x3,5", "t1 f8", _, "COMPONENT_REBAR"},
  {"MERGE_DUPLICATED_NODES",        kNone,  93, 0,  23, "(4i10,e10.3,2i10)", "0,-1,0,-1", "t2 f7", _, ""},
  {"ANALYSIS_EXPLICIT",             kNone,  94, 0,  18, "(7e10.3,i10) (8e10.3)", "-", "s8", _, "ANALYSIS"},
  {"ANALYSIS_TYPE",                 kNone,  94, 0,  14, "(7e10.3,i10) (8e10.3)", "-", "s8", _, "ANALYSIS"},
  {"SPH_EMITTER",                   kNone,  95, 0,  12, "(2i10,2e10.3)", "-", "-", _, ""},
  {"INITIAL_STATE_TEXTURE",         kNone,  96, 0, 100, "(i10,6e10.3)", "-", "-", _, ""},
  {"INITIAL_MATERIAL_DIRECTION",    kNone,  96, 0, 100, "(i10,6e10.3)", "-", "-", _, "INITIAL_STATE_TEXTURE"},
  {"LOAD_SHEAR",                    kNone,  97, 0,  11, "(6i10,2e10.3)", "5,0,-1,5x4", "t1 i", _, ""},
  {"INITIAL_YIELD_STRESS_RANDOM",   kNone,  98, 0,  28, "(2i10,6e10.3)", "-", "-", _, ""},
  {"OUTPUT_SENSOR",                 kNone, 100, 0,  80, "(2i10,4e10.3,5i10)", "5,3,0x4,5,0,0,5", "t1 f11", _, ""},
  {"GPU_DEVICE",                    kNone, 101, 0,  11, "(8i10)", "-", "-", _, ""},
  {"INITIAL_DAMAGE_SURFACE_RANDOM", kNone, 102, 0,  30, "(2i10,4e10.3,2i10)", "0x6,5", "-", _, ""},
  {"GPU_PRIORITY",                  kNone, 103, 0,  13, "(8i10)", "-", "-", _, ""},
  {"INITIAL_THICKNESS",             kNone, 104, 0,  18, "(i10,e10.3)", "-", "-", _, ""},
  {"INITIAL_STRESS_FUNCTION",       kNone, 105, 0,  24, "(8i10) (i10)", "0,-1,5x6", "-", _, ""},
  {"TRANSFORM_MESH_CYLINDRICAL",    kNone, 106, 0,  27, "(8i10)", "5,0,-1,5x5", "t2", _, ""},
  {"INCLUDE_BINARY",                kNone, 108, kSubIdInputUnits, 15, "(a160,2i10)", "-", "s3 f2", _, ""},
  {"TRANSFORM_MESH_CARTESIAN",      kNone, 109, 0,  25, "(8i10)", "5,0,-1,5x4", "t2", _, ""},
  {"CONTACT",                       kNone, 110, 0,  30, kContactCards, kContactIds, "t1 x", _, ""},
  {"CONTACT_SUPER",                 kNone, 110, 0,  30, kContactCards, kContactIds, "t1 x", _, "CONTACT"},
  // INITIAL_MATERIAL_DIRECTION_: unit-table id 5000 + sub-id.
  {"INITIAL_MATERIAL_DIRECTION_WRAP",   kMaterialDirection, 111, 1, 100, kDirectionCards, "5,0,-1", "t2 x s8", _, ""},
  {"INITIAL_MATERIAL_DIRECTION_VECTOR", kMaterialDirection, 111, 2, 100, kDirectionCards, "5,0,-1", "t2 x s8", _, ""},
  {"INITIAL_MATERIAL_DIRECTION_PATH",   kMaterialDirection, 111, 3, 100, kDirectionCards, "5,0,-1", "t2 x s8", _, ""},
  {"SPH_WATER_ENTRY_LAB",           kNone, 112, 0,  20, "(2i10,5e10.3) (6i10) (a10,7e10.3)", "-", "x", _, ""},
  {"ADD_MASS",                      kNone, 113, 0,  11, "(3i10,e10.3,i10)", "5,0,-1", "t2 x", _, ""},
  {"INITIAL_DAMAGE_FUNCTION",       kNone, 114, 0,  24, "(4i10)", "-", "-", _, ""},
  {"BETA",                          kNone, 115, 0,   5, "(i10)", "-", "-", _, "-"},
  {"INITIAL_CONTACT",               kNone, 116, 0,  16, "(i4,6i8,4e12.4)", "-", "-", _, ""},
  {"ELEMENT_REBAR",                 kNone, 118, 0,  22, "(5i8)", "2,3,1,1", "-", _, ""},
  {"ELEMENT_RHUBARB",               kNone, 118, 0,  22, "(5i8)", "2,3,1,1", "-", _, "ELEMENT_REBAR"},
  {"SPEED",                         kNone, 119, 0,   6, "(8i10)", "-", "-", _, "-"},
  {"POWDER_BURN_IGNITE",            kNone, 120, 0,  80, "(8i10) (8e10.3)", "-", "t2 r2", _, ""},
  {"CONTACT_REBAR",                 kNone, 121, 0,  14, "(i10)", "-", "t1", _, ""},
  {"SPH_SENSOR_FLOW",               kNone, 122, 0,  16, "(i10,7e10.3)", "-", "t1", _, "-"},
  {"SPH_SENSOR_STATE",              kNone, 123, 0,  17, "(3i10)", "-", "t1", _, "-"},
  {"INITIAL_STATE_PBLAST",          kNone, 124, 0,  21, "(3i10) (2i10,10e14.6)", "-", "t1 r2", _, "-"},
  {"REFINE_INTERFACE",              kNone, 125, 0,  80, "(4i10)", "-", "-", _, "-"},
  {"MERGE_NODE_TO_FACE",            kNone, 126, 0,  80, "(5i10)", "1x5", "-", _, ""},
  {"PERODE",                        kNone, 127, 0,  80, "(4i10,3e10.3) (4e10.3) (8i10)", "-", "-", _, "-"},
  {"EXPORT_PRESSURE",               kNone, 128, 0,  80, "(4i10,2e10.3)", "-", "-", _, "-"},
  {"REGULARIZE",                    kNone, 129, 0,  80, "(2i10,6e10.3)", "-", "-", _, "-"},
  {"VELOCITY_CAP",                  kNone, 130, 0,  80, "(4e10.3)", "-", "-", _, "-"},
  {"SMS_LINEAR",                    kNone, 131, 0,  80, "(i10) (2i10,5e10.3) (3i10) (3i10) (3i10)", "-", "-", _, ""},
  {"PARTICLE_DOMAIN",               kNone, 132, 0,  80, "(2i10,6e10.3) (6e10.3) (6i10) (e10.3,3i10)", "-", "f24", _, ""},
  // PARTICLE: whole names; unit-table id 7000 + sub-id.
  {"PARTICLE_AIR",                  kParticle, 133, 1, 80, kParticleCards, "5,0x4,5", "t1 x s3 f4", _, ""},
  {"PARTICLE_HE",                   kParticle, 133, 2, 80, kParticleCards, "5,0x4,5", "t1 x s3 f4", _, ""},
  {"PARTICLE_SOIL",                 kParticle, 133, 3, 80, kParticleCards, "5,0x4,5", "t1 x s3 f4", _, ""},
  {"PARTICLE_SPH",                  kParticle, 133, 4, 80, kParticleCards, "5,0x4,5", "t1 x s3 f4", _, ""},
  {"PARTICLE_DETONATION",           kNone, 134, 0,  80, "(2i10) (5e10.3,3i10)", "5", "t1 x f2", _, ""},
  {"PARAMETER_RANGE_CONTINUOUS",    kNone, 135, 0,  80, "(i10) (3e10.3)", "-", "t1", _, "-"},
  {"PARAMETER_RANGE_DISCRETE",      kNone, 136, 0,  80, "(i10) (e10.3,a40)", "-", "t1 r2", _, "-"},
  {"PARAMETER_RANGE_BOOL",          kNone, 137, 0,  80, "(i10)", "-", "t1", _, "-"},
  {"QURN",                          kNone, 138, 0,  80, "(8i10) (a80) (a80)", "-", "-", _, "-"},
  {"PRESTRESS_BLIND_HOLE_BOLT",     kNone, 139, 0,  80, "(3i10,3e10.3)", "5,3,3,5", "t1 i", _, ""},
  {"OUTPUT_USER",                   kNone, 141, 0,  80, "(a80) (i6,a60,2i6) (a60,2i10)", "0,5,0,5,0,0,5", "r3", _, ""},
  {"TRANSFORM_END",                 kNone, 142, 0,  80, "(i10)", "-", "-", R, "-"},
  {"RIGID_BODY_ADD_NODES",          kNone, 143, 0,  80, "(i10) (3i10)", "5,3", "t1", _, "-"},
  {"CONNECTOR_GLUE_LINE",           kNone, 144, 0,  80, "(i10) (5i10,3e10.3) (8e10.3) (e10.3)", "5,0,-1,0,-1,5", "t2", _, ""},
  {"TABLE",                         kNone, 145, 0,  80, "(3i10) (16e10.3)", "5", "t2 r2 f3", _, ""},
  {"CONNECTOR_SPOT_WELD",           kNone, 146, 0,  80, "(2i10) (3i10,3e10.3) (8e10.3)", "5,0,0,-1,5", "t2", _, ""},
  {"CONNECTOR_GLUE_SURFACE",        kNone, 147, 0,  80, "(i10) (4i10,e10.3) (8e10.3)", "5,0,-1,0,-1", "t2", _, ""},
  {"LOAD_AIR_BLAST",                kNone, 148, 0,  80, "(i10) (2i10,4e10.3,2i10) (2i10,e10.3,i10,e10.3)", "5,0,-1,0x4,5", "t2", _, ""},
  {"MAP",                           kNone, 149, 0,  80, "(4i10) (8e10.3)", "5", "t2 r2", _, "-"},
  {"GPU_ADVANCED",                  kNone, 150, 0,  80, "(8i10)x5", "-", "-", R, ""},
  {"REMAP",                         kNone, 151, 0,  80, "(i10) (8i10)", "5,3,3", "t2", _, ""},
  {"INITIAL_FLAW_SURFACE_RANDOM",   kNone, 152, 0,  30, "(i10) (2i10,4e10.3)", "5", "-", _, "-"},
  {"REDISTRIBUTE_MESH_CARTESIAN",   kNone, 153, 0,  80, "(i10) (3i10,4e10.3,i10) (3e10.3)", "5,0,-1", "t2", _, ""},
  {"PARTICLE_CONTACT",              kNone, 154, 0,  80, "(8e10.3)", "-", "-", _, "-"},
  {"BRENIK",                        kNone, 154, 0,  80, "(8e10.3)", "-", "-", _, "-"},
  {"SPECIMEN",                      kNone, 155, 0,  80, "(i10) (4i10,4e10.3) (8e10.3)", "-", "-", _, "-"},
  {"SPH_DOMAIN",                    kNone, 156, 0,  80, "(6e10.3) (6i10)", "-", "-", _, "-"},
  {"ORSA_VELK",                     kNone, 157, 0,  80, "(8e10.3)", "-", "-", _, "OUTPUT_SECTION"},
  {"OUTPUT_SECTION",                kNone, 157, 0,  80, "(4i10,2e10.3,i10)", "-", "t2", _, ""},
  {"OUTPUT_USER_COLLECTION",        kNone, 158, 0,  80, "(a80) (3i10) (8i10)", "0,5,0,-1,0,5", "-", _, ""},
  {"SCRIPT_PYTHON",                 kNone, 159, 0,  80, "(a80)", "-", "-", _, "-"},
  {"OUTPUT_J_INTEGRAL",             kNone, 160, 0,  80, "(4i10,2e10.3,i10)", "-", "t2", _, ""},
  {"OUTPUT_SENSOR_THICKNESS",       kNone, 161, 0,  80, "(2i10,3e10.3,i10,2e10.3,i10) (3e10.3)", "5,3", "t2 f9", _, ""},
  {"RIGID_BODY_UPDATE",             kNone, 162, 0,  80, "(i10)", "-", "-", _, ""},
  {"SUBDIVIDE_PART_THICKNESS",      kNone, 163, 0,  80, "(i10) (2i10,3e10.3,4i10)", "5,3,5", "t2 f10", _, ""},
  {"SMS_ROLLING",                   kNone, 164, 0,  80, "(i10) (2i10,3e10.3)", "-", "t2", _, ""},
  {"OUTPUT_SENSOR_PART",            kNone, 165, 0,  80, "(2i10)", "5,3", "t2", _, ""},
  {"TRIM_HOLE",                     kNone, 166, 0,  80, "(i10) (3i10,3e10.3,2i10)", "5,0,-1,5", "t2 f9", _, ""},
  {"PARTICLE_DOMAIN_CLEANUP",       kNone, 167, 0,  80, "(i10,e10.3,2i10,3e10.3) (3e10.3)", "-", "t2", _, ""},
  {"CLEANUP_PARTICLE_SPH",          kNone, 167, 0,  80, "(i10,e10.3,2i10,3e10.3) (3e10.3)", "-", "t2", _, "PARTICLE_DOMAIN_CLEANUP"},
  {"OUTPUT_SENSOR_EXTENDED",        kNone, 168, 0,  80, "(i10) (2i10,e10.3,5i10) (a40)", "-", "t2 r3", _, "-"},
  {"CONNECTOR_DAMPER",              kNone, 169, 0,  80, "(i10) (3i10,5e10.3,i10) (4i10)", "5,3,3,5,0x6,5x4", "t2 f10", _, ""},
  {"INITIAL_STATE_REBAR",           kNone, 170, 0,  80, "(i10,7e10.3)", "-", "t2", _, ""},
  {"INITIAL_STATE_RHUBARB",         kNone, 170, 0,  80, "(i10,7e10.3)", "-", "t2", _, "INITIAL_STATE_REBAR"},
  {"LOAD_FORCE_INTERACT",           kNone, 171, 0,  80, "(i10) (8i10)", "5,0,-1,0,-1", "t2", _, ""},
  {"CLEANUP_ELEMENT",               kNone, 172, 0,  16, "(2i10) (5i10)", "5,0,0,-1,5,5", "t2", _, ""},
  {"SPH_SENSOR_SHAPED_CHARGE",      kNone, 173, 0,  80, "(i10) (i10,3e10,2i10)", "-", "t2", _, "-"},
  {"PARTICLE_PRESCRIBE_STATE",      kNone, 174, 0,  80, "(i10) (2i10,5e10.3)", "-", "t2", _, ""},
  {"VULNERABLE_AREA_ASSESSMENT",    kNone, 175, 0,  80, kVaaCards, "5,5,0,-1,0,-1,5,0x11,5,0x3,5x4,0", "t2 s27", _, ""},
  {"VAA",                           kNone, 175, 1,  80, kVaaCards, "5,5,0,-1,0,-1,5,0x11,5,0x3,5x4,0", "t2 s27", _, "VULNERABLE_AREA_ASSESSMENT"},
  {"INITIAL_PLASTIC_STRAIN_FUNCTION", kNone, 176, 0, 80, "(5i10)", "5,0,-1,5", "t2", _, ""},
  {"TRIM_SLAB",                     kNone, 177, 0,  80, "(i10) (4i10,4e10.3,i10)", "5,0,-1,5,5", "t2 f10", _, "-"},
  {"OPTIMIZATION_GA",               kNone, 178, 0,  80, "(4i10,2e10.3,i10) (8i10) (2e10.3)", "5,0x6,5x8", "t2 r3", _, ""},
  {"BC_TELEPORT",                   kNone, 179, 0,  80, "(i10) (3i10,e10.3,2i10) (9e10.3)", "-", "t2 x", _, ""},
  {"PARTICLE_SPH_JET",              kNone, 180, 0,  80, "(2i10) (8e10.3) (8e10.3)", "-", "t2", _, ""},
  {"PROP_SPOT_WELD",                kNone, 181, 0,  80, "(i10) (8e10.3) (8e10.3)", "-", "t2", _, ""},
  {"CONNECTOR_SPOT_WELD_NODE",      kNone, 182, 0,  80, "(6i10)", "5,1,5,0,0,-1", "-", _, ""},
  {"OUTPUT_ERROR",                  kNone, 183, 0,  80, "(a80)", "-", "-", _, "-"},
  {"OUTPUT_WITNESS_PLATE",          kNone, 184, 0,  80, "(2i10,3e10.3,i10)", "5,3", "t2", _, ""},
  {"CONTACT_ACCURACY",              kNone, 185, 0,  80, "(5i10)", "5,0,-1", "t2", _, "-"},
  {"OUTPUT_CONTACT_FORCE",          kNone, 186, 0,  80, "(3i10)", "5,0,-1", "t2", _, "-"},
  {"PETRIFY",                       kNone, 187, 0,  80, "(2i10) (2i10,2e10.3,i10)", "5,0,0,-1", "t2 x f2", _, ""},
  {"COUPLING_APOLLO",               kNone, 188, 0,  80, "(a80) (3i10,5e10.3)", "-", "-", _, "-"},
  {"LOAD_THERMAL_RADIATION",        kNone, 189, 0,  80, "(2i10) (2i10,4e10.3)", "5,0,0,-1", "t2", _, ""},
  {"LOAD_UNDEX",                    kNone, 190, 0,  80, "(i10) (2i10,3e10.3,i10,e10.3) (8e10.3) (8e10.3)", "0,0,-1", "t2", _, ""},
  {"COUPLING_REBAR",                kNone, 191, 0,  80, "(i10) (6i10)", "-", "t2", _, ""},
  {"COUPLING_RHUBARB",              kNone, 191, 0,  80, "(i10) (6i10)", "-", "t2", _, "COUPLING_REBAR"},
  {"DEFINE_ELEMENT_SET",            kNone, 192, 0,  80, "(i10) (4i10,e10.3)", "-", "t2", _, ""},
  {"CHANGE_PART_ID",                kNone, 193, 0,  80, "(i10) (3i10)", "5,3,3,5", "t2", _, "-"},
  {"FREQUENCY_CUTOFF",              kNone, 194, 0,  80, "(i10) (2i10,4e10.3,i10,2e10.3)", "5,0,-1", "t2 x", _, ""},
  {"PARTICLE_SPH_JET_LSC",          kNone, 195, 0,  80, "(2i10) (8e10.3) (3e10.3) (3e10.3)", "-", "t2", _, "-"},
  {"EROSION_CRITERION",             kNone, 196, 0,  80, "(i10) (2i10,6e10.3)", "5,0,-1", "t2", _, ""},
  {"RANDOM_NUMBER_GENERATOR_SEED",  kNone, 197, 0,  80, "(i10)", "-", "t2", _, "-"},
  {"FUNCTION_DISCRETIZE",           kNone, 198, 0,  80, "(2i10) (a10,2e10.3,2i10)x4", "-", "t2", _, ""},
  {"CFD_DOMAIN",                    kNone, 199, 0,  80, "(i10) (2i10,e10.3,5i10) (7e10.3) (6i10) (e10.3,i10,e10.3)", "-", "t2", _, ""},
  {"CFD_GAS",                       kNone, 200, 1,  80, "(2i10) (a10,2i10) (8e10.3)x2", "5,0,0,5", "t2 s2", _, "-"},
  {"CFD_HE",                        kNone, 200, 2,  80, "(2i10) (a10,2i10) (8e10.3)x3", "5,0,0,5", "t2 s2", _, "-"},
  {"CFD_DETONATION",                kNone, 201, 0,  80, "(i10) (5e10.3,3i10)", "-", "t2 x", _, ""},
  {"CFD_MAP",                       kNone, 202, 0,  80, "(a80) (3e10.3)", "-", "-", _, "-"},
  {"BC_PERIODIC",                   kNone, 203, 0,  80, "(i10) (4i10)", "-", "t2", _, ""},
  {"CFD_STATE",                     kNone, 204, 1,  80, "(2i10) (6e10.3,2i10)", "-", "t2 s2", _, "CFD_SOURCE"},
  {"CFD_SOURCE",                    kNone, 204, 2,  80, "(2i10) (6e10.3,2i10)", "-", "t2 s2", _, ""},
  {"OUTPUT_DAMAGE_MAP",             kNone, 205, 0,  80, "(i10) (5i10) (6e10.3)", "-", "t2", _, ""},
  {"INITIAL_DAMAGE_MAP",            kNone, 206, 0,  80, "(i10) (4i10,5e10.3) (6e10.3)", "-", "t2", _, ""},
  {"SCRIPT_PYTHON_CODE",            kNone, 207, 0,  80, "(a80)", "-", "-", _, "-"},
  {"OUTPUT_DEBUG",                  kNone, 208, 0,  80, "(a80)", "-", "-", _, "-"},
  {"BOLT_FAILURE",                  kNone, 209, 0,  80, "(i10) (2i10,3e10.3)", "-", "t2", _, ""},
  {"COLLAPSE_PART_THICKNESS",       kNone, 210, 0,  80, "(i10) (2i10)", "-", "t2", _, "-"},
  {"SMOOTH_PRESSURE",               kNone, 211, 0,  80, "(i10)", "-", "t2", _, "-"},
  {"CFD_REACTIVE_PARTICLE",         kNone, 212, 0,  80, "(i10) (i10,7e10.3) (2i10)", "5,5,0x7,5,5", "t2", _, "-"},
  {"CFD_WIND_TUNNEL",               kNone, 213, 0,  80, "(2i10)", "5", "t2", _, ""},
  {"CONTACT_PENETRATION_RELAXATION", kNone, 214, 0, 80, "(i10) (2i10,e10.3)", "-", "t2", _, ""},
  {"PARTICLE_REDISTRIBUTE",         kNone, 215, 0,  80, "(i10) (4i10)", "-", "t2", _, ""},
  {"LOAD_EM_CABLE",                 kNone, 216, 0,  80, "(i10) (4i10,e10.3)", "5,3,3,5,5", "t2", _, ""},
};

// Families: prefix, the column where members start, unit-table base.
constexpr KeywordFamilyInfo kFamilies[] = {
  {kNone,               0,   "",                            2,  0},
  {kMat,                9,   "MAT",                         6,  1000},
  {kCoordinateSystem,   38,  "COORDINATE_SYSTEM",           20, 4001},
  {kGeometry,           54,  "GEOMETRY",                    11, 3000},
  {kEos,                61,  "EOS",                         6,  9000},
  {kPropDamage,         78,  "PROP_DAMAGE",                 14, 6000},
  {kMergeFailure,       83,  "MERGE_FAILURE",               16, 8000},
  {kDetonationPoint,    85,  "DETONATION_POINT",            19, 0},
  {kComponent,          92,  "COMPONENT",                   12, 2000},
  {kMaterialDirection,  111, "INITIAL_MATERIAL_DIRECTION_", 29, 5000},
  {kParticle,           133, "",                            2,  7000},
};

// Lines that are not commands: the unit-block lines and the parameter
// commands before all keywords, the rest after them.
constexpr NonCommandEntry kNonCommands[] = {
  {"~CONVERT_FROM",     1, 13, KeywordAction::kConvertFrom, 0, 0, 0, true},
  {"~convert_from",     1, 13, KeywordAction::kConvertFrom, 0, 0, 0, true},
  {"~END_CONVERT",      1, 12, KeywordAction::kEndConvert, 0, 0, 0, true},
  {"~end_convert",      1, 12, KeywordAction::kEndConvert, 0, 0, 0, true},
  {"PARAMETER",         2, 80, KeywordAction::kParameter, 0, 0, 0, true},
  {"PARAMETER_GLOBAL",  2, 80, KeywordAction::kParameter, 0, 0, 1, true},
  {"PARAMETER_DEFAULT", 2, 80, KeywordAction::kParameter, 0, 0, 2, true},
  {"KEYWORD",           2,  8, KeywordAction::kSkip, 0, 0, 0, false},
  {"INCLUDE",           2,  9, KeywordAction::kSkip, 0, 0, 0, false},
  {"END",               2,  5, KeywordAction::kEnd, 0, 0, 0, false},
  {"REPEAT_CYCLE",      2, 13, KeywordAction::kRepeatCycle, 0, 0, 0, false},
  {"SPH_FLUID",         2, 80, KeywordAction::kObsolete, kMsgSphFluidObsolete, 1, 0, false},
  {"PBLAST_AIR",        2, 11, KeywordAction::kObsolete, kMsgPblastAirObsolete, 1, 0, false},
  {"PSOIL",             2,  6, KeywordAction::kObsolete, kMsgPsoilObsolete, 1, 0, false},
  {"FUNCTION?STATIC",   2, 16, KeywordAction::kObsolete, kMsgFunctionStaticUnsupported, 0, 0, false},
};
// clang-format on

// ---- Checks of the table, made when the program is compiled -------------------

namespace kn = keyword_notation;
// Upper limit for the window column of the table, whose widest windows are 100. It equals the
// width of the a160 text fields in the Python material and FUNCTION rows.
constexpr int32_t kLineWidthForTable = 160;

// Tests one row on its own and stops at the first rule it breaks. A name of n characters that
// starts in column 2 ends in column n + 1, which is the least window allowed: TIME has four
// characters and a window of 5. The match order, the message name and the agreement of a row's
// keyword id with its family are not tested, so these have to be kept by hand.
constexpr bool row_is_well_formed(const KeywordEntry& e) {
  // The longest name now in the table has 34 characters, PROP_DAMAGE_CL_EXTENDED_REGULARIZE. The
  // empty name is refused first, since the window rule below would let it through with a window of
  // 1.
  if (e.name.empty() || e.name.size() > 40) return false;
  // 216 is the id of the last row, LOAD_EM_CABLE. A new keyword numbered 217 fails the build until
  // this limit is raised. Ids inside the range need not all be in use (no row has 99, 107 or 140),
  // and several rows may share one, as the aliases do.
  if (e.keyword_id < 1 || e.keyword_id > 216) return false;
  // The window never ends inside the name.
  if (e.window < static_cast<int32_t>(e.name.size()) + 1 || e.window > kLineWidthForTable)
    return false;
  // Repeats count in full: "(i10,6e10.3,i10) (8e10.3)x7" is 1 + 7 = 8 cards. The number is used
  // three times below, for the card limit, for the loop over the formats and for the repeating
  // card.
  const int32_t cards = kn::card_count(e.cards);
  // A row without a card is refused as well as one with too many. The test stands before the loop
  // so that the loop runs over a count already known to lie within 1 to kMaxCards.
  if (cards < 1 || cards > kMaxCards) return false;
  // Cards are numbered from 1, so the last one is included in the loop. Each format is measured
  // separately, and a repeated card is looked at once per repetition; the cost falls on the
  // compiler alone.
  for (int32_t k = 1; k <= cards; ++k)
    if (kn::card_format(e.cards, k).size() > kCardFormatWidth) return false;
  // The total over all cards, which is the scale for every field number in a row. For kMatCards it
  // is 8 + 7 x 8 = 64. The ID classes and the options below are both held against it.
  const int32_t fields = kn::field_count(e.cards);
  if (fields < 1) return false;
  // Filled by parse_options and read further down. As this runs in a constant expression, each
  // member that is read must have been given a value by then; reading an unset one would stop the
  // compilation.
  KeywordOptions o;
  // Option text that does not parse fails the row here, before any of its numbers are compared.
  // The tests below may therefore take the contents of o as the parsed form of the whole column.
  if (!kn::parse_options(e.options, o)) return false;
  // Repeats are counted in full here too: "4,0x3,4x3" stands for seven classes, not three.
  const int32_t id_classes = kn::id_class_count(e.id_classes);
  // A negative count is refused, zero is accepted. The list may be shorter than the fields but not
  // longer, apart from the allowance of id_line_mode for rows that have it. BC_MOTION shows the
  // usual slack with 37 classes for 39 fields, while RIGID_BODY_JOINT uses its 27 fields to the
  // full.
  if (id_classes < 0 || id_classes > fields + o.id_line_mode) return false;
  // Only the upper limit is tested, so a value of zero passes. The limit is inclusive: the 64 in
  // kMatOptions is accepted with the 64 fields of kMatCards, but would fail if the repeat of the
  // last card were cut to x6, which leaves 56. A number that is wrong but still inside the row is
  // not noticed.
  for (const int32_t f :
       {o.sub_id_field, o.conceal_field, o.transform_field, o.repeat_counter_field})
    if (f > fields) return false;
  // This is a card number, so it is compared with the card count and not with the fields. SET_NODE
  // has two cards and repeats the second, which is the highest value it may name.
  if (o.repeating_card > cards) return false;
  // Reached only when every rule held; the row has not been compared with its neighbours, and
  // families_are_contiguous covers just the grouping.
  return true;
}

// Applies the row test to the whole table. The loop takes its length from the array, so a new row
// is covered without any change here.
constexpr bool table_is_well_formed() {
  // The first bad row ends the search and the result does not tell which one it was. After a
  // failed build, look first at the rows or shared layouts touched last, since one wrong shared
  // constant fails every row that uses it.
  for (const KeywordEntry& e : kTable)
    if (!row_is_well_formed(e)) return false;
  return true;
}

// The rows of a family stand together, so that a family is tested as one.
constexpr bool families_are_contiguous() {
  // One pass over the whole table for each family. The families come from kFamilies and not from
  // the enumeration, so a new family is tested only once it has an entry there.
  for (const KeywordFamilyInfo& f : kFamilies) {
    // Rows without a family are scattered between the others and would fail the test at once: NODE
    // comes before the MAT block and PART after it, so kNone is inside, after and then met again.
    if (f.family == kNone) continue;
    // Set back for each family, inside the outer loop. For kEos it stays 0 up to INITIAL_STATE,
    // turns 1 at EOS_GRUNEISEN, stays 1 to EOS_MURNAGHAN, turns 2 at PATH and remains 2 to the end
    // of the table.
    int state = 0;  // 0 before, 1 inside, 2 after the family's rows
    // The rows are visited in table order, which is the match order, so being neighbours here
    // means being tried one after the other.
    for (const KeywordEntry& e : kTable) {
      // Membership goes by the family column alone. COMPONENT_REBAR therefore counts as a
      // component in spite of its keyword id 117, and has to stay in the block with the others.
      const bool member = e.family == f.family;
      // A member seen after the block has ended means the family is split in two. This test must
      // come before the state is set to 1 below; the other way round, the second block would
      // overwrite the 2 and the split would go unseen.
      if (member && state == 2) return false;
      // Entering the block and staying in it are the same step, so a family of one row needs no
      // special case.
      if (member) state = 1;
      // Only a block that has begun can end. Rows before the first member leave the state at 0,
      // and a family that has no rows at all stays at 0 and passes.
      if (!member && state == 1) state = 2;
    }
  }
  // All families have been gone through without a second block. The order of the families among
  // themselves, and of the rows inside one, is left open by this check.
  return true;
}

// Evaluated while compiling, so a malformed row stops the build and nothing is tested at start-up.
// It works only as long as the table and the keyword_notation functions it calls can be used in
// constant expressions.
static_assert(table_is_well_formed(), "a row of the keyword table is malformed");
// A row added at the end of the table with the family of an earlier block fails here. Put it
// inside the block instead, and before any member whose name would match it first.
static_assert(families_are_contiguous(), "the rows of a keyword family must stand together");

}  // namespace

// Gives the rows in match order; a caller that sorts or filters them loses the precedence that the
// order carries. The span refers to the constant array and owns nothing, and the array lives as
// long as the program, so the result may be kept.
std::span<const KeywordEntry> keyword_table() {
  // The span takes its length from the array, so there is no row count to keep up to date.
  return kTable;
}

// The first entry is kNone, with an empty prefix, so code that walks the list to match prefixes
// has to allow for it. kParticle has an empty prefix too, as its rows are compared by whole name.
std::span<const KeywordFamilyInfo> keyword_families() {
  return kFamilies;
}

// Looks a family up by value and not by position, so the order of the enumerators and that of
// kFamilies need not agree. The reference is to an element of the constant array and stays valid
// for the life of the program.
const KeywordFamilyInfo& keyword_family_info(KeywordFamily family) {
  // A plain search over eleven entries; should a family be listed twice, the first entry would
  // win.
  for (const KeywordFamilyInfo& f : kFamilies)
    if (f.family == family) return f;
  // Fallback for a family without an entry. It is the kNone row: empty prefix, names from column 2
  // and unit-table base 0. This holds only while kNone stays first in kFamilies. A caller cannot
  // tell the fallback from a real lookup of kNone except by comparing the family field.
  return kFamilies[0];
}

// Holds both groups in one list: the last column is true for the entries that are tried before the
// keywords and false for those tried after, so a caller has to go by that flag. The compile-time
// checks above do not read this list, so its column numbers must be checked by hand. The lines
// with a tilde start in column 1 and the others in column 2.
std::span<const NonCommandEntry> non_command_entries() {
  // As with the other two lists, a view of a constant array with the length taken from it; a new
  // entry needs no change here.
  return kNonCommands;
}
