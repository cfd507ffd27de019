// Master-face search of the tied meshes: every slave node of every tying
// command is located on the exterior master faces of its grid cell, and the
// best face takes a kinematic tie (constraint entries in ip_jcon2/ip_scon2)
// or a penalty spring. The *MERGE_NODE_TO_FACE records re-create single
// ties; the shifts from the nodes to their face points go to a relocation
// deck.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "connectors/ties/merge_internal.h"
#include "connectors/ties/merge_setup.h"
#include "connectors/springs/springs.h"
#include "contact/contact_buckets.h"
#include "database.h"
#include "face_projection.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "model/tables/tables_internal.h"
#include "model_tables.h"
#include "shape_functions.h"
#include "units.h"

MergeSearchSeconds& merge_search_seconds() {
  static MergeSearchSeconds seconds;
  return seconds;
}

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using merge::FaceNodes;

constexpr double kAngleOfCos09 = 0.45102681179626236;
constexpr int kRelocationUnit = 94;

int64_t node_total() {
  return ig(kNodeCount);
}
const double* coord(int32_t n) {
  return &db_at(slot::ip_node_coord, 3LL * (n - 1) + 1);
}
const double* face_normal(int32_t f) {
  return &db_at(slot::ip_face_norm, 3LL * (f - 1) + 1);
}
const double* face_centre(int32_t f) {
  return &db_at(slot::ip_face_center, 3LL * (f - 1) + 1);
}
double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void unit_vector(const double* from, const double* to, double* u) {
  for (int i = 0; i < 3; ++i) u[i] = from[i] - to[i];
  const double l = std::sqrt(dot3(u, u));
  if (l > 0.0)
    for (int i = 0; i < 3; ++i) u[i] /= l;
}

struct Params {
  double tolerance = -1.0, angle = kAngleOfCos09;
  int32_t penalty = 0, self_off = 0;
  bool automatic() const { return !(tolerance > 0.0); }
};

Params command_params(int32_t c, bool internal) {
  Params p;
  if (internal) return p;
  const merge::Command m = merge::read_command(c);
  p.tolerance = m.tolerance;
  p.angle = m.angle * 0.017453;
  if (p.angle == 0.0) p.angle = kAngleOfCos09;
  p.penalty = m.penalty;
  p.self_off = m.self_off;
  return p;
}

// The located best face of one slave node.
struct Best {
  int32_t face = 0;
  double xi[3] = {0.0, 0.0, 0.0};
  double dist = 0.0;
  bool large_tolerance = false;
};

struct Context {
  int32_t pass = 1, c = 0, nmerge = 0;
  bool internal = false;
  Params params;
  std::span<int32_t> tie_command, tie_slot, order_constrained;
  std::span<double> tie_param;
  std::vector<int32_t> rigid;
  std::vector<double> shift;
  // Block 1 of ip_scratch_1, kept here while springs grow the integer pool.
  std::vector<int32_t> handled;
  bool attention = false, warned_command = false;
};

// Exterior faces of node n with their normals.
template <class Visit>
void exterior_faces(int32_t n, Visit visit) {
  for (int32_t j = db_at(slot::ip_node_face_ptr, n); j < db_at(slot::ip_node_face_ptr, n + 1);
       ++j) {
    const int32_t g = db_at(slot::ip_node_face_list, j);
    if (db_at(slot::ip_face_ext, g) == 1) visit(g);
  }
}

bool has_node_faces(int32_t n) {
  return db_at(slot::ip_node_face_ptr, n + 1) > db_at(slot::ip_node_face_ptr, n);
}

// Number of parts of node s and the single one when there is exactly one.
int32_t single_part(int32_t s) {
  std::array<int32_t, 64> parts{};
  int32_t count = 0;
  node_part_list_(s, count, parts);
  return count == 1 ? parts[0] : 0;
}

