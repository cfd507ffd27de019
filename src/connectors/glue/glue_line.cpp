// Glue lines (*CONNECTOR_GLUE_LINE): an adhesive bead laid along a 3-D path
// between two surfaces. The set-up places glue points along the path every
// dx (each carrying its share of the bead's area), attaches each to a face of
// both entities, drops the points that find no face on one side and adds the
// glue mass; every cycle each point acts as an elastic layer between its
// point on face 1 and its anchor in the element of face 2, softening
// linearly in mixed mode to its fracture energy.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "connectors/glue/glue_laws.h"
#include "connectors/glue/glue_points.h"
#include "connectors_entry.h"
#include "database.h"
#include "face_projection.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "paths.h"
#include "shape_functions.h"
#include "units.h"
#include "output_entry.h"

namespace {

// Keyword under which the command table is read and errors are reported throughout this file.
constexpr int32_t kw = kKeywordConnectorGlueLine;
// Output unit shared by the set-up, which opens it and writes the title table, and the per-cycle
// pass, which appends the rows.
constexpr int kUnit = 138;
// Has to agree with the a100 field in the title formats below.
constexpr int32_t kTitleWidth = 100;
// Faces whose outside measure reaches the failure marker have no foot point.
constexpr double kNoFoot = kFaceLocationFailed;

// Geometry cache over the point records. The set-up invalidates it because it rewrites those
// records, and the per-cycle pass refreshes it before any point is evaluated.
glue::PointCache g_cache;

// Lines and words both count from 1, so word w of line g lies at kRecordWords * (g - 1) + w; the
// product is formed in 64 bits. Words: 1 the ID, 2 and 3 the first and last point, 4 the
// closed-path flag.
int32_t& iline_word(int32_t g, int w) {
  return db_at(slot::ip_glue_line_idata, int64_t{glue::kRecordWords} * (g - 1) + w);
}
// Words 1 to 4 hold the strengths and fracture energies, 5 and 6 the normal and shear stiffness, 7
// the stable step, 8 the dissipated energy, 9 the thickness and 10 the density.
double& rline_word(int32_t g, int w) {
  return db_at(slot::ip_glue_line_rdata, int64_t{glue::kRecordWords} * (g - 1) + w);
}
// Words 1 and 2 are the faces on either side, 0 when none was found; 3 and 4 are the element
// behind face 2 and its class.
int32_t& ipoint(int32_t p, int w) {
  return db_at(slot::ip_glue_point_idata, int64_t{glue::kPointWords} * (p - 1) + w);
}
// Words 1 to 3 are the position on the path, 4 to 6 and 7 to 9 the face coordinates on faces 1 and
// 2, 12 the area, 13 the damage, 14 to 16 the anchor's place in its element and 17 to 19 the point
// on face 1.
double& rpoint(int32_t p, int w) {
  return db_at(slot::ip_glue_point_rdata, int64_t{glue::kPointWords} * (p - 1) + w);
}

// One command in plain values. card2 is the number of the second data card and serves only to
// point error messages at the right card.
struct Command {
  int32_t id = 0, type1 = 0, entity1 = 0, type2 = 0, entity2 = 0, path_id = 0, mode = 0;
  int32_t card2 = 2;
  double tol = 0.0, dx = 0.0, width = 0.0, h = 0.0, rho = 0.0, e = 0.0, nu = 0.0;
  glue_law::Strength strength;
};

Command read_command(int32_t k) {
  Command c;
  c.id = tables::int_word(kw, k, 1);
  c.type1 = tables::int_word(kw, k, 2);
  c.entity1 = tables::int_word(kw, k, 3);
  c.type2 = tables::int_word(kw, k, 4);
  c.entity2 = tables::int_word(kw, k, 5);
  c.path_id = tables::int_word(kw, k, 6);
  c.tol = tables::real_word(kw, k, 1);
  c.dx = tables::real_word(kw, k, 2);
  c.width = tables::real_word(kw, k, 3);
  c.h = tables::real_word(kw, k, 4);
  c.rho = tables::real_word(kw, k, 5);
  c.e = tables::real_word(kw, k, 6);
  c.nu = tables::real_word(kw, k, 7);
  c.strength = {tables::real_word(kw, k, 8), tables::real_word(kw, k, 9),
                tables::real_word(kw, k, 10), tables::real_word(kw, k, 11)};
  // The option is stored as a real; any positive value turns on mode 1 of the face search.
  c.mode = tables::real_word(kw, k, 12) > 0.0 ? 1 : 0;
  // Title cards push the data cards down: with one title card the second data card is card 3 and
  // the third, addressed as card2 + 1, is card 4.
  c.card2 = 2 + glue::title_cards(kw, k);
  return c;
}

// Refuses values that give an infinite stiffness, a zero step or an
// unbounded number of points, naming the field.
void check_command(int32_t k, const Command& c) {
  // The negated comparison also refuses a NaN, which dx <= 0 would let through. dx later divides
  // the segment lengths.
  if (!(c.dx > 0.0)) error0_(kw, k, c.card2, 7, kMsgValueNotPositive, 1);
  if (!(c.width > 0.0)) error0_(kw, k, c.card2, 8, kMsgValueNotPositive, 1);
  if (!(c.h > 0.0)) error0_(kw, k, c.card2 + 1, 1, kMsgValueNotPositive, 1);
  if (!(c.rho > 0.0)) error0_(kw, k, c.card2 + 1, 2, kMsgInvalidDensity, 1);
  if (!(c.e > 0.0)) error0_(kw, k, c.card2 + 1, 3, kMsgInvalidYoungModulus, 1);
  // At 0.5 the factor 1 - 2 nu in the constrained modulus becomes zero and the normal stiffness
  // infinite.
  if (c.nu < 0.0 || c.nu >= 0.5) error0_(kw, k, c.card2 + 1, 4, kMsgInvalidPoissonRatio, 1);
  // Zero is accepted, since the set-up replaces it by a default taken from the width.
  if (c.tol < 0.0) error0_(kw, k, c.card2, 6, kMsgInvalidValue, 1);
  glue::check_strength(kw, k, c.card2 + 1, 5, c.strength);
}

// Starts inverted, so the first point added sets both ends. A box that never received a point
// stays inverted and overlaps nothing.
struct Box {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  void add(const double* x) {
    for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], x[i]), hi[i] = std::max(hi[i], x[i]);
  }
  void grow(double g) {
    for (int i = 0; i < 3; ++i) lo[i] -= g, hi[i] += g;
  }
  // Boxes that merely touch count as overlapping, because only a strict gap along some axis
  // separates them.
  bool overlaps(const Box& b) const {
    for (int i = 0; i < 3; ++i)
      if (hi[i] < b.lo[i] || b.hi[i] < lo[i]) return false;
    return true;
  }
};

