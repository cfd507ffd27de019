// Glue surfaces (*CONNECTOR_GLUE_SURFACE): every node of the first surface
// that lies within the tolerance of an opposite face of the second surface
// becomes a glue point with its tributary area, anchored at the material
// point of the element behind that face. Every cycle each point acts as a thin
// elastic layer that damages in mixed mode and dies at its fracture energy.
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
#include "shape_functions.h"
#include "units.h"
#include "output_entry.h"

namespace {

constexpr int32_t kw = kKeywordConnectorGlueSurface;
// title_table opens this unit, and the per-cycle rows are written only while it is open.
constexpr int kUnit = 135;
// Must agree with the a60 in the title table's format.
constexpr int32_t kTitleWidth = 60;
// Sets the room for grid entries: 100 faces get 40 * 100 + 1 = 4001 places in Grid::sorted.
constexpr int32_t kBucketRatio = 40;
constexpr double kOutsideLimit = 0.01;
// Cosine limit between unit normals: a face of the second surface qualifies when its normal is at
// least about 134 degrees away from the first face's.
constexpr double kOppositeFaces = -0.7;
// A looser limit, 120 degrees, so that the faces around a node on a curved surface still count
// towards its area.
constexpr double kTributaryFaces = -0.5;

// Filled by the force pass and invalidated by the set-up, so it does not outlive the point records
// it was built from.
glue::PointCache g_cache;

// Share of a face's area that each of its nodes carries, by face type and
// local node (single-precision constants).
double area_share(int32_t type, int k) {
  // The shares of a face add up to 1 only within rounding: type 3 gives 3 * 0.0833 + 3 * 0.25 =
  // 0.9999 and type 6 gives 1.0004. The f suffix is part of the value, and dropping it shifts the
  // areas in their last digits.
  switch (type) {
    case 1:
      return 0.3333f;
    case 2:
      return 0.25f;
    case 3:
      return k < 3 ? 0.0833f : 0.25f;
    case 4:
      return k < 4 ? 0.0625f : k < 8 ? 0.125f : 0.25f;
    case 5:
      return k < 3 ? 0.0526f : k < 9 ? 0.1053f : 0.2105f;
    case 6:
      return k < 4 ? 0.0278f : k < 12 ? 0.0556f : 0.1111f;
    default:
      return 0.0;
  }
}

// Integer words of surface s, both counted from 1: 1 the ID, 2 its first point, 3 its last point.
int32_t& isurf(int32_t s, int w) {
  return db_at(slot::ip_glue_surf_idata, int64_t{glue::kRecordWords} * (s - 1) + w);
}
// Real words of surface s: 1 to 4 strengths and fracture energies, 5 and 6 the stiffnesses, 7 the
// stable step, 8 the energy dissipated so far, 9 the thickness, 10 the density.
double& rsurf(int32_t s, int w) {
  return db_at(slot::ip_glue_surf_rdata, int64_t{glue::kRecordWords} * (s - 1) + w);
}
// Integer words of point p: 1 and 2 the two faces, 3 and 4 the element behind face 2 and its
// class. PointCache::refresh reads the same words by number.
int32_t& ipoint(int32_t p, int w) {
  return db_at(slot::ip_glue_spoint_idata, int64_t{glue::kPointWords} * (p - 1) + w);
}
// Real words of point p: 1 to 3 the node's position at set-up, 4 to 6 and 7 to 9 the natural
// coordinates on face 1 and face 2, 10 and 11 the initial normal and tangential gap, 12 the area,
// 13 the damage, 14 to 16 the anchor's kept coordinates, 17 to 19 the latest face-1 point.
double& rpoint(int32_t p, int w) {
  return db_at(slot::ip_glue_spoint_rdata, int64_t{glue::kPointWords} * (p - 1) + w);
}

// The input of one command. `card3` is the number of the card with the layer values and is used
// only to place error messages.
struct Command {
  int32_t id = 0, type1 = 0, entity1 = 0, type2 = 0, entity2 = 0, card3 = 3;
  double tol = 0.0, h = 0.0, rho = 0.0, e = 0.0, nu = 0.0;
  glue_law::Strength strength;
};

Command read_command(int32_t k) {
  // Integer and real words are numbered separately, each from 1, so int word 2 and real word 2 are
  // different fields.
  Command c;
  c.id = tables::int_word(kw, k, 1);
  c.type1 = tables::int_word(kw, k, 2);
  c.entity1 = tables::int_word(kw, k, 3);
  c.type2 = tables::int_word(kw, k, 4);
  c.entity2 = tables::int_word(kw, k, 5);
  c.tol = tables::real_word(kw, k, 1);
  c.h = tables::real_word(kw, k, 2);
  c.rho = tables::real_word(kw, k, 3);
  c.e = tables::real_word(kw, k, 4);
  c.nu = tables::real_word(kw, k, 5);
  c.strength = {tables::real_word(kw, k, 6), tables::real_word(kw, k, 7),
                tables::real_word(kw, k, 8), tables::real_word(kw, k, 9)};
  c.card3 = 3 + glue::title_cards(kw, k);
  return c;
}

// Refuses layer values that give an infinite stiffness or a zero step.
void check_layer(int32_t k, const Command& c) {
  if (c.nu < 0.0 || c.nu >= 0.5) error0_(kw, k, c.card3, 4, kMsgInvalidPoissonRatio, 1);
  // Written as a negated comparison so that NaN is refused along with zero and negative values,
  // here and in the two tests below.
  if (!(c.h > 0.0)) error0_(kw, k, c.card3, 1, kMsgValueNotPositive, 1);
  if (!(c.rho > 0.0)) error0_(kw, k, c.card3, 2, kMsgInvalidDensity, 1);
  if (!(c.e > 0.0)) error0_(kw, k, c.card3, 3, kMsgInvalidYoungModulus, 1);
  // A negative tolerance finds no face; a negative strength or fracture
  // energy fails every point at once with an opening of the wrong sign.
  if (c.tol < 0.0) error0_(kw, k, c.card3 - 1, 5, kMsgInvalidValue, 1);
  // The strengths follow h, rho, E and nu on the same card and so start at field 5.
  glue::check_strength(kw, k, c.card3, 5, c.strength);
}

// One uniform bucket grid of a face list.
struct Grid {
  std::vector<int32_t> faces, pointers, sorted;
  std::array<int32_t, 3> counts{1, 1, 1};
  std::array<double, 6> box{};
  // `faces` must be complete before this call, because the array sizes and the grid come from its
  // length. Faces added later would not be found by cell().
  void build() {
    const int32_t n = static_cast<int32_t>(faces.size());
    pointers.assign(static_cast<size_t>(n) + 2, 0);
    sorted.assign(static_cast<size_t>(kBucketRatio) * n + 1, 0);
    bucket_sort_faces2_(faces, n, kBucketRatio, pointers, sorted, counts, box);
  }
  // Faces registered in the cell of x.
  std::span<const int32_t> cell(const double* x) const {
    if (faces.empty()) return {};
    int64_t c = 1, stride = 1;
    for (int i = 0; i < 3; ++i) {
      const double lo = box[static_cast<size_t>(i)], hi = box[static_cast<size_t>(3 + i)];
      const int32_t n = counts[static_cast<size_t>(i)];
      // In a direction where the box has no thickness, as for a flat surface along an axis, the
      // single cell 1 is used and the division by hi - lo is avoided.
      int32_t j = 1;
      if (hi > lo) j = static_cast<int32_t>((x[i] - lo) / (hi - lo) * n) + 1;
      // With lo = 0, hi = 10 and 5 cells, x = 4 falls in cell 3, x = 10 computes to 6 and is
      // pulled back to 5, and x = -1 lands in cell 1. Points just outside the box thus use the
      // border cell.
      j = std::clamp(j, 1, n);
      // The first direction runs fastest. With counts 4, 3, 2 the cell (2, 3, 1) is 1 + 1 * 1 + 4
      // * 2 + 12 * 0 = 10.
      c += stride * (j - 1);
      stride *= n;
    }
    const int32_t first = pointers[static_cast<size_t>(c - 1)];
    const int32_t end = pointers[static_cast<size_t>(c)];
    if (first < 1 || end < first) return {};
    // Both pointers count from 1 and `end` is one past the last entry: first = 4 and end = 7 give
    // sorted[3] to sorted[5].
    return {sorted.data() + first - 1, static_cast<size_t>(end - first)};
  }
};

double distance_to_centre(const double* x, int32_t f) {
  double s = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double d = x[i] - db_at(slot::ip_face_center, 3LL * (f - 1) + i + 1);
    s += d * d;
  }
  return std::sqrt(s);
}

