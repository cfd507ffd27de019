// The contact faces and nodes of the SPH-to-structure contact: the faces
// whose owning elements belong to a part of the contact entity of *SPH (or
// of *SPH_WATER_ENTRY_LAB), every node of those faces, both in ascending
// order, and the box of the contact nodes.
#include <algorithm>
#include <vector>

#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "sph/contact/sph_contact.h"
#include "sph/sph_records.h"
#include "units.h"

namespace sph_contact {
namespace {

// Builds the contact face and node lists in two steps that both set-up functions share. The entity
// is first resolved to internal part indices, then the faces are scanned for owners in those parts
// and the nodes of the chosen faces are flagged and gathered. Each call recomputes the counts,
// while the lists and the box are written only in pass 2, so the lists must already have room for
// what a counting pass returns. Faces, nodes and parts are numbered from one, hence the many
// subtractions of 1 when indexing.
constexpr int kContactParts = 882;
constexpr int32_t kEntityNone = 0, kEntityPart = 6, kEntityPartSet = 7;

// Internal part indices of the entity; `lookup` turns a user ID into an index.
// An unknown set (context 0) sets `missing_set`.
template <class Lookup>
std::vector<int32_t> entity_parts(int32_t type, int32_t id, int32_t context, Lookup lookup,
                                  bool& missing_set) {
  std::vector<int32_t> out;
  missing_set = false;
  if (type == kEntityPart) {
    out.push_back(lookup(id));
  } else if (type == kEntityPartSet) {
    std::vector<int32_t> ids;
    int32_t count = 0, set_id = id;
    mark_parts_in_set_(ids, count, set_id, context);
    // The set routine reports failure by changing set_id to -1, which is why it gets a copy of id.
    // An id that was -1 on entry is therefore not reported as missing.
    missing_set = set_id == -1 && id != -1;
    if (missing_set) return out;
    for (int32_t k = 0; k < count && k < static_cast<int32_t>(ids.size()); ++k)
      out.push_back(lookup(ids[static_cast<size_t>(k)]));
  }
  return out;
}

// The selection both set-ups share: faces with an owner in `parts`, then the
// flagged nodes. Pass 2 fills the lists; `box` (may be null) is widened.
void select_faces_and_nodes(const std::vector<int32_t>& parts, std::span<int32_t> node_list,
                            std::span<int32_t> face_list, const FaceTables& t,
                            std::span<int32_t> node_flags, int32_t& nc, int32_t& nf,
                            const double* coord, double* box, int32_t pass) {
  nc = nf = 0;
  const int32_t nodes = ig(kNodeCount);
  // Flags from an earlier call must go, or their nodes would be collected again below.
  std::fill_n(node_flags.begin(), std::min<size_t>(node_flags.size(), static_cast<size_t>(nodes)),
              0);
  int32_t largest = 0;
  for (int32_t p : parts) largest = std::max(largest, p);
  // Direct lookup table by part index. With parts {3, 7} it has 8 entries, and 3 and 7 are set;
  // zero or negative indices from a failed lookup are left out.
  std::vector<char> listed(static_cast<size_t>(largest) + 1, 0);
  for (int32_t p : parts)
    if (p > 0) listed[static_cast<size_t>(p)] = 1;
  auto is_listed = [&listed](int32_t p) {
    // An owner's part can be larger than any listed one, so the size check must come before the
    // access.
    return p > 0 && p < static_cast<int32_t>(listed.size()) && listed[static_cast<size_t>(p)] != 0;
  };
  const int32_t faces = parts.empty() ? 0 : t.n_faces;
  for (int32_t f = 1; f <= faces; ++f) {
    bool contact = false;
    // face_2 holds one-based row ranges into the owner pairs of face_3. If face_2[f - 1] is 5 and
    // face_2[f] is 7, rows 5 and 6 are read, at offsets 8 and 10. The loop ends at the first
    // listed owner, so a face shared by two listed parts counts once.
    for (int32_t r = t.face_2[f - 1]; r < t.face_2[f] && !contact; ++r) {
      const int32_t* pair = t.face_3 + 2 * static_cast<int64_t>(r - 1);
      contact = is_listed(element_pid_(pair[0], pair[1]));
    }
    if (!contact) continue;
    ++nf;
    if (pass == 2) face_list[static_cast<size_t>(nf - 1)] = f;
    int32_t fnodes[16];
    pdomain::contact_face_nodes(t, f, fnodes);
    const int32_t count = pdomain::face_node_count(t.face_1[6 * static_cast<int64_t>(f - 1) + 4]);
    for (int32_t k = 0; k < count; ++k)
      if (fnodes[k] >= 1 && fnodes[k] <= nodes) node_flags[static_cast<size_t>(fnodes[k] - 1)] = 1;
  }
  if (nf == 0) return;
  // Walking the flags instead of the faces lists a node shared by several faces once and gives the
  // ascending order.
  for (int32_t n = 1; n <= nodes; ++n) {
    if (node_flags[static_cast<size_t>(n - 1)] == 0) continue;
    ++nc;
    if (pass != 2) continue;
    node_list[static_cast<size_t>(nc - 1)] = n;
    if (box == nullptr) continue;
    const double* x = coord + 3 * static_cast<int64_t>(n - 1);
    for (int a = 0; a < 3; ++a) {
      // The box is not reset here, so the bounds the caller passes in remain part of the result.
      box[a] = std::min(box[a], x[a]);
      box[3 + a] = std::max(box[3 + a], x[a]);
    }
  }
}

}  // namespace

void init_contact_sph_(int32_t entity_type, int32_t entity_id, double stiffness, int32_t* idata,
                       float* rdata, std::span<int32_t> node_list, std::span<int32_t> face_list,
                       const FaceTables& faces, std::span<int32_t> node_flags, int32_t& nc,
                       int32_t& nf, const double* coord, std::span<double, 6> box, int32_t pass) {
  rg(kSphContactTimeStep) = 1e20;
  sph_ig(kSphContactOn) = 1;
  rdata[44] = static_cast<float>(stiffness);
  std::vector<int32_t> parts;
  bool missing_set = false;
  if (entity_type == kEntityPart || entity_type == kEntityPartSet) {
    parts = entity_parts(
        entity_type, entity_id, kKeywordSph, [](int32_t id) { return part_u2i_(id, kKeywordSph); },
        missing_set);
  } else if (entity_type == kEntityNone) {
    // Without an entity the contact is switched off again, and the empty part list gives zero
    // faces and nodes.
    sph_ig(kSphContactOn) = 0;
  } else if (pass == 1) {
    // Reported in pass 1 only, so that the second pass does not repeat the message.
    list_write(kUnitScreen, "Error:  Contact not correctly defined in *SPH.");
    error_(kKeywordSph, kMsgInvalidEntityType, entity_type, 0);
  }
  ig(kContactParts) = static_cast<int32_t>(parts.size());
  select_faces_and_nodes(parts, node_list, face_list, faces, node_flags, nc, nf, coord, box.data(),
                         pass);
  idata[1] = nc;
  idata[2] = nf;
}

void init_contact_sph_water_entry_lab_(int32_t entity_type, int32_t entity_id, int32_t* idata,
                                       float* rdata, std::span<int32_t> node_list,
                                       std::span<int32_t> face_list, const FaceTables& faces,
                                       std::span<int32_t> node_flags, int32_t& nc, int32_t& nf,
                                       int32_t pass) {
  constexpr int32_t kw = kKeywordSphWaterEntryLab;
  rdata[44] = static_cast<float>(2.0 * rg(kSphTimeStepLimit));
  if (entity_type != kEntityNone && entity_type != kEntityPart && entity_type != kEntityPartSet)
    error0_(kw, 1, 0, 0, kMsgInvalidEntityType, 1);
  bool missing_set = false;
  const std::vector<int32_t> parts = entity_parts(
      entity_type, entity_id, 0,
      [kw](int32_t id) {
        const int32_t p = part_u2i_(id, 0);
        if (p < 1) error0_(kw, 1, 0, 0, kMsgInvalidPartId, 1);
        return p;
      },
      missing_set);
  if (missing_set) error0_(kw, 1, 0, 0, kMsgInvalidPartSetId, 1);
  ig(kContactParts) = static_cast<int32_t>(parts.size());
  // The null coordinates are never read, because the selection skips them when there is no box.
  select_faces_and_nodes(parts, node_list, face_list, faces, node_flags, nc, nf, nullptr, nullptr,
                         pass);
  idata[1] = nc;
  idata[2] = nf;
}

}  // namespace sph_contact
