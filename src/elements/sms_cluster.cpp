// Cluster mass scaling ("SMS_CLUSTER") and the mass properties of node groups
// that it shares with rolling mass scaling.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "model_tables.h"
#include "numerics.h"
#include "size_factors.h"
#include "sms.h"

double sms_cluster_cg_(std::span<const int32_t> list, std::span<const double> masses,
                       std::span<const double> coord, double* cg, int32_t first, int32_t last) {
  double total = 0.0, moment[3] = {};
  for (int32_t p = first; p <= last; ++p) {
    const int32_t k = list[p - 1];
    if (k < 1) continue;
    const double m = masses[k - 1];
    total += m;
    for (int d = 0; d < 3; ++d) moment[d] += m * coord[3 * (k - 1) + d];
  }
  for (int d = 0; d < 3; ++d) cg[d] = total != 0.0 ? moment[d] / total : 0.0;
  return total;
}

void sms_cluster_inertia_(std::span<const int32_t> list, std::span<const double> masses,
                          std::span<const double> coord, double scale, double* inverse,
                          double& total, double* cg, int32_t inertia_flag, int32_t first,
                          int32_t last) {
  total = sms_cluster_cg_(list, masses, coord, cg, first, last);
  if (total == 0.0) return;
  double s[3][3] = {};  // sums of m x_i x_j
  for (int32_t p = first; p <= last; ++p) {
    const int32_t k = list[p - 1];
    if (k < 1) continue;
    const double m = masses[k - 1];
    const double* x = &coord[3 * (k - 1)];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s[i][j] += m * x[i] * x[j];
  }
  double inertia[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double about = s[i][j] - total * cg[i] * cg[j];
      inertia[i + 3 * j] = -about;
    }
  // Diagonal: sum over the other two axes.
  const double trace = (s[0][0] - total * cg[0] * cg[0]) + (s[1][1] - total * cg[1] * cg[1]) +
                       (s[2][2] - total * cg[2] * cg[2]);
  for (int i = 0; i < 3; ++i) inertia[4 * i] = trace - (s[i][i] - total * cg[i] * cg[i]);
  const double largest = std::max({inertia[0], inertia[4], inertia[8]});
  if (largest == 0.0) {
    std::fill_n(inverse, 9, 0.0);
    return;
  }
  double used[9];
  for (int q = 0; q < 9; ++q) used[q] = inertia_flag != 0 ? 0.0 : inertia[q] * scale;
  for (int i = 0; i < 3; ++i)
    used[4 * i] = inertia_flag != 0 ? largest * scale : (0.99 * inertia[4 * i] + 0.01 * largest) * scale;
  double det = 0.0;
  inv_3x3_(used, inverse, det);
}

// ---- Cluster mass scaling ------------------------------------------------------------
// The nodes of an entity are grouped into clusters of nodes closer than
// dist_max; each cycle their forces are blended with the forces that move the
// cluster as one rigid body, and the elements inside clusters get the
// command's size factor so that the stable step grows.