const double* face_table_normal(int32_t f) {
  return &db_at(slot::ip_face_norm, 3LL * (f - 1) + 1);
}

double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The best face of a cell for x: within the face's size of its centre, the
// projection nearer than tol and outside by less than 0.01 and than the best
// so far. `accept` adds the caller's own test.
template <class Accept>
int32_t best_face(std::span<const int32_t> cell, const double* x, double tol, double* xi,
                  Accept accept) {
  // Face numbers start at 1, so 0 can stand for "none found".
  int32_t best = 0;
  double best_outside = kOutsideLimit;
  for (const int32_t f : cell) {
    if (!accept(f)) continue;
    // A cheap distance test that spares the projection for faces too far away to matter.
    if (distance_to_centre(x, f) > db_at(slot::ip_face_size, f)) continue;
    std::array<double, 3> s{};
    double d = 0.0, a = 0.0;
    face_parloc_point_(std::span<const double, 3>(x, 3), f, s, d, a, 0);
    // The distance only admits a face, and the ranking goes by how far the projection falls
    // outside it. After 0.004 a face with 0.002 takes over, and another with 0.002 does not, so
    // ties go to the earlier one in the cell. `xi` is written only when a face is taken.
    if (std::fabs(d) < tol && a < best_outside) {
      best = f, best_outside = a;
      for (int i = 0; i < 3; ++i) xi[i] = s[static_cast<size_t>(i)];
    }
  }
  return best;
}

