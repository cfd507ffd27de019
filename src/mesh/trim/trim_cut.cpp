// The run-time cut along trim lines. In the first cycle whose time passes a
// line's trim time, the surface the line sweeps along its cut direction cuts
// the cubic hexahedra and prisms of the line's parts once: the far corners of
// the crossed elements that are kept move onto the surface, the crossed ones
// that are not are failed, the higher-order nodes follow, the moved elements
// are re-based so that the move strains nothing, and whatever the seed node
// no longer reaches is failed. Elements of the other classes are only removed.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "contact_worker.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "gpu_memory.h"
#include "mesh/trim/trim_cut.h"
#include "mesh/trim/trim_hole.h"
#include "mesh/trim/trim_lines.h"
#include "mesh_entry.h"
#include "model_topology.h"
#include "solid_elements.h"

using trim_hole::V3;

TrimModel TrimModel::current() {
  TrimModel m;
  m.nodes = ig(kNodeCount);
  m.faces = ig(kFaceCount);
  m.hexc = solid_element_count(kHexc);
  m.pric = solid_element_count(kPric);
  m.coord = db_view(slot::ip_node_coord).data();
  m.node_norm = db_view(slot::ip_node_norm).data();
  m.node_ext = db_view(slot::ip_node_ext).data();
  m.face1 = db_view(slot::ip_face_1).data();
  m.face_ext = db_view(slot::ip_face_ext).data();
  m.face_norm = db_view(slot::ip_face_norm).data();
  m.face_area = db_view(slot::ip_face_area).data();
  m.node_face_ptr = db_view(slot::ip_node_face_ptr).data();
  m.node_face_list = db_view(slot::ip_node_face_list).data();
  m.ccon1 = db_view(slot::ip_node_ccon1).data();
  m.ccon2 = db_view(slot::ip_node_ccon2).data();
  m.hexc_node = m.hexc > 0 ? db_view(slot::ip_hexc_node).data() : nullptr;
  m.pric_node = m.pric > 0 ? db_view(slot::ip_pric_node).data() : nullptr;
  m.xproj = db_view(slot::ip_trim_xproj).data();
  m.iproj = db_view(slot::ip_trim_iproj).data();
  return m;
}

void TrimScratch::allocate(int32_t nodes, int32_t faces) {
  segment.assign(static_cast<size_t>(nodes) + 1, 0);
  side.assign(static_cast<size_t>(nodes) + 1, 0);
  face_stamp.assign(static_cast<size_t>(faces) + 1, 0);
  cut_face_normal.assign(3 * (static_cast<size_t>(nodes) + 1), 0.0);
  cut_normal.assign(3 * (static_cast<size_t>(nodes) + 1), 0.0);
  rigid = rigid_body_node_marks(nodes);
  stamp = 0;
}

std::vector<uint8_t> rigid_body_node_marks(int32_t nodes) {
  std::vector<uint8_t> rigid(static_cast<size_t>(nodes) + 1, 0);
  const int32_t bodies = ig(kRigidBodyCount);
  if (bodies >= 1 && static_cast<int64_t>(db_view(slot::ip_rigid_nptr).size()) > bodies) {
    const int32_t end = db_at(slot::ip_rigid_nptr, bodies + 1);
    for (int32_t k = 1; k < end; ++k) {
      const int32_t n = db_at(slot::ip_rigid_node, k);
      if (n >= 1 && n <= nodes) rigid[static_cast<size_t>(n)] = 1;
    }
  }
  return rigid;
}

