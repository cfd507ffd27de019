// Rebar force update, once per cycle after the time-step estimate: the
// elastic-plastic axial force of every live truss with rate, damage and
// necking, its stable step with mass scaling and erosion, the per-node axis,
// bond area, bond strength and coupling radius for the host coupling and
// the contact, the part energies, and the moments of the hinges.
//
// The trusses are updated in blocks: the trusses of a block in parallel into
// one slot each (trusses whose curve is an expression run on the main
// thread, the evaluator and the published plastic strain being global), then
// the block's slots are gathered into the nodes in truss order while its
// records are still in cache, so the last truss at a node decides its bond
// strength and curve and the sums do not depend on the thread count. A
// node's axis and radius are cleared just before the first truss that can
// reach it is gathered (all nodes up to its number), and its bond area and
// hinge are done as soon as no later truss reaches it, so the node passes
// stream along with the gather; the hinge energies are added after all
// trusses', in node order.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "clocks.h"
#include "connectors/rebar/rebar_laws.h"
#include "connectors/rebar/rebar_records.h"
#include "connectors/rebar/rebar_run.h"
#include "connectors_entry.h"
#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "frequency_cutoff.h"
#include "globals.h"
#include "lanes.h"
#include "materials_entry.h"
#include "mesh_access.h"

namespace rebar {
namespace {

constexpr int kCurvePlasticStrain = 11390;  // rglobal_: plastic strain offered to curves
constexpr int kPartWords = 1000;
constexpr int kPartErosionStep = 6, kPartCriticalId = 51, kPartCriticalStep = 52;
constexpr int kTrussForce = 12, kTrussRate = 16, kTrussBondStress = 18;
constexpr int kNodeAxis = 5, kNodeBondArea = 8, kNodeBondStrength = 9, kNodeBondStress = 16,
              kNodeRadius = 30, kNodeBondCurve = 45;
// Trusses per block of the update: the block's records and slots stay in
// the caches between the parallel update and the gather.
constexpr int32_t kTrussBlock = 2048;

// How many trusses ahead the update and the gather ask for the records they
// will read: past the caches, the records of a truss (a few lines of each)
// and of its nodes come from memory with strides no prefetcher follows.
constexpr int32_t kAhead = 12;

// The lines of truss k's records that the update and the gather read:
// integer fields 1-13 and real fields 1-21, a word every eight reals so
// that no line between them is left out where a record starts mid-line.
KESTROM_INLINE inline void prefetch_truss(int32_t k) {
  __builtin_prefetch(&itruss(k, kTrussEnd1));
  __builtin_prefetch(&itruss(k, kTrussSpringFlag));
  for (int f = kTrussMass; f < kTrussTaufCurve; f += 8) __builtin_prefetch(&rtruss(k, f));
  __builtin_prefetch(&rtruss(k, kTrussTaufCurve));
}

// The lines of rebar node r's records that the gather reads and writes.
KESTROM_INLINE inline void prefetch_node(int32_t r) {
  __builtin_prefetch(&rnode(r, kNodeAxis), 1);
  __builtin_prefetch(&rnode(r, kNodeBondStress), 1);
  __builtin_prefetch(&rnode(r, kNodeRadius), 1);
  __builtin_prefetch(&rnode(r, kNodeBondCurve), 1);
}

// The lines of rebar node c's records that the hinge pass reads and writes:
// the gather does not touch them, so past the caches they come from memory.
KESTROM_INLINE inline void prefetch_hinge_node(int32_t c) {
  __builtin_prefetch(&inode(c, kNodeIndex));
  __builtin_prefetch(&inode(c, kNodeHingeA));
  __builtin_prefetch(&inode(c, kNodeHingeTrussB));
  __builtin_prefetch(&rnode(c, kNodeHingeAngle), 1);
  __builtin_prefetch(&rnode(c, kNodeHingeEnergy), 1);
}

// One truss's update, gathered into the nodes afterwards.
struct TrussSlot {
  bool live = false, erode = false, serial = false;
  bool rated = false;  // its rated return is still to be made
  int32_t part = 0;    // internal part index
  double axis[3] = {0, 0, 0};
  double length = 0.0, diameter = 0.0, force = 0.0, dep = 0.0, step = 0.0;
  double elastic = 0.0, plastic = 0.0, added = 0.0;
  double sigma = 0.0, eps_p = 0.0, damage = 0.0;

