// CUB radix sorts, ascending over all 32 key bits, through a module's
// CubStorage. The sorted data are in the buffers the selectors name.
#include "device/algorithms.h"
#include "gpu/kernel_radixsort.h"

namespace {

constexpr const char* kTag = "cuda_src/kernel_radixsort_cub";

template <class K, class V>
void sortPairs(devlib::DoubleBuffer<K>& keys, devlib::DoubleBuffer<V>& values, CubStorage& storage,
               int n, cudaStream_t stream) {
  storage.runTwoPhase(
      [&](void* temp, std::size_t& bytes) {
        return devlib::DeviceRadixSort::SortPairs(temp, bytes, keys, values, n, 0, 32, stream);
      },
      kTag, __LINE__);
}

}  // namespace

void kernelRadixSortCubPairInt(devlib::DoubleBuffer<int32_t>& keys,
                               devlib::DoubleBuffer<int32_t>& values, CubStorage& storage, int n,
                               cudaStream_t stream) {
  sortPairs(keys, values, storage, n, stream);
}

void kernelRadixSortCubPairUint(devlib::DoubleBuffer<uint32_t>& keys,
                                devlib::DoubleBuffer<uint32_t>& values, CubStorage& storage, int n,
                                cudaStream_t stream) {
  sortPairs(keys, values, storage, n, stream);
}

void kernelRadixSortCubPairFloat(devlib::DoubleBuffer<float>& keys,
                                 devlib::DoubleBuffer<float>& values, CubStorage& storage, int n,
                                 cudaStream_t stream) {
  sortPairs(keys, values, storage, n, stream);
}

void kernelRadixSortCubKeyFloat(devlib::DoubleBuffer<float>& keys, CubStorage& storage, int n,
                                cudaStream_t stream) {
  storage.runTwoPhase(
      [&](void* temp, std::size_t& bytes) {
        return devlib::DeviceRadixSort::SortKeys(temp, bytes, keys, n, 0, 32, stream);
      },
      kTag, __LINE__);
}
