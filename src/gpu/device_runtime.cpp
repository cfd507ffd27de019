// Host device runtime: devices, errors, memory, copies, streams and events.
// Built only for the host device; the cuda build links the CUDA runtime.
#if !defined(KESTROM_DEVICE_CUDA)

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "gpu/device_internal.h"

namespace hostdev::detail {
namespace {

constexpr std::size_t kDeviceAlignment = 256;  // cudaMalloc's guaranteed alignment

struct DeviceBlock {
  std::size_t size;
  std::size_t accounted;
  int device;
};

struct HostBlock {
  std::size_t size;
  int device;
  bool registered;  // cudaHostRegister'ed range rather than cudaMallocHost'ed
};

// What a device reports of itself; kept through cudaDeviceReset.
constexpr std::size_t kNoReportedFree = ~std::size_t{0};

struct DeviceSettings {
  std::size_t quota = 0;
  int major = 8;
  int minor = 0;
  int watchdog = 0;                     // cudaDevAttrKernelExecTimeout
  int clock_khz = 1000000;              // cudaDevAttrClockRate
  int multiprocessors = 1;              // the CPU cores by default
  int copy_engines = 0;                 // cudaDevAttrAsyncEngineCount
  std::size_t texture_alignment = 512;  // also the unit allocations are counted in
  // Free memory cudaMemGetInfo reports in place of the quota less the use.
  std::size_t reported_free = kNoReportedFree;
};

struct DeviceState {
  DeviceSettings settings;
  std::size_t used = 0;
  cudaError_t sticky = cudaSuccess;
  cudaFuncCache cache = cudaFuncCachePreferNone;
  unsigned int flags = 0;
  std::set<int> peers;  // peer access enabled from this device
};

}  // namespace

}  // namespace hostdev::detail

struct hostdev_stream {
  int device;
  unsigned int flags;
};

struct hostdev_event {
  int device;
  unsigned int flags;
  bool recorded = false;
  std::chrono::steady_clock::time_point stamp{};
};

namespace hostdev::detail {
namespace {

std::size_t physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return std::size_t{16} << 30;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
}

int cpu_cores() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 0 ? static_cast<int>(cores) : 1;
}

DeviceSettings default_settings() {
  DeviceSettings settings;
  settings.quota = physical_memory();
  settings.multiprocessors = cpu_cores();
  return settings;
}

// Process-wide state; one lock guards everything but the error words.
struct Runtime {
  std::mutex lock;
  std::vector<DeviceState> devices;
  std::map<std::uintptr_t, DeviceBlock> device_blocks;  // by start address
  std::map<std::uintptr_t, HostBlock> host_blocks;      // pinned and registered
  std::map<hostdev_stream*, std::unique_ptr<hostdev_stream>> streams;
  std::map<hostdev_event*, std::unique_ptr<hostdev_event>> events;
  std::set<std::pair<int, int>> unreachable;            // (device, peer) pairs without peer access
  std::map<const void*, cudaFuncCache> function_cache;  // cudaFuncSetCacheConfig, by kernel
  int driver_version = 13000;
  int runtime_version = 13000;
  std::size_t stack_limit = 1024;
  std::size_t printf_fifo = std::size_t{1} << 20;
  std::size_t malloc_heap = std::size_t{8} << 20;
  // Pending faults.
  cudaError_t call_fault = cudaSuccess;
  int call_fault_count = 0;
  int call_fault_skip = 0;  // calls let through before the fault starts
  cudaError_t launch_fault = cudaSuccess;
  int launch_fault_skip = 0;
  std::atomic<bool> any_fault{false};

  Runtime() {
    resize(1);
    apply_environment(*this);
  }

  void resize(int count) {
    DeviceState fresh;
    fresh.settings = default_settings();
    devices.assign(static_cast<std::size_t>(count), fresh);
    unreachable.clear();
  }

  void update_any_fault() {
    any_fault.store(call_fault_count > 0 || launch_fault != cudaSuccess, std::memory_order_relaxed);
  }

  void set_call_fault(cudaError_t code, int count, int after) {
    call_fault = code;
    call_fault_count = code == cudaSuccess ? 0 : std::max(count, 0);
    call_fault_skip = std::max(after, 0);
    update_any_fault();
  }

  void set_launch_fault(cudaError_t code, int after) {
    launch_fault = code;
    launch_fault_skip = std::max(after, 0);
    update_any_fault();
  }

  static void apply_environment(Runtime& rt);
};

Runtime& runtime() {
  static NoDestructor<Runtime> state;  // usable from exit handlers too
  return *state;
}

thread_local int tls_current_device = 0;
thread_local cudaError_t tls_last_error = cudaSuccess;

bool valid_device(int device) {
  return device >= 0 && device < static_cast<int>(runtime().devices.size());
}

std::size_t round_up(std::size_t value, std::size_t unit) {
  return (value + unit - 1) / unit * unit;
}

// The device block holding [address, address + count), or nullptr. Pinned
// host blocks count as device-accessible as they do with unified addressing.
bool device_range_ok(const void* address, std::size_t count) {
  Runtime& rt = runtime();
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  std::lock_guard<std::mutex> guard(rt.lock);
  auto it = rt.device_blocks.upper_bound(a);
  if (it != rt.device_blocks.begin()) {
    --it;
    if (a - it->first + count <= it->second.size && a >= it->first) return true;
  }
  auto ht = rt.host_blocks.upper_bound(a);
  if (ht != rt.host_blocks.begin()) {
    --ht;
    if (a >= ht->first && a - ht->first + count <= ht->second.size) return true;
  }
  return false;
}

bool is_device_address(const void* address) {
  Runtime& rt = runtime();
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  std::lock_guard<std::mutex> guard(rt.lock);
  auto it = rt.device_blocks.upper_bound(a);
  if (it == rt.device_blocks.begin()) return false;
  --it;
  return a >= it->first && a < it->first + std::max<std::size_t>(it->second.size, 1);
}

