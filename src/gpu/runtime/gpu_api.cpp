// The memory and copy layer of the GPU modules: block lists and trackers,
// tagged allocations with the prediction mode, copies and fills, device
// selection, memory queries, the thrust temporary pool and the driver check.
#include "gpu/gpu_api.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "gpu/nvml_dynlink.h"
#include "util.h"

#if KESTROM_HOST_DEVICE
#include "device/algorithms.h"
#else
#include <thrust/system/cuda/error.h>
#include <thrust/system_error.h>
#endif

namespace alloct {

namespace {

// Storage whose object is never destroyed: blocks still live when the
// process ends stay reachable through their records.
template <class T>
union Lasting {
  T value;
  Lasting() : value() {}
  ~Lasting() {}
};

Lasting<std::vector<MemoryPtr>> device_records;
Lasting<std::vector<MemoryPtr>> host_records;
Lasting<std::vector<MemoryPtr>> host_pinned_records;
Lasting<std::vector<std::pair<void*, uint64_t>>> page_locked_records;

}  // namespace

std::vector<MemoryPtr>& list_device_ptr = device_records.value;
std::vector<MemoryPtr>& list_host_ptr = host_records.value;
std::vector<MemoryPtr>& list_host_pinned_ptr = host_pinned_records.value;
std::vector<std::pair<void*, uint64_t>>& list_page_locked = page_locked_records.value;

AllocationTracker __deviceAllocationTracker(list_device_ptr, "GPU (device)");
AllocationTracker __hostPinnedAllocationTracker(list_host_pinned_ptr, "CPU (pinned)");
AllocationTracker __hostAllocationTracker(list_host_ptr, "CPU (paged)");

AllocationTracker::AllocationTracker(std::vector<MemoryPtr>& list, const char* display_name)
    : list_(&list), display_name_(display_name) {}

AllocationTracker::~AllocationTracker() {
  if (leak_output_) printLeaks(stdout);
}

void AllocationTracker::printLeaks(std::FILE* stream) const {
  for (const MemoryPtr& record : *list_) {
    if (record.size == 0) continue;
    const char* file = record.file != nullptr ? record.file : "";
    const char* base = file;
    for (const char* c = file; *c != '\0'; ++c) {
      if (*c == '/' || *c == '\\') base = c + 1;
    }
    std::fprintf(stream, " %s memory not freed: <%s>, line %i\n", display_name_, base, record.line);
  }
}

std::vector<MemoryPtr>* getAllcationList(int type) {
  switch (type) {
    case kDevice:
      return &list_device_ptr;
    case kPaged:
      return &list_host_ptr;
    case kPinned:
      return &list_host_pinned_ptr;
    default:
      return nullptr;
  }
}

uint64_t getAllocatedSize(int type) {
  const std::vector<MemoryPtr>* list = getAllcationList(type);
  uint64_t sum = 0;
  if (list != nullptr) {
    for (const MemoryPtr& record : *list) sum += record.size;
  }
  return sum;
}

uint64_t getPageLockedSize() {
  uint64_t sum = 0;
  for (const auto& entry : list_page_locked) sum += entry.second;
  return sum;
}

bool pageLockedFindPtr(const void* pointer) {
  for (const auto& entry : list_page_locked) {
    if (entry.first == pointer) return true;
  }
  return false;
}

void pageLockedPush(void* pointer, uint64_t bytes) {
  list_page_locked.emplace_back(pointer, bytes);
}

void setMemoryLeakageOutput(bool on) {
  __deviceAllocationTracker.setLeakageOutput(on);
  __hostPinnedAllocationTracker.setLeakageOutput(on);
  __hostAllocationTracker.setLeakageOutput(on);
}

}  // namespace alloct

