// Entity resolution: (entity type, ID) targets of commands into node masks,
// face masks, part lists and element membership flags, with the lookup and
// expansion of set records.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model_sets.h"
#include "model_tables.h"
#include "sets_internal.h"

using namespace sets_detail;

namespace sets_detail {

// A single pass closes a record at each sentinel and starts the next one just behind it. The
// values 7, 11, 12, -14378, 9, 15, -14378 give {1, 4} and {5, 7}. Values after the last sentinel
// belong to no record and are left out.
std::vector<SetRecord> set_records(int32_t keyword) {
  std::vector<SetRecord> records;
  const slot::I s = db_sub(slot::ip_ikey, keyword);
  const int64_t n = db_filled_length(kPoolI, s);
  int64_t head = 1;
  for (int64_t p = 1; p <= n; ++p) {
    if (db_at(s, p) != kRecordEnd) continue;
    // Two sentinels in a row give no record, so each returned record holds at least its set ID at
    // head.
    if (p > head) records.push_back({head, p});
    head = p + 1;
  }
  return records;
}

std::string set_title(int32_t keyword, int32_t k) {
  // Character records: title (80) ... "*"; the k-th record follows the
  // (k - 1)-th marker.
  const slot::C s = db_sub(slot::ip_ckey, keyword);
  const int64_t n = db_filled_length(kPoolC, s);
  int64_t start = 1;
  // When k is beyond the last record, start runs past n, nothing is copied below and the title
  // comes out as "-no title-".
  for (int32_t r = 1; r < k && start <= n; ++r) {
    // Skip the title, then the 80-character lines up to the marker.
    int64_t p = start + kTitleWidth;
    while (p <= n && db_at(s, p) != '*') p += kTitleWidth;
    // The marker takes one character, not a full line: a record with a title and one line starts
    // at 1, has its marker at 161, and the next record starts at 162.
    start = p + 1;
  }
  std::string title(kTitleWidth, ' ');
  for (int64_t j = 0; j < kTitleWidth && start + j <= n; ++j)
    title[static_cast<size_t>(j)] = db_at(s, start + j);
  const size_t last = title.find_last_not_of(' ');
  return last == std::string::npos ? "-no title-" : title.substr(0, last + 1);
}

int32_t max_part_id() {
  int32_t largest = 0;
  for (int32_t p = 1; p <= ig(kPartCount); ++p) largest = std::max(largest, part_i2u_(p));
  return largest;
}

// The mask holds node n at n - 1 and has one spare entry, so it is not empty even without nodes.
// An ID that can't be resolved comes back as -1 through id, while the type is copied first and the
// caller's value stays as it was.
std::vector<int32_t> node_mask_of(int32_t type, int32_t& id, int32_t caller) {
  std::vector<int32_t> mask(static_cast<size_t>(node_count()) + 1, 0);
  int32_t t = type;
  mark_nodes_in_entity_(mask, t, id, caller);
  return mask;
}

}  // namespace sets_detail

