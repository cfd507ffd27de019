// Named-array growth and append, and the removal of raw keyword data after
// the model build.

#include <algorithm>
#include <cstring>
#include <string>

#include "database.h"
#include "database/db_internal.h"
#include "keyword_directory.h"

namespace {

// Minimum growth of an append that does not fit.
constexpr int64_t kAppendStep = 10000;

template <class T>
T* block(DbPool p);
template <>
int32_t* block<int32_t>(DbPool) {
  return db_arrays_.ia;
}
template <>
double* block<double>(DbPool) {
  return db_arrays_.ra;
}
template <>
float* block<float>(DbPool) {
  return db_arrays_.sa;
}
template <>
char* block<char>(DbPool) {
  return db_arrays_.ca;
}

template <class T>
constexpr T kFill = T{};
template <>
constexpr char kFill<char> = ' ';

// Moves positions b..used by n (up or down) and fills the positions handed out
// (n > 0) or vacated (n < 0).
template <class T>
void shift_behind(DbPool p, int64_t b, int64_t used, int64_t n) {
  T* pool = block<T>(p);
  const int64_t count = used - b + 1;
  if (count > 0)
    std::memmove(pool + (b - 1 + n), pool + (b - 1), static_cast<size_t>(count) * sizeof(T));
  if (n > 0) {
    std::fill_n(pool + (b - 1), n, kFill<T>);
  } else if (n < 0) {
    std::fill(pool + (used + n), pool + used, kFill<T>);
  }
}

void shift_pool(DbPool p, int64_t b, int64_t used, int64_t n) {
  switch (p) {
    case kPoolI:
      return shift_behind<int32_t>(p, b, used, n);
    case kPoolR:
      return shift_behind<double>(p, b, used, n);
    case kPoolS:
      return shift_behind<float>(p, b, used, n);
    case kPoolC:
      return shift_behind<char>(p, b, used, n);
  }
}

void copy_values(DbPool p, int64_t position, const void* values, int64_t n) {
  static constexpr size_t kBytes[kDbPoolCount] = {sizeof(int32_t), sizeof(double), sizeof(float),
                                                  sizeof(char)};
  char* base = nullptr;
  switch (p) {
    case kPoolI:
      base = reinterpret_cast<char*>(db_arrays_.ia);
      break;
    case kPoolR:
      base = reinterpret_cast<char*>(db_arrays_.ra);
      break;
    case kPoolS:
      base = reinterpret_cast<char*>(db_arrays_.sa);
      break;
    case kPoolC:
      base = db_arrays_.ca;
      break;
  }
  std::memcpy(base + (position - 1) * kBytes[p], values, static_cast<size_t>(n) * kBytes[p]);
}

// Growth and append go to real arrays only: never to the end marker, which
// bounds the last array of the pool.
void check_real_slot(DbPool p, int64_t k) {
  if (k < 1 || k >= kDbNamedSlots[p]) db_stop_exceeding_slots(db_slot_name(p, k), k);
}

// Slot of sub-index sub of name in pool p; stops beyond the name's slots.
int64_t named_slot(std::string_view name, int32_t sub, DbPool p) {
  int64_t first = 0, next = 0;
  db_pointer_id_(name, first, next, db_pool_letter(p));
  const int64_t k = first + std::max(sub, 1) - 1;
  if (k >= next) db_stop_exceeding_slots(name, k);
  return k;
}

DbPool generic_pool(std::string_view name, std::string_view pool) {
  const int p = db_pool_from_text(pool);
  if (p < 0) db_stop_invalid_name(name, pool);
  return DbPool(p);
}

}  // namespace

void db_grow_slot(DbPool p, int64_t k, int64_t n) {
  check_real_slot(p, k);
  const int64_t slots = kDbNamedSlots[p];
  db_named_slot_count(p) = slots;
  if (n == 0) return;
  const int64_t capacity = db_pair(p, k + 1).first - db_pair(p, k).first;
  if (n < 0 && -n > capacity)
    db_defect_stop({"Error: shrinking a named array below zero length",
                    "      " + std::string(db_slot_name(p, k)) + " by " + std::to_string(-n)});

  const int64_t used = db_used_size(p);
  db_alloc_pool(p, used + n);
  shift_pool(p, db_pair(p, k + 1).first, used, n);
  for (int64_t s = k + 1; s <= slots; ++s) {
    db_pair(p, s).first += n;
    db_pair(p, s).last += n;
  }
  // A shrink never leaves the last filled position behind the array's end.
  DbSlotPair& own = db_pair(p, k);
  own.last = std::min(own.last, db_pair(p, k + 1).first - 1);
  db_pointer_update_(db_pool_letter(p));
  db_used_size(p) = used + n;
  ++db_arrays_.generation[p];
}

void db_append_slot(DbPool p, int64_t k, const void* values, int64_t n) {
  check_real_slot(p, k);
  const int64_t last = db_pair(p, k).last;
  const int64_t new_last = last + n;
  if (new_last < db_pair(p, k).first - 1)
    db_defect_stop({"Error: moving the last filled position before the array's start",
                    "      " + std::string(db_slot_name(p, k))});
  const int64_t excess = new_last - db_pair(p, k + 1).first + 1;
  if (excess > 0) db_grow_slot(p, k, std::max(excess, kAppendStep));
  if (n > 0) copy_values(p, last + 1, values, n);
  db_pair(p, k).last = new_last;
}