namespace gpu_api {

std::vector<alloct::MemoryPtr> list_prediction;

namespace {

using alloct::MemoryPtr;

// The tag of this unit's own CUDA calls.
constexpr const char* kTag = "src/gpu_api";
// Host blocks carry two words ahead of the caller's memory: the index of the
// block's record in its list and the size in bytes.
constexpr uint64_t kHeaderBytes = 2 * sizeof(uint64_t);

std::atomic<bool> prediction_mode{false};
std::atomic<uint64_t> gpu_used_mem{0};
// The device each thread made current and its allocation alignment: every
// worker thread selects its own GPU, so neither may be shared.
thread_local int current_device = -1;
thread_local uint64_t current_mem_alignment = 0;
std::atomic<uint64_t> reserved{0};
std::mutex grid_lock;
int64_t max_grid_size = 0;
bool max_grid_size_set = false;
std::vector<DevicePlan> devp_gpu_list;
std::vector<DevicePlan> devp_all_devices;
std::mutex mtx;  // serialises page-locking

uint64_t bytes_of(uint64_t count, int size) {
  return count * static_cast<uint64_t>(size);
}

// Writes the header at `block` and gives the address past it.
void* attach_header(void* block, uint64_t index, uint64_t bytes) {
  auto* words = static_cast<uint64_t*>(block);
  words[0] = index;
  words[1] = bytes;
  return words + 2;
}

// The block start of an address given out, or nullptr for a null address.
void* header_start(void* pointer) {
  if (pointer == nullptr) return nullptr;
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(pointer) - kHeaderBytes);
}

// The live record of `start` in `list`, or nullptr.
MemoryPtr* find_live(std::vector<MemoryPtr>& list, const void* start) {
  if (start == nullptr) return nullptr;
  for (MemoryPtr& record : list) {
    if (record.pointer == start && record.size != 0) return &record;
  }
  return nullptr;
}

void add_used(uint64_t bytes) {
  gpu_used_mem.fetch_add(bytes);
}

// Takes `bytes` off the device memory in use, never below 0.
void subtract_used(uint64_t bytes) {
  uint64_t used = gpu_used_mem.load();
  while (!gpu_used_mem.compare_exchange_weak(used, used - std::min(used, bytes))) {
  }
}

void sync_stream_if_asked(cudaStream_t stream, const char* file, int line) {
  if (debug_flags::getFlag(debug_flags::kFunctionSync)) {
    __gpuErrorCheck(cudaStreamSynchronize(stream), file, line);
  }
}

// The management library of the process, opened on first use.
NvmlDynlink& management_library() {
  static NvmlDynlink library;
  return library;
}

// True when the management library is loaded and knows a device on this
// PCI bus.
bool nvml_knows_pci_bus(int pci_bus) {
  if (!management_library().getStatus()) return false;
  uint64_t free_mb = 0;
  int found = 0;
  management_library().nvmlGetDeviceInfo(pci_bus, free_mb, found);
  return found == 1;
}

// Free MB of the device after selecting it, less `reserve_mb`, never below 0.
uint64_t query_free_memory(int device, uint64_t reserve_mb) {
  setDevice(device);
  std::size_t free_bytes = 0;
  std::size_t total_bytes = 0;
  __gpuErrorCheck(cudaMemGetInfo(&free_bytes, &total_bytes), kTag, __LINE__);
  const uint64_t free_mb = static_cast<uint64_t>(free_bytes) >> 20;
  return free_mb - std::min(free_mb, reserve_mb);
}

void free_live_blocks() {
  for (MemoryPtr& record : alloct::list_device_ptr) {
    if (record.size != 0) cudaFree(record.pointer);
  }
  for (MemoryPtr& record : alloct::list_host_pinned_ptr) {
    if (record.size != 0) cudaFreeHost(record.pointer);
  }
  for (MemoryPtr& record : alloct::list_host_ptr) {
    if (record.size != 0) std::free(record.pointer);
  }
  for (const auto& entry : alloct::list_page_locked) cudaHostUnregister(entry.first);
}

}  // namespace

void resetForTesting() {
  free_live_blocks();
  cudaGetLastError();
  alloct::list_device_ptr.clear();
  alloct::list_host_ptr.clear();
  alloct::list_host_pinned_ptr.clear();
  alloct::list_page_locked.clear();
  list_prediction.clear();
  prediction_mode.store(false);
  gpu_used_mem.store(0);
  current_device = -1;
  current_mem_alignment = 0;
  reserved.store(0);
  {
    std::lock_guard<std::mutex> guard(grid_lock);
    max_grid_size = 0;
    max_grid_size_set = false;
  }
  devp_gpu_list.clear();
  devp_all_devices.clear();
}

}  // namespace gpu_api

