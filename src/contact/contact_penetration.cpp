// Edge angles and node penetrations of the contact worker thread.
#include "contact/contact_penetration.h"

#include <algorithm>
#include <cmath>

#include "contact/contact_pass.h"
#include "globals.h"

namespace {

// Degrees per radian as the edge angles are kept: 180 / 3.141592.
constexpr double kDegreesPerRadian = 57.29579143313326;
// Share of an offset that is kept per cycle.
constexpr double kOffsetDecay = 0.999;
// Masks for the bits of a triangle's `active` word; they are tested separately, so other bits may
// be set without effect.
constexpr int32_t kInContact = 1;
constexpr int32_t kOutsideGeometry = 2;

}  // namespace

// `edge_fptr` needs edges + 1 entries: edge e owns positions edge_fptr[e] up to, but not
// including, edge_fptr[e + 1]. Positions and face numbers count from 1, hence the - 1 at each
// access.
void csup_update_edge_angle_1_(int32_t edges, const int32_t* edge_fptr, const int32_t* edge_face,
                               double* edge_sharp, const double* face_norm,
                               const int32_t* face_ext) {
  for (int32_t e = 0; e < edges; ++e) {
    const int32_t first = edge_fptr[e], end = edge_fptr[e + 1];
    // Starting at 1 also caps the cosine, so a dot product rounded slightly above 1 cannot make
    // acos return NaN.
    double a = 1.0;
    for (int32_t p = first; p < end; ++p) {
      const int32_t f = edge_face[p - 1];
      if (face_ext[f - 1] == 0) continue;
      // Starting at the second face loses no pair, because p also visits the first: faces A, B, C
      // give AB, AC, BC and CB.
      for (int32_t q = first + 1; q < end; ++q) {
        const int32_t g = edge_face[q - 1];
        if (q == p || face_ext[g - 1] == 0) continue;
        const double* nf = face_norm + 3 * (f - 1);
        const double* ng = face_norm + 3 * (g - 1);
        // Normals 120 degrees apart have cosine -0.5, kept as 0.5, so the edge gets about 60; no
        // angle exceeds about 90.
        a = std::min(a, std::fabs(nf[0] * ng[0] + nf[1] * ng[1] + nf[2] * ng[2]));
      }
    }
    edge_sharp[e] = std::acos(a) * kDegreesPerRadian;
  }
}

void csup_update_edge_angle_(slot::I edge_fptr, slot::I edge_face, slot::R edge_sharp,
                             slot::R face_norm, slot::I face_ext, slot::I face_1) {
  (void)face_1;
  csup_update_edge_angle_1_(ig(kEdgeCount), db_view(edge_fptr).data(), db_view(edge_face).data(),
                            db_view(edge_sharp).data(), db_view(face_norm).data(),
                            db_view(face_ext).data());
}

void csup_node_penetration_1_(int32_t nodes, int32_t triangles, float* offset,
                              const int32_t* ptr_pene, float* npene, const int32_t* active,
                              const float* dmin, int32_t team) {
#pragma omp parallel num_threads(team) if (team > 1)
  {
#pragma omp for schedule(static) nowait
    for (int64_t n = 0; n < nodes; ++n) {
      // The copy must precede the clearing, or the previous value is lost. The record has five
      // floats per node; the other three stay untouched.
      npene[5 * n + 1] = npene[5 * n];
      npene[5 * n] = 0.0f;
    }
#pragma omp for schedule(static)
    // This loop may start before the node loop ends, since neither touches the other's arrays.
    // Pointers 1, 4 give the first triangle offset[0] to offset[2]; ranges of different triangles
    // must not overlap, or threads would write the same offset.
    for (int32_t t = 0; t < triangles; ++t) {
      if ((active[t] & kInContact) == 0 || (active[t] & kOutsideGeometry) != 0) continue;
      // A point whose countdown is still positive is far from every master:
      // its offset stays as it is.
      for (int64_t k = ptr_pene[t]; k < ptr_pene[t + 1]; ++k)
        if (dmin[2 * (k - 1)] <= 0.0f)
          offset[k - 1] = static_cast<float>(static_cast<double>(offset[k - 1]) * kOffsetDecay);
    }
  }
}

void csup_node_penetration_(slot::I conn, slot::S offset, slot::I ptr_pene, slot::S npene,
                            slot::I face, slot::I active, slot::S dmin, slot::I face_1) {
  (void)conn, (void)face, (void)face_1;
  csup_node_penetration_1_(ig(kNodeCount), ig(kContactTriangleCount), db_view(offset).data(),
                           db_view(ptr_pene).data(), db_view(npene).data(), db_view(active).data(),
                           db_view(dmin).data(), csup_pass_team_());
}