bool admitted(const Context& ctx, int32_t s, int32_t f, const FaceNodes& fn) {
  if (ctx.internal) {
    if (!has_node_faces(s)) return false;
    bool opposed = false;
    exterior_faces(
        s, [&](int32_t g) { opposed = opposed || dot3(face_normal(g), face_normal(f)) < -0.9; });
    return opposed;
  }
  for (int k = 0; k < fn.count; ++k)
    if (fn.nodes[static_cast<size_t>(k)] == s) return false;
  if (merge::splitting_active() && db_view(slot::ip_split_n2m).size() >= node_total()) {
    const int32_t ms = db_at(slot::ip_split_n2m, s);
    if (ms != 0)
      for (int k = 0; k < fn.count; ++k) {
        const int32_t q = fn.nodes[static_cast<size_t>(k)];
        if (q > 0 && db_at(slot::ip_split_n2m, q) == ms) return false;
      }
  }
  return true;
}

// Whether the location of point p on face f can never report it inside:
// a quick test before the full location, for linear triangles and linear
// and quadratic quadrilaterals (other faces always take the location).
//
// Inside needs a located point (xi, d) with |d| < tol and the parametric
// point close to the face (a triangle's coordinates above -0.005, a
// quadrilateral's |xi| below 1 + 2 tol / h and 1.5), where p is the face
// point plus d times a weighted sum of unit normals, within the location's
// residual sqrt(1e-7 area). With partition-of-unity shape functions whose
// absolute values sum to at most L there, each coordinate of p then lies in
// the nodes' box widened by (L - 1) / 2 times the box's width plus L tol
// plus the residual. A point farther out is beyond reach (with a margin of
// 5 % and of the round-off of the coordinates).
bool beyond_reach(const FaceNodes& fn, const double* p, double tol, double area) {
  if (!(tol > 0.0) || !(area >= 0.0) || (fn.type != 1 && fn.type != 2 && fn.type != 4))
    return false;
  const double* corner[4];
  for (int k = 0; k < 4; ++k) {
    const int32_t q = fn.nodes[static_cast<size_t>(k < 3 || fn.type != 1 ? k : 2)];
    if (q < 1) return false;
    corner[k] = coord(q);
  }
  double sum = 1.02, reach_area = area;  // a triangle: two coordinates above -0.005
  if (fn.type == 1) {
    double a[3], b[3], c[3];
    for (int i = 0; i < 3; ++i)
      a[i] = corner[1][i] - corner[0][i], b[i] = corner[2][i] - corner[0][i];
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
    reach_area = std::max(area, 0.5 * std::sqrt(dot3(c, c)));
  } else {
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) {
      u[i] = corner[1][i] + corner[2][i] - corner[0][i] - corner[3][i];
      v[i] = corner[2][i] + corner[3][i] - corner[0][i] - corner[1][i];
    }
    const double h[2] = {0.5 * std::sqrt(dot3(u, u)), 0.5 * std::sqrt(dot3(v, v))};
    sum = 1.0;
    for (double length : h) {
      const double c = length > 0.0 ? std::min(1.5, 1.0 + 2.0 * tol / length) : 1.5;
      // One-dimensional sums: linear max(1, c); quadratic (nodes -1, 0, 1)
      // 1.25 inside, 2 c^2 - 1 beyond.
      sum *= fn.type == 2 ? c : std::max(1.25, 2.0 * c * c - 1.0);
    }
  }
  double lo[3], hi[3], largest = 0.0;
  for (int i = 0; i < 3; ++i) {
    lo[i] = 1e300;
    hi[i] = -1e300;
    largest = std::max(largest, std::fabs(p[i]));
  }
  for (int k = 0; k < fn.count; ++k) {
    const int32_t q = fn.nodes[static_cast<size_t>(k)];
    if (q < 1) continue;
    const double* x = coord(q);
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], x[i]);
      hi[i] = std::max(hi[i], x[i]);
      largest = std::max(largest, std::fabs(x[i]));
    }
  }
  const double fixed = sum * tol + std::sqrt(1.0e-7 * reach_area);
  for (int i = 0; i < 3; ++i) {
    const double widen = 1.05 * (0.5 * (sum - 1.0) * (hi[i] - lo[i]) + fixed) + 1e-12 * largest;
    if (!(p[i] >= lo[i] - widen && p[i] <= hi[i] + widen)) return !std::isnan(p[i] + widen);
  }
  return false;
}