namespace {

using trim_hole::cross;
using trim_hole::dot;
using trim_hole::sub;
using trim_hole::unit;

V3 load(const double* p) {
  return {p[0], p[1], p[2]};
}
void store(double* p, const V3& v) {
  std::copy(v.begin(), v.end(), p);
}

// One segment of a line: X - Q = a d + b w + g s solved through the stored
// inverse of the columns (d, w, s), zero when they are singular (a segment
// of zero length or along d).
struct Segment {
  int32_t index = 0;  // of its first point in ip_trim_line
  V3 q{}, s{}, w{};
  double length = 0.0;
  double inverse[9] = {};  // rows of the inverse
};

// Where a point stands against its nearest segment.
struct Nearest {
  const Segment* segment = nullptr;
  double beta = 0.0, overshoot = 0.0, distance = 0.0;
};

struct Line {
  int32_t number = 0, seed = 0, corner_limit = 0;
  V3 d{};
  std::vector<Segment> segments;
  std::vector<int32_t> parts;  // sorted internal part indices
  TrimLineView view;
  double tau = 0.0;

  bool holds_part(int32_t part) const {
    return std::binary_search(parts.begin(), parts.end(), part);
  }

  Nearest nearest(const V3& x) const {
    Nearest best;
    double shortest = 1.0e20;
    for (const Segment& g : segments) {
      const V3 r = sub(x, g.q);
      const double beta = dot(load(g.inverse + 3), r), gamma = dot(load(g.inverse + 6), r);
      double e = 0.0;
      if (gamma < -0.001 * g.length)
        e = gamma;
      else if (gamma > 1.001 * g.length)
        e = gamma - g.length;
      const double distance = e == 0.0 ? std::fabs(beta) : std::sqrt(6.0 * e * e + beta * beta);
      if (distance < shortest) {
        shortest = distance;
        best = {&g, beta, e, distance};
      }
    }
    return best;
  }
};

Line read_line(int32_t i) {
  Line l;
  l.number = i;
  const double* r = &db_at(slot::ip_trim_rdata, int64_t{kTrimRecordWords} * (i - 1) + 1);
  const int32_t* n = &db_at(slot::ip_trim_idata, int64_t{kTrimRecordWords} * (i - 1) + 1);
  l.d = {r[kTrimDirection - 1], r[kTrimDirection], r[kTrimDirection + 1]};
  l.seed = n[kTrimSeedNode - 1];
  l.corner_limit = n[kTrimCornerLimit - 1];
  for (int32_t k = db_at(slot::ip_trim_ptr_plist, i); k < db_at(slot::ip_trim_ptr_plist, i + 1);
       ++k)
    l.parts.push_back(db_at(slot::ip_trim_plist, k));
  std::sort(l.parts.begin(), l.parts.end());
  l.view.points = db_view(slot::ip_trim_line).data();
  l.view.first = db_at(slot::ip_trim_ptr_line, i);
  l.view.last = db_at(slot::ip_trim_ptr_line, i + 1) - 1;
  for (int32_t k = l.view.first; k < l.view.last; ++k) {
    Segment g;
    g.index = k;
    g.q = load(l.view.q(k));
    const V3 span = sub(load(l.view.q(k + 1)), g.q);
    g.length = std::sqrt(dot(span, span));
    g.s = unit(span);
    g.w = unit(cross(g.s, l.d));
    // Columns d, w, s; the inverse by cofactors (rows: the crosses of the
    // other two columns over the determinant).
    const V3 c1 = l.d, c2 = g.w, c3 = g.s;
    const double det = dot(c1, cross(c2, c3));
    if (det != 0.0) {
      const V3 rows[3] = {cross(c2, c3), cross(c3, c1), cross(c1, c2)};
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) g.inverse[3 * a + b] = rows[a][b] / det;
    }
    l.segments.push_back(g);
  }
  return l;
}

// A corner classified against the line.
struct Corner {
  int32_t node = 0;
  double sigma = 0.0;
  V3 foot{};
  int32_t segment = 0;
};

struct Cut {
  const TrimModel& m;
  TrimScratch& s;
  const Line& line;