using namespace gpu_api;

void* __allocDevice(uint64_t count, int size, const char* file, int line) {
  const uint64_t bytes = bytes_of(count, size);
  if (prediction_mode.load()) {
    list_prediction.push_back({nullptr, bytes, file, line});
    return nullptr;
  }
  void* pointer = nullptr;
  const cudaError_t result = cudaMalloc(&pointer, bytes);
  __gpuErrorCheck(result, bytes, file, line);
  // An empty request gets no block: nothing to count or to free.
  if (result != cudaSuccess || pointer == nullptr) return nullptr;
  const uint64_t accounted = std::max(bytes, current_mem_alignment);
  add_used(accounted);
  alloct::list_device_ptr.push_back({pointer, accounted, file, line});
  return pointer;
}

void __freeDevice(void* pointer, const char* file, int line) {
  if (prediction_mode.load()) return;
  MemoryPtr* record = find_live(alloct::list_device_ptr, pointer);
  if (record == nullptr) return;
  __gpuErrorCheck(cudaFree(pointer), file, line);
  // The record holds what the allocation added (at least that device's
  // alignment), so the sum returns to where it was whichever device is
  // current now.
  subtract_used(record->size);
  record->size = 0;
}

void* __allocHost(uint64_t bytes, const char* file, int line) {
  if (prediction_mode.load()) return nullptr;
  void* block = nullptr;
  if (bytes <= std::numeric_limits<uint64_t>::max() - kHeaderBytes) {
    block = std::malloc(bytes + kHeaderBytes);
  }
  if (block == nullptr) {
    // The heap cannot supply the block: reported as an allocation failure
    // that names the attempted size, and the run ends at the next check.
    __gpuErrorCheck(cudaErrorMemoryAllocation, bytes, file, line);
    return nullptr;
  }
  std::vector<MemoryPtr>& list = alloct::list_host_ptr;
  void* given = attach_header(block, list.size(), bytes);
  list.push_back({block, bytes, file, line});
  return given;
}

void* __callocHost(uint64_t count, int size, const char* file, int line) {
  const uint64_t bytes = bytes_of(count, size);
  void* pointer = __allocHost(bytes, file, line);
  if (pointer != nullptr) std::memset(pointer, 0, bytes);
  return pointer;
}

void* __allocHostPinned(uint64_t count, int size, const char* file, int line) {
  if (prediction_mode.load()) return nullptr;
  const uint64_t bytes = bytes_of(count, size);
  if (debug_flags::getFlag(debug_flags::kPinnedDisabled)) return __allocHost(bytes, file, line);
  void* block = nullptr;
  const cudaError_t result = cudaMallocHost(&block, bytes + kHeaderBytes);
  __gpuErrorCheck(result, bytes + kHeaderBytes, file, line);
  if (result != cudaSuccess || block == nullptr) return nullptr;
  std::vector<MemoryPtr>& list = alloct::list_host_pinned_ptr;
  void* given = attach_header(block, list.size(), bytes);
  list.push_back({block, bytes, file, line});
  return given;
}

void __freeHost(void* pointer, const char*, int) {
  if (prediction_mode.load()) return;
  MemoryPtr* record = find_live(alloct::list_host_ptr, header_start(pointer));
  if (record == nullptr) return;
  std::free(record->pointer);
  record->size = 0;
}

void __freeHostPinned(void* pointer, const char* file, int line) {
  if (prediction_mode.load()) return;
  if (debug_flags::getFlag(debug_flags::kPinnedDisabled)) {
    __freeHost(pointer, file, line);
    return;
  }
  MemoryPtr* record = find_live(alloct::list_host_pinned_ptr, header_start(pointer));
  if (record == nullptr) return;
  __gpuErrorCheck(cudaFreeHost(record->pointer), file, line);
  record->size = 0;
}

