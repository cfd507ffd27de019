// Self-piercing rivets (*CONNECTOR_SPR): a slave and a master part joined at
// the origin of a coordinate system. The set-up takes on each part the nodes
// in a cylinder about the rivet axis, or the solid element the axis crosses,
// with weights that place the side's point on the axis; every cycle the
// force stage turns the motion of the master point against the slave point
// into a softening, damage-driven force pair and a couple, spreads them over
// the side nodes and writes the rows of "spr.out"; the energy stage books
// the work of the stored forces.
#include "connectors/joints/spr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "connectors/connector_anchors.h"
#include "connectors/joints/spr_laws.h"
#include "connectors_entry.h"
#include "database.h"
#include "element_classes.h"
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
#include "units.h"

namespace {

constexpr int32_t kw = kKeywordConnectorSpr;
// Word counts of one rivet in the integer and real record arrays. Set-up, force stage and energy
// stage all step by them, so rivet i starts at 50 (i - 1) and 60 (i - 1), counted from 0.
constexpr int kIntWords = 50, kRealWords = 60;
constexpr int kTitleWidth = 80;

// One rivet command as read. The law parameters keep the order of the input words 4 to 12, the
// same order in which they are later stored and read back.
struct Command {
  int32_t k = 0, id = 0, slave = 0, master = 0, csys = 0;
  double R = 0.0, h = 0.0, mass = 0.0;
  spr_law::Parameters law{};
  int32_t title_line = 0;
  std::string title;
  // Card number for error messages, moved down by one when the command carries a title line: card
  // 2 is reported as 3 with a title and as 2 without.
  int32_t card(int32_t n) const { return n + title_line; }
};

Command read_command(int32_t k) {
  Command c;
  c.k = k;
  c.id = tables::int_word(kw, k, 1);
  c.slave = tables::int_word(kw, k, 2);
  c.master = tables::int_word(kw, k, 3);
  c.csys = tables::int_word(kw, k, 4);
  auto r = [&](int w) { return tables::real_word(kw, k, w); };
  c.R = r(1), c.h = r(2), c.mass = r(3);
  c.law = {r(4), r(5), r(6), r(7), r(8), r(9), r(10), r(11), r(12)};
  c.title = command_title_(kw, k, kTitleWidth);
  // The placeholder text stands for an absent title, so it must match what command_title_ returns
  // or the reported card numbers shift by one.
  c.title_line = c.title == "-no title-" ? 0 : 1;
  return c;
}

// Values that would divide the law by zero are refused by their field:
// lengths and mixed-mode factors must be positive, the peak damages lie
// strictly between 0 and 1.
void check_values(const Command& c) {
  // Each row pairs a value with the card and field to report; the flag selects the open interval
  // (0, 1) instead of plain positivity.
  const struct {
    double value;
    int32_t card, field;
    bool fraction;
  } fields[] = {{c.R, 2, 1, false},      {c.h, 2, 2, false},      {c.law.dn, 2, 6, false},
                {c.law.dt, 2, 7, false}, {c.law.xin, 2, 8, true}, {c.law.xit, 3, 1, true},
                {c.law.a1, 3, 2, false}, {c.law.a2, 3, 3, false}, {c.law.a3, 3, 4, false}};
  // A negative peak force would push the sides apart as they separate: the
  // rivet would feed energy in. A peak of 0 leaves that mode without force.
  if (!(c.law.Fn >= 0.0)) error0_(kw, c.k, c.card(2), 4, kMsgInvalidValue, 1);
  if (!(c.law.Ft >= 0.0)) error0_(kw, c.k, c.card(2), 5, kMsgInvalidValue, 1);
  // The tests are written as negated comparisons so that a NaN, for which every comparison is
  // false, is refused as well. A damage of exactly 0 or 1 is refused too.
  for (const auto& f : fields) {
    if (f.fraction && !(f.value > 0.0 && f.value < 1.0))
      error0_(kw, c.k, c.card(f.card), f.field, kMsgInvalidValue, 1);
    if (!f.fraction && !(f.value > 0.0))
      error0_(kw, c.k, c.card(f.card), f.field, kMsgValueNotPositive, 1);
  }
}

// Origin and three axes of a coordinate system; a, the first axis, serves as the rivet axis.
struct Frame {
  double o[3], a[3], ey[3], ez[3];
};
Frame frame_of(int32_t system) {
  // The argument is the internal system number from csys_u2i_, not the user id. Records are 100
  // words apart and the database counts from 1, so system 2 starts at word 101; twelve words are
  // read: origin, a, ey, ez.
  const double* d = &db_at(slot::ip_csys_rdat, 100LL * (system - 1) + 1);
  Frame f;
  for (int i = 0; i < 3; ++i)
    f.o[i] = d[i], f.a[i] = d[3 + i], f.ey[i] = d[6 + i], f.ez[i] = d[9 + i];
  return f;
}

// One side: the nodes of the cloud in descending node order, or the nodes of
// the crossed element in its node order.
struct Side {
  // The weights and the stored forces of the side use this same order, entry by entry.
  std::vector<int32_t> nodes;
  anchors::Crossing element;
};

// Picks the nodes of one side, first trying the cloud in the cylinder and then falling back to a
// crossed element. The mask is scratch space shared by both sides and all rivets, so it is cleared
// before the part is marked; otherwise nodes of the previous part would be captured too.
Side select_side(const Command& c, const Frame& f, int32_t part_id, std::vector<int32_t>& mask) {
  std::fill(mask.begin(), mask.end(), 0);
  mark_nodes_in_part_(part_id, mask);
  anchors::CaptureRule capture;
  capture.radius = c.R;
  capture.half_length = c.h;
  capture.skip_facing_away = false;
  const anchors::Captured captured =
      anchors::capture_nodes(mask, db_view(slot::ip_node_coord).data(),
                             db_view(slot::ip_node_norm).data(), f.o, f.a, capture);
  anchors::ChoiceRule choice;
  choice.min_end_nodes = INT32_MAX;  // no end nodes: every node in reach counts
  choice.min_nodes = 4;
  Side s;
  if (anchors::choose_anchor(captured, choice) == anchors::AnchorKind::kAllNodes) {
    // The captured list is copied back to front. The element record keeps its defaults here, as
    // the side rests on nodes alone.
    s.nodes.assign(captured.all_nodes.rbegin(), captured.all_nodes.rend());
    return s;
  }
  std::fill(mask.begin(), mask.end(), 0);
  // The search takes the internal part number, while mark_nodes_in_part_ above takes the user id.
  // An element number of 0 in the result means that nothing was crossed.
  s.element = anchors::find_crossing_element(part_u2i_(part_id, 0), f.o, f.a, c.h,
                                             anchors::CrossingRule{1.01});
  if (s.element.element == 0) error0_(kw, c.k, c.card(1), 4, kMsgTooFewNodesNearOrigin, 1);
  std::array<int32_t, kMaxElementNodes> nodes{};
  const int32_t n = element_nodes_(s.element.element, s.element.cls, nodes);
  // The buffer has room for the largest element; just the n nodes reported for this class are
  // kept, so its zero padding never becomes a node number.
  s.nodes.assign(nodes.begin(), nodes.begin() + n);
  return s;
}

void iline(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void rline(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}

void write_info(const Command& c) {
  iline("  CONNECTOR ID", c.id);
  write_cinfo_(info_label("  TITLE"), c.title, kInfoLabelWidth,
               static_cast<int32_t>(c.title.size()));
  iline("  Slave part ID", c.slave);
  iline("  Master part ID", c.master);
  iline("  Coordinate system ID", c.csys);
  // The mass is printed as half the input value, the same half that set-up stores in the record.
  const std::pair<const char*, double> values[] = {
      {"  R", c.R},         {"  h", c.h},       {"  mass", 0.5 * c.mass}, {"  Fn", c.law.Fn},
      {"  Ft", c.law.Ft},   {"  dn", c.law.dn}, {"  dt", c.law.dt},       {"  xin", c.law.xin},
      {"  xit", c.law.xit}, {"  a1", c.law.a1}, {"  a2", c.law.a2},       {"  a3", c.law.a3}};
  for (const auto& [label, value] : values) rline(label, value);
  write_blank_();
}

}  // namespace

void spr_define_sfun_(std::span<const int32_t> nodes, std::span<double> weights,
                      const double* coord, const double* b1, const double* b2, const double* origin,
                      double* point, int32_t element, int32_t cls, const double* xi) {
  anchors::weights(nodes, weights, coord, b1, b2, origin, point, element, cls, xi);
}

void spr_axial_direction_(int32_t element, int32_t cls, int32_t k, const double* xi,
                          std::span<const int32_t> nodes, const double* normal,
                          const double* reference, double* direction) {
  anchors::axis(element, cls, k, xi, nodes, normal, reference, direction);
}

// ---- Set-up ---------------------------------------------------------------------------

void init_spr_(int32_t& slaves, int32_t& masters, int32_t pass) {
  // Runs in two passes. Pass 1 selects the sides, writes the pointers and returns the total node
  // counts; pass 2 repeats the selection and also fills the node, weight and record arrays. Both
  // passes must select the same nodes, or the second would write past the counts of the first.
  const int32_t rivets = ig(kSprCount);
  slaves = masters = 0;
  if (rivets <= 0) return;
  // One mark per node. The clamp at 0 keeps a negative count from turning into a huge unsigned
  // size.
  std::vector<int32_t> mask(static_cast<size_t>(std::max(ig(kNodeCount), 0)), 0);
  if (pass == 2) {
    write_iinfo_("[ SPR CONNECTORS ]", 0, 18, 0);
    write_blank_();
  }
  // The pointers count from 1 and hold one entry more than there are rivets: the nodes of rivet i
  // run from ptr[i] to ptr[i + 1] - 1. With 5 slave nodes on rivet 1 and 8 on rivet 2 the slave
  // pointers are 1, 6, 14 and the total is 13.
  db_at(slot::ip_spr_ptr_snode, 1) = 1;
  db_at(slot::ip_spr_ptr_mnode, 1) = 1;
  for (int32_t i = 1; i <= rivets; ++i) {
    error_code_(kw, i, 0, 0);
    const Command c = read_command(i);
    const int32_t system = csys_u2i_(c.csys, 0);
    if (system == 0) error1_(kw, i, c.card(1), 4, kMsgInvalidCoordinateSystemId, 1, c.csys, 0, 0);
    check_values(c);
    const Frame f = frame_of(system);
    if (part_u2i_(c.slave, 0) == 0)
      error1_(kw, i, c.card(1), 2, kMsgInvalidPartId, 1, c.slave, 0, 0);
    const Side slave = select_side(c, f, c.slave, mask);
    if (part_u2i_(c.master, 0) == 0)
      error1_(kw, i, c.card(1), 3, kMsgInvalidPartId, 1, c.master, 0, 0);
    const Side master = select_side(c, f, c.master, mask);
    const int32_t s0 = db_at(slot::ip_spr_ptr_snode, i);
    const int32_t m0 = db_at(slot::ip_spr_ptr_mnode, i);
    const int32_t ns = static_cast<int32_t>(slave.nodes.size());
    const int32_t nm = static_cast<int32_t>(master.nodes.size());
    db_at(slot::ip_spr_ptr_snode, i + 1) = s0 + ns;
    db_at(slot::ip_spr_ptr_mnode, i + 1) = m0 + nm;
    slaves += ns;
    masters += nm;
    // Pass 1 ends here for this rivet; the node lists, weights and records below are touched in
    // pass 2 alone.
    if (pass == 1) continue;

    for (int32_t j = 0; j < ns; ++j) db_at(slot::ip_spr_snode, s0 + j) = slave.nodes[j];
    for (int32_t j = 0; j < nm; ++j) db_at(slot::ip_spr_mnode, m0 + j) = master.nodes[j];
    const std::span<const int32_t> snodes(&db_at(slot::ip_spr_snode, s0), ns);
    const std::span<const int32_t> mnodes(&db_at(slot::ip_spr_mnode, m0), nm);
    // The weight spans look straight into the database, so what spr_define_sfun_ writes is already
    // stored.
    const std::span<double> sw(&db_at(slot::ip_spr_sfun, s0), ns);
    const std::span<double> mw(&db_at(slot::ip_spr_mfun, m0), nm);
    const double* coord = db_view(slot::ip_node_coord).data();
    const double* normal = db_view(slot::ip_node_norm).data();
    // Starting geometry: the master axial direction and the in-plane basis.
    double n0[3], b1[3], b2[3], length = 0.0;
    spr_axial_direction_(master.element.element, master.element.cls, master.element.axis,
                         master.element.centre.data(), mnodes, normal, f.a, n0);
    // b1 is ey with its part along n0 removed, b2 completes the basis. For n0 = (1, 0, 0) and ey =
    // (0, 1, 0) this gives b2 = (0, 0, 1) and b1 = (0, 1, 0). The master axis is used for both
    // sides, so their weights share one plane.
    cross_(n0, f.ey, b2);
    normalize_(b2, length);
    cross_(b2, n0, b1);
    normalize_(b1, length);
    double S[3], M[3];
    spr_define_sfun_(snodes, sw, coord, b1, b2, f.o, S, slave.element.element, slave.element.cls,
                     slave.element.centre.data());
    spr_define_sfun_(mnodes, mw, coord, b1, b2, f.o, M, master.element.element, master.element.cls,
                     master.element.centre.data());

    int32_t* id = &db_at(slot::ip_spr_idata, int64_t{kIntWords} * (i - 1) + 1);
    double* rd = &db_at(slot::ip_spr_rdata, int64_t{kRealWords} * (i - 1) + 1);
    // Clearing the record also starts the damage variable (word 28) and the booked energy (word
    // 49) at zero.
    std::fill(id, id + kIntWords, 0);
    std::fill(rd, rd + kRealWords, 0.0);
    id[0] = c.id;
    id[1] = 1;
    const Side* sides[2] = {&slave, &master};
    // The slave takes integer words 2 to 4 and real words 50 to 52, the master 5 to 7 and 53 to
    // 55. side_axis reads them back by the same formula, so the two must change together.
    for (int s = 0; s < 2; ++s) {
      const anchors::Crossing& e = sides[s]->element;
      id[2 + 3 * s] = e.element;
      id[3 + 3 * s] = e.cls;
      id[4 + 3 * s] = e.axis;
      if (e.element != 0)
        for (int a = 0; a < 3; ++a) rd[50 + 3 * s + a] = e.centre[a];
    }
    double gap2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      rd[a] = S[a];
      rd[3 + a] = M[a];
      gap2 += (M[a] - S[a]) * (M[a] - S[a]);
      // End points of each side, half of h to either way along the axis. At this stage both sides
      // use n0; the force stage rewrites them with each side's own axis.
      rd[30 + a] = S[a] - 0.5 * c.h * n0[a];
      rd[33 + a] = S[a] + 0.5 * c.h * n0[a];
      rd[36 + a] = M[a] - 0.5 * c.h * n0[a];
      rd[39 + a] = M[a] + 0.5 * c.h * n0[a];
    }
    rd[9] = 0.5 * c.mass;
    // Plain distance between the two points; the first cycle replaces it by the distance along the
    // master axis.
    rd[14] = std::sqrt(gap2);
    // Copies nine consecutive doubles starting at Fn into words 19 to 27. This relies on Fn being
    // the first parameter and on the order in which spr_1_ rebuilds them.
    const double* law = &c.law.Fn;
    for (int w = 0; w < 9; ++w) rd[19 + w] = law[w];
    rd[29] = c.h;
    rd[42] = rd[43] = c.R;
    write_info(c);
  }
}

