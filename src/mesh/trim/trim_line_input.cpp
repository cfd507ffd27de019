// "TRIM": trim lines read at model build. Pass 1 checks every line, counts
// its parts and points into the pointer arrays and echoes it under
// "[ TRIM LINES ]"; pass 2 checks again and stores the parts and points.
// Both lists are filled from each line's last slot down, so a line's points
// stand in the reverse of their card order and a part set's parts in the
// reverse of the set's order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "deck_reader.h"
#include "element_classes.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh/edits/mesh_edits.h"
#include "mesh/trim/trim_lines.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"

namespace {

using namespace mesh_edits;
constexpr int32_t kw = kKeywordTrim;
constexpr int32_t kEntityPart = 6;
constexpr int32_t kEntityPartSet = 7;

struct Line {
  int32_t k = 0;
  int32_t type = 0, entity = 0, seed = 0, transform = 0;
  double time = 0.0, direction[3] = {0, 0, 0}, corner_field = 0.0;
};

// The reals of all lines follow one another in the store: five of card 1,
// three per point, then the end-of-list mark.
struct RealCursor {
  slot::R store = db_sub(slot::ip_rkey, kw);
  int64_t next = 1, end = db_filled_length(kPoolR, store);
  double take() { return next <= end ? db_at(store, next++) : kListEndReal; }
  bool at_end_of_list() const { return next > end || db_at(store, next) == kListEndReal; }
};

Line read_line(int32_t k, RealCursor& reals) {
  Line l;
  l.k = k;
  const int64_t first = keyword_record_length(kPoolI, kw) * (k - 1);
  const slot::I ints = db_sub(slot::ip_ikey, kw);
  l.type = db_at(ints, first + 1);
  l.entity = db_at(ints, first + 2);
  l.seed = db_at(ints, first + 3);
  l.transform = db_at(ints, first + 4);
  l.time = reals.take();
  for (double& v : l.direction) v = reals.take();
  l.corner_field = reals.take();
  return l;
}

// True when node (internal index) is among the first `count` entries of one
// of the `elements` node lists of `per` nodes; position is where.
bool find_in_class(slot::I table, int32_t elements, int32_t per, int32_t node, int64_t& element,
                   int32_t& position) {
  for (int64_t e = 0; e < elements; ++e)
    for (int32_t j = 0; j < per; ++j)
      if (db_at(table, per * e + j + 1) == node) {
        element = e, position = j;
        return true;
      }
  return false;
}

// The seed node's internal index: a node that is no corner of the first
// cubic-family element holding it (quadratic hexahedra searched first)
// stands for that element's first corner. The cut's seed search walks cubic
// hexahedra and prisms only, so a seed in no cubic hexahedron would leave
// every element of the line unreached: it is refused like a missing node.
int32_t seed_index(const Line& l) {
  const int32_t node = node_u2i_(l.seed, 0);
  if (node == 0) error1_(kw, l.k, 1, 3, kMsgInvalidNodeId, 1, l.seed, 0, 0);
  int64_t element = 0;
  int32_t position = 0;
  const bool in_hexq = find_in_class(slot::ip_hexq_node, ig(kSolidCountFirst + kHexq - 1), 27, node,
                                     element, position);
  int64_t hexc_element = 0;
  int32_t hexc_position = 0;
  const bool in_hexc = find_in_class(slot::ip_hexc_node, ig(kSolidCountFirst + kHexc - 1), 64, node,
                                     hexc_element, hexc_position);
  if (!in_hexc) error1_(kw, l.k, 1, 3, kMsgInvalidNodeId, 1, l.seed, 0, 0);
  if (!in_hexq) element = hexc_element, position = hexc_position;
  const slot::I table = in_hexq ? slot::ip_hexq_node : slot::ip_hexc_node;
  const int32_t per = in_hexq ? 27 : 64;
  return position >= 8 ? db_at(table, per * element + 1) : node;
}

// The internal part indices of the line in the set's order (pass 2) or
// just their count (pass 1).
std::vector<int32_t> line_parts(const Line& l, int32_t pass, int32_t& count) {
  std::vector<int32_t> parts;
  if (l.type == kEntityPartSet) {
    int32_t set = l.entity;
    std::vector<int32_t> ids;
    mark_parts_in_set_(ids, count, set, 0);
    if (set == -1) error1_(kw, l.k, 1, 2, kMsgInvalidPartSetId, 1, l.entity, 0, 0);
    // A set without parts would trim nothing while the line looks valid.
    if (count == 0) error1_(kw, l.k, 1, 2, kMsgEmptySet, 1, l.entity, 0, 0);
    if (pass == 2)
      for (const int32_t id : ids) parts.push_back(part_u2i_(id, kw));
  } else if (l.type == kEntityPart) {
    count = 1;
    if (pass == 2) {
      int32_t node_offset = 0, element_offset = 0, part_offset = 0;
      include_transform_id_off_(node_offset, element_offset, part_offset, l.transform);
      const int32_t part = part_u2i_(l.entity + part_offset, 0);
      if (part == 0) error1_(kw, l.k, 1, 2, kMsgInvalidPartId, 1, l.entity, 0, 0);
      parts.push_back(part);
    }
  } else {
    error1_(kw, l.k, 1, 1, kMsgInvalidEntityType, 1, l.type, 0, 0);
  }
  return parts;
}

void echo_line(const Line& l) {
  echo_int("  COMMAND ID", l.k);
  write_entity_type_info_(l.type);
  echo_int("  Entity ID", l.entity);
  echo_int("  Seed node ID", l.seed);
  echo_real("  Trim time", l.time);
  echo_real("  xn", l.direction[0]);
  echo_real("  yn", l.direction[1]);
  echo_real("  zn", l.direction[2]);
  write_blank_();
  constexpr std::string_view points = "  Trim line points:";
  write_iinfo_(points, 0, static_cast<int32_t>(points.size()), 0);
}

void echo_point(const double* p) {
  char text[128];
  const int n = std::snprintf(text, sizeof text, "%12.4f%12.4f%12.4f", p[0], p[1], p[2]);
  write_tinfo_(text, std::clamp(n, 0, static_cast<int>(sizeof text) - 1));
}

}  // namespace