void db_iexpand_(std::string_view name, int32_t sub, int64_t n) {
  db_grow_slot(kPoolI, named_slot(name, sub, kPoolI), n);
}
void db_rexpand_(std::string_view name, int32_t sub, int64_t n) {
  db_grow_slot(kPoolR, named_slot(name, sub, kPoolR), n);
}
void db_sexpand_(std::string_view name, int32_t sub, int64_t n) {
  db_grow_slot(kPoolS, named_slot(name, sub, kPoolS), n);
}
void db_cexpand_(std::string_view name, int32_t sub, int64_t n) {
  db_grow_slot(kPoolC, named_slot(name, sub, kPoolC), n);
}

void db_expand_dp_(std::string_view name, int32_t sub, int64_t n, std::string_view pool) {
  const DbPool p = generic_pool(name, pool);
  db_grow_slot(p, named_slot(name, sub, p), n);
}
void db_expand_long_(std::string_view name, int32_t sub, int64_t n, std::string_view pool) {
  db_expand_dp_(name, sub, n, pool);
}
void db_expand_(std::string_view name, int32_t sub, int32_t n, std::string_view pool) {
  db_expand_dp_(name, sub, static_cast<int64_t>(n), pool);
}

void db_istore_(std::string_view name, int32_t sub, std::span<const int32_t> values, int32_t n) {
  const int64_t k = named_slot(name, sub, kPoolI);
  if (n > 0 && static_cast<size_t>(n) > values.size()) db_stop_exceeding_slots(name, k);
  db_append_slot(kPoolI, k, values.data(), n);
}
void db_rstore_(std::string_view name, int32_t sub, std::span<const double> values, int32_t n) {
  const int64_t k = named_slot(name, sub, kPoolR);
  if (n > 0 && static_cast<size_t>(n) > values.size()) db_stop_exceeding_slots(name, k);
  db_append_slot(kPoolR, k, values.data(), n);
}
void db_sstore_(std::string_view name, int32_t sub, std::span<const float> values, int32_t n) {
  const int64_t k = named_slot(name, sub, kPoolS);
  if (n > 0 && static_cast<size_t>(n) > values.size()) db_stop_exceeding_slots(name, k);
  db_append_slot(kPoolS, k, values.data(), n);
}
void db_cstore_(std::string_view name, int32_t sub, std::string_view values, int32_t n) {
  const int64_t k = named_slot(name, sub, kPoolC);
  if (n > 0 && static_cast<size_t>(n) > values.size()) db_stop_exceeding_slots(name, k);
  db_append_slot(kPoolC, k, values.data(), n);
}
void db_store_(std::string_view name, int32_t sub, const void* values, int32_t n,
               std::string_view pool) {
  const DbPool p = generic_pool(name, pool);
  db_append_slot(p, named_slot(name, sub, p), values, n);
}

void db_expand(slot::I k, int64_t n) {
  db_grow_slot(kPoolI, k, n);
}
void db_expand(slot::R k, int64_t n) {
  db_grow_slot(kPoolR, k, n);
}
void db_expand(slot::S k, int64_t n) {
  db_grow_slot(kPoolS, k, n);
}
void db_expand(slot::C k, int64_t n) {
  db_grow_slot(kPoolC, k, n);
}

void db_append(slot::I k, std::span<const int32_t> values) {
  db_append_slot(kPoolI, k, values.data(), static_cast<int64_t>(values.size()));
}
void db_append(slot::R k, std::span<const double> values) {
  db_append_slot(kPoolR, k, values.data(), static_cast<int64_t>(values.size()));
}
void db_append(slot::S k, std::span<const float> values) {
  db_append_slot(kPoolS, k, values.data(), static_cast<int64_t>(values.size()));
}
void db_append(slot::C k, std::string_view values) {
  db_append_slot(kPoolC, k, values.data(), static_cast<int64_t>(values.size()));
}

void db_remove_keyword_data_() {
  // Keyword ids whose raw data the run no longer needs once the model is built:
  // nodes, solid and shell elements, time, GPU, output, springback, initial
  // states and contacts, and the reader's own line stores (998, 999).
  static constexpr int32_t kDropped[] = {1,  2,  3,  4,  5,  6,  7,  21,  26,
                                         30, 34, 36, 40, 50, 60, 71, 998, 999};
  static constexpr struct {
    DbPool pool;
    std::string_view name;
  } kStores[] = {{kPoolI, "ip_ikey"}, {kPoolR, "ip_rkey"}, {kPoolC, "ip_ckey"}};
  for (int32_t kw : kDropped) {
    for (const auto& store : kStores) {
      const int64_t n = db_pair(store.pool, kw).first - db_pair(store.pool, kw + 1).first;
      db_expand_dp_(store.name, kw, n, db_pool_letter(store.pool));
    }
    keyword_command_count(kw) = 0;
    for (const auto& store : kStores)
      db_pair(store.pool, kw).last = db_pair(store.pool, kw).first - 1;
  }
}