// ---- Per cycle ------------------------------------------------------------------------

SprArrays spr_arrays() {
  SprArrays a{};
  a.idata = db_view(slot::ip_spr_idata).data();
  a.rdata = db_view(slot::ip_spr_rdata).data();
  a.ptr_s = db_view(slot::ip_spr_ptr_snode).data();
  a.ptr_m = db_view(slot::ip_spr_ptr_mnode).data();
  a.snode = db_view(slot::ip_spr_snode).data();
  a.mnode = db_view(slot::ip_spr_mnode).data();
  a.sfun = db_view(slot::ip_spr_sfun).data();
  a.mfun = db_view(slot::ip_spr_mfun).data();
  a.sforce = db_view(slot::ip_spr_sforce).data();
  a.mforce = db_view(slot::ip_spr_mforce).data();
  a.coord = db_view(slot::ip_node_coord).data();
  a.velo = db_view(slot::ip_node_velo).data();
  a.normal = db_view(slot::ip_node_norm).data();
  a.force = db_view(slot::ip_node_force).data();
  // The loops over the lists read icon1 at a node and at its successor, so node count + 1 entries
  // are needed. With less capacity the three pointers stay null, and add_force and side_power then
  // work on the node itself.
  if (db_capacity(kPoolI, slot::ip_icon1) > ig(kNodeCount)) {
    a.icon1 = db_view(slot::ip_icon1).data();
    a.icon2 = db_view(slot::ip_icon2).data();
    a.rcon2 = db_view(slot::ip_rcon2).data();
  }
  return a;
}