namespace {

// Card line (from 1, the set ID card) and field of value j (0-based) after
// the set ID of a list of eight values per line.
int32_t value_line(int64_t j, int per_line) {
  return 2 + static_cast<int32_t>(j / per_line);
}
int32_t value_field(int64_t j, int per_line) {
  return static_cast<int32_t>(j % per_line) + 1;
}

bool node_exists(int32_t id) {
  // The range test runs first, so zero, negative or too large IDs never reach node_u2i_.
  return id > 0 && id <= ig(kLargestNodeId) && node_u2i_(id, 0) != 0;
}

// Faces whose corners are all marked in the node mask get `value`.
void faces_of_nodes(std::span<const int32_t> nodes, std::span<int32_t> face_mask, int32_t value) {
  // Faces that fail the test keep their entry, so a value of 0 takes faces out of an earlier
  // selection. Each pass of the loop writes only the entry of its own face, which lets the threads
  // share the mask without locking.
  const int32_t nf = face_count();
  int32_t* out = face_mask.data();
#pragma omp parallel for schedule(static)
  for (int32_t f = 1; f <= nf; ++f)
    if (face_all_marked(f, nodes)) out[f - 1] = value;
}

// Faces whose centre lies inside the geometry get `value`.
void faces_by_centre(const GeoQuery& q, std::span<int32_t> face_mask, int32_t value) {
  const int32_t nf = face_count();
  const double* centre = &db_at(slot::ip_face_center, 1);
  int32_t* out = face_mask.data();
#pragma omp parallel for schedule(static)
  for (int32_t f = 1; f <= nf; ++f)
    if (q.inside(centre + 3LL * (f - 1), 0.0)) out[f - 1] = value;
}

// Callers pass the same variable as part_id and id. The first is a copy, the second carries the
// failure back: an unknown part sets id to -1 and leaves the mask untouched.
void mark_part_nodes(int32_t part_id, std::span<int32_t> mask, int32_t& id, int32_t caller) {
  if (part_u2i_(part_id, caller) == 0) {
    id = -1;
    return;
  }
  mark_nodes_in_part_(part_id, mask);
}

// Marks of the parts add up in one mask, so nodes shared by two parts do no harm. The parts come
// as user IDs, the form that mark_nodes_in_part_ is also given in mark_part_nodes.
void mark_part_set_nodes(int32_t& id, std::span<int32_t> mask, int32_t caller) {
  std::vector<int32_t> parts;
  int32_t count = 0;
  mark_parts_in_set_(parts, count, id, caller);
  if (id == -1) return;
  for (int32_t k = 0; k < count; ++k) mark_nodes_in_part_(parts[static_cast<size_t>(k)], mask);
}

// Members of a SET_GEOMETRY record or of a composite geometry.
bool geometry_members(int32_t type, int32_t& id, int32_t caller, std::vector<int32_t>& members) {
  if (type == kEntityGeometrySet) {
    int32_t first = 0, last = 0, record = 0, reserved = 0;
    find_set_(id, kKeywordSetGeometry, first, last, record, reserved, caller);
    if (id == -1) return false;
    for (int32_t p = first; p <= last; ++p) members.push_back(set_value(kKeywordSetGeometry, p));
    return true;
  }
  int32_t gid = id, gt = 0;
  GeoRecord r;
  get_geo_data_(gid, gt, r, caller);
  if (gt == 0) {
    id = -1;
    return false;
  }
  // The eight reals of the record hold signed geometry IDs. Rounding turns 2.9999999 into 3 where
  // a plain cast would give 2. Zeros are kept in the list, so the user of the members has to skip
  // them.
  for (int k = 0; k < 8; ++k) members.push_back(static_cast<int32_t>(std::lround(r[k])));
  return true;
}

// Worker of mark_nodes_in_set_ and mark_elements_in_set_.
void mark_nodes_in_set_1_(int32_t type, int32_t id, std::span<int32_t> mask, int32_t caller) {
  // The ID is a copy here, so the -1 of a failed lookup doesn't reach the callers of
  // mark_nodes_in_set_ or mark_elements_in_set_: they just get a mask without new marks. Entity
  // types not listed also leave the mask as it is.
  switch (type) {
    case kEntityNode: {
      const int32_t n = node_u2i_(id, caller);
      if (n > 0) mask[static_cast<size_t>(n - 1)] = 1;
      if (n > 0) mark_split_copies_of_(n, mask);
      break;
    }
    case kEntityNodeSet:
      mark_set_(id, kKeywordSetNode, mask, caller);
      // Has to follow mark_set_, because it derives the further nodes of edges and faces from the
      // marks already there. The kEntityNodeSet case of mark_nodes_in_entity_ does not add these
      // nodes.
      if (id != -1) add_higher_order_nodes_(mask);
      break;
    case kEntityElementSet: {
      // Element sets are read from the ID, pointer and list tables. Set s owns the entries from
      // ptr(s) up to but not including ptr(s + 1), and entry e is a pair of element and class at
      // 2e - 1 and 2e: pointers 1 and 4 mean three pairs at list positions 1 to 6. The search goes
      // on after a match, so sets with the same ID add up.
      const int32_t sets = keyword_command_count(kKeywordSetElement);
      std::array<int32_t, 64> nodes{};
      for (int32_t s = 1; s <= sets; ++s) {
        if (db_at(slot::ip_element_set_id, s) != id) continue;
        for (int32_t e = db_at(slot::ip_element_set_ptr, s);
             e < db_at(slot::ip_element_set_ptr, s + 1); ++e) {
          nodes.fill(0);
          const int32_t count = element_nodes_(db_at(slot::ip_element_set_list, 2LL * e - 1),
                                               db_at(slot::ip_element_set_list, 2LL * e), nodes);
          for (int32_t k = 0; k < count && nodes[static_cast<size_t>(k)] != 0; ++k)
            mask[static_cast<size_t>(nodes[static_cast<size_t>(k)] - 1)] = 1;
        }
      }
      break;
    }
    case kEntityPart:
      mark_part_nodes(id, mask, id, caller);
      break;
    case kEntityPartSet:
      mark_part_set_nodes(id, mask, caller);
      break;
    default:
      break;
  }
}

}  // namespace