// Checks the device side(s) of a copy of `count` bytes.
cudaError_t check_copy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind) {
  if (kind < cudaMemcpyHostToHost || kind > cudaMemcpyDefault) {
    return cudaErrorInvalidMemcpyDirection;
  }
  if (count == 0) return cudaSuccess;
  if (dst == nullptr || src == nullptr) return cudaErrorInvalidValue;
  const bool dst_device = kind == cudaMemcpyHostToDevice || kind == cudaMemcpyDeviceToDevice;
  const bool src_device = kind == cudaMemcpyDeviceToHost || kind == cudaMemcpyDeviceToDevice;
  if (dst_device && !device_range_ok(dst, count)) return cudaErrorInvalidValue;
  if (src_device && !device_range_ok(src, count)) return cudaErrorInvalidValue;
  if (kind == cudaMemcpyDefault) {
    // Inferred direction: a device address must hold the whole range.
    if (is_device_address(dst) && !device_range_ok(dst, count)) return cudaErrorInvalidValue;
    if (is_device_address(src) && !device_range_ok(src, count)) return cudaErrorInvalidValue;
  }
  return cudaSuccess;
}

void free_device_block_locked(Runtime& rt, std::map<std::uintptr_t, DeviceBlock>::iterator it) {
  DeviceState& d = rt.devices[static_cast<std::size_t>(it->second.device)];
  d.used -= std::min(d.used, it->second.accounted);
  std::free(reinterpret_cast<void*>(it->first));
  rt.device_blocks.erase(it);
}

// Takes a pending call fault (cudaSuccess when none); the lock is held.
cudaError_t take_call_fault_locked(Runtime& rt) {
  if (!rt.any_fault.load(std::memory_order_relaxed) || rt.call_fault_count == 0) {
    return cudaSuccess;
  }
  if (rt.call_fault_skip > 0) {
    --rt.call_fault_skip;
    return cudaSuccess;
  }
  const cudaError_t code = rt.call_fault;
  if (--rt.call_fault_count == 0) rt.update_any_fault();
  return code;
}

}  // namespace

cudaError_t finish(cudaError_t error) {
  if (error != cudaSuccess) tls_last_error = error;
  return error;
}

int current_device() {
  return tls_current_device;
}

int device_count() {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  return static_cast<int>(rt.devices.size());
}

bool is_sticky_code(cudaError_t error) {
  switch (error) {
    case cudaErrorIllegalAddress:
    case cudaErrorLaunchTimeout:
    case cudaErrorAssert:
    case cudaErrorIllegalInstruction:
    case cudaErrorMisalignedAddress:
    case cudaErrorLaunchFailure:
      return true;
    default:
      return false;
  }
}

cudaError_t sticky_error(int device) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (device < 0 || device >= static_cast<int>(rt.devices.size())) return cudaErrorInvalidDevice;
  return rt.devices[static_cast<std::size_t>(device)].sticky;
}

void set_sticky(int device, cudaError_t error) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (device >= 0 && device < static_cast<int>(rt.devices.size()) &&
      rt.devices[static_cast<std::size_t>(device)].sticky == cudaSuccess) {
    rt.devices[static_cast<std::size_t>(device)].sticky = error;
  }
}

cudaError_t enter_call() {
  Runtime& rt = runtime();
  const auto device = static_cast<std::size_t>(tls_current_device);
  std::lock_guard<std::mutex> guard(rt.lock);
  const bool known = device < rt.devices.size();
  if (const cudaError_t code = take_call_fault_locked(rt)) {
    if (is_sticky_code(code) && known && rt.devices[device].sticky == cudaSuccess) {
      rt.devices[device].sticky = code;
    }
    return code;
  }
  return known ? rt.devices[device].sticky : cudaErrorInvalidDevice;
}

cudaError_t take_launch_fault() {
  Runtime& rt = runtime();
  if (!rt.any_fault.load(std::memory_order_relaxed)) return cudaSuccess;
  std::lock_guard<std::mutex> guard(rt.lock);
  if (rt.launch_fault == cudaSuccess) return cudaSuccess;
  if (rt.launch_fault_skip > 0) {
    --rt.launch_fault_skip;
    return cudaSuccess;
  }
  const cudaError_t code = rt.launch_fault;
  rt.launch_fault = cudaSuccess;
  rt.update_any_fault();
  return code;
}

cudaError_t check_stream(cudaStream_t stream, int* device) {
  if (stream == nullptr || stream == cudaStreamLegacy || stream == cudaStreamPerThread) {
    *device = tls_current_device;
    return cudaSuccess;
  }
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (rt.streams.count(stream) == 0) return cudaErrorInvalidResourceHandle;
  *device = stream->device;
  return cudaSuccess;
}

std::size_t stack_limit() {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  return rt.stack_limit;
}

}  // namespace hostdev::detail

using namespace hostdev::detail;

// ---------------------------------------------------------------- errors

cudaError_t cudaGetLastError() {
  const cudaError_t error = tls_last_error;
  tls_last_error = cudaSuccess;
  return error;
}

cudaError_t cudaPeekAtLastError() {
  return tls_last_error;
}

// ---------------------------------------------------------------- devices

cudaError_t cudaGetDeviceCount(int* count) {
  if (count == nullptr) return finish(cudaErrorInvalidValue);
  Runtime& rt = runtime();
  {
    std::lock_guard<std::mutex> guard(rt.lock);
    if (const cudaError_t code = take_call_fault_locked(rt)) {
      *count = 0;
      return finish(code);
    }
    *count = static_cast<int>(rt.devices.size());
  }
  return *count == 0 ? finish(cudaErrorNoDevice) : cudaSuccess;
}

cudaError_t cudaSetDevice(int device) {
  Runtime& rt = runtime();
  {
    std::lock_guard<std::mutex> guard(rt.lock);
    if (const cudaError_t code = take_call_fault_locked(rt)) return finish(code);
  }
  if (!valid_device(device)) return finish(cudaErrorInvalidDevice);
  tls_current_device = device;
  return cudaSuccess;
}

cudaError_t cudaGetDevice(int* device) {
  if (device == nullptr) return finish(cudaErrorInvalidValue);
  *device = tls_current_device;
  return cudaSuccess;
}