namespace {

void side_axis(const int32_t* id, const double* rd, int side, const int32_t* nodes, int32_t count,
               const double* normal, const double* reference, double* axis) {
  const int32_t* e = id + 2 + 3 * side;
  const double* xi = rd + 50 + 3 * side;
  // The record keeps three parametric coordinates; the fourth value handed on is 0.
  const double p[4] = {xi[0], xi[1], xi[2], 0.0};
  spr_axial_direction_(e[0], e[1], e[2], p,
                       std::span<const int32_t>(nodes, static_cast<size_t>(count)), normal,
                       reference, axis);
}

// A force at a node, through its force-distribution list.
void add_force(const SprArrays& a, int32_t node, const double* f) {
  if (a.icon1 == nullptr) {
    double* out = a.force + 3 * int64_t{node - 1};
    for (int c = 0; c < 3; ++c) out[c] += f[c];
    return;
  }
  // The list entries of a node run from icon1[node - 1] to icon1[node] - 1, counted from 1. If
  // icon1 starts 1, 2, 4, node 2 owns entries 2 and 3; with factors of 0.5 a force of 10 puts 5 on
  // each listed node. The node itself gets a share just when its own list names it.
  for (int32_t e = a.icon1[node - 1]; e < a.icon1[node]; ++e) {
    double* out = a.force + 3 * int64_t{a.icon2[e - 1] - 1};
    for (int c = 0; c < 3; ++c) out[c] += a.rcon2[e - 1] * f[c];
  }
}

}  // namespace

