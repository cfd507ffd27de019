// Internals shared by the model-database sources (and their tests).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "database.h"

// Pool selected by the first character of a pool text ("i", "r", "s", "c");
// -1 for anything else (an upper-case letter included).
int db_pool_from_text(std::string_view pool);
// The pool's letter as a one-character text.
std::string_view db_pool_letter(DbPool p);

// A defect of the calling code: writes the lines to standard output, each
// after one blank, and stops the run with exit code 1.
[[noreturn]] void db_defect_stop(std::initializer_list<std::string_view> lines);
// The lookup's failure: "Error: Invalid pointer name" and the name.
[[noreturn]] void db_stop_invalid_name(std::string_view name, std::string_view pool);
// A sub-index beyond the slots of a name.
[[noreturn]] void db_stop_exceeding_slots(std::string_view name, int64_t slot);

// Name of the array in slot k of pool p (for messages).
std::string_view db_slot_name(DbPool p, int64_t k);
// First slot and slot count of the name owning slot k; 0 when k is not a slot
// of the pool.
int64_t db_name_first_slot(DbPool p, int64_t k);
int64_t db_name_slot_count(DbPool p, int64_t k);

// Makes position n available in pool p (db_alloc without the letter).
void db_alloc_pool(DbPool p, int64_t n);
// The two halves of db_alloc_pool. The step of a growth to position n from
// the given allocated size and increment: the new size and increment (advances
// the scratch-file counter; stops when no block that large can exist). The
// resize gives the pool's block new_size elements, keeping positions 1 to the
// old allocated size, and records the new allocated size.
struct DbPoolStep {
  int64_t size;
  int64_t increment;
};
DbPoolStep db_pool_step(DbPool p, int64_t allocated, int64_t increment, int64_t n);
void db_resize_pool(DbPool p, int64_t new_size);
// Position from which every position of a numeric pool holds zero bytes, so
// that new room there needs no fill: the used size + 1. A block starts as
// zeros (an anonymous mapping, enlarged with zero pages); nothing writes above
// the used size but the growth operations, and a shrink leaves zeros behind.
// For ca (blank fill) it lies beyond every position.
int64_t db_zero_from(DbPool p);
// Releases the four pool blocks.
void db_release_pools();

// Growth of slot k of pool p by n elements (negative: shrink); checks that k
// is a real array (not the end marker). The append is in database.h.
void db_grow_slot(DbPool p, int64_t k, int64_t n);

// Growths a batch has collected (DbGrowthBatch): applied to pool p, or to all
// pools; dropped with the pools (reset). Every operation that reads or
// changes a pool's layout applies that pool's pending growths first.
void db_apply_growths(DbPool p);
void db_apply_all_growths();
void db_discard_growths();
// Growth of slot k of pool p still pending in a batch (0 when none), and the
// lowest its running sum reached while it was collected (kNoPendingGrowth
// when the slot has none).
inline constexpr int64_t kNoPendingGrowth = INT64_MAX;
int64_t db_pending_growth(DbPool p, int64_t k);
int64_t db_pending_low(DbPool p, int64_t k);

// Watcher of the pools' block requests, for tests that drive the spill path:
// asked before every request for a block (true makes the request fail as if
// memory were exhausted) and told of every spill through a scratch file.
// None is installed in a run.
class DbBlockWatcher {
 public:
  virtual ~DbBlockWatcher() = default;
  virtual bool refuse_block() = 0;
  virtual void spilled() = 0;
};
// Installs `watcher` (nullptr: none) and returns the one it replaces.
DbBlockWatcher* db_watch_blocks(DbBlockWatcher* watcher);
