// ADD_MASS: non-structural mass on the nodes of an entity, constant or given
// by a curve or function, spread by nodal mass or nodal area, per unit area,
// or per unit area along each axis by the node normal. Phase 1 adds each
// command's share to the nodal added-mass arrays before the acceleration
// update (with gravity on it, the totals and "add_mass.out"); phase 2 takes the
// same share away after it.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "load_history.h"
#include "loads.h"
#include "loads_entry.h"
#include "loads_internal.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "text.h"

namespace {

constexpr int32_t kw = kKeywordAddMass;
constexpr int kUnitAddMass = 128;
constexpr int kAddMassTitleWidth = 160;
constexpr int kVarNormalVelocity = 158;  // vnorm
// Nodes per summing block of the command sums: fixed, so that the sums do not
// depend on the thread count.
constexpr int64_t kSumBlock = 1024;
constexpr double kTinyMass = 1e-40;

enum Distribution : int32_t { kByMass = 0, kByArea = 1, kPerArea = 2, kDirectional = 3 };

struct Card {
  int32_t id = 0, type = 0, entity = 0, distribution = 0, curve_id = 0;
  double mass = 0.0;
};

Card read_card(int32_t k) {
  Card c;
  c.id = command_record_integer(kw, k, 1);
  c.type = command_record_integer(kw, k, 2);
  c.entity = command_record_integer(kw, k, 3);
  c.distribution = command_record_integer(kw, k, 4);
  c.mass = command_record_real(kw, k, 1);
  const int64_t length = keyword_record_length(1, kw);
  c.curve_id = static_cast<int32_t>(std::lround(command_function(kw, length * (k - 1) + 1)));
  return c;
}

std::string_view title_of(int32_t k) {
  return command_text(kw, static_cast<int64_t>(kAddMassTitleWidth) * (k - 1) + 1,
                      kAddMassTitleWidth);
}

void echo(int32_t k, const Card& c, int32_t card_type, int32_t entity, int32_t nodes) {
  const std::string_view title = trim_right_blanks(title_of(k));
  write_iinfo_(info_label("  COMMAND ID"), c.id, kInfoLabelWidth, 1);
  write_cinfo_(info_label("  TITLE"), title.empty() ? "-no title-" : title, kInfoLabelWidth,
               kAddMassTitleWidth);
  std::array<char, 20> name{};
  name.fill(' ');
  get_entity_type_(card_type, name);
  write_cinfo_(info_label("  Entity type"), std::string_view(name.data(), name.size()),
               kInfoLabelWidth, 20);
  write_iinfo_(info_label("  Entity ID"), entity, kInfoLabelWidth, 1);
  if (c.curve_id == 0)
    write_rinfo_(info_label("  Mass"), c.mass, kInfoLabelWidth);
  else
    write_iinfo_(info_label("  Mass curve ID"), c.curve_id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Mass distribution type"), c.distribution, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Number of nodes"), nodes, kInfoLabelWidth, 1);
  write_blank_();
}

// Global words of the eight totals: kinetic energy, mass, momentum, moment.
double& total(int w) {
  return rg(kAddedMassKinetic + w);
}

// One command's sums of a phase-1 pass.
struct Sums {
  double kinetic = 0.0, mass = 0.0, momentum[3] = {}, moment[3] = {};
  void add(const Sums& s) {
    kinetic += s.kinetic;
    mass += s.mass;
    for (int a = 0; a < 3; ++a) {
      momentum[a] += s.momentum[a];
      moment[a] += s.moment[a];
    }
  }
};

// Gravity slots that act on added mass this cycle: g d per slot.
struct GravityOnShare {
  int count = 0;
  double gd[kGravitySlots][3] = {};
};

GravityOnShare gravity_on_share(double t) {
  GravityOnShare out;
  for (int32_t b = 1; b <= kGravitySlots; ++b) {
    const int32_t d = gravity_direction(b);
    if (d == 0) break;
    if (gravity_on_added_mass(b) == 0) continue;
    double g = 0.0;
    load_curve_(gravity_curve(b), t, g);
    g *= gravity_scale(b);
    double e[3] = {0.0, 0.0, 0.0};
    if (gravity_csys(b) == 0)
      e[d - 1] = 1.0;
    else
      csys_axis(gravity_csys(b), d, e);
    for (int a = 0; a < 3; ++a) out.gd[out.count][a] = g * e[a];
    ++out.count;
  }
  return out;
}

// The nodal arrays of a pass.
struct NodeArrays {
  const double *mass, *area, *norm, *velo, *coord, *initial, *acc;
  double *added, *vecmass, *eforce;
  double* shares;  // the shares of the pass per node and axis, or null
};

