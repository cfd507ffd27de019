// A hand-filled SPH model for the solver-frame tests: particles on a
// lattice, two parts, the arrays the create entry takes, and a fixture that
// runs in a scratch working folder on a fresh host device.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/device_test_support.h"
#include "file_names.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "sph/solver/run_sph.h"
#include "sph/solver/sph_fluid.h"
#include "sph_entry.h"
#include "support/test_folder.h"

namespace sph_test {

constexpr int kProps = 61;

struct Model {
  int32_t n = 1000;
  int32_t parts = 2;
  std::vector<float> coord, velo, density, pres, eint, history, stress, prop;
  std::vector<int32_t> fail, geo, ids, ghost{0}, particleData{0};
  std::vector<float> pdomainRad{0}, domainBox{0, 0, 0, 0, 0, 0};
  std::vector<int32_t> gridCells{0, 0, 0}, face1{0};
  std::vector<double> nodeCoord{0};
  int32_t contactFaces = 0;
  std::array<double, 6> box{-10, -10, -10, 20, 20, 20};
  std::array<int32_t, 6> faceTypes{0, 0, 0, 0, 0, 0};
  std::vector<int32_t> curveInts;
  std::vector<double> curveValues{0};
  std::array<int32_t, 10> deviceList{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t restart = 0, boxCells = -1, dimension = 3, formulation = 101, symmetry = 0;
  int32_t curves = 0, historyCount = 2, stateSlot = 0, constraintSlot = 0, options = 0;
  int32_t gpuMode = 0, binary = 0, precision = 0, requested = -1, order = 0, contactOn = 0;
  float support = 0.2f, ratio = 1.3f;

  // n particles on a lattice of spacing `spacing` (10 to a row), h = 0.1;
  // parts 1 and 2 alternate.
  explicit Model(int32_t count = 1000, float spacing = 1.0f) : n(count) {
    for (int32_t i = 0; i < n; ++i) {
      coord.insert(coord.end(),
                   {spacing * (i % 10), spacing * ((i / 10) % 10), spacing * (i / 100), 0.1f});
      velo.insert(velo.end(), {0.5f * i, -0.25f * i, 1.0f, 2.0f + 0.001f * i});
      density.push_back(1000.0f + i);
      pres.push_back(100.0f + i);
      eint.push_back(7.0f + 0.5f * i);
      fail.push_back(0);
      geo.push_back(1 + i % 2);
      ids.push_back(10 * i + 1);
      for (int k = 0; k < 6; ++k) stress.push_back(float(k + 1) + 0.01f * i);
    }
    history.assign(static_cast<size_t>(historyCount) * n, 0.0f);
    for (size_t k = 0; k < history.size(); ++k) history[k] = 0.125f * float(k);
    prop.assign(kProps * parts, 0.0f);
    for (int p = 0; p < parts; ++p) {
      prop[kProps * p + 0] = 1000.0f * (p + 1);  // reference density
      prop[kProps * p + 1] = 2.25e9f;            // bulk term: c = sqrt(r1 / r0)
      prop[kProps * p + 15] = 4.0e6f;
      prop[kProps * p + 43] = 3.0e5f;
    }
  }

  void create(const std::string& prefix) {
    gpu_sph_fluid_create_(
        prefix.c_str(), coord.data(), velo.data(), density.data(), pres.data(), prop.data(),
        ghost.data(), fail.data(), geo.data(), eint.data(), history.data(), stress.data(),
        pdomainRad.data(), domainBox.data(), gridCells.data(), nodeCoord.data(), face1.data(),
        &contactFaces, parts, restart, boxCells, n, support, dimension, formulation, symmetry,
        ratio, box.data(), faceTypes.data(), curveInts.empty() ? nullptr : curveInts.data(),
        curveValues.data(), curves, historyCount, stateSlot, constraintSlot, options, ids.data(),
        gpuMode, binary, precision, requested, order, deviceList.data(), particleData.data(),
        contactOn);
  }
};

// Runs in a scratch folder of its own (the state dump goes to the working
// folder) with fresh device bookkeeping; destroys any solver left.
class SolverFrame : public HostDeviceTest {
 protected:
  void SetUp() override {
    HostDeviceTest::SetUp();
    gpu_api::resetForTesting();
    setPendingTermination(false);
    folder_ = make_test_folder("sph_frame");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    // The solvers that the model build creates write into this folder, not
    // into the output folder an earlier test left behind (maybe removed).
    set_output_folder(prefix());
  }
  void TearDown() override {
    gpu_sph_fluid_destroy_();
    set_output_folder("");
    std::filesystem::current_path(previous_);
    gpu_api::resetForTesting();
    HostDeviceTest::TearDown();
  }
  std::string prefix() const { return folder_.string() + "/"; }
  std::string info() const { return read(prefix() + "sph.info"); }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Creates the solver and returns what it printed.
  static std::string created(Model& model, const std::string& prefix) {
    testing::internal::CaptureStdout();
    model.create(prefix);
    return testing::internal::GetCapturedStdout();
  }
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

// Device array of the solver read back as T.
template <class T>
std::vector<T> read_back(const void* device, size_t count) {
  std::vector<T> values(count);
  EXPECT_EQ(cudaMemcpy(values.data(), device, count * sizeof(T), cudaMemcpyDeviceToHost),
            cudaSuccess);
  return values;
}

}  // namespace sph_test