// Tributary area of node n for a point glued to face f2: the shares of the
// exterior faces around the node that face away from f2.
double tributary_area(int32_t n, int32_t f2) {
  double area = 0.0;
  const double* n2 = face_table_normal(f2);
  for (int32_t j = db_at(slot::ip_node_face_ptr, n); j < db_at(slot::ip_node_face_ptr, n + 1);
       ++j) {
    const int32_t f = db_at(slot::ip_node_face_list, j);
    if (db_at(slot::ip_face_ext, f) == 0) continue;
    // For a node on the edge of a block glued on its top, the top face has a dot product near -1
    // with f2's normal and counts, while a side face has about 0 and is left out.
    if (dot3(face_table_normal(f), n2) > kTributaryFaces) continue;
    const glue::FaceNodes fn = glue::face_nodes(f);
    // The share depends on the node's local position in the face, hence the search for it. A
    // 4-node face of area 4 gives 1 to each node.
    for (int k = 0; k < fn.count; ++k)
      if (fn.nodes[k] == n) area += db_at(slot::ip_face_area, f) * area_share(fn.type, k);
  }
  return area;
}

void title_table(int32_t surfaces) {
  // Without this flag the unit is not opened here, and the force pass then finds no open unit and
  // writes no rows.
  if (ig(kLogFilesFlag) != 1) return;
  if (!unit_open(kUnit, file_name_slot(kSlotGlueSurface), UnitMode::kWrite)) {
    list_write(kUnitScreen, "ASCII result file:", file_name_slot(kSlotGlueSurface));
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  }
  write_unit_system_out_(kUnit);
  glue::title_table_head(kUnit, kTitleWidth);
  for (int32_t k = 1; k <= surfaces; ++k) {
    const int32_t id = tables::int_word(kw, k, 1);
    fwrite_unit(kUnit, "(a2,a60,i10)", {"#%", glue::report_title(kw, k, id, kTitleWidth), id});
  }
  fwrite_unit(kUnit, "(a1)", {"#"});
}

