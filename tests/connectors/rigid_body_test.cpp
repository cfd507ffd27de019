// Rigid bodies on hand-built node tables: mass properties, free rotation
// about the principal axes, the intermediate-axis instability, angular
// momentum of a general spin, the velocity-only update of a connector,
// constant force, damping between two bodies, symmetry planes and prescribed
// motion, run through the real acceleration and integration stages.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "connectors/rigid/rigid.h"
#include "connectors/rigid/rigid_constraints.h"
#include "connectors_entry.h"
#include "database.h"
#include "globals.h"
#include "loads/node_model.h"
#include "model/build/build_setup_services.h"

namespace {

using rigid::MassPoint;
using rigid::rdata;

constexpr double kPi = 3.14159265358979323846;

double norm3(const double* a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

class RigidModel : public NodeModel {
 protected:
  // Bodies over the given 1-based node lists; pid > 0 names a part (the
  // rotation update), pid < 0 a connector (the velocity-only update).
  void make_bodies(const std::vector<std::vector<int32_t>>& lists, const std::vector<int32_t>& pids,
                   int32_t mode = rigid::kModeRigidPart) {
    const int32_t r = static_cast<int32_t>(lists.size());
    const int32_t n = ig(kNodeCount);
    ig(kRigidBodyCount) = r;
    int64_t total = 0;
    for (const auto& l : lists) total += static_cast<int64_t>(l.size());
    db_expand(slot::ip_rigid_rdata, 100LL * r);
    db_expand(slot::ip_rigid_rload, 600LL * r);
    db_expand(slot::ip_rigid_force, 6LL * r);
    db_expand(slot::ip_rigid_idata, 10LL * r);
    db_expand(slot::ip_rigid_nptr, r + 1LL);
    db_expand(slot::ip_rigid_node, total);
    db_expand(slot::ip_rigid_pid, r);
    db_expand(slot::ip_rigid_iload, 600LL * r);
    db_append(slot::ip_rigid_ptr_pre, std::vector<int32_t>(6 * r + 6, 1));
    db_expand(slot::ip_node_static, n);
    int32_t parts = 0;
    for (int32_t p : pids) parts = std::max(parts, p);
    ig(kPartCount) = parts;
    if (parts > 0) {
      std::vector<int32_t> ids(parts), eptr(parts + 1, 1);
      for (int32_t p = 0; p < parts; ++p) ids[p] = 100 + p + 1;
      db_append(slot::ip_part_i2u, ids);
      db_append(slot::ip_part_eptr, eptr);
      db_expand(slot::ip_part_rdata, 1000LL * parts);
    }
    db_at(slot::ip_rigid_nptr, 1) = 1;
    int32_t position = 0;
    for (int32_t k = 1; k <= r; ++k) {
      std::vector<int32_t> flags(n, 0);
      for (int32_t j : lists[k - 1]) flags[j - 1] = 1;
      db_at(slot::ip_rigid_pid, k) = pids[k - 1];
      rigid::init_rigid_2b_(flags, position, k, nullptr, std::max(pids[k - 1], 0),
                            pids[k - 1] > 0 ? mode : rigid::kModeConnector);
    }
  }
  // One cycle of the loop's node stages with the rigid update; forces are
  // added to the nodes after the external forces when given.
  static void rigid_cycle(double previous, double dt, const std::vector<double>* nodal = nullptr) {
    rg(kPreviousTimeStep) = previous;
    rg(kTimeStep) = dt;
    compute_internal_forces_();
    apply_external_forces_();
    if (nodal != nullptr)
      for (size_t i = 0; i < nodal->size(); ++i) db_at(slot::ip_node_force, i + 1) += (*nodal)[i];
    bc_motion_node_(1);
    compute_acceleration_();
    rigid_body_(0);
    bc_motion_node_(2);
    time_integration_();
    rg(kCurrentTime) += dt;
  }
  static void start() {
    rg(kPreviousTimeStep) = rg(kTimeStep) = 1e-20;
    rigid_body_(1);
  }
  static void run_cycles(int64_t count, double dt, const std::vector<double>* nodal = nullptr) {
    for (int64_t c = 0; c < count; ++c) rigid_cycle(c == 0 ? 1e-20 : dt, dt, nodal);
  }
};

// A box of lx x ly x lz unit hexahedra of density rho: lumped corner masses
// (one eighth of each element on each of its corners), centred on the origin.
struct Box {
  int32_t nx, ny, nz;
  std::vector<double> masses;
  std::vector<std::array<double, 3>> x;
  int32_t node(int32_t i, int32_t j, int32_t k) const {
    return 1 + i + (nx + 1) * (j + (ny + 1) * k);
  }
  Box(int32_t lx, int32_t ly, int32_t lz, double rho) : nx(lx), ny(ly), nz(lz) {
    const int32_t n = (nx + 1) * (ny + 1) * (nz + 1);
    masses.assign(n, 0.0);
    x.resize(n);
    for (int32_t k = 0; k <= nz; ++k)
      for (int32_t j = 0; j <= ny; ++j)
        for (int32_t i = 0; i <= nx; ++i)
          x[node(i, j, k) - 1] = {i - 0.5 * nx, j - 0.5 * ny, k - 0.5 * nz};
    for (int32_t k = 0; k < nz; ++k)
      for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i)
          for (int32_t c = 0; c < 8; ++c)
            masses[node(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1)) - 1] += rho / 8.0;
  }
  // Principal moments about x, y, z with the diagonal stiffening of the
  // set-up (0.999 I + 0.001 max I).
  std::array<double, 3> moments() const {
    std::array<double, 3> m{};
    for (size_t q = 0; q < masses.size(); ++q) {
      m[0] += masses[q] * (x[q][1] * x[q][1] + x[q][2] * x[q][2]);
      m[1] += masses[q] * (x[q][2] * x[q][2] + x[q][0] * x[q][0]);
      m[2] += masses[q] * (x[q][0] * x[q][0] + x[q][1] * x[q][1]);
    }
    const double d = std::max({m[0], m[1], m[2]});
    for (double& v : m) v = 0.999 * v + 0.001 * d;
    return m;
  }
};