namespace {

DeviceSettings settings_of(int device) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  return rt.devices[static_cast<std::size_t>(device)].settings;
}

void fill_properties(cudaDeviceProp& p, int device) {
  std::memset(&p, 0, sizeof p);
  std::snprintf(p.name, sizeof p.name, "Host device %d (CPU emulation)", device);
  const DeviceSettings settings = settings_of(device);
  p.totalGlobalMem = settings.quota;
  p.sharedMemPerBlock = 48 * 1024;
  p.regsPerBlock = 65536;
  p.warpSize = 32;
  p.memPitch = std::size_t{1} << 31;
  p.maxThreadsPerBlock = 1024;
  p.maxThreadsDim[0] = 1024;
  p.maxThreadsDim[1] = 1024;
  p.maxThreadsDim[2] = 64;
  p.maxGridSize[0] = 2147483647;
  p.maxGridSize[1] = 65535;
  p.maxGridSize[2] = 65535;
  p.totalConstMem = 64 * 1024;
  p.major = settings.major;
  p.minor = settings.minor;
  p.textureAlignment = settings.texture_alignment;
  p.multiProcessorCount = settings.multiprocessors;
  p.integrated = 1;
  p.canMapHostMemory = 1;
  p.concurrentKernels = 1;
  p.ECCEnabled = 0;
  p.pciBusID = device + 1;
  p.pciDeviceID = 0;
  p.pciDomainID = 0;
  p.asyncEngineCount = settings.copy_engines;
  p.unifiedAddressing = 1;
  p.memoryBusWidth = 64;
  p.l2CacheSize = 4 * 1024 * 1024;
  p.maxThreadsPerMultiProcessor = 2048;
  p.sharedMemPerMultiprocessor = 164 * 1024;
  p.regsPerMultiprocessor = 65536;
  p.managedMemory = 0;
  p.isMultiGpuBoard = 0;
  p.sharedMemPerBlockOptin = 48 * 1024;
}

}  // namespace

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device) {
  if (prop == nullptr) return finish(cudaErrorInvalidValue);
  if (!valid_device(device)) return finish(cudaErrorInvalidDevice);
  fill_properties(*prop, device);
  return cudaSuccess;
}

cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attr, int device) {
  if (value == nullptr) return finish(cudaErrorInvalidValue);
  if (!valid_device(device)) return finish(cudaErrorInvalidDevice);
  cudaDeviceProp p;
  fill_properties(p, device);
  const DeviceSettings settings = settings_of(device);
  switch (attr) {
    case cudaDevAttrMaxThreadsPerBlock:
      *value = p.maxThreadsPerBlock;
      break;
    case cudaDevAttrMaxBlockDimX:
      *value = p.maxThreadsDim[0];
      break;
    case cudaDevAttrMaxBlockDimY:
      *value = p.maxThreadsDim[1];
      break;
    case cudaDevAttrMaxBlockDimZ:
      *value = p.maxThreadsDim[2];
      break;
    case cudaDevAttrMaxGridDimX:
      *value = p.maxGridSize[0];
      break;
    case cudaDevAttrMaxGridDimY:
      *value = p.maxGridSize[1];
      break;
    case cudaDevAttrMaxGridDimZ:
      *value = p.maxGridSize[2];
      break;
    case cudaDevAttrMaxSharedMemoryPerBlock:
      *value = static_cast<int>(p.sharedMemPerBlock);
      break;
    case cudaDevAttrTotalConstantMemory:
      *value = static_cast<int>(p.totalConstMem);
      break;
    case cudaDevAttrWarpSize:
      *value = p.warpSize;
      break;
    case cudaDevAttrClockRate:
      *value = settings.clock_khz;
      break;
    case cudaDevAttrTextureAlignment:
      *value = static_cast<int>(p.textureAlignment);
      break;
    case cudaDevAttrMultiProcessorCount:
      *value = p.multiProcessorCount;
      break;
    case cudaDevAttrKernelExecTimeout:
      *value = settings.watchdog;
      break;
    case cudaDevAttrIntegrated:
      *value = p.integrated;
      break;
    case cudaDevAttrCanMapHostMemory:
      *value = p.canMapHostMemory;
      break;
    case cudaDevAttrComputeMode:
      *value = 0;
      break;
    case cudaDevAttrConcurrentKernels:
      *value = p.concurrentKernels;
      break;
    case cudaDevAttrEccEnabled:
      *value = p.ECCEnabled;
      break;
    case cudaDevAttrPciBusId:
      *value = p.pciBusID;
      break;
    case cudaDevAttrPciDeviceId:
      *value = p.pciDeviceID;
      break;
    case cudaDevAttrMemoryClockRate:
      *value = 1000000;
      break;
    case cudaDevAttrGlobalMemoryBusWidth:
      *value = p.memoryBusWidth;
      break;
    case cudaDevAttrL2CacheSize:
      *value = p.l2CacheSize;
      break;
    case cudaDevAttrMaxThreadsPerMultiProcessor:
      *value = p.maxThreadsPerMultiProcessor;
      break;
    case cudaDevAttrAsyncEngineCount:
      *value = p.asyncEngineCount;
      break;
    case cudaDevAttrUnifiedAddressing:
      *value = p.unifiedAddressing;
      break;
    case cudaDevAttrPciDomainId:
      *value = p.pciDomainID;
      break;
    case cudaDevAttrComputeCapabilityMajor:
      *value = p.major;
      break;
    case cudaDevAttrComputeCapabilityMinor:
      *value = p.minor;
      break;
    default:
      return finish(cudaErrorInvalidValue);
  }
  return cudaSuccess;
}

cudaError_t cudaDeviceGetPCIBusId(char* pci_bus_id, int length, int device) {
  if (pci_bus_id == nullptr || length <= 0) return finish(cudaErrorInvalidValue);
  if (!valid_device(device)) return finish(cudaErrorInvalidDevice);
  std::snprintf(pci_bus_id, static_cast<std::size_t>(length), "0000:%02x:00.0", device + 1);
  return cudaSuccess;
}

