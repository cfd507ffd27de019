// Element clean-up ("CLEANUP_ELEMENT"): while a trigger function of time is
// positive, every candidate element of a command (all corner nodes in the
// command's entity) is tested with a clean-up function of its centre and
// mean damage, and removed with erosion code 6 where that is positive.
// The candidates are fixed at model build; the test runs on the main thread
// at the end of every cycle, command after command, in list order.
#include "materials/damage/cleanup_element.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "gpu_memory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "material_layout.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "text.h"

namespace {

constexpr int32_t kw = kKeywordCleanupElement;
constexpr int64_t kRecordWords = 100;
constexpr int64_t kTitleWidth = 160;

// Words of a command's record in ip_cleanup_idata.
enum : int64_t { kId = 1, kTrigger = 2, kFunction = 3, kRepeat = 4, kFirst = 5, kLast = 6 };

int32_t& word(int32_t c, int64_t w) {
  return db_at(slot::ip_cleanup_idata, kRecordWords * (c - 1) + w);
}

// 1 when the command's title is not blank (the title line counts as a card).
int32_t title_lines(int32_t c) {
  return trim_blanks(command_text(kw, kTitleWidth * (c - 1) + 1, kTitleWidth)).empty() ? 0 : 1;
}

// Internal index of the function in field `field` of card 2; 0 and IDs that
// name neither a curve nor a function stop the run with message 143.
int32_t required_function(int32_t c, int32_t field, int32_t id) {
  const int32_t index = id != 0 ? curve_u2i_(id, 0) : 0;
  if (index == 0) error1_(kw, c, 2 + title_lines(c), field, kMsgInvalidFunctionId, 1, id, 0, 0);
  return index;
}

void echo(int32_t c, int32_t candidates) {
  if (c == 1) {
    write_iinfo_("[ ELEMENT CLEANUP CRITERIA ]", 0, 28, 0);
    write_blank_();
  }
  const auto iline = [](std::string_view label, int32_t value) {
    write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
  };
  const std::string_view title = command_text(kw, kTitleWidth * (c - 1) + 1, kTitleWidth);
  iline("  COMMAND ID", command_record_integer(kw, c, 1));
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_entity_type_info_(command_record_integer(kw, c, 3));
  iline("  Entity ID", command_record_integer(kw, c, 4));
  iline("  Number of elements", candidates);
  iline("  Trigger function", command_record_integer(kw, c, 5));
  iline("  Cleanup function", command_record_integer(kw, c, 6));
  write_blank_();
}

// Value of curve or function `index` at time t: a tabulated curve by its
// abscissa, an expression plainly, with the evaluator's current variables
// (its per-time cache would answer every element with the first one's value).
double value_at(int32_t index, double t) {
  if (function_type_(index) == 1) {
    double value = 0.0;
    load_curve_(index, t, value);
    return value;
  }
  std::array<double, kSlotPositions> result{};
  function_evaluate_(index, result, 0, 0, 2, 1);
  return result[0];
}

// Sum of the damage of the element's points (the history variable of damage
// column 1 of its material type; 0 for a type without one).
double summed_damage(int32_t e, int32_t cls, int32_t points) {
  const int32_t type = element_mat_type_(e, cls);
  const int32_t k = damage_slot(type, 1);
  if (k == 0) return 0.0;
  const int32_t nsv = material_type_entry(number_of_state_variables_, type);
  const double* h = &db_at(class_arrays(cls).history, db_at(class_arrays(cls).lochis, e) + k - 1);
  double sum = 0.0;
  for (int32_t p = 0; p < points; ++p) sum += h[static_cast<int64_t>(p) * nsv];
  return sum;
}

void copy_histories_from_device() {
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    if (solid_element_count(cls) < 1) continue;
    gpu_get_memory_double_(cls, kGpuArrayHistory, db_view(class_arrays(cls).history).data());
  }
}

}  // namespace