class RigidBox : public RigidModel {
 protected:
  // The box as one rigid part spinning at w about its centre.
  void spin_box(const Box& box, const std::array<double, 3>& w) {
    build(box.masses);
    const int32_t n = static_cast<int32_t>(box.masses.size());
    std::vector<int32_t> all;
    for (int32_t k = 1; k <= n; ++k) {
      for (int c = 0; c < 3; ++c) x(k, c) = box.x[k - 1][c];
      v(k, 0) = w[1] * x(k, 2) - w[2] * x(k, 1);
      v(k, 1) = w[2] * x(k, 0) - w[0] * x(k, 2);
      v(k, 2) = w[0] * x(k, 1) - w[1] * x(k, 0);
      all.push_back(k);
    }
    make_bodies({all}, {1});
  }
  static std::array<double, 3> spin() { return {rdata(1, 17), rdata(1, 18), rdata(1, 19)}; }
  static double kinetic() { return rdata(1, 61); }
};

TEST(RigidMass, PropertiesOfThePointSets) {
  const double m = 2.0, a = 0.5;
  // Four equal masses at (+-a, +-a, 0): as a connector the tensor is 8 m a^2 E.
  std::vector<MassPoint> square;
  for (double sx : {-a, a})
    for (double sy : {-a, a}) square.push_back({{sx, sy, 0.0}, {0, 0, 0}, m});
  const rigid::MassProperties c =
      rigid::rigid_mass_properties(square, {}, nullptr, rigid::kModeConnector);
  const double expected[9] = {8 * m * a * a, 0, 0, 0, 8 * m * a * a, 0, 0, 0, 8 * m * a * a};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(c.tensor[i], expected[i]) << i;
  // Points on a line: the zero moment is raised to a tenth of the largest
  // before the diagonal is stiffened.
  std::vector<MassPoint> line = {{{-1, 0, 0}, {0, 0, 0}, 1.0}, {{1, 0, 0}, {0, 0, 0}, 1.0}};
  const rigid::MassProperties l =
      rigid::rigid_mass_properties(line, {}, nullptr, rigid::kModeRigidPart);
  EXPECT_NEAR(l.tensor[0], 0.999 * 0.2 + 0.001 * 2.0, 1e-14);
  EXPECT_NEAR(l.tensor[4], 2.0, 1e-14);
  // No mass: everything 0.
  std::vector<MassPoint> empty = {{{1, 2, 3}, {4, 5, 6}, 0.0}};
  const rigid::MassProperties z =
      rigid::rigid_mass_properties(empty, {}, nullptr, rigid::kModeRigidPart);
  EXPECT_EQ(z.mass, 0.0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(z.inverse[i], 0.0);
  // A common velocity V plus a rotation rate W about the centre of gravity.
  const double V[3] = {1.0, -2.0, 0.5}, W[3] = {0.3, -0.2, 0.7};
  std::vector<MassPoint> cloud;
  const double pts[8][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 2, 0}, {0, -2, 0},
                            {0, 0, 3}, {0, 0, -3}, {1, 1, 1}, {-1, -1, -1}};
  for (const auto& p : pts) {
    MassPoint q{{p[0], p[1], p[2]}, {}, 1.5};
    q.v[0] = V[0] + W[1] * p[2] - W[2] * p[1];
    q.v[1] = V[1] + W[2] * p[0] - W[0] * p[2];
    q.v[2] = V[2] + W[0] * p[1] - W[1] * p[0];
    cloud.push_back(q);
  }
  const rigid::MassProperties w =
      rigid::rigid_mass_properties(cloud, {}, nullptr, rigid::kModeRigidPart);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(w.velocity[i], V[i], 1e-14);
    EXPECT_NEAR(w.spin[i], W[i], 1e-13);
    EXPECT_NEAR(w.centre[i], 0.0, 1e-15);
  }
  // Inertia commands: Ixx = 0 scales the tensor by M'/M and keeps the centre;
  // a centre c' moves the velocity by w x (c' - c).
  double command[13] = {24.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const rigid::MassProperties s =
      rigid::rigid_mass_properties(cloud, {}, command, rigid::kModeRigidPart);
  EXPECT_EQ(s.mass, 24.0);
  EXPECT_NEAR(s.mass_ratio, 2.0, 1e-15);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(s.tensor[i], 2.0 * w.tensor[i], 1e-12);
  double moved[13] = {12.0, 1.0, 0, 0, 5.0, 0, 0, 0, 0, 0, 0, 0, 0};
  const rigid::MassProperties t =
      rigid::rigid_mass_properties(cloud, {}, moved, rigid::kModeRigidPart);
  EXPECT_EQ(t.tensor[0], 5.0);
  EXPECT_EQ(t.tensor[8], 5.0);
  EXPECT_NEAR(t.velocity[1], V[1] + W[2] * 1.0, 1e-13);
  EXPECT_NEAR(t.velocity[2], V[2] - W[1] * 1.0, 1e-13);
}

