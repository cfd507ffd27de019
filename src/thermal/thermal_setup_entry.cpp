// Prescribed and initial temperatures: the BC_TEMPERATURE records of the
// model build and their application in every heat step (the heat of each
// change booked per command and written to "prescribed_thermal.out"), and
// the start temperatures of INITIAL_TEMPERATURE.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "text.h"
#include "thermal/thermal_internal.h"
#include "units.h"

namespace {

// Turns the temperature commands of a model into per-point data and applies them. The prescribed
// side works in two passes: init_bc_temperature_ counts records per element class, then fills them
// grouped by class, and ptr gives the row range of each class. bc_temperature_ walks those rows in
// a heat step, books the heat of each change and overwrites the stored temperature, while
// mark_held_elements_ reads the same rows to flag elements held as a whole. Start temperatures
// take a shorter path: init_temperature_ writes them straight into the history variables and books
// no heat. Both sides share the part lookup and the element walk, and a temperature slot of 0
// excludes an element.
constexpr int32_t kBcKeyword = kKeywordBcTemperature;
constexpr int32_t kInitialKeyword = kKeywordInitialTemperature;
constexpr int kTitleWidth = 80;
// Stride of one record in both the integer and the real array. The writer and the two readers must
// agree on it; five integer and three real words are filled here.
constexpr int kRecordWords = 10;
constexpr int kPrescribedThermalUnit = 119;
constexpr double kNoEnd = 1e20;
// Element nodes compared with the nodes of a target face, per class.
constexpr int32_t kFaceNodes[10] = {0, 1, 8, 4, 27, 4, 64, 6, 6, 6};
// Corner nodes compared with a target node, per class.
constexpr int32_t kNodeCorners[10] = {0, 4, 8, 4, 8, 4, 8, 6, 6, 6};

// The slot depends on the material type of the element, so it differs between elements. Callers
// take 0 to mean that the material stores no temperature.
int32_t temperature_slot(int32_t e, int32_t c) {
  return material_type_entry(location_of_temperature_, element_mat_type_(e, c));
}

// Titles lie back to back in the command text, so command 2 starts at character 81. A title of
// blanks comes back empty, which callers use as the test for a missing title.
std::string_view bc_title(int32_t k) {
  return trim_right_blanks(
      command_text(kBcKeyword, int64_t{kTitleWidth} * (k - 1) + 1, kTitleWidth));
}

struct BcCard {
  int32_t type, entity, curve_id;
  double scale, start, end;
};

// Both passes read the card through this function, so they see the same defaults and choose the
// same targets.
BcCard read_bc(int32_t k) {
  BcCard c{};
  c.type = command_record_integer(kBcKeyword, k, 1);
  c.entity = command_record_integer(kBcKeyword, k, 2);
  c.curve_id = command_record_integer(kBcKeyword, k, 3);
  c.scale = command_record_real(kBcKeyword, k, 1);
  c.start = command_record_real(kBcKeyword, k, 2);
  c.end = command_record_real(kBcKeyword, k, 3);
  // Zero stands for "not given" in these two fields. A temperature held at zero therefore has to
  // come from the curve, not from a zero scale.
  if (c.scale == 0.0) c.scale = 1.0;
  if (c.end == 0.0) c.end = kNoEnd;
  if (c.type == kEntityAll) {
    c.type = kEntityPartSet;
    c.entity = kPartSetAllWithMaterial;
  }
  return c;
}

// One prescribed point: element, class, point (0: all points of the element).
struct Target {
  int32_t e, c, p;
};

// Internal part indices of a part or part-set target; `keyword` names the
// command in the messages.
std::vector<int32_t> target_parts(int32_t keyword, int32_t k, int32_t line, int32_t type,
                                  int32_t entity, bool members_must_be_parts) {
  std::vector<int32_t> parts;
  if (type == kEntityPart) {
    const int32_t p = part_u2i_(entity, 0);
    if (p == 0) error0_(keyword, k, line, 2, kMsgInvalidPartId, 1);
    parts.push_back(p);
    return parts;
  }
  std::vector<int32_t> ids;
  // The lookup reports an unknown set by changing its ID argument to -1, hence the copy of the
  // entity.
  int32_t count = 0, set_id = entity;
  mark_parts_in_set_(ids, count, set_id, 0);
  if (set_id == -1) error0_(keyword, k, line, 2, kMsgInvalidPartSetId, 1);
  for (int32_t id : ids) {
    const int32_t p = part_u2i_(id, members_must_be_parts ? keyword : 0);
    if (p != 0) parts.push_back(p);
  }
  return parts;
}

// Solid elements with a temperature whose part is listed, by increasing user ID.
template <class Visit>
void for_part_elements(const std::vector<int32_t>& parts, Visit visit) {
  // Marking parts in a table indexed by part number drops duplicates and out-of-range indices, so
  // an element is visited once even if its part is listed twice.
  std::vector<char> listed(static_cast<size_t>(ig(kPartCount)) + 1, 0);
  for (int32_t p : parts)
    if (p >= 1 && p <= ig(kPartCount)) listed[static_cast<size_t>(p)] = 1;
  const int32_t ids = ig(kLargestElementId);
  for (int32_t id = 1; id <= ids; ++id) {
    // The table has three words per user ID: the internal element number in the first and its
    // class in the third. ID 5 reads words 13 and 15.
    const int32_t e = db_at(slot::ip_element_u2i, 3LL * id - 2);
    const int32_t c = db_at(slot::ip_element_u2i, 3LL * id);
    // The order of the tests matters: the element number and class must be valid before
    // temperature_slot uses them to look up the material.
    if (e < 1 || !is_solid_class(c) || temperature_slot(e, c) == 0) continue;
    const int32_t p = element_pid_(e, c);
    if (p >= 1 && p <= ig(kPartCount) && listed[static_cast<size_t>(p)] != 0) visit(e, c);
  }
}

// The points of a face target: point j of an element whose node j lies on a
// marked face, at most once each, in class, element and point order.
std::vector<Target> face_targets(int32_t type, int32_t entity) {
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> mask(static_cast<size_t>(faces), 0);
  int32_t id = entity;
  mark_faces_in_entity_(mask, type, id, kBcKeyword);
  std::array<std::vector<uint8_t>, 10> flags;
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    flags[c].assign(static_cast<size_t>(solid_element_count(c)) * kFaceNodes[c], 0);
  std::array<int32_t, 16> fnodes{};
  std::array<int32_t, kMaxElementNodes> enodes{};
  for (int32_t f = 1; f <= faces; ++f) {
    if (mask[f - 1] == 0) continue;
    get_face_nodes_(f, fnodes);
    // The face leads to a row, and the row to one element and class pair. Neighbours that merely
    // share a node with the face get no target through it.
    const int32_t row = db_at(slot::ip_face_2, f);
    const int32_t e = db_at(slot::ip_face_3, 2LL * row - 1), c = db_at(slot::ip_face_3, 2LL * row);
    if (!is_solid_class(c) || e < 1) continue;
    element_nodes_(e, c, enodes);
    // Node entries of 0 are skipped because fnodes starts out filled with zeros, and an empty
    // entry would otherwise match an unused one. Setting a flag instead of appending a target
    // keeps a node shared by two marked faces of an element from being listed twice.
    for (int32_t j = 0; j < kFaceNodes[c]; ++j)
      if (enodes[j] != 0 && std::find(fnodes.begin(), fnodes.end(), enodes[j]) != fnodes.end())
        flags[c][static_cast<size_t>(e - 1) * kFaceNodes[c] + j] = 1;
  }
  std::vector<Target> out;
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e) {
      if (temperature_slot(e, c) == 0) continue;
      for (int32_t j = 0; j < kFaceNodes[c]; ++j)
        if (flags[c][static_cast<size_t>(e - 1) * kFaceNodes[c] + j] != 0)
          out.push_back({e, c, j + 1});
    }
  return out;
}

