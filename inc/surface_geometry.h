// Surface geometry of the solid mesh: face centres, normals, areas and sizes,
// element sizes for the stable time step, node normals and tributary areas,
// exterior faces, free nodes and crack-tip flags.
#pragma once

#include <cstdint>

// ---- Face areas ---------------------------------------------------------------------
// One pass over the face list (first entries of the named arrays). flag 1
// reports collapsed faces to the attention file.
struct FaceAreaArrays {
  const int32_t* face1 = nullptr;  // ip_face_1, 6 per face
  const int32_t* face4 = nullptr;  // ip_face_4
  const int32_t* face5 = nullptr;  // ip_face_5
  const int32_t* face_ext = nullptr;
  const double* coord = nullptr;  // ip_node_coord
  const double* velo = nullptr;   // ip_node_velo
  double* vmax = nullptr;
  double* size = nullptr;
  double* area = nullptr;
  double* norm = nullptr;
  double* center = nullptr;
  double* padding = nullptr;
  const int32_t* face_static = nullptr;
};
void compute_face_area_1_(const FaceAreaArrays& a, int32_t faces, int32_t flag);
// The face arrays of the model database, read afresh.
FaceAreaArrays face_area_arrays();
// Exact area of face i (curved faces included) at the current coordinates.
void get_face_area_(int32_t face, double& area);

// ---- Element sizes -------------------------------------------------------------------
// Sizes f V / q of the n elements of class cls (see compute_element_size_).
void compute_element_size_2_(const double* face_area, const double* volume, const int32_t* face,
                             double* esize, const double* size_sf, int32_t cls, int32_t points,
                             int32_t faces, int64_t n, double factor, int32_t entries);
// The size of each element of one class from the arrays of the size stage,
// for a stage that sizes the elements of its own loop (the stable time step).
struct ElementSizes {
  const double* face_area = nullptr;
  const double* volume = nullptr;
  const int32_t* face = nullptr;
  double* esize = nullptr;
  const double* size_sf = nullptr;
  int32_t cls = 0, points = 0, faces = 0, entries = 0, face_count = 0;
  double factor = 0.0;
  // hexl only: the share of the face size each element's shape allows
  // (null: face formula alone).
  const double* shape = nullptr;
  // esize of element e (0-based).
  void size(int64_t e) const;
};
// Size bound of a trilinear hexahedron (nodes x, three values each, in the
// element's node order): f sqrt(V / sum_g V_g l_g), l_g a bound on the
// largest eigenvalue of sum_a grad N_a grad N_a^T at Gauss point g, so a
// bound on the largest frequency of the fully integrated element over its
// wave speed, scaled so that a cube of edge L gets f L as the face formula
// gives it; volume receives V. Infinite when a point is turned inside out.
double hexl_shape_bound(const double* const x[8], double factor, double* volume = nullptr);
// The size stage's arrays of class cls; false for a class the stage does not
// size (the cubic hexahedron's size comes from its Jacobian pass) or without
// elements.
bool element_sizes_(int32_t cls, ElementSizes& sizes);

// ---- Node normals -----------------------------------------------------------------------
struct NodeNormalArrays {
  const int32_t* face1 = nullptr;        // ip_face_1
  const int32_t* face_static = nullptr;  // ip_face_static
  const int32_t* node_static = nullptr;  // ip_node_static
  const double* coord = nullptr;         // ip_node_coord
  double* norm = nullptr;                // ip_node_norm
  const int32_t* face_ext = nullptr;     // ip_face_ext
  double* area = nullptr;                // ip_node_area
  const double* rad = nullptr;           // ip_node_rad
  const int32_t* node_free = nullptr;    // ip_node_free
  const double* symm_dir = nullptr;      // ip_symm_plane_dir (null: no plane set up)
  const int32_t* symm_node = nullptr;    // ip_symm_plane_node (null: no plane set up)
};
// The arrays as they lie now in the model database.
NodeNormalArrays node_normal_arrays_();
// Recomputes the normal and tributary area of every node from the exterior
// faces. Static nodes keep the normal and area they had when they became
// static, and the face shares are added to those afresh at every update.
void update_node_normal_2_(const NodeNormalArrays& a);

// ---- Exterior faces and crack tips ---------------------------------------------------------
void mark_exterior_faces_1_();
void mark_crack_tip_elements_2_();
void mark_crack_tip_elements_3_();