namespace {

constexpr int64_t kClusterWords = 20;
constexpr int64_t kLargestFront = 100000;

int32_t cluster_entries(int32_t c) { return is_tetrahedron(c) ? 1 : (is_hexahedron(c) ? 3 : 2); }

void stop(int32_t command, int32_t message) {
  error0_(kKeywordSmsCluster, command, 1, 0, message, 1);
}

// Node mask of a command's entity without rigid nodes.
void mark_entity(int32_t command, int32_t type, int32_t id, std::vector<int32_t>& mask) {
  std::fill(mask.begin(), mask.end(), 0);
  if (type == kEntityAll) type = kEntityPartSet, id = -100;
  if (type == kEntityPartSet) {
    std::vector<int32_t> parts;
    int32_t count = 0, set_id = id;
    mark_parts_in_set_(parts, count, set_id, 0);
    if (set_id == -1) stop(command, kMsgInvalidPartSetId);
    for (int32_t part : parts)
      if (part != 0) mark_nodes_in_part_(part, mask);
  } else if (type == kEntityPart) {
    if (part_u2i_(id, 0) == 0) stop(command, kMsgInvalidPartId);
    mark_nodes_in_part_(id, mask);
  } else if (type == kEntityNodeSet) {
    int32_t set_id = id;
    mark_set_(set_id, kKeywordSetNode, mask, 0);
    if (set_id == -1) stop(command, kMsgInvalidNodeSetId);
  } else {
    stop(command, kMsgInvalidEntityType);
  }
  for (size_t k = 0; k < mask.size(); ++k)
    if (db_at(slot::ip_node_rigid, static_cast<int64_t>(k) + 1) != 0) mask[k] = 0;
}

// Labels of the marked nodes: connected groups linked by distances below
// dist_max (0: one group); groups of one node are dropped, the rest numbered
// 1..K. Returns K.
int32_t label_clusters(int32_t command, const std::vector<int32_t>& mask, double dist_max,
                       std::vector<int32_t>& label) {
  const int32_t n = static_cast<int32_t>(mask.size());
  std::fill(label.begin(), label.end(), 0);
  std::vector<int32_t> marked;
  for (int32_t k = 1; k <= n; ++k)
    if (mask[k - 1] != 0) marked.push_back(k);
  if (dist_max == 0.0) {
    for (int32_t k : marked) label[k - 1] = 1;
  } else {
    if (marked.empty()) stop(command, kMsgNoNodesInsideEntity);
    const double* x = db_view(slot::ip_node_coord).data();
    double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
    for (int32_t k : marked)
      for (int d = 0; d < 3; ++d) {
        lo[d] = std::min(lo[d], x[3 * (k - 1) + d]);
        hi[d] = std::max(hi[d], x[3 * (k - 1) + d]);
      }
    const double count = static_cast<double>(marked.size());
    double extent[3], volume = 1.0;
    for (int d = 0; d < 3; ++d) volume *= (extent[d] = hi[d] - lo[d]);
    const double cell = std::max(std::cbrt(volume / count), dist_max);
    int64_t cells[3];
    for (int d = 0; d < 3; ++d) cells[d] = std::max<int64_t>(1, static_cast<int64_t>(extent[d] / cell));
    while (cells[0] * cells[1] * cells[2] > static_cast<int64_t>(marked.size())) {
      const int64_t top = std::max({cells[0], cells[1], cells[2]});
      for (int64_t& c : cells)
        if (c == top) c = std::max<int64_t>(1, c - 1);
    }
    // A direction of no extent has one cell (its index would be 0 / 0).
    auto index = [&](int32_t k, int d) -> int64_t {
      if (extent[d] <= 0.0 || cells[d] == 1) return 0;
      const int64_t i = static_cast<int64_t>((x[3 * (k - 1) + d] - lo[d]) / (extent[d] / cells[d]));
      return std::clamp<int64_t>(i, 0, cells[d] - 1);
    };
    const int64_t total = cells[0] * cells[1] * cells[2];
    std::vector<int32_t> ptr(total + 2, 0), sorted(marked.size());
    std::vector<int64_t> cell_of(n + 1, -1);
    for (int32_t k : marked) {
      cell_of[k] = index(k, 0) + cells[0] * (index(k, 1) + cells[1] * index(k, 2));
      ++ptr[cell_of[k] + 1];
    }
    for (int64_t c = 0; c < total; ++c) ptr[c + 1] += ptr[c];
    std::vector<int32_t> fill(ptr.begin(), ptr.end() - 1);
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) sorted[fill[cell_of[*it]]++] = *it;
    int32_t current = 0;
    std::vector<int32_t> front, next;
    size_t start = 0;
    const double reach = dist_max * dist_max;
    while (true) {
      int32_t seed = 0;
      if (current == 0) {
        seed = sorted.front();
      } else {
        while (start < marked.size() && label[marked[start] - 1] != 0) ++start;
        if (start == marked.size()) break;
        seed = marked[start];
      }
      label[seed - 1] = ++current;
      front.assign(1, seed);
      while (!front.empty()) {
        next.clear();
        for (int32_t p : front) {
          const int64_t ip = index(p, 0), jp = index(p, 1), kp = index(p, 2);
          for (int64_t kc = std::max<int64_t>(0, kp - 1); kc <= std::min(cells[2] - 1, kp + 1); ++kc)
            for (int64_t jc = std::max<int64_t>(0, jp - 1); jc <= std::min(cells[1] - 1, jp + 1); ++jc)
              for (int64_t ic = std::max<int64_t>(0, ip - 1); ic <= std::min(cells[0] - 1, ip + 1); ++ic) {
                const int64_t c = ic + cells[0] * (jc + cells[1] * kc);
                for (int32_t s = ptr[c]; s < ptr[c + 1]; ++s) {
                  const int32_t q = sorted[s];
                  if (label[q - 1] != 0) continue;
                  double d2 = 0.0;
                  for (int d = 0; d < 3; ++d) {
                    const double dx = x[3 * (q - 1) + d] - x[3 * (p - 1) + d];
                    d2 += dx * dx;
                  }
                  if (d2 >= reach) continue;
                  label[q - 1] = current;
                  next.push_back(q);
                }
              }
        }
        if (static_cast<int64_t>(next.size()) > kLargestFront) stop(command, kMsgDistanceToleranceTooLarge);
        front.swap(next);
      }
    }
  }
  // Drop groups of one node and renumber the rest in label order.
  int32_t largest = 0;
  for (int32_t l : label) largest = std::max(largest, l);
  std::vector<int32_t> size(largest + 1, 0), renumber(largest + 1, 0);
  for (int32_t l : label) ++size[l];
  int32_t kept = 0;
  for (int32_t l = 1; l <= largest; ++l)
    if (size[l] >= 2) renumber[l] = ++kept;
  for (int32_t& l : label) l = renumber[l];
  return kept;
}

