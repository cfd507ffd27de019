// The memory and copy layer of the GPU modules: device, page-locked and
// ordinary host blocks tracked by call site, a prediction mode that only
// records sizes (so a module learns its memory need before anything is
// allocated), copies and fills checked through __gpuErrorCheck, device
// selection, free-memory queries and the thrust temporary pool.
//
// The functions whose names begin with two underscores take the call site's
// tag ("src/<unit>" or "cuda_src/<file>") and line as their last arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "device/runtime.h"
#include "gpu/device_plan.h"
#include "gpu/gpu_error.h"

namespace alloct {

struct MemoryPtr {
  void* pointer = nullptr;
  uint64_t size = 0;           // bytes; 0 once freed
  const char* file = nullptr;  // the caller's tag, not copied
  int line = 0;
};

enum MemoryPtrType : int { kDevice = 0, kPaged = 1, kPinned = 2 };

// The block lists grow for the whole run; a freed block keeps its record
// with size 0. They are never destroyed: the leak report and any release at
// process exit still find their records.
extern std::vector<MemoryPtr>& list_device_ptr;
extern std::vector<MemoryPtr>& list_host_ptr;
extern std::vector<MemoryPtr>& list_host_pinned_ptr;
// Existing host arrays page-locked in place: (pointer, bytes).
extern std::vector<std::pair<void*, uint64_t>>& list_page_locked;

class AllocationTracker {
 public:
  AllocationTracker(std::vector<MemoryPtr>& list, const char* display_name);
  ~AllocationTracker();  // the leak report at process exit, when its output is on
  void setLeakageOutput(bool on) { leak_output_ = on; }
  bool leakageOutput() const { return leak_output_; }
  // One line per live record: " %s memory not freed: <%s>, line %i".
  void printLeaks(std::FILE* stream) const;

 private:
  std::vector<MemoryPtr>* list_;
  const char* display_name_;
  bool leak_output_ = false;
};

extern AllocationTracker __deviceAllocationTracker;      // "GPU (device)"
extern AllocationTracker __hostPinnedAllocationTracker;  // "CPU (pinned)"
extern AllocationTracker __hostAllocationTracker;        // "CPU (paged)"

// The list of a block kind; nullptr for other values.
std::vector<MemoryPtr>* getAllcationList(int type);
// Sum of the sizes in the list of a kind (0 for other values).
uint64_t getAllocatedSize(int type);
// Sum of the bytes of the page-locked-in-place list.
uint64_t getPageLockedSize();
bool pageLockedFindPtr(const void* pointer);
void pageLockedPush(void* pointer, uint64_t bytes);
void setMemoryLeakageOutput(bool on);

}  // namespace alloct

// Device-memory pool of one module for the thrust temporaries: the smallest
// free block that fits is reused; otherwise a new device block is taken.
class CachedAllocator {
 public:
  using value_type = char;
  CachedAllocator() = default;
  CachedAllocator(const CachedAllocator&) = delete;
  CachedAllocator& operator=(const CachedAllocator&) = delete;
  ~CachedAllocator();  // frees every block of both maps

  // Throws as thrust's device allocation does when no device block can be had
  // (after saying so on standard error).
  char* allocate(std::ptrdiff_t bytes);
  // The same without the throw: the runtime's result, and the block or
  // nullptr in `block`.
  cudaError_t tryAllocate(std::ptrdiff_t bytes, char** block);
  void deallocate(char* pointer, std::size_t bytes);
  // Frees every block of both maps on the current device.
  void freeAll();

  std::size_t freeBlocks() const { return free_blocks_.size(); }
  std::size_t allocatedBlocks() const { return allocated_blocks_.size(); }

 private:
  std::multimap<std::ptrdiff_t, char*> free_blocks_;
  std::map<char*, std::ptrdiff_t> allocated_blocks_;
};

void* __allocDevice(uint64_t count, int size, const char* file, int line);
void __freeDevice(void* pointer, const char* file, int line);
void* __allocHost(uint64_t bytes, const char* file, int line);
void* __callocHost(uint64_t count, int size, const char* file, int line);
void* __allocHostPinned(uint64_t count, int size, const char* file, int line);
void __freeHost(void* pointer, const char* file, int line);
void __freeHostPinned(void* pointer, const char* file, int line);
// Allocates a module's host arrays of streams (non-blocking) and of events
// and creates them.
void createStreamsAndEvents(cudaStream_t*& streams, int streamCount, cudaEvent_t*& events,
                            int eventCount, const char* file, int line);
