// Location of a point on an element face (connectors, welds, tied meshes,
// rebar contact): Newton searches for the face point whose projection line
// passes through the point, on all six face types (1, 3, 5 triangles of 3, 6
// and 10 nodes; 2, 4, 6 quadrilaterals of 4, 9 and 16 nodes).
//
// A quadrilateral's face point is (s, t, 0), corners at (-1, -1), (1, -1),
// (1, 1), (-1, 1); a triangle's its three area coordinates. A distance of
// kFaceLocationFailed means that no foot point was found on the face.
// Coordinates and nodal normals hold three reals per node, node n at
// 3 (n - 1); face nodes are 1-based indices into them, corners first. The
// searches work in fixed local storage and keep nothing between calls; each
// returns the number of Newton updates it made.
#pragma once

#include <cstdint>
#include <span>

inline constexpr double kFaceLocationFailed = 1.0e10;

// Projection along the face's own normal. On convergence `outside` is the
// outside measure: for mode 1 a length (the in-plane overshoot combined with
// the distance, |dist| inside the face), otherwise a parametric overshoot (0
// inside or on the boundary). A failed search gives dist = outside = 1e10; a
// triangle whose flat start lies far off returns its flat answer with
// outside = 1e10 and a finite dist.
int32_t face_parloc_point_quad_(const double* coord, const double* x, const int32_t* nodes,
                                int32_t ftype, double* xi, double& dist, double& outside,
                                int32_t mode);
int32_t face_parloc_point_tri_(const double* coord, const double* x, const int32_t* nodes,
                               int32_t ftype, double* xi, double& dist, double& outside,
                               int32_t mode);
inline int32_t face_parloc_point_quad_(std::span<const double> coord, const double* x,
                                       const int32_t* nodes, int32_t ftype, double* xi,
                                       double& dist, double& outside, int32_t mode) {
  return face_parloc_point_quad_(coord.data(), x, nodes, ftype, xi, dist, outside, mode);
}
inline int32_t face_parloc_point_tri_(std::span<const double> coord, const double* x,
                                      const int32_t* nodes, int32_t ftype, double* xi, double& dist,
                                      double& outside, int32_t mode) {
  return face_parloc_point_tri_(coord.data(), x, nodes, ftype, xi, dist, outside, mode);
}
// The same for face `face` of the face table at the current coordinates
// (an odd type code takes the triangle search).
void face_parloc_point_(std::span<const double, 3> point, int32_t face, std::span<double, 3> xi,
                        double& dist, double& outside, int32_t mode);

// Projection along a field of nodal unit normals `normals` (tied meshes).
// xi and dist are the start point in and the answer out (1e10 failed); n the
// unit face normal of the last iteration, shape the face shape-function values
// at the answer (16 entries). `inside` is set to 1 when the point counts as
// lying on the face and is never cleared; `gap` is the in-plane distance of
// the foot point beyond the face's edges. `slave` is the node of the point
// (its nodal normal decides which master normals a quadrilateral uses);
// face_normal and face_area are the face's table values (quadrilaterals
// only). `work` returns the inside measure compared with the tolerance.
int32_t face_parloc_merge_(const double* coord, const double* x, const double* normals,
                           const int32_t* nodes, int32_t ftype, double* xi, double& dist, double* n,
                           double* shape, int32_t& inside, int32_t slave, double& gap, double tol,
                           double& work, const double* face_normal, double face_area);

// Projection along the nodal normals (rebar contact): xi and dist start
// point in and answer out, shape the shape-function values at the answer and
// reach the distance from x to its foot point on the undisplaced face; 1e10
// in dist and reach when the search fails. The quadrilateral search makes a
// fixed 50 updates.
int32_t rebar_face_parloc_(const double* coord, const double* x, const double* normals,
                           const int32_t* nodes, int32_t ftype, double* xi, double& dist,
                           double* shape, double& reach);
