// Device-wide reductions and sorts of the host device (see algorithms.h):
// folds over fixed chunks combined in order, so a result does not depend on
// the thread count, and stable least-significant-digit radix sorts.
#pragma once

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "device/host_runtime.h"

namespace devlib {

template <class T>
struct DoubleBuffer {
  T* d_buffers[2] = {nullptr, nullptr};
  int selector = 0;

  DoubleBuffer() = default;
  DoubleBuffer(T* current, T* alternate) : d_buffers{current, alternate} {}
  T* Current() const { return d_buffers[selector]; }
  T* Alternate() const { return d_buffers[selector ^ 1]; }
};

// Failure of a Thrust call other than running out of memory.
class system_error : public std::runtime_error {
 public:
  explicit system_error(cudaError_t code);
  cudaError_t code() const { return code_; }

 private:
  cudaError_t code_;
};

// CUB's caching allocator: device blocks are kept in geometric size bins and
// reused; blocks above the largest bin are released when freed.
class CachingDeviceAllocator {
 public:
  CachingDeviceAllocator(unsigned int bin_growth, unsigned int min_bin = 1,
                         unsigned int max_bin = ~0u, std::size_t max_cached_bytes = ~std::size_t{0},
                         bool skip_cleanup = false, bool debug = false);
  explicit CachingDeviceAllocator(bool skip_cleanup = false, bool debug = false);
  CachingDeviceAllocator(const CachingDeviceAllocator&) = delete;
  CachingDeviceAllocator& operator=(const CachingDeviceAllocator&) = delete;
  ~CachingDeviceAllocator();

  cudaError_t DeviceAllocate(int device, void** d_ptr, std::size_t bytes,
                             cudaStream_t active_stream = nullptr);
  cudaError_t DeviceAllocate(void** d_ptr, std::size_t bytes, cudaStream_t active_stream = nullptr);
  cudaError_t DeviceFree(int device, void* d_ptr);
  cudaError_t DeviceFree(void* d_ptr);
  cudaError_t FreeAllCached();
  cudaError_t SetMaxCachedBytes(std::size_t max_cached_bytes);

 private:
  struct Block {
    int device;
    std::size_t bytes;
  };
  std::size_t bin_bytes(std::size_t bytes) const;

