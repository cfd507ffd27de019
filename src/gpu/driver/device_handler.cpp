// Device discovery: the records of the valid devices, their peers and the
// device-list filter of the planner.
#include "gpu/device_handler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/runtime.h"
#include "gpu/gpu_error.h"
#include "gpu/nvml_dynlink.h"
#include "util.h"

namespace {

constexpr const char* kTag = "src/device_handler";
constexpr int kPeerSlots = 4;
constexpr int kTwinFreeMemoryMB = 9;

// Cores per multiprocessor by major x 16 + minor.
struct CoresPerSM {
  int version;
  int cores;
};
constexpr CoresPerSM kCoresPerSM[] = {
    {0x30, 192}, {0x32, 192}, {0x35, 192}, {0x37, 192}, {0x50, 128}, {0x52, 128},
    {0x53, 128}, {0x60, 64},  {0x61, 128}, {0x62, 128}, {0x70, 64},  {0x72, 64},
    {0x75, 64},  {0x80, 64},  {0x86, 128}, {0x87, 128}, {0x90, 128},
};

// The runtime's device count; ends the process when there is none or the
// driver is too old for the runtime.
int countDevicesOrStop() {
  int count = 0;
  const cudaError_t result = cudaGetDeviceCount(&count);
  if (result == cudaErrorInsufficientDriver) {
    std::fprintf(stderr, " Error: CUDA Driver and Runtime version may be mismatched.\n");
    std::fprintf(stderr, "        Please, visit %.*s and download the latest driver.\n",
                 static_cast<int>(gpu_report::kDriverDownloadAddress.size()),
                 gpu_report::kDriverDownloadAddress.data());
    stop_code_(1);
  }
  if (result != cudaSuccess || count <= 0) {
    std::fprintf(stderr, " Error: No device supporting CUDA\n");
    stop_code_(1);
  }
  return count;
}

int deviceAttribute(cudaDeviceAttr attribute, int device) {
  int value = 0;
  if (cudaDeviceGetAttribute(&value, attribute, device) != cudaSuccess) return 0;
  return value;
}

}  // namespace

bool DeviceHandler::isValidCapability(int major, int minor) {
  if (major == 9999 && minor == 9999) return false;
  return 10 * major + minor >= 50;
}

int DeviceHandler::ConvertSMVer2Cores(int major, int minor) {
  const int version = major * 16 + minor;
  for (const CoresPerSM& entry : kCoresPerSM) {
    if (entry.version == version) return entry.cores;
  }
  return std::end(kCoresPerSM)[-1].cores;
}

int DeviceHandler::getNumValidDevices() {
  int count = 0;
  const cudaError_t result = cudaGetDeviceCount(&count);
  // A runtime without any device answers "no device": that is a count of 0.
  if (result == cudaErrorNoDevice) return 0;
  __gpuErrorCheck(result, kTag, __LINE__);
  if (result != cudaSuccess) return 0;
  int valid = 0;
  for (int device = 0; device < count; ++device) {
    cudaDeviceProp properties{};
    if (cudaGetDeviceProperties(&properties, device) != cudaSuccess) continue;
    if (isValidCapability(properties.major, properties.minor)) ++valid;
  }
  return valid;
}

void DeviceHandler::getDeviceInfo(int device, uint64_t& freeBytes, uint64_t& usedBytes) {
  __gpuErrorCheck(cudaSetDevice(device), kTag, __LINE__);
  std::size_t free = 0;
  std::size_t total = 0;
  __gpuErrorCheck(cudaMemGetInfo(&free, &total), kTag, __LINE__);
  freeBytes = free;
  usedBytes = total - std::min(total, free);
  __gpuErrorCheck(cudaDeviceReset(), kTag, __LINE__);
}

