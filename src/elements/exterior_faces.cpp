// Exterior faces after a topology change: which faces bound the living mesh
// and from which side, the elements and nodes on that surface, the free nodes
// that nothing carries any more, lowered edge orders, and the crack-tip flags
// of materials with a crack-growth energy. Runs only in cycles with a mesh
// change, so the passes stay serial.
#include <algorithm>
#include <cmath>
#include <span>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "gpu_memory.h"
#include "mesh_access.h"
#include "numerics.h"
#include "surface_geometry.h"

namespace {

// Higher-order nodes of a face by its type code.
constexpr int32_t kFaceExtraNodes[7] = {0, 0, 0, 3, 5, 7, 12};

// Damage model and failure type codes of the material record.
constexpr int64_t kMatParmWords = 200;
// Parameter entries count from 1 within a material's 200 words, so entry 83 of material 2 is word
// 283 of ip_mat_parm.
constexpr int32_t kParmDamageModel = 80;
constexpr int32_t kParmFailureType = 81;
constexpr int32_t kParmGiCl = 83;
constexpr int32_t kParmGiHc = 93;
// Values of the damage model entry. The crack-tip passes pair kDamageCl with the energy at
// kParmGiCl and kDamageHc with the one at kParmGiHc.
constexpr int32_t kDamageCl = 2;
constexpr int32_t kDamageHc = 12;
constexpr int32_t kMatMetal = 3;
constexpr int32_t kMatHss = 50;

int32_t element_order(int32_t cls) {
  return is_solid_class(cls) ? kClassOrder[cls] : 1;  // shells: order 1
}

bool symmetry_planes_on() {
  return ig(kSymmetryPlaneFirst) != 0 || ig(kSymmetryPlaneFirst + 1) != 0 ||
         ig(kSymmetryPlaneFirst + 2) != 0;
}

// An array holds at least n entries (it exists in this model).
template <class Slot>
bool has(Slot s, int64_t n) {
  // A count of zero gives false even for an allocated array, so callers skip the work for an empty
  // model.
  return n > 0 && db_view(s).size() >= n;
}

// Only ever sets the flag, so clearing is up to the caller. Node numbers below 1, as in an unused
// slot of a face record, are passed over.
void set_node_flag(slot::I array, int32_t node) {
  if (node > 0) db_at(array, node) = 1;
}

// Face i: flag, type code and element and node marks.
void mark_face(int32_t i, bool splitting, bool planes) {
  int32_t& ext = db_at(slot::ip_face_ext, i);
  // This tests the flag of the previous pass, so it must come before the reset below: a face that
  // was not exterior and has a split neighbour stays so.
  if (splitting && ext == 0 && db_at(slot::ip_split_face_neigh, i) != 0) return;
  ext = 0;
  // A face on a symmetry plane leaves with flag 0 and marks neither elements nor nodes.
  if (planes && db_at(slot::ip_symm_plane_face, i) != 0) return;
  const int32_t first = db_at(slot::ip_face_2, i), end = db_at(slot::ip_face_2, i + 1);
  const int32_t entries = end - first;
  int32_t n = entries, element = 0, cls = 0;
  int32_t* record = &db_at(slot::ip_face_1, 6LL * (i - 1) + 1);
  int32_t type = record[4];
  for (int32_t j = first; j < end; ++j) {
    const int32_t e = db_at(slot::ip_face_3, 2LL * j - 1), c = db_at(slot::ip_face_3, 2LL * j);
    // Any non-zero failure value counts as failed, as in the element stages.
    if (element_fail_(e, c) != 0) {
      // The uneven weights tell which side died. With two entries, n ends at 2 if both live, 1 if
      // only the first lives, 2 - 3 = -1 if only the second lives, and -2 if both failed. A single
      // entry gives 1 alive and 0 failed.
      n -= j == first ? 1 : 3;
    } else {
      element = e, cls = c;
      // The order comes from the living element while the old code's parity is kept: an old type 4
      // against an element of order 1 becomes 2 * 1 - 0 = 2, an old type 3 becomes 1.
      type = 2 * element_order(c) - record[4] % 2;
    }
  }
  if (n != 1 && n != -1) return;
  mark_exterior_element_(element, cls);
  record[4] = type;
  // The sign keeps the side: 1 when the living element is the first entry, -1 when it is the
  // second.
  ext = n;
  for (int k = 0; k < 4; ++k) {
    set_node_flag(slot::ip_node_ext, record[k]);
    // More than one entry means the face was shared between elements and has been exposed by a
    // failure. Its corners are only candidates, which mark_crack_tip_elements_2_ thins out later.
    if (entries > 1) set_node_flag(slot::ip_node_ctip, record[k]);
  }
  // Uses the updated type, so a face lowered to type 1 or 2 marks no higher-order nodes. The range
  // test keeps the table index valid.
  const int32_t extra = type >= 1 && type <= 6 ? kFaceExtraNodes[type] : 0;
  const int32_t start = db_at(slot::ip_face_4, i);
  for (int32_t k = 0; k < extra; ++k)
    set_node_flag(slot::ip_node_ext, db_at(slot::ip_face_5, start + k));
}

// Edges whose inner nodes became free lose their higher order.
void lower_edge_orders(int32_t edges, int32_t nodes) {
  auto is_free = [&](int32_t node) {
    return node >= 1 && node <= nodes && db_at(slot::ip_node_free, node) == 1;
  };
  for (int32_t e = 1; e <= edges; ++e) {
    int32_t* record = &db_at(slot::ip_edge_1, 6LL * (e - 1) + 1);
    if (record[4] <= 1) continue;
    // The first inner node decides alone: without it the edge drops to order 1, even if the second
    // is still carried. Losing just the second leaves order 2.
    if (is_free(record[2])) {
      record[4] = 1;
    } else if (record[3] != 0 && is_free(record[3])) {
      record[4] = 2;
    }
  }
}

// Clears the free flag of a node that something still holds. Numbers outside 1..nodes are ignored.
void carry(int32_t node, int32_t nodes) {
  if (node >= 1 && node <= nodes) db_at(slot::ip_node_free, node) = 0;
}

// Free nodes: those of no living solid, no shell, no spring and no intact
// rebar truss.
void mark_free_nodes(int32_t nodes) {
  // Every node starts free and the loops below can only clear the flag, so their order does not
  // matter, but this fill must come first.
  for (int32_t n = 1; n <= nodes; ++n) db_at(slot::ip_node_free, n) = 1;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t count = solid_element_count(c), nn = kClassNodes[c];
    for (int32_t e = 1; e <= count; ++e) {
      if (element_fail_(e, c) != 0) continue;
      for (int32_t k = 1; k <= nn; ++k)
        carry(db_at(class_arrays(c).node, static_cast<int64_t>(nn) * (e - 1) + k), nodes);
    }
  }
  // Shells and springs hold their nodes without any failure test, unlike the solids above.
  const int32_t shells = ig(kShellCount);
  if (has(slot::ip_shell_node, 4LL * shells))
    for (int64_t k = 1; k <= 4LL * shells; ++k) carry(db_at(slot::ip_shell_node, k), nodes);
  const int32_t springs = ig(kSpringCount);
  if (has(slot::ip_spring_ptr_sn, springs + 1LL) && has(slot::ip_spring_ptr_mn, springs + 1LL)) {
    for (int32_t s = 1; s <= springs; ++s) {
      for (int32_t j = db_at(slot::ip_spring_ptr_sn, s); j < db_at(slot::ip_spring_ptr_sn, s + 1);
           ++j)
        carry(db_at(slot::ip_spring_sn, j), nodes);
      for (int32_t j = db_at(slot::ip_spring_ptr_mn, s); j < db_at(slot::ip_spring_ptr_mn, s + 1);
           ++j)
        carry(db_at(slot::ip_spring_mn, j), nodes);
    }
  }
  const int32_t trusses = ig(kRebarTrussCount);
  if (has(slot::ip_rebar_itruss, 100LL * trusses) && has(slot::ip_rebar_rtruss, 100LL * trusses)) {
    for (int32_t t = 1; t <= trusses; ++t) {
      // Word 8 below 1.0 means intact. Written as a negation, the test also skips a truss whose
      // word is NaN.
      if (!(db_at(slot::ip_rebar_rtruss, 100LL * (t - 1) + 8) < 1.0)) continue;
      // Words 7 and 8: the truss's two ends as model nodes.
      for (int k = 7; k <= 8; ++k) carry(db_at(slot::ip_rebar_itruss, 100LL * (t - 1) + k), nodes);
    }
  }
}

