// Contact surfaces of the model build: the selected element faces split into
// flat contact triangles, and the contact points (quadrature points of each
// face, each owned by one triangle of its face).
//
// Face parametric coordinates: a triangular face (codes 1, 3, 5) uses area
// coordinates (xi, eta) with zeta = 1 - xi - eta, a quadrilateral face
// (codes 2, 4, 6) (xi, eta) in [-1, 1]^2. Edge k of a face runs from corner k
// to corner k + 1 (corner 1 after the last): on a triangle edges 1, 2, 3 lie
// opposite zeta, xi, eta; on a quadrilateral they are eta = -1, xi = 1,
// eta = 1, xi = -1.
#pragma once

#include <cstdint>
#include <span>

// Per-face build-time data that the command reader hands to the triangulation.
// face_accuracy: two int32 per face (accuracy level, sharp-edge accuracy), face f at [2(f-1)],
// [2(f-1)+1]. Triangulates one selected face f (1-based): splits it (subdivide_face_), drops
// degenerate triangles, marks the nodes of kept triangles in node_mask (1-based node k at [k-1]),
// adds the kept triangles to ig(kContactTriangleCount) and, in pass 2, appends them to the
// per-triangle arrays (ip_csup_conn, ip_csup_face, ip_csup_part, ip_csup_idgeo,
// ip_csup_gpu_part, ip_csup_parloc, ip_csup_wtri) at positions ntri+1 ... The part-pair table
// ip_csup_p2p_cid is complete when this is called.
void csup_triangulate_face_(int32_t face, int32_t on_the_fly_geometry, int32_t pass,
                            std::span<int32_t> node_mask);

// ---- Triangles of a face ------------------------------------------------------------------

inline constexpr int32_t kMaxFaceTriangles = 18;

// The triangles of one face: node triples and the parametric coordinates
// (xi, eta) of corners 1, 2, 3 of each, in single precision as stored.
struct FaceTriangles {
  int32_t count = 0;
  int32_t nodes[kMaxFaceTriangles][3] = {};
  float parloc[kMaxFaceTriangles][6] = {};
};

// Face code the triangulation uses: the face record's second type entry when
// it is positive and smaller than the face type, else the face type.
int32_t triangulation_face_code_(int32_t type, int32_t second_type);
// Parametric coordinates (xi, eta) of node k (1-based) of a face of the code,
// as stored (single precision).
void face_node_parloc_(int32_t code, int32_t k, float& xi, float& eta);
// Splits a face of the code into triangles: nodes holds the face's nodes in
// the order of the face table (corners first); shells (class 100) get both
// orientations, the reversed triangles after the others. Degenerate
// triangles are not dropped here.
void subdivide_face_(int32_t code, int32_t cls, std::span<const int32_t, 16> nodes,
                     FaceTriangles& out);

// ---- Quadrature points of a face ------------------------------------------------------------

// 48 x 48 tensor points and the sharp-edge points of the two directions.
inline constexpr int32_t kMaxFacePoints = 48 * 48 + 4 * 48;

struct FacePoint {
  double xi = 0.0, eta = 0.0;
  double weight = 0.0;
  int32_t edge[2] = {0, 0};  // edge codes 0..4 (0 = none), later edge-table indices
};

// The point list of one face, reused face after face.
struct FacePointList {
  int32_t count = 0;
  double scale = 0.0;      // S of the point-in-triangle test
  int32_t xi_points = 0;   // d, tensor points in xi (quadrilaterals)
  int32_t eta_points = 0;  // c, tensor points in eta (quadrilaterals)
  FacePoint points[kMaxFacePoints];
};

// Points of a face of the code: a triangular face takes the 12-point rule
// when k1 is 1, else the 19-point rule; a quadrilateral face a tensor
// Gauss-Legendre rule whose orders follow from the base points of the code,
// the multipliers k1, k2, the accuracy level and the exterior flag. Sharp-edge
// points follow when sharp is 1. Edge codes are in the order the sharpness
// lookup of the contact expects.
void csup_face_quad_list_(int32_t code, int32_t k1, int32_t k2, int32_t level, int32_t sharp,
                          int32_t exterior, FacePointList& list);

// One-dimensional Gauss-Legendre rule on [-1, 1] (weights summing to 2),
// points ascending; orders 1-12, 18, 24 and 48, empty for any other.
struct GaussPoint {
  double x, w;
};
std::span<const GaussPoint> gauss_legendre_rule_(int32_t order);
// Smallest available order of at least m points (m up to 12 unchanged, 13-18
// give 18, 19-24 give 24, larger 48); at least 1.
int32_t available_gauss_order_(int32_t m);
