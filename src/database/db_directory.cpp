// Named-array directory: the catalogue of names with their derived slots, the
// pointer table, the name records, the lookup and the publication.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "database.h"
#include "database/db_internal.h"
#include "text.h"
#include "util.h"

DbSlotPair db_pointer_[kDbPoolCount * kDbPointerSlotsPerPool];
int64_t ipi_names_[slot::kNamedSlotsI];
int64_t ipr_names_[slot::kNamedSlotsR];
int64_t ips_names_[slot::kNamedSlotsS];
int64_t ipc_names_[slot::kNamedSlotsC];

namespace {

struct CatalogueRow {
  std::string_view name;
  DbPool pool;
  int64_t slot_count;
  int64_t enum_slot;  // the slot the generated enumeration gives the name
};

#define KDB_POOL_i kPoolI
#define KDB_POOL_r kPoolR
#define KDB_POOL_s kPoolS
#define KDB_POOL_c kPoolC
#define KDB_ARRAY(pool, name, count) {#name, KDB_POOL_##pool, count, slot::name},
constexpr CatalogueRow kRows[] = {
#include "database/array_catalogue.inc"
};
#undef KDB_ARRAY
constexpr size_t kNameCount = std::size(kRows);

// First slots derived from the table: each name starts behind the last slot of
// the name before it in its pool.
constexpr std::array<DbCatalogueEntry, kNameCount> derive_catalogue() {
  std::array<DbCatalogueEntry, kNameCount> entries{};
  int64_t next[kDbPoolCount] = {1, 1, 1, 1};
  for (size_t i = 0; i < kNameCount; ++i) {
    const CatalogueRow& row = kRows[i];
    entries[i] = {row.name, row.pool, next[row.pool], row.slot_count};
    next[row.pool] += row.slot_count;
  }
  return entries;
}
constexpr std::array<DbCatalogueEntry, kNameCount> kCatalogue = derive_catalogue();

// The table is well formed: the enumeration agrees with the derived slots,
// names are at most 20 characters, and each pool's last name is its end marker.
constexpr bool catalogue_consistent() {
  int64_t last_slot[kDbPoolCount] = {};
  for (size_t i = 0; i < kNameCount; ++i) {
    if (kRows[i].enum_slot != kCatalogue[i].first_slot) return false;
    if (kRows[i].name.size() > 20 || kRows[i].slot_count < 1) return false;
    last_slot[kRows[i].pool] = kCatalogue[i].first_slot + kRows[i].slot_count - 1;
  }
  for (int p = 0; p < kDbPoolCount; ++p)
    if (last_slot[p] != kDbNamedSlots[p]) return false;
  return true;
}
static_assert(catalogue_consistent(), "named-array catalogue is inconsistent");
static_assert(kDbNamedSlots[kPoolI] < kDbPointerSlotsPerPool &&
              kDbNamedSlots[kPoolR] < kDbPointerSlotsPerPool);

// Per pool: catalogue indices sorted by name (lookup) and the owner of every
// slot (messages, sub-index checks).
struct PoolIndex {
  std::vector<uint32_t> by_name;
  std::vector<uint32_t> owner;  // owner[k] for k = 1..N; owner[0] unused
};

const PoolIndex& pool_index(DbPool p) {
  static const std::array<PoolIndex, kDbPoolCount> index = [] {
    std::array<PoolIndex, kDbPoolCount> built;
    for (int q = 0; q < kDbPoolCount; ++q)
      built[q].owner.assign(static_cast<size_t>(kDbNamedSlots[q]) + 1, 0);
    for (uint32_t i = 0; i < kNameCount; ++i) {
      const DbCatalogueEntry& e = kCatalogue[i];
      built[e.pool].by_name.push_back(i);
      for (int64_t k = e.first_slot; k < e.first_slot + e.slot_count; ++k)
        built[e.pool].owner[static_cast<size_t>(k)] = i;
    }
    for (auto& pool : built)
      std::sort(pool.by_name.begin(), pool.by_name.end(),
                [](uint32_t a, uint32_t b) { return kCatalogue[a].name < kCatalogue[b].name; });
    return built;
  }();
  return index[p];
}

int64_t* name_record(DbPool p) {
  switch (p) {
    case kPoolI:
      return ipi_names_;
    case kPoolR:
      return ipr_names_;
    case kPoolS:
      return ips_names_;
    case kPoolC:
      return ipc_names_;
  }
  return nullptr;
}

const DbCatalogueEntry* find_name(DbPool p, std::string_view name) {
  const auto& by_name = pool_index(p).by_name;
  auto it = std::lower_bound(by_name.begin(), by_name.end(), name,
                             [](uint32_t i, std::string_view n) { return kCatalogue[i].name < n; });
  if (it == by_name.end() || kCatalogue[*it].name != name) return nullptr;
  return &kCatalogue[*it];
}

template <class SlotT>
SlotT sub_slot(DbPool p, SlotT first, int32_t sub) {
  const int64_t k = static_cast<int64_t>(first) + std::max(sub, 1) - 1;
  if (db_name_first_slot(p, first) != first || k >= first + db_name_slot_count(p, first))
    db_stop_exceeding_slots(db_slot_name(p, first), k);
  return static_cast<SlotT>(k);
}

template <class T>
DbView<T> make_view(DbPool p, int64_t k, T* block) {
  if (k < 1 || k >= kDbNamedSlots[p])
    db_defect_stop({"Error: no named array in slot " + std::to_string(k)});
  const int64_t first = db_pair(p, k).first;
  const int64_t capacity = db_pair(p, k + 1).first - first;
  T* data = block == nullptr ? nullptr : block + (first - 1);
  return DbView<T>(data, capacity, db_arrays_.generation[p]);
}

}  // namespace