// Destroys a module's host arrays of streams and of events (either may be
// null) and frees the arrays; both pointers are null afterwards.
void destroyStreamsAndEvents(cudaStream_t*& streams, int streamCount, cudaEvent_t*& events,
                             int eventCount, const char* file, int line);

void __copyArrayHtoD(uint64_t count, int size, const void* source, void* destination,
                     const char* file, int line);
void __copyArrayDtoH(uint64_t count, int size, const void* source, void* destination,
                     const char* file, int line);
void __copyArrayDtoD(uint64_t count, int size, const void* source, void* destination,
                     const char* file, int line);
void __copyArrayHtoDAsync(uint64_t count, int size, const void* source, void* destination,
                          cudaStream_t stream, const char* file, int line);
void __copyArrayDtoHAsync(uint64_t count, int size, const void* source, void* destination,
                          cudaStream_t stream, const char* file, int line);
void __copyArrayDtoDAsync(uint64_t count, int size, const void* source, void* destination,
                          cudaStream_t stream, const char* file, int line);
// Host-to-device copy into a constant-memory symbol at offset 0.
template <class Symbol>
void __copyArrayConstant(uint64_t count, int size, const void* source, const Symbol& symbol,
                         const char* file, int line);
void __setArrayValue(int value, uint64_t count, int size, void* pointer, const char* file,
                     int line);
void __setArrayValueAsync(int value, uint64_t count, int size, void* pointer, cudaStream_t stream,
                          const char* file, int line);
void __pageLockMemory(void* pointer, uint64_t count, int size, const char* file, int line);
// Gives a range locked by __pageLockMemory back (checked); others are left.
void __pageUnlockMemory(void* pointer, const char* file, int line);
void __preAllocThrust(uint64_t count, int size, CachedAllocator& pool, const char* file, int line);

namespace gpu_api {

// Prediction records: null pointer, size, tag, line.
extern std::vector<alloct::MemoryPtr> list_prediction;

// For tests: the state of a fresh process (lists, counters, prediction,
// reserve, planner data, the calling thread's device and alignment).
void resetForTesting();

}  // namespace gpu_api

void setPredictionMode(bool on);
bool getPredictionMode();
// gpu_used_mem in MB.
uint64_t getUsedMemory();
// Predicted MB of the records with this tag, in whole 2-MB units; each
// record is counted once.
uint64_t getUsedMemoryModule(std::string_view tag);
// Makes the device current on the calling thread (checked) and takes its
// allocation alignment from the all-devices list.
void setDevice(int device);
void setReservedSize(uint64_t mb);
uint64_t getReservedSize();
uint64_t getFreeMemory(int device, int pci_bus);
uint64_t getProcUsedMemory(int unused, int pci_bus);
int64_t getMaxGridSize();
void setDevicePlannerData(const std::vector<DevicePlan>& planned,
                          const std::vector<DevicePlan>& all_devices);
int getDevicePlannerData(std::vector<DevicePlan>& planned, std::vector<DevicePlan>& all_devices);
// Ends the process (exit code 1) when the driver is older than CUDA 11 or
// older than the runtime.
void checkCudaCompatibility();

template <class Symbol>
void __copyArrayConstant(uint64_t count, int size, const void* source, const Symbol& symbol,
                         const char* file, int line) {
  __gpuErrorCheck(cudaMemcpyToSymbol(symbol, source, count * static_cast<uint64_t>(size), 0,
                                     cudaMemcpyHostToDevice),
                  0, file, line);
}

// Typed forms for the modules, under the module's tag: a device block of count
// items of T (nothing for a count of 0; in prediction mode only recorded, the
// pointer left as it is), its release (null afterwards), and a synchronous
// upload that does nothing unless both sides exist and count > 0.
template <class T>
void allocateDeviceArray(T*& pointer, uint64_t count, const char* tag, int line) {
  if (count == 0) return;
  void* block = __allocDevice(count, sizeof(T), tag, line);
  if (!getPredictionMode() && block != nullptr) pointer = static_cast<T*>(block);
}

template <class T>
void freeDeviceArray(T*& pointer, const char* tag, int line) {
  if (pointer != nullptr) __freeDevice(pointer, tag, line);
  pointer = nullptr;
}

template <class T>
void uploadArray(const T* host, T* device, uint64_t count, const char* tag, int line) {
  if (host != nullptr && device != nullptr && count > 0)
    __copyArrayHtoD(count, sizeof(T), host, device, tag, line);
}
