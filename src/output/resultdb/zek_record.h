// The bytes of one result-database record. Growing a record leaves the new
// bytes unset: the packing loops write every byte of a record's body (the
// zeros of the elements a record does not cover included), in parallel, so
// the pages of a fresh buffer are first touched by the threads that fill
// them and no buffer is zeroed on one thread before it is filled.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

template <class T>
struct RecordAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = RecordAllocator<U>;
  };
  RecordAllocator() = default;
  template <class U>
  RecordAllocator(const RecordAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using ZekRecord = std::vector<uint8_t, RecordAllocator<uint8_t>>;

// A record holds the same bytes as a plain byte vector (either order).
inline bool operator==(const ZekRecord& record, const std::vector<uint8_t>& bytes) {
  return std::equal(record.begin(), record.end(), bytes.begin(), bytes.end());
}
