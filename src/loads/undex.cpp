// LOAD_UNDEX: set-up of the charges and their loaded faces, and the
// per-cycle bubble update, face pressures, nodal forces and rows of
// "undex.out".
#include "loads/undex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "load_history.h"
#include "loads.h"
#include "loads/face_pressure_forces.h"
#include "loads_internal.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_entry.h"
#include "model_sets.h"
#include "model_tables.h"
#include "text.h"
#include "units.h"
#include "units_system.h"

namespace {

// Applies the pressure of underwater charges to the faces of a structure, in two set-up passes and
// one update per cycle. init_undex_ reads each command; pass 1 checks, echoes and counts the
// loaded faces, and pass 2 fills one shared face list and the records of 100 real and 100 integer
// words that hold constants and bubble state. Each cycle undex_ rebuilds constants and state from
// the record, steps the bubble, stores it back and only then loads the faces in the command's
// range of the list. The records are the only memory between cycles, so pass 2 has to come before
// the first undex_.
constexpr int32_t kw = kKeywordLoadUndex;
constexpr double kPi = std::numbers::pi;

constexpr std::string_view kRuler =
    "#--------------------------------------------------------------|--------|";
constexpr std::string_view kHead =
    "#                            title                             |   id   |";

struct Card {
  int32_t ordinal, id, type, entity, axis, title_line;
  double charge[3], depth, mass, rho_e, pc, vc, a, b, gamma, kc, cd, ed, u0, cut_off, size;
  int32_t line(int32_t card) const { return card + title_line; }
};

Card read_card(int32_t i) {
  Card c{};
  c.ordinal = i;
  c.id = command_record_integer(kw, i, 1);
  c.type = command_record_integer(kw, i, 2);
  c.entity = command_record_integer(kw, i, 3);
  c.axis = command_record_integer(kw, i, 4);
  if (c.axis == 0) c.axis = 3;
  for (int d = 0; d < 3; ++d) c.charge[d] = command_record_real(kw, i, 1 + d);
  c.depth = command_record_real(kw, i, 4);
  // Order matters: these take real words 5 to 12 in turn, mass from word 5 and K_c from word 12.
  double* third[] = {&c.mass, &c.rho_e, &c.pc, &c.vc, &c.a, &c.b, &c.gamma, &c.kc};
  for (int k = 0; k < 8; ++k) *third[k] = command_record_real(kw, i, 5 + k);
  c.cd = command_record_real(kw, i, 13);
  c.ed = command_record_real(kw, i, 14);
  c.u0 = command_record_real(kw, i, 15);
  c.cut_off = command_record_real(kw, i, 16);
  c.size = command_record_real(kw, i, 17);
  // A zero counts as not given. The drag term raises u0 to the power 2 - E_d, which with a zero
  // base would give no drag for E_d below 2 and infinity above 2.
  if (c.u0 == 0.0) c.u0 = 1.0 / model_scale_factor(kQuantityTime);
  c.title_line = command_title_(kw, i, 160) == "-no title-" ? 0 : 1;
  return c;
}

// Exterior faces of the command's entity in face order.
std::vector<int32_t> loaded_faces(const Card& c) {
  const int32_t faces = ig(kFaceCount);
  // Face f has its mark at mask[f - 1]; the spare entry keeps the vector non-empty when the model
  // has no faces.
  std::vector<int32_t> mask(static_cast<size_t>(std::max(faces, 0)) + 1, 0);
  int32_t type = c.type, id = c.entity;
  // "All" is searched as a part set. Only the local copies change, so the card keeps the type that
  // echo prints.
  if (type == kEntityAll) {
    type = kEntityPartSet;
    id = kPartSetAllWithMaterial;
  }
  mark_faces_in_entity_(mask, type, id, 0);
  // An id of -1 after the search is the sign of an entity that does not exist; the message is
  // picked by entity type.
  if (id == -1) {
    int32_t message = kMsgInvalidGeometryId;
    if (type == kEntityNodeSet) message = kMsgInvalidNodeSetId;
    if (type == kEntityFaceSet) message = kMsgInvalidFaceSetId;
    if (type == kEntityPart) message = kMsgInvalidPartId;
    if (type == kEntityPartSet) message = kMsgInvalidPartSetId;
    if (type == kEntityGeometrySet) message = kMsgInvalidGeometrySetId;
    error0_(kw, c.ordinal, c.line(2), 2, message, 1);
  }
  std::vector<int32_t> list;
  for (int32_t f = 1; f <= faces; ++f)
    if (mask[f - 1] == 1 && db_at(slot::ip_face_ext, f) != 0) list.push_back(f);
  return list;
}

// Commands and words both count from 1: word 33 of command 2 is entry 100 * 1 + 33 = 133. The
// returned reference serves reads and writes alike. iword uses the same layout in the integer
// array, so equal word numbers in the two do not clash.
double& rword(int32_t i, int w) {
  return db_at(slot::ip_undex_rdata, int64_t{kUndexWords} * (i - 1) + w);
}
int32_t& iword(int32_t i, int w) {
  return db_at(slot::ip_undex_idata, int64_t{kUndexWords} * (i - 1) + w);
}

// Writes the whole record of one command in pass 2: input, derived constants and the starting
// state of the bubble. first and last are 1-based positions in the shared face list; an empty
// range arrives as last = first - 1 and the cycle loop then runs zero times.
void store_command(const Card& c, int32_t first, int32_t last) {
  const int32_t i = c.ordinal;
  iword(i, kUxId) = c.id;
  iword(i, kUxFirstFace) = first;
  iword(i, kUxLastFace) = last;
  iword(i, kUxAxis) = c.axis;
  iword(i, kUxStepCounter) = 0;
  for (int d = 0; d < 3; ++d) rword(i, kUxCentre + d) = c.charge[d];
  rword(i, kUxMass) = c.mass;
  rword(i, kUxDepth) = c.depth;
  rword(i, kUxExplosiveDensity) = c.rho_e;
  const double card3[] = {c.pc, c.vc, c.a, c.b, c.gamma, c.kc, c.cd, c.ed};
  // Relies on words kUxPc (7) to kUxEd (14) being consecutive and in the order of card3.
  for (int k = 0; k < 8; ++k) rword(i, kUxPc + k) = card3[k];
  // Radius of a sphere of the explosive: a mass of 100 at density 1600 gives the cube root of
  // 0.01492, about 0.246.
  const double r0 = std::cbrt(3.0 * c.mass / (4.0 * kPi * c.rho_e));
  const double tau = r0 / c.vc;
  // The water and air constants are SI values scaled to the model's units; echo repeats them and
  // has to be changed along with these.
  const double rho_w = 1000.0 * model_scale_factor(kQuantityDensity);
  const double cw = 1500.0 * model_scale_factor(kQuantityVelocity);
  const double atmosphere = 101300.0 * model_scale_factor(kQuantityStress);
  const double g = static_cast<double>(9.82f) * model_scale_factor(kQuantityAcceleration);
  rword(i, kUxR0) = r0;
  rword(i, kUxTau) = tau;
  rword(i, kUxWaterDensity) = rho_w;
  rword(i, kUxSoundSpeed) = cw;
  rword(i, kUxAtmosphere) = atmosphere;
  rword(i, kUxGravity) = g;
  rword(i, kUxU0) = c.u0;
  const double t7 = 7.0 * tau;
  rword(i, kUxShockEnd) = t7;
  // Absolute pressure at the charge: in SI at 10 m depth, 1000 * 9.82 * 10 + 101300 = 199500.
  rword(i, kUxHydrostatic) = rho_w * g * c.depth + atmosphere;
  // The state starts at the end of the shock phase, so a run whose first cycle is already past t7
  // has a valid radius. Cycles before t7 overwrite it with the closed form.
  const double v = vol_bubble_(t7, tau, r0, c.pc, rho_w);
  const double a = std::cbrt(3.0 * v / (4.0 * kPi));
  rword(i, kUxRadius) = a;
  // From dV/dt = 4 pi a^2 da/dt, solved for the wall velocity.
  rword(i, kUxWallVelocity) = vol_rate_bubble_(t7, tau, r0, c.pc, rho_w) / (4.0 * kPi * a * a);
  // The zeros are needed: the first explicit step reads psi1 and q before it sets its own starting
  // values.
  for (int w : {kUxMigration, kUxMigrationVelocity, kUxPsi0, kUxPsi1, kUxQ}) rword(i, w) = 0.0;
  rword(i, kUxCutOff) = c.cut_off;
  rword(i, kUxSize) = c.size;
}

void echo(const Card& c, int32_t faces) {
  auto real = [](std::string_view label, double value) {
    write_rinfo_(info_label(label), value, kInfoLabelWidth);
  };
  write_iinfo_(info_label("  COMMAND ID"), c.id, kInfoLabelWidth, 1);
  const std::string title = command_title_(kw, c.ordinal, 160);
  write_cinfo_(info_label("  TITLE"), trim_right_blanks(title), kInfoLabelWidth, 80);
  write_iinfo_(info_label("  Entity type"), c.type, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Entity ID"), c.type == kEntityAll ? 0 : c.entity, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Number of faces"), faces, kInfoLabelWidth, 1);
  // Only the first coordinate carries the label; the other two print under it with an empty one.
  for (int d = 0; d < 3; ++d) real(d == 0 ? "  Charge location" : "", c.charge[d]);
  write_cinfo_(info_label("  Gravity direction"),
               c.axis == 1   ? "X"
               : c.axis == 2 ? "Y"
                             : "Z",
               kInfoLabelWidth, 1);
  real("  Water depth", c.depth);
  real("  Explosive mass", c.mass);
  real("  Explosive density", c.rho_e);
  real("  p_c", c.pc);
  real("  v_c", c.vc);
  real("  A", c.a);
  real("  B", c.b);
  real("  gamma", c.gamma);
  real("  K_c", c.kc);
  real("  C_d", c.cd);
  real("  E_d", c.ed);
  real("  du_dt0", c.u0);
  // Computed again here because echo runs in pass 1, before store_command has filled any record.
  real("  Atmospheric pressure", 101300.0 * model_scale_factor(kQuantityStress));
  real("  Water density", 1000.0 * model_scale_factor(kQuantityDensity));
  real("  Water sound speed", 1500.0 * model_scale_factor(kQuantityVelocity));
  real("  Gravity constant",
       static_cast<double>(9.82f) * model_scale_factor(kQuantityAcceleration));
  real("  Characteristic size", c.size);
  write_blank_();
}

