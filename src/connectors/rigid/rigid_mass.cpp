// Mass properties of one rigid body: mass, centre of gravity, velocity,
// inertia tensor with its inverse and spin from the nodes that belong to it,
// the inertia command, and the body's node list.
#include <algorithm>
#include <cmath>

#include "database.h"
#include "globals.h"
#include "numerics.h"
#include "rigid.h"

namespace rigid {

namespace {

// x, y, z components of the node constraint codes 0..7.
constexpr int32_t kCodeAxes[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                     {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};

// Column-major 3x3 from the six entries xx, yy, zz, xy, yz, zx.
void full_tensor(const double* s, double* t) {
  // Entry (i, j) sits at t[i + 3 * j], and each product fills both halves, so later code may read
  // either one.
  t[0] = s[kXX];
  t[4] = s[kYY];
  t[8] = s[kZZ];
  t[1] = t[3] = s[kXY];
  t[5] = t[7] = s[kYZ];
  t[2] = t[6] = s[kXZ];
}

void identity_times(double value, double* t) {
  std::fill_n(t, 9, 0.0);
  t[0] = t[4] = t[8] = value;
}

// The principal moments are stiffened a little towards the largest one,
// I_k := 0.999 I_k + 0.001 max I, in the principal frame, so that the tensor
// keeps its axes: a body turned in space spins as the same body unturned. A
// diagonal tensor is its own principal frame.
void stiffen_principal_moments(double* t) {
  // Symmetry makes three off-diagonal entries enough for the test. Diagonal moments 10, 4 and 1
  // become 10, 4.006 and 1.009.
  if (t[1] == 0.0 && t[2] == 0.0 && t[5] == 0.0) {
    const double d = std::max({t[0], t[4], t[8]});
    for (int k : {0, 4, 8}) t[k] = 0.999 * t[k] + 0.001 * d;
    return;
  }
  double s[6];
  s[kXX] = t[0];
  s[kYY] = t[4];
  s[kZZ] = t[8];
  s[kXY] = t[1];
  s[kYZ] = t[5];
  s[kXZ] = t[2];
  double values[3], e[9];
  eigval_3x3_symm_(s, values);
  eigvec_3x3_symm_(s, values, e);
  const double d = std::max({values[0], values[1], values[2]});
  std::fill_n(t, 9, 0.0);
  // Column k of e holds the axis of values[k]; summing moment times axis times axis transposed
  // rebuilds the full tensor.
  for (int k = 0; k < 3; ++k) {
    const double stiff = 0.999 * values[k] + 0.001 * d;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t[i + 3 * j] += stiff * e[i + 3 * k] * e[j + 3 * k];
  }
}

void inverse_of(const double* t, double* inverse) {
  double det = 0.0;
  inv_3x3_(t, inverse, det);
}

// The matrix is read by columns. y must not overlap x, because y[0] is written before x[0] is read
// for the next row.
void multiply(const double* a, const double* x, double* y) {
  for (int i = 0; i < 3; ++i) y[i] = a[i] * x[0] + a[3 + i] * x[1] + a[6 + i] * x[2];
}

}  // namespace

// Adds one point mass to the running sums, which the caller must have zeroed. Moments are taken
// about the global origin, with the products already negated as tensor entries; the shift to the
// centre of gravity waits until the totals are known.
void rigid_init_add_(const double* x, const double* v, double m, double& total, double* first,
                     double* momentum, double* tensor6) {
  total += m;
  for (int c = 0; c < 3; ++c) {
    first[c] += m * x[c];
    momentum[c] += m * v[c];
  }
  tensor6[kXX] += m * (x[1] * x[1] + x[2] * x[2]);
  tensor6[kYY] += m * (x[2] * x[2] + x[0] * x[0]);
  tensor6[kZZ] += m * (x[0] * x[0] + x[1] * x[1]);
  tensor6[kXY] -= m * x[0] * x[1];
  tensor6[kYZ] -= m * x[1] * x[2];
  tensor6[kXZ] -= m * x[2] * x[0];
}

// The points are passed over twice: first for the mass, the centre and the tensor, then for the
// angular momentum about that centre, from which the inverse tensor gives the spin. An inertia
// command is applied last, on top of the summed values.
MassProperties rigid_mass_properties(std::span<const MassPoint> points,
                                     std::span<const MassComponent> components,
                                     const double* inertia, int32_t mode) {
  MassProperties out;
  double total = 0.0, first[3] = {}, momentum[3] = {}, s[6] = {};
  for (const MassPoint& p : points) rigid_init_add_(p.x, p.v, p.m, total, first, momentum, s);
  if (mode == kModeRigidPart)
    for (const MassComponent& e : components) {
      const double zero[3] = {0.0, 0.0, 0.0};
      rigid_init_add_(e.c, zero, e.m, total, first, momentum, s);
      // R J R^T in the global axes.
      double rj[9], own[9];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double sum = 0.0;
          for (int k = 0; k < 3; ++k) sum += e.rotation[i + 3 * k] * e.tensor[k + 3 * j];
          rj[i + 3 * j] = sum;
        }
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double sum = 0.0;
          for (int k = 0; k < 3; ++k) sum += rj[i + 3 * k] * e.rotation[j + 3 * k];
          own[i + 3 * j] = sum;
        }
      s[kXX] += own[0];
      s[kYY] += own[4];
      s[kZZ] += own[8];
      // own already holds tensor entries, so its products are added with their sign, unlike the
      // coordinate products of a point mass.
      s[kXY] += own[3];
      s[kYZ] += own[7];
      s[kXZ] += own[6];
    }
  // Without mass there is no centre to divide out. The ratio of 1 tells init_rigid_2b_ to leave
  // the node masses alone.
  if (total == 0.0) {
    if (inertia != nullptr) out.mass_ratio = 1.0;
    return out;
  }
  double c[3], v[3];
  for (int k = 0; k < 3; ++k) {
    c[k] = first[k] / total;
    v[k] = momentum[k] / total;
  }
  // Parallel-axis shift from the origin to the centre. Unit masses at x = 1 and x = 3 give Iyy =
  // 10 about the origin; taking off 2 * 2 * 2 = 8 leaves 2, one from each mass. The products shift
  // with the opposite sign because they were summed negated.
  s[kXX] -= total * (c[1] * c[1] + c[2] * c[2]);
  s[kYY] -= total * (c[2] * c[2] + c[0] * c[0]);
  s[kZZ] -= total * (c[0] * c[0] + c[1] * c[1]);
  s[kXY] += total * c[0] * c[1];
  s[kYZ] += total * c[1] * c[2];
  s[kXZ] += total * c[2] * c[0];
  double t[9];
  full_tensor(s, t);
  double values[3];
  eigval_3x3_symm_(s, values);
  const double largest = std::max({values[0], values[1], values[2]});
  if (mode == kModeRigidPart) {
    // The smallest principal moments are held at a tenth of the largest; the
    // tensor keeps its axes.
    const double floor = 0.1 * largest;
    bool raised = false;
    double raised_values[3];
    for (int k = 0; k < 3; ++k) {
      raised_values[k] = values[k];
      // Two masses on a line have moments 0, 2 and 2, so the zero is raised to 0.2 and the tensor
      // can be inverted. NaN compares false with the floor and needs its own test.
      if (values[k] < floor || std::isnan(values[k])) {
        raised_values[k] = floor;
        raised = true;
      }
    }
    if (raised) {
      double e[9];
      eigvec_3x3_symm_(s, values, e);
      std::fill_n(t, 9, 0.0);
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            t[i + 3 * j] += raised_values[k] * e[i + 3 * k] * e[j + 3 * k];
    }
  } else {
    identity_times(largest, t);
  }
  double inverse[9];
  // This inverse serves the spin and must come before the stiffening below, which would otherwise
  // change the spin; the stored inverse is formed again afterwards.
  inverse_of(t, inverse);
  double l[3] = {0.0, 0.0, 0.0};
  for (const MassPoint& p : points) {
    // The centre's velocity need not be subtracted from p.v: mass times r sums to zero over points
    // and components together, and the components carry no velocity.
    const double r[3] = {p.x[0] - c[0], p.x[1] - c[1], p.x[2] - c[2]};
    double rv[3];
    cross_(r, p.v, rv);
    for (int k = 0; k < 3; ++k) l[k] += p.m * rv[k];
  }
  double w[3];
  multiply(inverse, l, w);
  if (mode == kModeRigidPart) {
    stiffen_principal_moments(t);
  } else {
    identity_times(std::max({t[0], t[4], t[8]}), t);
  }
  inverse_of(t, inverse);
  double mass = total;
  if (inertia != nullptr) {
    const double* r = inertia;  // mass, centre, Ixx, Iyy, Izz, Ixy, Iyz, Izx
    double centre[3] = {c[0], c[1], c[2]};
    // Ixx and Iyy both non-zero select the full tensor, Ixx alone a multiple of the identity; both
    // also take the command's centre. With Ixx zero the computed centre stays and the tensor
    // scales with the mass: 6 given for a summed 2 triples it.
    if (r[4] != 0.0 && r[5] != 0.0) {
      t[0] = r[4];
      t[4] = r[5];
      t[8] = r[6];
      t[1] = t[3] = r[7];
      t[5] = t[7] = r[8];
      t[2] = t[6] = r[9];
      for (int k = 0; k < 3; ++k) centre[k] = r[1 + k];
    } else if (r[4] != 0.0) {
      identity_times(r[4], t);
      for (int k = 0; k < 3; ++k) centre[k] = r[1 + k];
    } else {
      for (double& x : t) x *= r[0] / total;
    }
    // The velocity belongs to the centre, so moving the centre adds spin times shift. A spin of 2
    // about z and a shift of 1 along x add 2 along y. The shift must be taken before c is
    // overwritten.
    const double shift[3] = {centre[0] - c[0], centre[1] - c[1], centre[2] - c[2]};
    double dv[3];
    cross_(w, shift, dv);
    for (int k = 0; k < 3; ++k) {
      v[k] += dv[k];
      c[k] = centre[k];
    }
    out.mass_ratio = r[0] / total;
    mass = r[0];
    inverse_of(t, inverse);
  }
  out.mass = mass;
  for (int k = 0; k < 3; ++k) {
    out.centre[k] = c[k];
    out.velocity[k] = v[k];
    out.spin[k] = w[k];
  }
  std::copy_n(t, 9, out.tensor);
  std::copy_n(inverse, 9, out.inverse);
  return out;
}

