// Smoothing after a slab cut: kept nodes near the new face relax towards the
// mean of their kept corner neighbours, exterior nodes within their tangent
// plane and nodes on a sharp surface edge along the edge, each move scaled
// by the node's weight. Cut-boundary nodes and corners of the surface stay
// where they are.
#include <algorithm>
#include <array>
#include <cmath>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh/trim/trim_slab.h"
#include "numerics.h"

namespace {

constexpr int kPasses = 10;
// Cosine between the node normal and an exterior face's normal below which
// the face marks a feature edge through the node.
constexpr double kEdgeCosine = 0.8;
// Sine between the edge direction and an exterior face's plane above which
// a move along the edge leaves that face: the node is a corner of the surface.
constexpr double kCornerSine = 0.6;

bool is_corner(const SlabSmoothInput& in, size_t u, const double* t) {
  for (int32_t j = in.face_ptr[u]; j < in.face_ptr[u + 1]; ++j) {
    const int32_t f = in.face_list[static_cast<size_t>(j - 1)];
    if (in.face_ext[static_cast<size_t>(f - 1)] == 0) continue;
    const double* fn = &in.face_norm[3 * static_cast<size_t>(f - 1)];
    if (std::fabs(t[0] * fn[0] + t[1] * fn[1] + t[2] * fn[2]) > kCornerSine) return true;
  }
  return false;
}

}  // namespace

SlabNeighbours trim_slab_neighbours_(std::span<const int32_t> flags) {
  const int64_t nodes = static_cast<int64_t>(flags.size());
  SlabNeighbours nb;
  nb.ptr.assign(static_cast<size_t>(nodes + 1), 0);
  const int32_t* ptr = db_view(slot::ip_node_ccon1).data();
  const int32_t* pairs = db_view(slot::ip_node_ccon2).data();
  std::array<int32_t, kMaxElementNodes> corner{};
  // Node incidences are small: a linear scan of the node's own row rejects
  // duplicates, as the fixed lists did, but the rows grow as needed.
  for (int64_t i = 0; i < nodes; ++i) {
    nb.ptr[static_cast<size_t>(i)] = static_cast<int64_t>(nb.list.size());
    if (flags[static_cast<size_t>(i)] != kSlabKept) continue;
    const size_t row = nb.list.size();
    for (int32_t j = ptr[i]; j < ptr[i + 1]; ++j) {
      const int32_t e = pairs[2 * (j - 1)], c = pairs[2 * (j - 1) + 1];
      if (!is_solid_class(c)) continue;
      const int32_t* en = &db_at(class_arrays(c).node, int64_t{kClassNodes[c]} * (e - 1) + 1);
      for (int32_t k = 0; k < kClassCorners[c]; ++k) corner[static_cast<size_t>(k)] = en[k];
      for (int32_t k = 0; k < kClassCorners[c]; ++k) {
        const int32_t m = corner[static_cast<size_t>(k)] - 1;
        if (m == i || m < 0 || flags[static_cast<size_t>(m)] != kSlabKept) continue;
        if (std::find(nb.list.begin() + static_cast<int64_t>(row), nb.list.end(), m) ==
            nb.list.end())
          nb.list.push_back(m);
      }
    }
  }
  nb.ptr[static_cast<size_t>(nodes)] = static_cast<int64_t>(nb.list.size());
  return nb;
}

void trim_slab_smooth_(const SlabSmoothInput& in, std::span<double> xnew) {
  const int64_t nodes = static_cast<int64_t>(in.flags.size());
  const SlabNeighbours& nb = *in.neighbours;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (int64_t i = 0; i < nodes; ++i) {
      const size_t u = static_cast<size_t>(i);
      if (in.flags[u] != kSlabKept || in.boundary[u] != 0) continue;
      double* x = &xnew[3 * u];
      const double* n = &in.node_norm[3 * u];
      // Feature edge: the exterior face whose normal deviates most from the
      // node normal, by more than the threshold angle.
      double threshold = kEdgeCosine, edge_length = 0.0;
      double t[3] = {0, 0, 0};
      if (!in.face_ptr.empty())
        for (int32_t j = in.face_ptr[u]; j < in.face_ptr[u + 1]; ++j) {
          const int32_t f = in.face_list[static_cast<size_t>(j - 1)];
          if (in.face_ext[static_cast<size_t>(f - 1)] == 0) continue;
          const double* fn = &in.face_norm[3 * static_cast<size_t>(f - 1)];
          const double c = n[0] * fn[0] + n[1] * fn[1] + n[2] * fn[2];
          if (c < threshold) {
            threshold = c;
            cross_(n, fn, t);
            normalize_(t, edge_length);
          }
        }
      // A corner (sharp faces in more than two directions) has no direction
      // that keeps it on all of them: it stays.
      if (edge_length != 0.0 && is_corner(in, u, t)) continue;
      const int64_t first = nb.ptr[u], last = nb.ptr[u + 1];
      double a[3] = {x[0], x[1], x[2]};
      for (int64_t k = first; k < last; ++k) {
        const double* y = &xnew[3 * static_cast<size_t>(nb.list[static_cast<size_t>(k)])];
        for (int d = 0; d < 3; ++d) a[d] += y[d];
      }
      const double count = 1.0 + static_cast<double>(last - first);
      for (double& v : a) v /= count;
      if (in.node_ext[u] == 1) {
        const double along = (x[0] - a[0]) * n[0] + (x[1] - a[1]) * n[1] + (x[2] - a[2]) * n[2];
        for (int d = 0; d < 3; ++d) a[d] += n[d] * along;
      }
      double delta[3] = {a[0] - x[0], a[1] - x[1], a[2] - x[2]};
      if (edge_length != 0.0) {
        const double along = delta[0] * t[0] + delta[1] * t[1] + delta[2] * t[2];
        for (int d = 0; d < 3; ++d) delta[d] = t[d] * along;
      }
      const double w = in.weight[u];
      for (int d = 0; d < 3; ++d) x[d] += w * delta[d];
    }
  }
}