cudaError_t cudaSetDeviceFlags(unsigned int flags) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (flags > 0x1f) return finish(cudaErrorInvalidValue);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  rt.devices[static_cast<std::size_t>(tls_current_device)].flags = flags;
  return cudaSuccess;
}

cudaError_t cudaGetDeviceFlags(unsigned int* flags) {
  if (flags == nullptr) return finish(cudaErrorInvalidValue);
  if (const cudaError_t e = enter_call()) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  *flags = rt.devices[static_cast<std::size_t>(tls_current_device)].flags;
  return cudaSuccess;
}

cudaError_t cudaDeviceSynchronize() {
  return finish(enter_call());
}

cudaError_t cudaDeviceReset() {
  Runtime& rt = runtime();
  const int device = tls_current_device;
  {
    std::lock_guard<std::mutex> guard(rt.lock);
    if (device >= static_cast<int>(rt.devices.size())) return finish(cudaErrorInvalidDevice);
    for (auto it = rt.device_blocks.begin(); it != rt.device_blocks.end();) {
      auto next = std::next(it);
      if (it->second.device == device) free_device_block_locked(rt, it);
      it = next;
    }
    for (auto it = rt.host_blocks.begin(); it != rt.host_blocks.end();) {
      auto next = std::next(it);
      if (it->second.device == device) {
        if (!it->second.registered) std::free(reinterpret_cast<void*>(it->first));
        rt.host_blocks.erase(it);
      }
      it = next;
    }
    std::erase_if(rt.streams, [device](const auto& s) { return s.first->device == device; });
    std::erase_if(rt.events, [device](const auto& e) { return e.first->device == device; });
    DeviceState& d = rt.devices[static_cast<std::size_t>(device)];
    const DeviceSettings settings = d.settings;
    d = DeviceState{};
    d.settings = settings;
  }
  reset_constants(device);
  return cudaSuccess;
}

cudaError_t cudaMemGetInfo(std::size_t* free_bytes, std::size_t* total_bytes) {
  if (free_bytes == nullptr || total_bytes == nullptr) return finish(cudaErrorInvalidValue);
  if (const cudaError_t e = enter_call()) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  const DeviceState& d = rt.devices[static_cast<std::size_t>(tls_current_device)];
  *total_bytes = d.settings.quota;
  *free_bytes = d.settings.reported_free != kNoReportedFree
                    ? d.settings.reported_free
                    : d.settings.quota - std::min(d.settings.quota, d.used);
  return cudaSuccess;
}

cudaError_t cudaDriverGetVersion(int* version) {
  if (version == nullptr) return finish(cudaErrorInvalidValue);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  *version = rt.driver_version;
  return cudaSuccess;
}

cudaError_t cudaRuntimeGetVersion(int* version) {
  if (version == nullptr) return finish(cudaErrorInvalidValue);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  *version = rt.runtime_version;
  return cudaSuccess;
}

cudaError_t cudaDeviceCanAccessPeer(int* can_access, int device, int peer_device) {
  if (can_access == nullptr) return finish(cudaErrorInvalidValue);
  if (!valid_device(device) || !valid_device(peer_device)) return finish(cudaErrorInvalidDevice);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  *can_access = device != peer_device && rt.unreachable.count({device, peer_device}) == 0 ? 1 : 0;
  return cudaSuccess;
}

cudaError_t cudaDeviceEnablePeerAccess(int peer_device, unsigned int flags) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (flags != 0) return finish(cudaErrorInvalidValue);
  const int device = tls_current_device;
  if (!valid_device(peer_device) || peer_device == device) return finish(cudaErrorInvalidDevice);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (rt.unreachable.count({device, peer_device}) != 0) {
    return finish(cudaErrorPeerAccessUnsupported);
  }
  auto& peers = rt.devices[static_cast<std::size_t>(device)].peers;
  if (!peers.insert(peer_device).second) return finish(cudaErrorPeerAccessAlreadyEnabled);
  return cudaSuccess;
}

cudaError_t cudaDeviceDisablePeerAccess(int peer_device) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (!valid_device(peer_device)) return finish(cudaErrorInvalidDevice);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  auto& peers = rt.devices[static_cast<std::size_t>(tls_current_device)].peers;
  if (peers.erase(peer_device) == 0) return finish(cudaErrorPeerAccessNotEnabled);
  return cudaSuccess;
}

cudaError_t cudaDeviceSetCacheConfig(cudaFuncCache config) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (config < cudaFuncCachePreferNone || config > cudaFuncCachePreferEqual) {
    return finish(cudaErrorInvalidValue);
  }
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  rt.devices[static_cast<std::size_t>(tls_current_device)].cache = config;
  return cudaSuccess;
}

cudaError_t cudaDeviceGetCacheConfig(cudaFuncCache* config) {
  if (config == nullptr) return finish(cudaErrorInvalidValue);
  if (const cudaError_t e = enter_call()) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  *config = rt.devices[static_cast<std::size_t>(tls_current_device)].cache;
  return cudaSuccess;
}

cudaError_t cudaDeviceSetLimit(cudaLimit limit, std::size_t value) {
  if (const cudaError_t e = enter_call()) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  switch (limit) {
    case cudaLimitStackSize:
      rt.stack_limit = value;
      return cudaSuccess;
    case cudaLimitPrintfFifoSize:
      rt.printf_fifo = value;
      return cudaSuccess;
    case cudaLimitMallocHeapSize:
      rt.malloc_heap = value;
      return cudaSuccess;
  }
  return finish(cudaErrorNotSupported);
}

cudaError_t cudaDeviceGetLimit(std::size_t* value, cudaLimit limit) {
  if (value == nullptr) return finish(cudaErrorInvalidValue);
  if (const cudaError_t e = enter_call()) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  switch (limit) {
    case cudaLimitStackSize:
      *value = rt.stack_limit;
      return cudaSuccess;
    case cudaLimitPrintfFifoSize:
      *value = rt.printf_fifo;
      return cudaSuccess;
    case cudaLimitMallocHeapSize:
      *value = rt.malloc_heap;
      return cudaSuccess;
  }
  return finish(cudaErrorNotSupported);
}

// ---------------------------------------------------------------- memory

