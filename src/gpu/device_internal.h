// Shared internals of the host device runtime (src/gpu/device_*.cpp).
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "device/host_runtime.h"

namespace hostdev::detail {

// A process-wide object that is never destroyed, so that exit handlers and
// destructors of other globals may still use it.
template <class T>
class NoDestructor {
 public:
  template <class... A>
  explicit NoDestructor(A&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<A>(args)...);
  }
  T& operator*() { return *std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return &**this; }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

// Start of every runtime call but the error queries: an injected fault or the
// sticky error of the current device, else cudaSuccess.
cudaError_t enter_call();

// Records a failure as the calling thread's last error; returns `error`.
cudaError_t finish(cudaError_t error);

// The calling thread's current device.
int current_device();

// Number of emulated devices.
int device_count();

// The sticky error of a device (cudaSuccess when none).
cudaError_t sticky_error(int device);

// Puts a device into the sticky error state of a failed kernel.
void set_sticky(int device, cudaError_t error);

// True for the codes after which a real device is unusable until reset.
bool is_sticky_code(cudaError_t error);

// Checks a stream handle; on success stores the stream's device (the current
// device for the default and per-thread streams).
cudaError_t check_stream(cudaStream_t stream, int* device);

// Takes the pending launch fault, if any (cudaSuccess otherwise).
cudaError_t take_launch_fault();

// Per-thread stack size asked with cudaDeviceSetLimit(cudaLimitStackSize).
std::size_t stack_limit();

// Constant storage (device_symbols.cpp).
void sync_constants(int device);
void reset_constants(int device);
void reset_all_constants();

}  // namespace hostdev::detail
