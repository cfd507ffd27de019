// The stress kernels of the solid module: the Jaumann rotation against the
// exact turn of a deviator, and the packing to and from the host columns.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

// Checks the rotation and packing kernels in float and double, for two and three dimensions,
// through Twins<Real>, which picks the launchers for the precision. Each check is a template that
// builds its own device arrays, runs the kernels and reads back, so the tests share no state.
// Rotation is held against a turn whose end state is known, and packing against its own inverse.
class VeskStress : public GpuLaunchFixture {};

// Von Mises equivalent of a deviator.
double equivalent(double xx, double yy, double zz, double xy, double yz, double xz) {
  // For the starting deviator (2, -1, -1) this is sqrt(0.5 * (9 + 0 + 9)) = 3, the value the turn
  // has to preserve.
  return std::sqrt(0.5 * ((xx - yy) * (xx - yy) + (yy - zz) * (yy - zz) + (zz - xx) * (zz - xx)) +
                   3.0 * (xy * xy + yz * yz + xz * xz));
}

template <class Real>
void quarter_turn(int dimension) {
  using V = Vec4<Real>;
  // Particle 0 turns; particle 1 is removed and keeps its stress.
  DeviceArray<V> diagonal(std::vector<V>{vec4<Real>(2, -1, -1, 7), vec4<Real>(2, -1, -1, 7)});
  // The fourth components 7 and 9 are markers: the rotation must carry them through unchanged.
  DeviceArray<V> off(std::vector<V>{vec4<Real>(0, 0, 0, 9), vec4<Real>(0, 0, 0, 9)});
  // Spin W_xy = ω: a rigid turn about z by ω t.
  const double steps = 200, dt = 1e-3;
  // The total time is 200 * 1e-3 = 0.2, so omega is about 7.854 and omega * 0.2 = pi / 2.
  const double omega = std::numbers::pi / 2 / (steps * dt);
  // Both particles get the same spin, so the status alone keeps particle 1 still.
  DeviceArray<V> spin(std::vector<V>{vec4<Real>(omega, 0, 0, 0), vec4<Real>(omega, 0, 0, 0)});
  DeviceArray<uint32_t> status(std::vector<uint32_t>{0, 1});
  for (int step = 0; step < steps; ++step) {
    // Two calls make up one step, each advancing the stress by half of dt. Calling once per step
    // would leave the turn at 45 degrees.
    for (int half = 0; half < 2; ++half) {
      Twins<Real>::jaumann(diagonal.get(), off.get(), spin.get(), Real(dt), status.get(), 2, 0,
                           dimension, nullptr);
    }
  }
  const std::vector<V> d = diagonal.read(), o = off.read();
  // Turned by 90° about z: xx and yy swap, zz stays.
  EXPECT_NEAR(d[0].x, -1.0, 0.02);
  // The tolerances leave room for the error of finite steps, which adds up over 400 calls.
  EXPECT_NEAR(d[0].y, 2.0, 0.04);
  EXPECT_NEAR(d[0].z, -1.0, 0.02);
  EXPECT_NEAR(o[0].x, 0.0, 0.04);
  EXPECT_EQ(d[0].w, Real(7));
  EXPECT_EQ(o[0].w, Real(9));
  // A rigid turn cannot change the equivalent stress, so drift in it measures the error of the
  // integration apart from any error in the angle.
  EXPECT_NEAR(equivalent(d[0].x, d[0].y, d[0].z, o[0].x, o[0].y, o[0].z), 3.0, 0.03);
  // Exact comparison, because a removed particle must not be written at all.
  EXPECT_EQ(d[1].x, Real(2));
  EXPECT_EQ(d[1].y, Real(-1));
  EXPECT_EQ(o[1].x, Real(0));
}

TEST_F(VeskStress, JaumannTurnsAUniaxialDeviatorAQuarterTurn) {
  quarter_turn<float>(3);
  quarter_turn<double>(3);
  // The turn lies in the xy plane and the other shears start at zero, so two dimensions must give
  // the same end state as three.
  quarter_turn<float>(2);
  quarter_turn<double>(2);
}

