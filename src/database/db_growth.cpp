// Named-array growth and append, and the removal of raw keyword data after
// the model build.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "database.h"
#include "database/db_internal.h"
#include "keyword_directory.h"

namespace {

// Minimum growth of an append that does not fit.
constexpr int64_t kAppendStep = 10000;

size_t element_bytes(DbPool p) {
  static constexpr size_t kBytes[kDbPoolCount] = {sizeof(int32_t), sizeof(double), sizeof(float),
                                                  sizeof(char)};
  return kBytes[p];
}

char* pool_bytes(DbPool p) {
  switch (p) {
    case kPoolI:
      return reinterpret_cast<char*>(db_arrays_.ia);
    case kPoolR:
      return reinterpret_cast<char*>(db_arrays_.ra);
    case kPoolS:
      return reinterpret_cast<char*>(db_arrays_.sa);
    case kPoolC:
      break;
  }
  return db_arrays_.ca;
}

// ---- Zero-aware moves and fills of the numeric pools -------------------------------
//
// Much of a freshly built model is room nobody has written yet: zero pages
// the system has not even backed. Moving or clearing it byte by byte would
// make the system back it now; instead a range of whole pages that must read
// as zeros is handed back (it reads as zeros again), and a stretch whose
// source reads as zeros is cleared that way instead of copied.

// Below this many bytes a plain memset or memmove is cheaper.
constexpr size_t kPageWorkBytes = size_t{1} << 18;
// Moves go in pieces of this size, aligned at their destination.
constexpr size_t kMovePiece = size_t{1} << 21;

size_t page_bytes() {
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

bool reads_as_zeros(const char* from, size_t n) {
  static const char kZeros[4096] = {};
  for (size_t done = 0; done < n; done += sizeof(kZeros))
    if (std::memcmp(from + done, kZeros, std::min(n - done, sizeof(kZeros))) != 0) return false;
  return true;
}

void clear_bytes(char* to, size_t n) {
  if (n < kPageWorkBytes) {
    std::memset(to, 0, n);
    return;
  }
  const uintptr_t page = page_bytes();
  const uintptr_t start = reinterpret_cast<uintptr_t>(to), end = start + n;
  const uintptr_t inner_start = (start + page - 1) / page * page, inner_end = end / page * page;
  std::memset(to, 0, inner_start - start);
  if (::madvise(reinterpret_cast<void*>(inner_start), inner_end - inner_start, MADV_DONTNEED) != 0)
    std::memset(reinterpret_cast<void*>(inner_start), 0, inner_end - inner_start);
  std::memset(reinterpret_cast<void*>(inner_end), 0, end - inner_end);
}

// memmove of n bytes. Pieces are taken in the order that never overwrites a
// source still to be read (from the top when moving up), so a piece's
// destination holds only that piece's bytes.
void move_bytes(char* to, const char* from, size_t n) {
  if (n < kPageWorkBytes || to == from) {
    std::memmove(to, from, n);
    return;
  }
  auto piece = [&](size_t lo, size_t hi) {
    if (reads_as_zeros(from + lo, hi - lo)) {
      clear_bytes(to + lo, hi - lo);
    } else {
      std::memmove(to + lo, from + lo, hi - lo);
    }
  };
  const uintptr_t base = reinterpret_cast<uintptr_t>(to);
  if (to > from) {
    for (size_t hi = n; hi > 0;) {
      const uintptr_t aligned = (base + hi - 1) / kMovePiece * kMovePiece;
      const size_t lo = aligned > base ? static_cast<size_t>(aligned - base) : 0;
      piece(lo, hi);
      hi = lo;
    }
  } else {
    for (size_t lo = 0; lo < n;) {
      const uintptr_t aligned = (base + lo) / kMovePiece * kMovePiece + kMovePiece;
      const size_t hi = std::min(n, static_cast<size_t>(aligned - base));
      piece(lo, hi);
      lo = hi;
    }
  }
}

// Moves positions from..from + count - 1 to start at `to`.
void move_positions(DbPool p, int64_t to, int64_t from, int64_t count) {
  if (count <= 0 || to == from) return;
  const int64_t bytes = static_cast<int64_t>(element_bytes(p));
  char* base = pool_bytes(p);
  const size_t n = static_cast<size_t>(count * bytes);
  if (p == kPoolC) {
    std::memmove(base + (to - 1) * bytes, base + (from - 1) * bytes, n);
  } else {
    move_bytes(base + (to - 1) * bytes, base + (from - 1) * bytes, n);
  }
}

// Positions first..first + count - 1 get the fill value (0 / 0.0, a blank in
// ca), but for those from zero_from on, which hold it already.
void fill_positions(DbPool p, int64_t first, int64_t count, int64_t zero_from) {
  count = std::min(first + count, zero_from) - first;
  if (count <= 0) return;
  const int64_t bytes = static_cast<int64_t>(element_bytes(p));
  char* at = pool_bytes(p) + (first - 1) * bytes;
  if (p == kPoolC) {
    std::memset(at, ' ', static_cast<size_t>(count));
  } else {
    clear_bytes(at, static_cast<size_t>(count * bytes));
  }
}

// Moves positions b..used by n (up or down) and fills the positions handed out
// (n > 0) or vacated (n < 0). Of the positions handed out, the first `written`
// are left to the caller and those from zero_from on already hold zeros.
void shift_pool(DbPool p, int64_t b, int64_t used, int64_t n, int64_t written, int64_t zero_from) {
  move_positions(p, b + n, b, used - b + 1);
  if (n > 0) {
    fill_positions(p, b + written, n - written, zero_from);
  } else if (n < 0) {
    fill_positions(p, used + n + 1, -n, std::numeric_limits<int64_t>::max());
  }
}

void copy_values(DbPool p, int64_t position, const void* values, int64_t n) {
  const int64_t bytes = static_cast<int64_t>(element_bytes(p));
  std::memcpy(pool_bytes(p) + (position - 1) * bytes, values, static_cast<size_t>(n * bytes));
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

// Growth of slot k applied at once. The first `written` elements of the new
// room are not filled: the caller writes them right away.
void grow_now(DbPool p, int64_t k, int64_t n, int64_t written = 0) {
  const int64_t slots = kDbNamedSlots[p];
  const int64_t used = db_used_size(p);
  const int64_t zero_from = db_zero_from(p);
  db_alloc_pool(p, used + n);
  shift_pool(p, db_pair(p, k + 1).first, used, n, written, zero_from);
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

// ---- Batched growth -------------------------------------------------------------
//
// A batch keeps, per pool, the summed growth of every slot it touched and the
// lowest running sum of each (how much of the slot's old contents survives),
// and runs the pool-size arithmetic of every growth as it comes, so that the
// sizes, increments and the scratch counter end as the one-by-one growths
// leave them. Applying it resizes the block once, moves each run of arrays
// once and fills the new room.

struct PendingPool {
  std::vector<int64_t> delta;  // per slot, summed growth
  std::vector<int64_t> low;    // per slot, lowest running sum
  std::vector<int64_t> slots;  // touched slots, in the order first grown
  int64_t total = 0;           // summed growth of the pool
  int64_t highest = 0;         // highest total reached (the used range's peak)
  int64_t allocated = 0;       // allocated size and increment after the growths
  int64_t increment = 0;
};

PendingPool g_pending[kDbPoolCount];

#if KESTROM_DB_VIEW_CHECKS
// Published position of an array grown in an open batch, in builds that check
// views: an access before the batch is applied faults instead of reading the
// next array.
constexpr int64_t kPoisonedPosition = std::numeric_limits<int64_t>::min() / 4;

int64_t* name_record(DbPool p) {
  switch (p) {
    case kPoolI:
      return ipi_names_;
    case kPoolR:
      return ipr_names_;
    case kPoolS:
      return ips_names_;
    case kPoolC:
      break;
  }
  return ipc_names_;
}
#endif

void record_growth(DbPool p, int64_t k, int64_t n) {
  PendingPool& q = g_pending[p];
  if (q.slots.empty()) {
    const size_t size = static_cast<size_t>(kDbNamedSlots[p]) + 1;
    if (q.delta.size() != size) {
      q.delta.assign(size, 0);
      q.low.assign(size, kNoPendingGrowth);
    }
    q.total = q.highest = 0;
    q.allocated = db_allocated_size(p);
    q.increment = db_growth_increment(p);
  }
  const size_t ks = static_cast<size_t>(k);
  const int64_t capacity = db_pair(p, k + 1).first - db_pair(p, k).first + q.delta[ks];
  if (n < 0 && -n > capacity)
    db_defect_stop({"Error: shrinking a named array below zero length",
                    "      " + std::string(db_slot_name(p, k)) + " by " + std::to_string(-n)});
  const int64_t need = db_used_size(p) + q.total + n;
  if (need >= q.allocated) {
    const DbPoolStep step = db_pool_step(p, q.allocated, q.increment, need);
    q.allocated = step.size;
    q.increment = step.increment;
  }
  if (q.low[ks] == kNoPendingGrowth) q.slots.push_back(k);
  q.delta[ks] += n;
  q.low[ks] = std::min(q.low[ks], q.delta[ks]);
  q.total += n;
  q.highest = std::max(q.highest, q.total);
  ++db_arrays_.generation[p];
#if KESTROM_DB_VIEW_CHECKS
  name_record(p)[k - 1] = kPoisonedPosition;
#endif
}

// A run of positions [begin, end] that moves by `shift` positions.
struct Run {
  int64_t begin, end, shift;
};

void apply_pending(DbPool p) {
  PendingPool& q = g_pending[p];
  if (q.slots.empty()) return;
  std::vector<int64_t>& touched = q.slots;
  std::sort(touched.begin(), touched.end());
  const int64_t slots = kDbNamedSlots[p];
  const int64_t used = db_used_size(p);
  const int64_t zero_from = db_zero_from(p);

  if (q.allocated > db_allocated_size(p)) db_resize_pool(p, q.allocated);
  db_growth_increment(p) = q.increment;

  // The old contents that survive: each touched slot keeps the head of its
  // array that no shrink took away; everything between two touched slots
  // moves by the growth of the slots before it.
  auto kept = [&](int64_t k) {
    const size_t ks = static_cast<size_t>(k);
    const int64_t capacity = db_pair(p, k + 1).first - db_pair(p, k).first;
    return capacity + std::min<int64_t>(0, q.low[ks]);
  };
  std::vector<Run> runs;
  runs.reserve(touched.size());
  int64_t shift = 0;
  for (size_t j = 0; j < touched.size(); ++j) {
    const int64_t k = touched[j];
    shift += q.delta[static_cast<size_t>(k)];
    const int64_t begin = db_pair(p, k + 1).first;
    const int64_t end =
        j + 1 < touched.size() ? db_pair(p, touched[j + 1]).first + kept(touched[j + 1]) - 1 : used;
    if (shift != 0 && end >= begin) runs.push_back({begin, end, shift});
  }
  // Runs moving up go highest first, runs moving down lowest first: a run's
  // destination then never covers a source still to be moved.
  for (auto r = runs.rbegin(); r != runs.rend(); ++r)
    if (r->shift > 0) move_positions(p, r->begin + r->shift, r->begin, r->end - r->begin + 1);
  for (const Run& r : runs)
    if (r.shift < 0) move_positions(p, r.begin + r.shift, r.begin, r.end - r.begin + 1);

  // New room: the tail of each touched slot, and the positions a shrink left
  // behind the used range.
  shift = 0;
  for (int64_t k : touched) {
    const size_t ks = static_cast<size_t>(k);
    const int64_t capacity = db_pair(p, k + 1).first - db_pair(p, k).first;
    const int64_t keep = kept(k);
    fill_positions(p, db_pair(p, k).first + shift + keep, capacity + q.delta[ks] - keep, zero_from);
    shift += q.delta[ks];
  }
  fill_positions(p, used + q.total + 1, q.highest - q.total, zero_from);

  // Pairs: a touched slot's last filled position stays inside the smallest
  // capacity it had; every slot moves by the growth of the slots before it.
  shift = 0;
  size_t next = 0;
  for (int64_t s = touched.front(); s <= slots; ++s) {
    DbSlotPair& pair = db_pair(p, s);
    if (next < touched.size() && touched[next] == s) {
      const int64_t capacity = db_pair(p, s + 1).first - pair.first;
      pair.last = std::min(pair.last, pair.first + capacity + q.low[static_cast<size_t>(s)] - 1);
      pair.first += shift;
      pair.last += shift;
      shift += q.delta[static_cast<size_t>(s)];
      ++next;
    } else {
      pair.first += shift;
      pair.last += shift;
    }
  }
  db_used_size(p) = used + q.total;
  db_pointer_update_(db_pool_letter(p));
  ++db_arrays_.generation[p];

  for (int64_t k : touched) {
    q.delta[static_cast<size_t>(k)] = 0;
    q.low[static_cast<size_t>(k)] = kNoPendingGrowth;
  }
  touched.clear();
}

}  // namespace

int32_t db_open_batches_ = 0;

void db_grow_slot(DbPool p, int64_t k, int64_t n) {
  check_real_slot(p, k);
  db_named_slot_count(p) = kDbNamedSlots[p];
  if (n == 0) return;
  if (db_open_batches_ > 0) return record_growth(p, k, n);
  const int64_t capacity = db_pair(p, k + 1).first - db_pair(p, k).first;
  if (n < 0 && -n > capacity)
    db_defect_stop({"Error: shrinking a named array below zero length",
                    "      " + std::string(db_slot_name(p, k)) + " by " + std::to_string(-n)});
  grow_now(p, k, n);
}

void db_append_slot(DbPool p, int64_t k, const void* values, int64_t n) {
  check_real_slot(p, k);
  db_apply_growths(p);
  const int64_t last = db_pair(p, k).last;
  const int64_t new_last = last + n;
  if (new_last < db_pair(p, k).first - 1)
    db_defect_stop({"Error: moving the last filled position before the array's start",
                    "      " + std::string(db_slot_name(p, k))});
  const int64_t end = db_pair(p, k + 1).first;
  const int64_t excess = new_last - end + 1;
  if (excess > 0) {
    // The values cover the head of the new room: it is not filled first.
    db_named_slot_count(p) = kDbNamedSlots[p];
    grow_now(p, k, std::max(excess, kAppendStep), last < end ? excess : 0);
  }
  if (n > 0) copy_values(p, last + 1, values, n);
  db_pair(p, k).last = new_last;
}

void db_apply_growths(DbPool p) {
  apply_pending(p);
}

void db_apply_all_growths() {
  for (DbPool p : {kPoolI, kPoolR, kPoolS, kPoolC}) apply_pending(p);
}

void db_discard_growths() {
  for (PendingPool& q : g_pending) {
    for (int64_t k : q.slots) {
      q.delta[static_cast<size_t>(k)] = 0;
      q.low[static_cast<size_t>(k)] = kNoPendingGrowth;
    }
    q.slots.clear();
  }
}

int64_t db_pending_growth(DbPool p, int64_t k) {
  const PendingPool& q = g_pending[p];
  return q.slots.empty() ? 0 : q.delta[static_cast<size_t>(k)];
}

int64_t db_pending_low(DbPool p, int64_t k) {
  const PendingPool& q = g_pending[p];
  return q.slots.empty() ? kNoPendingGrowth : q.low[static_cast<size_t>(k)];
}

DbGrowthBatch::DbGrowthBatch() {
  ++db_open_batches_;
}

DbGrowthBatch::~DbGrowthBatch() {
  if (--db_open_batches_ == 0) db_apply_all_growths();
}

void db_apply_growth_batch() {
  db_apply_all_growths();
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
  {
    // One pass over each pool instead of a move of everything behind per id.
    DbGrowthBatch batch;
    for (int32_t kw : kDropped)
      for (const auto& store : kStores)
        db_expand_dp_(store.name, kw, -db_capacity(store.pool, kw), db_pool_letter(store.pool));
  }
  db_apply_all_growths();  // also inside an enclosing batch
  for (int32_t kw : kDropped) {
    keyword_command_count(kw) = 0;
    for (const auto& store : kStores)
      db_pair(store.pool, kw).last = db_pair(store.pool, kw).first - 1;
  }
}
