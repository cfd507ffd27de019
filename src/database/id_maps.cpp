// User-ID maps and entity lookups: user ID, internal index and keyword-record
// index of nodes, elements, parts, materials and the other entities, and the
// few per-entity attributes almost every subsystem reads.
//
// Records of one kind lie back to back in internal-index order, so the
// position of the first record whose ID field matches is the internal index.
// Searches are linear; the first match wins.

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "class_arrays.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "paths.h"

namespace {


// Reports a missing ID in the caller's keyword context and stops the run.
int32_t missing_id(int32_t context, int32_t message, int32_t id) {
  error1_(context, 0, 0, 0, message, 1, id, 0, 0);
  return 0;
}

// First record k (1..count) of width `width` whose word `field` equals id.
int32_t search_records(slot::I table, int32_t width, int32_t field, int32_t count, int32_t id) {
  for (int32_t k = 1; k <= count; ++k)
    if (db_at(table, static_cast<int64_t>(width) * (k - 1) + field) == id) return k;
  return 0;
}

// Integer k of record `index` of width `width`.
int32_t record_word(slot::I table, int32_t width, int32_t index, int32_t k) {
  return db_at(table, static_cast<int64_t>(width) * (index - 1) + k);
}

// The class's user-ID and part arrays (classes 1-9 and shells).
bool element_tables(int32_t cls, slot::I& i2u, slot::I& pid, int32_t& count) {
  if (is_solid_class(cls)) {
    i2u = class_arrays(cls).i2u;
    pid = class_arrays(cls).pid;
    count = solid_element_count(cls);
    return true;
  }
  if (cls == kShell) {
    i2u = slot::ip_shell_i2u;
    pid = slot::ip_shell_pid;
    count = ig(kShellCount);
    return true;
  }
  return false;
}

// Usable extent of a table indexed by user ID: the largest ID of the kind,
// bounded by the array's capacity (entries of `width` integers).
int64_t id_table_extent(slot::I table, int32_t width, int32_t largest_id) {
  return std::min<int64_t>(largest_id, db_capacity(kPoolI, table) / width);
}

void node_vector(int32_t id, slot::R array, std::span<double, 3> out) {
  const int32_t n = node_u2i_(id, kKeywordFunction);
  for (int i = 0; i < 3; ++i) out[i] = db_at(array, 3LL * n - 2 + i);
}

}  // namespace

// ---- Nodes ---------------------------------------------------------------------

int32_t node_u2i_(int32_t id, int32_t context) {
  int32_t index = 0;
  if (id >= 1 && id <= id_table_extent(slot::ip_node_u2i, 1, ig(kLargestNodeId)))
    index = db_at(slot::ip_node_u2i, id);
  if (index == 0 && context != 0) return missing_id(context, kMsgInvalidNodeId, id);
  return index;
}

int32_t node_i2u_(int32_t index) {
  return index == 0 ? 0 : db_at(slot::ip_node_i2u, index);
}

int32_t node_u2k_(int32_t id) {
  const int32_t count = keyword_command_count(kKeywordNode);
  for (int32_t k = 1; k <= count; ++k)
    if (db_at(slot::ip_ikey, k) == id) return k;
  return 0;
}

void node_coordinate_(int32_t id, std::span<double, 3> xyz) {
  node_vector(id, slot::ip_node_coord, xyz);
}

void node_velocity_(int32_t id, std::span<double, 3> v) {
  node_vector(id, slot::ip_node_velo, v);
}

// ---- Elements ------------------------------------------------------------------

void element_u2i_(int32_t id, int32_t& index, int32_t& cls) {
  index = cls = 0;
  if (id < 1 || id > id_table_extent(slot::ip_element_u2i, 3, ig(kLargestElementId))) return;
  index = db_at(slot::ip_element_u2i, 3LL * id - 2);
  cls = db_at(slot::ip_element_u2i, 3LL * id);
}

int32_t element_i2u_(int32_t index, int32_t cls) {
  if (cls == kRebarTrussLookup) return index;
  slot::I i2u, pid;
  int32_t count;
  if (!element_tables(cls, i2u, pid, count) || index < 1 || index > count) return 0;
  return db_at(i2u, index);
}

int32_t solid_i2u_(int32_t index, int32_t cls) {
  return is_solid_class(cls) ? element_i2u_(index, cls) : 0;
}

void element_i2k_(int32_t index, int32_t cls, int32_t& record, int32_t& record_class) {
  record = record_class = 0;
  if (!is_solid_class(cls) && cls != kShell) return;
  const int32_t id = element_i2u_(index, cls);
  if (id < 1 || id > id_table_extent(slot::ip_element_u2k, 2, ig(kLargestElementId))) return;
  record = db_at(slot::ip_element_u2k, 2LL * id - 1);
  record_class = db_at(slot::ip_element_u2k, 2LL * id);
}

