// The element classes of a small model handed to the GPU driver: one element
// module per present class with the records taken from the model database,
// sliced over two simulated GPUs, and the internal-force stage of the
// element driver taking its nodal forces from the GPUs' accumulators.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "gpu/gpu_api_test_support.h"
#include "gpu/kestrom_solver.h"
#include "gpu_element_entry.h"
#include "gpu_entry.h"
#include "shape_functions.h"
#include "solid_mesh.h"

namespace {

class GpuElementPath : public solid_test::SolidMesh {
 protected:
  void SetUp() override {
    SolidMesh::SetUp();
    gpu_test::reset_layer(1);
    folder_ =
        std::filesystem::temp_directory_path() / ("kestrom_gpu_path_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    gpu_destroy_();
    gpu_test::reset_layer(1);
    setGPUFilePath("");
    std::filesystem::remove_all(folder_);
    SolidMesh::TearDown();
  }
  // The driver with `gpus` GPUs simulated on the one device.
  void create_driver(int gpus) {
    std::array<int32_t, 70> table;
    table.fill(-1);
    const std::string prefix = folder_.string() + "/";
    std::vector<char> folder(prefix.begin(), prefix.end());
    folder.push_back('\0');
    const std::vector<char> version = {'1', '\0'};
    gpu_create_(ig(kNodeCount), version, folder, gpus, -1, 0, table,
                debug_flags::kMultiGpuSimulation, 0, 0, 1);
  }
  std::filesystem::path folder_;
};

TEST_F(GpuElementPath, ClassesBecomeElementModulesSlicedOverTwoGpus) {
  for (int k = 0; k < 3; ++k) box_element(kTetq, 1.0, {2.0 * k, 0.0, 0.0});
  for (int k = 0; k < 5; ++k) box_element(kHexl, 1.0, {2.0 * k, 5.0, 0.0});
  build();
  // Equation-of-state data of the hexahedra only (pressures, then energies).
  const int64_t hexl_points = 5LL * kClassPoints[kHexl];
  put(class_arrays(kHexl).eosdata, std::vector<double>(3 * hexl_points, 1.0));
  create_driver(2);
  gpu_element_processing_create_main_();
  ASSERT_TRUE(gpu_element_module_exists());
  EXPECT_EQ(kestrom_solver->moduleCount(), 2);
  EXPECT_EQ(kestrom_solver->elementPrototype(kTetl), nullptr);
  for (int32_t c : {kTetq, kHexl}) {
    SCOPED_TRACE(c);
    const ElementProcessing* prototype = kestrom_solver->elementPrototype(c);
    ASSERT_NE(prototype, nullptr);
    const ElemProcessInitParam& r = prototype->getInitParam();
    const SolidArrays a = solid_arrays_(c);
    EXPECT_EQ(r.connectivity, reinterpret_cast<const uint32_t*>(a.node));
    EXPECT_EQ(r.dxiDyRef, a.dxi_dy);
    EXPECT_EQ(r.stress, a.stress);
    EXPECT_EQ(r.stretch, a.umat);
    EXPECT_EQ(r.elementPart, reinterpret_cast<const uint32_t*>(a.pid));
    EXPECT_EQ(r.shapeDerivatives, solid_dn_block_(c));
    EXPECT_EQ(r.weights, solid_device_weights_(c));
    EXPECT_EQ(r.numElements, solid_element_count(c));
    EXPECT_EQ(r.nodesPerElement, kClassNodes[c]);
    EXPECT_EQ(r.pointsPerElement, kClassPoints[c]);
    EXPECT_EQ(r.numNodes, ig(kNodeCount));
    EXPECT_EQ(r.firstElement, 0);
    // The class's equation-of-state data the run starts from, when it has any.
    const bool eos = c == kHexl;
    EXPECT_EQ(r.eosData, eos ? db_view(class_arrays(c).eosdata).data() : nullptr);
    EXPECT_EQ(r.eosHalf, eos ? static_cast<uint64_t>(hexl_points) : 0u);
  }
  gpu_allocate_set_memory_();
  for (int32_t c : {kTetq, kHexl}) {
    const auto slices = kestrom_solver->getElementProcessingVector(c);
    ASSERT_EQ(slices.size(), 2u);
    const ElemProcessInitParam& first = slices[0]->getInitParam();
    const ElemProcessInitParam& second = slices[1]->getInitParam();
    EXPECT_EQ(first.firstElement, 0);
    EXPECT_EQ(second.firstElement, first.numElements);
    EXPECT_EQ(first.numElements + second.numElements, solid_element_count(c));
    EXPECT_EQ(second.connectivity - first.connectivity,
              static_cast<std::ptrdiff_t>(first.numElements) * kClassNodes[c]);
    if (c == kHexl)
      EXPECT_EQ(second.eosData - first.eosData,
                static_cast<std::ptrdiff_t>(first.numElements) * kClassPoints[c]);
  }
  // The force stage on the device path (the host force array is page-locked
  // for the download): the accumulators are cleared, the first GPU's copied
  // into the host forces and the second's added; an unstressed model has no
  // internal forces.
  ig(kGpuElementProcessing) = 2;
  std::vector<double> before(static_cast<size_t>(3 * node_count()), 9.0);
  std::copy(before.begin(), before.end(), force());
  EXPECT_FALSE(alloct::pageLockedFindPtr(force()));
  compute_internal_forces_();
  EXPECT_TRUE(alloct::pageLockedFindPtr(force()));
  gpu_internal_forces_sync_(force());
  for (int64_t k = 0; k < 3 * node_count(); ++k) EXPECT_EQ(force()[k], 0.0) << k;
  EXPECT_FALSE(getPendingTermination());
}

}  // namespace
