// Faces of a face-load command by entity type.
#include "loads/face_loads_select.h"

#include <algorithm>
#include <set>

#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "text.h"

namespace {

// Fields of the first card of both commands: entity type, entity ID.
constexpr int32_t kFieldType = 1;
constexpr int32_t kFieldId = 2;

// A face with exactly one element is exterior at the set-up.
bool one_element(int32_t f) {
  // Entry f of this table is the position of the face's first element entry and entry f + 1 that
  // of the next face, so the difference is the element count. Starts of 7 and 8 mean one element,
  // 7 and 9 mean two. The last face reads one entry past the face count, which the table must
  // hold.
  return db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f) == 1;
}

// Internal part index of the one element of an exterior face.
int32_t face_part(int32_t f) {
  const int32_t j = db_at(slot::ip_face_2, f);
  // Entry j is a pair of words, so j = 7 reads words 13 and 14. Just the first element is looked
  // at, so test one_element before relying on the result.
  return element_pid_(db_at(slot::ip_face_3, 2LL * j - 1), db_at(slot::ip_face_3, 2LL * j));
}

std::vector<int32_t> exterior_faces_of_parts(const std::set<int32_t>& parts) {
  std::vector<int32_t> list;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f)
    if (one_element(f) && parts.count(face_part(f)) != 0) list.push_back(f);
  return list;
}

// Faces whose corner nodes are all marked.
void faces_of_nodes(const std::vector<int32_t>& nodes, std::vector<int32_t>& mask) {
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    bool all = true;
    for (int k = 1; k <= 4 && all; ++k) {
      const int32_t node = db_at(slot::ip_face_1, 6LL * (f - 1) + k);
      // Each face has a stride of 6 words, of which the first four are corners. A zero corner is
      // skipped, so a face with three nodes is judged by those three.
      if (node != 0) all = nodes[node - 1] == 1;
    }
    if (all) mask[f - 1] = 1;
  }
}

}  // namespace

int32_t load_card_line(int32_t keyword, int32_t command) {
  // Titles lie end to end at 80 characters per command, so that of command 3 starts at character
  // 161.
  const bool title =
      !trim_right_blanks(command_text(keyword, 80LL * (command - 1) + 1, 80)).empty();
  const bool id = command_record_integer(keyword, command, 1) != 0;
  return 1 + (title ? 1 : 0) + (id ? 1 : 0);
}

std::vector<int32_t> select_load_faces(int32_t keyword, int32_t command, int32_t line, int32_t type,
                                       int32_t id) {
  const int32_t faces = ig(kFaceCount);
  // The parameters are copies, so this rewrite does not reach the caller, whose card still holds
  // the type as given.
  if (type == kEntityAll) {
    type = kEntityPartSet;
    id = kPartSetAllWithMaterial;
  }
  // Face f is at f - 1. The max keeps a negative count from turning into a huge size.
  std::vector<int32_t> mask(static_cast<size_t>(std::max(faces, 0)) + 1, 0), list;
  auto masked = [&](bool exterior) {
    for (int32_t f = 1; f <= faces; ++f)
      if (mask[f - 1] == 1 && (!exterior || one_element(f))) list.push_back(f);
  };
  switch (type) {
    case kEntityFaceSet:
      mark_set_(id, kKeywordSetFace, mask, 0);
      // The ID is tested after the marking call, where -1 stands for an unknown set; keep the two
      // in this order.
      if (id == -1) error0_(keyword, command, line, kFieldId, kMsgInvalidFaceSetId, 1);
      // No exterior filter here, so interior faces that a set names stay in the list.
      masked(false);
      break;
    case kEntityPart: {
      const int32_t part = part_u2i_(id, 0);
      if (part == 0) error0_(keyword, command, line, kFieldId, kMsgInvalidPartId, 1);
      list = exterior_faces_of_parts({part});
      break;
    }
    case kEntityPartSet: {
      std::vector<int32_t> ids;
      int32_t count = 0;
      mark_parts_in_set_(ids, count, id, 0);
      if (id == -1) error0_(keyword, command, line, kFieldId, kMsgInvalidPartSetId, 1);
      std::set<int32_t> parts;
      // The IDs are user IDs. Those without an internal part are dropped silently, and the set
      // merges repeats.
      for (int32_t u : ids)
        if (const int32_t p = part_u2i_(u, 0); p != 0) parts.insert(p);
      list = exterior_faces_of_parts(parts);
      break;
    }
    case kEntityGeometrySet:
    case kEntityGeometry:
      mark_faces_in_entity_(mask, type, id, 0);
      if (id == -1)
        error0_(keyword, command, line, kFieldId,
                type == kEntityGeometry ? kMsgInvalidGeometryId : kMsgInvalidGeometrySetId, 1);
      masked(true);
      break;
    case kEntityLogical: {
      const auto& defs = logical_definitions_();
      if (std::none_of(defs.begin(), defs.end(),
                       [&](const LogicalDefinition& d) { return d.id == id; }))
        error0_(keyword, command, line, kFieldId, kMsgInvalidLogicalExpressionId, 1);
      std::vector<int32_t> nodes(static_cast<size_t>(std::max(ig(kNodeCount), 0)) + 1, 0);
      int32_t node_type = type, node_id = id;
      mark_nodes_in_entity_(nodes, node_type, node_id, 0);
      // A logical expression marks nodes, not faces, so its faces are found through their corners
      // and then cut down to the exterior ones.
      faces_of_nodes(nodes, mask);
      masked(true);
      break;
    }
    default:
      error0_(keyword, command, line, kFieldType, kMsgInvalidEntityType, 1);
  }
  return list;
}