void createStreamsAndEvents(cudaStream_t*& streams, int streamCount, cudaEvent_t*& events,
                            int eventCount, const char* file, int line) {
  streams = static_cast<cudaStream_t*>(
      __allocHost(uint64_t{sizeof(cudaStream_t)} * static_cast<uint64_t>(streamCount), file, line));
  events = static_cast<cudaEvent_t*>(
      __allocHost(uint64_t{sizeof(cudaEvent_t)} * static_cast<uint64_t>(eventCount), file, line));
  for (int k = 0; k < eventCount; ++k) __gpuErrorCheck(cudaEventCreate(&events[k]), file, line);
  for (int k = 0; k < streamCount; ++k)
    __gpuErrorCheck(cudaStreamCreateWithFlags(&streams[k], cudaStreamNonBlocking), file, line);
}

void destroyStreamsAndEvents(cudaStream_t*& streams, int streamCount, cudaEvent_t*& events,
                             int eventCount, const char* file, int line) {
  if (streams != nullptr) {
    for (int k = 0; k < streamCount; ++k)
      __gpuErrorCheck(cudaStreamDestroy(streams[k]), file, line);
    __freeHost(streams, file, line);
    streams = nullptr;
  }
  if (events != nullptr) {
    for (int k = 0; k < eventCount; ++k) __gpuErrorCheck(cudaEventDestroy(events[k]), file, line);
    __freeHost(events, file, line);
    events = nullptr;
  }
}

void __copyArrayHtoD(uint64_t count, int size, const void* source, void* destination,
                     const char* file, int line) {
  __gpuErrorCheck(cudaMemcpy(destination, source, bytes_of(count, size), cudaMemcpyHostToDevice),
                  file, line);
}

void __copyArrayDtoH(uint64_t count, int size, const void* source, void* destination,
                     const char* file, int line) {
  __gpuErrorCheck(cudaMemcpy(destination, source, bytes_of(count, size), cudaMemcpyDeviceToHost),
                  file, line);
}

void __copyArrayDtoD(uint64_t count, int size, const void* source, void* destination,
                     const char* file, int line) {
  __gpuErrorCheck(cudaMemcpy(destination, source, bytes_of(count, size), cudaMemcpyDeviceToDevice),
                  file, line);
}

void __copyArrayHtoDAsync(uint64_t count, int size, const void* source, void* destination,
                          cudaStream_t stream, const char* file, int line) {
  __gpuErrorCheck(
      cudaMemcpyAsync(destination, source, bytes_of(count, size), cudaMemcpyHostToDevice, stream),
      file, line);
  sync_stream_if_asked(stream, file, line);
}

void __copyArrayDtoHAsync(uint64_t count, int size, const void* source, void* destination,
                          cudaStream_t stream, const char* file, int line) {
  __gpuErrorCheck(
      cudaMemcpyAsync(destination, source, bytes_of(count, size), cudaMemcpyDeviceToHost, stream),
      file, line);
  sync_stream_if_asked(stream, file, line);
}

void __copyArrayDtoDAsync(uint64_t count, int size, const void* source, void* destination,
                          cudaStream_t stream, const char* file, int line) {
  __gpuErrorCheck(
      cudaMemcpyAsync(destination, source, bytes_of(count, size), cudaMemcpyDeviceToDevice, stream),
      file, line);
  sync_stream_if_asked(stream, file, line);
}

void __setArrayValue(int value, uint64_t count, int size, void* pointer, const char* file,
                     int line) {
  __gpuErrorCheck(cudaMemset(pointer, value, bytes_of(count, size)), file, line);
}

void __setArrayValueAsync(int value, uint64_t count, int size, void* pointer, cudaStream_t stream,
                          const char* file, int line) {
  __gpuErrorCheck(cudaMemsetAsync(pointer, value, bytes_of(count, size), stream), file, line);
  sync_stream_if_asked(stream, file, line);
}