// The curve has to reach the earlier of the command's end and the termination time. With no end
// given (1e20) and termination at 1.0, a curve ending at 0.5 is reported, but not if the run stops
// at 0.4.
void note_short_curve(int32_t id, double end) {
  if (!(curve_end_(id) < std::min(end, rg(kTerminationTime)))) return;
  write_tattention_("Curve is being used beyond its last data point in *BC_THERMAL", 80);
  write_iattention_("  Curve ID = ", id, 13, 10);
  write_battention_();
  attention_raise_(attention::kCurveBeyondLastPoint);
}

// Prints the card after read_bc has filled its defaults, so an end time given as 0 appears as 1e20
// and an "all" target as a part set.
void echo(int32_t k, const BcCard& c) {
  const std::string_view title = bc_title(k);
  write_cinfo_(info_label("  TITLE"), title.empty() ? "not defined" : title, kInfoLabelWidth,
               title.empty() ? 11 : static_cast<int32_t>(title.size()));
  write_entity_type_info_(c.type);
  write_iinfo_(info_label("  Entity ID"), c.entity, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Curve ID"), c.curve_id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Curve scale factor"), c.scale, kInfoLabelWidth);
  write_rinfo_(info_label("  Start time"), c.start, kInfoLabelWidth);
  write_rinfo_(info_label("  End time"), c.end, kInfoLabelWidth);
  write_blank_();
}