void iline(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void rline(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}
void cline(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
}

void echo(int32_t k, const Command& c, int32_t points, double area) {
  iline("  GLUE SURFACE ID", c.id);
  std::string title(glue::command_title(kw, k));
  while (!title.empty() && title.back() == ' ') title.pop_back();
  cline("  TITLE", title);
  cline("  Entity type 1", glue::entity_type_name(c.type1));
  // The code -100 is shown as 0 in the listing, here and for the second entity.
  iline("  Entity ID 1", c.entity1 == -100 ? 0 : c.entity1);
  cline("  Entity type 2", glue::entity_type_name(c.type2));
  iline("  Entity ID 2", c.entity2 == -100 ? 0 : c.entity2);
  rline("  tol", c.tol);
  rline("  h", c.h);
  rline("  rho", c.rho);
  rline("  E", c.e);
  rline("  pr", c.nu);
  rline("  sig_f", c.strength.sig);
  rline("  tau_f", c.strength.tau);
  rline("  G_I", c.strength.g1);
  rline("  G_II", c.strength.g2);
  iline("  Number of connectors", points);
  rline("  Area", area);
  write_blank_();
}

// Pass 2: anchors, initial gaps and glue mass of the points first..last.
double place_points(int32_t first, int32_t last, const Command& c) {
  // Expects the faces, face points and areas of the range to be in the records already. An empty
  // range (last = first - 1) returns 0.
  const double* coord = db_view(slot::ip_node_coord).data();
  double total = 0.0;
  for (int32_t p = first; p <= last; ++p) {
    const int32_t f1 = ipoint(p, 1), f2 = ipoint(p, 2);
    const glue::FaceNodes a = glue::face_nodes(f1), b = glue::face_nodes(f2);
    double xi1[3], xi2[3], s[16], p1[3], p2[3];
    for (int i = 0; i < 3; ++i) xi1[i] = rpoint(p, 4 + i), xi2[i] = rpoint(p, 7 + i);
    glue::face_point(a, xi1, coord, s, p1);
    glue::face_point(b, xi2, coord, s, p2);
    int32_t element = 0, cls = 0;
    glue::element_behind(f2, element, cls);
    ipoint(p, 3) = element;
    ipoint(p, 4) = cls;
    double kept[3];
    // The anchor is located at the face-1 point p1, not at p2. The opening measured each cycle,
    // anchor minus p1, therefore starts near zero even when the surfaces are apart, and the
    // initial gap causes no force.
    glue::locate_anchor(element, cls, p1, kept);
    for (int i = 0; i < 3; ++i) rpoint(p, 14 + i) = kept[i], rpoint(p, 17 + i) = p1[i];
    double n1[3], n2[3], n[3], d[3];
    glue::face_normal(f1, xi1, n1);
    glue::face_normal(f2, xi2, n2);
    for (int i = 0; i < 3; ++i) n[i] = n1[i] - n2[i], d[i] = p2[i] - p1[i];
    const double ln = std::sqrt(dot3(n, n));
    if (ln > 0.0)
      for (double& v : n) v /= ln;
    // Splits the gap along the glue normal: d = (0.3, 0, 0.4) with n = (0, 0, 1) gives a normal
    // part of 0.4 and a tangential part of sqrt(0.25 - 0.16) = 0.3.
    const double dn = dot3(d, n);
    rpoint(p, 10) = dn;
    // Rounding can make the difference slightly negative when the gap is purely normal, so it is
    // cut at zero before the root.
    rpoint(p, 11) = std::sqrt(std::max(dot3(d, d) - dn * dn, 0.0));
    // The full glue mass of the point, of which each call below adds one half. surface_node_masses
    // repeats this product from the stored words, so the two must change together.
    const double mass = c.h * rpoint(p, 12) * c.rho;
    glue::add_face_mass(a, xi1, mass);
    glue::add_face_mass(b, xi2, mass);
    total += rpoint(p, 12);
  }
  return total;
}

}  // namespace

