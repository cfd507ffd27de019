// What the glue surfaces and glue lines share: face points, the solid
// element behind a face, anchors inside it and the glue mass.
#include "connectors/glue/glue_points.h"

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
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "shape_functions.h"
#include "units.h"

namespace glue {

namespace {
// Squared correction at which the anchor search stops (about 1e-11 in the
// element's natural coordinates).
constexpr double kTightTolerance = 1e-22;
}  // namespace

// A type outside 1 to 6 gets count 0, so the loops over the face's nodes do nothing. A caller then
// sees an empty face instead of reading past the node-count table.
FaceNodes face_nodes(int32_t face) {
  FaceNodes f;
  get_face_nodes_(face, std::span<int32_t, 16>(f.nodes, 16));
  f.type = face_type_(face);
  f.count = f.type >= 1 && f.type <= 6 ? kFaceTypeNodes[f.type] : 0;
  return f;
}

void face_point(const FaceNodes& f, const double* xi, const double* coord, double* shape,
                double* x) {
  // The shape routine gets a local copy, so the caller's `xi` stays as it is. It may point
  // straight into the database, as in surface_node_masses.
  double pt[3] = {xi[0], xi[1], xi[2]};
  shapefun_(pt, f.type, shape);
  x[0] = x[1] = x[2] = 0.0;
  for (int k = 0; k < f.count; ++k) {
    // Node numbers start at 1, so node 5 has its coordinates at offsets 12 to 14. Widening before
    // the product keeps the offset in 64 bits.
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
  // The pairs of a face run from its own pointer up to the one before the next face's pointer, so
  // the pointer array needs an entry at face + 1.
  const int32_t first = db_at(slot::ip_face_2, face);
  const int32_t last = db_at(slot::ip_face_2, face + 1) - 1;
  // A second sharer is the live one unless the face's flag names the first.
  const int32_t j = last <= first || db_at(slot::ip_face_ext, face) == -1 ? first : last;
  // Pairs are stored as element, class with j counted from 1: pair 3 occupies words 5 and 6.
  element = db_at(slot::ip_face_3, 2LL * j - 1);
  cls = db_at(slot::ip_face_3, 2LL * j);
}

// A prism's third natural coordinate follows from the first two, so dropping it loses nothing,
// while the fourth has to be kept. natural_of is the inverse, and both must branch on the same
// class.
void keep_natural(int32_t cls, const double* natural, double* kept) {
  kept[0] = natural[0];
  kept[1] = natural[1];
  kept[2] = is_prism(cls) ? natural[3] : natural[2];
}

// The kept triple (0.2, 0.3, -0.4) becomes (0.2, 0.3, 0.5, -0.4) for a prism and (0.2, 0.3, -0.4,
// 0.9) for any other class.
void natural_of(int32_t cls, const double* kept, double* natural) {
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
  // The test is written as a negated "less than" so that a NaN in either coordinate also counts as
  // not settled. With a plain "greater than" test it would pass as a result.
  if (!(std::fabs(natural[0]) < 1e5 && std::fabs(natural[3]) < 1e5)) {
    // The failed search may have left huge values or NaN here. The second search is given the same
    // zeros as the first.
    for (double& v : natural) v = 0.0;
    parloc_(element, cls, x, natural, 1e-6);
  }
  keep_natural(cls, natural, kept);
}

int32_t anchor(int32_t element, int32_t cls, const double* kept, const double* coord,
               int32_t* nodes, double* shape, double* x) {
  // `nodes` must have room for kMaxElementNodes entries, because the whole span is handed over
  // whatever the element's real node count is.
  const int32_t count = element_nodes_(element, cls, std::span<int32_t>(nodes, kMaxElementNodes));
  double natural[4];
  natural_of(cls, kept, natural);
  // The shape values follow the node order that element_nodes_ returned, and the sum below pairs
  // them by the same index k.
  iso_parametric_shapefun_solid_(cls, natural, shape);
  x[0] = x[1] = x[2] = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const double* c = coord + 3 * (static_cast<int64_t>(nodes[k]) - 1);
    for (int i = 0; i < 3; ++i) x[i] += shape[k] * c[i];
  }
  return count;
}

void face_mass_shares(const FaceNodes& f, const double* xi, double mass, double* shares) {
  double b[16] = {};
  double pt[3] = {xi[0], xi[1], xi[2]};
  shapefun_b_(pt, f.type, b);
  for (int k = 0; k < f.count; ++k) shares[k] = 0.5 * b[k] * mass;
}

void append_face_mass_shares(int32_t face, const double* xi, double mass,
                             std::vector<NodeMassShare>& shares) {
  // This variant works from the face number alone and leaves the nodal masses untouched. It uses
  // the same face_mass_shares as add_face_mass, so the listed shares agree with the masses added
  // at set-up.
  const FaceNodes f = face_nodes(face);
  double share[16];
  face_mass_shares(f, xi, mass, share);
  int32_t part = 0;
  get_face_part_(face, part);
  for (int k = 0; k < f.count; ++k) shares.push_back({f.nodes[k], part, share[k]});
}

void add_face_mass(const FaceNodes& f, const double* xi, double mass) {
  double shares[16];
  face_mass_shares(f, xi, mass, shares);
  // The shares are added to what the node already carries, so a second call for the same point
  // would count its glue mass twice.
  for (int k = 0; k < f.count; ++k) db_at(slot::ip_node_mass, f.nodes[k]) += shares[k];
}

// ---- Per-point constants -------------------------------------------------------------------

namespace {

void face_functions(const FaceNodes& f, const double* xi, double* n, double* ds, double* dt) {
  double values[16], derivatives[32];
  double pt[3] = {xi[0], xi[1], xi[2]};
  // Both derivative sets sit in one array, the second starting at a fixed column length: 10 for
  // the odd (triangle) types and 16 for the even (quad) ones, whatever the face's own node count.
  // For a type 1 face dt[0] is derivatives[10], not derivatives[3].
  const int stride = f.type % 2 == 1 ? 10 : 16;
  if (f.type % 2 == 1)
    shapefun_tri_(values, derivatives, pt, f.type);
  else
    shapefun_quad_(values, derivatives, pt, f.type);
  for (int k = 0; k < f.count; ++k) {
    // `n` may be null. refresh passes null for face 2, whose interpolated point is not needed
    // because the anchor takes its place.
    if (n != nullptr) n[k] = values[k];
    ds[k] = derivatives[k];
    dt[k] = derivatives[stride + k];
  }
}

// Unit normal of a face from its tangents; 0 when they are (nearly) parallel
// at a collapsed corner, for the face query to answer instead.
bool normal_of_tangents(const double* t1, const double* t2, double* n) {
  // Squared lengths and the squared cosine limit 0.99^2 spare two roots.
  const double q1 = t1[0] * t1[0] + t1[1] * t1[1] + t1[2] * t1[2];
  const double q2 = t2[0] * t2[0] + t2[1] * t2[1] + t2[2] * t2[2];
  // Zero-length tangents and NaN both fail this test, so the division by the length below is not
  // reached with them.
  if (!(q1 > 0.0 && q2 > 0.0)) return false;
  const double c = t1[0] * t2[0] + t1[1] * t2[1] + t1[2] * t2[2];
  // Tangents less than about 8 degrees apart are refused. (1, 0, 0) and (1, 0.1, 0) give 1 >
  // 0.9801 * 1.01 = 0.990 and return false, while (1, 0.2, 0) gives 1 against 1.019 and goes on.
  if (c * c > 0.9801 * q1 * q2) return false;
  n[0] = t1[1] * t2[2] - t1[2] * t2[1];
  n[1] = t1[2] * t2[0] - t1[0] * t2[2];
  n[2] = t1[0] * t2[1] - t1[1] * t2[0];
  const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 3; ++i) n[i] /= l;
  return true;
}

// Tangents of a face at its point from the derivatives held for it and, when
// `shape` is given, the point they interpolate: one pass over the nodes (given
// by the positions of their coordinates).
void face_sums(const int32_t* nodes, const double* shape, const double* ds, const double* dt,
               int32_t count, const double* coord, double* t1, double* t2, double* x) {
  // The sums run in locals and reach the output arrays after the loop, so the outputs are not
  // written while coordinates are still being read.
  double a0 = 0.0, a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0, c0 = 0.0, c1 = 0.0, c2 = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const double* y = coord + nodes[k];
    const double y0 = y[0], y1 = y[1], y2 = y[2];
    a0 += ds[k] * y0, a1 += ds[k] * y1, a2 += ds[k] * y2;
    b0 += dt[k] * y0, b1 += dt[k] * y1, b2 += dt[k] * y2;
    if (shape != nullptr) c0 += shape[k] * y0, c1 += shape[k] * y1, c2 += shape[k] * y2;
  }
  t1[0] = a0, t1[1] = a1, t1[2] = a2;
  t2[0] = b0, t2[1] = b1, t2[2] = b2;
  // `x` and `shape` belong together: an `x` given without `shape` would receive zeros.
  if (x != nullptr) x[0] = c0, x[1] = c1, x[2] = c2;
}

}  // namespace

