// The force-gather lists of the element module: the node key of every
// element-node slot and, over the slots sorted by key, every node's run and
// every slot's sorted position.
#include "gpu/kernel_element.h"
#include "gpu/launcher.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_internal_forces_key_index";
}

namespace iforces {

__global__ void kernel_key_index(const uint32_t* connectivity, uint32_t* keys, uint32_t* indices,
                                 int32_t numNodes, int32_t nn, int32_t slots, uint64_t nslot) {
  KESTROM_THREAD_INDEX(i, nslot) {
    const uint64_t e = i / static_cast<uint64_t>(slots);
    const int32_t k = static_cast<int32_t>(i % static_cast<uint64_t>(slots));
    const uint32_t node = k < nn ? connectivity[e * static_cast<uint64_t>(nn) + k] : 0u;
    const bool known = node >= 1u && node <= static_cast<uint32_t>(numNodes);
    keys[i] = known ? node - 1u : static_cast<uint32_t>(numNodes - 1);
    indices[i] = static_cast<uint32_t>(i);
  }
}

__global__ void kernel_find_node_start(uint32_t* runStart, uint32_t* runEnd, const uint32_t* keys,
                                       const uint32_t* indices, uint32_t* positions,
                                       uint64_t nslot) {
  KESTROM_THREAD_INDEX(k, nslot) {
    const uint32_t key = keys[k];
    if (k == 0 || key != keys[k - 1]) {
      runStart[key] = static_cast<uint32_t>(k);
      if (k > 0) runEnd[keys[k - 1]] = static_cast<uint32_t>(k);
    }
    if (k + 1 == nslot) runEnd[key] = static_cast<uint32_t>(nslot);
    positions[indices[k]] = static_cast<uint32_t>(k);
  }
}

}  // namespace iforces

void kernelForcesKeyIndex(const uint32_t* connectivity, uint32_t* keys, uint32_t* indices,
                          int32_t numNodes, int32_t nodesPerElement, int32_t slotsPerElement,
                          int32_t numElements) {
  const uint64_t nslot = static_cast<uint64_t>(numElements) * slotsPerElement;
  launch::run<iforces::kernel_key_index>({"kernel_key_index", kTag, __LINE__}, nslot, 320, nullptr,
                                         connectivity, keys, indices, numNodes, nodesPerElement,
                                         slotsPerElement, nslot);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

void kernelForcesFindNodeStart(uint32_t* runStart, uint32_t* runEnd, const uint32_t* keys,
                               const uint32_t* indices, uint32_t* positions, uint64_t nslot) {
  launch::run<iforces::kernel_find_node_start>({"kernel_find_node_start", kTag, __LINE__}, nslot,
                                               256, nullptr, runStart, runEnd, keys, indices,
                                               positions, nslot);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}