TEST_F(RigidModel, ConstraintCodesOfTheNodesSetTheBodyFlags) {
  build({1.0, 1.0});
  db_at(slot::ip_node_bc, 1) = 6;
  make_bodies({{1, 2}}, {-1});
  EXPECT_EQ(rdata(1, 14), 1.0);
  EXPECT_EQ(rdata(1, 15), 0.0);
  EXPECT_EQ(rdata(1, 16), 1.0);
}

TEST_F(RigidBox, SpinAboutTheLargestAndSmallestAxesStaysConstant) {
  const Box box(1, 2, 3, 1000.0);
  for (int axis : {0, 2}) {
    SCOPED_TRACE(axis);
    SetUp();
    std::array<double, 3> w{0, 0, 0};
    w[axis] = 2.0 * kPi;
    spin_box(box, w);
    start();
    const double w0 = spin()[axis], k0 = kinetic();
    const int32_t n = ig(kNodeCount);
    std::vector<double> r0(n);
    for (int32_t k = 1; k <= n; ++k) {
      const double p[3] = {x(k, 0), x(k, 1), x(k, 2)};
      r0[k - 1] = norm3(p);
    }
    run_cycles(10000, 1e-3);
    EXPECT_NEAR(spin()[axis], w0, 1e-10 * std::abs(w0));
    EXPECT_NEAR(kinetic(), k0, 1e-10 * k0);
    for (int32_t k = 1; k <= n; ++k) {
      const double p[3] = {x(k, 0) - rdata(1, 2), x(k, 1) - rdata(1, 3), x(k, 2) - rdata(1, 4)};
      EXPECT_NEAR(norm3(p), r0[k - 1], 3e-9) << k;
    }
    // A perturbation about another axis stays small over 20 revolutions.
    SetUp();
    w[(axis + 1) % 3] = 1e-3 * w[axis];
    spin_box(box, w);
    start();
    double largest = 0.0;
    for (int c = 0; c < 20000; ++c) {
      rigid_cycle(c == 0 ? 1e-20 : 1e-3, 1e-3);
      const auto s = spin();
      largest = std::max(largest, std::hypot(s[(axis + 1) % 3], s[(axis + 2) % 3]) / w[axis]);
    }
    EXPECT_LT(largest, 1e-2);
  }
}

// The body rotation Q (columns: the box's edge directions, which start
// along x, y, z) read from the node positions.
void body_axes(const Box& box, double q[3][3]) {
  const int32_t o = box.node(0, 0, 0);
  const int32_t ends[3] = {box.node(1, 0, 0), box.node(0, 1, 0), box.node(0, 0, 1)};
  for (int a = 0; a < 3; ++a) {
    double e[3];
    for (int c = 0; c < 3; ++c)
      e[c] = db_at(slot::ip_node_coord, 3 * (ends[a] - 1) + c + 1) -
             db_at(slot::ip_node_coord, 3 * (o - 1) + c + 1);
    const double l = norm3(e);
    for (int c = 0; c < 3; ++c) q[c][a] = e[c] / l;
  }
}

