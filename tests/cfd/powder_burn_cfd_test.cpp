// Powder grains in the gas grid, on models built in-process from decks with
// a gas domain coupled to the grain part: grain detection, ignition, the
// face hooks of the face-pressure stage, burn-back against the recession
// and volume closed forms, and rigid grains against v = F t / M.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cfd/coupling/powder_burn_cfd.h"
#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "materials/powder/powder_burn.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"

namespace {

constexpr double kDt = 1e-7, kRho = 1600.0, kRate = 5.0;

// Blocks of linear hexahedra with their own part; blocks that meet share
// the nodes where they meet.
struct Blocks {
  std::vector<std::array<double, 3>> at;
  std::ostringstream solids;
  int32_t next_element = 1;
  int32_t node(double x, double y, double z) {
    for (size_t k = 0; k < at.size(); ++k)
      if (std::fabs(at[k][0] - x) + std::fabs(at[k][1] - y) + std::fabs(at[k][2] - z) < 1e-12)
        return static_cast<int32_t>(k) + 1;
    at.push_back({x, y, z});
    return static_cast<int32_t>(at.size());
  }
  // An nx x ny x nz block of edge h from x0.
  void add(int pid, const double* x0, int nx, int ny, int nz, double h) {
    auto id = [&](int i, int j, int k) { return node(x0[0] + i * h, x0[1] + j * h, x0[2] + k * h); };
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
          solids << next_element++ << ", " << pid << ", " << id(i, j, k) << ", " << id(i + 1, j, k)
                 << ", " << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", "
                 << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1) << ", "
                 << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
  }
  int32_t find(double x, double y, double z) const {
    for (size_t k = 0; k < at.size(); ++k)
      if (std::fabs(at[k][0] - x) + std::fabs(at[k][1] - y) + std::fabs(at[k][2] - z) < 1e-12)
        return static_cast<int32_t>(k) + 1;
    return 0;
  }
  std::string text() const {
    std::ostringstream n;
    n.precision(17);
    for (size_t k = 0; k < at.size(); ++k)
      n << k + 1 << ", " << at[k][0] << ", " << at[k][1] << ", " << at[k][2] << "\n";
    return "*NODE\n" + n.str() + "*ELEMENT_SOLID\n" + solids.str();
  }
};

struct Grain {
  double young = 0.0, local = 0.0, t0 = 293.0, ti = 1e20, pi = 1e20;
};

std::string deck(const Blocks& b, const Grain& q, const std::string& extra = "") {
  char mat[400];
  std::snprintf(mat, sizeof mat,
                "*MAT_POWDER_BURN\n1, %g, %g, 0.3, 0, 0, 0\n"
                "717.0, 1.4, 4.0e6, 0.001, 5, %g, %g, 0.0\n%g, 1.0e7, 1.0e8, 0.5, %g\n",
                kRho, q.young, q.ti, q.pi, q.local, q.t0);
  std::ostringstream rate;
  rate << "*CURVE\n5\n0.0, " << kRate << "\n1.0, " << kRate << "\n";
  return "*KEYWORD\n*TIME\n1.0e-3\n*CFD_DOMAIN\n\"gas\"\n1\n6, 1, 0.01, 1, 0, 0, 0, 0\n"
         "-0.2, -0.2, -0.2, 0.2, 0.2, 0.2, 0\n1, 1, 1, 1, 1, 1\n0\n" +
         rate.str() + mat +
         "*PART\n\"grain\"\n1, 1\n*PART\n\"steel\"\n2, 2\n*MAT_ELASTIC\n2, 7800.0, 2.0e11, 0.3\n" +
         extra + b.text() +
         "*GPU\n         0         0         0         0         1         0         0         0\n*END\n";
}