void title_table_head() {
  const std::string name = file_name_slot(kSlotPrescribedThermal);
  // If the file can't be opened the run goes on without it: the title lines and the later heat
  // rows test whether the unit is open.
  if (!unit_open(kPrescribedThermalUnit, name, UnitMode::kWrite)) return;
  write_unit_system_out_(kPrescribedThermalUnit);
  const std::string ruler = "#------------------------------------------|--------|";
  fwrite_unit(kPrescribedThermalUnit, "(a53)", {ruler});
  fwrite_unit(kPrescribedThermalUnit, "(a53)",
              {"#                  title                   |   id   |"});
  fwrite_unit(kPrescribedThermalUnit, "(a53)", {ruler});
}

void title_table_line(int32_t k) {
  if (!unit_is_open(kPrescribedThermalUnit)) return;
  std::string title(bc_title(k));
  // Cuts a long title to 40 characters and pads a short one, which keeps the ID column aligned.
  title.resize(40, ' ');
  fwrite_unit(kPrescribedThermalUnit, "(a2,a40,i10)", {"#%", title, k});
}

}  // namespace

// ---- BC_TEMPERATURE ------------------------------------------------------------------

void init_bc_temperature_(int32_t pass, int32_t& records) {
  const int32_t n = command_count(kBcKeyword);
  if (pass == 1) records = 0;
  // Without commands the pointer table is left untouched, so readers must check the command count
  // before they use it.
  if (n < 1) return;
  int32_t* ptr = db_view(slot::ip_pre_temp_ptr).data();
  if (pass == 1) {
    std::fill(ptr, ptr + 101, 0);
    write_iinfo_("[ BC TEMPERATURE ]", 0, 18, 0);
    write_blank_();
  }
  const bool table = pass == 1 && ig(kLogFilesFlag) == 1;
  for (int32_t k = 1; k <= n; ++k) {
    error_code_(kBcKeyword, k, 0, 0);
    // Card line quoted in the messages: a title takes up the first line and moves the data to the
    // second.
    const int32_t line = bc_title(k).empty() ? 1 : 2;
    const BcCard c = read_bc(k);
    if (pass == 1 && c.start > c.end)
      error0_(kBcKeyword, k, line, 6, kMsgTerminationBeforeActivation, 0);
    if (pass == 1) {
      note_short_curve(c.curve_id, c.end);
      echo(k, c);
      if (table) {
        if (k == 1) title_table_head();
        title_table_line(k);
      }
    }
    const int32_t curve = curve_u2i_(c.curve_id, 0);
    if (curve == 0) error0_(kBcKeyword, k, line, 3, kMsgInvalidCurveFunctionId, 1);
    std::vector<Target> targets;
    if (c.type == kEntityPart || c.type == kEntityPartSet) {
      const std::vector<int32_t> parts = target_parts(kBcKeyword, k, line, c.type, c.entity, true);
      // Point 0 makes one record stand for the whole element; face targets get one record per
      // point instead.
      for_part_elements(parts, [&](int32_t e, int32_t cls) { targets.push_back({e, cls, 0}); });
    } else {
      targets = face_targets(c.type, c.entity);
    }
    for (const Target& t : targets) {
      if (pass == 1) {
        ++ptr[t.c - 1];
        continue;
      }
      // Each class is filled from its last row downwards. Later commands thus land in lower rows
      // and are applied first, so where two active commands hold the same point, the earlier
      // command's temperature is the one that remains.
      const int32_t at = ptr[t.c - 1]--;
      const int64_t b = int64_t{kRecordWords} * (at - 1);
      const int32_t iw[5] = {t.e, curve, temperature_slot(t.e, t.c), k, t.p};
      for (int w = 0; w < 5; ++w) db_at(slot::ip_pre_temp_idata, b + w + 1) = iw[w];
      db_at(slot::ip_pre_temp_rdata, b + 1) = c.start;
      db_at(slot::ip_pre_temp_rdata, b + 2) = c.end;
      db_at(slot::ip_pre_temp_rdata, b + 3) = c.scale;
    }
  }
  if (pass == 1) {
    // Turns the counts into running totals, so each entry becomes the last row of its class.
    // Counts 2, 3, 0 become 2, 5, 5, and the last entry is the total number of records.
    for (int32_t c = 1; c < 101; ++c) ptr[c] += ptr[c - 1];
    records = ptr[100];
  } else {
    // Filling has lowered each entry to the number of rows before its class; adding one gives the
    // first row. The totals 2, 5, 5 went down to 0, 2, 5 and now read 1, 3, 6: class 1 owns rows 1
    // to 2, class 2 rows 3 to 5, class 3 none.
    for (int32_t c = 0; c < 101; ++c) ++ptr[c];
  }
}

