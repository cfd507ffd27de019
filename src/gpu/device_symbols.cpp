// Host device constant storage: one image of every __constant__ object per
// device. A __constant__ object is thread-local on the host device (see
// inc/device/host_kernel.h); copies into a symbol go to the current device's
// image, and a worker thread starting a launch loads its own copies from the
// images of the launch's device. A symbol is known by its distance from a
// thread-local anchor, which is the same in every thread for the static
// thread-local storage of the program and the libraries it was linked with.
#if !defined(KESTROM_DEVICE_CUDA)

#include <link.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "device/host_kernel.h"
#include "gpu/device_internal.h"

namespace hostdev::detail {
namespace {

KESTROM_TLS char tls_anchor;

struct Symbol {
  std::ptrdiff_t key;
  std::size_t size;
  std::vector<unsigned char> initial;
  std::vector<std::vector<unsigned char>> images;  // per device, empty until written
  std::vector<std::uint64_t> stamps;               // per device, 0: initial contents
};

struct Store {
  std::shared_mutex lock;
  std::vector<Symbol> symbols;
  std::unordered_map<std::ptrdiff_t, std::size_t> index;
  std::uint64_t clock = 0;
  // Last change of each device's images and the number of symbols, readable
  // without the lock so that an unchanged store costs a launch two loads.
  std::array<std::atomic<std::uint64_t>, kMaxDevices> generation{};
  std::atomic<std::size_t> symbol_count{0};
};

Store& store() {
  static NoDestructor<Store> state;
  return *state;
}

// What the calling thread's copies hold.
struct ThreadView {
  int device = -1;
  std::uint64_t generation = 0;
  std::size_t known = 0;
  std::vector<std::uint64_t> stamps;
};
thread_local ThreadView tls_view;

// The calling thread's thread-local segments of the loaded modules, as
// [first, end) address ranges.
struct TlsRange {
  const char* first;
  const char* end;
};

int add_tls_range(dl_phdr_info* info, std::size_t, void* ranges) {
  if (info->dlpi_tls_data == nullptr) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_TLS) {
      const char* first = static_cast<const char*>(info->dlpi_tls_data);
      static_cast<std::vector<TlsRange>*>(ranges)->push_back(
          {first, first + info->dlpi_phdr[i].p_memsz});
    }
  }
  return 0;
}

bool in_ranges(const std::vector<TlsRange>& ranges, const char* address) {
  for (const TlsRange& r : ranges)
    if (address >= r.first && address < r.end) return true;
  return false;
}

// True when `address` lies in the calling thread's thread-local storage: in
// one module's thread-local segment of this thread (a __device__ object in a
// module's data lies in none, however close the segments are mapped). The
// ranges are found once per thread, again when an address lies outside them
// (a module loaded since).
bool is_thread_local(const void* address) {
  thread_local std::vector<TlsRange> ranges;
  thread_local bool found = false;
  const char* a = static_cast<const char*>(address);
  if (found && in_ranges(ranges, a)) return true;
  ranges.clear();
  dl_iterate_phdr(&add_tls_range, &ranges);
  found = true;
  return in_ranges(ranges, a);
}

char* thread_copy(std::ptrdiff_t key) {
  return &tls_anchor + key;
}

Symbol& find_or_add(Store& st, std::ptrdiff_t key, std::size_t size) {
  auto it = st.index.find(key);
  if (it != st.index.end()) return st.symbols[it->second];
  Symbol s{key,
           size,
           {},
           std::vector<std::vector<unsigned char>>(kMaxDevices),
           std::vector<std::uint64_t>(kMaxDevices, 0)};
  const char* current = thread_copy(key);
  s.initial.assign(current, current + size);  // the declaration's initial value
  st.index.emplace(key, st.symbols.size());
  st.symbols.push_back(std::move(s));
  st.symbol_count.store(st.symbols.size(), std::memory_order_release);
  return st.symbols.back();
}

cudaError_t check_symbol_copy(std::size_t symbol_size, std::size_t count, std::size_t offset,
                              cudaStream_t stream, bool async) {
  if (async) {
    int device = 0;
    if (const cudaError_t e = check_stream(stream, &device)) return e;
  }
  if (offset > symbol_size || count > symbol_size - offset) return cudaErrorInvalidValue;
  return cudaSuccess;
}

}  // namespace