cudaError_t cudaMalloc(void** device_ptr, std::size_t size) {
  if (device_ptr == nullptr) return finish(cudaErrorInvalidValue);
  *device_ptr = nullptr;
  if (const cudaError_t e = enter_call()) return finish(e);
  if (size == 0) return cudaSuccess;
  Runtime& rt = runtime();
  const int device = tls_current_device;
  std::size_t accounted = 0;
  {
    std::lock_guard<std::mutex> guard(rt.lock);
    DeviceState& d = rt.devices[static_cast<std::size_t>(device)];
    accounted = round_up(size, d.settings.texture_alignment);
    if (accounted > d.settings.quota - std::min(d.settings.quota, d.used)) {
      return finish(cudaErrorMemoryAllocation);
    }
    d.used += accounted;
  }
  void* block = std::aligned_alloc(kDeviceAlignment, round_up(size, kDeviceAlignment));
  std::lock_guard<std::mutex> guard(rt.lock);
  DeviceState& d = rt.devices[static_cast<std::size_t>(device)];
  if (block == nullptr) {
    d.used -= std::min(d.used, accounted);
    return finish(cudaErrorMemoryAllocation);
  }
  rt.device_blocks[reinterpret_cast<std::uintptr_t>(block)] = DeviceBlock{size, accounted, device};
  *device_ptr = block;
  return cudaSuccess;
}

cudaError_t cudaFree(void* device_ptr) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (device_ptr == nullptr) return cudaSuccess;
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  auto it = rt.device_blocks.find(reinterpret_cast<std::uintptr_t>(device_ptr));
  if (it == rt.device_blocks.end()) return finish(cudaErrorInvalidValue);
  free_device_block_locked(rt, it);
  return cudaSuccess;
}

cudaError_t cudaHostAlloc(void** host_ptr, std::size_t size, unsigned int flags) {
  if (host_ptr == nullptr) return finish(cudaErrorInvalidValue);
  *host_ptr = nullptr;
  if (const cudaError_t e = enter_call()) return finish(e);
  if (flags > 0x7) return finish(cudaErrorInvalidValue);
  if (size == 0) return cudaSuccess;
  void* block = std::aligned_alloc(kDeviceAlignment, round_up(size, kDeviceAlignment));
  if (block == nullptr) return finish(cudaErrorMemoryAllocation);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  rt.host_blocks[reinterpret_cast<std::uintptr_t>(block)] =
      HostBlock{size, tls_current_device, false};
  *host_ptr = block;
  return cudaSuccess;
}

cudaError_t cudaMallocHost(void** host_ptr, std::size_t size) {
  return cudaHostAlloc(host_ptr, size, cudaHostAllocDefault);
}

cudaError_t cudaFreeHost(void* host_ptr) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (host_ptr == nullptr) return cudaSuccess;
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  auto it = rt.host_blocks.find(reinterpret_cast<std::uintptr_t>(host_ptr));
  if (it == rt.host_blocks.end() || it->second.registered) return finish(cudaErrorInvalidValue);
  std::free(host_ptr);
  rt.host_blocks.erase(it);
  return cudaSuccess;
}

cudaError_t cudaHostRegister(void* host_ptr, std::size_t size, unsigned int flags) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (host_ptr == nullptr || size == 0 || flags > 0xf) return finish(cudaErrorInvalidValue);
  Runtime& rt = runtime();
  const auto a = reinterpret_cast<std::uintptr_t>(host_ptr);
  std::lock_guard<std::mutex> guard(rt.lock);
  auto it = rt.host_blocks.lower_bound(a);
  if (it != rt.host_blocks.end() && it->first < a + size) {
    return finish(cudaErrorHostMemoryAlreadyRegistered);
  }
  if (it != rt.host_blocks.begin()) {
    --it;
    if (it->first + it->second.size > a) return finish(cudaErrorHostMemoryAlreadyRegistered);
  }
  rt.host_blocks[a] = HostBlock{size, tls_current_device, true};
  return cudaSuccess;
}

cudaError_t cudaHostUnregister(void* host_ptr) {
  if (const cudaError_t e = enter_call()) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  auto it = rt.host_blocks.find(reinterpret_cast<std::uintptr_t>(host_ptr));
  if (it == rt.host_blocks.end() || !it->second.registered) {
    return finish(cudaErrorHostMemoryNotRegistered);
  }
  rt.host_blocks.erase(it);
  return cudaSuccess;
}

namespace {

// Copies and fills of this many bytes or more run in chunks over the cores:
// the device's copy engines move data while the host runs, and a single core
// would bound every module's copies to one core's memory rate.
constexpr std::size_t kParallelBytes = std::size_t{1} << 20;
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

void move_bytes(void* dst, const void* src, std::size_t count) {
  auto* d = static_cast<char*>(dst);
  const auto* s = static_cast<const char*>(src);
  const bool apart = d + count <= s || s + count <= d;
  if (count < kParallelBytes || !apart) {
    std::memmove(dst, src, count);
    return;
  }
  const auto chunks = static_cast<std::int64_t>((count + kChunkBytes - 1) / kChunkBytes);
#pragma omp parallel for schedule(static)
  for (std::int64_t c = 0; c < chunks; ++c) {
    const std::size_t first = static_cast<std::size_t>(c) * kChunkBytes;
    std::memcpy(d + first, s + first, std::min(kChunkBytes, count - first));
  }
}

void set_bytes(void* dst, int value, std::size_t count) {
  if (count < kParallelBytes) {
    std::memset(dst, value, count);
    return;
  }
  auto* d = static_cast<char*>(dst);
  const auto chunks = static_cast<std::int64_t>((count + kChunkBytes - 1) / kChunkBytes);
#pragma omp parallel for schedule(static)
  for (std::int64_t c = 0; c < chunks; ++c) {
    const std::size_t first = static_cast<std::size_t>(c) * kChunkBytes;
    std::memset(d + first, value, std::min(kChunkBytes, count - first));
  }
}

cudaError_t copy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind,
                 cudaStream_t stream, bool async) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (async) {
    int device = 0;
    if (const cudaError_t e = check_stream(stream, &device)) return finish(e);
  }
  if (const cudaError_t e = check_copy(dst, src, count, kind)) return finish(e);
  if (count != 0 && dst != src) move_bytes(dst, src, count);
  return cudaSuccess;
}

