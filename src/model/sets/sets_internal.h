// Readers of the set and geometry commands in the keyword store and of the
// mesh arrays, shared by the set and geometry routines of this folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "model_sets.h"

namespace sets_detail {

inline constexpr int32_t kRecordEnd = -14378;

// Record length of a fixed-length keyword in a pool (integer 0, real 1,
// character 3), or the given default when the directory holds none.
inline int64_t record_stride(int pool, int32_t keyword, int64_t fallback) {
  const int64_t n = keyword_record_length(pool, keyword);
  return n > 0 ? n : fallback;
}

// ---- Geometry commands (keyword id 54) ---------------------------------------------
inline int32_t geo_count() {
  return keyword_command_count(kKeywordGeometry);
}
inline int32_t& geo_int(int32_t g, int32_t k) {
  return db_at(db_sub(slot::ip_ikey, kKeywordGeometry),
               record_stride(0, kKeywordGeometry, kGeoIntegerWords) * (g - 1) + k);
}
inline double& geo_real(int32_t g, int32_t k) {
  return db_at(db_sub(slot::ip_rkey, kKeywordGeometry),
               record_stride(1, kKeywordGeometry, kGeoRealWords) * (g - 1) + k);
}
// Title of command g of a fixed-length keyword, "-no title-" when blank.
std::string fixed_command_title(int32_t keyword, int32_t g);
// Ordinal (1-based) of the first geometry command with the ID, 0 when none.
int32_t geo_ordinal(int32_t geometry_id);

// ---- Variable-length set records ---------------------------------------------------
// Positions (1-based) of the values of every record of a set keyword: the
// position of the set ID and of the closing sentinel.
struct SetRecord {
  int64_t head;  // position of the set ID
  int64_t end;   // position of the sentinel
};
std::vector<SetRecord> set_records(int32_t keyword);
inline int32_t set_value(int32_t keyword, int64_t position) {
  return db_at(db_sub(slot::ip_ikey, keyword), position);
}
// Title of the k-th record of a variable-length keyword (first 80
// characters of its character data), "-no title-" when blank.
std::string set_title(int32_t keyword, int32_t k);

// ---- Mesh -----------------------------------------------------------------------------
inline int32_t node_count() {
  return ig(kNodeCount);
}
inline int32_t face_count() {
  return ig(kFaceCount);
}
inline const double* coord(int32_t n) {
  return &db_at(slot::ip_node_coord, 3LL * n - 2);
}
inline int32_t face_corner(int32_t f, int32_t k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
}
// Corners of face f with a triangle's fourth taken as its third.
inline std::array<int32_t, 4> face_corners(int32_t f) {
  std::array<int32_t, 4> c{face_corner(f, 1), face_corner(f, 2), face_corner(f, 3),
                           face_corner(f, 4)};
  if (c[3] == 0) c[3] = c[2];
  return c;
}
// Every corner of face f marked (non-zero) in the node mask.
inline bool face_all_marked(int32_t f, std::span<const int32_t> mask, int32_t value = -1) {
  for (int32_t n : face_corners(f)) {
    if (n < 1) return false;
    const int32_t m = mask[n - 1];
    if (value < 0 ? m == 0 : m != value) return false;
  }
  return true;
}
// Element counts per class code: 1..9 solid, 100 shells.
inline int32_t class_count(int32_t cls) {
  return cls == 100 ? ig(kShellCount) : ig(kSolidCountFirst + cls - 1);
}
inline constexpr int32_t kAllClasses[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 100};

// Largest part user ID of the part table.
int32_t max_part_id();

// Scratch node mask cleared and filled by the node resolution of an entity.
std::vector<int32_t> node_mask_of(int32_t type, int32_t& id, int32_t caller);

// Model size (largest extent of all node coordinates): from the node table,
// or from the NODE commands before the node tables exist.
double model_size();
// True once the node table exists (coordinates, faces and element tables).
inline bool mesh_ready() {
  return node_count() > 0;
}

}  // namespace sets_detail

// A part has a material: before the part information its material entry is
// the ID as written (0 for none), after it the internal index.
bool part_has_material(int32_t part);