// Direction code of an element whose nodes all carry labels.
int32_t direction_code(int32_t c, const int32_t* nodes, const std::vector<int32_t>& label) {
  auto l = [&](int32_t i) { return label[nodes[i - 1] - 1]; };
  auto same = [&](std::initializer_list<std::pair<int32_t, int32_t>> pairs) {
    for (auto [a, b] : pairs)
      if (l(a) != l(b)) return false;
    return true;
  };
  if (is_tetrahedron(c)) {
    for (int32_t i = 2; i <= kClassNodes[c]; ++i)
      if (l(i) != l(1)) return 0;
    return 1;
  }
  if (is_hexahedron(c)) {
    const bool xi = same({{1, 2}, {5, 6}, {8, 7}, {4, 3}});
    const bool eta = same({{1, 4}, {2, 3}, {6, 7}, {5, 8}});
    const bool zeta = same({{1, 5}, {4, 8}, {3, 7}, {2, 6}});
    if (xi && eta && zeta) return 7;
    if (xi && eta) return 4;
    if (eta && zeta) return 5;
    if (xi && zeta) return 6;
    return xi ? 1 : (eta ? 2 : (zeta ? 3 : 0));
  }
  int32_t code = (l(1) == l(2) && l(2) == l(5) && l(3) == l(4) && l(4) == l(6)) ? 1 : 0;
  if (same({{1, 4}, {2, 3}, {5, 6}})) code += 2;
  return code;
}

}  // namespace