int32_t element_pid_(int32_t index, int32_t cls) {
  if (cls == kRebarTrussLookup) return record_word(slot::ip_rebar_itruss, 100, index, 10);
  slot::I i2u, pid;
  int32_t count;
  if (!element_tables(cls, i2u, pid, count) || index < 1 || index > count) return 0;
  return db_at(pid, index);
}

int32_t element_mat_id_(int32_t index, int32_t cls) {
  if (!is_solid_class(cls) && cls != kShell) return 0;
  const int32_t part = element_pid_(index, cls);
  return part > 0 ? part_mid_(part) : 0;
}

int32_t element_mat_type_(int32_t index, int32_t cls) {
  const int32_t mat = element_mat_id_(index, cls);
  return mat > 0 ? mat_type_(mat) : 0;
}

int32_t element_eos_(int32_t index, int32_t cls) {
  if (!is_solid_class(cls) && cls != kShell) return 0;
  const int32_t part = element_pid_(index, cls);
  return part > 0 ? db_at(slot::ip_part_eosid, part) : 0;
}

// ---- Parts, materials, equations of state ----------------------------------------

int32_t part_u2i_(int32_t id, int32_t context) {
  const int32_t index = search_records(slot::ip_part_i2u, 1, 1, ig(kPartCount), id);
  if (index == 0 && context != 0) return missing_id(context, kMsgInvalidPartId, id);
  return index;
}

int32_t part_i2u_(int32_t part) {
  return db_at(slot::ip_part_i2u, part);
}
int32_t part_mid_(int32_t part) {
  return db_at(slot::ip_part_matid, part);
}
int32_t part_mtype_(int32_t part) {
  return mat_type_(part_mid_(part));
}

int32_t part_u2k_(int32_t id) {
  // Variable-length records: n, the ID as written, ..., word n + 4 the
  // include transformation; the next record starts n + 4 words later.
  const slot::I records = db_sub(slot::ip_ikey, kKeywordPart);
  int64_t start = 1;
  const int32_t parts = ig(kPartCount);
  for (int32_t k = 1; k <= parts; ++k) {
    const int32_t n = db_at(records, start);
    const int32_t written = db_at(records, start + 1);
    const int32_t transform = db_at(records, start + n + 3);
    int32_t node_offset, element_offset, part_offset;
    include_transform_id_off_(node_offset, element_offset, part_offset, transform);
    if (written + part_offset == id) return k;
    start += n + 4;
  }
  return 0;
}

int32_t part2rigid_(int32_t part) {
  return search_records(slot::ip_rigid_pid, 1, 1, ig(kRigidBodyCount), part);
}
int32_t part_i2r_(int32_t part) {
  return part2rigid_(part);
}

void get_part_title_(int32_t part, std::span<char, kPartTitleWidth> title) {
  std::fill(title.begin(), title.end(), ' ');
  const int64_t first = static_cast<int64_t>(kPartTitleWidth) * (part - 1);
  for (int i = 0; i < kPartTitleWidth; ++i) title[i] = db_at(slot::ip_part_title, first + i + 1);
}

int32_t mat_u2i_(int32_t id) {
  return search_records(slot::ip_mat_i2u, 1, 1, ig(kMaterialCount), id);
}
int32_t mat_i2u_(int32_t index) {
  return index == 0 ? 0 : db_at(slot::ip_mat_i2u, index);
}
int32_t mat_type_(int32_t index) {
  return db_at(slot::ip_mat_type, index);
}
int32_t eos_i2u_(int32_t index) {
  return index == 0 ? 0 : db_at(slot::ip_eos_i2u, index);
}

// ---- Other entities -------------------------------------------------------------

int32_t csys_u2i_(int32_t id, int32_t context) {
  const int32_t count = keyword_command_count(kKeywordCoordinateSystem);
  const int32_t index = search_records(slot::ip_csys_idat, 20, 1, count, id);
  if (index == 0 && context != 0) return missing_id(context, kMsgInvalidCoordinateSystemId, id);
  return index;
}

