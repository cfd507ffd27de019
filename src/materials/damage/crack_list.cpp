// The crack list of the crack-capable (MMC) elements: built at model build
// by a counting sort over the nodes, compacted to the nodes that carry
// entries; and the crack check that node splitting will run on it.
#include "materials/damage/crack_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "numerics.h"

void init_crack_list_(int32_t& cracked, int32_t& entries, int32_t pass) {
  const int32_t nodes = ig(kNodeCount);
  std::vector<int32_t> end(static_cast<size_t>(nodes) + 1, 0);
  std::array<int32_t, kMaxElementNodes> element_nodes{};
  entries = 0;
  auto each_entry = [&](auto&& visit) {
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
      for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
        if (element_mat_type_(e, cls) != kCrackMaterialType) continue;
        element_nodes_(e, cls, element_nodes);
        for (int32_t k = 1; k <= kClassCorners[cls]; ++k)
          visit(e, cls, k, element_nodes[static_cast<size_t>(k - 1)]);
      }
  };
  each_entry([&](int32_t, int32_t, int32_t, int32_t n) {
    ++end[static_cast<size_t>(n)];
    ++entries;
  });
  std::vector<int32_t> count(end);
  std::partial_sum(end.begin(), end.end(), end.begin());
  if (pass == 2) {
    // Each entry at its node's current end, which then moves down: the
    // entries of a node stand in reverse visiting order.
    each_entry([&](int32_t e, int32_t cls, int32_t k, int32_t n) {
      const int64_t at = end[static_cast<size_t>(n)]--;
      const std::array<int32_t, 4> entry{e, cls, cls == kTetl ? 1 : k, 0};
      for (int32_t w = 0; w < 4; ++w) db_at(slot::ip_crack_list, 4 * (at - 1) + w + 1) = entry[w];
    });
    db_at(slot::ip_crack_ptr, 1) = 1;
  }
  cracked = 0;
  for (int32_t n = 1; n <= nodes; ++n) {
    const int32_t c = count[static_cast<size_t>(n)];
    if (c == 0) continue;
    ++cracked;
    if (pass == 2) db_at(slot::ip_crack_ptr, cracked + 1) = db_at(slot::ip_crack_ptr, cracked) + c;
  }
  if (pass == 2) db_at(slot::ip_crack_idata, 1) = cracked;
}

namespace {

// Direction of the largest principal value of a stress (xx, yy, zz, xy, yz, zx).
std::array<double, 3> largest_principal_direction(const double* s) {
  double values[3], vectors[9];
  eigval_3x3_symm_(s, values);
  eigvec_3x3_symm_(s, values, vectors);
  return {vectors[0], vectors[1], vectors[2]};
}

// Sets the crack flag of the points of the element nearest to the plane
// through point p normal to the largest principal stress there, when the
// plane has points of the element on both sides.
void flag_points_near_plane(int32_t e, int32_t cls, int32_t p, const CrackPointAccess& access) {
  const int32_t count = kCrackFlaggedPoints[cls];
  const int32_t points = kClassPoints[cls];
  if (count == 0 || points < 2) return;
  double s[6];
  access.stress(e, cls, p, s);
  const std::array<double, 3> n = largest_principal_direction(s);
  double x0[3];
  access.position(e, cls, p, x0);
  std::vector<std::pair<double, int32_t>> distance;
  bool above = false, below = false;
  for (int32_t q = 1; q <= points; ++q) {
    double x[3];
    access.position(e, cls, q, x);
    const double d = (x[0] - x0[0]) * n[0] + (x[1] - x0[1]) * n[1] + (x[2] - x0[2]) * n[2];
    if (q != p) above = above || d > 0.0, below = below || d < 0.0;
    distance.push_back({std::fabs(d), q});
  }
  if (!above || !below) return;
  // Nearest first; among equally near points the cracked point itself, then
  // the points in their order.
  std::stable_sort(distance.begin(), distance.end(), [p](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : (a.second == p && b.second != p);
  });
  for (int32_t k = 0; k < std::min(count, points); ++k)
    access.set_crack_flag(e, cls, distance[static_cast<size_t>(k)].second);
}

}  // namespace

void check_damage_and_set_crack_flag_1_(std::span<const int32_t> idata,
                                        std::span<const int32_t> ptr, std::span<const int32_t> list,
                                        std::span<int32_t> flags, const CrackPointAccess& access) {
  const int32_t nodes = idata.empty() ? 0 : idata[0];
  auto entry = [&](int32_t j, int32_t w) { return list[static_cast<size_t>(4 * (j - 1) + w)]; };
  auto flag_of = [&](int32_t e, int32_t cls) -> int32_t& {
    return flags[static_cast<size_t>(2 * (access.user_id(e, cls) - 1))];
  };
  std::vector<char> passing(static_cast<size_t>(nodes) + 1, 0);
  for (int32_t k = 1; k <= nodes; ++k) {
    for (int32_t j = ptr[k - 1]; j < ptr[k]; ++j) {
      const int32_t e = entry(j, 0), cls = entry(j, 1), p = entry(j, 2);
      if (access.damage(e, cls, p) < 1.0 || flag_of(e, cls) != 0) continue;
      flag_of(e, cls) = 1;
      passing[static_cast<size_t>(k)] = 1;
      flag_points_near_plane(e, cls, p, access);
    }
  }
  for (int32_t k = 1; k <= nodes; ++k) {
    if (passing[static_cast<size_t>(k)] == 0) continue;
    for (int32_t j = ptr[k - 1]; j < ptr[k]; ++j)
      if (flag_of(entry(j, 0), entry(j, 1)) == 0)
        access.set_crack_flag(entry(j, 0), entry(j, 1), entry(j, 2));
  }
}

void check_damage_and_set_crack_flag_() {
  CrackPointAccess access;
  access.damage = [](int32_t e, int32_t cls, int32_t p) { return damage_level_(e, cls, p); };
  access.stress = [](int32_t e, int32_t cls, int32_t p, double* s) {
    const double* at = &db_at(class_arrays(cls).stress, point_value_index(cls, e, p, 6, 1));
    std::copy(at, at + 6, s);
  };
  access.position = [](int32_t e, int32_t cls, int32_t p, double* x) {
    ip_coord_(e, cls, p, std::span<double, 3>(x, 3));
  };
  access.set_crack_flag = [](int32_t e, int32_t cls, int32_t p) { set_crack_flag_(e, cls, p); };
  access.user_id = [](int32_t e, int32_t cls) { return element_i2u_(e, cls); };
  check_damage_and_set_crack_flag_1_(
      db_view(slot::ip_crack_idata).span(), db_view(slot::ip_crack_ptr).span(),
      db_view(slot::ip_crack_list).span(), db_view(slot::ip_crack_flag).span(), access);
}
