// The split step of a cycle (node_splitting_2_) and the node-splitting
// driver. A record separates from its copy group when its damage passed the
// threshold of its split level; the records whose integration points lie
// behind the crack plane through the node take a new copy number, guards may
// veto or undo the separation, and an accepted one opens the faces between
// the groups. Side effects of a rejected decision stay (the first-split flag,
// raised split levels, exterior-node flags), as later decisions rely on them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "gpu_memory.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "mesh_setup.h"
#include "node_splitting.h"
#include "numerics.h"
#include "split_step.h"

namespace split {

namespace {

constexpr int kClockCriterion = kClockNodeSplitFirst;
constexpr int kClockStep = kClockNodeSplitFirst + 1;
constexpr int kClockNormals = kClockNodeSplitFirst + 2;
constexpr double kColumnDamage = 12345.0;

int32_t& copy(int32_t r) {
  return field(r, kCopy);
}
int32_t face(int32_t r, int k) {
  return field(r, kFaceFirst + k);
}
bool failed(int32_t r) {
  return element_fail_(field(r, kElement), field(r, kClass)) == 1;
}
bool has_face(int32_t r, int32_t f) {
  return f != 0 && (face(r, 0) == f || face(r, 1) == f || face(r, 2) == f);
}
int32_t& face_ext(int32_t f) {
  return db_at(slot::ip_face_ext, f);
}
void set_node_ext(int32_t r) {
  db_at(slot::ip_node_ext, field(r, kNode)) = 1;
}
void unit(double* v) {
  double length = 0.0;
  normalize_(v, length);
}
bool is_hexahedron(int32_t cls) {
  return cls == 2 || cls == 4 || cls == 6;
}

// Isolation rule: records of the group at the edge of an open crack whose
// other faces border cracked nodes; the last one marked, 0 for none.
int32_t isolated_record(int32_t s, int32_t g) {
  int32_t remembered = 0;
  for (int32_t k = ptr(s); k < ptr(s + 1); ++k) {
    if (copy(k) != g) continue;
    bool open = false, bordered = false;
    for (int a = 0; a < 3; ++a) {
      const int32_t f = face(k, a);
      if (f == 0 || face_neigh(f) == 0) continue;
      if (face_ext(f) != 0) {
        open = true;
        continue;
      }
      if (db_at(slot::ip_face_1, 6LL * (f - 1) + 4) == 0) continue;
      bool all = true;
      for (int q = 0; q < 4 && all; ++q) {
        const int32_t corner = db_at(slot::ip_face_1, 6LL * (f - 1) + q + 1);
        const int32_t own = n2g(corner, 1);
        all = own != 0 && (idata(n2g(corner, 2), kCopyCount) > 1 || field(own, kTip) == 1);
      }
      bordered = bordered || all;
    }
    if (open && bordered) {
      field(k, kLevel) += 1;
      remembered = k;
    }
  }
  return remembered;
}

// Interface guard: a record still in group g and one moved to c1 of
// different materials that share a face.
bool crosses_interface(int32_t s, int32_t g, int32_t c1) {
  for (int32_t k = ptr(s); k < ptr(s + 1); ++k) {
    if (copy(k) != g) continue;
    const int32_t mk = element_mat_id_(field(k, kElement), field(k, kClass));
    for (int32_t m = ptr(s); m < ptr(s + 1); ++m) {
      if (m == k || copy(m) != c1) continue;
      if (element_mat_id_(field(m, kElement), field(m, kClass)) == mk) continue;
      for (int a = 0; a < 3; ++a)
        if (face(k, a) != 0 && has_face(m, face_neigh(face(k, a)))) return true;
    }
  }
  return false;
}

}  // namespace

void split_decision(int32_t s, int32_t j, bool group_damage, std::vector<int32_t>& stamp,
                    StepFlags& flags) {
  const int32_t first = ptr(s), last = ptr(s + 1) - 1;
  const int32_t g = copy(j), c = idata(s, kCopyCount), c1 = c + 1;
  const int32_t signed_mode = idata(s, kMode), m = std::abs(signed_mode);
  int32_t level = field(j, kLevel);
  if (m == 3 && c > 1) level = std::max(level, 4);
  if (m == 5 && c > 1) level = std::max(level, 1000);
  if (failed(j) || m == 0 || m == 1) return;
  const double dj = dmg(j, 1);
  if (dj < level * rdata(s, kThresholdIncrement) + 1.0) return;
  int32_t members = 0;
  for (int32_t k = first; k <= last; ++k) {
    if (copy(k) != g) continue;
    ++members;
    if (k > j && dmg(k, 1) > dj) return;
  }
  if (members < 2) return;
  if (c < 2) idata(s, kFirstSplit) = 1;
  double n[3] = {}, p[3] = {};
  crack_normal(s, j, m, level, stamp, n);
  const double* xj = &db_at(slot::ip_node_coord, 3LL * (field(j, kNode) - 1) + 1);
  int32_t lowest_record = 0, highest_record = 0, second_seed = 0;
  const int32_t remembered = group_damage ? isolated_record(s, g) : 0;
  if (remembered != 0) {
    copy(j) = c1;
    for (int32_t k = first; k <= last; ++k) set_node_ext(k);
    for (int32_t k = first; k <= last; ++k)
      if (k != j) lowest_record = k;
    second_seed = remembered;
  } else {
    if (m == 5) {
      const int32_t master = db_at(slot::ip_split_n2m, field(j, kNode));
      const float* cd = &db_at(slot::ip_node_cdir, 4LL * (master - 1) + 1);
      const float w = std::max(cd[3], 1.0f);
      for (int i = 0; i < 3; ++i) p[i] = static_cast<double>(cd[i] / w);
      unit(p);
    }
    double h = 0.0;
    for (int32_t k = first; k <= last; ++k) {
      if (copy(k) != g) continue;
      for (int a = 0; a < 3; ++a) {
        const int32_t f = face(k, a);
        if (f == 0 || face_neigh(f) == 0) continue;
        double nf[3];
        face_normal(f, nf);
        h = std::max(h, std::abs(dot_(nf, n)));
      }
    }
    if ((m == 4 || m == 6) && h < 0.3 && level == 1) return;
    if ((m == 2 || m == 3 || m == 5) && h < 0.15) return;
    // Modes without a crack plane never separate.
    if (m >= 7) return;
    double lowest = 2.0, highest = -2.0;
    int32_t moved = 0;
    const bool tip = field(j, kTip) != 0;
    for (int32_t k = first; k <= last; ++k) {
      if (copy(k) != g || failed(k)) continue;
      std::array<double, 3> xk{};
      ip_coord_(field(k, kElement), field(k, kClass), field(k, kPoint), xk);
      double e[3];
      for (int i = 0; i < 3; ++i) e[i] = xk[static_cast<size_t>(i)] - xj[i];
      unit(e);
      const double t = dot_(e, n), a = dot_(e, p);
      if (!(m == 5 && tip && a < -0.1)) {
        if (t < lowest) lowest = t, lowest_record = k;
        if (t > highest) highest = t, highest_record = k;
        if (t < 0.0) {
          copy(k) = c1;
          ++moved;
        }
      }
      field(k, kLevel) += 1;
      set_node_ext(k);
    }
    if (lowest_record != 0 && moved == 0)
      copy(lowest_record) = c1;
    else if (moved == last - first + 1)
      copy(highest_record) = g;
    second_seed = highest_record;
  }
  if (signed_mode > 0) {
    if (lowest_record == 0) return;
  } else if (lowest_record == 0 || crosses_interface(s, g, c1)) {
    for (int32_t k = first; k <= last; ++k)
      if (copy(k) == c1) copy(k) = g;
    return;
  }
  flags.copies_changed = flags.surface_changed = true;
  idata(s, kCopyCount) = c1;
  if (!post_split_check(s, j, g, c1, n, p, second_seed, m)) return;
  if (is_hexahedron(field(j, kClass))) {
    int32_t reject = 0;
    node_splitting_mend_branching_(s, g, c1, reject);
    if (reject == 1) return;
  }
  open_crack_faces(s, c1, flags);
}

void split_final_pass(StepFlags& flags) {
  const int32_t nodes = count();
  std::vector<int32_t> items, status;
  for (int32_t s = 1; s <= nodes; ++s) {
    const int32_t first = ptr(s), last = ptr(s + 1) - 1;
    for (int32_t g = 1; g <= idata(s, kCopyCount); ++g) {
      items.clear();
      for (int32_t r = first; r <= last; ++r)
        if (copy(r) == g) items.push_back(r);
      if (items.size() < 2) continue;
      split_propagate_from_seed_(0, 0, items, status);
      if (std::all_of(status.begin(), status.end(), [](int32_t v) { return v == 3; })) continue;
      const int32_t fresh = idata(s, kCopyCount) + 1;
      for (size_t q = 0; q < items.size(); ++q) {
        if (status[q] != 3) copy(items[q]) = fresh;
        field(items[q], kLevel) += 1;
      }
      for (int32_t r = first; r <= last; ++r) set_node_ext(r);
      idata(s, kCopyCount) = fresh;
      flags.copies_changed = flags.surface_changed = true;
      if (fresh == 2) idata(s, kFirstSplit) = 1;
    }
  }
  std::vector<int32_t> renumber;
  for (int32_t s = 1; s <= nodes; ++s) {
    const int32_t c = idata(s, kCopyCount);
    if (c <= 0) continue;
    int32_t top = 0;
    for (int32_t r = ptr(s); r < ptr(s + 1); ++r) top = std::max(top, copy(r));
    renumber.assign(static_cast<size_t>(std::max(top, c)) + 1, 0);
    for (int32_t r = ptr(s); r < ptr(s + 1); ++r)
      if (copy(r) != 0) renumber[static_cast<size_t>(copy(r))] = 1;
    int32_t used = 0;
    for (auto& v : renumber)
      if (v != 0) v = ++used;
    for (int32_t r = ptr(s); r < ptr(s + 1); ++r)
      if (copy(r) != 0) copy(r) = renumber[static_cast<size_t>(copy(r))];
    if (used == 2 && c == 1) idata(s, kFirstSplit) = 1;
    if (used != c) {
      idata(s, kCopyCount) = used;
      flags.copies_changed = true;
    }
  }
}

void split_crack_tips() {
  const int32_t nodes = count();
  const int32_t records = ptr(nodes + 1) - 1;
  for (int32_t r = 1; r <= records; ++r) field(r, kTip) = 0;
  auto exterior = [](int32_t f) { return f != 0 && face_ext(f) != 0; };
  auto normal = [](int32_t f) { return &db_at(slot::ip_face_norm, 3LL * (f - 1) + 1); };
  for (int32_t s = 1; s <= nodes; ++s) {
    if (idata(s, kCopyCount) != 1) continue;
    const int32_t first = ptr(s), end = ptr(s + 1);
    int32_t tip = 0;
    for (int32_t r = first; r < end && tip == 0; ++r)
      for (int a = 0; a < 3 && tip == 0; ++a) {
        const int32_t f = face(r, a);
        if (f != 0 && face_neigh(f) != 0 && face_ext(f) == 1) tip = 1;
      }
    // The front of a slit the mesh contains: two exterior corner faces of the
    // node facing each other (its flanks have no partner faces).
    for (int32_t r = first; r < end && tip == 0; ++r)
      for (int a = 0; a < 3 && tip == 0; ++a) {
        const int32_t e = face(r, a);
        if (!exterior(e)) continue;
        for (int32_t r2 = first + 1; r2 < end && tip == 0; ++r2)
          for (int b = 0; b < 3; ++b) {
            const int32_t h = face(r2, b);
            if (exterior(h) && dot_(normal(e), normal(h)) < -0.9) tip = 1;
          }
      }
    if (tip == 0) continue;
    for (int32_t r = first; r < end; ++r) field(r, kTip) = 1;
  }
}

void split_disconnect_elements_() {
  std::array<int32_t, 6> faces{};
  std::array<int32_t, 64> corners{};
  for (const int32_t cls : {2, 4, 6}) {
    const int32_t elements = solid_element_count(cls);
    for (int32_t e = 1; e <= elements; ++e) {
      int32_t n = 0;
      element_face_list_(e, cls, faces, n);
      if (n != 6) continue;
      int32_t open[6], total = 0;
      for (int k = 0; k < 6; ++k) {
        const int32_t f = faces[static_cast<size_t>(k)];
        open[k] = f != 0 && face_neigh(f) != 0 && face_ext(f) != 0 ? 1 : 0;
        total += open[k];
      }
      const int32_t pairs =
          std::min(open[0], open[1]) + std::min(open[2], open[3]) + std::min(open[4], open[5]);
      if (total != 4 || pairs != 2) continue;
      element_nodes_(e, cls, corners);
      for (int k = 0; k < 8; ++k) {
        const int32_t q = corners[static_cast<size_t>(k)];
        const int32_t r = n2g(q, 1), s = n2g(q, 2);
        if (s == 0) continue;
        const int32_t mode = idata(s, kMode);
        if (mode != 4 && mode != 6) continue;
        int32_t same = 0;
        for (int32_t o = ptr(s); o < ptr(s + 1); ++o) same += copy(o) == copy(r) ? 1 : 0;
        if (same > 1) dmg(r, 1) = kColumnDamage;
      }
    }
  }
}

namespace {

constexpr int kFailureTypeWord = 81;
constexpr int32_t kGroupDamageFailureType = 4;

bool group_damage_on() {
  const int32_t materials = ig(kMaterialCount);
  for (int32_t m = 1; m <= materials; ++m)
    if (nearest(mat_parm(m, kFailureTypeWord)) == kGroupDamageFailureType) return true;
  return false;
}

// Phase 3: every node copy carries the mean damage of its copy group.
void group_damage_means() {
  const int32_t nodes = count();
  std::vector<double> sum;
  std::vector<int32_t> members;
  for (int32_t s = 1; s <= nodes; ++s) {
    const int32_t c = idata(s, kCopyCount);
    sum.assign(static_cast<size_t>(c) + 1, 0.0);
    members.assign(static_cast<size_t>(c) + 1, 0);
    for (int32_t r = ptr(s); r < ptr(s + 1); ++r) {
      const int32_t g = copy(r);
      if (g < 1 || g > c) continue;
      sum[static_cast<size_t>(g)] += dmg(r, 1);
      ++members[static_cast<size_t>(g)];
    }
    for (int32_t r = ptr(s); r < ptr(s + 1); ++r) {
      const int32_t g = copy(r);
      if (g == 0) continue;
      const double mean =
          g <= c ? sum[static_cast<size_t>(g)] / std::max(members[static_cast<size_t>(g)], 1) : 0.0;
      db_at(slot::ip_split_ndmg, field(r, kNode)) = mean;
    }
  }
}

// Phase 4: in the first cycle the split levels start at the damage reached.
void initial_split_levels() {
  const int32_t nodes = count();
  for (int32_t s = 1; s <= nodes; ++s) {
    const int32_t records = ptr(s + 1) - ptr(s);
    if (idata(s, kCopyCount) == records || std::abs(idata(s, kMode)) < 2) continue;
    double top = 0.0;
    for (int32_t r = ptr(s); r < ptr(s + 1); ++r) top = std::max(top, dmg(r, 1));
    const int32_t level = static_cast<int32_t>(std::trunc(top));
    for (int32_t r = ptr(s); r < ptr(s + 1); ++r) field(r, kLevel) = level;
  }
}

}  // namespace

}  // namespace split

