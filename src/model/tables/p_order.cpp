// "CHANGE_P-ORDER": the target class of selected tetrahedra, hexahedra and
// prisms in word 3 of the element ID table, and the echo of each command.
#include <algorithm>
#include <string>
#include <vector>

#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "tables_internal.h"

namespace {

constexpr int32_t kw = kKeywordChangePOrder;
constexpr int kTitleChars = 80;
// Stands in for the set ID when entity type 100 selects the parts, so the entity field of such a
// command is not used for the selection.
constexpr int32_t kAllPartsSet = -100;

// Target class of a linear or quadratic class for an order; 0 for the cubic
// classes and shells, which keep their class.
int32_t target_class(int32_t cls, int32_t order) {
  // Any order other than 1 or 2 falls through to the cubic class, so the caller must check the
  // range 1 to 3 first. The order can go down as well as up: kHexq with order 1 gives kHexl. An
  // element that is already cubic gets 0 even for order 1.
  if (cls == kTetl || cls == kTetq) return order == 1 ? kTetl : order == 2 ? kTetq : kTetc;
  if (cls == kHexl || cls == kHexq) return order == 1 ? kHexl : order == 2 ? kHexq : kHexc;
  if (cls == kPril || cls == kPriq) return order == 1 ? kPril : order == 2 ? kPriq : kPric;
  return 0;
}

// The corner centre of element command k of class cls lies inside the
// geometry (always without one).
bool inside_geometry(int32_t cls, int32_t k, int32_t geometry_type, const GeoRecord& data) {
  if (geometry_type == 0) return true;
  // Prisms are reached by elimination, so cls must be a tetrahedron, hexahedron or prism. Only the
  // first node fields are read, which leaves the further nodes of a quadratic element out of the
  // mean.
  const int32_t corners = is_tetrahedron(cls) ? 4 : is_hexahedron(cls) ? 8 : 6;
  double centre[3] = {0.0, 0.0, 0.0};
  for (int32_t j = 1; j <= corners; ++j) {
    // Word 1 is the element ID and word 2 the part, so node j sits in word j + 2. The command
    // holds user node IDs, which must be turned into node numbers before the coordinates are read:
    // node 2 has its x at position 4.
    const int32_t n = node_u2i_(tables::element_word(cls, k, j + 2), kClassKeyword[cls]);
    for (int c = 0; c < 3; ++c) centre[c] += db_at(slot::ip_node_coord, 3LL * (n - 1) + c + 1);
  }
  for (double& x : centre) x /= corners;
  int32_t flag = 0;
  geometry_inside_(std::span<const double, 3>(centre, 3), data, geometry_type, flag, 0.0);
  return flag == 1;
}

// Writes the block heading for command 1 only, so the caller has to echo the commands in ascending
// order, each one once.
void echo(int32_t k, int32_t type, int32_t entity, int32_t order, int32_t geometry,
          int32_t converted) {
  if (k == 1) {
    write_iinfo_("[ CHANGE POLYNOMIAL ORDER ]", 0, 27, 0);
    write_blank_();
  }
  char title[kTitleChars];
  int32_t non_blank = 0;
  set_title_(tables::title_text(kw, k, kTitleChars), title, non_blank, kTitleChars);
  char name[kEntityTypeNameWidth];
  get_entity_type_(type, name);
  write_cinfo_(info_label("  TITLE"), std::string_view(title, kTitleChars), kInfoLabelWidth, 40);
  write_cinfo_(info_label("  Entity type"), std::string_view(name, kEntityTypeNameWidth),
               kInfoLabelWidth, kEntityTypeNameWidth);
  write_iinfo_(info_label("  Entity ID"), type == 100 ? 0 : entity, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Polynomial order"), order, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Geometry ID"), geometry, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Converted elements"), converted, kInfoLabelWidth, 1);
  write_blank_();
}

// Element IDs of the set, in order, zeros skipped; every ID must name an element.
std::vector<int32_t> element_set_members(int32_t k, int32_t set_id, std::span<const int32_t> u2i) {
  // find_set_ overwrites its first argument and leaves -1 there for an unknown set, so set_id is
  // kept apart for the message.
  int32_t found = set_id, first = 0, last = -1, record = 0, reserved = 0;
  find_set_(found, kKeywordSetElement, first, last, record, reserved, 0);
  if (found == -1) error1_(kw, k, 1, 2, kMsgInvalidElementSetId, 1, set_id, 0, 0);
  std::vector<int32_t> ids;
  const slot::I records = db_sub(slot::ip_ikey, kKeywordSetElement);
  const int32_t largest = ig(kLargestElementId);
  for (int32_t i = first; i <= last; ++i) {
    const int32_t id = db_at(records, i);
    if (id == 0) continue;
    // The range tests must come before the table access, since id - 1 is the index. A first word
    // of 0 marks an ID that no element uses. Repeated IDs are kept, so an element listed twice is
    // also counted twice.
    if (id < 1 || id > largest || u2i[3 * static_cast<size_t>(id - 1)] == 0)
      error1_(kw, k, 1, 2, kMsgInvalidElementId, 1, id, 0, 0);
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

// Handles each command in turn: geometry and order are checked first, then the elements are found
// through an element set or through a list of parts. Only word 3 of an element's entry is written.
// The selection reads word 2 or the element commands, which stay as they are, so a later command
// still finds the same elements and its target replaces the earlier one.
void init_solid_3_(std::span<int32_t> element_u2i, int32_t commands) {
  constexpr int32_t kClasses[] = {kTetl, kHexl, kTetq, kHexq, kPril, kPriq};
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t type = tables::int_word(kw, k, 1);
    const int32_t entity = tables::int_word(kw, k, 2);
    const int32_t order = tables::int_word(kw, k, 3);
    const int32_t geometry = tables::int_word(kw, k, 4);
    int32_t converted = 0;

    int32_t geometry_type = 0;
    GeoRecord data{};
    if (geometry != 0) {
      // A copy, because get_geo_data_ reports an unknown geometry by setting it to -1 and the
      // message needs the ID as written.
      int32_t g = geometry;
      get_geo_data_(g, geometry_type, data, 0);
      if (g == -1) error1_(kw, k, 1, 4, kMsgInvalidGeometryId, 1, geometry, 0, 0);
      if (geometry_type == 5 || geometry_type == 6 || geometry_type == 8)
        error1_(kw, k, 1, 4, kMsgInvalidGeometryType, 1, geometry, 0, 0);
    }
    if (order < 1 || order > 3) error1_(kw, k, 1, 3, kMsgInvalidPolynomialOrder, 1, order, 0, 0);

    if (type == 5) {
      // Element set: every listed element counts; the geometry selects as on
      // the part path.
      const std::vector<int32_t> ids = element_set_members(k, entity, element_u2i);
      for (int32_t id : ids) {
        int32_t* u2i = element_u2i.data() + 3 * static_cast<size_t>(id - 1);
        ++converted;
        const int32_t target = target_class(u2i[1], order);
        if (target == 0) continue;
        int32_t position, record_class;
        // The table holds two words per user ID, the command position and then the class: ID 3
        // uses words 5 and 6. inside_geometry reads the element command, so it needs this position
        // and not the internal element index.
        position = db_at(slot::ip_element_u2k, 2LL * id - 1);
        record_class = db_at(slot::ip_element_u2k, 2LL * id);
        if (!inside_geometry(record_class, position, geometry_type, data)) continue;
        u2i[2] = target;
      }
      echo(k, type, entity, order, geometry, converted);
      continue;
    }

    std::vector<int32_t> parts;
    if (type == 6) {
      parts.push_back(entity);
    } else if (type == 7 || type == 100) {
      // Also overwritten with -1 when the set is unknown; the message therefore names entity.
      int32_t set_id = type == 100 ? kAllPartsSet : entity;
      int32_t count = 0;
      mark_parts_in_set_(parts, count, set_id, 0);
      if (set_id == -1) error1_(kw, k, 1, 2, kMsgInvalidPartSetId, 1, entity, 0, 0);
      // An empty result stops the run only for a part set with a positive ID. With type 100 it
      // passes, and the command is echoed with 0 converted elements.
      if (count == 0 && type == 7 && entity > 0)
        error1_(kw, k, 1, 2, kMsgEmptySet, 1, entity, 0, 0);
      // The count decides how many entries are valid. The lower bound of 0 keeps a negative count
      // from becoming a huge size.
      parts.resize(static_cast<size_t>(std::max(count, 0)));
    } else {
      error1_(kw, k, 1, 1, kMsgInvalidEntityType, 1, type, 0, 0);
    }
    if (parts.size() == 1 && part_u2i_(parts[0], 0) == 0)
      error1_(kw, k, 1, 2, kMsgInvalidPartId, 1, parts[0], 0, 0);

    for (int32_t part_id : parts) {
      for (int32_t cls : kClasses) {
        // Never 0 here, because kClasses holds just the linear and quadratic classes.
        const int32_t target = target_class(cls, order);
        for (int32_t e = 1; e <= tables::element_commands(cls); ++e) {
          if (tables::element_word(cls, e, 2) != part_id) continue;
          if (!inside_geometry(cls, e, geometry_type, data)) continue;
          const int32_t id = tables::element_word(cls, e, 1);
          // Three words per user ID, the target being the last: ID 2 writes index 5.
          element_u2i[3 * static_cast<size_t>(id - 1) + 2] = target;
          // Elements whose class already equals the target are counted too, for example a kTetq
          // element with order 2.
          ++converted;
        }
      }
    }
    echo(k, type, entity, order, geometry, converted);
  }
}