void spr_1_(const SprArrays& a) {
  const int32_t rivets = ig(kSprCount);
  const double t = rg(kCurrentTime);
  // An exact comparison: the starting gap is taken in the cycle whose time equals the start time.
  const bool first = t == rg(kStartTime);
  const bool rows = rg(kAsciiAccumulator) >= rg(kAsciiInterval) && unit_is_open(kUnitSprOut);
  for (int32_t i = 1; i <= rivets; ++i) {
    const int32_t* id = a.idata + int64_t{kIntWords} * (i - 1);
    double* rd = a.rdata + int64_t{kRealWords} * (i - 1);
    const auto [sn, sw, sf, ns] = anchors::side(a.ptr_s, a.snode, a.sfun, a.sforce, i);
    const auto [mn, mw, mf, nm] = anchors::side(a.ptr_m, a.mnode, a.mfun, a.mforce, i);
    // Cleared before the first-cycle exit below, so the energy stage finds zero forces for that
    // cycle and not old values.
    std::fill(sf, sf + 3 * ns, 0.0f);
    std::fill(mf, mf + 3 * nm, 0.0f);

    double S[3], M[3], d[3], ns_axis[3], nm_axis[3];
    anchors::weighted_centre(sn, sw, ns, a.coord, S);
    anchors::weighted_centre(mn, mw, nm, a.coord, M);
    for (int c = 0; c < 3; ++c) d[c] = M[c] - S[c];
    // Both axes are turned towards d, the vector from slave point to master point, so they follow
    // the present geometry and not the input axis.
    side_axis(id, rd, 0, sn, ns, a.normal, d, ns_axis);
    side_axis(id, rd, 1, mn, nm, a.normal, d, nm_axis);
    if (first) {
      // Sets the reference length along the master axis and leaves without force, output row or
      // damage change; later cycles measure their motion from it.
      rd[14] = dot_(d, nm_axis);
      continue;
    }
    const double d0 = rd[14];
    double delta[3], dn_vec[3], dt_vec[3];
    // The reference length is laid along the present master axis, so a pair that turns rigidly
    // with that axis gives no motion. With d0 = 2, axis (1, 0, 0) and d = (2.1, 0.3, 0), delta is
    // (0.1, 0.3, 0): 0.1 axial and 0.3 tangential.
    for (int c = 0; c < 3; ++c) delta[c] = d[c] - d0 * nm_axis[c];
    const double along = dot_(delta, nm_axis);
    for (int c = 0; c < 3; ++c) {
      dn_vec[c] = along * nm_axis[c];
      dt_vec[c] = delta[c] - dn_vec[c];
    }
    const double len_n = std::sqrt(dot_(dn_vec, dn_vec));
    const double len_t = std::sqrt(dot_(dt_vec, dt_vec));
    const spr_law::Parameters p{rd[19], rd[20], rd[21], rd[22], rd[23],
                                rd[24], rd[25], rd[26], rd[27]};
    // The law receives lengths relative to dn and dt, which set-up requires to be positive, and
    // the damage variable of the previous cycle. Lengths carry no sign, so opening and closing by
    // the same amount get the same factors; dn_vec and dt_vec supply the direction.
    const spr_law::State law = spr_law::evaluate(len_n / p.dn, len_t / p.dt, rd[28], p);
    double F[3], ft[3], T[3];
    for (int c = 0; c < 3; ++c) {
      ft[c] = law.factor_t * dt_vec[c];
      F[c] = law.factor_n * dn_vec[c] + ft[c];
    }
    // Present distance along the master axis, the lever arm of the tangential pair: 2 + 0.1 = 2.1
    // in the example above.
    const double ell = d0 + along;
    cross_(nm_axis, ft, T);
    for (double& v : T) v *= ell;

    // The couple on the master entries: axial forces whose moment about M
    // balances the moment of the tangential pair, less their weighted mean
    // so that they add no net axial force.
    double V[3] = {0.0, 0.0, 0.0};
    // Sides that fit in an element's node count use the fixed buffer; just a larger node cloud
    // allocates memory.
    std::array<double, kMaxElementNodes> sigma_small{};
    std::vector<double> sigma_large;
    double* sigma = sigma_small.data();
    if (nm > kMaxElementNodes) {
      sigma_large.assign(static_cast<size_t>(nm), 0.0);
      sigma = sigma_large.data();
    }
    for (int32_t k = 0; k < nm; ++k) {
      const double* x = a.coord + 3 * (mn[k] - 1);
      const double r[3] = {x[0] - M[0], x[1] - M[1], x[2] - M[2]};
      double ck[3];
      // Moment about M of a unit axial force at this node. Its sign against T decides which way
      // the node is loaded, and V sums the weighted moments to scale the couple.
      cross_(r, nm_axis, ck);
      sigma[k] = spr_law::couple_sign(ck, T);
      for (int c = 0; c < 3; ++c) V[c] += 2.0 * sigma[k] * mw[k] * ck[c];
    }
    const double size = spr_law::couple_norm(V);
    const double torque = std::sqrt(dot_(T, T));
    double mean = 0.0;
    // Taking off the mean leaves the moment unchanged when the weights sum to 1, as the weighted
    // offsets from M then cancel. Example: weights 0.4, 0.3, 0.2, 0.1, signs +, +, -, - and 2
    // torque / size = 4 give mean 1.6 and values 2.4, 2.4, -5.6, -5.6, whose weighted sum is 0.
    for (int32_t k = 0; k < nm; ++k) mean += mw[k] * 2.0 * sigma[k] * torque / size;

    for (int32_t k = 0; k < ns; ++k) {
      double f[3];
      for (int c = 0; c < 3; ++c) {
        f[c] = sw[k] * F[c];
        // The single-precision copy is what the energy stage reads; the node force itself is added
        // in double precision.
        sf[3 * k + c] = static_cast<float>(f[c]);
      }
      add_force(a, sn[k], f);
    }
    for (int32_t k = 0; k < nm; ++k) {
      const double gamma = 2.0 * sigma[k] * torque / size - mean;
      double f[3];
      for (int c = 0; c < 3; ++c) {
        // The opposite sign to the slave side makes the two sides cancel in total, and the axial
        // extra carries the couple.
        f[c] = -mw[k] * (F[c] + gamma * nm_axis[c]);
        mf[3 * k + c] = static_cast<float>(f[c]);
      }
      add_force(a, mn[k], f);
    }
    // The last column is the energy booked so far by the energy stage, not the work of the forces
    // just computed.
    if (rows)
      fwrite_unit(kUnitSprOut, "(e13.6,i10,10e13.5)",
                  {t, id[0], law.X, F[0], F[1], F[2], T[0], T[1], T[2], len_n, len_t, rd[49]});
    const double h = rd[29];
    for (int c = 0; c < 3; ++c) {
      rd[c] = S[c];
      rd[3 + c] = M[c];
      rd[30 + c] = S[c] - 0.5 * h * ns_axis[c];
      rd[33 + c] = S[c] + 0.5 * h * ns_axis[c];
      rd[36 + c] = M[c] - 0.5 * h * nm_axis[c];
      rd[39 + c] = M[c] + 0.5 * h * nm_axis[c];
    }
    // Word 28 is the history the law reads in the next cycle; word 44 holds a copy.
    rd[28] = rd[44] = law.X;
  }
}

