// The per-block energy sums of a material group: one thread a block of
// kEnergyBlock elements, adding the block's energy halves in the order the
// CPU stage adds them, so that the part energy gets the CPU's bits.
#include "gpu/kernel_energy_blocks.h"
#include "gpu/launcher.h"
#include "materials/element_update.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_energy_blocks";
constexpr uint32_t kBlock = 64;

__global__ void kernel_energy_blocks(const double* adds, double* sums, uint64_t elements,
                                     int32_t ngp, uint64_t blocks) {
  KESTROM_THREAD_INDEX(b, blocks) sums[b] = group_energy_block(adds, b, elements, ngp);
}
}  // namespace

uint64_t energyBlockCount(uint64_t numElements) {
  return (numElements + kEnergyBlock - 1) / kEnergyBlock;
}

void kernelEnergyBlockSums(const double* adds, double* sums, uint64_t numElements, int32_t ngp,
                           cudaStream_t stream) {
  const uint64_t blocks = energyBlockCount(numElements);
  launch::run<kernel_energy_blocks>({"kernel_energy_blocks", kTag, __LINE__}, blocks, kBlock,
                                    stream, adds, sums, numElements, ngp, blocks);
}
