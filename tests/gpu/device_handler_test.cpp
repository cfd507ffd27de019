// Device discovery: validity, cores per multiprocessor, peers and scores, the
// even-out of twin devices, the device-list filter, and discovery on the host
// device.
#include "gpu/device_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "device/runtime.h"
#include "gpu/gpu_error.h"

namespace {

// Fields not set here keep DevicePlan's own defaults. With the default arguments a record is an
// idle device without a watchdog, so a test names just the values it depends on.
DevicePlan record(int device, uint64_t freeMB = 8000, uint64_t usedMB = 0, int unsafe = 0,
                  int processes = 0) {
  DevicePlan plan;
  plan.device = device;
  plan.freeMB = freeMB;
  plan.usedMB = usedMB;
  plan.unsafe = unsafe;
  plan.processes = processes;
  return plan;
}

// Reduces a list to its device ids in list order, so one comparison checks both which records were
// chosen and their sequence.
std::vector<int> devicesOf(const std::vector<DevicePlan>& list) {
  std::vector<int> ids;
  for (const DevicePlan& plan : list) ids.push_back(plan.device);
  return ids;
}

// The four slots are copied into a std::array so that EXPECT_EQ compares them by value; -1 marks
// an empty slot.
std::array<int, 4> peersOf(const DevicePlan& plan) {
  return {plan.peers[0], plan.peers[1], plan.peers[2], plan.peers[3]};
}

// Stands in for the runtime's peer query. It is called with device ids, not list positions.
const auto kEveryPair = [](int, int) { return true; };

TEST(DeviceHandler, CoresPerMultiprocessor) {
  struct Case {
    int major, minor, cores;
  };
  // The minor number matters: 6.0 and 8.0 give 64, 6.1 and 8.6 give 128. The fallback is no
  // nearest match either: 2.1 expects 128, not the 192 of 3.0.
  const Case cases[] = {
      {3, 0, 192},
      {3, 5, 192},
      {3, 7, 192},
      {5, 0, 128},
      {5, 3, 128},
      {6, 0, 64},
      {6, 1, 128},
      {7, 0, 64},
      {7, 5, 64},
      {8, 0, 64},
      {8, 6, 128},
      {8, 7, 128},
      {9, 0, 128},
      // Not in the table: the value of its last row.
      {8, 9, 128},
      {2, 1, 128},
      {10, 0, 128},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceHandler::ConvertSMVer2Cores(c.major, c.minor), c.cores)
        << c.major << "." << c.minor;
  }
}

TEST(DeviceHandler, ValidCapability) {
  struct Case {
    int major, minor;
    bool valid;
  };
  // The lower bound lies between 4.9 and 5.0. The last case shows that a lower bound alone is not
  // enough: 9999.9999 is above it and still invalid.
  const Case cases[] = {{3, 5, false}, {3, 7, false}, {4, 9, false}, {5, 0, true},
                        {6, 1, true},  {8, 0, true},  {9, 0, true},  {9999, 9999, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceHandler::isValidCapability(c.major, c.minor), c.valid)
        << c.major << "." << c.minor;
  }
}

TEST(DeviceHandler, PeersAndScoresOfEveryPair) {
  // Score of the last peer: 100 x (processes of both) + 10 x smaller id + larger id.
  std::vector<DevicePlan> list = {record(0, 8000, 0, 0, 1), record(1, 8000, 0, 0, 0),
                                  record(2, 8000, 0, 0, 2)};
  DeviceHandler::setPeersAndScores(list, kEveryPair);
  EXPECT_EQ(peersOf(list[0]), (std::array<int, 4>{1, 2, -1, -1}));
  EXPECT_EQ(peersOf(list[1]), (std::array<int, 4>{0, 2, -1, -1}));
  EXPECT_EQ(peersOf(list[2]), (std::array<int, 4>{0, 1, -1, -1}));
  // Device 0's last peer is 2: processes 1 + 2 give 300, the ids 10 x 0 + 2, in total 302.
  EXPECT_EQ(list[0].p2pScore, 100 * 3 + 0 + 2);
  EXPECT_EQ(list[1].p2pScore, 100 * 2 + 10 + 2);
  // Device 2's last peer is 1 and device 1's last peer is 2, so both scores describe the same pair
  // and agree: 200 + 10 + 2 = 212.
  EXPECT_EQ(list[2].p2pScore, 100 * 2 + 10 + 2);
}