  // Signed distance, cut normal and foot point of one corner (current
  // coordinates).
  Corner classify(int32_t node) {
    Corner c;
    c.node = node;
    const V3 x = load(m.coord + 3LL * (node - 1));
    c.foot = x;
    if (line.segments.empty()) return c;
    const Nearest n = line.nearest(x);
    const Segment& g = *n.segment;
    c.segment = g.index;
    c.sigma = (n.beta < 0.0 ? -1.0 : 1.0) * n.distance * line.tau;
    store(&s.cut_normal[3 * static_cast<size_t>(node)], g.w);
    V3 u = g.s;
    if (m.node_ext[node - 1] == 1)
      u = unit(cross(load(&s.cut_face_normal[3 * static_cast<size_t>(node)]), g.w));
    // A cut-face normal that leaves u across the segment would divide by 0.
    if (std::fabs(dot(g.s, u)) <= 1.0e-12) u = g.s;
    const double along = n.overshoot / dot(g.s, u);
    for (int a = 0; a < 3; ++a) c.foot[a] = x[a] - n.beta * g.w[a] - along * u[a];
    return c;
  }

  // Moves a corner from its foot point onto the model's surface along d.
  void project(const Corner& c) {
    double x[3] = {c.foot[0], c.foot[1], c.foot[2]};
    trim_correct_position_in_cut_direction_(
        x, {m.coord, 3 * static_cast<size_t>(m.nodes)},
        {m.node_norm, 3 * static_cast<size_t>(m.nodes)}, m.faces_of(c.node),
        {m.face_norm, 3 * static_cast<size_t>(m.faces)}, line.d.data(), c.node);
    std::copy(x, x + 3, m.x(c.node));
    m.iproj[c.node - 1] = 1;
  }

  // One element of a pass (steps 2-8 of the element passes).
  void element(int32_t e, int32_t cls, const int32_t* nodes, int32_t corners, int32_t pass) {
    std::array<Corner, 8> c;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    double P = 0.0, N = 1.0;
    int32_t positive = 0;
    for (int32_t k = 0; k < corners; ++k) {
      c[k] = classify(nodes[k]);
      const double* x = m.coord + 3LL * (nodes[k] - 1);
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], x[a]), hi[a] = std::max(hi[a], x[a]);
      s.side[nodes[k]] = c[k].sigma > 0.0 ? 1 : -1;
      if (c[k].sigma > 0.0) {
        P = std::max(P, c[k].sigma);
        ++positive;
      } else {
        N = std::min(N, c[k].sigma);
      }
    }
    const double D = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) +
                               (hi[1] - lo[1]) * (hi[1] - lo[1]) + (hi[2] - lo[2]) * (hi[2] - lo[2]));
    if (!(N <= 0.0 && P > 0.0 && P < 2.0 * D && -N < 2.0 * D)) return;
    if (pass == 1) {
      for (int32_t k = 0; k < corners; ++k) s.segment[nodes[k]] = c[k].segment;
      return;
    }
    const bool fail_all =
        line.seed == 0 || corners - line.corner_limit > positive || P <= 0.4 * D;
    for (int32_t k = 0; k < corners; ++k)
      if (fail_all || c[k].sigma < 0.0) project(c[k]);
    if (fail_all) set_element_failure_(e, cls, 1);
  }

  void pass(int32_t p) {
    for (int32_t e = 1; e <= m.hexc; ++e)
      if (line.holds_part(db_at(slot::ip_hexc_pid, e))) element(e, kHexc, m.hexc_nodes(e), 8, p);
    for (int32_t e = 1; e <= m.pric; ++e)
      if (line.holds_part(db_at(slot::ip_pric_pid, e))) element(e, kPric, m.pric_nodes(e), 6, p);
  }

  // Between the passes: the cut-face normal of a node is the unit sum of the
  // normals of the faces whose corners all lie at cut elements.
  void cut_face_normals() {
    std::fill(s.cut_face_normal.begin(), s.cut_face_normal.end(), 0.0);
    for (int32_t f = 1; f <= m.faces; ++f) {
      const int32_t* corner = m.face_corners(f);
      bool all = true;
      for (int k = 0; k < 4 && all; ++k) all = corner[k] == 0 || s.segment[corner[k]] != 0;
      if (!all) continue;
      for (int k = 0; k < 4; ++k)
        if (corner[k] != 0)
          for (int a = 0; a < 3; ++a)
            s.cut_face_normal[3 * static_cast<size_t>(corner[k]) + a] += m.face_norm[3LL * (f - 1) + a];
    }
    for (int32_t n = 1; n <= m.nodes; ++n) {
      double* c = &s.cut_face_normal[3 * static_cast<size_t>(n)];
      V3 v = load(c);
      if (trim_hole::normalized(v) == 0.0) v = load(m.node_norm + 3LL * (n - 1));
      store(c, v);
    }
  }
};

