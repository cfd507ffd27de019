// Spring connectors (*CONNECTOR_SPRING): the set-up of the user springs and
// the per-cycle pass over the whole spring table (user springs first, then
// the internal springs of the tied meshes and of the cut constraint nodes).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "connectors/springs/springs.h"
#include "connectors_entry.h"
#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model/tables/tables_internal.h"
#include "numerics.h"
#include "spring_laws.h"
#include "units.h"

namespace {

constexpr int32_t kw = kKeywordConnectorSpring;
constexpr int kUnitSpringOut = 113;
// Expression variables the pass sets before it evaluates a spring's
// functions: "dnorm" the effective elongation, "vnorm" its rate, "dnorm_min"
// and "dnorm_max" the smallest and largest elongation so far.
constexpr int kVariableElongation = 173;
constexpr int kVariableRate = 158;
constexpr int kVariableSmallest = 203;
constexpr int kVariableLargest = 204;

// Real fields of the card (after the three leading integers) and the integer
// field of the direction flag.
constexpr int kRealMass = 1, kRealStiffness = 2, kRealDamping = 3, kRealFailure = 4,
              kRealLength = 5;
constexpr int kIntId = 1, kIntNode1 = 2, kIntNode2 = 3, kIntDirection = 4;

double function_word(int32_t k, int64_t w) {
  const slot::R s = db_sub(slot::ip_rfcn, kw);
  const int64_t j = keyword_record_length(kPoolR, kw) * (k - 1) + w;
  return j <= db_filled_length(kPoolR, s) ? db_at(s, j) : 0.0;
}

void iline(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void rline(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}

double evaluate(int32_t index, double x) {
  double value = 0.0;
  load_curve_(index, x, value);
  return value;
}

// Refuses IDs below 1 and finds a repeated ID by sorting (ID, command) pairs,
// so that any ID range costs memory by the number of springs only.
void check_spring_ids(int32_t n) {
  std::vector<std::pair<int32_t, int32_t>> ids;
  ids.reserve(static_cast<size_t>(n));
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t id = tables::int_word(kw, k, kIntId);
    if (id < 1) error1_(kw, k, 1, 1, kMsgValueNotPositive, 1, id, 0, 0);
    ids.emplace_back(id, k);
  }
  std::sort(ids.begin(), ids.end());
  // The later command of the first repeated ID in input order is named.
  int32_t worst = 0, worst_id = 0;
  for (size_t i = 1; i < ids.size(); ++i)
    if (ids[i].first == ids[i - 1].first && (worst == 0 || ids[i].second < worst))
      worst = ids[i].second, worst_id = ids[i].first;
  if (worst != 0) error1_(kw, worst, 1, 1, kMsgMultiplyDefinedSpringId, 1, worst_id, 0, 0);
}

bool ascii_output_cycle() {
  return rg(kAsciiAccumulator) >= rg(kAsciiInterval);
}

void report_failure(int32_t i, double limit) {
  if (ig(kLogFilesFlag) != 1) return;
  const int32_t id = i <= ig(kSpringCount) ? db_at(slot::ip_spring_i2u, i) : 0;
  unit_write_line(kUnitInfo, "");
  unit_write_line(kUnitInfo, list_directed({"Spring failure at time", rg(kCurrentTime)}));
  unit_write_line(kUnitInfo, list_directed({"   ID:   ", id, i}));
  unit_write_line(kUnitInfo, list_directed({"   force:", limit}));
  unit_flush(kUnitInfo);
}

}  // namespace

// ---- Set-up of the user springs -----------------------------------------------------

