// After the master-face search: the release of mutual ties (of two nodes
// tied to each other the one on the coarser side lets go), the size factors
// of elements around heavy slave nodes, and the tied-node records of the
// binary model information.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "connectors/ties/merge_internal.h"
#include "database.h"
#include "globals.h"
#include "logs.h"
#include "mesh_access.h"
#include "model/build/build_placeholders.h"
#include "model/build/build_setup_services.h"

namespace {

int64_t node_total() {
  return ig(kNodeCount);
}

// Face-size weight by face type, multiplied with the area to compare faces
// of different type and order.
constexpr double kFaceWeight[7] = {0.0, 2.0, 1.0, 0.5, 0.1111, 0.1111, 0.0625};
// This is -0.1 in single precision, widened to double. Normals count as opposed when they are more
// than about 96 degrees apart.
constexpr double kOpposed = -0.10000000149011612;

// Read access to the constraint lists. Each node has two words in ip_jcon1, the first being the
// start of its range in ip_jcon2. The range ends where the next node's begins: node 3 starts at
// word 5 and ends before the value in word 7.
struct Constraints {
  int32_t first(int32_t t) const { return db_at(slot::ip_jcon1, 2LL * t - 1); }
  int32_t end(int32_t t) const { return db_at(slot::ip_jcon1, 2LL * t + 1); }
  // The free flag is read afresh on each call, so a release takes effect for the faces that follow
  // in the same loop.
  bool constrained(int32_t t) const {
    return end(t) - first(t) >= 2 && db_at(slot::ip_jcon_free, t) != 1;
  }
  template <class Visit>
  void masters(int32_t t, Visit visit) const {
    for (int32_t p = first(t); p < end(t); ++p) {
      const int32_t m = db_at(slot::ip_jcon2, p);
      if (m != 0) visit(m);
    }
  }
  bool lists(int32_t t, int32_t m) const {
    bool found = false;
    masters(t, [&](int32_t q) { found = found || q == m; });
    return found;
  }
};

// The weight makes shapes comparable: a triangle that is half of a unit square has area 0.5 and
// weight 2, and so counts 1 like the square. An unknown face type counts 0.
double weighted_area(int32_t f) {
  const int32_t t = db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
  return (t >= 1 && t <= 6 ? kFaceWeight[t] : 0.0) * db_at(slot::ip_face_area, f);
}

const double* normal(int32_t f) {
  return &db_at(slot::ip_face_norm, 3LL * (f - 1) + 1);
}

}  // namespace