TEST_F(RigidBox, SpinAboutTheIntermediateAxisGrowsAndTurnsOver) {
  const Box box(1, 2, 3, 1000.0);
  const auto I = box.moments();  // I_x > I_y > I_z
  const double w0 = 2.0 * kPi, eps = 1e-3;
  spin_box(box, {eps * w0, w0, 0.0});
  start();
  const double lambda = w0 * std::sqrt((I[0] - I[1]) * (I[1] - I[2]) / (I[0] * I[2]));
  const double dt = 1e-3;
  double t_low = -1.0, t_high = -1.0, a_low = 0.0, a_high = 0.0;
  bool reversed = false, back = false;
  for (int c = 0; c < 40000 && !back; ++c) {
    rigid_cycle(c == 0 ? 1e-20 : dt, dt);
    // The spin in the body's axes.
    double q[3][3], wb[3];
    body_axes(box, q);
    const auto s = spin();
    for (int a = 0; a < 3; ++a) wb[a] = q[0][a] * s[0] + q[1][a] * s[1] + q[2][a] * s[2];
    const double off = std::hypot(wb[0], wb[2]) / w0;
    const double t = (c + 1) * dt;
    if (t_low < 0.0 && off > 3e-3) t_low = t, a_low = off;
    if (t_high < 0.0 && off > 3e-2) t_high = t, a_high = off;
    if (wb[1] < -0.5 * w0) reversed = true;
    if (reversed && wb[1] > 0.5 * w0) back = true;
  }
  ASSERT_GT(t_high, t_low);
  const double measured = std::log(a_high / a_low) / (t_high - t_low);
  EXPECT_NEAR(measured, lambda, 0.1 * lambda);
  EXPECT_TRUE(reversed);
  EXPECT_TRUE(back);
}

// The angular momentum Q I Q^T w with the body rotation Q read from the
// box's edges and I its principal moments.
std::array<double, 3> momentum(const Box& box, const std::array<double, 3>& I,
                               const std::array<double, 3>& w) {
  double q[3][3];
  body_axes(box, q);
  double local[3], out[3];
  for (int a = 0; a < 3; ++a) local[a] = I[a] * (q[0][a] * w[0] + q[1][a] * w[1] + q[2][a] * w[2]);
  for (int c = 0; c < 3; ++c) out[c] = q[c][0] * local[0] + q[c][1] * local[1] + q[c][2] * local[2];
  return {out[0], out[1], out[2]};
}

TEST_F(RigidBox, GeneralSpinKeepsItsAngularMomentum) {
  const Box box(1, 2, 3, 1000.0);
  const auto I = box.moments();
  const std::array<double, 3> w = {0.6 * 2 * kPi, 0.5 * 2 * kPi, 0.62 * 2 * kPi};
  const double speed = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  const double period = 2 * kPi / speed;
  double deviation[2] = {0.0, 0.0};
  for (int refine = 0; refine < 2; ++refine) {
    SetUp();
    spin_box(box, w);
    start();
    const auto l0 = momentum(box, I, spin());
    const double k0 = kinetic(), size = norm3(l0.data());
    const int64_t cycles = (refine == 0 ? 1000 : 2000) * 20;
    const double dt = period / (refine == 0 ? 1000 : 2000);
    double worst_energy = 0.0;
    for (int64_t c = 0; c < cycles; ++c) {
      rigid_cycle(c == 0 ? 1e-20 : dt, dt);
      if (c % 50 != 49) continue;
      const auto l = momentum(box, I, spin());
      const double d[3] = {l[0] - l0[0], l[1] - l0[1], l[2] - l0[2]};
      deviation[refine] = std::max(deviation[refine], norm3(d) / size);
      worst_energy = std::max(worst_energy, std::abs(kinetic() - k0) / k0);
    }
    // The turn keeps L and the spin's energy: round-off at either step.
    EXPECT_LT(deviation[refine], 1e-9) << refine;
    EXPECT_LT(worst_energy, 1e-9) << refine;
  }
}