// Pass 1 counts the points and writes the headings, and pass 2 repeats the same search and fills
// the point records. The searches must find the same points both times, so nothing that decides
// them may depend on the pass. `points` runs on through all commands.
void init_glue_surface_(int32_t& points, int32_t pass) {
  points = 0;
  g_cache.invalidate();
  const int32_t surfaces = ig(kGlueSurfaceCount);
  ig(kFractureEnergy) = 1;
  if (pass == 1) {
    write_iinfo_("[ GLUE SURFACES ]", 0, 17, 0);
    write_blank_();
    title_table(surfaces);
  }
  const int32_t faces = ig(kFaceCount);
  const int32_t nodes = ig(kNodeCount);
  std::vector<int32_t> mask1(2 * (static_cast<size_t>(nodes) + faces) + 1);
  std::vector<int32_t> mask2(mask1.size());
  std::vector<uint8_t> flagged(static_cast<size_t>(nodes) + 1);
  for (int32_t k = 1; k <= surfaces; ++k) {
    // Names the command being read as the context for errors. It is cleared again after the loop.
    error_code_(kw, k, 0, 0);
    Command c = read_command(k);
    check_layer(k, c);
    const glue_law::Layer layer = glue_law::layer(c.h, c.rho, c.e, c.nu);
    isurf(k, 1) = c.id;
    glue::store_layer(&rsurf(k, 1), c.strength, layer);
    // The layer's thickness and density: the glue mass of part.out.
    rsurf(k, 9) = c.h;
    rsurf(k, 10) = c.rho;
    // A tolerance of zero means the layer thickness. This stands after check_layer, which has to
    // see the value as given, and before the searches and the echo, which use the result.
    if (c.tol == 0.0) c.tol = c.h;
    // The masks and node flags are shared by all commands and must be cleared, or faces of the
    // previous command would be glued too.
    std::fill(mask1.begin(), mask1.end(), 0);
    std::fill(mask2.begin(), mask2.end(), 0);
    if (!glue::face_entity_type(c.type1))
      error1_(kw, k, c.card3 - 1, 1, kMsgInvalidEntityType, 1, c.type1, 0, 0);
    if (!glue::face_entity_type(c.type2))
      error1_(kw, k, c.card3 - 1, 3, kMsgInvalidEntityType, 1, c.type2, 0, 0);
    // The marking routine gets copies because it reports an unknown entity by setting -1, and the
    // error message still needs the ID as given.
    int32_t e1 = c.entity1, e2 = c.entity2;
    mark_faces_in_entity_(mask1, c.type1, e1, 0);
    if (e1 == -1) error1_(kw, k, c.card3 - 1, 2, kMsgInvalidEntityId, 1, c.entity1, 0, 0);
    mark_faces_in_entity_(mask2, c.type2, e2, 0);
    if (e2 == -1) error1_(kw, k, c.card3 - 1, 4, kMsgInvalidEntityId, 1, c.entity2, 0, 0);
    Grid g1, g2;
    std::fill(flagged.begin(), flagged.end(), 0);
    for (int32_t f = 1; f <= faces; ++f) {
      if (db_at(slot::ip_face_ext, f) == 0) continue;
      if (mask1[static_cast<size_t>(f - 1)] != 0) {
        g1.faces.push_back(f);
        const glue::FaceNodes fn = glue::face_nodes(f);
        for (int j = 0; j < fn.count; ++j) flagged[static_cast<size_t>(fn.nodes[j])] = 1;
      }
      // Tested apart from the first mask, so a face that belongs to both entities enters both
      // grids.
      if (mask2[static_cast<size_t>(f - 1)] != 0) g2.faces.push_back(f);
    }
    g1.build();
    g2.build();
    // If no node finds a partner, the last point stays one below the first: after 12 earlier
    // points the range is 13 to 12, which the loops and the force pass treat as empty.
    isurf(k, 2) = points + 1;
    const int32_t first = points + 1;
    // Going by node number makes each node a candidate once, however many faces share it, and
    // gives the points the same numbers in both passes.
    for (int32_t n = 1; n <= nodes; ++n) {
      if (flagged[static_cast<size_t>(n)] == 0) continue;
      double x[3];
      for (int i = 0; i < 3; ++i) x[i] = db_at(slot::ip_node_coord, 3LL * (n - 1) + i + 1);
      // A corner node touches several faces, and the best one may be a side face with nothing
      // opposite. Up to three faces are tried in turn, each excluded from the next search. The
      // initial zeros match no face.
      int32_t tried[3] = {0, 0, 0};
      for (int attempt = 0; attempt < 3; ++attempt) {
        double xi1[3] = {0, 0, 0}, xi2[3] = {0, 0, 0};
        const int32_t f1 = best_face(g1.cell(x), x, c.tol, xi1, [&](int32_t f) {
          return f != tried[0] && f != tried[1] && f != tried[2];
        });
        // Without a further face of the first surface there is nothing left to try, whereas a
        // missing opposite face below only moves on to the next attempt.
        if (f1 == 0) break;
        tried[attempt] = f1;
        const double* n1 = face_table_normal(f1);
        const int32_t f2 = best_face(g2.cell(x), x, c.tol, xi2, [&](int32_t f) {
          return dot3(n1, face_table_normal(f)) <= kOppositeFaces;
        });
        if (f2 == 0) continue;
        ++points;
        if (pass == 2) {
          ipoint(points, 1) = f1;
          ipoint(points, 2) = f2;
          for (int i = 0; i < 3; ++i) {
            rpoint(points, 1 + i) = x[i];
            rpoint(points, 4 + i) = xi1[i];
            rpoint(points, 7 + i) = xi2[i];
          }
          rpoint(points, 12) = tributary_area(n, f2);
        }
        // The first pair found settles the node, so a node gives at most one point per command.
        break;
      }
    }
    isurf(k, 3) = points;
    if (pass == 2) {
      // Runs only after all points of this command are recorded, as it reads their faces and areas
      // back.
      const double area = place_points(first, points, c);
      echo(k, c, points - first + 1, area);
    }
  }
  error_code_(0, 0, 0, 0);
}

