// The gas contact on a hand-made face against known impacts: one air
// particle that has just crossed a standing face (detonation time passed:
// the relative normal velocity drops to zero, impulse m w, energy m w^2 / 2;
// detonation time ahead: elastic, 2 m w, energy kept), a particle behind a
// face it was not near and too slow to have crossed it (and in the first
// pass, which has no lists of a last search, one that came through the face
// in its step), a shell face hit
// from behind, a particle that crossed both walls of a concave edge in one
// step, a fast particle reflected off the front of a thin wall (the back
// face, within reach but never crossed, takes no second impact), the crowd
// velocity of neighbours in front, and the gas cell grid's order.
#include "particles/contact/particle_contact_gas.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "database.h"
#include "globals.h"
#include "particles/contact/particle_contact.h"

namespace {

using namespace pdomain;

// The unit square z = 0 (normal +z) as face 1 of class cls; nodes 1..4
// standing, each seen through itself.
struct OneFace {
  std::vector<int32_t> face_1{1, 2, 3, 4, 2, 0}, face_2{1}, face_3, face_4{1}, face_ext{1};
  std::vector<double> norm{0, 0, 1}, center{0.5, 0.5, 0}, area{1.0}, padding{0.0};
  std::vector<double> coord{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
      velo = std::vector<double>(12), nnorm{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  std::vector<int32_t> ext{1, 1, 1, 1}, free{0, 0, 0, 0}, icon1{1, 2, 3, 4, 5}, icon2{1, 2, 3, 4};
  std::vector<double> rcon2{1, 1, 1, 1};
  std::vector<int32_t> list{1}, ptr_fbuk{1, 2}, fbuk{1};
  FaceTables ft;
  NodeTables nt;
  ContactFaceGrid grid;
  explicit OneFace(int32_t cls) : face_3{1, cls} {
    ft.face_1 = face_1.data(), ft.face_2 = face_2.data(), ft.face_3 = face_3.data();
    ft.face_4 = face_4.data(), ft.face_ext = face_ext.data(), ft.face_norm = norm.data();
    ft.face_center = center.data(), ft.face_area = area.data(), ft.face_padding = padding.data();
    ft.n_faces = 1;
    nt.coord = coord.data(), nt.velo = velo.data(), nt.norm = nnorm.data(), nt.ext = ext.data();
    nt.free = free.data(), nt.icon1 = icon1.data(), nt.icon2 = icon2.data();
    nt.rcon2 = rcon2.data(), nt.n_nodes = 4;
    for (int a = 0; a < 3; ++a) grid.lo[a] = -1.0, grid.hi[a] = 2.0, grid.d[a] = 3.0;
    grid.ptr_fbuk = ptr_fbuk.data();
    grid.fbuk = fbuk.data();
  }
};

// Particles (4 values each) and their cell grid over the box 0..1 (2 x 2 x 2).
struct Gas {
  std::vector<float> coord, velo, tdet;
  std::vector<int32_t> leak, ptr_cell, cell;
  GasCellGrid cells;
  void add(std::array<float, 3> x, std::array<float, 3> v, float t_det = 0.0f) {
    coord.insert(coord.end(), {x[0], x[1], x[2], 0.0f});
    velo.insert(velo.end(), {v[0], v[1], v[2], 0.0f});
    tdet.push_back(t_det);
    leak.push_back(0);
  }
  void sort() {
    const float box[6] = {-1, -1, -1, 2, 2, 2};
    const int32_t counts[3] = {2, 2, 2};
    ptr_cell.assign(9, 0);
    cell.assign(leak.size(), 0);
    cells = build_gas_cell_grid(box, counts, coord.data(), leak.data(),
                                static_cast<int32_t>(leak.size()), ptr_cell.data(), cell.data());
  }
};

struct Hit {
  ContactBooking b[2];
  GasParticleState p;
  int32_t near[20] = {};
};

// One particle's search against the faces of `faces` (OneFace, Edge or
// ThinWall), its last position one step of dt back along its velocity; `near`
// its near-face list of the last search.
template <class Faces>
Hit search_one(Faces& faces, Gas& gas, std::initializer_list<int32_t> near, double dt,
               double t = 0.5e-3, bool first = false) {
  gas.sort();
  GasContactInputs in;
  in.faces = &faces.ft;
  in.nodes = &faces.nt;
  in.grid = &faces.grid;
  in.cells = &gas.cells;
  in.coord = gas.coord.data();
  in.velo = gas.velo.data();
  in.tdet = gas.tdet.data();
  in.face_list = faces.list.data();
  in.t = t;
  in.dt = in.dt_old = dt;
  in.n_air = static_cast<int32_t>(gas.leak.size());
  in.first_pass = first;
  Hit h;
  h.p.i = 1;
  for (int a = 0; a < 3; ++a) {
    h.p.x[a] = gas.coord[a];
    h.p.v[a] = gas.velo[a];
    h.p.old[a] = gas.coord[a] - gas.velo[a] * in.dt_old;
  }
  in.v_gas = std::sqrt(h.p.v[0] * h.p.v[0] + h.p.v[1] * h.p.v[1] + h.p.v[2] * h.p.v[2]);
  in.d_s = 1.1 * in.v_gas * in.dt_old;
  h.p.mass = 2.0;
  h.p.eint = 10.0;
  h.p.tsearch = 0.0;
  int32_t k = 0;
  for (int32_t f : near) h.near[k++] = f;
  h.p.nearface = h.near;
  SweepMarks marks;
  gas_search_particle(in, h.p, marks, h.b);
  return h;
}

Hit hit(OneFace& face, Gas& gas, int32_t listed, double t = 0.5e-3, bool first = false) {
  return search_one(face, gas, {listed}, 1e-3, t, first);
}

// The searches find the faces' parts through the model database: an empty
// one, whatever tests ran before in this process.
class GasContact : public ::testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    db_reset_();
  }
};

TEST_F(GasContact, SingleHitsAfterAndBeforeTheDetonationTime) {
  struct Case {
    const char* name;
    float t_det;
    double impulse_z, eint, v_z;
  } cases[] = {
      // u = v_p: delta = w / 2 = -50, impulse m w = -200, energy m w^2 / 2.
      {"detonated", 0.0f, -200.0, 10.0 + 0.5 * 2.0 * 100.0 * 100.0, 0.0},
      // u = 0: delta = w, impulse 2 m w, elastic.
      {"ahead", 1.0f, -400.0, 10.0, 100.0},
  };
  for (const Case& c : cases) {
    OneFace face(2);
    Gas gas;
    gas.add({0.5f, 0.5f, -0.001f}, {0.0f, 0.0f, -100.0f}, c.t_det);
    const Hit h = hit(face, gas, 1);
    ASSERT_EQ(h.b[0].particle, 1) << c.name;
    EXPECT_EQ(h.b[0].face, 1);
    EXPECT_NEAR(h.b[0].impulse[2], c.impulse_z, 1e-9) << c.name;
    EXPECT_NEAR(h.b[0].impulse[0], 0.0, 1e-12);
    EXPECT_NEAR(h.b[0].blast_impulse, -c.impulse_z, 1e-9);
    EXPECT_EQ(h.b[0].source, contact_word::kAirImpulse);
    EXPECT_NEAR(h.p.eint, c.eint, 1e-6) << c.name;
    EXPECT_NEAR(h.p.v[2], c.v_z, 1e-6) << c.name;
    EXPECT_NEAR(h.p.x[2], 0.0, 1e-7) << c.name;  // back on the face
    // Searched again next cycle: the clearance of the face hit less the allowance.
    EXPECT_LT(h.p.tsearch, 0.0);
    EXPECT_EQ(h.b[1].particle, 0);
    EXPECT_EQ(h.near[0], 1);
  }
}

TEST_F(GasContact, BehindAFaceItWasNotNearAndTooSlowToCrossIsNotPushedBack) {
  struct Case {
    float z, speed;
    int32_t listed;
    bool first, hit;
  } cases[] = {
      {-0.001f, -100.0f, 0, false, false},  // 4 dt |v| = 0.4 < face size 1
      {-0.001f, -100.0f, -1, false, true},  // listed (either sign)
      {-0.001f, -300.0f, 0, false, true},   // 4 dt |v| = 1.2 > 1
      // The first pass has no lists of a last search: a face the particle
      // came through in this step (approach 0.1 over depth 0.001) counts as
      // listed; one it lay behind before the step (depth 0.105) does not.
      {-0.001f, -100.0f, 0, true, true},
      {-0.105f, -100.0f, 0, true, false},
  };
  for (const Case& c : cases) {
    OneFace face(2);
    Gas gas;
    gas.add({0.5f, 0.5f, c.z}, {0.0f, 0.0f, c.speed});
    const Hit h = hit(face, gas, c.listed, 0.5e-3, c.first);
    EXPECT_EQ(h.b[0].particle != 0, c.hit) << c.z << " " << c.speed << " " << c.listed;
    if (!c.hit) {
      EXPECT_FLOAT_EQ(static_cast<float>(h.p.x[2]), c.z);
      EXPECT_EQ(h.near[0], -1);  // listed as behind the face
    } else {
      EXPECT_NEAR(h.p.x[2], 0.0, 1e-7);
    }
  }
}

TEST_F(GasContact, ShellFaceHitFromBehindIsReversed) {
  for (const int32_t cls : {100, 2}) {
    OneFace face(cls);
    Gas gas;
    // Came up through the face in the last step.
    gas.add({0.5f, 0.5f, 0.001f}, {0.0f, 0.0f, 100.0f});
    const Hit h = hit(face, gas, 1);
    if (cls == 100) {
      ASSERT_EQ(h.b[0].particle, 1);
      EXPECT_NEAR(h.b[0].impulse[2], 200.0, 1e-9);  // into the shell, along +z
      EXPECT_NEAR(h.p.v[2], 0.0, 1e-6);
      EXPECT_NEAR(h.p.x[2], 0.0, 1e-7);
    } else {
      EXPECT_EQ(h.b[0].particle, 0);  // a solid's face seen from its front
    }
  }
}

// The concave edge x = 0, y = 0 of a box cavity (x, y >= 0), z -0.1 .. 1.1:
// face 1 the wall x = 0 (normal +x, y -0.1 .. 1.1), face 2 the wall y = 0
// (normal +y, x 0 .. 1), as two separate standing solids' faces.
struct Edge {
  std::vector<int32_t> face_1{1, 2, 3, 4, 2, 0, 5, 6, 7, 8, 2, 0}, face_2{1, 2}, face_3{1, 2, 2, 2},
      face_4{1, 1}, face_ext{1, 1};
  std::vector<double> norm{1, 0, 0, 0, 1, 0}, center{0, 0.5, 0.5, 0.5, 0, 0.5}, area{1.44, 1.2},
      padding{0.0, 0.0};
  std::vector<double> coord{0, -0.1, -0.1, 0, 1.1, -0.1, 0, 1.1, 1.1, 0, -0.1, 1.1,
                            0, 0,    -0.1, 0, 0,   1.1,  1, 0,   1.1, 1, 0,    -0.1},
      velo = std::vector<double>(24), nnorm = std::vector<double>(24);
  std::vector<int32_t> ext = std::vector<int32_t>(8, 1), free = std::vector<int32_t>(8, 0),
                       icon1{1, 2, 3, 4, 5, 6, 7, 8, 9}, icon2{1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<double> rcon2 = std::vector<double>(8, 1.0);
  std::vector<int32_t> list{1, 2}, ptr_fbuk{1, 3}, fbuk{2, 1};
  FaceTables ft;
  NodeTables nt;
  ContactFaceGrid grid;
  Edge() {
    ft.face_1 = face_1.data(), ft.face_2 = face_2.data(), ft.face_3 = face_3.data();
    ft.face_4 = face_4.data(), ft.face_ext = face_ext.data(), ft.face_norm = norm.data();
    ft.face_center = center.data(), ft.face_area = area.data(), ft.face_padding = padding.data();
    ft.n_faces = 2;
    nt.coord = coord.data(), nt.velo = velo.data(), nt.norm = nnorm.data(), nt.ext = ext.data();
    nt.free = free.data(), nt.icon1 = icon1.data(), nt.icon2 = icon2.data();
    nt.rcon2 = rcon2.data(), nt.n_nodes = 8;
    for (int a = 0; a < 3; ++a) grid.lo[a] = -1.0, grid.hi[a] = 2.0, grid.d[a] = 3.0;
    grid.ptr_fbuk = ptr_fbuk.data();
    grid.fbuk = fbuk.data();
  }
};

TEST_F(GasContact, ParticleThatCrossedBothWallsOfAnEdgeIsPushedBackFromBoth) {
  // Detonation time ahead (elastic). One step of 2e-5 s from (old) at the
  // speeds given; both walls were near at the last search.
  struct Case {
    const char* name;
    double x, y, vx, vy;
  } cases[] = {
      // Past face 2's edge by more than its touch window (0.01 of its half
      // width 0.5), and deeper behind face 2 than behind face 1.
      {"beyond the window", -0.006, -0.008, -300.0, -400.0},
      {"beyond the window, slow across", -0.006, -0.0016, -300.0, -80.0},
      // Within face 2's window: both walls are touched in the first pass.
      {"within the window", -0.004, -0.003, -200.0, -150.0},
  };
  for (const Case& c : cases) {
    Edge edge;
    Gas gas;
    gas.add({static_cast<float>(c.x), static_cast<float>(c.y), 0.5f},
            {static_cast<float>(c.vx), static_cast<float>(c.vy), 0.0f}, 1.0f);
    Hit h = search_one(edge, gas, {1, 2}, 2e-5);
    // Inside the cavity again, both normal velocities reflected.
    EXPECT_GE(h.p.x[0], -1e-7) << c.name;
    EXPECT_GE(h.p.x[1], -1e-7) << c.name;
    EXPECT_NEAR(h.p.v[0], -c.vx, 1e-6 * std::fabs(c.vx)) << c.name;
    EXPECT_NEAR(h.p.v[1], -c.vy, 1e-6 * std::fabs(c.vy)) << c.name;
    // Each wall takes 2 m w along its normal into the structure.
    double into[3] = {0, 0, 0};
    for (const ContactBooking& b : h.b)
      if (b.particle != 0) into[b.face - 1] += b.impulse[b.face - 1];
    EXPECT_NEAR(into[0], 2.0 * 2.0 * c.vx, 1e-9 * std::fabs(c.vx)) << c.name;
    EXPECT_NEAR(into[1], 2.0 * 2.0 * c.vy, 1e-9 * std::fabs(c.vy)) << c.name;
    EXPECT_DOUBLE_EQ(h.p.eint, 10.0) << c.name;
  }
}

// A wall 0.02 thick, seen through its two faces: face 1 the front z = 0
// (normal +z), face 2 the back z = -0.02 (normal -z), x, y 0 .. 1.
struct ThinWall : Edge {
  ThinWall() {
    const double c[24] = {0, 0, 0,     1, 0, 0,     1, 1, 0,     0, 1, 0,
                          0, 0, -0.02, 0, 1, -0.02, 1, 1, -0.02, 1, 0, -0.02};
    const double nm[6] = {0, 0, 1, 0, 0, -1}, cc[6] = {0.5, 0.5, 0, 0.5, 0.5, -0.02};
    std::copy(c, c + 24, coord.begin());
    std::copy(nm, nm + 6, norm.begin());
    std::copy(cc, cc + 6, center.begin());
    area[0] = area[1] = 1.0;
  }
};

TEST_F(GasContact, FastParticleReflectedOffAThinWallStaysInFrontOfIt) {
  // Detonation time ahead (elastic). A particle that crossed the front face
  // in a step of 1e-5 s long enough (a_p = 1.2 * 0.02) to reach behind the
  // back face as well: once reflected it moves towards the back face, which
  // it lies behind (inside the wall), but it never came through that face.
  // Both faces were near at the last search.
  struct Case {
    double z, vz;
  } cases[] = {{-0.002, -2000.0}, {-0.0005, -2500.0}, {-0.006, -1500.0}};
  for (const Case& c : cases) {
    ThinWall wall;
    Gas gas;
    gas.add({0.5f, 0.5f, static_cast<float>(c.z)}, {0.0f, 0.0f, static_cast<float>(c.vz)}, 1.0f);
    Hit h = search_one(wall, gas, {1, -2}, 1e-5);
    EXPECT_NEAR(h.p.x[2], 0.0, 1e-7) << c.z;
    EXPECT_NEAR(h.p.v[2], -c.vz, 1e-6 * std::fabs(c.vz)) << c.z;
    // The front face alone takes 2 m w; the back face takes nothing.
    EXPECT_EQ(h.b[0].face, 1) << c.z;
    EXPECT_NEAR(h.b[0].impulse[2], 2.0 * 2.0 * c.vz, 1e-9 * std::fabs(c.vz)) << c.z;
    EXPECT_EQ(h.b[1].particle, 0) << c.z;
  }
}

TEST_F(GasContact, CrowdVelocityTakesTheNeighboursInFront) {
  Gas gas;
  gas.add({0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, -100.0f});
  gas.add({0.5f, 0.5f, 0.2f}, {0.0f, 0.0f, -40.0f});  // in front (+z): counted
  gas.add({0.5f, 0.5f, -0.2f}, {0.0f, 0.0f, 90.0f});  // behind: not counted
  gas.add({0.6f, 0.5f, 5.0f}, {7.0f, 0.0f, 0.0f});    // in front, too far
  gas.sort();
  const double x[3] = {0.5, 0.5, 0.0}, v[3] = {0, 0, -100}, n[3] = {0, 0, 1};
  double u[3];
  gas_crowd_velocity(gas.cells, gas.coord.data(), gas.velo.data(), 1, x, v, n, u);
  EXPECT_NEAR(u[2], -70.0, 1e-9);
  EXPECT_NEAR(u[0], 0.0, 1e-12);
}

TEST_F(GasContact, CellGridListsParticlesInDescendingOrderAndSkipsRemovedOnes) {
  Gas gas;
  for (int k = 0; k < 4; ++k) gas.add({0.1f, 0.1f, 0.1f}, {0, 0, 0});
  gas.add({1.9f, 1.9f, 1.9f}, {0, 0, 0});
  gas.add({9.0f, 0.1f, 0.1f}, {0, 0, 0});  // outside the grid
  gas.leak[1] = 1;
  gas.sort();
  const int32_t first = gas.ptr_cell[0], last = gas.ptr_cell[1] - 1;
  ASSERT_EQ(last - first + 1, 3);
  EXPECT_EQ(gas.cell[first - 1], 4);
  EXPECT_EQ(gas.cell[first], 3);
  EXPECT_EQ(gas.cell[first + 1], 1);
  EXPECT_EQ(gas.ptr_cell[8] - gas.ptr_cell[7], 1);
  EXPECT_EQ(gas.ptr_cell[8], 5);  // 4 particles in cells
}

}  // namespace

namespace {

// A face listed in several buckets is taken once per sweep, also once the
// sweep has met more positions than the set first held; a new sweep takes
// every position again.
TEST(SweepMarks, EachPositionOncePerSweep) {
  pdomain::SweepMarks marks;
  struct Case {
    int32_t distinct, repeats;
  };
  for (const Case c : {Case{1, 3}, Case{31, 2}, Case{33, 2}, Case{1000, 3}, Case{5000, 2}}) {
    for (int sweep = 0; sweep < 3; ++sweep) {
      marks.start();
      int32_t first = 0, again = 0;
      for (int32_t r = 0; r < c.repeats; ++r)
        for (int32_t p = 1; p <= c.distinct; ++p)
          (marks.first_visit(7 * p + 3) ? first : again) += 1;
      EXPECT_EQ(first, c.distinct) << c.distinct << " positions, sweep " << sweep;
      EXPECT_EQ(again, c.distinct * (c.repeats - 1)) << c.distinct << " positions";
    }
  }
}

}  // namespace