TEST_F(RigidModel, SpinningConnectorDriftsOutwardByTheSecondOrderTerm) {
  const double m = 1.0, a = 0.25, w = 3.0, dt = 1e-3;
  build({m, m, m, m});
  const double corners[4][2] = {{a, a}, {-a, a}, {-a, -a}, {a, -a}};
  for (int32_t k = 1; k <= 4; ++k) {
    x(k, 0) = corners[k - 1][0];
    x(k, 1) = corners[k - 1][1];
    v(k, 0) = -w * x(k, 1);
    v(k, 1) = w * x(k, 0);
  }
  make_bodies({{1, 2, 3, 4}}, {-7});
  for (int i = 0; i < 9; ++i) EXPECT_EQ(rdata(1, 41 + i), i % 4 == 0 ? 8 * m * a * a : 0.0) << i;
  start();
  const int n = 2000;
  run_cycles(n, dt);
  const double r0 = std::sqrt(2.0) * a;
  const double expected = r0 * std::pow(1.0 + (w * dt) * (w * dt), 0.5 * n);
  for (int32_t k = 1; k <= 4; ++k)
    EXPECT_NEAR(std::hypot(x(k, 0), x(k, 1)), expected, 1e-9 * expected) << k;
}

TEST_F(RigidModel, OneNodeConnectorTranslatesWithoutSpin) {
  build({2.0});
  v(1, 0) = 1.0;
  make_bodies({{1}}, {-3});
  start();
  const std::vector<double> push = {4.0, 0.0, 0.0};
  run_cycles(10, 1e-3, &push);
  // The first cycle's mean step is half a step.
  EXPECT_NEAR(rdata(1, 5), 1.0 + 2.0 * 9.5 * 1e-3, 1e-12);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rdata(1, 17 + i), 0.0);
}

TEST_F(RigidBox, ConstantForceTranslatesByHalfAtSquared) {
  const Box box(1, 1, 1, 1000.0);
  spin_box(box, {0, 0, 0});
  const double F = 250.0, m = 1000.0;
  db_at(slot::ip_rigid_iload, 1) = constant(1.0);
  db_at(slot::ip_rigid_rload, 1) = F;
  db_at(slot::ip_rigid_rload, 2) = 0.0;
  db_at(slot::ip_rigid_rload, 3) = 1e20;
  init_rigid_4_();
  start();
  const int n = 1000;
  const double dt = 1e-3;
  run_cycles(n, dt);
  const double t = n * dt, expected = 0.5 * F / m * t * t;
  EXPECT_NEAR(x(1, 0) - (-0.5), expected, 1e-6 * expected);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rdata(1, 17 + i), 0.0);
  // The work of the load is booked: kinetic energy equals the external work.
  EXPECT_NEAR(rdata(1, 50), rdata(1, 61), 1e-6 * rdata(1, 61));
}

TEST_F(RigidModel, DampingBetweenTwoBodiesDecaysTheRelativeVelocity) {
  const double m1 = 2.0, m2 = 3.0, c = 4.0, u0 = 1.5, dt = 1e-4, t_end = 0.2 - 0.5 * dt;
  build({m1 / 2, m1 / 2, m2 / 2, m2 / 2});
  for (int32_t k = 1; k <= 4; ++k) x(k, 0) = k;
  v(1, 0) = v(2, 0) = u0;
  make_bodies({{1, 2}, {3, 4}}, {-1, -2});
  ig(kRigidDampingCount) = 1;
  db_append(slot::ip_rigid_idamp, std::vector<int32_t>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0});
  db_append(slot::ip_rigid_rdamp, std::vector<double>{c, 0.0, t_end, 0, 0, 0, 0, 0, 0, 0});
  start();
  const double p0 = m1 * rdata(1, 5) + m2 * rdata(2, 5);
  const int n = 2000;
  run_cycles(n, dt);
  const double t = n * dt, rate = c * (1 / m1 + 1 / m2);
  const double relative = rdata(1, 5) - rdata(2, 5);
  // The damping acts over its window only; after it the velocity stays.
  EXPECT_NEAR(relative, u0 * std::exp(-rate * t_end), 0.01 * u0 * std::exp(-rate * t_end));
  EXPECT_NEAR(m1 * rdata(1, 5) + m2 * rdata(2, 5), p0, 1e-13 * std::abs(p0));
  const double before = relative;
  run_cycles(100, dt);
  EXPECT_EQ(rdata(1, 5) - rdata(2, 5), before);
  (void)t;
}

