// LOAD_FORCE: force histories on single nodes, spread over node groups by
// mass, or handed to the rigid-load slots of a rigid body; "load_force.out".
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "load_history.h"
#include "loads.h"
#include "loads_internal.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "text.h"

namespace {

// Turns each force command into node records or a rigid-body slot at set-up, then adds the
// resulting forces to the nodes whenever apply_node_forces_ runs. init_force_ goes over the same
// cards twice: pass 1 counts the node records and fills the rigid slots, pass 2 stores the
// records. Both passes must walk the nodes alike, since the running count is also the storage
// position. apply_node_forces_ sums force and work per command and writes the history rows, for
// which it reads the rigid-body loads back from their slots.
constexpr int32_t kw = kKeywordLoadForce;
constexpr double kNoEnd = 1e10;
constexpr int32_t kRigidMaterial = 4;

// One command as its card gives it (integers: ID, entity type, entity ID,
// direction, curve, coordinate system, include transformation).
struct ForceCard {
  // A direction is 1 to 3 for a node or group and 1 to 6 for a rigid part; a zero csys_id means
  // the global axes.
  int32_t id, type, entity, direction, curve_id, csys_id, transform;
  double scale, start, end;
};

// Zero on the card means the default: scale 1, end time 1e10 and the command's own number as ID. A
// card therefore cannot switch a force off with a zero scale.
ForceCard read_card(int32_t i) {
  ForceCard c{};
  c.id = command_record_integer(kw, i, 1);
  c.type = command_record_integer(kw, i, 2);
  c.entity = command_record_integer(kw, i, 3);
  c.direction = command_record_integer(kw, i, 4);
  c.curve_id = command_record_integer(kw, i, 5);
  c.csys_id = command_record_integer(kw, i, 6);
  c.transform = command_record_integer(kw, i, 7);
  c.scale = command_record_real(kw, i, 1);
  c.start = command_record_real(kw, i, 2);
  c.end = command_record_real(kw, i, 3);
  if (c.scale == 0.0) c.scale = 1.0;
  if (c.end == 0.0) c.end = kNoEnd;
  if (c.id == 0) c.id = i;
  return c;
}

std::string_view title_of(int32_t i) {
  return command_text(kw, 80LL * (i - 1) + 1, 80);
}

void echo(int32_t i, const ForceCard& c) {
  if (i == 1) {
    write_iinfo_("[ LOAD FORCE ]", 0, 14, 0);
    write_blank_();
  }
  write_iinfo_(info_label("  DEFINITION"), i, kInfoLabelWidth, 1);
  const std::string_view title = trim_right_blanks(title_of(i));
  write_cinfo_(info_label("  TITLE"), title.empty() ? "not defined" : title, kInfoLabelWidth, 80);
  const char* label = nullptr;
  switch (c.type) {
    case kEntityNode:
      label = "  Node ID";
      break;
    case kEntityNodeSet:
      label = "  Node set ID";
      break;
    case kEntityFaceSet:
      label = "  Face set ID";
      break;
    case kEntityPart:
      label = "  Part ID";
      break;
    case kEntityGeometrySet:
      label = "  Geometry set ID";
      break;
    case kEntityGeometry:
      label = "  Geometry ID";
      break;
    default:
      break;
  }
  if (label != nullptr) write_iinfo_(info_label(label), c.entity, kInfoLabelWidth, 1);
  const char* axis = c.direction == 1 ? "X" : c.direction == 2 ? "Y" : "Z";
  write_cinfo_(info_label("  Force direction"), axis, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Force curve ID"), c.curve_id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Force curve scale factor"), c.scale, kInfoLabelWidth);
  write_iinfo_(info_label("  Local coordinate system ID"), c.csys_id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Start time"), c.start, kInfoLabelWidth);
  write_rinfo_(info_label("  End time"), c.end, kInfoLabelWidth);
  write_blank_();
}

// Stores (pass 2) and counts one node-load record.
struct RecordWriter {
  int32_t pass;
  // Advances in both passes: the total after pass 1, the position of the current record in pass 2.
  int32_t count = 0;
  void add(int32_t node, double value, int32_t curve, const ForceCard& c, int32_t csys,
           int32_t command) {
    ++count;
    if (pass != 2) return;
    // Ten words per record: the third record has b = 20 and starts at word 21. apply_node_forces_
    // reads the same words counted from 0.
    const int64_t b = 10LL * (count - 1);
    db_at(slot::ip_node_iload, b + 1) = node;
    db_at(slot::ip_node_iload, b + 2) = curve;
    db_at(slot::ip_node_iload, b + 3) = c.direction;
    db_at(slot::ip_node_iload, b + 4) = csys;
    db_at(slot::ip_node_iload, b + 5) = c.id;
    db_at(slot::ip_node_iload, b + 6) = command;
    db_at(slot::ip_node_rload, b + 1) = value;
    db_at(slot::ip_node_rload, b + 2) = c.start;
    db_at(slot::ip_node_rload, b + 3) = c.end;
  }
};

// Marks the nodes of a group entity; an unknown entity stops the run.
void mark_group(int32_t i, const ForceCard& c, std::vector<int32_t>& mask) {
  mark_entity_nodes(kw, i, c.type, c.entity, {mask.data(), static_cast<size_t>(ig(kNodeCount))});
}

// Spreads the scale factor over the marked nodes by weighted mass.
void spread(int32_t i, const ForceCard& c, const std::vector<int32_t>& mask, bool weighted,
            int32_t curve, int32_t csys, RecordWriter& out) {
  // Each marked node gets weight / sum of the scale factor, so the shares add up to the whole:
  // masses 1 and 3 with unit weights and a scale of 8 give 2 and 6. The masses must be in place
  // before pass 1, as the sum is checked in both passes.
  const int32_t n = ig(kNodeCount);
  auto weight = [&](int32_t k) {
    const double m = db_at(slot::ip_node_mass, k);
    if (!weighted) return m;
    const int32_t type = db_at(slot::ip_node_type, k);
    // Node types outside 1 to 4 keep their plain mass and never index the table.
    return (type >= 1 && type <= 4 ? kNodeTypeWeight[type] : 1.0) * m;
  };
  double sum = 0.0;
  bool any = false;
  for (int32_t k = 1; k <= n; ++k)
    if (mask[k - 1] != 0) {
      sum += weight(k);
      any = true;
    }
  // An empty group is left without records and without an error; this must come before the mass
  // check, which would stop on its zero sum.
  if (!any) return;
  // All marked nodes massless: the shares would be NaN.
  if (!(sum > 0.0)) error0_(kw, i, 0, 0, kMsgMassZero, 1);
  for (int32_t k = 1; k <= n; ++k)
    if (mask[k - 1] != 0) out.add(k, weight(k) * c.scale / sum, curve, c, csys, i);
}

// A force or moment on the rigid body of a rigid part: the first free slot
// of the direction block.
void rigid_slot(int32_t i, const ForceCard& c, int32_t part_offset, int32_t curve, int32_t csys) {
  const int32_t part = part_u2i_(c.entity + part_offset, 0);
  if (part == 0) error0_(kw, i, 0, 0, kMsgInvalidPartId, 1);
  if (part_mtype_(part) != kRigidMaterial) error0_(kw, i, 0, 0, kMsgPartMustBeRigid, 1);
  const int32_t body = part_i2r_(part);
  if (body < 1) error0_(kw, i, 0, 0, kMsgPartMustBeRigid, 1);
  // Each body owns 600 words: six direction blocks of ten slots with ten words each. Body 2,
  // direction 3 gives 600 + 200, so its slots start at words 801, 811 and so on.
  const int64_t block = 600LL * (body - 1) + 100LL * (c.direction - 1);
  for (int32_t s = 0; s < 10; ++s) {
    const int64_t w = block + 10LL * s;
    // A zero curve word marks a free slot; init_force_ has already refused curve 0, so a filled
    // slot cannot look free.
    if (db_at(slot::ip_rigid_iload, w + 1) != 0) continue;
    db_at(slot::ip_rigid_iload, w + 1) = curve;
    db_at(slot::ip_rigid_iload, w + 2) = csys;
    db_at(slot::ip_rigid_iload, w + 3) = i;
    db_at(slot::ip_rigid_rload, w + 1) = c.scale;
    db_at(slot::ip_rigid_rload, w + 2) = c.start;
    db_at(slot::ip_rigid_rload, w + 3) = c.end;
    return;
  }
  error0_(kw, i, 0, 0, kMsgTooManyRigidBodyCommands, 1);
}

}  // namespace

