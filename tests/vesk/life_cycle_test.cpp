// The particle life cycle of the SPH device library: emitters, outflow
// erosion, part (de)activation, gravity work and lighting times, in both
// precisions.
#include <gtest/gtest.h>

#include <vector>

#include "module_frame.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

class VeskLifeCycle : public GpuLaunchFixture {};

template <class Real>
void emitter(std::vector<Vec4<Real>>& pos, std::vector<Vec4<Real>>& vel,
             std::vector<uint32_t>& status, const std::vector<uint32_t>& parts,
             const std::vector<Real>& table, Real dt) {
  DeviceArray<Vec4<Real>> p(pos), v(vel);
  DeviceArray<uint32_t> s(status), k(parts);
  DeviceArray<Real> t(table);
  const int n = static_cast<int>(pos.size());
  Twins<Real>::emitter(p.get(), v.get(), s.get(), k.get(), t.get(), n, dt, Real(0), nullptr);
  pos = p.read();
  vel = v.read();
  status = s.read();
}

// A waiting particle (status 2) moves by speed * dt along the emitter's axis, takes the signed
// speed on that axis alone, and turns active (0) once it reaches or passes the plane. The first
// case ends at 0.1 + 2 * 0.5 = 1.1, beyond the plane at 1.0, and is not pulled back to it; the +z
// case stops at 0.5 and keeps status 2, yet already has its new velocity.
template <class Real>
void check_emitters() {
  struct Case {
    const char* name;
    // The size of code names the axis (1 x, 2 y, 3 z) and its sign the direction; 0 and 5 move
    // nothing.
    double code, speed, plane;
    uint32_t status;
    Vec4<Real> pos;
    Real dt;
    Vec4<Real> want_pos, want_vel;
    uint32_t want_status;
  };
  const Vec4<Real> v0 = vec4<Real>(0.25, 0.5, 0.75, 3.0);
  // Positions are compared exactly, so the wanted 1.1 is computed in Real from its parts rather
  // than written as a literal, which could round differently.
  const Case cases[] = {
      {"+x past the plane in one call", 1, 2, 1.0, 2, vec4<Real>(0.1, 0, 0, 0.2), Real(0.5),
       vec4<Real>(Real(0.1) + Real(2) * Real(0.5), 0, 0, 0.2), vec4<Real>(2, 0.5, 0.75, 3), 0},
      {"+x landing on the plane", 1, 1, 1.0, 2, vec4<Real>(0.5, 0, 0, 0.2), Real(0.5),
       vec4<Real>(1.0, 0, 0, 0.2), vec4<Real>(1, 0.5, 0.75, 3), 0},
      {"-y landing on the plane", -2, 1, 1.0, 2, vec4<Real>(0, 1.5, 0, 0.2), Real(0.5),
       vec4<Real>(0, 1.0, 0, 0.2), vec4<Real>(0.25, -1, 0.75, 3), 0},
      {"+z short of the plane", 3, 1, 1.0, 2, vec4<Real>(0, 0, 0, 0.2), Real(0.5),
       vec4<Real>(0, 0, 0.5, 0.2), vec4<Real>(0.25, 0.5, 1, 3), 2},
      {"no emitter", 0, 1, 1.0, 2, vec4<Real>(0, 0, 0, 0.2), Real(0.5), vec4<Real>(0, 0, 0, 0.2),
       v0, 2},
      {"unknown code", 5, 1, 1.0, 2, vec4<Real>(0, 0, 0, 0.2), Real(0.5), vec4<Real>(0, 0, 0, 0.2),
       v0, 2},
      {"active particle of an emitter part", 1, 2, 1.0, 0, vec4<Real>(0.1, 0, 0, 0.2), Real(0.5),
       vec4<Real>(0.1, 0, 0, 0.2), v0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Part 2 is the emitter; part 1 is an empty record.
    std::vector<Real> table(2 * vesk::properties_number, Real(0));
    // Part numbers count from one: part 2 has its record at properties_number * (2 - 1). A lookup
    // one record too low would find code 0 and move nothing, which the moving cases would catch.
    table[vesk::properties_number + 27] = Real(c.code);
    table[vesk::properties_number + 28] = Real(c.speed);
    table[vesk::properties_number + 29] = Real(c.plane);
    std::vector<Vec4<Real>> pos{c.pos}, vel{v0};
    std::vector<uint32_t> status{c.status};
    emitter<Real>(pos, vel, status, {2u}, table, c.dt);
    EXPECT_EQ(status[0], c.want_status);
    EXPECT_EQ(pos[0].x, c.want_pos.x);
    EXPECT_EQ(pos[0].y, c.want_pos.y);
    EXPECT_EQ(pos[0].z, c.want_pos.z);
    EXPECT_EQ(pos[0].w, c.want_pos.w);
    EXPECT_EQ(vel[0].x, c.want_vel.x);
    EXPECT_EQ(vel[0].y, c.want_vel.y);
    EXPECT_EQ(vel[0].z, c.want_vel.z);
    EXPECT_EQ(vel[0].w, c.want_vel.w);
  }
}

TEST_F(VeskLifeCycle, Emitters) {
  check_emitters<float>();
  check_emitters<double>();
}

// The erosion launcher takes no box of its own: it tests against the block that the last hash call
// stored in the module. The hash call therefore has to come first, or the faces of an earlier case
// would still apply.
template <class Real>
std::vector<uint32_t> erode(const SPHParamsBlock<Real>& p, const std::vector<Vec4<Real>>& pos,
                            const std::vector<uint32_t>& status) {
  DeviceArray<Vec4<Real>> d(pos);
  DeviceArray<uint32_t> s(status);
  // The hash launcher of the step fills the module's block (no particles).
  calculate_hash(nullptr, nullptr, nullptr, nullptr, nullptr, d.get(), p, 0, 0, 3, nullptr);
  Twins<Real>::erosion(s.get(), d.get(), static_cast<uint32_t>(pos.size()), nullptr);
  return s.read();
}

template <class Real>
void check_erosion() {
  SPHParamsBlock<Real> p{};
  p.cell_count_x = p.cell_count_y = p.cell_count_z = 1;
  // The limits differ per axis so that mixed-up axes show: y = 2.5 is beyond the y limit of 2 but
  // within the z limit of 3.
  p.boundary_min_x = Real(-1);
  p.boundary_max_x = Real(1);
  p.boundary_min_y = Real(-2);
  p.boundary_max_y = Real(2);
  p.boundary_min_z = Real(-3);
  p.boundary_max_z = Real(3);
  const std::vector<Vec4<Real>> pos = {
      vec4<Real>(-1.5, 0, 0, 0.1),     // below x min
      vec4<Real>(-1.0, 0, 0, 0.1),     // on the x min face
      vec4<Real>(0, 2.5, 0, 0.1),      // above y max
      vec4<Real>(0, 0, -3.5, 0.1),     // below z min
      vec4<Real>(0, 0, 3.0, 0.1),      // on the z max face
      vec4<Real>(0.5, 0.5, 0.5, 0.1),  // inside
  };
  const std::vector<uint32_t> status = {2, 0, 3, 0, 0, 0};
  struct Case {
    const char* name;
    int32_t types[6];  // min x, y, z, max x, y, z
    std::vector<uint32_t> want;
  };
  // Only type 2 erodes, and only strictly beyond the face. In the last case x = -1.5 meets type 2
  // and becomes 1, while y = 2.5 meets type 1 and z = -3.5 type 3, so both keep their status.
  const Case cases[] = {
      {"mirror faces erode nothing", {1, 1, 1, 1, 1, 1}, {2, 0, 3, 0, 0, 0}},
      {"outflow faces, waiting particles included", {2, 2, 2, 2, 2, 2}, {1, 0, 1, 1, 0, 0}},
      {"outflow only below x", {2, 0, 3, 0, 1, 0}, {1, 0, 3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.boundary_type_min_x = c.types[0];
    p.boundary_type_min_y = c.types[1];
    p.boundary_type_min_z = c.types[2];
    p.boundary_type_max_x = c.types[3];
    p.boundary_type_max_y = c.types[4];
    p.boundary_type_max_z = c.types[5];
    EXPECT_EQ(erode(p, pos, status), c.want);
  }
}

TEST_F(VeskLifeCycle, ErosionBeyondOutflowFaces) {
  check_erosion<float>();
  check_erosion<double>();
}

// Eroded particles stay eroded when their part is switched on or off: their
// mass and density were cleared, and revived they would divide the next
// neighbour sums by zero.
TEST_F(VeskLifeCycle, PartActivationLeavesErodedParticlesEroded) {
  const std::vector<uint32_t> parts = {2, 2, 2, 2, 1, 1};
  const std::vector<uint32_t> status = {0, 1, 2, 3, 0, 1};
  DeviceArray<uint32_t> s(status), k(parts);
  kernelSPHDeactivateGeomid(s.get(), k.get(), 2, 6, nullptr);
  EXPECT_EQ(s.read(), (std::vector<uint32_t>{3, 1, 3, 3, 0, 1}));
  // Works on what the deactivation left, {3, 1, 3, 3, 0, 1}. The particle that was waiting (2)
  // became 3 there and so ends active: switching a part off and on does not bring the waiting
  // state back.
  kernelSPHActivateGeomid(s.get(), k.get(), 2, 6, nullptr);
  EXPECT_EQ(s.read(), (std::vector<uint32_t>{0, 1, 0, 0, 0, 1}));
}

template <class Real>
void check_gravity_work() {
  SPHParamsBlock<Real> p{};
  p.cell_count_x = p.cell_count_y = p.cell_count_z = 1;
  p.gravity_x = Real(0);
  p.gravity_y = Real(-8);
  p.gravity_z = Real(2);
  const std::vector<Vec4<Real>> vel = {vec4<Real>(1, 0.5, 0.25, 2), vec4<Real>(1, 0.5, 0.25, 2),
                                       vec4<Real>(3, -1, 4, 0.5)};
  // The second particle has the velocity and mass of the first, so only its status 2 can explain
  // the zero.
  const std::vector<uint32_t> status = {0, 2, 0};
  DeviceArray<Vec4<Real>> v(vel);
  DeviceArray<uint32_t> s(status);
  // Filled with 7 so that the check tells writing from adding or skipping: 0.875 rather than
  // 7.875, and 0 rather than 7 for the waiting particle.
  DeviceArray<Real> work(std::vector<Real>(3, Real(7)));
  // Gravity reaches the work kernel through the module's block, so this call must come before it.
  calculate_hash(nullptr, nullptr, nullptr, nullptr, nullptr,
                 static_cast<const Vec4<Real>*>(nullptr), p, 0, 0, 3, nullptr);
  Twins<Real>::gravity_work(s.get(), v.get(), work.get(), 3, nullptr, 0.125);
  // -dt m (g . v): -0.125 * 2 * (-4 + 0.5) and -0.125 * 0.5 * (8 + 8).
  EXPECT_EQ(work.read(), (std::vector<Real>{Real(0.875), Real(0), Real(-1)}));
}

TEST_F(VeskLifeCycle, GravityWorkOfActiveParticles) {
  check_gravity_work<float>();
  check_gravity_work<double>();
}

TEST_F(VeskLifeCycle, LightingTimesPerPrecision) {
  // Point at the origin, radius 5, velocity 3, start 0.1.
  const std::vector<uint32_t> parts = {4, 4, 4, 4, 3};
  const std::vector<float> before = {1e15f, 1e15f, 0.5f, 7.0f, 1e15f};
  // The distances are 5, 5, 2, 1.5 and 1. The third particle would light at 0.1 + 2 / 3 = 0.77,
  // later than its 0.5; the fourth gets 0.1 + 1.5 / 3 = 0.6, earlier than its 7.
  const std::vector<float4> pf = {
      {3, 4, 0, 0.1f}, {0, 5, 0, 0.1f}, {0, 0, 2, 0.1f}, {0, 0, 1.5f, 0.1f}, {1, 0, 0, 0.1f}};
  DeviceArray<float4> posf(pf);
  DeviceArray<uint32_t> k(parts);
  DeviceArray<float> tf(before);
  kernelSPHDetonateHE(posf.get(), k.get(), tf.get(), 4, 5, nullptr, 0, 0, 0, 5, 3, 0.1);
  const float single = 0.1f + 1.5f / 3.0f;
  EXPECT_EQ(tf.read(), (std::vector<float>{1e15f, 1e15f, 0.5f, single, 1e15f}));

  std::vector<double4> pd;
  for (const float4& q : pf) pd.push_back(double4{q.x, q.y, q.z, q.w});
  const std::vector<double> before_d = {1e15, 1e15, 0.5, 7.0, 1e15};
  DeviceArray<double4> posd(pd);
  DeviceArray<double> td(before_d);
  kernelSPHDetonateHE_d(posd.get(), k.get(), td.get(), 4, 5, nullptr, 0, 0, 0, 5, 3, 0.1);
  const std::vector<double> got = td.read();
  EXPECT_EQ(got[0], 1e15);  // d equal to the radius keeps the old time
  EXPECT_EQ(got[2], 0.5);   // an earlier time is kept
  // Worked out in double: a start time narrowed to 0.1f on the way would miss this exact match.
  EXPECT_EQ(got[3], 0.1 + double(1.5f) / 3.0);
  EXPECT_EQ(got[4], 1e15);  // another part
}

}  // namespace