// Flag 1 marks a node the body owns, -1 a dependent one: both count towards the mass properties,
// but only owned nodes are rescaled and listed. position is the last filled entry of the shared
// node list and carries over between calls, so bodies must come in ascending k.
void init_rigid_2b_(std::span<const int32_t> flags, int32_t& position, int32_t k,
                    const double* inertia, int32_t master_part, int32_t mode) {
  const int32_t n = ig(kNodeCount);
  std::vector<MassPoint> points;
  for (int32_t j = 1; j <= n; ++j) {
    if (flags[j - 1] != 1 && flags[j - 1] != -1) continue;
    MassPoint p{};
    for (int c = 0; c < 3; ++c) {
      p.x[c] = db_at(slot::ip_node_coord, 3LL * (j - 1) + c + 1);
      p.v[c] = db_at(slot::ip_node_velo, 3LL * (j - 1) + c + 1);
    }
    p.m = db_at(slot::ip_node_mass, j);
    points.push_back(p);
  }
  std::vector<MassComponent> components;
  if (mode == kModeRigidPart) {
    const int32_t count = ig(kElementFreeComponentCount);
    for (int32_t e = 1; e <= count; ++e) {
      if (db_at(slot::ip_efc_idata, 100LL * (e - 1) + 2) != master_part) continue;
      // r points at the first word of a 100-word record, so r[20] is word 21.
      const double* r = &db_at(slot::ip_efc_rdata, 100LL * (e - 1) + 1);
      MassComponent m{};
      m.m = r[20];
      for (int c = 0; c < 3; ++c) m.c[c] = r[21 + c];
      std::copy_n(r + 24, 9, m.rotation);
      std::copy_n(r + 33, 9, m.tensor);
      components.push_back(m);
    }
  }
  const MassProperties p = rigid_mass_properties(points, components, inertia, mode);
  if (inertia != nullptr && p.mass_ratio != 1.0 && points.size() > 0 && p.mass != 0.0)
    for (int32_t j = 1; j <= n; ++j)
      if (flags[j - 1] == 1) db_at(slot::ip_node_mass, j) *= p.mass_ratio;
  rdata(k, 1) = p.mass;
  for (int c = 0; c < 3; ++c) {
    rdata(k, 2 + c) = p.centre[c];
    rdata(k, 5 + c) = p.velocity[c];
    rdata(k, 17 + c) = p.spin[c];
  }
  // The tensor fills words 41 to 49 and the inverse 51 to 59; word 50 is not written here.
  for (int w = 0; w < 9; ++w) {
    rdata(k, 41 + w) = p.tensor[w];
    rdata(k, 51 + w) = p.inverse[w];
  }
  rdata(k, 60) = inertia != nullptr ? 1.0 : 0.0;
  int32_t sums[3] = {0, 0, 0};
  for (int32_t j = 1; j <= n; ++j) {
    if (flags[j - 1] != 1) continue;
    db_at(slot::ip_rigid_node, ++position) = j;
    db_at(slot::ip_node_rigid, j) = k;
    const int32_t code = db_at(slot::ip_node_bc, j);
    // The range test also guards the table index; other codes constrain nothing here.
    if (code >= 0 && code <= 7)
      for (int c = 0; c < 3; ++c) sums[c] += kCodeAxes[code][c];
  }
  // The end of body k is the start of body k + 1: bodies of 4 and 3 nodes give pointers 1, 5 and
  // 8.
  db_at(slot::ip_rigid_nptr, k + 1) = position + 1;
  // One constrained node is enough to flag an axis for the whole body: codes 4 and 2 sum to 1, 2,
  // 0 and give flags 1, 1, 0.
  for (int c = 0; c < 3; ++c) rdata(k, 14 + c) = sums[c] > 0 ? 1.0 : 0.0;
}

}  // namespace rigid
