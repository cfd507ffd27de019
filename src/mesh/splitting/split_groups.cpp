// Copy groups of split nodes in the cycle. The copies of a split node that
// carry the same copy number move as one node: one master and, on the
// surface, one normal per group; one velocity and one acceleration from the
// group's summed momentum, force and mass; a group with a tied copy follows
// the tied node. Each split node owns its copies alone, so the loops over
// split nodes run in parallel and give the same result at any thread count.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "node_splitting.h"
#include "numerics.h"

namespace {

constexpr int kMergeWidth = 20;
constexpr int kMergeForce = 10;  // words 10-12 of a merge entry

const int32_t* array_or_null(slot::I k, int64_t n) {
  return db_capacity(kPoolI, k) >= n ? db_view(k).data() : nullptr;
}

// Normal sums and first copies per copy number of one split node; grown to
// the largest copy number met.
struct GroupWork {
  std::vector<double> sum;
  std::vector<int32_t> first;
  void reserve(int32_t g) {
    if (static_cast<int32_t>(first.size()) > g) return;
    first.resize(static_cast<size_t>(g) + 1, 0);
    sum.resize(3 * first.size(), 0.0);
  }
};

void group_normals(int32_t s, const int32_t* list, const int32_t* ptr, int32_t* n2m,
                   const int32_t* node_ext, const int32_t* node_free, double* norm, GroupWork& w) {
  auto node = [&](int32_t r) { return list[split::kRecordWidth * (r - 1)]; };
  auto copy = [&](int32_t r) { return list[split::kRecordWidth * (r - 1) + 1]; };
  auto is_free = [&](int32_t q) { return node_free != nullptr && node_free[q - 1] == 1; };
  const int32_t first = ptr[s - 1], end = ptr[s];
  const int32_t m = node(first);
  const bool exterior = node_ext != nullptr && node_ext[m - 1] != 0;
  if (!exterior && !is_free(m)) {
    n2m[m - 1] = m;
    for (int32_t r = first; r < end; ++r) n2m[node(r) - 1] = m;
    return;
  }
  int32_t g_max = 0;
  for (int32_t r = first; r < end; ++r) {
    const int32_t q = node(r), g = copy(r);
    if (is_free(q) || g == 0) continue;
    w.reserve(g);
    for (int k = 0; k < 3; ++k) w.sum[3 * g + k] += norm[3 * (q - 1) + k];
    if (w.first[g] == 0) w.first[g] = q;
    g_max = std::max(g_max, g);
  }
  for (int32_t g = 1; g <= g_max; ++g) {
    double length = 0.0;
    normalize_(&w.sum[3 * g], length);
  }
  for (int32_t r = first; r < end; ++r) {
    const int32_t q = node(r), g = copy(r);
    if (is_free(q)) continue;
    if (g == 0) {
      n2m[q - 1] = q;
      continue;
    }
    n2m[q - 1] = w.first[g];
    for (int k = 0; k < 3; ++k) norm[3 * (q - 1) + k] = w.sum[3 * g + k];
  }
  for (int32_t g = 1; g <= g_max; ++g) {
    w.first[g] = 0;
    for (int k = 0; k < 3; ++k) w.sum[3 * g + k] = 0.0;
  }
}

// One copy group g of split node s moves as one node.
struct GroupMotion {
  const int32_t* list;
  const int32_t* node_free;
  const int32_t* merge_n2f;   // null without merge-failure ties
  const int32_t* merge_type;  // null without merge-failure ties
  double* merge_rfail;
  const double* mass;
  double* coord;
  double* velo;
  double* acc;
  double* force;

  int32_t node(int32_t r) const { return list[split::kRecordWidth * (r - 1)]; }
  int32_t copy(int32_t r) const { return list[split::kRecordWidth * (r - 1) + 1]; }
  bool is_free(int32_t n) const { return node_free[n - 1] == 1; }
  int32_t tie(int32_t n) const {
    if (merge_n2f == nullptr) return 0;
    const int32_t e = merge_n2f[n - 1];
    return e >= 1 && merge_type[n - 1] == 1 ? e : 0;
  }