class PowderGas : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    int32_t work_size = 0;
    process_input_data_(work_size);
    rg(kTimeStep) = rg(kPreviousTimeStep) = kDt;
    rg(kCurrentTime) = 0.0;
  }
  static int32_t grains() { return db_at(slot::ip_sburn_idata, 1); }
  static double x(int32_t node, int k) { return db_at(slot::ip_node_coord, 3LL * (node - 1) + k + 1); }
  // The gas pressure the face stage left on every exterior face.
  static void face_pressure(float p) {
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      if (db_at(slot::ip_face_ext, f) != 0) db_at(slot::ip_cfd_psmooth, 2LL * f - 1) = p;
  }
  static double pending() {
    double v = 0.0;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) v += db_at(slot::ip_sburn_rface, f);
    return v;
  }
  static void step(double t) {
    rg(kCurrentTime) = t;
    compute_face_area_(0);
    slowburn_update_geometry_cfd_();
  }
};

const double kOrigin[3] = {0.0, 0.0, 0.0};

// Blocks sharing no node are two grains, blocks sharing one corner are one.
TEST_F(PowderGas, GrainsAreConnectedPowderNodes) {
  struct Case {
    double offset;
    int32_t grains;
  } cases[] = {{0.02, 2}, {0.01, 1}};
  for (const Case& c : cases) {
    Blocks b;
    b.add(1, kOrigin, 1, 1, 1, 0.01);
    const double x1[3] = {c.offset, c.offset, c.offset};
    b.add(1, x1, 1, 1, 1, 0.01);
    SCOPED_TRACE(c.offset);
    build(deck(b, Grain{}));
    EXPECT_EQ(grains(), c.grains);
    TearDown();
    SetUp();
  }
}

// An elastic block touching the grain is listed with it and its nodes carry
// the grain number, but the burn leaves its state alone.
TEST_F(PowderGas, OtherMaterialNeighbourListedNotBurnt) {
  Blocks b;
  b.add(1, kOrigin, 1, 1, 1, 0.01);
  const double x1[3] = {0.01, 0.0, 0.0};
  b.add(2, x1, 1, 1, 1, 0.01);
  build(deck(b, Grain{}));
  ASSERT_EQ(grains(), 1);
  ASSERT_EQ(db_at(slot::ip_sburn_ptr_element, 2), 3);  // both elements listed
  const int32_t far = b.find(0.02, 0.01, 0.01);
  ASSERT_GT(far, 0);
  EXPECT_EQ(db_at(slot::ip_sburn_n2g, far), 1);
  const int32_t e = db_at(slot::ip_sburn_element, 3), c = db_at(slot::ip_sburn_element, 4);
  ASSERT_NE(element_mat_type_(e, c), kPowderBurnType);
  store_history_variable_(e, c, 1, 1, 123.0);
  grain_i(1, grain_int::kIgnition) = 1;
  face_pressure(1e5f);
  step(kDt);
  step(2 * kDt);
  double h = 0.0;
  get_history_variable_(e, c, 1, 1, h);
  EXPECT_EQ(h, 123.0);
  EXPECT_EQ(element_fail_(e, c), 0);
  // The energy held is the propellant's only.
  EXPECT_NEAR(db_at(slot::ip_sburn_rdata, 2), 4.0e6 * grain_r(1, grain_real::kMass), 1e-9);
}
// The first grain node strictly inside the sphere arms the grain and heats
// that node's faces; a node exactly at the radius does not; an eighth value
// 0 is stored as 1.
TEST_F(PowderGas, IgnitionSphere) {
  struct Case {
    double radius, eighth;
    bool armed;
  } cases[] = {{0.01, 0.0, false}, {0.0100001, 0.0, true}, {0.0100001, 7.0, true}};
  for (const Case& c : cases) {
    Blocks b;
    b.add(1, kOrigin, 1, 1, 1, 0.01);
    std::ostringstream ignite;
    ignite << "*POWDER_BURN_IGNITE\n1\n-0.01, 0.0, 0.0, 2.0e-7, " << c.radius << ", 650.0, 0.25, "
           << c.eighth << "\n";
    build(deck(b, Grain{}, ignite.str()));
    SCOPED_TRACE(c.radius);
    EXPECT_EQ(grain_i(1, grain_int::kIgnition), c.armed ? -1 : 0);
    EXPECT_EQ(grain_r(1, grain_real::kTemperature), c.armed ? 650.0 : 293.0);
    if (c.armed) {
      EXPECT_EQ(grain_r(1, grain_real::kIgnitionTime), 2.0e-7);
      EXPECT_EQ(grain_r(1, grain_real::kMinimumRate), 0.25);
      EXPECT_EQ(grain_r(1, grain_real::kIgnitionEighth), c.eighth == 0.0 ? 1.0 : c.eighth);
    }
    // The node at the origin: its faces take the ignition temperature.
    const int32_t n = b.find(0.0, 0.0, 0.0);
    for (int32_t j = db_at(slot::ip_node_face_ptr, n); j < db_at(slot::ip_node_face_ptr, n + 1); ++j)
      EXPECT_EQ(db_at(slot::ip_sburn_tface, db_at(slot::ip_node_face_list, j)),
                c.armed ? 650.0 : 293.0);
    TearDown();
    SetUp();
  }
}

