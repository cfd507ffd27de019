// Curve dampers (*CONNECTOR_DAMPER): a slave and a master part joined near
// the origin of a coordinate system by curve-driven axial, lateral and
// bending forces. The set-up finds an anchor on each part and stores the
// records; the per-cycle pass measures the master anchor against the slave
// anchor, applies the forces and the couple to the anchor nodes, books the
// energies and writes the rows of "damper.out".
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "connectors/connector_anchors.h"
#include "connectors/springs/damper_laws.h"
#include "connectors/springs/dampers.h"
#include "connectors_entry.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads/load_history.h"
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

// Keyword number under which this file reads the command's words and reports its errors.
constexpr int32_t kw = kKeywordConnectorDamper;
constexpr int kUnitDamperOut = 145;
constexpr int kWords = 100;
constexpr int kTitleWidth = 160;
constexpr int kTableTitleWidth = 60;

// Integer and real fields of the command.
constexpr int kIntId = 1, kIntSlave = 2, kIntMaster = 3, kIntCsys = 4, kIntCurveA = 6;
// Word positions are 1-based and apply separately to the integer and the real words, so integer
// word 1 is the id while real word 1 is the radius.
constexpr int kRealRadius = 1, kRealHalfLength = 2, kRealMass = 3, kRealReduction = 4,
              kRealStiffness = 5;

// Slots of the damper record (1-based); 25 and 26 hold the axial and the
// lateral force applied in the last cycle.
constexpr int kSlotId = 1, kSlotSlaveElement = 3, kSlotMasterElement = 6, kSlotCurves = 11;
// Vector entries take three consecutive words from the slot given, so the rest vector fills 12 to
// 14 and the previous deformations 15 to 17. The previous force takes two words, 25 and 26. Moving
// a slot means checking the width of its neighbours as well.
constexpr int kSlotSlaveCentre = 1, kSlotMasterCentre = 4, kSlotReduction = 7, kSlotStiffness = 8,
              kSlotMass = 10, kSlotRest = 12, kSlotPreviousDeformation = 15,
              kSlotPreviousValue = 18, kSlotPreviousFactor = 21, kSlotDissipated = 24,
              kSlotPreviousForce = 25, kSlotWork = 50, kSlotSlaveXi = 51, kSlotMasterXi = 54;

constexpr std::string_view kRuler =
    "#--------------------------------------------------------------|--------|";
constexpr std::string_view kHead =
    "#                            title                             |   id   |";

// One command as read from the keyword table, with ids still in the user's numbering. The
// translation to internal indices happens in init_damper_.
struct Command {
  int32_t k = 0, id = 0, slave = 0, master = 0, csys = 0;
  int32_t curve_id[4] = {0, 0, 0, 0};
  double radius = 0.0, half_length = 0.0, mass = 0.0, reduction = 0.0, stiffness = 0.0;
  int32_t title_line = 0;
  std::string title;
  // Card number to report in an error message. A title takes up one card, so data card 2 is
  // reported as 3 when the command has a title and as 2 when it has none.
  int32_t card(int32_t n) const { return n + title_line; }
};

Command read_command(int32_t k) {
  Command c;
  c.k = k;
  c.id = tables::int_word(kw, k, kIntId);
  c.slave = tables::int_word(kw, k, kIntSlave);
  c.master = tables::int_word(kw, k, kIntMaster);
  c.csys = tables::int_word(kw, k, kIntCsys);
  // The four curve ids sit in consecutive words starting at 6: axial force, lateral force, bending
  // moment and the axial velocity curve, in the order in which damper_1_ uses them.
  for (int j = 0; j < 4; ++j) c.curve_id[j] = tables::int_word(kw, k, kIntCurveA + j);
  c.radius = tables::real_word(kw, k, kRealRadius);
  c.half_length = tables::real_word(kw, k, kRealHalfLength);
  c.mass = tables::real_word(kw, k, kRealMass);
  c.reduction = tables::real_word(kw, k, kRealReduction);
  c.stiffness = tables::real_word(kw, k, kRealStiffness);
  c.title = command_title_(kw, k, kTitleWidth);
  // The text "-no title-" is the sign that no title was given, so this comparison decides whether
  // the card numbers in error messages are shifted.
  c.title_line = c.title == "-no title-" ? 0 : 1;
  return c;
}

