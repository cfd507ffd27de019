// Set-up of the "OUTPUT_SECTION" commands: every command becomes a section
// record with the part of the mesh its plane cuts, the title table of
// "section.out" and the echo in the info file. Two passes: the first counts
// the list entries, the second fills the lists the build sized from them.
//
// Internal-force method (seventh field -1): the element faces of the cut
// (found in waves from the face nearest to the system's origin), their nodes
// and the elements behind the cut. Sampling-point method (otherwise): a grid
// of points over the cut, each mapped to the nearest integration point of the
// element that holds it (section_sampling.cpp).
#include "output/sensors/section_setup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "coordinate_systems.h"
#include "database.h"
#include "element_classes.h"
#include "face_projection.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_tables.h"
#include "output/sensors/sections.h"
#include "output_entry.h"
#include "text.h"
#include "units.h"

namespace sections {
namespace {

constexpr int32_t kw = kKeywordOutputSection;
constexpr int kTableTitleWidth = 100;
constexpr double kStartNormal = 0.8;

std::string_view title_of(int32_t k) {
  const int64_t width = kLongTitleWidth + keyword_record_length(kPoolC, kw);
  return tables::title_text(kw, k, width).substr(0, kLongTitleWidth);
}

double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void open_section_file() {
  open_title_table_file_(kStream, file_name_slot(kSlotSection));
}

// Unit normal of a face from its corners (kept for interior faces too).
std::array<double, 3> face_normal(int32_t f) {
  FaceGeometry g = face_geometry(f);
  return {g.normal[0], g.normal[1], g.normal[2]};
}

// Faces at a node, growing the buffer until every one fits.
void faces_at_node(int32_t node, std::vector<int32_t>& buffer, int32_t& count) {
  if (buffer.empty()) buffer.resize(1000);
  while (get_faces_using_node_(node, buffer, count) != 0) buffer.resize(2 * buffer.size());
}

bool interior_face(int32_t f) {
  return db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f) >= 2;
}

// The interior face nearest to the origin among those facing along Z (ties:
// the lowest index); 0 without one.
int32_t start_face(const Command& c) {
  const int32_t faces = ig(kFaceCount);
  int32_t best = 0;
  double best_measure = 1e20;
  for (int32_t f = 1; f <= faces; ++f) {
    if (db_at(slot::ip_face_ext, f) != 0 || !interior_face(f)) continue;
    if (std::abs(dot3(face_normal(f).data(), c.z.data())) < kStartNormal) continue;
    std::array<double, 3> xi{};
    double d = 0.0, e = 0.0;
    face_parloc_point_(c.origin, f, xi, d, e, 0);
    const double measure = std::sqrt(e * e + d * d);
    if (measure < best_measure) best_measure = measure, best = f;
  }
  return best;
}

// The faces of the cut in waves from the start face: the faces at the corner
// nodes of a wave's faces that face along Z join the next wave. Interior faces
// only: a boundary face has no element on its other side.
void cut_faces(int32_t first, const Command& c, std::vector<int8_t>& face_mark,
               std::vector<int8_t>& node_mark) {
  std::vector<int32_t> wave{first}, next, at_node;
  face_mark[first - 1] = 1;
  while (!wave.empty()) {
    next.clear();
    for (int32_t f : wave) {
      std::array<int32_t, 16> nodes{};
      get_face_nodes_(f, nodes);
      for (int32_t n : nodes)
        if (n > 0) node_mark[n - 1] = 1;
      for (int k = 0; k < 4 && nodes[k] != 0; ++k) {
        int32_t count = 0;
        faces_at_node(nodes[k], at_node, count);
        for (int32_t j = 0; j < count; ++j) {
          const int32_t g = at_node[j];
          if (face_mark[g - 1] != 0 || !interior_face(g)) continue;
          if (!(std::abs(dot3(face_normal(g).data(), c.z.data())) > kStartNormal)) continue;
          face_mark[g - 1] = 1;
          next.push_back(g);
        }
      }
    }
    std::swap(wave, next);
  }
}

// The elements behind the cut: of each cut face the element on its negative
// side, and every further element that
// touches the cut at an edge or a corner and lies behind it (its centre on
// the negative side of its cut nodes), since it too passes force through the
// cut nodes.
std::vector<Listed> elements_behind(const Command& c, const std::vector<int8_t>& face_mark,
                                    const std::vector<int8_t>& node_mark) {
  std::vector<Listed> list;
  for (size_t i = 0; i < face_mark.size(); ++i) {
    if (face_mark[i] == 0) continue;
    const int32_t f = static_cast<int32_t>(i + 1);
    const int32_t p = db_at(slot::ip_face_2, f);
    const FaceGeometry g = face_geometry(f);
    // The element on the negative side: by the side its centre lies on, so
    // that the choice holds whichever element the face's node order follows.
    for (int32_t q = p; q <= p + 1; ++q) {
      const int32_t e = db_at(slot::ip_face_3, 2LL * q - 1), cls = db_at(slot::ip_face_3, 2LL * q);
      std::array<double, 3> centre{};
      element_center_(e, cls, centre);
      const double side[3] = {centre[0] - g.centre[0], centre[1] - g.centre[1],
                              centre[2] - g.centre[2]};
      if (dot3(side, c.z.data()) < 0.0) list.push_back({element_i2u_(e, cls), e, cls});
    }
  }
  std::array<int32_t, 64> nodes{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t count = ig(kSolidCountFirst + cls - 1);
    const int32_t nn = kClassNodes[cls];
    for (int32_t e = 1; e <= count; ++e) {
      element_nodes_(e, cls, nodes);
      double centre[3] = {}, cut[3] = {};
      int32_t on_cut = 0;
      for (int32_t j = 0; j < nn; ++j) {
        const double* x = &db_at(slot::ip_node_coord, 3LL * (nodes[j] - 1) + 1);
        for (int r = 0; r < 3; ++r) centre[r] += x[r] / nn;
        if (node_mark[nodes[j] - 1] == 0) continue;
        ++on_cut;
        for (int r = 0; r < 3; ++r) cut[r] += x[r];
      }
      if (on_cut == 0) continue;
      const double side[3] = {centre[0] - cut[0] / on_cut, centre[1] - cut[1] / on_cut,
                              centre[2] - cut[2] / on_cut};
      if (dot3(side, c.z.data()) < 0.0) list.push_back({element_i2u_(e, cls), e, cls});
    }
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end(),
                         [](const Listed& a, const Listed& b) {
                           return a.index == b.index && a.cls == b.cls;
                         }),
             list.end());
  return list;
}

