// Runs in-process: the SPH water column beside high-pressure gas, with the
// particles and the gas on one emulated host device (GPU switches 3 and 5).
// No result file carries the gas forces on the particles, so the test wraps
// the gas module's pressure entry and integrates the forces it hands to the
// particle step over the structural steps: the column's momentum at the end
// (its pair forces cancel) must equal that integral.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cfd/step/cfd_driver.h"
#include "cfd_whole_run.h"
#include "database.h"
#include "globals.h"
#include "support/test_folder.h"

namespace {
// The gas module's own pressure entry and the total force it leaves on the
// particles at each call, with the time of the call.
cfd::driver::GpuEntries own_entries{};
struct Load {
  double time;
  std::array<double, 3> force;
};
std::vector<Load> loads;

void recording_pressure_run(float* ebuf, float* surface_pressure, float* force, const double* dt,
                            const float* elapsed) {
  own_entries.pressure_run(ebuf, surface_pressure, force, dt, elapsed);
  const int64_t rows = db_view(slot::ip_pdomain_force).size() / 4;
  Load load{rg(kCurrentTime), {}};
  for (int64_t i = 0; i < rows; ++i)
    for (int c = 0; c < 3; ++c) load.force[c] += force[4 * i + c];
  loads.push_back(load);
}

// The loads are computed before the cycle's step is known (the last one is
// cut to the end time); each acts over its cycle's advance of the time.
std::array<double, 3> impulse_until(double end) {
  std::array<double, 3> impulse{};
  for (size_t k = 0; k < loads.size(); ++k) {
    const double until = k + 1 < loads.size() ? loads[k + 1].time : end;
    for (int c = 0; c < 3; ++c) impulse[c] += loads[k].force[c] * (until - loads[k].time);
  }
  return impulse;
}

// The column deck of the particle-domain deck tests: a closed 0.4 m gas box,
// gas at 1 MPa for x < 0.1 m and 1000 water particles in a 0.1 m cube.
std::string column_deck() {
  return "*KEYWORD\n" + cfd_whole_run::gpu_card() +
         "*UNIT_SYSTEM\nSI\n*TIME\n1.000000e-04, 0.9, 0.0, 0.0\n"
         "*OUTPUT\n1.000000e-04, 5.000000e-06, 0.0\n"
         "*CFD_DOMAIN\n\"gas\"\n1\n0, 0, 0.02, 1, 2, 0, 0, 0\n0, 0, 0, 0.4, 0.4, 0.4, 0\n"
         "1, 1, 1, 1, 1, 1\n0\n"
         "*GEOMETRY_BOX\n\"hp\"\n1, 0\n-1, -1, -1, 0.1, 1, 1\n*CFD_GAS\n1, 1\nUSER, 1, 0\n"
         "12, 1.4, 2.5e6, 717, 0\n0\n"
         "*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 0.0, 0.0, 0, 0\n0.0\n"
         "*GEOMETRY_BOX\n\"column\"\n         2         0\n-1.0, -1.0, -1.0, 1.0, 1.0, 1.0\n"
         "*PARTICLE_DOMAIN\n0, 0, 1000\n0.2, 0.15, 0.15, 0.3, 0.25, 0.25\n0, 0, 0, 0, 0, 0\n"
         "0.0, 0, 0\n*PARTICLE_SPH\n\"water\"\n1, 0\n1                            2\n0.0\n0.0\n"
         "*END\n";
}

TEST(CfdSphColumnMomentum, ColumnMomentumIsTheIntegralOfTheGasForces) {
  const std::filesystem::path folder = make_test_folder("sph_column_momentum");
  // The child integrates the loads and writes the impulse for the parent.
  const auto wrap = [] {
    own_entries = cfd::driver::gpu_entries();
    cfd::driver::gpu_entries().pressure_run = recording_pressure_run;
  };
  const auto write = [] {
    const std::array<double, 3> impulse = impulse_until(rg(kCurrentTime));
    std::FILE* f = std::fopen("impulse.txt", "w");
    if (f == nullptr) return;
    std::fprintf(f, "%.17g %.17g %.17g %d\n", impulse[0], impulse[1], impulse[2],
                 static_cast<int>(loads.size()));
    std::fclose(f);
  };
  ASSERT_TRUE(cfd_whole_run::run_deck(folder, column_deck(), wrap, write));
  const auto result = cfd_whole_run::rows(folder / "impulse.txt");
  ASSERT_EQ(result.size(), 1u);
  const std::array<double, 3> impulse = {result[0][0], result[0][1], result[0][2]};
  const int count = static_cast<int>(result[0][3]);

  // particle_sub_domain.out: time, id, mass, mean velocity, momentum x, y, z.
  const auto table = cfd_whole_run::rows(folder / "particle_sub_domain.out");
  ASSERT_FALSE(table.empty());
  const std::vector<double>& row = table.back();
  ASSERT_GE(row.size(), 9u);
  ASSERT_GT(count, 10);
  const double px = row[6], py = row[7], pz = row[8];
  ASSERT_GT(impulse[0], 0.0) << "the gas does not push the column";
  const double scale = std::hypot(impulse[0], impulse[1], impulse[2]);
  EXPECT_NEAR(px, impulse[0], 1e-4 * scale);
  EXPECT_NEAR(py, impulse[1], 1e-4 * scale);
  EXPECT_NEAR(pz, impulse[2], 1e-4 * scale);
  std::printf("column momentum %.6g %.6g %.6g, force integral %.6g %.6g %.6g over %d loads\n", px,
              py, pz, impulse[0], impulse[1], impulse[2], count);
}

}  // namespace