// The coordinate system: origin and the three axes.
struct Frame {
  double o[3], e1[3], e2[3], e3[3];
};
Frame frame_of(int32_t system) {
  // System records are 100 words long and numbered from 1, so system 2 starts at word 101. The
  // first twelve words hold the origin and then the three axes.
  const double* d = &db_at(slot::ip_csys_rdat, int64_t{kWords} * (system - 1) + 1);
  Frame f;
  for (int a = 0; a < 3; ++a)
    f.o[a] = d[a], f.e1[a] = d[3 + a], f.e2[a] = d[6 + a], f.e3[a] = d[9 + a];
  return f;
}

// The anchor of one side: its nodes in storage order (node anchors in
// descending node order, an element anchor in the element's node order).
struct Anchor {
  std::vector<int32_t> nodes;
  // Filled by find_crossing_element when the anchor is an element. Node anchors leave it at its
  // default, and the set-up takes element number 0 to mean that there is no element.
  anchors::Crossing element;
};

// Picks the anchor of one part: the captured end nodes, all captured nodes, or failing both the
// element crossed by the e1 axis through the origin. The parameter field is the position on card 2
// that an error points to, 1 for the slave and 2 for the master.
Anchor find_anchor(const Command& c, const Frame& f, int32_t part_id, int32_t field,
                   std::vector<int32_t>& mask) {
  // The mask is scratch storage shared by all searches. Without this reset the nodes of the
  // previously searched part would be captured too.
  std::fill(mask.begin(), mask.end(), 0);
  mark_nodes_in_part_(part_id, mask);
  anchors::CaptureRule rule;
  rule.radius = c.radius;
  rule.half_length = c.half_length;
  const anchors::Captured captured =
      anchors::capture_nodes(mask, db_view(slot::ip_node_coord).data(),
                             db_view(slot::ip_node_norm).data(), f.o, f.e1, rule);
  Anchor a;
  switch (anchors::choose_anchor(captured, anchors::ChoiceRule{})) {
    case anchors::AnchorKind::kEndNodes:
      // Reverse iterators store the captured list back to front. Weights and forces are later
      // matched to nodes by position, so both set-up passes must produce the same order.
      a.nodes.assign(captured.end_nodes.rbegin(), captured.end_nodes.rend());
      return a;
    case anchors::AnchorKind::kAllNodes:
      a.nodes.assign(captured.all_nodes.rbegin(), captured.all_nodes.rend());
      return a;
    case anchors::AnchorKind::kElement:
      break;
  }
  // Reached when the choice fell on an element. The search runs along e1 within the half length
  // and gives the element, its class, an axis number and the local position of the crossing.
  a.element = anchors::find_crossing_element(part_u2i_(part_id, 0), f.o, f.e1, c.half_length,
                                             anchors::CrossingRule{});
  if (a.element.element == 0) error0_(kw, c.k, c.card(2), field, kMsgTooFewNodesNearOrigin, 1);
  std::array<int32_t, kMaxElementNodes> nodes{};
  const int32_t n = element_nodes_(a.element.element, a.element.cls, nodes);
  // The buffer has room for the largest element, but just the first n entries are valid, and n
  // becomes the anchor's node count.
  a.nodes.assign(nodes.begin(), nodes.begin() + n);
  return a;
}

// Weights of a side into its range of the weight array and its centre.
void side_weights(const Anchor& a, std::span<const int32_t> nodes, std::span<double> weights,
                  const double* a2, const double* a3, const double* origin, double* centre) {
  damper_define_sfun_(nodes, weights, db_view(slot::ip_node_coord).data(), a2, a3, origin, centre,
                      a.element.element, a.element.cls, a.element.centre.data());
}

// Direction of the anchor's axis, found from the element data or the node normals, with the
// reference vector passed along. The set-up passes e1 here, whereas the cycle pass uses the
// current slave-to-master vector.
void axis_of(const Anchor& a, std::span<const int32_t> nodes, const double* reference,
             double* axis) {
  damper_axial_direction_(a.element.element, a.element.cls, a.element.axis, a.element.centre.data(),
                          nodes, db_view(slot::ip_node_norm).data(), reference, axis);
}

