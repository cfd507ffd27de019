// The report of the command-file parameters: "[ COMMAND FILE PARAMETERS ]"
// in the info file, grouped by the file and the scope of each definition,
// and the list of parameters no expression has read in the attention file.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ascii_headers.h"
#include "database.h"
#include "input/deck/deck_text.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_positions.h"
#include "logs.h"
#include "parameters.h"
#include "units.h"
#include "units_system.h"

namespace dt = deck_text;

namespace {

constexpr int kNameField = 29;
constexpr int kValueField = 13;
constexpr int kDimensionField = 17;
constexpr int kLineField = 8;
constexpr int kSeedDescriptionField = 31;
constexpr int kLabelLimit = 600;
constexpr std::string_view kColumns =
    "  PARAMETER                   VALUE       DIMENSION        LINE    DESCRIPTION";
constexpr std::string_view kSeedDescription = "seed to random number generator";

// The text cut or blank-padded to n characters.
std::string field(std::string_view text, size_t n) {
  std::string f(text.substr(0, std::min(text.size(), n)));
  f.resize(n, ' ');
  return f;
}

int32_t file_of(int32_t j) {
  return db_at(slot::ip_parm_file, j);
}
int32_t scope_of(int32_t j) {
  return std::max(db_at(slot::ip_parm_scope, 2LL * j - 1), 0);
}

// The file-list entry of a file index, without trailing blanks.
std::string file_name(int32_t f) {
  const int64_t first = (static_cast<int64_t>(f) - 1) * kInputFileEntryWidth + 1;
  if (f < 1 || first + kInputFileEntryWidth - 1 > db_filled_length(kPoolC, slot::ip_file_list))
    return {};
  return std::string(
      trim_right_blanks(std::string_view(&db_at(slot::ip_file_list, first), kInputFileEntryWidth)));
}

// "  Intrinsic:", the file's name, or for an include file its name, the file
// that includes it and the line of the include command.
std::string file_label(int32_t f) {
  if (f == 0) return "  Intrinsic:";
  std::string label = "  " + file_name(f);
  const int64_t tree = 2LL * f - 1;
  if (f >= 2 && tree + 1 <= db_filled_length(kPoolI, slot::ip_file_tree)) {
    const int32_t parent = db_at(slot::ip_file_tree, tree);
    if (parent >= 1)
      label = "  " + std::string(trim_blanks(file_name(f))) + " included from " +
              std::string(trim_blanks(file_name(parent))) + " at line " +
              std::to_string(db_at(slot::ip_file_tree, tree + 1));
  }
  return label.substr(0, kLabelLimit);
}

// Every value of parameter j, as the report writes it, is a whole number.
bool whole_values(int32_t j) {
  const int32_t n = std::min(db_at(slot::ip_parm_size, j), kParameterValueSlots);
  for (int32_t k = 1; k <= n; ++k) {
    double v = 0.0;
    get_parameter_value_2_(j, k, v);
    if (!(v < 10000.0) || v < -2147483648.0 || v != std::nearbyint(v)) return false;
  }
  return true;
}

// The unit of parameter j's quantity in the model's unit system.
std::string dimension_of(int32_t j) {
  std::array<char, kQuantityTextWidth> text;
  get_quantity_string_(db_at(slot::ip_parm_unit, 2LL * j - 1), text);
  return std::string(text.data(), text.size());
}

// The name field of value k of parameter j.
std::string name_text(int32_t j, int32_t k) {
  const int32_t size = db_at(slot::ip_parm_size, j);
  std::string name = "  " + parameter_name_(j);
  if (size <= 1 || j == kSeedParameter) return name;
  const int32_t rows = std::max(db_at(slot::ip_parm_nrow, j), 1);
  const int32_t columns = std::max(size / rows, 1);
  const int32_t row = (k - 1) / columns + 1;
  const int32_t column = k - (row - 1) * columns;
  if (rows <= 1) return name + "(" + std::to_string(column) + ")";
  return name + "(" + std::to_string(row) + "," + std::to_string(column) + ")";
}

class Report {
 public:
  void write();

