// The host device: the part of the CUDA runtime interface that the solver's
// GPU code uses, implemented on the CPU where no GPU exists. Names, argument
// lists and error codes are those of the runtime; device memory is host
// memory, streams and events run in order on the calling thread, constant
// storage is kept per device and kernels run on the CPU cores
// (inc/device/host_kernel.h). Settings and fault injection for tests are in
// namespace hostdev at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/host_types.h"

enum cudaError_t : int {
  cudaSuccess = 0,
  cudaErrorInvalidValue = 1,
  cudaErrorMemoryAllocation = 2,
  cudaErrorInitializationError = 3,
  cudaErrorCudartUnloading = 4,
  cudaErrorInvalidConfiguration = 9,
  cudaErrorInvalidPitchValue = 12,
  cudaErrorInvalidSymbol = 13,
  cudaErrorInvalidHostPointer = 16,
  cudaErrorInvalidDevicePointer = 17,
  cudaErrorInvalidMemcpyDirection = 21,
  cudaErrorInsufficientDriver = 35,
  cudaErrorCallRequiresNewerDriver = 36,
  cudaErrorDevicesUnavailable = 46,
  cudaErrorMissingConfiguration = 52,
  cudaErrorInvalidDeviceFunction = 98,
  cudaErrorNoDevice = 100,
  cudaErrorInvalidDevice = 101,
  cudaErrorInvalidKernelImage = 200,
  cudaErrorNoKernelImageForDevice = 209,
  cudaErrorPeerAccessUnsupported = 217,
  cudaErrorInvalidResourceHandle = 400,
  cudaErrorSymbolNotFound = 500,
  cudaErrorNotReady = 600,
  cudaErrorIllegalAddress = 700,
  cudaErrorLaunchOutOfResources = 701,
  cudaErrorLaunchTimeout = 702,
  cudaErrorPeerAccessAlreadyEnabled = 704,
  cudaErrorPeerAccessNotEnabled = 705,
  cudaErrorSetOnActiveProcess = 708,
  cudaErrorAssert = 710,
  cudaErrorHostMemoryAlreadyRegistered = 712,
  cudaErrorHostMemoryNotRegistered = 713,
  cudaErrorIllegalInstruction = 715,
  cudaErrorMisalignedAddress = 716,
  cudaErrorLaunchFailure = 719,
  cudaErrorNotSupported = 801,
  cudaErrorUnknown = 999,
};

enum cudaMemcpyKind : int {
  cudaMemcpyHostToHost = 0,
  cudaMemcpyHostToDevice = 1,
  cudaMemcpyDeviceToHost = 2,
  cudaMemcpyDeviceToDevice = 3,
  cudaMemcpyDefault = 4,
};

enum cudaFuncCache : int {
  cudaFuncCachePreferNone = 0,
  cudaFuncCachePreferShared = 1,
  cudaFuncCachePreferL1 = 2,
  cudaFuncCachePreferEqual = 3,
};

enum cudaLimit : int {
  cudaLimitStackSize = 0,
  cudaLimitPrintfFifoSize = 1,
  cudaLimitMallocHeapSize = 2,
};

// Attribute numbers as the runtime numbers them.
enum cudaDeviceAttr : int {
  cudaDevAttrMaxThreadsPerBlock = 1,
  cudaDevAttrMaxBlockDimX = 2,
  cudaDevAttrMaxBlockDimY = 3,
  cudaDevAttrMaxBlockDimZ = 4,
  cudaDevAttrMaxGridDimX = 5,
  cudaDevAttrMaxGridDimY = 6,
  cudaDevAttrMaxGridDimZ = 7,
  cudaDevAttrMaxSharedMemoryPerBlock = 8,
  cudaDevAttrTotalConstantMemory = 9,
  cudaDevAttrWarpSize = 10,
  cudaDevAttrClockRate = 13,
  cudaDevAttrTextureAlignment = 14,
  cudaDevAttrMultiProcessorCount = 16,
  cudaDevAttrKernelExecTimeout = 17,
  cudaDevAttrIntegrated = 18,
  cudaDevAttrCanMapHostMemory = 19,
  cudaDevAttrComputeMode = 20,
  cudaDevAttrConcurrentKernels = 31,
  cudaDevAttrEccEnabled = 32,
  cudaDevAttrPciBusId = 33,
  cudaDevAttrPciDeviceId = 34,
  cudaDevAttrMemoryClockRate = 36,
  cudaDevAttrGlobalMemoryBusWidth = 37,
  cudaDevAttrL2CacheSize = 38,
  cudaDevAttrMaxThreadsPerMultiProcessor = 39,
  cudaDevAttrAsyncEngineCount = 40,
  cudaDevAttrUnifiedAddressing = 41,
  cudaDevAttrPciDomainId = 50,
  cudaDevAttrComputeCapabilityMajor = 75,
  cudaDevAttrComputeCapabilityMinor = 76,
};

