// The NVIDIA management library, loaded at run time. Without the library
// (or with an entry point missing) every query returns at once and leaves
// its outputs as the caller set them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/device_plan.h"

// The library's types, as far as the queries read them.
namespace nvml {

using Return = int;  // 0 = success
inline constexpr Return kSuccess = 0;
inline constexpr unsigned long long kValueNotAvailable = ~0ULL;
inline constexpr unsigned int kMaxProcesses = 32;

struct DeviceHandle;
using Device = DeviceHandle*;

struct PciInfo {
  char busIdLegacy[16];
  unsigned int domain;
  unsigned int bus;
  unsigned int device;
  unsigned int pciDeviceId;
  unsigned int pciSubSystemId;
  char busId[32];
};

struct Memory {
  unsigned long long total;
  unsigned long long free;
  unsigned long long used;
};

struct ProcessInfo {
  unsigned int pid;
  unsigned long long usedGpuMemory;  // bytes, kValueNotAvailable when unknown
};

}  // namespace nvml

class NvmlDynlink {
 public:
  static constexpr const char* kLibraryName = "libnvidia-ml.so";

  // Opens the library (lazy binding, global symbols) and resolves its entry
  // points; tests name a library of their own.
  explicit NvmlDynlink(const char* library = kLibraryName);
  ~NvmlDynlink();
  NvmlDynlink(const NvmlDynlink&) = delete;
  NvmlDynlink& operator=(const NvmlDynlink&) = delete;

  bool getStatus() const { return loaded_; }
  // Driver version text, and when that succeeded the library version text
  // (each at most 100 characters and the buffer's length).
  void nvmlGetSystemInfo(char* driverVersion, int driverLength, char* nvmlVersion, int nvmlLength);
  // Free memory in MB of the device on that PCI bus, and found = 1.
  void nvmlGetDeviceInfo(int pciBus, uint64_t& freeMB, int& found);
  // Memory in MB that this process uses on the device on that PCI bus.
  void nvmlGetProcInfo(int pciBus, uint64_t& mb);
  // Memory, processes and link width of the library's devices into the
  // records with their PCI bus.
  void nvmlComplementDeviceInfo(std::vector<DevicePlan>& list);
  // ECC mode of the device on that PCI bus; when ECC is on, its corrected and
  // uncorrected error counts of the counter type (0 volatile, 1 aggregate),
  // both set only when both queries succeed.
  void nvmlGetEccInfo(int pciBus, int& eccMode, int counterType, uint64_t& corrected,
                      uint64_t& uncorrected);

 private:
  struct EntryPoints;
  // Calls `work(device)` for the library's devices in index order between
  // the library's start and shutdown; the walk ends at the first device whose
  // handle or PCI data cannot be read, or when `work` returns true.
  template <class Work>
  void forEachDevice(Work&& work);
  template <class Work>
  void forDeviceOnBus(int pciBus, Work&& work);

  bool loaded_ = false;
  void* handle_ = nullptr;
  std::unique_ptr<EntryPoints> entry_;
};