 private:
  void list_file(int32_t f, int32_t last_scope);
  void write_rows(int32_t j);

  int32_t count_ = 0;
  bool unreferenced_ = false;
};

void Report::write() {
  count_ = ig(kParameterCount);
  if (count_ < 1) return;
  const std::string heading = "[ COMMAND FILE PARAMETERS ]";
  write_iinfo_(heading, 0, static_cast<int32_t>(heading.size()), 0);
  write_blank_();
  int32_t last_file = 0, last_scope = 0;
  for (int32_t j = 1; j <= count_; ++j) {
    last_file = std::max(last_file, file_of(j));
    last_scope = std::max(last_scope, scope_of(j));
  }
  for (int32_t f = 0; f <= last_file; ++f) list_file(f, last_scope);
  if (unreferenced_) {
    write_battention_();
    attention_raise_(attention::kUnreferencedParameters);
  }
}

// The parameters of file f, pass by pass over the scopes; the global ones
// go with the file's last scope.
void Report::list_file(int32_t f, int32_t last_scope) {
  int32_t file_scope = -1;
  for (int32_t j = 1; j <= count_; ++j)
    if (file_of(j) == f) file_scope = std::max(file_scope, scope_of(j));
  if (file_scope < 0) return;
  const std::string label = std::string(trim_right_blanks(file_label(f)));
  for (int32_t s = 0; s <= last_scope; ++s) {
    bool listed = false;
    for (int32_t j = 1; j <= count_; ++j) {
      if (file_of(j) != f) continue;
      const int32_t scope = scope_of(j);
      if (!((scope == s && s != 0) || (scope == 0 && s == file_scope))) continue;
      if (!listed) {
        write_iinfo_(label, 0, static_cast<int32_t>(label.size()), 0);
        write_iinfo_(kColumns, 0, static_cast<int32_t>(kColumns.size()), 0);
        listed = true;
      }
      write_rows(j);
    }
    if (listed) write_blank_();
  }
}

void Report::write_rows(int32_t j) {
  const int32_t size = db_at(slot::ip_parm_size, j);
  const bool text = db_at(slot::ip_parm_type, j) == kParameterTypeText;
  const bool whole = whole_values(j);
  const bool used = db_at(slot::ip_parm_used, j) != 0;
  std::array<char, kParameterDescriptionWidth> description;
  get_parameter_description_(j, description);
  const std::string_view described(description.data(), description.size());
  for (int32_t k = 1; k <= std::clamp(size, 1, kParameterValueSlots); ++k) {
    std::array<char, kValueField> value;
    value.fill(' ');
    if (!text) {
      double v = 0.0;
      get_parameter_value_2_(j, k, v);
      if (whole)
        write_ival_to_string_(static_cast<int32_t>(std::lround(v)), value);
      else
        write_rval_to_string_(v, value);
    }
    const std::string name = field(name_text(j, k), kNameField);
    std::string row = name + std::string(value.data(), value.size()) +
                      field(dimension_of(j), kDimensionField) +
                      field(std::to_string(db_at(slot::ip_parm_line, j)), kLineField);
    if (j == kSeedParameter)
      row += field(kSeedDescription, kSeedDescriptionField);
    else if (k == 1 && !dt::is_blank(described))
      row += std::string(described);
    if (ig(kLogFilesFlag) != 0 && ig(kInfoEchoSuppression) != 1) unit_write_line(kUnitInfo, row);
    // "seed" is read by the model build's seeding of the random generator.
    if (used || j == kSeedParameter) continue;
    if (!unreferenced_) {
      const std::string caption = "List of unreferenced command file parameters:";
      write_iattention_(caption, 0, 45, 0);
      unreferenced_ = true;
    }
    write_cattention_(" ", name, 1, kNameField);
  }
}

}  // namespace

void write_variable_2_() {
  Report report;
  report.write();
}