cudaError_t fill(void* device_ptr, int value, std::size_t count, cudaStream_t stream, bool async) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (async) {
    int device = 0;
    if (const cudaError_t e = check_stream(stream, &device)) return finish(e);
  }
  if (count == 0) return cudaSuccess;
  if (device_ptr == nullptr || !device_range_ok(device_ptr, count)) {
    return finish(cudaErrorInvalidValue);
  }
  set_bytes(device_ptr, value, count);
  return cudaSuccess;
}

cudaError_t copy_peer(void* dst, int dst_device, const void* src, int src_device, std::size_t count,
                      cudaStream_t stream, bool async) {
  if (!valid_device(dst_device) || !valid_device(src_device)) {
    return finish(cudaErrorInvalidDevice);
  }
  return copy(dst, src, count, cudaMemcpyDeviceToDevice, stream, async);
}

}  // namespace

cudaError_t cudaMemcpy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind) {
  return copy(dst, src, count, kind, nullptr, false);
}

cudaError_t cudaMemcpyAsync(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind,
                            cudaStream_t stream) {
  return copy(dst, src, count, kind, stream, true);
}

cudaError_t cudaMemcpyPeer(void* dst, int dst_device, const void* src, int src_device,
                           std::size_t count) {
  return copy_peer(dst, dst_device, src, src_device, count, nullptr, false);
}

cudaError_t cudaMemcpyPeerAsync(void* dst, int dst_device, const void* src, int src_device,
                                std::size_t count, cudaStream_t stream) {
  return copy_peer(dst, dst_device, src, src_device, count, stream, true);
}

cudaError_t cudaMemset(void* device_ptr, int value, std::size_t count) {
  return fill(device_ptr, value, count, nullptr, false);
}

cudaError_t cudaMemsetAsync(void* device_ptr, int value, std::size_t count, cudaStream_t stream) {
  return fill(device_ptr, value, count, stream, true);
}

// ---------------------------------------------------------------- streams

cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags) {
  if (stream == nullptr) return finish(cudaErrorInvalidValue);
  if (const cudaError_t e = enter_call()) return finish(e);
  if (flags > cudaStreamNonBlocking) return finish(cudaErrorInvalidValue);
  auto handle = std::make_unique<hostdev_stream>(hostdev_stream{tls_current_device, flags});
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  *stream = handle.get();
  rt.streams.emplace(handle.get(), std::move(handle));
  return cudaSuccess;
}

cudaError_t cudaStreamCreate(cudaStream_t* stream) {
  return cudaStreamCreateWithFlags(stream, cudaStreamDefault);
}

cudaError_t cudaStreamDestroy(cudaStream_t stream) {
  if (const cudaError_t e = enter_call()) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (rt.streams.erase(stream) == 0) return finish(cudaErrorInvalidResourceHandle);
  return cudaSuccess;
}

cudaError_t cudaStreamSynchronize(cudaStream_t stream) {
  if (const cudaError_t e = enter_call()) return finish(e);
  int device = 0;
  return finish(check_stream(stream, &device));
}

cudaError_t cudaStreamQuery(cudaStream_t stream) {
  return cudaStreamSynchronize(stream);
}

cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int flags) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (flags > 1) return finish(cudaErrorInvalidValue);
  int device = 0;
  if (const cudaError_t e = check_stream(stream, &device)) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (rt.events.count(event) == 0) return finish(cudaErrorInvalidResourceHandle);
  return cudaSuccess;  // work ran in issue order: the wait is already satisfied
}

cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags) {
  if (event == nullptr) return finish(cudaErrorInvalidValue);
  if (const cudaError_t e = enter_call()) return finish(e);
  if (flags > 0x7) return finish(cudaErrorInvalidValue);
  auto handle = std::make_unique<hostdev_event>();
  handle->device = tls_current_device;
  handle->flags = flags;
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  *event = handle.get();
  rt.events.emplace(handle.get(), std::move(handle));
  return cudaSuccess;
}

cudaError_t cudaEventCreate(cudaEvent_t* event) {
  return cudaEventCreateWithFlags(event, cudaEventDefault);
}

cudaError_t cudaEventDestroy(cudaEvent_t event) {
  if (const cudaError_t e = enter_call()) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (rt.events.erase(event) == 0) return finish(cudaErrorInvalidResourceHandle);
  return cudaSuccess;
}

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream) {
  if (const cudaError_t e = enter_call()) return finish(e);
  int device = 0;
  if (const cudaError_t e = check_stream(stream, &device)) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (rt.events.count(event) == 0 || event->device != device) {
    return finish(cudaErrorInvalidResourceHandle);
  }
  event->recorded = true;
  event->stamp = std::chrono::steady_clock::now();
  return cudaSuccess;
}

cudaError_t cudaEventQuery(cudaEvent_t event) {
  if (const cudaError_t e = enter_call()) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (rt.events.count(event) == 0) return finish(cudaErrorInvalidResourceHandle);
  return cudaSuccess;
}

cudaError_t cudaEventSynchronize(cudaEvent_t event) {
  return cudaEventQuery(event);
}

cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end) {
  if (ms == nullptr) return finish(cudaErrorInvalidValue);
  if (const cudaError_t e = enter_call()) return finish(e);
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (rt.events.count(start) == 0 || rt.events.count(end) == 0) {
    return finish(cudaErrorInvalidResourceHandle);
  }
  if (!start->recorded || !end->recorded ||
      ((start->flags | end->flags) & cudaEventDisableTiming)) {
    return finish(cudaErrorInvalidResourceHandle);
  }
  *ms = std::chrono::duration<float, std::milli>(end->stamp - start->stamp).count();
  return cudaSuccess;
}

// ---------------------------------------------------------------- kernel attributes