void store_element_cluster_id_(int32_t element, int32_t cls, int32_t code, int32_t command) {
  int32_t* id = &db_at(class_arrays(cls).cluster_id, int64_t{cluster_entries(cls)} * (element - 1) + 1);
  if (is_hexahedron(cls)) {
    static constexpr bool kSet[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                        {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    for (int d = 0; d < 3; ++d) id[d] = kSet[code][d] ? command : 0;
  } else if (is_tetrahedron(cls)) {
    if (code == 1) id[0] = command;
  } else {
    if (code == 1 || code == 3) id[0] = command;
    if (code == 2 || code == 3) id[1] = command;
  }
}

void set_element_cluster_sf_() {
  const double* sf = db_view(slot::ip_sms_cluster_sf).data();
  for (int32_t c = 1; c <= 9; ++c) {
    const ClassArrays& a = class_arrays(c);
    const int32_t count = solid_element_count(c);
    if (count < 1 || db_view(a.cluster_id).size() == 0) continue;
    const bool contact = is_hexahedron(c) && db_view(a.sms).size() > 0;
    const int32_t ce = cluster_entries(c), se = size_factor_entries(c);
    for (int32_t e = 1; e <= count; ++e) {
      const int32_t* id = &db_at(a.cluster_id, int64_t{ce} * (e - 1) + 1);
      double* size = &db_at(kSizeFactorSlots[c], int64_t{se} * (e - 1) + 1);
      bool clustered = false;
      for (int32_t k = 0; k < ce; ++k)
        if (id[k] != 0) size[k] = sf[id[k] - 1], clustered = true;
      // Only clustered hexahedra give their contact factor, and only where the
      // selective-mass factors exist.
      if (contact && clustered) store_sms_factor_contact_(e, c, std::max({size[0], size[1], size[2]}));
    }
  }
}

void init_sms_cluster_(int32_t pass, int32_t& length) {
  const int32_t commands = ig(kSmsClusterCount);
  const int32_t n = ig(kNodeCount);
  if (pass == 2 && ig(kInputErrorFlag) != 0) return;
  ig(kMassScalingClusterCount) = 0;
  if (pass == 1) length = 0;
  std::vector<int32_t> mask(n, 0), label(n, 0);
  int32_t position = 0;
  for (int32_t c = 1; c <= commands; ++c) {
    const int32_t type = command_record_integer(kKeywordSmsCluster, c, 1);
    const int32_t id = command_record_integer(kKeywordSmsCluster, c, 2);
    const int32_t inertia = command_record_integer(kKeywordSmsCluster, c, 3);
    const double sf = command_record_real(kKeywordSmsCluster, c, 1);
    const double dist_max = command_record_real(kKeywordSmsCluster, c, 2);
    double sf_rot = command_record_real(kKeywordSmsCluster, c, 3);
    if (sf_rot == 0.0) sf_rot = sf + 1.0;
    db_at(slot::ip_sms_cluster_sf, c) = sf;
    mark_entity(c, type, id, mask);
    const int32_t k = label_clusters(c, mask, dist_max, label);
    const int32_t base = ig(kMassScalingClusterCount);
    if (pass == 1) {
      ig(kMassScalingClusterCount) += k;
      for (int32_t l : label) length += l != 0 ? 1 : 0;
      continue;
    }
    for (int32_t cl = 1; cl <= k; ++cl) {
      db_at(slot::ip_sms_cluster_ptr, base + cl) = position + 1;
      for (int32_t node = 1; node <= n; ++node) {
        if (label[node - 1] != cl) continue;
        db_at(slot::ip_sms_cluster_node, ++position) = node;
        int32_t& owner = db_at(slot::ip_sms_cluster_n2c, node);
        if (owner != 0) stop(c, kMsgNodeInSeveralClusters);
        owner = base + cl;
      }
      double* record = &db_at(slot::ip_sms_cluster_data, kClusterWords * (base + cl - 1) + 1);
      std::fill_n(record, kClusterWords, 0.0);
      record[0] = c;
      record[1] = sf_rot;
      record[2] = inertia;
    }
    db_at(slot::ip_sms_cluster_ptr, base + k + 1) = position + 1;
    if (c == 1) {
      write_iinfo_("[ SMS CLUSTER ]", 0, kInfoLabelWidth, 0);
      write_blank_();
    }
    write_iinfo_(info_label("  COMMAND ID"), c, kInfoLabelWidth, 1);
    write_rinfo_(info_label("  dist_max"), dist_max, kInfoLabelWidth);
    write_rinfo_(info_label("  sf"), sf, kInfoLabelWidth);
    write_rinfo_(info_label("  sf_rot"), sf_rot, kInfoLabelWidth);
    write_iinfo_(info_label("  Inertia flag"), inertia, kInfoLabelWidth, 1);
    write_iinfo_(info_label("  Number of clusters"), k, kInfoLabelWidth, 1);
    write_blank_();
    ig(kMassScalingClusterCount) = base + k;
    std::array<int32_t, kMaxElementNodes> nodes{};
    for (int32_t cls = 1; cls <= 9; ++cls)
      for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
        const int32_t ne = element_nodes_(e, cls, nodes);
        bool inside = true;
        for (int32_t i = 0; i < ne && inside; ++i) inside = nodes[i] >= 1 && label[nodes[i] - 1] != 0;
        if (inside) store_element_cluster_id_(e, cls, direction_code(cls, nodes.data(), label), c);
      }
  }
  if (pass == 2) set_element_cluster_sf_();
}

void sms_cluster_(std::span<double> forces, std::span<double> masses, int32_t mode) {
  const int32_t clusters = ig(kMassScalingClusterCount);
  if (clusters <= 0) return;
  const int32_t* ptr = db_view(slot::ip_sms_cluster_ptr).data();
  int32_t* list = db_view(slot::ip_sms_cluster_node).data();
  const double* sf = db_view(slot::ip_sms_cluster_sf).data();
  const int32_t* merge = db_view(slot::ip_node_merge).size() > 0 ? db_view(slot::ip_node_merge).data() : nullptr;
  if (mode == 1) {
    if (merge == nullptr) return;
    double* added = db_view(slot::ip_node_addmass).data();
    const double* mass = db_view(slot::ip_node_mass).data();
    for (int32_t k = 1; k <= clusters; ++k) {
      const double s = sf[static_cast<int32_t>(db_at(slot::ip_sms_cluster_data, kClusterWords * (k - 1) + 1)) - 1];
      for (int32_t p = ptr[k - 1]; p < ptr[k]; ++p) {
        const int32_t node = std::abs(list[p - 1]);
        if (merge[node - 1] != 0) added[node - 1] = (added[node - 1] + mass[node - 1]) * s;
      }
    }
    return;
  }
  set_element_cluster_sf_();
  const int32_t* rigid = db_view(slot::ip_node_rigid).data();
  const double* x = db_view(slot::ip_node_coord).data();
  const double* v = db_view(slot::ip_node_velo).data();
  const int64_t n = ig(kNodeCount);
  const int64_t stored = ptr[clusters] - 1;
  const std::span<const int32_t> nodes(list, static_cast<size_t>(stored));
  const std::span<const double> m(masses.data(), masses.size());
  const std::span<const double> coord(x, static_cast<size_t>(3 * n));
  for (int32_t k = 1; k <= clusters; ++k) {
    double* record = &db_at(slot::ip_sms_cluster_data, kClusterWords * (k - 1) + 1);
    const double s = sf[static_cast<int32_t>(record[0]) - 1];
    const int32_t first = ptr[k - 1], last = ptr[k] - 1;
    for (int32_t p = first; p <= last; ++p) {
      const int32_t node = list[p - 1];
      if (node > 0 && ((merge != nullptr && merge[node - 1] != 0) || rigid[node - 1] != 0))
        list[p - 1] = -node;
    }
    double total = 0.0, cg[3] = {}, inverse[9] = {};
    if (record[2] == 0.0) {
      sms_cluster_inertia_(nodes, m, coord, record[1], inverse, total, cg, 0, first, last);
    } else if (record[3] == 0.0) {
      sms_cluster_inertia_(nodes, m, coord, record[1], inverse, total, cg, 1, first, last);
      record[3] = total;
      record[4] = inverse[0];
    } else {
      sms_cluster_cg_(nodes, m, coord, cg, first, last);
      total = record[3];
      inverse[0] = inverse[4] = inverse[8] = record[4];
    }
    if (total == 0.0) continue;
    double force[3] = {}, moment[3] = {}, momentum[3] = {};
    for (int32_t p = first; p <= last; ++p) {
      const int32_t q = list[p - 1];
      if (q < 1) continue;
      const int64_t b = 3LL * (q - 1);
      const double r[3] = {x[b] - cg[0], x[b + 1] - cg[1], x[b + 2] - cg[2]};
      double t[3];
      cross_(r, &forces[b], t);
      for (int d = 0; d < 3; ++d) {
        force[d] += forces[b + d];
        moment[d] += t[d];
        momentum[d] += masses[q - 1] * v[b + d];
      }
    }
    double a_c[3], alpha[3];
    for (int d = 0; d < 3; ++d) {
      record[5 + d] = momentum[d] / total;
      a_c[d] = force[d] / total;
      alpha[d] = inverse[d] * moment[0] + inverse[d + 3] * moment[1] + inverse[d + 6] * moment[2];
    }
    const double w = 1.0 / (1.0 + s);
    for (int32_t p = first; p <= last; ++p) {
      const int32_t q = list[p - 1];
      if (q < 1) continue;
      const int64_t b = 3LL * (q - 1);
      const double r[3] = {x[b] - cg[0], x[b + 1] - cg[1], x[b + 2] - cg[2]};
      double ar[3];
      cross_(alpha, r, ar);
      for (int d = 0; d < 3; ++d)
        forces[b + d] = w * forces[b + d] + (1.0 - w) * masses[q - 1] * (a_c[d] + ar[d]);
    }
  }
}
