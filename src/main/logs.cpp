#include "logs.h"

#include "database.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "messages.h"
#include "units.h"

namespace {

// 1.0e-5 rounded to single precision: the threshold between the fixed and the
// scientific forms of the number texts.
constexpr double kFixedFormThreshold = 9.999999747378752e-6;
constexpr int kCinfoTextWidth = 400;
constexpr int kTinfoTextWidth = 100;
constexpr int kCompactLineWidth = 100;
constexpr int kCompactLineBreak = 70;

bool logs_on() {
  return ig(kLogFilesFlag) != 0;
}
bool info_echo_on() {
  return logs_on() && ig(kInfoEchoSuppression) != 1;
}

// Messages of the attention flags, by flag number; flags without a message
// only cause the heading.
constexpr std::pair<int, std::string_view> kAttentionMessages[] = {
    {attention::kNodesBothSidesOfSymmetryPlane,
     " Nodes are located on both sides of a symmetry plane"},
    {attention::kInitialContactPenetrations, " There are initial contact penetrations"},
    {attention::kSuspiciousBlastInput, " Suspicious input parameters in *PBLAST"},
    {attention::kBadAspectRatio, " There are elements with bad aspect ratio"},
    {attention::kLargeMergeTolerance, " Large tolerance in *MERGE definition"},
    {attention::kEmptyPartSet, " Empty part set"},
    {attention::kEmptyNodeSet, " Empty node set"},
    {attention::kSuspiciousMaterialData, " Suspicious material data"},
    {attention::kRigidSlaveInMerge, " Rigid slave part in constraint based *MERGE"},
    {attention::kLargeSymmetryTolerance, " Suspiciously large symmetry plane tolerance"},
    {attention::kDumpOfOtherVersion,
     " Using dump file that was generated with a different solver version"},
    {attention::kEmptyElementSet, " Empty element set"},
    {attention::kObsoleteSymmetryPlane,
     " Obsolete symmetry plane definition, see manual description of *BC_SYMMETRY"},
    {attention::kCurveBeyondLastPoint, " Curve used beyond its last data point"},
    {attention::kSuspiciousTimeStepScale, " Suspicious time step scale factor"},
    {attention::kContactWithoutId, " Please define ID's to the contact commands"},
    {attention::kSuspiciousParticleStiffness,
     " Suspicious contact penalty stiffness in *PARTICLE_DOMAIN"},
    {attention::kSphSubcyclingPossible,
     " SPH subsycling is possible, but requires dt_min=dt_max>0 in *TIME"},
    {attention::kContactOnCpu,
     " Contact calculations on the CPU are slow. It is recommended to activate GPU "
     "acceleration"},
    {attention::kThermalWithoutTemperature,
     " *PROP_THERMAL is normally used together with *INITIAL_TEMPERATURE"},
    {attention::kUnreferencedParameters,
     " There are unreferenced parameters (*PARAMETER) in the command file"},
    {attention::kSpotWeldNotPositioned,
     " Failed to position point connectors (*CONNECTOR_SPOT_WELD)"},
    {attention::kGlueLineNotConnected, " Failed to connect glue line (*CONNECTOR_GLUE_LINE)"},
    {attention::kSingleEqualSign, " In ~if clauses please use == and not = as comparison operator"},
    {attention::kObsoleteBergstromBoyce,
     " *MAT_BERGSTROM_BOYCE is obsolete (it is recommended to shift to *MAT_BB)"},
    {attention::kCollapsedFaces, " Collapsed element faces"},
    {attention::kNoTimeCommand, " No *TIME command given, the analysis ends at its start time"},
};

// Fixed form with trailing zeros dropped, keeping the digit after the point.
std::string fixed_without_trailing_zeros(double value, int decimals) {
  std::string text(left_adjusted(fort_f(value, 12, decimals)));
  const size_t point = text.find('.');
  if (point == std::string::npos) return text;
  while (text.size() > point + 2 && text.back() == '0') text.pop_back();
  return text;
}

// The fixed form applies to 0 and to 1e-5 < |v| < 10000 (single-precision bound).
bool info_fixed_form(double value) {
  const double magnitude = std::fabs(value);
  return value == 0.0 || (magnitude > kFixedFormThreshold && magnitude < 10000.0);
}

int info_decimals(double value, double digits) {
  if (value == 0.0) return 8;
  const int d = static_cast<int>(digits - std::log10(std::fabs(value)));
  return std::clamp(d, 1, 8);
}

std::string scientific_text(double value) {
  return std::string(left_adjusted(fort_e(value, 12, 4, 0, 1)));
}

// Elements first..last of the list in order (descending when last < first),
// skipping indices outside the list.
std::vector<int32_t> selected(std::span<const int32_t> list, int32_t first, int32_t last) {
  std::vector<int32_t> out;
  const int64_t size = static_cast<int64_t>(list.size());
  const auto at = [&](int64_t i) { out.push_back(list[static_cast<size_t>(i - 1)]); };
  if (first <= last) {
    for (int64_t i = std::max<int64_t>(first, 1); i <= std::min<int64_t>(last, size); ++i) at(i);
  } else {
    for (int64_t i = std::min<int64_t>(first, size); i >= std::max<int64_t>(last, 1); --i) at(i);
  }
  return out;
}

void write_record(int32_t kind, int32_t id, const void* values, size_t bytes) {
  if (!logs_on()) return;
  std::vector<unsigned char> record(8 + bytes);
  std::memcpy(record.data(), &kind, 4);
  std::memcpy(record.data() + 4, &id, 4);
  if (bytes) std::memcpy(record.data() + 8, values, bytes);
  unit_write_record(kUnitBinaryInfo, record.data(), record.size());
}

// The first n characters of a text of the given width (blank-padded).
std::string leading_characters(std::string_view text, int32_t n, int width) {
  std::string out(text.substr(0, static_cast<size_t>(std::clamp(n, 0, width))));
  out.resize(static_cast<size_t>(std::clamp(n, 0, width)), ' ');
  return out;
}

// Integer lines of write_iattention_, shared by the info heading form.
void write_integer_line(int unit, std::string_view label, int32_t value, int32_t width,
                        int32_t value_width) {
  if (value_width != 0) {
    unit_write_line(unit, labelled_line(label, width, std::to_string(value), value_width));
  } else if (width != 0) {
    unit_write_line(unit, fort_a(label, std::max(width, 0)));
  } else {
    unit_write_line(unit, "");
  }
}

// Compact node list: runs of consecutive IDs collapse to "a..b".
class CompactList {
 public:
  void add(int32_t id) {
    if (run_length_ > 0 && id == previous_ + 1) {
      ++run_length_;
      previous_ = id;
      return;
    }
    end_run();
    run_length_ = 1;
    previous_ = id;
    const std::string number = std::to_string(id);
    if (line_.empty()) {
      line_ = number;
    } else if (line_.size() > kCompactLineBreak) {
      flush();
      line_ = number;
    } else {
      append(", ", number);
    }
  }
  void finish() {
    end_run();
    if (!line_.empty()) flush();
  }