// The first record with the ID wins. The members lie at first to last, both included; in the
// records 7, 11, 12, -14378, 9, 15, -14378, set 9 gives first = last = 6 and record = 8. A set
// without members gives first = last + 1, so loops over it do nothing. When no record matches,
// set_id becomes -1 and first, last and record keep the caller's values.
void find_set_(int32_t& set_id, int32_t keyword, int32_t& first, int32_t& last, int32_t& record,
               int32_t& reserved, int32_t caller) {
  (void)caller;
  reserved = 0;
  const std::vector<SetRecord> records = set_records(keyword);
  for (size_t k = 0; k < records.size(); ++k) {
    const SetRecord& r = records[k];
    if (set_value(keyword, r.head) != set_id) continue;
    first = static_cast<int32_t>(r.head + 1);
    last = static_cast<int32_t>(r.end - 1);
    // Records number 1, 8, 15 and so on. mark_set_ undoes this to get the command for its
    // messages: (8 - 1) / 7 + 1 = 2.
    record = 7 * static_cast<int32_t>(k) + 1;
    // Node sets are checked on each lookup, so an empty set or an unknown node is reported even if
    // the caller only wanted the range. Zeros count as unused fields and pass.
    if (keyword == kKeywordSetNode) {
      const int32_t command = static_cast<int32_t>(k) + 1;
      if (first > last) error0_(kKeywordSetNode, command, 0, 0, kMsgEmptySet, 1);
      for (int32_t p = first; p <= last; ++p) {
        const int32_t v = set_value(keyword, p);
        if (v != 0 && !node_exists(v))
          error1_(kKeywordSetNode, command, value_line(p - first, 8), value_field(p - first, 8),
                  kMsgInvalidNodeId, 1, v, 0, 0);
      }
    }
    return;
  }
  set_id = -1;
}

// The keyword decides what is filled: for node sets output is a node mask, for face sets a face
// mask, and for element sets output is not touched and pairs receives the result. Entries already
// marked stay marked. An unknown set returns set_id = -1 with nothing written.
void mark_set_(int32_t& set_id, int32_t keyword, std::span<int32_t> output, int32_t caller,
               std::vector<int32_t>* pairs) {
  int32_t first = 0, last = 0, record = 0, reserved = 0;
  find_set_(set_id, keyword, first, last, record, reserved, caller);
  if (set_id == -1) return;
  const int32_t command = (record - 1) / 7 + 1;
  if (keyword == kKeywordSetNode) {
    for (int32_t p = first; p <= last; ++p) {
      const int32_t v = set_value(keyword, p);
      if (v == 0) continue;
      if (!node_exists(v))
        error1_(kKeywordSetNode, command, value_line(p - first, 8), value_field(p - first, 8),
                kMsgInvalidNodeId, 1, v, 0, 0);
      output[static_cast<size_t>(node_u2i_(v, 0) - 1)] = 1;
    }
    // Runs once after the loop, when the listed nodes are all in the mask, instead of once per
    // node as the single-node cases do with mark_split_copies_of_.
    mark_split_copies_(output);
  } else if (keyword == kKeywordSetFace) {
    // A face takes four values, so positions 2 to 9 are read as the groups at 2 and 6. A last
    // group with fewer than four values is not read. Zero corners stay 0, and corners that match
    // no face mark nothing.
    for (int32_t p = first; p + 3 <= last; p += 4) {
      std::array<int32_t, 4> corners{};
      for (int k = 0; k < 4; ++k) {
        const int32_t v = set_value(keyword, p + k);
        corners[static_cast<size_t>(k)] = v != 0 ? node_u2i_(v, 0) : 0;
      }
      const int32_t f = corner_nodes_2_face_id_(corners, 0);
      if (f > 0) output[static_cast<size_t>(f - 1)] = 1;
    }
  } else if (keyword == kKeywordSetElement) {
    for (int32_t p = first; p <= last; ++p) {
      const int32_t v = set_value(keyword, p);
      if (v == 0) continue;
      int32_t index = 0, cls = 0;
      // Index and class stay 0 for an ID out of range, so the test below reports it just like an
      // ID that the lookup doesn't find.
      if (v > 0 && v <= ig(kLargestElementId)) element_u2i_(v, index, cls);
      if (index == 0 || cls == 0)
        error1_(kKeywordSetElement, command, value_line(p - first, 8), value_field(p - first, 8),
                kMsgInvalidElementId, 1, v, 0, 0);
      // Each non-zero value adds two entries, the element index and then its class. With a null
      // pairs only the check of the IDs remains.
      if (pairs != nullptr) pairs->push_back(index), pairs->push_back(cls);
    }
  }
}

