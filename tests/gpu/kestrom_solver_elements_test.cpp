// The element side of the GPU driver on emulated host devices: the slices of
// each element type over 1 to 4 element GPUs, the records each slice is set
// up with, the element row of the usage section, the nodal force sum in GPU
// order, the element lookup of the single-element transfer, the element and
// module create entries, and the timing of the CFD transfers.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_api_test_support.h"
#include "gpu/kestrom_solver.h"
#include "gpu_element_entry.h"
#include "gpu_entry.h"
#include "gpu_memory.h"
#include "util.h"

namespace {

std::array<int32_t, 70> tableWithElementGpus(int gpus) {
  std::array<int32_t, 70> t;
  t.fill(-1);
  for (int g = 0; g < gpus; ++g) t[static_cast<size_t>(10 + g)] = g;
  return t;
}

// Host arrays of one element type with N elements: every element's history
// is 3 words, starting at word 1.
struct HostType {
  HostType(ElementType type, int n, int nodes, int points)
      : type(type), n(n), nodes(nodes), points(points) {
    const size_t p = static_cast<size_t>(std::max(n, 1)) * points;
    connectivity.assign(static_cast<size_t>(std::max(n, 1)) * nodes, 1);
    reals.assign(12 * p, 0.0);
    historyStart.resize(static_cast<size_t>(std::max(n, 1)));
    for (size_t e = 0; e < historyStart.size(); ++e)
      historyStart[e] = static_cast<uint32_t>(1 + 3 * e);
  }
  ElemProcessInitParam record() {
    ElemProcessInitParam r;
    r.connectivity = connectivity.data();
    r.stress = r.strain = r.history = reals.data();
    r.historyStart = historyStart.data();
    r.numElements = n;
    r.historyLength = 3 * n;
    r.nodesPerElement = nodes;
    r.pointsPerElement = points;
    r.numNodes = 1;  // every element's nodes are node 1
    if (rigid) {
      elementPart.assign(historyStart.size(), 1);
      r.elementPart = elementPart.data();
      r.partMaterial = partMaterial.data();
      r.materialType = rigidType.data();
    }
    return r;
  }
  ElementType type;
  int n, nodes, points;
  bool rigid = false;  // all elements in the first part, of the rigid material type 4
  std::vector<uint32_t> connectivity, historyStart, elementPart;
  std::vector<uint32_t> partMaterial{1}, rigidType{4};
  std::vector<double> reals;
};

class KestromSolverElementsTest : public gpu_test::GpuLayerTest {
 protected:
  // Fresh emulated devices and a fresh memory layer (no stored plan).
  void devices(int count, int memoryMB = 1000) {
    gpu_test::reset_layer(count);
    for (int d = 0; d < count; ++d)
      hostdev::set_memory_quota(d, static_cast<std::size_t>(memoryMB) << 20);
  }
  std::unique_ptr<KestromSolver> make(int nodes, int gpus, const std::array<int32_t, 70>& table,
                                      int debug = 0) {
    return std::make_unique<KestromSolver>(nodes, gpus, table.data(), -1, 0, debug, 0, 0, 1, "1.0",
                                           folder_.string() + "/");
  }
  std::vector<char> text(const std::string& s) {
    std::vector<char> t(s.begin(), s.end());
    t.push_back('\0');
    return t;
  }
  void createGlobal(int nodes, int gpus, const std::array<int32_t, 70>& table, int debug = 0) {
    gpu_create_(nodes, text("1"), text(folder_.string() + "/"), gpus, -1, 0, table, debug, 0, 0, 1);
  }
};

// Every element of a type lies in exactly one slice, the slices are
// contiguous and in GPU order, and each slice's record starts at its own
// first element (also with more element GPUs than elements); 2160 is the
// element count of the Taylor bar example (40 per layer, 54 layers).
TEST_F(KestromSolverElementsTest, SlicesCoverEveryElementOnceOnOneToFourGpus) {
  std::vector<int> counts(12);
  std::iota(counts.begin(), counts.end(), 1);
  counts.push_back(2160);
  for (int gpus = 1; gpus <= 4; ++gpus) {
    for (int n : counts) {
      SCOPED_TRACE(testing::Message() << gpus << " GPUs, " << n << " elements");
      devices(gpus);
      HostType tetq(ElementType::tetq, n, 10, 4);
      HostType hexl(ElementType::hexl, n + 1, 8, 8);
      auto solver = make(8, gpus, tableWithElementGpus(gpus));
      solver->createElementProcessing(3, tetq.record());
      solver->createElementProcessing(2, hexl.record());
      solver->setAndAllocateMemory();
      ASSERT_EQ(solver->elementGpuCount(), static_cast<uint64_t>(gpus));
      for (HostType* t : {&tetq, &hexl}) {
        const auto slices = solver->getElementProcessingVector(static_cast<int>(t->type));
        ASSERT_EQ(slices.size(), static_cast<size_t>(gpus));
        int next = 0;
        for (const ElementProcessing* s : slices) {
          const ElemProcessInitParam& r = s->getInitParam();
          EXPECT_EQ(r.firstElement, std::min(next, t->n));
          EXPECT_GE(r.numElements, 0);
          EXPECT_EQ(r.connectivity - t->connectivity.data(),
                    static_cast<std::ptrdiff_t>(r.firstElement) * t->nodes);
          EXPECT_EQ(r.stress - t->reals.data(),
                    static_cast<std::ptrdiff_t>(6) * r.firstElement * t->points);
          EXPECT_EQ(r.historyLength, 3 * r.numElements);
          if (r.numElements > 0) EXPECT_EQ(r.history - t->reals.data(), 3 * r.firstElement);
          next = r.firstElement + r.numElements;
        }
        EXPECT_EQ(next, t->n);
      }
      EXPECT_TRUE(solver->getElementProcessingVector(1).empty());
      EXPECT_TRUE(solver->getElementProcessingVector(0).empty());
      EXPECT_TRUE(solver->getElementProcessingVector(10).empty());
      EXPECT_FALSE(getPendingTermination());
    }
  }
}

// Each element GPU's worker launches on its own share of the cores (the
// remainder to the first ones, at least one each); other workers keep all.
TEST_F(KestromSolverElementsTest, ElementWorkersShareTheCores) {
  const int cores = omp_get_max_threads();
  for (int gpus : {2, 3}) {
    devices(1);
    HostType tetl(ElementType::tetl, 6, 4, 1);
    auto solver = make(4, gpus, tableWithElementGpus(0), debug_flags::kMultiGpuSimulation);
    solver->createElementProcessing(1, tetl.record());
    solver->setAndAllocateMemory();
    int total = 0;
    for (int g = 0; g < gpus; ++g) {
      int seen = 0;
      solver->gpuWorker(static_cast<size_t>(g))->call([&seen] {
        seen = omp_get_max_threads();
        return cudaSuccess;
      });
      EXPECT_EQ(seen, std::max(1, cores / gpus + (g < cores % gpus ? 1 : 0))) << g;
      total += seen;
    }
    EXPECT_EQ(total, std::max(cores, gpus));
  }
}

// The element row carries the family's predicted size before the split: the
// family object groups its elements itself, so a deformable family counts
// its arrays (10 tetl: 2 MB) and an all-rigid one, which allocates nothing,
// predicts 0 MB.
TEST_F(KestromSolverElementsTest, ElementRowCountsThePredictedFamily) {
  for (const bool rigid : {false, true}) {
    devices(1);
    HostType tetl(ElementType::tetl, 10, 4, 1);
    tetl.rigid = rigid;
    auto solver = make(4, 1, tableWithElementGpus(1));
    solver->createElementProcessing(1, tetl.record());
    solver->setAndAllocateMemory();
    const std::string row = rigid ? "  Element processing:         1 MB [device 0]\n"
                                  : "  Element processing:         2 MB [device 0]\n";
    EXPECT_NE(log().find(row), std::string::npos) << rigid << "\n" << log();
    const std::string total =
        rigid ? "  Total:                      5 MB\n" : "  Total:                      6 MB\n";
    EXPECT_NE(log().find(total), std::string::npos) << rigid << "\n" << log();
  }
}

// A prediction of 0 MB for a type that holds elements (all rigid) still
// counts as 1 MB and gets its split; the element row shows each GPU's share.
TEST_F(KestromSolverElementsTest, ElementRowAndSimulatedGpus) {
  devices(2);
  HostType tetl(ElementType::tetl, 10, 4, 1);
  tetl.rigid = true;
  auto solver = make(4, 2, tableWithElementGpus(2));
  solver->createElementProcessing(1, tetl.record());
  solver->setAndAllocateMemory();
  EXPECT_EQ(solver->weights(), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_NE(log().find("  Element processing:         1 MB [device 0 (50%), 1 (50%)]\n"),
            std::string::npos)
      << log();
  solver.reset();
  // Three GPUs simulated on one device.
  devices(1);
  auto simulated = make(4, 3, tableWithElementGpus(0), debug_flags::kMultiGpuSimulation);
  simulated->createElementProcessing(1, tetl.record());
  simulated->setAndAllocateMemory();
  const auto slices = simulated->getElementProcessingVector(1);
  ASSERT_EQ(slices.size(), 3u);
  EXPECT_EQ(slices[0]->getInitParam().numElements + slices[1]->getInitParam().numElements +
                slices[2]->getInitParam().numElements,
            10);
  EXPECT_NE(log().find("  Element processing:         1 MB [device 0 (33%), 0 (33%), 0 (33%)]\n"),
            std::string::npos)
      << log();
}

// The host forces end as GPU 0 + GPU 1 + GPU 2 in that order: with 1e16, 1
// and -1e16 the sum is 0 (1e16 + 1 rounds back to 1e16), where another order
// would give 1. One element GPU only copies.
TEST_F(KestromSolverElementsTest, ForcesAreSummedInGpuOrder) {
  const double values[3] = {1e16, 1.0, -1e16};
  for (int gpus : {1, 3}) {
    SCOPED_TRACE(gpus);
    devices(1);
    auto solver = make(2, gpus, tableWithElementGpus(0), debug_flags::kMultiGpuSimulation);
    solver->setAndAllocateMemory();
    ASSERT_EQ(solver->forceArrays().size(), static_cast<size_t>(gpus));
    std::vector<double> host(6, 7.0);
    double energy = 5.0;
    solver->setInitForce();
    solver->getTotalForce(host.data(), energy);
    solver->getTotalForceSync(host.data());
    EXPECT_EQ(host, std::vector<double>(6, 0.0));  // cleared accumulators
    for (int g = 0; g < gpus; ++g) {
      const std::vector<double> f(6, values[g]);
      ASSERT_EQ(cudaMemcpy(solver->forceArrays()[static_cast<size_t>(g)], f.data(),
                           6 * sizeof(double), cudaMemcpyHostToDevice),
                cudaSuccess);
    }
    solver->getTotalForce(host.data(), energy);
    solver->getTotalForceSync(host.data());
    const double expected = gpus == 1 ? 1e16 : (1e16 + 1.0) + -1e16;
    for (double v : host) EXPECT_EQ(v, expected);
    EXPECT_EQ(energy, 5.0);  // added to, never overwritten
    EXPECT_FALSE(getPendingTermination());
    solver.reset();
    EXPECT_TRUE(alloct::list_page_locked.empty());
  }
}

TEST(ElementPlace, SliceAndLocalIndexOfAnElement) {
  const std::vector<int> counts = {4, 0, 6, 2};
  const struct {
    int element, slice, local;
  } cases[] = {{1, 0, 0},  {4, 0, 3},  {5, 2, 0},   {10, 2, 5},
               {11, 3, 0}, {12, 3, 1}, {13, -1, 0}, {0, -1, 0}};
  for (const auto& c : cases) {
    const gpu_split::ElementPlace at = gpu_split::placeOfElement(counts, c.element);
    EXPECT_EQ(at.slice, c.slice) << c.element;
    if (c.slice >= 0) EXPECT_EQ(at.local, c.local) << c.element;
  }
}

// The passes and transfers of a type without elements on the GPU, or with
// elements outside the type, queue nothing and only check.
TEST_F(KestromSolverElementsTest, PassesAndTransfersOfATypeWithSlices) {
  devices(2);
  HostType tetl(ElementType::tetl, 5, 4, 1);
  auto solver = make(4, 2, tableWithElementGpus(2));
  solver->createElementProcessing(1, tetl.record());
  solver->createElementProcessing(0, tetl.record());
  solver->createElementProcessing(10, tetl.record());
  EXPECT_EQ(solver->moduleCount(), 3);
  EXPECT_EQ(solver->elementPrototype(0), nullptr);
  solver->setAndAllocateMemory();
  std::vector<double> host(64, 0.0);
  std::vector<float> hostF(64, 0.0f);
  for (int type : {1, 2, 0, 11}) {
    solver->runElementProcessing(type, DefgradRuntimeParam{});
    solver->runElementProcessing(type, StressParam{});
    solver->runElementProcessing(type, InternalForcesParam{});
    solver->getElementProcessingArray(type, kGpuArrayStress, host.data());
    solver->setElementProcessingArray(type, kGpuArrayStress, host.data());
    solver->getElementProcessingArray(type, kGpuArrayInternalEnergy, hostF.data());
    solver->setElementProcessingArray(type, kGpuArrayInternalEnergy, hostF.data());
    for (int element : {0, 1, 5, 6})
      solver->getElementProcessingElement(type, 6, element, host.data());
  }
  EXPECT_FALSE(getPendingTermination());
}

// The element create entry: the record keeps the addresses of the arrays in
// its field order, the counts by value and a first element of 0.
TEST_F(KestromSolverElementsTest, ElementCreateEntryPacksTheRecord) {
  devices(1);
  EXPECT_FALSE(gpu_element_module_exists());
  // The module sizes its curve tables from the directory at i + 13: 10 words
  // for each of the 8 curves, the last curve's third word the last point (4,
  // so its 8 point values lie inside the reals from d + 15).
  constexpr int kCurves = 8, kDirectory = 13;
  std::vector<int32_t> ints(kDirectory + 10 * kCurves);
  ints[kDirectory + 10 * (kCurves - 1) + 2] = 4;
  std::vector<double> reals(64);
  std::vector<float> floats(8);
  int32_t* i = ints.data();
  double* d = reals.data();
  float* f = floats.data();
  // Without a driver nothing is created and nothing runs.
  gpu_element_processing_create_(3, i, d, d, d, d, d, d, d, d, d, d, d, f, f, i, d, d, i, i, i, i,
                                 d, i, i, d, d, 5, 6, 1, 10, 4, 7, 8, 9, 1, 1);
  gpu_element_processing_run_(3, i, d, d, d, d, d, d);
  gpu_set_init_force_();
  gpu_get_total_force_(d, reals[0]);
  gpu_internal_forces_sync_(d);
  gpu_get_memory_double_(3, 6, d);
  gpu_set_memory_float_(3, 13, f);
  EXPECT_FALSE(gpu_element_module_exists());
  createGlobal(4, 1, tableWithElementGpus(0));
  EXPECT_FALSE(gpu_element_module_exists());
  gpu_element_processing_create_(3, i + 1, d + 2, d + 3, d + 4, d + 5, d + 6, d + 7, d + 8, d + 9,
                                 d + 10, d + 11, d + 12, f + 1, f + 2, i + 13, d + 14, d + 15,
                                 i + 16, i + 17, i + 18, i + 19, d + 20, i + 21, i + 22, d + 23,
                                 d + 24, 5, 6, 1, 10, 4, 7, kCurves, 9, 1, 0);
  ASSERT_TRUE(gpu_element_module_exists());
  const ElemProcessInitParam r = kestrom_solver->elementPrototype(3)->getInitParam();
  EXPECT_EQ(r.connectivity, reinterpret_cast<uint32_t*>(i + 1));
  // The inverse stretches (argument 5, d + 4) are not kept by the module.
  const double* order[] = {r.dxiDyRef,   r.defGradInit,      nullptr,   r.volumeInit,
                           r.stretch,    r.stress,           r.strain,  r.sizeFactors,
                           r.elementSize, r.elementStiffness, r.history};
  for (size_t k = 0; k < std::size(order); ++k)
    if (order[k] != nullptr || k != 2) EXPECT_EQ(order[k], d + 2 + k) << k;
  EXPECT_EQ(r.shapeDerivatives, d + 23);
  EXPECT_EQ(r.weights, d + 24);
  EXPECT_EQ(r.dampingData, f + 1);
  EXPECT_EQ(r.dampingStress, f + 2);
  EXPECT_EQ(r.curveDirectory, reinterpret_cast<uint32_t*>(i + 13));
  EXPECT_EQ(r.curveReals, d + 14);
  EXPECT_EQ(r.curveValues, d + 15);
  EXPECT_EQ(r.elementPart, reinterpret_cast<uint32_t*>(i + 16));
  EXPECT_EQ(r.stateVariableCounts, i + 17);
  EXPECT_EQ(r.partMaterial, reinterpret_cast<uint32_t*>(i + 18));
  EXPECT_EQ(r.materialType, reinterpret_cast<uint32_t*>(i + 19));
  EXPECT_EQ(r.partReals, d + 20);
  EXPECT_EQ(r.partEos, reinterpret_cast<uint32_t*>(i + 21));
  EXPECT_EQ(r.historyStart, reinterpret_cast<uint32_t*>(i + 22));
  EXPECT_EQ(r.numElements, 5);
  EXPECT_EQ(r.historyLength, 6);
  EXPECT_EQ(r.stressOnGpu, 1);
  EXPECT_EQ(r.nodesPerElement, 10);
  EXPECT_EQ(r.pointsPerElement, 4);
  EXPECT_EQ(r.numNodes, 7);
  EXPECT_EQ(r.numCurves, kCurves);
  EXPECT_EQ(r.numMaterials, 9);
  EXPECT_EQ(r.firstElement, 0);
  EXPECT_EQ(r.stiffnessDamping, 1);
  EXPECT_EQ(r.returnDefGrad, 0);
  // A class without equation-of-state data hands none.
  EXPECT_EQ(r.eosData, nullptr);
  EXPECT_EQ(r.eosHalf, 0u);
  gpu_destroy_();
  EXPECT_FALSE(gpu_element_module_exists());
}

// The polygon, contact and particle create entries on a live driver: the
// modules are placed (the contact module with the polygon copy on a worker
// of its own), listed in the usage section and timed at the teardown.
TEST_F(KestromSolverElementsTest, ModuleCreateEntriesPlaceTheirModules) {
  devices(1);
  // Two three-node faces in the model database: the polygon and contact
  // modules read their node lists.
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 12, pool);
  const int32_t face1[12] = {1, 2, 3, 0, 1, 0, 2, 3, 4, 0, 1, 0};
  db_expand(slot::ip_face_1, 13);
  std::copy(face1, face1 + 12, db_view(slot::ip_face_1).data());
  db_expand(slot::ip_face_4, 4);
  std::fill_n(db_view(slot::ip_face_4).data(), 3, 1);
  // Large enough for every per-polygon and per-point array of the records
  // (8 points: 3 parametric values each).
  std::vector<int32_t> ints(64, 1);
  std::vector<float> floats(64);
  std::vector<double> reals(64);
  int32_t* i = ints.data();
  float* f = floats.data();
  double* d = reals.data();
  const int32_t algorithm = 900, nodes = 4, faces = 2, polygons = 3, setup = 5, slots = 30;
  const int32_t ptrPene[] = {1, 4, 4, 9};
  const double real = 2.5;
  // Without a driver nothing is created.
  gpu_polygon_create_(&algorithm, &nodes, &faces, &polygons, &setup, &slots, i, i, i, i, i, i, i,
                      ptrPene, f);
  createGlobal(4, 1, tableWithElementGpus(0));
  gpu_polygon_create_(&algorithm, &nodes, &faces, &polygons, &setup, &slots, i, i, i, i, i, i, i,
                      ptrPene, f);
  gpu_contact_create_(&algorithm, &nodes, &faces, &polygons, &setup, &slots, i, i, i, i, i,
                      const_cast<int32_t*>(ptrPene), f, d);
  gpu_particles_create_(&setup, &setup, &setup, &setup, &setup, &setup, &setup, &setup, &real, f, f,
                        i, &setup, i, i, d, i, f, f, f, f, f, f, f, f, f, f, f, f, i, d);
  EXPECT_EQ(kestrom_solver->moduleCount(), 3);
  gpu_allocate_set_memory_();
  const std::string usage = log();
  // The contact module's arrays and sort pool in one 2 MB unit, its points'
  // in another; the particle module's few arrays in one unit.
  EXPECT_NE(usage.find("  Polygon:                    2 MB [device 0]\n"
                       "  Contact:                    4 MB [device 0]\n"
                       "  Particles:                  2 MB [device 0]\n"),
            std::string::npos)
      << usage;
  gpu_destroy_();
  const std::string timing = log();
  for (const char* row : {"\n  Contact  ", "\n  Polygon  ", "\n  Particles  "})
    EXPECT_NE(timing.find(row), std::string::npos) << row;
  EXPECT_EQ(hostdev::live_allocations(), 0u);
  db_reset_();
}

// The CFD reads are receive time of the get/set row, the writes send time.
TEST_F(KestromSolverElementsTest, CfdWritesAreTimedAsSendAndReadsAsReceive) {
  devices(1);
  auto solver = make(4, 1, tableWithElementGpus(0));
  solver->createCFD({});
  solver->setAndAllocateMemory();
  // Calls until the laps add up to a time above 0 (a lap of an empty call
  // can be below the clock's resolution), for at most five seconds.
  const auto until_timed = [&](TimerType type, auto call) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (solver->getSetTimer().getTime(type) == 0.0f && std::chrono::steady_clock::now() < end)
      for (int k = 0; k < 1000; ++k) call();
  };
  until_timed(TimerType::send, [&] {
    solver->setCFDData({});
    solver->setCFDDatabaseData({});
  });
  EXPECT_GT(solver->getSetTimer().getTime(TimerType::send), 0.0f);
  EXPECT_EQ(solver->getSetTimer().getTime(TimerType::receive), 0.0f);
  const float send = solver->getSetTimer().getTime(TimerType::send);
  until_timed(TimerType::receive, [&] {
    solver->getCFDData({});
    solver->getCFDDatabaseData({});
  });
  EXPECT_EQ(solver->getSetTimer().getTime(TimerType::send), send);
  EXPECT_GT(solver->getSetTimer().getTime(TimerType::receive), 0.0f);
}