 private:
  void end_run() {
    if (run_length_ == 2) append(", ", std::to_string(previous_));
    if (run_length_ >= 3) append("..", std::to_string(previous_));
    run_length_ = 0;
  }
  void append(std::string_view separator, const std::string& number) {
    line_ += separator;
    line_ += number;
    if (line_.size() > kCompactLineWidth) line_.resize(kCompactLineWidth);
  }
  void flush() {
    unit_write_line(kUnitInfo,
                    "  " + fort_a(line_ + std::string(kCompactLineWidth, ' '), kCompactLineWidth));
    line_.clear();
  }

  std::string line_;
  int32_t previous_ = -1;
  int run_length_ = 0;
};

}  // namespace

// User ID of an internal node index from the node table (ip_node_i2u); an
// index the table does not hold is written as it is.
int32_t node_user_id_(int32_t internal_index) {
  if (internal_index < 1 || db_allocated_size(kPoolI) == 0 ||
      internal_index > db_filled_length(kPoolI, slot::ip_node_i2u))
    return internal_index;
  return db_at(slot::ip_node_i2u, internal_index);
}

std::string info_label(std::string_view text) {
  std::string label(text.substr(0, std::min<size_t>(text.size(), kInfoLabelWidth)));
  label.resize(kInfoLabelWidth, ' ');
  return label;
}

void write_entity_type_info_(int32_t type_code) {
  std::array<char, kEntityTypeNameWidth> name{};
  name.fill(' ');
  get_entity_type_(type_code, name);
  const std::string_view type_name = trimmed_fixed_text(name);
  write_cinfo_(info_label("  Entity type"), type_name, kInfoLabelWidth,
               static_cast<int32_t>(type_name.size()));
}

