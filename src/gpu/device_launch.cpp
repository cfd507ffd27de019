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
  // Tops are staggered by cache lines so that the threads' top frames do not
  // all fall into the same cache sets.
  char* top(std::size_t t) const { return bottom(t) + size_ - (t % 61) * 64; }
  std::size_t usable(std::size_t t) const { return size_ - (t % 61) * 64; }
  std::size_t size() const { return size_; }

 private:
  void release() {
#if defined(KESTROM_FIBER_ASAN)
    // Frames that never returned (a thread's first frame, abandoned threads)
    // leave poisoned shadow that would outlive the mapping.
    if (base_ != nullptr) ASAN_UNPOISON_MEMORY_REGION(base_, count_ * (size_ + page_size()));
#endif
    if (base_ != nullptr) munmap(base_, count_ * (size_ + page_size()));
    base_ = nullptr;
    count_ = 0;
    size_ = 0;
  }

  char* base_ = nullptr;
  std::size_t count_ = 0;
  std::size_t size_ = 0;
};

// Runs the threads of one block as fibers. A thread at a barrier hands over
// directly to the next thread of the round that has not finished; the last
// one hands back to the scheduler, which starts the next round with the
// first thread. So every round is one barrier interval, and one switch is
// spent per thread and barrier.
class FiberBlock {
 public:
  void run(const dim3& block, ThreadBody body, const void* args);
  void barrier();

 private:
  static constexpr std::uintptr_t kFromScheduler = 0;
  static constexpr std::uintptr_t kFromFinished = 1;
  static std::uintptr_t from_thread(std::size_t t) { return t + 2; }

  static void entry(fctx::transfer_t from);
  void run_current() noexcept;
  std::size_t next_thread(std::size_t after) const;
  void enter(std::size_t t);
  // Switches from the running context (thread or scheduler) to thread `to`
  // (or to the scheduler when `to` is n_), telling it where it came from.
  void switch_to(std::size_t to, std::uintptr_t from, bool finishing);
  void arrived(const fctx::transfer_t& back);
  void ended();

  StackPool stacks_;
  std::vector<fctx::fcontext_t> contexts_;
  std::vector<unsigned char> done_;
  fctx::fcontext_t scheduler_ = nullptr;
  std::size_t n_ = 0;
  std::size_t finished_ = 0;
  std::size_t current_ = 0;
  bool one_d_ = true;
  dim3 block_;
  ThreadBody body_ = nullptr;
  const void* args_ = nullptr;
  bool aborted_ = false;
  std::size_t round_ = 0;                   // barrier intervals started so far
  std::size_t end_round_ = 0;               // the interval in which the first thread ended
  const void* scheduler_bottom_ = nullptr;  // stack bounds for the sanitizer
  std::size_t scheduler_size_ = 0;
};

thread_local FiberBlock tls_fibers;
thread_local hostdev::LaunchRecord tls_last_launch;
KESTROM_TLS FiberBlock* tls_running_fibers = nullptr;
std::atomic<bool> misuse_reported{false};
std::atomic<bool> divergence_reported{false};

void FiberBlock::run(const dim3& block, ThreadBody body, const void* args) {
  n_ = std::size_t{block.x} * block.y * block.z;
  const std::size_t size = std::max(kFiberStack, stack_limit() + 16 * 1024);
  if (!stacks_.ensure(n_, size)) {
    int expected = 0;
    tls_block.failure->compare_exchange_strong(expected, cudaErrorLaunchOutOfResources);
    return;
  }
  contexts_.resize(n_);
  done_.assign(n_, 0);
  for (std::size_t t = 0; t < n_; ++t) {
    contexts_[t] = fctx::make_fcontext(stacks_.top(t), stacks_.usable(t), &FiberBlock::entry);
  }
  block_ = block;
  one_d_ = block.y == 1 && block.z == 1;
  body_ = body;
  args_ = args;
  aborted_ = false;
  finished_ = 0;
  round_ = 0;
  end_round_ = 0;
  threadIdx = uint3{0, 0, 0};
  tls_block.in_fiber = true;
  tls_running_fibers = this;
  while (finished_ < n_ && !aborted_) {
    ++round_;
    switch_to(next_thread(0), kFromScheduler, false);
  }
  tls_block.in_fiber = false;
  tls_running_fibers = nullptr;
#if defined(KESTROM_FIBER_ASAN)
  // Threads left suspended by a trap leave poisoned frames on their stacks.
  if (aborted_) ASAN_UNPOISON_MEMORY_REGION(stacks_.bottom(0), n_ * (stacks_.size() + page_size()));
#endif
}

std::size_t FiberBlock::next_thread(std::size_t after) const {
  if (aborted_) return n_;
  std::size_t t = after;
  while (t < n_ && done_[t]) ++t;
  return t;
}