// Checks the cards in both passes, but opens the history, warns about short curves and takes rigid
// slots in pass 1 only, and echoes in pass 2 only, so that none of this happens twice. Without
// commands it returns early, and the stored command count makes apply_node_forces_ return at once
// too.
void init_force_(int32_t pass) {
  const int32_t commands = command_count(kw);
  ig(kLoadForceCount) = commands;
  if (commands < 1) return;
  const int32_t n = ig(kNodeCount);
  RecordWriter out{pass};
  std::vector<int32_t> mask(static_cast<size_t>(std::max(n, 0)) + 1, 0);
  const bool history = pass == 1 && open_load_history(kUnitLoadForce, kSlotLoadForce);
  for (int32_t i = 1; i <= commands; ++i) {
    error_code_(kw, i, 0, 0);
    const ForceCard c = read_card(i);
    db_at(slot::ip_load_ioutput, 10LL * (i - 1) + 1) = c.id;
    // The curve has to last until the force ends or the run does, whichever is first: a curve
    // ending at 0.5 with no end time and a termination time of 1 gives the notice.
    if (pass == 1 && curve_end_(c.curve_id) < std::min(c.end, rg(kTerminationTime))) {
      write_tattention_("Curve is being used beyond its last data point in *LOAD_FORCE", 80);
      write_iattention_("  Curve ID = ", c.curve_id, 13, 10);
      write_battention_();
    }
    if (history) {
      std::array<char, kLongTitleWidth> display{};
      const std::string title = blank_padded(title_of(i), 80);
      title_adjust_({title.data(), title.size()}, display, c.id, 80);
      if (i == 1) load_title_table_head(kUnitLoadForce);
      load_title_table_line(kUnitLoadForce, std::string_view(display.data(), 80), c.id);
      if (i == commands) load_title_table_end(kUnitLoadForce);
    }
    int32_t node_offset = 0, element_offset = 0, part_offset = 0;
    include_transform_id_off_(node_offset, element_offset, part_offset, c.transform);
    const int32_t curve = curve_u2i_(c.curve_id, 0);
    if (curve == 0) error0_(kw, i, 0, 0, kMsgInvalidCurveFunctionId, 1);
    int32_t csys = 0;
    if (c.csys_id != 0) {
      csys = csys_u2i_(c.csys_id, 0);
      if (csys == 0) error0_(kw, i, 0, 0, kMsgInvalidCoordinateSystemId, 1);
    }
    // Directions index the node's three entries (six for a rigid body).
    const int32_t top = c.type == kEntityPart ? 6 : 3;
    if (c.direction < 1 || c.direction > top)
      error0_(kw, i, 0, 0, kMsgInvalidDefinitionDirection, 1);
    switch (c.type) {
      case kEntityNode: {
        // Node ID 0 is refused before the offset is added, which could otherwise turn it into an
        // existing node.
        const int32_t node = c.entity == 0 ? 0 : node_u2i_(c.entity + node_offset, 0);
        if (node == 0) error0_(kw, i, 0, 0, kMsgInvalidNodeId, 1);
        out.add(node, c.scale, curve, c, csys, i);
        break;
      }
      case kEntityNodeSet:
      case kEntityGeometrySet:
      case kEntityGeometry:
      case kEntityLogical:
        // The marking calls only set entries to 1, so the marks of the previous command must be
        // cleared first.
        std::fill(mask.begin(), mask.end(), 0);
        mark_group(i, c, mask);
        spread(i, c, mask, true, curve, csys, out);
        break;
      case kEntityFaceSet:
        std::fill(mask.begin(), mask.end(), 0);
        mark_face_set_nodes(c.entity, {mask.data(), static_cast<size_t>(n)}, kw, i);
        spread(i, c, mask, false, curve, csys, out);
        break;
      case kEntityPart:
        // rigid_slot takes the next free slot on each call, so a second call in pass 2 would enter
        // the load twice.
        if (pass == 1) rigid_slot(i, c, part_offset, curve, csys);
        break;
      default:
        error0_(kw, i, 0, 0, kMsgInvalidEntityType, 1);
    }
    if (pass == 2) echo(i, c);
  }
  ig(kNodeLoadCount) = out.count;
}