void iline(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void rline(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}

// Echoes the command as the user wrote it, with user ids. It is called in pass 2, below the
// heading written there.
void write_info(const Command& c) {
  iline("  DAMPER ID", c.id);
  write_cinfo_(info_label("  TITLE"), c.title, kInfoLabelWidth,
               static_cast<int32_t>(c.title.size()));
  iline("  Slave part ID", c.slave);
  iline("  Master part ID", c.master);
  iline("  Coordinate system ID", c.csys);
  rline("  R", c.radius);
  rline("  h", c.half_length);
  write_blank_();
}

// Writes one line of the title table in "damper.out". The first damper also writes the table head
// and the last one closes the table, so calls must run in damper order.
void write_title_line(const Command& c, bool first, bool last) {
  if (first) {
    unit_write_line(kUnitDamperOut, kRuler);
    unit_write_line(kUnitDamperOut, kHead);
    unit_write_line(kUnitDamperOut, kRuler);
  }
  std::array<char, kLongTitleWidth> display{};
  const std::string title = blank_padded(c.title, kTitleWidth);
  title_adjust_({title.data(), title.size()}, display, c.id, kTitleWidth);
  load_title_table_line(kUnitDamperOut, std::string_view(display.data(), kTableTitleWidth), c.id,
                        kTableTitleWidth);
  if (last) load_title_table_end(kUnitDamperOut);
}

// Time step bound 0.5 * sqrt(m / k), where k is the largest of the given stiffness and the
// steepest slopes of the axial and lateral curves. With m = 4, stiffness 60 and a curve slope of
// 100, k is 100 and the bound 0.1. Without any stiffness the result is 1e20, which never wins the
// minimum taken in init_damper_.
double stable_step(const Command& c, const int32_t* curves) {
  double kdt = c.stiffness;
  if (curves[0] != 0) kdt = std::max(kdt, curve_max_slope_(curves[0]));
  if (curves[1] != 0) kdt = std::max(kdt, curve_max_slope_(curves[1]));
  return kdt > 0.0 ? 0.5 * std::sqrt(c.mass / kdt) : 1e20;
}

}  // namespace

void damper_define_sfun_(std::span<const int32_t> nodes, std::span<double> weights,
                         const double* coord, const double* a2, const double* a3,
                         const double* origin, double* centre, int32_t element, int32_t cls,
                         const double* xi) {
  anchors::weights(nodes, weights, coord, a2, a3, origin, centre, element, cls, xi);
}

void damper_axial_direction_(int32_t element, int32_t cls, int32_t k, const double* xi,
                             std::span<const int32_t> nodes, const double* normal,
                             const double* reference, double* axis) {
  anchors::axis(element, cls, k, xi, nodes, normal, reference, axis);
}

// ---- Set-up ---------------------------------------------------------------------------

