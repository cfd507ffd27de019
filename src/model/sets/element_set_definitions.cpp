// "DEFINE_ELEMENT_SET": element sets chosen from the model state at the end of
// the run (a function of each element's plastic strain and damage, widened by
// layers of neighbours) and written as "element_set_<ID>.k".
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_entry.h"
#include "model_sets.h"
#include "model/tables/tables_internal.h"
#include "text.h"
#include "units.h"

using tables::int_word;

namespace {

constexpr int32_t kw = kKeywordDefineElementSet;
constexpr int kBlock = 1000;      // store entries per command
constexpr int kPartsFirst = 101;  // first entry of the part list
// Part entries run from word 101 to word 1000 inclusive, so a command holds at most 1000 - 101 + 1
// = 900 parts.
constexpr int32_t kMaxParts = kBlock - kPartsFirst + 1;
constexpr int kTitleLength = 160;
constexpr int32_t kEntityPartCode = 6;

// Both indices count from 1, so word 1 of command 2 is store entry 1001. Words 1 to 6 hold the set
// ID, entity type, entity ID, internal function index, part count and padding; the part list
// starts at kPartsFirst.
int32_t& iset(int32_t k, int w) {
  return db_at(slot::ip_define_iset, static_cast<int64_t>(kBlock) * (k - 1) + w);
}

std::string title_of(int32_t k) {
  return command_title_(kw, k, kTitleLength);
}

void echo(int32_t k, int32_t type, int32_t id, int32_t function_id, int32_t padding) {
  const std::string title = title_of(k);
  write_iinfo_(info_label("  COMMAND ID"), iset(k, 1), kInfoLabelWidth, 1);
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_entity_type_info_(type);
  write_iinfo_(info_label("  Entity ID"), id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Function ID"), function_id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Padding"), padding, kInfoLabelWidth, 1);
  write_blank_();
}

// ---- Evaluation ------------------------------------------------------------------------

constexpr uint8_t kNotSelected = 0;
// Selected, with its neighbours already visited; later layers pass over it.
constexpr uint8_t kWidened = 1;
// Selected, with its neighbours still to be visited by the next call of widen.
constexpr uint8_t kFront = 2;
// Reached during the current layer; it becomes kFront only once that layer is complete.
constexpr uint8_t kAdded = 3;

// Both vectors are indexed directly by a number that starts at 1, so entry 0 is unused and each
// needs one entry more than its largest index.
struct Selection {
  std::vector<uint8_t> flag;         // per element user ID
  std::vector<uint8_t> listed_part;  // per internal part index
};

// A NaN sample is dropped instead of spreading into the maximum. The caller starts from 0.0, so an
// element with nothing but NaN samples counts as 0.
double nan_free_max(double current, double value) {
  return std::isnan(value) ? current : std::max(current, value);
}

// Reduces each solid element of a listed part to its largest damage and plastic strain over the
// class's points, and makes it a front element where the function value is above zero.
void select_by_function(int32_t function, Selection& sel) {
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t n = solid_element_count(cls);
    for (int32_t e = 1; e <= n; ++e) {
      const int32_t part = element_pid_(e, cls);
      if (part < 1 || sel.listed_part[static_cast<size_t>(part)] == 0) continue;
      double damage = 0.0, plastic = 0.0;
      for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
        damage = nan_free_max(damage, damage_level_(e, cls, p));
        plastic = nan_free_max(plastic, plastic_strain_level_(e, cls, p));
      }
      // Both variables must be set before the function is evaluated, otherwise it would see the
      // previous element's values. The plastic strain is also passed as the curve argument.
      expression_variable(kVarDamage) = damage;
      expression_variable(kVarPlasticStrain) = plastic;
      double value = 0.0;
      load_curve_force_(function, plastic, value);
      const int32_t id = solid_i2u_(e, cls);
      if (value > 0.0 && id >= 1 && id < static_cast<int32_t>(sel.flag.size()))
        sel.flag[static_cast<size_t>(id)] = kFront;
    }
  }
}

// One layer of corner-node neighbours within the listed parts.
void widen(Selection& sel, std::vector<int32_t>& pairs) {
  // Equals the largest element ID plus one, so valid IDs lie strictly below it.
  const auto ids = static_cast<int32_t>(sel.flag.size());
  for (int32_t id = 1; id < ids; ++id) {
    if (sel.flag[static_cast<size_t>(id)] != kFront) continue;
    sel.flag[static_cast<size_t>(id)] = kWidened;
    int32_t e = 0, cls = 0, count = 0;
    element_u2i_(id, e, cls);
    if (e < 1 || !is_solid_class(cls)) continue;
    while (element_neighbor_list_(e, cls, pairs, count) != 0) pairs.resize(2 * pairs.size());
    // A nonzero return above doubles the buffer and repeats the call, so the list is complete
    // here. Neighbour j occupies entries 2j (element) and 2j + 1 (class).
    for (int32_t j = 0; j < count; ++j) {
      const int32_t ne = pairs[static_cast<size_t>(2 * j)],
                    nc = pairs[static_cast<size_t>(2 * j + 1)];
      if (!is_solid_class(nc)) continue;
      const int32_t part = element_pid_(ne, nc);
      if (part < 1 || sel.listed_part[static_cast<size_t>(part)] == 0) continue;
      const int32_t nid = solid_i2u_(ne, nc);
      // The loop runs through rising IDs, so marking a neighbour kFront here would widen it in the
      // same pass. If 5 reaches 9, then 9 must wait, or its own neighbours would join one layer
      // early.
      if (nid >= 1 && nid < ids && sel.flag[static_cast<size_t>(nid)] == kNotSelected)
        sel.flag[static_cast<size_t>(nid)] = kAdded;
    }
  }
  // With the layer complete, the added elements become the front of the next one.
  for (uint8_t& f : sel.flag)
    if (f == kAdded) f = kFront;
}

