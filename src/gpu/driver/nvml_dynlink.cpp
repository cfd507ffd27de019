// The NVIDIA management library loaded at run time by name.
#include "gpu/nvml_dynlink.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

using nvml::Device;
using nvml::kSuccess;
using nvml::Return;

// Binds the management library's functions into a table of pointers and answers device queries
// through it. The constructor fills the table once and keeps it only if it is complete; the
// queries do nothing unless loaded_ was set. Each query opens its own session with init and closes
// it with shutdown, so no device handle outlives a call. Per-device queries go through
// forEachDevice, some by way of forDeviceOnBus, which picks one PCI bus. Failures are not
// reported: numeric outputs that could not be read keep the caller's values, so callers must set
// them beforehand.
struct NvmlDynlink::EntryPoints {
  Return (*init)();
  Return (*shutdown)();
  Return (*deviceGetCount)(unsigned int*);
  Return (*deviceGetHandleByIndex)(unsigned int, Device*);
  Return (*deviceGetPciInfo)(Device, nvml::PciInfo*);
  Return (*deviceGetMemoryInfo)(Device, nvml::Memory*);
  Return (*deviceGetDriverModel)(Device, int*, int*);
  Return (*systemGetDriverVersion)(char*, unsigned int);
  Return (*systemGetNVMLVersion)(char*, unsigned int);
  Return (*deviceGetApplicationsClock)(Device, int, unsigned int*);
  Return (*deviceGetMaxClockInfo)(Device, int, unsigned int*);
  Return (*deviceGetAPIRestriction)(Device, int, int*);
  Return (*deviceGetComputeRunningProcesses)(Device, unsigned int*, nvml::ProcessInfo*);
  Return (*deviceGetCurrPcieLinkWidth)(Device, unsigned int*);
  Return (*deviceSetApplicationsClocks)(Device, unsigned int, unsigned int);
  Return (*deviceResetApplicationsClocks)(Device);
  Return (*deviceGetEccMode)(Device, int*, int*);
  Return (*deviceGetTotalEccErrors)(Device, int, int, unsigned long long*);
};

namespace {

constexpr int kVersionTextLimit = 100;
constexpr int kCorrectedErrors = 0;
constexpr int kUncorrectedErrors = 1;

// Looks the entry point up under its name; false when it is missing.
template <class Function>
bool resolve(void* library, const char* name, Function& function) {
  void* symbol = dlsym(library, name);
  // The cast is unchecked, so each name must be paired with the member whose signature matches the
  // library's function.
  function = reinterpret_cast<Function>(symbol);
  return symbol != nullptr;
}

}  // namespace

