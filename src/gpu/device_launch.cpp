// Host device kernel launches: configuration checks, worker set-up and the
// fibers of the barrier form.
#if !defined(KESTROM_DEVICE_CUDA)

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/context/detail/fcontext.hpp>
#include <cstdio>
#include <vector>

#include "device/host_kernel.h"
#include "gpu/device_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define KESTROM_FIBER_ASAN 1
#endif

KESTROM_TLS uint3 threadIdx;
KESTROM_TLS uint3 blockIdx;
KESTROM_TLS dim3 blockDim;
KESTROM_TLS dim3 gridDim;

namespace hostdev::detail {

KESTROM_TLS BlockState tls_block;

namespace {

namespace fctx = boost::context::detail;

#if defined(KESTROM_FIBER_ASAN)
constexpr std::size_t kFiberStack = 256 * 1024;  // instrumented frames are larger
#else
constexpr std::size_t kFiberStack = 64 * 1024;
#endif

std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Fiber stacks of one worker thread, each with a guard page below it.
class StackPool {
 public:
  StackPool() = default;
  StackPool(const StackPool&) = delete;
  StackPool& operator=(const StackPool&) = delete;
  ~StackPool() { release(); }

  bool ensure(std::size_t count, std::size_t size) {
    const std::size_t page = page_size();
    size = (size + page - 1) / page * page;
    if (base_ != nullptr && count <= count_ && size <= size_) return true;
    release();
    const std::size_t stride = size + page;
    void* base = mmap(nullptr, count * stride, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) return false;
    base_ = static_cast<char*>(base);
    count_ = count;
    size_ = size;
    for (std::size_t t = 0; t < count; ++t) mprotect(base_ + t * stride, page, PROT_NONE);
    return true;
  }

  char* bottom(std::size_t t) const { return base_ + t * (size_ + page_size()) + page_size(); }
  char* top(std::size_t t) const { return bottom(t) + size_; }
  std::size_t size() const { return size_; }

 private:
  void release() {
    if (base_ != nullptr) munmap(base_, count_ * (size_ + page_size()));
    base_ = nullptr;
    count_ = 0;
    size_ = 0;
  }

  char* base_ = nullptr;
  std::size_t count_ = 0;
  std::size_t size_ = 0;
};

// Runs the threads of one block as fibers; a barrier switches back to the
// scheduler, which resumes the threads in order, so each round of the
// scheduler is one barrier interval.
class FiberBlock {
 public:
  void run(const dim3& block, ThreadBody body, const void* args);
  void barrier();

 private:
  static void entry(fctx::transfer_t from);
  void run_current() noexcept;
  void resume(std::size_t t);

  StackPool stacks_;
  std::vector<fctx::fcontext_t> contexts_;
  std::vector<unsigned char> done_;
  fctx::fcontext_t scheduler_ = nullptr;
  std::size_t current_ = 0;
  ThreadBody body_ = nullptr;
  const void* args_ = nullptr;
  bool aborted_ = false;
  const void* scheduler_bottom_ = nullptr;  // stack bounds for the sanitizer
  std::size_t scheduler_size_ = 0;
};

thread_local FiberBlock tls_fibers;
KESTROM_TLS FiberBlock* tls_running_fibers = nullptr;
std::atomic<bool> misuse_reported{false};

void FiberBlock::run(const dim3& block, ThreadBody body, const void* args) {
  const std::size_t n = std::size_t{block.x} * block.y * block.z;
  const std::size_t size = std::max(kFiberStack, stack_limit() + 16 * 1024);
  if (!stacks_.ensure(n, size)) {
    int expected = 0;
    tls_block.failure->compare_exchange_strong(expected, cudaErrorLaunchOutOfResources);
    return;
  }
  contexts_.resize(n);
  done_.assign(n, 0);
  for (std::size_t t = 0; t < n; ++t) {
    contexts_[t] = fctx::make_fcontext(stacks_.top(t), stacks_.size(), &FiberBlock::entry);
  }
  body_ = body;
  args_ = args;
  aborted_ = false;
  tls_block.in_fiber = true;
  tls_running_fibers = this;
  std::size_t remaining = n;
  while (remaining > 0 && !aborted_) {
    for (std::size_t t = 0; t < n && !aborted_; ++t) {
      if (done_[t]) continue;
      current_ = t;
      threadIdx.x = static_cast<unsigned int>(t % block.x);
      threadIdx.y = static_cast<unsigned int>((t / block.x) % block.y);
      threadIdx.z = static_cast<unsigned int>(t / (std::size_t{block.x} * block.y));
      resume(t);
      if (done_[t]) --remaining;
    }
  }
  tls_block.in_fiber = false;
  tls_running_fibers = nullptr;
#if defined(KESTROM_FIBER_ASAN)
  // Threads left suspended by a trap leave poisoned frames on their stacks.
  if (aborted_) ASAN_UNPOISON_MEMORY_REGION(stacks_.bottom(0), n * (stacks_.size() + page_size()));
#endif
}

void FiberBlock::resume(std::size_t t) {
#if defined(KESTROM_FIBER_ASAN)
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&fake_stack, stacks_.bottom(t), stacks_.size());
#endif
  const fctx::transfer_t back = fctx::jump_fcontext(contexts_[t], this);
#if defined(KESTROM_FIBER_ASAN)
  __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
  contexts_[t] = back.fctx;
}

void FiberBlock::entry(fctx::transfer_t from) {
  auto* self = static_cast<FiberBlock*>(from.data);
  self->scheduler_ = from.fctx;
#if defined(KESTROM_FIBER_ASAN)
  __sanitizer_finish_switch_fiber(nullptr, &self->scheduler_bottom_, &self->scheduler_size_);
#endif
  self->run_current();
  self->done_[self->current_] = 1;
#if defined(KESTROM_FIBER_ASAN)
  __sanitizer_start_switch_fiber(nullptr, self->scheduler_bottom_, self->scheduler_size_);
#endif
  fctx::jump_fcontext(self->scheduler_, nullptr);  // never resumed
}

void FiberBlock::run_current() noexcept {
  try {
    body_(args_);
  } catch (const KernelTrap&) {
    int expected = 0;
    tls_block.failure->compare_exchange_strong(expected, cudaErrorLaunchFailure);
    aborted_ = true;
  }
}

void FiberBlock::barrier() {
#if defined(KESTROM_FIBER_ASAN)
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&fake_stack, scheduler_bottom_, scheduler_size_);
#endif
  const fctx::transfer_t back = fctx::jump_fcontext(scheduler_, nullptr);
#if defined(KESTROM_FIBER_ASAN)
  __sanitizer_finish_switch_fiber(fake_stack, &scheduler_bottom_, &scheduler_size_);
#endif
  scheduler_ = back.fctx;
}

