// Host entry points of the point location on element faces: the searches of
// face_location_kernels.h on the caller's arrays, and the search on a face of
// the face table at the current coordinates.
#include "face_projection.h"

#include <span>

#include "database.h"
#include "face_location_kernels.h"
#include "mesh_access.h"

// Host wrapper over the caller's own arrays: nothing is looked up in the database here, and the
// kernel's return code goes back unchanged, so the caller can test it.
int32_t face_parloc_point_quad_(const double* coord, const double* p, const int32_t* nodes,
                                int32_t ftype, double* xi, double& d, double& a, int32_t mode) {
  return face_location::point_quad(coord, p, nodes, ftype, xi, d, a, mode);
}

// Triangle counterpart with the same argument order; the caller picks between the two by the
// parity of ftype, as face_parloc_point_ does below.
int32_t face_parloc_point_tri_(const double* coord, const double* p, const int32_t* nodes,
                               int32_t ftype, double* xi, double& d, double& a, int32_t mode) {
  return face_location::point_tri(coord, p, nodes, ftype, xi, d, a, mode);
}

// Gathers what the searches need from a face number alone. The kernels' return codes are dropped
// here, so a caller has to recognise a failed search from `outside`, as the glue-line set-up does
// by comparing it with kFaceLocationFailed.
void face_parloc_point_(std::span<const double, 3> point, int32_t face, std::span<double, 3> xi,
                        double& dist, double& outside, int32_t mode) {
  // Sixteen entries because get_face_nodes_ takes a span of exactly that size, whatever the face
  // type.
  int32_t nodes[16];
  get_face_nodes_(face, std::span<int32_t, 16>(nodes, 16));
  const int32_t ftype = face_type_(face);
  const double* coord = db_view(slot::ip_node_coord).data();
  // Odd face types are triangles and even ones quadrilaterals; the two use different face
  // coordinates, so the wrong branch would give a meaningless xi.
  if (ftype % 2 == 1)
    face_location::point_tri(coord, point.data(), nodes, ftype, xi.data(), dist, outside, mode);
  else
    face_location::point_quad(coord, point.data(), nodes, ftype, xi.data(), dist, outside, mode);
}

int32_t face_parloc_merge_(const double* coord, const double* x, const double* normals,
                           const int32_t* nodes, int32_t ftype, double* xi, double& dist, double* n,
                           double* shape, int32_t& inside, int32_t slave, double& gap, double tol,
                           double& work, const double* face_normal, double face_area) {
  return face_location::merge(coord, x, normals, nodes, ftype, xi, dist, n, shape, inside, slave,
                              gap, tol, work, face_normal, face_area);
}

int32_t rebar_face_parloc_(const double* coord, const double* x, const double* normals,
                           const int32_t* nodes, int32_t ftype, double* xi, double& dist,
                           double* shape, double& reach_out) {
  return face_location::rebar(coord, x, normals, nodes, ftype, xi, dist, shape, reach_out);
}
