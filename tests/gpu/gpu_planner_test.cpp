// Device planning over device lists: sort orders, the automatic choice, named
// devices, the requested device, benchmark mode, the stored plan and the
// failure messages.
#include "gpu/gpu_planner.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/runtime.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/nvml_dynlink.h"

namespace {

// The keys of a device that planning looks at, in the order the braces of the tests fill them: {0,
// 9000, 1} is device 0 with 9000 MB free and `unsafe` set. The default of 8000 MB matters, since a
// device with 0 MB free is not planned outside benchmark mode.
struct Row {
  int device;
  uint64_t freeMB = 8000;
  int unsafe = 0;
  int performance = 0;
  int processes = 0;
  int p2pScore = -1;
  int linkWidth = 0;
};

// Turns the short rows into planner records, keeping their order; fields without a counterpart in
// `Row` stay at their defaults.
std::vector<DevicePlan> devices(const std::vector<Row>& rows) {
  std::vector<DevicePlan> list;
  for (const Row& s : rows) {
    DevicePlan plan;
    plan.device = s.device;
    // The name is derived from the number, so a test can tell that a whole record came back and
    // not just its device number.
    std::snprintf(plan.name, sizeof plan.name, "device %d", s.device);
    plan.freeMB = s.freeMB;
    plan.unsafe = s.unsafe;
    plan.performance = s.performance;
    plan.processes = s.processes;
    plan.p2pScore = s.p2pScore;
    plan.linkWidth = s.linkWidth;
    list.push_back(plan);
  }
  return list;
}

// Keeps the order of the list, so comparing the result checks the ranking as well as the
// selection.
std::vector<int> devicesOf(const std::vector<DevicePlan>& list) {
  std::vector<int> ids;
  for (const DevicePlan& plan : list) ids.push_back(plan.device);
  return ids;
}

// Gives the number of planned devices in the stored plan, not of all discovered ones: 2 after
// planning two out of three. It is 0 when nothing is stored. The two lists only serve as outputs
// for the call and are dropped.
int storedPlanSize() {
  std::vector<DevicePlan> planned;
  std::vector<DevicePlan> all;
  return getDevicePlannerData(planned, all);
}

// Each case plans in a process without a stored plan, from a fixed list of
// discovered devices; `discoveries` counts the discovery runs.
class Planning : public ::testing::Test {
 protected:
  // The stored plan outlives a planner and would answer the next `getDevices` call in place of a
  // new plan. Empty lists remove it.
  void SetUp() override { setDevicePlannerData({}, {}); }
  void TearDown() override { setDevicePlannerData({}, {}); }

  // Replaces discovery by a function that returns `found`. The list is captured by value, so the
  // caller may pass a temporary, but the fixture is captured by pointer and has to outlive the
  // planner.
  GPUPlanner planner(const std::vector<DevicePlan>& found, int benchmarkMode = 0,
                     int debugFlags = 0) {
    GPUPlanner p(benchmarkMode, debugFlags);
    p.setDiscovery([this, found](std::vector<DevicePlan>& all) {
      ++discoveries;
      all = found;
    });
    return p;
  }

  // Runs a request with the fixture's `valid` count and output lists. The lists are not cleared
  // here, so after several calls in one test they show what the last call left in them.
  int plan(GPUPlanner& p, int requested, int sortType, uint64_t count,
           const std::vector<int>& named = {}) {
    return p.getDevices(valid, requested, sortType, count, named, planned, all);
  }