void mark_held_elements_(double t, std::array<std::vector<char>, 10>& held) {
  // Sized and cleared before the early returns, so the caller can index the flags even when no
  // record exists.
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    held[c].assign(static_cast<size_t>(std::max(solid_element_count(c), 0)), 0);
  if (ig(kBcTemperatureCount) < 1) return;
  const int32_t* ptr = db_view(slot::ip_pre_temp_ptr).data();
  if (ptr[9] - 1 < 1) return;
  const int32_t* idata = db_view(slot::ip_pre_temp_idata).data();
  const double* rdata = db_view(slot::ip_pre_temp_rdata).data();
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    for (int32_t r = ptr[c - 1]; r < ptr[c]; ++r) {
      const int32_t* iw = idata + int64_t{kRecordWords} * (r - 1);
      const double* rw = rdata + int64_t{kRecordWords} * (r - 1);
      // Records for single points don't count, since the other points of the element stay free.
      // Start and end time both belong to the active range.
      if (iw[4] != 0 || !(rw[0] <= t && t <= rw[1])) continue;
      if (iw[0] >= 1 && iw[0] <= static_cast<int32_t>(held[c].size())) held[c][iw[0] - 1] = 1;
    }
}

void bc_temperature_() {
  const int32_t commands = ig(kBcTemperatureCount);
  if (commands < 1) return;
  const int32_t* ptr = db_view(slot::ip_pre_temp_ptr).data();
  const double t = rg(kCurrentTime);
  double* rtherm = db_view(slot::ip_bc_rtherm).data();
  const double* mat = db_view(slot::ip_mat_parm).data();
  const int32_t fields = ig(kFieldValueCount);
  std::vector<double> field_values(static_cast<size_t>(std::max(fields, 1)));
  // Internal curve indices are nonzero, so 0 forces an evaluation at the first active record.
  // Later records with the same curve reuse the value.
  int32_t last_curve = 0;
  double value = 0.0;
  const int32_t total = ptr[9] - 1;
  // With no records the class ranges are empty, so the null pointers are never followed.
  const int32_t* idata = total > 0 ? db_view(slot::ip_pre_temp_idata).data() : nullptr;
  const double* rdata = total > 0 ? db_view(slot::ip_pre_temp_rdata).data() : nullptr;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    for (int32_t r = ptr[c - 1]; r < ptr[c]; ++r) {
      const int32_t* iw = idata + int64_t{kRecordWords} * (r - 1);
      const double* rw = rdata + int64_t{kRecordWords} * (r - 1);
      const double scale = rw[2] == 0.0 ? 1.0 : rw[2];
      if (!(rw[0] <= t && t <= rw[1])) continue;
      const int32_t e = iw[0], curve = iw[1], slot_t = iw[2], command = iw[3];
      const bool field = function_type_(curve) == kCurveField;
      const int32_t first = iw[4] != 0 ? iw[4] : 1, last = iw[4] != 0 ? iw[4] : kClassPoints[c];
      const double mass = element_mass_(e, c);
      const double* record = mat + kMaterialWords * (element_mat_id_(e, c) - 1);
      const double cap = booked_heat_capacity(record[thermal_word::kHeatCapacity]);
      // With a heat capacity curve the card field names the curve: the heat
      // of a change is the curve's integral over it, as in the part energies.
      const int32_t cap_curve = static_cast<int32_t>(record[thermal_word::kCapacityCurve]);
      for (int32_t p = first; p <= last; ++p) {
        // A field curve depends on position, so the point's current and initial coordinates must
        // be set before the curve is evaluated, and the value can't be reused for the next point.
        if (field) {
          std::array<double, 3> x{}, x0{};
          ip_coord_(e, c, p, x);
          ip_coord_initial_(e, c, p, x0);
          set_evaluation_position_(x.data(), x0.data());
        }
        if (fields > 0) {
          get_field_values_(e, c, p, field_values);
          for (int32_t f = 1; f <= fields; ++f)
            expression_variable(kVarFieldBase + f) = field_values[static_cast<size_t>(f - 1)];
        }
        if (curve != last_curve || field) {
          load_curve_(curve, t, value);
          last_curve = curve;
        }
        const double target = scale * value;
        double present;
        // The present temperature must be read before the new one is stored, as the booked heat is
        // the difference between them. A point with fraction 0.125 of a mass of 2 and capacity
        // 400, moved from 300 to 310, books 0.125 * 2 * 400 * 10 = 1000.
        get_history_variable_(e, c, p, slot_t, present);
        const double w = element_ip_vfrac_(p, c);
        const double dq = cap_curve != 0 ? w * mass * integrate_curve_(cap_curve, present, target)
                                         : w * mass * cap * (target - present);
        rg(kExternalThermalWork) += dq;
        // Two running sums per command, heat added first and heat removed second; they aren't
        // cleared here, so they build up over the steps. A change of -50 by command 3 goes to
        // rtherm[5].
        rtherm[2 * (command - 1) + (dq > 0.0 ? 0 : 1)] += dq;
        store_history_variable_(e, c, p, slot_t, target);
      }
    }
  }
  // Rows are written when the output interval has been reached, with the sums so far and not the
  // heat of this step alone.
  if (rg(kAsciiAccumulator) >= rg(kAsciiInterval) && unit_is_open(kPrescribedThermalUnit))
    for (int32_t k = 1; k <= commands; ++k)
      fwrite_unit(kPrescribedThermalUnit, "(e13.6,i10,2e13.5)",
                  {t, k, rtherm[2 * (k - 1)], rtherm[2 * (k - 1) + 1]});
}