NvmlDynlink::NvmlDynlink(const char* library) {
  handle_ = dlopen(library, RTLD_LAZY | RTLD_GLOBAL);
  if (handle_ == nullptr) return;
  // make_unique zeroes the table, so the members after the first missing name, which the && chain
  // does not reach, stay null.
  entry_ = std::make_unique<EntryPoints>();
  EntryPoints& e = *entry_;
  // Every entry point must be present: a library without one of them is not
  // used at all.
  const bool complete =
      resolve(handle_, "nvmlInit", e.init) && resolve(handle_, "nvmlShutdown", e.shutdown) &&
      resolve(handle_, "nvmlDeviceGetCount", e.deviceGetCount) &&
      resolve(handle_, "nvmlDeviceGetHandleByIndex", e.deviceGetHandleByIndex) &&
      resolve(handle_, "nvmlDeviceGetPciInfo", e.deviceGetPciInfo) &&
      resolve(handle_, "nvmlDeviceGetMemoryInfo", e.deviceGetMemoryInfo) &&
      resolve(handle_, "nvmlDeviceGetDriverModel", e.deviceGetDriverModel) &&
      resolve(handle_, "nvmlSystemGetDriverVersion", e.systemGetDriverVersion) &&
      resolve(handle_, "nvmlSystemGetNVMLVersion", e.systemGetNVMLVersion) &&
      resolve(handle_, "nvmlDeviceGetApplicationsClock", e.deviceGetApplicationsClock) &&
      resolve(handle_, "nvmlDeviceGetMaxClockInfo", e.deviceGetMaxClockInfo) &&
      resolve(handle_, "nvmlDeviceGetAPIRestriction", e.deviceGetAPIRestriction) &&
      resolve(handle_, "nvmlDeviceGetComputeRunningProcesses",
              e.deviceGetComputeRunningProcesses) &&
      resolve(handle_, "nvmlDeviceGetCurrPcieLinkWidth", e.deviceGetCurrPcieLinkWidth) &&
      resolve(handle_, "nvmlDeviceSetApplicationsClocks", e.deviceSetApplicationsClocks) &&
      resolve(handle_, "nvmlDeviceResetApplicationsClocks", e.deviceResetApplicationsClocks) &&
      resolve(handle_, "nvmlDeviceGetEccMode", e.deviceGetEccMode) &&
      resolve(handle_, "nvmlDeviceGetTotalEccErrors", e.deviceGetTotalEccErrors);
  if (!complete) {
    dlclose(handle_);
    // Cleared so that the destructor does not close the same handle a second time.
    handle_ = nullptr;
    entry_.reset();
    return;
  }
  loaded_ = true;
}

// A handle still held here belongs to a complete library. No shutdown is due, because each
// successful init is paired with one inside its own query.
NvmlDynlink::~NvmlDynlink() {
  if (handle_ != nullptr) dlclose(handle_);
}

// Calls work(device, pci) in index order between one init and one shutdown; work returns true to
// end the walk early.
template <class Work>
void NvmlDynlink::forEachDevice(Work&& work) {
  if (!loaded_ || entry_->init() != kSuccess) return;
  unsigned int count = 0;
  if (entry_->deviceGetCount(&count) == kSuccess) {
    for (unsigned int index = 0; index < count; ++index) {
      Device device = nullptr;
      nvml::PciInfo pci{};
      // A failed query leaves by break rather than return, so that the shutdown below still runs.
      // If index 2 of 4 fails, devices 0 and 1 have been handled and 3 is not visited.
      if (entry_->deviceGetHandleByIndex(index, &device) != kSuccess) break;
      if (entry_->deviceGetPciInfo(device, &pci) != kSuccess) break;
      if (work(device, pci)) break;
    }
  }
  entry_->shutdown();
}

// Stops at the first device whose bus number equals pciBus. With no match work does not run, and
// the callers' outputs stay as they were.
template <class Work>
void NvmlDynlink::forDeviceOnBus(int pciBus, Work&& work) {
  forEachDevice([&](Device device, const nvml::PciInfo& pci) {
    if (pci.bus != static_cast<unsigned int>(pciBus)) return false;
    work(device);
    return true;
  });
}

void NvmlDynlink::nvmlGetSystemInfo(char* driverVersion, int driverLength, char* nvmlVersion,
                                    int nvmlLength) {
  if (!loaded_ || entry_->init() != kSuccess) return;
  // Clamps while the length is still signed: 256 becomes 100, 64 stays 64, and -1 becomes 0
  // instead of turning into a huge unsigned length.
  const auto limit = [](int length) {
    return static_cast<unsigned int>(std::clamp(length, 0, kVersionTextLimit));
  };
  if (entry_->systemGetDriverVersion(driverVersion, limit(driverLength)) == kSuccess) {
    entry_->systemGetNVMLVersion(nvmlVersion, limit(nvmlLength));
  }
  entry_->shutdown();
}

void NvmlDynlink::nvmlGetDeviceInfo(int pciBus, uint64_t& freeMB, int& found) {
  forDeviceOnBus(pciBus, [&](Device device) {
    nvml::Memory memory{};
    // This leaves only the lambda; forEachDevice still closes the session, and found is not set.
    if (entry_->deviceGetMemoryInfo(device, &memory) != kSuccess) return;
    // Bytes to whole mebibytes, rounded down: 8589934592 >> 20 is 8192.
    freeMB = memory.free >> 20;
    found = 1;
  });
}