// T0 = 0 takes the element's own temperature and leaves it.
TEST_F(PowderGas, NoT0TakesTheElementTemperature) {
  Blocks b;
  b.add(1, kOrigin, 1, 1, 1, 0.01);
  Grain q;
  q.t0 = 0.0;
  build(deck(b, q));
  const int32_t e = db_at(slot::ip_sburn_element, 1), c = db_at(slot::ip_sburn_element, 2);
  double h = -1.0;
  get_history_variable_(e, c, 1, 1, h);
  EXPECT_EQ(grain_r(1, grain_real::kTemperature), h);
}

// The three face hooks of the face-pressure stage.
TEST_F(PowderGas, FaceHooks) {
  Blocks b;
  b.add(1, kOrigin, 1, 1, 1, 0.01);
  build(deck(b, Grain{}));
  int32_t f = 0;
  for (int32_t k = 1; k <= ig(kFaceCount) && f == 0; ++k)
    if (db_at(slot::ip_face_ext, k) != 0) f = k;
  ASSERT_GT(f, 0);
  float m = 1, e = 1, gm1 = 1, b0 = 1;
  slowburn_mass_and_energy_increment_cfd_(f, m, e, gm1, b0, 1.0);
  EXPECT_EQ(m, 0.0f);
  EXPECT_EQ(e, 0.0f);
  EXPECT_EQ(gm1, 0.0f);
  EXPECT_EQ(b0, 0.0f);
  const float volume = 3.0e-9f;
  db_at(slot::ip_sburn_rface, f) = volume;
  slowburn_mass_and_energy_increment_cfd_(f, m, e, gm1, b0, 1.0);
  EXPECT_EQ(m, static_cast<float>(kRho) * volume);
  EXPECT_EQ(e, static_cast<float>(double(m) * 4.0e6));
  EXPECT_EQ(gm1, static_cast<float>(1.4 - 1.0));
  EXPECT_EQ(b0, 0.001f);
  EXPECT_EQ(db_at(slot::ip_sburn_rface, f), volume);  // not changed here

  // Face temperature: density 0 pulls it to 0; tau <= 0 sets it at once;
  // tau > 0 moves it by 1 - exp(-dt / tau).
  double& t = db_at(slot::ip_sburn_tface, f);
  double& tau = db_at(slot::ip_sburn_fdata, 5LL * (f - 1) + 1);
  tau = 0.0;
  t = 500.0;
  slowburn_set_face_temp_and_vtang_cfd_(f, 2.0e5f, 3.5, 1.0f, 0.0f);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(db_at(slot::ip_sburn_fdata, 5LL * (f - 1) + 2), 2.0e5);
  EXPECT_EQ(db_at(slot::ip_sburn_fdata, 5LL * (f - 1) + 3), 3.5);
  const float energy = 2.5e5f, density = 1.2f;
  const double t_gas = double(energy) / (double(density) * 717.0);
  slowburn_set_face_temp_and_vtang_cfd_(f, 2.0e5f, 3.5, energy, density);
  EXPECT_DOUBLE_EQ(t, t_gas);
  tau = 4.0 * kDt;
  t = 300.0;
  slowburn_set_face_temp_and_vtang_cfd_(f, 2.0e5f, 3.5, energy, density);
  EXPECT_NEAR(t, 300.0 + (t_gas - 300.0) * (1.0 - std::exp(-0.25)), 1e-9);

  // What was placed leaves the face; a fraction above 1 leaves 0.
  slowburn_reduce_rface_(f, 0.25);
  EXPECT_EQ(db_at(slot::ip_sburn_rface, f), static_cast<float>(volume * 0.75));
  slowburn_reduce_rface_(f, 1.5);
  EXPECT_EQ(db_at(slot::ip_sburn_rface, f), 0.0f);
}