void init_spring_element_() {
  const int32_t n = ig(kSpringCount);
  write_iinfo_("[ SPRING CONNECTORS ]", 0, 21, 0);
  write_blank_();
  check_spring_ids(n);
  int32_t* ptr_s = &db_at(slot::ip_spring_ptr_sn, 1);
  int32_t* ptr_m = &db_at(slot::ip_spring_ptr_mn, 1);
  ptr_s[0] = ptr_m[0] = 1;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t id = tables::int_word(kw, i, kIntId);
    const int32_t user1 = tables::int_word(kw, i, kIntNode1);
    const int32_t user2 = tables::int_word(kw, i, kIntNode2);
    const int32_t flag = tables::int_word(kw, i, kIntDirection);
    const int32_t n1 = node_u2i_(user1, 0);
    if (n1 == 0) error1_(kw, i, 1, 2, kMsgInvalidNodeId, 1, user1, 0, 0);
    const int32_t n2 = node_u2i_(user2, 0);
    if (n2 == 0) error1_(kw, i, 1, 3, kMsgInvalidNodeId, 1, user2, 0, 0);
    const double m = tables::real_word(kw, i, kRealMass);
    double k = tables::real_word(kw, i, kRealStiffness);
    double zeta = tables::real_word(kw, i, kRealDamping);
    double limit = tables::real_word(kw, i, kRealFailure);
    if (limit == 0.0) limit = spring_law::kNoLimit;
    double length = tables::real_word(kw, i, kRealLength);
    const int32_t stiffness_id = tables::rounded(function_word(i, kRealStiffness));
    const int32_t damping_id = tables::rounded(function_word(i, kRealDamping));
    // A negative stiffness would select the automatic one, a negative damping
    // ratio feeds energy in, a negative failure force fails the spring at
    // once: each is refused at its field, as a direction flag out of 0..2.
    if (stiffness_id == 0 && k < 0.0) error0_(kw, i, 1, 5, kMsgInvalidValue, 1);
    if (damping_id == 0 && zeta < 0.0) error0_(kw, i, 1, 6, kMsgInvalidValue, 1);
    if (limit < 0.0) error0_(kw, i, 1, 7, kMsgInvalidValue, 1);
    if (flag < 0 || flag > 2) error0_(kw, i, 1, 8, kMsgInvalidValue, 1);
    int32_t stiffness_fn = 0, damping_fn = 0;
    if (stiffness_id != 0) {
      stiffness_fn = curve_u2i_(stiffness_id, 0);
      if (stiffness_fn == 0) error1_(kw, i, 1, 5, kMsgInvalidFunctionId, 1, stiffness_id, 0, 0);
      expression_variable(kVariableElongation) = 0.0;
      const double f0 = evaluate(stiffness_fn, 0.0);
      expression_variable(kVariableElongation) = spring_law::kSlopeStep;
      const double f1 = evaluate(stiffness_fn, spring_law::kSlopeStep);
      k = (f1 - f0) / spring_law::kSlopeStep;
    }
    if (damping_id != 0) {
      damping_fn = curve_u2i_(damping_id, 0);
      if (damping_fn == 0) error1_(kw, i, 1, 6, kMsgInvalidFunctionId, 1, damping_id, 0, 0);
      zeta = 0.0;
    }
    // A spring that has a stiffness moves its own mass: without one its step
    // would be 0 or not a number. A negative mass is refused in any case: it
    // would take mass from the nodes and turn the automatic stiffness negative.
    if (!(m >= 0.0) || ((k > 0.0 || stiffness_fn != 0) && !(m > 0.0)))
      error0_(kw, i, 1, 4, kMsgMassNotPositive, 1);
    rg(kConnectorTimeStep) = std::min(rg(kConnectorTimeStep), spring_law::build_step(zeta, m, k));

    iline("  SPRING ID", id);
    iline("  Node 1", user1);
    iline("  Node 2", user2);
    rline("  Mass", m);
    if (stiffness_fn != 0)
      iline("  Stiffness function ID", stiffness_id);
    else
      rline("  Stiffness", k);
    if (damping_fn != 0)
      iline("  Damping function ID", damping_id);
    else
      rline("  Damping", zeta);
    rline("  Failure force", limit);
    iline("  Force direction flag", flag);
    write_blank_();

    db_at(slot::ip_spring_i2u, i) = id;
    ptr_s = &db_at(slot::ip_spring_ptr_sn, 1);
    ptr_m = &db_at(slot::ip_spring_ptr_mn, 1);
    ptr_s[i] = ptr_s[i - 1] + 1;
    ptr_m[i] = ptr_m[i - 1] + 1;
    db_at(slot::ip_spring_sn, ptr_s[i - 1]) = n1;
    db_at(slot::ip_spring_mn, ptr_m[i - 1]) = n2;
    for (int w = 1; w <= 2; ++w) {
      db_at(slot::ip_spring_ssf, 2 * (ptr_s[i - 1] - 1) + w) = 1.0;
      db_at(slot::ip_spring_msf, 2 * (ptr_m[i - 1] - 1) + w) = 1.0;
    }
    if (length == 0.0) {
      double d[3];
      for (int c = 0; c < 3; ++c)
        d[c] = db_at(slot::ip_node_coord, 3 * (n2 - 1) + c + 1) -
               db_at(slot::ip_node_coord, 3 * (n1 - 1) + c + 1);
      length = std::sqrt(dot_(d, d));
    }
    double* r = &db_at(slot::ip_spring_data, 20 * (i - 1) + 1);
    std::fill(r, r + 20, 0.0);
    r[0] = 0.5 * m;
    r[1] = length;
    r[2] = -k;
    r[3] = zeta;
    r[4] = limit;
    r[6] = flag;
    r[7] = stiffness_fn;
    r[8] = damping_fn;
    db_at(slot::ip_node_mass, n1) += 0.5 * m;
    db_at(slot::ip_node_mass, n2) += 0.5 * m;
  }
  write_blank_();
}