TEST_F(RigidModel, SymmetryPlanesHoldTheBody) {
  struct Case {
    std::vector<int32_t> planes;  // existing planes 1..3 with normals x, y, z
    std::vector<int32_t> codes;   // node plane codes
    int32_t body_code;
  };
  const Case cases[] = {{{1}, {1, 0}, 1}, {{1, 2}, {4, 0}, 4}};
  for (const Case& cs : cases) {
    SetUp();
    build({1.0, 1.0});
    x(2, 0) = 1.0;
    x(2, 1) = 0.5;
    for (int32_t k = 1; k <= 2; ++k) {
      v(k, 0) = 1.0;
      v(k, 1) = 2.0;
      v(k, 2) = 3.0;
      db_at(slot::ip_symm_plane_node, k) = cs.codes[k - 1];
    }
    const std::vector<double> dirs = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0};
    db_append(slot::ip_symm_plane_dir, dirs);
    for (int32_t p : cs.planes) ig(kSymmetryPlaneFirst + p - 1) = 1;
    make_bodies({{1, 2}}, {1});
    init_rigid_4_();
    EXPECT_EQ(rigid::idata(1, 1), cs.body_code);
    rdata(1, 17) = rdata(1, 18) = rdata(1, 19) = 1.0;
    start();
    run_cycles(5, 1e-3);
    EXPECT_EQ(rdata(1, 5), 0.0);
    if (cs.body_code == 1) {
      EXPECT_EQ(rdata(1, 18), 0.0);
      EXPECT_EQ(rdata(1, 19), 0.0);
      EXPECT_NE(rdata(1, 17), 0.0);
    } else {
      EXPECT_EQ(rdata(1, 6), 0.0);
      EXPECT_NE(rdata(1, 7), 0.0);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(rdata(1, 17 + i), 0.0);
    }
  }
}