void internal_force_section(int32_t k, int32_t s, const Command& c, int32_t pass, Counts& n) {
  std::vector<int8_t> face_mark(static_cast<size_t>(ig(kFaceCount)), 0);
  std::vector<int8_t> node_mark(static_cast<size_t>(ig(kNodeCount)), 0);
  const int32_t first = start_face(c);
  if (first == 0) error0_(kw, k, c.card, 4, kMsgTooFewNodesNearOrigin, 1);
  cut_faces(first, c, face_mark, node_mark);
  const std::vector<Listed> behind = elements_behind(c, face_mark, node_mark);
  int_word(s, kNodeFirst) = n.nodes + 1;
  int_word(s, kElementFirst) = n.elements + 1;
  int_word(s, kFaceFirst) = n.faces + 1;
  for (size_t i = 0; i < face_mark.size(); ++i) {
    if (face_mark[i] == 0) continue;
    ++n.faces;
    if (pass == 2) db_at(slot::ip_section_face, n.faces) = static_cast<int32_t>(i + 1);
  }
  for (size_t i = 0; i < node_mark.size(); ++i) {
    if (node_mark[i] == 0) continue;
    ++n.nodes;
    if (pass == 2) db_at(slot::ip_section_node, n.nodes) = static_cast<int32_t>(i + 1);
  }
  for (const Listed& e : behind) {
    ++n.elements;
    if (pass == 2) {
      db_at(slot::ip_section_element, 2LL * n.elements - 1) = e.index;
      db_at(slot::ip_section_element, 2LL * n.elements) = e.cls;
    }
  }
  int_word(s, kNodeFirst + 1) = n.nodes;
  int_word(s, kElementFirst + 1) = n.elements;
  int_word(s, kFaceFirst + 1) = n.faces;
}

