// Trim lines: the records "TRIM" leaves for the run-time cut, the location of
// a point on a (curved) element face along a direction, and the slide of a
// cut point along the cut direction onto the model's surface.
#pragma once

#include <cstdint>
#include <span>

// ---- Records of one line ---------------------------------------------------------
// ip_trim_rdata and ip_trim_idata hold 20 words per line.
inline constexpr int kTrimRecordWords = 20;
// Reals: the trim time (10^20 once the line has acted), then the cut direction.
inline constexpr int kTrimTime = 1;
inline constexpr int kTrimDirection = 2;  // 2..4: xn, yn, zn as written
// Integers: the seed node (internal index, 0 for none) and the corner limit.
inline constexpr int kTrimSeedNode = 1;
inline constexpr int kTrimCornerLimit = 2;
// The trim time of a line that has acted.
inline constexpr double kTrimDone = 1.0e20;
// A failed face location reports t (and, where stated, r) as this value.
inline constexpr double kTrimLocateFailed = 1.0e10;

// The corner limit stored for a line: the field rounded to the nearest
// integer (halves away from zero), 0 giving 4; 0 for a line without a seed.
int32_t trim_corner_limit_(double field, bool has_seed);

// ---- Face location along a direction ------------------------------------------------
// x: node positions, d: per-node direction vectors (three per node, node n at
// 3(n - 1)); nodes: the face's node indices, corners first; type: face type
// 1..6 (odd: triangles of 3, 6, 10 nodes; even: quadrilaterals of 4, 9, 16).
// Finds the face point X(pt) and t with p = X(pt) + t v, v the fixed
// direction d0 (quadrilaterals with a non-zero fixed flag) or the normalised
// interpolation of d. pt (3 values; triangles: area coordinates) and t come
// in as the start; n receives the shape-function values (up to 16) at pt and
// r the distance from p to the unshifted face point. A failed search gives
// t = kTrimLocateFailed (r too where the search says so).
struct TrimFace {
  std::span<const double> x, d;
  const int32_t* nodes = nullptr;
  int32_t type = 0;
};
void trim_face_parloc_(const TrimFace& face, const double* p, const double* d0, double* pt,
                       double& t, double* n, int32_t fixed, double& r);
void trim_face_parloc_tri_(const TrimFace& face, const double* p, double* pt, double& t, double* n,
                           double& r);
void trim_face_parloc_quad_(const TrimFace& face, const double* p, const double* d0, double* pt,
                            double& t, double* n, int32_t fixed, double& r);

// ---- Slide along the cut direction ----------------------------------------------------
// Moves x (the foot point x0 on entry) along d onto one of the faces of
// `faces` (face-table indices around the node) whose normal agrees with the
// node's normal; x stays x0 when no face qualifies. coords, normals: the
// node coordinates and unit node normals; face_normals: three per face.
void trim_correct_position_in_cut_direction_(double* x, std::span<const double> coords,
                                             std::span<const double> normals,
                                             std::span<const int32_t> faces,
                                             std::span<const double> face_normals, const double* d,
                                             int32_t node);
