// BC_TELEPORT: a group of parts moved rigidly and at once when a trigger
// fires: a rotation and a translation in a coordinate system, and a change
// of velocity. The contact geometry is reset so that the contact does not see
// the jump as a motion.
#include "loads/teleport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "contact/contact_cycle.h"
#include "contact_entry.h"
#include "coordinate_systems.h"
#include "curves.h"
#include "database.h"
#include "elements_entry.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "loads.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "model_tables.h"
#include "text.h"
#include "units.h"

namespace {

// Reads the teleport commands into fixed-size integer and real records, then tests them on every
// call of bc_teleport_ and moves the parts of those that fire. init_teleport_ must run first,
// since it turns user IDs into internal indices and clears the trigger memory. When a command
// fires, its system's frame and its nine values at the current time become one TeleportMap, which
// is applied to the rigid-body records and to the nodes alike. Commands run in order on the same
// arrays, so a later one starts from positions an earlier one has moved. The contact is reset
// once, after the last command.
constexpr int32_t kw = kKeywordBcTeleport;
constexpr int kTitleWidth = 160;
constexpr int kFieldCount = 9;  // displacement, rotation, velocity
const char* const kFieldLabels[kFieldCount] = {"x-displacement", "y-displacement", "z-displacement",
                                               "x-rotation",     "y-rotation",     "z-rotation",
                                               "x-velocity",     "y-velocity",     "z-velocity"};

// Integer record of command l, both indices from 1: words 1 to 7 hold ID, entity type, entity ID,
// internal system, internal trigger function, repeat state and velocity flag, word 8 the trigger
// memory, words 11 to 19 the function indices of the nine fields, and the part list comes after
// them. Words 6 and 8 change during the run.
int32_t& iword(int32_t l, int w) {
  return db_at(slot::ip_teleport_idata, int64_t{kTeleportWords} * (l - 1) + w);
}
// Real record with the same stride: word 1 is the trigger time, and words 11 to 19 are the numbers
// that match the function indices in the same integer words.
double& rword(int32_t l, int w) {
  return db_at(slot::ip_teleport_rdata, int64_t{kTeleportWords} * (l - 1) + w);
}

// Function ID of real field j (1-based) of command l; 0 for a number.
int32_t function_field(int32_t l, int32_t j) {
  const int64_t length = keyword_record_length(1, kw);
  return static_cast<int32_t>(std::lround(command_function(kw, length * (l - 1) + j)));
}

void echo(int32_t l, int32_t id, int32_t type, int32_t entity, int32_t csys_id, int32_t trigger_id,
          double trigger_time, int32_t repeat, int32_t velocity_flag,
          const std::array<int32_t, kFieldCount>& functions,
          const std::array<double, kFieldCount>& values) {
  // Titles are stored in fixed blocks of 160 characters, so that of command 2 starts at character
  // 161.
  const std::string_view title = trim_right_blanks(
      command_text(kw, static_cast<int64_t>(kTitleWidth) * (l - 1) + 1, kTitleWidth));
  write_cinfo_(info_label("  TITLE"), title.empty() ? "-no title-" : title, kInfoLabelWidth,
               kTitleWidth);
  write_iinfo_(info_label("  Command ID"), id, kInfoLabelWidth, 1);
  std::array<char, 20> name{};
  name.fill(' ');
  get_entity_type_(type, name);
  write_cinfo_(info_label("  Entity type"), std::string_view(name.data(), name.size()),
               kInfoLabelWidth, 20);
  write_iinfo_(info_label("  Entity ID"), entity, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Coordinate system ID"), csys_id, kInfoLabelWidth, 1);
  // A trigger function takes precedence over the trigger time, as it does in bc_teleport_1_, so
  // just the one in effect is printed.
  if (trigger_id != 0)
    write_iinfo_(info_label("  Trigger function ID"), trigger_id, kInfoLabelWidth, 1);
  else
    write_rinfo_(info_label("  Trig time"), trigger_time, kInfoLabelWidth);
  write_iinfo_(info_label("  Repeat flag"), repeat, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Velocity flag"), velocity_flag, kInfoLabelWidth, 1);
  for (int k = 0; k < kFieldCount; ++k) {
    const std::string label = std::string("  ") + kFieldLabels[k];
    if (functions[k] != 0)
      write_iinfo_(info_label(label + " (function ID)"), functions[k], kInfoLabelWidth, 1);
    else
      write_rinfo_(info_label(label), values[k], kInfoLabelWidth);
  }
  write_blank_();
}

// The parts of the command into words 21 onwards, ended by a zero word.
void store_parts(int32_t l, int32_t type, int32_t entity) {
  std::vector<int32_t> parts;
  if (type == kEntityPart) {
    if (part_u2i_(entity, 0) == 0) error1_(kw, l, 0, 0, kMsgInvalidPartId, 1, entity, 0, 0);
    parts.push_back(entity);
  } else if (type == kEntityPartSet) {
    // The set number is passed as a copy because the call reports an unknown set by changing it to
    // -1; the message still needs the ID the user gave.
    int32_t count = 0, set = entity;
    mark_parts_in_set_(parts, count, set, 0);
    if (set == -1) error1_(kw, l, 0, 0, kMsgInvalidPartSetId, 1, entity, 0, 0);
    // The record holds kTeleportMaxParts IDs and the ending zero.
    if (count > kTeleportMaxParts) error1_(kw, l, 0, 0, kMsgInvalidPartSetId, 1, entity, 0, 0);
  }
  for (size_t k = 0; k < parts.size(); ++k)
    iword(l, kTeleportPartsFirst + static_cast<int>(k)) = parts[k];
}

// A function index other than 0 wins over the number. The function is evaluated at the time of
// firing, so a repeated teleport can move by a different amount each time.
double value_at(int32_t function, double number, double t) {
  if (function == 0) return number;
  double v = 0.0;
  load_curve_(function, t, v);
  return v;
}

// Marks the nodes of the command's parts: the listed ones, or for "all" every
// part that has a material.
void mark_parts(int32_t l, std::vector<int32_t>& mask) {
  std::fill(mask.begin(), mask.end(), 0);
  // The set of all parts with a material is resolved here rather than in the set-up, so its size
  // is not bound by the room in the command record.
  if (iword(l, 2) == kEntityAll) {
    std::vector<int32_t> parts;
    int32_t count = 0, set = kPartSetAllWithMaterial;
    mark_parts_in_set_(parts, count, set, 0);
    for (int32_t p : parts) mark_nodes_in_part_(p, mask);
    return;
  }
  // The list ends at the first zero word or, when it fills the record, at the last word; both
  // tests are needed.
  for (int w = kTeleportPartsFirst; w <= kTeleportWords && iword(l, w) != 0; ++w)
    mark_nodes_in_part_(iword(l, w), mask);
}

// The user IDs of the parts a command moves.
std::vector<int32_t> moved_parts(int32_t l) {
  std::vector<int32_t> parts;
  if (iword(l, 2) == kEntityAll) {
    int32_t count = 0, set = kPartSetAllWithMaterial;
    mark_parts_in_set_(parts, count, set, 0);
    return parts;
  }
  for (int w = kTeleportPartsFirst; w <= kTeleportWords && iword(l, w) != 0; ++w)
    parts.push_back(iword(l, w));
  return parts;
}

// " Teleportation ID <id> active at time <t>", cut to 55 characters.
void notice(int32_t id, double t) {
  std::string line = " Teleportation ID " + std::to_string(id) + " active at time " +
                     std::string(left_adjusted(fort_e(t, 10, 3)));
  if (line.size() > 55) line.resize(55);
  unit_write_line(kUnitScreen, line);
  if (ig(kLogFilesFlag) == 1) unit_write_line(kUnitInfo, line);
}

// The contact geometry rebuilt from the moved coordinates, so that the
// contact does not see the jump as a motion: on the CPU path the host set-up
// runs again at once; on the device path the polygon copies take the moved
// coordinates as their previous ones at the next preparation.
void reset_contact() {
  ig(kContactRebuild) = 1;
  if (ig(kGpuContact) >= 1)
    gpu_set_contact_prev_coord_(db_view(slot::ip_node_coord).data());
  else
    csup_setup_();
  // The two face-coordinate buffers swap places with the parity of the cycle counter: cycle 7
  // passes xf0 first and xf second, cycle 8 the other way round. A fixed order would fill them the
  // wrong way in every other cycle.
  const bool odd = (ig(kRunCycleCounter) & 1) != 0;
  csup_face_coord_(odd ? slot::ip_csup_xf0 : slot::ip_csup_xf,
                   odd ? slot::ip_csup_xf : slot::ip_csup_xf0, slot::ip_node_coord,
                   slot::ip_node_old_coord, slot::ip_face_1, slot::ip_face_ext);
  const int64_t faces = ig(kFaceCount);
  // The array may be absent or shorter than the face count, so it is cleared only when it can hold
  // every face.
  if (faces > 0 && db_view(slot::ip_face_static).size() >= faces)
    std::fill_n(db_view(slot::ip_face_static).data(), faces, 0);
  compute_face_area_(0);
}

}  // namespace

// ---- Pieces of a teleport ---------------------------------------------------------------

TeleportMap teleport_map(const double* origin, const double* e1, const double* e2, const double* e3,
                         const double* d, const double* r) {
  TeleportMap m{};
  for (int k = 0; k < 3; ++k) {
    m.origin[k] = origin[k];
    m.e[k][0] = e1[k];
    m.e[k][1] = e2[k];
    m.e[k][2] = e3[k];
    m.d[k] = d[k];
  }
  // r is a rotation vector: its direction is the axis, its length the angle in radians. A zero
  // vector leaves the axis at zero, and as the cosine is then 1 the matrix becomes the identity
  // without a division by zero.
  const double theta = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  double a[3] = {0.0, 0.0, 0.0};
  if (theta != 0.0)
    for (int k = 0; k < 3; ++k) a[k] = r[k] / theta;
  const double c = std::cos(theta), s = std::sin(theta), t = 1.0 - c;
  // Rodrigues' formula. For r = (0, 0, pi/2) the axis is z with c = 0, s = 1 and t = 1, so r[1][0]
  // = 1 and r[0][1] = -1: the local x-axis turns into the local y-axis.
  m.r[0][0] = a[0] * a[0] * t + c;
  m.r[0][1] = a[0] * a[1] * t - a[2] * s;
  m.r[0][2] = a[0] * a[2] * t + a[1] * s;
  m.r[1][0] = a[0] * a[1] * t + a[2] * s;
  m.r[1][1] = a[1] * a[1] * t + c;
  m.r[1][2] = a[1] * a[2] * t - a[0] * s;
  m.r[2][0] = a[0] * a[2] * t - a[1] * s;
  m.r[2][1] = a[1] * a[2] * t + a[0] * s;
  m.r[2][2] = a[2] * a[2] * t + c;
  // The rotation the points get, in global components: Q = E R E^T.
  double er[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) er[i][j] += m.e[i][k] * m.r[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      m.q[i][j] = 0.0;
      for (int k = 0; k < 3; ++k) m.q[i][j] += er[i][k] * m.e[j][k];
    }
  return m;
}

// The point is rotated about the origin of the system and then shifted along the system's
// unrotated axes. With global axes, origin (1, 0, 0), a quarter turn about z and d = (0, 0, 5),
// the point (2, 0, 0) is (1, 0, 0) locally, becomes (0, 1, 5) and ends at (1, 1, 5).
void teleport_point(const TeleportMap& m, const double* p, double* out) {
  // p -> O + E (R E^T (p - O) + d)
  double local[3], moved[3];
  for (int j = 0; j < 3; ++j) {
    local[j] = 0.0;
    for (int k = 0; k < 3; ++k) local[j] += m.e[k][j] * (p[k] - m.origin[k]);
  }
  for (int i = 0; i < 3; ++i) {
    moved[i] = m.d[i];
    for (int k = 0; k < 3; ++k) moved[i] += m.r[i][k] * local[k];
  }
  for (int i = 0; i < 3; ++i) {
    out[i] = m.origin[i];
    for (int k = 0; k < 3; ++k) out[i] += m.e[i][k] * moved[k];
  }
}

// record points at the first word of one body's data, indexed from 0, with the centre of gravity
// in entries 1 to 3. The old centre is copied first because the loop overwrites it while the
// displacement still needs it.
void teleport_rigid_record(const TeleportMap& m, double* record) {
  double cog[3] = {record[1], record[2], record[3]}, moved[3];
  teleport_point(m, cog, moved);
  for (int k = 0; k < 3; ++k) {
    // Entries 10 to 12 gain the whole move of the centre, including its swing about the system's
    // origin, while entries 7 to 9 gain just the translation turned into global axes. For a centre
    // going from (2, 0, 0) to (1, 1, 5) under d = (0, 0, 5), these are (-1, 1, 5) and (0, 0, 5).
    record[10 + k] += moved[k] - cog[k];
    record[1 + k] = moved[k];
    double ed = 0.0;
    for (int j = 0; j < 3; ++j) ed += m.e[k][j] * m.d[j];
    record[7 + k] += ed;
  }
  // Inertia (column by column) turned with the rotation its nodes get.
  double inertia[3][3], qi[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inertia[i][j] = record[40 + 3 * j + i];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) qi[i][j] += m.q[i][k] * inertia[k][j];
  // Forms Q I Q^T, which keeps the tensor symmetric. It needs m.q, the rotation in global
  // components; m.r would be right only for a system aligned with the global axes.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0.0;
      for (int k = 0; k < 3; ++k) v += qi[i][k] * m.q[j][k];
      record[40 + 3 * j + i] = v;
    }
}

// Fires when the condition turns true, not while it stays true. Repeat 0 fires once and ends at -1
// for good. Repeat 1 goes to -2, and the next call only sets it back to 1. With repeat 1 and a
// condition of true, true, true, false, true, calls 1 and 5 fire: memory is still 1 at call 3, and
// call 4 clears it.
bool teleport_trigger(int32_t& repeat, int32_t& memory, bool condition) {
  if (repeat == -1) return false;
  if (repeat == -2) {
    // Returns before memory is touched, so the firing stays remembered over this pause; a
    // condition that holds throughout does not fire again.
    repeat = 1;
    return false;
  }
  const int32_t before = memory;
  memory = 0;
  if (!condition) return false;
  memory = 1;
  if (before == 1) return false;
  if (repeat == 0)
    repeat = -1;
  else if (repeat == 1)
    repeat = -2;
  return true;
}

// ---- Set-up and cycle -----------------------------------------------------------------------

void init_teleport_() {
  const int32_t commands = command_count(kw);
  if (commands < 1) return;
  write_iinfo_("[ BC TELEPORT ]", 0, 15, 0);
  write_blank_();
  for (int32_t l = 1; l <= commands; ++l) {
    error_code_(kw, l, 0, 0);
    const int32_t id = command_record_integer(kw, l, 1);
    const int32_t type = command_record_integer(kw, l, 2);
    const int32_t entity = command_record_integer(kw, l, 3);
    const int32_t csys_id = command_record_integer(kw, l, 4);
    const int32_t repeat = command_record_integer(kw, l, 5);
    const int32_t velocity_flag = command_record_integer(kw, l, 6);
    const double trigger_time = command_record_real(kw, l, 1);
    const int32_t trigger_id = function_field(l, 1);
    int32_t csys = 0, trigger = 0;
    if (csys_id != 0) {
      csys = csys_u2i_(csys_id, 0);
      if (csys == 0) error1_(kw, l, 0, 0, kMsgInvalidCoordinateSystemId, 1, csys_id, 0, 0);
    }
    if (trigger_id != 0) {
      trigger = curve_u2i_(trigger_id, 0);
      if (trigger == 0) error1_(kw, l, 0, 0, kMsgInvalidFunctionId, 1, trigger_id, 0, 0);
    }
    std::array<int32_t, kFieldCount> functions{};
    std::array<double, kFieldCount> values{};
    for (int k = 0; k < kFieldCount; ++k) {
      values[k] = command_record_real(kw, l, 2 + k);
      functions[k] = function_field(l, 2 + k);
      int32_t index = 0;
      if (functions[k] != 0) {
        index = curve_u2i_(functions[k], 0);
        if (index == 0) error1_(kw, l, 0, 0, kMsgInvalidCurveFunctionId, 1, functions[k], 0, 0);
      }
      // The index is 0 when the field is a plain number, which value_at takes as the sign to use
      // the real word beside it.
      iword(l, 11 + k) = index;
      rword(l, 11 + k) = values[k];
    }
    if (type != kEntityPart && type != kEntityPartSet && type != kEntityAll)
      error0_(kw, l, 0, 0, kMsgInvalidEntityType123, 1);
    store_parts(l, type, entity);
    echo(l, id, type, entity, csys_id, trigger_id, trigger_time, repeat, velocity_flag, functions,
         values);
    iword(l, 1) = id;
    iword(l, 2) = type;
    iword(l, 3) = entity;
    iword(l, 4) = csys;
    iword(l, 5) = trigger;
    iword(l, 6) = repeat;
    iword(l, 7) = velocity_flag;
    // Starting from 0 lets a condition that is already true at the first call fire at once.
    iword(l, 8) = 0;
    rword(l, 1) = trigger_time;
  }
}

void bc_teleport_() {
  // The count comes from the size of the stored records, so a model without teleport commands
  // leaves here with 0.
  const int64_t commands = db_view(slot::ip_teleport_idata).size() / kTeleportWords;
  if (commands < 1) return;
  bc_teleport_1_(static_cast<int32_t>(commands));
}

void bc_teleport_1_(int32_t commands) {
  const double t = rg(kCurrentTime);
  const int64_t n = ig(kNodeCount);
  const int64_t triangles = db_view(slot::ip_csup_teleport).size();
  // Cleared on every call, even when nothing fires, so a set flag means that the triangle was
  // moved in this very call.
  if (triangles > 0) std::fill_n(db_view(slot::ip_csup_teleport).data(), triangles, 0);
  bool fired = false;
  std::vector<int32_t> mask;
  for (int32_t l = 1; l <= commands; ++l) {
    bool condition = false;
    // A retired or pausing command needs no condition, so its trigger function is not evaluated;
    // teleport_trigger returns false for both states whatever is passed.
    if (iword(l, 6) != -1 && iword(l, 6) != -2) {
      if (iword(l, 5) != 0) {
        double v = 0.0;
        load_curve_(iword(l, 5), t, v);
        condition = v > 0.0;
      } else {
        // Strictly later than the trigger time, so a trigger time of 0 does not fire at time 0.
        // Once passed, the condition stays true as time advances, and even a command with repeat 1
        // then fires only once.
        condition = t > rword(l, 1);
      }
    }
    if (!teleport_trigger(iword(l, 6), iword(l, 8), condition)) continue;
    fired = true;
    // Frame of the command's coordinate system at this time.
    std::array<double, 3> origin{}, e1{1, 0, 0}, e2{0, 1, 0}, e3{0, 0, 1}, frame_velocity{};
    if (iword(l, 4) != 0) {
      int32_t type = 0;
      get_csys_data_(iword(l, 4), 0, kw, type, origin, e1, e2, e3, frame_velocity);
    }
    double value[kFieldCount];
    for (int k = 0; k < kFieldCount; ++k)
      value[k] = value_at(iword(l, 11 + k), rword(l, 11 + k), t);
    const TeleportMap m =
        teleport_map(origin.data(), e1.data(), e2.data(), e3.data(), value, value + 3);
    // Rigid bodies among the parts.
    for (int32_t part_id : moved_parts(l)) {
      const int32_t part = part_u2i_(part_id, 0);
      const int32_t body = part > 0 ? part_i2r_(part) : 0;
      // Records of 100 words, so body 2 starts at word 101. Parts without a rigid body give 0 and
      // are skipped here; their nodes still move below.
      if (body > 0) teleport_rigid_record(m, &db_at(slot::ip_rigid_rdata, 100LL * (body - 1) + 1));
    }
    mask.assign(static_cast<size_t>(n), 0);
    mark_parts(l, mask);
    double* x = db_view(slot::ip_node_coord).data();
    double* x_old = db_view(slot::ip_node_old_coord).data();
    double* v = db_view(slot::ip_node_velo).data();
    double* disp = db_view(slot::ip_node_disp).data();
    const double* x0 = db_view(slot::ip_node_ini_coord).data();
    // Velocity flag 0 drops the old velocity, and any other value keeps it. A node at speed 3 with
    // a velocity field of 2 leaves with 2 or 5.
    const double keep = iword(l, 7) == 0 ? 0.0 : 1.0;
#pragma omp parallel for schedule(static) if (n > 4096)
    for (int64_t j = 0; j < n; ++j) {
      if (mask[static_cast<size_t>(j)] == 0) continue;
      double moved[3];
      teleport_point(m, x + 3 * j, moved);
      for (int k = 0; k < 3; ++k) x[3 * j + k] = moved[k];
      // The old coordinates take the same map, so the difference between new and old positions is
      // merely rotated. Left behind, they would make the jump look like motion within one step.
      teleport_point(m, x_old + 3 * j, moved);
      for (int k = 0; k < 3; ++k) x_old[3 * j + k] = moved[k];
      for (int k = 0; k < 3; ++k) {
        v[3 * j + k] = keep * v[3 * j + k] + value[6 + k];
        // Recomputed from the initial coordinates instead of added up, so the displacement
        // includes the jump and agrees with the new position.
        disp[3 * j + k] = x[3 * j + k] - x0[3 * j + k];
      }
    }
    if (triangles > 0) {
      const int32_t* conn = db_view(slot::ip_csup_conn).data();
      int32_t* flag = db_view(slot::ip_csup_teleport).data();
      // One moved corner is enough to flag a triangle, so those joining moved and unmoved nodes
      // are flagged too. Flags from several commands add up within the call.
      for (int64_t k = 0; k < triangles; ++k)
        for (int c = 0; c < 3; ++c) {
          const int32_t node = conn[3 * k + c];
          if (node >= 1 && node <= n && mask[static_cast<size_t>(node - 1)] != 0) flag[k] = 1;
        }
    }
    notice(iword(l, 1), t);
  }
  if (!fired) return;
  // Set when at least one command has fired; this routine does not set it back to 0.
  ig(kTeleportFlag) = 1;
  // Done once after all commands, so the contact is rebuilt from the final positions and not from
  // those between two teleports.
  if (ig(kContactCount) > 0) reset_contact();
}
