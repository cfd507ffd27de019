// Writers of the three log files: the info file "kestrom.info" (unit 7), the
// binary info file "kestrom.bnfo" (unit 98, length-marked records) and the
// attention file "kestrom.att" (unit 99), plus the attention summary on the
// screen.
//
// Every writer returns at once while the log-files flag ig(kLogFilesFlag) is
// 0. While the info-echo suppression flag ig(kInfoEchoSuppression) is 1 the
// value writers of the info file (write_iinfo_, write_rinfo_, write_cinfo_,
// write_uinfo_, write_sinfo_, write_tinfo_) return too; the blank-line and
// list writers, the binary writers and the attention writers ignore it.
//
// Labelled lines: the label stands in a field of W columns (right-justified
// when shorter, cut when longer), the left-adjusted value follows directly in
// a field of L columns (left-adjusted, blank-filled, cut when longer). A value
// beginning with "-" takes the label field's last column (W is reduced by 1),
// so digits of negative and positive values line up. Labels are fixed-length
// texts: the info lines use 30-character labels that begin with two blanks
// (info_label pads one), so values start in column 31.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr int kInfoLabelWidth = 30;

// A label blank-padded (or cut) to the 30 columns of the info layout.
std::string info_label(std::string_view text);

// The info line "  Entity type" with the name of an entity type code, trimmed.
void write_entity_type_info_(int32_t type_code);

// Opens the three log files from the output file-name table (slots 11, 29 and
// 24) when log files are on. The info file is appended to when the run
// continues from a restart dump, otherwise written afresh; the binary info and
// attention files always start afresh. The caller writes the date line
// (write_date_) right after. Returns false when a file cannot be opened, and
// then names that file in `failed` when given.
bool open_log_files_(bool restart, std::string* failed = nullptr);

// ---- Info file (unit 7) ----------------------------------------------------------

// One empty line.
void write_blank_();
// value_flag != 0: labelled line with the integer; value_flag == 0 and
// width != 0: the label alone in `width` columns (a heading or list caption);
// both 0: one empty line.
void write_iinfo_(std::string_view label, int32_t value, int32_t width, int32_t value_flag);
// Labelled line with the real in the info form (info_real_text).
void write_rinfo_(std::string_view label, double value, int32_t width, int32_t unused = 0);
// The first n (at most 400) characters of text: the label alone when they are
// blank, else the labelled line with the trimmed text; then a flush.
void write_cinfo_(std::string_view label, std::string_view text, int32_t width, int32_t n);
// Elements first..last (1-based, descending when last < first) of the list,
// eight per line in 10 columns. kind 1: the elements are internal node indices
// and their user IDs are written; kind 0: as they are; other kinds and last = 0
// write nothing. Indices outside the list are skipped.
void write_ilist_(std::span<const int32_t> list, int32_t first, int32_t last, int32_t kind);
// The same selection written compactly: runs of consecutive IDs as "a..b"
// (two as "a, b"), items separated by ", ", a new line after a line has grown
// past 70 characters; each line is two blanks and a 100-character field. Any
// non-zero kind translates node indices to user IDs.
void write_ilist_compact_(std::span<const int32_t> list, int32_t first, int32_t last, int32_t kind);
// Labelled line with the first n values in 12-column scientific form.
void write_rlist_(std::string_view label, std::span<const double> values, int32_t width, int32_t n);
// Like write_rinfo_ with d = int(3 - log10|value|) decimals and the 11-character
// unit text one blank after the value; then a flush.
void write_uinfo_(std::string_view label, double value, int32_t width, std::string_view unit_text);
// A 32-bit real as 0.dddd with exponent in a value field of value_width; flush.
void write_sinfo_(std::string_view label, float value, int32_t width, int32_t value_width);
// The first n characters (at most 100) of the text as one line; flush.
void write_tinfo_(std::string_view text, int32_t n);

// ---- Binary info file (unit 98): one record of kind, id and the values ------------

void write_ibnfo_(int32_t kind, int32_t id, std::span<const int32_t> values);
void write_sbnfo_(int32_t kind, int32_t id, std::span<const float> values);
void write_rbnfo_(int32_t kind, int32_t id, std::span<const double> values);