  unsigned int bin_growth_;
  unsigned int min_bin_;
  unsigned int max_bin_;
  std::size_t min_bin_bytes_;
  std::size_t max_bin_bytes_;
  std::size_t max_cached_bytes_;
  bool skip_cleanup_;
  std::size_t cached_bytes_ = 0;
  std::multimap<std::pair<int, std::size_t>, void*> cached_;  // (device, bytes) -> block
  std::map<void*, Block> live_;
};

namespace detail {

constexpr std::size_t kReduceTempBytes = 512;
constexpr std::size_t kRadixTempBytes = 4096;
constexpr std::size_t kChunk = std::size_t{1} << 15;

// Start of a device-wide operation: the stream, the device's sticky error and
// an injected launch fault; failures are recorded as the last error.
cudaError_t begin_operation(cudaStream_t stream);

// Throws the Thrust exception for a failed operation.
[[noreturn]] void throw_failure(cudaError_t code);

inline std::size_t align_up(std::size_t bytes) {
  return (bytes + 255) / 256 * 256;
}

// Writes the first and last byte of the temporary storage, so that a storage
// that is not real memory fails here as it would on a device.
inline void touch(void* temp, std::size_t bytes) {
  static_cast<unsigned char*>(temp)[0] = 0;
  static_cast<unsigned char*>(temp)[bytes - 1] = 0;
}

// Fold of in[0..n) with `op`, chunk by chunk, partials combined in order.
template <class T, class In, class Op>
T fold(In in, std::size_t n, T init, Op op) {
  if (n <= kChunk) {
    T acc = init;
    for (std::size_t i = 0; i < n; ++i) acc = op(acc, static_cast<T>(in[i]));
    return acc;
  }
  const std::size_t chunks = (n + kChunk - 1) / kChunk;
  std::vector<T> partial(chunks, init);
#pragma omp parallel for schedule(static)
  for (std::int64_t c = 0; c < static_cast<std::int64_t>(chunks); ++c) {
    const std::size_t lo = static_cast<std::size_t>(c) * kChunk;
    const std::size_t hi = std::min(n, lo + kChunk);
    T acc = static_cast<T>(in[lo]);
    for (std::size_t i = lo + 1; i < hi; ++i) acc = op(acc, static_cast<T>(in[i]));
    partial[static_cast<std::size_t>(c)] = acc;
  }
  T acc = init;
  for (const T& p : partial) acc = op(acc, p);
  return acc;
}

// Position of the first element for which no earlier one is `better`.
template <class It, class Better>
std::size_t extreme(It first, std::size_t n, Better better) {
  if (n == 0) return 0;
  auto scan = [&](std::size_t lo, std::size_t hi) {
    std::size_t best = lo;
    for (std::size_t i = lo + 1; i < hi; ++i) {
      if (better(first[i], first[best])) best = i;
    }
    return best;
  };
  if (n <= kChunk) return scan(0, n);
  const std::size_t chunks = (n + kChunk - 1) / kChunk;
  std::vector<std::size_t> partial(chunks);
#pragma omp parallel for schedule(static)
  for (std::int64_t c = 0; c < static_cast<std::int64_t>(chunks); ++c) {
    const std::size_t lo = static_cast<std::size_t>(c) * kChunk;
    partial[static_cast<std::size_t>(c)] = scan(lo, std::min(n, lo + kChunk));
  }
  std::size_t best = partial[0];
  for (std::size_t p : partial) {
    if (better(first[p], first[best])) best = p;
  }
  return best;
}

// Unsigned image of a key whose order is the key's order (-0.0 as +0.0).
template <class K>
auto radix_bits(K key) {
  if constexpr (std::is_floating_point_v<K>) {
    using U = std::conditional_t<sizeof(K) == 4, std::uint32_t, std::uint64_t>;
    constexpr U sign = U{1} << (sizeof(U) * 8 - 1);
    U bits = std::bit_cast<U>(key);
    if (bits == sign) bits = 0;
    return (bits & sign) ? static_cast<U>(~bits) : static_cast<U>(bits | sign);
  } else if constexpr (std::is_signed_v<K>) {
    using U = std::make_unsigned_t<K>;
    return static_cast<U>(static_cast<U>(key) ^ (U{1} << (sizeof(U) * 8 - 1)));
  } else {
    return key;
  }
}

template <class K>
constexpr bool kRadixKey = std::is_arithmetic_v<K> && !std::is_same_v<K, bool> &&
                           (sizeof(K) == 1 || sizeof(K) == 2 || sizeof(K) == 4 || sizeof(K) == 8);

struct NoValues {};

// Stable LSD radix sort of keys[selector] (and values[selector]) on bits
// [begin_bit, end_bit) of their radix image, 8 bits a pass, each pass moving
// the data to the other buffer; `selector` ends on the sorted buffer.
template <class K, class V>
void radix_sort(K* keys[2], V* values[2], int& selector, std::size_t n, int begin_bit,
                int end_bit) {
  constexpr bool kWithValues = !std::is_same_v<V, NoValues>;
  const std::size_t chunks = std::max<std::size_t>(1, std::min<std::size_t>(64, n / kChunk));
  std::vector<std::size_t> offsets(chunks * 256);
  for (int bit = begin_bit; bit < end_bit; bit += 8) {
    const unsigned int width = static_cast<unsigned int>(std::min(8, end_bit - bit));
    const auto mask = static_cast<unsigned int>((1u << width) - 1u);
    const K* src = keys[selector];
    K* dst = keys[selector ^ 1];
    auto digit = [&](std::size_t i) {
      return static_cast<unsigned int>(radix_bits(src[i]) >> bit) & mask;
    };
    auto bounds = [&](std::size_t c) {
      return std::pair<std::size_t, std::size_t>{n * c / chunks, n * (c + 1) / chunks};
    };
    std::fill(offsets.begin(), offsets.end(), 0);
#pragma omp parallel for schedule(static) if (chunks > 1)
    for (std::int64_t c = 0; c < static_cast<std::int64_t>(chunks); ++c) {
      const auto [lo, hi] = bounds(static_cast<std::size_t>(c));
      std::size_t* count = &offsets[static_cast<std::size_t>(c) * 256];
      for (std::size_t i = lo; i < hi; ++i) ++count[digit(i)];
    }
    std::size_t running = 0;
    for (unsigned int d = 0; d < 256; ++d) {
      for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t count = offsets[c * 256 + d];
        offsets[c * 256 + d] = running;
        running += count;
      }
    }
#pragma omp parallel for schedule(static) if (chunks > 1)
    for (std::int64_t c = 0; c < static_cast<std::int64_t>(chunks); ++c) {
      const auto [lo, hi] = bounds(static_cast<std::size_t>(c));
      std::size_t* next = &offsets[static_cast<std::size_t>(c) * 256];
      for (std::size_t i = lo; i < hi; ++i) {
        const std::size_t to = next[digit(i)]++;
        dst[to] = src[i];
        if constexpr (kWithValues) values[selector ^ 1][to] = values[selector][i];
      }
    }
    selector ^= 1;
  }
}

inline int radix_passes(int begin_bit, int end_bit) {
  return end_bit > begin_bit ? (end_bit - begin_bit + 7) / 8 : 0;
}

template <class K>
cudaError_t check_bits(int begin_bit, int end_bit) {
  constexpr int kBits = static_cast<int>(sizeof(K) * 8);
  if (begin_bit < 0 || end_bit > kBits || begin_bit > end_bit) return cudaErrorInvalidValue;
  return cudaSuccess;
}

// Radix sort from input arrays into output arrays, with the alternate buffers
// in the temporary storage.
template <class K, class V>
cudaError_t sort_into(void* temp, std::size_t& temp_bytes, const K* keys_in, K* keys_out,
                      const V* values_in, V* values_out, int n, int begin_bit, int end_bit,
                      cudaStream_t stream) {
  constexpr bool kWithValues = !std::is_same_v<V, NoValues>;
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  const std::size_t key_bytes = align_up(count * sizeof(K));
  const std::size_t value_bytes = kWithValues ? align_up(count * sizeof(V)) : 0;
  const std::size_t required = kRadixTempBytes + key_bytes + value_bytes;
  if (temp == nullptr) {
    temp_bytes = required;
    return cudaSuccess;
  }
  if (temp_bytes < required) return cudaErrorInvalidValue;
  if (const cudaError_t e = check_bits<K>(begin_bit, end_bit)) return e;
  if (const cudaError_t e = begin_operation(stream)) return e;
  touch(temp, required);
  if (count == 0) return cudaSuccess;
  char* alt = static_cast<char*>(temp) + kRadixTempBytes;
  K* keys[2] = {keys_out, reinterpret_cast<K*>(alt)};
  V* values[2] = {values_out, reinterpret_cast<V*>(alt + key_bytes)};
  // Start in the buffer from which the passes end in the output buffer.
  int selector = radix_passes(begin_bit, end_bit) % 2;
  std::memmove(keys[selector], keys_in, count * sizeof(K));
  if constexpr (kWithValues) std::memmove(values[selector], values_in, count * sizeof(V));
  radix_sort(keys, values, selector, count, begin_bit, end_bit);
  return cudaSuccess;
}

template <class Alloc>
struct Policy {
  Alloc* allocator;
  cudaStream_t stream;
  Policy on(cudaStream_t s) const { return Policy{allocator, s}; }
};

struct ParTag {
  template <class Alloc>
  Policy<Alloc> operator()(Alloc& allocator) const {
    return Policy<Alloc>{&allocator, nullptr};
  }
  Policy<void> on(cudaStream_t stream) const { return Policy<void>{nullptr, stream}; }
};

// Scratch memory of a Thrust call: from the policy's allocator when it has
// one (as Thrust takes its temporaries), from the heap otherwise.
template <class Alloc>
class Scratch {
 public:
  Scratch(Alloc* allocator, std::size_t bytes) : allocator_(allocator), bytes_(bytes) {
    if (bytes_ == 0) return;
    if constexpr (std::is_void_v<Alloc>) {
      heap_.resize(bytes_);
      data_ = heap_.data();
    } else {
      data_ = reinterpret_cast<char*>(allocator_->allocate(static_cast<std::ptrdiff_t>(bytes_)));
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    if constexpr (!std::is_void_v<Alloc>) {
      if (data_ != nullptr) allocator_->deallocate(data_, bytes_);
    }
  }
  char* data() const { return data_; }

 private:
  Alloc* allocator_;
  std::size_t bytes_;
  char* data_ = nullptr;
  std::vector<char> heap_;
};

template <class Alloc>
void begin_thrust(const Policy<Alloc>& policy) {
  if (const cudaError_t e = begin_operation(policy.stream)) throw_failure(e);
}

}  // namespace detail

inline constexpr detail::ParTag par{};

struct DeviceReduce {
  template <class In, class Out>
  static cudaError_t Sum(void* temp, std::size_t& temp_bytes, In in, Out out, int n,
                         cudaStream_t stream = nullptr) {
    using T = std::remove_cv_t<std::remove_reference_t<decltype(*out)>>;
    return Reduce(
        temp, temp_bytes, in, out, n, [](const T& a, const T& b) { return a + b; }, T{}, stream);
  }
  template <class In, class Out>
  static cudaError_t Min(void* temp, std::size_t& temp_bytes, In in, Out out, int n,
                         cudaStream_t stream = nullptr) {
    using T = std::remove_cv_t<std::remove_reference_t<decltype(*out)>>;
    return Reduce(
        temp, temp_bytes, in, out, n, [](const T& a, const T& b) { return b < a ? b : a; },
        std::numeric_limits<T>::max(), stream);
  }
  template <class In, class Out>
  static cudaError_t Max(void* temp, std::size_t& temp_bytes, In in, Out out, int n,
                         cudaStream_t stream = nullptr) {
    using T = std::remove_cv_t<std::remove_reference_t<decltype(*out)>>;
    return Reduce(
        temp, temp_bytes, in, out, n, [](const T& a, const T& b) { return a < b ? b : a; },
        std::numeric_limits<T>::lowest(), stream);
  }
  template <class In, class Out, class Op, class T>
  static cudaError_t Reduce(void* temp, std::size_t& temp_bytes, In in, Out out, int n, Op op,
                            T init, cudaStream_t stream = nullptr) {
    if (temp == nullptr) {
      temp_bytes = detail::kReduceTempBytes;
      return cudaSuccess;
    }
    if (temp_bytes < detail::kReduceTempBytes) return cudaErrorInvalidValue;
    if (const cudaError_t e = detail::begin_operation(stream)) return e;
    detail::touch(temp, detail::kReduceTempBytes);
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    *out = detail::fold(in, count, init, op);
    return cudaSuccess;
  }
};

struct DeviceRadixSort {
  template <class K, class V>
  static cudaError_t SortPairs(void* temp, std::size_t& temp_bytes, DoubleBuffer<K>& keys,
                               DoubleBuffer<V>& values, int n, int begin_bit = 0,
                               int end_bit = sizeof(K) * 8, cudaStream_t stream = nullptr) {
    static_assert(detail::kRadixKey<K>, "radix sort keys are integers or floating point");
    return sort_buffers(temp, temp_bytes, keys.d_buffers, keys.selector, values.d_buffers,
                        &values.selector, n, begin_bit, end_bit, stream);
  }
  template <class K>
  static cudaError_t SortKeys(void* temp, std::size_t& temp_bytes, DoubleBuffer<K>& keys, int n,
                              int begin_bit = 0, int end_bit = sizeof(K) * 8,
                              cudaStream_t stream = nullptr) {
    static_assert(detail::kRadixKey<K>, "radix sort keys are integers or floating point");
    detail::NoValues* none[2] = {nullptr, nullptr};
    return sort_buffers(temp, temp_bytes, keys.d_buffers, keys.selector, none, nullptr, n,
                        begin_bit, end_bit, stream);
  }
  template <class K, class V>
  static cudaError_t SortPairs(void* temp, std::size_t& temp_bytes, const K* keys_in, K* keys_out,
                               const V* values_in, V* values_out, int n, int begin_bit = 0,
                               int end_bit = sizeof(K) * 8, cudaStream_t stream = nullptr) {
    static_assert(detail::kRadixKey<K>, "radix sort keys are integers or floating point");
    return detail::sort_into(temp, temp_bytes, keys_in, keys_out, values_in, values_out, n,
                             begin_bit, end_bit, stream);
  }
  template <class K>
  static cudaError_t SortKeys(void* temp, std::size_t& temp_bytes, const K* keys_in, K* keys_out,
                              int n, int begin_bit = 0, int end_bit = sizeof(K) * 8,
                              cudaStream_t stream = nullptr) {
    static_assert(detail::kRadixKey<K>, "radix sort keys are integers or floating point");
    return detail::sort_into<K, detail::NoValues>(temp, temp_bytes, keys_in, keys_out, nullptr,
                                                  nullptr, n, begin_bit, end_bit, stream);
  }