// The fields that both this runtime and the CUDA 13 runtime have. Clock rate,
// watchdog flag and compute mode are read with cudaDeviceGetAttribute.
struct cudaDeviceProp {
  char name[256];
  std::size_t totalGlobalMem;
  std::size_t sharedMemPerBlock;
  int regsPerBlock;
  int warpSize;
  std::size_t memPitch;
  int maxThreadsPerBlock;
  int maxThreadsDim[3];
  int maxGridSize[3];
  std::size_t totalConstMem;
  int major;
  int minor;
  std::size_t textureAlignment;
  int multiProcessorCount;
  int integrated;
  int canMapHostMemory;
  int concurrentKernels;
  int ECCEnabled;
  int pciBusID;
  int pciDeviceID;
  int pciDomainID;
  int asyncEngineCount;
  int unifiedAddressing;
  int memoryBusWidth;
  int l2CacheSize;
  int maxThreadsPerMultiProcessor;
  std::size_t sharedMemPerMultiprocessor;
  int regsPerMultiprocessor;
  int managedMemory;
  int isMultiGpuBoard;
  std::size_t sharedMemPerBlockOptin;
};

struct hostdev_stream;
struct hostdev_event;
using cudaStream_t = hostdev_stream*;
using cudaEvent_t = hostdev_event*;

// Special stream handles of the runtime.
#define cudaStreamLegacy (reinterpret_cast<cudaStream_t>(0x1))
#define cudaStreamPerThread (reinterpret_cast<cudaStream_t>(0x2))

constexpr unsigned int cudaStreamDefault = 0x0;
constexpr unsigned int cudaStreamNonBlocking = 0x1;
constexpr unsigned int cudaEventDefault = 0x0;
constexpr unsigned int cudaEventBlockingSync = 0x1;
constexpr unsigned int cudaEventDisableTiming = 0x2;
constexpr unsigned int cudaEventInterprocess = 0x4;
constexpr unsigned int cudaHostAllocDefault = 0x0;
constexpr unsigned int cudaHostAllocPortable = 0x1;
constexpr unsigned int cudaHostAllocMapped = 0x2;
constexpr unsigned int cudaHostAllocWriteCombined = 0x4;
constexpr unsigned int cudaHostRegisterDefault = 0x0;
constexpr unsigned int cudaHostRegisterPortable = 0x1;
constexpr unsigned int cudaHostRegisterMapped = 0x2;
constexpr unsigned int cudaHostRegisterIoMemory = 0x4;
constexpr unsigned int cudaHostRegisterReadOnly = 0x8;
constexpr unsigned int cudaDeviceScheduleAuto = 0x0;
constexpr unsigned int cudaDeviceScheduleSpin = 0x1;
constexpr unsigned int cudaDeviceScheduleYield = 0x2;
constexpr unsigned int cudaDeviceScheduleBlockingSync = 0x4;
constexpr unsigned int cudaDeviceMapHost = 0x8;
constexpr unsigned int cudaDeviceLmemResizeToMax = 0x10;

// Errors.
cudaError_t cudaGetLastError();
cudaError_t cudaPeekAtLastError();
const char* cudaGetErrorString(cudaError_t error);
const char* cudaGetErrorName(cudaError_t error);

