// Rigid-body joints (*RIGID_BODY_JOINT): two rigid bodies tied at the origin
// of a coordinate system by penalty springs and dampers on the constrained
// translations, rotation limits, torque curves, stiffness curves on free
// translations and stick-slide friction. The set-up resolves the bodies and
// stores the records; the per-cycle stage moves the joint points and frames
// with their bodies, adds equal and opposite forces and moments to
// ip_rigid_force and writes the rows of "rigid_body_joint.out".
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "ascii_headers.h"
#include "clocks.h"
#include "connectors/joints/joint_laws.h"
#include "connectors/joints/joints.h"
#include "connectors_entry.h"
#include "curves.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_entry.h"
#include "model_tables.h"
#include "numerics.h"
#include "text.h"
#include "units.h"

namespace {

constexpr int32_t kw = kKeywordRigidBodyJoint;
constexpr int kWords = 100;
constexpr int kTitleWidth = 160;
constexpr int kTableTitleWidth = 80;
constexpr double kRadiansPerDegree = joint_law::kPi / 180.0;

constexpr std::string_view kRuler =
    "#----------------------------------------------------------------------------------|--------|";
constexpr std::string_view kHead =
    "#                                      title                                       |   id   |";

// The index is the constraint code. joint_1_ relies on the same numbering when it picks the free
// rotation axis: code 4 (XY) leaves z, 5 (YZ) leaves x and 6 (ZX) leaves y.
const char* const kCodeNames[8] = {"none", "X   ", "Y   ", "Z   ", "XY  ", "YZ  ", "ZX  ", "XYZ "};

// Integer fields: ID, card 2 (2-9), torque curves (10-12), stiffness curves
// (13-15). Real fields: card 3 (1-9), frictional torques (10-12).
struct Command {
  // These are the values as entered: user IDs, limits in degrees, and zeros where a default
  // applies. init_joint_ turns them into indices, radians and defaults before it stores a record.
  int32_t k = 0, id = 0, type[2] = {0, 0}, entity[2] = {0, 0}, tcode = 0, rcode = 0;
  int32_t csys[2] = {0, 0}, torque_curve[3] = {}, stiffness_curve[3] = {};
  double limit[6] = {}, clearance = 0.0, damping = 0.0, stiffness = 0.0, friction[3] = {};
  std::string title;
};

Command read_command(int32_t k) {
  Command c;
  c.k = k;
  c.id = tables::int_word(kw, k, 1);
  for (int s = 0; s < 2; ++s) {
    c.type[s] = tables::int_word(kw, k, 2 + 2 * s);
    c.entity[s] = tables::int_word(kw, k, 3 + 2 * s);
    c.csys[s] = tables::int_word(kw, k, 8 + s);
  }
  c.tcode = tables::int_word(kw, k, 6);
  c.rcode = tables::int_word(kw, k, 7);
  for (int a = 0; a < 3; ++a) {
    c.torque_curve[a] = tables::int_word(kw, k, 10 + a);
    c.stiffness_curve[a] = tables::int_word(kw, k, 13 + a);
    c.friction[a] = tables::real_word(kw, k, 10 + a);
  }
  for (int j = 0; j < 6; ++j) c.limit[j] = tables::real_word(kw, k, 1 + j);
  c.clearance = tables::real_word(kw, k, 7);
  c.damping = tables::real_word(kw, k, 8);
  c.stiffness = tables::real_word(kw, k, 9);
  c.title = command_title_(kw, k, kTitleWidth);
  return c;
}

// Cards of the command, counted from its ID card: title 2, then 3, 4, 5.
constexpr int32_t kCardCodes = 3, kCardLimits = 4, kCardCurves = 5;

// The line of a card: one further up in a command without a title.
int32_t card_line(const Command& c, int32_t card) {
  return c.title == "-no title-" ? card - 1 : card;
}

int32_t curve_index(const Command& c, int32_t id, int32_t field) {
  // ID 0 means that no curve is given and is not an error; the resulting index 0 makes joint_1_
  // skip the curve.
  if (id == 0) return 0;
  const int32_t index = curve_u2i_(id, 0);
  if (index == 0) error1_(kw, c.k, card_line(c, kCardCurves), field, kMsgInvalidCurveFunctionId, 1, id, 0, 0);
  return index;
}

// The body of one side: a rigid part's body through its master part, or a
// rigid connector's body through the negated connector ID.
int32_t side_body(const Command& c, int s) {
  const int32_t field = 2 + 2 * s;
  int32_t body = 0;
  if (c.type[s] == 6) {
    const int32_t part = part_u2i_(c.entity[s], 0);
    if (part == 0) error1_(kw, c.k, card_line(c, kCardCodes), field, kMsgInvalidPartId, 1, c.entity[s], 0, 0);
    // The master part is stored as a real in word 61 of the part's 1000-word record, hence the
    // rounding. Part index 3 reads word 2061.
    const int32_t master =
        static_cast<int32_t>(std::lround(db_at(slot::ip_part_rdata, 1000LL * (part - 1) + 61)));
    if (master <= 0 || part_mtype_(master) != 4)
      error1_(kw, c.k, card_line(c, kCardCodes), field, kMsgPartMustBeRigid, 1, c.entity[s], 0, 0);
    body = part2rigid_(master);
  } else {
    body = part2rigid_(-c.entity[s]);
  }
  if (body == 0) error1_(kw, c.k, card_line(c, kCardCodes), field, kMsgInvalidPartId, 1, c.entity[s], 0, 0);
  // Word 1 is the mass. At zero it would make the effective mass m_e in init_joint_ zero as well.
  if (db_at(slot::ip_rigid_rdata, 100LL * (body - 1) + 1) == 0.0)
    error1_(kw, c.k, card_line(c, kCardCodes), field, kMsgMasslessPart, 1, c.entity[s], 0, 0);
  return body;
}

void iline(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void rline(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}
void cline(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
}

// Limits and damping are passed apart from the command because they are the resolved values,
// defaults included. The limits must still be in degrees here, and both codes must have passed
// their range checks, since they index kCodeNames directly.
void write_info(const Command& c, const double* limits, double damping) {
  static const char* const kLimitLabels[6] = {
      "  Max rotation x-negative", "  Max rotation x-positive", "  Max rotation y-negative",
      "  Max rotation y-positive", "  Max rotation z-negative", "  Max rotation z-positive"};
  static const char* const kAxes[3] = {"x", "y", "z"};
  iline("  JOINT ID", c.id);
  cline("  TITLE", c.title);
  iline(c.type[0] == 6 ? "  First part" : "  First connector", c.entity[0]);
  iline(c.type[1] == 6 ? "  Second part" : "  Second connector", c.entity[1]);
  cline("  Translational constraints", kCodeNames[c.tcode]);
  cline("  Rotational constraints", kCodeNames[c.rcode]);
  iline("  First coordinate system", c.csys[0]);
  iline("  Second coordinate system", c.csys[1]);
  for (int j = 0; j < 6; ++j) rline(kLimitLabels[j], limits[j]);
  rline("  Joint clearance", c.clearance);
  rline("  Damping", damping);
  rline("  Stiffness", c.stiffness);
  for (int a = 0; a < 3; ++a)
    iline(std::string("  Torque curve ID ") + kAxes[a] + "-axis", c.torque_curve[a]);
  for (int a = 0; a < 3; ++a)
    rline(std::string("  Frictional torque ") + kAxes[a] + "-axis", c.friction[a]);
  for (int a = 0; a < 3; ++a)
    iline(std::string("  Stiffness curve ") + kAxes[a] + "-direction", c.stiffness_curve[a]);
  write_blank_();
}

void write_title_line(const Command& c) {
  std::array<char, kLongTitleWidth> display{};
  const std::string title = blank_padded(c.title, kTitleWidth);
  title_adjust_({title.data(), title.size()}, display, c.id, kTitleWidth);
  fwrite_unit(kUnitJointOut, "(a2,a80,i10)",
              {"#%", std::string_view(display.data(), kTableTitleWidth), c.id});
}

// Smallest eigenvalue of a body's inertia tensor (words 41-49, column-major).
double smallest_moment(int32_t body) {
  const double* I = &db_at(slot::ip_rigid_rdata, 100LL * (body - 1) + 41);
  // Packs the symmetric tensor as xx, yy, zz, xy, yz, zx, the order in which it is handed to the
  // eigenvalue routine.
  const double s[6] = {I[0], I[4], I[8], I[3], I[7], I[2]};
  double values[3];
  eigval_3x3_symm_(s, values);
  return values[1];
}

}  // namespace

// Reads each command, resolves its IDs, checks and prints it, and then fills one 100-word integer
// record and one 100-word real record. These records are all that joint_1_ knows of a joint, so a
// change of a word's position here must be made there too.
void init_joint_() {
  const int32_t joints = ig(kJointCount);
  if (joints <= 0) return;
  rg(kJointTimeStepLimit) = 1e20;
  write_iinfo_("[ RIGID BODY JOINTS ]", 0, 21, 0);
  write_blank_();
  bool table = false;
  for (int32_t j = 1; j <= joints; ++j) {
    error_code_(kw, j, 0, 0);
    const Command c = read_command(j);
    int32_t torque[3], stiff[3];
    for (int a = 0; a < 3; ++a) torque[a] = curve_index(c, c.torque_curve[a], 1 + a);
    for (int a = 0; a < 3; ++a) stiff[a] = curve_index(c, c.stiffness_curve[a], 7 + a);
    const double damping = c.damping == 0.0 ? 0.01 : c.damping;
    // The limits are worked out before the range check on the code further down, so a code outside
    // 0 to 7 is replaced by 0 for this purpose.
    const int32_t rcode = c.rcode >= 0 && c.rcode <= 7 ? c.rcode : 0;
    double limits[6];
    // Limits come in pairs per axis, negative side first: a = 3 is axis 1 (y), positive side.
    for (int a = 0; a < 6; ++a)
      limits[a] =
          joint_law::rotation_limit(c.limit[a], a % 2 == 1, joint_law::free_flag(rcode, a / 2));
    if (ig(kLogFilesFlag) == 1) {
      // The file is opened and its header written once, with the first joint. If the open fails,
      // table stays false and no title lines are written.
      if (j == 1) {
        table = unit_open(kUnitJointOut, file_name_slot(kSlotRigidBodyJoint), UnitMode::kWrite);
        if (table) {
          write_unit_system_out_(kUnitJointOut);
          for (std::string_view line : {kRuler, kHead, kRuler})
            fwrite_unit(kUnitJointOut, "(a93)", {line});
        }
      }
      if (table) write_title_line(c);
    }
    // This check has to precede side_body, which takes every type other than 6 for a rigid
    // connector.
    for (int s = 0; s < 2; ++s)
      if (c.type[s] != 6 && c.type[s] != 41)
        error1_(kw, j, card_line(c, kCardCodes), 1 + 2 * s, kMsgInvalidEntityType, 1, c.type[s], 0, 0);
    const int32_t system1 = csys_u2i_(c.csys[0], 0);
    if (system1 == 0)
      error1_(kw, j, card_line(c, kCardCodes), 7, kMsgInvalidCoordinateSystemId, 1, c.csys[0], 0, 0);
    // Without a second system both frames start out equal, so the joint begins with no relative
    // rotation.
    int32_t system2 = system1;
    if (c.csys[1] != 0) {
      system2 = csys_u2i_(c.csys[1], 0);
      if (system2 == 0)
        error1_(kw, j, card_line(c, kCardCodes), 8, kMsgInvalidCoordinateSystemId, 1, c.csys[1], 0, 0);
    }
    if (c.tcode < 0 || c.tcode > 7)
      error1_(kw, j, card_line(c, kCardCodes), 5, kMsgInvalidValue, 1, c.tcode, 0, 0);
    if (c.rcode < 0 || c.rcode > 7)
      error1_(kw, j, card_line(c, kCardCodes), 6, kMsgInvalidValue, 1, c.rcode, 0, 0);
    // A negative damping ratio feeds energy in and a negative stiffness takes
    // the root of a negative number: both are refused (0 stays automatic).
    if (c.damping < 0.0) error0_(kw, j, card_line(c, kCardLimits), 8, kMsgInvalidValue, 1);
    if (c.stiffness < 0.0) error0_(kw, j, card_line(c, kCardLimits), 9, kMsgInvalidValue, 1);
    // A negative frictional torque would drive the joint and dissipate less
    // than nothing.
    for (int a = 0; a < 3; ++a)
      if (c.friction[a] < 0.0) error0_(kw, j, card_line(c, kCardCurves), 4 + a, kMsgInvalidValue, 1);
    write_info(c, limits, damping);
    // From here on the limits are in radians, as joint_1_ compares them with angles in radians.
    // The conversion must follow write_info, which prints degrees.
    for (double& l : limits) l *= kRadiansPerDegree;
    const int32_t body[2] = {side_body(c, 0), side_body(c, 1)};
    // A joint of a body to itself joins nothing and would push it by its own
    // penalty forces.
    if (body[0] == body[1])
      error1_(kw, j, card_line(c, kCardCodes), 4, kMsgInvalidPartId, 1, c.entity[1], 0, 0);

    const double* o1 = &db_at(slot::ip_csys_rdat, 100LL * (system1 - 1) + 1);
    const double* o2 = &db_at(slot::ip_csys_rdat, 100LL * (system2 - 1) + 1);
    // m_e is the least inertia that either body shows to a force at the joint: its mass, or its
    // smallest moment over the squared arm from the centre to the joint. With mass 2 and moment
    // 0.5, an arm of 1 gives 0.5, while an arm of 0.1 gives 50, so the mass of 2 counts.
    double m_e = 1e300, lambda[2];
    for (int s = 0; s < 2; ++s) {
      const double* rb = &db_at(slot::ip_rigid_rdata, 100LL * (body[s] - 1) + 1);
      lambda[s] = smallest_moment(body[s]);
      double r2 = 0.0;
      for (int a = 0; a < 3; ++a) r2 += (rb[1 + a] - o1[a]) * (rb[1 + a] - o1[a]);
      // The floor avoids a division by zero when the joint sits on the body's centre; the quotient
      // then becomes huge and the mass decides.
      const double r = std::max(std::sqrt(r2), 1e-20);
      m_e = std::min(m_e, std::min(rb[0], lambda[s] / (r * r)));
    }
    int32_t* id = &db_at(slot::ip_joint_idata, int64_t{kWords} * (j - 1) + 1);
    double* rd = &db_at(slot::ip_joint_rdata, int64_t{kWords} * (j - 1) + 1);
    // Clearing the whole record also sets the history that joint_1_ carries from step to step to
    // zero: the last gap, angles, rotation axis, curve torques, energies and largest time step.
    std::fill(id, id + kWords, 0);
    std::fill(rd, rd + kWords, 0.0);
    id[0] = id[1] = 6;
    id[2] = body[0];
    id[3] = body[1];
    id[4] = c.tcode;
    id[5] = c.rcode;
    id[6] = c.id;
    // The flag is taken from the values as entered, so a joint counts as limited if it has a
    // rotational code or any limit other than 0.
    bool limited = c.rcode != 0;
    for (double l : c.limit) limited = limited || l != 0.0;
    id[7] = limited ? 1 : 0;
    id[8] = c.type[0], id[9] = c.entity[0], id[10] = c.type[1], id[11] = c.entity[1];
    // The two curve groups are not adjacent: torque curves take id[12] to id[14], stiffness curves
    // id[17] to id[19], with the coordinate system IDs between them.
    for (int a = 0; a < 3; ++a) id[12 + a] = torque[a], id[17 + a] = stiff[a];
    id[15] = c.csys[0];
    id[16] = c.csys[1];
    // Both joint points start at the origin of the first system, so the initial gap is zero. The
    // second system contributes only its axes.
    for (int a = 0; a < 3; ++a) rd[a] = rd[3 + a] = o1[a];
    rd[6] = c.stiffness;
    rd[9] = m_e;
    rd[10] = std::min(lambda[0], lambda[1]);
    rd[14] = c.clearance;
    rd[15] = damping;
    for (int a = 0; a < 3; ++a) rd[31 + a] = c.friction[a];
    for (int a = 0; a < 6; ++a) rd[40 + a] = limits[a];
    // Frames: axis i of the system at words 3i + 1 to 3i + 3 of the frame.
    for (int i = 0; i < 3; ++i)
      for (int a = 0; a < 3; ++a) {
        // The axes follow the three origin words in the system's record. For i = 1 and a = 2,
        // rd[55] takes o1[8], the z component of the second axis.
        rd[50 + 3 * i + a] = o1[3 + 3 * i + a];
        rd[60 + 3 * i + a] = o2[3 + 3 * i + a];
      }
    for (int s = 0; s < 2; ++s) db_at(slot::ip_rigid_idata, 10LL * (body[s] - 1) + 2) = 1;
    // A command without a title keeps a blank one.
    const std::string title =
        blank_padded(c.title == "-no title-" ? std::string() : c.title, kTableTitleWidth);
    for (int i = 0; i < kTableTitleWidth; ++i)
      db_at(slot::ip_joint_title, int64_t{kTableTitleWidth} * (j - 1) + i + 1) = title[i];
  }
}

// ---- Per cycle ---------------------------------------------------------------------------

namespace {

// The output must not be the same array as an input, because c[0] is written before a[0] and b[0]
// are read for the other components.
void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
double dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// L x and L^T x of a frame.
void to_local(const double* L, const double* x, double* y) {
  // The rows of L are the frame's axes, so y[i] is the part of x along axis i. Input and output
  // must be different arrays, here and in to_global.
  for (int i = 0; i < 3; ++i) y[i] = L[3 * i] * x[0] + L[3 * i + 1] * x[1] + L[3 * i + 2] * x[2];
}
// Uses the transpose as the inverse, which holds only as long as the axes stay orthogonal and of
// unit length.
void to_global(const double* L, const double* y, double* x) {
  for (int j = 0; j < 3; ++j) x[j] = L[j] * y[0] + L[j + 3] * y[1] + L[j + 6] * y[2];
}

// A point of a rigid body carried over the step: the centre xc is already
// at the end of the step, v and w are the body's velocities over it.
void move_with_body(double* P, const double* xc, const double* v, const double* w, double dt) {
  double arm[3], turn[3], mid[3];
  // Adding v dt undoes the centre's move, which gives the arm at the start of the step. It is then
  // turned by half a step, and the velocity there carries the point. For w = 1 about z, dt = 0.1
  // and arm (1, 0, 0), the turn moves the point by (-0.005, 0.1, 0): the arm grows to about
  // 1.00001, where a plain step would give 1.005.
  for (int a = 0; a < 3; ++a) arm[a] = P[a] - xc[a] + v[a] * dt;
  cross(w, arm, turn);
  for (int a = 0; a < 3; ++a) mid[a] = arm[a] + 0.5 * dt * turn[a];
  cross(w, mid, turn);
  for (int a = 0; a < 3; ++a) P[a] += (v[a] + turn[a]) * dt;
}

double curve_at(int32_t index, double x) {
  double value = 0.0;
  load_curve_(index, x, value);
  return value;
}

}  // namespace

// For each joint this moves the points and frames, derives forces from the gap and torques from
// the relative rotation, adds them to both bodies and saves the state for the next step. Forces
// and torques are formed on the axes of frame 1 and turned to global axes just before they are
// added.
void joint_1_(int32_t* idata, double* rdata, const double* rigid, double* rigid_force) {
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  // Until the clock has covered one full step nothing is moved or added, and the energy totals and
  // step limit keep their former values. At t = 0 with dt = 1e-6 the call returns; at t = 1e-6 it
  // goes on.
  if (dt > t) return;
  double& elastic_total = rg(kJointEnergyFirst);
  double& dissipated_total = rg(kJointEnergyFirst + 1);
  double& step_limit = rg(kJointTimeStepLimit);
  // The totals can start from zero in each call because every joint's record holds its own
  // energies summed since the start.
  elastic_total = dissipated_total = 0.0;
  step_limit = 1e20;
  const bool rows = ig(kLogFilesFlag) == 1 && unit_is_open(kUnitJointOut) &&
                    (t == rg(kStartTime) || rg(kAsciiAccumulator) >= rg(kAsciiInterval));
  for (int32_t j = 1; j <= ig(kJointCount); ++j) {
    const int32_t* id = idata + int64_t{kWords} * (j - 1);
    double* rd = rdata + int64_t{kWords} * (j - 1);
    // Words of the record (1-based) w at rd[w - 1].
    double& dt_max = rd[70];
    // The penalty constants are based on the largest step so far, so a shrinking time step does
    // not change their input.
    dt_max = std::max(dt_max, dt);
    const double* b1 = rigid + 100LL * (id[2] - 1);
    const double* b2 = rigid + 100LL * (id[3] - 1);
    const double *xc1 = b1 + 7, *v1 = b1 + 4, *w1 = b1 + 16;
    const double *xc2 = b2 + 7, *v2 = b2 + 4, *w2 = b2 + 16;
    double* P1 = rd;
    double* P2 = rd + 3;
    // The joint's points move with their bodies: the centres already stand
    // at the new time, a step v dt ahead of the points, and the turn of the
    // step acts on the arm at its middle, as the body update turns its nodes.
    // An arm taken at either end of the step would make the gap's spring
    // energy lag or lead the work its force does on the turning bodies.
    move_with_body(P1, xc1, v1, w1, dt);
    move_with_body(P2, xc2, v2, w2, dt);
    double r1[3], r21[3], d[3];
    // Both arms lead to P1, not to each body's own point. Equal and opposite forces then share one
    // line of action and add no net moment, even when the gap is open.
    for (int a = 0; a < 3; ++a)
      r1[a] = P1[a] - xc1[a], r21[a] = P1[a] - xc2[a], d[a] = P2[a] - P1[a];

    const double m_e = rd[9], I_e = rd[10], zeta = rd[15];
    joint_law::Constants k = joint_law::constants(rd[6], zeta, m_e, I_e, dt_max);
    step_limit = std::min(step_limit, k.step);
    const double gap2 = dot(d, d);
    // Caps the spring so that k times the squared gap does not exceed k_r: with k_r = 100 and a
    // gap of 0.1 the cap is 10000. A closed gap is left out, as it would divide by zero.
    if (gap2 != 0.0) k.k = std::min(k.k, k.k_r / gap2);

    double* L1 = rd + 50;
    double* L2 = rd + 60;
    double d_loc[3], d_prev[3];
    // Both gaps are projected on the same axes, before joint_update_r_ turns the frame, so their
    // difference holds no part that comes from the frame's own rotation. The stored gap is in
    // global axes for this reason.
    to_local(L1, d, d_loc);
    to_local(L1, rd + 18, d_prev);
    joint_law::joint_update_r_(L2, w2, dt);
    joint_law::joint_update_r_(L1, w1, dt);

    const int32_t tcode = id[4], rcode = id[5];
    double s = 0.0, n[3] = {0.0, 0.0, 0.0};
    // With two rotations constrained, the free axis of both frames should coincide. The cross
    // product of the two unit vectors gives the tilt between them: s is the sine of its angle and
    // n its direction. When they are aligned, n stays zero.
    if (rcode >= 4 && rcode <= 6) {
      const int axis = rcode == 4 ? 2 : rcode == 5 ? 0 : 1;
      const double* e1 = L1 + 3 * axis;
      const double* e2 = L2 + 3 * axis;
      double w[3];
      cross(e1, e2, w);
      s = std::sqrt(dot(w, w));
      if (s != 0.0)
        for (int a = 0; a < 3; ++a) n[a] = w[a] / s;
    }
    double pen[3];
    for (int a = 0; a < 3; ++a) pen[a] = (1.0 - joint_law::free_flag(tcode, a)) * d_loc[a];
    // Counts only the gap along constrained directions, less the clearance: a gap of (3, 4, 0)
    // with clearance 1 gives 4. The value is used only in the output row.
    const double delta_t = std::max(0.0, std::sqrt(dot(pen, pen)) - rd[14]);

    double f_loc[3];
    double& Ed = rd[17];
    double& Ee = rd[34];
    for (int a = 0; a < 3; ++a) {
      const double step = d_loc[a] - d_prev[a];
      double fd = step * k.c_t / dt, fs = 0.0;
      const int32_t curve = id[17 + a];
      if (joint_law::free_flag(tcode, a) != 1.0) {
        fs = k.k * d_loc[a];
        // The work is the mean spring force times the step. For k = 100 and a gap going from 0.01
        // to 0.03 that is 0.5 * 100 * 0.04 * 0.02 = 0.04, equal to the change of k d^2 / 2.
        Ee += 0.5 * k.k * (d_prev[a] + d_loc[a]) * step;
      } else if (curve != 0) {
        // This refers to the global clock. It is set back one step so that a curve depending on
        // time gives the force at the start of the step, and must be back at t before the next
        // evaluation and for all code that follows.
        double& now = rg(kCurrentTime);
        now = t - dt;
        const double F0 = curve_at(curve, d_prev[a]);
        now = t;
        fs = curve_at(curve, d_loc[a]);
        // A free direction with a stiffness curve keeps one hundredth of the penalty damping.
        fd *= 0.01;
        Ee += 0.5 * (fs + F0) * step;
      } else {
        // A free direction without a curve carries no force at all, damping included.
        fd = 0.0;
      }
      f_loc[a] = fs + fd;
      Ed += fd * step;
    }

    // Relative rotation of frame 2 against frame 1, continued through +-pi.
    double R[9];
    // Entry (i, m), stored by columns, is the cosine between axis i of frame 1 and axis m of frame
    // 2; equal frames give the identity.
    for (int i = 0; i < 3; ++i)
      for (int m = 0; m < 3; ++m) R[i + 3 * m] = dot(L1 + 3 * i, L2 + 3 * m);
    double u[3], phi = 0.0;
    r_to_vector_and_angle_(R, u, phi);
    // An axis and angle describe the same rotation as both negated. If the axis has flipped since
    // the last step, both signs are turned so that the angles do not jump and produce a false
    // rate. In the first step the stored axis is zero, so nothing is flipped.
    if (dot(u, rd + 74) < -0.5) {
      for (double& x : u) x = -x;
      phi = -phi;
    }
    phi = joint_law::unwrap(phi, rd[69]);
    double theta[3] = {phi * u[0], phi * u[1], phi * u[2]};
    if (rcode >= 4 && rcode <= 6) {
      const int free_axis = rcode == 4 ? 2 : rcode == 5 ? 0 : 1;
      for (int a = 0; a < 3; ++a) {
        if (a == free_axis) continue;
        // On the two constrained axes the angle is replaced by the matching component of the tilt,
        // s times n. With s = 0 both become zero, while the free axis keeps its continued angle.
        theta[a] = dot(L1 + 3 * a, n) * s;
      }
    }
    double rate[3];
    for (int a = 0; a < 3; ++a) rate[a] = (theta[a] - rd[27 + a]) / dt;

    const double* lo_hi = rd + 40;
    double T_l[3], T_c[3] = {0.0, 0.0, 0.0}, T_d[3], T_f[3] = {0.0, 0.0, 0.0};
    double overshoot2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      double over = 0.0;
      T_l[a] = joint_law::limit_torque(theta[a], lo_hi[2 * a], lo_hi[2 * a + 1], k.k_r, over);
      overshoot2 += over * over;
    }
    const double delta_r = std::sqrt(overshoot2);
    for (int a = 0; a < 3; ++a) {
      const int32_t curve = id[12 + a];
      if (curve == 0) continue;
      // Torque curves are looked up in degrees, while theta is in radians.
      T_c[a] = curve_at(curve, theta[a] / kRadiansPerDegree);
      // Trapezoidal work of the curve torque, with last step's torque from rd[71 + a]. A torque
      // rising from 2 to 4 over a turn of 0.1 adds 0.3.
      rd[30] += 0.5 * dt * (T_c[a] * rate[a]) + 0.5 * dt * (rd[71 + a] * rate[a]);
    }
    for (int a = 0; a < 3; ++a) {
      // Friction acts strictly between the limits, the damper at or beyond them, so an axis has
      // one or the other. An axis whose two limits are equal is never inside and is damped
      // throughout.
      const bool inside = lo_hi[2 * a] < theta[a] && theta[a] < lo_hi[2 * a + 1];
      T_d[a] = inside ? 0.0 : k.c_r * rate[a];
      const double tau = rd[31 + a];
      if (inside && tau != 0.0) T_f[a] = joint_law::friction(theta[a], rd[37 + a], tau, k.k_r, Ed);
    }
    // With a tilt present, only the damping torque about the tilt direction n is kept: a global
    // torque (3, 4, 0) with n = (1, 0, 0) becomes (3, 0, 0). This must come before the damper's
    // work is added to Ed.
    if (s != 0.0) {
      double g[3];
      to_global(L1, T_d, g);
      const double gn = dot(g, n);
      for (int a = 0; a < 3; ++a) g[a] = n[a] * gn;
      to_local(L1, g, T_d);
    }
    // The rotational damper dissipates its torque times the turn of the step,
    // as the translational dampers do; without it the energy balance would
    // lose what the damper takes out at a limit.
    for (int a = 0; a < 3; ++a) Ed += T_d[a] * (theta[a] - rd[27 + a]);
    double T_loc[3], F[3], T[3];
    for (int a = 0; a < 3; ++a) T_loc[a] = T_d[a] + T_c[a] + T_l[a] + T_f[a];
    to_global(L1, f_loc, F);
    to_global(L1, T_loc, T);
    double m1[3], m2[3];
    cross(r1, F, m1);
    cross(r21, F, m2);
    double* force1 = rigid_force + 6LL * (id[2] - 1);
    double* force2 = rigid_force + 6LL * (id[3] - 1);
    // The gap runs from P1 to P2, so a positive spring force pulls body 1 towards P2 and body 2
    // back. The sums are added to, as other loads and joints may share a body.
    for (int a = 0; a < 3; ++a) {
      force2[a] -= F[a];
      force2[3 + a] -= m2[a] + T[a];
      force1[a] += F[a];
      force1[3 + a] += m1[a] + T[a];
    }
    // The limit springs' energy follows from the present torque as T^2 / (2 k_r), so it is not
    // summed over time: T = (3, 4, 0) with k_r = 50 gives 0.25. Ee and the curve energy rd[30] are
    // running sums.
    const double elastic = 0.5 * dot(T_l, T_l) / k.k_r + Ee;
    dissipated_total += Ed;
    elastic_total += elastic + rd[30];

    for (int a = 0; a < 3; ++a) {
      // History is saved only now, since the code above still needs last step's values. The gap,
      // angles, curve torques, axis and phi are read back in the next step, so they must be stored
      // unconditionally, not just when a row is written.
      rd[18 + a] = d[a];
      rd[27 + a] = rd[86 + a] = theta[a];
      rd[71 + a] = T_c[a];
      rd[74 + a] = u[a];
      rd[80 + a] = f_loc[a];
      rd[83 + a] = T_loc[a];
      rd[89 + a] = rate[a];
    }
    rd[69] = phi;
    if (rows) {
      const float dissipated = static_cast<float>(Ed);
      const float stored = static_cast<float>(elastic + rd[30]);
      // The format covers the time, the joint ID and 19 reals; a new column needs the repeat count
      // raised as well.
      fwrite_unit(kUnitJointOut, "(e13.6,i10,19e13.5)",
                  {t,
                   id[6],
                   0.5 * (P1[0] + P2[0]),
                   0.5 * (P1[1] + P2[1]),
                   0.5 * (P1[2] + P2[2]),
                   d_loc[0],
                   d_loc[1],
                   d_loc[2],
                   theta[0],
                   theta[1],
                   theta[2],
                   f_loc[0],
                   f_loc[1],
                   f_loc[2],
                   T_loc[0],
                   T_loc[1],
                   T_loc[2],
                   static_cast<double>(dissipated),
                   static_cast<double>(stored),
                   delta_t,
                   delta_r});
    }
  }
}

void joint_() {
  if (ig(kJointCount) <= 0) {
    // init_joint_ returns before it sets the limit when there are no joints, so the value that
    // restricts nothing is set here.
    rg(kJointTimeStepLimit) = 1e20;
    return;
  }
  timer_start_(kClockJoints);
  joint_1_(db_view(slot::ip_joint_idata).data(), db_view(slot::ip_joint_rdata).data(),
           db_view(slot::ip_rigid_rdata).data(), db_view(slot::ip_rigid_force).data());
  timer_stop_(kClockJoints);
}
