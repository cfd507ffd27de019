// How the element work of one run is split over the element GPUs, and which
// element GPUs pair up for peer access.
#include <algorithm>
#include <cmath>

#include "gpu/kestrom_solver.h"

namespace gpu_split {

namespace {
constexpr uint64_t kFreeCapMB = 65536;
}

std::vector<float> elementWeights(uint64_t elementMB, const std::vector<uint64_t>& freeMB,
                                  const std::vector<int>& unsafe) {
  const size_t n = freeMB.size();
  for (size_t i = n; i >= 1; --i) {
    uint64_t smallest = kFreeCapMB;
    for (size_t g = 0; g < i; ++g) smallest = std::min(smallest, freeMB[g]);
    if (elementMB / i < smallest) return std::vector<float>(i, 1.0f / static_cast<float>(i));
  }
  std::vector<float> weights;
  uint64_t remaining = elementMB;
  const float total = static_cast<float>(elementMB);
  for (size_t g = 0; g < n; ++g) {
    const float share = (g < unsafe.size() && unsafe[g] != 0) ? 0.75f : 0.9f;
    const uint64_t usable =
        static_cast<uint64_t>(std::floor(static_cast<float>(freeMB[g]) * share));
    // A GPU without usable memory keeps its place with weight 0, so that
    // weight g stays the weight of GPU g.
    if (usable >= remaining) {
      weights.push_back(elementMB == 0 ? 1.0f : static_cast<float>(remaining) / total);
      return weights;
    }
    weights.push_back(static_cast<float>(usable) / total);
    remaining -= usable;
  }
  return weights;
}

std::vector<Slice> elementSlices(int64_t numElements, const std::vector<float>& weights) {
  std::vector<Slice> slices;
  int64_t start = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    const int64_t left = numElements - start;
    int64_t count = left;
    if (i + 1 < weights.size()) {
      const float wanted = std::floor(static_cast<float>(numElements) * weights[i] + 0.5f);
      // A weight that is not a number or below 0 asks for nothing.
      count = wanted >= 1.0f ? std::min(static_cast<int64_t>(std::min(wanted, 9.0e18f)), left) : 0;
    }
    slices.push_back({start, count});
    start += count;
  }
  return slices;
}

ElementPlace placeOfElement(const std::vector<int>& sliceCounts, int element) {
  int64_t before = 0;
  for (size_t i = 0; i < sliceCounts.size(); ++i) {
    const int64_t index = static_cast<int64_t>(element) - 1 - before;
    if (index >= 0 && index < sliceCounts[i]) return {static_cast<int>(i), static_cast<int>(index)};
    before += sliceCounts[i];
  }
  return {};
}

std::vector<std::pair<int, int>> peerPairs(const std::vector<DevicePlan>& plans,
                                           uint64_t numElementGpus) {
  std::vector<std::pair<int, int>> pairs;
  if (numElementGpus != 2 && numElementGpus != 4) return pairs;
  for (size_t a = 0; a + 1 < numElementGpus && a + 1 < plans.size(); a += 2) {
    const DevicePlan& first = plans[a];
    if (first.peers[0] == plans[a + 1].device) pairs.emplace_back(first.device, first.peers[0]);
  }
  return pairs;
}

}  // namespace gpu_split