  // Back to the values above, field by field (an assignment of a fresh
  // slot becomes a string store whose start-up costs more than the fields).
  void reset() {
    live = erode = serial = rated = false;
    part = 0;
    axis[0] = axis[1] = axis[2] = 0.0;
    length = diameter = force = dep = step = 0.0;
    elastic = plastic = added = 0.0;
    sigma = eps_p = damage = 0.0;
  }
};

// A rated return left to be made: its pass state and trial stress.
struct PendingReturn {
  rebar_law::RateReturn ret;
  double trial;
};

// Trusses whose rated returns take their passes side by side, in vector
// lanes: the passes of one return are a chain of dependent divisions and
// powers, those of different trusses overlap. Twice the twelve lanes that
// rate_returns takes at once, so that a group's lanes fill where not all of
// its trusses are rated.
constexpr int32_t kReturnLanes = 24;

std::vector<TrussSlot>& slots() {
  static std::vector<TrussSlot> s;
  return s;
}

// The yield curve at plastic strain x; with `publish` (an expression curve,
// on the main thread) x is first offered to the evaluator as "epsp".
double curve_at(int32_t curve, double x, bool publish) {
  if (publish) {
    rg(kCurvePlasticStrain) = x;
    expression_variable(kVarPlasticStrain) = x;
  }
  double y = 0.0;
  if (curve > 0) load_curve_(curve, x, y);
  return y;
}

double part_real(int32_t part, int f) {
  return db_at(slot::ip_part_rdata, int64_t{kPartWords} * (part - 1) + f);
}

// The part of the last truss looked up (neighbouring trusses share their
// part): its internal index and erosion step.
struct PartCache {
  int32_t id = 0, index = 0;
  double erosion = 0.0;
  bool valid = false;
  void look_up(int32_t part_id) {
    if (valid && part_id == id) return;
    id = part_id;
    index = part_u2i_(part_id, 0);
    erosion = index >= 1 ? part_real(index, kPartErosionStep) : 0.0;
    valid = true;
  }
};

rebar_law::TrussMaterial truss_material(int32_t k) {
  rebar_law::TrussMaterial m;
  m.young = rtruss(k, kTrussYoung);
  m.wc = rtruss(k, kTrussWc);
  m.rate_c = rtruss(k, kTrussRateC);
  m.rate_eps0 = rtruss(k, kTrussRateEps0);
  m.necking = rtruss(k, kTrussNecking);
  m.neck_factor = rtruss(k, kTrussNeckFactor);
  m.length0 = rtruss(k, kTrussLength);
  m.diameter0 = rtruss(k, kTrussDiameter0);
  return m;
}

// The plastic increment dep of the return from the trial stress into the
// slot's state.
void apply_return(const rebar_law::TrussMaterial& m, TrussSlot& s, double trial, double dep) {
  s.eps_p += dep;
  s.sigma = rebar_law::returned_stress(trial, m.young, dep);
  s.damage += rebar_law::damage_increment(m, s.sigma, s.eps_p, dep);
}

// The rated returns to their ends, side by side.
void take_passes(PendingReturn* returns, int lanes) {
  rebar_law::RateReturn rets[kReturnLanes];
  for (int i = 0; i < lanes; ++i) rets[i] = returns[i].ret;
  rebar_law::rate_returns(rets, lanes);
  for (int i = 0; i < lanes; ++i) returns[i].ret.dep = rets[i].dep;
}

// The arithmetic of a group of trusses before and after their returns, a
// field per array and a truss per entry, taken W entries at a time in
// vector lanes: each lane the double form's operations in their order, so
// the same bits. Entries of trusses that take no part hold harmless values.
struct TrussGroup {
  alignas(32) double e[3][kReturnLanes];  // end 2 minus end 1, then the axis
  alignas(32) double previous[kReturnLanes], length[kReturnLanes];
  alignas(32) double sigma[kReturnLanes], young[kReturnLanes], strain[kReturnLanes],
      trial[kReturnLanes];
  alignas(32) double area[kReturnLanes], length0[kReturnLanes], mass[kReturnLanes],
      cap[kReturnLanes], bends[kReturnLanes];  // bends: all bits set or none
  alignas(32) double dep[kReturnLanes];
  // out of the second half
  alignas(32) double bar_area[kReturnLanes], diameter[kReturnLanes], step[kReturnLanes],
      added[kReturnLanes], axial[kReturnLanes], bending[kReturnLanes];
  alignas(32) double force[kReturnLanes], elastic[kReturnLanes], plastic[kReturnLanes];
};

// The axis, length, strain and trial stress of the group's entries.
template <class L, int W>
KESTROM_INLINE inline void group_strains(TrussGroup& g, int count) {
  for (int i = 0; i < count; i += W) {
    L e[3];
    for (int c = 0; c < 3; ++c) e[c] = lanes::load<W>(g.e[c] + i);
    const L length = sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const L inverse = L(1.0) / length;
    const auto nonzero = length != L(0.0);
    for (int c = 0; c < 3; ++c) lanes::store<W>(lane_select(nonzero, e[c] * inverse, e[c]), g.e[c] + i);
    lanes::store<W>(length, g.length + i);
    const L previous = lanes::load<W>(g.previous + i);
    const L strain = (length - previous) / previous;
    lanes::store<W>(strain, g.strain + i);
    lanes::store<W>(lanes::load<W>(g.sigma + i) + lanes::load<W>(g.young + i) * strain,
                    g.trial + i);
  }
}

// The bar's area, diameter, steps, added mass and (with `close`) its force
// and energies at the stresses and increments in sigma and dep.
template <class L, int W>
KESTROM_INLINE inline void group_steps(TrussGroup& g, int count, double dt_min) {
  using M = decltype(L(0.0) < L(0.0));
  for (int i = 0; i < count; i += W) {
    const L length = lanes::load<W>(g.length + i), young = lanes::load<W>(g.young + i);
    const L area = lanes::load<W>(g.area + i) * lanes::load<W>(g.length0 + i) / length;
    const L d = L(2.0) * sqrt(area / L(rebar_law::kPi));
    const L mass = lanes::load<W>(g.mass + i);
    const rebar_law::TrussStepsOf<L> st = rebar_law::truss_steps(mass, area, length, d, young);
    const L cap = lanes::load<W>(g.cap + i);
    L step = lane_select(cap < st.axial, cap, st.axial);
    M bends;
    std::memcpy(&bends.m, g.bends + i, sizeof bends.m);
    // The bending step counts only for bars that bend.
    step = lane_select(bends & (st.bending < step), st.bending, step);
    const L added = rebar_law::scaled_mass(mass, step, L(dt_min));
    lanes::store<W>(area, g.bar_area + i);
    lanes::store<W>(d, g.diameter + i);
    lanes::store<W>(step, g.step + i);
    lanes::store<W>(added, g.added + i);
    lanes::store<W>(st.axial, g.axial + i);
    lanes::store<W>(st.bending, g.bending + i);
  }
}

// The force and energies of the entries' final stresses and increments.
template <class L, int W>
KESTROM_INLINE inline void group_close(TrussGroup& g, int count) {
  for (int i = 0; i < count; i += W) {
    const L area = lanes::load<W>(g.bar_area + i), length = lanes::load<W>(g.length + i);
    const L sigma = lanes::load<W>(g.sigma + i), young = lanes::load<W>(g.young + i);
    lanes::store<W>(sigma * area, g.force + i);
    lanes::store<W>(area * length * sigma * sigma / (L(2.0) * young), g.elastic + i);
    lanes::store<W>(area * length * fabs(sigma) * lanes::load<W>(g.dep + i), g.plastic + i);
  }
}

// Entry i of the group with harmless values.
void group_fill(TrussGroup& g, int i) {
  g.e[0][i] = 1.0, g.e[1][i] = g.e[2][i] = 0.0;
  g.previous[i] = g.length[i] = 1.0;
  g.sigma[i] = 0.0, g.young[i] = 1.0;
  g.area[i] = g.length0[i] = g.mass[i] = g.cap[i] = 1.0;
  g.bends[i] = 0.0;
  g.dep[i] = 0.0;
}

[[gnu::target("avx2")]] void group_strains_wide(TrussGroup& g, int count) {
  group_strains<lanes::Lanes<4>, 4>(g, count);
}
[[gnu::target("avx2")]] void group_steps_wide(TrussGroup& g, int count, double dt_min) {
  group_steps<lanes::Lanes<4>, 4>(g, count, dt_min);
}
[[gnu::target("avx2")]] void group_close_wide(TrussGroup& g, int count) {
  group_close<lanes::Lanes<4>, 4>(g, count);
}

// Steps 1-10 of trusses first..last (at most kReturnLanes) into their
// slots, their arithmetic in lanes and their rated returns side by side;
// nothing outside the trusses is written. Trusses on expression curves are
// marked serial and left to the main thread, which takes them with
// `publish`: the curve's argument published for the evaluator.
void update_trusses(int32_t first, int32_t last, TrussSlot* slots, PartCache& parts,
                    bool publish = false) {
  const bool wide = lanes::wide_lanes();
  const int count = last - first + 1;
  const int padded = (count + 3) / 4 * 4;
  TrussGroup g;
  bool active[kReturnLanes], bends_of[kReturnLanes];
  double erosion_of[kReturnLanes];
  const double dt = rg(kTimeStep), dt_min = rg(kTimeStepMin);
  const int32_t nt = trusses();
  for (int i = 0; i < padded; ++i) {
    const int32_t k = first + i;
    active[i] = false;
    if (i >= count) {
      group_fill(g, i);
      continue;
    }
    if (k + kAhead <= nt) prefetch_truss(k + kAhead);
    TrussSlot& ts = slots[i];
    ts.reset();
    if (!publish && expression_curve(itruss(k, kTrussCurve))) {
      ts.serial = true;
      group_fill(g, i);
      continue;
    }
    parts.look_up(itruss(k, kTrussPartId));
    ts.part = parts.index;
    erosion_of[i] = parts.erosion;
    if (rtruss(k, kTrussDamage) >= 1.0 || itruss(k, kTrussFailed) != 0) {
      group_fill(g, i);
      continue;
    }
    active[i] = true;
    const double* x1 = coord(itruss(k, kTrussNode1));
    const double* x2 = coord(itruss(k, kTrussNode2));
    for (int c = 0; c < 3; ++c) g.e[c][i] = x2[c] - x1[c];
    g.previous[i] = rtruss(k, kTrussCurrentLength);
    g.sigma[i] = rtruss(k, kTrussStress);
    g.young[i] = rtruss(k, kTrussYoung);
    g.area[i] = rtruss(k, kTrussArea);
    g.length0[i] = rtruss(k, kTrussLength);
    g.mass[i] = rtruss(k, kTrussMass);
    g.cap[i] = rtruss(k, kTrussStepCap);
    bends_of[i] = itruss(k, kTrussBend) != 0;
    const int64_t bends = bends_of[i] ? -1 : 0;
    std::memcpy(&g.bends[i], &bends, sizeof bends);
    g.dep[i] = 0.0;
  }
  if (wide)
    group_strains_wide(g, padded);
  else
    group_strains<lanes::Lanes<2>, 2>(g, padded);
  PendingReturn returns[kReturnLanes];
  int32_t lane_entry[kReturnLanes];
  int lanes_taken = 0;
  for (int i = 0; i < count; ++i) {
    if (!active[i]) continue;
    const int32_t k = first + i;
    TrussSlot& ts = slots[i];
    const double previous = g.previous[i], length = g.length[i];
    // A bar whose ends meet has no axis and no strain: it fails.
    if (!(previous > 0.0) || !(length > 0.0)) {
      active[i] = false;
      group_fill(g, i);
      continue;
    }
    ts.live = true;
    ts.sigma = g.sigma[i];
    ts.eps_p = rtruss(k, kTrussPlasticStrain);
    ts.damage = rtruss(k, kTrussDamage);
    const double strain = g.strain[i];
    if (strain == 0.0) continue;
    const int32_t curve = itruss(k, kTrussCurve);
    const double trial = g.trial[i], young = g.young[i];
    const double sy = curve_at(curve, ts.eps_p, publish);
    if (std::fabs(trial) <= sy) {
      ts.sigma = trial;
      g.sigma[i] = trial;
      continue;
    }
    const double delta1 = (std::fabs(trial) - sy) / young;
    const double sy2 = curve_at(curve, ts.eps_p + delta1, publish);
    const double c = rtruss(k, kTrussRateC), eps0 = rtruss(k, kTrussRateEps0);
    if (!rebar_law::rate_free(c, eps0)) {
      returns[lanes_taken].ret = rebar_law::RateReturn(std::fabs(trial), sy, sy2, young, dt, c, eps0);
      returns[lanes_taken].trial = trial;
      ts.rated = true;
      lane_entry[lanes_taken++] = i;
    } else {
      const double dep =
          rebar_law::plastic_increment(std::fabs(trial), sy, sy2, young, dt, c, eps0);
      apply_return(truss_material(k), ts, trial, dep);
      g.sigma[i] = ts.sigma;
      g.dep[i] = dep;
    }
  }
  if (wide)
    group_steps_wide(g, padded, dt_min);
  else
    group_steps<lanes::Lanes<2>, 2>(g, padded, dt_min);
  take_passes(returns, lanes_taken);
  for (int l = 0; l < lanes_taken; ++l) {
    const int i = lane_entry[l];
    const int32_t k = first + i;
    TrussSlot& ts = slots[i];
    const double dep = returns[l].ret.dep;
    apply_return(truss_material(k), ts, returns[l].trial, dep);
    g.sigma[i] = ts.sigma;
    g.dep[i] = dep;
  }
  if (wide)
    group_close_wide(g, padded);
  else
    group_close<lanes::Lanes<2>, 2>(g, padded);
  for (int i = 0; i < count; ++i) {
    if (!active[i]) continue;
    TrussSlot& ts = slots[i];
    ts.rated = false;
    ts.added = g.added[i];
    ts.step = g.step[i];
    const double erosion = erosion_of[i];
    ts.erode = g.axial[i] < erosion || (bends_of[i] && g.bending[i] < erosion);
    for (int c = 0; c < 3; ++c) ts.axis[c] = g.e[c][i];
    ts.length = g.length[i];
    ts.diameter = g.diameter[i];
    ts.force = g.force[i];
    ts.dep = g.dep[i];
    ts.elastic = g.elastic[i];
    ts.plastic = g.plastic[i];
  }
}

// Adds the bar's half surface to the node's axis sum, oriented with the sum
// so that bars meeting head to head do not cancel.
void add_axis(int32_t r, const double* e, double weight) {
  double* a = &rnode(r, kNodeAxis);
  const double sign = a[0] * e[0] + a[1] * e[1] + a[2] * e[2] < 0.0 ? -1.0 : 1.0;
  for (int i = 0; i < 3; ++i) a[i] += sign * e[i] * weight;
}

// Step 11 and the time-step bookkeeping of truss k, in truss order.
void gather_truss(int32_t k, const TrussSlot& s, double* force, double* added) {
  const int32_t r1 = itruss(k, kTrussEnd1), r2 = itruss(k, kTrussEnd2);
  if (!s.live) {
    // The strain energy a bar holds when it breaks is released, not lost:
    // it stays in the part's work, as the work of an eroded solid does.
    const double sigma = rtruss(k, kTrussStress);
    if (sigma != 0.0 && rtruss(k, kTrussCurrentLength) > 0.0) {
      const double released = rtruss(k, kTrussArea) * rtruss(k, kTrussLength) * sigma * sigma /
                              (2.0 * rtruss(k, kTrussYoung));
      rg(kRebarEnergyFirst + 2) += released;
      rglob(itruss(k, kTrussPart), 4) += released;
    }
    itruss(k, kTrussFailed) = 1;
    rtruss(k, kTrussStress) = 0.0;
    rtruss(k, kTrussForce) = 0.0;
    return;
  }
  const double radius = 0.5 * rtruss(k, kTrussDiameter0);
  for (int32_t r : {r1, r2}) rnode(r, kNodeRadius) = std::max(rnode(r, kNodeRadius), radius);
  const int32_t g1 = itruss(k, kTrussNode1), g2 = itruss(k, kTrussNode2);
  if (s.added > 0.0) {
    added[g1 - 1] += s.added;
    added[g2 - 1] += s.added;
  }
  rg(kRebarTimeStep) = std::min(rg(kRebarTimeStep), s.step);
  double step = s.step;
  if (ig(kFrequencyCutoffCount) > 0) freq_cut_rebar_dt_(k, step);
  if (s.part >= 1) {
    double& critical =
        db_at(slot::ip_part_rdata, int64_t{kPartWords} * (s.part - 1) + kPartCriticalStep);
    if (critical == 0.0 || critical > step) {
      // The part row reports an element here: the truss's own ID, not the
      // number of its rebar part.
      db_at(slot::ip_part_rdata, int64_t{kPartWords} * (s.part - 1) + kPartCriticalId) =
          itruss(k, kTrussId);
      critical = step;
    }
  }
  if (s.erode) {
    itruss(k, kTrussFailed) = 1;
    erode_element_(k, kTrussCode, 1);
  }
  const double weight = rebar_law::kHalfPi * s.length * s.diameter;
  add_axis(r1, s.axis, weight);
  add_axis(r2, s.axis, weight);
  const int32_t p = itruss(k, kTrussPart);
  rglob(p, 1) += rtruss(k, kTrussMass);
  rg(kRebarEnergyFirst + 1) += s.elastic;
  rglob(p, 3) += s.elastic;
  rg(kRebarEnergyFirst + 2) += s.plastic;
  rglob(p, 4) += s.plastic;
  for (int i = 0; i < 3; ++i) {
    force[3 * (g1 - 1) + i] += s.force * s.axis[i];
    force[3 * (g2 - 1) + i] -= s.force * s.axis[i];
  }
  const double curve = std::nearbyint(rtruss(k, kTrussTaufCurve));
  for (int32_t r : {r1, r2}) {
    rnode(r, kNodeBondStrength) = rtruss(k, kTrussTauf);
    rnode(r, kNodeBondCurve) = curve;
  }
  rtruss(k, kTrussDiameter) = s.diameter;
  rtruss(k, kTrussCurrentLength) = s.length;
  rtruss(k, kTrussDamage) = s.damage;
  rtruss(k, kTrussPlasticStrain) = s.eps_p;
  rtruss(k, kTrussStress) = s.sigma;
  rtruss(k, kTrussForce) = s.force;
  rtruss(k, kTrussRate) = s.dep / rebar_law::guarded_step(rg(kTimeStep));
  rtruss(k, kTrussBondStress) = std::max(rnode(r1, kNodeBondStress), rnode(r2, kNodeBondStress));
}

// Energies of one hinge, booked into the totals after all trusses' so that
// every sum takes its terms in the order of a truss pass then a hinge pass.
struct HingeBook {
  int32_t part = 0;
  bool moment = false, released = false;
  double elastic = 0.0, plastic = 0.0;
};

std::vector<HingeBook>& hinge_books() {
  static std::vector<HingeBook> b;
  return b;
}

// Whether node c holds a hinge, and its neighbours and bars.
struct HingeNodes {
  int32_t a = 0, b = 0, ta = 0, tb = 0;
  bool present() const { return a != 0 && b != 0; }
};
HingeNodes hinge_nodes(int32_t c) {
  HingeNodes h;
  h.a = inode(c, kNodeHingeA);
  h.b = inode(c, kNodeHingeB);
  if (h.present()) h.ta = inode(c, kNodeHingeTrussA), h.tb = inode(c, kNodeHingeTrussB);
  return h;
}

// The book of the hinge at node c between two bending bars; true when one
// of its bars is broken: then it takes no moment, and the bending energy it
// held is released into the part's work, as a breaking truss's strain
// energy.
bool hinge_broken(int32_t c, const HingeNodes& n, HingeBook& book) {
  const int32_t ta = n.ta, tb = n.tb;
  book = HingeBook{};
  book.part = ta > 0 ? itruss(ta, kTrussPart) : inode(c, kNodePart);
  if ((ta > 0 && itruss(ta, kTrussFailed) != 0) || (tb > 0 && itruss(tb, kTrussFailed) != 0)) {
    const double held = rnode(c, kNodeHingeEnergy);
    if (held != 0.0) {
      book.released = true;
      book.plastic = held;
      rnode(c, kNodeHingeEnergy) = 0.0;
    }
    return true;
  }
  return false;
}

// A hinge whose moment is to be taken: its node and the global numbers of
// its neighbours and its own.
struct HingeJob {
  int32_t c = 0, ga = 0, gb = 0, gc = 0;
};
using HingeMoment = rebar_law::HingeValues<double>;

// Hinges taken side by side: their moments depend on nothing another
// writes, and their forces are added afterwards in node order.
constexpr int kHingeLanes = 8;

// The moments of jobs[0..count), count <= kHingeLanes, in the lanes of L
// (lanes past the jobs copy the first and are dropped).
template <class L, int W>
KESTROM_INLINE inline void hinge_moments_lanes(const HingeJob* jobs, int count, HingeMoment* out) {
  for (int first = 0; first < count; first += W) {
    L xa[3] = {0.0, 0.0, 0.0}, xb[3] = {0.0, 0.0, 0.0}, xc[3] = {0.0, 0.0, 0.0};
    L young = 0.0, yield = 0.0, d = 0.0, tp = 0.0;
    for (int p = 0; p < W; ++p) {
      const HingeJob& j = jobs[first + p < count ? first + p : first];
      const double *a = coord(j.ga), *b = coord(j.gb), *x = coord(j.gc);
      for (int i = 0; i < 3; ++i) xa[i].set(p, a[i]), xb[i].set(p, b[i]), xc[i].set(p, x[i]);
      young.set(p, rnode(j.c, kNodeHingeYoung));
      yield.set(p, rnode(j.c, kNodeHingeYield));
      d.set(p, rnode(j.c, kNodeHingeDiameter));
      tp.set(p, rnode(j.c, kNodeHingeAngle));
    }
    rebar_law::HingeValues<L> v;
    rebar_law::hinge_values(xa, xb, xc, young, yield, d, tp, v);
    for (int p = 0; p < W && first + p < count; ++p) {
      HingeMoment& h = out[first + p];
      for (int i = 0; i < 3; ++i)
        h.force_a[i] = v.force_a[i][p], h.force_b[i] = v.force_b[i][p],
        h.force_c[i] = v.force_c[i][p];
      h.plastic_angle = v.plastic_angle[p], h.moment = v.moment[p];
      h.plastic_rotation = v.plastic_rotation[p], h.plastic_work = v.plastic_work[p];
      h.elastic = v.elastic[p];
    }
  }
}

// Eight hinges in two registers of four: the chains of square roots and
// divisions of the two halves overlap.
[[gnu::target("avx2")]] void hinge_moments_wide(const HingeJob* jobs, int count,
                                                HingeMoment* out) {
  hinge_moments_lanes<lanes::Group<4, 2>, 8>(jobs, count, out);
}

void hinge_moments(const HingeJob* jobs, int count, HingeMoment* out) {
  if (lanes::wide_lanes())
    hinge_moments_wide(jobs, count, out);
  else
    hinge_moments_lanes<lanes::Lanes<2>, 2>(jobs, count, out);
}

// The hinge's moment into the forces, its plastic angle and its book.
void apply_hinge(const HingeJob& j, const HingeMoment& h, double* force, HingeBook& book) {
  for (int i = 0; i < 3; ++i) {
    force[3 * (j.ga - 1) + i] += h.force_a[i];
    force[3 * (j.gb - 1) + i] += h.force_b[i];
    force[3 * (j.gc - 1) + i] += h.force_c[i];
  }
  rnode(j.c, kNodeHingeAngle) = h.plastic_angle;
  book.moment = true;
  book.plastic = h.plastic_work;
  book.elastic = h.elastic;
  rnode(j.c, kNodeHingeEnergy) = h.elastic;
}

// The booked hinge energies into the totals and the parts, in node order.
void add_hinge_energies(int32_t count) {
  const std::vector<HingeBook>& books = hinge_books();
  for (int32_t c = 1; c <= count; ++c) {
    const HingeBook& h = books[c - 1];
    if (h.released) {
      rg(kRebarEnergyFirst + 2) += h.plastic;
      rglob(h.part, 4) += h.plastic;
    } else if (h.moment) {
      rg(kRebarEnergyFirst + 2) += h.plastic;
      rg(kRebarEnergyFirst + 1) += h.elastic;
      // The hinge's energies are the bar's: its part books them with the
      // trusses', so that the energy balance counts the work of the moments.
      rglob(h.part, 3) += h.elastic;
      rglob(h.part, 4) += h.plastic;
    }
  }
}

// True when a curve or function record is evaluated rather than tabulated.
bool model_has_expression_curves() {
  const int32_t records = ig(kCurveCount) + ig(kFunctionCount);
  for (int32_t c = 1; c <= records; ++c)
    if (expression_curve(c)) return true;
  return false;
}

void clear_node(int32_t r) {
  for (int f = kNodeAxis; f < kNodeAxis + 3; ++f) rnode(r, f) = 0.0;
  rnode(r, kNodeRadius) = 0.0;
}

// The nodes behind the gather: once no later truss reaches a node, its bond
// area is final, and a hinge whose three nodes and two bars are all behind
// takes its moment, in node order, on top of the complete truss forces.
struct NodeFinish {
  int32_t cleared = 0;     // nodes 1..cleared have their axis and radius cleared
  int32_t normalised = 0;  // nodes 1..normalised have their bond area
  int32_t hinged = 0;      // nodes 1..hinged have their hinge done
  bool any_hinge = false;