// Locates slave node s among the candidates of its cell; reads only.
Best locate(const Context& ctx, int32_t s, std::span<const int32_t> cell,
            const std::vector<int32_t>& group) {
  Best best;
  const bool split = !group.empty();
  // Below any dot product of unit vectors, so that the first face that holds
  // the node is taken even when rounding puts the dot product under -1.
  double direction_score = -2.0, outside_score = 1e20;
  bool best_same_part = false;
  const int32_t own_part = ctx.internal || ctx.params.self_off == 1 ? single_part(s) : 0;
  const double* x = coord(s);
  for (const int32_t position : cell) {
    const int32_t f = db_at(slot::ip_merge_mface, position);
    int32_t fe = 0, fc = 0;
    merge::face_element(f, fe, fc);
    if (ctx.params.self_off == 1 && own_part != 0 && element_pid_(fe, fc) == own_part) continue;
    const FaceNodes fn = merge::face_nodes(f);
    if (!admitted(ctx, s, f, fn)) continue;
    const double area = db_at(slot::ip_face_area, f);
    const double tol = ctx.params.automatic() ? 0.01 * std::sqrt(area) : ctx.params.tolerance;
    if (!ctx.params.automatic() && tol > std::sqrt(area)) best.large_tolerance = true;
    if (beyond_reach(fn, x, tol, area)) continue;
    double d = 1.0;
    int32_t g = 0;
    const auto opposing = [&](int32_t node) {
      exterior_faces(node, [&](int32_t h) {
        const double e = dot3(face_normal(f), face_normal(h));
        if (e <= d) d = e, g = h;
      });
    };
    if (split) {
      for (int32_t member : group) opposing(member);
    } else {
      opposing(s);
    }
    if (d > -std::cos(ctx.params.angle) || g == 0) continue;
    double xi[3] = {0.0, 0.0, 0.0}, dist = 0.0, n[3], shape[16], gap = 0.0, work = 0.0;
    int32_t inside = 0;
    std::array<int32_t, 16> nodes = fn.nodes;
    face_parloc_merge_(db_view(slot::ip_node_coord).data(), x, db_view(slot::ip_node_norm).data(),
                       nodes.data(), fn.type, xi, dist, n, shape, inside, s, gap, tol, work,
                       face_normal(f), area);
    if (inside != 1) continue;
    bool take = false;
    if (!split) {
      double u1[3], u2[3];
      unit_vector(x, face_centre(f), u1);
      unit_vector(x, face_centre(g), u2);
      const double score = dot3(u1, u2);
      if (score >= direction_score) take = true, direction_score = score;
    } else {
      bool same_part = false;
      if (ctx.internal && own_part != 0)
        for (int k = 0; k < 4; ++k) {
          const int32_t q = fn.nodes[static_cast<size_t>(k)];
          if (q > 0 && single_part(q) == own_part) same_part = true;
        }
      if (ctx.internal && own_part != 0) {
        if (same_part && (!best_same_part || gap < outside_score)) take = true;
        if (!same_part && !best_same_part && gap < outside_score) take = true;
      } else if (gap < outside_score) {
        take = true;
      }
      if (take) outside_score = gap, best_same_part = same_part;
    }
    if (!take) continue;
    best.face = f;
    for (int i = 0; i < 3; ++i) best.xi[i] = xi[i];
    best.dist = dist;
  }
  return best;
}

double clamp_or_one(double v, double lo) {
  if (std::isnan(v) || v > 1.0) return 1.0;
  return v > lo ? v : lo;
}

}  // namespace

