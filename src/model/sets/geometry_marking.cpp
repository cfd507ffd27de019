// Node marking by geometry and by element set, and the per-cycle upkeep of
// the geometry store.
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "sets_internal.h"
#include "surface_distance.h"

using namespace sets_detail;

namespace {

// Below this many nodes the marking runs on the calling thread: starting a
// thread team costs more than the tests.
constexpr int32_t kMinParallelNodes = 4096;

// Marks with `value` every node inside the geometry, in parallel over nodes
// (each node writes only its own word).
void mark_inside(const GeoRecord& record, int32_t type, std::span<int32_t> mask, int32_t value) {
  const int32_t n = node_count();
  const double* x = n > 0 ? coord(1) : nullptr;
  int32_t* m = mask.data();
#pragma omp parallel for schedule(static) if (n >= kMinParallelNodes)
  for (int32_t k = 0; k < n; ++k) {
    int32_t in = 0;
    geometry_inside_1_(std::span<const double, 3>(x + 3LL * k, 3), record, type, in, 0.0);
    // Nodes outside keep the word they had, so a member of a combination adds to or clears from
    // what the earlier members left.
    if (in == 1) m[k] = value;
  }
}

// Nodes of the grown patch of a seed-coordinate geometry into scratch.
void seed_coordinate_nodes(const GeoRecord& r, int32_t ordinal, std::vector<int32_t>& scratch) {
  const int32_t part_id = static_cast<int32_t>(std::lround(r[4]));
  int32_t part = 0;
  std::vector<int32_t> faces;
  if (part_id != 0) {
    part = part_u2i_(part_id, 0);
    if (part == 0)
      error1_(kGeoMessageContextBase + kGeoSeedCoordinate, ordinal, 0, 10, kMsgInvalidPartId, 1,
              part_id, 0, 0);
    std::vector<int32_t> pairs(2 * static_cast<size_t>(face_count()) + 2);
    int32_t count = 0;
    get_external_part_faces_(part, pairs, count);
    // The entries come in pairs and the first number of each pair is taken as the face.
    for (int32_t k = 0; k < count; ++k) faces.push_back(pairs[2 * static_cast<size_t>(k)]);
  } else {
    for (int32_t f = 1; f <= face_count(); ++f)
      if (db_at(slot::ip_face_ext, f) != 0) faces.push_back(f);
  }
  if (faces.empty()) return;
  double distance = 0.0, no_direction[3] = {};
  int32_t nearest = 0;
  distance_to_surface_(r.data(), faces.data(), static_cast<int32_t>(faces.size()), distance, 1, 0,
                       0, no_direction, nearest);
  // A distance of 1e20 or more is taken as no surface found; scratch then stays zero and this
  // geometry changes no node.
  if (distance >= 1e20) return;
  // nearest counts from one within faces, so nearest = 3 picks faces[2].
  const int32_t face = faces[static_cast<size_t>(nearest - 1)];
  const double direction[3] = {r[5], r[6], r[7]};
  const int32_t seed[2] = {face, 0};
  set_seed_(seed, 12, scratch, r[3], 1, direction);
  if (part == 0) return;
  // Keep only nodes with an element of the part.
  for (int32_t n = 1; n <= node_count(); ++n) {
    if (scratch[n - 1] == 0) continue;
    bool keep = false;
    // The elements of node n occupy entries from its own pointer up to, but not including, that of
    // node n + 1; each entry is an (index, class) pair. The loop stops at the first element that
    // belongs to the part.
    const int32_t end = db_at(slot::ip_node_ccon1, n + 1);
    for (int32_t e = db_at(slot::ip_node_ccon1, n); e < end && !keep; ++e)
      keep = element_pid_(db_at(slot::ip_node_ccon2, 2LL * e - 1),
                          db_at(slot::ip_node_ccon2, 2LL * e)) == part;
    if (!keep) scratch[n - 1] = 0;
  }
}

}  // namespace