  void clear_to(int32_t r) {
    while (cleared < r) clear_node(++cleared);
  }
  // below: the lowest node a truss after `gathered` reaches; `all` when
  // every truss is gathered.
  void advance(int32_t below, int32_t gathered, double* force, bool all = false) {
    const int32_t last = below - 1;
    clear_to(last);
    while (normalised < last) {
      const int32_t r = ++normalised;
      double area = 0.0;
      normalize_(&rnode(r, kNodeAxis), area);
      rnode(r, kNodeBondArea) = area;
    }
    std::vector<HingeBook>& books = hinge_books();
    HingeJob jobs[kHingeLanes];
    int queued = 0;
    auto take_moments = [&] {
      HingeMoment moments[kHingeLanes];
      hinge_moments(jobs, queued, moments);
      for (int q = 0; q < queued; ++q) apply_hinge(jobs[q], moments[q], force, books[jobs[q].c - 1]);
      queued = 0;
    };
    while (hinged < normalised) {
      const int32_t c = hinged + 1;
      // The hinge nodes' lines are asked for further ahead than the trusses':
      // a hinge takes less work than a truss to cover their latency.
      if (c + 2 * kAhead <= normalised) prefetch_hinge_node(c + 2 * kAhead);
      const HingeNodes n = hinge_nodes(c);
      if (n.present()) {
        if (!all && (std::max({n.a, n.b, c}) > normalised || std::max(n.ta, n.tb) > gathered))
          break;
        if (!hinge_broken(c, n, books[c - 1])) {
          jobs[queued++] = {c, inode(n.a, kNodeIndex), inode(n.b, kNodeIndex), inode(c, kNodeIndex)};
          if (queued == kHingeLanes) take_moments();
        }
        any_hinge = true;
      } else {
        books[c - 1] = HingeBook{};
      }
      hinged = c;
    }
    if (queued > 0) take_moments();
  }
};

}  // namespace

void rebar_force_update_1_() {
  const int32_t nt = trusses(), nn = nodes();
  rg(kRebarEnergyFirst + 1) = 0.0;
  rg(kRebarTimeStep) = 1e20;
  for (int32_t p = 1; p <= parts(); ++p) rglob(p, 1) = rglob(p, 3) = 0.0;
  // Trusses on expression curves are updated after all others and before
  // any gather, as the evaluator may read what the gather writes: such a
  // model takes all trusses as one block. So does a parallel update: with
  // threads waiting on the gather of every block, the barriers would cost
  // more than the caches save. The block size does not change the results.
  const bool parallel = nt > 256 && omp_get_max_threads() > 1;
  const int32_t block = parallel || model_has_expression_curves() ? std::max(nt, 1) : kTrussBlock;
  const int32_t blocks = (nt + block - 1) / block;
  std::vector<TrussSlot>& s = slots();
  const auto slots_needed = static_cast<size_t>(std::min(nt, block));
  if (s.size() < slots_needed) s.resize(slots_needed);
  std::vector<HingeBook>& books = hinge_books();
  if (books.size() < static_cast<size_t>(nn)) books.resize(static_cast<size_t>(nn));
  // reach[b]: the lowest node that a truss of block b or a later one reaches.
  static std::vector<int32_t> reach;
  if (reach.size() < static_cast<size_t>(blocks) + 1) reach.resize(static_cast<size_t>(blocks) + 1);
  reach[blocks] = nn + 1;
  double* force = db_view(slot::ip_node_force).data();
  double* added = db_view(slot::ip_node_addmass).data();
  NodeFinish finish;
#pragma omp parallel if (parallel)
  {
    if (blocks > 1) {
#pragma omp for schedule(static)
      for (int32_t b = 0; b < blocks; ++b) {
        int32_t low = nn + 1;
        const int32_t first = 1 + b * block, last = std::min(nt, first + block - 1);
        for (int32_t k = first; k <= last; ++k)
          low = std::min({low, itruss(k, kTrussEnd1), itruss(k, kTrussEnd2)});
        reach[b] = low;
      }
#pragma omp master
      for (int32_t b = blocks - 1; b >= 0; --b) reach[b] = std::min(reach[b], reach[b + 1]);
#pragma omp barrier
    }
    PartCache parts_seen;
    for (int32_t b = 0; b < blocks; ++b) {
      const int32_t first = 1 + b * block, last = std::min(nt, first + block - 1);
      const int32_t groups = (last - first + kReturnLanes) / kReturnLanes;
#pragma omp for schedule(static)
      for (int32_t g = 0; g < groups; ++g) {
        const int32_t from = first + g * kReturnLanes;
        update_trusses(from, std::min(last, from + kReturnLanes - 1), &s[from - first], parts_seen);
      }
      // The main thread runs the expression curves, the gather and the
      // erosion and frequency cut-off services it calls.
#pragma omp master
      {
        for (int32_t k = first; k <= last; ++k)
          if (s[k - first].serial) update_trusses(k, k, &s[k - first], parts_seen, true);
        for (int32_t k = first; k <= last; ++k) {
          if (k + kAhead <= last) {
            prefetch_node(itruss(k + kAhead, kTrussEnd1));
            prefetch_node(itruss(k + kAhead, kTrussEnd2));
          }
          finish.clear_to(std::max(itruss(k, kTrussEnd1), itruss(k, kTrussEnd2)));
          gather_truss(k, s[k - first], force, added);
        }
        finish.advance(reach[b + 1], last, force);
      }
#pragma omp barrier
    }
  }
  finish.advance(nn + 1, nt, force, true);
  if (finish.any_hinge) add_hinge_energies(nn);
}

}  // namespace rebar

void rebar_force_update_() {
  if (ig(kRebarTrussCount) < 1) {
    rg(kRebarTimeStep) = 1e20;
    return;
  }
  timer_start_(kClockTiesRebar);
  rebar::rebar_force_update_1_();
  timer_stop_(kClockTiesRebar);
}