// A stop reached during the teardown (a CUDA call of the teardown fails)
// runs the error routines' teardown again: it finds no driver, so the run
// ends with code 1 instead of tearing the driver down twice.
TEST_F(KestromSolverElementsTest, StopDuringTeardownFindsNoDriver) {
  EXPECT_EXIT(
      {
        redirect_screen(path("screen"));
        devices(1);
        createGlobal(1000, 1, tableWithElementGpus(0));
        gpu_allocate_set_memory_();
        register_stop_hook(gpu_destroy_);
        hostdev::fail_next_calls(cudaErrorUnknown, 1, 0);
        gpu_destroy_();
        std::_Exit(3);  // the failure was not seen
      },
      testing::ExitedWithCode(1), "");
  EXPECT_NE(gpu_test::read_text(path("screen")).find(" CUDA error in file "), std::string::npos);
}

// A request for more GPUs than the machine has ends the run with the
// planner's message.
TEST_F(KestromSolverElementsTest, MoreGpusThanDevicesEndsTheRun) {
  EXPECT_EXIT(
      {
        redirect_screen(path("screen"));
        devices(2);
        auto solver = make(0, 4, tableWithElementGpus(0));
        solver->setAndAllocateMemory();
      },
      testing::ExitedWithCode(1), "");
  const std::string screen = gpu_test::read_text(path("screen"));
  EXPECT_EQ(screen.substr(0, screen.find("simulation.\n") + 12),
            " Error: The system contains less number of CUDA 3.5 (or higher) capable devices\n"
            "        than specified for the simulation.\n");
}

}  // namespace