void node_splitting_2_(std::span<const double> masses) {
  using namespace split;
  const int32_t nodes = count();
  const int32_t face_count = ig(kFaceCount);
  StepFlags flags;
  // The stamp array of the damage inertia direction, zeroed once per step;
  // made on first use.
  std::vector<int32_t> stamp;
  const bool group_damage = group_damage_on();
  // The copy counts before the step: the corners a split leaves alone are
  // found from them.
  std::vector<int32_t> counts(static_cast<size_t>(std::max(nodes, 0)));
  for (int32_t s = 1; s <= nodes; ++s) counts[static_cast<size_t>(s - 1)] = idata(s, kCopyCount);
  std::vector<char> left;
  flags.copies_changed = update_copy_counts();
  if (group_damage) group_damage_means();
  if (rg(kCurrentTime) == rg(kStartTime)) initial_split_levels();
  if (group_damage) split_disconnect_elements_();
  for (int32_t f = 1; f <= face_count; ++f) db_at(slot::ip_scratch_1, f) = face_ext(f);
  for (int32_t s = 1; s <= nodes; ++s) {
    if (idata(s, kActive) == 0) continue;
    if (idata(s, kCopyCount) == ptr(s + 1) - ptr(s)) continue;
    for (int32_t j = ptr(s); j < ptr(s + 1); ++j) split_decision(s, j, group_damage, stamp, flags);
  }
  flags.copies_changed = update_copy_counts() || flags.copies_changed;
  synchronise_groups(masses);
  if (ig(kMaterialStageErosionCounter) == 1) detach_failed_elements(left);
  if (flags.copies_changed) {
    split_final_pass(flags);
    split_crack_tips();
  }
  // Elements whose corners a crack left on their own vibrate as elements
  // alone: their step takes the lone size factor from the next cycle on.
  if (flags.copies_changed || !left.empty()) reform_lone_corner_factors(counts, left);
  if (flags.surface_changed) {
    ig(kErosionFlag) = 1;
    ig(kTopologyChanged) = 1;
  }
  if (flags.opened_faces) ig(kErosionPending) = 1;
}