void NvmlDynlink::nvmlGetProcInfo(int pciBus, uint64_t& mb) {
  forDeviceOnBus(pciBus, [&](Device device) {
    nvml::ProcessInfo processes[nvml::kMaxProcesses]{};
    // Goes in as the array's capacity and comes back as the number of processes. A list that does
    // not fit makes the call fail, and mb is left alone.
    unsigned int count = nvml::kMaxProcesses;
    if (entry_->deviceGetComputeRunningProcesses(device, &count, processes) != kSuccess) return;
    const auto self = static_cast<unsigned int>(getpid());
    for (unsigned int i = 0; i < std::min(count, nvml::kMaxProcesses); ++i) {
      if (processes[i].pid != self) continue;
      // The library marks memory it cannot report with this value; shifted, it would pass for a
      // real figure.
      if (processes[i].usedGpuMemory != nvml::kValueNotAvailable) {
        mb = processes[i].usedGpuMemory >> 20;
      }
    }
  });
}

// Refreshes the plans that share a bus with a visited device. Each reading has its own success
// flag, so one unsupported query does not hold back the others.
void NvmlDynlink::nvmlComplementDeviceInfo(std::vector<DevicePlan>& list) {
  forEachDevice([&](Device device, const nvml::PciInfo& pci) {
    nvml::Memory memory{};
    const bool memoryRead = entry_->deviceGetMemoryInfo(device, &memory) == kSuccess;
    nvml::ProcessInfo processes[nvml::kMaxProcesses]{};
    unsigned int processCount = nvml::kMaxProcesses;
    const bool processesRead =
        entry_->deviceGetComputeRunningProcesses(device, &processCount, processes) == kSuccess;
    unsigned int linkWidth = 0;
    const bool linkRead = entry_->deviceGetCurrPcieLinkWidth(device, &linkWidth) == kSuccess;
    int model = -1;
    int pendingModel = -1;
    const bool modelRead = entry_->deviceGetDriverModel(device, &model, &pendingModel) == kSuccess;
    for (DevicePlan& plan : list) {
      if (static_cast<unsigned int>(plan.pciBus) != pci.bus) continue;
      // The memory figures are replaced only when the driver model was read as 0; otherwise the
      // plan keeps its own. The process count and link width do not depend on the model.
      if (modelRead && model == 0 && memoryRead) {
        plan.freeMB = memory.free >> 20;
        plan.usedMB = memory.used >> 20;
      }
      if (processesRead) plan.processes = static_cast<int32_t>(processCount);
      if (linkRead) plan.linkWidth = static_cast<int32_t>(linkWidth);
    }
    return false;
  });
}

// Writes eccMode as soon as the mode is read, then the counters as a pair: if either count fails,
// neither corrected nor uncorrected changes.
void NvmlDynlink::nvmlGetEccInfo(int pciBus, int& eccMode, int counterType, uint64_t& corrected,
                                 uint64_t& uncorrected) {
  forDeviceOnBus(pciBus, [&](Device device) {
    int current = 0;
    int pending = 0;
    if (entry_->deviceGetEccMode(device, &current, &pending) != kSuccess) return;
    eccMode = current;
    if (current == 0) return;
    unsigned long long correctedCount = 0;
    unsigned long long uncorrectedCount = 0;
    if (entry_->deviceGetTotalEccErrors(device, kCorrectedErrors, counterType, &correctedCount) !=
        kSuccess) {
      return;
    }
    if (entry_->deviceGetTotalEccErrors(device, kUncorrectedErrors, counterType,
                                        &uncorrectedCount) != kSuccess) {
      return;
    }
    corrected = correctedCount;
    uncorrected = uncorrectedCount;
  });
}