int32_t trim_corner_limit_(double field, bool has_seed) {
  if (!has_seed) return 0;
  // Halves away from zero; values beyond the integer range are held at its ends.
  constexpr double lo = std::numeric_limits<int32_t>::min(),
                   hi = std::numeric_limits<int32_t>::max();
  const double rounded = std::isnan(field) ? 0.0 : std::clamp(std::round(field), lo, hi);
  const int32_t limit = static_cast<int32_t>(rounded);
  return limit == 0 ? 4 : limit;
}

void init_trim_(int32_t pass) {
  const int32_t n = keyword_command_count(kw);
  if (n < 1) return;
  const auto rdata = [](int32_t i, int w) -> double& {
    return db_at(slot::ip_trim_rdata, int64_t{kTrimRecordWords} * (i - 1) + w);
  };
  const auto idata = [](int32_t i, int w) -> int32_t& {
    return db_at(slot::ip_trim_idata, int64_t{kTrimRecordWords} * (i - 1) + w);
  };
  const auto parts_ptr = [](int32_t i) -> int32_t& { return db_at(slot::ip_trim_ptr_plist, i); };
  const auto points_ptr = [](int32_t i) -> int32_t& { return db_at(slot::ip_trim_ptr_line, i); };
  if (pass == 1) {
    echo_heading("[ TRIM LINES ]");
    for (int32_t i = 1; i <= n + 1; ++i) parts_ptr(i) = points_ptr(i) = 0;
  }
  RealCursor reals;
  for (int32_t i = 1; i <= n; ++i) {
    ig(kMessageCommandIndex) = i;
    const Line l = read_line(i, reals);
    rdata(i, kTrimTime) = l.time;
    for (int a = 0; a < 3; ++a) rdata(i, kTrimDirection + a) = l.direction[a];
    idata(i, kTrimSeedNode) = 0;
    idata(i, kTrimCornerLimit) = trim_corner_limit_(l.corner_field, l.seed != 0);
    if (l.seed != 0) idata(i, kTrimSeedNode) = seed_index(l);
    int32_t count = 0;
    const std::vector<int32_t> parts = line_parts(l, pass, count);
    // A direction of zero length gives every segment a degenerate cut
    // surface: the line would cut nothing.
    if (l.direction[0] == 0.0 && l.direction[1] == 0.0 && l.direction[2] == 0.0)
      error0_(kw, i, 1, 5, kMsgInvalidValue, 1);
    if (pass == 1) {
      parts_ptr(i) += count;
      echo_line(l);
    } else {
      for (const int32_t part : parts) db_at(slot::ip_trim_plist, parts_ptr(i)--) = part;
    }
    while (!reals.at_end_of_list()) {
      double p[3];
      for (double& v : p) v = reals.take();
      if (pass == 1) {
        ++points_ptr(i);
        echo_point(p);
      } else {
        const int64_t slot_index = 3LL * (points_ptr(i)-- - 1);
        for (int a = 0; a < 3; ++a) db_at(slot::ip_trim_line, slot_index + a + 1) = p[a];
      }
    }
    reals.take();  // the end-of-list mark
    if (pass == 1) write_blank_();
  }
  if (pass == 1) {
    for (int32_t i = 2; i <= n; ++i)
      parts_ptr(i) += parts_ptr(i - 1), points_ptr(i) += points_ptr(i - 1);
    parts_ptr(n + 1) = parts_ptr(n);
    points_ptr(n + 1) = points_ptr(n);
  } else {
    for (int32_t i = 1; i <= n + 1; ++i) ++parts_ptr(i), ++points_ptr(i);
    // The cut re-bases the cubic elements it moves: their initial deformation
    // gradients exist from the start, so the cut grows no pool.
    for (const int32_t cls : {kHexc, kPric})
      if (solid_element_count(cls) > 0) ensure_ini_fmat_(cls);
  }
}
