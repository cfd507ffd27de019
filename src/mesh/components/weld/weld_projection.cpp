// Point projections of the weld-bead generation: onto one triangle, onto the
// best face of a face list, and the nearest faces of a point.
#include <algorithm>
#include <cmath>

#include "numerics.h"
#include "weld.h"

namespace weld {

namespace {

V sub(const V& a, const V& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V along(const V& a, double t, const V& e) {
  return {a[0] + t * e[0], a[1] + t * e[1], a[2] + t * e[2]};
}
double norm(const V& a) {
  return std::sqrt(dot_(a.data(), a.data()));
}
V cross(const V& a, const V& b) {
  V c{};
  cross_(a.data(), b.data(), c.data());
  return c;
}
V unit(V v) {
  double length = 0.0;
  normalize_(v.data(), length);
  return v;
}

// The better of the face's triangles (the first on ties); false when neither
// is a candidate.
bool project_face(const Mesh& mesh, int32_t f, const V& q, const V& d, Hit& best) {
  const V p1 = mesh.x(mesh.corner(f, 1)), p2 = mesh.x(mesh.corner(f, 2)),
          p3 = mesh.x(mesh.corner(f, 3));
  Hit hit;
  bool found = weld_project_2_(p1, p2, p3, q, d, hit);
  if (found) best = hit;
  if (mesh.triangle(f)) return found;
  if (weld_project_2_(p1, p3, mesh.x(mesh.corner(f, 4)), q, d, hit) &&
      (!found || hit.distance < best.distance)) {
    best = hit;
    found = true;
  }
  return found;
}

}  // namespace

bool weld_project_2_(const V& p1, const V& p2, const V& p3, const V& q, const V& d, Hit& hit) {
  const V e1 = sub(p2, p1), e13 = sub(p3, p1), r = sub(q, p1);
  // Columns P2 - P1, P3 - P1, D.
  const double m[9] = {e1[0], e1[1], e1[2], e13[0], e13[1], e13[2], d[0], d[1], d[2]};
  double inverse[9], det = 0.0;
  inv_3x3_(m, inverse, det);
  if (det == 0.0) return false;
  const double alpha = inverse[0] * r[0] + inverse[3] * r[1] + inverse[6] * r[2];
  const double beta = inverse[1] * r[0] + inverse[4] * r[1] + inverse[7] * r[2];
  const double gamma = inverse[2] * r[0] + inverse[5] * r[1] + inverse[8] * r[2];
  hit.alpha = alpha;
  hit.beta = beta;
  hit.gamma = gamma;
  const V foot = {p1[0] + alpha * e1[0] + beta * e13[0], p1[1] + alpha * e1[1] + beta * e13[1],
                  p1[2] + alpha * e1[2] + beta * e13[2]};
  if (alpha + beta <= 1.000001 && alpha >= -0.000001 && beta >= -0.000001) {
    hit.point = foot;
    hit.distance = std::fabs(gamma);
    return true;
  }
  const V starts[3] = {p1, p2, p3};
  const V edges[3] = {e1, sub(p3, p2), sub(p1, p3)};
  V t[3];
  double length[3], param[3];
  for (int k = 0; k < 3; ++k) {
    t[k] = edges[k];
    normalize_(t[k].data(), length[k]);
    param[k] = dot_(sub(foot, starts[k]).data(), t[k].data()) / length[k];
  }
  const V n = unit(cross(e1, e13));
  V nearest = foot;
  double lateral = 1e10;
  const double i = param[0], j = param[1], k = param[2];
  if (i <= 0.0 && k >= 1.0) {
    nearest = p1;
    lateral = norm(sub(foot, p1));
  } else if (j <= 0.0 && i >= 1.0) {
    nearest = p2;
    lateral = norm(sub(foot, p2));
  } else if (k <= 0.0 && j >= 1.0) {
    nearest = p3;
    lateral = norm(sub(foot, p3));
  } else {
    for (int e = 0; e < 3; ++e) {
      if (param[e] < 0.0 || param[e] > 1.0) continue;
      const V side = cross(sub(foot, starts[e]), t[e]);
      if (dot_(side.data(), n.data()) < 0.0) continue;
      nearest = along(starts[e], param[e], edges[e]);
      lateral = norm(side);
    }
  }
  hit.point = nearest;
  hit.distance = std::sqrt(gamma * gamma + 10.0 * lateral * lateral);
  return true;
}

bool weld_project_(const Mesh& mesh, const std::vector<int32_t>& list, const V& d, bool along_d,
                   const V& s, int mode, double threshold, const V& q, V& point, int32_t& face) {
  double best = 1e20;
  bool found = false;
  for (const int32_t f : list) {
    const V n = mesh.normal(f);
    const double c = dot_(n.data(), s.data());
    if (mode == 1 ? !(c > threshold) : !(c < threshold)) continue;
    Hit hit;
    if (!project_face(mesh, f, q, along_d ? d : n, hit) || !(hit.distance < best)) continue;
    best = hit.distance;
    point = hit.point;
    face = f;
    found = true;
  }
  return found;
}

Nearest weld_nearest_(const Mesh& mesh, const std::vector<int32_t>& list, int32_t node, const V& q,
                      double dmax) {
  Nearest out;
  out.distance.fill(1e20);
  // The elements around the node, as (index, class) pairs.
  std::vector<std::pair<int32_t, int32_t>> around;
  for (int32_t j = mesh.ccon1[node - 1]; j < mesh.ccon1[node]; ++j)
    around.emplace_back(mesh.ccon2[2 * (j - 1)], mesh.ccon2[2 * (j - 1) + 1]);
  auto shares_element = [&](int32_t m) {
    for (int32_t j = mesh.ccon1[m - 1]; j < mesh.ccon1[m]; ++j) {
      const std::pair<int32_t, int32_t> e{mesh.ccon2[2 * (j - 1)], mesh.ccon2[2 * (j - 1) + 1]};
      if (std::find(around.begin(), around.end(), e) != around.end()) return true;
    }
    return false;
  };
  for (const int32_t f : list) {
    bool skip = false;
    for (int k = 1; k <= (mesh.triangle(f) ? 3 : 4) && !skip; ++k) skip = shares_element(mesh.corner(f, k));
    if (skip) continue;
    Hit hit;
    if (!project_face(mesh, f, q, mesh.normal(f), hit)) continue;
    const double distance = norm(sub(q, hit.point));
    if (distance > dmax) continue;
    const auto largest = std::max_element(out.distance.begin(), out.distance.end());
    if (!(distance < *largest)) continue;
    const auto slot = largest - out.distance.begin();
    out.distance[static_cast<size_t>(slot)] = distance;
    out.face[static_cast<size_t>(slot)] = f;
  }
  return out;
}

double weld_leg_factor_(double c) {
  if (c <= -1.0) return 1.5;
  if (c >= 1.0) return 0.7071067811865475;
  const double f = 1.0 / (1.4142135623730951 * std::cos(std::acos(c) / 2.0));
  return (f > 1.5 || std::isnan(f)) ? 1.5 : f;
}

std::vector<int32_t> weld_element_counts_(const std::vector<double>& lengths, int32_t elements) {
  double total = 0.0;
  for (const double l : lengths) total += l;
  std::vector<int32_t> counts;
  int64_t sum = 0;
  for (const double l : lengths) {
    const int32_t c = std::max<int32_t>(1, static_cast<int32_t>(std::lround(elements * l / total)));
    counts.push_back(c);
    sum += c;
  }
  while (sum > elements) {
    const int32_t largest = *std::max_element(counts.begin(), counts.end());
    for (int32_t& c : counts)
      if (c == largest) {
        --c;
        --sum;
      }
  }
  return counts;
}

}  // namespace weld