int32_t rounded_parm(int32_t mat, int32_t entry) {
  // Codes are stored as doubles. Rounding, not truncation, makes 1.9999999 read as 2.
  return static_cast<int32_t>(
      std::lround(db_at(slot::ip_mat_parm, kMatParmWords * (mat - 1) + entry)));
}
double parm(int32_t mat, int32_t entry) {
  return db_at(slot::ip_mat_parm, kMatParmWords * (mat - 1) + entry);
}

// History variable of the crack-tip flag, 0 for other material types.
int32_t crack_tip_variable(int32_t type) {
  // Callers take 0 as "skip this element".
  return type == kMatMetal ? 27 : (type == kMatHss ? 23 : 0);
}

void copy_history(bool to_device) {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    if (solid_element_count(c) < 1) continue;
    double* history = db_view(class_arrays(c).history).data();
    if (to_device) {
      gpu_set_memory_double_(c, kGpuArrayHistory, history);
    } else {
      gpu_get_memory_double_(c, kGpuArrayHistory, history);
    }
  }
}

}  // namespace

void mark_exterior_faces_1_() {
  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount), edges = ig(kEdgeCount);
  // Cleared even when the face arrays are absent, since mark_face only adds marks and old
  // candidates would otherwise persist.
  if (nodes > 0 && has(slot::ip_node_ctip, nodes))
    std::fill_n(db_view(slot::ip_node_ctip).data(), nodes, 0);
  reset_exterior_element_();
  const bool ready = has(slot::ip_face_1, 6LL * faces) && has(slot::ip_face_2, faces + 1LL) &&
                     has(slot::ip_face_ext, faces) && has(slot::ip_node_ext, nodes) &&
                     has(slot::ip_node_ctip, nodes) && has(slot::ip_face_4, faces + 1LL);
  if (ready) {
    const bool splitting = ig(kNodeSplitting) >= 1 && has(slot::ip_split_face_neigh, faces);
    const bool planes = symmetry_planes_on() && has(slot::ip_symm_plane_face, faces);
    for (int32_t i = 1; i <= faces; ++i) mark_face(i, splitting, planes);
  }
  if (!has(slot::ip_node_free, nodes)) return;
  // Reads the free flags as they stand on entry, because mark_free_nodes rewrites them only
  // afterwards.
  if (has(slot::ip_edge_1, 6LL * edges)) lower_edge_orders(edges, nodes);
  mark_free_nodes(nodes);
}