// Marks are added to what the mask already holds, so several calls can build a union; only the
// negative members of a geometry set take marks away, including those present before the call.
// Failure is told through the arguments: id = -1 for a target that isn't found, type = -1 for an
// unknown entity type.
void mark_nodes_in_entity_(std::span<int32_t> mask, int32_t& type, int32_t& id, int32_t caller) {
  const int32_t n = node_count();
  switch (type) {
    case kEntityNode: {
      const int32_t k = node_u2i_(id, caller);
      if (k == 0) {
        id = -1;
      } else {
        mask[static_cast<size_t>(k - 1)] = 1;
        mark_split_copies_of_(k, mask);
      }
      break;
    }
    case kEntityNodeSet:
      mark_set_(id, kKeywordSetNode, mask, caller);
      break;
    case kEntityMaterial: {
      std::array<int32_t, 64> nodes{};
      for (int32_t cls : kAllClasses) {
        for (int32_t e = 1; e <= class_count(cls); ++e) {
          const int32_t material = element_mat_id_(e, cls);
          // The element gives an internal material index, the command a user ID, so the index is
          // converted before the comparison. Elements with an index below 1 are passed over, as
          // there is nothing to convert.
          if (material < 1 || mat_i2u_(material) != id) continue;
          nodes.fill(0);
          const int32_t count = element_nodes_(e, cls, nodes);
          for (int32_t k = 0; k < count; ++k)
            if (nodes[static_cast<size_t>(k)] > 0)
              mask[static_cast<size_t>(nodes[static_cast<size_t>(k)] - 1)] = 1;
        }
      }
      break;
    }
    case kEntityElementSet:
      mark_nodes_in_element_set_(id, mask);
      break;
    case kEntityPart:
      mark_part_nodes(id, mask, id, caller);
      break;
    case kEntityPartSet:
      mark_part_set_nodes(id, mask, caller);
      break;
    case kEntityGeometrySet: {
      int32_t first = 0, last = 0, record = 0, reserved = 0;
      find_set_(id, kKeywordSetGeometry, first, last, record, reserved, caller);
      if (id == -1) return;
      int32_t* m = mask.data();
      // The order of the members matters. With 3, -5, 4 a node inside both 5 and 4 ends up marked,
      // because 4 is added after 5 was taken away; with 3, 4, -5 it does not.
      for (int32_t p = first; p <= last; ++p) {
        int32_t g = set_value(kKeywordSetGeometry, p);
        if (g > 0) {
          mark_nodes_in_geometry_(g, mask, caller);
        } else if (g < 0) {
          // The selection so far minus the nodes inside |g|.
#pragma omp parallel for schedule(static)
          for (int32_t k = 0; k < n; ++k) m[k] *= 2;
          // Selected nodes now hold 2 and the others 0. Nodes inside the member are then set to 1,
          // so an entry still at 2 was selected and lies outside, and only those go back to 1.
          // This needs a mask of plain 0 and 1 on entry: any other value would be lost.
          int32_t member = -g;
          mark_nodes_in_geometry_(member, mask, caller);
#pragma omp parallel for schedule(static)
          for (int32_t k = 0; k < n; ++k) m[k] = m[k] == 2 ? 1 : 0;
        }
      }
      break;
    }
    case kEntityGeometry:
      mark_nodes_in_geometry_(id, mask, caller);
      break;
    case kEntityLogical: {
      // The expression works on its own empty mask, so marks already made by the caller can't
      // enter its logic. The result is then merged in.
      std::vector<int32_t> selected(static_cast<size_t>(n) + 1, 0);
      mark_nodes_in_logical_expression_(id, selected, caller);
      for (int32_t k = 0; k < n; ++k)
        if (selected[static_cast<size_t>(k)] != 0) mask[static_cast<size_t>(k)] = 1;
      break;
    }
    case kEntityAll:
      std::fill(mask.begin(), mask.begin() + n, 1);
      break;
    default:
      if (caller != 0) error0_(caller, -1, -1, -1, kMsgInvalidEntityType123, 1);
      type = -1;
      break;
  }
}