// The element stage's new volumes after a burn: every point of every grain
// element shrinks by the factor.
void shrink_elements(double factor) {
  for (int32_t k = 1; k < db_at(slot::ip_sburn_ptr_element, 2); ++k) {
    const int32_t e = db_at(slot::ip_sburn_element, 2LL * k - 1);
    const int32_t c = db_at(slot::ip_sburn_element, 2LL * k);
    for (int32_t p = 1; p <= kClassPoints[c]; ++p)
      set_ip_volume_(e, c, p, ip_volume_(e, c, p) * factor);
  }
}

// First update: the mass from the element volumes, nothing released; then
// an edge node moves sqrt(2) r dt and a cube corner sqrt(3) r dt inwards.
TEST_F(PowderGas, FirstUpdateAndRecession) {
  Blocks b;
  b.add(1, kOrigin, 2, 1, 1, 0.01);
  Grain q;
  q.young = 1e9;
  build(deck(b, q));
  grain_i(1, grain_int::kIgnition) = 1;
  face_pressure(1e5f);
  const int32_t edge = b.find(0.01, 0.0, 0.0), corner = b.find(0.0, 0.0, 0.0);
  step(kDt);
  EXPECT_NEAR(grain_r(1, grain_real::kMass), kRho * 2e-6, 1e-12);
  EXPECT_EQ(pending(), 0.0);
  EXPECT_EQ(grain_r(1, grain_real::kRate), kRate);
  auto moved = [&](int32_t n, double x0, double y0, double z0) {
    const double d[3] = {x(n, 0) - x0, x(n, 1) - y0, x(n, 2) - z0};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  };
  EXPECT_NEAR(moved(edge, 0.01, 0.0, 0.0), std::sqrt(2.0) * kRate * kDt, 1e-9 * kRate * kDt);
  EXPECT_EQ(x(edge, 0), 0.01);
  EXPECT_NEAR(moved(corner, 0.0, 0.0, 0.0), std::sqrt(3.0) * kRate * kDt, 1e-9 * kRate * kDt);
  EXPECT_NEAR(x(corner, 0), kRate * kDt, 1e-9 * kRate * kDt);
  // The displacements follow the coordinates.
  EXPECT_NEAR(db_at(slot::ip_node_disp, 3LL * (corner - 1) + 1), kRate * kDt, 1e-9 * kRate * kDt);
}

// A corner of an acute wedge: the smallest cosine is below the floor, so the
// node moves r dt / 0.57.
TEST_F(PowderGas, SharpCornerMovesAtTheCosineFloor) {
  Blocks b;
  b.node(0.0, 0.0, 0.0), b.node(0.01, 0.0, 0.0), b.node(0.01, 0.01, 0.0), b.node(0.0, 0.01, 0.0);
  b.node(-0.03, 0.0, 0.01), b.node(-0.02, 0.0, 0.01), b.node(-0.02, 0.01, 0.01);
  b.node(-0.03, 0.01, 0.01);
  b.solids << "1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n";
  Grain q;
  q.young = 1e9;
  build(deck(b, q));
  grain_i(1, grain_int::kIgnition) = 1;
  face_pressure(1e5f);
  step(kDt);
  const double d[3] = {x(2, 0) - 0.01, x(2, 1), x(2, 2)};
  EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), kRate * kDt / 0.57,
              1e-9 * kRate * kDt);
}