template <class Real>
void zero_spin() {
  using V = Vec4<Real>;
  const std::vector<V> start{vec4<Real>(1, 2, 3, 0), vec4<Real>(-4, 5, 6, 0)};
  const std::vector<V> shear{vec4<Real>(0.5, 0.25, -0.75, 0), vec4<Real>(1, 1, 1, 0)};
  DeviceArray<V> diagonal(start), off(shear);
  DeviceArray<V> spin(std::vector<V>(2, vec4<Real>(0, 0, 0, 0)));
  DeviceArray<uint32_t> status(std::vector<uint32_t>{0, 0});
  Twins<Real>::jaumann(diagonal.get(), off.get(), spin.get(), Real(0.1), status.get(), 2, 0, 3,
                       nullptr);
  const std::vector<V> d = diagonal.read(), o = off.read();
  // Every increment is a multiple of the spin, so the stress must come back exactly and no
  // tolerance is allowed.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(d[i].x, start[i].x);
    EXPECT_EQ(d[i].y, start[i].y);
    EXPECT_EQ(d[i].z, start[i].z);
    EXPECT_EQ(o[i].x, shear[i].x);
    EXPECT_EQ(o[i].y, shear[i].y);
    EXPECT_EQ(o[i].z, shear[i].z);
  }
}

TEST_F(VeskStress, ZeroSpinLeavesTheStress) {
  zero_spin<float>();
  zero_spin<double>();
}

template <class Real>
void pack_unpack(int dimension) {
  using V = Vec4<Real>;
  const uint32_t n = 3;
  const std::vector<V> diag{vec4<Real>(1.5, -0.5, -1, 0), vec4<Real>(0.25, 0.25, -0.5, 0),
                            vec4<Real>(0, 0, 0, 0)};
  const std::vector<V> shear{vec4<Real>(0.125, 0.375, -0.625, 0), vec4<Real>(-1, 2, 3, 0),
                             vec4<Real>(0, 0, 0, 0)};
  const std::vector<Real> pressure{Real(10), Real(-2.5), Real(0)};
  DeviceArray<V> d(diag), o(shear);
  DeviceArray<Real> p(pressure);
  // The columns are float even when Real is double. Prefilling them with -99 exposes any entry the
  // packing skips, including the out-of-plane shears, which have to be written as zero in two
  // dimensions.
  DeviceArray<float> columns(std::vector<float>(6 * n, -99.0f));
  Twins<Real>::pack(d.get(), o.get(), p.get(), columns.get(), n, dimension, nullptr);
  const std::vector<float> host = columns.read();
  for (uint32_t i = 0; i < n; ++i) {
    // Total stress: deviator less the pressure on the diagonal.
    EXPECT_FLOAT_EQ(host[0 * n + i], float(diag[i].x - pressure[i]));
    // Particle 0 gives -1 - 10 = -11 and particle 1 gives -0.5 + 2.5 = 2. The yy column is covered
    // by the round trip below.
    EXPECT_FLOAT_EQ(host[2 * n + i], float(diag[i].z - pressure[i]));
    EXPECT_FLOAT_EQ(host[3 * n + i], float(shear[i].x));
    EXPECT_FLOAT_EQ(host[4 * n + i], dimension == 2 ? 0.0f : float(shear[i].y));
    EXPECT_FLOAT_EQ(host[5 * n + i], dimension == 2 ? 0.0f : float(shear[i].z));
  }
  DeviceArray<V> d2(std::vector<V>(n, vec4<Real>(0, 0, 0, 5))),
      o2(std::vector<V>(n, vec4<Real>(0, 0, 0, 6)));
  // Unpacking needs the same pressure as packing, since it adds it back: -8.5 + 10 = 1.5 for the
  // xx component of particle 0.
  Twins<Real>::unpack(p.get(), columns.get(), d2.get(), o2.get(), n, dimension, nullptr);
  const std::vector<V> back = d2.read(), backShear = o2.read();
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_FLOAT_EQ(float(back[i].x), float(diag[i].x));
    EXPECT_FLOAT_EQ(float(back[i].y), float(diag[i].y));
    EXPECT_FLOAT_EQ(float(back[i].z), float(diag[i].z));
    EXPECT_FLOAT_EQ(float(backShear[i].x), float(shear[i].x));
    // In two dimensions the yz and xz shears do not survive the trip: 0.375 goes in and 0 comes
    // back.
    EXPECT_FLOAT_EQ(float(backShear[i].y), dimension == 2 ? 0.0f : float(shear[i].y));
    EXPECT_FLOAT_EQ(float(backShear[i].z), dimension == 2 ? 0.0f : float(shear[i].z));
    EXPECT_EQ(back[i].w, Real(5));  // fourth components are not written
    EXPECT_EQ(backShear[i].w, Real(6));
  }
}

TEST_F(VeskStress, PackThenUnpackReturnsTheDeviator) {
  for (int dimension : {2, 3}) {
    pack_unpack<float>(dimension);
    pack_unpack<double>(dimension);
  }
}

}  // namespace