void PointCache::refresh(slot::I idata, slot::R rdata, int32_t points) {
  // Only the number of points is compared. Code that rewrites faces or natural coordinates under
  // an unchanged count must call invalidate(), which sets a count that no real number of points
  // equals.
  if (points == count_) return;
  // Records differ in length with the node counts, so each point's start in the packed arrays is
  // kept here instead of being computed from p.
  ibase_.assign(static_cast<size_t>(points) + 1, 0);
  rbase_.assign(static_cast<size_t>(points) + 1, 0);
  ints_.clear();
  reals_.clear();
  faces_.assign(2 * static_cast<size_t>(points), 0);
  points_.assign(6 * static_cast<size_t>(points), 0.0);
  for (int32_t p = 1; p <= points; ++p) {
    // Words are counted from 1 behind this offset. The numbers read below must match those the
    // set-up writes: integer words 1 to 4 for faces, element and class, real words 4 to 9 for the
    // face points and 14 to 16 for the anchor.
    const int64_t iw = int64_t{kPointWords} * (p - 1);
    ibase_[static_cast<size_t>(p - 1)] = static_cast<int64_t>(ints_.size());
    rbase_[static_cast<size_t>(p - 1)] = static_cast<int64_t>(reals_.size());
    const int32_t f1 = db_at(idata, iw + 1), f2 = db_at(idata, iw + 2);
    if (f1 < 1 || f2 < 1) {
      // A point without both faces still gets a header of three zero counts. The offsets stay
      // valid for the points after it, and spread() loops over no nodes for it.
      ints_.insert(ints_.end(), {0, 0, 0});
      continue;
    }
    const int32_t element = db_at(idata, iw + 3), cls = db_at(idata, iw + 4);
    double xi1[3], xi2[3], kept[3];
    for (int i = 0; i < 3; ++i) {
      xi1[i] = db_at(rdata, iw + 4 + i);
      xi2[i] = db_at(rdata, iw + 7 + i);
      kept[i] = db_at(rdata, iw + 14 + i);
    }
    faces_[2 * static_cast<size_t>(p - 1)] = f1;
    faces_[2 * static_cast<size_t>(p - 1) + 1] = f2;
    for (int i = 0; i < 3; ++i) {
      points_[6 * static_cast<size_t>(p - 1) + static_cast<size_t>(i)] = xi1[i];
      points_[6 * static_cast<size_t>(p - 1) + 3 + static_cast<size_t>(i)] = xi2[i];
    }
    const FaceNodes a = face_nodes(f1), b = face_nodes(f2);
    int32_t en[kMaxElementNodes];
    double natural[4], ne[kMaxElementNodes];
    const int32_t ce =
        element_nodes_(element, cls, std::span<int32_t>(en, static_cast<size_t>(kMaxElementNodes)));
    natural_of(cls, kept, natural);
    iso_parametric_shapefun_solid_(cls, natural, ne);
    // The packing order is a contract with now() and spread(), which find each block by adding up
    // the counts. Two 4-node faces and an 8-node element take 3 + 4 + 4 + 8 = 19 integers and 3 *
    // 4 + 2 * 4 + 8 = 28 reals.
    ints_.insert(ints_.end(), {a.count, b.count, ce});
    // Nodes as the positions of their first coordinate in the nodal arrays.
    const auto add_nodes = [this](const int32_t* nodes, int32_t count) {
      for (int32_t k = 0; k < count; ++k) ints_.push_back(3 * (nodes[k] - 1));
    };
    add_nodes(a.nodes, a.count);
    add_nodes(b.nodes, b.count);
    add_nodes(en, ce);
    double n[16], ds[16], dt[16];
    face_functions(a, xi1, n, ds, dt);
    reals_.insert(reals_.end(), n, n + a.count);
    reals_.insert(reals_.end(), ds, ds + a.count);
    reals_.insert(reals_.end(), dt, dt + a.count);
    // ds and dt are reused for face 2, which is possible because face 1's values have already been
    // copied into reals_.
    face_functions(b, xi2, nullptr, ds, dt);
    reals_.insert(reals_.end(), ds, ds + b.count);
    reals_.insert(reals_.end(), dt, dt + b.count);
    reals_.insert(reals_.end(), ne, ne + ce);
  }
  ibase_[static_cast<size_t>(points)] = static_cast<int64_t>(ints_.size());
  rbase_[static_cast<size_t>(points)] = static_cast<int64_t>(reals_.size());
  // Set last, once the tables are complete, since a matching count makes the next call return at
  // once.
  count_ = points;
}

