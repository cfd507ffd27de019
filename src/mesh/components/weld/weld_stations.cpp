// The section of a weld bead at every station of its path: leg directions
// along the two plate surfaces, turned at bends, fitted to the plates by
// projections, and the section nodes placed in leg coordinates.
#include <algorithm>
#include <cmath>

#include "weld_vectors.h"

namespace weld {

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// The part of v perpendicular to the unit vector t, normalised.
V perpendicular(const V& v, const V& t) {
  return unit(v - dot(v, t) * t);
}

// Leg coordinates (a, b) of the seven section nodes, the section nodes of
// each type, which of them lie on the plates, and the cells of each type.
constexpr double kMeshCoord[7][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {0.33, 0.33},
                                     {0.5, 0.0}, {0.0, 0.5}, {0.5, 0.5}};
constexpr int32_t kSectionNodeCount[3] = {3, 7, 4};
constexpr bool kNodeOnBoundary[7] = {true, true, true, false, true, true, false};

// A projection that finds no face keeps the point as computed.
struct Projector {
  const Mesh& mesh;
  const FaceList& list;
  V along(const V& q, const V& d, const V& s, int mode, double threshold) const {
    V out = q;
    int32_t face = 0;
    weld_project_(mesh, list, d, true, s, mode, threshold, q, out, face);
    return out;
  }
  V normals(const V& q, const V& s, int mode, double threshold, int32_t* face = nullptr) const {
    V out = q;
    int32_t f = 0;
    weld_project_(mesh, list, V{}, false, s, mode, threshold, q, out, f);
    if (face != nullptr) *face = f;
    return out;
  }
};

struct Legs {
  V l1{}, l2{};
};

// Turns the legs about g by the half angle h of a bend.
void rotate(Legs& legs, const V& g, double h, const Command& c) {
  auto turn = [&](V& l, double phi, const V& axis_cross) {
    l = std::cos(phi) * l - std::sin(phi) * axis_cross;
  };
  if (c.bend2 == 1) {
    turn(legs.l2, h, cross(g, legs.l2));
  } else if (c.bend1 == 1) {
    turn(legs.l1, h, cross(g, legs.l1));
  } else {
    for (V* l : {&legs.l1, &legs.l2}) {
      const V gl = cross(g, *l);
      turn(*l, h * norm(gl), unit(gl));
    }
  }
}

// The part of a given node's direction perpendicular to t, normalised; zero
// when the node lies on the tangent's line (no direction to take from it).
V given_leg(const V& v, const V& t) {
  const V w = v - dot(v, t) * t;
  return norm(w) > 1e-9 * norm(v) ? unit(w) : V{};
}

// Leg directions at the first station.
Legs first_legs(const Projector& project, const Command& c, const std::vector<int32_t>& path,
                bool closed, int32_t node1, int32_t node2, double h) {
  const Mesh& mesh = project.mesh;
  const size_t k = path.size();
  const V p = mesh.x(path[0]), n = mesh.node_n(path[0]);
  const V out = unit(mesh.x(path[1]) - p);
  const V t = closed ? unit(out + unit(p - mesh.x(path[k - 2]))) : out;
  Legs legs;
  if (node1 != 0) legs.l1 = given_leg(mesh.x(node1) - p, t);
  if (node2 != 0) {
    int32_t f = 0;
    const V pb = project.normals(p, n, 2, 0.0, &f);
    legs.l2 = given_leg(mesh.x(node2) - pb, t);
    if (node1 == 0) {
      const V nf = f != 0 ? mesh.normal(f) : V{};
      const V q = project.normals(p + (0.1 * h) * nf, legs.l2, 1, 0.3);
      legs.l1 = unit(q - p);
    }
  }
  if (node1 == 0 && node2 == 0) {
    const Nearest near = weld_nearest_(mesh, project.list, path[0], p, h);
    std::vector<V> kept;
    for (const int32_t f : near.face) {
      if (f == 0) continue;
      const V nf = mesh.normal(f);
      if (dot(nf, n) > 0.0) continue;
      if (std::any_of(kept.begin(), kept.end(), [&](const V& m) { return dot(nf, m) > 0.8; }))
        continue;
      kept.push_back(nf);
    }
    V sum{};
    for (const V& m : kept) sum = sum + m;
    legs.l1 = unit(sum);
    if (!closed) legs.l1 = perpendicular(legs.l1, t);
  }
  if (node2 == 0) {
    legs.l2 = unit(cross(legs.l1, t));
    if (dot(legs.l2, n) < 0.0) legs.l2 = -1.0 * legs.l2;
  }
  return legs;
}

// Turning angle and bend axis at station i; across the closing node for the
// ends of a closed path, none at the ends of an open one.
void turning(const Mesh& mesh, const std::vector<int32_t>& path, bool closed, size_t i,
             double& theta, V& g) {
  const size_t k = path.size();
  theta = 0.0;
  g = V{};
  const bool end = i == 0 || i == k - 1;
  if (end && !closed) return;
  const V p = mesh.x(path[i]);
  const V before = mesh.x(path[end ? k - 2 : i - 1]), after = mesh.x(path[end ? 1 : i + 1]);
  const V t_in = unit(p - before), t_out = unit(after - p);
  theta = std::acos(std::clamp(dot(t_in, t_out), -1.0, 1.0));
  if (theta / 2.0 > 0.0) g = unit(cross(t_out, t_in));
}

// Moves T2 onto the nearest faces that face away from leg 2 (sharp bends).
V correct_toe(const Projector& project, int32_t node, const V& toe, const V& l2, double h) {
  const Mesh& mesh = project.mesh;
  const Nearest near = weld_nearest_(mesh, project.list, node, toe, 0.3 * h);
  V t2 = toe;
  for (const int32_t f : near.face) {
    if (f == 0) continue;
    const V nf = mesh.normal(f);
    if (!(dot(nf, l2) < 0.1)) continue;
    Hit a, b;
    const bool first = weld_project_2_(mesh.x(mesh.corner(f, 1)), mesh.x(mesh.corner(f, 2)),
                                       mesh.x(mesh.corner(f, 3)), t2, nf, a);
    const bool second =
        !mesh.triangle(f) && weld_project_2_(mesh.x(mesh.corner(f, 3)), mesh.x(mesh.corner(f, 4)),
                                             mesh.x(mesh.corner(f, 1)), t2, nf, b);
    if (second && (!first || b.distance <= a.distance)) {
      t2 = b.point;
    } else if (first) {
      t2 = a.point;
    }
  }
  return t2;
}

}  // namespace

