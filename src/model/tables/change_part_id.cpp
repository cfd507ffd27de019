// "CHANGE_PART_ID": moves solid elements to another part in their raw
// commands, before any element table is built, and echoes the commands.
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

// Rewrites the part word of raw solid element commands, picked by their present part, by whether
// their corner centre lies in a geometry, or by both, and prints a summary. The init routine first
// indexes the NODE commands by user ID. Each command then checks its target part and geometry,
// collects the matching elements and writes the new part. It leaves a row of info words per
// command for the print routine, so it has to run first.
constexpr int32_t kw = kKeywordChangePartId;

// Corner centre of an element command from the node coordinates of the NODE
// commands (the record as written). A corner that no NODE command defines
// stops the run as the corner-node check would.
void corner_centre(int32_t cls, int32_t k, const std::vector<int32_t>& command_of,
                   double centre[3]) {
  // Only the leading 4, 8 or 6 nodes of the list are averaged, however many nodes the class has.
  const int32_t corners = is_tetrahedron(cls) ? 4 : is_hexahedron(cls) ? 8 : 6;
  centre[0] = centre[1] = centre[2] = 0.0;
  for (int32_t j = 1; j <= corners; ++j) {
    const int32_t id = tables::element_word(cls, k, j + 2);
    // The range test comes before the lookup because a corner may name an ID above the largest
    // defined one; 0 stands for undefined.
    const int32_t command =
        id >= 1 && static_cast<size_t>(id) < command_of.size() ? command_of[id] : 0;
    if (command == 0) {
      // For prisms the message carries the element ID instead of the node ID. Stop flag 1 does not
      // return, so the second call is not reached after this one.
      if (is_prism(cls))
        error1_(kClassKeyword[cls], k, 1, j + 2, kMsgBadElementConnectivity, 1,
                tables::element_word(cls, k, 1), 0, 0);
      error1_(kClassKeyword[cls], k, 1, j + 2, kMsgInvalidNodeId, 1, id, 0, 0);
    }
    for (int c = 0; c < 3; ++c) centre[c] += tables::real_word(kKeywordNode, command, c + 1);
  }
  for (int c = 0; c < 3; ++c) centre[c] /= corners;
}

void command_title(int32_t k, char title[kLongTitleWidth]) {
  int32_t non_blank = 0;
  set_title_(tables::title_text(kw, k, kLongTitleWidth), std::span<char>(title, kLongTitleWidth),
             non_blank, kLongTitleWidth);
}

}  // namespace

void init_change_part_id_(std::span<int32_t> info, int32_t commands) {
  // NODE command of every node user ID.
  int32_t largest = 0;
  const int32_t nodes = ig(kNodeCount);
  for (int32_t k = 1; k <= nodes; ++k)
    largest = std::max(largest, tables::int_word(kKeywordNode, k, 1));
  // Indexed directly by user ID, so its size follows the largest ID, not the node count: IDs 5 and
  // 900 need 901 entries.
  std::vector<int32_t> command_of(static_cast<size_t>(largest) + 1, 0);
  for (int32_t k = 1; k <= nodes; ++k) {
    const int32_t id = tables::int_word(kKeywordNode, k, 1);
    // If an ID is repeated, the last NODE command wins.
    if (id >= 1) command_of[id] = k;
  }

  std::vector<std::pair<int32_t, int32_t>> selected;  // (class, command)
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t id = tables::int_word(kw, k, 1);
    const int32_t from = tables::int_word(kw, k, 2);
    const int32_t to = tables::int_word(kw, k, 3);
    int32_t geometry = tables::int_word(kw, k, 4);
    if (part_u2i_(to, 0) == 0) error1_(kw, k, 2, 2, kMsgInvalidPartId, 1, to, 0, 0);
    int32_t type = 0;
    GeoRecord data{};
    if (geometry != 0) {
      // The lookup gets a copy because it reports failure by setting its argument to -1; the
      // message and the info row still need the ID as given.
      int32_t g = geometry;
      get_geo_data_(g, type, data, 0);
      if (g == -1) error1_(kw, k, 2, 3, kMsgInvalidGeometryId, 1, geometry, 0, 0);
    }
    // Select first (every centre found), then move.
    selected.clear();
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      for (int32_t e = 1; e <= tables::element_commands(cls); ++e) {
        // A source part of 0 accepts elements of every part; with no geometry either, all solid
        // elements move.
        if (from != 0 && tables::element_word(cls, e, 2) != from) continue;
        double centre[3];
        // Computed even when no geometry is given, so an undefined corner node stops the run in
        // that case too.
        corner_centre(cls, e, command_of, centre);
        if (geometry != 0) {
          int32_t inside = 0;
          geometry_inside_(std::span<const double, 3>(centre, 3), data, type, inside, 0.0);
          if (inside != 1) continue;
        }
        selected.emplace_back(cls, e);
      }
    }
    // Later commands see these new parts: 1 to 2 followed by 2 to 3 takes the elements of part 1
    // to part 3.
    for (auto [cls, e] : selected) tables::element_word(cls, e, 2) = to;
    int32_t* row = info.data() + kChangePartIdInfoWords * static_cast<size_t>(k - 1);
    row[0] = id;
    row[1] = from;
    row[2] = to;
    row[3] = geometry;
    row[4] = static_cast<int32_t>(selected.size());
  }
}

void init_change_part_id_info_(std::span<const int32_t> info, int32_t commands) {
  if (commands < 1) return;
  write_iinfo_("[ CHANGE PART ID ]", 0, 18, 0);
  write_blank_();
  // Paired by position with the words of an info row, so the order here and in the init routine
  // must change together.
  const char* labels[] = {"  Command ID",
                          "  Part from",
                          "  Part to",
                          "  Geometry ID",
                          "  Converted solid elements",
                          "  Converted rebar elements"};
  for (int32_t k = 1; k <= commands; ++k) {
    char title[kLongTitleWidth];
    command_title(k, title);
    write_cinfo_(info_label("  TITLE"), std::string_view(title, kLongTitleWidth), kInfoLabelWidth,
                 40);
    const int32_t* row = info.data() + kChangePartIdInfoWords * static_cast<size_t>(k - 1);
    for (int i = 0; i < 6; ++i) write_iinfo_(info_label(labels[i]), row[i], kInfoLabelWidth, 1);
    write_blank_();
  }
}
