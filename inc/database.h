// Model database: the four growable typed pools that hold the whole model,
// the directory of named arrays inside them, and the operations that grow,
// shrink and append to named arrays.
//
// Every array of the model is a named array: a run of positions inside one
// pool, found through its slot (slot::ip_... from the catalogue). Positions
// are 1-based and 64-bit. A growth moves every array behind the grown one and
// may move the whole pool, so code keeps positions and slots, never addresses,
// across any call that can grow that pool; C++ callers take a DbView, which a
// debug build checks against later growth.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "database/slots.h"

// ---- Pools -------------------------------------------------------------------

enum DbPool : int32_t { kPoolI = 0, kPoolR = 1, kPoolS = 2, kPoolC = 3 };
inline constexpr int kDbPoolCount = 4;
// Named slots per pool (3,771, 2,496, 385, 1,022), the slot of its end marker.
inline constexpr int64_t kDbNamedSlots[kDbPoolCount] = {slot::kNamedSlotsI, slot::kNamedSlotsR,
                                                        slot::kNamedSlotsS, slot::kNamedSlotsC};
// Pairs the pointer table holds per pool (only slots 1..N are used).
inline constexpr int kDbPointerSlotsPerPool = 10000;

// The pool blocks: position p of a pool is element p - 1 of its block.
// generation[p] changes with every growth of pool p (a view taken before it is
// stale afterwards).
struct DbArrays {
  int32_t* ia = nullptr;
  double* ra = nullptr;
  float* sa = nullptr;
  char* ca = nullptr;
  uint64_t generation[kDbPoolCount] = {};
};
extern DbArrays db_arrays_;

inline int32_t& ia(int64_t position) {
  return db_arrays_.ia[position - 1];
}
inline double& ra(int64_t position) {
  return db_arrays_.ra[position - 1];
}
inline float& sa(int64_t position) {
  return db_arrays_.sa[position - 1];
}
inline char& ca(int64_t position) {
  return db_arrays_.ca[position - 1];
}

// Bookkeeping record, sixteen 64-bit words (saved whole by the restart dump):
// 1-4 allocated size, 5-8 used size, 9-12 named-slot count, 13-16 growth
// increment, each in the pool order i, r, s, c.
inline constexpr int kDbArraySizeWords = 16;
extern int64_t db_array_size_[kDbArraySizeWords];
inline int64_t& db_allocated_size(DbPool p) {
  return db_array_size_[p];
}
inline int64_t& db_used_size(DbPool p) {
  return db_array_size_[4 + p];
}
inline int64_t& db_named_slot_count(DbPool p) {
  return db_array_size_[8 + p];
}
inline int64_t& db_growth_increment(DbPool p) {
  return db_array_size_[12 + p];
}

// Counter of pool growths, cycling 1, 2, 1, 2, ... (names the scratch file).
extern int32_t db_mem_tmp_;

// ---- Directory ---------------------------------------------------------------

// Pointer table: per pool 10,000 pairs (first position, last filled position)
// in slot order, pools in the order i, r, s, c. The array of slot k occupies
// first(k) .. first(k + 1) - 1; first(k) .. last(k) are filled.
struct DbSlotPair {
  int64_t first;
  int64_t last;
};
extern DbSlotPair db_pointer_[kDbPoolCount * kDbPointerSlotsPerPool];
inline DbSlotPair& db_pair(DbPool p, int64_t k) {
  return db_pointer_[static_cast<int64_t>(p) * kDbPointerSlotsPerPool + k - 1];
}

// Name records: word k (ipX_names_[k - 1]) is the published first position of
// slot k. Written only by db_pointer_update_.
extern int64_t ipi_names_[slot::kNamedSlotsI];
extern int64_t ipr_names_[slot::kNamedSlotsR];
extern int64_t ips_names_[slot::kNamedSlotsS];
extern int64_t ipc_names_[slot::kNamedSlotsC];

inline int64_t first_position(slot::I k) {
  return ipi_names_[k - 1];
}
inline int64_t first_position(slot::R k) {
  return ipr_names_[k - 1];
}
inline int64_t first_position(slot::S k) {
  return ips_names_[k - 1];
}
inline int64_t first_position(slot::C k) {
  return ipc_names_[k - 1];
}

