// Room in the keyword-store arrays ahead of appends. An array that is full
// grows by half its length at least, so that a long deck moves the arrays
// behind it in its pool a few dozen times rather than at every 10,000 values.
#pragma once

#include <algorithm>
#include <cstdint>

#include "database.h"

namespace deck_store {

inline constexpr int64_t kMinimumGrowth = 10'000;

// `share`: the array grows by at least filled / share.
template <class Slot>
void reserve_room(DbPool pool, Slot s, int64_t n, int64_t share) {
  const int64_t filled = db_filled_length(pool, s);
  const int64_t free = db_capacity(pool, s) - filled;
  if (free >= n) return;
  db_expand(s, std::max({n - free, filled / share, kMinimumGrowth}));
}

// The same with the growth bounded by `largest` elements: for the arrays of
// the line stores, whose room is touched as it is made (blanks), so that the
// memory ahead of need stays a bounded chunk.
template <class Slot>
void reserve_bounded(DbPool pool, Slot s, int64_t n, int64_t share, int64_t largest) {
  const int64_t filled = db_filled_length(pool, s);
  const int64_t free = db_capacity(pool, s) - filled;
  if (free >= n) return;
  db_expand(s, std::max(n - free, std::clamp(filled / share, kMinimumGrowth, largest)));
}

inline void reserve(slot::I s, int64_t n, int64_t share = 2) {
  reserve_room(kPoolI, s, n, share);
}
inline void reserve(slot::R s, int64_t n, int64_t share = 2) {
  reserve_room(kPoolR, s, n, share);
}
inline void reserve(slot::C s, int64_t n, int64_t share = 2) {
  reserve_room(kPoolC, s, n, share);
}

}  // namespace deck_store