  // Passed to the planner independently of the discovered list. It is usually larger than that
  // list, so a shortage of devices has to be detected from the list itself.
  uint64_t valid = 4;
  int discoveries = 0;
  std::vector<DevicePlan> planned;
  std::vector<DevicePlan> all;
};

// Where the main key ties, the wider link goes first, which puts device 3 (width 8) ahead of
// device 1 (width 4) for each known type. Full ties keep the list order, 2 before 4.
TEST(SortList, OrdersByTheKeyOfEachType) {
  // Keys chosen so that each type gives a different order; devices 1 and 3
  // tie on every key but link width, devices 2 and 4 tie on everything.
  const std::vector<DevicePlan> list = devices({
      {0, 6000, 0, 300, 2, 12, 8},
      {1, 7000, 0, 100, 1, 5, 4},
      {2, 5000, 0, 200, 3, 20, 16},
      {3, 7000, 0, 100, 1, 5, 8},
      {4, 5000, 0, 200, 3, 20, 16},
  });
  struct Case {
    int sortType;
    std::vector<int> expect;
  };
  const Case cases[] = {
      {0, {3, 1, 0, 2, 4}}, {3, {3, 1, 0, 2, 4}},   // more free memory first
      {1, {0, 2, 4, 3, 1}}, {4, {0, 2, 4, 3, 1}},   // higher performance first
      {2, {3, 1, 0, 2, 4}}, {5, {3, 1, 0, 2, 4}},   // fewer processes first
      {6, {2, 4, 0, 3, 1}},                         // higher peer score first
      {7, {0, 1, 2, 3, 4}}, {-1, {0, 1, 2, 3, 4}},  // unknown type: unchanged
  };
  for (const Case& c : cases) {
    // `sortList` reorders its argument in place; each type has to start from the same unsorted
    // list.
    std::vector<DevicePlan> sorted = list;
    GPUPlanner::sortList(sorted, c.sortType);
    EXPECT_EQ(devicesOf(sorted), c.expect) << "type " << c.sortType;
  }
}

// Device 0 has more free memory but is marked `unsafe`. Type 0 drops it and plans device 1; type 3
// ranks it by memory like any other and plans device 0.
TEST_F(Planning, WatchdogDeviceLeftOutWithTypeZeroAndCompetesWithTypeThree) {
  const auto found = devices({{0, 9000, 1}, {1, 8000, 0}});
  for (const auto& [sortType, expect] : {std::pair{0, 1}, std::pair{3, 0}}) {
    // Without this the second sort type would just get back the plan stored by the first.
    setDevicePlannerData({}, {});
    GPUPlanner p = planner(found);
    ASSERT_EQ(plan(p, -1, sortType, 1), GPUPlanner::kPlanned) << "type " << sortType;
    EXPECT_EQ(devicesOf(planned), std::vector<int>{expect}) << "type " << sortType;
    // Leaving a device out of the plan doesn't remove it from the list of all devices.
    EXPECT_EQ(devicesOf(all), (std::vector<int>{0, 1}));
  }
}

// With type 0 the unsafe devices are left out only if another one remains. Here there is none, so
// both compete and 9000 MB beats 8000 MB.
TEST_F(Planning, OnlyWatchdogDevicesStillPlan) {
  GPUPlanner p = planner(devices({{0, 9000, 1}, {1, 8000, 1}}));
  ASSERT_EQ(plan(p, -1, 0, 1), GPUPlanner::kPlanned);
  EXPECT_EQ(devicesOf(planned), std::vector<int>{0});
}

TEST_F(Planning, AutomaticChoiceTakesTheFirstOfTheSortedList) {
  GPUPlanner p = planner(devices({{0, 5000}, {1, 7000}, {2, 6000}}));
  ASSERT_EQ(plan(p, -1, 0, 2), GPUPlanner::kPlanned);
  EXPECT_EQ(devicesOf(planned), (std::vector<int>{1, 2}));
  // Only the plan is sorted; `all` stays in discovery order.
  EXPECT_EQ(devicesOf(all), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(storedPlanSize(), 2);
}

TEST_F(Planning, NamedDevicesKeepTheirOrderWhateverTheSortType) {
  // Devices 0 and 2 beat 1 and 3 on each sort key, so an automatic choice would take them for any
  // of the sort types tried below.
  const auto found = devices({{0, 9000, 0, 900, 0, 90},
                              {1, 1000, 0, 100, 5, 10},
                              {2, 8000, 0, 800, 0, 80},
                              {3, 2000, 0, 200, 4, 20}});
  for (int sortType = 0; sortType <= 6; ++sortType) {
    setDevicePlannerData({}, {});
    GPUPlanner p = planner(found);
    ASSERT_EQ(plan(p, -1, sortType, 2, {3, 1}), GPUPlanner::kPlanned) << "type " << sortType;
    EXPECT_EQ(devicesOf(planned), (std::vector<int>{3, 1})) << "type " << sortType;
  }
}

// An id that isn't found is skipped, and the requested count is then checked against what remains:
// {3, 9, 1} leaves two devices, enough for 2 but not for 3. If nothing remains, there is no
// fallback to the automatic choice.
TEST_F(Planning, NamedDevicesThatDoNotExist) {
  const auto found = devices({{0}, {1}, {2}, {3}});
  struct Case {
    std::vector<int> named;
    uint64_t count;
    int result;
    std::vector<int> expect;
  };
  const Case cases[] = {
      {{3, 9, 1}, 2, GPUPlanner::kPlanned, {3, 1}},        // skipped
      {{3, 9, 1}, 3, GPUPlanner::kTooFewDevices, {3, 1}},  // and then too few
      {{8, 9}, 2, GPUPlanner::kNoFreeDevice, {}},          // none exists
  };
  for (const Case& c : cases) {
    setDevicePlannerData({}, {});
    GPUPlanner p = planner(found);
    EXPECT_EQ(plan(p, -1, 0, c.count, c.named), c.result);
    // Checked for failures too. Before the last case `planned` still holds {3, 1}, so the empty
    // result shows that the planner clears the list.
    EXPECT_EQ(devicesOf(planned), c.expect);
  }
}

// Device 1 has the least free memory, so it can only be planned because it was asked for by
// number.
TEST_F(Planning, RequestedDevice) {
  const auto found = devices({{0, 9000}, {1, 1000}, {2, 5000}});
  GPUPlanner p = planner(found);
  ASSERT_EQ(plan(p, 1, 0, 1), GPUPlanner::kPlanned);
  EXPECT_EQ(devicesOf(planned), std::vector<int>{1});
  // Otherwise the request for device 7 would be answered with the stored plan of device 1.
  setDevicePlannerData({}, {});
  GPUPlanner q = planner(found);
  EXPECT_EQ(plan(q, 7, 0, 1), GPUPlanner::kRequestedMissing);
  EXPECT_EQ(storedPlanSize(), 0);
}

TEST_F(Planning, MoreDevicesRequestedThanExist) {
  const auto found = devices({{0}, {1}});
  GPUPlanner p = planner(found);
  // `valid` is 4 and would satisfy the request; the two discovered devices don't.
  EXPECT_EQ(plan(p, -1, 0, 4), GPUPlanner::kTooFewDevices);
  EXPECT_EQ(storedPlanSize(), 0);  // a failed plan is not stored
  // Multi-GPU simulated on one GPU: the planned devices are enough.
  GPUPlanner q = planner(found, 0, debug_flags::kMultiGpuSimulation);
  // The same request for four devices now succeeds with two, and unlike the failure above it
  // leaves a stored plan.
  ASSERT_EQ(plan(q, -1, 0, 4), GPUPlanner::kPlanned);
  EXPECT_EQ(devicesOf(planned), (std::vector<int>{0, 1}));
  EXPECT_EQ(storedPlanSize(), 2);
}

TEST_F(Planning, NoValidDeviceAndNoFreeMemory) {
  // One device of capability 3.5 counts no valid device: result 1, without
  // discovery.
  valid = 0;
  // Device 0 would be usable with its default 8000 MB, but a valid count of 0 ends the request
  // before the list is looked at.
  GPUPlanner p = planner(devices({{0}}));
  EXPECT_EQ(plan(p, -1, 0, 1), GPUPlanner::kNoValidDevice);
  EXPECT_EQ(discoveries, 0);
  valid = 2;
  GPUPlanner q = planner(devices({{0, 0}, {1, 0}}));
  EXPECT_EQ(plan(q, -1, 0, 1), GPUPlanner::kNoFreeDevice);
  // An empty list gives the same code as devices without free memory, as long as the valid count
  // isn't 0.
  GPUPlanner r = planner({});
  EXPECT_EQ(plan(r, -1, 0, 1), GPUPlanner::kNoFreeDevice);
  // Only the low 32 bits of the free memory count.
  GPUPlanner s = planner(devices({{0, uint64_t{1} << 32}}));
  // 2^32 has only zeros in its low 32 bits, so the device counts as having no free memory.
  EXPECT_EQ(plan(s, -1, 0, 1), GPUPlanner::kNoFreeDevice);
}

TEST_F(Planning, StoredPlanIsReturnedOnASecondRequest) {
  GPUPlanner first = planner(devices({{0, 5000}, {1, 7000}, {2, 6000}}));
  ASSERT_EQ(plan(first, -1, 0, 2), GPUPlanner::kPlanned);
  // A later request (the SPH solvers' form, without named ids) finds other
  // devices but receives the stored plan without discovery.
  discoveries = 0;
  GPUPlanner second = planner(devices({{5, 9000}}));
  // Filled beforehand to show that the stored plan replaces the contents of the list and isn't
  // appended to them.
  std::vector<DevicePlan> planned2 = devices({{8}});
  std::vector<DevicePlan> all2;
  // The valid count, sort type and number of devices all differ from the first request, yet the
  // stored plan comes back unchanged: two devices, although only one is asked for.
  EXPECT_EQ(second.getDevices(1, -1, 3, 1, planned2, all2), GPUPlanner::kPlanned);
  EXPECT_EQ(discoveries, 0);
  EXPECT_EQ(devicesOf(planned2), (std::vector<int>{1, 2}));
  EXPECT_EQ(devicesOf(all2), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(std::string(planned2[0].name), "device 1");
}

// Without a requested device the first discovered one is taken, whatever its rank: device 0 with
// 100 MB is planned although device 1 has 9000 MB. The count of 4 is not enforced either.
TEST_F(Planning, BenchmarkModePlansOneDeviceWithoutStoring) {
  const auto found = devices({{0, 100}, {1, 9000}, {2, 0}});
  struct Case {
    int requested;
    int result;
    std::vector<int> expect;
  };
  const Case cases[] = {
      {-1, GPUPlanner::kPlanned, {0}},
      {2, GPUPlanner::kPlanned, {2}},  // no check of free memory or count
      {5, GPUPlanner::kRequestedMissing, {}},
  };
  for (const Case& c : cases) {
    GPUPlanner p = planner(found, 1);
    EXPECT_EQ(plan(p, c.requested, 0, 4), c.result) << c.requested;
    EXPECT_EQ(devicesOf(planned), c.expect) << c.requested;
    // As nothing is stored, the cases need no reset between them.
    EXPECT_EQ(storedPlanSize(), 0);
  }
  GPUPlanner empty = planner({}, 1);
  // Normal mode reports an empty list as `kNoFreeDevice`; benchmark mode uses the code for a
  // missing requested device.
  EXPECT_EQ(plan(empty, -1, 0, 1), GPUPlanner::kRequestedMissing);
}

// This planner gets no `setDiscovery` call, so it uses its own discovery on the three host devices
// set up here. The named order {2, 0} holds on this path too.
TEST_F(Planning, PlansTheHostDevicesThroughDiscovery) {
  hostdev::reset_all(3);
  GPUPlanner p;
  ASSERT_EQ(p.getDevices(3, -1, 0, 2, {2, 0}, planned, all), GPUPlanner::kPlanned);
  EXPECT_EQ(devicesOf(planned), (std::vector<int>{2, 0}));
  EXPECT_EQ(devicesOf(all), (std::vector<int>{0, 1, 2}));
  // The host devices are shared by the tests of the process, so the count goes back to 1.
  hostdev::reset_all(1);
}

// The failure message of a code, as the process writes it (standard output
// is sent to standard error so that the death test sees it).
void failWith(int code) {
  // Text still buffered has to leave before the redirection, or it would reach standard error and
  // spoil the anchored match.
  std::fflush(stdout);
  // This changes the output of the whole process, which is acceptable only because the death test
  // calls the function in a child process.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  GPUPlanner::getErrorMsg(code);
}

TEST(PlanningMessages, EachFailureEndsTheRunWithItsText) {
  // In this style the child process runs the test binary again from its start instead of going on
  // from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The spaces overwrite a line already on the terminal, and the carriage return puts the message
  // at its start. Only codes 1 and 2 are expected to begin with it.
  const std::string erase = std::string(70, ' ') + "\r";
  // The patterns are regular expressions, so dots and parentheses are escaped. The anchors at both
  // ends make extra output a failure.
  EXPECT_EXIT(failWith(1), testing::ExitedWithCode(1),
              "^" + erase + " Error: No CUDA 3\\.5 \\(or higher\\) capable devices found\\.\n$");
  EXPECT_EXIT(failWith(2), testing::ExitedWithCode(1),
              "^" + erase +
                  " Error: All CUDA 3\\.5 \\(or higher\\) capable devices are either busy or "
                  "unavailable\\.\n$");
  EXPECT_EXIT(failWith(3), testing::ExitedWithCode(1),
              "^ Error: The system contains less number of CUDA 3\\.5 \\(or higher\\) capable "
              "devices\n        than specified for the simulation\\.\n$");
  EXPECT_EXIT(failWith(4), testing::ExitedWithCode(1),
              "^ Error: The requested GPU device is not available\\.\n$");
}

// The loop also shows that these codes return to the caller; an exit would end the test program.
TEST(PlanningMessages, SuccessAndUnknownCodesReturnSilently) {
  for (const int code : {0, 5, -1}) {
    testing::internal::CaptureStdout();
    GPUPlanner::getErrorMsg(code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << code;
  }
}

TEST(PlanningInfo, VersionsWithoutTheManagementLibrary) {
  // The buffers start with text so that a write of any kind, even of an empty string, would show.
  char driver[100] = "unchanged";
  char library[100] = "unchanged too";
  GPUPlanner::getInfo(driver, sizeof driver, library, sizeof library);
  EXPECT_STREQ(driver, "unchanged");
  EXPECT_STREQ(library, "unchanged too");
  hostdev::reset_all(1);
  // Two different numbers, so that swapped outputs would be noticed.
  hostdev::set_versions(11040, 11020);
  int driverVersion = -1;
  int runtimeVersion = -1;
  GPUPlanner::getInfoCUDA(driverVersion, runtimeVersion);
  EXPECT_EQ(driverVersion, 11040);
  EXPECT_EQ(runtimeVersion, 11020);
  hostdev::reset_all(1);
}

TEST(ManagementLibrary, QueriesLeaveTheirOutputsWithoutTheLibrary) {
  // No such library here; a library that loads but lacks the entry points
  // (the C library) is not used either.
  for (const char* name : {NvmlDynlink::kLibraryName, "libc.so.6"}) {
    // Both names must give status false, for different reasons: one doesn't load, the other loads
    // but has none of the entry points. The queries stay callable and do nothing.
    NvmlDynlink library(name);
    EXPECT_FALSE(library.getStatus()) << name;
    uint64_t freeMB = 77;
    int found = 0;
    library.nvmlGetDeviceInfo(1, freeMB, found);
    EXPECT_EQ(freeMB, 77u);
    EXPECT_EQ(found, 0);
    uint64_t mb = 5;
    library.nvmlGetProcInfo(1, mb);
    EXPECT_EQ(mb, 5u);
    int mode = 3;
    uint64_t corrected = 1;
    uint64_t uncorrected = 2;
    library.nvmlGetEccInfo(1, mode, 0, corrected, uncorrected);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(corrected, 1u);
    EXPECT_EQ(uncorrected, 2u);
    std::vector<DevicePlan> list = devices({{0, 1234, 0, 0, 0, -1, 0}});
    // The record gets the same bus number as the queries above, and its memory and process count
    // must still stay as they were.
    list[0].pciBus = 1;
    library.nvmlComplementDeviceInfo(list);
    EXPECT_EQ(list[0].freeMB, 1234u);
    EXPECT_EQ(list[0].processes, 0);
  }
}

#if defined(KESTROM_FAKE_NVML)
// The queries on a stand-in library with devices on PCI buses 3 and 5 (see
// fake_nvml/fake_nvml.cpp); every query ends the library session it began.
class ManagementLibraryQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own handle refers to the same loaded library as the one `NvmlDynlink` opens, so
    // both see one session counter. It also keeps the library loaded after the `NvmlDynlink`
    // object is gone.
    library_ = dlopen(KESTROM_FAKE_NVML, RTLD_LAZY);
    ASSERT_NE(library_, nullptr);
    sessions_ = reinterpret_cast<int (*)()>(dlsym(library_, "fake_nvml_sessions"));
    ASSERT_NE(sessions_, nullptr);
  }
  void TearDown() override {
    // Runs after the test body, when its `NvmlDynlink` object has been destroyed. The count must
    // be read before `dlclose`, as the function belongs to the library.
    EXPECT_EQ(sessions_(), 0);
    dlclose(library_);
  }
  void* library_ = nullptr;
  int (*sessions_)() = nullptr;
};

TEST_F(ManagementLibraryQueries, SystemDeviceAndProcessData) {
  NvmlDynlink library(KESTROM_FAKE_NVML);
  ASSERT_TRUE(library.getStatus());
  char driver[100] = "";
  char version[100] = "";
  library.nvmlGetSystemInfo(driver, sizeof driver, version, sizeof version);
  EXPECT_STREQ(driver, "535.104.05");
  EXPECT_STREQ(version, "12.535.104.05");
  // The outputs are preset to 11, so an expected 11 means the query left the value alone. Bus 5
  // has a device but gives no memory for this process; bus 9 has neither.
  struct Case {
    int bus;
    uint64_t freeMB;
    int found;
    uint64_t processMB;
  };
  // Unknown bus: outputs as set. The process's own entry is the second one.
  const Case cases[] = {{3, 12000, 1, 64}, {5, 7000, 1, 11}, {9, 11, 0, 11}};
  for (const Case& c : cases) {
    uint64_t freeMB = 11;
    int found = 0;
    library.nvmlGetDeviceInfo(c.bus, freeMB, found);
    EXPECT_EQ(freeMB, c.freeMB) << c.bus;
    EXPECT_EQ(found, c.found) << c.bus;
    uint64_t mb = 11;
    library.nvmlGetProcInfo(c.bus, mb);
    EXPECT_EQ(mb, c.processMB) << c.bus;
  }
}

// The buses are given in the order 5, 3, 9, so records matched by their position instead of their
// bus would receive the wrong data.
TEST_F(ManagementLibraryQueries, ComplementTheRecordsByPciBus) {
  std::vector<DevicePlan> list = devices({{0, 100}, {1, 200}, {2, 300}});
  list[0].pciBus = 5;
  list[1].pciBus = 3;
  list[2].pciBus = 9;
  for (DevicePlan& plan : list) plan.usedMB = 1;
  NvmlDynlink library(KESTROM_FAKE_NVML);
  library.nvmlComplementDeviceInfo(list);
  // Bus 5 reports no driver model: its memory stays as the runtime read it.
  EXPECT_EQ(list[0].freeMB, 100u);
  EXPECT_EQ(list[0].usedMB, 1u);
  EXPECT_EQ(list[0].processes, 0);
  // The link width is filled in even though the memory is kept. A direct query of bus 5 gives 7000
  // MB, which must not replace the 100 MB here.
  EXPECT_EQ(list[0].linkWidth, 8);
  EXPECT_EQ(list[1].freeMB, 12000u);
  EXPECT_EQ(list[1].usedMB, 4000u);
  EXPECT_EQ(list[1].processes, 2);
  EXPECT_EQ(list[1].linkWidth, 16);
  EXPECT_EQ(list[2].freeMB, 300u);
  EXPECT_EQ(list[2].usedMB, 1u);
  // No device sits on bus 9, so this record keeps all its values, including the default width of
  // 0.
  EXPECT_EQ(list[2].linkWidth, 0);
}

TEST_F(ManagementLibraryQueries, EccModeAndCounts) {
  NvmlDynlink library(KESTROM_FAKE_NVML);
  struct Case {
    int bus, counterType, mode;
    uint64_t corrected, uncorrected;
  };
  // The counter type selects the pair of counts: on bus 3, type 0 gives 7 and 0 and type 1 gives 9
  // and 1. With mode 0 on bus 5 the counts keep their preset 55 and 66. On the unknown bus 9 the
  // mode keeps its -1 as well.
  const Case cases[] = {{3, 0, 1, 7, 0}, {3, 1, 1, 9, 1}, {5, 0, 0, 55, 66}, {9, 0, -1, 55, 66}};
  for (const Case& c : cases) {
    int mode = -1;
    uint64_t corrected = 55;
    uint64_t uncorrected = 66;
    library.nvmlGetEccInfo(c.bus, mode, c.counterType, corrected, uncorrected);
    EXPECT_EQ(mode, c.mode) << c.bus << " " << c.counterType;
    EXPECT_EQ(corrected, c.corrected) << c.bus << " " << c.counterType;
    EXPECT_EQ(uncorrected, c.uncorrected) << c.bus << " " << c.counterType;
  }
}

// The entry points count as a set: if one can't be found, the status is false and the queries
// don't use the others either, so the driver text stays as it was set.
TEST(ManagementLibrary, ALibraryWithoutOneEntryPointIsNotUsed) {
  NvmlDynlink library(KESTROM_FAKE_NVML_PARTIAL);
  EXPECT_FALSE(library.getStatus());
  char driver[100] = "as set";
  char version[100] = "";
  library.nvmlGetSystemInfo(driver, sizeof driver, version, sizeof version);
  EXPECT_STREQ(driver, "as set");
}
#endif

}  // namespace