// ---- The spring pass ---------------------------------------------------------------------

namespace {

// Sums of one side: point, velocity and the added mass it carries.
struct Side {
  double x[3] = {0.0, 0.0, 0.0};
  double v[3] = {0.0, 0.0, 0.0};
  double mass = 0.0;
  bool free_node = false;
};

Side side_sums(const int32_t* nodes, const double* weights, int32_t first, int32_t last,
               const double* coord, const double* velo, const double* added,
               const int32_t* free_flags) {
  Side s;
  for (int32_t j = first; j < last; ++j) {
    const int32_t node = nodes[j - 1];
    if (node < 1) continue;
    const double wx = weights[2 * (j - 1)], wv = weights[2 * (j - 1) + 1];
    const double* x = coord + 3 * (node - 1);
    const double* v = velo + 3 * (node - 1);
    for (int c = 0; c < 3; ++c) {
      s.x[c] += wx * x[c];
      s.v[c] += wv * v[c];
    }
    s.mass += std::max(wx, 0.0) * (added != nullptr ? added[node - 1] : 0.0);
    if (free_flags != nullptr && free_flags[node - 1] == 1) s.free_node = true;
  }
  return s;
}

// The springs whose mass the last pass counted in the kinetic energy, and
// the kinetic energy it booked for them.
std::vector<char>& counted_springs() {
  static std::vector<char> counted;
  return counted;
}
double& booked_spring_kinetic() {
  static double booked = 0.0;
  return booked;
}

// Tied-mesh failure law of an internal spring on the force vector f; returns
// the damage and adds the elastic energy it books.
double tie_failure(double* r, int32_t entry, int32_t& state, double e, double k, double* f,
                   double& elastic) {
  int32_t* ifail = &db_at(slot::ip_merge_ifail, 10 * (entry - 1) + 1);
  double* rfail = &db_at(slot::ip_merge_rfail, 20 * (entry - 1) + 1);
  const int32_t definition = tables::rounded(r[5]);
  double* m = definition > 0 ? &db_at(slot::ip_merge_data, 50 * (definition - 1) + 1) : nullptr;
  const double f_length = std::sqrt(dot_(f, f));
  double damage = 0.0;
  // The force, function and bolt criteria are tested with the command's
  // summed tie forces after the time integration: a tie they released lets
  // go of its spring, whose elastic energy is booked as dissipated, taken
  // between the last pass's elongation (word 12) and this one's as the
  // central-difference step holds it.
  if (ifail[4] >= 2 && ifail[4] <= 4 && ifail[2] != 0) {
    state = 1;
    r[4] = 0.0;
    rg(kSpringEnergyFirst + 2) += 0.5 * k * r[11] * e;
    for (int a = 0; a < 3; ++a) {
      f[a] = 0.0;
      rfail[9 + a] = 0.0;
    }
    return 1.0;
  }
  if (ifail[4] == 1) {
    const spring_law::CohesiveResult c =
        spring_law::cohesive_law(rfail[2], rfail[3], rfail[4], rfail[5], rfail[8], e, k);
    if (c.failed) {
      state = 1;
      r[4] = 0.0;
      if (m != nullptr) m[8] += rfail[8];
      // The tie is gone for good: completely failed, its node no longer
      // tied (the keyword restart leaves it out), the contact surfaces
      // rebuilt.
      ifail[2] = 2;
      db_at(slot::ip_merge_n2f, ifail[0]) = -entry;
      ig(kContactRebuild) = 1;
      // The elastic energy it held at the onset goes with it.
      rg(kSpringEnergyFirst + 2) += c.let_go;
    } else {
      elastic += c.elastic * f_length;
    }
    for (int a = 0; a < 3; ++a) f[a] *= c.scale;
    rfail[14] = c.dissipated;
    damage = c.damage;
  } else {
    // A tie without a failure law holds the plain spring energy.
    elastic += 0.5 * k * e * e;
  }
  if (ifail[2] != 0 && m != nullptr)
    for (int a = 0; a < 3; ++a) m[a] += f[a];
  for (int a = 0; a < 3; ++a) rfail[9 + a] = -f[a];
  return damage;
}

void spring_table_pass(int32_t users, int32_t n);

}  // namespace