int32_t section_node_count(int32_t type) {
  return kSectionNodeCount[type - 1];
}

bool section_node_snapped(int32_t type, int32_t c) {
  // Types 1 and 3 use the table's first nodes; type 2 all seven.
  (void)type;
  return kNodeOnBoundary[c - 1];
}

V weld_snap(const Mesh& mesh, const FaceList& face_list, const V& q) {
  // Threshold -5 below every n.s: each face of the list qualifies.
  return Projector{mesh, face_list}.normals(q, V{}, 1, -5.0);
}

std::vector<int32_t> weld_face_list(const Mesh& mesh, const std::vector<int32_t>& exterior,
                                    const std::vector<int32_t>& path, double h) {
  V lower = mesh.x(path[0]), upper = lower;
  for (const int32_t n : path)
    for (int a = 0; a < 3; ++a) {
      lower[a] = std::min(lower[a], mesh.x(n)[a]);
      upper[a] = std::max(upper[a], mesh.x(n)[a]);
    }
  const double widen = static_cast<double>(0.01f) * norm(upper - lower) + h;
  for (int a = 0; a < 3; ++a) {
    lower[a] -= widen;
    upper[a] += widen;
  }
  std::vector<int32_t> list;
  for (const int32_t f : exterior) {
    bool overlaps = true;
    for (int a = 0; a < 3 && overlaps; ++a) {
      double low = 1e300, high = -1e300;
      for (int k = 1; k <= 4; ++k) {
        const int32_t n = mesh.corner(f, k);
        if (n == 0) continue;
        low = std::min(low, mesh.x(n)[a]);
        high = std::max(high, mesh.x(n)[a]);
      }
      overlaps = high >= lower[a] && low <= upper[a];
    }
    if (overlaps) list.push_back(f);
  }
  return list;
}