void init_damper_(int32_t& slaves, int32_t& masters, int32_t pass) {
  // The set-up runs twice over the same commands. Pass 1 finds the anchors, fills the pointer
  // arrays and writes the title table; pass 2 repeats the search and fills the lists, weights and
  // records. The node totals come back in slaves and masters in either pass.
  const int32_t dampers = ig(kDamperCount);
  // Cleared before the early return, so a model without dampers reports zero anchor nodes.
  slaves = masters = 0;
  if (dampers <= 0) return;
  const int32_t n = ig(kNodeCount);
  std::vector<int32_t> mask(static_cast<size_t>(std::max(n, 0)), 0);
  // The pass is tested first, so pass 2 neither opens the file again nor repeats the title table.
  const bool table = pass == 1 && open_load_history(kUnitDamperOut, kSlotDamper);
  if (pass == 2) {
    write_iinfo_("[ DAMPERS ]", 0, 11, 0);
    write_blank_();
  }
  // The pointers are 1-based running sums: damper i owns entries ptr[i] to ptr[i+1] - 1. Slave
  // anchors of 3 and 5 nodes give 1, 4, 9, so both arrays need one word more than there are
  // dampers.
  db_at(slot::ip_damper_ptr_snode, 1) = 1;
  db_at(slot::ip_damper_ptr_mnode, 1) = 1;
  struct Placed {
    Anchor slave, master;
  };
  for (int32_t i = 1; i <= dampers; ++i) {
    error_code_(kw, i, 0, 0);
    const Command c = read_command(i);
    int32_t curves[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; ++j) {
      // Curve id 0 means that no curve was given. Its index stays 0, and curve_value later turns
      // that into zero force.
      if (c.curve_id[j] == 0) continue;
      curves[j] = curve_u2i_(c.curve_id[j], 0);
      if (curves[j] == 0)
        error1_(kw, i, c.card(3), j + 1, kMsgInvalidCurveFunctionId, 1, c.curve_id[j], 0, 0);
    }
    const int32_t system = csys_u2i_(c.csys, 0);
    if (system == 0) error1_(kw, i, c.card(2), 3, kMsgInvalidCoordinateSystemId, 1, c.csys, 0, 0);
    if (part_u2i_(c.slave, 0) == 0)
      error1_(kw, i, c.card(2), 1, kMsgInvalidPartId, 1, c.slave, 0, 0);
    // The damper mass moves the anchors: without it the step bound is 0.
    if (!(c.mass > 0.0)) error0_(kw, i, c.card(2), 6, kMsgMassNotPositive, 1);
    // The unloading reduction scales the force by 1 - c: only 0..1 unloads.
    if (!(c.reduction >= 0.0 && c.reduction <= 1.0))
      error0_(kw, i, c.card(2), 7, kMsgInvalidValue, 1);
    const Frame f = frame_of(system);
    Placed p;
    p.slave = find_anchor(c, f, c.slave, 1, mask);
    if (part_u2i_(c.master, 0) == 0)
      error1_(kw, i, c.card(2), 2, kMsgInvalidPartId, 1, c.master, 0, 0);
    p.master = find_anchor(c, f, c.master, 2, mask);
    const int32_t s0 = db_at(slot::ip_damper_ptr_snode, i);
    const int32_t m0 = db_at(slot::ip_damper_ptr_mnode, i);
    const int32_t ns = static_cast<int32_t>(p.slave.nodes.size());
    const int32_t nm = static_cast<int32_t>(p.master.nodes.size());
    // The start of the next damper is written in pass 1 as well, because the following round of
    // the loop reads it as its own start.
    db_at(slot::ip_damper_ptr_snode, i + 1) = s0 + ns;
    db_at(slot::ip_damper_ptr_mnode, i + 1) = m0 + nm;
    slaves += ns;
    masters += nm;
    if (table) write_title_line(c, i == 1, i == dampers);
    // Pass 1 stops here, before anything is written to the node lists, weights or records. Those
    // arrays must have room for the counted totals by the time pass 2 runs.
    if (pass == 1) continue;

    // Pass 2: the anchor lists, the weights and the initial geometry.
    for (int32_t j = 0; j < ns; ++j) db_at(slot::ip_damper_snode, s0 + j) = p.slave.nodes[j];
    for (int32_t j = 0; j < nm; ++j) db_at(slot::ip_damper_mnode, m0 + j) = p.master.nodes[j];
    // The spans point straight into the tables, so the weight routines below write their results
    // in place.
    const std::span<const int32_t> snodes(&db_at(slot::ip_damper_snode, s0), ns);
    const std::span<const int32_t> mnodes(&db_at(slot::ip_damper_mnode, m0), nm);
    const std::span<double> sw(&db_at(slot::ip_damper_sfun, s0), ns);
    const std::span<double> mw(&db_at(slot::ip_damper_mfun, m0), nm);
    double xs[3], xm[3], axis[3], a2[3], a3[3], length = 0.0;
    // The first round takes the weights in the user's e2 and e3, before the master anchor's real
    // axis is known.
    side_weights(p.slave, snodes, sw, f.e2, f.e3, f.o, xs);
    side_weights(p.master, mnodes, mw, f.e2, f.e3, f.o, xm);
    axis_of(p.master, mnodes, f.e1, axis);
    // Rebuilds the transverse axes square to the master anchor's axis, which may be tilted against
    // e1. When the axis equals e1 the two cross products give e3 and e2 back.
    cross_(axis, f.e2, a3);
    normalize_(a3, length);
    cross_(a3, axis, a2);
    normalize_(a2, length);
    // The second round writes to the same weights and centres, so the stored values belong to the
    // corrected axes.
    side_weights(p.slave, snodes, sw, a2, a3, f.o, xs);
    side_weights(p.master, mnodes, mw, a2, a3, f.o, xm);

    int32_t* id = &db_at(slot::ip_damper_idata, int64_t{kWords} * (i - 1) + 1);
    double* rd = &db_at(slot::ip_damper_rdata, int64_t{kWords} * (i - 1) + 1);
    // Clearing the whole record gives the damper a start without deformation, force, dissipated
    // energy or work. The words set below are the ones that differ from zero.
    std::fill(id, id + kWords, 0);
    std::fill(rd, rd + kWords, 0.0);
    id[kSlotId - 1] = c.id;
    const Anchor* sides[2] = {&p.slave, &p.master};
    const int element_slot[2] = {kSlotSlaveElement, kSlotMasterElement};
    const int xi_slot[2] = {kSlotSlaveXi, kSlotMasterXi};
    for (int s = 0; s < 2; ++s) {
      const anchors::Crossing& e = sides[s]->element;
      // Element number, class and axis go into three consecutive words, 3 to 5 for the slave and 6
      // to 8 for the master. anchor_axis reads them back in the same order.
      id[element_slot[s] - 1] = e.element;
      id[element_slot[s]] = e.cls;
      id[element_slot[s] + 1] = e.axis;
      if (e.element != 0)
        for (int a = 0; a < 3; ++a) rd[xi_slot[s] - 1 + a] = e.centre[a];
    }
    for (int j = 0; j < 4; ++j) id[kSlotCurves - 1 + j] = curves[j];
    for (int a = 0; a < 3; ++a) {
      rd[kSlotSlaveCentre - 1 + a] = xs[a];
      rd[kSlotMasterCentre - 1 + a] = xm[a];
      // The rest vector runs from slave to master, the same direction as r in damper_1_. Reversing
      // one of them alone would show up as a deformation at rest.
      rd[kSlotRest - 1 + a] = xm[a] - xs[a];
      rd[kSlotPreviousFactor - 1 + a] = 1.0;
    }
    rd[kSlotReduction - 1] = c.reduction;
    rd[kSlotStiffness - 1] = c.stiffness;
    rd[kSlotMass - 1] = c.mass;
    // A running minimum over the dampers and the value already held, so that word must contain a
    // valid upper bound before pass 2.
    rg(kDamperTimeStep) = std::min(rg(kDamperTimeStep), stable_step(c, curves));
    write_info(c);
  }
  if (pass == 1) return;
  // Half the damper mass to each anchor, by the weights.
  for (int32_t i = 1; i <= dampers; ++i) {
    // The share is added to the node masses, so this loop must run once per model; the return
    // above keeps it out of pass 1. A damper mass of 2 with slave weights 0.25 and 0.75 adds 0.25
    // and 0.75 to the two slave nodes.
    const double half = 0.5 * db_at(slot::ip_damper_rdata, int64_t{kWords} * (i - 1) + kSlotMass);
    for (int32_t j = db_at(slot::ip_damper_ptr_snode, i);
         j < db_at(slot::ip_damper_ptr_snode, i + 1); ++j)
      db_at(slot::ip_node_mass, db_at(slot::ip_damper_snode, j)) +=
          half * db_at(slot::ip_damper_sfun, j);
    for (int32_t j = db_at(slot::ip_damper_ptr_mnode, i);
         j < db_at(slot::ip_damper_ptr_mnode, i + 1); ++j)
      db_at(slot::ip_node_mass, db_at(slot::ip_damper_mnode, j)) +=
          half * db_at(slot::ip_damper_mfun, j);
  }
}

