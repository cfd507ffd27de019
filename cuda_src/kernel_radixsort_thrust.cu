// Thrust sorts in place on a stream with a module's CachedAllocator. A sort
// that fails cannot leave usable data, so the run ends (exit status 255)
// after the failure's text on standard error.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "device/algorithms.h"
#include "gpu/kernel_radixsort.h"
#include "util.h"

namespace {

[[noreturn]] void stopSort(const char* lead, const char* what) {
  std::fprintf(stderr, "%s%s\n", lead, what);
  stop_code_(-1);
}

// Runs one sort; out of memory and every other library failure end the run.
template <class Sort>
void guardedSort(Sort&& sort) {
  try {
    sort();
  } catch (const std::bad_alloc& e) {
    stopSort("Ran out of memory while sorting: ", e.what());
  } catch (const std::runtime_error& e) {
    stopSort("Some other error happened during sort: ", e.what());
  }
}

template <class K, class V>
void sortByKey(K* keys, V* values, uint64_t n, CachedAllocator& allocator, cudaStream_t stream) {
  guardedSort(
      [&] { devlib::sort_by_key(devlib::par(allocator).on(stream), keys, keys + n, values); });
}

}  // namespace

void kernelRadixSortKeyInt(int32_t* keys, int32_t* values, uint64_t n, CachedAllocator& allocator,
                           cudaStream_t stream) {
  sortByKey(keys, values, n, allocator, stream);
}

void kernelRadixSortKeyUint(uint32_t* keys, uint32_t* values, uint64_t n,
                            CachedAllocator& allocator, cudaStream_t stream) {
  sortByKey(keys, values, n, allocator, stream);
}

void kernelRadixSortKeyFloat(float* keys, float* values, uint64_t n, CachedAllocator& allocator,
                             cudaStream_t stream) {
  sortByKey(keys, values, n, allocator, stream);
}

void kernelRadixSortFloat(float* keys, uint64_t n, CachedAllocator& allocator,
                          cudaStream_t stream) {
  guardedSort([&] { devlib::sort(devlib::par(allocator).on(stream), keys, keys + n); });
}