void init_cleanup_element_(int32_t& elements, int32_t pass) {
  const int32_t commands = command_count(kw);
  ig(kCleanupCount) = commands;
  elements = 0;
  std::vector<int32_t> mask(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t c = 1; c <= commands; ++c) {
    const int32_t trigger = required_function(c, 3, command_record_integer(kw, c, 5));
    const int32_t function = required_function(c, 4, command_record_integer(kw, c, 6));
    word(c, kId) = command_record_integer(kw, c, 1);
    word(c, kTrigger) = trigger;
    word(c, kFunction) = function;
    word(c, kRepeat) = command_record_integer(kw, c, 7);
    word(c, kFirst) = elements + 1;
    std::fill(mask.begin(), mask.end(), 0);
    int32_t type = command_record_integer(kw, c, 3), id = command_record_integer(kw, c, 4);
    error_code_(kw, c, 2 + title_lines(c), 2);
    mark_nodes_in_entity_(mask, type, id, kw);
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      const int32_t corners = kClassCorners[cls];
      for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
        nodes.fill(0);
        element_nodes_(e, cls, nodes);
        bool all = true;
        for (int32_t j = 0; j < corners && all; ++j) {
          const int32_t n = nodes[static_cast<size_t>(j)];
          all = n >= 1 && mask[static_cast<size_t>(n - 1)] != 0;
        }
        if (!all) continue;
        ++elements;
        if (pass == 2) {
          db_at(slot::ip_cleanup_list, 2LL * elements - 1) = e;
          db_at(slot::ip_cleanup_list, 2LL * elements) = cls;
        }
      }
    }
    word(c, kLast) = elements;
    if (pass == 1) echo(c, elements - word(c, kFirst) + 1);
  }
}

void cleanup_element_1_(int32_t c) {
  const double t = rg(kCurrentTime);
  const int32_t function = word(c, kFunction);
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t k = word(c, kFirst); k <= word(c, kLast); ++k) {
    const int32_t e = db_at(slot::ip_cleanup_list, 2LL * k - 1);
    const int32_t cls = db_at(slot::ip_cleanup_list, 2LL * k);
    // A removed element stays removed: eroding it again would list it again
    // and, with erosion to particles, convert its mass a second time.
    if (db_at(class_arrays(cls).fail, e) == 1) continue;
    const int32_t n = kClassNodes[cls];
    element_nodes_(e, cls, nodes);
    std::array<double, 3> centre{}, initial{};
    for (int32_t j = 0; j < n; ++j) {
      const double* x = node_coord_ptr(nodes[static_cast<size_t>(j)]);
      const double* x0 = node_ini_coord_ptr(nodes[static_cast<size_t>(j)]);
      for (int32_t i = 0; i < 3; ++i) centre[i] += x[i], initial[i] += x0[i];
    }
    for (int32_t i = 0; i < 3; ++i) centre[i] /= n, initial[i] /= n;
    const int32_t points = kClassPoints[cls];
    const double damage = summed_damage(e, cls, points);
    set_evaluation_position_(centre.data(), initial.data());
    expression_variable(kVarDamage) = damage / points;
    if (value_at(function, t) > 0.0) erode_element_(e, cls, kErosionProgrammedDeactivation);
  }
}

void cleanup_element_() {
  const int32_t commands = ig(kCleanupCount);
  if (commands < 1) return;
  const double t = rg(kCurrentTime);
  bool copied = false;
  for (int32_t c = 1; c <= commands; ++c) {
    int32_t& repeat = word(c, kRepeat);
    if (repeat == -1) continue;
    expression_variable(kVarTime) = t;
    if (value_at(word(c, kTrigger), t) <= 0.0) continue;
    if (repeat == 0) repeat = -1;
    if (ig(kStressOnGpu) == 1 && !copied) {
      copy_histories_from_device();
      copied = true;
    }
    cleanup_element_1_(c);
  }
}