// Devices.
cudaError_t cudaGetDeviceCount(int* count);
cudaError_t cudaSetDevice(int device);
cudaError_t cudaGetDevice(int* device);
cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device);
cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attr, int device);
cudaError_t cudaDeviceGetPCIBusId(char* pci_bus_id, int length, int device);
cudaError_t cudaSetDeviceFlags(unsigned int flags);
cudaError_t cudaGetDeviceFlags(unsigned int* flags);
cudaError_t cudaDeviceSynchronize();
cudaError_t cudaDeviceReset();
cudaError_t cudaMemGetInfo(std::size_t* free_bytes, std::size_t* total_bytes);
cudaError_t cudaDriverGetVersion(int* version);
cudaError_t cudaRuntimeGetVersion(int* version);
cudaError_t cudaDeviceCanAccessPeer(int* can_access, int device, int peer_device);
cudaError_t cudaDeviceEnablePeerAccess(int peer_device, unsigned int flags);
cudaError_t cudaDeviceDisablePeerAccess(int peer_device);
cudaError_t cudaDeviceSetCacheConfig(cudaFuncCache config);
cudaError_t cudaDeviceGetCacheConfig(cudaFuncCache* config);
cudaError_t cudaDeviceSetLimit(cudaLimit limit, std::size_t value);
cudaError_t cudaDeviceGetLimit(std::size_t* value, cudaLimit limit);

// Memory.
cudaError_t cudaMalloc(void** device_ptr, std::size_t size);
cudaError_t cudaFree(void* device_ptr);
cudaError_t cudaMallocHost(void** host_ptr, std::size_t size);
cudaError_t cudaHostAlloc(void** host_ptr, std::size_t size, unsigned int flags);
cudaError_t cudaFreeHost(void* host_ptr);
cudaError_t cudaHostRegister(void* host_ptr, std::size_t size, unsigned int flags);
cudaError_t cudaHostUnregister(void* host_ptr);
cudaError_t cudaMemcpy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind);
cudaError_t cudaMemcpyAsync(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind,
                            cudaStream_t stream = nullptr);
cudaError_t cudaMemcpyPeer(void* dst, int dst_device, const void* src, int src_device,
                           std::size_t count);
cudaError_t cudaMemcpyPeerAsync(void* dst, int dst_device, const void* src, int src_device,
                                std::size_t count, cudaStream_t stream = nullptr);
cudaError_t cudaMemset(void* device_ptr, int value, std::size_t count);
cudaError_t cudaMemsetAsync(void* device_ptr, int value, std::size_t count,
                            cudaStream_t stream = nullptr);

// Streams and events.
cudaError_t cudaStreamCreate(cudaStream_t* stream);
cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags);
cudaError_t cudaStreamDestroy(cudaStream_t stream);
cudaError_t cudaStreamSynchronize(cudaStream_t stream);
cudaError_t cudaStreamQuery(cudaStream_t stream);
cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int flags = 0);
cudaError_t cudaEventCreate(cudaEvent_t* event);
cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags);
cudaError_t cudaEventDestroy(cudaEvent_t event);
cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream = nullptr);
cudaError_t cudaEventQuery(cudaEvent_t event);
cudaError_t cudaEventSynchronize(cudaEvent_t event);
cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end);

namespace hostdev::detail {
cudaError_t copy_to_symbol(const void* symbol, std::size_t symbol_size, const void* src,
                           std::size_t count, std::size_t offset, cudaMemcpyKind kind,
                           cudaStream_t stream, bool async);
cudaError_t copy_from_symbol(void* dst, const void* symbol, std::size_t symbol_size,
                             std::size_t count, std::size_t offset, cudaMemcpyKind kind,
                             cudaStream_t stream, bool async);
cudaError_t set_cache_config(const void* function, cudaFuncCache config);
cudaError_t occupancy_blocks(int* blocks, const void* function, int block_size,
                             std::size_t dynamic_shared);
cudaError_t occupancy_block_size(int* min_grid_size, int* block_size, const void* function,
                                 std::size_t dynamic_shared, int block_size_limit);
}  // namespace hostdev::detail

