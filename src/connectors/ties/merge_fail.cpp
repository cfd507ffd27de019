// Tie failure during the run: after the time integration every active tie's
// force is measured, summed per tying command and tested against its
// failure criterion, and met ties are released; in the next cycle released
// cohesive ties soften, the cohesive work enters the energy balance and the
// merge history "merge.out" gets its rows.
//
// Per-tie work (forces, normals, cohesive laws) runs in parallel into
// per-tie slots; everything that sums over ties (command sums, the tie-force
// array, failed areas) is gathered afterwards in tie order, so the results
// do not depend on the number of threads.
#include <cmath>
#include <vector>

#include "clocks.h"
#include "connectors/ties/merge_fail_laws.h"
#include "connectors_entry.h"
#include "curves.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "mesh_access.h"
#include "numerics.h"
#include "shape_functions.h"
#include "units.h"

namespace {

constexpr int kMergeUnit = 114;
constexpr int kTieInts = 10, kTieReals = 20, kCommandWords = 50;
constexpr int kFailureNormal = 11413, kFailureShear = 11414;  // handed to a failure function
constexpr int kCohesive = 1, kForce = 2, kFunction = 3, kBolt = 4;
constexpr int64_t kMinParallelTies = 128;

// Per-tie slots of one call: force and normal of the failure test, the
// cohesive force of the softening.
std::vector<double> tie_work;
std::vector<int8_t> tie_state;

void reserve_ties(int64_t ties) {
  if (static_cast<int64_t>(tie_state.size()) != ties) {
    tie_work.assign(static_cast<size_t>(6 * ties), 0.0);
    tie_state.assign(static_cast<size_t>(ties), 0);
  }
}

struct Records {
  int32_t* ifail;
  double* rfail;
  double* data;
  int32_t* n2f;
  const int32_t* free_flag;
  int32_t* tie(int64_t j) const { return ifail + kTieInts * (j - 1); }
  double* real(int64_t j) const { return rfail + kTieReals * (j - 1); }
  double* command(int32_t c) const { return data + kCommandWords * int64_t{c - 1}; }
  bool node_free(int32_t s) const { return free_flag != nullptr && free_flag[s - 1] == 1; }
};

Records records() {
  return {db_view(slot::ip_merge_ifail).data(), db_view(slot::ip_merge_rfail).data(),
          db_view(slot::ip_merge_data).data(), db_view(slot::ip_merge_n2f).data(),
          db_view(slot::ip_node_free).size() > 0 ? db_view(slot::ip_node_free).data() : nullptr};
}

// ---- Failure test ---------------------------------------------------------------------------

// Face nodes, shape functions and their derivatives at the tie's point.
struct FacePoint {
  int32_t nodes[16] = {};
  double n[16] = {}, dn[32] = {};
  int32_t count = 0, stride = 16;
};
FacePoint face_point(int32_t face, const double* rt) {
  FacePoint fp;
  get_face_nodes_(face, std::span<int32_t, 16>(fp.nodes, 16));
  const int32_t type = face_type_(face);
  double pt[3] = {rt[0], rt[1], 1.0 - rt[0] - rt[1]};
  static constexpr int32_t kCount[7] = {0, 3, 4, 6, 9, 10, 16};
  fp.count = type >= 1 && type <= 6 ? kCount[type] : 0;
  if (type % 2 == 1) {
    shapefun_tri_(fp.n, fp.dn, pt, type);
    fp.stride = 10;
  } else {
    shapefun_quad_(fp.n, fp.dn, pt, type);
  }
  return fp;
}

// Unit normal of the tie's master face at its point, from the tangents of
// the face there; a quadrilateral whose tangents turn parallel (a collapsed
// corner) takes the face query, which moves the point inwards.
void tie_normal(const int32_t* it, const double* rt, const double* coord, double* n) {
  const FacePoint fp = face_point(it[1], rt);
  double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
  for (int32_t i = 0; i < fp.count; ++i) {
    const int32_t q = fp.nodes[i];
    if (q < 1) continue;
    const double* x = coord + 3 * (q - 1);
    for (int c = 0; c < 3; ++c) {
      t1[c] += fp.dn[i] * x[c];
      t2[c] += fp.dn[fp.stride + i] * x[c];
    }
  }
  double length = 0.0;
  normalize_(t1, length);
  normalize_(t2, length);
  if (fp.stride == 16 && std::fabs(dot_(t1, t2)) > 0.99) {
    std::array<double, 3> s = {rt[0], rt[1], 1.0 - rt[0] - rt[1]};
    std::array<double, 3> normal{};
    face_normal_at_parametric_location_(it[1], s, normal);
    for (int c = 0; c < 3; ++c) n[c] = normal[c];
    return;
  }
  cross_(t1, t2, n);
  normalize_(n, length);
}

void add_force(double* m, const double* f, const double* n) {
  const double fn = f[0] * n[0] + f[1] * n[1] + f[2] * n[2];
  for (int c = 0; c < 3; ++c) {
    m[c] += f[c];
    m[4 + c] += f[c] - fn * n[c];
  }
  m[3] -= fn;
}

// The split group of corner node k holds more than one node.
bool corner_split(int32_t k) {
  if (k <= 0) return false;
  const int32_t g = db_at(slot::ip_split_n2g, 2LL * k);
  return g > 0 && db_at(slot::ip_split_idata, 10LL * (g - 1) + 1) > 1;
}

void release(const Records& r, int64_t j, int32_t status) {
  int32_t* it = r.tie(j);
  const int32_t s = it[0];
  if (ig(kLogFilesFlag) != 0)
    fwrite_unit(kUnitInfo, "(a22,i8,a9,e11.3)",
                {"Releasing merged node ", node_i2u_(s), " at time ", rg(kCurrentTime)});
  it[2] = status;
  it[8] = 1;  // released in this cycle: its measured force is in the command's sums
  ig(kContactRebuild) = 1;
  r.n2f[s - 1] = static_cast<int32_t>(-j);
  const int32_t first = db_at(slot::ip_jcon1, 2LL * s - 1),
                end = db_at(slot::ip_jcon1, 2LL * s + 1);
  for (int32_t e = first; e < end; ++e) {
    const bool own = e == first;
    if (own) db_at(slot::ip_jcon2, e) = s;
    for (int w = 1; w <= 3; ++w) db_at(slot::ip_scon2, 3LL * (e - 1) + w) = own ? 1.0 : 0.0;
  }
}

// A penalty-spring tie takes part while its spring holds.
bool active(const Records& r, int64_t j, const int32_t* spring_fail) {
  const int32_t* it = r.tie(j);
  if (it[7] != 0 && (spring_fail == nullptr || spring_fail[it[7] - 1] == 1)) return false;
  return it[2] == 0 && it[1] != 0 && !r.node_free(it[0]);
}

void merge_fail_1_() {
  const int64_t ties = ig(kMergeFailureCount);
  const int32_t nmerge = ig(kMergeCount);
  const Records r = records();
  for (int32_t c = 1; c <= nmerge + 1; ++c) {
    double* m = r.command(c);
    m[11] = m[12] = 0.0;
    for (int w = 20; w < 26; ++w) m[w] = 0.0;
  }
  if (ties <= 0) return;
  reserve_ties(ties);
  const double* acc = db_view(slot::ip_node_acc).data();
  const double* mass = db_view(slot::ip_node_mass).data();
  const double* coord = db_view(slot::ip_node_coord).data();
  const int32_t* spring_fail =
      db_view(slot::ip_spring_fail).size() > 0 ? db_view(slot::ip_spring_fail).data() : nullptr;
  double* work = tie_work.data();
  // Tie force f = m a - g: the slave's inertia less its own nodal force is
  // what the tie exerted on it. A penalty-spring tie's slave moves freely;
  // the force on it is its spring's, which the spring pass left negated in
  // the place of g.
#pragma omp parallel for schedule(static) if (ties > kMinParallelTies)
  for (int64_t j = 1; j <= ties; ++j) {
    const bool on = active(r, j, spring_fail);
    tie_state[static_cast<size_t>(j - 1)] = on ? 1 : 0;
    if (!on) continue;
    const int32_t* it = r.tie(j);
    const double* rt = r.real(j);
    const int64_t s = it[0] - 1;
    double* f = work + 6 * (j - 1);
    for (int c = 0; c < 3; ++c)
      f[c] = it[7] != 0 ? -rt[9 + c] : mass[s] * acc[3 * s + c] - rt[9 + c];
    tie_normal(it, rt, coord, f + 3);
  }
  // Pass 1: the sums of the non-cohesive ties and the bolt axes.
  for (int64_t j = 1; j <= ties; ++j) {
    if (tie_state[static_cast<size_t>(j - 1)] == 0) continue;
    const int32_t* it = r.tie(j);
    if (it[4] == kCohesive) continue;
    double* m = r.command(it[3]);
    const double* f = work + 6 * (j - 1);
    add_force(m, f, f + 3);
    if (it[4] == kBolt) merge_fail_law::bolt_axis(m + 20, m + 23, f + 3);
  }
  // Pass 2: the criteria in tie order.
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  for (int64_t j = 1; j <= ties; ++j) {
    if (tie_state[static_cast<size_t>(j - 1)] == 0) continue;
    const int32_t* it = r.tie(j);
    double* rt = r.real(j);
    const double* p = rt + 2;
    double* m = r.command(it[3]);
    const double* f = work + 6 * (j - 1);
    const double* n = f + 3;
    switch (it[4]) {
      case kCohesive: {
        add_force(m, f, n);
        const merge_fail_law::CohesiveIndex x =
            merge_fail_law::cohesive_index(f, n, rt[8], p[0], p[1]);
        m[11] = std::max(m[11], x.normal);
        m[12] = std::max(m[12], x.shear);
        if (x.normal + x.shear > 0.0)
          rt[18] = x.normal / std::sqrt(x.normal * x.normal + x.shear * x.shear);
        // A cohesive penalty-spring tie softens and fails by its spring's law.
        if (it[7] != 0) break;
        double lambda = x.lambda;
        bool split = false;
        if (it[5] != 0 && corner_split(it[5]) && (it[6] == 0 || corner_split(it[6]))) {
          // A crack reached the tie's edge: it separates completely.
          split = true;
          lambda += 1.0;
          m[8] += rt[8];
        }
        if (lambda >= 1.0) {
          for (int c = 0; c < 3; ++c) rt[15 + c] = f[c] / lambda;
          release(r, j, split ? 2 : 1);
        }
        break;
      }
      case kForce: {
        if (m[7] == 1.0) {
          release(r, j, 1);
          break;
        }
        const double shear = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
        const double lambda = merge_fail_law::force_index(m[3], shear, p[0], p[1], p[2], p[3]);
        const merge_fail_law::ForceStep step = merge_fail_law::force_step(lambda, p[4], dt, m[10]);
        m[7] = step.state;
        if (step.release) release(r, j, 1);
        break;
      }
      case kFunction: {
        rg(kFailureNormal) = m[3];
        rg(kFailureShear) = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
        double value = 0.0;
        load_curve_(static_cast<int32_t>(std::lround(p[1])), t, value);
        if (value >= 1.0) m[7] = 1.0;
        if (m[7] >= 1.0) release(r, j, 1);
        break;
      }
      case kBolt: {
        if (m[7] == 1.0) {
          release(r, j, 1);
          break;
        }
        double e[3] = {m[23], m[24], m[25]};
        double length = 0.0;
        normalize_(e, length);
        const double lambda = merge_fail_law::bolt_index(m, e, p[0], p[1], p[2], p[3]);
        if (lambda < 1.0) {
          m[7] = 0.0;
        } else {
          m[7] = 1.0;
          release(r, j, 1);
        }
        break;
      }
      default:
        break;
    }
  }
}

// ---- Softening and the merge history ------------------------------------------------------

struct Lists {
  const int32_t* icon1 = nullptr;
  const int32_t* icon2 = nullptr;
  const double* rcon2 = nullptr;
  const double* velo = nullptr;
  const double* mass = nullptr;
  // Velocity and mass of node q through its constraint list (itself when it
  // has none).
  void of(int32_t q, double* v, double& m) const {
    const int32_t first = icon1 != nullptr ? icon1[q - 1] : 0;
    const int32_t end = icon1 != nullptr ? icon1[q] : 0;
    if (end <= first) {
      for (int c = 0; c < 3; ++c) v[c] = velo[3 * (q - 1) + c];
      m = mass[q - 1];
      return;
    }
    v[0] = v[1] = v[2] = 0.0;
    m = 0.0;
    for (int32_t e = first; e < end; ++e) {
      const int32_t k = icon2[e - 1];
      const double w = rcon2[e - 1];
      for (int c = 0; c < 3; ++c) v[c] += w * velo[3 * (k - 1) + c];
      m += w * mass[k - 1];
    }
  }
};

// The cohesive force of released tie j into its slot; state changes of the
// tie itself (largest separation, work, status, release force) are made
// here. Slot state: 0 no force, 1 force, 2 separated.
void cohesive_force(const Records& r, int64_t j, const Lists& l, double dt, double* p,
                    int8_t& state) {
  int32_t* it = r.tie(j);
  double* rt = r.real(j);
  state = 0;
  p[0] = p[1] = p[2] = p[3] = 0.0;
  const FacePoint fp = face_point(it[1], rt);
  const double* coord = db_view(slot::ip_node_coord).data();
  double xp[3] = {0, 0, 0}, g1[3] = {0, 0, 0}, g2[3] = {0, 0, 0}, vp[3] = {0, 0, 0}, mp = 0.0;
  for (int32_t i = 0; i < fp.count; ++i) {
    const int32_t q = fp.nodes[i];
    if (q < 1) continue;
    double v[3], m;
    l.of(q, v, m);
    for (int c = 0; c < 3; ++c) {
      const double x = coord[3 * (q - 1) + c];
      xp[c] += fp.n[i] * x;
      g1[c] += fp.dn[i] * x;
      g2[c] += fp.dn[fp.stride + i] * x;
      vp[c] += fp.n[i] * v[c];
    }
    mp += fp.n[i] * m;
  }
  double n[3];
  cross_(g1, g2, n);
  double length = 0.0;
  normalize_(n, length);
  const int32_t s = it[0];
  double delta[3];
  for (int c = 0; c < 3; ++c) delta[c] = coord[3 * (s - 1) + c] - xp[c];
  merge_fail_law::Cohesive q;
  q.p1 = rt[2];
  q.p2 = rt[3];
  q.p3 = rt[4];
  q.p4 = rt[5];
  q.p6 = rt[7];
  q.area = rt[8];
  q.d0 = rt[13];
  q.share = rt[18];
  q.d_max = rt[12];
  q.first = it[8] != 0;
  const merge_fail_law::CohesiveStep step = q.p6 == 0.0
                                                ? merge_fail_law::cohesive_linear(q, delta, n)
                                                : merge_fail_law::cohesive_bilinear(q, delta);
  rt[12] = step.d_max;
  if (step.work_set) rt[14] = step.work;
  switch (step.kind) {
    case 3:
      it[2] = 2;
      state = 2;
      return;
    case 2:
      for (int c = 0; c < 3; ++c) {
        rt[15 + c] *= merge_fail_law::kReleaseDecay;
        p[c] = -rt[15 + c];
      }
      state = 1;
      return;
    case 1: {
      // Damping of the relative motion: a small fraction of critical damping
      // at the stable step, in force units whatever the unit system.
      double vs[3], ms;
      l.of(s, vs, ms);
      const double me = mp > 0.0 ? std::min(ms, mp) : ms;
      const double k = dt > 0.0 ? 0.01 * me / dt : 0.0;
      double dv2 = 0.0;
      for (int c = 0; c < 3; ++c) {
        p[c] = step.p[c] + k * (vs[c] - vp[c]);
        dv2 += (vs[c] - vp[c]) * (vs[c] - vp[c]);
      }
      // The energy the damping takes out over the step.
      p[3] = k * dv2 * dt;
      state = 1;
      return;
    }
    default:
      return;
  }
}

void write_rows(const Records& r, int32_t nmerge) {
  double total[8] = {};
  for (int32_t c = 1; c <= nmerge; ++c) {
    const double* m = r.command(c);
    const double force = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    fwrite_unit(kMergeUnit, "(e13.6,i10,8e13.5)",
                {rg(kCurrentTime), c, m[0], m[1], m[2], force, m[8], m[9], m[11], m[12]});
    for (int k = 0; k < 3; ++k) total[k] += m[k];
    total[4] += m[8];
    total[5] += m[9];
    total[6] = c == 1 ? m[11] : std::max(total[6], m[11]);
    total[7] = c == 1 ? m[12] : std::max(total[7], m[12]);
  }
  if (nmerge <= 1) return;
  total[3] = std::sqrt(total[0] * total[0] + total[1] * total[1] + total[2] * total[2]);
  fwrite_unit(kMergeUnit, "(e13.6,i10,8e13.5)",
              {rg(kCurrentTime), 0, total[0], total[1], total[2], total[3], total[4], total[5],
               total[6], total[7]});
}

void merge_fail_2_() {
  const int64_t ties = ig(kMergeFailureCount);
  const int32_t nmerge = ig(kMergeCount);
  const Records r = records();
  if (ties > 0) {
    reserve_ties(ties);
    Lists l;
    if (db_capacity(kPoolI, slot::ip_icon1) > ig(kNodeCount)) {
      l.icon1 = db_view(slot::ip_icon1).data();
      l.icon2 = db_view(slot::ip_icon2).data();
      l.rcon2 = db_view(slot::ip_rcon2).data();
    }
    l.velo = db_view(slot::ip_node_velo).data();
    l.mass = db_view(slot::ip_node_mass).data();
    const double dt = rg(kTimeStep);
    double* work = tie_work.data();
#pragma omp parallel for schedule(static) if (ties > kMinParallelTies)
    for (int64_t j = 1; j <= ties; ++j) {
      int8_t& state = tie_state[static_cast<size_t>(j - 1)];
      state = 0;
      int32_t* it = r.tie(j);
      if (it[7] != 0 || it[1] == 0 || it[2] != 1 || r.node_free(it[0])) continue;
      const double* rt = r.real(j);
      if (it[4] == kForce || (it[4] == kCohesive && rt[4] == 0.0 && rt[5] == 0.0)) {
        it[2] = 2;
      } else if (it[4] == kCohesive) {
        cohesive_force(r, j, l, dt, work + 6 * (j - 1), state);
      }
    }
    double* mforce = db_view(slot::ip_node_mforce).data();
    double damped = 0.0;
    for (int64_t j = 1; j <= ties; ++j) {
      const int8_t state = tie_state[static_cast<size_t>(j - 1)];
      int32_t* it = r.tie(j);
      const int32_t first = it[8];
      it[8] = 0;
      if (state == 0) continue;
      double* m = r.command(it[3]);
      if (state == 2) {
        m[8] += r.real(j)[8];
        continue;
      }
      const double* p = work + 6 * (j - 1);
      const int32_t s = it[0];
      // The sums still hold the force the tie exerted in its release cycle;
      // its first cohesive force would count it a second time.
      const bool counted = first == 0;
      damped += p[3];
      for (int c = 0; c < 3; ++c) {
        if (counted) m[c] -= p[c];
        mforce[3 * (s - 1) + c] -= p[c];
      }
      const FacePoint fp = face_point(it[1], r.real(j));
      for (int32_t i = 0; i < fp.count; ++i) {
        const int32_t q = fp.nodes[i];
        if (q < 1) continue;
        for (int c = 0; c < 3; ++c) mforce[3 * (q - 1) + c] += fp.n[i] * p[c];
      }
    }
    rg(kDampingEnergy) += damped;
  }
  for (int32_t c = 1; c <= nmerge; ++c) r.command(c)[10] = r.command(c)[7];
  if (rg(kAsciiAccumulator) >= rg(kAsciiInterval)) {
    double before = 0.0, after = 0.0;
    for (int32_t c = 1; c <= nmerge + 1; ++c) {
      before += r.command(c)[9];
      r.command(c)[9] = 0.0;
    }
    for (int64_t j = 1; j <= ties; ++j) r.command(r.tie(j)[3])[9] += r.real(j)[14];
    for (int32_t c = 1; c <= nmerge + 1; ++c) after += r.command(c)[9];
    rg(kFractureEnergyTotal) += after - before;
    if (nmerge > 0) write_rows(r, nmerge);
  }
  for (int32_t c = 1; c <= nmerge + 1; ++c)
    for (int w = 0; w < 7; ++w) r.command(c)[w] = 0.0;
}

}  // namespace

void merge_fail_(int32_t phase) {
  if (ig(kMergeCount) <= 0 || db_view(slot::ip_merge_data).size() <= 0) return;
  timer_start_(kClockTiesRebar);
  if (phase == 1)
    merge_fail_1_();
  else
    merge_fail_2_();
  timer_stop_(kClockTiesRebar);
}