// Exterior faces of the entity whose corner box, grown by the root of the
// face's area, overlaps the path box; in face order.
std::vector<int32_t> candidates(const std::vector<int32_t>& mask, const Box& path) {
  std::vector<int32_t> list;
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    if (mask[static_cast<size_t>(f - 1)] == 0 || db_at(slot::ip_face_ext, f) == 0) continue;
    Box b;
    for (int k = 1; k <= 4; ++k) {
      const int32_t n = db_at(slot::ip_face_1, 6LL * (f - 1) + k);
      if (n < 1) continue;
      b.add(&db_at(slot::ip_node_coord, 3LL * (n - 1) + 1));
    }
    // The margin scales with the face: an area of 25 widens the box by 5 on each side. The max
    // keeps a negative area from turning the root into a NaN, which would spoil the comparisons.
    b.grow(std::sqrt(std::max(db_at(slot::ip_face_area, f), 0.0)));
    if (b.overlaps(path)) list.push_back(f);
  }
  return list;
}

// The face of the list that holds x best: |d| below tol and the smallest
// outside measure; between faces that both hold the foot inside, the nearer.
int32_t connect(const std::vector<int32_t>& list, const double* x, double tol, int32_t mode,
                double* xi) {
  int32_t best = 0;
  double best_a = 0.0, best_d = 0.0;
  for (const int32_t f : list) {
    std::array<double, 3> s{};
    double d = 0.0, a = 0.0;
    face_parloc_point_(std::span<const double, 3>(x, 3), f, s, d, a, mode);
    // Both tests are strict, and written so that a NaN distance is refused as well.
    if (!(std::fabs(d) < tol && a < kNoFoot)) continue;
    // The distance decides only between feet that are both inside. A foot inside at d = 0.3 beats
    // one that is 0.02 outside at d = 0; with two inside at 0.3 and 0.1 the second wins. On a full
    // tie the face earlier in the list stays.
    const bool better =
        best == 0 || a < best_a || (a == 0.0 && best_a == 0.0 && std::fabs(d) < best_d);
    if (!better) continue;
    best = f, best_a = a, best_d = std::fabs(d);
    for (int i = 0; i < 3; ++i) xi[i] = s[static_cast<size_t>(i)];
  }
  return best;
}

