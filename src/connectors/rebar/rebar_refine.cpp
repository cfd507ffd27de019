// *REFINE on the bars given by *ELEMENT_REBAR: every selected bar is cut into
// equal lengths by new *NODE and *ELEMENT_REBAR records appended to the
// keyword store, as if the deck had given them. Pass 1 counts, pass 2 fills
// the records the model build has made room for.
#include <algorithm>
#include <cmath>
#include <vector>

#include "connectors/rebar/rebar_records.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"

namespace {

constexpr int32_t kwr = kKeywordRefine, kwe = kKeywordElementRebar, kwn = kKeywordNode;

// The cuts of one bar, capped as the solid refinement caps its elements.
constexpr int32_t kMaxCuts = 100;

int32_t node_commands() {
  return keyword_command_count(kwn);
}

double node_x(int32_t record, int a) {
  return tables::real_word(kwn, record, 1 + a);
}

}  // namespace

void init_rebar_refine_(int32_t pass, int32_t& new_nodes, int32_t& new_rebars) {
  new_nodes = new_rebars = 0;
  const int32_t refines = keyword_command_count(kwr), elements = keyword_command_count(kwe);
  if (refines == 0 || elements == 0) return;
  const int32_t records = node_commands();
  int32_t largest_node = 0, largest_element = 0;
  for (int32_t k = 1; k <= records; ++k)
    largest_node = std::max(largest_node, tables::int_word(kwn, k, 1));
  std::vector<int32_t> record_of(static_cast<size_t>(largest_node) + 1, 0);
  for (int32_t k = 1; k <= records; ++k) {
    const int32_t id = tables::int_word(kwn, k, 1);
    if (id >= 1) record_of[static_cast<size_t>(id)] = k;
  }
  auto record = [&](int32_t id) {
    return id >= 1 && id <= largest_node ? record_of[static_cast<size_t>(id)] : 0;
  };
  for (int32_t e = 1; e <= elements; ++e)
    largest_element = std::max(largest_element, tables::int_word(kwe, e, 1));
  std::vector<int32_t> cuts(static_cast<size_t>(elements) + 1, 0);
  std::vector<char> flagged(static_cast<size_t>(records) + 1, 0);
  for (int32_t k = 1; k <= refines; ++k) {
    const int32_t type = tables::int_word(kwr, k, 1), id = tables::int_word(kwr, k, 2);
    const int32_t n_max = std::min(tables::int_word(kwr, k, 3), kMaxCuts);
    const int32_t geometry = tables::int_word(kwr, k, 4);
    const double size = tables::real_word(kwr, k, 1);
    std::vector<int32_t> selected;
    const bool all = type == kEntityAll;
    if (type == kEntityPartSet) {
      int32_t set_id = id, count = 0;
      mark_parts_in_set_(selected, count, set_id, 0);
      if (set_id == -1 || count <= 0) error1_(kwr, k, 1, 2, kMsgInvalidPartSetId, 1, id, 0, 0);
      selected.resize(static_cast<size_t>(count));
    } else if (type == kEntityPart) {
      if (part_u2i_(id, 0) == 0) error1_(kwr, k, 1, 2, kMsgInvalidPartId, 1, id, 0, 0);
      selected.push_back(id);
    } else if (!all) {
      error1_(kwr, k, 1, 1, kMsgInvalidEntityType, 1, type, 0, 0);
    }
    // Node records inside the geometry (the geometry store holds the
    // geometries in the model frame already).
    if (geometry != 0) {
      int32_t g = geometry, geo_type = 0;
      GeoRecord data{};
      get_geo_data_(g, geo_type, data, 0);
      if (g == -1) error1_(kwr, k, 1, 4, kMsgInvalidGeometryId, 1, geometry, 0, 0);
      for (int32_t q = 1; q <= records; ++q) {
        const double x[3] = {node_x(q, 0), node_x(q, 1), node_x(q, 2)};
        int32_t inside = 0;
        geometry_inside_(std::span<const double, 3>(x, 3), data, geo_type, inside, 0.0);
        flagged[static_cast<size_t>(q)] = inside == 1;
      }
    } else {
      std::fill(flagged.begin(), flagged.end(), 1);
    }
    for (int32_t e = 1; e <= elements; ++e) {
      const int32_t r1 = record(tables::int_word(kwe, e, 3)),
                    r2 = record(tables::int_word(kwe, e, 4));
      if (r1 == 0 || r2 == 0 || !flagged[static_cast<size_t>(r1)] ||
          !flagged[static_cast<size_t>(r2)])
        continue;
      if (!all && std::find(selected.begin(), selected.end(), tables::int_word(kwe, e, 2)) ==
                      selected.end())
        continue;
      double d2 = 0.0;
      for (int a = 0; a < 3; ++a) d2 += std::pow(node_x(r2, a) - node_x(r1, a), 2);
      const double length = std::sqrt(d2);
      int32_t c = n_max;
      if (size != 0.0) {
        const double ratio = length / size;
        c = ratio >= n_max ? n_max : static_cast<int32_t>(ratio);
      }
      cuts[static_cast<size_t>(e)] = std::max(cuts[static_cast<size_t>(e)], c);
    }
  }
  // New node IDs continue above the highest node ID of the model.
  const int32_t id_base = std::max(largest_node, ig(kLargestNodeId));
  for (int32_t e = 1; e <= elements; ++e) {
    const int32_t c = cuts[static_cast<size_t>(e)];
    if (c <= 1) continue;
    if (pass == 2) {
      // New nodes along the bar, then the element ends at the first of them
      // and the appended bars continue to its old second node.
      const int32_t r1 = record(tables::int_word(kwe, e, 3)),
                    r2 = record(tables::int_word(kwe, e, 4));
      const int32_t last = tables::int_word(kwe, e, 4);
      for (int32_t k = 1; k < c; ++k) {
        const int32_t q = new_nodes + k, at = records + q;
        const double t = static_cast<double>(k) / c;
        tables::int_word(kwn, at, 1) = id_base + q;
        for (int a = 0; a < 3; ++a)
          tables::real_word(kwn, at, 1 + a) = (1.0 - t) * node_x(r1, a) + t * node_x(r2, a);
        tables::real_word(kwn, at, 4) = tables::real_word(kwn, at, 5) = 0.0;
      }
      tables::int_word(kwe, e, 4) = id_base + new_nodes + 1;
      for (int32_t k = 1; k < c; ++k) {
        const int32_t at = elements + new_rebars + k;
        tables::int_word(kwe, at, 1) = largest_element + new_rebars + k;
        tables::int_word(kwe, at, 2) = tables::int_word(kwe, e, 2);
        tables::int_word(kwe, at, 3) = id_base + new_nodes + k;
        tables::int_word(kwe, at, 4) = k + 1 < c ? id_base + new_nodes + k + 1 : last;
        // The appended bars keep the bar's coupling-spring flag.
        tables::int_word(kwe, at, 5) = tables::int_word(kwe, e, 5);
      }
    }
    new_nodes += c - 1;
    new_rebars += c - 1;
  }
}
