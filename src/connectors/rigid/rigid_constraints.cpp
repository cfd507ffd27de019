// Symmetry planes and prescribed motion of rigid bodies, and the reactions
// they report to the prescribed-motion records.
#include "rigid_constraints.h"

#include <cmath>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "rigid.h"

namespace rigid {

namespace {

// Drives rigid bodies along prescribed curves and holds them to symmetry planes by editing the
// shared BodyState, then sums reactions into 100-word records. reactions_r1 has to come first in
// an update, because the entry loops are skipped while its flag is false. constraint_c1 picks the
// axes and rotation centre, constraint_c4 turns active entries into target velocities, and
// constraint_c5 converts those into accelerations, so they depend on each other in that order.
constexpr int32_t kEntryWords = 10;

int32_t first_entry(int32_t k, int32_t d) {
  return db_at(slot::ip_rigid_ptr_pre, 6LL * (k - 1) + d);
}
// Exclusive end: the same direction's word one body further on, so the table needs six closing
// words after the last body.
int32_t end_entry(int32_t k, int32_t d) {
  return db_at(slot::ip_rigid_ptr_pre, 6LL * k + d);
}
// Integer words of 1-based entry j: curve (0 holds the body at rest), curve kind,
// centre-of-gravity flag, coordinate system, output record, switching function (0 for none).
const int32_t* ientry(int32_t j) {
  return &db_at(slot::ip_rigid_ipresc, kEntryWords * (j - 1) + 1);
}
// Real words of the same entry: scale, start, end and, for kind 2, the curve value of the previous
// step.
double* rentry(int32_t j) {
  return &db_at(slot::ip_rigid_rpresc, kEntryWords * (j - 1) + 1);
}

bool in_window(int32_t j, const CycleTimes& c) {
  const double* r = rentry(j);
  // Equal start and end would match a single instant that a stepping clock can miss, so the window
  // grows by one step: 1.0 to 1.0 with dt = 0.1 accepts t = 1.05.
  const double end = r[1] == r[2] ? r[2] + c.dt : r[2];
  return r[1] <= c.t && c.t <= end;
}

bool active(int32_t j, const CycleTimes& c) {
  if (!in_window(j, c)) return false;
  const int32_t function = ientry(j)[5];
  if (function == 0) return true;
  double value = 0.0;
  load_curve_(function, c.t, value);
  return value > 0.0;
}

double curve_now(int32_t curve, double t) {
  double value = 0.0;
  load_curve_(curve, t, value);
  return value;
}

// The value at t + dt, with the current time moved there for the call.
double curve_ahead(int32_t curve, const CycleTimes& c) {
  const double saved = rg(kCurrentTime);
  rg(kCurrentTime) = c.t + c.dt;
  double value = 0.0;
  load_curve_force_(curve, c.t + c.dt, value);
  rg(kCurrentTime) = saved;
  return value;
}

// System 0 gives the identity. Other systems have 100-word records with the origin in the first
// three words and the axes, as rows, after it.
void system_matrix(int32_t csys, double m[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = i == j ? 1.0 : 0.0;
  if (csys == 0) return;
  const double* r = &db_at(slot::ip_csys_rdat, 100LL * (csys - 1) + 1);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = r[3 + 3 * i + j];
}

double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross3(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// y = M x and y = M^T x for a matrix of row axes.
void to_local(const double m[3][3], const double* x, double* y) {
  for (int i = 0; i < 3; ++i) y[i] = dot3(m[i], x);
}
void to_global(const double m[3][3], const double* x, double* y) {
  for (int j = 0; j < 3; ++j) y[j] = m[0][j] * x[0] + m[1][j] * x[1] + m[2][j] * x[2];
}

// Unlike the row-axis matrices above, a is stored column by column.
void multiply(const double* a, const double* x, double* y) {
  for (int i = 0; i < 3; ++i) y[i] = a[i] * x[0] + a[3 + i] * x[1] + a[6 + i] * x[2];
}

}  // namespace

namespace {
// Whether any body has prescribed entries; set at the start of every update.
bool g_entries = false;
}  // namespace

// The argument is not used: one body with entries makes this true for all, and a body without its
// own loops over empty ranges.
bool has_entries(int32_t) {
  return g_entries;
}

// Drops planes nearly parallel to another. Normals must have unit length, since 0.999 is compared
// with a cosine (about 2.6 degrees). Code 4 pairs planes 1 and 2, 5 pairs 2 and 3, 6 pairs 3 and
// 1, and 7 is all three.
int32_t reduce_plane_code(int32_t code, const double* n) {
  auto parallel = [n](int i, int j) {
    return std::abs(dot3(n + 3 * (i - 1), n + 3 * (j - 1))) > 0.999;
  };
  switch (code) {
    case 4:
      return parallel(1, 2) ? 1 : 4;
    case 5:
      return parallel(2, 3) ? 2 : 5;
    case 6:
      return parallel(3, 1) ? 3 : 6;
    case 7:
      if (parallel(1, 2)) return parallel(2, 3) ? 1 : 5;
      if (parallel(2, 3)) return 6;
      if (parallel(3, 1)) return 4;
      return 7;
    default:
      return code;
  }
}

// One plane removes velocity along its normal and keeps only the spin about it: n = (0, 0, 1)
// turns v = (1, 2, 3) into (1, 2, 0). Two planes leave sliding along their common line and no
// spin. The line directions follow the three normals in planes.
void symmetry_constraint(int32_t code, const double* planes, double* v, double* w) {
  if (code < 1 || code > 7) return;
  if (code <= 3) {
    const double* n = planes + 3 * (code - 1);
    const double vn = dot3(v, n), wn = dot3(w, n);
    for (int i = 0; i < 3; ++i) {
      v[i] -= n[i] * vn;
      w[i] = n[i] * wn;
    }
    return;
  }
  const double* d = planes + 3 * (code == 7 ? 3 : code - 1);
  // With three planes, motion survives only if the line shared by planes 1 and 2 is also
  // perpendicular to the third normal.
  const bool along = code != 7 || std::abs(dot3(d, planes + 6)) < 1e-4;
  const double vd = dot3(v, d);
  for (int i = 0; i < 3; ++i) {
    v[i] = along ? d[i] * vd : 0.0;
    w[i] = 0.0;
  }
}

void constraint_c1(BodyState& s, const CycleTimes& c) {
  const int32_t k = s.k;
  if (!has_entries(k)) {
    idata(k, 3) = 0;
    return;
  }
  // The system recorded by the previous call separates a newly chosen rotation system from one
  // already in use.
  const int32_t stored = idata(k, 3);
  int32_t last = 0;
  for (int32_t d = 1; d <= 3; ++d)
    for (int32_t j = first_entry(k, d); j < end_entry(k, d); ++j) {
      last = ientry(j)[3];
      if (active(j, c)) system_matrix(ientry(j)[3], s.B);
    }
  for (int32_t d = 4; d <= 6; ++d)
    for (int32_t j = first_entry(k, d); j < end_entry(k, d); ++j) {
      const int32_t csys = ientry(j)[3];
      last = csys;
      if (!active(j, c)) continue;
      system_matrix(csys, s.A);
      if (csys == 0) continue;
      if (ientry(j)[2] != 0) {
        for (int i = 0; i < 3; ++i) s.x_rot[i] = s.x_cg[i];
      } else if (csys == stored) {
        // Same system as before, so the centre comes from the body's own record; a new system
        // starts from its origin instead.
        for (int i = 0; i < 3; ++i) s.x_rot[i] = rdata(k, 8 + i);
      } else {
        for (int i = 0; i < 3; ++i)
          s.x_rot[i] = db_at(slot::ip_csys_rdat, 100LL * (csys - 1) + 1 + i);
      }
    }
  idata(k, 3) = last;
}

void constraint_c2(BodyState& s, double* v, double* w) {
  const int32_t code = idata(s.k, 1);
  if (code == 0) return;
  symmetry_constraint(code, &db_at(slot::ip_symm_plane_dir, 1), v, w);
}

// Shifts the acceleration from the centre of gravity to the rotation centre: rc = (1, 0, 0) and
// alpha = (0, 0, 2) add (0, -2, 0).
void constraint_c3(BodyState& s, const CycleTimes& c) {
  const double rc[3] = {s.x_cg[0] - s.x_rot[0], s.x_cg[1] - s.x_rot[1], s.x_cg[2] - s.x_rot[2]};
  if (rc[0] == 0.0 && rc[1] == 0.0 && rc[2] == 0.0) return;
  double free[3] = {1.0, 1.0, 1.0};
  if (has_entries(s.k))
    for (int32_t d = 4; d <= 6; ++d)
      for (int32_t j = first_entry(s.k, d); j < end_entry(s.k, d); ++j)
        if (in_window(j, c)) free[d - 4] = 0.0;
  double local[3], alpha_m[3], extra[3];
  to_local(s.A, s.alpha, local);
  for (int i = 0; i < 3; ++i) local[i] *= free[i];
  to_global(s.A, local, alpha_m);
  cross3(rc, alpha_m, extra);
  for (int i = 0; i < 3; ++i) s.a[i] += extra[i];
}

// g is 1 for a free direction and 0 for a driven one. Run this once per step: kind 2 stores its
// curve value, so a repeat at the same time would see no change and ask for zero velocity.
void constraint_c4(BodyState& s, const CycleTimes& c) {
  for (int i = 0; i < 6; ++i) s.g[i] = 1;
  for (int i = 0; i < 3; ++i) s.V[i] = s.Omega[i] = 0.0;
  if (!has_entries(s.k)) return;
  for (int32_t d = 1; d <= 6; ++d)
    for (int32_t j = first_entry(s.k, d); j < end_entry(s.k, d); ++j) {
      if (!active(j, c)) continue;
      s.g[d - 1] = 0;
      s.driven = true;
      const int32_t* ie = ientry(j);
      double* re = rentry(j);
      const int32_t curve = ie[0], kind = ie[1];
      const double scale = re[0];
      if (d <= 3) {
        const int i = d - 1;
        if (curve == 0) {
          s.V[i] = 0.0;
          s.a_loc[i] = -s.v_loc[i] / c.dt_mean;
        } else if (kind == 0) {
          s.V[i] += scale * curve_now(curve, c.t) * c.dt + s.v_loc[i];
        } else if (kind == 1) {
          s.V[i] += scale * curve_now(curve, c.t);
        } else if (kind == 2 && c.t != c.t0) {
          // Displacement curve: scale 2, previous value 0.1, new value 0.3 and dt 0.1 give a
          // velocity of 4.
          const double y = curve_ahead(curve, c);
          s.V[i] += (y - re[3]) * scale / c.dt;
          re[3] = y;
        }
      } else {
        const int i = d - 4;
        if (curve == 0) {
          s.Omega[i] = 0.0;
          s.alpha_loc[i] = -s.w_loc[i] / c.dt_mean;
        } else if (kind == 0) {
          s.Omega[i] = scale * curve_now(curve, c.t) * c.dt + s.w_loc[i];
        } else if (kind == 1) {
          s.Omega[i] = scale * curve_now(curve, c.t);
        } else {
          const double y = curve_ahead(curve, c);
          s.Omega[i] = (y - re[3]) * scale / c.dt;
          re[3] = y;
        }
      }
    }
}

void constraint_c5(BodyState& s, const CycleTimes& c) {
  if (c.dt_mean == 0.0) return;
  double b[3];
  for (int i = 0; i < 3; ++i) {
    // Zero in free directions; in driven ones, the acceleration that reaches V over dt_mean.
    b[i] = (1 - s.g[i]) * (s.V[i] - s.v_loc[i]) / c.dt_mean;
    s.a_loc[i] = s.g[i] * s.a_loc[i] + b[i];
  }
  const double rc[3] = {s.x_cg[0] - s.x_rot[0], s.x_cg[1] - s.x_rot[1], s.x_cg[2] - s.x_rot[2]};
  if (rc[0] != 0.0 || rc[1] != 0.0 || rc[2] != 0.0) {
    double ac[3], cr[3], add[3];
    // The imposed acceleration acts at the rotation centre, so away from the centre of gravity it
    // also brings a moment that changes alpha.
    to_global(s.B, b, ac);
    cross3(ac, rc, cr);
    for (double& x : cr) x *= s.m;
    multiply(s.J_inv, cr, add);
    for (int i = 0; i < 3; ++i) s.alpha[i] += add[i];
    to_local(s.A, s.alpha, s.alpha_loc);
  }
  // Driven rotations are imposed last because the projection above rewrites all of alpha_loc.
  for (int i = 0; i < 3; ++i)
    s.alpha_loc[i] =
        s.g[3 + i] * s.alpha_loc[i] + (1 - s.g[3 + i]) * (s.Omega[i] - s.w_loc[i]) / c.dt_mean;
}

void reactions_r1() {
  const int64_t words = 6LL * ig(kRigidBodyCount) + 6;
  g_entries = db_view(slot::ip_rigid_ptr_pre).size() >= words &&
              db_at(slot::ip_rigid_ptr_pre, words) > db_at(slot::ip_rigid_ptr_pre, 1);
  // Clears only the body marks tested in reactions_r2, so that each update can add its share; the
  // force and moment sums stay.
  const int64_t blocks = db_view(slot::ip_presc_data).size() / 100;
  for (int64_t p = 0; p < blocks; ++p)
    for (int w = 21; w <= 26; ++w) db_at(slot::ip_presc_data, 100 * p + w) = 0.0;
}

void reactions_r2(const BodyState& s, const CycleTimes& c) {
  if (!has_entries(s.k)) return;
  for (int32_t d = 1; d <= 3; ++d)
    for (int32_t j = first_entry(s.k, d); j < end_entry(s.k, d); ++j) {
      double* p = &db_at(slot::ip_presc_data, 100LL * (ientry(j)[4] - 1) + 1);
      // The mark, a body number kept as a double, stops a second entry of the same body and
      // direction from adding the same force to one record twice.
      if (std::lround(p[19 + d]) == s.k) continue;
      p[19 + d] = s.k;
      const double* r = rentry(j);
      if (!(r[1] <= c.t && c.t <= r[2])) continue;
      const double* e = s.B[d - 1];
      const double fe = dot3(s.F, e), ve = dot3(s.v, e);
      for (int i = 0; i < 3; ++i) p[i] += fe * e[i];
      p[11 + d] += ve * c.dt;
      p[14 + d] = ve;
    }
  for (int32_t d = 4; d <= 6; ++d)
    for (int32_t j = first_entry(s.k, d); j < end_entry(s.k, d); ++j) {
      const double* r = rentry(j);
      if (!(r[1] <= c.t && c.t <= r[2])) continue;
      double* p = &db_at(slot::ip_presc_data, 100LL * (ientry(j)[4] - 1) + 1);
      const double* e = s.A[d - 4];
      const double te = dot3(s.T, e);
      for (int i = 0; i < 3; ++i) p[3 + i] += te * e[i];
    }
}

}  // namespace rigid