void FiberBlock::enter(std::size_t t) {
  current_ = t;
  if (one_d_) {
    threadIdx.x = static_cast<unsigned int>(t);
  } else {
    threadIdx.x = static_cast<unsigned int>(t % block_.x);
    threadIdx.y = static_cast<unsigned int>((t / block_.x) % block_.y);
    threadIdx.z = static_cast<unsigned int>(t / (std::size_t{block_.x} * block_.y));
  }
}

void FiberBlock::switch_to(std::size_t to, std::uintptr_t from, bool finishing) {
  const bool to_scheduler = to >= n_;
  if (!to_scheduler) enter(to);
  const fctx::fcontext_t target = to_scheduler ? scheduler_ : contexts_[to];
#if defined(KESTROM_FIBER_ASAN)
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(finishing ? nullptr : &fake_stack,
                                 to_scheduler ? scheduler_bottom_ : stacks_.bottom(to),
                                 to_scheduler ? scheduler_size_ : stacks_.usable(to));
#endif
  const fctx::transfer_t back =
      fctx::jump_fcontext(target, reinterpret_cast<void*>(finishing ? kFromFinished : from));
  // Resumed (never for a finishing thread).
#if defined(KESTROM_FIBER_ASAN)
  const void* bottom = nullptr;
  std::size_t size = 0;
  __sanitizer_finish_switch_fiber(fake_stack, &bottom, &size);
  if (reinterpret_cast<std::uintptr_t>(back.data) == kFromScheduler) {
    scheduler_bottom_ = bottom;
    scheduler_size_ = size;
  }
#endif
  arrived(back);
}

// Keeps the context of the one that switched here, so it can be resumed.
void FiberBlock::arrived(const fctx::transfer_t& back) {
  const auto from = reinterpret_cast<std::uintptr_t>(back.data);
  if (from == kFromScheduler) {
    scheduler_ = back.fctx;
  } else if (from >= 2) {
    contexts_[from - 2] = back.fctx;
  }
}

void FiberBlock::entry(fctx::transfer_t from) {
  FiberBlock* self = tls_running_fibers;
#if defined(KESTROM_FIBER_ASAN)
  const void* bottom = nullptr;
  std::size_t size = 0;
  __sanitizer_finish_switch_fiber(nullptr, &bottom, &size);
  if (reinterpret_cast<std::uintptr_t>(from.data) == kFromScheduler) {
    self->scheduler_bottom_ = bottom;
    self->scheduler_size_ = size;
  }
#endif
  self->arrived(from);
  const std::size_t me = self->current_;
  self->run_current();
  self->ended();
  self->done_[me] = 1;
  ++self->finished_;
  self->switch_to(self->next_thread(me + 1), kFromFinished, true);  // never resumed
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

// A thread that ends in interval r passed r - 1 barriers. Threads of one
// block that pass different numbers of barriers (one returned early while
// the others wait at a barrier) would hang a GPU or leave its shared data
// half-written: the launch fails instead.
void FiberBlock::ended() {
  if (aborted_) return;
  if (end_round_ == 0) {
    end_round_ = round_;
    return;
  }
  if (end_round_ == round_) return;
  end_round_ = round_;  // one report per block is enough
  int expected = 0;
  tls_block.failure->compare_exchange_strong(expected, cudaErrorLaunchFailure);
  if (!divergence_reported.exchange(true)) {
    std::fprintf(stderr,
                 " Host device: threads of a block passed different numbers of "
                 "__syncthreads() barriers; the launch fails.\n");
  }
}

void FiberBlock::barrier() {
  const std::size_t me = current_;
  switch_to(next_thread(me + 1), from_thread(me), false);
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

int begin_launch(const LaunchShape& shape, const void* kernel, bool barrier) {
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
  hostdev::LaunchRecord& record = tls_last_launch;
  record.kernel = kernel;
  record.grid = shape.grid;
  record.block = shape.block;
  record.barrier = barrier;
  ++record.count;
  return device;
}

void end_launch(int device, int failure) {
  if (failure != 0) set_sticky(device, static_cast<cudaError_t>(failure));
}

void enter_worker(int device, const LaunchShape& shape, std::atomic<int>* failure) {
  gridDim = shape.grid;
  blockDim = shape.block;
  blockIdx = uint3{0, 0, 0};
  tls_block = BlockState{false, false, false, 0, 0, failure};
  sync_constants(device);
}

}  // namespace hostdev::detail

namespace hostdev {

LaunchRecord last_launch() {
  return detail::tls_last_launch;
}

}  // namespace hostdev

#endif  // !KESTROM_DEVICE_CUDA
