// Internal springs of the spring table: node-to-face springs of the tied
// meshes, tie springs of the nodes the higher-order constraint set-up cuts,
// and their effective masses once the element masses are in place.
#include <algorithm>
#include <cmath>
#include <vector>

#include "connectors/springs/springs.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "model/build/build_placeholders.h"
#include "numerics.h"

namespace {

constexpr int kEntriesPerSide = 16;

// Makes room for `needed` side entries in a node array and its weights (a
// constraint list may be longer than the 16 entries reserved per spring).
void room_for(slot::I nodes, slot::R weights, int64_t needed) {
  const int64_t have = static_cast<int64_t>(db_view(nodes).size());
  if (needed > have) {
    db_expand(nodes, needed - have);
    db_expand(weights, 2 * (needed - have));
  }
}

// Starts entry `index` of both pointer arrays when the table was empty.
void start_pointers(int32_t index) {
  if (index != 1) return;
  db_at(slot::ip_spring_ptr_sn, 1) = 1;
  db_at(slot::ip_spring_ptr_mn, 1) = 1;
}

void append(slot::I ptr, slot::I nodes, slot::R weights, int32_t index, int32_t node, double wx,
            double wv) {
  const int32_t end = std::max(db_at(ptr, index + 1), db_at(ptr, index));
  // Growing may move the pools: positions are taken again afterwards.
  room_for(nodes, weights, end);
  db_at(nodes, end) = node;
  db_at(weights, 2LL * (end - 1) + 1) = wx;
  db_at(weights, 2LL * (end - 1) + 2) = wv;
  db_at(ptr, index + 1) = end + 1;
}

void clear_record(int32_t index) {
  db_at(slot::ip_spring_ptr_sn, index + 1) = db_at(slot::ip_spring_ptr_sn, index);
  db_at(slot::ip_spring_ptr_mn, index + 1) = db_at(slot::ip_spring_ptr_mn, index);
  for (int w = 1; w <= 20; ++w) db_at(slot::ip_spring_data, 20LL * (index - 1) + w) = 0.0;
}

}  // namespace

void define_spring_connectivity_(int32_t index, int32_t slave_node,
                                 std::span<const int32_t> face_nodes,
                                 std::span<const double> position_weights,
                                 std::span<const double> velocity_weights, int32_t face_type,
                                 int32_t definition) {
  start_pointers(index);
  clear_record(index);
  append(slot::ip_spring_ptr_sn, slot::ip_spring_sn, slot::ip_spring_ssf, index, slave_node, 1.0,
         1.0);
  const int32_t n = face_type >= 1 && face_type <= 6 ? kFaceTypeNodes[face_type] : 0;
  for (int32_t k = 0; k < n && static_cast<size_t>(k) < face_nodes.size(); ++k)
    append(slot::ip_spring_ptr_mn, slot::ip_spring_mn, slot::ip_spring_msf, index,
           face_nodes[static_cast<size_t>(k)], position_weights[static_cast<size_t>(k)],
           velocity_weights[static_cast<size_t>(k)]);
  db_at(slot::ip_spring_data, 20LL * (index - 1) + 6) = definition;
}

void init_spring_merge_() {
  const int32_t n = ig(kNodeCount);
  if (n <= 0 || db_view(slot::ip_scratch_1).size() < 2LL * n) return;
  for (int32_t j = 1; j <= n; ++j) {
    if (db_at(slot::ip_scratch_1, int64_t{n} + j) != 1) continue;
    const int32_t index = ig(kSpringCount) + ig(kMergeSpringCount) + 1;
    start_pointers(index);
    clear_record(index);
    // Side 1: the node's constraint list; the point is the node itself, its
    // velocity the weighted combination of the list.
    for (int32_t e = db_at(slot::ip_icon1, j); e < db_at(slot::ip_icon1, j + 1); ++e) {
      const int32_t node = db_at(slot::ip_icon2, e);
      append(slot::ip_spring_ptr_sn, slot::ip_spring_sn, slot::ip_spring_ssf, index, node,
             node == j ? 1.0 : 0.0, db_at(slot::ip_rcon2, e));
    }
    // Side 2: the masters; of the three stored values the second weights the
    // position, the first the velocity.
    for (int32_t d = db_at(slot::ip_jcon1, 2 * j - 1); d < db_at(slot::ip_jcon1, 2 * j + 1); ++d)
      append(slot::ip_spring_ptr_mn, slot::ip_spring_mn, slot::ip_spring_msf, index,
             db_at(slot::ip_jcon2, d), db_at(slot::ip_scon2, 3LL * d - 1),
             db_at(slot::ip_scon2, 3LL * d - 2));
    ++ig(kMergeSpringCount);
  }
}