// ---- The damper pass ------------------------------------------------------------------

namespace {

// The arrays of the pass, read once per call.
struct DamperArrays {
  // Raw pointers into the tables, collected by damper_ for a single call. They are not to be kept,
  // since a table that is resized may move.
  const int32_t* idata;
  double* rdata;
  const int32_t *ptr_s, *ptr_m, *snode, *mnode;
  const double *sfun, *mfun;
  // Three words per anchor node. The damper pass fills them, and damper_energy_update_1_ reads
  // them later to work out the power.
  double *sforce, *mforce;
  const double* coord;
  double* jforce;
  const double* normal;
};

double curve_value(int32_t index, double x) {
  if (index == 0) return 0.0;
  double value = 0.0;
  load_curve_(index, x, value);
  return value;
}

// Current axis of one anchor, taken from the stored record. For a node anchor the element number
// is 0 and the local position was left at zero by the set-up.
void anchor_axis(const int32_t* id, const double* rd, int element_slot, int xi_slot,
                 const int32_t* nodes, int32_t count, const double* normal, const double* r,
                 double* axis) {
  // Slots are 1-based, so slot 51 is index 50. The axis routine gets four coordinates, of which
  // the record holds three; the fourth is set to 0.
  const double xi[4] = {rd[xi_slot - 1], rd[xi_slot], rd[xi_slot + 1], 0.0};
  damper_axial_direction_(id[element_slot - 1], id[element_slot], id[element_slot + 1], xi,
                          std::span<const int32_t>(nodes, static_cast<size_t>(count)), normal, r,
                          axis);
}

// Forces of one side's nodes: the share of F and of the couple, with the
// sign the side receives; stored per node and added to the joint forces.
void side_forces(const int32_t* nodes, const double* w, int32_t count, const double* coord,
                 const double* x0, const double* mhat, const double* e, const double* F, double M,
                 double sign, double* stored, double* jforce) {
  // The couple data depend on the whole node set, so they are worked out once before the loop.
  // Each node then takes its part according to its weight and the side of the axis it lies on.
  const damper_law::Couple couple = damper_law::couple(nodes, w, count, coord, x0, mhat, e);
  for (int32_t j = 0; j < count; ++j) {
    double lever = 0.0;
    const bool positive = damper_law::couple_side(coord + 3 * (nodes[j] - 1), x0, mhat, e, lever);
    double f[3];
    damper_law::node_share(w[j], positive, F, e, M, couple, f);
    double* out = jforce + 3 * (nodes[j] - 1);
    for (int a = 0; a < 3; ++a) {
      // The stored force is overwritten and holds this damper's share alone, while the joint force
      // is added to because other dampers and loads may act on the same node.
      stored[3 * j + a] = sign * f[a];
      out[a] += sign * f[a];
    }
  }
}

// One cycle for all dampers: centres and axes give the deformations, their change gives the rates,
// and curves and factors give the forces, which are then spread over the nodes. The history words
// are overwritten late because the rates and the energy need the values of the last cycle.
void damper_1_(const DamperArrays& d) {
  const int32_t dampers = ig(kDamperCount);
  const double dt = rg(kTimeStep), t = rg(kCurrentTime);
  // Rows are due when the output accumulator has reached its interval, and they are skipped if the
  // file is not open.
  const bool rows = rg(kAsciiAccumulator) >= rg(kAsciiInterval) && unit_is_open(kUnitDamperOut);
  double elastic_total = 0.0, dissipated_total = 0.0;
  for (int32_t i = 1; i <= dampers; ++i) {
    const int32_t* id = d.idata + int64_t{kWords} * (i - 1);
    double* rd = d.rdata + int64_t{kWords} * (i - 1);
    const auto [sn, sw, sf, ns] = anchors::side(d.ptr_s, d.snode, d.sfun, d.sforce, i);
    const auto [mn, mw, mf, nm] = anchors::side(d.ptr_m, d.mnode, d.mfun, d.mforce, i);
    std::fill(sf, sf + 3 * ns, 0.0);
    std::fill(mf, mf + 3 * nm, 0.0);

    double xs[3], xm[3], r[3], es[3], em[3];
    anchors::weighted_centre(sn, sw, ns, d.coord, xs);
    anchors::weighted_centre(mn, mw, nm, d.coord, xm);
    // From the slave centre to the master centre, the direction in which the rest vector was
    // stored.
    for (int a = 0; a < 3; ++a) r[a] = xm[a] - xs[a];
    anchor_axis(id, rd, kSlotSlaveElement, kSlotSlaveXi, sn, ns, d.normal, r, es);
    anchor_axis(id, rd, kSlotMasterElement, kSlotMasterXi, mn, nm, d.normal, r, em);

    const damper_law::Kinematics kin = damper_law::kinematics(r, rd + kSlotRest - 1, es, em);
    double* previous = rd + kSlotPreviousDeformation - 1;
    double* value = rd + kSlotPreviousValue - 1;
    double* factor = rd + kSlotPreviousFactor - 1;
    // Rates come from the difference to the deformation stored in the last cycle, so that must not
    // be overwritten before this point.
    const double va = damper_law::rate(kin.axial, previous[0], dt);
    const double vl = damper_law::rate(kin.lateral, previous[1], dt);
    // The angle is in degrees, which is also what the moment curve is read with. The rate is
    // converted because moment times angular rate is a power only in radians: about 57.3 degrees
    // per unit of time becomes 1.
    const double omega =
        damper_law::rate(kin.angle, previous[2], dt) / damper_law::kDegreesPerRadian;

    const double c = rd[kSlotReduction - 1], k = rd[kSlotStiffness - 1];
    const int32_t* curves = id + kSlotCurves - 1;
    const int32_t rule = damper_law::axial_rule(va, kin.axial);
    // The fourth curve counts only when the axial rule asks for it. It is read with the absolute
    // axial rate, and otherwise a neutral 1.0 is passed on.
    const bool velocity_curve = curves[3] != 0 && rule == damper_law::kAxialVelocity;
    const double dv = velocity_curve ? curve_value(curves[3], std::fabs(va)) : 1.0;
    double fa = damper_law::axial_factor(rule, c, velocity_curve, dv);
    double fl = damper_law::unloading_factor(vl, c);
    const double fr = damper_law::unloading_factor(omega, c);
    // Each curve is read at the current deformation. These are raw values; the factors are applied
    // afterwards.
    const double Fa = curve_value(curves[0], kin.axial);
    const double Fl = curve_value(curves[1], kin.lateral);
    const double Mc = curve_value(curves[2], kin.angle);
    // The bound starts from the force applied in the last cycle, which
    // differs from its factor times its curve value where that value was 0.
    double* applied = rd + kSlotPreviousForce - 1;
    const damper_law::Limited axial = damper_law::rate_limited_from(fa, Fa, applied[0], k, va, dt);
    const damper_law::Limited lateral =
        damper_law::rate_limited_from(fl, Fl, applied[1], k, vl, dt);
    // The limited forces are kept as the starting point for the next cycle's bound.
    applied[0] = axial.force, applied[1] = lateral.force;
    // The factors are replaced by those that came out of the limit, so that the dissipated energy
    // and the stored history match the forces really applied. The moment factor fr is not limited.
    fa = axial.factor;
    fl = lateral.factor;
    double& Ed = rd[kSlotDissipated - 1];
    // Ed refers to the record word, so the sum carries over from cycle to cycle. The call needs
    // both the old and the new curve values, which is why value is updated after it.
    Ed += damper_law::dissipated({fa, va, value[0], Fa}, {fl, vl, value[1], Fl},
                                 {fr, omega, value[2], Mc}, dt);
    value[0] = Fa, value[1] = Fl, value[2] = Mc;
    factor[0] = fa, factor[1] = fl, factor[2] = fr;

    double F[3], Mv[3], M = 0.0;
    // F is the force on the master side. The axial part acts along the master anchor's axis and
    // the lateral part against the lateral direction.
    for (int a = 0; a < 3; ++a) F[a] = em[a] * axial.force - kin.lateral_dir[a] * lateral.force;
    // The couple joins the moment of F over the distance r with the bending moment. With F = (10,
    // 0, 0) and r = (0, 2, 0) the product is (0, 0, 20); a reduced bending moment of 5 about z
    // leaves 15.
    cross_(F, r, Mv);
    for (int a = 0; a < 3; ++a) Mv[a] -= fr * Mc * kin.bend_axis[a];
    double mhat[3] = {Mv[0], Mv[1], Mv[2]};
    // Splits the couple into its unit direction mhat and its size M, the form side_forces expects.
    // M is also printed in the output row.
    normalize_(mhat, M);
    // The slave nodes receive the force and couple with the opposite sign to the master nodes, and
    // each side uses its own centre and axis.
    side_forces(sn, sw, ns, d.coord, xs, mhat, es, F, M, -1.0, sf, d.jforce);
    side_forces(mn, mw, nm, d.coord, xm, mhat, em, F, M, 1.0, mf, d.jforce);

    // Elastic energy is what remains of the work after dissipation. The work word is advanced by
    // damper_energy_update_, so it holds the work booked up to the last call of that routine.
    const double Ee = rd[kSlotWork - 1] - Ed;
    elastic_total += Ee;
    dissipated_total += Ed;
    for (int a = 0; a < 3; ++a) {
      rd[kSlotSlaveCentre - 1 + a] = xs[a];
      rd[kSlotMasterCentre - 1 + a] = xm[a];
    }
    // From here on these deformations are the previous ones, for the rates of the next cycle.
    previous[0] = kin.axial, previous[1] = kin.lateral, previous[2] = kin.angle;
    if (rows)
      fwrite_unit(
          kUnitDamperOut, "(e13.6,i10,7e13.5)",
          {t, id[kSlotId - 1], axial.force, lateral.force, M, kin.axial, kin.lateral, Ee, Ed});
  }
  // The sums restart at zero in each pass and replace the old totals, since the records already
  // hold accumulated energies.
  rg(kDamperEnergyFirst) = elastic_total;
  rg(kDamperEnergyFirst + 1) = dissipated_total;
}

// Velocity of a node as the connectors see it: the weighted velocities of
// its constraint entries (its own velocity without constraint lists).
void constrained_velocity(int32_t node, const double* velo, const int32_t* icon1,
                          const int32_t* icon2, const double* rcon2, double* v) {
  // A null list means the model has no constraint lists, so the node's own velocity is used.
  if (icon1 == nullptr) {
    for (int a = 0; a < 3; ++a) v[a] = velo[3 * (node - 1) + a];
    return;
  }
  v[0] = v[1] = v[2] = 0.0;
  // The entries of a node run from icon1[node-1] to icon1[node] - 1, counted from 1. Two entries
  // with weights 0.5 and velocities 2 and 4 give 3; a node with an empty range gets zero velocity.
  for (int32_t e = icon1[node - 1]; e < icon1[node]; ++e) {
    const double* vn = velo + 3 * (icon2[e - 1] - 1);
    for (int a = 0; a < 3; ++a) v[a] += rcon2[e - 1] * vn[a];
  }
}

// Power of one side's stored forces on its moving nodes. It needs the forces left by damper_1_ and
// the velocities at the time of the call.
double side_power(const int32_t* nodes, int32_t count, const double* stored, const double* velo,
                  const int32_t* icon1, const int32_t* icon2, const double* rcon2) {
  double p = 0.0;
  for (int32_t j = 0; j < count; ++j) {
    double v[3];
    constrained_velocity(nodes[j], velo, icon1, icon2, rcon2, v);
    p += dot_(stored + 3 * j, v);
  }
  return p;
}

void damper_energy_update_1_() {
  const int32_t dampers = ig(kDamperCount);
  // Each call books half a time step's worth of work, using the velocities held at that moment.
  const double half_dt = 0.5 * rg(kTimeStep);
  const int32_t* ptr_s = db_view(slot::ip_damper_ptr_snode).data();
  const int32_t* ptr_m = db_view(slot::ip_damper_ptr_mnode).data();
  const int32_t* snode = db_view(slot::ip_damper_snode).data();
  const int32_t* mnode = db_view(slot::ip_damper_mnode).data();
  const double* sforce = db_view(slot::ip_damper_sforce).data();
  const double* mforce = db_view(slot::ip_damper_mforce).data();
  const double* velo = db_view(slot::ip_node_velo).data();
  // The pointer list needs one entry more than there are nodes, so a capacity above the node count
  // shows that the lists exist.
  const bool lists = db_capacity(kPoolI, slot::ip_icon1) > ig(kNodeCount);
  const int32_t* icon1 = lists ? db_view(slot::ip_icon1).data() : nullptr;
  const int32_t* icon2 = lists ? db_view(slot::ip_icon2).data() : nullptr;
  const double* rcon2 = lists ? db_view(slot::ip_rcon2).data() : nullptr;
  double* rdata = db_view(slot::ip_damper_rdata).data();
  for (int32_t i = 1; i <= dampers; ++i) {
    const int32_t s0 = ptr_s[i - 1], m0 = ptr_m[i - 1];
    // Pointers are 1-based, hence the s0 - 1. Forces have three words per node, so the force
    // offset is three times the node offset.
    const double power = side_power(snode + (s0 - 1), ptr_s[i] - s0, sforce + 3 * int64_t{s0 - 1},
                                    velo, icon1, icon2, rcon2) +
                         side_power(mnode + (m0 - 1), ptr_m[i] - m0, mforce + 3 * int64_t{m0 - 1},
                                    velo, icon1, icon2, rcon2);
    // The forces act on the nodes, so the work put into the damper has the opposite sign. With a
    // time step of 0.002 and a power of -300 the work grows by 0.3.
    rdata[int64_t{kWords} * (i - 1) + kSlotWork - 1] -= half_dt * power;
  }
}

}  // namespace