TEST(RigidPlanes, ParallelPlanesReduceTheCode) {
  const double x = 1.0;
  struct Case {
    int32_t code;
    double n[9];
    int32_t expected;
  } cases[] = {
      {4, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 4}, {4, {1, 0, 0, -x, 0, 0, 0, 0, 1}, 1},
      {5, {1, 0, 0, 0, 1, 0, 0, 1, 0}, 2}, {6, {1, 0, 0, 0, 1, 0, 1, 0, 0}, 3},
      {7, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 7}, {7, {1, 0, 0, 1, 0, 0, 0, 0, 1}, 5},
      {7, {1, 0, 0, 0, 1, 0, 0, 1, 0}, 6}, {7, {1, 0, 0, 0, 1, 0, 1, 0, 0}, 4},
      {7, {1, 0, 0, 1, 0, 0, 1, 0, 0}, 1}, {1, {1, 0, 0, 1, 0, 0, 1, 0, 0}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rigid::reduce_plane_code(c.code, c.n), c.expected) << c.code;
}

// ---- Edge cases of the update ---------------------------------------------------------------

// A square of four unit masses at radius sqrt(2) a spinning about z at w.
class RigidSquare : public RigidModel {
 protected:
  // The body is made unless `body` is false (the caller adds to the nodes
  // first); vx is a common velocity along x.
  void square(double w, int32_t pid, double a = 0.5, double vx = 0.0, bool body = true) {
    build({1.0, 1.0, 1.0, 1.0});
    const double corners[4][2] = {{a, a}, {-a, a}, {-a, -a}, {a, -a}};
    for (int32_t k = 1; k <= 4; ++k) {
      x(k, 0) = corners[k - 1][0];
      x(k, 1) = corners[k - 1][1];
      v(k, 0) = vx - w * x(k, 1);
      v(k, 1) = w * x(k, 0);
    }
    if (body) make_bodies({{1, 2, 3, 4}}, {pid});
  }
};

TEST_F(RigidSquare, UpdateLevelChoosesTheNodeUpdate) {
  // Velocity-only: the nodes drift outward by sqrt(1 + (w dt)^2) per cycle;
  // the rotation update keeps their radius.
  struct Case {
    int32_t level, shared, contact, pid;
    bool velocity_only;
  } cases[] = {
      {0, 0, 0, 1, false}, {0, 1, 0, 1, true},  {0, 0, 1, 1, true},  {1, 1, 0, 1, true},
      {1, 0, 1, 1, false}, {2, 1, 1, 1, false}, {2, 0, 0, -1, true},
  };
  const double w = 100.0, dt = 1e-3, a = 0.5;
  for (const Case& c : cases) {
    SetUp();
    square(w, c.pid, a);
    ig(kRigidBodyUpdate) = c.level;
    rigid::idata(1, 2) = c.shared;
    if (c.pid > 0) db_at(slot::ip_part_rdata, 60) = c.contact;
    start();
    run_cycles(1, dt);
    const double r0 = std::sqrt(2.0) * a;
    const double expected = c.velocity_only ? r0 * std::sqrt(1.0 + (w * dt) * (w * dt)) : r0;
    EXPECT_NEAR(std::hypot(x(1, 0), x(1, 1)), expected, 1e-12)
        << c.level << " " << c.shared << " " << c.contact << " " << c.pid;
  }
}

TEST_F(RigidSquare, StaticMarksOfNodesAndFaces) {
  struct Case {
    double vx, w;
    int32_t node_mark;
  } cases[] = {{0.0, 0.0, 2}, {1.0, 0.0, 1}, {0.0, 1.0, 0}};
  for (const Case& c : cases) {
    SetUp();
    square(c.w, 1, 0.5, c.vx);
    ig(kFaceCount) = 1;
    db_append(slot::ip_face_1, std::vector<int32_t>{1, 2, 3, 4, 2, 0});
    db_expand(slot::ip_face_static, 1);
    for (int32_t k = 1; k <= 4; ++k) db_at(slot::ip_node_static, k) = 7;
    start();
    // No mark at the start time (the set-up call and the first cycle).
    run_cycles(1, 1e-3);
    EXPECT_EQ(db_at(slot::ip_node_static, 1), 7);
    rigid_cycle(1e-3, 1e-3);
    for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(db_at(slot::ip_node_static, k), c.node_mark);
    EXPECT_EQ(db_at(slot::ip_face_static, 1), c.node_mark == 0 ? 0 : c.node_mark);
  }
}

TEST_F(RigidSquare, FreeNodesCountWithAMillionthOfTheirMass) {
  square(0.0, 1);
  db_at(slot::ip_node_free, 2) = 1;
  start();
  EXPECT_EQ(rdata(1, 62), 3.0 + static_cast<double>(1.0e-6f));
}

TEST_F(RigidSquare, AChangedMassBooksNoWork) {
  square(0.0, 1);
  db_at(slot::ip_rigid_iload, 1) = constant(1.0);
  db_at(slot::ip_rigid_rload, 1) = 8.0;
  db_at(slot::ip_rigid_rload, 3) = 1e20;
  init_rigid_4_();
  start();
  run_cycles(3, 1e-3);
  const double before = rdata(1, 50);
  EXPECT_GT(before, 0.0);
  db_at(slot::ip_node_mass, 1) *= 1.001;  // the body's node mass changes by 2.5e-4
  rigid_cycle(1e-3, 1e-3);
  EXPECT_EQ(rdata(1, 50), before);
  rigid_cycle(1e-3, 1e-3);
  EXPECT_GT(rdata(1, 50), before);
}

// Prescribed entries of body 1: (d, curve, kind, start, end, function, csys, about the centre).
struct Entry {
  int32_t d, curve, kind;
  double start = 0.0, end = 1e20;
  int32_t function = 0, csys = 0, about_centre = 0;
  double scale = 1.0;
};

void entries(const std::vector<Entry>& list) {
  const int32_t r = ig(kRigidBodyCount);
  std::vector<int32_t> ptr(6 * (r + 1), 0), ints;
  std::vector<double> reals;
  int32_t p = 1;
  for (int32_t d = 1; d <= 6; ++d)
    for (int32_t k = 1; k <= r + 1; ++k) {
      ptr[6 * (k - 1) + d - 1] = p;
      if (k != 1) continue;
      for (const Entry& e : list) {
        if (e.d != d) continue;
        ints.insert(ints.end(),
                    {e.curve, e.kind, e.about_centre, e.csys, 1, e.function, 0, 0, 0, 0});
        reals.insert(reals.end(), {e.scale, e.start, e.end, 0, 0, 0, 0, 0, 0, 0});
        ++p;
      }
    }
  std::copy(ptr.begin(), ptr.end(), &db_at(slot::ip_rigid_ptr_pre, 1));
  db_append(slot::ip_rigid_ipresc, ints);
  db_append(slot::ip_rigid_rpresc, reals);
  ig(kBcMotionCount) = 1;
  db_expand(slot::ip_presc_data, 100);
}

TEST_F(RigidSquare, PrescribedEntriesSetTheirTargets) {
  const double dt = 1.0 / 1024.0;  // the targets are reached exactly
  // Two velocity entries on x add their targets; on z-rotation the later wins.
  square(0.0, 1);
  entries(
      {{1, constant(2.0), 1}, {1, constant(0.5), 1}, {6, constant(3.0), 1}, {6, constant(5.0), 1}});
  start();
  run_cycles(1, dt);
  EXPECT_EQ(rdata(1, 5), 2.5);
  EXPECT_EQ(rdata(1, 19), 5.0);
  // A hold brings the velocity to 0 in one cycle.
  SetUp();
  square(0.0, 1, 0.5, 0.0, false);
  for (int32_t k = 1; k <= 4; ++k) v(k, 1) = 3.0;
  make_bodies({{1, 2, 3, 4}}, {1});
  entries({{2, 0, 0}});
  start();
  run_cycles(1, dt);
  EXPECT_EQ(rdata(1, 6), 0.0);
  // A window of one step acts in the cycle whose time lies in it only.
  SetUp();
  square(0.0, 1);
  entries({{1, constant(4.0), 1, 2 * dt, 2 * dt}});
  start();
  run_cycles(2, dt);
  EXPECT_EQ(rdata(1, 5), 0.0);
  rigid_cycle(dt, dt);
  EXPECT_EQ(rdata(1, 5), 4.0);
  rigid_cycle(dt, dt);
  rigid_cycle(dt, dt);
  EXPECT_EQ(rdata(1, 5), 4.0);  // free again, no force
  // Displacement entries: a translation makes no move at the start time, a
  // rotation already moves in the first cycle.
  SetUp();
  square(0.0, 1);
  const int32_t ramp = curve({{0.0, 0.0}, {1.0, 1.0}});
  entries({{1, ramp, 2}, {6, ramp, 2}});
  start();
  run_cycles(1, dt);
  EXPECT_EQ(rdata(1, 5), 0.0);
  EXPECT_NEAR(rdata(1, 19), 1.0, 1e-12);
  // The next cycle catches up the step left out: it moves by f(2 dt) - 0.
  rigid_cycle(dt, dt);
  EXPECT_NEAR(rdata(1, 5), 2.0, 1e-9);
  rigid_cycle(dt, dt);
  EXPECT_NEAR(rdata(1, 5), 1.0, 1e-9);
  // An activation function at 0: no constraint.
  SetUp();
  square(0.0, 1);
  entries({{1, constant(4.0), 1, 0.0, 1e20, constant(0.0)}});
  start();
  run_cycles(2, dt);
  EXPECT_EQ(rdata(1, 5), 0.0);
}

TEST_F(RigidSquare, RotationAboutASystemOriginKeepsThatPointInPlace) {
  square(0.0, 1);
  // A system with its origin at node 3 (-a, -a, 0), global axes.
  const std::vector<double> csys = {-0.5, -0.5, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<double> record(100, 0.0);
  std::copy(csys.begin(), csys.end(), record.begin());
  db_append(slot::ip_csys_rdat, record);
  entries({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {6, constant(2.0), 1, 0.0, 1e20, 0, 1}});
  start();
  run_cycles(500, 1e-3);
  EXPECT_NEAR(x(3, 0), -0.5, 1e-9);
  EXPECT_NEAR(x(3, 1), -0.5, 1e-9);
  EXPECT_NEAR(rdata(1, 19), 2.0, 1e-12);
  // The other corners turned about it by 2 x 0.5 rad.
  const double turned = std::atan2(x(1, 1) + 0.5, x(1, 0) + 0.5) - std::atan2(1.0, 1.0);
  EXPECT_NEAR(turned, 1.0, 1e-2);
}

TEST_F(RigidSquare, ElementFreeComponentsAddMassAndMoveWithTheBody) {
  square(0.0, 1, 0.5, 0.0, false);
  ig(kElementFreeComponentCount) = 1;
  std::vector<int32_t> ints(100, 0);
  ints[0] = 5;  // moves with its body
  ints[1] = 1;  // of the master part
  std::vector<double> reals(100, 0.0);
  reals[0] = 1.0, reals[3] = 2.0;  // end points (1, 0, 0) and (2, 0, 0)
  reals[8] = 0.5;                  // the centre halfway
  reals[20] = 6.0;                 // mass
  reals[21] = 1.5;                 // centre
  db_append(slot::ip_efc_idata, ints);
  db_append(slot::ip_efc_rdata, reals);
  // The set-up counts the component: mass 10, centre (0.9, 0, 0).
  make_bodies({{1, 2, 3, 4}}, {1});
  EXPECT_EQ(rdata(1, 1), 10.0);
  EXPECT_NEAR(rdata(1, 2), 0.9, 1e-15);
  // A force collected on the component pushes the body and is cleared.
  start();
  db_at(slot::ip_efc_rdata, 51) = 20.0;
  run_cycles(1, 1e-3);
  EXPECT_EQ(db_at(slot::ip_efc_rdata, 51), 0.0);
  EXPECT_NEAR(rdata(1, 5), 2.0 * 1e-3 * 0.5, 1e-15);
  EXPECT_EQ(rdata(1, 62), 10.0);
  // Its end points follow the translation.
  EXPECT_NEAR(db_at(slot::ip_efc_rdata, 1), 1.0 + rdata(1, 11), 1e-15);
}

}  // namespace