// Uses nothing but the packed constants and `coord`, except at a collapsed corner, and writes only
// to `g`. gather_points can therefore call it for different points at the same time. `p` must lie
// within the count of the last refresh.
void PointCache::now(int32_t p, const double* coord, Now& g) const {
  const int32_t* c = ints_.data() + ibase_[static_cast<size_t>(p - 1)];
  const double* r = reals_.data() + rbase_[static_cast<size_t>(p - 1)];
  const int32_t c1 = c[0], c2 = c[1], ce = c[2];
  const int32_t* nodes1 = c + 3;
  const int32_t* nodes2 = nodes1 + c1;
  const int32_t* nodes_e = nodes2 + c2;
  const double* n1 = r;
  const double* ds1 = n1 + c1;
  const double* dt1 = ds1 + c1;
  const double* ds2 = dt1 + c1;
  const double* dt2 = ds2 + c2;
  const double* ne = dt2 + c2;
  double a[3], b[3], t1[3], t2[3];
  const size_t q = static_cast<size_t>(p - 1);
  face_sums(nodes1, n1, ds1, dt1, c1, coord, t1, t2, g.p1);
  // For a collapsed corner the face query answers from the stored face number and face point,
  // which is why both are kept outside the packed record.
  if (!normal_of_tangents(t1, t2, a)) face_normal(faces_[2 * q], &points_[6 * q], a);
  face_sums(nodes2, nullptr, ds2, dt2, c2, coord, t1, t2, nullptr);
  if (!normal_of_tangents(t1, t2, b)) face_normal(faces_[2 * q + 1], &points_[6 * q + 3], b);
  double l = 0.0;
  // The two faces look at each other, so the difference averages their directions: n1 = (0, 0, 1)
  // and n2 = (0, 0, -1) give (0, 0, 2), scaled to (0, 0, 1). It points from face 1 towards face 2.
  for (int i = 0; i < 3; ++i) g.n[i] = a[i] - b[i], l += g.n[i] * g.n[i];
  l = std::sqrt(l);
  // Equal normals cancel to zero. The vector then stays zero instead of being divided by zero.
  if (l > 0.0)
    for (double& v : g.n) v /= l;
  double x0 = 0.0, x1 = 0.0, x2 = 0.0;
  for (int32_t k = 0; k < ce; ++k) {
    const double* x = coord + nodes_e[k];
    x0 += ne[k] * x[0], x1 += ne[k] * x[1], x2 += ne[k] * x[2];
  }
  g.anchor[0] = x0, g.anchor[1] = x1, g.anchor[2] = x2;
}