namespace {

// Element arrays the criterion and the split step read, back from the GPU
// when the stress update runs there: histories for brittle damage,
// deformation gradients for the stretch normal, rotations and stresses for
// the stress normals.
void pull_back_element_arrays() {
  if (ig(kStressOnGpu) != 1) return;
  bool history = false, fmat = false, stress = false;
  for (int32_t m = 1; m <= ig(kMaterialCount); ++m) {
    const int32_t type = split::nearest(split::mat_parm(m, 81));
    history = history || split::nearest(split::mat_parm(m, 80)) == 8;
    fmat = fmat || type == 2;
    stress = stress || type == 3 || type == 4;
  }
  constexpr int32_t kOrder[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  auto each = [&](int32_t kind, slot::R ClassArrays::*array) {
    for (const int32_t c : kOrder)
      if (solid_element_count(c) > 0)
        gpu_get_memory_double_(c, kind, db_view(class_arrays(c).*array).data());
  };
  if (history) each(kGpuArrayHistory, &ClassArrays::history);
  if (fmat) each(kGpuArrayFmat, &ClassArrays::fmat);
  if (stress) {
    each(kGpuArrayRotation, &ClassArrays::rmat);
    each(kGpuArrayStress, &ClassArrays::stress);
  }
}

}  // namespace

void node_splitting_(std::span<double> masses, int32_t mode) {
  if (split::count() == 0) return;
  if (mode == 1) {
    pull_back_element_arrays();
    timer_start_(split::kClockCriterion);
    node_splitting_1_();
    timer_stop_(split::kClockCriterion);
    timer_start_(split::kClockStep);
    node_splitting_2_(masses);
    timer_stop_(split::kClockStep);
  } else if (mode == 2) {
    timer_start_(split::kClockNormals);
    const int64_t nodes = ig(kNodeCount);
    node_splitting_3_({db_view(slot::ip_node_free).data(), static_cast<size_t>(nodes)},
                      db_view(slot::ip_node_norm).span());
    timer_stop_(split::kClockNormals);
  }
}