void damper_() {
  if (ig(kDamperCount) <= 0) return;
  DamperArrays d{};
  d.idata = db_view(slot::ip_damper_idata).data();
  d.rdata = db_view(slot::ip_damper_rdata).data();
  d.ptr_s = db_view(slot::ip_damper_ptr_snode).data();
  d.ptr_m = db_view(slot::ip_damper_ptr_mnode).data();
  d.snode = db_view(slot::ip_damper_snode).data();
  d.mnode = db_view(slot::ip_damper_mnode).data();
  d.sfun = db_view(slot::ip_damper_sfun).data();
  d.mfun = db_view(slot::ip_damper_mfun).data();
  d.sforce = db_view(slot::ip_damper_sforce).data();
  d.mforce = db_view(slot::ip_damper_mforce).data();
  d.coord = db_view(slot::ip_node_coord).data();
  // Room for three words per node is requested before the pointer is taken, because side_forces
  // writes at 3 * (node - 1) for any anchor node.
  db_require_(kPoolR, slot::ip_node_jforce, 3LL * ig(kNodeCount));
  d.jforce = db_view(slot::ip_node_jforce).data();
  d.normal = db_view(slot::ip_node_norm).data();
  damper_1_(d);
}

void damper_energy_update_() {
  // Without dampers the tables are not touched, as they may never have been set up.
  if (ig(kDamperCount) <= 0) return;
  damper_energy_update_1_();
}