// Works in three steps: find mutual ties face by face and free the coarser side, extend the
// release to split groups, then clear the constraint and slot data of all released nodes.
void init_merge_4_(std::span<int32_t> merge_records) {
  const int64_t n = node_total();
  if (n == 0 || db_view(slot::ip_jcon_free).size() < n) return;
  const Constraints k;
  std::vector<char> released(static_cast<size_t>(n) + 1, 0);
  const int32_t faces = ig(kFaceCount);
  for (int32_t e = 1; e <= faces; ++e) {
    if (db_at(slot::ip_face_ext, e) == 0) continue;
    const merge::FaceNodes fn = merge::face_nodes(e);
    const int corners = merge::triangle(fn.type) ? 3 : 4;
    const int extras = fn.count - corners;
    int i = 0, j = 0;
    for (int q = 0; q < fn.count; ++q)
      if (fn.nodes[static_cast<size_t>(q)] > 0 && k.constrained(fn.nodes[static_cast<size_t>(q)]))
        (q < corners ? i : j) += 1;
    // A face takes part only if all its corners are constrained, or all its higher-order nodes
    // are.
    if (!(i == corners || (extras > 0 && j == extras))) continue;
    const double own = weighted_area(e);
    for (int q = 0; q < fn.count; ++q) {
      const int32_t m = fn.nodes[static_cast<size_t>(q)];
      if (m <= 0 || !k.constrained(m)) continue;
      bool finer_opposite = false;
      k.masters(m, [&](int32_t p) {
        for (int32_t a = db_at(slot::ip_node_face_ptr, p); a < db_at(slot::ip_node_face_ptr, p + 1);
             ++a) {
          const int32_t w = db_at(slot::ip_node_face_list, a);
          const double* ne = normal(e);
          const double* nw = normal(w);
          const double d = ne[0] * nw[0] + ne[1] * nw[1] + ne[2] * nw[2];
          // True when a master of m lies on an opposed face that is smaller than this one. With
          // own size 4 against 1 this face is the coarser side and releases nothing; the turn of
          // the finer face decides. At equal size the face visited first keeps its tie.
          if (d < kOpposed && own > weighted_area(w)) finer_opposite = true;
        }
      });
      if (finer_opposite) continue;
      k.masters(m, [&](int32_t p) {
        // Only mutual ties are broken: a master that does not list m in return keeps its own
        // constraint.
        if (!k.lists(p, m)) return;
        released[static_cast<size_t>(p)] = 1;
        // Set at once, so that p no longer counts as constrained when its own faces are visited.
        // Otherwise both partners could let go.
        db_at(slot::ip_jcon_free, p) = 1;
      });
    }
  }
  if (merge::splitting_active())
    for (int32_t i = 1; i <= n; ++i)
      if (released[static_cast<size_t>(i)] == 1)
        for (int32_t g : merge::split_group(i))
          if (released[static_cast<size_t>(g)] == 0) released[static_cast<size_t>(g)] = 2;
  for (int32_t i = 1; i <= n; ++i) {
    if (released[static_cast<size_t>(i)] == 0) continue;
    db_at(slot::ip_jcon_free, i) = 1;
    // Only the second word of the pair is cleared. The start words stay, since they also mark the
    // end of the preceding node's range.
    db_at(slot::ip_jcon1, 2LL * i) = 0;
    // Kind 0 marks the tie as gone while the command number remains in the slot.
    // write_merge_nodes_ tests the kind and therefore leaves these ties out if it runs afterwards.
    if (merge_records.size() >= static_cast<size_t>(merge::kSlots * merge::kSlotWords) * i)
      for (int s = 1; s <= merge::kSlots; ++s)
        merge::slot_field(merge_records, i, s, merge::kFieldKind) = 0;
  }
}