void title_table(int32_t lines) {
  if (ig(kLogFilesFlag) != 1) return;
  open_title_table_file_(kUnit, file_name_slot(kSlotGlueLine));
  for (int32_t k = 1; k <= lines; ++k) {
    const int32_t id = tables::int_word(kw, k, 1);
    fwrite_unit(kUnit, "(a2,a100,i10)", {"#%", glue::report_title(kw, k, id, kTitleWidth), id});
  }
  // The total row carries ID 0, matching the total rows written during the run, and is left out
  // for a single line, where it would repeat that line.
  if (lines > 1) {
    std::string total = "TOTAL";
    total.resize(kTitleWidth, ' ');
    fwrite_unit(kUnit, "(a2,a100,i10)", {"#%", total, 0});
  }
  fwrite_unit(kUnit, "(a1)", {"#"});
}

void info_i(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void info_r(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}
void info_c(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
}

// Called after the points are connected; the tolerance printed is the one in use, including the
// default when the input was zero.
void echo(int32_t k, const Command& c, int32_t connected, int32_t unconnected, double length,
          double area) {
  info_i("  GLUE LINE ID", c.id);
  std::string title(glue::command_title(kw, k));
  while (!title.empty() && title.back() == ' ') title.pop_back();
  info_c("  TITLE", title);
  info_c("  Entity type 1", glue::entity_type_name(c.type1));
  info_i("  Entity ID 1", c.entity1);
  info_c("  Entity type 2", glue::entity_type_name(c.type2));
  info_i("  Entity ID 2", c.entity2);
  info_i("  Path ID", c.path_id);
  info_i("  Connected points", connected);
  info_i("  Unconnected points", unconnected);
  info_r("  tol", c.tol);
  info_r("  dx", c.dx);
  info_r("  width", c.width);
  info_r("  h", c.h);
  info_r("  rho", c.rho);
  info_r("  E", c.e);
  info_r("  pr", c.nu);
  info_r("  sig_f", c.strength.sig);
  info_r("  tau_f", c.strength.tau);
  info_r("  G_I", c.strength.g1);
  info_r("  G_II", c.strength.g2);
  info_r("  Length of glue string", length);
  info_r("  Total glue area", area);
  write_blank_();
}

// Moves point `from` (all words) to position `to`.
void move_point(int32_t from, int32_t to) {
  if (from == to) return;
  for (int w = 1; w <= glue::kPointWords; ++w) ipoint(to, w) = ipoint(from, w);
  for (int w = 1; w <= glue::kPointWords; ++w) rpoint(to, w) = rpoint(from, w);
}

}  // namespace