std::span<const DbCatalogueEntry> db_catalogue() {
  return kCatalogue;
}

int db_pool_from_text(std::string_view pool) {
  if (pool.empty()) return -1;
  switch (pool.front()) {
    case 'i':
      return kPoolI;
    case 'r':
      return kPoolR;
    case 's':
      return kPoolS;
    case 'c':
      return kPoolC;
    default:
      return -1;
  }
}

std::string_view db_pool_letter(DbPool p) {
  static constexpr std::string_view kLetters = "irsc";
  return kLetters.substr(static_cast<size_t>(p), 1);
}

void db_defect_stop(std::initializer_list<std::string_view> lines) {
  std::fflush(stdout);
  for (std::string_view line : lines)
    std::printf(" %.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stdout);
  stop_code_(1);
}

void db_stop_invalid_name(std::string_view name, std::string_view pool) {
  std::string field(20, ' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 20), field.begin());
  const std::string pool_line =
      "      in pool \"" + std::string(pool.substr(0, std::min<size_t>(pool.size(), 1))) + "\"";
  db_defect_stop({"Error: Invalid pointer name", "      " + field, pool_line});
}

void db_require_(DbPool p, int64_t k, int64_t length) {
  if (length <= 0 || db_capacity(p, k) >= length) return;
  db_defect_stop({"Error: array not kept in this run", "      " + std::string(db_slot_name(p, k))});
}

void db_stop_exceeding_slots(std::string_view name, int64_t slot) {
  db_defect_stop({"Error: exceeding pointer array size",
                  "      " + std::string(name) + ", slot " + std::to_string(slot)});
}

std::string_view db_slot_name(DbPool p, int64_t k) {
  if (k < 1 || k > kDbNamedSlots[p]) return "(no name)";
  return kCatalogue[pool_index(p).owner[static_cast<size_t>(k)]].name;
}

int64_t db_name_first_slot(DbPool p, int64_t k) {
  if (k < 1 || k > kDbNamedSlots[p]) return 0;
  return kCatalogue[pool_index(p).owner[static_cast<size_t>(k)]].first_slot;
}

int64_t db_name_slot_count(DbPool p, int64_t k) {
  if (k < 1 || k > kDbNamedSlots[p]) return 0;
  return kCatalogue[pool_index(p).owner[static_cast<size_t>(k)]].slot_count;
}

void db_pointer_id_(std::string_view name, int64_t& first_slot, int64_t& next_slot,
                    std::string_view pool) {
  const std::string_view key = trim_right_blanks(name);
  first_slot = 0;
  next_slot = 1;
  const int p = db_pool_from_text(pool);
  if (p >= 0) {
    if (const DbCatalogueEntry* e = key.empty() ? nullptr : find_name(DbPool(p), key)) {
      first_slot = e->first_slot;
      next_slot = e->first_slot + e->slot_count;
    }
    db_named_slot_count(DbPool(p)) = kDbNamedSlots[p];
  }
  if (first_slot == 0) db_stop_invalid_name(key, pool);
}

void db_pointer_update_(std::string_view pool) {
  const int p = db_pool_from_text(pool);
  if (p < 0) db_stop_invalid_name("(publication)", pool);
  int64_t* record = name_record(DbPool(p));
  for (int64_t k = 1; k <= kDbNamedSlots[p]; ++k) record[k - 1] = db_pair(DbPool(p), k).first;
}

namespace {
uint64_t g_reset_count = 0;
}

uint64_t db_reset_count() {
  return g_reset_count;
}

void db_reset_() {
  ++g_reset_count;
  db_release_pools();
  std::fill(std::begin(db_array_size_), std::end(db_array_size_), 0);
  db_mem_tmp_ = 0;
  std::fill(std::begin(db_pointer_), std::end(db_pointer_), DbSlotPair{1, 0});
  for (std::string_view letter : {"i", "r", "s", "c"}) db_pointer_update_(letter);
  for (uint64_t& g : db_arrays_.generation) ++g;
}

slot::I db_sub(slot::I first, int32_t sub) {
  return sub_slot(kPoolI, first, sub);
}
slot::R db_sub(slot::R first, int32_t sub) {
  return sub_slot(kPoolR, first, sub);
}
slot::S db_sub(slot::S first, int32_t sub) {
  return sub_slot(kPoolS, first, sub);
}
slot::C db_sub(slot::C first, int32_t sub) {
  return sub_slot(kPoolC, first, sub);
}

// Both count the growths a batch still holds: the result is the one the
// growths would give applied.
int64_t db_capacity(DbPool p, int64_t k) {
  if (k < 1 || k >= kDbNamedSlots[p]) return 0;
  return db_pair(p, k + 1).first - db_pair(p, k).first + db_pending_growth(p, k);
}

int64_t db_filled_length(DbPool p, int64_t k) {
  if (k < 1 || k >= kDbNamedSlots[p]) return 0;
  const int64_t filled = db_pair(p, k).last - db_pair(p, k).first + 1;
  const int64_t low = db_pending_low(p, k);
  if (low == kNoPendingGrowth) return filled;
  // A growth never leaves the last filled position behind the array's end.
  return std::min(filled, db_pair(p, k + 1).first - db_pair(p, k).first + low);
}

DbView<int32_t> db_view(slot::I k) {
  db_apply_growths(kPoolI);
  return make_view(kPoolI, k, db_arrays_.ia);
}
DbView<double> db_view(slot::R k) {
  db_apply_growths(kPoolR);
  return make_view(kPoolR, k, db_arrays_.ra);
}
DbView<float> db_view(slot::S k) {
  db_apply_growths(kPoolS);
  return make_view(kPoolS, k, db_arrays_.sa);
}
DbView<char> db_view(slot::C k) {
  db_apply_growths(kPoolC);
  return make_view(kPoolC, k, db_arrays_.ca);
}

void db_view_misuse_(DbPool pool, int64_t index, int64_t size, bool stale) {
  const std::string where = "      pool \"" + std::string(db_pool_letter(pool)) + "\"";
  if (stale) db_defect_stop({"Error: named-array view used after its pool grew", where});
  db_defect_stop({"Error: named-array view index out of range",
                  where + ", index " + std::to_string(index) + " of " + std::to_string(size)});
}
