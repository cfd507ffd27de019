// The MCC, GLASS and HYBRIX bodies launched as kernels on the host device
// give the CPU routines' results bit for bit: the soil inside and on its
// cap, the glass with flaws and viscous stress, the sheet damaged in turned
// axes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/soil_glass_sandwich_kernels.h"
#include "materials/models/mat_glass.h"
#include "materials/models/mat_hybrix.h"
#include "materials/models/mat_modified_cam_clay.h"

namespace {

constexpr int kPoints = 2000;
// Passed to the glass body on both sides; the other two bodies here take no time step.
constexpr double kDt = 3e-7;

// Equality of the raw bytes, so even a difference in the last bit or in the sign of a zero fails
// the test.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// One material's inputs and callbacks. The initialiser gives the members up to pressure by
// position, and the four callbacks must be assigned before check runs. Unlike a pure pressure
// start, stress_size adds noise to all six stress components.
struct DeviceCase {
  Record r;
  int nsv;
  double strain_size, deps_size, stress_size, pressure;
  std::function<void(double*, std::mt19937_64&)> start;  // hist of one point
  std::function<void(const double*, const double*, double*, double*, double*, double)> cpu;
  std::function<void(int, const soil_glass_sandwich_kernels::PointArrays&, const double*)> launch;
  std::function<bool(const double*)> active;  // the branch under test was taken
};

// Draws the points, copies them to the device, then steps the CPU routine and the kernel through
// three cycles on separate copies of stress, history and acc. After the bit comparison it counts,
// on the CPU history, how many points took the branch under test.
class SoilGlassSandwichDevice : public HostDeviceTest {
 protected:
  void check(const DeviceCase& c) {
    std::mt19937_64 engine(23);
    std::uniform_real_distribution<> unit(-1.0, 1.0), u01(0.0, 1.0);
    std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints, 0.0),
        hist(c.nsv * kPoints, 0.0), acc(2 * kPoints, 0.0), volume(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      for (int k = 0; k < 6; ++k) {
        strain[6 * i + k] = c.strain_size * unit(engine);
        deps[6 * i + k] = c.deps_size * unit(engine);
        // Pressure is positive in compression and acts on the three normal components. With
        // pressure 1e5 and size 2e4, as for the clay, normal stresses lie between -1.2e5 and
        // -0.8e5 and shear stresses within 2e4 of zero.
        stress[6 * i + k] = (k < 3 ? -c.pressure : 0.0) + c.stress_size * unit(engine);
      }
      // Volumes between 1e-6 and 2e-6, different per point, so that a kernel reading another
      // point's volume would show up. Only the Hybrix callback uses them on the CPU side.
      volume[i] = 1e-6 * (1.0 + u01(engine));
      c.start(hist.data() + c.nsv * i, engine);
    }
    DeviceArray<double> d_strain(strain), d_deps(deps), d_stress(stress), d_hist(hist), d_acc(acc),
        d_volume(volume), d_rec(std::vector<double>(c.r.begin(), c.r.end()));
    const soil_glass_sandwich_kernels::PointArrays a{d_strain.get(), d_deps.get(), d_stress.get(),
                                                     d_hist.get(),   d_acc.get(),  d_volume.get()};
    for (int step = 0; step < 3; ++step) {
      for (int i = 0; i < kPoints; ++i)
        c.cpu(strain.data() + 6 * i, deps.data() + 6 * i, stress.data() + 6 * i,
              hist.data() + c.nsv * i, acc.data() + 2 * i, volume[i]);
      c.launch(kPoints, a, d_rec.get());
    }
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(d_stress.read(), stress));
    EXPECT_TRUE(same_bits(d_hist.read(), hist));
    // acc starts at zero, and a body whose CPU call does not receive an entry leaves it there, so
    // the kernel must leave it at zero too.
    EXPECT_TRUE(same_bits(d_acc.read(), acc));
    int active = 0;
    for (int i = 0; i < kPoints; ++i) active += c.active(hist.data() + c.nsv * i);
    // More than 200 of the 2000 points must take the branch, and at least one must not.
    EXPECT_GT(active, kPoints / 10);
    EXPECT_LT(active, kPoints);
  }
};