// Constant and device symbols: the symbol is the __constant__ object itself.
template <class T>
cudaError_t cudaMemcpyToSymbol(const T& symbol, const void* src, std::size_t count,
                               std::size_t offset = 0,
                               cudaMemcpyKind kind = cudaMemcpyHostToDevice) {
  return hostdev::detail::copy_to_symbol(&symbol, sizeof(T), src, count, offset, kind, nullptr,
                                         false);
}
template <class T>
cudaError_t cudaMemcpyToSymbolAsync(const T& symbol, const void* src, std::size_t count,
                                    std::size_t offset = 0,
                                    cudaMemcpyKind kind = cudaMemcpyHostToDevice,
                                    cudaStream_t stream = nullptr) {
  return hostdev::detail::copy_to_symbol(&symbol, sizeof(T), src, count, offset, kind, stream,
                                         true);
}
template <class T>
cudaError_t cudaMemcpyFromSymbol(void* dst, const T& symbol, std::size_t count,
                                 std::size_t offset = 0,
                                 cudaMemcpyKind kind = cudaMemcpyDeviceToHost) {
  return hostdev::detail::copy_from_symbol(dst, &symbol, sizeof(T), count, offset, kind, nullptr,
                                           false);
}
template <class T>
cudaError_t cudaMemcpyFromSymbolAsync(void* dst, const T& symbol, std::size_t count,
                                      std::size_t offset = 0,
                                      cudaMemcpyKind kind = cudaMemcpyDeviceToHost,
                                      cudaStream_t stream = nullptr) {
  return hostdev::detail::copy_from_symbol(dst, &symbol, sizeof(T), count, offset, kind, stream,
                                           true);
}

// Kernel attributes: kernels are plain functions here.
template <class F>
cudaError_t cudaFuncSetCacheConfig(F* function, cudaFuncCache config) {
  return hostdev::detail::set_cache_config(reinterpret_cast<const void*>(function), config);
}
template <class F>
cudaError_t cudaOccupancyMaxActiveBlocksPerMultiprocessor(int* blocks, F* function, int block_size,
                                                          std::size_t dynamic_shared) {
  return hostdev::detail::occupancy_blocks(blocks, reinterpret_cast<const void*>(function),
                                           block_size, dynamic_shared);
}
template <class F>
cudaError_t cudaOccupancyMaxPotentialBlockSize(int* min_grid_size, int* block_size, F* function,
                                               std::size_t dynamic_shared = 0,
                                               int block_size_limit = 0) {
  return hostdev::detail::occupancy_block_size(min_grid_size, block_size,
                                               reinterpret_cast<const void*>(function),
                                               dynamic_shared, block_size_limit);
}