// Neighbouring points share nodes and the additions are not synchronised, so this must run on one
// thread at a time. gather_points calls it from its serial loop.
void PointCache::spread(int32_t p, const double* f, double* force) const {
  const int32_t* c = ints_.data() + ibase_[static_cast<size_t>(p - 1)];
  const double* r = reals_.data() + rbase_[static_cast<size_t>(p - 1)];
  const int32_t c1 = c[0], c2 = c[1], ce = c[2];
  const int32_t* nodes1 = c + 3;
  const int32_t* nodes_e = nodes1 + c1 + c2;
  const double* n1 = r;
  // Skips the three blocks of face 1 and the two derivative blocks of face 2 to reach the
  // element's shape values.
  const double* ne = r + 3 * c1 + 2 * c2;
  // The force is read once: the nodal forces it goes to cannot overlap it.
  const double f0 = f[0], f1 = f[1], f2 = f[2];
  for (int32_t k = 0; k < c1; ++k) {
    double* y = force + nodes1[k];
    const double w = n1[k];
    y[0] += w * f0, y[1] += w * f1, y[2] += w * f2;
  }
  for (int32_t k = 0; k < ce; ++k) {
    double* y = force + nodes_e[k];
    const double w = ne[k];
    y[0] -= w * f0, y[1] -= w * f1, y[2] -= w * f2;
  }
}