int32_t load_curve_u2i_(int32_t id) {
  return search_records(slot::ip_lc_idat, 10, 1, ig(kCurveCount) + ig(kFunctionCount), id);
}
int32_t path_u2i_(int32_t id) {
  return search_records(slot::ip_lc3d_idat, 10, 1, ig(kPathCount), id);
}
int32_t table_u2i_(int32_t id) {
  return search_records(slot::ip_table_idata, 100, 1, ig(kTableCount), id);
}
int32_t field_u2i_(int32_t id) {
  return search_records(slot::ip_field_idata, 10, 1, ig(kFieldValueCount), id);
}
int32_t sensor_u2i_(int32_t id) {
  return search_records(slot::ip_sensor_idata, 20, 1, ig(kSensorCount), id);
}
int32_t sensor_thickness_u2i_(int32_t id) {
  return search_records(slot::ip_sensor_thk_idata, 100, 1, ig(kThicknessSensorCount), id);
}
int32_t joint_u2i_(int32_t id) {
  return search_records(slot::ip_joint_idata, 100, 7, ig(kJointCount), id);
}
int32_t section_u2i_(int32_t id) {
  return search_records(slot::ip_section_idata, 100, 1, ig(kSectionCount), id);
}

int32_t csys_type_(int32_t index) {
  return record_word(slot::ip_csys_idat, 20, index, 2);
}
int32_t curve_i2u_(int32_t index) {
  return index == 0 ? 0 : record_word(slot::ip_lc_idat, 10, index, 1);
}
int32_t argument_type_(int32_t index) {
  return record_word(slot::ip_lc_idat, 10, index, 5);
}

int32_t curve_3d_u2i_(int32_t id) {
  if (id < 1) return 0;
  if (id > db_capacity(kPoolI, slot::ip_lc3d_u2i))
    return sparse_id_lookup_(slot::ip_lc3d_idat, kPathRecordWords, kPathUserId, ig(kPathCount), id);
  return db_at(slot::ip_lc3d_u2i, id);
}

void table_dimension_(int32_t id, int32_t& first, int32_t& second) {
  first = second = 0;
  const int32_t index = table_u2i_(id);
  if (index == 0) return;
  first = record_word(slot::ip_table_idata, 100, index, 2);
  second = record_word(slot::ip_table_idata, 100, index, 3);
}

int32_t search_in_array_(int32_t value, std::span<const int32_t> values, int32_t n) {
  const int32_t count = std::min<int64_t>(n, static_cast<int64_t>(values.size()));
  for (int32_t k = 0; k < count; ++k)
    if (values[k] == value) return k + 1;
  return 0;
}

// ---- Dense and sparse user-ID maps ------------------------------------------------

namespace {

constexpr int64_t kDenseIdMinimum = int64_t{1} << 22;  // 16 MB of 32-bit words
constexpr int64_t kDenseWordsPerEntry = 16;
constexpr int64_t kDenseSmallIds = 1024;

// Sorted (ID, record) pairs of one table, valid for its record count in the
// present database.
struct SparseIndex {
  int32_t width = 0, field = 0, count = -1;
  uint64_t database = 0;
  std::vector<std::pair<int32_t, int32_t>> ids;
};
std::mutex g_sparse_lock;
std::map<int32_t, SparseIndex> g_sparse;

}  // namespace

int64_t dense_id_map_length_(int32_t largest_id, int64_t entries) {
  const int64_t per_entry = kDenseWordsPerEntry * std::max<int64_t>(entries, 0);
  const int64_t limit = std::max(kDenseIdMinimum, per_entry);
  if (largest_id <= limit) return std::max(largest_id, 0);
  // Some IDs are held sparse: the dense part keeps only the small ones.
  return std::min(limit, per_entry + kDenseSmallIds);
}

int32_t sparse_id_lookup_(slot::I table, int32_t width, int32_t field, int32_t count, int32_t id) {
  if (count <= 0) return 0;
  const std::lock_guard<std::mutex> lock(g_sparse_lock);
  SparseIndex& index = g_sparse[static_cast<int32_t>(table)];
  if (index.width != width || index.field != field || index.count != count ||
      index.database != db_reset_count()) {
    index.width = width;
    index.field = field;
    index.count = count;
    index.database = db_reset_count();
    index.ids.clear();
    index.ids.reserve(static_cast<size_t>(count));
    const int64_t records = std::min<int64_t>(count, db_capacity(kPoolI, table) / width);
    for (int32_t k = 1; k <= records; ++k)
      index.ids.emplace_back(record_word(table, width, k, field), k);
    std::sort(index.ids.begin(), index.ids.end());
  }
  const auto at = std::lower_bound(index.ids.begin(), index.ids.end(), std::make_pair(id, 0));
  if (at == index.ids.end() || at->first != id) return 0;
  return at->second;
}

void id_map_changed_(slot::I table) {
  const std::lock_guard<std::mutex> lock(g_sparse_lock);
  g_sparse.erase(static_cast<int32_t>(table));
}

// ---- Export for the user-material library ----------------------------------------

extern "C" int32_t element_i2u_(const int32_t* index, const int32_t* cls) {
  return element_i2u_(*index, *cls);
}
