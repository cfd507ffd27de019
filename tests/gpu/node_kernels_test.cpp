// The nodal kernels of the time integration against closed forms: force and
// mass sums, accelerations, velocities with boundary codes and the speed
// cap, the moves of free, constrained and merged nodes, symmetry walls,
// petrified nodes and the work of a step; the level-by-level hand-over of
// forces and masses against a plain double-precision transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gpu/gpu_api.h"
#include "gpu/kernel_acceleration.h"
#include "gpu/kernel_element.h"
#include "gpu/kernel_mass_scaling.h"
#include "gpu/kernel_node_coord.h"
#include "gpu/kernel_radixsort.h"
#include "launch_fixture.h"

namespace {

class NodeKernels : public GpuLaunchFixture {};

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;

// A device copy of v (one entry at least, so that empty lists have an address).
template <class T>
DeviceArray<T> device(std::vector<T> v) {
  if (v.empty()) v.resize(1);
  return DeviceArray<T>(v);
}

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// ---- Force and mass sums ----------------------------------------------------------------------

struct ForceCase {
  const char* name;
  int32_t free;
  int contacts, dforceOn, jforceOn, mforceOn, cforceOn, cforceOnFree;
};

// The sources of one node with magnitudes far apart, so that a sum in any
// other order rounds differently.
struct ForceSet {
  Vec force{3.0e16, -1.0, 2.5};
  std::vector<float> contact{1.0f, 3.0e15f, -0.75f};
  Vec eforce{-3.0e16, 0.5, 1.0e-3};
  Vec dforce{1.0, -3.0e15, 0.125};
  Vec jforce{1.0, 1.0, 1.0e17};
  Vec mforce{0.25, 7.0, -1.0e17};
  Vec cforce{-1.0, 0.75, 3.0};
};

// The host's order: a free node drops its own force; cforce (free nodes only
// with particle contact), contact floats (free nodes too: the reaction on a
// node freed in the cycle), eforce, dforce, jforce, mforce.
Vec expected_force(const ForceSet& s, const ForceCase& k) {
  Vec f(3);
  for (int c = 0; c < 3; ++c) {
    double v = k.free == 1 ? 0.0 : s.force[c];
    if (k.cforceOn != 0 && (k.cforceOnFree != 0 || k.free == 0)) v += s.cforce[c];
    if (k.contacts > 0) v += static_cast<double>(s.contact[c]);
    v += s.eforce[c];
    if (k.dforceOn != 0) v += s.dforce[c];
    if (k.jforceOn != 0) v += s.jforce[c];
    if (k.mforceOn != 0) v += s.mforce[c];
    f[c] = v;
  }
  return f;
}

TEST_F(NodeKernels, ForceSumFollowsTheHostOrderAndFreeNodeRules) {
  const ForceCase cases[] = {
      {"external only", 0, 0, 0, 0, 0, 0, 0},
      {"every source", 0, 1, 1, 1, 1, 1, 0},
      {"contact and damping", 0, 2, 1, 0, 0, 0, 0},
      {"free node, every source", 1, 1, 1, 1, 1, 1, 0},
      {"free node, particle contact", 1, 1, 0, 0, 0, 1, 1},
      {"merge and damper forces", 0, 0, 0, 1, 1, 0, 0},
  };
  const ForceSet s;
  for (const ForceCase& k : cases) {
    SCOPED_TRACE(k.name);
    DeviceArray<int32_t> free(Ints{k.free});
    DeviceArray<float> contact(s.contact);
    DeviceArray<double> force(s.force), eforce(s.eforce), dforce(s.dforce), jforce(s.jforce),
        mforce(s.mforce), cforce(s.cforce);
    kernelAccAddForces(free.get(), contact.get(), eforce.get(), dforce.get(), jforce.get(),
                       mforce.get(), cforce.get(), force.get(), k.contacts, k.dforceOn, k.jforceOn,
                       k.mforceOn, k.cforceOn, k.cforceOnFree, 1, nullptr);
    const Vec want = expected_force(s, k);
    const Vec got = force.read();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(bits(got[c]), bits(want[c])) << c;
  }
}

TEST_F(NodeKernels, MassSumAddsAddedAndContactMasses) {
  // Node-major contact masses, two contacts per node.
  const Vec mass{2.0, 0.5}, added{0.25, 1.0};
  const std::vector<float> contact{0.5f, 0.125f, 2.0f, 4.0f};
  const struct {
    int on, contacts;
    Vec want;
  } cases[] = {{0, 2, {2.25, 1.5}}, {1, 2, {2.875, 7.5}}, {1, 0, {2.25, 1.5}}};
  for (const auto& k : cases) {
    DeviceArray<double> m(mass), a(added);
    DeviceArray<float> cm(contact);
    kernelAccSumMasses(m.get(), a.get(), cm.get(), k.on, k.contacts, 2, nullptr);
    EXPECT_EQ(m.read(), k.want) << k.on << " " << k.contacts;
  }
}

TEST_F(NodeKernels, AccelerationIsForceOverPositiveMass) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Vec force{3.0, -6.0, 9.0, 1.0, 1.0, 1.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  const Vec mass{3.0, 0.0, -2.0, nan};
  const Vec vecmass{1.0, 2.0, 3.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0};
  DeviceArray<double> f(force), m(mass), vm(vecmass), acc(Vec(12, 99.0));
  kernelRegularMassScaling(f.get(), m.get(), vm.get(), acc.get(), 0, 4, nullptr);
  EXPECT_EQ(acc.read(), (Vec{1.0, -2.0, 3.0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Directional added mass, three per node: a_c = F_c / (vecmass_c + m).
  kernelRegularMassScaling(f.get(), m.get(), vm.get(), acc.get(), 1, 4, nullptr);
  EXPECT_EQ(acc.read(), (Vec{0.75, -1.2, 1.5, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// ---- Velocities -------------------------------------------------------------------------------

TEST_F(NodeKernels, BoundaryCodesMaskTheirComponents) {
  // Code -> components kept (x, y, z).
  const struct {
    int32_t code;
    double keep[3];
  } cases[] = {{0, {1, 1, 1}}, {1, {0, 1, 1}}, {2, {1, 0, 1}}, {3, {1, 1, 0}}, {4, {0, 0, 1}},
               {5, {1, 0, 0}}, {6, {0, 1, 0}}, {7, {0, 0, 0}}, {8, {1, 1, 1}}, {-1, {1, 1, 1}}};
  const int n = static_cast<int>(std::size(cases));
  const double v0[3] = {1.0, -2.0, 3.0}, a[3] = {0.5, 4.0, -8.0}, h = 0.25;
  for (const int32_t rigid : {0, 1}) {
    SCOPED_TRACE(rigid);
    Ints bc, rig(n, rigid);
    Vec vel, acc;
    for (const auto& k : cases) {
      bc.push_back(k.code);
      vel.insert(vel.end(), v0, v0 + 3);
      acc.insert(acc.end(), a, a + 3);
    }
    DeviceArray<int32_t> dbc(bc), drig(rig);
    DeviceArray<double> dvel(vel), dacc(acc);
    kernelNodeVelocity(dbc.get(), drig.get(), dvel.get(), dacc.get(), n, nullptr, 0.0, h);
    const Vec got = dvel.read();
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(got[3 * i + c], cases[i].keep[c] * (v0[c] + (rigid != 0 ? 0.0 : a[c] * h)))
            << "code " << cases[i].code << " component " << c;
  }
}

TEST_F(NodeKernels, ConstantForceGainsAccelerationTimesTheHalfSumOfSteps) {
  const double a[3] = {2.0, -0.5, 0.25};
  const double steps[] = {1.0e-3, 2.0e-3, 1.5e-3, 1.5e-3, 0.5e-3};
  DeviceArray<int32_t> bc(Ints{0}), rigid(Ints{0});
  DeviceArray<double> vel(Vec{1.0, 2.0, 3.0}), acc(Vec{a[0], a[1], a[2]});
  double dtPrev = 0.0, time = 0.0;
  for (const double dt : steps) {
    kernelNodeVelocity(bc.get(), rigid.get(), vel.get(), acc.get(), 1, nullptr, 0.0,
                       0.5 * (dt + dtPrev));
    time += 0.5 * (dt + dtPrev);
    dtPrev = dt;
  }
  const Vec got = vel.read();
  const double v0[3] = {1.0, 2.0, 3.0};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], v0[c] + a[c] * time, 1e-14) << c;
}

TEST_F(NodeKernels, SpeedCapScalesOnlyFasterNodesWhenPositive) {
  // Speed 5 from (3, 4, 0); no acceleration.
  const struct {
    double cap;
    double speed;
  } cases[] = {{0.0, 5.0}, {5.0, 5.0}, {2.5, 2.5}, {6.0, 5.0}, {-1.0, 5.0}};
  for (const auto& k : cases) {
    DeviceArray<int32_t> bc(Ints{0}), rigid(Ints{0});
    DeviceArray<double> vel(Vec{3.0, 4.0, 0.0}), acc(Vec{0.0, 0.0, 0.0});
    kernelNodeVelocity(bc.get(), rigid.get(), vel.get(), acc.get(), 1, nullptr, k.cap, 1.0);
    const Vec got = vel.read();
    const double f = k.speed / 5.0;
    EXPECT_DOUBLE_EQ(got[0], 3.0 * f) << k.cap;
    EXPECT_DOUBLE_EQ(got[1], 4.0 * f) << k.cap;
    if (k.speed == 5.0) EXPECT_EQ(got, (Vec{3.0, 4.0, 0.0})) << k.cap;
  }
}

// ---- Moves ------------------------------------------------------------------------------------

TEST_F(NodeKernels, FreeRigidAndConstrainedNodesMoveWithTheirVelocities) {
  // Node 0 free, node 1 rigid, node 2 constrained to 0.25 v0 + 0.75 v1, node
  // 3 without entries (stays), over steps of varying size.
  const Ints free{1, 0, 0, 0}, rigid{0, 1, 0, 0}, bc(4, 0);
  const Ints icon1{0, 0, 0, 2, 2}, icon2{0, 1};
  const Vec rcon2{0.25, 0.75};
  const Vec x0{1, 2, 3, -1, 0, 1, 5, 5, 5, 7, 8, 9};
  const Vec vel{1.0, -2.0, 0.5, 4.0, 0.0, -4.0, 9.0, 9.0, 9.0, 3.0, 3.0, 3.0};
  DeviceArray<int32_t> dlist(Ints{0, 1, 2, 3}), dfree(free), drigid(rigid), dbc(bc), dicon1(icon1),
      dicon2(icon2);
  DeviceArray<double> drcon2(rcon2), dcoord(x0), dvel(vel);
  double t = 0.0;
  for (const double dt : {0.1, 0.25, 0.05}) {
    kernelNodeCoordNonMerged(dlist.get(), dbc.get(), drigid.get(), dfree.get(), dicon1.get(),
                             dicon2.get(), dt, drcon2.get(), dcoord.get(), dvel.get(), 4, nullptr);
    t += dt;
  }
  const Vec x = dcoord.read();
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(x[c], x0[c] + vel[c] * t, 1e-14);
    EXPECT_NEAR(x[3 + c], x0[3 + c] + vel[3 + c] * t, 1e-14);
    EXPECT_NEAR(x[6 + c], x0[6 + c] + (0.25 * vel[c] + 0.75 * vel[3 + c]) * t, 1e-14);
    EXPECT_EQ(x[9 + c], x0[9 + c]);
  }
}

TEST_F(NodeKernels, MergedNodesFollowTheirTargetsOrTheirLists) {
  // Node 2 merged on 0 and 1 (weights 0.4, 0.6), node 3 released (moves by
  // its augmentation list: 0.5 v1), node 4 free (own velocity). Targets 0, 1.
  const Ints state{0, 0, 1, -1, 0}, free{0, 0, 0, 0, 1}, bc(5, 0);
  const Ints icon1{0, 0, 0, 0, 1, 1}, icon2{1};
  const Vec rcon2{0.5};
  const Ints jcon1{0, -9, 0, -9, 0, -9, 2, -9, 2, -9, 2, -9};
  const Ints jcon2{0, 1};
  const Vec scon2{0.4, 0.0, 0.5, 0.6, 0.0, 0.5};
  const Vec v{1, 2, 3, -1, 0, 1, 50, 50, 50, 60, 60, 60, 7, 8, 9};
  const Vec disp{1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const double dt = 0.5;
  DeviceArray<int32_t> dlist(Ints{2, 3, 4}), dstate(state), dfree(free), dbc(bc), dicon1(icon1),
      dicon2(icon2), djcon1(jcon1), djcon2(jcon2);
  DeviceArray<double> drcon2(rcon2), dscon2(scon2), dcoord(Vec(15, 0.0)), dvel(v), ddisp(disp);
  kernelNodeCoordMerged(dlist.get(), dbc.get(), dstate.get(), dfree.get(), dicon1.get(),
                        dicon2.get(), dt, drcon2.get(), djcon1.get(), djcon2.get(), dscon2.get(),
                        dcoord.get(), dvel.get(), ddisp.get(), nullptr, 3, nullptr);
  const Vec x = dcoord.read(), vel = dvel.read(), d = ddisp.read();
  for (int c = 0; c < 3; ++c) {
    const double vm = 0.4 * v[c] + 0.6 * v[3 + c];
    EXPECT_DOUBLE_EQ(vel[6 + c], vm);
    EXPECT_DOUBLE_EQ(d[6 + c], 0.4 * disp[c] + 0.6 * disp[3 + c]);
    EXPECT_DOUBLE_EQ(x[6 + c], vm * dt);
    EXPECT_DOUBLE_EQ(x[9 + c], 0.5 * v[3 + c] * dt);
    EXPECT_EQ(vel[9 + c], v[9 + c]);
    EXPECT_DOUBLE_EQ(x[12 + c], v[12 + c] * dt);
    EXPECT_EQ(x[c], 0.0);  // targets are moved by their own lists
  }
}

TEST_F(NodeKernels, MergeIsReleasedWhenATargetBecomesFree) {
  // Nodes 0..2 targets (1 free); node 3 merged on 0 and 1, node 4 on 0 and 2,
  // node 5 already released.
  const Ints free{0, 1, 0, 0, 0, 0};
  const Ints jcon1{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 4, 0, 6, 0};
  const Ints jcon2{0, 1, 0, 2, 1, 1};
  DeviceArray<int32_t> dlist(Ints{3, 4, 5}), dstate(Ints{0, 0, 0, 2, 3, -1}), dfree(free),
      djcon1(jcon1), djcon2(jcon2);
  kernelNodeCoordMergedFailed(dlist.get(), dstate.get(), dfree.get(), djcon1.get(), djcon2.get(), 3,
                              nullptr);
  EXPECT_EQ(dstate.read(), (Ints{0, 0, 0, -1, 3, -1}));
}

TEST_F(NodeKernels, DisplacementTakesTheBoundaryCodeAndOnlyReleasedMergedNodes) {
  const Ints bc{0, 7, 1, 0};
  const Vec v{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
  const double dt = 0.5;
  DeviceArray<int32_t> dlist(Ints{0, 1, 2, 3}), dbc(bc), dstate(Ints{-1, -1, -1, 4});
  DeviceArray<double> dvel(v), ddisp(Vec(12, 1.0));
  kernelNodeDisplace(dlist.get(), dbc.get(), nullptr, dvel.get(), ddisp.get(), dt, 4, nullptr);
  EXPECT_EQ(ddisp.read(), (Vec{1.5, 2, 2.5, 1, 1, 1, 1, 2, 2.5, 1.5, 2, 2.5}));
  kernelNodeDisplace(dlist.get(), dbc.get(), dstate.get(), dvel.get(), ddisp.get(), dt, 4, nullptr);
  EXPECT_EQ(ddisp.read(), (Vec{2, 3, 4, 1, 1, 1, 1, 3, 4, 1.5, 2, 2.5}));
}

// ---- Symmetry walls, petrified nodes, work ----------------------------------------------------

TEST_F(NodeKernels, SymmetryWallSendsCrossingNodesBackByOnePercent) {
  // Plane index 1 through (1, 1, 0) with normal y; planes 0 and 2 elsewhere.
  // d0, d1: signed distances of the start and end positions.
  const Vec points{9, 9, 9, 1, 1, 0, 9, 9, 9};
  const Vec normals{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const struct {
    const char* name;
    double d0, d1;
    int32_t code, rigid;
    bool moved;
  } cases[] = {
      {"crosses forwards", -0.5, 0.25, 0, 0, true},
      {"crosses backwards", 0.375, -0.125, 0, 0, true},
      {"member of another plane", -0.5, 0.25, 1, 0, true},
      {"ends on the plane", -0.5, 0.0, 0, 0, false},
      {"starts on the plane", 0.0, 0.5, 0, 0, false},
      {"stays on one side", 0.125, 0.5, 0, 0, false},
      {"member of the plane", -0.5, 0.25, 2, 0, false},
      {"member of all planes", -0.5, 0.25, 7, 0, false},
      {"rigid", -0.5, 0.25, 0, 1, false},
  };
  const int n = static_cast<int>(std::size(cases));
  const Vec v0{2.0, 1.0, -3.0};
  Vec x0, x1, v;
  Ints codes, rigid;
  for (const auto& k : cases) {
    x0.insert(x0.end(), {0.25, 1 + k.d0, 2.0});
    x1.insert(x1.end(), {0.75, 1 + k.d1, 2.5});
    v.insert(v.end(), v0.begin(), v0.end());
    codes.push_back(k.code);
    rigid.push_back(k.rigid);
  }
  DeviceArray<int32_t> dcodes(codes), drigid(rigid);
  DeviceArray<double> dvel(v), dcoord(x1), dold(x0), dpoints(points), dnormals(normals);
  kernelNodeSymmetryWall(dcodes.get(), drigid.get(), dvel.get(), dcoord.get(), dold.get(),
                         dpoints.get(), dnormals.get(), 1, n, nullptr);
  const Vec x = dcoord.read(), vel = dvel.read();
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].name);
    const Vec xi(x.begin() + 3 * i, x.begin() + 3 * i + 3);
    const Vec vi(vel.begin() + 3 * i, vel.begin() + 3 * i + 3);
    if (cases[i].moved) {
      // 1 % of the overshoot back on the start side, no normal velocity.
      EXPECT_NEAR(xi[1] - 1, -0.01 * cases[i].d1, 1e-15);
      EXPECT_EQ(xi[0], 0.75);
      EXPECT_EQ(xi[2], 2.5);
      EXPECT_EQ(vi, (Vec{2.0, 0.0, -3.0}));
    } else {
      EXPECT_EQ(xi, (Vec{0.75, 1 + cases[i].d1, 2.5}));
      EXPECT_EQ(vi, v0);
    }
  }
}

TEST_F(NodeKernels, SymmetryCodesAgainstEachPlaneWithANormalTakenAsGiven) {
  // Planes of code 0..7 (other codes none): 1 x, 2 y, 3 z, 4 x y, 5 y z, 6 x z, 7 all.
  const std::vector<std::vector<int>> members = {{},     {0},    {1},       {2}, {0, 1},
                                                 {1, 2}, {0, 2}, {0, 1, 2}, {},  {}};
  const Ints codes = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1};
  const int n = static_cast<int>(codes.size());
  // Plane j through (1, 2, 3) with the normal 2 e_j, not of unit length: a
  // crossing node at p + d1 e_j goes to p + (d1 - 1.01 (2 d1) 2) e_j = p - 3.04 d1 e_j,
  // and its velocity component v_j to v_j - (2 v_j) 2 = -3 v_j.
  const Vec points{1, 2, 3, 1, 2, 3, 1, 2, 3};
  const Vec normals{2, 0, 0, 0, 2, 0, 0, 0, 2};
  const double d0 = -0.5, d1 = 0.25, p[3] = {1, 2, 3}, v0[3] = {0.5, -1.5, 2.0};
  for (int j = 0; j < 3; ++j) {
    Vec x0, x1, v;
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) {
        x0.push_back(p[c] + (c == j ? d0 : 0.125));
        x1.push_back(p[c] + (c == j ? d1 : 0.375));
        v.push_back(v0[c]);
      }
    DeviceArray<int32_t> dcodes(codes), drigid(Ints(n, 0));
    DeviceArray<double> dvel(v), dcoord(x1), dold(x0), dpoints(points), dnormals(normals);
    kernelNodeSymmetryWall(dcodes.get(), drigid.get(), dvel.get(), dcoord.get(), dold.get(),
                           dpoints.get(), dnormals.get(), j, n, nullptr);
    const Vec x = dcoord.read(), vel = dvel.read();
    for (int i = 0; i < n; ++i) {
      const auto& m = members[i];
      const bool member = std::find(m.begin(), m.end(), j) != m.end();
      for (int c = 0; c < 3; ++c) {
        const bool pushed = !member && c == j;
        EXPECT_NEAR(x[3 * i + c], pushed ? p[c] - 3.04 * d1 : x1[3 * i + c], 1e-15)
            << "plane " << j << " code " << codes[i] << " axis " << c;
        EXPECT_EQ(vel[3 * i + c], pushed ? -3.0 * v0[c] : v0[c])
            << "plane " << j << " code " << codes[i] << " axis " << c;
      }
    }
  }
}

TEST_F(NodeKernels, PetrifiedEntriesUpToTheFirstZero) {
  // Entry i carries node list[i] (1-based) and its own frozen coordinates.
  const Vec frozen{10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
  const Vec x(9, 0.0);
  const struct {
    Ints list;
    int count;  // the leading non-zero entries, as the module counts them
    Vec want;
  } cases[] = {
      {{3, 1, 0, 2}, 2, {20, 21, 22, 0, 0, 0, 10, 11, 12}},
      {{0, 1, 2, 3}, 0, Vec(9, 0.0)},
      {{2, 0, 3, 1}, 1, {0, 0, 0, 10, 11, 12, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    DeviceArray<int32_t> list(k.list);
    DeviceArray<double> coord(x), dfrozen(frozen);
    kernelNodePetrify(list.get(), coord.get(), dfrozen.get(), k.count, nullptr);
    EXPECT_EQ(coord.read(), k.want) << k.count;
  }
}

TEST_F(NodeKernels, WorkOfTheStepIsForceTimesDisplacement) {
  const Vec x0{0, 0, 0, 1, 1, 1};
  const Vec x1{3, 4, 0, 1, 1, 1.5};
  const Vec eforce{1, 2, 3, -1, -2, 4}, dforce{-0.5, 0.25, 9, 0, 0, -2};
  const double dt = 0.5;
  for (const int damping : {0, 1}) {
    DeviceArray<double> c(x1), old(x0), ef(eforce), df(dforce), speed(Vec(2, -1.0));
    DeviceArray<float> ext(std::vector<float>(2, -1.0f)), damp(std::vector<float>(2, -1.0f));
    kernelNodeExternalWork(c.get(), old.get(), ef.get(), df.get(), speed.get(), ext.get(), dt,
                           damp.get(), damping, 2, nullptr);
    EXPECT_EQ(speed.read(), (Vec{10.0, 1.0}));
    EXPECT_EQ(ext.read(), (std::vector<float>{11.0f, 2.0f}));
    EXPECT_EQ(damp.read(), damping != 0 ? (std::vector<float>{-0.5f, -1.0f})
                                        : (std::vector<float>{-1.0f, -1.0f}));
  }
}

// ---- Split-node groups ------------------------------------------------------------------------

TEST_F(NodeKernels, SplitGroupsCollectReleasedForcesOnTheirLastMergedEntry) {
  // Node i has force (i + 1, 10 (i + 1), 0). Records of (node, group) entries.
  const Ints state{0, 2, -1, 3, 0, 5, 1, 0, 4, -2, 7};
  const Ints splitStart{0, 4, 9, 11};
  const Ints splitNode{
      0,  4, 1, 2,     // record 0: group 0 of released nodes only, group 1 -> 1
      3,  5, 7, 9, 8,  // record 1: group 0: 3, 5 merged (target 5), 7, 9 released; 8 group 1 alone
      10, 6,           // record 2: groups 0 and 1 merged only, groups count 0
  };
  const Ints splitGroup{0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1};
  const Ints groups{2, 2, 0};
  Vec force;
  for (int i = 0; i < 11; ++i) force.insert(force.end(), {i + 1.0, 10.0 * (i + 1), 0.0});
  DeviceArray<int32_t> dstart(splitStart), dnode(splitNode), dgroup(splitGroup), dgroups(groups),
      dstate(state);
  DeviceArray<double> dforce(force);
  kernelAccMergeForces(dstart.get(), dgroups.get(), dnode.get(), dgroup.get(), dstate.get(),
                       dforce.get(), 3, nullptr);
  Vec want = force;
  const auto move = [&](int from, int to) {
    for (int c = 0; c < 3; ++c) {
      want[3 * to + c] += want[3 * from + c];
      want[3 * from + c] = 0.0;
    }
  };
  move(2, 1);  // record 0, group 1: the group without a target before it is passed over
  move(7, 5);
  move(9, 5);
  EXPECT_EQ(dforce.read(), want);
}

// ---- Hand-over through the levels -------------------------------------------------------------

// A node's augmentation entries (master, weight) and merge entries (target,
// force and velocity weight, mass weight); master n stands for a 0 entry.
using Aug = std::vector<std::pair<int32_t, double>>;
using Merge = std::vector<std::tuple<int32_t, double, double>>;

struct Hierarchy {
  int n;
  std::vector<Aug> aug;                    // n
  std::vector<Merge> merge;                // n
  Ints free, state;                        // n + 1 (spare entry n)
  std::vector<Ints> freeList, mergedList;  // per level, level 1 first
  Vec force, mass;                         // 3 (n + 1), n + 1
  int records;
};

struct Lists {
  Ints icon1, icon2, jcon1, jcon2;
  Vec rcon2, scon2;
  Ints freeList, mergedList, freePtr, mergedPtr;
};

Lists lists_of(const Hierarchy& h) {
  Lists l;
  for (int k = 0; k < h.n; ++k) {
    l.icon1.push_back(static_cast<int32_t>(l.icon2.size()));
    for (const auto& [a, w] : h.aug[k]) {
      l.icon2.push_back(a);
      l.rcon2.push_back(w);
    }
    l.jcon1.push_back(static_cast<int32_t>(l.jcon2.size()));
    l.jcon1.push_back(-9);  // the second int of a pair is not read
    for (const auto& [t, w1, w3] : h.merge[k]) {
      l.jcon2.push_back(t);
      l.scon2.insert(l.scon2.end(), {w1, -9.0, w3});
    }
  }
  l.icon1.push_back(static_cast<int32_t>(l.icon2.size()));
  l.jcon1.push_back(static_cast<int32_t>(l.jcon2.size()));
  l.jcon1.push_back(-9);
  for (std::size_t v = 0; v < h.freeList.size(); ++v) {
    l.freePtr.push_back(static_cast<int32_t>(l.freeList.size()));
    l.mergedPtr.push_back(static_cast<int32_t>(l.mergedList.size()));
    l.freeList.insert(l.freeList.end(), h.freeList[v].begin(), h.freeList[v].end());
    l.mergedList.insert(l.mergedList.end(), h.mergedList[v].begin(), h.mergedList[v].end());
  }
  l.freePtr.push_back(static_cast<int32_t>(l.freeList.size()));
  l.mergedPtr.push_back(static_cast<int32_t>(l.mergedList.size()));
  return l;
}

struct Transfer {
  Vec force, mass, ownMass, fail;
};

// The host's rule in plain double precision: from the top level down, the
// augmentation lists hand on w F0 of the snapshot force F0 (free-list nodes,
// then released merged nodes), then merged nodes hand on their working force
// and working mass and keep neither force nor own mass.
Transfer host_transfer(const Hierarchy& h) {
  const Vec& f0 = h.force;
  Transfer t{h.force, h.mass, h.mass, Vec(20 * h.records, -7.0)};
  const auto augment = [&](int32_t j) {
    for (const auto& [a, w] : h.aug[j])
      for (int c = 0; c < 3; ++c) {
        t.force[3 * a + c] += w * f0[3 * j + c];
        t.force[3 * j + c] -= w * f0[3 * j + c];
      }
  };
  for (std::size_t v = h.freeList.size(); v-- > 0;) {
    for (const int32_t j : h.freeList[v])
      if (h.free[j] != 1) augment(j);
    for (const int32_t j : h.mergedList[v])
      if (h.free[j] != 1 && h.state[j] < 0) augment(j);
    for (const int32_t j : h.mergedList[v]) {
      if (h.free[j] == 1 || h.state[j] < 0) continue;
      if (h.state[j] > 0)
        for (int c = 0; c < 3; ++c) t.fail[20 * (h.state[j] - 1) + 9 + c] = t.force[3 * j + c];
      for (const auto& [m, w1, w3] : h.merge[j]) {
        for (int c = 0; c < 3; ++c) t.force[3 * m + c] += w1 * t.force[3 * j + c];
        t.mass[m] += w3 * t.mass[j];
      }
      for (int c = 0; c < 3; ++c) t.force[3 * j + c] = 0.0;
      t.ownMass[j] = 0.0;
    }
  }
  return t;
}

// The scatter maps of one list of masters, as the module builds them: the
// masters sorted with their entry positions, each master's run of slots and
// each entry's slot.
struct ScatterMaps {
  ScatterMaps(const Ints& masters, int n)
      : runStart(std::vector<uint32_t>(n + 1, 0u)),
        runEnd(std::vector<uint32_t>(n + 1, 0u)),
        slotOf(std::max<std::size_t>(masters.size(), 1)),
        slots(std::max<std::size_t>(masters.size(), 1)),
        touched(n + 1) {
    const uint64_t m = masters.size();
    if (m == 0) return;
    DeviceArray<uint32_t> keys(std::vector<uint32_t>(masters.begin(), masters.end()));
    std::vector<uint32_t> index(m);
    std::iota(index.begin(), index.end(), 0u);
    DeviceArray<uint32_t> values(index);
    CachedAllocator pool;
    kernelRadixSortKeyUint(keys.get(), values.get(), m, pool, nullptr);
    kernelForcesFindNodeStart(runStart.get(), runEnd.get(), keys.get(), values.get(), slotOf.get(),
                              m);
  }
  void clear(std::size_t entries, int n) {
    EXPECT_EQ(cudaMemset(slots.get(), 0, std::max<std::size_t>(entries, 1) * sizeof(float4)),
              cudaSuccess);
    EXPECT_EQ(cudaMemset(touched.get(), 0, (n + 1) * sizeof(uint32_t)), cudaSuccess);
  }
  DeviceArray<uint32_t> runStart, runEnd, slotOf;
  DeviceArray<float4> slots;
  DeviceArray<uint32_t> touched;
};

// The module's order per level, from the top level down.
Transfer device_transfer(const Hierarchy& h) {
  const Lists l = lists_of(h);
  const int n = h.n;
  DeviceArray<int32_t> free(h.free), state(h.state), icon1(l.icon1),
      icon2 = device(l.icon2), jcon1(l.jcon1), jcon2 = device(l.jcon2),
      freeList = device(l.freeList), mergedList = device(l.mergedList);
  DeviceArray<double> rcon2 = device(l.rcon2), scon2 = device(l.scon2), force(h.force),
                      force0(h.force), mass(h.mass), mass0(h.mass), fail(Vec(20 * h.records, -7.0)),
                      doubleSlots = device(Vec(l.jcon2.size(), 0.0));
  ScatterMaps con(l.icon2, n), mer(l.jcon2, n);
  for (std::size_t v = h.freeList.size(); v-- > 0;) {
    con.clear(l.icon2.size(), n);
    mer.clear(l.jcon2.size(), n);
    const int nFree = l.freePtr[v + 1] - l.freePtr[v];
    const int nMerged = l.mergedPtr[v + 1] - l.mergedPtr[v];
    const int32_t* fl = freeList.get() + l.freePtr[v];
    const int32_t* ml = mergedList.get() + l.mergedPtr[v];
    if (nFree > 0)
      kernelAccNonMerged(fl, free.get(), icon1.get(), icon2.get(), rcon2.get(), con.touched.get(),
                         con.slotOf.get(), con.slots.get(), force.get(), force0.get(), nFree,
                         nullptr);
    if (nMerged > 0) {
      kernelAccReleasedMerged(ml, state.get(), free.get(), icon1.get(), icon2.get(), rcon2.get(),
                              con.touched.get(), con.slotOf.get(), con.slots.get(), force.get(),
                              force0.get(), nMerged, nullptr);
    }
    kernelAccSum(con.runStart.get(), con.runEnd.get(), con.touched.get(), nullptr, con.slots.get(),
                 nullptr, force.get(), n, nullptr);
    if (nMerged > 0) {
      kernelAccMerged(ml, state.get(), free.get(), jcon1.get(), jcon2.get(), scon2.get(),
                      mass.get(), mass0.get(), mer.touched.get(), mer.slotOf.get(),
                      doubleSlots.get(), mer.slots.get(), force.get(), fail.get(), nMerged,
                      nullptr);
      kernelAccSum(mer.runStart.get(), mer.runEnd.get(), mer.touched.get(), doubleSlots.get(),
                   mer.slots.get(), mass.get(), force.get(), n, nullptr);
    }
  }
  return {force.read(), mass.read(), mass0.read(), fail.read()};
}

void expect_close(const Vec& got, const Vec& want, std::size_t count, double scale,
                  const char* what) {
  for (std::size_t i = 0; i < count; ++i)
    EXPECT_NEAR(got[i], want[i], 1e-6 * scale) << what << " " << i;
}

// Two levels over nodes 0..9 (n = 10 is the spare node of 0 entries):
// level 2: free list 4 (on 0, 1), 7 (on a 0 entry and 2), 9 (free node, on
// 1); merged list 5 (state 0, merged on 6 and 2), 8 (released, on 0 and 3).
// level 1: free list 0 (on itself), 1, 2 (on itself), 3; merged list 6
// (state 2, merged on 3 and a 0 entry): 6 is merged and also a target of 5.
Hierarchy two_levels() {
  Hierarchy h;
  h.n = 10;
  const int32_t spare = 10;
  h.aug = {{{0, 1.0}},           {},        {{2, 1.0}}, {},
           {{0, 0.3}, {1, 0.7}}, {},        {},         {{spare, 0.5}, {2, 0.25}},
           {{0, 0.5}, {3, 0.5}}, {{1, 1.0}}};
  h.merge = {{},
             {},
             {},
             {},
             {},
             {{6, 0.6, 0.4}, {2, 0.4, 0.6}},
             {{3, 0.8, 0.9}, {spare, 0.2, 0.1}},
             {},
             {{3, 1.0, 1.0}},
             {}};
  h.free = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  h.state = {0, 0, 0, 0, 0, 0, 2, 0, -1, 0, 0};
  h.freeList = {{0, 1, 2, 3}, {4, 7, 9}};
  h.mergedList = {{6}, {5, 8}};
  for (int k = 0; k <= h.n; ++k) {
    h.force.insert(h.force.end(), {1.5 + k, -20.0 + 3.0 * k, 7.25 * (k % 3) - 4.0});
    h.mass.push_back(k < h.n ? 0.5 + 0.25 * k : 0.0);
  }
  h.records = 2;
  return h;
}

TEST_F(NodeKernels, LevelHandOverMatchesTheHostTransfer) {
  const Hierarchy h = two_levels();
  const Transfer want = host_transfer(h);
  const Transfer got = device_transfer(h);
  expect_close(got.force, want.force, 3 * h.n, 30.0, "force");
  expect_close(got.mass, want.mass, h.n, 3.0, "mass");
  EXPECT_EQ(got.ownMass, want.ownMass);
  // Merged node 6 left its force in words 10..12 (offset 9) of its record;
  // the other record stays.
  expect_close(got.fail, want.fail, want.fail.size(), 30.0, "failure table");
  EXPECT_EQ(got.fail[9], -7.0);
  EXPECT_NE(got.fail[29], -7.0);
  // The chain 5 -> 6 -> 3 carries 5's mass on: 3 gains 0.9 (m6 + 0.4 m5).
  EXPECT_NEAR(got.mass[3] - h.mass[3], 0.9 * (h.mass[6] + 0.4 * h.mass[5]), 1e-6);
  // The free node 9 keeps its force and hands nothing to node 1.
  EXPECT_EQ((Vec{got.force[27], got.force[28], got.force[29]}),
            (Vec{h.force[27], h.force[28], h.force[29]}));
}

TEST_F(NodeKernels, NodeWithoutEntriesKeepsItsForceBits) {
  // One level, node 0 without entries holding -0.0: no F0 * 0 is taken off.
  Hierarchy h;
  h.n = 1;
  h.aug = {{}};
  h.merge = {{}};
  h.free = {0, 0};
  h.state = {0, 0};
  h.freeList = {{0}};
  h.mergedList = {{}};
  h.force = {-0.0, -0.0, 3.0, 0.0, 0.0, 0.0};
  h.mass = {1.0, 0.0};
  h.records = 0;
  const Transfer got = device_transfer(h);
  EXPECT_EQ(bits(got.force[0]), bits(-0.0));
  EXPECT_EQ(bits(got.force[1]), bits(-0.0));
  EXPECT_EQ(got.force[2], 3.0);
}

TEST_F(NodeKernels, OwnEntryOfWeightOneKeepsTheForceBits) {
  // Ordinary nodes list themselves with weight 1: the host's transfer of F0
  // to the node and back leaves F0 exactly, and so must the device (no float
  // slot). Node 2 also hands half its force to node 0, which then changes.
  Hierarchy h;
  h.n = 3;
  h.aug = {{{0, 1.0}}, {{1, 1.0}}, {{0, 0.5}, {2, 1.0}}};
  h.merge = {{}, {}, {}};
  h.free = {0, 0, 0, 0};
  h.state = {0, 0, 0, 0};
  h.freeList = {{0, 1, 2}};
  h.mergedList = {{}};
  h.force = {0.1, -1.0 / 3.0, 1e-9 + 7.0, -0.0, 2.0 / 7.0, 123456.789, 0.3, 0.7, -0.9, 0, 0, 0};
  h.mass = {1.0, 2.0, 3.0, 0.0};
  h.records = 0;
  const Transfer got = device_transfer(h);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(bits(got.force[3 + c]), bits(h.force[3 + c])) << c;
  // Node 2 keeps F0 (1 - 0.5), node 0 gains float(F0(2)) * 0.5.
  for (int c = 0; c < 3; ++c) {
    EXPECT_DOUBLE_EQ(got.force[6 + c], h.force[6 + c] - 0.5 * h.force[6 + c]) << c;
    const double share = static_cast<double>(static_cast<float>(h.force[6 + c]) * 0.5f);
    EXPECT_EQ(got.force[c], h.force[c] + share) << c;
  }
}

// Three levels over nodes 0..7 (8 is the spare node of 0 entries), with
// weights that do not add up to 1:
// level 3: merged list 6 (state 0, on 4), 7 (state 0, on 5 and 2); no free list;
// level 2: free list 3 (itself 0.5, 0 with 0.3, a 0 entry with 0.4); merged
//   list 4 (state 1, on 0 and 1 by 0.7 / 0.6, masses 0.5 / 0.8) and 5
//   (released, itself 0.2 and 1 with 0.8): 4 and 5 are targets of level 3;
// level 1: free list 0, 1, 2 on themselves; 0 is the target of 3 and 4.
Hierarchy three_levels() {
  Hierarchy h;
  h.n = 8;
  const int32_t spare = 8;
  h.aug = {{{0, 1.0}}, {{1, 1.0}},           {{2, 1.0}}, {{3, 0.5}, {0, 0.3}, {spare, 0.4}},
           {},         {{5, 0.2}, {1, 0.8}}, {},         {}};
  h.merge = {{},
             {},
             {},
             {},
             {{0, 0.7, 0.5}, {1, 0.6, 0.8}},
             {},
             {{4, 1.0, 1.0}},
             {{5, 0.5, 0.25}, {2, 0.5, 0.75}}};
  h.free = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  h.state = {0, 0, 0, 0, 1, -1, 0, 0, 0};
  h.freeList = {{0, 1, 2}, {3}, {}};
  h.mergedList = {{}, {4, 5}, {6, 7}};
  for (int k = 0; k <= h.n; ++k) {
    h.force.insert(h.force.end(), {0.1 * (k + 1), -1.0 / (k + 3), 2.5e3 / (k + 7)});
    h.mass.push_back(k < h.n ? 0.3 + 0.1 * k : 0.0);
  }
  h.records = 1;
  return h;
}

TEST_F(NodeKernels, ThreeLevelChainMatchesTheHostTransfer) {
  const Hierarchy h = three_levels();
  const Transfer want = host_transfer(h);
  const Transfer got = device_transfer(h);
  expect_close(got.force, want.force, 3 * h.n, 400.0, "force");
  expect_close(got.mass, want.mass, h.n, 2.0, "mass");
  EXPECT_EQ(got.ownMass, want.ownMass);
  expect_close(got.fail, want.fail, want.fail.size(), 400.0, "failure table");
  // 6's mass reaches 0 and 1 through 4: 0 gains 0.5 (m4 + m6), 1 gains 0.8 (m4 + m6).
  EXPECT_NEAR(got.mass[0] - h.mass[0], 0.5 * (h.mass[4] + h.mass[6]), 1e-6);
  EXPECT_NEAR(got.mass[1] - h.mass[1], 0.8 * (h.mass[4] + h.mass[6]), 1e-6);
  // The released 5 keeps what 7 handed it, besides 0.2 of its own force.
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got.force[15 + c], 0.2 * h.force[15 + c] + 0.5 * h.force[21 + c],
                1e-6 * std::abs(h.force[21 + c]));
  // Merged nodes keep no force.
  for (int k : {4, 6, 7})
    for (int c = 0; c < 3; ++c) EXPECT_EQ(got.force[3 * k + c], 0.0) << "node " << k;
}

TEST_F(NodeKernels, OwnEntriesKeepTheForceInDoublePrecision) {
  // Every ordinary node lists itself with weight 1 (the set-up's default
  // list), node 1 itself with 0.25 and node 2 with 0.75. A node's share to
  // itself never leaves it, so no float slot rounds it: node 0 keeps its
  // force bits (the host's (F + F) - F), node 1 keeps F / 4 in double, and
  // the released merged node 3 (itself 0.5, node 2 0.5) keeps F / 2 in
  // double. Only the shares to other nodes travel as floats.
  Hierarchy h;
  h.n = 4;
  h.aug = {{{0, 1.0}}, {{1, 0.25}, {2, 0.75}}, {{2, 1.0}}, {{3, 0.5}, {2, 0.5}}};
  h.merge = {{}, {}, {}, {}};
  h.free = {0, 0, 0, 0, 0};
  h.state = {0, 0, 0, -1, 0};
  h.freeList = {{0, 1, 2}};
  h.mergedList = {{3}};
  h.force = {0.1,    -1.0 / 3.0, 2.0e-7,    1.0 / 7.0, 0.3, -0.7, 1.1, 2.0 / 3.0,
             -5.0e3, 0.9,        1.0 / 9.0, 4.4,       0.0, 0.0,  0.0};
  h.mass = {1.0, 1.0, 1.0, 1.0, 0.0};
  h.records = 0;
  const Transfer want = host_transfer(h);
  const Transfer got = device_transfer(h);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(bits(got.force[c]), bits(want.force[c])) << "node 0 axis " << c;
    EXPECT_NEAR(got.force[3 + c], 0.25 * h.force[3 + c], 1e-15 * std::abs(h.force[3 + c]))
        << "node 1 axis " << c;
    EXPECT_NEAR(got.force[9 + c], 0.5 * h.force[9 + c], 1e-15 * std::abs(h.force[9 + c]))
        << "node 3 axis " << c;
  }
  // Node 2 gains 0.75 F1 + 0.5 F3 through the float slots.
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got.force[6 + c], want.force[6 + c], 1e-6 * std::abs(want.force[6 + c]));
}

// ---- Counts of 0 ------------------------------------------------------------------------------

TEST_F(NodeKernels, CountsNotAMultipleOfTheBlockCoverEveryItemAndNoMore) {
  // One node past the count guards the end: it keeps its zero velocity and
  // its coordinates.
  for (const int count : {1, 255, 256, 257, 1000, 70001}) {
    const std::size_t n = static_cast<std::size_t>(count) + 1;
    DeviceArray<int32_t> bc(Ints(n, 0)), rigid(Ints(n, 0)), free(Ints(n, 1));
    Ints order(n);
    std::iota(order.begin(), order.end(), 0);
    DeviceArray<int32_t> list(order);
    DeviceArray<double> vel(Vec(3 * n, 0.0)), acc(Vec(3 * n, 1.5)), coord(Vec(3 * n, 0.25));
    kernelNodeVelocity(bc.get(), rigid.get(), vel.get(), acc.get(), count, nullptr, 0.0, 2.0);
    kernelNodeCoordNonMerged(list.get(), bc.get(), rigid.get(), free.get(), nullptr, nullptr, 0.5,
                             nullptr, coord.get(), vel.get(), count, nullptr);
    const Vec v = vel.read(), x = coord.read();
    const auto covered = [&](const Vec& a, double inside, double outside) {
      for (std::size_t i = 0; i < 3 * n; ++i)
        if (a[i] != (i < 3 * n - 3 ? inside : outside)) return false;
      return true;
    };
    // Free nodes move with their own velocity: x = 0.25 + 3 * 0.5.
    EXPECT_TRUE(covered(v, 3.0, 0.0)) << "count " << count;
    EXPECT_TRUE(covered(x, 1.75, 0.25)) << "count " << count;
  }
}

TEST_F(NodeKernels, CountOfZeroLaunchesNothing) {
  const std::string err = stderr_of([] {
    kernelAccAddForces(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1,
                       1, 1, 1, 1, 0, nullptr);
    kernelAccMergeForces(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    kernelAccSumMasses(nullptr, nullptr, nullptr, 1, 1, 0, nullptr);
    kernelAccNonMerged(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, 0, nullptr);
    kernelAccReleasedMerged(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, 0, nullptr);
    kernelAccMerged(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    kernelAccSum(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    kernelRegularMassScaling(nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr);
    kernelNodeVelocity(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 1.0, 1.0);
    kernelNodeCoordMergedFailed(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    kernelNodeDisplace(nullptr, nullptr, nullptr, nullptr, nullptr, 1.0, 0, nullptr);
    kernelNodeCoordMerged(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1.0, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                          nullptr);
    kernelNodeCoordNonMerged(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1.0, nullptr,
                             nullptr, nullptr, 0, nullptr);
    kernelNodePetrify(nullptr, nullptr, nullptr, 0, nullptr);
    kernelNodeSymmetryWall(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                           nullptr);
    kernelNodeExternalWork(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1.0, nullptr, 1, 0,
                           nullptr);
  });
  EXPECT_EQ(err, "");
  EXPECT_FALSE(getPendingTermination());
}

}  // namespace