// Runs twice over the same commands. Pass 1 fills the line records and counts points without
// touching a point record; pass 2 also fills and connects the points. `points` returns the number
// placed, including those later dropped, so it is a storage size and not a count of acting points.
void init_glue_line_(int32_t& points, int32_t pass) {
  points = 0;
  g_cache.invalidate();
  ig(kFractureEnergy) = 1;
  const int32_t lines = ig(kGlueLineCount);
  if (pass == 1) {
    title_table(lines);
    write_iinfo_("[ GLUE LINES ]", 0, 14, 0);
    write_blank_();
  }
  const int32_t faces = ig(kFaceCount);
  // The size is formed in size_t, so doubling the node and face counts cannot overflow 32 bits.
  // Both masks are reused and must be cleared for each line.
  std::vector<int32_t> mask1(2 * (static_cast<size_t>(ig(kNodeCount)) + faces) + 1);
  std::vector<int32_t> mask2(mask1.size());
  const int32_t attention_flag = kAttentionFlagBase + attention::kGlueLineNotConnected;
  const double* coord = db_view(slot::ip_node_coord).data();
  for (int32_t g = 1; g <= lines; ++g) {
    error_code_(kw, g, 0, 0);
    Command c = read_command(g);
    check_command(g, c);
    const glue_law::Layer layer = glue_law::layer(c.h, c.rho, c.e, c.nu);
    iline_word(g, 1) = c.id;
    glue::store_layer(&rline_word(g, 1), c.strength, layer);
    // The layer's thickness and density: the glue mass of part.out.
    rline_word(g, 9) = c.h;
    rline_word(g, 10) = c.rho;
    // For a width of 10 the default is 0.5. It has to be set before the points are connected,
    // since the strict test |d| < 0 would refuse every face.
    if (c.tol == 0.0) c.tol = 0.05 * c.width;

    const int32_t path = curve_3d_u2i_(c.path_id);
    if (path == 0) error1_(kw, g, c.card2, 5, kMsgInvalidPathId, 1, c.path_id, 0, 0);
    const int64_t base = static_cast<int64_t>(kPathRecordWords) * (path - 1);
    // First and last point are inclusive and count from 1: a path starting at point 5 has its
    // first coordinate at value 3 * 4 + 1 = 13.
    const int32_t p_first = db_at(slot::ip_lc3d_idat, base + kPathFirstPoint);
    const int32_t p_last = db_at(slot::ip_lc3d_idat, base + kPathLastPoint);
    const int32_t count = std::max(p_last - p_first + 1, 0);
    std::vector<double> path_points(3 * static_cast<size_t>(count));
    Box box;
    for (int32_t q = 0; q < count; ++q) {
      for (int i = 0; i < 3; ++i)
        path_points[3 * static_cast<size_t>(q) + static_cast<size_t>(i)] =
            db_at(slot::ip_lc3d_val, 3LL * (p_first + q - 1) + 1 + i);
      box.add(&path_points[3 * static_cast<size_t>(q)]);
    }
    // The margin is a tenth of the longest side: a straight path from 0 to 100 along x gets 10 in
    // all directions, y and z included. An empty path keeps its inverted box and so finds no
    // candidate faces.
    if (count > 0)
      box.grow(0.1 *
               std::max({box.hi[0] - box.lo[0], box.hi[1] - box.lo[1], box.hi[2] - box.lo[2]}));

    std::fill(mask1.begin(), mask1.end(), 0);
    std::fill(mask2.begin(), mask2.end(), 0);
    if (!glue::face_entity_type(c.type1))
      error1_(kw, g, c.card2, 1, kMsgInvalidEntityType, 1, c.type1, 0, 0);
    if (!glue::face_entity_type(c.type2))
      error1_(kw, g, c.card2, 3, kMsgInvalidEntityType, 1, c.type2, 0, 0);
    // Copies, because the marking routine reports an unknown entity by setting its argument to -1;
    // the message still needs the ID as given.
    int32_t e1 = c.entity1, e2 = c.entity2;
    mark_faces_in_entity_(mask1, c.type1, e1, 0);
    if (e1 == -1) error1_(kw, g, c.card2, 2, kMsgInvalidEntityId, 1, c.entity1, 0, 0);
    mark_faces_in_entity_(mask2, c.type2, e2, 0);
    if (e2 == -1) error1_(kw, g, c.card2, 4, kMsgInvalidEntityId, 1, c.entity2, 0, 0);
    const std::vector<int32_t> list1 = candidates(mask1, box), list2 = candidates(mask2, box);

    const int32_t first = points + 1;
    iline_word(g, 2) = first;
    int32_t closed = 0;
    // Null arrays make this a pure count. With a length of 10, dx = 3 and width 2 there are 3
    // stretches and, on an open path, 4 points: end areas 3.33, inner ones 6.67, in total 20 =
    // length times width.
    const int32_t placed =
        glue_law::line_points(path_points.data(), count, c.dx, c.width, nullptr, nullptr, closed);
    if (pass == 2) {
      std::vector<double> positions(3 * static_cast<size_t>(placed)), areas(placed);
      glue_law::line_points(path_points.data(), count, c.dx, c.width, positions.data(),
                            areas.data(), closed);
      for (int32_t q = 0; q < placed; ++q) {
        for (int i = 0; i < 3; ++i) rpoint(first + q, 1 + i) = positions[3 * q + i];
        rpoint(first + q, 12) = areas[static_cast<size_t>(q)];
      }
    }
    points += placed;
    iline_word(g, 3) = points;
    iline_word(g, 4) = closed;
    if (pass != 2) continue;

    // Connection, anchors and glue mass; unconnected points are reported.
    double area = 0.0, length = 0.0;
    int32_t connected = 0, unconnected = 0;
    for (int32_t p = first; p <= points; ++p) {
      double x[3], xi1[3] = {0, 0, 0}, xi2[3] = {0, 0, 0};
      for (int i = 0; i < 3; ++i) x[i] = rpoint(p, 1 + i);
      const int32_t f1 = connect(list1, x, c.tol, c.mode, xi1);
      const int32_t f2 = connect(list2, x, c.tol, c.mode, xi2);
      ipoint(p, 1) = f1;
      ipoint(p, 2) = f2;
      for (int i = 0; i < 3; ++i) rpoint(p, 4 + i) = xi1[i], rpoint(p, 7 + i) = xi2[i];
      // Counted before the log flag is looked at, so the echoed number is right even when no list
      // is written. The zero face number left in the record marks the point for removal below.
      if (f1 == 0 || f2 == 0) {
        ++unconnected;
        if (ig(kLogFilesFlag) != 1) continue;
        // The heading is written once for all lines, before the first unconnected point; the flag
        // also tells the end of the set-up whether the list needs closing.
        if (ig(attention_flag) != 1) {
          write_tattention_("Unconnected glue line:", 22);
          write_battention_();
          write_tattention_("   Glue ID         X         Y         Z", 40);
          attention_raise_(attention::kGlueLineNotConnected);
        }
        fwrite_unit(kUnitAttention, "(i10,3e10.3)", {c.id, x[0], x[1], x[2]});
        continue;
      }
      ++connected;
      const glue::FaceNodes a = glue::face_nodes(f1), b = glue::face_nodes(f2);
      double shape[16], x1[3];
      glue::face_point(a, xi1, coord, shape, x1);
      // The anchor is located from the point on face 1 and not from the path point, so the opening
      // is measured from this starting position whatever the distance between the two faces.
      int32_t element = 0, cls = 0;
      glue::element_behind(f2, element, cls);
      ipoint(p, 3) = element;
      ipoint(p, 4) = cls;
      double kept[3];
      glue::locate_anchor(element, cls, x1, kept);
      for (int i = 0; i < 3; ++i) rpoint(p, 14 + i) = kept[i], rpoint(p, 17 + i) = x1[i];
      area += rpoint(p, 12);
      // An area divided by the width gives back the stretch of bead the point stands for, 6.67 / 2
      // = 3.33. Dropped points do not enter, so the echoed length can be shorter than the path.
      length += rpoint(p, 12) / c.width;
      // The same product as in line_node_masses; change both together, or the reported shares no
      // longer match the mass added here.
      const double mass = rpoint(p, 12) * c.h * c.rho;
      glue::add_face_mass(a, xi1, mass);
      glue::add_face_mass(b, xi2, mass);
    }
    // The connected points move up to consecutive positions from the first.
    int32_t to = first;
    for (int32_t p = first; p <= points; ++p)
      if (ipoint(p, 1) != 0 && ipoint(p, 2) != 0) move_point(p, to++);
    // With no connected point this is first - 1, an empty range that the later loops pass over.
    iline_word(g, 3) = to - 1;
    echo(g, c, connected, unconnected, length, area);
  }
  if (pass == 2 && ig(attention_flag) == 1) write_battention_();
  error_code_(0, 0, 0, 0);
}

