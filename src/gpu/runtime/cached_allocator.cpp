// The thrust temporary pool of a GPU module: freed blocks are kept and
// reused by size; new blocks come from device memory.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "gpu/gpu_api.h"

#if KESTROM_HOST_DEVICE
#include "device/host_algorithms.h"
#endif

namespace {

// Raised as the thrust allocation raises it: out of memory as bad_alloc,
// anything else as a system error.
[[noreturn]] void throwAllocationFailure(cudaError_t code) {
#if KESTROM_HOST_DEVICE
  devlib::detail::throw_failure(code);
#else
  if (code == cudaErrorMemoryAllocation) throw std::bad_alloc();
  throw std::runtime_error(cudaGetErrorString(code));
#endif
}

}  // namespace

CachedAllocator::~CachedAllocator() {
  freeAll();
}

// The smallest free block of at least `bytes` (the earliest freed among
// equal sizes) moves to the allocated blocks under its own size.
char* CachedAllocator::allocate(std::ptrdiff_t bytes) {
  const auto fit = free_blocks_.lower_bound(bytes);
  if (fit != free_blocks_.end()) {
    const auto [size, block] = *fit;
    free_blocks_.erase(fit);
    allocated_blocks_.emplace(block, size);
    return block;
  }
  void* block = nullptr;
  const cudaError_t result = cudaMalloc(&block, static_cast<std::size_t>(bytes));
  if (result != cudaSuccess) {
    std::fprintf(stderr, "Thrust malloc error, tried to alllocate %td ( %td MB )\n", bytes,
                 bytes / 1048576);
    static_cast<void>(cudaGetLastError());
    throwAllocationFailure(result);
  }
  allocated_blocks_.emplace(static_cast<char*>(block), bytes);
  return static_cast<char*>(block);
}

void CachedAllocator::deallocate(char* pointer, std::size_t /*bytes*/) {
  const auto block = allocated_blocks_.find(pointer);
  if (block == allocated_blocks_.end()) return;
  free_blocks_.emplace(block->second, block->first);
  allocated_blocks_.erase(block);
}

void CachedAllocator::freeAll() {
  for (const auto& [size, block] : free_blocks_) cudaFree(block);
  for (const auto& [block, size] : allocated_blocks_) cudaFree(block);
  free_blocks_.clear();
  allocated_blocks_.clear();
}