TEST_F(SoilGlassSandwichDevice, ModifiedCamClayMatchesCpuBitForBit) {
  DeviceCase c{Record{}, mcc_hist::kCount, 1e-2, 3e-3, 2e4, 1e5};
  Record& r = c.r;
  r[mcc_slot::kPoissonsRatio] = 0.3, r[mcc_slot::kSlopeM] = 1.2, r[mcc_slot::kLambda] = 0.2;
  r[mcc_slot::kKappa] = 0.05, r[mcc_slot::kVoidRatio0] = 1.0, r[mcc_slot::kBulkMin] = 1e6;
  c.start = [&](double* h, std::mt19937_64& engine) {
    // The starting mean pressure is 0.8e5 to 1.2e5, so preconsolidation values from 1e5 to 4e5
    // place some points near the cap and others well inside it.
    std::uniform_real_distribution<> u(1e5, 4e5);
    h[mcc_hist::kPreconsolidation] = u(engine);
    h[mcc_hist::kVoidRatio] = 1.0;
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, double* acc, double) {
    mat_modified_cam_clay_point(e, d, s, h, r.data(), acc[0], acc[1]);
  };
  c.launch = [](int n, const soil_glass_sandwich_kernels::PointArrays& a, const double* rec) {
    soil_glass_sandwich_kernels::launch_mat_modified_cam_clay(n, a, rec);
  };
  c.active = [](const double* h) { return h[mcc_hist::kVolumetricPlastic] != 0.0; };
  check(c);
}

TEST_F(SoilGlassSandwichDevice, GlassMatchesCpuBitForBit) {
  // The zero stress size and pressure start the glass unstressed; the increments are a hundredth
  // of the strains.
  DeviceCase c{elastic_constants(2500.0, 7e10, 0.22), glass_hist::kCount, 1e-3, 1e-5, 0.0, 0.0};
  Record& r = c.r;
  r[glass_slot::kViscosity] = 1e3, r[glass_slot::kFilterTime] = 1e-6;
  r[glass_slot::kCriticalStress] = 6e7, r[glass_slot::kToughness] = 5e5;
  r[glass_slot::kFailureTime] = 1e-3, r[glass_slot::kExponent] = 16.0;
  c.start = [&](double* h, std::mt19937_64& engine) {
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    double n[3] = {unit(engine), unit(engine), unit(engine)}, length;
    normalize_(n, length);
    h[glass_hist::kFlawDepth] = 2e-5;
    for (int k = 0; k < 3; ++k) h[glass_hist::kFlawNormal + k] = n[k];
    // Maps a draw from -1 to 1 onto 0.5 to 1.5, so a draw of 0 gives a factor of 1.
    h[glass_hist::kFlawFactor] = 0.5 + 0.5 * (unit(engine) + 1.0);
    double g = 0, k = 0, damping = 0;
    // Comes last because it receives the history with the flaw data already filled in. The three
    // output values are not needed here.
    init_mat_glass_point(r.data(), h, g, k, damping);
  };
  c.cpu = [&](const double* e, const double* d, double* s, double* h, double* acc, double) {
    mat_glass_point(e, d, s, h, r.data(), acc[0], kDt);
  };
  c.launch = [](int n, const soil_glass_sandwich_kernels::PointArrays& a, const double* rec) {
    soil_glass_sandwich_kernels::launch_mat_glass(n, a, rec, kDt);
  };
  c.active = [](const double* h) { return h[glass_hist::kDamage] != 0.0; };
  check(c);
}

TEST_F(SoilGlassSandwichDevice, HybrixMatchesCpuBitForBit) {
  // The increment size is zero because this body works from the total strain; its CPU routine
  // takes no increment.
  DeviceCase c{elastic_constants(2700.0, 7e10, 0.3), hybrix_hist::kCount, 1e-2, 0.0, 0.0, 0.0};
  Record& r = c.r;
  r[hybrix_slot::kGlueStiffness] = 1e9, r[hybrix_slot::kGapStrain] = 0.005;
  r[hybrix_slot::kBeta] = 2.0, r[hybrix_slot::kBuckling] = 1.0;
  r[hybrix_slot::kDamageOnset] = 6e-3, r[hybrix_slot::kDamageFull] = 2e-2;
  r[hybrix_slot::kCoreDamageMax] = 0.4, r[hybrix_slot::kCoreCrush] = 0.01;
  // Prepares the record in place, before the start callback passes it on and before check copies
  // it to the device.
  init_mat_hybrix_cmat_point(r.data());
  c.start = [&](double* h, std::mt19937_64& engine) {
    std::uniform_real_distribution<> unit(-1.0, 1.0);
    const double turn = unit(engine);
    // Stores two perpendicular unit vectors in the sheet plane, (cos, sin, 0) and (-sin, cos, 0);
    // entries 2 and 5 keep the zeros from check. The last two assignments reuse the first two, so
    // their order matters.
    h[0] = std::cos(turn), h[1] = std::sin(turn), h[3] = -h[1], h[4] = h[0];
    double g = 0, k = 0;
    init_mat_hybrix_point(r.data(), h, g, k);
  };
  c.cpu = [&](const double* e, const double*, double* s, double* h, double*, double volume) {
    mat_hybrix_point(e, s, h, r.data(), volume);
  };
  c.launch = [](int n, const soil_glass_sandwich_kernels::PointArrays& a, const double* rec) {
    soil_glass_sandwich_kernels::launch_mat_hybrix(n, a, rec);
  };
  c.active = [](const double* h) { return h[hybrix_hist::kDamage] != 0.0; };
  check(c);
}

}  // namespace
