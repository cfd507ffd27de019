// Refine-face table: the element faces that element splitting and
// REFINE_INTERFACE name by their corner nodes.
#include <algorithm>
#include <array>

#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_setup_services.h"

namespace {

// Corner nodes of face f, ascending (a triangle's fourth entry is 0).
std::array<int32_t, 4> sorted_corners(int32_t f) {
  std::array<int32_t, 4> c{};
  for (int k = 0; k < 4; ++k)
    c[static_cast<size_t>(k)] = db_at(slot::ip_face_1, 6LL * (f - 1) + k + 1);
  std::sort(c.begin(), c.end());
  return c;
}

// The face with these corners (ascending), 0 if none: searched among the
// faces at the first corner node when the node-to-face list exists.
int32_t find_face(const std::array<int32_t, 4>& corners, int32_t first_node) {
  const int32_t n = ig(kNodeCount);
  if (db_capacity(kPoolI, slot::ip_node_face_ptr) > n && first_node >= 1) {
    const int32_t end = db_at(slot::ip_node_face_ptr, first_node + 1);
    for (int32_t p = db_at(slot::ip_node_face_ptr, first_node); p < end; ++p) {
      const int32_t f = db_at(slot::ip_node_face_list, p);
      if (sorted_corners(f) == corners) return f;
    }
    return 0;
  }
  for (int32_t f = 1; f <= ig(kFaceCount); ++f)
    if (sorted_corners(f) == corners) return f;
  return 0;
}

}  // namespace

// Every call starts from cleared flags, so a later list replaces an earlier one.
void create_refine_face_list_(std::span<const int32_t> records, int32_t count) {
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces && f <= db_capacity(kPoolI, slot::ip_face_refine); ++f)
    db_at(slot::ip_face_refine, f) = 0;
  for (int32_t r = 0; r < count; ++r) {
    std::array<int32_t, 4> corners{};
    bool known = true;
    for (int k = 0; k < 4; ++k) {
      const int32_t id = records[4 * static_cast<size_t>(r) + static_cast<size_t>(k)];
      if (id == 0) continue;  // the fourth corner of a triangle
      corners[static_cast<size_t>(k)] = node_u2i_(id, 0);
      known = known && corners[static_cast<size_t>(k)] > 0;
    }
    if (!known) continue;
    // A triangle may also be given with its third corner repeated.
    if (corners[3] == corners[2]) corners[3] = 0;
    const int32_t first = corners[0];
    std::sort(corners.begin(), corners.end());
    const int32_t f = find_face(corners, first);
    if (f != 0) db_at(slot::ip_face_refine, f) = 1;
  }
}