std::string labelled_line(std::string_view label, int32_t width, std::string_view value,
                          int32_t value_width, bool minus_takes_label_column) {
  const std::string_view text = left_adjusted(value);
  if (minus_takes_label_column && !text.empty() && text[0] == '-') --width;
  std::string line = width > 0 ? fort_a(label, width) : std::string();
  if (value_width < 0) {
    line += text;
  } else {
    const size_t field = static_cast<size_t>(value_width);
    line += text.substr(0, field);
    line.append(field - std::min(field, text.size()), ' ');
  }
  return line;
}

std::string info_real_text(double value) {
  if (!info_fixed_form(value)) return scientific_text(value);
  return fixed_without_trailing_zeros(value, info_decimals(value, 6.0));
}

std::string attention_real_text(double value) {
  if (value == 0.0 || (value >= kFixedFormThreshold && value < 1.0))
    return std::string(left_adjusted(fort_f(value, 12, 8)));
  return scientific_text(value);
}

bool open_log_files_(bool restart, std::string* failed) {
  if (!logs_on()) return true;
  struct Log {
    int unit, slot;
    UnitMode mode;
  };
  const Log logs[] = {
      {kUnitInfo, kSlotInfo, restart ? UnitMode::kAppend : UnitMode::kWrite},
      {kUnitBinaryInfo, kSlotBinaryInfo, UnitMode::kBinaryWrite},
      {kUnitAttention, kSlotAttention, UnitMode::kWrite},
  };
  for (const Log& log : logs) {
    // The binary info file is complete only when the model is built: it is
    // written under a temporary name until then (the time loop closes it).
    const bool opened = log.unit == kUnitBinaryInfo
                            ? unit_open_whole(log.unit, file_name_slot(log.slot), true)
                            : unit_open(log.unit, file_name_slot(log.slot), log.mode);
    if (opened) continue;
    if (failed != nullptr) *failed = file_name_slot(log.slot);
    return false;
  }
  return true;
}

// ---- Info file --------------------------------------------------------------------

void write_blank_() {
  if (logs_on()) unit_write_line(kUnitInfo, "");
}

void write_iinfo_(std::string_view label, int32_t value, int32_t width, int32_t value_flag) {
  if (!info_echo_on()) return;
  write_integer_line(kUnitInfo, label, value, width, value_flag != 0 ? -1 : 0);
}

void write_rinfo_(std::string_view label, double value, int32_t width, int32_t) {
  if (!info_echo_on()) return;
  unit_write_line(kUnitInfo, labelled_line(label, width, info_real_text(value), -1));
}

void write_cinfo_(std::string_view label, std::string_view text, int32_t width, int32_t n) {
  if (!info_echo_on()) return;
  const std::string value = leading_characters(text, n, kCinfoTextWidth);
  if (left_adjusted(value).empty()) {
    unit_write_line(kUnitInfo, fort_a(label, std::max(width, 0)));
  } else {
    unit_write_line(kUnitInfo, labelled_line(label, width, value, -1));
  }
  unit_flush(kUnitInfo);
}

void write_ilist_(std::span<const int32_t> list, int32_t first, int32_t last, int32_t kind) {
  if (!logs_on() || last == 0 || (kind != 0 && kind != 1)) return;
  std::vector<FortItem> items;
  for (int32_t value : selected(list, first, last))
    items.emplace_back(kind == 1 ? node_user_id_(value) : value);
  if (!items.empty()) fwrite_unit(kUnitInfo, "(8i10)", std::span<const FortItem>(items));
}

void write_ilist_compact_(std::span<const int32_t> list, int32_t first, int32_t last,
                          int32_t kind) {
  if (!logs_on() || last == 0) return;
  CompactList line;
  for (int32_t value : selected(list, first, last))
    line.add(kind != 0 ? node_user_id_(value) : value);
  line.finish();
}

void write_rlist_(std::string_view label, std::span<const double> values, int32_t width,
                  int32_t n) {
  if (!logs_on()) return;
  std::string text;
  const size_t count = std::min(values.size(), static_cast<size_t>(std::max(n, 0)));
  for (size_t i = 0; i < count; ++i) text += fort_e(values[i], 12, 4, 0, 1);
  unit_write_line(kUnitInfo, labelled_line(label, width, text, -1));
}

