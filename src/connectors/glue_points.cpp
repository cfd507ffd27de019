// What the glue surfaces and glue lines share: face points, the solid
// element behind a face, anchors inside it and the glue mass.
#include "connectors/glue_points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables_internal.h"
#include "model_tables.h"
#include "shape_functions.h"
#include "units.h"

namespace glue {

namespace {
// Squared correction at which the anchor search stops (about 1e-11 in the
// element's natural coordinates).
constexpr double kTightTolerance = 1e-22;
}  // namespace

// A face type outside 1 to 6 gives a count of 0, so the loops in face_point and add_face_mass do
// nothing for such a face.
FaceNodes face_nodes(int32_t face) {
  FaceNodes f;
  get_face_nodes_(face, std::span<int32_t, 16>(f.nodes, 16));
  f.type = face_type_(face);
  f.count = f.type >= 1 && f.type <= 6 ? kFaceTypeNodes[f.type] : 0;
  return f;
}

void face_point(const FaceNodes& f, const double* xi, const double* coord, double* shape,
                double* x) {
  double pt[3] = {xi[0], xi[1], xi[2]};
  shapefun_(pt, f.type, shape);
  x[0] = x[1] = x[2] = 0.0;
  for (int k = 0; k < f.count; ++k) {
    // Node numbers start at 1 and coord holds three values per node, so node 5 starts at
    // coord[12]. The 64-bit cast keeps the product from overflowing in large models.
    const double* c = coord + 3 * (static_cast<int64_t>(f.nodes[k]) - 1);
    for (int i = 0; i < 3; ++i) x[i] += shape[k] * c[i];
  }
}

void face_normal(int32_t face, const double* xi, double* n) {
  std::array<double, 3> s{xi[0], xi[1], xi[2]}, v{};
  face_normal_at_parametric_location_(face, s, v);
  for (int i = 0; i < 3; ++i) n[i] = v[static_cast<size_t>(i)];
}

void element_behind(int32_t face, int32_t& element, int32_t& cls) {
  // ip_face_2 holds the first sharer entry of each face, so the next face's start less one is this
  // face's last. Entry j is the pair of words 2j - 1 (element) and 2j (class) of ip_face_3. With
  // starts 7 and 9 the sharers are entries 7 and 8: entry 8 is read from words 15 and 16, or entry
  // 7 from words 13 and 14 when the flag is -1.
  const int32_t first = db_at(slot::ip_face_2, face);
  const int32_t last = db_at(slot::ip_face_2, face + 1) - 1;
  // A second sharer is the live one unless the face's flag names the first.
  const int32_t j = last <= first || db_at(slot::ip_face_ext, face) == -1 ? first : last;
  element = db_at(slot::ip_face_3, 2LL * j - 1);
  cls = db_at(slot::ip_face_3, 2LL * j);
}

// Three of the four natural coordinates are enough, because natural_of rebuilds the one dropped
// here; the two must change together. A prism drops its third coordinate, other classes the
// fourth.
void keep_natural(int32_t cls, const double* natural, double* kept) {
  kept[0] = natural[0];
  kept[1] = natural[1];
  kept[2] = is_prism(cls) ? natural[3] : natural[2];
}

void natural_of(int32_t cls, const double* kept, double* natural) {
  // With kept values 0.2, 0.3, -0.4 a prism gets 0.2, 0.3, 0.5, -0.4; another class gets 0.2, 0.3,
  // -0.4, 0.9.
  if (is_prism(cls)) {
    natural[0] = kept[0], natural[1] = kept[1], natural[2] = 1.0 - kept[0] - kept[1];
    natural[3] = kept[2];
  } else {
    natural[0] = kept[0], natural[1] = kept[1], natural[2] = kept[2];
    natural[3] = 1.0 - kept[0] - kept[1] - kept[2];
  }
}

void locate_anchor(int32_t element, int32_t cls, const double* x, double* kept) {
  double natural[4] = {0.0, 0.0, 0.0, 0.0};
  parloc_(element, cls, x, natural, kTightTolerance);
  // The comparison is negated so that a NaN also counts as a failed search. The second try starts
  // again from zero, not from the diverged values, and accepts a coarser correction.
  if (!(std::fabs(natural[0]) < 1e5 && std::fabs(natural[3]) < 1e5)) {
    for (double& v : natural) v = 0.0;
    parloc_(element, cls, x, natural, 1e-6);
  }
  keep_natural(cls, natural, kept);
}

// Inverse of locate_anchor: turns the three kept coordinates back into a point, using the current
// coord. The caller's nodes array must have room for kMaxElementNodes entries; the return value
// tells how many are used.
int32_t anchor(int32_t element, int32_t cls, const double* kept, const double* coord,
               int32_t* nodes, double* shape, double* x) {
  const int32_t count = element_nodes_(element, cls, std::span<int32_t>(nodes, kMaxElementNodes));
  double natural[4];
  natural_of(cls, kept, natural);
  iso_parametric_shapefun_solid_(cls, natural, shape);
  x[0] = x[1] = x[2] = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const double* c = coord + 3 * (static_cast<int64_t>(nodes[k]) - 1);
    for (int i = 0; i < 3; ++i) x[i] += shape[k] * c[i];
  }
  return count;
}