// Measures how far the master mass behind each tied node falls short of a threshold, then lowers
// the size factor of the solid elements around such nodes.
void init_merge_3_(std::span<const int32_t> merge_work) {
  const int64_t n = node_total();
  const int32_t levels = ig(kMergeLevelCount);
  // The pointer list needs levels + 1 entries, because each level ends where the next one starts.
  if (n == 0 || levels <= 0 || db_view(slot::ip_jcon_ptr_node).size() <= levels) return;
  std::vector<double> excess(static_cast<size_t>(n) + 1, 0.0);
  const bool clusters =
      ig(kMassScalingClusterCount) > 0 && db_view(slot::ip_sms_cluster_n2c).size() >= n;
  for (int32_t level = 1; level <= levels; ++level) {
    for (int32_t p = db_at(slot::ip_jcon_ptr_node, level);
         p < db_at(slot::ip_jcon_ptr_node, level + 1); ++p) {
      const int32_t u = db_at(slot::ip_jcon_node, p);
      if (u < 1 || u > n) continue;
      if (static_cast<size_t>(u) <= merge_work.size() &&
          merge_work[static_cast<size_t>(u - 1)] == 1)
        continue;
      const int32_t type = db_at(slot::ip_node_type, u);
      // Volume nodes are never tied by the search: no threshold.
      const double threshold = type == 2 ? 8.0 : type == 3 ? 12.0 : 0.0;
      double m = db_at(slot::ip_node_mass, u);
      if (clusters) {
        const int32_t c = db_at(slot::ip_sms_cluster_n2c, u);
        if (c > 0) {
          const auto i = static_cast<int64_t>(db_at(slot::ip_sms_cluster_data, 20LL * (c - 1) + 1));
          m *= 3.0 * (1.0 + db_at(slot::ip_sms_cluster_sf, i));
        }
      }
      double M = 0.0;
      for (int32_t k = db_at(slot::ip_jcon1, 2LL * u - 1); k < db_at(slot::ip_jcon1, 2LL * u + 1);
           ++k)
        M += db_at(slot::ip_scon2, 3LL * k) * db_at(slot::ip_node_mass, db_at(slot::ip_jcon2, k));
      // M / m compares the weighted master mass with the slave mass. With threshold 8, M = 2 and m
      // = 1, the excess is 6. A zero slave mass gives infinity or NaN, fails the comparison and
      // adds nothing.
      if (threshold > M / m) excess[static_cast<size_t>(u)] += threshold - M / m;
    }
  }
  std::vector<int32_t> ids;
  std::vector<float> percent;
  std::array<int32_t, 64> nodes{};
  for (int32_t cls = 1; cls <= 9; ++cls) {
    const int32_t count = ig(kSolidCountFirst + cls - 1);
    for (int32_t e = 1; e <= count; ++e) {
      double F = 1.0;
      const int32_t nn = element_nodes_(e, cls, nodes);
      for (int32_t j = 0; j < nn && nodes[static_cast<size_t>(j)] != 0; ++j) {
        // An excess of 6 gives 1 / (1.8 + 1) = 0.357, and no excess gives 1. The element takes the
        // smallest value among its nodes.
        const double c =
            1.0 / (0.3 * excess[static_cast<size_t>(nodes[static_cast<size_t>(j)])] + 1.0);
        if (!std::isnan(c) && c <= F) F = c;
      }
      // Also written when the factor is 1, so that every element gets a defined value.
      set_element_merge_sf_(e, cls, F);
      if (F < 1.0) {
        ids.push_back(element_i2u_(e, cls));
        // A factor of 0.25 is reported as 100 * (1 - 0.5) = 50 percent. Both lists grow together,
        // so equal positions belong to the same element.
        percent.push_back(static_cast<float>(100.0 * (1.0 - std::sqrt(F))));
      }
    }
  }
  if (ids.empty()) return;
  write_ibnfo_(kBnfoMergeIntegers, 0, ids);
  write_sbnfo_(kBnfoMergeReals, 0, percent);
}

void write_merge_nodes_(std::span<const int32_t> merge_records) {
  const int64_t n = node_total();
  if (merge_records.size() < static_cast<size_t>(merge::kSlots * merge::kSlotWords) * n) return;
  // One number beyond the merge count is allowed, matching the extra entry that init_merge_info_
  // prints for the node-to-face commands.
  const int32_t commands = ig(kMergeCount) + 1;
  std::vector<std::vector<int32_t>> nodes(static_cast<size_t>(commands) + 1),
      faces(static_cast<size_t>(commands) + 1);
  for (int32_t j = 1; j <= n; ++j)
    for (int s = 1; s <= merge::kSlots; ++s) {
      if (merge::slot_field(merge_records, j, s, merge::kFieldKind) == 0) continue;
      const int32_t c = merge::slot_field(merge_records, j, s, merge::kFieldCommand);
      if (c < 1 || c > commands) continue;
      std::array<int32_t, 4> corners{};
      for (int q = 0; q < 4; ++q)
        corners[static_cast<size_t>(q)] = merge::slot_field(merge_records, j, s, q + 1);
      int32_t f = corner_nodes_2_face_id_(corners, 2);
      // The second lookup runs only if the first finds no face. If both fail, 0 is stored below so
      // that the node and face lists keep the same length.
      if (f < 1) f = corner_nodes_2_face_id_(corners, 0);
      nodes[static_cast<size_t>(c)].push_back(node_i2u_(j));
      faces[static_cast<size_t>(c)].push_back(std::max(f, 0));
    }
  for (int32_t c = 1; c <= commands; ++c) {
    if (nodes[static_cast<size_t>(c)].empty()) continue;
    write_ibnfo_(kBnfoMergedNodesFirst, c, nodes[static_cast<size_t>(c)]);
    write_ibnfo_(kBnfoMergedNodesSecond, c, faces[static_cast<size_t>(c)]);
  }
}
