// A stand-in of the GPU management library for the loader's tests: two
// devices on PCI buses 3 and 5. The device on bus 3 runs two compute
// processes (one of them the test itself), has ECC on and reports the
// driver model 0; the one on bus 5 has ECC off and no driver model.
// Built without its ECC counter query (FAKE_NVML_PARTIAL) it lacks one entry
// point.
#include <unistd.h>

#include <cstring>

namespace {

struct PciInfo {
  char busIdLegacy[16];
  unsigned int domain, bus, device, pciDeviceId, pciSubSystemId;
  char busId[32];
};
struct Memory {
  unsigned long long total, free, used;
};
struct ProcessInfo {
  unsigned int pid;
  unsigned long long usedGpuMemory;
};
struct FakeDevice {
  unsigned int bus;
  Memory memory;
  unsigned int linkWidth;
  int eccMode;
};

constexpr int kSuccess = 0;
constexpr int kUninitialized = 1;
constexpr int kInvalidArgument = 2;
constexpr int kNotSupported = 3;
constexpr unsigned long long kMB = 1ULL << 20;

const FakeDevice kDevices[] = {
    {3, {16000 * kMB, 12000 * kMB + 5, 4000 * kMB}, 16, 1},
    {5, {8000 * kMB, 7000 * kMB, 1000 * kMB}, 8, 0},
};
int sessions = 0;

const FakeDevice* device_of(void* handle) {
  for (const FakeDevice& d : kDevices) {
    if (handle == &d) return &d;
  }
  return nullptr;
}

}  // namespace

extern "C" {

int fake_nvml_sessions() {
  return sessions;
}

int nvmlInit() {
  ++sessions;
  return kSuccess;
}
int nvmlShutdown() {
  --sessions;
  return kSuccess;
}
int nvmlDeviceGetCount(unsigned int* count) {
  if (sessions <= 0) return kUninitialized;
  *count = 2;
  return kSuccess;
}
int nvmlDeviceGetHandleByIndex(unsigned int index, void** handle) {
  if (index >= 2) return kInvalidArgument;
  *handle = const_cast<FakeDevice*>(&kDevices[index]);
  return kSuccess;
}
int nvmlDeviceGetPciInfo(void* handle, PciInfo* pci) {
  std::memset(pci, 0, sizeof *pci);
  pci->bus = device_of(handle)->bus;
  return kSuccess;
}
int nvmlDeviceGetMemoryInfo(void* handle, Memory* memory) {
  *memory = device_of(handle)->memory;
  return kSuccess;
}
int nvmlDeviceGetDriverModel(void* handle, int* current, int* pending) {
  if (device_of(handle)->bus != 3) return kNotSupported;
  *current = 0;
  *pending = 0;
  return kSuccess;
}
int nvmlSystemGetDriverVersion(char* text, unsigned int length) {
  std::strncpy(text, "535.104.05", length);
  return kSuccess;
}
int nvmlSystemGetNVMLVersion(char* text, unsigned int length) {
  std::strncpy(text, "12.535.104.05", length);
  return kSuccess;
}
int nvmlDeviceGetApplicationsClock(void*, int, unsigned int*) {
  return kNotSupported;
}
int nvmlDeviceGetMaxClockInfo(void*, int, unsigned int*) {
  return kNotSupported;
}
int nvmlDeviceGetAPIRestriction(void*, int, int*) {
  return kNotSupported;
}
int nvmlDeviceGetComputeRunningProcesses(void* handle, unsigned int* count, ProcessInfo* list) {
  if (device_of(handle)->bus != 3) {
    *count = 0;
    return kSuccess;
  }
  if (*count < 2) return kInvalidArgument;
  *count = 2;
  list[0] = {static_cast<unsigned int>(getpid()) + 1, 500 * kMB};
  list[1] = {static_cast<unsigned int>(getpid()), 64 * kMB + 7};
  return kSuccess;
}
int nvmlDeviceGetCurrPcieLinkWidth(void* handle, unsigned int* width) {
  *width = device_of(handle)->linkWidth;
  return kSuccess;
}
int nvmlDeviceSetApplicationsClocks(void*, unsigned int, unsigned int) {
  return kNotSupported;
}
int nvmlDeviceResetApplicationsClocks(void*) {
  return kNotSupported;
}
int nvmlDeviceGetEccMode(void* handle, int* current, int* pending) {
  *current = device_of(handle)->eccMode;
  *pending = *current;
  return kSuccess;
}
#ifndef FAKE_NVML_PARTIAL
// Corrected (type 0) and uncorrected (type 1) counts, volatile (counter 0)
// and aggregate (counter 1).
int nvmlDeviceGetTotalEccErrors(void*, int type, int counter, unsigned long long* count) {
  *count = counter == 0 ? (type == 0 ? 7 : 0) : (type == 0 ? 9 : 1);
  return kSuccess;
}
#endif

}  // extern "C"