// Called once per command in order: the first call writes the table head, the last one closes the
// table, and a single command does both.
void write_title_line(const Card& c, bool first, bool last) {
  if (first) {
    unit_write_line(kUnitUndex, kRuler);
    unit_write_line(kUnitUndex, kHead);
    unit_write_line(kUnitUndex, kRuler);
  }
  std::array<char, kLongTitleWidth> display{};
  const std::string title = blank_padded(command_title_(kw, c.ordinal, 160), 160);
  title_adjust_({title.data(), title.size()}, display, c.id, 160);
  load_title_table_line(kUnitUndex, std::string_view(display.data(), 60), c.id, 60);
  if (last) load_title_table_end(kUnitUndex);
}

BubbleConstants constants_of(int32_t i) {
  BubbleConstants c{};
  c.r0 = rword(i, kUxR0);
  c.tau = rword(i, kUxTau);
  c.t7 = rword(i, kUxShockEnd);
  c.rho_e = rword(i, kUxExplosiveDensity);
  c.pc = rword(i, kUxPc);
  c.gamma = rword(i, kUxGamma);
  c.kc = rword(i, kUxKc);
  c.cd = rword(i, kUxCd);
  c.ed = rword(i, kUxEd);
  c.u0 = rword(i, kUxU0);
  c.rho_w = rword(i, kUxWaterDensity);
  c.cw = rword(i, kUxSoundSpeed);
  c.g = rword(i, kUxGravity);
  c.ph = rword(i, kUxHydrostatic);
  // The axis indexes centre[axis - 1] in the step, so a value outside 1 to 3 is pulled in; 5
  // becomes 3.
  c.axis = std::clamp(iword(i, kUxAxis), 1, 3);
  return c;
}