void apply_node_forces_() {
  const int32_t commands = ig(kLoadForceCount);
  if (commands < 1) return;
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  double* out = db_view(slot::ip_load_routput).data();
  // Clears the three force sums but not word 4, the work, which accumulates from call to call.
  for (int32_t i = 0; i < commands; ++i) out[10 * i] = out[10 * i + 1] = out[10 * i + 2] = 0.0;
  const int32_t records = ig(kNodeLoadCount);
  // Positions are stable through the loop: nothing here grows a pool.
  const int32_t* iloads = db_view(slot::ip_node_iload).data();
  const double* rloads = db_view(slot::ip_node_rload).data();
  const double* coord = db_view(slot::ip_node_coord).data();
  const double* velo = db_view(slot::ip_node_velo).data();
  const double* initial = db_view(slot::ip_node_ini_coord).data();
  double* eforce = db_view(slot::ip_node_eforce).data();
  for (int32_t r = 0; r < records; ++r) {
    const int32_t* iload = iloads + 10LL * r;
    const double* rload = rloads + 10LL * r;
    // Both ends of the window belong to it; outside it the record adds neither force nor work.
    if (t < rload[1] || t > rload[2]) continue;
    const int64_t k = iload[0] - 1;
    const double* v = velo + 3 * k;
    // Only a function of the loaded point's state needs its position.
    if (function_type_(iload[1]) != kCurveTabulated)
      set_evaluation_position_(coord + 3 * k, initial + 3 * k);
    // Curve time counts from the start time: a start of 2 and a current time of 2.5 read the curve
    // at 0.5.
    const double f = rload[0] * curve_at_local_time(iload[1], t - rload[1]);
    double e[3] = {0.0, 0.0, 0.0};
    const int32_t d = iload[2];
    if (iload[3] == 0)
      e[d - 1] = 1.0;
    else
      csys_axis(iload[3], d, e);
    double* force = eforce + 3 * k;
    double* record = out + 10LL * (iload[5] - 1);
    double power = 0.0;
    for (int c = 0; c < 3; ++c) {
      force[c] += f * e[c];
      record[c] += f * e[c];
      power += f * e[c] * v[c];
    }
    // Work is force times velocity over the step, summed over the records of the command. It has
    // to be gathered in every cycle, also when no row is due.
    record[3] += power * dt;
  }
  if (!load_history_row_due()) return;
  const int32_t bodies = ig(kRigidBodyCount);
  for (int32_t i = 1; i <= commands; ++i) {
    const double* record = &db_at(slot::ip_load_routput, 10LL * (i - 1) + 1);
    double fx = record[0], fy = record[1], fz = record[2], w = record[3];
    // Loads on rigid bodies have no node record, so words 4 and 5 of their slots supply force and
    // work. Only the blocks of directions 1 to 3 are scanned; moments do not enter the row.
    for (int32_t b = 0; b < bodies; ++b)
      for (int32_t d = 0; d < 3; ++d)
        for (int32_t s = 0; s < 10; ++s) {
          const int64_t base = 600LL * b + 100LL * d + 10LL * s;
          if (db_at(slot::ip_rigid_iload, base + 3) != i ||
              db_at(slot::ip_rigid_iload, base + 1) == 0)
            continue;
          const double value = db_at(slot::ip_rigid_rload, base + 4);
          (d == 0 ? fx : d == 1 ? fy : fz) += value;
          w += db_at(slot::ip_rigid_rload, base + 5);
        }
    const double f = std::sqrt(fx * fx + fy * fy + fz * fz);
    fwrite_unit(kUnitLoadForce, "(e13.6,i10,5e13.5)",
                {t, db_at(slot::ip_load_ioutput, 10LL * (i - 1) + 1), f, fx, fy, fz, w});
  }
}