void spring_forces_() {
  rg(kSpringEnergyFirst) = 0.0;
  rg(kSpringEnergyFirst + 1) = 0.0;
  rg(kConnectorTimeStep) = spring_law::kNoLimit;
  const int32_t users = ig(kSpringCount);
  const int32_t n = users + ig(kMergeSpringCount);
  counted_springs().assign(static_cast<size_t>(std::max(n, 0)), 0);
  booked_spring_kinetic() = 0.0;
  if (n > 0) spring_table_pass(users, n);
  spring_3d_forces_();
}

// The pass takes the side velocities at its own time, half a step before
// the nodes' time of the energy rows: while the sides change speed fast (a
// pulse across a penalty tie) that kinetic energy is off the nodes' by the
// velocity change. Here each side gets the measure the nodes get,
// |sum w v|^2 - |sum w change|^2 / 4, from the same weighted sums.
void spring_kinetic_at_time_(std::span<const double> velocity, std::span<const double> change) {
  const std::vector<char>& counted = counted_springs();
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(counted.size()),
                                      ig(kSpringCount) + ig(kMergeSpringCount));
  if (n <= 0) return;
  const int32_t* ptr_s = db_view(slot::ip_spring_ptr_sn).data();
  const int32_t* ptr_m = db_view(slot::ip_spring_ptr_mn).data();
  const int32_t* sn = db_view(slot::ip_spring_sn).data();
  const int32_t* mn = db_view(slot::ip_spring_mn).data();
  const double* ssf = db_view(slot::ip_spring_ssf).data();
  const double* msf = db_view(slot::ip_spring_msf).data();
  const double* data = db_view(slot::ip_spring_data).data();
  const size_t nodes = velocity.size() / 3;
  if (change.size() < 3 * nodes) return;
  const auto measure = [&](const int32_t* side, const double* weights, int32_t first,
                           int32_t last) {
    double v[3] = {0.0, 0.0, 0.0}, d[3] = {0.0, 0.0, 0.0};
    for (int32_t j = first; j < last; ++j) {
      const int32_t node = side[j - 1];
      if (node < 1 || static_cast<size_t>(node) > nodes) continue;
      const double wv = weights[2 * (j - 1) + 1];
      for (int c = 0; c < 3; ++c) {
        v[c] += wv * velocity[3 * static_cast<size_t>(node - 1) + c];
        d[c] += wv * change[3 * static_cast<size_t>(node - 1) + c];
      }
    }
    return dot_(v, v) - 0.25 * dot_(d, d);
  };
  double kinetic = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    if (counted[static_cast<size_t>(i - 1)] == 0) continue;
    const double mass = data[20 * (i - 1)];
    kinetic +=
        mass * 0.5 *
        (measure(sn, ssf, ptr_s[i - 1], ptr_s[i]) + measure(mn, msf, ptr_m[i - 1], ptr_m[i]));
  }
  rg(kSpringEnergyFirst + 1) += kinetic - booked_spring_kinetic();
  booked_spring_kinetic() = kinetic;
}