// ---- The per-cycle pass -------------------------------------------------------------------

namespace {

using glue::PointSlot;
// Per-point results, kept between cycles so the storage can be reused.
std::vector<PointSlot> g_slots;

double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A zero vector is left as it is, so a point without slip or without any opening gets zero
// directions and not a division by zero.
void unit3(double* v) {
  const double l = std::sqrt(dot3(v, v));
  if (l > 0.0)
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

struct Line {
  double kn, kt;
  glue_law::Strength strength;
};

// `state` is the point's work state.
PointSlot point_pass(int32_t p, const Line& line, const double* coord, double* state) {
  PointSlot out;
  if (ipoint(p, 1) == 0 || ipoint(p, 2) == 0) return out;
  glue::PointCache::Now g;
  g_cache.now(p, coord, g);
  const double* n = g.n;
  // Done before the test for a broken point, so the stored position keeps following face 1 after
  // failure.
  for (int i = 0; i < 3; ++i) rpoint(p, 17 + i) = g.p1[i];
  double& damage = rpoint(p, 13);
  out.area = rpoint(p, 12);
  // The exact comparison holds because the law caps damage at exactly 1.0. A broken point returns
  // its area and damage but no force, and stays inactive because damage never falls.
  if (damage == 1.0) {
    out.damage = 1.0;
    return out;
  }
  // The opening runs from face 1 to the anchor; its part along the normal is signed, and the law
  // counts only a positive one as tension.
  double d[3], t[3], u[3];
  for (int i = 0; i < 3; ++i) d[i] = g.anchor[i] - g.p1[i];
  const double dn = dot3(d, n);
  for (int i = 0; i < 3; ++i) t[i] = d[i] - dn * n[i];
  const double st = std::sqrt(dot3(t, t));
  // Compression is left out: dn = 0.03 and st = 0.04 give 0.05, while dn = -0.03 with the same
  // slip gives 0.04.
  const double lambda = std::sqrt(std::pow(std::max(dn, 0.0), 2) + st * st);
  unit3(t);
  for (int i = 0; i < 3; ++i) u[i] = d[i];
  unit3(u);
  // The cosine comes from the full opening. For 0.03 and 0.04 it is 0.6, so the mixed strength is
  // 0.36 sig + 0.64 tau. Its sign does not matter, as the law squares it or takes absolute values.
  const glue_law::LineState s =
      glue_law::line_point(line.kn, line.kt, line.strength, dn, st, lambda, dot3(u, n), damage);
  // `damage` refers to the point record, so this stores the new value, and the forces below
  // already use it. With stiffness 100, dn = 0.03, damage 0.25 and area 2 the normal force is 4.5.
  damage = s.damage;
  const double fn = dn * (1.0 - damage) * line.kn * out.area;
  const double ft = st * (1.0 - damage) * line.kt * out.area;
  for (int i = 0; i < 3; ++i) out.f[i] = fn * n[i] + ft * t[i];
  // Also needed in the cycle in which the point breaks. If it held force 10 at opening 1, energy
  // 5, and breaks at 1.2, the work is 0.5 * 10 * 0.2 = 1 and the dissipation 1 + 5 = 6.
  out.elastic = glue_law::book_step(state, d, out.f, out.dissipated);
  out.damage = damage;
  out.acting = true;
  return out;
}

}  // namespace

// Returns before touching the energies or the time step when the model has no glue lines.
// Otherwise both energies are rebuilt from zero as sums over the lines.
void glue_line_forces_() {
  const int32_t lines = ig(kGlueLineCount);
  if (lines <= 0) return;
  rg(kGlueEnergyFirst) = 0.0;
  rg(kGlueEnergyFirst + 1) = 0.0;
  const bool rows = ascii_row_due_();
  const double* coord = db_view(slot::ip_node_coord).data();
  double* force = db_view(slot::ip_node_force).data();
  // Points of all lines, spare records after the last line's included.
  const int32_t points =
      static_cast<int32_t>(db_view(slot::ip_glue_point_idata).size() / glue::kPointWords);
  g_cache.refresh(slot::ip_glue_point_idata, slot::ip_glue_point_rdata, points);
  double total_f[3] = {0.0, 0.0, 0.0}, total_failed = 0.0, total_damage = 0.0;
  for (int32_t g = 1; g <= lines; ++g) {
    // The step is only ever lowered here, to the smallest stable step among the lines.
    rg(kConnectorTimeStep) = std::min(rg(kConnectorTimeStep), rline_word(g, 7));
    const Line line{rline_word(g, 5),
                    rline_word(g, 6),
                    {rline_word(g, 1), rline_word(g, 2), rline_word(g, 3), rline_word(g, 4)}};
    const int32_t first = iline_word(g, 2), last = iline_word(g, 3);
    const int32_t n = std::max(last - first + 1, 0);
    // `states` points at the work state of the line's first point, hence the offset p - first in
    // the callback. It is null for an empty line, which has no point to evaluate.
    double* states = n > 0 ? glue::work_state(slot::ip_glue_point_rdata, points, first) : nullptr;
    // The callback writes only to point p's own record and work state and hands its force back in
    // the slot; adding up the sums and the nodal forces is left to gather_points.
    const glue::PointSums sum =
        glue::gather_points(g_slots, g_cache, first, n, rline_word(g, 8), force, [&](int32_t p) {
          return point_pass(p, line, coord, states + kGlueWorkWords * (p - first));
        });
    const double* f = sum.f;
    rg(kGlueEnergyFirst) += sum.elastic;
    rg(kGlueEnergyFirst + 1) += sum.dissipated;
    // Word 8 went into the gathering as the value of the last cycle and takes the new one here, so
    // the dissipated energy carries over between cycles.
    rline_word(g, 8) = sum.dissipated;
    // Has to come after the energies are stored: they are needed every cycle, the rows only when
    // output is due.
    if (!rows) continue;
    if (unit_is_open(kUnit))
      fwrite_unit(kUnit, "(e13.6,i10,7e13.5)",
                  {rg(kCurrentTime), iline_word(g, 1), sum.elastic, sum.dissipated, f[0], f[1],
                   f[2], sum.largest, sum.failed_area});
    for (int i = 0; i < 3; ++i) total_f[i] += f[i];
    total_failed += sum.failed_area;
    total_damage = std::max(total_damage, sum.largest);
  }
  // Forces and failed areas are summed over the lines, while the damage is the largest of any
  // line.
  if (rows && lines > 1 && unit_is_open(kUnit))
    fwrite_unit(kUnit, "(e13.6,i10,7e13.5)",
                {rg(kCurrentTime), 0, rg(kGlueEnergyFirst), rg(kGlueEnergyFirst + 1), total_f[0],
                 total_f[1], total_f[2], total_damage, total_failed});
}

namespace glue {

// Appends without clearing, because the caller empties the list once and then collects from
// several kinds of glue. Damage is not consulted, so a broken point still reports its mass.
void line_node_masses(std::vector<NodeMassShare>& shares) {
  for (int32_t g = 1; g <= ig(kGlueLineCount); ++g) {
    const double h = rline_word(g, 9), rho = rline_word(g, 10);
    for (int32_t p = iline_word(g, 2); p <= iline_word(g, 3); ++p) {
      if (ipoint(p, 1) == 0 || ipoint(p, 2) == 0) continue;
      const double mass = rpoint(p, 12) * h * rho;
      append_face_mass_shares(ipoint(p, 1), &rpoint(p, 4), mass, shares);
      append_face_mass_shares(ipoint(p, 2), &rpoint(p, 7), mass, shares);
    }
  }
}

}  // namespace glue