// Volume of a hexc element with at least one projected corner, from the
// new positions, against its stored volume: below 0.1 the element goes.
void fail_collapsed_hexc(const TrimModel& m) {
  for (int32_t e = 1; e <= m.hexc; ++e) {
    const int32_t* nodes = m.hexc_nodes(e);
    bool moved = false;
    for (int k = 0; k < 8 && !moved; ++k) moved = m.projected(nodes[k]);
    if (moved && element_fail_(e, kHexc) == 0 && hexc_volume_ratio_(e, m.xproj) < 0.1)
      set_element_failure_(e, kHexc, 1);
  }
}

bool any_corner_projected(const TrimModel& m, const int32_t* nodes, int32_t corners) {
  for (int32_t k = 0; k < corners; ++k)
    if (m.projected(nodes[k])) return true;
  return false;
}

// Writes the new positions back, with their displacements, and re-bases the
// moved elements (steps 14-16).
void write_back(const TrimModel& m) {
  double* coord = db_view(slot::ip_node_coord).data();
  double* disp = db_view(slot::ip_node_disp).data();
  const double* ini = db_view(slot::ip_node_ini_coord).data();
  const int64_t n3 = 3LL * m.nodes;
  for (int64_t k = 0; k < n3; ++k) {
    coord[k] = m.xproj[k];
    disp[k] = m.xproj[k] - ini[k];
  }
  for (const int32_t cls : {kHexc, kPric}) {
    const int32_t count = cls == kHexc ? m.hexc : m.pric;
    for (int32_t e = 1; e <= count; ++e) {
      const int32_t* nodes = cls == kHexc ? m.hexc_nodes(e) : m.pric_nodes(e);
      if (!any_corner_projected(m, nodes, kClassCorners[cls])) continue;
      double ratio = 1.0;
      element_set_inifmat_(e, cls, ratio);
      if (ratio < 0.1) set_element_failure_(e, cls, 1);
    }
  }
  // The re-base may have grown the real pool: the arrays are taken afresh.
  const auto x = db_view(slot::ip_node_coord).span();
  const auto x0 = db_view(slot::ip_node_ini_coord).span();
  const auto u = db_view(slot::ip_node_disp).span();
  edge_displacement_(x, x0, u);
  face_displacement_(x, x0, u);
  if (m.hexc > 0)
    hexc_int_displacement_(x, x0, u, db_view(slot::ip_icon1).span(),
                           db_view(slot::ip_icon2).span(), db_view(slot::ip_rcon2).span());
}