// The shares of the last pass that formed the sums, per node and axis, so
// that the energy balance takes their kinetic energy at the nodes' time.
std::vector<double>& cycle_shares() {
  static std::vector<double> shares;
  return shares;
}

NodeArrays node_arrays() {
  NodeArrays a{};
  a.mass = db_view(slot::ip_node_mass).data();
  a.area = db_view(slot::ip_node_area).data();
  a.norm = db_view(slot::ip_node_norm).data();
  a.velo = db_view(slot::ip_node_velo).data();
  a.coord = db_view(slot::ip_node_coord).data();
  a.initial = db_view(slot::ip_node_ini_coord).data();
  a.acc = db_view(slot::ip_node_acc).data();
  a.added = db_view(slot::ip_node_addmass).data();
  if (ig(kDirectionalAddedMass) == 1)
    db_require_(kPoolR, slot::ip_node_vecmass, 3LL * ig(kNodeCount));
  a.vecmass = ig(kDirectionalAddedMass) == 1 ? db_view(slot::ip_node_vecmass).data() : nullptr;
  a.eforce = db_view(slot::ip_node_eforce).data();
  a.shares = nullptr;
  return a;
}

// What a pass does: add (+1) or take away (-1) the shares, or neither (0), and
// whether it forms the sums.
struct Pass {
  double sign;
  bool sums;
};

// The share of node j (0-based) of mass value m, gravity on it and its sums,
// as the pass asks.
void node_share(const NodeArrays& a, int64_t j, int32_t distribution, double m, double total_sum,
                const Pass& pass, const GravityOnShare& gravity, Sums& s) {
  double share = 0.0;
  switch (distribution) {
    case kByMass:
      share = m * a.mass[j] / total_sum;
      break;
    case kByArea:
      share = m * a.area[j] / total_sum;
      break;
    case kPerArea:
    case kDirectional:
      share = m * a.area[j];
      break;
    default:
      return;
  }
  const double* n = a.norm + 3 * j;
  if (pass.sign != 0.0) {
    const double signed_share = pass.sign * share;
    if (distribution == kDirectional) {
      for (int k = 0; k < 3; ++k) a.vecmass[3 * j + k] += std::abs(n[k]) * signed_share;
    } else {
      a.added[j] += signed_share;
    }
  }
  if (!pass.sums) return;
  for (int b = 0; b < gravity.count; ++b)
    for (int k = 0; k < 3; ++k) a.eforce[3 * j + k] -= gravity.gd[b][k] * share;
  const double* v = a.velo + 3 * j;
  const double* x = a.coord + 3 * j;
  if (a.shares != nullptr)
    for (int k = 0; k < 3; ++k)
      a.shares[3 * j + k] += distribution == kDirectional ? std::abs(n[k]) * share : share;
  if (distribution != kDirectional) {
    s.mass += share;
    for (int k = 0; k < 3; ++k) {
      s.momentum[k] += share * v[k];
      s.moment[k] += share * x[k];
    }
    s.kinetic += 0.5 * share * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return;
  }
  const double* acc = a.acc + 3 * j;
  const double size = std::sqrt(acc[0] * acc[0] + acc[1] * acc[1] + acc[2] * acc[2]);
  const double along = size > 0.0 ? (acc[0] * n[0] + acc[1] * n[1] + acc[2] * n[2]) / size : 0.0;
  s.mass += std::abs(along) * share;
  for (int k = 0; k < 3; ++k) {
    s.momentum[k] += v[k] * std::abs(n[k]) * share;
    s.moment[k] += x[k] * std::abs(n[k]) * share;
    s.kinetic += 0.5 * share * v[k] * v[k] * std::abs(n[k]);
  }
}

// Block sums of a command's nodes, kept between cycles.
std::vector<Sums>& sum_blocks(int64_t blocks) {
  static std::vector<Sums> sums;
  if (static_cast<int64_t>(sums.size()) < blocks) sums.resize(static_cast<size_t>(blocks));
  return sums;
}

void write_row(int32_t id, const Sums& s) {
  const double m = s.mass < kTinyMass ? kTinyMass : s.mass;
  fwrite_unit(kUnitAddMass, "(e13.5,i10,11e13.5)",
              {rg(kCurrentTime), id, m, s.moment[0] / m, s.moment[1] / m, s.moment[2] / m,
               s.momentum[0] / m, s.momentum[1] / m, s.momentum[2] / m, s.momentum[0],
               s.momentum[1], s.momentum[2], s.kinetic});
}

}  // namespace