// Adds to the marks already in node_mask rather than clearing it first. If the geometry or one of
// its members cannot be resolved, geometry_id comes back as -1; marks written by earlier members
// then remain.
void mark_nodes_in_geometry_(int32_t& geometry_id, std::span<int32_t> node_mask, int32_t context) {
  int32_t id = geometry_id, type = 0;
  GeoRecord record;
  get_geo_data_(id, type, record, context);
  if (type == 0) {
    geometry_id = -1;
    return;
  }
  std::vector<int32_t> members;
  if (type == kGeoCombination) {
    for (int k = 0; k < 8; ++k) {
      const int32_t m = static_cast<int32_t>(std::lround(record[k]));
      if (m != 0) members.push_back(m);
    }
  } else {
    members.push_back(geometry_id);
  }
  const int32_t n = node_count();
  std::vector<int32_t> scratch;
  // The order of members matters because a later one overwrites an earlier one. With members 5 and
  // -7, nodes inside 5 are set to 1, then those inside 7 are set to 0, including nodes the caller
  // had marked beforehand.
  for (const int32_t member : members) {
    int32_t m = std::abs(member), mt = 0;
    GeoRecord mr;
    get_geo_data_(m, mt, mr, context);
    if (mt == 0) {
      geometry_id = -1;
      return;
    }
    const int32_t value = member > 0 ? 1 : 0;
    if (mt == kGeoSeedNode || mt == kGeoSeedCoordinate) {
      // Refilled with zeros for each seed member, so that the patch of one seed does not leak into
      // the next. Only the first n words are read back as nodes.
      scratch.assign(2 * (static_cast<size_t>(n) + face_count()) + 1, 0);
      if (mt == kGeoSeedNode) {
        const double direction[3] = {mr[5], mr[6], mr[7]};
        const int32_t seeds[2] = {static_cast<int32_t>(mr[0]), static_cast<int32_t>(mr[1])};
        error_code_(kGeoMessageContextBase + kGeoSeedNode, geo_ordinal(m), 0, 0);
        set_seed_(seeds, 12, scratch, mr[2], 0, direction);
      } else {
        seed_coordinate_nodes(mr, geo_ordinal(std::abs(member)), scratch);
      }
      for (int32_t k = 0; k < n; ++k)
        if (scratch[static_cast<size_t>(k)] != 0) node_mask[static_cast<size_t>(k)] = value;
    } else if (mt != kGeoCombination && mt != 0) {
      // A combination found as a member is passed over, so nesting is not followed.
      mark_inside(mr, mt, node_mask, value);
    }
  }
}

// Uses the first element set whose ID matches and then returns. The mask is only ever raised to 1
// here, and an unknown ID leaves it unchanged.
void mark_nodes_in_element_set_(int32_t set_id, std::span<int32_t> node_mask) {
  const int32_t sets = keyword_command_count(kKeywordSetElement);
  for (int32_t s = 1; s <= sets; ++s) {
    if (db_at(slot::ip_element_set_id, s) != set_id) continue;
    const int32_t end = db_at(slot::ip_element_set_ptr, s + 1);
    std::array<int32_t, 64> nodes{};
    for (int32_t e = db_at(slot::ip_element_set_ptr, s); e < end; ++e) {
      const int32_t index = db_at(slot::ip_element_set_list, 2LL * e - 1);
      const int32_t cls = db_at(slot::ip_element_set_list, 2LL * e);
      // Cleared per element because a zero node ends the loop below; leftovers of a larger element
      // would otherwise be marked as well.
      nodes.fill(0);
      const int32_t count = element_nodes_(index, cls, nodes);
      for (int32_t k = 0; k < count && nodes[static_cast<size_t>(k)] != 0; ++k)
        node_mask[static_cast<size_t>(nodes[static_cast<size_t>(k)] - 1)] = 1;
    }
    return;
  }
}

void update_geo_data_() {
  const int32_t g = geo_count();
  // Returns early when the store does not yet hold ten reals per geometry, since the loop would
  // index past it.
  if (g < 1 || db_capacity(kPoolR, slot::ip_geo_rdata) < 10LL * g) return;
  for (int32_t k = 1; k <= g; ++k) {
    double& cache = db_at(slot::ip_geo_rdata, 10LL * (k - 1) + 2);
    // The value -1e20 is a marker that survives this reset; other values go back to zero.
    if (cache != -1e20) cache = 0.0;
  }
}
