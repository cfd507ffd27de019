// Device-wide sorts and reductions of the SPH library in numbered slots: per
// slot a key/value double buffer with the temporary storage of its sort and
// of every reduction of up to the slot's size, and, for slots 0 to 7, one
// result buffer per reduction. All memory comes from the module's caching
// allocator. A call that cannot be carried out is reported through
// __gpuErrorCheck and changes nothing.
#include <algorithm>
#include <array>
#include <cstddef>

#include "device/algorithms.h"
#include "device/device.h"
#include "gpu/gpu_error.h"
#include "vesk_2d.h"

namespace {

constexpr const char* kModule = "src/kernel_sph_cub.cu";

// Result buffers of one slot, one per reduction.
struct ResultBuffers {
  double* double_sum = nullptr;
  double4* double4_sum = nullptr;
  float* float_sum = nullptr;
  float4* float4_sum = nullptr;
  uint32_t* uint_sum = nullptr;
  double* double_min = nullptr;
  double* double_max = nullptr;
  float* float_min = nullptr;
  float* float_max = nullptr;
  uint32_t* uint_min = nullptr;
  uint32_t* uint_max = nullptr;
};

// Cleanup at destruction switched off: the allocator may outlive the
// device's runtime when the library is unloaded.
devlib::CachingDeviceAllocator g_allocator(true);
devlib::DoubleBuffer<uint32_t> d_keys[kSPHCubSlots];
devlib::DoubleBuffer<uint32_t> d_values[kSPHCubSlots];
void* d_temp_storage[kSPHCubSlots] = {};
std::size_t temp_storage_bytes[kSPHCubSlots] = {};
uint64_t slot_capacity[kSPHCubSlots] = {};
bool slot_initialised[kSPHCubSlots] = {};
ResultBuffers d_results[kSPHCubResultSlots];

// Component-wise sum of four-component values.
struct Add4 {
  template <class V>
  KESTROM_HD V operator()(const V& a, const V& b) const {
    return V{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
  }
};

void refuse(int line) {
  __gpuErrorCheck(cudaErrorInvalidValue, kModule, line);
}

bool known(uint32_t slot) {
  return slot < kSPHCubSlots;
}

bool has_results(uint32_t slot) {
  return slot < kSPHCubResultSlots && slot_initialised[slot];
}

// Every reduction of one slot: (temporary, bytes, values, n, stream) for the
// size query and the call.
template <class T>
cudaError_t sum(void* temp, std::size_t& bytes, const T* in, T* out, int n, cudaStream_t s) {
  return devlib::DeviceReduce::Sum(temp, bytes, in, out, n, s);
}
template <class T>
cudaError_t sum4(void* temp, std::size_t& bytes, const T* in, T* out, int n, cudaStream_t s) {
  return devlib::DeviceReduce::Reduce(temp, bytes, in, out, n, Add4{}, T{0, 0, 0, 0}, s);
}
template <class T>
cudaError_t minimum(void* temp, std::size_t& bytes, const T* in, T* out, int n, cudaStream_t s) {
  return devlib::DeviceReduce::Min(temp, bytes, in, out, n, s);
}
template <class T>
cudaError_t maximum(void* temp, std::size_t& bytes, const T* in, T* out, int n, cudaStream_t s) {
  return devlib::DeviceReduce::Max(temp, bytes, in, out, n, s);
}

// Temporary bytes of the sort and of every reduction over n values.
std::size_t storage_bytes(uint32_t slot, int n) {
  std::size_t need = 0;
  std::size_t bytes = 0;
  auto take = [&](cudaError_t e) {
    if (e == cudaSuccess && bytes > need) need = bytes;
    bytes = 0;
  };
  take(devlib::DeviceRadixSort::SortPairs(nullptr, bytes, d_keys[slot], d_values[slot], n, 0, 32,
                                          nullptr));
  take(sum<double>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  take(sum4<double4>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  take(sum<float>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  take(sum4<float4>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  take(sum<uint32_t>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  take(minimum<double>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  take(maximum<double>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  take(minimum<float>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  take(maximum<float>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  take(minimum<uint32_t>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  take(maximum<uint32_t>(nullptr, bytes, nullptr, nullptr, n, nullptr));
  return need;
}

// The device blocks of one slot, in one list for allocation and release.
// The four key and value buffers come first.
std::array<void**, 5> slot_blocks(uint32_t slot) {
  return {reinterpret_cast<void**>(&d_keys[slot].d_buffers[0]),
          reinterpret_cast<void**>(&d_keys[slot].d_buffers[1]),
          reinterpret_cast<void**>(&d_values[slot].d_buffers[0]),
          reinterpret_cast<void**>(&d_values[slot].d_buffers[1]), &d_temp_storage[slot]};
}

// The result buffers of a slot with their sizes.
struct ResultBlock {
  void** block;
  std::size_t bytes;
};
template <class T>
ResultBlock result_block(T*& buffer) {
  return ResultBlock{reinterpret_cast<void**>(&buffer), sizeof(T)};
}
std::array<ResultBlock, 11> result_blocks(ResultBuffers& r) {
  return {result_block(r.double_sum), result_block(r.double4_sum), result_block(r.float_sum),
          result_block(r.float4_sum), result_block(r.uint_sum),    result_block(r.double_min),
          result_block(r.double_max), result_block(r.float_min),   result_block(r.float_max),
          result_block(r.uint_min),   result_block(r.uint_max)};
}

void release(void** block) {
  if (*block != nullptr) __gpuErrorCheck(g_allocator.DeviceFree(*block), kModule, __LINE__);
  *block = nullptr;
}

// Returns every block of the slot and clears its entries.
void release_slot(uint32_t slot) {
  for (void** block : slot_blocks(slot)) release(block);
  if (slot < kSPHCubResultSlots) {
    for (const ResultBlock& r : result_blocks(d_results[slot])) release(r.block);
  }
  d_keys[slot] = devlib::DoubleBuffer<uint32_t>();
  d_values[slot] = devlib::DoubleBuffer<uint32_t>();
  temp_storage_bytes[slot] = 0;
  slot_capacity[slot] = 0;
  slot_initialised[slot] = false;
}

bool allocate(void** block, std::size_t bytes) {
  const cudaError_t e = g_allocator.DeviceAllocate(block, bytes);
  if (e != cudaSuccess) *block = nullptr;
  __gpuErrorCheck(e, kModule, __LINE__);
  return e == cudaSuccess;
}

// A reduction into the slot's buffer `buffer`: refused without result
// buffers, reported when the device call is refused.
template <class T, class Reduce>
void reduce_into(T** result, T* ResultBuffers::*buffer, const T* values, int n, uint32_t slot,
                 cudaStream_t stream, Reduce reduce, int line) {
  if (!has_results(slot)) return refuse(line);
  T* out = d_results[slot].*buffer;
  std::size_t bytes = temp_storage_bytes[slot];
  const cudaError_t e = reduce(d_temp_storage[slot], bytes, values, out, n, stream);
  __gpuErrorCheck(e, kModule, line);
  if (e == cudaSuccess) *result = out;
}

}  // namespace

extern "C" {

void InitializeRadixSortCub(uint32_t** keys, uint32_t** values, uint32_t slot, uint64_t n, int) {
  if (!known(slot) || slot_initialised[slot] || n > uint64_t{0x7FFFFFFF}) return refuse(__LINE__);
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(uint32_t);
  bool ok = true;
  int k = 0;
  for (void** block : slot_blocks(slot)) {
    if (k++ < 4) ok = ok && allocate(block, bytes);
  }
  const std::size_t temp = storage_bytes(slot, static_cast<int>(n));
  ok = ok && allocate(&d_temp_storage[slot], temp);
  if (ok && slot < kSPHCubResultSlots) {
    for (const ResultBlock& r : result_blocks(d_results[slot]))
      ok = ok && allocate(r.block, r.bytes);
  }
  if (!ok) return release_slot(slot);
  temp_storage_bytes[slot] = temp;
  slot_capacity[slot] = n;
  slot_initialised[slot] = true;
  d_keys[slot].selector = 0;
  d_values[slot].selector = 0;
  *keys = d_keys[slot].Current();
  *values = d_values[slot].Current();
}

void kernelRadixSortKeyUintCub(uint32_t** keys, uint32_t** values, uint32_t slot, int n,
                               cudaStream_t stream) {
  if (!known(slot) || !slot_initialised[slot] || n < 0 || uint64_t(n) > slot_capacity[slot]) {
    return refuse(__LINE__);
  }
  std::size_t bytes = temp_storage_bytes[slot];
  const cudaError_t e = devlib::DeviceRadixSort::SortPairs(
      d_temp_storage[slot], bytes, d_keys[slot], d_values[slot], n, 0, 32, stream);
  __gpuErrorCheck(e, kModule, __LINE__);
  if (e != cudaSuccess) return;
  *keys = d_keys[slot].Current();
  *values = d_values[slot].Current();
}

void FreeRadixSortCub(uint32_t** keys, uint32_t** values, uint32_t slot) {
  if (!known(slot) || !slot_initialised[slot]) return refuse(__LINE__);
  release_slot(slot);
  *keys = nullptr;
  *values = nullptr;
  // With every slot empty the cached blocks go back to the device, so that a
  // destroyed solver leaves no device memory behind.
  if (std::none_of(slot_initialised, slot_initialised + kSPHCubSlots, [](bool b) { return b; })) {
    __gpuErrorCheck(g_allocator.FreeAllCached(), kModule, __LINE__);
  }
}

#define KESTROM_SPH_CUB_REDUCTION(Name, T, buffer, operation)                             \
  void kernelReduction##Name##Cub(T** result, const T* values, int n, uint32_t slot,      \
                                  cudaStream_t stream) {                                  \
    reduce_into<T>(result, &ResultBuffers::buffer, values, n, slot, stream, operation<T>, \
                   __LINE__);                                                             \
  }
KESTROM_SPH_CUB_REDUCTION(DoubleAdd, double, double_sum, sum)
KESTROM_SPH_CUB_REDUCTION(Double4Add, double4, double4_sum, sum4)
KESTROM_SPH_CUB_REDUCTION(FloatAdd, float, float_sum, sum)
KESTROM_SPH_CUB_REDUCTION(Float4Add, float4, float4_sum, sum4)
KESTROM_SPH_CUB_REDUCTION(UintAdd, uint32_t, uint_sum, sum)
KESTROM_SPH_CUB_REDUCTION(DoubleMin, double, double_min, minimum)
KESTROM_SPH_CUB_REDUCTION(DoubleMax, double, double_max, maximum)
KESTROM_SPH_CUB_REDUCTION(FloatMin, float, float_min, minimum)
KESTROM_SPH_CUB_REDUCTION(FloatMax, float, float_max, maximum)
KESTROM_SPH_CUB_REDUCTION(UintMin, uint32_t, uint_min, minimum)
KESTROM_SPH_CUB_REDUCTION(UintMax, uint32_t, uint_max, maximum)
#undef KESTROM_SPH_CUB_REDUCTION

}  // extern "C"