void mark_exterior_faces_() {
  mark_exterior_faces_1_();
}

// Narrows the candidates left by mark_exterior_faces_1_ to real tips, then writes a 0 or 1 flag
// into the history of elements with the matching damage model. It needs current node and face
// normals and exterior flags.
void mark_crack_tip_elements_2_() {
  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  if (!has(slot::ip_node_ctip, nodes)) return;
  const bool walk = has(slot::ip_node_face_ptr, nodes + 1LL) &&
                    has(slot::ip_node_norm, 3LL * nodes) && has(slot::ip_face_norm, 3LL * faces) &&
                    has(slot::ip_face_2, faces + 1LL);
  for (int32_t d = 1; d <= nodes; ++d) {
    int32_t& tip = db_at(slot::ip_node_ctip, d);
    if (tip == 0) continue;
    // The mark is dropped first and must be earned again, so without the arrays for the walk no
    // node remains a tip.
    tip = 0;
    if (!walk) continue;
    const double* nd = &db_at(slot::ip_node_norm, 3LL * d - 2);
    for (int32_t j = db_at(slot::ip_node_face_ptr, d); j < db_at(slot::ip_node_face_ptr, d + 1);
         ++j) {
      const int32_t f = db_at(slot::ip_node_face_list, j);
      if (f < 1 || f > faces || db_at(slot::ip_face_ext, f) == 0) continue;
      // A face with a single entry was on the boundary from the start and says nothing about a
      // crack.
      if (db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f) == 1) continue;
      // For unit normals, 0.9 is an angle of about 26 degrees. One exposed face turned further
      // than that from the node normal is enough.
      if (dot_(nd, &db_at(slot::ip_face_norm, 3LL * f - 2)) < 0.9) {
        tip = 1;
        break;
      }
    }
  }
  if (!has(slot::ip_mat_parm, kMatParmWords)) return;
  int32_t element_nodes[kMaxElementNodes];
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t count = solid_element_count(c);
    for (int32_t e = 1; e <= count; ++e) {
      const int32_t type = element_mat_type_(e, c), mat = element_mat_id_(e, c);
      const int32_t k = crack_tip_variable(type);
      if (k == 0 || mat < 1) continue;
      if (rounded_parm(mat, kParmDamageModel) != kDamageCl ||
          rounded_parm(mat, kParmFailureType) > 1 || parm(mat, kParmGiCl) == 0.0)
        continue;
      element_nodes_(e, c, element_nodes);
      double flag = 0.0;
      for (int32_t j = 0; j < kClassCorners[c]; ++j)
        if (db_at(slot::ip_node_ctip, element_nodes[j]) == 1) flag = 1.0;
      // The flag goes to every point, zero included, so an element the tip has left is reset.
      for (int32_t p = 1; p <= kClassPoints[c]; ++p) store_history_variable_(e, c, p, k, flag);
    }
  }
}

