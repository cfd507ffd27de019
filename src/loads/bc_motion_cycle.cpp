// Prescribed motion in a cycle: phase 1 before the acceleration update
// (nodes of rigid bodies), phase 2 after it (every other node: velocity and
// acceleration overwritten, symmetry planes re-imposed, reactions summed,
// "prescribed.out" rows).
#include <algorithm>
#include <cmath>

#include "clocks.h"
#include "curves.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "load_history.h"
#include "loads.h"
#include "loads_entry.h"
#include "loads_internal.h"
#include "mesh_access.h"

namespace {

constexpr int kBlock = 100;

int32_t node_count() {
  return ig(kNodeCount);
}

// Local frame of a record at a node: origin and three unit axes (rows).
struct Frame {
  double o[3] = {0, 0, 0};
  double e[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

Frame frame_at(int32_t csys, const double* x) {
  Frame f;
  if (csys == 0) return f;
  const double* r = &db_at(slot::ip_csys_rdat, 100LL * (csys - 1) + 1);
  for (int c = 0; c < 3; ++c) f.o[c] = r[c];
  if (csys_type_(csys) == 2) {
    // Fixed cylindrical system: radial, tangential, axial.
    const double* a = r + 3;
    double p[3], along = 0.0;
    for (int c = 0; c < 3; ++c) p[c] = x[c] - f.o[c];
    for (int c = 0; c < 3; ++c) along += p[c] * a[c];
    double rad[3], len = 0.0;
    for (int c = 0; c < 3; ++c) {
      rad[c] = p[c] - along * a[c];
      len += rad[c] * rad[c];
    }
    len = std::sqrt(len);
    for (int c = 0; c < 3; ++c) rad[c] = len > 0.0 ? rad[c] / len : 0.0;
    const double t[3] = {a[1] * rad[2] - a[2] * rad[1], a[2] * rad[0] - a[0] * rad[2],
                         a[0] * rad[1] - a[1] * rad[0]};
    for (int c = 0; c < 3; ++c) {
      f.e[0][c] = rad[c];
      f.e[1][c] = t[c];
      f.e[2][c] = a[c];
    }
    return f;
  }
  for (int j = 0; j < 3; ++j)
    for (int c = 0; c < 3; ++c) f.e[j][c] = r[3 + 3 * j + c];
  return f;
}

double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Whether record k (1-based) acts at time t.
bool active(int64_t k, double t, double dt, int32_t& last_function, double& last_value) {
  const double* r = &db_at(slot::ip_node_rpresc, 10 * (k - 1) + 1);
  const double start = r[1], end = r[2];
  if (t < start) return false;
  if (start == end ? t > end + dt : t > end) return false;
  const int32_t function = db_at(slot::ip_node_ipresc, 10 * (k - 1) + 6);
  if (function == 0) return true;
  if (function != last_function) {
    last_function = function;
    last_value = 0.0;
    load_curve_(function, t, last_value);
  }
  return last_value > 0.0;
}

// Prescribed local velocity (or spin) of a motion record.
double prescribed_rate(int32_t curve, int32_t kind, double scale, double t, double dt) {
  if (kind == 2) {
    const double now = t == rg(kStartTime) ? 0.0 : curve_at(curve, t);
    return dt > 0.0 ? scale * (curve_ahead(curve, t, dt) - now) / dt : 0.0;
  }
  return scale * curve_at(curve, t);
}

// Samples the first node of each command and axis in a cycle.
void sample(double* block, int32_t d, double v_local, double dt) {
  if (block[9 + d - 1] != 0.0) return;
  block[9 + d - 1] = 1.0;
  block[12 + d - 1] += dt * v_local;
  block[15 + d - 1] = v_local;
}

// The mass that carries node n's kinetic energy along axis c: physical and
// added, the ADD_MASS share too (taken away from the nodal added mass before
// this phase, it moves with the node all the same).
double moving_mass(int64_t n, int c) {
  double m = db_at(slot::ip_node_mass, n + 1);
  if (db_capacity(kPoolR, slot::ip_node_addmass) > n) m += db_at(slot::ip_node_addmass, n + 1);
  return m + added_mass_share(n, c);
}

// Work of a record's constraint on node n, which changed the node's
// velocity from vb to v and its acceleration from ab to a. The velocity jump
// is worked at once, 1/2 m (|v|^2 - |vb|^2), as the kinetic energy of the
// node then stands at v; the force m (a - ab) that replaces the node's other
// forces works by the trapezoidal rule, as the internal energy does: its
// half over the last step (velocity vb, previous step) now, its half over the
// coming step through the external force, which the integration step works
// over the node's move.
void constraint_work(int64_t n, const double* vb, const double* ab, const double* v,
                     const double* a) {
  double jump = 0.0, force_work = 0.0;
  double* eforce = &db_at(slot::ip_node_eforce, 3 * n + 1);
  for (int c = 0; c < 3; ++c) {
    const double m = moving_mass(n, c);
    jump += m * (v[c] * v[c] - vb[c] * vb[c]);
    force_work += m * (a[c] - ab[c]) * vb[c];
    eforce[c] += 0.5 * m * (a[c] - ab[c]);
  }
  rg(kExternalWork) += 0.5 * jump + 0.5 * rg(kPreviousTimeStep) * force_work;
}

// One translational record on a free node: overwrite and reaction.
void translational(int64_t k, int32_t d, int64_t n, double t, double dt) {
  const int32_t* ir = &db_at(slot::ip_node_ipresc, 10 * (k - 1) + 1);
  const double* rr = &db_at(slot::ip_node_rpresc, 10 * (k - 1) + 1);
  double* x = &db_at(slot::ip_node_coord, 3 * n + 1);
  double* v = &db_at(slot::ip_node_velo, 3 * n + 1);
  double* a = &db_at(slot::ip_node_acc, 3 * n + 1);
  const Frame f = frame_at(ir[3], x);
  const double* e = f.e[d - 1];
  const double v_before = dot3(v, e);
  const double a_now = dot3(a, e);
  double v_new = v_before, a_new = a_now;
  const double vb[3] = {v[0], v[1], v[2]}, ab[3] = {a[0], a[1], a[2]};
  const int32_t curve = ir[0];
  if (curve == 0) {
    v_new = 0.0;
    a_new = 0.0;
  } else if (ir[1] == 0) {
    a_new = rr[0] * curve_at(curve, t);
  } else {
    v_new = prescribed_rate(curve, ir[1], rr[0], t, dt);
    a_new = 0.0;
  }
  for (int c = 0; c < 3; ++c) {
    v[c] += (v_new - v_before) * e[c];
    a[c] += (a_new - a_now) * e[c];
  }
  constraint_work(n, vb, ab, v, a);
  double* block = &db_at(slot::ip_presc_data, kBlock * (ir[2] - 1) + 1);
  if (curve != 0) sample(block, d, v_new, dt);
  // Reaction: the force the prescription takes up along the axis, for the
  // command's block (its work is that of constraint_work).
  const double* force = &db_at(slot::ip_node_force, 3 * n + 1);
  double r = dot3(force, e);
  if (t < rr[1] + dt && dt > 0.0)
    r += 0.5 * db_at(slot::ip_node_mass, n + 1) * (v_before - v_new) / dt;
  double p[3];
  for (int c = 0; c < 3; ++c) {
    block[c] -= r * e[c];
    p[c] = x[c] - f.o[c];
  }
  const double fr[3] = {-r * e[0], -r * e[1], -r * e[2]};
  block[3] += fr[1] * p[2] - fr[2] * p[1];
  block[4] += fr[2] * p[0] - fr[0] * p[2];
  block[5] += fr[0] * p[1] - fr[1] * p[0];
}

// One rotational record on a free node about local axis j.
void rotational(int64_t k, int32_t j, int64_t n, double t, double dt) {
  const int32_t* ir = &db_at(slot::ip_node_ipresc, 10 * (k - 1) + 1);
  const double* rr = &db_at(slot::ip_node_rpresc, 10 * (k - 1) + 1);
  double* x = &db_at(slot::ip_node_coord, 3 * n + 1);
  double* v = &db_at(slot::ip_node_velo, 3 * n + 1);
  double* a = &db_at(slot::ip_node_acc, 3 * n + 1);
  const Frame f = frame_at(ir[3], x);
  const double* axis = f.e[j - 1];
  double p[3];
  for (int c = 0; c < 3; ++c) p[c] = x[c] - f.o[c];
  const double along = dot3(p, axis);
  double radial[3], r2 = 0.0;
  for (int c = 0; c < 3; ++c) {
    radial[c] = p[c] - along * axis[c];
    r2 += radial[c] * radial[c];
  }
  if (r2 == 0.0) return;
  // Radial parts of velocity and acceleration in the plane normal to the axis.
  const double va = dot3(v, axis), aa = dot3(a, axis);
  const double vr = dot3(v, radial) / r2, ar = dot3(a, radial) / r2;
  double omega = 0.0;
  if (ir[0] != 0) {
    if (ir[1] == 0) {
      const double w[3] = {axis[1] * radial[2] - axis[2] * radial[1],
                           axis[2] * radial[0] - axis[0] * radial[2],
                           axis[0] * radial[1] - axis[1] * radial[0]};
      const double omega_now = dot3(v, w) / std::max(r2, 1e-20);
      omega = omega_now + rr[0] * curve_at(ir[0], t) * dt;
    } else {
      omega = prescribed_rate(ir[0], ir[1], rr[0], t, dt);
    }
  }
  const double spin[3] = {omega * (axis[1] * p[2] - axis[2] * p[1]),
                          omega * (axis[2] * p[0] - axis[0] * p[2]),
                          omega * (axis[0] * p[1] - axis[1] * p[0])};
  const double* force = &db_at(slot::ip_node_force, 3 * n + 1);
  double* block = &db_at(slot::ip_presc_data, kBlock * (ir[2] - 1) + 1);
  const double vb[3] = {v[0], v[1], v[2]}, ab[3] = {a[0], a[1], a[2]};
  for (int c = 0; c < 3; ++c) {
    v[c] = va * axis[c] + vr * radial[c] + spin[c];
    a[c] = aa * axis[c] + ar * radial[c];
    block[c] -= force[c];
  }
  constraint_work(n, vb, ab, v, a);
  block[3] += -force[1] * p[2] + force[2] * p[1];
  block[4] += -force[2] * p[0] + force[0] * p[2];
  block[5] += -force[0] * p[1] + force[1] * p[0];
}

// Symmetry planes hold against any prescription.
void reimpose_symmetry(int64_t n) {
  bool any = false;
  for (int i = 0; i < 3; ++i) any = any || ig(kSymmetryPlaneFirst + i) != 0;
  if (!any) return;
  const int32_t* code = db_view(slot::ip_symm_plane_node).data();
  const double* dir = db_view(slot::ip_symm_plane_dir).data();
  double* velo = db_view(slot::ip_node_velo).data();
  double* acc = db_view(slot::ip_node_acc).data();
#pragma omp parallel for schedule(static) if (n > 4096)
  for (int64_t k = 0; k < n; ++k) {
    const int32_t c = code[k];
    if (c < 1 || c > 7) continue;
    double* v = velo + 3 * k;
    double* a = acc + 3 * k;
    if (c == 7) {
      for (int i = 0; i < 3; ++i) v[i] = a[i] = 0.0;
      continue;
    }
    const double* m = dir + 3 * (c - 1);
    const double vm = dot3(v, m), am = dot3(a, m);
    for (int i = 0; i < 3; ++i) {
      if (c <= 3) {
        v[i] -= vm * m[i];
        a[i] -= am * m[i];
      } else {
        v[i] = vm * m[i];
        a[i] = am * m[i];
      }
    }
  }
}

void write_rows(double t) {
  const int32_t commands = ig(kBcMotionCount);
  for (int32_t i = 1; i <= commands; ++i) {
    const double* b = &db_at(slot::ip_presc_data, kBlock * (i - 1) + 1);
    auto norm = [b](int w) {
      return std::sqrt(b[w] * b[w] + b[w + 1] * b[w + 1] + b[w + 2] * b[w + 2]);
    };
    fwrite_unit(kUnitPrescribed, "(e13.6,i10,16e13.5)",
                {t, db_at(slot::ip_presc_id, i), norm(0), norm(3), norm(12), norm(15), b[0], b[1],
                 b[2], b[3], b[4], b[5], b[12], b[13], b[14], b[15], b[16], b[17]});
  }
}

// Visits the active records of nodes of the given rigidity in stored order.
template <class Visit>
void each_active_record(bool rigid_nodes, Visit visit) {
  const int32_t n = node_count();
  db_require_(kPoolI, slot::ip_node_ptr_pre, 6 * (int64_t{n} + 1));
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  int32_t last_function = 0;
  double last_value = 0.0;
  for (int32_t d = 1; d <= 6; ++d)
    for (int32_t k = 1; k <= n; ++k) {
      if ((db_at(slot::ip_node_rigid, k) != 0) != rigid_nodes) continue;
      const int64_t first = db_at(slot::ip_node_ptr_pre, static_cast<int64_t>(d - 1) * (n + 1) + k);
      const int64_t last =
          db_at(slot::ip_node_ptr_pre, static_cast<int64_t>(d - 1) * (n + 1) + k + 1);
      for (int64_t r = first; r < last; ++r)
        if (active(r, t, dt, last_function, last_value)) visit(r, d, k - 1, t, dt);
    }
}

// One record on a node of a rigid body: the node is driven towards the
// record's reference position, advanced with the prescribed velocity, by a
// force in ip_node_eforce; the rigid-body update then moves the body.
void rigid_node_record(int64_t k, int32_t d, int64_t n, double t, double dt) {
  const int32_t* ir = &db_at(slot::ip_node_ipresc, 10 * (k - 1) + 1);
  double* rr = &db_at(slot::ip_node_rpresc, 10 * (k - 1) + 1);
  const double* x = &db_at(slot::ip_node_coord, 3 * n + 1);
  const double* v = &db_at(slot::ip_node_velo, 3 * n + 1);
  const Frame f = frame_at(ir[3], x);
  double vp[3] = {v[0], v[1], v[2]};
  double* block = &db_at(slot::ip_presc_data, kBlock * (ir[2] - 1) + 1);
  const int32_t curve = ir[0], kind = ir[1];
  if (d <= 3) {
    const double* e = f.e[d - 1];
    if (curve != 0 && kind != 0) {
      const double target = prescribed_rate(curve, kind, rr[0], t, dt);
      const double now = dot3(vp, e);
      for (int c = 0; c < 3; ++c) vp[c] += (target - now) * e[c];
    }
    if (curve != 0) sample(block, d, dot3(vp, e), dt);
  } else if (curve != 0) {
    const double* axis = f.e[d - 4];
    double p[3];
    for (int c = 0; c < 3; ++c) p[c] = x[c] - f.o[c];
    const double along = dot3(p, axis);
    double radial[3], r2 = 0.0;
    for (int c = 0; c < 3; ++c) {
      radial[c] = p[c] - along * axis[c];
      r2 += radial[c] * radial[c];
    }
    if (r2 > 0.0) {
      double omega;
      if (kind == 0) {
        const int32_t body = db_at(slot::ip_node_rigid, n + 1);
        const double* w = &db_at(slot::ip_rigid_rdata, 100LL * (body - 1) + 17);
        omega = dot3(w, axis) + rr[0] * curve_at(curve, t) * dt;
      } else {
        omega = prescribed_rate(curve, kind, rr[0], t, dt);
      }
      const double va = dot3(vp, axis), vr = dot3(vp, radial) / r2;
      for (int c = 0; c < 3; ++c) {
        const double spin =
            omega * (axis[(c + 1) % 3] * p[(c + 2) % 3] - axis[(c + 2) % 3] * p[(c + 1) % 3]);
        vp[c] = va * axis[c] + vr * radial[c] + spin;
      }
    }
  }
  // Reference position and the driving force over the largest step so far.
  for (int c = 0; c < 3; ++c) rr[3 + c] += dt * vp[c];
  const double h = std::max(rr[6], dt);
  rr[6] = h;
  const double m = db_at(slot::ip_node_mass, n + 1);
  double force[3];
  for (int c = 0; c < 3; ++c) force[c] = h > 0.0 ? m * (rr[3 + c] - x[c]) / (h * h) : 0.0;
  double* eforce = &db_at(slot::ip_node_eforce, 3 * n + 1);
  double added = 0.0;
  if (d <= 3) {
    const double* e = f.e[d - 1];
    const double fe = dot3(force, e);
    for (int c = 0; c < 3; ++c) {
      eforce[c] += fe * e[c];
      added += fe * e[c];
    }
  } else {
    for (int c = 0; c < 3; ++c) {
      eforce[c] += force[c];
      added += force[c];
    }
  }
  block[d - 1] += added;
}
}  // namespace

namespace {

// Selective mass scaling solves every direction that prescribed motion
// leaves free: flags of the cycle (three per node, 1 free, 0 held).
void sms_free_directions() {
  const int64_t n = node_count();
  int32_t* bc = db_view(slot::ip_sms_bc).data();
  std::fill_n(bc, 3 * n, 1);
  if (ig(kBcMotionCount) < 1 || ig(kPrescribedNodeRecords) <= 0) return;
  const int32_t* reorder = db_view(slot::ip_sms_reorder).data();
  each_active_record(false, [&](int64_t, int32_t d, int64_t k, double, double) {
    if (d <= 3) bc[3LL * (reorder[2 * k] - 1) + d - 1] = 0;
  });
}

// The frequency cut-off leaves prescribed directions alone: flags of the
// cycle (three per node, 1 prescribed) from the active translational records
// and, without selective mass scaling, the symmetry planes.
void cut_off_prescribed_directions(int64_t n) {
  constexpr int32_t kAxes[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                   {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  int32_t* flags = db_view(slot::ip_freq_cut_bc).data();
  std::fill_n(flags, 3 * n, 0);
  if (ig(kBcMotionCount) >= 1 && ig(kPrescribedNodeRecords) > 0)
    each_active_record(false, [&](int64_t, int32_t d, int64_t k, double, double) {
      if (d <= 3) flags[3 * k + d - 1] = 1;
    });
  bool planes = false;
  for (int i = 0; i < 3; ++i) planes = planes || ig(kSymmetryPlaneFirst + i) != 0;
  if (!planes || ig(kSelectiveMassScaling) == 1) return;
  const int32_t* code = db_view(slot::ip_symm_plane_node).data();
  for (int64_t k = 0; k < n; ++k)
    if (code[k] >= 1 && code[k] <= 7)
      for (int d = 0; d < 3; ++d) flags[3 * k + d] = kAxes[code[k]][d];
}

}  // namespace

void bc_motion_node_1_() {
  if (ig(kSelectiveMassScaling) == 1) sms_free_directions();
  const int32_t commands = ig(kBcMotionCount);
  if (commands < 1) return;
  for (int32_t i = 0; i < commands; ++i)
    for (int w = 9; w < 12; ++w) db_at(slot::ip_presc_data, kBlock * i + w + 1) = 0.0;
  if (ig(kPrescribedNodeRecords) > 0 && ig(kRigidBodyCount) > 0)
    each_active_record(true, rigid_node_record);
}

void bc_motion_node_2_() {
  const int64_t n = node_count();
  const int32_t commands = ig(kBcMotionCount);
  if (ig(kFrequencyCutoffCount) > 0 && n > 0) cut_off_prescribed_directions(n);
  if (commands >= 1 && ig(kPrescribedNodeRecords) > 0)
    each_active_record(false, [](int64_t r, int32_t d, int64_t k, double t, double dt) {
      if (d <= 3)
        translational(r, d, k, t, dt);
      else
        rotational(r, d - 3, k, t, dt);
    });
  if (n > 0) reimpose_symmetry(n);
  if (commands < 1) return;
  if (load_history_row_due()) write_rows(rg(kCurrentTime));
  for (int32_t i = 0; i < commands; ++i) {
    double* b = &db_at(slot::ip_presc_data, kBlock * i + 1);
    for (int w = 0; w < 3; ++w) {
      b[6 + w] = b[w];
      b[30 + w] = b[3 + w];
    }
    for (int w = 0; w < 6; ++w) b[w] = 0.0;
  }
}

void bc_motion_node_(int32_t phase) {
  timer_start_(kClockPrescribedMotion);
  if (phase == 1)
    bc_motion_node_1_();
  else
    bc_motion_node_2_();
  timer_stop_(kClockPrescribedMotion);
}

// placeholder: file-driven nodal motion stays inactive (the build refuses *QURN).
void bc_qurn_() {}