void mark_faces_in_entity_(std::span<int32_t> face_mask, int32_t type, int32_t& id,
                           int32_t caller) {
  // Without faces the function returns before any lookup, so id keeps its value even if the target
  // doesn't exist.
  if (face_count() == 0) return;
  switch (type) {
    case kEntityNodeSet: {
      std::vector<int32_t> nodes(static_cast<size_t>(node_count()) + 1, 0);
      mark_set_(id, kKeywordSetNode, nodes, caller);
      if (id != -1) faces_of_nodes(nodes, face_mask, 1);
      break;
    }
    case kEntityFaceSet:
      mark_set_(id, kKeywordSetFace, face_mask, caller);
      break;
    case kEntityPart:
    case kEntityPartSet: {
      const std::vector<int32_t> nodes = node_mask_of(type, id, caller);
      if (id != -1) faces_of_nodes(nodes, face_mask, 1);
      break;
    }
    case kEntityGeometrySet:
    case kEntityGeometry: {
      int32_t gt = 0;
      GeoRecord r;
      if (type == kEntityGeometry) {
        int32_t gid = id;
        get_geo_data_(gid, gt, r, caller);
        if (gt == 0) {
          id = -1;
          return;
        }
      }
      if (type == kEntityGeometrySet || gt == kGeoCombination) {
        std::vector<int32_t> members;
        if (!geometry_members(type, id, caller, members)) return;
        for (int32_t g : members) {
          if (g == 0) continue;
          // Members act in their order, and the last one that holds a face decides: 1 selects it,
          // 0 clears it again. A member whose query is not ok is skipped without changing id.
          const int32_t value = g > 0 ? 1 : 0;
          const GeoQuery q(std::abs(g), caller);
          if (!q.ok()) continue;
          // Seed types are resolved to nodes and a face needs all its corners among them. For the
          // other types the centre of the face decides.
          if (q.type() == kGeoSeedNode || q.type() == kGeoSeedCoordinate) {
            std::vector<int32_t> nodes(static_cast<size_t>(node_count()) + 1, 0);
            int32_t member = std::abs(g);
            mark_nodes_in_geometry_(member, nodes, caller);
            faces_of_nodes(nodes, face_mask, value);
          } else {
            faces_by_centre(q, face_mask, value);
          }
        }
        return;
      }
      if (gt == kGeoSeedNode || gt == kGeoSeedCoordinate) {
        std::vector<int32_t> nodes(static_cast<size_t>(node_count()) + 1, 0);
        mark_nodes_in_geometry_(id, nodes, caller);
        faces_of_nodes(nodes, face_mask, 1);
      } else if (gt == kGeoPart) {
        const int32_t nf = face_count();
        int32_t* out = face_mask.data();
#pragma omp parallel for schedule(static)
        for (int32_t f = 1; f <= nf; ++f) {
          // The tolerance follows the size of each face, so a face of size 2 allows 0.0002. Here
          // each corner has to lie inside, not just the centre.
          const double tol = 1e-4 * db_at(slot::ip_face_size, f);
          bool all = true;
          for (int32_t node : face_corners(f)) {
            int32_t in = 0;
            geometry_inside_1_(std::span<const double, 3>(coord(node), 3), r, gt, in, tol);
            all = all && in == 1;
            if (!all) break;
          }
          if (all) out[f - 1] = 1;
        }
      } else {
        const GeoQuery q(id, caller);
        faces_by_centre(q, face_mask, 1);
      }
      break;
    }
    default:
      break;
  }
}