// Element j (counting from 1) of the array in slot k.
inline int32_t& db_at(slot::I k, int64_t j) {
  return ia(ipi_names_[k - 1] + j - 1);
}
inline double& db_at(slot::R k, int64_t j) {
  return ra(ipr_names_[k - 1] + j - 1);
}
inline float& db_at(slot::S k, int64_t j) {
  return sa(ips_names_[k - 1] + j - 1);
}
inline char& db_at(slot::C k, int64_t j) {
  return ca(ipc_names_[k - 1] + j - 1);
}

// Slot of sub-index sub (0 or below taken as 1) of the name whose first slot
// is `first`; stops when first is not a name's first slot or sub is beyond the
// name's slots.
slot::I db_sub(slot::I first, int32_t sub);
slot::R db_sub(slot::R first, int32_t sub);
slot::S db_sub(slot::S first, int32_t sub);
slot::C db_sub(slot::C first, int32_t sub);

// Capacity and filled length of the array in a slot.
int64_t db_capacity(DbPool p, int64_t k);
int64_t db_filled_length(DbPool p, int64_t k);
// Stops the run, naming the array, when the array in slot k holds fewer than
// `length` values: a reader of an array this run does not keep (such as F
// where nothing else reads it) never sees stale data.
void db_require_(DbPool p, int64_t k, int64_t length);

// Catalogue of names (one entry per name, pools in the order i, r, s, c).
struct DbCatalogueEntry {
  std::string_view name;
  DbPool pool;
  int64_t first_slot;
  int64_t slot_count;
};
std::span<const DbCatalogueEntry> db_catalogue();

// Clears the database to its start-up state: pools released, all sixteen
// size words and the scratch counter 0, every pair (1, 0), every pool
// published (i, r, s, c).
void db_reset_();
// How many times db_reset_ has run: caches of database contents kept outside
// the pools compare it to know that they belong to the present database.
uint64_t db_reset_count();

// Lookup: slots first_slot .. next_slot - 1 of `name` (trailing blanks ignored)
// in the pool named by the first character of `pool` ("i", "r", "s", "c").
// Sets the pool's named-slot count. An unknown name, a name of another pool or
// an invalid pool letter is a defect of the calling code: message and stop.
void db_pointer_id_(std::string_view name, int64_t& first_slot, int64_t& next_slot,
                    std::string_view pool);

// Publication: copies the first position of slots 1..N of the pool into its
// name record.
void db_pointer_update_(std::string_view pool);

// ---- Pools: growth and sizing ------------------------------------------------

// Makes position n available: grows the pool when n >= its allocated size.
void db_alloc(int64_t n, std::string_view pool);
// Pools never shrink; kept for the caller's sequence.
void db_shrink(std::string_view pool);
// Creates the four pools of a fresh run with their start sizes ("kestrom.mem"
// may replace them) and sets the growth increments.
void allocate_initial_memory_();
// Replaces the given start sizes by the records of "kestrom.mem" in the output
// folder, then deletes the file. A missing file changes nothing.
void read_file_memory_usage_(int64_t& ni, int64_t& nr, int64_t& ns, int64_t& nc);
// Writes the four allocated sizes to "kestrom.mem" ("ca ", "sa ", "ia ", "ra ").
void write_file_memory_usage_();

// Reservations ahead of a batch of array creations of the model build.
void alloc_memory_global_(int64_t nr, int64_t ns, int64_t ni, int64_t nc);
void alloc_memory_nodes_(int32_t stage);
void alloc_memory_elements_(int32_t stage);
void alloc_memory_node_split_(int32_t stage, int32_t n, int32_t m);
void alloc_memory_constraint_factors_(int32_t a, int32_t b);
void alloc_memory_contact_(int32_t stage, int32_t n, int32_t m);
void alloc_memory_particles_(int32_t a, int32_t b, int32_t c, int32_t d);
// The initial deformation gradients of solid class cls exist only once one
// is stored: ensure_ini_fmat_ creates them (identity at every point; grows the
// real pool, never inside a parallel region), ini_fmat_allocated_ says whether
// they exist.
void ensure_ini_fmat_(int32_t cls);
bool ini_fmat_allocated_(int32_t cls);
// After the model build: the parameter store keeps room for the parameters
// defined (at least 64) instead of the 100,000 of the start-up, and the
// include-file tree and include transformations keep their filled entries.
void release_parameter_room_();

// ---- Named arrays: growth and append ----------------------------------------

