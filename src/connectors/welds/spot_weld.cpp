// Spot welds (*CONNECTOR_SPOT_WELD at the rows of a table, *CONNECTOR_SPOT_WELD_NODE
// at nodes with the properties of a *PROP_SPOT_WELD): at every weld location
// the set-up finds the pairs of facing exterior faces of neighbouring sheets
// and joins each pair by one point, a short spring between a point on each
// face (or, for a pair whose gap lies between the command's gap limits, a
// zero-length spring between the two solid elements). Every cycle each point
// softens and fails by the mixed-mode law of spot_weld_law.h.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "ascii_headers.h"
#include "connectors/glue/glue_points.h"
#include "connectors/welds/spot_weld_law.h"
#include "connectors_entry.h"
#include "database.h"
#include "face_projection.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "shape_functions.h"
#include "tables.h"
#include "units.h"
#include "output_entry.h"

namespace {

constexpr int32_t kwTable = kKeywordConnectorSpotWeld;
constexpr int32_t kwProp = kKeywordPropSpotWeld;
constexpr int32_t kwNode = kKeywordConnectorSpotWeldNode;
constexpr int kUnit = 137;
constexpr int32_t kWeldTitleWidth = 100;
constexpr int kRecordWords = 100;
constexpr int kPointWords = 20;

int32_t& iweld(int32_t r, int w) {
  return db_at(slot::ip_sw_idata, int64_t{kRecordWords} * (r - 1) + w);
}
double& rweld(int32_t r, int w) {
  return db_at(slot::ip_sw_rdata, int64_t{kRecordWords} * (r - 1) + w);
}
int32_t& ipoint(int32_t p, int w) {
  return db_at(slot::ip_sw_point_idata, int64_t{kPointWords} * (p - 1) + w);
}
double& rpoint(int32_t p, int w) {
  return db_at(slot::ip_sw_point_rdata, int64_t{kPointWords} * (p - 1) + w);
}

double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void unit3(double* v) {
  const double l = std::sqrt(dot3(v, v));
  if (l > 0.0)
    for (int i = 0; i < 3; ++i) v[i] /= l;
}
double distance3(const double* a, const double* b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(dot3(d, d));
}

// The full face point from the two coordinates a point record keeps:
// triangles take the third area coordinate, quadrilaterals a zero.
void face_xi(int32_t type, double a, double b, double* xi) {
  xi[0] = a;
  xi[1] = b;
  xi[2] = type % 2 == 1 ? 1.0 - a - b : 0.0;
}

struct Properties {
  double r = 0.0, h = 0.0, m = 0.0, k = 0.0, fn = 0.0, ft = 0.0, wn = 0.0, wt = 0.0;
};

Properties read_properties(int32_t kw, int32_t k, int64_t first) {
  Properties p;
  double* v[8] = {&p.r, &p.h, &p.m, &p.k, &p.fn, &p.ft, &p.wn, &p.wt};
  for (int i = 0; i < 8; ++i) *v[i] = tables::real_word(kw, k, first + i);
  return p;
}

// One command as the search sees it (a table command, or a node command
// with its property's values).
struct Command {
  int32_t kw = kwTable, k = 0, id = 0, sheets = 2, type = 0, entity = 0, table = 0;
  int32_t prop = 0;  // node welds: the property command
  int32_t card = 2;  // the card of the properties (messages)
  double tol = 0.0, gap_lo = 0.0, gap_hi = 0.0;
  Properties p;
};

// The checks of one command's properties, the derived values and the
// connector step bound. m and k must be positive: a zero or negative value
// gives no step (or the root of a negative number).
void derive(Command& c) {
  // A node weld's values come from its property: its messages name the
  // property field of its card.
  const int32_t m_field = c.kw == kwTable ? 3 : 3, k_field = c.kw == kwTable ? 4 : 3;
  if (!(c.p.m > 0.0)) error0_(c.kw, c.k, c.card, m_field, kMsgInvalidSpotWeldMass, 1);
  if (!(c.p.k > 0.0)) error0_(c.kw, c.k, c.card, k_field, kMsgInvalidSpotWeldStiffness, 1);
  // A negative search distance finds no sheet, a negative strength or
  // fracture energy has no meaning: refused at their fields of the card of
  // properties (R, h, m, k, Fn, Ft, Wn, Wt).
  if (!(c.p.h >= 0.0)) error0_(c.kw, c.k, c.card, 2, kMsgInvalidValue, 1);
  const double* law[4] = {&c.p.fn, &c.p.ft, &c.p.wn, &c.p.wt};
  for (int i = 0; i < 4; ++i)
    if (!(*law[i] >= 0.0)) error0_(c.kw, c.k, c.card, 5 + i, kMsgInvalidValue, 1);
  if (c.tol == 0.0) c.tol = 0.2 * c.p.h;
  rg(kConnectorTimeStep) = std::min(rg(kConnectorTimeStep), spot_weld_law::time_step(c.p.m, c.p.k));
  double dn = 1.0, dnf = 2.0, dt = 1.0, dtf = 2.0;
  if (c.p.fn != 0.0)
    dn = c.p.fn / c.p.k, dnf = 2.0 * c.p.wn / c.p.fn;
  else
    c.p.fn = spot_weld_law::kNoFailure;
  if (c.p.ft != 0.0)
    dt = c.p.ft / c.p.k, dtf = 2.0 * c.p.wt / c.p.ft;
  else
    c.p.ft = spot_weld_law::kNoFailure;
  // The fracture energy that is too small for its strength is named.
  if (dnf <= dn) error0_(c.kw, c.k, c.card, 7, kMsgDuctilityParameterTooSmall, 1);
  if (dt >= dtf) error0_(c.kw, c.k, c.card, 8, kMsgDuctilityParameterTooSmall, 1);
}

// The node-weld table: per node the property ID, sheets, entity type,
// entity ID and weld ID of the last node command at it.
struct NodeWeld {
  int32_t prop = 0, sheets = 0, type = 0, entity = 0, id = 0;
};

// A weld location: its weld ID, point and number of sheets.
struct Location {
  int32_t id = 0, node = 0, sheets = 2;
  double x[3] = {0.0, 0.0, 0.0};
};

// A face the weld point lies on or near, with its foot point.
struct Candidate {
  int32_t face = 0;
  double xi[3] = {0.0, 0.0, 0.0};
};

// The cells of the exterior-face grid that the cube of half-width h about x
// overlaps, as index ranges; a point outside the grid takes the nearest
// cells. The cell of x alone would miss the faces within h across its
// border, and so the sheets of a stack that do not share its cell.
struct CellRange {
  int64_t nb[3] = {1, 1, 1}, from[3] = {1, 1, 1}, to[3] = {1, 1, 1};
};
CellRange grid_cells(const double* x, double h) {
  CellRange c;
  for (int d = 0; d < 3; ++d) {
    c.nb[d] = std::max(db_at(slot::ip_face_ext_nbuk, d + 1), 1);
    const double lo = db_at(slot::ip_face_ext_bound, d + 1);
    const double hi = db_at(slot::ip_face_ext_bound, d + 4);
    const double size = (hi - lo) / static_cast<double>(c.nb[d]);
    const auto index = [&](double v) {
      const double r = size > 0.0 ? (v - lo) / size + 1.0 : 1.0;
      return static_cast<int64_t>(std::isnan(r) ? 1.0
                                                : std::clamp(r, 1.0, static_cast<double>(c.nb[d])));
    };
    c.from[d] = index(x[d] - h);
    c.to[d] = std::max(c.from[d], index(x[d] + h));
  }
  return c;
}

// The initial position of node v (three reals).
const double* initial_node(int32_t v) {
  return &db_at(slot::ip_node_ini_coord, 3LL * v - 2);
}

// The extent of a face from its corners in the initial geometry: the longer
// diagonal of a quadrilateral, the longest edge of a triangle; and its unit
// normal and area.
double face_extent(const glue::FaceNodes& f) {
  if (f.type % 2 == 0 && f.count >= 4)
    return std::max(distance3(initial_node(f.nodes[0]), initial_node(f.nodes[2])),
                    distance3(initial_node(f.nodes[1]), initial_node(f.nodes[3])));
  if (f.count < 3) return 0.0;
  double e = 0.0;
  for (int k = 0; k < 3; ++k)
    e = std::max(e, distance3(initial_node(f.nodes[k]), initial_node(f.nodes[(k + 1) % 3])));
  return e;
}
void face_plane(const glue::FaceNodes& f, double* n, double& area) {
  n[0] = n[1] = n[2] = 0.0;
  area = 0.0;
  if (f.count < 3) return;
  const bool quad = f.type % 2 == 0 && f.count >= 4;
  const double* x1 = initial_node(f.nodes[0]);
  const double* x2 = initial_node(f.nodes[1]);
  const double* x3 = initial_node(f.nodes[2]);
  const double* x4 = quad ? initial_node(f.nodes[3]) : x1;
  double a[3], b[3];
  for (int i = 0; i < 3; ++i)
    a[i] = quad ? x3[i] - x1[i] : x2[i] - x1[i], b[i] = quad ? x4[i] - x2[i] : x3[i] - x1[i];
  n[0] = a[1] * b[2] - a[2] * b[1];
  n[1] = a[2] * b[0] - a[0] * b[2];
  n[2] = a[0] * b[1] - a[1] * b[0];
  area = 0.5 * std::sqrt(dot3(n, n));
  unit3(n);
}

// A weld whose radius reaches beyond the face of a face-anchored point (half
// the face's extent) spreads its load over the faces within the radius.
bool spreads(double radius, int32_t face) {
  return radius > 0.5 * face_extent(glue::face_nodes(face));
}

// A weld whose radius reaches beyond its faces is named in the attention
// file: a face-anchored point spreads its load over the faces within the
// radius, an element-anchored one carries it in its two elements only.
void report_wide_weld(const Command& c, const Location& loc, int32_t point) {
  if (ig(kLogFilesFlag) != 1) return;
  const int32_t face_a = ipoint(point, 2), face_b = ipoint(point, 3);
  if (!spreads(c.p.r, face_a) && !spreads(c.p.r, face_b)) return;
  const double size =
      std::min(face_extent(glue::face_nodes(face_a)), face_extent(glue::face_nodes(face_b)));
  const bool element = ipoint(point, 4) != 0 && ipoint(point, 5) != 0;
  // Two lines: the attention file holds 100 characters a line, and the
  // heading with two IDs leaves no room for the figures.
  char line[200];
  int n = std::snprintf(line, sizeof line, "%s: command %d, weld %d",
                        element ? "Spot weld radius beyond its face"
                                : "Spot weld load spread over the faces within its radius",
                        c.id, loc.id);
  write_tattention_(line, std::min(n, static_cast<int>(sizeof line) - 1));
  n = std::snprintf(line, sizeof line, "  R %.3E, face size %.3E", c.p.r, size);
  write_tattention_(line, std::min(n, static_cast<int>(sizeof line) - 1));
}

std::vector<Candidate> candidates(const double* x, double h, const std::vector<int32_t>& mask) {
  std::vector<Candidate> list;
  std::vector<int32_t> seen;
  const CellRange g = grid_cells(x, h);
  for (int64_t iz = g.from[2]; iz <= g.to[2]; ++iz)
    for (int64_t iy = g.from[1]; iy <= g.to[1]; ++iy)
      for (int64_t ix = g.from[0]; ix <= g.to[0]; ++ix) {
        const int64_t cell = (iz - 1) * g.nb[0] * g.nb[1] + (iy - 1) * g.nb[0] + ix;
        const int32_t first = db_at(slot::ip_face_ext_ptr, cell);
        const int32_t last = db_at(slot::ip_face_ext_ptr, cell + 1) - 1;
        for (int32_t j = first; j <= last; ++j) {
          const int32_t f = db_at(slot::ip_face_ext_buk, j);
          if (f < 1 || mask[static_cast<size_t>(f - 1)] == 0) continue;
          if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
          seen.push_back(f);
          std::array<double, 3> s{};
          double dist = 0.0, outside = 0.0;
          face_parloc_point_(std::span<const double, 3>(x, 3), f, s, dist, outside, 0);
          const double largest = std::max({std::fabs(s[0]), std::fabs(s[1]), std::fabs(s[2])});
          if (!(largest <= 5.0 && std::fabs(dist) < h && outside < 0.01)) continue;
          Candidate c;
          c.face = f;
          for (int i = 0; i < 3; ++i) c.xi[i] = s[static_cast<size_t>(i)];
          list.push_back(c);
        }
      }
  return list;
}

const double* face_normal_of(int32_t f) {
  return &db_at(slot::ip_face_norm, 3LL * (f - 1) + 1);
}
const double* face_center_of(int32_t f) {
  return &db_at(slot::ip_face_center, 3LL * (f - 1) + 1);
}

// The nodes and weights of a side spread over the faces within the weld
// radius about its point x0: the faces reached from its own face over shared
// nodes that lie in its plane and face its way; each is sampled on a grid of
// equal sub-areas, and a node's weight is the area within the radius that
// the face's shape functions give it, the weights summing to 1. The offset
// keeps the side's position at the point: x0 - sum w_i x_i. All from the
// initial geometry, so that a continued run finds the same weights.
struct SpreadSide {
  std::map<int32_t, double> weights;
  double offset[3] = {0.0, 0.0, 0.0};
};
bool spread_side(int32_t face, const double* xi, double radius, SpreadSide& out) {
  constexpr int kSamples = 8;
  const double* ini = db_view(slot::ip_node_ini_coord).data();
  const glue::FaceNodes own = glue::face_nodes(face);
  double shape[16], x0[3], n0[3], area0 = 0.0;
  glue::face_point(own, xi, ini, shape, x0);
  face_plane(own, n0, area0);
  const double plane_tol = 0.25 * std::sqrt(area0);
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> queue{face}, seen{face};
  double total = 0.0;
  for (size_t q = 0; q < queue.size(); ++q) {
    const glue::FaceNodes f = glue::face_nodes(queue[q]);
    double n[3], area = 0.0;
    face_plane(f, n, area);
    const double sub = area / (kSamples * kSamples);
    bool reached = false;
    const auto sample = [&](double a, double b) {
      double pt[3], x[3];
      face_xi(f.type, a, b, pt);
      glue::face_point(f, pt, ini, shape, x);
      if (distance3(x, x0) > radius) return;
      reached = true;
      for (int k = 0; k < f.count; ++k) out.weights[f.nodes[k]] += sub * shape[k];
      total += sub;
    };
    if (f.type % 2 == 0) {
      for (int i = 0; i < kSamples; ++i)
        for (int j = 0; j < kSamples; ++j)
          sample(-1.0 + (2.0 * i + 1.0) / kSamples, -1.0 + (2.0 * j + 1.0) / kSamples);
    } else {
      // The kSamples^2 equal sub-triangles: upright and inverted.
      for (int i = 0; i < kSamples; ++i)
        for (int j = 0; i + j < kSamples; ++j) {
          sample((i + 1.0 / 3.0) / kSamples, (j + 1.0 / 3.0) / kSamples);
          if (i + j < kSamples - 1) sample((i + 2.0 / 3.0) / kSamples, (j + 2.0 / 3.0) / kSamples);
        }
    }
    // The walk goes on from the faces the radius reaches.
    if (!reached && q > 0) continue;
    for (int k = 0; k < f.count; ++k) {
      const int32_t v = f.nodes[k];
      for (int32_t j = db_at(slot::ip_node_face_ptr, v); j < db_at(slot::ip_node_face_ptr, v + 1);
           ++j) {
        const int32_t g = db_at(slot::ip_node_face_list, j);
        if (g < 1 || g > faces || std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
        seen.push_back(g);
        const glue::FaceNodes h = glue::face_nodes(g);
        double m[3], c[3] = {0.0, 0.0, 0.0}, a = 0.0;
        face_plane(h, m, a);
        if (h.count < 3 || !(dot3(m, n0) > 0.8)) continue;
        const int corners = h.type % 2 == 0 ? 4 : 3;
        for (int r = 0; r < corners; ++r)
          for (int i = 0; i < 3; ++i) c[i] += initial_node(h.nodes[r])[i] / corners;
        double d[3];
        for (int i = 0; i < 3; ++i) d[i] = c[i] - x0[i];
        if (std::fabs(dot3(d, n0)) > plane_tol) continue;
        queue.push_back(g);
      }
    }
  }
  if (!(total > 0.0)) return false;
  for (int i = 0; i < 3; ++i) out.offset[i] = x0[i];
  for (auto& [v, w] : out.weights) {
    w /= total;
    for (int i = 0; i < 3; ++i) out.offset[i] -= w * ini[3LL * (v - 1) + i];
  }
  return true;
}

// Whether side s of point p spreads its load over the faces within the weld
// radius, with the weights of spread_side in `wide` when it does: a
// face-anchored side whose radius reaches beyond its face. The side's mass
// is spread with the same weights, so that it sits where its force acts.
bool spread_mass(int32_t p, int s, double radius, SpreadSide& wide) {
  const int32_t face = ipoint(p, 2 + s);
  const bool element = ipoint(p, 4) != 0 && ipoint(p, 5) != 0;
  if (element || face < 1 || !spreads(radius, face)) return false;
  double xi[3];
  face_xi(face_type_(face), rpoint(p, 3 + 2 * s), rpoint(p, 4 + 2 * s), xi);
  return spread_side(face, xi, radius, wide);
}

// A joined pair: the two faces, their foot points and projected points.
struct Pair {
  Candidate a, b;
  double xa[3], xb[3], c[3];
};

// Creates point record p of pair q and adds its mass.
void create_point(int32_t p, const Pair& q, const Command& c) {
  for (int w = 1; w <= kPointWords; ++w) ipoint(p, w) = 0, rpoint(p, w) = 0.0;
  ipoint(p, 1) = p;
  ipoint(p, 2) = q.a.face;
  ipoint(p, 3) = q.b.face;
  rpoint(p, 3) = q.a.xi[0], rpoint(p, 4) = q.a.xi[1];
  rpoint(p, 5) = q.b.xi[0], rpoint(p, 6) = q.b.xi[1];
  double n[3];
  const double* na = face_normal_of(q.a.face);
  const double* nb = face_normal_of(q.b.face);
  for (int i = 0; i < 3; ++i) n[i] = na[i] - nb[i];
  unit3(n);
  for (int i = 0; i < 3; ++i) rpoint(p, 14 + i) = q.c[i], rpoint(p, 17 + i) = n[i];
  const double gap = distance3(q.xa, q.xb);
  if (c.gap_lo < gap && gap < c.gap_hi) {
    const Candidate* sides[2] = {&q.a, &q.b};
    for (int s = 0; s < 2; ++s) {
      int32_t element = 0, cls = 0;
      glue::element_behind(sides[s]->face, element, cls);
      ipoint(p, 4 + s) = element;
      ipoint(p, 6 + s) = cls;
      double natural[4] = {0.0, 0.0, 0.0, 0.0}, kept[3];
      parloc_(element, cls, q.c, natural, 1e-6);
      glue::keep_natural(cls, natural, kept);
      for (int i = 0; i < 3; ++i) rpoint(p, 7 + 3 * s + i) = kept[i];
    }
    rpoint(p, 20) = 0.0;
  } else {
    rpoint(p, 20) = gap;
  }
  const Candidate* sides[2] = {&q.a, &q.b};
  for (int s = 0; s < 2; ++s) {
    SpreadSide wide;
    if (spread_mass(p, s, c.p.r, wide)) {
      for (const auto& [v, w] : wide.weights) db_at(slot::ip_node_mass, v) += 0.5 * w * c.p.m;
    } else {
      glue::add_face_mass(glue::face_nodes(sides[s]->face), sides[s]->xi, c.p.m);
    }
  }
}

struct Search {
  int32_t pass = 1;
  int32_t points = 0;  // point count
};

// The pairs of one weld location; returns the number of points created.
int32_t connect_location(const Location& loc, const Command& c, const std::vector<int32_t>& mask,
                         int32_t command_first, Search& s) {
  const std::vector<Candidate> list = candidates(loc.x, c.p.h, mask);
  const double* coord = db_view(slot::ip_node_coord).data();
  std::vector<std::array<double, 3>> centres;
  int32_t j = 1, made = 0;
  const int32_t count = static_cast<int32_t>(list.size());
  for (int32_t ia = 0; ia < count && j < loc.sheets; ++ia) {
    const Candidate& a = list[static_cast<size_t>(ia)];
    const double* na = face_normal_of(a.face);
    for (int32_t ib = ia + 1; ib < count; ++ib) {
      const Candidate& b = list[static_cast<size_t>(ib)];
      const double* nb = face_normal_of(b.face);
      double d[3];
      const double* ca = face_center_of(a.face);
      const double* cb = face_center_of(b.face);
      for (int i = 0; i < 3; ++i) d[i] = cb[i] - ca[i];
      unit3(d);
      if (dot3(d, na) < -0.1) continue;
      if (dot3(na, nb) > -0.5) continue;
      const glue::FaceNodes fa = glue::face_nodes(a.face), fb = glue::face_nodes(b.face);
      if (face_inside_(std::span<const double, 3>(a.xi, 3), fa.type, 0.01) == 0 ||
          face_inside_(std::span<const double, 3>(b.xi, 3), fb.type, 0.01) == 0)
        continue;
      Pair q;
      q.a = a, q.b = b;
      double shape[16];
      glue::face_point(fa, a.xi, coord, shape, q.xa);
      glue::face_point(fb, b.xi, coord, shape, q.xb);
      if (distance3(q.xa, q.xb) > c.tol) continue;
      for (int i = 0; i < 3; ++i) q.c[i] = 0.5 * (q.xa[i] + q.xb[i]);
      bool duplicate = false;
      for (const auto& e : centres) duplicate = duplicate || distance3(q.c, e.data()) < c.tol;
      if (s.pass == 2)
        for (int32_t p = command_first; p <= s.points && !duplicate; ++p)
          duplicate = distance3(q.c, &rpoint(p, 14)) < 0.01 * c.tol;
      if (duplicate) continue;
      ++s.points;
      ++j;
      ++made;
      centres.push_back({q.c[0], q.c[1], q.c[2]});
      if (s.pass == 2) {
        create_point(s.points, q, c);
        report_wide_weld(c, loc, s.points);
      }
      break;
    }
  }
  return made;
}

void title_table_open() {
  open_title_table_file_(kUnit, file_name_slot(kSlotSpotWeld));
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
std::string trimmed_title(int32_t kw, int32_t k) {
  std::string t(glue::command_title(kw, k));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

void echo_table(const Command& c, const Command& input, int32_t valid, int32_t unconnected) {
  info_i("  SPOT WELD LIST ID", c.id);
  info_c("  TITLE", trimmed_title(kwTable, c.k));
  info_c("  Entity type", glue::entity_type_name(input.type));
  info_i("  Entity ID", input.entity == -100 ? 0 : input.entity);
  info_i("  Table ID", c.table);
  info_r("  tol", c.tol);
  info_r("  R", c.p.r);
  info_r("  h", c.p.h);
  info_r("  m", c.p.m);
  info_r("  k", c.p.k);
  info_r("  Fn", c.p.fn);
  info_r("  Ft", c.p.ft);
  info_r("  Wn", c.p.wn);
  info_r("  Wt", c.p.wt);
  info_i("  Valid spot welds", valid);
  info_i("  Unconnected spot welds", unconnected);
  write_blank_();
}

void report_unconnected(int32_t command_id, const Location& loc) {
  if (ig(kLogFilesFlag) != 1) return;
  const int32_t flag = kAttentionFlagBase + attention::kSpotWeldNotPositioned;
  if (ig(flag) != 1) {
    write_tattention_("Unconnected spot welds:", 23);
    write_battention_();
    write_tattention_("Command ID        ID         X         Y         Z", 50);
    attention_raise_(attention::kSpotWeldNotPositioned);
  }
  fwrite_unit(kUnitAttention, "(2i10,3e10.3)", {command_id, loc.id, loc.x[0], loc.x[1], loc.x[2]});
}

// The first "PROP_SPOT_WELD" command with the ID; 0 when none.
int32_t property_command(int32_t id) {
  const int32_t n = keyword_command_count(kwProp);
  for (int32_t k = 1; k <= n; ++k)
    if (tables::int_word(kwProp, k, 1) == id) return k;
  return 0;
}

// Forgets the per-point constants of the force pass (the points are placed
// afresh).
void forget_point_constants();

}  // namespace

void init_spot_weld_(int32_t& welds, int32_t& points, int32_t pass) {
  welds = 0;
  forget_point_constants();
  Search s;
  s.pass = pass;
  const int32_t n_table = keyword_command_count(kwTable);
  const int32_t n_prop = keyword_command_count(kwProp);
  const int32_t n_node = keyword_command_count(kwNode);
  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  const bool logs = ig(kLogFilesFlag) == 1;
  std::vector<int32_t> mask(2 * (static_cast<size_t>(nodes) + faces) + 1);

  // The node-weld table; a later command at a node overwrites an earlier one.
  std::vector<NodeWeld> node_welds(static_cast<size_t>(nodes) + 1);
  int32_t largest_id = 0;
  for (int32_t k = 1; k <= n_node; ++k) {
    const int32_t node = node_u2i_(tables::int_word(kwNode, k, 2), 0);
    if (node == 0)
      error1_(kwNode, k, 1, 2, kMsgInvalidNodeId, 1, tables::int_word(kwNode, k, 2), 0, 0);
    NodeWeld& w = node_welds[static_cast<size_t>(node)];
    w.id = tables::int_word(kwNode, k, 1);
    w.prop = tables::int_word(kwNode, k, 3);
    w.sheets = std::max(tables::int_word(kwNode, k, 4), 2);
    w.type = tables::int_word(kwNode, k, 5);
    w.entity = tables::int_word(kwNode, k, 6);
    if (w.type == 0 || w.type == 100) w.type = kEntityPartSet, w.entity = -100;
    if (property_command(w.prop) == 0) error1_(kwNode, k, 1, 3, kMsgInvalidValue, 1, w.prop, 0, 0);
    largest_id = std::max(largest_id, w.id);
  }
  std::vector<int32_t> connection(static_cast<size_t>(std::max(largest_id, 0)) + 1, 0);

  bool title_open = false;
  const auto title_line = [&](int32_t kw, int32_t k, int32_t id) {
    if (pass != 1 || !logs) return;
    if (!title_open) title_table_open(), title_open = true;
    fwrite_unit(kUnit, "(a2,a100,i10)", {"#%", glue::report_title(kw, k, id, kWeldTitleWidth), id});
  };
  int32_t unconnected_total = 0;
  const double* coord = db_view(slot::ip_node_coord).data();

  if (pass == 2 && n_table > 0) {
    write_iinfo_("[ SPOT WELD (TABLE) ]", 0, 21, 0);
    write_blank_();
  }
  for (int32_t k = 1; k <= n_table; ++k) {
    error_code_(kwTable, k, 0, 0);
    Command c;
    c.kw = kwTable, c.k = k;
    const int32_t cards = glue::title_cards(kwTable, k);
    c.card = 3 + cards;
    c.id = tables::int_word(kwTable, k, 1);
    c.sheets = std::max(tables::int_word(kwTable, k, 2), 2);
    c.type = tables::int_word(kwTable, k, 3);
    c.entity = tables::int_word(kwTable, k, 4);
    c.table = tables::int_word(kwTable, k, 5);
    c.tol = tables::real_word(kwTable, k, 1);
    c.gap_lo = tables::real_word(kwTable, k, 2);
    c.gap_hi = tables::real_word(kwTable, k, 3);
    c.p = read_properties(kwTable, k, 4);
    const Command input = c;
    if (!glue::face_entity_type(c.type))
      error1_(kwTable, k, 2 + cards, 1, kMsgInvalidEntityType, 1, c.type, 0, 0);
    if (c.tol < 0.0) error0_(kwTable, k, 2 + cards, 4, kMsgInvalidValue, 1);
    derive(c);
    if (c.entity == -1) error1_(kwTable, k, 2 + cards, 2, kMsgInvalidEntityId, 1, c.entity, 0, 0);
    ++welds;
    const int32_t first = s.points + 1;
    if (pass == 2) {
      iweld(welds, 1) = c.id;
      iweld(welds, 2) = first;
      const double values[9] = {c.p.fn, c.p.ft, c.p.wn, c.p.wt, c.p.k, c.p.m, c.p.r, c.p.h, 0.0};
      for (int i = 0; i < 9; ++i) rweld(welds, 1 + i) = values[i];
    }
    const int32_t table = table_u2i_(c.table);
    if (table == 0) error1_(kwTable, k, 2 + cards, 3, kMsgInvalidTableId, 1, c.table, 0, 0);
    std::fill(mask.begin(), mask.end(), 0);
    int32_t entity = c.entity;
    mark_faces_in_entity_(mask, c.type, entity, 0);
    if (entity == -1) error1_(kwTable, k, 2 + cards, 2, kMsgInvalidEntityId, 1, c.entity, 0, 0);
    const int64_t record = int64_t{kTableRecordWords} * (table - 1);
    const int32_t columns = db_at(slot::ip_table_idata, record + kTableColumnCount);
    const int32_t rows = db_at(slot::ip_table_idata, record + kTableRowCount);
    const int64_t cell0 = db_at(slot::ip_table_idata, record + kTableFirstCell);
    const int32_t transform = db_at(slot::ip_table_idata, record + kTableTransform);
    if (rows > 0 && columns < 4)
      error1_(kwTable, k, 2 + cards, 3, kMsgInvalidNumberDataColumns, 1, c.table, 0, 0);
    int32_t unconnected = 0;
    for (int32_t r = 1; r <= rows; ++r) {
      const auto cell = [&](int32_t col) {
        return db_at(slot::ip_table_val, cell0 + static_cast<int64_t>(r - 1) * columns + col - 1);
      };
      Location loc;
      const double id = cell(1);
      loc.id = std::fabs(id) < 2e9 ? static_cast<int32_t>(std::lround(id)) : 0;
      loc.sheets = c.sheets;
      for (int i = 0; i < 3; ++i) loc.x[i] = cell(2 + i);
      if (transform != 0) include_transform_coordinate_(loc.x, transform);
      const int32_t made = connect_location(loc, c, mask, first, s);
      if (made == 0 && pass == 2) {
        ++unconnected;
        report_unconnected(c.id, loc);
      }
    }
    unconnected_total += unconnected;
    title_line(kwTable, k, c.id);
    if (pass != 2) continue;
    iweld(welds, 3) = s.points;
    if (unconnected_total > 0) write_battention_();
    echo_table(c, input, s.points - first + 1, unconnected);
  }

  if (pass == 2 && n_node > 0) {
    write_iinfo_("[ SPOT WELD (NODE) ]", 0, 20, 0);
    write_blank_();
  }
  for (int32_t k = 1; k <= n_node; ++k) {
    error_code_(kwNode, k, 0, 0);
    const int32_t node = node_u2i_(tables::int_word(kwNode, k, 2), 0);
    const NodeWeld own = node_welds[static_cast<size_t>(node)];
    if (own.prop == 0) continue;
    Command c;
    c.kw = kwNode, c.k = k, c.card = 1;
    c.prop = property_command(own.prop);
    c.id = own.id;
    c.type = own.type, c.entity = own.entity;
    c.p = read_properties(kwProp, c.prop, 1);
    if (!glue::face_entity_type(c.type))
      error1_(kwNode, k, 1, 5, kMsgInvalidEntityType, 1, c.type, 0, 0);
    derive(c);
    if (c.entity == -1) error1_(kwNode, k, 1, 6, kMsgInvalidEntityId, 1, c.entity, 0, 0);
    ++welds;
    const int32_t first = s.points + 1;
    if (pass == 2) {
      iweld(welds, 1) = c.id;
      iweld(welds, 2) = first;
      const double values[9] = {c.p.fn, c.p.ft, c.p.wn, c.p.wt, c.p.k, c.p.m, c.p.r, c.p.h, 0.0};
      for (int i = 0; i < 9; ++i) rweld(welds, 1 + i) = values[i];
    }
    std::fill(mask.begin(), mask.end(), 0);
    int32_t entity = c.entity;
    mark_faces_in_entity_(mask, c.type, entity, 0);
    if (entity == -1) error1_(kwNode, k, 1, 6, kMsgInvalidEntityId, 1, c.entity, 0, 0);
    for (int32_t v = 1; v <= nodes; ++v) {
      NodeWeld& w = node_welds[static_cast<size_t>(v)];
      if (w.prop != own.prop || w.type != own.type || w.entity != own.entity || w.prop == 0)
        continue;
      Location loc;
      loc.id = w.id, loc.node = v, loc.sheets = w.sheets;
      for (int i = 0; i < 3; ++i) loc.x[i] = coord[3LL * (v - 1) + i];
      w.prop = 0;
      const int32_t made = connect_location(loc, c, mask, first, s);
      if (pass != 2) continue;
      if (loc.id >= 0 && loc.id < static_cast<int32_t>(connection.size()))
        connection[static_cast<size_t>(loc.id)] = made > 0 ? v : -v;
      if (made == 0) {
        ++unconnected_total;
        report_unconnected(own.prop, loc);
      }
    }
    title_line(kwProp, c.prop, own.prop);
    if (pass != 2) continue;
    iweld(welds, 3) = s.points;
    if (unconnected_total > 0) write_battention_();
  }
  if (pass == 1 && logs && title_open) fwrite_unit(kUnit, "(a1)", {"#"});

  if (pass == 2) {
    for (int32_t k = 1; k <= n_node; ++k) {
      const int32_t id = tables::int_word(kwNode, k, 1);
      const int32_t node = node_u2i_(tables::int_word(kwNode, k, 2), 0);
      info_i("  SPOT WELD ID", id);
      const double x[3] = {coord[3LL * (node - 1)], coord[3LL * (node - 1) + 1],
                           coord[3LL * (node - 1) + 2]};
      write_rlist_(info_label("  Coordinate"), x, kInfoLabelWidth, 3);
      info_i("  Property ID", tables::int_word(kwNode, k, 3));
      info_i("  Number of sheets", tables::int_word(kwNode, k, 4));
      const bool connected = id >= 0 && id < static_cast<int32_t>(connection.size()) &&
                             connection[static_cast<size_t>(id)] > 0;
      info_c("  Connected", connected ? "yes" : "no");
      write_blank_();
    }
    if (n_prop > 0) {
      write_iinfo_("[ SPOT WELD PROPERTIES ]", 0, 24, 0);
      write_blank_();
      for (int32_t k = 1; k <= n_prop; ++k) {
        info_i("  SPOT WELD PROPERTY ID", tables::int_word(kwProp, k, 1));
        info_c("  TITLE", trimmed_title(kwProp, k));
        const Properties p = read_properties(kwProp, k, 1);
        info_r("  tol", tables::real_word(kwProp, k, 9));
        const std::pair<const char*, double> rows[] = {
            {"  R", p.r},   {"  h", p.h},   {"  m", p.m},   {"  k", p.k},
            {"  Fn", p.fn}, {"  Ft", p.ft}, {"  Wn", p.wn}, {"  Wt", p.wt}};
        for (const auto& r : rows) info_r(r.first, r.second);
        write_blank_();
      }
    }
    ig(kSpotWeldCount) = welds;
  }
  points = s.points;
  error_code_(0, 0, 0, 0);
}

// ---- The per-cycle pass -------------------------------------------------------------------

namespace {

// What one point gives its record in a cycle: its force and its share of
// the record's results.
struct PointSlot {
  double f[3] = {0.0, 0.0, 0.0};
  double normal = 0.0, shear = 0.0, damage = 0.0, elastic = 0.0, dissipated = 0.0;
  bool failed = false, active = false;
};
std::vector<PointSlot> g_slots;

// The constant part of every point, gathered once from its records: the
// nodes of its two sides (as the positions of their first coordinate) and
// their shape functions at the point, or their weights over the faces within
// the weld radius. Each cycle a point then only reads its nodes' current
// coordinates. Rebuilt when the number of points changes (a new model, or a
// run continued from a dump).
class SideCache {
 public:
  void refresh(int32_t points) {
    if (points == count_) return;
    start_.assign(2 * static_cast<size_t>(points) + 1, 0);
    offset_.assign(2 * static_cast<size_t>(points), {0.0, 0.0, 0.0});
    spread_.assign(2 * static_cast<size_t>(points), 0);
    nodes_.clear();
    shapes_.clear();
    std::vector<double> radius(static_cast<size_t>(points) + 1, 0.0);
    for (int32_t r = 1; r <= ig(kSpotWeldCount); ++r)
      for (int32_t p = std::max(iweld(r, 2), 1); p <= std::min(iweld(r, 3), points); ++p)
        radius[static_cast<size_t>(p)] = rweld(r, 7);
    const double* coord = db_view(slot::ip_node_coord).data();
    int32_t nodes[glue::kMaxElementNodes];
    double shape[glue::kMaxElementNodes], x[3];
    for (int32_t p = 1; p <= points; ++p)
      for (int s = 0; s < 2; ++s) {
        const size_t i = 2 * static_cast<size_t>(p - 1) + s;
        SpreadSide wide;
        if (spread_mass(p, s, radius[static_cast<size_t>(p)], wide)) spread_[i] = 1;
        if (spread_[i] != 0) {
          for (const auto& [v, w] : wide.weights) {
            nodes_.push_back(3 * (v - 1));
            shapes_.push_back(w);
          }
          for (int d = 0; d < 3; ++d) offset_[i][static_cast<size_t>(d)] = wide.offset[d];
        } else {
          int32_t count = 0;
          side(p, s, coord, nodes, shape, count, x);
          for (int32_t k = 0; k < count; ++k) {
            nodes_.push_back(3 * (nodes[k] - 1));
            shapes_.push_back(shape[k]);
          }
        }
        start_[i + 1] = static_cast<int64_t>(nodes_.size());
      }
    count_ = points;
  }
  void invalidate() { count_ = -1; }
  // Calls add(node, weight) for the nodes of side s of point p when the
  // side spreads over the faces within the weld radius; false otherwise.
  template <class Add>
  bool spread_weights(int32_t p, int s, Add add) const {
    const size_t i = 2 * static_cast<size_t>(p - 1) + s;
    if (spread_[i] == 0) return false;
    for (int64_t k = start_[i]; k < start_[i + 1]; ++k)
      add(nodes_[static_cast<size_t>(k)] / 3 + 1, shapes_[static_cast<size_t>(k)]);
    return true;
  }
  // The position of side s of point p now.
  void position(int32_t p, int s, const double* coord, double* x) const {
    const size_t i = 2 * static_cast<size_t>(p - 1) + s;
    double x0 = 0.0, x1 = 0.0, x2 = 0.0;
    for (int64_t k = start_[i]; k < start_[i + 1]; ++k) {
      const double* y = coord + nodes_[static_cast<size_t>(k)];
      const double w = shapes_[static_cast<size_t>(k)];
      x0 += w * y[0], x1 += w * y[1], x2 += w * y[2];
    }
    if (spread_[i] != 0) x0 += offset_[i][0], x1 += offset_[i][1], x2 += offset_[i][2];
    x[0] = x0, x[1] = x1, x[2] = x2;
  }
  // Adds sign * N_i f to the nodes of side s of point p.
  void spread(int32_t p, int s, double sign, const double* f, double* force) const {
    const size_t i = 2 * static_cast<size_t>(p - 1) + s;
    const double f0 = sign * f[0], f1 = sign * f[1], f2 = sign * f[2];
    for (int64_t k = start_[i]; k < start_[i + 1]; ++k) {
      double* y = force + nodes_[static_cast<size_t>(k)];
      const double w = shapes_[static_cast<size_t>(k)];
      y[0] += w * f0, y[1] += w * f1, y[2] += w * f2;
    }
  }

 private:
  // The side of a point: the nodes and shape functions of its element or
  // face at the point, and the position they interpolate.
  static void side(int32_t p, int s, const double* coord, int32_t* nodes, double* shape,
                   int32_t& count, double* x) {
    if (ipoint(p, 4) != 0 && ipoint(p, 5) != 0) {
      const int32_t element = ipoint(p, 4 + s), cls = ipoint(p, 6 + s);
      double kept[3] = {rpoint(p, 7 + 3 * s), rpoint(p, 8 + 3 * s), rpoint(p, 9 + 3 * s)};
      count = glue::anchor(element, cls, kept, coord, nodes, shape, x);
      return;
    }
    count = 0;
    if (ipoint(p, 2 + s) < 1) return;
    const glue::FaceNodes f = glue::face_nodes(ipoint(p, 2 + s));
    double xi[3];
    face_xi(f.type, rpoint(p, 3 + 2 * s), rpoint(p, 4 + 2 * s), xi);
    glue::face_point(f, xi, coord, shape, x);
    count = f.count;
    for (int k = 0; k < f.count; ++k) nodes[k] = f.nodes[k];
  }
  std::vector<int64_t> start_;
  std::vector<std::array<double, 3>> offset_;
  std::vector<char> spread_;
  std::vector<int32_t> nodes_;
  std::vector<double> shapes_;
  int32_t count_ = -1;
};
SideCache g_cache;

void forget_point_constants() {
  g_cache.invalidate();
}

void point_pass(int32_t p, const spot_weld_law::Weld& weld, const double* coord,
                const double* normals, PointSlot& out) {
  out.active = false, out.failed = false;
  out.normal = out.shear = out.damage = out.elastic = out.dissipated = 0.0;
  out.f[0] = out.f[1] = out.f[2] = 0.0;
  double n[3], xa[3], xb[3];
  const double* na = normals + 3LL * (ipoint(p, 2) - 1);
  const double* nb = normals + 3LL * (ipoint(p, 3) - 1);
  for (int i = 0; i < 3; ++i) n[i] = na[i] - nb[i];
  unit3(n);
  g_cache.position(p, 0, coord, xa);
  double& damage = rpoint(p, 13);
  for (int i = 0; i < 3; ++i) rpoint(p, 17 + i) = n[i];
  if (damage >= 1.0) {
    out.failed = true;
    out.damage = 1.0;
    for (int i = 0; i < 3; ++i) rpoint(p, 14 + i) = xa[i];
    return;
  }
  g_cache.position(p, 1, coord, xb);
  double e[3];
  for (int i = 0; i < 3; ++i) e[i] = xa[i] - xb[i];
  const double length = std::sqrt(dot3(e, e));
  if (length > 0.0)
    for (double& v : e) v /= length;
  else
    e[0] = e[1] = e[2] = 0.0;
  const double c = std::clamp(dot3(e, n), -1.0, 1.0);
  const double s = std::sqrt(std::max(1.0 - c * c, 0.0));
  const double delta = length - rpoint(p, 20);
  const spot_weld_law::Step st = spot_weld_law::step(weld, c, delta, damage);
  const double magnitude = std::fabs(st.force);
  const double sign = st.force < 0.0 ? -1.0 : 1.0;
  out.active = true;
  out.failed = st.failed;
  damage = st.damage;
  out.damage = st.damage;
  out.normal = -c * magnitude;
  out.shear = s * magnitude;
  // Words 1 and 2 keep the elongation and force of the last cycle.
  out.elastic = spot_weld_law::book(&rpoint(p, 1), delta, st.force, out.dissipated);
  for (int i = 0; i < 3; ++i) {
    rpoint(p, 14 + i) = 0.5 * (xa[i] + xb[i]);
    out.f[i] = magnitude * sign * e[i];
  }
}

}  // namespace

namespace glue {

void weld_node_masses(std::vector<NodeMassShare>& shares) {
  g_cache.refresh(static_cast<int32_t>(db_view(slot::ip_sw_point_idata).size() / kPointWords));
  for (int32_t r = 1; r <= ig(kSpotWeldCount); ++r) {
    const double m = rweld(r, 6);
    for (int32_t p = iweld(r, 2); p <= iweld(r, 3); ++p)
      for (int s = 0; s < 2; ++s) {
        const int32_t face = ipoint(p, 2 + s);
        if (face <= 0) continue;
        int32_t part = 0;
        get_face_part_(face, part);
        if (g_cache.spread_weights(p, s, [&](int32_t v, double w) {
              shares.push_back({v, part, 0.5 * w * m});
            }))
          continue;
        double xi[3];
        face_xi(face_type_(face), rpoint(p, 3 + 2 * s), rpoint(p, 4 + 2 * s), xi);
        append_face_mass_shares(face, xi, m, shares);
      }
  }
}

}  // namespace glue

void spot_weld_forces_() {
  const int32_t records = ig(kSpotWeldCount);
  if (records <= 0) return;
  rg(kSpotWeldEnergyFirst) = 0.0;
  rg(kSpotWeldEnergyFirst + 1) = 0.0;
  const bool rows = ascii_row_due_();
  const double* coord = db_view(slot::ip_node_coord).data();
  const double* normals = db_view(slot::ip_face_norm).data();
  double* force = db_view(slot::ip_node_force).data();
  g_cache.refresh(static_cast<int32_t>(db_view(slot::ip_sw_point_idata).size() / kPointWords));
  for (int32_t r = 1; r <= records; ++r) {
    const spot_weld_law::Weld weld{rweld(r, 5), rweld(r, 1), rweld(r, 2), rweld(r, 3), rweld(r, 4)};
    const double step = spot_weld_law::time_step(rweld(r, 6), rweld(r, 5));
    rg(kConnectorTimeStep) = std::min(rg(kConnectorTimeStep), step);
    const int32_t first = iweld(r, 2), last = iweld(r, 3);
    const int32_t n = std::max(last - first + 1, 0);
    if (g_slots.size() < static_cast<size_t>(n)) g_slots.resize(static_cast<size_t>(n));
    PointSlot* slots = g_slots.data();
    // Points run into their own slots; the nodes gather in point order, so
    // the sums do not depend on the thread count.
    const bool serial = n <= 64 || omp_get_max_threads() == 1;
    if (!serial) {
#pragma omp parallel for schedule(static)
      for (int32_t j = 0; j < n; ++j) point_pass(first + j, weld, coord, normals, slots[j]);
    }
    double elastic = 0.0, normal = 0.0, shear = 0.0, largest = 0.0;
    double dissipated = rweld(r, 9);
    int32_t failed = 0;
    for (int32_t j = 0; j < n; ++j) {
      // On one thread each point is gathered as soon as it is computed,
      // while its nodes are at hand; either way in point order.
      if (serial) point_pass(first + j, weld, coord, normals, slots[j]);
      const PointSlot& slot = slots[j];
      largest = std::max(largest, slot.damage);
      failed += slot.failed ? 1 : 0;
      dissipated += slot.dissipated;
      if (!slot.active) continue;
      normal = std::max(normal, slot.normal);
      shear = std::max(shear, slot.shear);
      elastic += slot.elastic;
      g_cache.spread(first + j, 0, -1.0, slot.f, force);
      g_cache.spread(first + j, 1, 1.0, slot.f, force);
    }
    rweld(r, 9) = dissipated;
    rg(kSpotWeldEnergyFirst) += elastic;
    rg(kSpotWeldEnergyFirst + 1) += dissipated;
    if (rows && unit_is_open(kUnit))
      fwrite_unit(kUnit, "(e13.6,i10,5e13.5,i10,e13.6)",
                  {rg(kCurrentTime), iweld(r, 1), elastic, dissipated, normal, shear, largest,
                   failed, step});
  }
}