// Step 17: the nodes the seed reaches through the corners of hexc and pric
// elements without crossing a projected node; then the projected ones.
void seed_search(const TrimModel& m, const Line& line) {
  int32_t* keep = db_view(slot::ip_trim_keep).data();
  int32_t* list = db_view(slot::ip_trim_tmp).data();
  if (line.seed == 0) {
    std::fill(keep, keep + m.nodes, 1);
    return;
  }
  keep[line.seed - 1] = -1;
  list[0] = line.seed;
  int32_t size = 1;
  // The nodes waiting after a sweep are those it reached: gathered as they
  // are met and put in node order, which is the order a scan of every node
  // would give, without the scan.
  std::vector<int32_t> next;
  const auto reach = [&](const int32_t* nodes, int32_t corners) {
    for (int32_t k = 0; k < corners; ++k)
      if (!m.projected(nodes[k]) && keep[nodes[k] - 1] == 0) {
        keep[nodes[k] - 1] = -1;
        next.push_back(nodes[k]);
      }
  };
  while (size > 0) {
    next.clear();
    for (int32_t i = 0; i < size; ++i) {
      const int32_t v = list[i];
      for (int32_t j = m.ccon1[v - 1]; j < m.ccon1[v]; ++j) {
        const int32_t e = m.ccon2[2LL * j - 2], cls = m.ccon2[2LL * j - 1];
        if (cls == kHexc) reach(m.hexc_nodes(e), 8);
        if (cls == kPric) reach(m.pric_nodes(e), 6);
      }
      keep[v - 1] = 1;
    }
    std::sort(next.begin(), next.end());
    std::copy(next.begin(), next.end(), list);
    size = static_cast<int32_t>(next.size());
  }
  for (int32_t v = 1; v <= m.nodes; ++v)
    if (m.projected(v)) keep[v - 1] = 1;
}

// Step 18: every element of the line's parts with a corner the seed did not
// reach, or with all its corners projected, is failed.
void remove_unreached(const TrimModel& m, const Line& line) {
  const int32_t* keep = db_view(slot::ip_trim_keep).data();
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t count = solid_element_count(cls);
    if (count < 1) continue;
    const ClassArrays& a = class_arrays(cls);
    const int32_t* table = db_view(a.node).data();
    const int32_t per = kClassNodes[cls], corners = kClassCorners[cls];
    for (int32_t e = 1; e <= count; ++e) {
      if (!line.holds_part(db_at(a.pid, e))) continue;
      const int32_t* nodes = table + int64_t{per} * (e - 1);
      bool unreached = false, all_projected = true;
      for (int32_t k = 0; k < corners; ++k) {
        unreached = unreached || keep[nodes[k] - 1] == 0;
        all_projected = all_projected && m.projected(nodes[k]);
      }
      if (unreached || all_projected) set_element_failure_(e, cls, 1);
    }
  }
}

// Steps 5-18 for one due line.
void cut_line(int32_t i, TrimScratch& s) {
  TrimModel m = TrimModel::current();
  std::fill(m.iproj, m.iproj + m.nodes, 0);
  std::fill(db_view(slot::ip_trim_keep).data(), db_view(slot::ip_trim_keep).data() + m.nodes, 0);
  std::copy(m.coord, m.coord + 3LL * m.nodes, m.xproj);
  db_at(slot::ip_trim_rdata, int64_t{kTrimRecordWords} * (i - 1) + kTrimTime) = kTrimDone;
  std::copy(m.node_norm, m.node_norm + 3LL * m.nodes, s.cut_face_normal.begin() + 3);
  std::fill(s.segment.begin(), s.segment.end(), 0);
  Line line = read_line(i);
  // The kept side: without a seed the side d x t points to; with one, the
  // seed's side (none when the line has no segment).
  if (line.seed == 0) {
    line.tau = 1.0;
  } else if (!line.segments.empty()) {
    const Nearest n = line.nearest(load(m.coord + 3LL * (line.seed - 1)));
    line.tau = std::signbit(n.beta) ? -1.0 : 1.0;
  }
  Cut cut{m, s, line};
  cut.pass(1);
  cut.cut_face_normals();
  cut.pass(2);
  trim_repair_kinks_(m, s, line.view);
  fail_collapsed_hexc(m);
  trim_repair_opposite_edges_(m, s);
  trim_repair_folds_(m, line.d.data());
  // A node of a rigid body moves with its body only: the cut leaves it in
  // place (it still counts as projected for the search and the removal).
  for (int32_t v = 1; v <= m.nodes; ++v)
    if (s.rigid[v] != 0) std::copy(m.coord + 3LL * (v - 1), m.coord + 3LL * v, m.x(v));
  for (int32_t e = 1; e <= m.hexc; ++e) trim_adjust_internal_hexc_(e, line.d.data(), m, s);
  for (int32_t e = 1; e <= m.pric; ++e) trim_adjust_internal_pric_(e, line.d.data(), m, s);
  write_back(m);
  m = TrimModel::current();
  seed_search(m, line);
  remove_unreached(m, line);
}