void merge_clamp_face_point_(int32_t type, double* xi) {
  if (merge::triangle(type)) {
    xi[0] = clamp_or_one(xi[0], 0.0);
    xi[1] = clamp_or_one(xi[1], 0.0);
    // Each coordinate held in [0, 1] can still leave the sum above 1: the
    // point is brought back onto the face's far edge.
    const double sum = xi[0] + xi[1];
    if (sum > 1.0) xi[0] /= sum, xi[1] /= sum;
    xi[2] = 1.0 - xi[0] - xi[1];
  } else {
    xi[0] = clamp_or_one(xi[0], -1.0);
    xi[1] = clamp_or_one(xi[1], -1.0);
  }
}

namespace {

// Snaps an internal-command node onto its face at the clamped point.
void snap(int32_t s, const FaceNodes& fn, double* xi) {
  merge_clamp_face_point_(fn.type, xi);
  double shape[16] = {}, dshape[32] = {};
  double pt[3] = {xi[0], xi[1], xi[2]};
  if (merge::triangle(fn.type))
    shapefun_tri_(shape, dshape, pt, fn.type);
  else
    shapefun_quad_(shape, dshape, pt, fn.type);
  double X[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < fn.count; ++k)
    for (int i = 0; i < 3; ++i) X[i] += shape[k] * coord(fn.nodes[static_cast<size_t>(k)])[i];
  for (int i = 0; i < 3; ++i) {
    db_at(slot::ip_node_coord, 3LL * (s - 1) + i + 1) = X[i];
    db_at(slot::ip_node_ini_coord, 3LL * (s - 1) + i + 1) = X[i];
  }
}

// Bases b and N of the (possibly reduced) face type at the point.
void bases(int32_t type, double* xi, double* b, double* N) {
  double dN[32] = {};
  if (merge::triangle(type)) {
    xi[2] = 1.0 - xi[0] - xi[1];
    shapefun_tri_b_(b, xi, type);
    shapefun_tri_(N, dN, xi, type);
  } else {
    for (int i = 0; i < 2; ++i) xi[i] = std::isnan(xi[i]) ? 1.0 : std::clamp(xi[i], -1.0, 1.0);
    xi[2] = 0.0;
    shapefun_quad_b_(b, xi, type);
    shapefun_quad_(N, dN, xi, type);
  }
}

int32_t reduced_type(int32_t type, int32_t element, int32_t cls) {
  if (element_mat_type_(element, cls) != 4) return type;
  if (type == 3 || type == 5) return 1;
  if (type == 4 || type == 6) return 2;
  return type;
}

int32_t free_slot(const Context& ctx, int32_t s, int from) {
  for (int k = from; k <= merge::kSlots; ++k)
    if (merge::slot_field(ctx.tie_slot, s, k, 1) == 0) return k;
  return 0;
}

void fill_slot(Context& ctx, int32_t s, int k, const FaceNodes& fn, int32_t type, int32_t command,
               int32_t kind, int32_t element, int32_t cls, int32_t f, int32_t spring,
               const double* xi, double dist) {
  for (int j = 0; j < 4; ++j) {
    int32_t v = fn.nodes[static_cast<size_t>(j)];
    if (kind == merge::kKindKinematic && j == 3 && merge::triangle(type)) v = 0;
    merge::slot_field(ctx.tie_slot, s, k, j + 1) = v;
  }
  merge::slot_field(ctx.tie_slot, s, k, 5) = command;
  merge::slot_field(ctx.tie_slot, s, k, 6) = kind;
  merge::slot_field(ctx.tie_slot, s, k, 7) = element;
  merge::slot_field(ctx.tie_slot, s, k, 8) = cls;
  merge::slot_field(ctx.tie_slot, s, k, 9) = f;
  merge::slot_field(ctx.tie_slot, s, k, 10) = spring;
  merge::param(ctx.tie_param, s, k, 1) = xi[0];
  merge::param(ctx.tie_param, s, k, 2) = xi[1];
  merge::param(ctx.tie_param, s, k, 3) = dist;
}

// A kinematic tie takes slot 1; a penalty spring already there moves to the
// first free slot so that it keeps its tie record (with no free slot it is
// overwritten).
void clear_slot_one(Context& ctx, int32_t s) {
  if (merge::slot_field(ctx.tie_slot, s, 1, 1) == 0) return;
  const int k = free_slot(ctx, s, 2);
  if (k == 0) return;
  for (int j = 1; j <= merge::kSlotWords; ++j)
    merge::slot_field(ctx.tie_slot, s, k, j) = merge::slot_field(ctx.tie_slot, s, 1, j);
  for (int j = 1; j <= merge::kParamWords; ++j)
    merge::param(ctx.tie_param, s, k, j) = merge::param(ctx.tie_param, s, 1, j);
}

struct TieOptions {
  bool penalty = false;  // command with the penalty switch
  int32_t command = 0;   // index stored in the slot
  bool spring_without_slot = false;
  bool refmerge = false;
  bool always_handled = false;
};

// Steps 4 to 7 of a tie of node s on face f at xi (xi as located).
void make_tie(Context& ctx, int32_t s, int32_t f, double* xi, double dist, const TieOptions& o) {
  const FaceNodes fn = merge::face_nodes(f);
  int32_t element = 0, cls = 0;
  merge::face_element(f, element, cls);
  const int32_t type = reduced_type(fn.type, element, cls);
  const int32_t count = merge::kFaceNodeCount[type];
  double b[16] = {}, N[16] = {};
  bases(type, xi, b, N);
  const size_t su = static_cast<size_t>(s - 1);
  if (db_at(slot::ip_merge_level, s) != 0) {
    const bool spring = o.penalty || ctx.handled[su] == 1 || ctx.rigid[su] == 1 ||
                        (ctx.pass == 2 && ctx.order_constrained[su] == 1);
    if (ctx.pass == 1) {
      if (!spring) {
        db_at(slot::ip_jcon1, 2LL * s - 1) = count;
        db_at(slot::ip_jcon1, 2LL * s) = db_at(slot::ip_merge_level, s);
      } else {
        ++ig(kMergeSpringCount);
      }
    } else if (spring) {
      const int k = free_slot(ctx, s, 1);
      if (k != 0 || o.spring_without_slot) {
        ++ig(kMergeSpringCount);
        const int32_t number = ig(kSpringCount) + ig(kMergeSpringCount);
        if (k != 0)
          fill_slot(ctx, s, k, fn, type, o.command, merge::kKindSpring, element, cls, f, number, xi,
                    dist);
        const std::span<const int32_t> nodes(fn.nodes.data(), static_cast<size_t>(count));
        define_spring_connectivity_(number, s, nodes, std::span<const double>(N, 16),
                                    std::span<const double>(b, 16), type, o.command);
      }
    } else {
      clear_slot_one(ctx, s);
      fill_slot(ctx, s, 1, fn, type, o.command, merge::kKindKinematic, element, cls, f, 0, xi,
                dist);
      const int32_t p = db_at(slot::ip_jcon1, 2LL * s - 1);
      const int32_t room = db_at(slot::ip_jcon1, 2LL * s + 1) - p;
      double sum = 0.0;
      for (int k = 0; k < count; ++k) sum += b[k] * b[k];
      for (int k = 0; k < count && k < room; ++k) {
        db_at(slot::ip_jcon2, p + k) = fn.nodes[static_cast<size_t>(k)];
        db_at(slot::ip_scon2, 3LL * (p + k) - 2) = b[k];
        db_at(slot::ip_scon2, 3LL * (p + k) - 1) = N[k];
        db_at(slot::ip_scon2, 3LL * (p + k)) = sum > 0.0 ? b[k] * b[k] / sum : 0.0;
      }
    }
  }
  db_at(slot::ip_node_refmerge, s) = o.refmerge ? 1 : 0;
  if (!o.penalty || o.always_handled) {
    ctx.handled[su] = 1;
    ctx.tie_command[su] = o.command;
  }
}

void tie_best(Context& ctx, int32_t s, Best& best) {
  const int32_t f = best.face;
  db_at(slot::ip_node_merge_face, s) = f;
  double X[3];
  face_coord_at_parametric_location_(f, std::span<const double, 3>(best.xi, 3),
                                     std::span<double, 3>(X, 3));
  for (int i = 0; i < 3; ++i) ctx.shift[3 * static_cast<size_t>(s - 1) + i] += X[i] - coord(s)[i];
  if (ctx.internal && ctx.pass == 2) snap(s, merge::face_nodes(f), best.xi);
  TieOptions o;
  o.penalty = ctx.params.penalty == 1;
  o.command = ctx.c;
  o.refmerge = ctx.internal;
  make_tie(ctx, s, f, best.xi, best.dist, o);
}

// Step 3: the command's grid of exterior master faces.
bool build_grid(int32_t c, std::array<int32_t, 3>& counts, std::array<double, 6>& box,
                std::array<double, 3>& size) {
  const int32_t mn0 = db_at(slot::ip_merge_ptr_mn, c), mn1 = db_at(slot::ip_merge_ptr_mn, c + 1);
  const int32_t mf0 = db_at(slot::ip_merge_ptr_mf, c), mf1 = db_at(slot::ip_merge_ptr_mf, c + 1);
  const int32_t faces = mf1 - mf0;
  const std::span<const int32_t> mnodes =
      mn1 > mn0 ? std::span<const int32_t>(&db_at(slot::ip_merge_mnode, mn0),
                                           static_cast<size_t>(mn1 - mn0))
                : std::span<const int32_t>();
  merge_bucket_boundary_(db_view(slot::ip_node_coord).span(), mnodes, mnodes.size(), box);
  const double margin = 0.001 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  if (margin < 0.0) return false;
  for (int i = 0; i < 3; ++i)
    box[static_cast<size_t>(i)] -= margin, box[static_cast<size_t>(3 + i)] += margin;
  const std::vector<double> still(3 * static_cast<size_t>(node_total()), 0.0);
  int32_t target = faces;
  const std::span<const int32_t> mfaces(&db_at(slot::ip_merge_mface, mf0),
                                        static_cast<size_t>(faces));
  for (;;) {
    bucket_size_(target, box, size, counts);
    int32_t retry = 0;
    double factor = 1.0;
    bucket_sort_faces_(db_view(slot::ip_face_1).span(), db_view(slot::ip_face_4).span(),
                       db_view(slot::ip_face_5).span(), db_view(slot::ip_face_ext).span(),
                       db_view(slot::ip_node_coord).span(), still, mfaces, faces,
                       db_view(slot::ip_merge_ptr_buk).span(), db_view(slot::ip_merge_buk).span(),
                       db_view(slot::ip_merge_mfbuk).span(), counts,
                       std::span<const double, 3>(box.data(), 3), size, mf0, 0.0, retry, factor);
    if (retry == 0) return true;
    target = static_cast<int32_t>(static_cast<float>(target) * factor);
    if (target < 1) target = 1;
  }
}

std::span<const int32_t> cell_of(const double* x, const std::array<int32_t, 3>& counts,
                                 const std::array<double, 6>& box,
                                 const std::array<double, 3>& size) {
  int32_t idx[3];
  for (int i = 0; i < 3; ++i) {
    int32_t j = 1;
    if (size[static_cast<size_t>(i)] > 0.0)
      j = static_cast<int32_t>((x[i] - box[static_cast<size_t>(i)]) /
                               size[static_cast<size_t>(i)]) +
          1;
    idx[i] = std::clamp(j, 1, counts[static_cast<size_t>(i)]);
  }
  const int64_t cell =
      idx[0] + int64_t{counts[0]} * ((idx[1] - 1) + int64_t{counts[1]} * (idx[2] - 1));
  const int32_t first = db_at(slot::ip_merge_ptr_buk, cell),
                end = db_at(slot::ip_merge_ptr_buk, cell + 1);
  if (end <= first) return {};
  return {&db_at(slot::ip_merge_buk, first), static_cast<size_t>(end - first)};
}

void large_tolerance_notice(Context& ctx) {
  if (ctx.pass != 1 || ctx.warned_command) return;
  ctx.warned_command = true;
  if (ig(kAttentionFlagBase + attention::kLargeMergeTolerance) == 0)
    write_iattention_("Large tolerance in *MERGE command", 0, 33, 0);
  write_rattention_("  tolerance: ", ctx.params.tolerance, 13, 12);
  attention_raise_(attention::kLargeMergeTolerance);
  ctx.attention = true;
}

void search_command(Context& ctx) {
  const int32_t c = ctx.c;
  if (db_at(slot::ip_merge_ptr_mf, c + 1) <= db_at(slot::ip_merge_ptr_mf, c)) return;
  std::array<int32_t, 3> counts{1, 1, 1};
  std::array<double, 6> box{};
  std::array<double, 3> size{};
  if (!build_grid(c, counts, box, size)) return;
  const int32_t s0 = db_at(slot::ip_merge_ptr_sn, c), s1 = db_at(slot::ip_merge_ptr_sn, c + 1);
  const int32_t count = s1 - s0;
  std::vector<Best> found(static_cast<size_t>(std::max(count, 0)));
  std::vector<std::vector<int32_t>> groups(found.size());
  for (int32_t k = 0; k < count; ++k)
    groups[static_cast<size_t>(k)] = merge::split_group(db_at(slot::ip_merge_snode, s0 + k));
  const auto one = [&](int32_t k) {
    const int32_t s = db_at(slot::ip_merge_snode, s0 + k);
    found[static_cast<size_t>(k)] =
        locate(ctx, s, cell_of(coord(s), counts, box, size), groups[static_cast<size_t>(k)]);
  };
  // The internal command snaps its nodes as it goes, and later nodes may be
  // located on faces that hold them: it runs in list order. Otherwise the
  // locations only read, and the ties are made afterwards in list order.
  if (ctx.internal && ctx.pass == 2) {
    for (int32_t k = 0; k < count; ++k) {
      one(k);
      if (found[static_cast<size_t>(k)].face != 0)
        tie_best(ctx, db_at(slot::ip_merge_snode, s0 + k), found[static_cast<size_t>(k)]);
    }
    return;
  }
  const auto started = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(dynamic, 64)
  for (int32_t k = 0; k < count; ++k) one(k);
  merge_search_seconds().locations += seconds_since(started);
  for (int32_t k = 0; k < count; ++k) {
    Best& b = found[static_cast<size_t>(k)];
    if (b.large_tolerance) large_tolerance_notice(ctx);
    if (b.face != 0) tie_best(ctx, db_at(slot::ip_merge_snode, s0 + k), b);
  }
}

// Section C: the ties of the *MERGE_NODE_TO_FACE records.
void node_to_face_ties(Context& ctx) {
  constexpr int32_t k126 = kKeywordMergeNodeToFace;
  const int32_t records = keyword_command_count(k126);
  for (int32_t r = 1; r <= records; ++r) {
    const int32_t s = node_u2i_(tables::int_word(k126, r, 1), 0);
    if (s < 1) continue;
    std::array<int32_t, 4> corners{};
    for (int j = 0; j < 4; ++j) {
      const int32_t id = tables::int_word(k126, r, 2 + j);
      corners[static_cast<size_t>(j)] = id != 0 ? node_u2i_(id, 0) : 0;
    }
    const int32_t f = corner_nodes_2_face_id_(corners, 0);
    if (f < 1) continue;
    const FaceNodes fn = merge::face_nodes(f);
    const double area = db_at(slot::ip_face_area, f);
    double xi[3] = {0.0, 0.0, 0.0}, dist = 0.0, n[3], shape[16], gap = 0.0, work = 0.0;
    int32_t inside = 0;
    std::array<int32_t, 16> nodes = fn.nodes;
    face_parloc_merge_(db_view(slot::ip_node_coord).data(), coord(s),
                       db_view(slot::ip_node_norm).data(), nodes.data(), fn.type, xi, dist, n,
                       shape, inside, s, gap, 0.01 * std::sqrt(area), work, face_normal(f), area);
    if (inside != 1) continue;
    std::vector<int32_t> targets = merge::split_group(s);
    if (targets.empty()) targets.push_back(s);
    TieOptions o;
    o.command = ctx.nmerge + 1;
    o.spring_without_slot = true;
    o.refmerge = true;
    o.always_handled = true;
    for (int32_t t : targets) {
      db_at(slot::ip_node_merge_face, t) = f;
      double x2[3] = {xi[0], xi[1], xi[2]};
      make_tie(ctx, t, f, x2, dist, o);
    }
  }
}

void relocation_file(const Context& ctx) {
  if (!unit_open(kRelocationUnit, file_name_slot(kSlotNodeMergeProject), UnitMode::kWrite)) return;
  fwrite_unit(kRelocationUnit, "(a14)", {"*RELOCATE_NODE"});
  for (int32_t i = 1; i <= node_total(); ++i) {
    const double* d = &ctx.shift[3 * static_cast<size_t>(i - 1)];
    if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0) continue;
    fwrite_unit(kRelocationUnit, "(i10,a2,e10.3,a2,e10.3,a2,e10.3)",
                {node_i2u_(i), ", ", d[0], ", ", d[1], ", ", d[2]});
  }
  fwrite_unit(kRelocationUnit, "(a4)", {"*END"});
  unit_close(kRelocationUnit);
}

}  // namespace