// Growth: the array of sub-index sub of `name` gains n elements at its end
// (0 / 0.0 / blank), moving every later array of the pool up; a negative n
// takes |n| elements away. Republishes the pool.
void db_iexpand_(std::string_view name, int32_t sub, int64_t n);
void db_rexpand_(std::string_view name, int32_t sub, int64_t n);
void db_sexpand_(std::string_view name, int32_t sub, int64_t n);
void db_cexpand_(std::string_view name, int32_t sub, int64_t n);
void db_expand_(std::string_view name, int32_t sub, int32_t n, std::string_view pool);
void db_expand_dp_(std::string_view name, int32_t sub, int64_t n, std::string_view pool);
void db_expand_long_(std::string_view name, int32_t sub, int64_t n, std::string_view pool);

// Append: writes values[0..n-1] behind the last filled element, growing the
// array by at least 10,000 elements when they do not fit. A negative n moves
// the last filled position back by |n|.
void db_istore_(std::string_view name, int32_t sub, std::span<const int32_t> values, int32_t n);
void db_rstore_(std::string_view name, int32_t sub, std::span<const double> values, int32_t n);
void db_sstore_(std::string_view name, int32_t sub, std::span<const float> values, int32_t n);
void db_cstore_(std::string_view name, int32_t sub, std::string_view values, int32_t n);
// Generic append: values holds n elements of the pool's element type.
void db_store_(std::string_view name, int32_t sub, const void* values, int32_t n,
               std::string_view pool);

// The same operations addressed by slot (no lookup) for C++ callers.
void db_expand(slot::I k, int64_t n);
void db_expand(slot::R k, int64_t n);
void db_expand(slot::S k, int64_t n);
void db_expand(slot::C k, int64_t n);

// Append of n values to slot k of pool p, growing the array when they do not
// fit; checks that k is a real array (not the end marker).
void db_append_slot(DbPool p, int64_t k, const void* values, int64_t n);
// Growth batches open now (DbGrowthBatch below).
extern int32_t db_open_batches_;
namespace db_detail {
// The append into room the array already has, outside growth batches: what
// db_append_slot does when nothing grows, without a call. False (nothing
// done) in every other case, which db_append_slot takes.
template <class T>
inline bool append_in_room(DbPool p, int64_t k, T* pool, const T* values, size_t n) {
  if (db_open_batches_ != 0 || k < 1 || k >= kDbNamedSlots[p]) return false;
  DbSlotPair& own = db_pair(p, k);
  const int64_t new_last = own.last + static_cast<int64_t>(n);
  if (new_last >= db_pair(p, k + 1).first || new_last < own.first - 1) return false;
  std::copy_n(values, n, pool + own.last);  // position last + 1 is element last
  own.last = new_last;
  return true;
}
}  // namespace db_detail
inline void db_append(slot::I k, std::span<const int32_t> values) {
  if (!db_detail::append_in_room(kPoolI, k, db_arrays_.ia, values.data(), values.size()))
    db_append_slot(kPoolI, k, values.data(), static_cast<int64_t>(values.size()));
}
inline void db_append(slot::R k, std::span<const double> values) {
  if (!db_detail::append_in_room(kPoolR, k, db_arrays_.ra, values.data(), values.size()))
    db_append_slot(kPoolR, k, values.data(), static_cast<int64_t>(values.size()));
}
inline void db_append(slot::S k, std::span<const float> values) {
  if (!db_detail::append_in_room(kPoolS, k, db_arrays_.sa, values.data(), values.size()))
    db_append_slot(kPoolS, k, values.data(), static_cast<int64_t>(values.size()));
}
inline void db_append(slot::C k, std::string_view values) {
  if (!db_detail::append_in_room(kPoolC, k, db_arrays_.ca, values.data(), values.size()))
    db_append_slot(kPoolC, k, values.data(), static_cast<int64_t>(values.size()));
}

// ---- Batched growth ----------------------------------------------------------

// While a DbGrowthBatch lives, growths of named arrays (db_expand and the
// db_*expand_ family) are collected; when the last open batch ends they are
// applied in one pass per pool, each array moving at most once. Positions,
// pairs, pool sizes, increments and contents come out exactly as the same
// growths made one by one would leave them. Inside a batch:
// - a growth checks its slot and count at once and stops as it would alone;
// - an array grown in the batch is not touched until the batch is applied
//   (builds that check views make its published position fault); every other
//   array keeps its published position and can be read and written there, and
//   moves with its contents when the batch is applied;
// - views and addresses taken before a growth are stale after it, as always;
// - db_capacity and db_filled_length include the pending growths;
// - db_alloc, append, db_view, the reservations and the removal of keyword
//   data apply the pending growths of their pool first.
// Code that reads the pointer table or the pool sizes directly runs outside
// batches.
class DbGrowthBatch {
 public:
  DbGrowthBatch();
  ~DbGrowthBatch();
  DbGrowthBatch(const DbGrowthBatch&) = delete;
  DbGrowthBatch& operator=(const DbGrowthBatch&) = delete;
};
// Applies the pending growths of every pool now; open batches stay open.
void db_apply_growth_batch();