namespace {

void spring_table_pass(int32_t users, int32_t n) {
  const bool rows = ascii_output_cycle();
  const bool start_cycle = rg(kCurrentTime) == rg(kStartTime);
  const double t = rg(kCurrentTime), dt = rg(kTimeStep), dt_min = rg(kTimeStepMin);
  const double* coord = db_view(slot::ip_node_coord).data();
  const double* velo = db_view(slot::ip_node_velo).data();
  double* force = db_view(slot::ip_node_force).data();
  const double* added =
      db_view(slot::ip_node_addmass).size() > 0 ? db_view(slot::ip_node_addmass).data() : nullptr;
  const int32_t* free_flags =
      db_view(slot::ip_node_free).size() > 0 ? db_view(slot::ip_node_free).data() : nullptr;
  const int32_t* ptr_s = db_view(slot::ip_spring_ptr_sn).data();
  const int32_t* ptr_m = db_view(slot::ip_spring_ptr_mn).data();
  const int32_t* sn = db_view(slot::ip_spring_sn).data();
  const int32_t* mn = db_view(slot::ip_spring_mn).data();
  const double* ssf = db_view(slot::ip_spring_ssf).data();
  const double* msf = db_view(slot::ip_spring_msf).data();
  double* data = db_view(slot::ip_spring_data).data();
  int32_t* fail = db_view(slot::ip_spring_fail).data();
  double elastic = 0.0, kinetic = 0.0, step = spring_law::kNoLimit;
  double& damping_work = rg(kSpringEnergyFirst + 2);
  std::vector<char>& counted = counted_springs();

  for (int32_t i = 1; i <= n; ++i) {
    int32_t& state = fail[i - 1];
    const bool user = i <= users;
    double* r = data + 20 * (i - 1);
    if (state == 1) {
      if (rows && user) {
        fwrite_unit(kUnitSpringOut, "(e13.6,i10,3e13.5)",
                    {t, db_at(slot::ip_spring_i2u, i), 0.0, 0.0, 0.0});
      }
      // The mass of a failed spring stays on its nodes and moves with them:
      // its kinetic energy is still counted, a tie spring's too (its tie
      // released or separated, its nodes move on).
      if (user || !node_to_face_tie(r)) {
        const Side a = side_sums(sn, ssf, ptr_s[i - 1], ptr_s[i], coord, velo, added, nullptr);
        const Side b = side_sums(mn, msf, ptr_m[i - 1], ptr_m[i], coord, velo, added, nullptr);
        kinetic += r[0] * 0.5 * (dot_(a.v, a.v) + dot_(b.v, b.v));
        counted[static_cast<size_t>(i - 1)] = 1;
      }
      continue;
    }
    state = 0;
    const Side s1 =
        side_sums(sn, ssf, ptr_s[i - 1], ptr_s[i], coord, velo, added, user ? nullptr : free_flags);
    const Side s2 =
        side_sums(mn, msf, ptr_m[i - 1], ptr_m[i], coord, velo, added, user ? nullptr : free_flags);
    if (s1.free_node || s2.free_node) {
      state = 2;
      continue;
    }
    double nvec[3] = {s2.x[0] - s1.x[0], s2.x[1] - s1.x[1], s2.x[2] - s1.x[2]};
    double length = 0.0;
    normalize_(nvec, length);
    const double e0 = length - r[1];
    const double smallest = std::min(r[14], e0), largest = std::max(r[15], e0);
    const int32_t flag = tables::rounded(r[6]);
    const double e = spring_law::effective_elongation(e0, flag);
    const double dv[3] = {s2.v[0] - s1.v[0], s2.v[1] - s1.v[1], s2.v[2] - s1.v[2]};
    const double rate = dot_(dv, nvec);
    const int32_t stiffness_fn = tables::rounded(r[7]);
    const int32_t damping_fn = tables::rounded(r[8]);
    const bool given = r[2] < 0.0;  // as read at the start of the cycle
    expression_variable(kVariableElongation) = e;
    expression_variable(kVariableRate) = rate;
    expression_variable(kVariableSmallest) = smallest;
    expression_variable(kVariableLargest) = largest;
    const double side_mass = std::min(s1.mass, s2.mass);

    double f_scalar = 0.0, k = 0.0;
    if (stiffness_fn != 0) {
      f_scalar = evaluate(stiffness_fn, e);
      expression_variable(kVariableElongation) = e + spring_law::kSlopeStep;
      const double f1 = evaluate(stiffness_fn, e + spring_law::kSlopeStep);
      k = (f1 - f_scalar) / spring_law::kSlopeStep;
    } else if (given || damping_fn != 0) {
      k = -r[2];
      f_scalar = k * e;
    } else {
      const spring_law::AutomaticStiffness a =
          spring_law::automatic_stiffness(r[2], side_mass, r[0], dt, dt_min, start_cycle);
      k = a.k;
      r[2] = a.stored;
      // The tie's own step, in the run's step from the next cycle on.
      step = std::min(step, spring_law::stable_step(0.0, side_mass + r[0], a.stored));
      f_scalar = k * e;
    }
    // The elastic part of the axial force: the work of a stiffness function
    // is integrated over it, so that the damping force is booked only as
    // damping work.
    const double elastic_force = f_scalar;
    double c = 0.0, zeta = r[3];
    if (damping_fn != 0) {
      expression_variable(kVariableRate) = rate;
      const double d = evaluate(damping_fn, rate);
      zeta = 0.0;
      if (rate != 0.0) {
        f_scalar += d;
        c = d / rate;
        zeta = c / (2.0 * std::sqrt(r[0] * k));
      }
    } else {
      c = spring_law::damping_coefficient(r[3], r[0], k, given);
      f_scalar += c * rate;
    }
    double f[3] = {f_scalar * nvec[0], f_scalar * nvec[1], f_scalar * nvec[2]};
    if (given) step = std::min(step, spring_law::stable_step(zeta, side_mass + r[0], k));
    double damage = 0.0, tie_elastic = 0.0;
    const int32_t entry = tables::rounded(r[9]);
    if (entry != 0) damage = tie_failure(r, entry, state, e, k, f, tie_elastic);
    const double axial = dot_(f, nvec);
    if (rows && user)
      fwrite_unit(kUnitSpringOut, "(e13.6,i10,3e13.5)",
                  {t, db_at(slot::ip_spring_i2u, i), e, axial, c * rate});
    // Elastic energy the spring holds in this cycle.
    double held = tie_elastic;
    if (entry == 0)
      held =
          stiffness_fn == 0 ? 0.5 * k * e * e : r[13] + 0.5 * (r[12] + elastic_force) * (e - r[11]);
    if (axial > r[4]) {
      report_failure(i, r[4]);
      r[4] = 0.0;
      state = 1;
      // The energy a user spring held is lost with it: booked as its
      // dissipated work, so that the energy balance keeps it.
      if (entry == 0) damping_work += held;
      continue;
    }
    damping_work += rate * rate * c * dt;
    if (entry == 0 && stiffness_fn != 0) r[13] = held;
    elastic += held;
    r[11] = e;
    r[12] = stiffness_fn != 0 ? elastic_force : axial;
    r[10] = damage;
    r[14] = smallest;
    r[15] = largest;
    if (user || !node_to_face_tie(r)) {
      kinetic += r[0] * 0.5 * (dot_(s1.v, s1.v) + dot_(s2.v, s2.v));
      counted[static_cast<size_t>(i - 1)] = 1;
    }
    for (int32_t j = ptr_s[i - 1]; j < ptr_s[i]; ++j) {
      const int32_t node = sn[j - 1];
      if (node < 1) continue;
      const double wx = ssf[2 * (j - 1)];
      for (int a = 0; a < 3; ++a) force[3 * (node - 1) + a] += wx * f[a];
    }
    for (int32_t j = ptr_m[i - 1]; j < ptr_m[i]; ++j) {
      const int32_t node = mn[j - 1];
      if (node < 1) continue;
      const double wx = msf[2 * (j - 1)];
      for (int a = 0; a < 3; ++a) force[3 * (node - 1) + a] -= wx * f[a];
    }
  }
  rg(kSpringEnergyFirst) = elastic;
  rg(kSpringEnergyFirst + 1) = kinetic;
  booked_spring_kinetic() = kinetic;
  rg(kConnectorTimeStep) = step;
}

}  // namespace
