// One record per usable CUDA device: what device discovery found and what
// the planner and the memory layer read.
#pragma once

#include <cstdint>

struct DevicePlan {
  char name[256] = {};  // device name from the device properties
  int32_t device = -1;  // CUDA device id
  int32_t pciBus = 0;   // key of every management-library query
  uint64_t freeMB = 0;  // free device memory at discovery
  uint64_t usedMB = 0;  // total minus free memory at discovery
  int32_t unsafe = 0;   // 1 when a display watchdog limits kernel run time
  int32_t major = 0;    // compute capability
  int32_t minor = 0;
  int32_t performance = 0;  // clock (kHz) x multiprocessors x cores per multiprocessor / 1000
  int32_t processes = 0;    // compute processes on the device, 0 when unknown
  int32_t peers[4] = {-1, -1, -1, -1};  // devices reachable peer-to-peer, -1 = empty
  int32_t p2pScore = -1;                // peer score, -1 without peers
  int32_t linkWidth = 0;                // current PCIe link width, 0 when unknown
  int32_t spare = 0;
  uint64_t alignment = 0;  // every device allocation counts as at least this many bytes
};