cudaError_t copy_to_symbol(const void* symbol, std::size_t symbol_size, const void* src,
                           std::size_t count, std::size_t offset, cudaMemcpyKind kind,
                           cudaStream_t stream, bool async) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (const cudaError_t e = check_symbol_copy(symbol_size, count, offset, stream, async)) {
    return finish(e);
  }
  if (kind != cudaMemcpyHostToDevice && kind != cudaMemcpyDeviceToDevice &&
      kind != cudaMemcpyDefault) {
    return finish(cudaErrorInvalidMemcpyDirection);
  }
  if (count == 0) return cudaSuccess;
  if (src == nullptr || symbol == nullptr) return finish(cudaErrorInvalidValue);
  if (!is_thread_local(symbol)) {
    // A __device__ variable: one object shared by all emulated devices.
    std::memcpy(const_cast<char*>(static_cast<const char*>(symbol)) + offset, src, count);
    return cudaSuccess;
  }
  const int device = current_device();
  const std::ptrdiff_t key = static_cast<const char*>(symbol) - &tls_anchor;
  Store& st = store();
  std::unique_lock<std::shared_mutex> guard(st.lock);
  Symbol& s = find_or_add(st, key, symbol_size);
  auto& image = s.images[static_cast<std::size_t>(device)];
  if (image.empty()) image = s.initial;
  std::memcpy(image.data() + offset, src, count);
  s.stamps[static_cast<std::size_t>(device)] = ++st.clock;
  st.generation[static_cast<std::size_t>(device)].store(st.clock, std::memory_order_release);
  return cudaSuccess;
}

cudaError_t copy_from_symbol(void* dst, const void* symbol, std::size_t symbol_size,
                             std::size_t count, std::size_t offset, cudaMemcpyKind kind,
                             cudaStream_t stream, bool async) {
  if (const cudaError_t e = enter_call()) return finish(e);
  if (const cudaError_t e = check_symbol_copy(symbol_size, count, offset, stream, async)) {
    return finish(e);
  }
  if (kind != cudaMemcpyDeviceToHost && kind != cudaMemcpyDeviceToDevice &&
      kind != cudaMemcpyDefault) {
    return finish(cudaErrorInvalidMemcpyDirection);
  }
  if (count == 0) return cudaSuccess;
  if (dst == nullptr || symbol == nullptr) return finish(cudaErrorInvalidValue);
  const char* source = static_cast<const char*>(symbol) + offset;
  if (is_thread_local(symbol)) {
    const std::ptrdiff_t key = static_cast<const char*>(symbol) - &tls_anchor;
    Store& st = store();
    std::shared_lock<std::shared_mutex> guard(st.lock);
    auto it = st.index.find(key);
    if (it != st.index.end()) {
      const Symbol& s = st.symbols[it->second];
      const auto& image = s.images[static_cast<std::size_t>(current_device())];
      std::memcpy(dst, (image.empty() ? s.initial.data() : image.data()) + offset, count);
      return cudaSuccess;
    }
  }
  std::memcpy(dst, source, count);
  return cudaSuccess;
}

void sync_constants(int device) {
  Store& st = store();
  ThreadView& view = tls_view;
  const auto d = static_cast<std::size_t>(device);
  if (view.device == device &&
      view.generation == st.generation[d].load(std::memory_order_acquire) &&
      view.known == st.symbol_count.load(std::memory_order_acquire)) {
    return;
  }
  std::shared_lock<std::shared_mutex> guard(st.lock);
  const std::uint64_t generation = st.generation[d].load(std::memory_order_relaxed);
  view.stamps.resize(st.symbols.size(), 0);
  for (std::size_t k = 0; k < st.symbols.size(); ++k) {
    const Symbol& s = st.symbols[k];
    const std::uint64_t stamp = s.stamps[static_cast<std::size_t>(device)];
    if (view.stamps[k] == stamp) continue;
    const auto& image = s.images[static_cast<std::size_t>(device)];
    std::memcpy(thread_copy(s.key), stamp == 0 ? s.initial.data() : image.data(), s.size);
    view.stamps[k] = stamp;
  }
  view.device = device;
  view.generation = generation;
  view.known = st.symbols.size();
}

void reset_constants(int device) {
  Store& st = store();
  std::unique_lock<std::shared_mutex> guard(st.lock);
  for (Symbol& s : st.symbols) {
    s.images[static_cast<std::size_t>(device)].clear();
    s.stamps[static_cast<std::size_t>(device)] = 0;
  }
  st.generation[static_cast<std::size_t>(device)].store(++st.clock, std::memory_order_release);
}

void reset_all_constants() {
  for (int device = 0; device < kMaxDevices; ++device) reset_constants(device);
}

}  // namespace hostdev::detail

#endif  // !KESTROM_DEVICE_CUDA