// Grain-wide burn of a grain without stiffness: the faces receive what the
// elements lost plus what was still pending, the face of the highest
// pressure nothing; a grain that stops burning keeps its pending volume;
// at one uniform pressure the volume is spread by area.
TEST_F(PowderGas, GrainWideSpread) {
  Blocks b;
  b.add(1, kOrigin, 1, 1, 1, 0.01);
  Grain q;
  q.ti = 0.0;
  q.pi = 0.0;
  build(deck(b, q));
  grain_i(1, grain_int::kIgnition) = 1;
  face_pressure(1e5f);
  int32_t high = 0;
  for (int32_t f = 1; f <= ig(kFaceCount) && high == 0; ++f)
    if (db_at(slot::ip_face_ext, f) != 0) high = f;
  db_at(slot::ip_cfd_psmooth, 2LL * high - 1) = 3e5f;
  step(kDt);
  const double m1 = grain_r(1, grain_real::kMass);
  shrink_elements(0.999);
  step(2 * kDt);
  const double dm = grain_r(1, grain_real::kMass) - m1;
  ASSERT_LT(dm, 0.0);
  EXPECT_NEAR(pending(), -dm / kRho, 1e-6 * -dm / kRho);
  EXPECT_EQ(db_at(slot::ip_sburn_rface, high), 0.0f);
  // Half released by the gas stage: the rest goes out with the next burn.
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) slowburn_reduce_rface_(f, 0.5);
  const double waiting = pending();
  const double m2 = grain_r(1, grain_real::kMass);
  shrink_elements(0.999);
  step(3 * kDt);
  const double dm2 = grain_r(1, grain_real::kMass) - m2;
  EXPECT_NEAR(pending(), waiting - dm2 / kRho, 1e-6 * (waiting - dm2 / kRho));
  // The burn stops: what waits on the faces stays.
  const double before = pending();
  grain_i(1, grain_int::kIgnition) = 0;
  face_pressure(0.0f);
  db_at(slot::ip_mat_parm, 12) = 1e20;  // Ti
  step(4 * kDt);
  EXPECT_EQ(grain_r(1, grain_real::kRate), 0.0);
  EXPECT_NEAR(pending(), before, 1e-6 * before);
  // Uniform pressure: by area.
  db_at(slot::ip_mat_parm, 12) = 0.0;
  grain_i(1, grain_int::kIgnition) = 1;
  face_pressure(1e5f);
  shrink_elements(0.999);
  step(5 * kDt);
  std::vector<double> share;
  double area = 0.0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f)
    if (db_at(slot::ip_face_ext, f) != 0) area += db_at(slot::ip_face_area, f);
  const double total = pending();
  ASSERT_GT(total, 0.0);
  for (int32_t f = 1; f <= ig(kFaceCount); ++f)
    if (db_at(slot::ip_face_ext, f) != 0)
      EXPECT_NEAR(db_at(slot::ip_sburn_rface, f), total * db_at(slot::ip_face_area, f) / area,
                  1e-6 * total);
}

// Node-by-node burn of a grain without stiffness: the faces receive exactly
// the volume its elements lost.
TEST_F(PowderGas, NodeByNodeReleasesTheLostMass) {
  Blocks b;
  b.add(1, kOrigin, 2, 1, 1, 0.01);
  Grain q;
  q.local = 1.0;
  q.ti = 0.0;
  q.pi = 1e20;
  build(deck(b, q));
  step(kDt);
  const double m1 = grain_r(1, grain_real::kMass);
  shrink_elements(0.999);
  step(2 * kDt);
  const double dm = grain_r(1, grain_real::kMass) - m1;
  ASSERT_LT(dm, 0.0);
  EXPECT_NEAR(pending(), -dm / kRho, 1e-6 * -dm / kRho);
  // The grain's rate: node rates weighted by node areas over the face area.
  EXPECT_NEAR(grain_r(1, grain_real::kRate), kRate, 1e-3 * kRate);
}