namespace hostdev::detail {

cudaError_t set_cache_config(const void* function, cudaFuncCache config) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (function == nullptr) return finish(cudaErrorInvalidDeviceFunction);
  if (config < cudaFuncCachePreferNone || config > cudaFuncCachePreferEqual) {
    return finish(cudaErrorInvalidValue);
  }
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  rt.function_cache[function] = config;  // kept for tests; no cache to partition
  return cudaSuccess;
}

cudaError_t occupancy_blocks(int* blocks, const void* function, int block_size,
                             std::size_t dynamic_shared) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (blocks == nullptr || block_size <= 0 || block_size > 1024 || dynamic_shared > 48 * 1024) {
    return finish(cudaErrorInvalidValue);
  }
  if (function == nullptr) return finish(cudaErrorInvalidDeviceFunction);
  *blocks = std::min(32, 2048 / block_size);
  return cudaSuccess;
}

cudaError_t occupancy_block_size(int* min_grid_size, int* block_size, const void* function,
                                 std::size_t dynamic_shared, int block_size_limit) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (min_grid_size == nullptr || block_size == nullptr || dynamic_shared > 48 * 1024) {
    return finish(cudaErrorInvalidValue);
  }
  if (function == nullptr) return finish(cudaErrorInvalidDeviceFunction);
  int size = 256;
  if (block_size_limit > 0) size = std::min(size, block_size_limit);
  cudaDeviceProp p;
  fill_properties(p, tls_current_device);
  *block_size = size;
  *min_grid_size = p.multiProcessorCount * std::max(1, std::min(32, 2048 / size));
  return cudaSuccess;
}

}  // namespace hostdev::detail

// ---------------------------------------------------------------- settings

namespace hostdev::detail {
namespace {

// Applies `change` to the settings of one device; other devices are ignored.
template <class Change>
void change_settings(int device, Change&& change) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (device >= 0 && device < static_cast<int>(rt.devices.size())) {
    change(rt.devices[static_cast<std::size_t>(device)].settings);
  }
}

// ---- environment (read once, when the runtime is first used)

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t cut = text.find(separator);
    parts.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    text.remove_prefix(cut + 1);
  }
}

// A whole decimal number in [low, high].
template <class T>
bool parse_number(std::string_view text, T low, T high, T& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  T parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// A list of `parse`d values separated by commas, with between `least` and
// `most` entries.
template <class T, class Parse>
bool parse_list(std::string_view text, std::size_t least, std::size_t most, Parse&& parse,
                std::vector<T>& values) {
  const std::vector<std::string_view> parts = split(text, ',');
  if (parts.size() < least || parts.size() > most) return false;
  std::vector<T> parsed(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parse(parts[i], parsed[i])) return false;
  }
  values = std::move(parsed);
  return true;
}

template <class T>
auto number_in(T low, T high) {
  return
      [low, high](std::string_view text, T& value) { return parse_number(text, low, high, value); };
}

bool parse_capability(std::string_view text, std::pair<int, int>& capability) {
  const std::vector<std::string_view> parts = split(text, '.');
  return parts.size() == 2 && parse_number(parts[0], 0, 99999, capability.first) &&
         parse_number(parts[1], 0, 99999, capability.second);
}

bool parse_pair(std::string_view text, std::pair<int, int>& pair) {
  const std::vector<std::string_view> parts = split(text, '-');
  return parts.size() == 2 && parse_number(parts[0], 0, kMaxDevices - 1, pair.first) &&
         parse_number(parts[1], 0, kMaxDevices - 1, pair.second) && pair.first != pair.second;
}

bool power_of_two(std::size_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

void report_bad_variable(const char* name) {
  std::fprintf(stderr, " Host device: %s=\"%s\" is not valid and is ignored.\n", name,
               std::getenv(name));
}

// Reads variable `name` as a list with `parse`; a malformed value is
// reported on one line and ignored.
template <class T, class Parse>
bool environment_list(const char* name, std::size_t least, std::size_t most, Parse&& parse,
                      std::vector<T>& values) {
  const char* text = std::getenv(name);
  if (text == nullptr) return false;
  if (parse_list(text, least, most, parse, values)) return true;
  report_bad_variable(name);
  return false;
}

// Sets device i from the i-th value of a per-device list.
template <class T, class Apply>
void per_device(Runtime& rt, const char* name, Apply&& apply,
                std::function<bool(std::string_view, T&)> parse) {
  std::vector<T> values;
  if (!environment_list(name, 1, kMaxDevices, parse, values)) return;
  for (std::size_t i = 0; i < values.size() && i < rt.devices.size(); ++i) {
    apply(rt.devices[i].settings, values[i]);
  }
}

// "code[,count[,after]]" and "code[,after]": a fault code is positive, a
// count at least 1.
void apply_fault_variables(Runtime& rt) {
  std::vector<int> call;
  if (environment_list("KESTROM_HOST_FAIL_CALL", 1, 3, number_in(0, 1 << 30), call)) {
    const int count = call.size() > 1 ? call[1] : 1;
    const int after = call.size() > 2 ? call[2] : 0;
    if (call[0] == 0 || count == 0) {
      report_bad_variable("KESTROM_HOST_FAIL_CALL");
    } else {
      rt.set_call_fault(static_cast<cudaError_t>(call[0]), count, after);
    }
  }
  std::vector<int> launch;
  if (environment_list("KESTROM_HOST_FAIL_LAUNCH", 1, 2, number_in(0, 1 << 30), launch)) {
    if (launch[0] == 0) {
      report_bad_variable("KESTROM_HOST_FAIL_LAUNCH");
    } else {
      rt.set_launch_fault(static_cast<cudaError_t>(launch[0]), launch.size() > 1 ? launch[1] : 0);
    }
  }
}

}  // namespace