bool DeviceHandler::describeDevice(int device, DevicePlan& plan) {
  cudaDeviceProp properties{};
  if (cudaGetDeviceProperties(&properties, device) != cudaSuccess) return false;
  if (!isValidCapability(properties.major, properties.minor)) return false;
  plan = DevicePlan{};
  std::memcpy(plan.name, properties.name, sizeof plan.name);
  plan.name[sizeof plan.name - 1] = '\0';
  plan.device = device;
  plan.pciBus = properties.pciBusID;
  uint64_t freeBytes = 0;
  uint64_t usedBytes = 0;
  getDeviceInfo(device, freeBytes, usedBytes);
  plan.freeMB = freeBytes >> 20;
  plan.usedMB = usedBytes >> 20;
  plan.unsafe = deviceAttribute(cudaDevAttrKernelExecTimeout, device);
  plan.major = properties.major;
  plan.minor = properties.minor;
  const uint64_t clockKHz = static_cast<uint64_t>(deviceAttribute(cudaDevAttrClockRate, device));
  const uint64_t multiprocessors = static_cast<uint64_t>(properties.multiProcessorCount);
  const uint64_t cores = static_cast<uint64_t>(ConvertSMVer2Cores(plan.major, plan.minor));
  plan.performance = static_cast<int32_t>(clockKHz * multiprocessors * cores / 1000);
  plan.alignment = properties.textureAlignment;
  return true;
}

void DeviceHandler::getAllDevices(std::vector<DevicePlan>& list) {
  list.clear();
  const int count = countDevicesOrStop();
  for (int device = 0; device < count; ++device) {
    DevicePlan plan;
    if (describeDevice(device, plan)) list.push_back(plan);
  }
  {
    NvmlDynlink library;
    if (library.getStatus()) library.nvmlComplementDeviceInfo(list);
  }
  setPeersAndScores(list, runtimeCanAccessPeer);
  evenOutTwinDevices(list);
}

bool DeviceHandler::runtimeCanAccessPeer(int device, int peer) {
  int canAccess = 0;
  const cudaError_t result = cudaDeviceCanAccessPeer(&canAccess, device, peer);
  __gpuErrorCheck(result, kTag, __LINE__);
  return result == cudaSuccess && canAccess != 0;
}

void DeviceHandler::setPeersAndScores(std::vector<DevicePlan>& list,
                                      const CanAccessPeer& canAccess) {
  for (DevicePlan& a : list) {
    int slot = 0;
    for (const DevicePlan& b : list) {
      if (b.device == a.device || !canAccess(a.device, b.device)) continue;
      if (slot == kPeerSlots) continue;  // four peers are recorded, the rest not
      a.peers[slot++] = b.device;
      a.p2pScore = 100 * (a.processes + b.processes) + 10 * std::min(a.device, b.device) +
                   std::max(a.device, b.device);
    }
  }
}

void DeviceHandler::evenOutTwinDevices(std::vector<DevicePlan>& list) {
  if (list.size() != 2 || list[0].usedMB != list[1].usedMB) return;
  const auto difference = static_cast<int32_t>(static_cast<uint32_t>(list[0].freeMB) -
                                               static_cast<uint32_t>(list[1].freeMB));
  if (std::llabs(static_cast<long long>(difference)) > kTwinFreeMemoryMB) return;
  const uint64_t smaller = std::min(list[0].freeMB, list[1].freeMB);
  list[0].freeMB = smaller;
  list[1].freeMB = smaller;
}

std::vector<int> DeviceHandler::getPeerDevices(const DevicePlan& a,
                                               const std::vector<DevicePlan>& list) {
  std::vector<int> peers;
  for (const DevicePlan& b : list) {
    if (b.device != a.device && runtimeCanAccessPeer(a.device, b.device)) {
      peers.push_back(b.device);
    }
  }
  return peers;
}

void DeviceHandler::getConditionalDeviceList(const std::vector<DevicePlan>& all,
                                             std::vector<DevicePlan>& out,
                                             const std::vector<int>* positions, int sortType,
                                             bool safeDeviceExists) {
  const bool leaveOutUnsafe = sortType <= 2 && safeDeviceExists;
  const auto take = [&](const DevicePlan& plan) {
    if (leaveOutUnsafe && plan.unsafe != 0) return;
    out.push_back(plan);
  };
  if (positions == nullptr) {
    for (const DevicePlan& plan : all) take(plan);
    return;
  }
  for (const int position : *positions) {
    if (position >= 0 && static_cast<std::size_t>(position) < all.size()) take(all[position]);
  }
}