// Rigid grains: v = F t / M under a constant force; zero loads keep v and
// the spin; a spin along x, y or z turns the nodes about that axis; the
// velocity cap takes 1 % of a fast spin per update.
TEST_F(PowderGas, RigidGrain) {
  Blocks b;
  b.add(1, kOrigin, 1, 1, 1, 0.01);
  build(deck(b, Grain{}));
  const int32_t n = ig(kNodeCount);
  double mass = 0.0;
  for (int32_t k = 1; k <= n; ++k) mass += db_at(slot::ip_node_mass, k);
  ASSERT_GT(mass, 0.0);
  const double f[3] = {2.0, -1.0, 0.5};
  for (int32_t k = 1; k <= n; ++k)
    for (int j = 0; j < 3; ++j) db_at(slot::ip_node_force, 3LL * (k - 1) + j + 1) = f[j] / n;
  for (int i = 0; i < 10; ++i) slowburn_rigid_update_cfd_();
  for (int j = 0; j < 3; ++j) {
    const double v = f[j] * 10 * kDt / mass;
    EXPECT_NEAR(grain_r(1, grain_real::kVelocity + j), v, 1e-6 * std::fabs(v));
    for (int32_t k = 1; k <= n; ++k) {
      EXPECT_NEAR(db_at(slot::ip_node_velo, 3LL * (k - 1) + j + 1), v, 1e-6 * std::fabs(v));
      EXPECT_EQ(db_at(slot::ip_node_acc, 3LL * (k - 1) + j + 1), 0.0);
    }
    EXPECT_NEAR(grain_r(1, 27 + j), f[j], 1e-12);
  }
  for (int32_t k = 1; k <= 3LL * n; ++k) db_at(slot::ip_node_force, k) = 0.0;
  // A spin about each axis: a node at r from the centre turns by w dt.
  const double w = 100.0;
  for (int axis = 0; axis < 3; ++axis) {
    for (int j = 0; j < 3; ++j) {
      grain_r(1, grain_real::kVelocity + j) = 0.0;
      grain_r(1, grain_real::kAngularVelocity + j) = j == axis ? w : 0.0;
    }
    slowburn_rigid_update_cfd_();
    SCOPED_TRACE(axis);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(grain_r(1, grain_real::kVelocity + j), 0.0);
      EXPECT_EQ(grain_r(1, grain_real::kAngularVelocity + j), j == axis ? w : 0.0);
    }
    for (int32_t k = 1; k <= n; ++k) {
      double r[3], rotated[3];
      for (int j = 0; j < 3; ++j) r[j] = x(k, j) - 0.005;
      const int a = (axis + 1) % 3, c = (axis + 2) % 3;
      const double th = w * kDt;
      rotated[axis] = r[axis];
      rotated[a] = std::cos(th) * r[a] - std::sin(th) * r[c];
      rotated[c] = std::sin(th) * r[a] + std::cos(th) * r[c];
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(db_at(slot::ip_node_velo, 3LL * (k - 1) + j + 1), (rotated[j] - r[j]) / kDt,
                    1e-6 * w * 0.01);
    }
  }
  // Cap: reach sqrt(3) 0.005 times w above a tenth of the cap.
  rg(kNodeVelocityCap) = 1.0;
  slowburn_rigid_update_cfd_();
  EXPECT_NEAR(grain_r(1, grain_real::kAngularVelocity + 2), 0.99 * w, 1e-9 * w);
  rg(kNodeVelocityCap) = 0.0;
  slowburn_rigid_update_cfd_();
  EXPECT_NEAR(grain_r(1, grain_real::kAngularVelocity + 2), 0.99 * w, 1e-9 * w);
}

}  // namespace
