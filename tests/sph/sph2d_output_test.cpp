// The results of a 2-D SPH step on the host and the energy and mass files:
// headers at time 0, rows at the ASCII interval, the result step's stress,
// history and density, the states kept, and the files behind the output
// prefix.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "sph2d_fixture.h"
#include "support/scratch_run.h"

namespace {

using namespace sph2d_test;

class Sph2dOutput : public Sph2dSolver {
 protected:
  // A solver over the plane model with known device energy levels, stress,
  // material results and reference velocities.
  void SetUp() override {
    Sph2dSolver::SetUp();
    // An output folder other than the working folder.
    out_ = prefix() + "out/";
    std::filesystem::create_directory(out_);
    model_.create(out_);
    const SPH2DDeviceArrays& a = sph_2D_solver->arrays();
    const uint64_t n = 16;
    levels_.resize(4 * n);
    for (uint64_t i = 0; i < 4 * n; ++i) levels_[i] = 0.25f * float(i % 7) + 1.0f;
    std::vector<float> diag(4 * n), shear(4 * n), outA(n), outB(n), ref(4 * n);
    std::vector<uint32_t> flags(n);
    for (uint64_t i = 0; i < n; ++i) {
      for (int k = 0; k < 4; ++k) {
        diag[4 * i + k] = float(10 * i + k);
        shear[4 * i + k] = float(100 * i + k);
        ref[4 * i + k] = k == 3 ? 2000.0f + float(i) : 0.5f;
      }
      outA[i] = 0.01f * float(i);
      outB[i] = 0.02f * float(i);
      flags[i] = i % 3 == 0 ? 2u : 0u;
    }
    put(a.energyLevels, levels_);
    put(a.stressDiag, diag);
    put(a.stressShear, shear);
    put(a.historyOutA, outA);
    put(a.historyOutB, outB);
    put(a.velRef, ref);
    put(a.stateOut, flags);
    host_ = model_;
    stress_.assign(6 * n, -7.0f);
    host_.history.assign(4 * n, -7.0f);
    host_.density.assign(n, -7.0f);
  }
  template <class T>
  static void put(void* device, const std::vector<T>& values) {
    ASSERT_EQ(cudaMemcpy(device, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice),
              cudaSuccess);
  }
  SPH2DStructureRun run(float time, float ascii, float result) {
    SPH2DStructureRun r{};
    r.coord = host_.coord.data();
    r.velo = host_.velo.data();
    r.pres = host_.pres.data();
    r.eint = host_.eint.data();
    r.density = host_.density.data();
    r.fail = host_.fail.data();
    r.prop = host_.prop.data();
    r.stress = stress_.data();
    r.history = host_.history.data();
    r.dt = 1e-6f;
    r.time = time;
    r.asciiClock = ascii;
    r.asciiInterval = 1e-5f;
    r.resultClock = result;
    r.resultInterval = 1e-4f;
    return r;
  }
  // The sums of the model's own particles: the symmetry ghosts (every
  // fifth particle here) are images and count neither energy nor mass.
  std::string energy_row(float time) const {
    float sums[4] = {0, 0, 0, 0}, kinetic = 0;
    for (size_t i = 0; i < 16; ++i) {
      if (model_.ghost[i] > 0) continue;
      for (int k = 0; k < 4; ++k) sums[k] += levels_[4 * i + k];
      const float* v = model_.velo.data() + 4 * i;
      kinetic += 0.5f * v[3] * (v[0] * v[0] + v[1] * v[1]);
    }
    char line[200];
    std::snprintf(line, sizeof line, " %e  %e  %e  %e  %e  %e  %e  \n", double(time),
                  double(sums[0]), double(sums[1]), double(sums[2]), double(kinetic),
                  double(sums[3]), double(sums[0] + sums[1] + kinetic + sums[3]));
    return line;
  }
  std::string mass_row(float time) const {
    double mass = 0;
    for (size_t i = 0; i < 16; ++i)
      if (model_.ghost[i] == 0) mass += model_.velo[4 * i + 3];
    char line[80];
    std::snprintf(line, sizeof line, " %e  %e  \n", double(time), mass);
    return line;
  }
  Plane model_;
  Plane host_;
  std::vector<float> stress_;
  std::string out_;
  std::vector<float> levels_;
};

constexpr const char* kEnergyHeader =
    "#! Time [s]\n#! Internal [J]\n#! ALE [J]\n#! Nerivald [J]\n#! Kinetic [J]\n#! Pseudo "
    "[J]\n#! Total [J]\n";
constexpr const char* kMassHeader = "#! Time [s]\n#! Total Mass [g]\n";

TEST_F(Sph2dOutput, TheFirstStepWritesBothHeadersAndItsRows) {
  sph_2D_solver->getDeviceMemory(run(0.0f, 1e-5f, 0.0f));
  EXPECT_EQ(read(out_ + "Energy_levels.out"), kEnergyHeader + energy_row(0.0f));
  EXPECT_EQ(read(out_ + "Mass.out"), kMassHeader + mass_row(0.0f));
  // Behind the output prefix, not in the working folder.
  EXPECT_FALSE(std::filesystem::exists("Energy_levels.out"));
  // Rows follow at the ASCII interval only.
  sph_2D_solver->getDeviceMemory(run(2e-6f, 5e-6f, 0.0f));
  sph_2D_solver->getDeviceMemory(run(1e-5f, 1e-5f, 0.0f));
  EXPECT_EQ(read(out_ + "Energy_levels.out"),
            kEnergyHeader + energy_row(0.0f) + energy_row(1e-5f));
  EXPECT_EQ(read(out_ + "Mass.out"), kMassHeader + mass_row(0.0f) + mass_row(1e-5f));
}

TEST_F(Sph2dOutput, EveryStepBringsTheStateBackAndOnlyResultStepsTheStress) {
  sph_2D_solver->getDeviceMemory(run(1e-6f, 0.0f, 0.0f));
  EXPECT_EQ(host_.coord, model_.coord);
  EXPECT_EQ(host_.velo, model_.velo);
  EXPECT_EQ(host_.pres, model_.pres);
  EXPECT_EQ(host_.fail, model_.fail);
  EXPECT_EQ(stress_, std::vector<float>(96, -7.0f));
  EXPECT_EQ(host_.history, std::vector<float>(64, -7.0f));
  EXPECT_EQ(host_.density, std::vector<float>(16, -7.0f));
  EXPECT_FALSE(std::filesystem::exists(out_ + "Energy_levels.out"));

  sph_2D_solver->getDeviceMemory(run(1e-6f, 0.0f, 1e-4f - 1e-6f));
  for (size_t i = 0; i < 16; ++i) {
    const float p = model_.pres[i];
    EXPECT_EQ(stress_[i], float(10 * i) - p);
    EXPECT_EQ(stress_[16 + i], float(10 * i + 1) - p);
    EXPECT_EQ(stress_[32 + i], float(10 * i + 2) - p);
    EXPECT_EQ(stress_[48 + i], float(100 * i));
    EXPECT_EQ(stress_[80 + i], float(100 * i + 2));
    EXPECT_FLOAT_EQ(host_.history[i], 0.01f * float(i));
    EXPECT_FLOAT_EQ(host_.history[16 + i], 0.02f * float(i));
    EXPECT_EQ(host_.history[32 + i], i % 3 == 0 ? 2.0f : 0.0f);
    EXPECT_EQ(host_.density[i], 2000.0f + float(i));
  }
  // The material's failure flags do not replace the states, and the
  // velocities stay the velocities.
  EXPECT_EQ(host_.fail, model_.fail);
  EXPECT_EQ(host_.velo, model_.velo);
}

TEST_F(Sph2dOutput, AnUnwritableFileStopsTheRunNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::filesystem::create_directory(out_ + "Energy_levels.out");
  EXPECT_STOP_SAYING(sph_2D_solver->getDeviceMemory(run(0.0f, 1e-5f, 0.0f)), "Energy_levels\\.out");
}

}  // namespace
