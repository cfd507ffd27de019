// Temporary device memory of the CUB reductions and radix sorts of one GPU
// module, and the filter record of the grid hash.
//
// One temporary buffer serves every CUB call of the module: it only grows,
// so in the steady state no call allocates. Each reduced source array gets
// one small result buffer on first use, kept for the module's life, so an
// asynchronous reduction can leave its result on the device for a later
// batched copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/runtime.h"
#include "gpu/gpu_error.h"

// One cached result buffer, keyed by the address of the reduced array.
struct ReturnValue {
  const void* source = nullptr;
  void* result = nullptr;
  int32_t size = 0;  // bytes: 4 for int, unsigned int and float, 16 for float4
};

struct CubStorage {
  uint64_t tempBytes = 0;            // size of tempStorage; 0 when there is none
  void* tempStorage = nullptr;       // shared by every CUB call of the module
  std::vector<ReturnValue> results;  // one entry per reduced array, in order of first use

  CubStorage() = default;
  CubStorage(const CubStorage&) = delete;
  CubStorage& operator=(const CubStorage&) = delete;

  ~CubStorage() {
    if (tempStorage != nullptr) __gpuErrorCheck(cudaFree(tempStorage), "inc/cub_storage", __LINE__);
    for (const ReturnValue& entry : results) {
      __gpuErrorCheck(cudaFree(entry.result), "inc/cub_storage", __LINE__);
    }
    results.clear();
  }

  // Bytes of every result buffer: the largest result (float4), so that a
  // source reduced with another element type than at its first use (two
  // empty arrays at one address, say) never writes past its buffer.
  static constexpr int32_t kResultCapacity = 16;

  // The result buffer of `source`, made on its first use with the result
  // size `size` recorded. Null when the allocation failed (reported, stop
  // pending; nothing is recorded).
  void* resultBuffer(const void* source, int32_t size) {
    for (const ReturnValue& entry : results) {
      if (entry.source == source) return entry.result;
    }
    void* buffer = nullptr;
    const cudaError_t result = cudaMalloc(&buffer, kResultCapacity);
    __gpuErrorCheck(result, uint64_t{kResultCapacity}, "inc/cub_storage", __LINE__);
    if (result != cudaSuccess) return nullptr;
    results.push_back(ReturnValue{source, buffer, size});
    return buffer;
  }

  // The temporary buffer with at least `required` bytes: a larger need frees
  // the old buffer and allocates exactly the need; a smaller or equal one
  // keeps the buffer. A failed allocation (reported, stop pending) leaves no
  // buffer, so that the next call tries again instead of trusting the size.
  void* temporary(uint64_t required) {
    if (required <= tempBytes) return tempStorage;
    if (tempStorage != nullptr) __gpuErrorCheck(cudaFree(tempStorage), "inc/cub_storage", __LINE__);
    tempStorage = nullptr;
    tempBytes = 0;
    void* buffer = nullptr;
    const cudaError_t result = cudaMalloc(&buffer, static_cast<std::size_t>(required));
    __gpuErrorCheck(result, required, "inc/cub_storage", __LINE__);
    if (result == cudaSuccess) {
      tempStorage = buffer;
      tempBytes = required;
    }
    return tempStorage;
  }

  // A two-phase CUB call `call(temp, bytes)` with this storage: the size
  // query, the growth of the temporary buffer, then the run; both calls
  // checked under the caller's tag and line. Without a buffer (a failed
  // allocation, already reported) the run is skipped.
  template <class Call>
  void runTwoPhase(Call&& call, const char* file, int line) {
    std::size_t required = 0;
    __gpuErrorCheck(call(nullptr, required), file, line);
    if (temporary(required) == nullptr) return;
    std::size_t bytes = static_cast<std::size_t>(tempBytes);
    __gpuErrorCheck(call(tempStorage, bytes), file, line);
  }
};

// Filter of the grid hash, passed by value: a point is hashed only when it
// carries group `id` and its value values[stride * i + offset] passes the
// test of `kind` (1 greater than, 2 less than, 3 equal to `threshold`; any
// other kind has no value test and reads no value).
struct HashCriterion {
  const float* values = nullptr;
  uint32_t kind = 0;
  uint32_t stride = 0;
  uint32_t offset = 0;
  float threshold = 0.0f;
  uint32_t id = 0;
};