// The list is replaced, not extended, and holds user IDs. The first set with the ID is used. A set
// without parts returns count = 0 with set_id unchanged, while a missing set returns set_id = -1,
// with a message only when caller is not 0.
void mark_parts_in_set_(std::vector<int32_t>& list, int32_t& count, int32_t& set_id,
                        int32_t caller) {
  list.clear();
  count = 0;
  if (set_id == kPartSetAllWithMaterial) {
    for (int32_t p = 1; p <= ig(kPartCount); ++p)
      if (part_has_material(p)) list.push_back(part_i2u_(p));
    count = static_cast<int32_t>(list.size());
    return;
  }
  const int32_t sets = keyword_command_count(kKeywordSetPart);
  for (int32_t k = 1; k <= sets; ++k) {
    if (db_at(slot::ip_part_set_id, k) != set_id) continue;
    for (int32_t e = db_at(slot::ip_part_set_ptr, k); e < db_at(slot::ip_part_set_ptr, k + 1); ++e)
      list.push_back(db_at(slot::ip_part_set_list, e));
    count = static_cast<int32_t>(list.size());
    return;
  }
  if (caller != 0) error1_(caller, -1, -1, -1, kMsgPartSetMissing, 1, set_id, 0, 0);
  set_id = -1;
}

void mark_parts_in_entity_(std::vector<int32_t>& list, int32_t& count, int32_t type, int32_t id,
                           int32_t caller) {
  // A single part is passed on without checking that it exists. Every other type is taken as a
  // part set, and since the ID is a copy, a missing set shows up only as count = 0.
  if (type == kEntityPart) {
    list.assign(1, id);
    count = 1;
    return;
  }
  int32_t set_id = id;
  mark_parts_in_set_(list, count, set_id, caller);
}

void mark_nodes_in_set_(int32_t type, int32_t id, std::span<int32_t> node_mask, int32_t caller) {
  mark_nodes_in_set_1_(type, id, node_mask, caller);
}

void mark_elements_in_set_(int32_t type, int32_t id, int32_t cls, std::span<int32_t> flags,
                           int32_t caller) {
  // For other classes flags is left as it is. Otherwise entries 1 to n are all overwritten with 0
  // or 1, so earlier flags don't survive as marks in a mask do.
  if (!(is_solid_class(cls) || cls == kShell)) return;
  std::vector<int32_t> mask(static_cast<size_t>(node_count()) + 1, 0);
  mark_nodes_in_set_1_(type, id, mask, caller);
  const int32_t n = class_count(cls);
  const int32_t nodes_per = class_node_count(cls);
  std::array<int32_t, 64> nodes{};
  for (int32_t e = 1; e <= n; ++e) {
    nodes.fill(0);
    element_nodes_(e, cls, nodes);
    bool all = true;
    // An element belongs to the set when all its nodes are marked, whatever the entity type. Empty
    // node places are skipped, and the first unmarked node ends the loop.
    for (int32_t k = 0; k < nodes_per && all; ++k) {
      const int32_t node = nodes[static_cast<size_t>(k)];
      if (node != 0) all = mask[static_cast<size_t>(node - 1)] != 0;
    }
    flags[static_cast<size_t>(e - 1)] = all ? 1 : 0;
  }
}

void add_higher_order_nodes_(std::span<int32_t> mask) {
  // An edge has six entries: the first two are its end nodes, the third and fourth the nodes
  // between them, 0 where there is none. Both ends must be marked before the nodes between are
  // added.
  const int32_t edges = ig(kEdgeCount);
  for (int32_t e = 1; e <= edges; ++e) {
    const int64_t base = 6LL * (e - 1);
    const int32_t a = db_at(slot::ip_edge_1, base + 1), b = db_at(slot::ip_edge_1, base + 2);
    if (a < 1 || b < 1 || mask[static_cast<size_t>(a - 1)] == 0 ||
        mask[static_cast<size_t>(b - 1)] == 0)
      continue;
    for (int k = 3; k <= 4; ++k) {
      const int32_t inside = db_at(slot::ip_edge_1, base + k);
      if (inside > 0) mask[static_cast<size_t>(inside - 1)] = 1;
    }
  }
  for (int32_t f = 1; f <= face_count(); ++f) {
    if (!face_all_marked(f, mask)) continue;
    // The further nodes of face f lie from face_4(f) up to but not including face_4(f + 1), so
    // equal pointers mean that it has none.
    for (int32_t k = db_at(slot::ip_face_4, f); k < db_at(slot::ip_face_4, f + 1); ++k) {
      const int32_t node = db_at(slot::ip_face_5, k);
      if (node > 0) mask[static_cast<size_t>(node - 1)] = 1;
    }
  }
}