TEST(DeviceHandler, PeersFollowTheQueryAndIdsNotPositions) {
  // Devices 2 and 7: only 7 reaches 2.
  std::vector<DevicePlan> list = {record(2), record(7)};
  // The query has a direction: its first argument is the device whose slots are being filled, its
  // second the candidate peer.
  DeviceHandler::setPeersAndScores(list,
                                   [](int device, int peer) { return device == 7 && peer == 2; });
  EXPECT_EQ(peersOf(list[0]), (std::array<int, 4>{-1, -1, -1, -1}));
  // Without a peer there is no pair to score, and the score is -1.
  EXPECT_EQ(list[0].p2pScore, -1);
  EXPECT_EQ(peersOf(list[1]), (std::array<int, 4>{2, -1, -1, -1}));
  // Both are idle, so the ids alone count: 10 x 2 + 7 = 27. List positions 0 and 1 would have
  // given 1.
  EXPECT_EQ(list[1].p2pScore, 27);
}

TEST(DeviceHandler, MoreThanFourPeersKeepTheFirstFour) {
  // Six devices that all reach each other: four slots each, and the score is
  // that of the fourth peer recorded.
  std::vector<DevicePlan> list;
  for (int device = 0; device < 6; ++device) list.push_back(record(device));
  DeviceHandler::setPeersAndScores(list, kEveryPair);
  EXPECT_EQ(peersOf(list[0]), (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(peersOf(list[3]), (std::array<int, 4>{0, 1, 2, 4}));
  EXPECT_EQ(peersOf(list[5]), (std::array<int, 4>{0, 1, 2, 3}));
  // The fourth peer of devices 0 and 3 is device 4, giving 4 and 34; that of device 5 is device 3,
  // giving 10 x 3 + 5 = 35.
  EXPECT_EQ(list[0].p2pScore, 4);
  EXPECT_EQ(list[3].p2pScore, 34);
  EXPECT_EQ(list[5].p2pScore, 35);
}

TEST(DeviceHandler, TwinDevicesShareTheSmallerFreeMemory) {
  struct Case {
    uint64_t free0, used0, free1, used1, expect0, expect1;
  };
  const Case cases[] = {
      {8000, 100, 8005, 100, 8000, 8000},  // within 9 MB: both the smaller
      {8005, 100, 8000, 100, 8000, 8000}, {8000, 100, 8009, 100, 8000, 8000},
      {8000, 100, 8010, 100, 8000, 8010},  // 10 MB apart: as read
      {8000, 100, 8005, 200, 8000, 8005},  // used memory differs
  };
  for (const Case& c : cases) {
    std::vector<DevicePlan> list = {record(0, c.free0, c.used0), record(1, c.free1, c.used1)};
    DeviceHandler::evenOutTwinDevices(list);
    EXPECT_EQ(list[0].freeMB, c.expect0) << c.free0 << " " << c.free1;
    EXPECT_EQ(list[1].freeMB, c.expect1) << c.free0 << " " << c.free1;
  }
  // Only a pair is evened out.
  std::vector<DevicePlan> three = {record(0, 8000), record(1, 8005), record(2, 8003)};
  // Records 0 and 1 are 5 MB apart with equal used memory, which would pull 8005 down to 8000 in a
  // list of two; a third record switches the evening out off.
  DeviceHandler::evenOutTwinDevices(three);
  EXPECT_EQ(three[1].freeMB, 8005u);
}

TEST(DeviceHandler, ConditionalListLeavesOutWatchdogDevicesOnlyForTypesUpToTwo) {
  const std::vector<DevicePlan> all = {record(0, 9000, 0, 1), record(1), record(2, 7000, 0, 1)};
  struct Case {
    int sortType;
    bool safeExists;
    std::vector<int> expect;
  };
  // The flag decides, not the records: in the last case device 1 is still without a watchdog, yet
  // with safeExists false type 0 keeps all three.
  const Case cases[] = {
      {0, true, {1}},       {1, true, {1}},       {2, true, {1}},        {3, true, {0, 1, 2}},
      {4, true, {0, 1, 2}}, {6, true, {0, 1, 2}}, {0, false, {0, 1, 2}},  // no safe device: every
                                                                          // device competes
  };
  for (const Case& c : cases) {
    std::vector<DevicePlan> out;
    DeviceHandler::getConditionalDeviceList(all, out, nullptr, c.sortType, c.safeExists);
    EXPECT_EQ(devicesOf(out), c.expect) << "type " << c.sortType;
  }
  // Positions choose the records, in the order given; the list is appended to.
  std::vector<DevicePlan> out = {record(9)};
  // Position 5 lies past the three records and is skipped without an entry. Device 9, already in
  // the list, stays in front.
  const std::vector<int> positions = {2, 1, 5};
  DeviceHandler::getConditionalDeviceList(all, out, &positions, 3, true);
  EXPECT_EQ(devicesOf(out), (std::vector<int>{9, 2, 1}));
}

// The emulated runtime and the termination flag outlive a single test, so both are put back
// afterwards; otherwise a test that asked for zero or six devices would change what the next one
// discovers.
class HostDiscovery : public ::testing::Test {
 protected:
  void SetUp() override { hostdev::reset_all(1); }
  void TearDown() override {
    hostdev::reset_all(1);
    setPendingTermination(false);
  }
};

TEST_F(HostDiscovery, OneRecordPerDeviceWithPeersBetweenEveryPair) {
  // One device has no peer, two have one each, and six have more peers than the four slots hold.
  for (const int count : {1, 2, 6}) {
    hostdev::reset_all(count);
    // The stale record 42 must be gone afterwards: getAllDevices replaces the list, whereas
    // getConditionalDeviceList appends to its output.
    std::vector<DevicePlan> list = {record(42)};
    DeviceHandler handler;
    EXPECT_EQ(handler.getNumValidDevices(), count);
    handler.getAllDevices(list);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(count));
    for (int device = 0; device < count; ++device) {
      const DevicePlan& plan = list[device];
      EXPECT_EQ(plan.device, device);
      EXPECT_EQ(std::string(plan.name),
                "Host device " + std::to_string(device) + " (CPU emulation)");
      EXPECT_EQ(plan.major, 8);
      EXPECT_EQ(plan.minor, 0);
      EXPECT_EQ(plan.unsafe, 0);
      EXPECT_EQ(plan.processes, 0);
      EXPECT_EQ(plan.linkWidth, 0);
      EXPECT_EQ(plan.usedMB, 0u);
      cudaDeviceProp properties{};
      ASSERT_EQ(cudaGetDeviceProperties(&properties, device), cudaSuccess);
      EXPECT_EQ(plan.pciBus, properties.pciBusID);
      // Nothing is allocated after the reset, so free memory equals the total; the shift by 20
      // turns bytes into MB.
      EXPECT_EQ(plan.freeMB, properties.totalGlobalMem >> 20);
      EXPECT_EQ(plan.alignment, properties.textureAlignment);
      int clockKHz = 0;
      ASSERT_EQ(cudaDeviceGetAttribute(&clockKHz, cudaDevAttrClockRate, device), cudaSuccess);
      // 64 cores per multiprocessor at capability 8.0.
      EXPECT_EQ(plan.performance, static_cast<int32_t>(static_cast<uint64_t>(clockKHz) *
                                                       properties.multiProcessorCount * 64 / 1000));
      // Every other device, in device order, at most four.
      std::array<int, 4> peers = {-1, -1, -1, -1};
      int slot = 0;
      for (int peer = 0; peer < count && slot < 4; ++peer) {
        if (peer != device) peers[slot++] = peer;
      }
      EXPECT_EQ(peersOf(plan), peers) << count << " devices, device " << device;
      // A single device leaves slot at 0, so this case must be told apart before peers[slot - 1]
      // is read. No process runs, so the score is the id part alone.
      EXPECT_EQ(plan.p2pScore, count == 1 ? -1
                                          : 10 * std::min(device, peers[slot - 1]) +
                                                std::max(device, peers[slot - 1]));
      // The full reach is not cut at four: with six devices getPeerDevices returns five ids, one
      // more than the plan's slots can hold.
      std::vector<int> reach;
      for (int peer = 0; peer < count; ++peer) {
        if (peer != device) reach.push_back(peer);
      }
      EXPECT_EQ(handler.getPeerDevices(plan, list), reach);
    }
  }
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(HostDiscovery, FreeMemoryIsReadBeforeTheDeviceIsReset) {
  hostdev::reset_all(1);
  void* block = nullptr;
  // The 300 MB block makes free and total memory differ, so a reading taken after the reset would
  // show up as too much free memory. The test does not free it, since discovery's reset does.
  ASSERT_EQ(cudaMalloc(&block, std::size_t{300} << 20), cudaSuccess);
  std::size_t free = 0;
  std::size_t total = 0;
  // The expected values have to be read before getAllDevices runs, because the block is gone
  // afterwards.
  ASSERT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
  std::vector<DevicePlan> list;
  DeviceHandler().getAllDevices(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].freeMB, free >> 20);
  EXPECT_EQ(list[0].usedMB, (total - free) >> 20);
  EXPECT_EQ(hostdev::live_allocations(), 0u);  // discovery reset the device
}

TEST_F(HostDiscovery, NoDeviceCountsZeroValidDevices) {
  hostdev::reset_all(0);
  // Counting with no device simply returns zero and leaves no termination pending; it is
  // getAllDevices that ends the process in this state.
  EXPECT_EQ(DeviceHandler().getNumValidDevices(), 0);
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(HostDiscovery, NoDeviceEndsDiscovery) {
  // In this style the child process runs the test again from its start, so the reset to zero
  // devices below takes effect there too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  hostdev::reset_all(0);
  std::vector<DevicePlan> list;
  // The statement must exit by itself with code 1; the pattern is matched against what the child
  // wrote to stderr.
  EXPECT_EXIT(DeviceHandler().getAllDevices(list), testing::ExitedWithCode(1),
              "^ Error: No device supporting CUDA\n$");
}

TEST_F(HostDiscovery, OldDriverEndsDiscovery) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<DevicePlan> list;
  EXPECT_EXIT(
      {
        hostdev::fail_next_calls(cudaErrorInsufficientDriver);
        DeviceHandler().getAllDevices(list);
      },
      testing::ExitedWithCode(1),
      "^ Error: CUDA Driver and Runtime version may be mismatched\\.\n"
      "        Please, visit https://www\\.nvidia\\.com/drivers and download the latest "
      "driver\\.\n$");
}

TEST(DeviceHandlerLists, OccupiedAndUsedListsAreCopied) {
  DeviceHandler handler;
  EXPECT_TRUE(handler.getOccupiedList().empty());
  EXPECT_TRUE(handler.getUsedList().empty());
  const int ids[] = {3, 1};
  handler.setOccupiedList(ids, 2);
  // The same array with length 1 yields {3}: the length argument bounds the copy. The order is
  // kept as given, 3 before 1, and setting the used list leaves the occupied one as it was.
  handler.setUsedList(ids, 1);
  EXPECT_EQ(handler.getOccupiedList(), (std::vector<int>{3, 1}));
  EXPECT_EQ(handler.getUsedList(), (std::vector<int>{3}));
}

}  // namespace