namespace {

// Power of the stored forces of one side: each force against the velocity
// its node takes through the force-distribution list.
double side_power(const SprArrays& a, const int32_t* nodes, int32_t count, const float* stored) {
  double p = 0.0;
  for (int32_t j = 0; j < count; ++j) {
    const double f[3] = {stored[3 * j], stored[3 * j + 1], stored[3 * j + 2]};
    if (a.icon1 == nullptr) {
      p += dot_(f, a.velo + 3 * int64_t{nodes[j] - 1});
      continue;
    }
    // Same entries and factors as in add_force, so the power equals that of the shares at the
    // nodes which received them.
    for (int32_t e = a.icon1[nodes[j] - 1]; e < a.icon1[nodes[j]]; ++e)
      p += a.rcon2[e - 1] * dot_(a.velo + 3 * int64_t{a.icon2[e - 1] - 1}, f);
  }
  return p;
}

}  // namespace

void spr_energy_update_1_(const SprArrays& a) {
  // One call books the work of half a time step with the forces last stored by spr_1_.
  const double half_dt = 0.5 * rg(kTimeStep);
  double total = 0.0;
  for (int32_t i = 1; i <= ig(kSprCount); ++i) {
    const auto s = anchors::side(a.ptr_s, a.snode, a.sfun, a.sforce, i);
    const auto m = anchors::side(a.ptr_m, a.mnode, a.mfun, a.mforce, i);
    const double power =
        side_power(a, s.nodes, s.count, s.force) + side_power(a, m.nodes, m.count, m.force);
    // Work the rivet does on the nodes is counted negative, so energy it takes up is positive: a
    // power of -500 over a half step of 0.001 books +0.5, both in the rivet's record and in the
    // global sum.
    const double dE = -half_dt * power;
    a.rdata[int64_t{kRealWords} * (i - 1) + 49] += dE;
    total += dE;
  }
  rg(kPointConnectorEnergy) += total;
}

void spr_() {
  // Without rivets the database views are not fetched at all.
  if (ig(kSprCount) <= 0) return;
  spr_1_(spr_arrays());
}

void spr_energy_update_() {
  if (ig(kSprCount) <= 0) return;
  spr_energy_update_1_(spr_arrays());
}