  void run(int32_t first, int32_t end, int32_t g) const {
    double m_sum = 0.0, f_sum[3] = {}, p_sum[3] = {};
    double m_tied = 0.0, f_tied[3] = {};
    int32_t tied = 0;
    for (int32_t r = first; r < end; ++r) {
      if (copy(r) != g) continue;
      const int32_t n = node(r);
      const double m = mass[n - 1];
      if (!is_free(n)) {
        m_sum += m;
        for (int k = 0; k < 3; ++k) {
          f_sum[k] += force[3 * (n - 1) + k];
          p_sum[k] += m * velo[3 * (n - 1) + k];
        }
      }
      const int32_t e = tie(n);
      if (e != 0) {
        m_tied += m;
        for (int k = 0; k < 3; ++k)
          f_tied[k] += merge_rfail[int64_t{kMergeWidth} * (e - 1) + kMergeForce - 1 + k];
        tied = n;
      } else {
        for (int k = 0; k < 3; ++k) f_tied[k] += force[3 * (n - 1) + k];
      }
    }
    if (tied == 0) {
      double v[3], a[3];
      for (int k = 0; k < 3; ++k) {
        v[k] = m_sum > 0.0 ? p_sum[k] / m_sum : p_sum[k];
        a[k] = f_sum[k] / m_sum;
      }
      for (int32_t r = first; r < end; ++r) {
        const int32_t n = node(r);
        if (copy(r) != g || is_free(n)) continue;
        for (int k = 0; k < 3; ++k) {
          velo[3 * (n - 1) + k] = v[k];
          acc[3 * (n - 1) + k] = a[k];
          force[3 * (n - 1) + k] = a[k] * mass[n - 1];
        }
      }
      return;
    }
    for (int32_t r = first; r < end; ++r) {
      const int32_t n = node(r);
      if (copy(r) != g) continue;
      for (int k = 0; k < 3; ++k) {
        coord[3 * (n - 1) + k] = coord[3 * (tied - 1) + k];
        velo[3 * (n - 1) + k] = velo[3 * (tied - 1) + k];
      }
    }
    for (int32_t r = first; r < end; ++r) {
      const int32_t n = node(r);
      if (copy(r) != g) continue;
      const int32_t e = tie(n);
      if (e == 0) {
        for (int k = 0; k < 3; ++k) acc[3 * (n - 1) + k] = force[3 * (n - 1) + k] = 0.0;
        continue;
      }
      for (int k = 0; k < 3; ++k)
        merge_rfail[int64_t{kMergeWidth} * (e - 1) + kMergeForce - 1 + k] =
            f_tied[k] * mass[n - 1] / m_tied;
    }
  }
};

GroupMotion group_motion(std::span<const double> masses) {
  const int64_t n = ig(kNodeCount);
  const bool ties = ig(kMergeFailureCount) > 0;
  GroupMotion m{};
  m.list = db_view(slot::ip_split_list).data();
  m.node_free = db_view(slot::ip_node_free).data();
  m.merge_n2f = ties ? array_or_null(slot::ip_merge_n2f, n) : nullptr;
  m.merge_type = ties ? array_or_null(slot::ip_merge_type, n) : nullptr;
  if (m.merge_n2f == nullptr || m.merge_type == nullptr) m.merge_n2f = m.merge_type = nullptr;
  m.merge_rfail = m.merge_n2f != nullptr ? db_view(slot::ip_merge_rfail).data() : nullptr;
  m.mass = masses.data();
  m.coord = db_view(slot::ip_node_coord).data();
  m.velo = db_view(slot::ip_node_velo).data();
  m.acc = db_view(slot::ip_node_acc).data();
  m.force = db_view(slot::ip_node_force).data();
  return m;
}

}  // namespace

namespace split {

// Copy count: the largest copy number of the records, at least 1; true when
// a count changed.
bool update_copy_counts() {
  const int32_t n = split::count();
  bool changed = false;
#pragma omp parallel for schedule(static) reduction(|| : changed)
  for (int32_t s = 1; s <= n; ++s) {
    int32_t m = 1;
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r)
      m = std::max(m, split::field(r, split::kCopy));
    if (m != split::idata(s, split::kCopyCount)) {
      split::idata(s, split::kCopyCount) = m;
      changed = true;
    }
  }
  return changed;
}