// Handles the other damage model, with a failure type above 1. As the two passes require different
// damage models, they never write to the same element.
void mark_crack_tip_elements_3_() {
  if (ig(kNodeSplitting) == 0 || !has(slot::ip_mat_parm, kMatParmWords)) return;
  const int32_t nodes = ig(kNodeCount);
  if (!has(slot::ip_split_n2g, 2LL * nodes)) return;
  int32_t element_nodes[kMaxElementNodes];
  for (int32_t c = 2; c <= kSolidClassCount; ++c) {
    const int32_t count = solid_element_count(c);
    for (int32_t e = 1; e <= count; ++e) {
      const int32_t type = element_mat_type_(e, c), mat = element_mat_id_(e, c);
      const int32_t k = crack_tip_variable(type);
      if (k == 0 || mat < 1) continue;
      if (rounded_parm(mat, kParmDamageModel) != kDamageHc ||
          rounded_parm(mat, kParmFailureType) <= 1 || parm(mat, kParmGiHc) == 0.0)
        continue;
      element_nodes_(e, c, element_nodes);
      for (int32_t j = 1; j <= kClassCorners[c]; ++j) {
        // Node 5 reads word 9 here. Zero means the node has no entry in the split list, and the
        // point keeps its stored value.
        const int32_t g = db_at(slot::ip_split_n2g, 2LL * (element_nodes[j - 1] - 1) + 1);
        if (g == 0) continue;
        const double value = db_at(slot::ip_split_list, 12LL * (g - 1) + 10);
        // The corner number serves as the point number, so values vary within the element. Entry g
        // = 3 supplies word 12 * 2 + 10 = 34.
        store_history_variable_(e, c, j, k, value);
      }
    }
  }
}

// With stresses on the GPU, the history is fetched before the passes and sent back after them.
// Whole arrays are copied, so sending without fetching first would overwrite the device's history
// with old host values.
void mark_crack_tip_elements_() {
  if (ig(kCrackTipMarking) == 0) return;
  const bool device = ig(kStressOnGpu) == 1;
  if (device) copy_history(false);
  mark_crack_tip_elements_2_();
  mark_crack_tip_elements_3_();
  if (device) copy_history(true);
}