void init_added_mass_(int32_t& list_length, int32_t pass) {
  const int32_t commands = command_count(kw);
  if (pass == 1) list_length = 0;
  if (commands < 1) return;
  bool history = false;
  if (pass == 1) {
    write_iinfo_("[ ADD MASS ]", 0, 12, 0);
    write_blank_();
    history = open_load_history(kUnitAddMass, kSlotAddMass);
  }
  for (int32_t k = 2; k <= commands; ++k)
    for (int32_t i = 1; i < k; ++i)
      if (command_record_integer(kw, i, 1) == command_record_integer(kw, k, 1))
        error0_(kw, k, 0, 1, kMsgMultiplyDefinedCommandId, 1);
  const int64_t nodes = ig(kNodeCount);
  std::vector<int32_t> mask(static_cast<size_t>(std::max<int64_t>(nodes, 0)), 0);
  const double* mass = db_view(slot::ip_node_mass).data();
  const double* area = db_view(slot::ip_node_area).data();
  int32_t count = 0;
  for (int32_t k = 1; k <= commands; ++k) {
    error_code_(kw, k, 0, 0);
    const Card c = read_card(k);
    if (history) {
      std::array<char, kLongTitleWidth> display{};
      const std::string title = blank_padded(title_of(k), kAddMassTitleWidth);
      title_adjust_({title.data(), title.size()}, display, c.id, kAddMassTitleWidth);
      if (k == 1) load_title_table_head(kUnitAddMass);
      load_title_table_line(kUnitAddMass, std::string_view(display.data(), 80), c.id);
      if (k == commands) load_title_table_end(kUnitAddMass);
    }
    int32_t entity = c.entity == -100 ? 0 : c.entity;
    int32_t curve = 0;
    if (c.curve_id != 0) {
      curve = curve_u2i_(c.curve_id, 0);
      if (curve == 0) error1_(kw, k, 0, 4, kMsgInvalidCurveFunctionId, 1, c.curve_id, 0, 0);
    }
    const int64_t w = 10LL * (k - 1);
    db_at(slot::ip_addmass_rdata, w + 1) = c.mass;
    db_at(slot::ip_addmass_idata, w + 1) = c.id;
    db_at(slot::ip_addmass_idata, w + 2) = curve;
    db_at(slot::ip_addmass_idata, w + 3) = c.distribution;
    db_at(slot::ip_addmass_idata, w + 4) = count + 1;
    if (c.distribution == kDirectional) ig(kDirectionalAddedMass) = 1;
    int32_t type = c.type;
    if (type == kEntityAll) {
      type = kEntityPartSet;
      entity = -100;
    }
    std::fill(mask.begin(), mask.end(), 0);
    int32_t marked_type = type, marked_id = entity;
    mark_nodes_in_entity_(mask, marked_type, marked_id, kw);
    double mass_sum = 0.0, area_sum = 0.0;
    const int32_t first = count + 1;
    for (int64_t j = 0; j < nodes; ++j) {
      if (mask[j] == 0) continue;
      ++count;
      if (pass == 2) db_at(slot::ip_addmass_list, count) = static_cast<int32_t>(j + 1);
      mass_sum += mass[j];
      area_sum += area[j];
    }
    db_at(slot::ip_addmass_idata, w + 5) = count;
    if (count - first + 1 < 1) error0_(kw, k, 0, 0, kMsgNoNodesInsideEntity, 1);
    // Shares by nodal mass or area need something to share by.
    if ((c.distribution == kByMass && mass_sum == 0.0) ||
        (c.distribution == kByArea && area_sum == 0.0))
      error0_(kw, k, 0, 5, kMsgMassZero, 1);
    if (pass == 1) echo(k, c, c.type, entity, count - first + 1);
  }
  if (pass == 1) list_length = count;
}