void add_face_mass(const FaceNodes& f, const double* xi, double mass) {
  double b[16] = {};
  double pt[3] = {xi[0], xi[1], xi[2]};
  shapefun_b_(pt, f.type, b);
  // Only half of the mass goes to this face, and it is added to what the nodes already carry, so a
  // repeated call counts twice. With mass 8 and a weight of 0.25 a node gains 1.
  for (int k = 0; k < f.count; ++k) db_at(slot::ip_node_mass, f.nodes[k]) += 0.5 * b[k] * mass;
}

std::string_view command_title(int32_t kw, int32_t k) {
  const int64_t width = kLongTitleWidth + keyword_record_length(kPoolC, kw);
  return tables::title_text(kw, k, width).substr(0, kLongTitleWidth);
}

std::string report_title(int32_t kw, int32_t k, int32_t id, int32_t width) {
  std::array<char, kLongTitleWidth> title{}, adjusted{};
  int32_t has_title = 0;
  set_title_(command_title(kw, k), title, has_title, kLongTitleWidth);
  title_adjust_(title, adjusted, id, width);
  // The result is exactly width characters, trailing blanks included, and width must not exceed
  // kLongTitleWidth, the size of the buffer.
  return std::string(adjusted.data(), static_cast<size_t>(width));
}

int32_t title_cards(int32_t kw, int32_t k) {
  std::array<char, kLongTitleWidth> title{};
  int32_t has_title = 0;
  set_title_(command_title(kw, k), title, has_title, kLongTitleWidth);
  return has_title != 0 ? 1 : 0;
}

void title_table_head(int unit, int32_t width) {
  const std::string ruler = "#" + std::string(static_cast<size_t>(width + 2), '-') + "|--------|";
  // The 5 is the length of "title"; an odd blank goes to the right. Width 80 gives 82 columns: 38
  // blanks, the word, 39 blanks. A width below 3 would make a blank count negative.
  const int32_t left = (width + 2 - 5) / 2;
  const std::string head = "#" + std::string(static_cast<size_t>(left), ' ') + "title" +
                           std::string(static_cast<size_t>(width + 2 - 5 - left), ' ') +
                           "|   id   |";
  unit_write_line(unit, ruler);
  unit_write_line(unit, head);
  unit_write_line(unit, ruler);
}

std::string entity_type_name(int32_t type) {
  std::array<char, kEntityTypeNameWidth> name{};
  name.fill(' ');
  get_entity_type_(type, name);
  return std::string(trimmed_fixed_text(name));
}

}  // namespace glue