std::string_view command_title(int32_t kw, int32_t k) {
  // The text is requested with the record length on top of the title width and then cut back, so
  // at most kLongTitleWidth characters come out.
  const int64_t width = kLongTitleWidth + keyword_record_length(kPoolC, kw);
  return tables::title_text(kw, k, width).substr(0, kLongTitleWidth);
}

// `width` must not exceed kLongTitleWidth, because that many characters are copied out of a fixed
// array of this size.
std::string report_title(int32_t kw, int32_t k, int32_t id, int32_t width) {
  std::array<char, kLongTitleWidth> title{}, adjusted{};
  int32_t has_title = 0;
  set_title_(command_title(kw, k), title, has_title, kLongTitleWidth);
  title_adjust_(title, adjusted, id, width);
  return std::string(adjusted.data(), static_cast<size_t>(width));
}

// Callers add the result to a card number: read_command turns 3 into 4 when there is a title line,
// so that errors name the right card.
int32_t title_cards(int32_t kw, int32_t k) {
  std::array<char, kLongTitleWidth> title{};
  int32_t has_title = 0;
  set_title_(command_title(kw, k), title, has_title, kLongTitleWidth);
  return has_title != 0 ? 1 : 0;
}

void title_table_head(int unit, int32_t width) {
  const std::string ruler = "#" + std::string(static_cast<size_t>(width + 2), '-') + "|--------|";
  // For width 60 the column has 62 characters: 28 blanks, the 5 letters and 29 blanks. `width`
  // must be at least 3, or a blank count turns negative and becomes huge as a size_t.
  const int32_t left = (width + 2 - 5) / 2;
  const std::string head = "#" + std::string(static_cast<size_t>(left), ' ') + "title" +
                           std::string(static_cast<size_t>(width + 2 - 5 - left), ' ') +
                           "|   id   |";
  unit_write_line(unit, ruler);
  unit_write_line(unit, head);
  unit_write_line(unit, ruler);
}

void store_layer(double* row, const glue_law::Strength& s, const glue_law::Layer& layer) {
  row[0] = s.sig, row[1] = s.tau, row[2] = s.g1, row[3] = s.g2;
  row[4] = layer.kn, row[5] = layer.ks, row[6] = layer.step;
  // The bound only ever goes down here, so the order in which commands are stored does not matter.
  rg(kConnectorTimeStep) = std::min(rg(kConnectorTimeStep), layer.step);
}

void check_strength(int32_t kw, int32_t k, int32_t card, int32_t first,
                    const glue_law::Strength& s) {
  const double values[4] = {s.sig, s.tau, s.g1, s.g2};
  // The values stand in card order, so with first = 5 a negative tau is reported at field 6. Zero
  // is accepted.
  for (int32_t j = 0; j < 4; ++j)
    if (values[j] < 0.0) error0_(kw, k, card, first + j, kMsgInvalidValue, 1);
}

bool face_entity_type(int32_t type) {
  switch (type) {
    case kEntityNodeSet:
    case kEntityFaceSet:
    case kEntityPart:
    case kEntityPartSet:
    case kEntityGeometrySet:
    case kEntityGeometry:
      return true;
    default:
      return false;
  }
}

std::string entity_type_name(int32_t type) {
  std::array<char, kEntityTypeNameWidth> name{};
  // Blanks go in first so that any tail the name routine leaves unwritten is trimmed off with the
  // padding.
  name.fill(' ');
  get_entity_type_(type, name);
  return std::string(trimmed_fixed_text(name));
}

}  // namespace glue