bool valid_shape(const LaunchShape& s) {
  const std::uint64_t threads = std::uint64_t{s.block.x} * s.block.y * s.block.z;
  return s.grid.x >= 1 && s.grid.y >= 1 && s.grid.z >= 1 && s.block.x >= 1 && s.block.y >= 1 &&
         s.block.z >= 1 && s.grid.x <= 2147483647u && s.grid.y <= 65535 && s.grid.z <= 65535 &&
         s.block.x <= 1024 && s.block.y <= 1024 && s.block.z <= 64 && threads <= 1024;
}

}  // namespace

void run_fiber_block(const dim3& block, ThreadBody body, const void* args) {
  tls_fibers.run(block, body, args);
}

void barrier() {
  if (tls_running_fibers != nullptr) {
    tls_running_fibers->barrier();
    return;
  }
  if (std::uint64_t{blockDim.x} * blockDim.y * blockDim.z <= 1) return;
  // A barrier in a kernel launched in the plain form cannot hold: fail the
  // launch rather than compute with half-written shared data.
  if (tls_block.failure != nullptr) {
    int expected = 0;
    tls_block.failure->compare_exchange_strong(expected, cudaErrorLaunchFailure);
  }
  if (!misuse_reported.exchange(true)) {
    std::fprintf(stderr,
                 " Host device: __syncthreads() in a kernel launched without "
                 "KESTROM_LAUNCH_BARRIER; the launch fails.\n");
  }
}

void trap() {
  throw KernelTrap{};
}

int begin_launch(const LaunchShape& shape) {
  const int device = current_device();
  if (const cudaError_t e = sticky_error(device)) {
    finish(e);
    return -1;
  }
  if (!valid_shape(shape)) {
    finish(cudaErrorInvalidConfiguration);
    return -1;
  }
  if (shape.shared_bytes > 48 * 1024) {
    finish(cudaErrorInvalidValue);
    return -1;
  }
  int stream_device = 0;
  if (const cudaError_t e = check_stream(shape.stream, &stream_device)) {
    finish(e);
    return -1;
  }
  if (stream_device != device) {
    finish(cudaErrorInvalidResourceHandle);
    return -1;
  }
  if (const cudaError_t fault = take_launch_fault()) {
    if (is_sticky_code(fault)) {
      set_sticky(device, fault);  // reported by the next call, as a device fault is
    } else {
      finish(fault);
    }
    return -1;
  }
  return device;
}

void end_launch(int device, int failure) {
  if (failure != 0) set_sticky(device, static_cast<cudaError_t>(failure));
}

void enter_worker(int device, const LaunchShape& shape, std::atomic<int>* failure) {
  gridDim = shape.grid;
  blockDim = shape.block;
  tls_block = BlockState{false, false, false, failure};
  sync_constants(device);
}

}  // namespace hostdev::detail

#endif  // !KESTROM_DEVICE_CUDA
