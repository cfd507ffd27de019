// Device discovery: one DevicePlan per usable CUDA device, the peer-to-peer
// reach between them, and the filters the planner applies to device lists.
//
// A device is usable ("valid") when its compute capability is at least 5.0
// and it is not the emulation device that reports 9999.9999.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gpu/device_plan.h"

class DeviceHandler {
 public:
  // Whether device `device` can reach device `peer` peer-to-peer.
  using CanAccessPeer = std::function<bool(int device, int peer)>;

  DeviceHandler() = default;

  // Number of valid devices; a runtime without any device counts 0.
  int getNumValidDevices();
  // Clears the list and fills one record per valid device, in device order,
  // with the management library's data when it loads, peers, scores and the
  // even-out of two twin devices. Ends the process (exit code 1) when the
  // driver is too old or no device exists.
  void getAllDevices(std::vector<DevicePlan>& list);
  // Ids of the records of the list, other than a's device, that a's device
  // can reach peer-to-peer, in list order (each query checked).
  std::vector<int> getPeerDevices(const DevicePlan& a, const std::vector<DevicePlan>& list);
  // Appends to `out`, in order, the records of `all` (only those at the given
  // positions when `positions` is not null). With a sort type of 2 or less
  // and a safe device present, devices with a kernel run-time limit are left
  // out.
  static void getConditionalDeviceList(const std::vector<DevicePlan>& all,
                                       std::vector<DevicePlan>& out,
                                       const std::vector<int>* positions, int sortType,
                                       bool safeDeviceExists);
  // Makes the device current, reads its free and used memory in bytes
  // (checked), then resets it.
  void getDeviceInfo(int device, uint64_t& freeBytes, uint64_t& usedBytes);
  // Cores per multiprocessor of a compute capability (128 for capabilities
  // the table does not know).
  static int ConvertSMVer2Cores(int major, int minor);

  // The steps of discovery that work on lists alone.
  static bool isValidCapability(int major, int minor);
  // Fills every record's peers (in list order, at most four: further peers
  // are not recorded) and its score: the score of the last peer recorded,
  // 100 x (processes of both) + 10 x the smaller id + the larger id.
  static void setPeersAndScores(std::vector<DevicePlan>& list, const CanAccessPeer& canAccess);
  // Two records with equal used memory whose free memory differs by at most
  // 9 MB both take the smaller free memory, so that twin devices plan alike.
  static void evenOutTwinDevices(std::vector<DevicePlan>& list);

  void setOccupiedList(const int* ids, int count) { occupied_.assign(ids, ids + count); }
  const std::vector<int>& getOccupiedList() const { return occupied_; }
  void setUsedList(const int* ids, int count) { used_.assign(ids, ids + count); }
  const std::vector<int>& getUsedList() const { return used_; }

 private:
  // Whether the runtime says device can reach peer (checked).
  static bool runtimeCanAccessPeer(int device, int peer);
  // The record of one valid device; false when the device is not valid.
  bool describeDevice(int device, DevicePlan& plan);

  std::vector<int> occupied_;
  std::vector<int> used_;
};