void added_mass_1_(int32_t phase) {
  const int32_t commands = ig(kAddedMassCount);
  const bool first_phase = phase != 2;
  const Pass pass{phase == 1 ? 1.0 : phase == 2 ? -1.0 : 0.0, first_phase};
  const double t = rg(kCurrentTime);
  const GravityOnShare gravity = phase == 1 ? gravity_on_share(t) : GravityOnShare{};
  NodeArrays a = node_arrays();
  if (first_phase) {
    // The nodes of one command are distinct, so its parallel blocks add to
    // distinct entries.
    std::vector<double>& shares = cycle_shares();
    shares.assign(static_cast<size_t>(3 * std::max<int64_t>(ig(kNodeCount), 0)), 0.0);
    a.shares = shares.data();
  }
  const int32_t* list = db_view(slot::ip_addmass_list).data();
  // The first cycle writes the rows of the start time.
  const bool row = phase == 1 && load_history_row_due();
  Sums all;
  for (int32_t k = 1; k <= commands; ++k) {
    const int64_t w = 10LL * (k - 1);
    const int32_t curve = db_at(slot::ip_addmass_idata, w + 2);
    const int32_t distribution = db_at(slot::ip_addmass_idata, w + 3);
    const int64_t first = db_at(slot::ip_addmass_idata, w + 4);
    const int64_t last = db_at(slot::ip_addmass_idata, w + 5);
    const double constant = db_at(slot::ip_addmass_rdata, w + 1);
    double sum = 0.0;
    if (distribution == kByMass || distribution == kByArea) {
      const double* by = distribution == kByMass ? a.mass : a.area;
      for (int64_t p = first; p <= last; ++p) sum += by[list[p - 1] - 1];
    }
    Sums s;
    if (curve != 0 && function_type_(curve) == kCurveField) {
      // A function of the node's state: each node published and read in turn.
      for (int64_t p = first; p <= last; ++p) {
        const int64_t j = list[p - 1] - 1;
        const double* n = a.norm + 3 * j;
        const double* v = a.velo + 3 * j;
        set_evaluation_position_(a.coord + 3 * j, a.initial + 3 * j);
        for (int d = 0; d < 3; ++d) {
          expression_variable(kVarVx + d) = v[d];
          expression_variable(kVarXnorm + d) = n[d];
        }
        expression_variable(kVarNormalVelocity) = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
        double m = 0.0;
        load_curve_(curve, t, m);
        node_share(a, j, distribution, m, sum, pass, gravity, s);
      }
    } else {
      double m = constant;
      if (curve != 0) load_curve_(curve, t, m);
      // The nodes of one command are distinct: they run in parallel, their
      // sums in fixed blocks added in order.
      const int64_t count = last - first + 1;
      const int64_t blocks = count > 0 ? (count + kSumBlock - 1) / kSumBlock : 0;
      std::vector<Sums>& parts = sum_blocks(blocks);
#pragma omp parallel for schedule(static) if (count > 4 * kSumBlock)
      for (int64_t b = 0; b < blocks; ++b) {
        Sums part;
        const int64_t end = std::min(last, first + (b + 1) * kSumBlock - 1);
        for (int64_t p = first + b * kSumBlock; p <= end; ++p)
          node_share(a, list[p - 1] - 1, distribution, m, sum, pass, gravity, part);
        parts[static_cast<size_t>(b)] = part;
      }
      for (int64_t b = 0; b < blocks; ++b) s.add(parts[static_cast<size_t>(b)]);
    }
    if (!first_phase) continue;
    all.add(s);
    if (row) write_row(db_at(slot::ip_addmass_idata, w + 1), s);
  }
  if (!first_phase) return;
  total(0) = all.kinetic;
  total(1) = all.mass;
  for (int k = 0; k < 3; ++k) {
    total(2 + k) = all.momentum[k];
    total(5 + k) = all.moment[k];
  }
}

double added_mass_share(int64_t n, int c) {
  const std::vector<double>& shares = cycle_shares();
  const int64_t at = 3 * n + c;
  return at >= 0 && at < static_cast<int64_t>(shares.size()) ? shares[static_cast<size_t>(at)]
                                                             : 0.0;
}

bool added_mass_kinetic_(std::span<const double> velo, std::span<const double> measure,
                         double& kinetic) {
  const std::vector<double>& shares = cycle_shares();
  const int64_t n = ig(kNodeCount);
  if (ig(kAddedMassCount) < 1 || n < 1 || static_cast<int64_t>(shares.size()) != 3 * n ||
      static_cast<int64_t>(velo.size()) < 3 * n || static_cast<int64_t>(measure.size()) < n)
    return false;
  // The measure of a node scales its |v|^2; each axis takes its share of it.
  const int64_t blocks = (n + kSumBlock - 1) / kSumBlock;
  std::vector<double> parts(static_cast<size_t>(blocks), 0.0);
#pragma omp parallel for schedule(static) if (n > 4 * kSumBlock)
  for (int64_t b = 0; b < blocks; ++b) {
    double sum = 0.0;
    for (int64_t j = b * kSumBlock; j < std::min(n, (b + 1) * kSumBlock); ++j) {
      const double* v = velo.data() + 3 * j;
      const double* m = shares.data() + 3 * j;
      const double speed2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      if (!(speed2 > 0.0) || m[0] + m[1] + m[2] == 0.0) continue;
      const double scale = measure[j] / speed2;
      for (int k = 0; k < 3; ++k) sum += 0.5 * m[k] * v[k] * v[k] * scale;
    }
    parts[static_cast<size_t>(b)] = sum;
  }
  kinetic = 0.0;
  for (double p : parts) kinetic += p;
  return true;
}

void added_mass_(int32_t phase) {
  if (ig(kAddedMassCount) < 1) return;
  added_mass_1_(phase);
}