// a_ddot and pg are not in the record and start at zero here; both branches of undex_bubble_step
// set them before the face loop reads them.
BubbleState state_of(int32_t i) {
  BubbleState s{};
  s.a = rword(i, kUxRadius);
  s.a_dot = rword(i, kUxWallVelocity);
  s.z = rword(i, kUxMigration);
  s.u = rword(i, kUxMigrationVelocity);
  s.psi0 = rword(i, kUxPsi0);
  s.psi1 = rword(i, kUxPsi1);
  s.q = rword(i, kUxQ);
  for (int d = 0; d < 3; ++d) s.centre[d] = rword(i, kUxCentre + d);
  s.counter = iword(i, kUxStepCounter);
  return s;
}

// Counterpart of state_of: a member kept from cycle to cycle has to appear in both.
void store_state(int32_t i, const BubbleState& s) {
  rword(i, kUxRadius) = s.a;
  rword(i, kUxWallVelocity) = s.a_dot;
  rword(i, kUxMigration) = s.z;
  rword(i, kUxMigrationVelocity) = s.u;
  rword(i, kUxPsi0) = s.psi0;
  rword(i, kUxPsi1) = s.psi1;
  rword(i, kUxQ) = s.q;
  for (int d = 0; d < 3; ++d) rword(i, kUxCentre + d) = s.centre[d];
  iword(i, kUxStepCounter) = s.counter;
}

}  // namespace