// ---- The per-cycle pass -------------------------------------------------------------------

namespace {

using glue::PointSlot;
// Kept between cycles and commands to spare the allocation. gather_points enlarges it when needed
// and overwrites the slots it uses.
std::vector<PointSlot> g_slots;

// One command's law constants, copied out of its record once per cycle so that the point loop does
// not look them up.
struct Surface {
  double kn, ks;
  glue_law::Strength strength;
};

// `state` is the point's work state.
PointSlot point_pass(int32_t p, const Surface& s, const double* coord, const int32_t* ext,
                     double* state) {
  PointSlot out;
  // A reference into the point's record: the assignment further down is what carries the damage to
  // the next cycle.
  double& damage = rpoint(p, 13);
  // A point that has reached exactly 1.0 hands back an empty slot, with no force, energy or area,
  // and adds nothing to the sums.
  if (damage == 1.0) return out;
  // Face numbers count from 1 and `ext` is a plain array, hence the - 1. When either face is gone,
  // the point's stored state is released and returned as dissipation, without force.
  if (ext[ipoint(p, 1) - 1] == 0 || ext[ipoint(p, 2) - 1] == 0) {
    out.dissipated = glue_law::release(state);
    return out;
  }
  glue::PointCache::Now g;
  g_cache.now(p, coord, g);
  const double* n = g.n;
  double d[3], t[3];
  // The opening runs from the face-1 point to the anchor, so a positive normal part means the
  // surfaces have moved apart.
  for (int i = 0; i < 3; ++i) d[i] = g.anchor[i] - g.p1[i];
  const double dn = dot3(d, n);
  for (int i = 0; i < 3; ++i) t[i] = d[i] - dn * n[i];
  const double dt = std::sqrt(dot3(t, t));
  // Closing does not count towards the effective opening: dn = -0.2 with dt = 0.1 gives 0.1, while
  // dn = 0.3 with dt = 0.4 gives 0.5.
  const double de = std::sqrt(std::pow(std::max(dn, 0.0), 2) + dt * dt);
  const double ld = std::sqrt(dot3(d, d));
  double u[3] = {0.0, 0.0, 0.0};
  if (ld > 0.0)
    for (int i = 0; i < 3; ++i) u[i] = d[i] / ld;
  // Squared cosine between the opening and the normal, which tells the law how the modes mix: 1
  // for pure opening, 0 for pure sliding, 0.36 for dn = 0.3 and dt = 0.4. Without any opening it
  // is 0.
  const double c2 = dot3(u, n) * dot3(u, n);
  const glue_law::SurfaceState st =
      glue_law::surface_point(s.kn, s.ks, s.strength, dn, dt, de, c2, damage);
  damage = st.damage;
  for (int i = 0; i < 3; ++i) rpoint(p, 17 + i) = g.p1[i];
  const double area = rpoint(p, 12);
  // Stiffness times opening is a force per area, so the tributary area turns it into the point's
  // force.
  const double fn = dn * area * st.kn, ft = dt * area * st.ks;
  // This is the force on face 1, directed towards the anchor when the glue is stretched. spread()
  // applies the opposite to the anchor's element. The test on dt avoids 0 / 0 without sliding.
  for (int i = 0; i < 3; ++i) out.f[i] = fn * n[i] + (dt > 0.0 ? ft * t[i] / dt : 0.0);
  out.elastic = glue_law::book_step(state, d, out.f, out.dissipated);
  // A point whose damage reaches 1 in this cycle still counts as acting now and drops out from the
  // next cycle on.
  out.damage = st.damage;
  out.area = area;
  out.acting = true;
  return out;
}

}  // namespace