bool gpu_elements_on() {
  return ig(kGpuElementProcessing) > 0;
}

// Device arrays the re-base reads or writes: initial deformation gradients,
// and the inverse Jacobians and point volumes that the cycle's force pass
// takes from the Jacobian pass (run before the cut).
constexpr int32_t kGpuArrayIniFmat = 3;
constexpr int32_t kGpuArrayInverseJacobian = 15;
constexpr int32_t kGpuArrayPointVolume = 16;

// Deformation gradients (code 2) and inverse Jacobians from the device before
// the cut (the point volumes come back every cycle); after it those with the
// initial gradients and the point volumes back for the cubic classes, and the
// failure flags of every solid class, so the cycle's force pass sees the
// re-based and the failed elements as the host's does.
void gpu_transfer(bool upload) {
  for (const int32_t cls : {kHexc, kPric}) {
    if (solid_element_count(cls) < 1) continue;
    const ClassArrays& a = class_arrays(cls);
    const auto inverse = db_view(cls == kHexc ? slot::ip_hexc_dxi_dx : slot::ip_pric_dxi_dx);
    const bool inverse_kept = inverse.size() > 0;
    if (!upload) {
      gpu_get_memory_double_(cls, kGpuArrayFmat, db_view(a.fmat).data());
      if (inverse_kept) gpu_get_memory_double_(cls, kGpuArrayInverseJacobian, inverse.data());
      continue;
    }
    gpu_set_memory_double_(cls, kGpuArrayFmat, db_view(a.fmat).data());
    gpu_set_memory_double_(cls, kGpuArrayIniFmat, db_view(a.ini_fmat).data());
    if (inverse_kept) gpu_set_memory_double_(cls, kGpuArrayInverseJacobian, inverse.data());
    gpu_set_memory_double_(cls, kGpuArrayPointVolume, db_view(a.volume).data());
  }
  // The removal fails elements of every solid class.
  if (!upload) return;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    if (solid_element_count(cls) >= 1)
      gpu_set_memory_int_(cls, kGpuArrayElementStatus, db_view(class_arrays(cls).fail).data());
}

}  // namespace

bool trim_line_due_() {
  const int32_t lines = ig(kTrimLineCount);
  if (lines < 1) return false;
  const double t = rg(kCurrentTime);
  for (int32_t i = 1; i <= lines; ++i)
    if (t > db_at(slot::ip_trim_rdata, int64_t{kTrimRecordWords} * (i - 1) + kTrimTime))
      return true;
  return false;
}

void trimming_1_() {
  if (!trim_line_due_()) return;
  // The contact worker reads coordinates, failure flags and normals: the cut
  // waits for it, so the two never overlap.
  if (ig(kContactCount) >= 1) contact_worker_wait_();
  if (gpu_elements_on()) gpu_transfer(false);
  TrimScratch s;
  s.allocate(ig(kNodeCount), ig(kFaceCount));
  const double t = rg(kCurrentTime);
  for (int32_t i = 1; i <= ig(kTrimLineCount); ++i)
    if (t > db_at(slot::ip_trim_rdata, int64_t{kTrimRecordWords} * (i - 1) + kTrimTime))
      cut_line(i, s);
  // The mesh changed as after an erosion: later in the cycle the surface,
  // the free nodes and the contact data are rebuilt.
  ig(kErosionFlag) = 1;
  ig(kTopologyChanged) = 1;
  ig(kErosionPending) = 1;
  mark_exterior_faces_();
  update_node_normal_();
  if (gpu_elements_on()) gpu_transfer(true);
}

void trimming_() {
  if (ig(kTrimLineCount) < 1) return;
  timer_start_(kClockGeometry);
  trimming_1_();
  timer_stop_(kClockGeometry);
}