// ---- INITIAL_TEMPERATURE -------------------------------------------------------------

void init_temperature_() {
  // Commands are applied in input order and overwrite each other, so the last one to reach a point
  // sets its start temperature.
  const int32_t n = command_count(kInitialKeyword);
  for (int32_t k = 1; k <= n; ++k) {
    error_code_(kInitialKeyword, k, 0, 0);
    int32_t type = command_record_integer(kInitialKeyword, k, 1);
    int32_t entity = command_record_integer(kInitialKeyword, k, 2);
    const int32_t curve_id = command_record_integer(kInitialKeyword, k, 3);
    const double value = command_record_real(kInitialKeyword, k, 1);
    // Stays 0 for a constant start temperature, and only the constant is checked against absolute
    // zero. With an offset of 273.15, a value of -300 gives -26.85 and is rejected.
    int32_t curve = 0;
    if (curve_id != 0) {
      curve = curve_u2i_(curve_id, 0);
      if (curve == 0) error0_(kInitialKeyword, k, 1, 3, kMsgInvalidCurveFunctionId, 1);
    }
    // A temperature below absolute zero has no meaning.
    if (curve_id == 0 && value + temperature_offset() < 0.0)
      error0_(kInitialKeyword, k, 1, 4, kMsgInvalidValue, 1);
    if (type == kEntityAll) {
      type = kEntityPartSet;
      entity = kPartSetAllWithMaterial;
    }
    if (type == kEntityPart || type == kEntityPartSet) {
      const std::vector<int32_t> parts = target_parts(kInitialKeyword, k, 1, type, entity, false);
      const double t = rg(kCurrentTime);
      for_part_elements(parts, [&](int32_t e, int32_t c) {
        const int32_t slot_t = temperature_slot(e, c);
        for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
          double temperature = value;
          if (curve != 0) {
            std::array<double, 3> x{}, x0{};
            ip_coord_(e, c, p, x);
            ip_coord_initial_(e, c, p, x0);
            set_evaluation_position_(x.data(), x0.data());
            // Evaluated afresh at each point, after its position is set, so the start temperature
            // can vary within an element.
            load_curve_force_(curve, t, temperature);
          }
          store_history_variable_(e, c, p, slot_t, temperature);
        }
      });
    } else if (type == kEntityNode) {
      const int32_t node = node_u2i_(entity, 0);
      if (node == 0) error1_(kInitialKeyword, k, 1, 2, kMsgInvalidNodeId, 1, entity, 0, 0);
      std::array<int32_t, kMaxElementNodes> nodes{};
      // Elements at a node are stored as a row range that ends where the next node's begins.
      // Entries 5 and 8 give rows 5 to 7, and row 5 holds its element and class in words 9 and 10.
      const int32_t end = db_at(slot::ip_node_ccon1, node + 1);
      for (int32_t j = db_at(slot::ip_node_ccon1, node); j < end; ++j) {
        const int32_t e = db_at(slot::ip_node_ccon2, 2LL * j - 1);
        const int32_t c = db_at(slot::ip_node_ccon2, 2LL * j);
        if (!is_solid_class(c) || e < 1) continue;
        const int32_t slot_t = temperature_slot(e, c);
        if (slot_t == 0) continue;
        // This class takes the value at point 1 whichever of its nodes was named, so several node
        // commands on one element overwrite each other.
        if (c == kTetl) {
          store_history_variable_(e, c, 1, slot_t, value);
          continue;
        }
        element_nodes_(e, c, nodes);
        // Point p belongs to node p, and just the corners are compared. A node that isn't a corner
        // of the element changes nothing in it.
        for (int32_t p = 1; p <= kNodeCorners[c]; ++p)
          if (nodes[p - 1] == node) store_history_variable_(e, c, p, slot_t, value);
      }
    } else {
      error0_(kInitialKeyword, k, 1, 1, kMsgInvalidEntityType, 1);
    }
  }
}
