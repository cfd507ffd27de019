/*
 * Turns numbered messages into blocks on the screen and one-line records in the error file, and
 * ends the run where the stop flag or the kind of message asks for it. Entry points such as
 * error0_ store keyword, command index, line offset and field number in shared context words
 * through error_code_; report then reads the keyword word and takes the keyword path or the
 * context-free path. The keyword path adds the name, file and line of the command. A note from
 * error_note_, the value word and the echoed line in error_data_ have to be set before the message
 * that shows them.
 */
#include "messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "file_names.h"
#include "globals.h"
#include "gpu_entry.h"
#include "include_transform.h"
#include "keyword_positions.h"
#include "text.h"
#include "units.h"
#include "util.h"

// Input line echoed under a keyword message, with its length and the column of the caret. error2_
// fills it and keyword_message reads it while the value word holds kEchoInputLine.
ErrorData error_data_{};

namespace {
// Line shown under the text of the next keyword-context error (error_note_).
std::string& pending_note() {
  // The local static is created on the first call and each call returns the same string, so a note
  // set by error_note_ waits here until report clears it.
  static std::string note;
  return note;
}

// One row of the id-to-name tables. The names are views of string literals, so a name handed out
// by a lookup stays valid for the whole run.
struct NamedId {
  int32_t id;
  std::string_view name;
};

// Keyword names shown in the context line, by keyword id (ascending).
// clang-format off
constexpr NamedId kKeywordNames[] = {
    {1, "NODE"}, {2, "ELEMENT_LTET"}, {3, "ELEMENT_SOLID"}, {4, "ELEMENT_QTET"},
    {5, "ELEMENT_QHEX"}, {6, "ELEMENT_CTET"}, {7, "ELEMENT_CHEX"}, {8, "CHANGE_P-ORDER"},
    {9, "MAT"}, {10, "PART"}, {11, "SET_PART"}, {12, "SET_NODE"}, {13, "SET_FACE"},
    {14, "SET_ELEMENT"}, {20, "BC_MOTION"}, {21, "TIME"}, {22, "INITIAL_DISPLACEMENT"},
    {23, "CURVE"}, {24, "INITIAL_VELOCITY"}, {25, "RELOCATE_NODE"}, {26, "ELEMENT_SHELL"},
    {27, "LOAD_PRESSURE"}, {28, "OUTPUT_ELEMENT"}, {29, "OUTPUT_NODE"}, {30, "GPU"},
    {31, "SMOOTH_MESH"}, {32, "LOAD_FORCE"}, {33, "LOAD_THERMAL_SURFACE"}, {34, "ELEMENT_LPRISM"},
    {35, "MERGE"}, {36, "OUTPUT"}, {37, "SMS"}, {38, "COORDINATE_SYSTEM"}, {39, "SCALE_MASS"},
    {40, "SPRINGBACK"}, {41, "TRIM"}, {42, "DEBUG"}, {43, "SMP"}, {44, "RIGID_BODY_DAMPING"},
    {45, "FORMING"}, {46, "ACTIVATE_ELEMENT"}, {47, "SPH"}, {48, "FRAGMENT_CLEANUP"},
    {49, "RIGID_BODY_JOINT"}, {50, "ELEMENT_CPRISM"}, {51, "WRAP_UP"}, {52, "LOAD_GRAVITY"},
    {53, "ELEMENT_QPRISM"}, {54, "GEOMETRY"}, {55, "CONNECTOR_SPR"}, {56, "BC_SYMMETRY"},
    {57, "PBLAST_DETONATION"}, {58, "CONTACT_PARTICLE"}, {59, "LOAD_THERMAL_BODY"},
    {60, "INITIAL_STATE"}, {61, "EOS"}, {62, "PATH"}, {64, "CONNECTOR_SPRING"},
    {65, "LOAD_DAMPING"}, {66, "SMS_CLUSTER"}, {67, "RIGID_BODY_INERTIA"},
    {69, "LOAD_CENTRIFUGAL"}, {70, "CONNECTOR_RIGID"}, {71, "INITIAL_CONTACT_LEGACY"}, {72, "WELD"},
    {73, "RIGID_BODY_MERGE"}, {74, "INCLUDE"}, {75, "INITIAL_STATE_WELDSIM"}, {76, "FUNCTION"},
    {77, "INITIAL_STRESS_WELDSIM"}, {78, "PROP_DAMAGE"}, {79, "BC_TEMPERATURE"},
    {80, "PROP_THERMAL"}, {81, "INITIAL_TEMPERATURE"}, {82, "UNIT_SYSTEM"}, {84, "PRESTRESS_BOLT"},
    {85, "DETONATION_POINT"}, {86, "INITIAL_DAMAGE_RANDOM"}, {87, "SPH_SENSOR_PRESSURE"},
    {88, "SPH_SENSOR_WATER_LEVEL"}, {89, "INITIAL_STATE_HAZ"}, {90, "REFINE"},
    {91, "SET_GEOMETRY"}, {93, "MERGE_DUPLICATED_NODES"}, {94, "ANALYSIS"}, {95, "SPH_EMITTER"},
    {96, "INITIAL_STATE_TEXTURE"}, {97, "LOAD_SHEAR"}, {98, "INITIAL_YIELD_STRESS_RANDOM"},
    {99, "PBLAST_AIR"}, {100, "OUTPUT_SENSOR"}, {101, "GPU_DEVICE"},
    {102, "INITIAL_DAMAGE_SURFACE_RANDOM"}, {103, "GPU_PRIORITY"}, {104, "INITIAL_THICKNESS"},
    {105, "INITIAL_STRESS_FUNCTION"}, {106, "TRANSFORM_MESH_CYLINDRICAL"}, {107, "PSOIL"},
    {108, "INCLUDE_BINARY"}, {109, "TRANSFORM_MESH_CARTESIAN"}, {110, "CONTACT"},
    {111, "INITIAL_MATERIAL_DIRECTION_WRAP"}, {112, "SPH_WATER_ENTRY_LAB"}, {113, "ADD_MASS"}, {114, "INITIAL_DAMAGE_FUNCTION"},
    {116, "INITIAL_CONTACT"}, {117, "COMPONENT_REBAR"}, {118, "ELEMENT_REBAR"},
    {120, "POWDER_BURN_IGNITE"}, {121, "CONTACT_REBAR"}, {126, "MERGE_NODE_TO_FACE"},
    {131, "SMS_LINEAR"},
    {132, "PARTICLE_DOMAIN"}, {134, "PARTICLE_DETONATION"}, {139, "PRESTRESS_BLIND_HOLE_BOLT"},
    {141, "OUTPUT_USER"}, {144, "CONNECTOR_GLUE_LINE"}, {145, "TABLE"},
    {146, "CONNECTOR_SPOT_WELD"}, {147, "CONNECTOR_GLUE_SURFACE"}, {148, "LOAD_AIR_BLAST"},
    {150, "GPU_ADVANCED"}, {151, "REMAP"}, {153, "REDISTRIBUTE_MESH_CARTESIAN"},
    {157, "OUTPUT_SECTION"},
    {158, "OUTPUT_USER_COLLECTION"}, {160, "OUTPUT_J_INTEGRAL"}, {161, "OUTPUT_SENSOR_THICKNESS"},
    {162, "RIGID_BODY_UPDATE"}, {163, "SUBDIVIDE_PART_THICKNESS"}, {164, "SMS_ROLLING"},
    {165, "OUTPUT_SENSOR_PART"}, {166, "TRIM_HOLE"}, {167, "PARTICLE_DOMAIN_CLEANUP"},
    {169, "CONNECTOR_DAMPER"}, {170, "INITIAL_STATE_REBAR"}, {171, "LOAD_FORCE_INTERACT"},
    {172, "CLEANUP_ELEMENT"}, {174, "PARTICLE_PRESCRIBE_STATE"},
    {175, "VULNERABLE_AREA_ASSESSMENT"}, {176, "INITIAL_PLASTIC_STRAIN_FUNCTION"},
    {178, "OPTIMIZATION_GA"}, {179, "BC_TELEPORT"}, {180, "PARTICLE_SPH_JET"},
    {181, "PROP_SPOT_WELD"}, {182, "CONNECTOR_SPOT_WELD_NODE"}, {184, "OUTPUT_WITNESS_PLATE"},
    {187, "PETRIFY"}, {189, "LOAD_THERMAL_RADIATION"}, {190, "LOAD_UNDEX"},
    {191, "COUPLING_REBAR"}, {192, "DEFINE_ELEMENT_SET"}, {194, "FREQUENCY_CUTOFF"},
    {196, "EROSION_CRITERION"}, {198, "FUNCTION_DISCRETIZE"}, {199, "CFD_DOMAIN"}, {201, "CFD_DETONATION"}, {203, "BC_PERIODIC"},
    {204, "CFD_SOURCE"}, {205, "OUTPUT_DAMAGE_MAP"}, {206, "INITIAL_DAMAGE_MAP"},
    {209, "BOLT_FAILURE"}, {213, "CFD_WIND_TUNNEL"}, {214, "CONTACT_PENETRATION_RELAXATION"}, {215, "PARTICLE_REDISTRIBUTE"},
    {216, "LOAD_EM_CABLE"}, {1001, "MAT_ELASTIC"}, {1002, "MAT_JC"}, {1003, "MAT_METAL"},
    {1004, "MAT_RIGID"}, {1006, "MAT_FORMING"}, {1007, "MAT_GRANULAR"}, {1008, "MAT_FLUID"},
    {1009, "MAT_ORTHOTROPIC"}, {1010, "MAT_USER_1"}, {1011, "MAT_USER_2"}, {1012, "MAT_USER_3"},
    {1013, "MAT_USER_4"}, {1014, "MAT_USER_5"}, {1015, "MAT_USER_PYTHON_1"},
    {1016, "MAT_USER_PYTHON_2"}, {1017, "MAT_USER_PYTHON_3"}, {1018, "MAT_USER_PYTHON_4"},
    {1019, "MAT_USER_PYTHON_5"}, {1020, "MAT_JH_CERAMIC"}, {1021, "MAT_HJC_CONCRETE"},
    {1022, "MAT_FOAM"}, {1023, "MAT_COMPOSITE_DAMAGE"}, {1024, "MAT_CREEP"},
    {1025, "MAT_OTHOTROPIC_2"}, {1026, "MAT_MULTILAYER_OTHOTROPIC"}, {1027, "MAT_GRANULAR_CAP"},
    {1028, "MAT_MOONEY_RIVLIN"}, {1029, "MAT_JC_FIELD"}, {1030, "MAT_TISSUE_DISPERSED"},
    {1031, "MAT_CERAMIC"}, {1032, "MAT_VISCO_PLASTIC"}, {1033, "MAT_FORMING_R"},
    {1034, "MAT_CONCRETE_2017"}, {1035, "MAT_CABLE"}, {1036, "MAT_COMPOSITE"},
    {1037, "MAT_COMPOSITE_WOVEN"}, {1038, "MAT_REBAR"}, {1039, "MAT_POWDER_BURN"},
    {1040, "MAT_BERGSTROM_BOYCE"}, {1041, "MAT_ZA"}, {1042, "MAT_HOEK_BROWN"},
    {1043, "MAT_HYBRIX"}, {1044, "MAT_FABRIC"}, {1045, "MAT_VISCOUS_FOAM"},
    {1046, "MAT_LEE_TARVER"}, {1047, "MAT_GLASS"}, {1048, "MAT_TRIP"}, {1050, "MAT_HSS"},
    {1051, "MAT_CONCRETE_2018"}, {1053, "MAT_MMC"}, {1054, "MAT_HOT_FORMING"},
    {1055, "MAT_MMC_OST"}, {1060, "MAT_CONCRETE"}, {1061, "MAT_MM_CONCRETE"}, {1062, "MAT_YEOH"},
    {1063, "MAT_BB"}, {1064, "MAT_TOLVA"}, {1065, "MAT_FUNCTION_HYPER"}, {1066, "MAT_BATTERY"},
    {1067, "MAT_FABRIC_ISOTROPIC"}, {1068, "MAT_EXPLOSIVE"}, {2001, "COMPONENT_BOX"},
    {2002, "COMPONENT_SPHERE"}, {2003, "COMPONENT_BOLT"}, {2004, "COMPONENT_PIPE"},
    {2005, "COMPONENT_CYLINDER"}, {2006, "COMPONENT_BOX_IRREGULAR"},
    {2007, "COMPONENT_SPHERE_PREPACKED"}, {3001, "GEOMETRY_BOX"},
    {3002, "GEOMETRY_SPHERE"}, {3003, "GEOMETRY_PIPE"}, {3004, "GEOMETRY_EFP"},
    {3005, "GEOMETRY_SEED_NODE"}, {3006, "GEOMETRY_PART"}, {3007, "GEOMETRY_SPECIMEN"},
    {3008, "GEOMETRY_SEED_COORDINATE"}, {3009, "GEOMETRY_PLANE"}, {3010, "GEOMETRY_COMBINE"},
    {4001, "COORDINATE_SYSTEM_FIXED"}, {4002, "COORDINATE_SYSTEM_NODE"},
    {4003, "COORDINATE_SYSTEM_CYLINDRICAL"}, {4004, "COORDINATE_SYSTEM_POINT"},
    {4005, "COORDINATE_SYSTEM_FUNCTION"},
    {4006, "COORDINATE_SYSTEM"}, {5001, "INITIAL_MATERIAL_DIRECTION_WRAP"},
    {5002, "INITIAL_MATERIAL_DIRECTION_VECTOR"}, {5003, "INITIAL_MATERIAL_DIRECTION_PATH"},
    {6001, "PROP_DAMAGE_JC"}, {6002, "PROP_DAMAGE_CL"}, {6003, "PROP_DAMAGE_ZEK_ISO"},
    {6004, "PROP_DAMAGE_ZEK_GENERAL"}, {6005, "PROP_DAMAGE_STRAIN"}, {6006, "PROP_DAMAGE_ZEK"},
    {6007, "PROP_DAMAGE_MTSB"}, {6008, "PROP_DAMAGE_BRITTLE"},
    {6009, "PROP_DAMAGE_CL_ANISOTROPIC"}, {6010, "PROP_DAMAGE_CL_0_45_90"},
    {6011, "PROP_DAMAGE_ADIABATIC_SHEAR_BAND"}, {6012, "PROP_DAMAGE_HC"}, {6013, "PROP_DAMAGE_XW"},
    {6014, "PROP_DAMAGE_CL_REGULARIZE"}, {6015, "PROP_DAMAGE_GOLDTHORPE"},
    {6016, "PROP_DAMAGE_JC_REGULARIZE"}, {6017, "PROP_DAMAGE_CL_0_45_90_REGULARIZE"},
    {6018, "PROP_DAMAGE_CL_EXTENDED"}, {6019, "PROP_DAMAGE_CL_EXTENDED_REGULARIZE"},
    {7001, "PARTICLE_AIR"}, {7002, "PARTICLE_HE"}, {7003, "PARTICLE_SOIL"}, {7004, "PARTICLE_SPH"},
    {8001, "MERGE_FAILURE_COHESIVE"}, {8002, "MERGE_FAILURE_FORCE"},
    {8003, "MERGE_FAILURE_FUNCTION"}, {9101, "CFD_GAS"}, {9102, "CFD_HE"}, {10000, "PARAMETER"},
    {40000, "INCLUDE"}, {40001, "MAT_LIBRARY"}, {40002, "ELEMENT_SOLID"},
};

// Short keyword names of get_keyword_name_ (ids 1..65).
constexpr NamedId kShortKeywordNames[] = {
    {1, "NODE"}, {2, "ELEMENT_LTET"}, {3, "ELEMENT_SOLID"}, {4, "ELEMENT_QTET"},
    {5, "ELEMENT_QHEX"}, {6, "ELEMENT_CTET"}, {7, "ELEMENT_CHEX"}, {8, "CHANGE_P-ORDER"},
    {9, "MAT"}, {10, "PART"}, {11, "SET_PART"}, {12, "SET_NODE"}, {13, "SET_FACE"},
    {14, "SET_ELEMENT"}, {20, "BC_MOTION"}, {21, "TIME"}, {22, "INITIAL_DISPLACEMENT"},
    {23, "CURVE"}, {24, "INITIAL_VELOCITY"}, {25, "CONTACT"}, {26, "ELEMENT_SHELL"},
    {27, "BC_PRESSURE"}, {28, "OUTPUT_ELEMENT"}, {29, "OUTPUT_NODE"}, {30, "GPU"},
    {31, "SMOOTH_MESH"}, {32, "BC_FORCE"}, {34, "ELEMENT_LPRISM"}, {35, "MERGE"},
    {36, "OUTPUT_INTERVAL"}, {37, "SMS"}, {38, "COORDINATE_SYSTEM"}, {39, "SCALE_MASS"},
    {40, "SPRINGBACK"}, {41, "TRIM"}, {42, "DEBUG"}, {43, "SMP"}, {44, "RIGID_BODY_DAMPING"},
    {45, "FORMING"}, {46, "EMAIL"}, {47, "SPH_FLUID"}, {48, "PBLAST"}, {49, "JOINT"},
    {50, "ELEMENT_CPRISM"}, {51, "WRAP_UP"}, {52, "BC_GRAVITY"}, {53, "ELEMENT_QPRISM"},
    {54, "GEOMETRY"}, {55, "SPR"}, {56, "SYMMETRY"}, {57, "MAP_RESULTS"}, {58, "CONTACT_PARTICLE"},
    {61, "EOS"}, {64, "SPRING"}, {65, "DAMPING"},
};
// clang-format on

constexpr NamedId kEntityTypeNames[] = {
    {0, "Node"},        {1, "Node set"}, {3, "Face set"},           {4, "Element"},
    {5, "Element set"}, {6, "Part"},     {7, "Part set"},           {8, "Geometry set"},
    {9, "Geometry"},    {100, "ALL"},    {-7, "Discrete particle"}, {-9, "SPH"},
    {-11, "Path"},
};

// Keyword families whose commands keep their position records under a base id.
struct Family {
  // Both ends of the range belong to the family: 1001 and 1999 give base 9, while 9100 lies
  // between two ranges and belongs to neither.
  int32_t first;
  int32_t last;
  int32_t base;
};
// The ranges must not overlap, because message_position_id_ takes the first match. A base id needs
// no entry in kKeywordNames: 92 and 133 have none.
constexpr Family kFamilies[] = {
    {1001, 1999, 9},  {2001, 2999, 92},  {3001, 3999, 54}, {4001, 4999, 38}, {5001, 5999, 111},
    {6001, 6999, 78}, {7001, 7999, 133}, {8001, 8999, 83}, {9001, 9099, 61}, {9101, 9199, 200},
};

// Compile-time check of the order that the binary search in find_name relies on. Equal neighbours
// fail too, so an id entered twice stops the build.
template <size_t N>
constexpr bool ascending_ids(const NamedId (&table)[N]) {
  for (size_t i = 1; i < N; ++i)
    if (table[i].id <= table[i - 1].id) return false;
  return true;
}
// A keyword added to or taken from kKeywordNames needs the same change in kKeywordNameCount, or
// the build fails here.
static_assert(std::size(kKeywordNames) == kKeywordNameCount);
static_assert(ascending_ids(kKeywordNames));
static_assert(ascending_ids(kShortKeywordNames));

// Binary search, so it may be used only on tables checked by ascending_ids; kEntityTypeNames is
// not in order and is scanned instead. lower_bound gives the first id not below the key, which
// still has to be compared: id 15 lands on the entry of 20 in kKeywordNames and yields an empty
// view.
template <size_t N>
std::string_view find_name(const NamedId (&table)[N], int32_t id) {
  const auto it = std::lower_bound(std::begin(table), std::end(table), id,
                                   [](const NamedId& e, int32_t key) { return e.id < key; });
  return it != std::end(table) && it->id == id ? it->name : std::string_view{};
}

// Copies text into a fixed-length field, blank-padded or cut.
void put_field(std::span<char> field, std::string_view text) {
  set_fixed_text(field, text);
}

// ---- Positions -------------------------------------------------------------
struct Position {
  std::string file;
  int32_t line = 0;
  int32_t field = 0;
};

// Position of the current command of a keyword (the context's command index).
// Ids above 9999 take file index and line from the context words and leave
// the command index at 1. False when the command has no position record.
bool find_position(int32_t keyword_id, Position& pos) {
  // For these ids the context words change their meaning: the line offset word holds the file
  // index and the field number word holds the line. No position record is read, and there is no
  // field to show.
  if (keyword_id > kMessageKeywordLastCommand) {
    pos.file = input_file_name_(ig(kMessageLineOffset));
    pos.line = ig(kMessageFieldNumber);
    pos.field = 0;
    ig(kMessageCommandIndex) = 1;
    return true;
  }
  // Set ahead of the lookup, so the caller gets the field number even when the function returns
  // false.
  pos.field = ig(kMessageFieldNumber);
  int32_t record[3] = {0, 0, 0};
  // Command index 0 means that no command was set; the lookup then uses the first one.
  const int32_t index = std::max(ig(kMessageCommandIndex), 1);
  if (!keyword_position_record_(message_position_id_(keyword_id), index, record)) return false;
  pos.file = input_file_name_(record[0]);
  pos.line = record[1];
  if (ig(kMessageLineOffset) > 0) pos.line += ig(kMessageLineOffset) - 1;
  return true;
}

// ---- Output ----------------------------------------------------------------
struct FileCloser {
  // unique_ptr calls the deleter only for a non-null pointer, so fclose does not see a null
  // stream.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
// Owner of the one error stream, empty until error_file_stream opens it. As a static it also
// closes the file at a normal program exit when close_error_file_ was not called.
std::unique_ptr<std::FILE, FileCloser>& error_file() {
  static std::unique_ptr<std::FILE, FileCloser> file;
  return file;
}

// The GPU is released before the process ends. Being noreturn, this relies on stop_code_ not
// coming back; callers have no code for that case.
[[noreturn]] void stop_run() {
  gpu_destroy_();
  stop_code_(1);
}

// Writes the lines to the screen and, with log files on, to the info file.
void write_block(const std::vector<std::string>& lines) {
  // The screen is flushed at once so that the block is visible even if the run ends right after
  // it. The info file gets the same lines only when the log flag is exactly 1.
  for (const auto& line : lines) unit_write_line(kUnitScreen, line);
  unit_flush(kUnitScreen);
  if (ig(kLogFilesFlag) != 1) return;
  for (const auto& line : lines) unit_write_line(kUnitInfo, line);
}

// Opens "kestrom.err" (slot 37 of the output file names) on first use. A file
// that cannot be opened ends the run, saying so.
std::FILE* error_file_stream() {
  // The mode "w" empties an existing file, so the stream is opened once and kept for the later
  // records.
  auto& file = error_file();
  if (file) return file.get();
  std::string path = file_name_slot(kSlotError);
  if (path.empty()) path = "kestrom.err";
  file.reset(std::fopen(path.c_str(), "w"));
  if (!file) {
    // Reported straight through write_block and stop_run. The normal message routines would write
    // a record, which leads back to this function and the same failed open.
    write_block({"", " Error: Can not open the error file " + path, ""});
    stop_run();
  }
  return file.get();
}

// Appends one record (one line) to the error file; an error raises the
// input-error flag.
void write_record(std::string_view record, bool warning) {
  std::FILE* f = error_file_stream();
  // max keeps a higher value that is already in the flag; warnings leave the flag alone.
  if (!warning) ig(kInputErrorFlag) = std::max(ig(kInputErrorFlag), 1);
  // Each call stands before the && so that it runs even if an earlier step failed: the newline is
  // still written and the stream still flushed. Flushing per record hands it over before a stop
  // that may follow directly.
  bool written = std::fwrite(record.data(), 1, record.size(), f) == record.size();
  written = std::fputc('\n', f) != EOF && written;
  written = std::fflush(f) == 0 && std::ferror(f) == 0 && written;
  // A record that did not reach the disk is a fault of its own, reported
  // once (its own record is then not written either).
  static bool failing = false;
  // The flag must be set before report_write_fault_, because that message writes a record too and
  // comes back here. If that write fails as well, the second pass returns at this test instead of
  // recursing without end. The flag is not reset, so later failures stay silent.
  if (written || failing) return;
  failing = true;
  std::string path = file_name_slot(kSlotError);
  if (path.empty()) path = "kestrom.err";
  report_write_fault_(path, errno);
}

// ---- Message routine -------------------------------------------------------
bool is_value(int32_t v) {
  // The value word has two reserved numbers, one for no value and one that asks for the echoed
  // input line. Neither can be shown as a value.
  return v != kNoMessageValue && v != kEchoInputLine;
}

// The message line: catalogue text without surrounding blanks, with a value
// directly behind a closing "=", else as " (value)"; cut to 100 characters.
std::string message_line(int32_t message, bool show_value, int32_t value) {
  // With value 42, a text ending in "=" becomes "...=42" and another text becomes "... (42)". An
  // empty text gives "(42)", which is no longer empty, so the caller does not put the note in its
  // place.
  const std::string_view text = keyword_message_text_(message);
  if (!show_value) return std::string(trim_blanks(text));
  std::string line(trim_blanks(text));
  if (!line.empty() && line.back() == '=')
    line += std::to_string(value);
  else
    line += " (" + std::to_string(value) + ")";
  // The cut comes after the value is added, so a long text can lose part of it; the second trim
  // removes a blank left at the cut.
  line.resize(std::min(line.size(), static_cast<size_t>(kMessageTextWidth)));
  return std::string(trim_blanks(line));
}

// Only blanks on the right are removed, so the indentation of an echoed input line survives and
// the caret below it still points at the right column.
std::string with_lead_blank(std::string_view text) {
  std::string line(1, ' ');
  line.append(trim_right_blanks(text));
  return line;
}

// Used when no keyword is known. Such a message counts as an error even if it came as a warning,
// as report passes no warning flag on. A normal run ends here whatever the value of stopping; a
// check run returns, and report_and_stop then decides.
void context_free_message(int32_t message, int32_t value, bool stopping) {
  const std::string text(trim_blanks(context_free_message_line_(message, value)));
  const bool check_run = ig(kCheckRunFlag) == 1;
  // Quiet affects only the screen block; the record goes to the error file in any case.
  const bool quiet = check_run && ig(kCheckRunOptionBitFirst) == 0;
  // A message that ends the run is always shown.
  if (!quiet || stopping) {
    std::vector<std::string> lines = {"", " " + text};
    if (!pending_note().empty()) lines.push_back(" " + pending_note());
    lines.emplace_back();
    write_block(lines);
  }
  // The single blanks stand for keyword, file and line, so the record has the same fields in the
  // same order as one from keyword_message.
  write_record("#E# # # #" + text + "#", false);
  if (!check_run) stop_run();
}

// Collects name, position, value and note first, then writes an error as a screen block and a
// record, but a warning as a record only. It does not end the run itself; that is left to
// report_and_stop.
void keyword_message(int32_t keyword_id, int32_t message, int32_t value, bool warning,
                     bool stopping) {
  // The silent context hides a message, but never the one that ends the run:
  // that one is reported without a command.
  const bool silenced = keyword_id == kMessageKeywordSilent;
  // Returns before anything is written, so a hidden message leaves neither a record nor a raised
  // error flag.
  if (silenced && !stopping) return;
  const std::string_view name = silenced ? std::string_view{} : keyword_name_(keyword_id);

  // Without a command index there is nothing to look up. Ids above the last command are the
  // exception, as find_position takes their place from the context words.
  Position pos;
  bool known = false;
  if (!silenced && (ig(kMessageCommandIndex) != 0 || keyword_id > kMessageKeywordLastCommand))
    known = find_position(keyword_id, pos);

  std::string context;
  if (keyword_id == kMessageKeywordInvalidCommand)
    context = "Invalid command";
  else if (!name.empty())
    context = "Error in command *" + std::string(name);
  else
    context = "Error";
  std::string line_text;
  if (known) {
    line_text = std::to_string(pos.line);
    if (pos.field != 0) line_text += "," + std::to_string(pos.field);
    // Line and field are joined as "120,3" and limited to 16 characters, which also keeps the text
    // within line_field further down.
    line_text.resize(std::min<size_t>(line_text.size(), 16));
    context += " at line " + line_text + " in file " + pos.file;
  }
  context.resize(std::min<size_t>(context.size(), kMessageLineWidth));

  // The value word, or a value handed to this call, goes behind the text.
  bool show_value = is_value(ig(kMessageValue));
  // A nonzero value of this call wins over the context word: word 7 and argument 12 show 12, word
  // 7 and argument 0 show 7. Since 0 as an argument means no value, a zero can be shown only
  // through the context word.
  int32_t shown = ig(kMessageValue);
  if (value != 0 && is_value(value)) {
    show_value = true;
    shown = value;
  }
  // A message without text of its own shows the note in its place (an
  // unknown command quotes its name), on the screen and in the record.
  std::string text = message_line(message, show_value, shown);
  // Remembered so that the block does not print the note a second time below the text.
  const bool note_as_text = text.empty() && !pending_note().empty();
  if (note_as_text) text = pending_note();

  if (!warning) {
    std::vector<std::string> lines;
    // The two blank lines set the block apart from earlier output. They are left out when the
    // check-run option is set or the series flag is -1.
    if (ig(kCheckRunOptionBitFirst) == 0 && ig(kMessageSeriesFlag) != -1) lines = {"", ""};
    lines.push_back(with_lead_blank(context));
    lines.push_back(" " + text);
    if (!pending_note().empty() && !note_as_text) lines.push_back(" " + pending_note());
    if (ig(kMessageValue) == kEchoInputLine) {
      // Clamped here as well as in error2_, because error_data_ is a global that other code can
      // fill; length bounds the view and column the run of blanks below.
      const int32_t length = std::clamp(error_data_.length, 0, kErrorLineTextWidth);
      const int32_t column = std::clamp(error_data_.column, 1, kErrorLineTextWidth);
      lines.push_back(with_lead_blank(std::string_view(error_data_.text, length)));
      // The echoed line is shifted by its leading blank, so the caret line starts with one too:
      // column 5 gives one blank, four more and then the caret, right under the fifth character.
      lines.push_back(" " + std::string(static_cast<size_t>(column - 1), ' ') + "^");
    }
    if (ig(kMessageIncludeOffset) != 0)
      lines.push_back(" *INCLUDE offset (" + std::to_string(ig(kMessageIncludeOffset)) + ")");
    if (message != 0) lines.emplace_back();
    write_block(lines);
  }

  std::string record = warning ? "#W#" : "#E#";
  if (keyword_id != kMessageKeywordInvalidCommand) record += name;
  if (known) {
    char line_field[24];
    if (pos.field == 0)
      std::snprintf(line_field, sizeof line_field, "%8d", pos.line);
    else
      std::snprintf(line_field, sizeof line_field, "%s", line_text.c_str());
    record += "#" + std::string(trim_right_blanks(pos.file)) + "#" + line_field + "#" + text + "#";
  } else {
    record += "# # #" + text + "#";
  }
  write_record(record, warning);
}

// error_ with the knowledge whether the caller stops right after it.
void report(int32_t keyword_id, int32_t message, int32_t value, int32_t warning_flag,
            bool stopping) {
  // Id 0 means the keyword stored by error_code_; if that is 0 too, the message is context-free.
  // An id given directly is used for this message without being stored.
  const int32_t id = keyword_id != 0 ? keyword_id : ig(kMessageKeywordId);
  if (id == 0)
    context_free_message(message, value, stopping);
  else
    keyword_message(id, message, value, warning_flag == 1, stopping);
  // Cleared after hidden messages as well, so a note cannot turn up under a later, unrelated one.
  pending_note().clear();
}

// The stop flag goes into report as well, because a message that ends the run must be shown even
// in a silent or quiet context. The stop itself comes last, after block and record are written.
void report_and_stop(int32_t message, int32_t stop_flag) {
  report(0, message, 0, 0, stop_flag == 1);
  if (stop_flag == 1) stop_run();
}
}  // namespace

// Gives an empty view for an unknown id; keyword_message then writes plain "Error" without a
// command name.
std::string_view keyword_name_(int32_t keyword_id) {
  return find_name(kKeywordNames, keyword_id);
}

// Maps an id to the one its position records are stored under: 6003 becomes 78, while 27 is in no
// family and stays 27. Lookups of position records have to go through this.
int32_t message_position_id_(int32_t keyword_id) {
  for (const Family& f : kFamilies)
    if (keyword_id >= f.first && keyword_id <= f.last) return f.base;
  return keyword_id;
}

// A negative argument keeps the word as it is, so a caller can change one part of the context, say
// the field number, and leave the rest. Zero is stored and clears the word.
void error_code_(int32_t keyword_id, int32_t command_index, int32_t line_offset,
                 int32_t field_number) {
  if (keyword_id >= 0) ig(kMessageKeywordId) = keyword_id;
  if (command_index >= 0) ig(kMessageCommandIndex) = command_index;
  if (line_offset >= 0) ig(kMessageLineOffset) = line_offset;
  if (field_number >= 0) ig(kMessageFieldNumber) = field_number;
}

void error0_(int32_t keyword_id, int32_t command_index, int32_t line_offset, int32_t field_number,
             int32_t message, int32_t stop_flag) {
  // The context must be stored first: report_and_stop passes keyword 0 on, and report then reads
  // the keyword from the context word.
  error_code_(keyword_id, command_index, line_offset, field_number);
  report_and_stop(message, stop_flag);
}

void error1_(int32_t keyword_id, int32_t command_index, int32_t line_offset, int32_t field_number,
             int32_t message, int32_t stop_flag, int32_t value, int32_t transform_number,
             int32_t offset_kind) {
  // Set before error0_, since keyword_message reads the value from this word and not from an
  // argument. Unlike the argument of error_, it can carry a zero to be shown.
  ig(kMessageValue) = value;
  // Kinds 1 to 3 pick an offset from the first routine and 4 and 5 from the second, so kind 4
  // reads offsets[3]. With transform 0 or another kind the offset word keeps its content.
  if (transform_number != 0 && offset_kind >= 1 && offset_kind <= 5) {
    int32_t offsets[5] = {0, 0, 0, 0, 0};
    include_transform_id_off_(offsets[0], offsets[1], offsets[2], transform_number);
    include_transform_id_off2_(offsets[3], offsets[4], transform_number);
    ig(kMessageIncludeOffset) = offsets[offset_kind - 1];
  }
  error0_(keyword_id, command_index, line_offset, field_number, message, stop_flag);
}

void error2_(int32_t keyword_id, int32_t command_index, int32_t line_offset, int32_t field_number,
             int32_t message, int32_t stop_flag, std::string_view line_text, int32_t column,
             int32_t length) {
  // This reserved number replaces a numeric value: no value is put behind the text, and
  // keyword_message prints the line and caret instead.
  ig(kMessageValue) = kEchoInputLine;
  error_data_.column = std::clamp(column, 1, kErrorLineTextWidth);
  error_data_.length = std::clamp(length, 0, kErrorLineTextWidth);
  // The buffer is blanked first because line_text may be shorter than length: six characters with
  // length 10 leave four blanks, not the rest of an earlier line. With length 0 the old text stays
  // in the buffer but none of it is shown.
  if (length > 0) {
    std::fill(std::begin(error_data_.text), std::end(error_data_.text), ' ');
    const size_t n = std::min(line_text.size(), static_cast<size_t>(error_data_.length));
    std::copy_n(line_text.data(), n, error_data_.text);
  }
  error0_(keyword_id, command_index, line_offset, field_number, message, stop_flag);
}

void warning0_(int32_t keyword_id, int32_t command_index, int32_t line_offset, int32_t field_number,
               int32_t message) {
  // Changes the stored context just as an error does, so later messages that pass negative numbers
  // build on it.
  error_code_(keyword_id, command_index, line_offset, field_number);
  report(0, message, 0, 1, false);
}

void error_(int32_t keyword_id, int32_t message, int32_t value, int32_t warning_flag) {
  // Passes no stop request, so a keyword message returns to the caller, which has to stop by
  // itself if needed. Command index, line offset and field number come from the context as last
  // set.
  report(keyword_id, message, value, warning_flag, false);
}

void error_note_(std::string_view text) {
  // The text is copied, so the caller's buffer may go away. A second note before the next message
  // replaces the first.
  pending_note().assign(text);
}

void report_write_fault_(const std::string& path, int error_code) {
  std::string note = "File: " + path;
  // Code 0 means that no system reason is known, and the note then holds just the path.
  if (error_code != 0) note += " (" + std::string(std::strerror(error_code)) + ")";
  error_note_(note);
  // Keyword 0, not a negative number, so that the stored keyword is cleared and the fault is
  // reported as context-free instead of being blamed on the last command read.
  error0_(0, 0, 0, 0, kMsgFreeCannotWriteFile, 1);
  stop_code_(1);  // a check run returns from the message; the file is still lost
}

void get_file_and_line_(int32_t keyword_id, std::span<char> file_name, int32_t& line,
                        int32_t& field_number) {
  Position pos;
  find_position(keyword_id, pos);
  put_field(file_name, pos.file);
  line = pos.line;
  field_number = pos.field;
}

// Returns the third number of the position record, after file index and line. The command index
// comes from the argument and not from the message context.
int32_t conceal_flag_(int32_t keyword_id, int32_t command_index) {
  int32_t record[3] = {0, 0, 0};
  keyword_position_record_(message_position_id_(keyword_id), command_index, record);
  return record[2];
}

void get_entity_type_(int32_t type_code, std::span<char> name) {
  std::string_view found;
  // Scanned in full because the codes are unordered and partly negative. An unknown code leaves
  // found empty, and the field is then filled with blanks.
  for (const NamedId& e : kEntityTypeNames)
    if (e.id == type_code) found = e.name;
  put_field(name, found);
}

void get_keyword_name_(int32_t keyword_id, std::span<char> name) {
  const std::string_view found = find_name(kShortKeywordNames, keyword_id);
  // An id without a short name, such as 33, leaves the caller's field unchanged, unlike
  // get_entity_type_, which blanks it.
  if (!found.empty()) put_field(name, found);
}

void write_file_and_line_(int32_t keyword_id, int32_t command_index) {
  int32_t record[3] = {0, 0, 0};
  keyword_position_record_(message_position_id_(keyword_id), command_index, record);
  // Shows the recorded line of the command itself, without the line offset of the context, and the
  // first 40 characters of the file name.
  const std::string file = input_file_name_(record[0]);
  write_block({with_lead_blank("Input file:  " + file.substr(0, 40)),
               " Line number: " + std::to_string(record[1])});
}

void add_line_and_file_to_error_message_(std::span<char> text, int32_t keyword_id,
                                         int32_t& new_length) {
  // Works on a copy, since the text is both the input and the place the longer result is written
  // to.
  std::string result(trim_right_blanks(std::string_view(text.data(), text.size())));
  Position pos;
  if (ig(kMessageCommandIndex) != 0 && find_position(keyword_id, pos)) {
    result += " near line " + std::to_string(pos.line) + " in file " +
              std::string(trim_right_blanks(pos.file));
    // The field is padded or cut to its size; result is cut the same way so that new_length cannot
    // exceed the field. Without a command index or position record the text stays as it was and
    // new_length is its length without trailing blanks.
    put_field(text, result);
    result.resize(std::min(result.size(), text.size()));
  }
  new_length = static_cast<int32_t>(trim_right_blanks(result).size());
}

void close_error_file_() {
  // To be called after the last message: a later record would open the file again with "w" and
  // lose the records already in it. With no file open this does nothing.
  error_file().reset();
}