// Empties the keyword-store arrays of the keyword ids the run no longer needs
// after the model build and sets their command counts to 0.
void db_remove_keyword_data_();

// ---- Command de-duplication and parameter descriptions ----------------------

// Drops "*MAT" (kw 9) or "*PART" (kw 10) commands whose stored data equal an
// earlier command of the same keyword; the first copy stays.
void remove_duplicated_command_(int32_t kw);
void remove_duplicated_command_1_(std::span<int32_t> ikey, std::span<double> rkey,
                                  std::span<char> ckey, std::span<int32_t> ifcn,
                                  std::span<double> rfcn, std::span<int32_t> ipos, int32_t kw);
// same := 0 when any of the first n elements differ (reals: or are NaN).
void compare_i_vectors_(std::span<const int32_t> a, std::span<const int32_t> b, int32_t n,
                        int32_t& same);
void compare_r_vectors_(std::span<const double> a, std::span<const double> b, int32_t n,
                        int32_t& same);

// 80-character description of parameter k, from the text between positions p
// and q (1-based, the first and last double quote) of a 160-character line.
inline constexpr int kParameterDescriptionWidth = 80;
void store_parameter_description_(int32_t k, std::string_view line, int32_t p, int32_t q);
void get_parameter_description_(int32_t k, std::span<char> text);

// Value column texts of the parameter listing (13 characters).
inline constexpr int kValueTextWidth = 13;
void write_rval_to_string_(double x, std::span<char> text);
void write_ival_to_string_(int32_t i, std::span<char> text);

// ---- Typed views -------------------------------------------------------------

template <class T>
struct DbPoolOf;
template <>
struct DbPoolOf<int32_t> {
  static constexpr DbPool value = kPoolI;
};
template <>
struct DbPoolOf<double> {
  static constexpr DbPool value = kPoolR;
};
template <>
struct DbPoolOf<float> {
  static constexpr DbPool value = kPoolS;
};
template <>
struct DbPoolOf<char> {
  static constexpr DbPool value = kPoolC;
};

#ifndef KESTROM_DB_VIEW_CHECKS
#ifdef NDEBUG
#define KESTROM_DB_VIEW_CHECKS 0
#else
#define KESTROM_DB_VIEW_CHECKS 1
#endif
#endif

// Stops the run for a view used after its pool grew, or indexed out of range.
[[noreturn]] void db_view_misuse_(DbPool pool, int64_t index, int64_t size, bool stale);

// A named array as a typed range, valid until the next growth of its pool.
// A hot loop takes data() once and runs over a plain pointer. Debug builds
// check every access against later growth and against the array's capacity.
template <class T>
class DbView {
 public:
  static constexpr DbPool kPool = DbPoolOf<T>::value;

  DbView() = default;
  DbView(T* data, int64_t size, uint64_t generation)
      : data_(data), size_(size), generation_(generation) {}

  // The pool grew since the view was taken.
  bool stale() const { return db_arrays_.generation[kPool] != generation_; }
  int64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T* data() const {
    check(0, true);
    return data_;
  }
  std::span<T> span() const { return {data(), static_cast<size_t>(size_)}; }
  T* begin() const { return data(); }
  T* end() const { return data() + size_; }

  // Element i counting from 0.
  T& operator[](int64_t i) const {
    check(i, false);
    return data_[i];
  }
  // Element j counting from 1, as the arrays' record layouts are written.
  T& operator()(int64_t j) const {
    check(j - 1, false);
    return data_[j - 1];
  }

 private:
  void check(int64_t index, bool whole) const {
#if KESTROM_DB_VIEW_CHECKS
    const bool out = !whole && (index < 0 || index >= size_);
    if (stale() || out) db_view_misuse_(kPool, index, size_, stale());
#else
    (void)index;
    (void)whole;
#endif
  }

  T* data_ = nullptr;
  int64_t size_ = 0;
  uint64_t generation_ = 0;
};

// View of the whole capacity of the array in slot k (not the end marker).
DbView<int32_t> db_view(slot::I k);
DbView<double> db_view(slot::R k);
DbView<float> db_view(slot::S k);
DbView<char> db_view(slot::C k);