 private:
  template <class K, class V>
  static cudaError_t sort_buffers(void* temp, std::size_t& temp_bytes, K* keys[2],
                                  int& key_selector, V* values[2], int* value_selector, int n,
                                  int begin_bit, int end_bit, cudaStream_t stream) {
    if (temp == nullptr) {
      temp_bytes = detail::kRadixTempBytes;
      return cudaSuccess;
    }
    if (temp_bytes < detail::kRadixTempBytes) return cudaErrorInvalidValue;
    if (const cudaError_t e = detail::check_bits<K>(begin_bit, end_bit)) return e;
    if (const cudaError_t e = detail::begin_operation(stream)) return e;
    detail::touch(temp, detail::kRadixTempBytes);
    if (n <= 0) return cudaSuccess;
    int selector = key_selector;
    V* value_buffers[2] = {values[0], values[1]};
    if (value_selector != nullptr && *value_selector != key_selector) {
      std::swap(value_buffers[0], value_buffers[1]);  // index both by the key selector
    }
    detail::radix_sort(keys, value_buffers, selector, static_cast<std::size_t>(n), begin_bit,
                       end_bit);
    if (value_selector != nullptr && selector != key_selector) *value_selector ^= 1;
    key_selector = selector;
    return cudaSuccess;
  }
};

// Thrust calls.
template <class Alloc, class It, class T, class Op>
T reduce(const detail::Policy<Alloc>& policy, It first, It last, T init, Op op) {
  detail::begin_thrust(policy);
  return detail::fold(first, static_cast<std::size_t>(last - first), init, op);
}
template <class Alloc, class It, class T>
T reduce(const detail::Policy<Alloc>& policy, It first, It last, T init) {
  return devlib::reduce(policy, first, last, init, [](const T& a, const T& b) { return a + b; });
}
template <class Alloc, class It>
auto reduce(const detail::Policy<Alloc>& policy, It first, It last) {
  using T = std::remove_cv_t<std::remove_reference_t<decltype(*first)>>;
  return devlib::reduce(policy, first, last, T{});
}
template <class Alloc, class It>
It min_element(const detail::Policy<Alloc>& policy, It first, It last) {
  detail::begin_thrust(policy);
  if (first == last) return last;
  return first + detail::extreme(first, static_cast<std::size_t>(last - first),
                                 [](const auto& a, const auto& b) { return a < b; });
}
template <class Alloc, class It>
It max_element(const detail::Policy<Alloc>& policy, It first, It last) {
  detail::begin_thrust(policy);
  if (first == last) return last;
  return first + detail::extreme(first, static_cast<std::size_t>(last - first),
                                 [](const auto& a, const auto& b) { return b < a; });
}
template <class Alloc, class It>
std::pair<It, It> minmax_element(const detail::Policy<Alloc>& policy, It first, It last) {
  return {devlib::min_element(policy, first, last), devlib::max_element(policy, first, last)};
}
template <class Alloc, class T, class Compare>
void sort(const detail::Policy<Alloc>& policy, T* first, T* last, Compare compare) {
  detail::begin_thrust(policy);
  std::stable_sort(first, last, compare);
}
template <class Alloc, class T>
void sort(const detail::Policy<Alloc>& policy, T* first, T* last) {
  if constexpr (detail::kRadixKey<T>) {
    detail::begin_thrust(policy);
    const auto n = static_cast<std::size_t>(last - first);
    detail::Scratch<Alloc> scratch(policy.allocator, n * sizeof(T));
    T* keys[2] = {first, reinterpret_cast<T*>(scratch.data())};
    detail::NoValues* none[2] = {nullptr, nullptr};
    int selector = 0;
    detail::radix_sort(keys, none, selector, n, 0, static_cast<int>(sizeof(T) * 8));
    if (selector != 0) std::memcpy(first, keys[1], n * sizeof(T));
  } else {
    devlib::sort(policy, first, last, [](const T& a, const T& b) { return a < b; });
  }
}
template <class Alloc, class K, class V>
void sort_by_key(const detail::Policy<Alloc>& policy, K* first, K* last, V* values) {
  detail::begin_thrust(policy);
  const auto n = static_cast<std::size_t>(last - first);
  if constexpr (detail::kRadixKey<K>) {
    const std::size_t key_bytes = detail::align_up(n * sizeof(K));
    detail::Scratch<Alloc> scratch(policy.allocator, key_bytes + n * sizeof(V));
    K* keys[2] = {first, reinterpret_cast<K*>(scratch.data())};
    V* vals[2] = {values, reinterpret_cast<V*>(scratch.data() + key_bytes)};
    int selector = 0;
    detail::radix_sort(keys, vals, selector, n, 0, static_cast<int>(sizeof(K) * 8));
    if (selector != 0) {
      std::memcpy(first, keys[1], n * sizeof(K));
      std::memcpy(values, vals[1], n * sizeof(V));
    }
  } else {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [first](std::size_t a, std::size_t b) { return first[a] < first[b]; });
    std::vector<K> k(n);
    std::vector<V> v(n);
    for (std::size_t i = 0; i < n; ++i) {
      k[i] = first[order[i]];
      v[i] = values[order[i]];
    }
    std::copy(k.begin(), k.end(), first);
    std::copy(v.begin(), v.end(), values);
  }
}

}  // namespace devlib