void write_uinfo_(std::string_view label, double value, int32_t width, std::string_view unit_text) {
  if (!info_echo_on()) return;
  const std::string number = info_fixed_form(value)
                                 ? fixed_without_trailing_zeros(value, info_decimals(value, 3.0))
                                 : scientific_text(value);
  std::string unit_field(unit_text.substr(0, std::min<size_t>(unit_text.size(), 11)));
  unit_field.resize(11, ' ');
  unit_write_line(kUnitInfo, labelled_line(label, width, number, -1) + " " + unit_field);
  unit_flush(kUnitInfo);
}

void write_sinfo_(std::string_view label, float value, int32_t width, int32_t value_width) {
  if (!info_echo_on()) return;
  unit_write_line(kUnitInfo, labelled_line(label, width, fort_e(value, 12, 4), value_width));
  unit_flush(kUnitInfo);
}

void write_tinfo_(std::string_view text, int32_t n) {
  if (!info_echo_on()) return;
  unit_write_line(kUnitInfo, leading_characters(text, n, kTinfoTextWidth));
  unit_flush(kUnitInfo);
}

// ---- Binary info file -------------------------------------------------------------

void write_ibnfo_(int32_t kind, int32_t id, std::span<const int32_t> values) {
  write_record(kind, id, values.data(), values.size_bytes());
}
void write_sbnfo_(int32_t kind, int32_t id, std::span<const float> values) {
  write_record(kind, id, values.data(), values.size_bytes());
}
void write_rbnfo_(int32_t kind, int32_t id, std::span<const double> values) {
  write_record(kind, id, values.data(), values.size_bytes());
}

// ---- Attention file ---------------------------------------------------------------

void write_battention_() {
  if (logs_on()) unit_write_line(kUnitAttention, "");
}

void write_iattention_(std::string_view label, int32_t value, int32_t width, int32_t value_width) {
  if (!logs_on()) return;
  write_integer_line(kUnitAttention, label, value, width, std::max(value_width, 0));
}

void write_rattention_(std::string_view label, double value, int32_t width, int32_t value_width) {
  if (!logs_on()) return;
  unit_write_line(kUnitAttention, labelled_line(label, width, attention_real_text(value),
                                                std::max(value_width, 0)));
}

void write_cattention_(std::string_view label, std::string_view text, int32_t width,
                       int32_t value_width) {
  if (!logs_on()) return;
  unit_write_line(kUnitAttention,
                  labelled_line(label, width, text, std::max(value_width, 0), false));
}

void write_sattention_(std::string_view label, float value, int32_t width, int32_t value_width) {
  if (!logs_on()) return;
  unit_write_line(kUnitAttention,
                  labelled_line(label, width, fort_e(value, 12, 4), std::max(value_width, 0)));
  unit_flush(kUnitAttention);
}

void write_tattention_(std::string_view text, int32_t n) {
  if (!logs_on()) return;
  unit_write_line(kUnitAttention, leading_characters(text, n, kTinfoTextWidth));
  unit_flush(kUnitAttention);
}

void write_attention_note_(std::string_view text) {
  const std::string line = " Attention: " + std::string(text);
  unit_write_line(kUnitScreen, line);
  unit_flush(kUnitScreen);
  if (ig(kLogFilesFlag) != 1) return;
  unit_write_line(kUnitInfo, line);
  unit_flush(kUnitInfo);
  unit_write_line(kUnitAttention, line.substr(1));
  unit_flush(kUnitAttention);
}

// ---- Screen -----------------------------------------------------------------------

void attention_raise_(int k) {
  if (k >= 1 && k <= kAttentionFlagCount) ig(kAttentionFlagBase + k) = 1;
}

std::string_view attention_message(int k) {
  for (const auto& [flag, message] : kAttentionMessages)
    if (flag == k) return message;
  return {};
}

void write_attention_summary_() {
  if (!logs_on()) return;
  bool any = false;
  for (int k = 1; k <= kAttentionFlagCount; ++k) {
    if (ig(kAttentionFlagBase + k) != 1) continue;
    if (!any) list_write(kUnitScreen, "Attention:");
    any = true;
    const std::string_view message = attention_message(k);
    if (!message.empty()) list_write(kUnitScreen, message);
  }
  if (any) unit_write_line(kUnitScreen, "");
  unit_flush(kUnitScreen);
}