void Runtime::apply_environment(Runtime& rt) {
  std::vector<int> count;
  if (environment_list("KESTROM_HOST_DEVICES", 1, 1, number_in(0, kMaxDevices), count)) {
    rt.resize(count[0]);
  }
  per_device<std::size_t>(
      rt, "KESTROM_HOST_DEVICE_MEMORY",
      [](DeviceSettings& s, std::size_t mb) { s.quota = mb << 20; },
      number_in<std::size_t>(0, std::size_t{1} << 30));
  per_device<std::pair<int, int>>(
      rt, "KESTROM_HOST_DEVICE_CAPABILITY",
      [](DeviceSettings& s, std::pair<int, int> c) {
        s.major = c.first;
        s.minor = c.second;
      },
      parse_capability);
  per_device<int>(
      rt, "KESTROM_HOST_DEVICE_WATCHDOG", [](DeviceSettings& s, int on) { s.watchdog = on; },
      number_in(0, 1));
  per_device<int>(
      rt, "KESTROM_HOST_DEVICE_CLOCK", [](DeviceSettings& s, int khz) { s.clock_khz = khz; },
      number_in(1, 1 << 30));
  per_device<int>(
      rt, "KESTROM_HOST_DEVICE_SMS", [](DeviceSettings& s, int n) { s.multiprocessors = n; },
      number_in(1, 1 << 20));
  per_device<int>(
      rt, "KESTROM_HOST_DEVICE_COPY_ENGINES", [](DeviceSettings& s, int n) { s.copy_engines = n; },
      number_in(0, 2));
  per_device<std::size_t>(
      rt, "KESTROM_HOST_DEVICE_ALIGNMENT",
      [](DeviceSettings& s, std::size_t bytes) { s.texture_alignment = bytes; },
      [](std::string_view text, std::size_t& bytes) {
        return parse_number<std::size_t>(text, 1, std::size_t{1} << 20, bytes) &&
               power_of_two(bytes);
      });
  std::vector<std::pair<int, int>> pairs;
  if (environment_list("KESTROM_HOST_DEVICE_PEERS", 1, 4096, parse_pair, pairs)) {
    for (const auto& [a, b] : pairs) {
      rt.unreachable.insert({a, b});
      rt.unreachable.insert({b, a});
    }
  }
  std::vector<int> versions;
  if (environment_list("KESTROM_HOST_VERSIONS", 2, 2, number_in(0, 1 << 30), versions)) {
    rt.driver_version = versions[0];
    rt.runtime_version = versions[1];
  }
  apply_fault_variables(rt);
}

}  // namespace hostdev::detail

namespace hostdev {

void set_device_count(int count) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  const int n = std::clamp(count, 0, kMaxDevices);
  const std::size_t old = rt.devices.size();
  rt.devices.resize(static_cast<std::size_t>(n));
  for (std::size_t i = old; i < rt.devices.size(); ++i) rt.devices[i].settings = default_settings();
  if (tls_current_device >= n) tls_current_device = 0;
}

void set_memory_quota(int device, std::size_t bytes) {
  change_settings(device, [bytes](DeviceSettings& s) { s.quota = bytes; });
}

void set_reported_free_memory(int device, std::size_t bytes) {
  change_settings(device, [bytes](DeviceSettings& s) { s.reported_free = bytes; });
}

void clear_reported_free_memory(int device) {
  change_settings(device, [](DeviceSettings& s) { s.reported_free = detail::kNoReportedFree; });
}

void set_compute_capability(int device, int major, int minor) {
  change_settings(device, [=](DeviceSettings& s) {
    s.major = major;
    s.minor = minor;
  });
}

void set_watchdog(int device, bool on) {
  change_settings(device, [on](DeviceSettings& s) { s.watchdog = on ? 1 : 0; });
}

void set_clock_rate(int device, int khz) {
  change_settings(device, [khz](DeviceSettings& s) { s.clock_khz = khz; });
}

void set_multiprocessor_count(int device, int count) {
  change_settings(device, [count](DeviceSettings& s) { s.multiprocessors = count; });
}

void set_copy_engines(int device, int count) {
  change_settings(device, [count](DeviceSettings& s) { s.copy_engines = count; });
}

void set_texture_alignment(int device, std::size_t bytes) {
  if (bytes == 0 || (bytes & (bytes - 1)) != 0) return;
  change_settings(device, [bytes](DeviceSettings& s) { s.texture_alignment = bytes; });
}

void set_peer_access(int device, int peer, bool can_access) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (can_access) {
    rt.unreachable.erase({device, peer});
  } else {
    rt.unreachable.insert({device, peer});
  }
}

void set_versions(int driver, int runtime_version) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  rt.driver_version = driver;
  rt.runtime_version = runtime_version;
}

void fail_next_calls(cudaError_t code, int count, int after) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  rt.set_call_fault(code, count, after);
}

void fail_next_launch(cudaError_t code, int after) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  rt.set_launch_fault(code, after);
}

void reset_all(int devices) {
  Runtime& rt = runtime();
  {
    std::lock_guard<std::mutex> guard(rt.lock);
    for (auto& [address, block] : rt.device_blocks) std::free(reinterpret_cast<void*>(address));
    for (auto& [address, block] : rt.host_blocks) {
      if (!block.registered) std::free(reinterpret_cast<void*>(address));
    }
    rt.device_blocks.clear();
    rt.host_blocks.clear();
    rt.streams.clear();
    rt.events.clear();
    rt.function_cache.clear();
    rt.resize(std::clamp(devices, 0, kMaxDevices));
    rt.driver_version = 13000;
    rt.runtime_version = 13000;
    rt.stack_limit = 1024;
    rt.set_call_fault(cudaSuccess, 0, 0);
    rt.set_launch_fault(cudaSuccess, 0);
  }
  tls_current_device = 0;
  tls_last_error = cudaSuccess;
  reset_all_constants();
}

cudaFuncCache function_cache_config(const void* function) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  const auto it = rt.function_cache.find(function);
  return it == rt.function_cache.end() ? cudaFuncCachePreferNone : it->second;
}

std::size_t used_memory(int device) {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  if (device < 0 || device >= static_cast<int>(rt.devices.size())) return 0;
  return rt.devices[static_cast<std::size_t>(device)].used;
}

std::size_t live_allocations() {
  Runtime& rt = runtime();
  std::lock_guard<std::mutex> guard(rt.lock);
  return rt.device_blocks.size();
}

}  // namespace hostdev

#endif  // !KESTROM_DEVICE_CUDA