void __pageLockMemory(void* pointer, uint64_t count, int size, const char* file, int line) {
  if (debug_flags::getFlag(debug_flags::kPinnedDisabled)) return;
  // An empty array has nothing to lock (the runtime refuses an empty range).
  const uint64_t bytes = bytes_of(count, size);
  if (pointer == nullptr || bytes == 0) return;
  std::lock_guard<std::mutex> guard(mtx);
  if (alloct::pageLockedFindPtr(pointer)) return;
  const cudaError_t result = cudaHostRegister(pointer, bytes, cudaHostRegisterPortable);
  __gpuErrorCheck(result, file, line);
  // A range that failed to register is not page-locked: it is not listed.
  if (result == cudaSuccess) alloct::pageLockedPush(pointer, bytes);
}

void __pageUnlockMemory(void* pointer, const char* file, int line) {
  std::lock_guard<std::mutex> guard(mtx);
  auto& list = alloct::list_page_locked;
  const auto it = std::find_if(list.begin(), list.end(),
                               [pointer](const auto& entry) { return entry.first == pointer; });
  if (it == list.end()) return;
  list.erase(it);
  __gpuErrorCheck(cudaHostUnregister(pointer), file, line);
}

void __preAllocThrust(uint64_t count, int size, CachedAllocator& pool, const char* file, int line) {
  const uint64_t bytes = (count + 17536) * static_cast<uint64_t>(size);
  if (prediction_mode.load()) {
    list_prediction.push_back({nullptr, bytes, file, line});
    return;
  }
  add_used(std::max(bytes, current_mem_alignment));
  char* block = nullptr;
  const cudaError_t result = pool.tryAllocate(static_cast<std::ptrdiff_t>(bytes), &block);
  // The pool has already said what it tried; the failure becomes the
  // pending error of this layer, which ends the run at the next check.
  __gpuErrorCheck(result, bytes, file, line);
  if (block != nullptr) pool.deallocate(block, bytes);
}

void setPredictionMode(bool on) {
  prediction_mode.store(on);
}

bool getPredictionMode() {
  return prediction_mode.load();
}

uint64_t getUsedMemory() {
  return gpu_used_mem.load() >> 20;
}

uint64_t getUsedMemoryModule(std::string_view tag) {
  constexpr uint64_t kUnit = uint64_t{2} << 20;
  uint64_t sum = 0;
  for (MemoryPtr& record : list_prediction) {
    if (record.size == 0 || record.file == nullptr || tag != record.file) continue;
    sum += record.size;
    record.size = 0;
  }
  return 2 * ((sum + kUnit - 1) / kUnit);
}

void setDevice(int device) {
  // The thread's device is read from the runtime on every call: code that
  // switches through the runtime itself (device discovery visits every
  // device) must not leave a remembered device that skips a needed switch.
  int runtime_device = -1;
  __gpuErrorCheck(cudaGetDevice(&runtime_device), kTag, __LINE__);
  current_device = runtime_device;
  if (device != current_device) {
    const cudaError_t result = cudaSetDevice(device);
    __gpuErrorCheck(result, kTag, __LINE__);
    // A failed switch leaves the thread on its device and that device's
    // alignment.
    if (result != cudaSuccess) return;
    current_device = device;
  }
  // The alignment is looked up on every call, so that a thread's first
  // device gets it even when the runtime had already made it current.
  for (const DevicePlan& plan : devp_all_devices) {
    if (plan.device == device) current_mem_alignment = plan.alignment;
  }
}

void setReservedSize(uint64_t mb) {
  reserved.store(mb + 10);
}

uint64_t getReservedSize() {
  return reserved.load();
}

uint64_t getFreeMemory(int device, int pci_bus) {
  // The reserve is kept back only on a device the management library knows.
  return query_free_memory(device, nvml_knows_pci_bus(pci_bus) ? reserved.load() : 0);
}

uint64_t getProcUsedMemory(int, int pci_bus) {
  uint64_t mb = 0;
  management_library().nvmlGetProcInfo(pci_bus, mb);
  return mb;
}

int64_t getMaxGridSize() {
  std::lock_guard<std::mutex> guard(grid_lock);
  if (!max_grid_size_set) {
    int device = 0;
    __gpuErrorCheck(cudaGetDevice(&device), kTag, __LINE__);
    cudaDeviceProp properties{};
    const cudaError_t result = cudaGetDeviceProperties(&properties, device);
    __gpuErrorCheck(result, kTag, __LINE__);
    if (result != cudaSuccess) return 0;
    max_grid_size = properties.maxGridSize[0];
    max_grid_size_set = true;
  }
  return max_grid_size;
}