// IDs come out in rising order, eight to a line: ten selected elements give a line of eight and a
// line of two. An empty selection still produces a file with the header, the set ID and the end
// line.
void write_set_file(int32_t id, const Selection& sel) {
  const std::string name =
      "element_set_" + std::string(trim_blanks(fortran_format("(i8)", {id}))) + ".k";
  std::string text = fortran_format("(a12)", {"*SET_ELEMENT"}) + "\n";
  text += fortran_format("(i8)", {id}) + "\n";
  std::vector<FortItem> line;
  auto flush_line = [&] {
    if (line.empty()) return;
    text += fortran_format("(8i10)", line) + "\n";
    line.clear();
  };
  for (size_t k = 1; k < sel.flag.size(); ++k) {
    if (sel.flag[k] == kNotSelected) continue;
    line.emplace_back(static_cast<int32_t>(k));
    if (line.size() == 8) flush_line();
  }
  // Writes the last, partly filled line; it does nothing when the count is a multiple of eight or
  // zero.
  flush_line();
  text += fortran_format("(a4)", {"*END"}) + "\n";
  // Written whole: a failed write leaves no cut deck under the final name
  // and ends the run.
  if (!write_file_whole(name, text)) report_write_fault_(name, errno);
}

}  // namespace

void init_define_element_set_() {
  const int32_t n = keyword_command_count(kw);
  write_iinfo_("[ DEFINE ELEMENT SET ]", 0, kInfoLabelWidth, 0);
  write_blank_();
  std::vector<int32_t> parts;
  for (int32_t k = 1; k <= n; ++k) {
    error_code_(kw, k, 0, 0);
    const int32_t id = int_word(kw, k, 1);
    const int32_t type = int_word(kw, k, 2);
    int32_t entity = int_word(kw, k, 3);
    const int32_t function_id = int_word(kw, k, 4);
    const int32_t padding = int_word(kw, k, 5);
    const bool titled = !trim_blanks(title_of(k)).empty() && title_of(k) != "-no title-";
    // A title occupies a card of its own, so the messages below name card 3 instead of 2 when
    // there is one.
    const int32_t card2 = 2 + (titled ? 1 : 0);
    const int32_t function = curve_u2i_(function_id, 0);
    if (function == 0) error1_(kw, k, card2, 3, kMsgInvalidFunctionId, 1, function_id, 0, 0);
    int32_t count = 0;
    if (type == kEntityPartCode) {
      parts.assign(1, entity);
      count = 1;
    } else {
      mark_parts_in_set_(parts, count, entity, kw);
    }
    // The part list must fit the command's block.
    if (count > kMaxParts) error1_(kw, k, card2, 2, kMsgInvalidValue, 1, count, 0, 0);
    // User part IDs are converted once here; define_element_set_ works with internal indices and
    // skips entries outside 1 to the part count.
    for (int32_t j = 0; j < count; ++j)
      iset(k, kPartsFirst + j) = part_u2i_(parts[static_cast<size_t>(j)], 0);
    iset(k, 1) = id;
    iset(k, 2) = type;
    iset(k, 3) = int_word(kw, k, 3);
    // The internal index is stored for the evaluation, while echo prints the user's function ID.
    iset(k, 4) = function;
    iset(k, 5) = count;
    iset(k, 6) = padding;
    echo(k, type, int_word(kw, k, 3), function_id, padding);
  }
}

// Relies on the blocks filled by init_define_element_set_. Each command starts from cleared flags,
// so sets do not influence one another.
void define_element_set_() {
  const int32_t n = ig(kElementSetDefinitionCount);
  Selection sel;
  // Room for 256 neighbours at first; widen may enlarge it, and the larger size is kept for later
  // layers and commands.
  std::vector<int32_t> pairs(2 * 256);
  for (int32_t k = 1; k <= n; ++k) {
    sel.flag.assign(static_cast<size_t>(std::max(ig(kLargestElementId), 0)) + 1, kNotSelected);
    sel.listed_part.assign(static_cast<size_t>(ig(kPartCount)) + 1, 0);
    for (int32_t j = 0; j < iset(k, 5); ++j) {
      const int32_t part = iset(k, kPartsFirst + j);
      if (part >= 1 && part <= ig(kPartCount)) sel.listed_part[static_cast<size_t>(part)] = 1;
    }
    select_by_function(iset(k, 4), sel);
    // Each pass adds one layer; a padding of zero or less leaves just the elements the function
    // chose.
    for (int32_t layer = 0; layer < iset(k, 6); ++layer) widen(sel, pairs);
    write_set_file(iset(k, 1), sel);
  }
}