void define_spring_data_() {
  const int32_t users = ig(kSpringCount), internal = ig(kMergeSpringCount);
  if (internal <= 0) return;
  // Every spring sees the nodal masses without the additions of the springs
  // before it.
  const int32_t n = ig(kNodeCount);
  std::vector<double> m0(db_view(slot::ip_node_mass).data(),
                         db_view(slot::ip_node_mass).data() + n);
  const bool classes = db_view(slot::ip_node_type2).size() >= n;
  const auto factor = [&](int32_t node) {
    const int32_t c = classes ? db_at(slot::ip_node_type2, node) : 1;
    return c >= 1 && c <= 13 ? kSpringMassFactor[c - 1] : 1.0;
  };
  struct Sums {
    double x[3] = {0.0, 0.0, 0.0};
    double mass = 0.0;
  };
  const auto side = [&](slot::I ptr, slot::I nodes, slot::R weights, int32_t i) {
    Sums s;
    for (int32_t e = db_at(ptr, i); e < db_at(ptr, i + 1); ++e) {
      const int32_t node = db_at(nodes, e);
      if (node < 1) continue;
      const double wx = db_at(weights, 2LL * (e - 1) + 1);
      for (int c = 0; c < 3; ++c)
        s.x[c] += wx * db_at(slot::ip_node_coord, 3LL * (node - 1) + c + 1);
      if (wx > 0.0) s.mass += wx * factor(node) * m0[static_cast<size_t>(node - 1)];
    }
    return s;
  };
  const auto add_mass = [&](slot::I ptr, slot::I nodes, slot::R weights, int32_t i, double mass) {
    for (int32_t e = db_at(ptr, i); e < db_at(ptr, i + 1); ++e) {
      const int32_t node = db_at(nodes, e);
      if (node < 1) continue;
      db_at(slot::ip_node_mass, node) += std::abs(db_at(weights, 2LL * (e - 1) + 1)) * mass;
    }
  };
  for (int32_t i = users + 1; i <= users + internal; ++i) {
    const Sums s1 = side(slot::ip_spring_ptr_sn, slot::ip_spring_sn, slot::ip_spring_ssf, i);
    const Sums s2 = side(slot::ip_spring_ptr_mn, slot::ip_spring_mn, slot::ip_spring_msf, i);
    const double mass = std::min(s1.mass, s2.mass);
    const double d[3] = {s2.x[0] - s1.x[0], s2.x[1] - s1.x[1], s2.x[2] - s1.x[2]};
    double* r = &db_at(slot::ip_spring_data, 20LL * (i - 1) + 1);
    // A node-to-face tie adds no mass to its nodes: a mass of its own at the
    // tie would stand in a pulse's way as a heavier layer of nodes and
    // reflect it. Its effective mass sets its stiffness and step only.
    if (!node_to_face_tie(r)) {
      add_mass(slot::ip_spring_ptr_sn, slot::ip_spring_sn, slot::ip_spring_ssf, i, mass);
      add_mass(slot::ip_spring_ptr_mn, slot::ip_spring_mn, slot::ip_spring_msf, i, mass);
    }
    r[0] = mass;
    r[1] = std::sqrt(dot_(d, d));
    r[4] = 1e20;
  }
}