void merge_bucket_boundary_(std::span<const double> coordinates, std::span<const int32_t> nodes,
                            size_t count, std::span<double, 6> box) {
  for (int i = 0; i < 3; ++i)
    box[static_cast<size_t>(i)] = 1e20, box[static_cast<size_t>(3 + i)] = -1e20;
  for (size_t k = 0; k < count && k < nodes.size(); ++k) {
    const double* x = &coordinates[3 * static_cast<size_t>(nodes[k] - 1)];
    for (int i = 0; i < 3; ++i) {
      if (std::isnan(x[i])) continue;
      box[static_cast<size_t>(i)] = std::min(box[static_cast<size_t>(i)], x[i]);
      box[static_cast<size_t>(3 + i)] = std::max(box[static_cast<size_t>(3 + i)], x[i]);
    }
  }
}

void init_merge_2_(int32_t mode, std::span<int32_t> merge_node_list,
                   std::span<int32_t> merge_records, std::span<double> merge_coords,
                   std::span<int32_t> merge_node_flags) {
  if (ig(kInputErrorFlag) != 0) return;
  const auto started = std::chrono::steady_clock::now();
  ig(kMergeSpringCount) = 0;
  const int64_t n = node_total();
  ensure_array(slot::ip_scratch_1, n);
  Context ctx;
  ctx.pass = mode;
  ctx.nmerge = ig(kMergeCount);
  ctx.tie_command = merge_node_list;
  ctx.tie_slot = merge_records;
  ctx.tie_param = merge_coords;
  ctx.order_constrained = merge_node_flags;
  ctx.handled.assign(static_cast<size_t>(n), 0);
  std::fill(ctx.tie_command.begin(), ctx.tie_command.end(), 0);
  ctx.shift.assign(3 * static_cast<size_t>(n), 0.0);
  ctx.rigid.assign(static_cast<size_t>(n), 0);
  for (int32_t p = 1; p <= ig(kPartCount); ++p)
    if (part_mtype_(p) == 4) mark_nodes_in_part_(part_i2u_(p), ctx.rigid);
  const int32_t deck = merge::deck_commands();
  for (int32_t c = 1; c <= ctx.nmerge; ++c) {
    ctx.c = c;
    ctx.internal = c > deck;
    ctx.params = command_params(c, ctx.internal);
    ctx.warned_command = false;
    search_command(ctx);
  }
  node_to_face_ties(ctx);
  if (ctx.attention) write_battention_();
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t h = ctx.handled[static_cast<size_t>(i - 1)];
    db_at(slot::ip_scratch_1, i) = h;
    if (mode == 2 && h == 0 && db_view(slot::ip_merge_level).size() >= n)
      db_at(slot::ip_merge_level, i) = 0;
  }
  relocation_file(ctx);
  merge_search_seconds().calls += seconds_since(started);
}