void glue_surface_forces_() {
  const int32_t surfaces = ig(kGlueSurfaceCount);
  if (surfaces <= 0) return;
  // With glue lines in the model the energies are added to the values already there, so they are
  // cleared here only when there are no lines.
  if (ig(kGlueLineCount) <= 0) {
    rg(kGlueEnergyFirst) = 0.0;
    rg(kGlueEnergyFirst + 1) = 0.0;
  }
  const bool rows = ascii_row_due_();
  const double* coord = db_view(slot::ip_node_coord).data();
  double* force = db_view(slot::ip_node_force).data();
  const int32_t* ext = db_view(slot::ip_face_ext).data();
  // Points are numbered through all commands, so the last point of the last surface is the total
  // count.
  const int32_t points = isurf(surfaces, 3);
  // Must come before the loop: the cache has to be complete when several threads start reading it.
  g_cache.refresh(slot::ip_glue_spoint_idata, slot::ip_glue_spoint_rdata, points);
  for (int32_t k = 1; k <= surfaces; ++k) {
    rg(kConnectorTimeStep) = std::min(rg(kConnectorTimeStep), rsurf(k, 7));
    const Surface s{rsurf(k, 5), rsurf(k, 6), {rsurf(k, 1), rsurf(k, 2), rsurf(k, 3), rsurf(k, 4)}};
    const int32_t first = isurf(k, 2), last = isurf(k, 3);
    const int32_t n = std::max(last - first + 1, 0);
    // The work states lie behind all point records, so the total count is needed to find them, not
    // this command's. They follow one another, and the lambda steps from the first one. For an
    // empty command the null pointer is not used.
    double* states = n > 0 ? glue::work_state(slot::ip_glue_spoint_rdata, points, first) : nullptr;
    const glue::PointSums sum =
        glue::gather_points(g_slots, g_cache, first, n, rsurf(k, 8), force, [&](int32_t p) {
          return point_pass(p, s, coord, ext, states + kGlueWorkWords * (p - first));
        });
    const double* f = sum.f;
    // The running total went in as the starting value, so it is stored back rather than added.
    rsurf(k, 8) = sum.dissipated;
    // Elastic energy is this cycle's value and the dissipation is the command's total so far. Both
    // go into sums rebuilt each cycle, so the total is not counted repeatedly.
    rg(kGlueEnergyFirst) += sum.elastic;
    rg(kGlueEnergyFirst + 1) += sum.dissipated;
    if (rows && unit_is_open(kUnit))
      fwrite_unit(
          kUnit, "(e13.5,i10,8e13.5)",
          {rg(kCurrentTime), isurf(k, 1), std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]), f[0],
           f[1], f[2], sum.area, sum.elastic, sum.dissipated, sum.largest});
  }
}

namespace glue {

void surface_node_masses(std::vector<NodeMassShare>& shares) {
  for (int32_t k = 1; k <= ig(kGlueSurfaceCount); ++k) {
    // Thickness and density come from the record, not from the command, so this needs the set-up
    // to have stored words 9 and 10.
    const double h = rsurf(k, 9), rho = rsurf(k, 10);
    for (int32_t p = isurf(k, 2); p <= isurf(k, 3); ++p) {
      const double mass = h * rpoint(p, 12) * rho;
      // Passes the address of three consecutive words, the point's natural coordinates on that
      // face. Face 1 comes before face 2 for each point, which fixes the order of the list.
      append_face_mass_shares(ipoint(p, 1), &rpoint(p, 4), mass, shares);
      append_face_mass_shares(ipoint(p, 2), &rpoint(p, 7), mass, shares);
    }
  }
}

}  // namespace glue
