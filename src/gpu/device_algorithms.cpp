// Host device support of the reduction and sort wrapper: error handling of
// the device-wide operations and the caching device allocator.
#if !defined(KESTROM_DEVICE_CUDA)

#include <string>

#include "device/host_algorithms.h"
#include "gpu/device_internal.h"

namespace devlib {

namespace {

std::string error_text(cudaError_t code) {
  std::string text = cudaGetErrorName(code);
  text.append(": ").append(cudaGetErrorString(code));
  return text;
}

}  // namespace

system_error::system_error(cudaError_t code) : std::runtime_error(error_text(code)), code_(code) {}

namespace detail {

cudaError_t begin_operation(cudaStream_t stream) {
  using namespace hostdev::detail;
  int device = 0;
  if (const cudaError_t e = check_stream(stream, &device)) return finish(e);
  if (const cudaError_t e = sticky_error(current_device())) return finish(e);
  if (const cudaError_t fault = take_launch_fault()) {
    if (is_sticky_code(fault)) set_sticky(current_device(), fault);
    return finish(fault);
  }
  return cudaSuccess;
}

void throw_failure(cudaError_t code) {
  if (code == cudaErrorMemoryAllocation) throw std::bad_alloc();
  throw system_error(code);
}

}  // namespace detail

namespace {

std::size_t power(unsigned int base, unsigned int exponent) {
  std::size_t result = 1;
  for (unsigned int i = 0; i < exponent; ++i) result *= base;
  return result;
}

}  // namespace

CachingDeviceAllocator::CachingDeviceAllocator(unsigned int bin_growth, unsigned int min_bin,
                                               unsigned int max_bin, std::size_t max_cached_bytes,
                                               bool skip_cleanup, bool /*debug*/)
    : bin_growth_(bin_growth < 2 ? 2 : bin_growth),
      min_bin_(min_bin),
      max_bin_(max_bin == ~0u ? 12 : max_bin),
      min_bin_bytes_(power(bin_growth_, min_bin_)),
      max_bin_bytes_(power(bin_growth_, max_bin_)),
      max_cached_bytes_(max_cached_bytes),
      skip_cleanup_(skip_cleanup) {}

// CUB's defaults: bins of 8^3 to 8^7 bytes, at most 6 MB - 1 byte cached.
CachingDeviceAllocator::CachingDeviceAllocator(bool skip_cleanup, bool debug)
    : CachingDeviceAllocator(8, 3, 7, power(8, 7) * 3 - 1, skip_cleanup, debug) {}

CachingDeviceAllocator::~CachingDeviceAllocator() {
  if (!skip_cleanup_) FreeAllCached();
}

std::size_t CachingDeviceAllocator::bin_bytes(std::size_t bytes) const {
  if (bytes > max_bin_bytes_) return bytes;  // not binned
  std::size_t size = min_bin_bytes_;
  while (size < bytes) size *= bin_growth_;
  return size;
}

cudaError_t CachingDeviceAllocator::DeviceAllocate(int device, void** d_ptr, std::size_t bytes,
                                                   cudaStream_t /*active_stream*/) {
  if (d_ptr == nullptr) return cudaErrorInvalidValue;
  *d_ptr = nullptr;
  int previous = 0;
  cudaGetDevice(&previous);
  if (device < 0) device = previous;
  const std::size_t size = bin_bytes(bytes);
  auto cached = cached_.find({device, size});
  if (cached != cached_.end()) {
    *d_ptr = cached->second;
    cached_bytes_ -= size;
    cached_.erase(cached);
    live_[*d_ptr] = Block{device, size};
    return cudaSuccess;
  }
  if (device != previous) {
    if (const cudaError_t e = cudaSetDevice(device)) return e;
  }
  cudaError_t e = cudaMalloc(d_ptr, size);
  if (e == cudaErrorMemoryAllocation && cached_bytes_ > 0) {
    // Release the cache and try once more, as CUB does.
    cudaGetLastError();
    FreeAllCached();
    e = cudaMalloc(d_ptr, size);
  }
  if (device != previous) cudaSetDevice(previous);
  if (e != cudaSuccess) return e;
  live_[*d_ptr] = Block{device, size};
  return cudaSuccess;
}

cudaError_t CachingDeviceAllocator::DeviceAllocate(void** d_ptr, std::size_t bytes,
                                                   cudaStream_t active_stream) {
  return DeviceAllocate(-1, d_ptr, bytes, active_stream);
}

cudaError_t CachingDeviceAllocator::DeviceFree(int /*device*/, void* d_ptr) {
  auto it = live_.find(d_ptr);
  if (it == live_.end()) return cudaErrorInvalidValue;
  const Block block = it->second;
  live_.erase(it);
  const bool binned = block.bytes <= max_bin_bytes_;
  if (binned && cached_bytes_ + block.bytes <= max_cached_bytes_) {
    cached_.emplace(std::pair{block.device, block.bytes}, d_ptr);
    cached_bytes_ += block.bytes;
    return cudaSuccess;
  }
  int previous = 0;
  cudaGetDevice(&previous);
  if (block.device != previous) cudaSetDevice(block.device);
  const cudaError_t e = cudaFree(d_ptr);
  if (block.device != previous) cudaSetDevice(previous);
  return e;
}

cudaError_t CachingDeviceAllocator::DeviceFree(void* d_ptr) {
  return DeviceFree(-1, d_ptr);
}

cudaError_t CachingDeviceAllocator::FreeAllCached() {
  cudaError_t result = cudaSuccess;
  int previous = 0;
  cudaGetDevice(&previous);
  for (const auto& [key, block] : cached_) {
    if (key.first != previous) cudaSetDevice(key.first);
    const cudaError_t e = cudaFree(block);
    if (e != cudaSuccess && result == cudaSuccess) result = e;
    if (key.first != previous) cudaSetDevice(previous);
  }
  cached_.clear();
  cached_bytes_ = 0;
  return result;
}

cudaError_t CachingDeviceAllocator::SetMaxCachedBytes(std::size_t max_cached_bytes) {
  max_cached_bytes_ = max_cached_bytes;
  return cudaSuccess;
}

}  // namespace devlib

#endif  // !KESTROM_DEVICE_CUDA