void synchronise_groups(std::span<const double> masses) {
  const int32_t n = split::count();
  const GroupMotion motion = group_motion(masses);
  const int32_t* ptr = db_view(slot::ip_split_ptr).data();
  const int32_t* idata = db_view(slot::ip_split_idata).data();
#pragma omp parallel for schedule(static)
  for (int32_t s = 1; s <= n; ++s) {
    const int32_t first = ptr[s - 1], end = ptr[s];
    const int32_t copies = idata[split::kNodeWidth * (s - 1)];
    if (copies <= 0 || copies == end - first) continue;
    for (int32_t g = 1; g <= copies; ++g) motion.run(first, end, g);
  }
}

// Records of failed elements leave their groups: their copies move freely.
void detach_failed_elements(std::vector<char>& left) {
  const int32_t n = split::count();
  left.assign(static_cast<size_t>(std::max(n, 0)), 0);
#pragma omp parallel for schedule(static)
  for (int32_t s = 1; s <= n; ++s)
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r)
      if (split::field(r, split::kCopy) != 0 &&
          element_fail_(split::field(r, split::kElement), split::field(r, split::kClass)) == 1) {
        split::field(r, split::kCopy) = 0;
        left[static_cast<size_t>(s - 1)] = 1;
      }
}

void reform_lone_corner_factors(const std::vector<int32_t>& counts, const std::vector<char>& left) {
  const int32_t n = split::count();
  for (int32_t s = 1; s <= n; ++s) {
    const auto k = static_cast<size_t>(s - 1);
    const bool changed = k >= counts.size() || counts[k] != split::idata(s, split::kCopyCount);
    if (!changed && !(k < left.size() && left[k] != 0)) continue;
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r)
      set_lone_corner_factor_(split::field(r, split::kElement), split::field(r, split::kClass));
  }
}

}  // namespace split

void node_splitting_3_(std::span<int32_t> flags, std::span<double> normals) {
  const int32_t n = split::count();
  if (n <= 0) return;
  const int64_t nodes = ig(kNodeCount);
  const int32_t* list = db_view(slot::ip_split_list).data();
  const int32_t* ptr = db_view(slot::ip_split_ptr).data();
  int32_t* n2m = db_view(slot::ip_split_n2m).data();
  const int32_t* node_ext = array_or_null(slot::ip_node_ext, nodes);
  const int32_t* node_free = static_cast<int64_t>(flags.size()) >= nodes ? flags.data() : nullptr;
  double* norm = normals.data();
#pragma omp parallel
  {
    GroupWork work;
#pragma omp for schedule(static)
    for (int32_t s = 1; s <= n; ++s)
      group_normals(s, list, ptr, n2m, node_ext, node_free, norm, work);
  }
}

void node_splitting_merge_forces_(std::span<double> force) {
  const int32_t n = split::count();
  const int64_t nodes = ig(kNodeCount);
  const int32_t* n2f = array_or_null(slot::ip_merge_n2f, nodes);
  if (n <= 0 || n2f == nullptr) return;
  const int32_t* list = db_view(slot::ip_split_list).data();
  const int32_t* ptr = db_view(slot::ip_split_ptr).data();
  const int32_t* idata = db_view(slot::ip_split_idata).data();
  double* f = force.data();
#pragma omp parallel for schedule(static)
  for (int32_t s = 1; s <= n; ++s) {
    const int32_t first = ptr[s - 1], end = ptr[s];
    const int32_t copies = idata[split::kNodeWidth * (s - 1)];
    auto node = [&](int32_t r) { return list[split::kRecordWidth * (r - 1)]; };
    auto copy = [&](int32_t r) { return list[split::kRecordWidth * (r - 1) + 1]; };
    for (int32_t g = 1; g <= copies; ++g) {
      int32_t target = 0;
      bool untied = false;
      for (int32_t r = first; r < end; ++r) {
        if (copy(r) != g) continue;
        if (n2f[node(r) - 1] > 0)
          target = node(r);
        else
          untied = true;
      }
      if (target == 0 || !untied) continue;
      for (int32_t r = first; r < end; ++r) {
        const int32_t u = node(r);
        if (copy(r) != g || n2f[u - 1] > 0) continue;
        for (int k = 0; k < 3; ++k) {
          f[3 * (target - 1) + k] += f[3 * (u - 1) + k];
          f[3 * (u - 1) + k] = 0.0;
        }
      }
    }
  }
}
