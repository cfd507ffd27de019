// Helpers shared by the load and boundary-condition set-ups.
#include "loads_internal.h"

#include <algorithm>
#include <vector>

#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"
#include "model_sets.h"

// Gives the load set-ups node marking, coordinate-system axes and curve values.
// mark_face_set_nodes sets marks and clears none, so calls with the same mask accumulate; both
// marking routines report an ID that comes back as -1. The curve functions read tabulated curves
// directly at the wanted argument. For other functions, an evaluation at another time moves the
// global time and puts it back, and curve_at_local_time also restores the curve's last recorded
// values.
void mark_face_set_nodes(int32_t set_id, std::span<int32_t> node_mask, int32_t keyword,
                         int32_t command) {
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> face_mask(static_cast<size_t>(std::max(faces, 0)) + 1, 0);
  int32_t id = set_id;
  mark_set_(id, kKeywordSetFace, face_mask, 0);
  if (id == -1) error0_(keyword, command, 0, 0, kMsgInvalidFaceSetId, 1);
  for (int32_t f = 1; f <= faces; ++f) {
    if (face_mask[f - 1] == 0) continue;
    // Six words per face, of which the first four are corners; 0 marks an absent one.
    for (int32_t k = 1; k <= 4; ++k) {
      const int32_t node = db_at(slot::ip_face_1, 6LL * (f - 1) + k);
      if (node > 0) node_mask[node - 1] = 1;
    }
    // face_4 holds offsets into face_5: the face's further nodes run from its own offset up to the
    // next face's, and equal offsets mean none.
    const int32_t first = db_at(slot::ip_face_4, f), last = db_at(slot::ip_face_4, f + 1);
    for (int32_t p = first; p < last; ++p) {
      const int32_t node = db_at(slot::ip_face_5, p);
      if (node > 0) node_mask[node - 1] = 1;
    }
  }
}

void mark_entity_nodes(int32_t keyword, int32_t command, int32_t type, int32_t id,
                       std::span<int32_t> node_mask) {
  if (type == kEntityLogical) {
    const auto& defs = logical_definitions_();
    if (std::none_of(defs.begin(), defs.end(),
                     [&](const LogicalDefinition& d) { return d.id == id; }))
      error0_(keyword, command, 0, 0, kMsgInvalidFunctionId, 1);
  }
  // Copies, because the call may replace the ID by -1 and the message below still needs the
  // original type.
  int32_t marked_type = type, marked_id = id;
  mark_nodes_in_entity_(node_mask, marked_type, marked_id, 0);
  if (marked_id != -1) return;
  int32_t message = kMsgInvalidGeometryId;
  if (type == kEntityNodeSet) message = kMsgInvalidNodeSetId;
  if (type == kEntityGeometrySet) message = kMsgInvalidGeometrySetId;
  if (type == kEntityPart) message = kMsgInvalidPartId;
  if (type == kEntityPartSet) message = kMsgInvalidPartSetId;
  error0_(keyword, command, 0, 0, message, 1);
}

void csys_axis(int32_t csys, int32_t d, double* e) {
  // Records of 100 words: axis 1 of system 2 is read from words 104 to 106.
  for (int c = 0; c < 3; ++c) e[c] = db_at(slot::ip_csys_rdat, 100LL * (csys - 1) + 3 * d + c + 1);
}

double curve_at(int32_t index, double x) {
  if (function_type_(index) == kCurveTabulated) return curve_value_(index, x);
  double value = 0.0;
  load_curve_(index, x, value);
  return value;
}

double curve_ahead(int32_t index, double t, double dt) {
  if (function_type_(index) == kCurveTabulated) return curve_value_(index, t + dt);
  const double now = rg(kCurrentTime), variable = expression_variable(kVarTime);
  // Both time variables move together and are put back after the evaluation; otherwise later code
  // would take t + dt for the current time.
  rg(kCurrentTime) = expression_variable(kVarTime) = t + dt;
  double value = 0.0;
  load_curve_force_(index, t + dt, value);
  rg(kCurrentTime) = now;
  expression_variable(kVarTime) = variable;
  return value;
}

double curve_at_local_time(int32_t index, double tau) {
  if (function_type_(index) == kCurveTabulated) return curve_value_(index, tau);
  double value = 0.0;
  // For such a function tau is ignored and the value at the current time is returned.
  if (function_diff_level_(index) != 0) {
    load_curve_(index, rg(kCurrentTime), value);
    return value;
  }
  // The evaluation at tau writes the record's last value, rate and time,
  // which other readers take for the current time: they are put back.
  const int64_t record = static_cast<int64_t>(kCurveRecordWords) * (index - 1);
  const int words[3] = {kCurveLastValue, kCurveLastSlope, kCurveLastTime};
  double kept[3];
  for (int k = 0; k < 3; ++k) kept[k] = db_at(slot::ip_lc_rdat, record + words[k]);
  const double now = rg(kCurrentTime), variable = expression_variable(kVarTime);
  rg(kCurrentTime) = expression_variable(kVarTime) = tau;
  load_curve_force_(index, tau, value);
  rg(kCurrentTime) = now;
  expression_variable(kVarTime) = variable;
  for (int k = 0; k < 3; ++k) db_at(slot::ip_lc_rdat, record + words[k]) = kept[k];
  return value;
}