void echo(int32_t k, const Command& c, int32_t s, int32_t sampling_points) {
  write_iinfo_(info_label("  SECTION ID"), c.id, kInfoLabelWidth, 1);
  const std::string_view title = trim_blanks(title_of(k));
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  std::array<char, 20> type{};
  get_entity_type_(c.entity_type, type);
  write_cinfo_(info_label("  Entity type"), std::string_view(type.data(), type.size()),
               kInfoLabelWidth, static_cast<int32_t>(type.size()));
  write_iinfo_(info_label("  Entity ID"), c.entity == -100 ? 0 : c.entity, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Coordinate system ID"), c.csys, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Section radius"), c.radius, kInfoLabelWidth);
  if (c.points == 0)
    write_iinfo_(info_label("  Number of faces"),
                 int_word(s, kFaceFirst + 1) - int_word(s, kFaceFirst) + 1, kInfoLabelWidth, 1);
  else
    write_iinfo_(info_label("  Number of sampling points"), sampling_points, kInfoLabelWidth, 1);
  write_blank_();
}

Command read_command(int32_t k) {
  Command c;
  c.id = tables::int_word(kw, k, 1);
  c.entity_type = tables::int_word(kw, k, 2);
  c.entity = tables::int_word(kw, k, 3);
  c.csys = tables::int_word(kw, k, 4);
  c.radius = tables::real_word(kw, k, 1);
  c.max_spacing = tables::real_word(kw, k, 2);
  const int32_t field = tables::int_word(kw, k, 5);
  std::array<char, kLongTitleWidth> title{};
  int32_t has_title = 0;
  set_title_(title_of(k), title, has_title, kLongTitleWidth);
  c.card = has_title != 0 ? 2 : 1;
  // Below -1 there is no method: a negative target would place no point.
  if (field < kInternalForceField) error1_(kw, k, c.card, 7, kMsgInvalidValue, 1, field, 0, 0);
  c.points = field == 0 ? kDefaultPoints : field == kInternalForceField ? 0 : field;
  int32_t type = 0;
  std::array<double, 3> velocity{};
  get_csys_data_(c.csys, 1, kw, type, c.origin, c.x, c.y, c.z, velocity);
  return c;
}

void table_line(int32_t k, int32_t id) {
  std::array<char, kLongTitleWidth> title{}, adjusted{};
  int32_t has_title = 0;
  set_title_(title_of(k), title, has_title, kLongTitleWidth);
  title_adjust_(title, adjusted, id, kTableTitleWidth);
  fwrite_unit(kStream, "(a2,a100,i10)",
              {"#%", std::string_view(adjusted.data(), kTableTitleWidth), id});
}

}  // namespace
}  // namespace sections

void init_section_output_(int32_t& nodes, int32_t& elements, int32_t& faces, int32_t& points,
                          int32_t pass) {
  using namespace sections;
  Counts n;
  const int32_t commands = ig(kSectionCount);
  const bool logs = ig(kLogFilesFlag) != 0;
  if (pass == 1) {
    write_iinfo_("[ OUTPUT SECTION ]", 0, 18, 0);
    write_blank_();
  }
  for (int32_t k = 1; k <= commands; ++k) {
    error_code_(kw, k, -1, -1);
    const Command c = read_command(k);
    int_word(k, kId) = c.id;
    if (pass == 1 && logs) {
      if (k == 1) open_section_file();
      table_line(k, c.id);
    }
    // The system's axes at set-up are the frame of either method.
    for (int r = 0; r < 3; ++r) {
      real_word(k, kAxisX + r) = c.x[r];
      real_word(k, kAxisY + r) = c.y[r];
      real_word(k, kAxisZ + r) = c.z[r];
    }
    int32_t kept = 0;
    if (c.points == 0)
      internal_force_section(k, k, c, pass, n);
    else
      kept = sampling_point_section(k, k, c, pass, n);
    if (pass == 2) echo(k, c, k, kept);
  }
  nodes = n.nodes;
  elements = n.elements;
  faces = n.faces;
  points = n.records;
}