void setDevicePlannerData(const std::vector<DevicePlan>& planned,
                          const std::vector<DevicePlan>& all_devices) {
  devp_gpu_list = planned;
  devp_all_devices = all_devices;
}

int getDevicePlannerData(std::vector<DevicePlan>& planned, std::vector<DevicePlan>& all_devices) {
  planned.clear();
  all_devices.clear();
  planned = devp_gpu_list;
  all_devices = devp_all_devices;
  return static_cast<int>(planned.size());
}

void checkCudaCompatibility() {
  int driver = 0;
  __gpuErrorCheck(cudaDriverGetVersion(&driver), kTag, __LINE__);
  if (driver == 0) return;
  bool compatible = driver >= 11000;
  if (compatible) {
    int runtime = 0;
    __gpuErrorCheck(cudaRuntimeGetVersion(&runtime), kTag, __LINE__);
    if (runtime == 0) return;
    compatible = driver / 1000 >= runtime / 1000;
  }
  if (compatible) return;
  std::fprintf(stderr, " Error: This software requires a CUDA 11 compatible driver.\n");
  std::fprintf(stderr, "        Please, visit %.*s and download the latest driver.\n\n",
               static_cast<int>(gpu_report::kDriverDownloadAddress.size()),
               gpu_report::kDriverDownloadAddress.data());
  stop_code_(1);
}

// ---- Thrust temporary pool ------------------------------------------------------

namespace {

// Raises a failed pool allocation as a thrust device allocation does.
[[noreturn]] void raise_pool_failure(cudaError_t code) {
#if KESTROM_HOST_DEVICE
  devlib::detail::throw_failure(code);
#else
  if (code == cudaErrorMemoryAllocation) throw std::bad_alloc();
  throw thrust::system_error(code, thrust::cuda_category());
#endif
}

}  // namespace

CachedAllocator::~CachedAllocator() {
  freeAll();
}

cudaError_t CachedAllocator::tryAllocate(std::ptrdiff_t bytes, char** block) {
  *block = nullptr;
  // Equal sizes keep the order they were freed in: the first is the earliest.
  const auto fit = free_blocks_.lower_bound(bytes);
  if (fit != free_blocks_.end()) {
    *block = fit->second;
    allocated_blocks_.emplace(fit->second, fit->first);
    free_blocks_.erase(fit);
    return cudaSuccess;
  }
  // A request of no bytes still takes a block of its own.
  const std::ptrdiff_t size = std::max<std::ptrdiff_t>(bytes, 1);
  void* pointer = nullptr;
  const cudaError_t result = cudaMalloc(&pointer, static_cast<std::size_t>(size));
  if (result != cudaSuccess) {
    std::fprintf(stderr, "Thrust malloc error, tried to alllocate %td ( %td MB )\n", bytes,
                 bytes / 1048576);
    return result;
  }
  *block = static_cast<char*>(pointer);
  allocated_blocks_.emplace(*block, size);
  return cudaSuccess;
}

char* CachedAllocator::allocate(std::ptrdiff_t bytes) {
  char* block = nullptr;
  if (const cudaError_t result = tryAllocate(bytes, &block)) raise_pool_failure(result);
  return block;
}

void CachedAllocator::deallocate(char* pointer, std::size_t) {
  const auto it = allocated_blocks_.find(pointer);
  if (it == allocated_blocks_.end()) return;
  free_blocks_.emplace(it->second, it->first);
  allocated_blocks_.erase(it);
}

void CachedAllocator::freeAll() {
  for (const auto& [size, pointer] : free_blocks_) {
    __gpuErrorCheck(cudaFree(pointer), "src/gpu_api", __LINE__);
  }
  for (const auto& [pointer, size] : allocated_blocks_) {
    __gpuErrorCheck(cudaFree(pointer), "src/gpu_api", __LINE__);
  }
  free_blocks_.clear();
  allocated_blocks_.clear();
}
