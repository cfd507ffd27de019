// Interface records of refined regions: for every coarse face (all corners
// master nodes of the refinement) the fine faces whose centres lie on it.
// Faces are compared through the master copies of split nodes.
#include <cmath>
#include <vector>

#include "database.h"
#include "face_projection.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_placeholders.h"

namespace {

// Face f and slot k both count from 1 with four slots per face, so f = 3, k = 2 reads entry 10.
int32_t corner(int32_t f, int k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
}

// Element of the first owner entry of a face.
int32_t face_element_id(int32_t f) {
  const int32_t e = db_at(slot::ip_face_2, f);
  return element_i2u_(db_at(slot::ip_face_3, 2LL * e - 1), db_at(slot::ip_face_3, 2LL * e));
}

}  // namespace

// Both passes walk the faces alike and advance length, but only pass 2 writes. length starts at 1
// and ends one past the last entry, so the table needs length - 1 entries before pass 2. The face
// counter goes up in either pass and is not reset here.
void refine_slave_and_master_faces_(int32_t pass, std::vector<int32_t>& master_list,
                                    int32_t master_count, std::vector<int32_t>& slave_list,
                                    int32_t slave_count, int32_t& length) {
  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  const bool split = ig(kSplitRecordCount) > 0;
  std::vector<char> master(static_cast<size_t>(nodes) + 1, 0), slave(master);
  for (int32_t k = 0; k < master_count; ++k) {
    const int32_t p = master_list[static_cast<size_t>(k)];
    if (p >= 1 && p <= nodes) master[p] = 1;
  }
  for (int32_t k = 0; k < slave_count; ++k) {
    const int32_t p = slave_list[static_cast<size_t>(k)];
    if (p >= 1 && p <= nodes) slave[p] = 1;
  }
  auto mapped = [&](int32_t f, int32_t* c) {
    for (int k = 0; k < 4; ++k) {
      c[k] = corner(f, k + 1);
      if (split && c[k] != 0)
        if (const int32_t m = db_at(slot::ip_split_n2m, c[k]); m != 0) c[k] = m;
    }
  };
  length = 1;
  std::vector<int32_t> on;
  for (int32_t v = 1; v <= faces; ++v) {
    int32_t cv[4];
    mapped(v, cv);
    // Entry 0 of master is never set, so a zero among the first three corners rejects the face,
    // while a zero fourth corner marks a triangle and is passed over.
    if (!master[cv[0]] || !master[cv[1]] || !master[cv[2]] || (cv[3] != 0 && !master[cv[3]]))
      continue;
    // The root of the area is a length, so the distance tolerance scales with the face: area 4
    // gives w = 2 and allows 2e-4.
    const double w = std::sqrt(db_at(slot::ip_face_area, v));
    on.clear();
    for (int32_t u = 1; u <= faces; ++u) {
      int32_t cu[4];
      mapped(u, cu);
      bool any = false;
      for (int32_t c : cu) any = any || (c != 0 && slave[c]);
      if (!any) continue;
      const double centre[3] = {db_at(slot::ip_face_center, 3LL * (u - 1) + 1),
                                db_at(slot::ip_face_center, 3LL * (u - 1) + 2),
                                db_at(slot::ip_face_center, 3LL * (u - 1) + 3)};
      double xi[3] = {}, dist = 0.0, outside = 0.0;
      face_parloc_point_(std::span<const double, 3>(centre, 3), v, std::span<double, 3>(xi, 3),
                         dist, outside, 0);
      if (outside == 0.0 && std::abs(dist) < 1e-4 * w) on.push_back(u);
    }
    const int32_t j = static_cast<int32_t>(on.size());
    if (j == 0) continue;
    ++ig(kRefineInterfaceFaceCount);
    if (pass == 2) {
      int64_t at = length;
      auto put = [&](int32_t value) { db_at(slot::ip_refine_interface, at++) = value; };
      put(j);
      for (int32_t c : cv) put(node_i2u_(c));
      for (int32_t u : on) {
        int32_t cu[4];
        mapped(u, cu);
        for (int32_t c : cu) put(node_i2u_(c));
      }
      put(face_element_id(v));
      for (int32_t u : on) put(face_element_id(u));
    }
    // The record is j, four coarse corners, four corners per fine face, the coarse owner and j
    // fine owners: 1 + 4 + 4j + 1 + j. With j = 4 that is 26 entries. This must match the puts
    // above, or the pass 1 size is wrong.
    length += 5 * j + 6;
  }
}