// Record kinds of the binary info file.
inline constexpr int32_t kBnfoFaceList = 1001;
inline constexpr int32_t kBnfoNodeSet = 2001;
inline constexpr int32_t kBnfoFaceSet = 2002;
inline constexpr int32_t kBnfoElementSet = 2003;
inline constexpr int32_t kBnfoPartSet = 2004;
inline constexpr int32_t kBnfoGeometryFirst = 3001;
inline constexpr int32_t kBnfoGeometrySecond = 3002;
inline constexpr int32_t kBnfoMergedNodesFirst = 4001;
inline constexpr int32_t kBnfoMergedNodesSecond = 4002;
inline constexpr int32_t kBnfoMergeIntegers = 4003;
inline constexpr int32_t kBnfoMergeReals = 4004;
inline constexpr int32_t kBnfoSymmetryPlaneNodes = 5001;

// ---- Attention file (unit 99) -----------------------------------------------------

void write_battention_();
// value_width != 0: labelled line with the integer in value_width columns;
// value_width == 0 and width != 0: the label alone; both 0: an empty line.
void write_iattention_(std::string_view label, int32_t value, int32_t width, int32_t value_width);
// Labelled line with the real in the attention form (attention_real_text).
void write_rattention_(std::string_view label, double value, int32_t width, int32_t value_width);
// Labelled line with the left-adjusted text; no column is given up for a "-".
void write_cattention_(std::string_view label, std::string_view text, int32_t width,
                       int32_t value_width);
void write_sattention_(std::string_view label, float value, int32_t width, int32_t value_width);
void write_tattention_(std::string_view text, int32_t n);
// " Attention: <text>" on the screen and in the info file, and the note
// without its leading blank in the attention file; the two logs only when
// they are written.
void write_attention_note_(std::string_view text);

// ---- Screen ----------------------------------------------------------------------

// The attention flags by number: the subsystem that meets the suspicious
// input raises its flag (attention_raise_), and the summary prints the
// flag's message from the one table keyed by these names.
namespace attention {
enum Flag : int {
  kNodesBothSidesOfSymmetryPlane = 1,
  kInitialContactPenetrations = 2,
  kSuspiciousBlastInput = 3,
  kBadAspectRatio = 5,
  kLargeMergeTolerance = 6,
  kEmptyPartSet = 7,
  kEmptyNodeSet = 8,
  kSuspiciousMaterialData = 9,
  kRigidSlaveInMerge = 10,
  kLargeSymmetryTolerance = 11,
  kDumpOfOtherVersion = 12,
  kEmptyElementSet = 13,
  kObsoleteSymmetryPlane = 14,
  kCurveBeyondLastPoint = 15,
  kSuspiciousTimeStepScale = 16,
  kContactWithoutId = 17,
  kSuspiciousParticleStiffness = 18,
  kSphSubcyclingPossible = 19,
  kContactOnCpu = 20,
  kThermalWithoutTemperature = 21,
  kUnreferencedParameters = 22,
  kSpotWeldNotPositioned = 23,
  kGlueLineNotConnected = 24,
  kSingleEqualSign = 25,
  kObsoleteBergstromBoyce = 26,
  kCollapsedFaces = 27,
  kNoTimeCommand = 41,
};
}  // namespace attention

// Raises attention flag k (1..100) for the summary at the end of the start-up.
void attention_raise_(int k);

// "Attention:" and the message of every raised attention flag (words 230-329),
// then an empty line; nothing when no flag is raised or log files are off.
void write_attention_summary_();
// Message of attention flag k (1..100); empty for flags without one.
std::string_view attention_message(int k);

// ---- Texts -----------------------------------------------------------------------

// Info form: fixed with d = int(6 - log10|v|) decimals (1..8, 8 for 0) and
// trailing zeros dropped down to one decimal when v is 0 or 1e-5 (single
// precision) < |v| < 10000, else 1.2346E+04; left-adjusted and trimmed.
std::string info_real_text(double value);
// Attention form: 0.12500000 when v is 0 or 1e-5 (single precision) <= v < 1,
// else 1.2346E+04; left-adjusted and trimmed.
std::string attention_real_text(double value);
// The labelled line; value_width < 0 takes the value's own length.
std::string labelled_line(std::string_view label, int32_t width, std::string_view value,
                          int32_t value_width, bool minus_takes_label_column = true);

// User ID of internal node k (1-based).
int32_t node_user_id_(int32_t internal_index);