// Pass 1 returns the total number of list entries in length; pass 2 leaves length alone and writes
// that many entries, so the list must have the room by then. Both passes must find the same faces.
// Without commands length stays unchanged.
void init_undex_(int32_t pass, int32_t& length) {
  const int32_t commands = command_count(kw);
  if (commands < 1) return;
  bool history = false;
  if (pass == 1) {
    write_iinfo_("[ UNDEX ]", 0, 9, 0);
    write_blank_();
    history = open_load_history(kUnitUndex, kSlotUndex);
  }
  int32_t count = 0;
  for (int32_t i = 1; i <= commands; ++i) {
    error_code_(kw, i, 0, 0);
    const Card c = read_card(i);
    // Written as a negated comparison so that a NaN depth is rejected too.
    if (!(c.depth > 0.0)) error0_(kw, i, c.line(2), 7, kMsgInvalidWaterDepth, 1);
    const std::vector<int32_t> faces = loaded_faces(c);
    if (faces.empty()) error0_(kw, i, c.line(2), 2, kMsgNoExternalFaces, 1);
    // Ranges follow one another: with 3 and 2 faces the commands get 1-3 and 4-5. A face hit by
    // two commands is listed once for each.
    const int32_t first = count + 1;
    for (int32_t f : faces) {
      ++count;
      if (pass == 2) db_at(slot::ip_undex_list, count) = f;
    }
    if (pass == 2) store_command(c, first, count);
    if (history) write_title_line(c, i == 1, i == commands);
    if (pass == 1) echo(c, static_cast<int32_t>(faces.size()));
  }
  if (pass == 1) length = count;
}

void undex_() {
  const int32_t commands = keyword_command_count(kw);
  if (commands < 1) return;
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  float* load_column = load_pressure_column();
  float* face_pressure = db_view(slot::ip_face_pressure).data();
  double* eforce = db_view(slot::ip_node_eforce).data();
  const bool row = load_history_row_due();
  for (int32_t i = 1; i <= commands; ++i) {
    const BubbleConstants c = constants_of(i);
    BubbleState s = state_of(i);
    undex_bubble_step(c, s, t, dt);
    store_state(i, s);
    const double a_exp = rword(i, kUxA), b_exp = rword(i, kUxB);
    const bool cut_off = rword(i, kUxCutOff) != 0.0;
    const double size = rword(i, kUxSize);
    // The maximum starts far below real pressures, so negative ones count when the cut-off is off.
    double area = 0.0, force_sum = 0.0, resultant[3] = {0.0, 0.0, 0.0}, maximum = -1e20;
    for (int32_t k = iword(i, kUxFirstFace); k <= iword(i, kUxLastFace); ++k) {
      const int32_t f = db_at(slot::ip_undex_list, k);
      const int32_t ext = db_at(slot::ip_face_ext, f);
      // Checked again each cycle, as a listed face may no longer be an exterior one.
      if (ext == 0) continue;
      const double aj = db_at(slot::ip_face_area, f);
      double d[3], r2 = 0.0, nj[3];
      for (int e = 0; e < 3; ++e) {
        // Points from the face to the bubble, so the cosine is positive for a face whose normal
        // looks towards the charge.
        d[e] = s.centre[e] - db_at(slot::ip_face_center, 3LL * (f - 1) + e + 1);
        nj[e] = db_at(slot::ip_face_norm, 3LL * (f - 1) + e + 1);
        r2 += d[e] * d[e];
      }
      const double r = std::sqrt(r2);
      double p = undex_free_field_pressure(c, s, t, r, a_exp, b_exp);
      if (cut_off) p = std::max(p, 0.0);
      const double cosine = r > 0.0 ? (nj[0] * d[0] + nj[1] * d[1] + nj[2] * d[2]) / r : 0.0;
      const double w = undex_angle_factor(t - undex_arrival_time(c, r), size, c.cw);
      // With w = 1 a face square to the charge gets 2p and one turned away gets 0; with w = 0 the
      // direction drops out and each gets p.
      const double pj = p * (1.0 + w * cosine);
      maximum = std::max(maximum, pj);
      area += aj;
      force_sum += pj * aj;
      for (int e = 0; e < 3; ++e) resultant[e] += pj * aj * nj[e];
      // Added, not assigned, so that several charges on one face sum up.
      face_pressure[f - 1] = static_cast<float>(face_pressure[f - 1] + pj);
      add_face_pressure_forces(f, ext, pj, aj, eforce, load_column);
    }
    if (!row) continue;
    // The floor on the area gives an average of 0 instead of 0 / 0 when no face was loaded.
    const double average = force_sum / std::max(area, 1e-10);
    fwrite_unit(kUnitUndex, "(e13.6,i10,12e13.5)",
                {t, iword(i, kUxId), s.centre[0], s.centre[1], s.centre[2], resultant[0],
                 resultant[1], resultant[2], average, maximum, area, s.pg, s.a, s.z});
  }
}