// Settings of the host device and fault injection for tests.
//
// Each setting also comes from the environment when the runtime is first
// used (for deck runs of the executable); reset_all goes back to the
// built-in defaults, not to the environment. A per-device list gives device
// i its i-th value; devices past the end of the list keep the default and
// values past the last device are unused. A malformed value leaves its
// variable ignored, with one line on standard error naming it.
//
//   KESTROM_HOST_DEVICES=3                 number of devices (0 to 64; default 1)
//   KESTROM_HOST_DEVICE_MEMORY=1000,2000   device memory in MB (default: the machine's)
//   KESTROM_HOST_DEVICE_CAPABILITY=8.0,3.5 compute capability major.minor (default 8.0)
//   KESTROM_HOST_DEVICE_WATCHDOG=0,1       kernel run-time limit flag, 0 or 1 (default 0)
//   KESTROM_HOST_DEVICE_CLOCK=1500000      clock rate in kHz (default 1000000)
//   KESTROM_HOST_DEVICE_SMS=80,40          multiprocessor count (default: the CPU cores)
//   KESTROM_HOST_DEVICE_COPY_ENGINES=0,2   copy engines reported, 0 to 2 (default 0)
//   KESTROM_HOST_DEVICE_ALIGNMENT=512      texture alignment in bytes, a power of two
//                                          (default 512)
//   KESTROM_HOST_DEVICE_PEERS=0-1,2-3      pairs of devices that cannot reach each other,
//                                          in either direction (default: every pair can)
//   KESTROM_HOST_VERSIONS=11020,11040      driver and runtime versions (default 13000,13000)
//   KESTROM_HOST_FAIL_CALL=2,1,5           fail `count` calls (default 1) with `code` after
//                                          letting `after` calls pass (default 0):
//                                          code[,count[,after]]
//   KESTROM_HOST_FAIL_LAUNCH=700,3         fail the launch after `after` clean launches
//                                          (default 0) with `code`: code[,after]
//
// The device name always reads "Host device <n> (CPU emulation)".
namespace hostdev {

constexpr int kMaxDevices = 64;

// Number of emulated devices (0 to kMaxDevices); set before the first
// runtime call, or after the devices are idle. Added devices take the
// default settings.
void set_device_count(int count);

// The settings of one device (devices that do not exist are ignored); they
// survive cudaDeviceReset.
// Device memory that cudaMalloc may hand out (cudaMemGetInfo's total).
void set_memory_quota(int device, std::size_t bytes);
// The free memory that cudaMemGetInfo reports, whatever is in use (the
// quota still bounds cudaMalloc); cleared, it reports the quota less the
// memory in use again.
void set_reported_free_memory(int device, std::size_t bytes);
void clear_reported_free_memory(int device);
void set_compute_capability(int device, int major, int minor);
// cudaDevAttrKernelExecTimeout: a display watchdog limits kernel run time.
void set_watchdog(int device, bool on);
// cudaDevAttrClockRate, in kHz.
void set_clock_rate(int device, int khz);
void set_multiprocessor_count(int device, int count);
// cudaDevAttrAsyncEngineCount. The host device runs its copies in stream
// order with the kernels (none overlaps a kernel) and reports 0; a test may
// report copy engines to exercise code that plans copies behind kernels.
void set_copy_engines(int device, int count);
// The texture alignment in bytes (a power of two; others are ignored). Device
// allocations are counted against the memory in whole units of it.
void set_texture_alignment(int device, std::size_t bytes);

// Whether `device` can reach `peer` (cudaDeviceCanAccessPeer; without it
// cudaDeviceEnablePeerAccess fails with cudaErrorPeerAccessUnsupported). One
// direction; by default every device reaches every other.
void set_peer_access(int device, int peer, bool can_access);

// Versions reported by cudaDriverGetVersion and cudaRuntimeGetVersion.
void set_versions(int driver, int runtime);

// After `after` calls have passed, the next `count` runtime calls fail with
// `code` and do nothing else. The calls counted are those that can fail on a
// device: every call but the error texts, the current-device, property,
// attribute, PCI, peer-query and version queries. Codes of a failed kernel
// (700, 710, 715, 716, 719) also leave the current device in the sticky
// error state.
void fail_next_calls(cudaError_t code, int count = 1, int after = 0);

// After `after` clean launches, the next kernel launch (or device-wide
// reduction or sort) fails with `code`. A configuration or resource code (2,
// 9, 35, 209, ...) fails the launch itself: the kernel does not run and the
// code is the last error. A code of a failed kernel (700, 710, 715, 716, 719)
// lets the launch return cleanly and leaves the device in the sticky error
// state, reported by the next call, as an asynchronous fault is on a GPU.
void fail_next_launch(cudaError_t code, int after = 0);

// The last kernel launch that the calling thread started and that ran: its
// kernel, grid, block and form (barrier or plain), and how many launches ran
// on the thread so far. Lets tests see which instance and block size a
// launcher chose.
struct LaunchRecord {
  const void* kernel = nullptr;
  dim3 grid{0, 0, 0};
  dim3 block{0, 0, 0};
  bool barrier = false;
  std::uint64_t count = 0;
};
LaunchRecord last_launch();

// The cache preference last set for a kernel with cudaFuncSetCacheConfig
// (cudaFuncCachePreferNone when none was).
cudaFuncCache function_cache_config(const void* function);

// Clears pending faults, sticky errors, allocations, streams, events and
// settings: the state of a fresh process with `devices` devices.
void reset_all(int devices = 1);

// Bytes of device memory in use on a device (as counted against the quota).
std::size_t used_memory(int device);

// Number of live device allocations on all devices.
std::size_t live_allocations();

}  // namespace hostdev