Stations weld_stations(const Mesh& mesh, const FaceList& face_list, const Command& c,
                       const std::vector<int32_t>& path, int32_t node1, int32_t node2) {
  const Projector project{mesh, face_list};
  const size_t k = path.size();
  const bool closed = path.front() == path.back();
  const double h = kSqrt2 * c.throat;
  Stations s;
  s.ns = section_node_count(c.type);
  s.theta.assign(k, 0.0);
  std::vector<V> axis(k);
  for (size_t i = 0; i < k; ++i) turning(mesh, path, closed, i, s.theta[i], axis[i]);
  Legs legs = first_legs(project, c, path, closed, node1, node2, h);
  if (node1 != 0 && !(norm(legs.l1) > 0.0)) s.legless_field = 7;
  else if (node2 != 0 && !(norm(legs.l2) > 0.0)) s.legless_field = 8;
  for (size_t i = 0; i < k; ++i) {
    const V p = mesh.x(path[i]);
    const double half = s.theta[i] / 2.0;
    const V& g = axis[i];
    const bool inner = i > 0 && i + 1 < k;
    if (half > 0.0 && i > 0) rotate(legs, g, half, c);
    if (inner) {
      const V d = unit(unit(mesh.x(path[i + 1]) - p) + unit(p - mesh.x(path[i - 1])));
      legs.l1 = perpendicular(legs.l1, d);
      legs.l2 = perpendicular(legs.l2, d);
    }
    double s1 = h, s2 = h;
    if (inner || closed) {
      const double theta = s.theta[i];
      const double theta1 =
          c.bend2 == 1 ? 0.0 : (c.bend1 == 1 ? theta : theta * norm(cross(g, legs.l1)));
      s1 = h / std::cos(theta1 / 2.0);
      s2 = h / std::cos((theta - theta1) / 2.0);
    }
    // Fitting to the plates.
    const V b = project.along(p, legs.l1, legs.l1, 2, -0.5);
    legs.l1 = unit(project.normals(p + (0.1 * h) * legs.l1, legs.l2, 1, 0.3) - p);
    const V r = project.along(p, legs.l1, legs.l1, 1, 0.3);
    legs.l2 = unit(project.normals(r + (0.1 * s2) * legs.l2, legs.l1, 1, 0.3) - r);
    const double f = weld_leg_factor_(dot(legs.l1, legs.l2));
    s1 *= f;
    s2 *= f;
    V t2 = project.normals(r + s2 * legs.l2, legs.l1, 1, 0.3);
    if (i == 0) s.flipped = dot(cross(legs.l2, legs.l1), mesh.x(path[1]) - p) < 0.0;
    const V u = unit(p - b);
    const double delta =
        std::fabs(dot(u, legs.l1)) > 0.9 ? std::fabs(dot(u, legs.l1)) * norm(p - b) : 0.0;
    if (s.theta[i] > 0.5) t2 = correct_toe(project, path[i], t2, legs.l2, h);
    legs.l2 = unit(t2 - b);
    // Section nodes.
    if (c.type == 3) {
      const double r0 = c.root_offset;
      for (const V& q : {p + r0 * legs.l1, b + (delta + r0) * legs.l2, p + (r0 + s1) * legs.l1,
                         b + (delta + r0 + s2) * legs.l2})
        s.points.push_back(weld_snap(mesh, face_list, q));
    } else {
      const int32_t used[2][7] = {{1, 2, 3}, {1, 2, 3, 4, 5, 6, 7}};
      for (int j = 0; j < s.ns; ++j) {
        const int32_t node = used[c.type - 1][j];
        const double* ab = kMeshCoord[node - 1];
        const V q = r + (ab[0] * s1) * legs.l1 + (ab[1] * s2) * legs.l2;
        s.points.push_back(kNodeOnBoundary[node - 1] ? weld_snap(mesh, face_list, q) : q);
      }
    }
    if (half > 0.0) rotate(legs, g, half, c);
    if (!(norm(legs.l1) > 0.0) || !(norm(legs.l2) > 0.0)) s.legless = true;
  }
  for (const V& x : s.points)
    if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2])) s.legless = true;
  return s;
}

}  // namespace weld
