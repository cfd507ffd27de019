// Shape functions of the solid element classes, shells and rebar trusses, the
// face shape functions, the integration rules and the inverse isoparametric
// map (parametric location of a point in an element).
//
// Parametric points are four doubles: hexahedra (xi, eta, zeta, unused),
// tetrahedra the volume coordinates (L1, L2, L3, L4), prisms the area
// coordinates of the cross-section and the axial coordinate (L1, L2, L3,
// zeta), shells (xi, eta) and rebar trusses s in [0, 1]. Face points are
// three doubles: area coordinates on triangles, (s, t, unused) on
// quadrilaterals.
#pragma once

#include <cstdint>
#include <span>

// ---- Solid shape functions ----------------------------------------------------

// Shape-function values of one class at a parametric point, in local node
// order (as many values as the class has nodes). pril reads L1, L2 and zeta
// and takes L3 = 1 - L1 - L2; priq and pric read all four.
void tetl_sf_(const double* pt, double* n);
void hexl_sf_(const double* pt, double* n);
void tetq_sf_(const double* pt, double* n);
void hexq_sf_(const double* pt, double* n);
void tetc_sf_(const double* pt, double* n);
void hexc_sf_(const double* pt, double* n);
void pril_sf_(const double* pt, double* n);
void priq_sf_(const double* pt, double* n);
void pric_sf_(const double* pt, double* n);
// The class's routine above; a code outside 1-9 leaves n unchanged.
void iso_parametric_shapefun_solid_(int32_t cls, const double* pt, double* n);

// Shape functions of classes 1-9, 100 (bilinear shell) and 101 (rebar
// truss, (1 - s, s)); any other code writes nothing.
void element_sfun_(const double* pt, int32_t code, double* n);
// The positive basis on the same nodes (non-negative inside the element,
// sum 1, 1 at its own corner); the linear classes give element_sfun_'s
// values; any other code writes nothing.
void element_sfun_geo_(const double* pt, int32_t code, double* n);

// Parametric position of local node k (1-based) of solid class cls; pt
// holds four values (tetrahedral classes give four volume coordinates).
void solid_node_point_(int32_t cls, int32_t k, double* pt);

// Integration point p (1-based) of solid class cls as a parametric point.
void solid_integration_point_(int32_t cls, int32_t p, double* pt);

// Shape-function values of the nine classes at their integration points:
// N(p, k) of class c at kSolidNStart[c] + (p - 1) + nip * (k - 1) (1-based
// word numbers of the record).
inline constexpr int kSolidNWords = 6451;
extern double solid_n_[kSolidNWords];
inline constexpr int kSolidNStart[10] = {0, 4890, 1, 4894, 65, 4934, 794, 5134, 5170, 5332};
inline double solid_n_value(int32_t cls, int32_t p, int32_t k, int32_t nip) {
  return solid_n_[kSolidNStart[cls] - 1 + (p - 1) + nip * (k - 1)];
}

// Parametric derivatives of the nine classes at their integration points:
// component c of node k at point p of class cls at kSolidDnStart[cls] +
// (c - 1) + d (p - 1) + d nip (k - 1), d = kSolidDnComps[cls] (solid_traits.h).
// pril holds the derivatives of Lt (1 +- zeta), twice those of its values.
extern double solid_dn_[];
// The class's block of solid_dn_, and its integration weights as the host
// element stages and the device element module use them (one per point).
const double* solid_dn_block_(int32_t cls);
const double* solid_weights_(int32_t cls);
const double* solid_device_weights_(int32_t cls);

// Fill the class's blocks of solid_n_ and solid_dn_ from its integration points.
void tetl_dn_dxi_();
void hexl_dn_dxi_();
void tetq_dn_dxi_();
void hexq_dn_dxi_();
void tetc_dn_dxi_();
void hexc_dn_dxi_();
void pril_dn_dxi_();
void priq_dn_dxi_();
void pric_dn_dxi_();

// ---- Face shape functions -----------------------------------------------------

// Triangle (codes 1, 3, 5) values and derivatives: reads pt[0], pt[1],
// writes pt[2] = 1 - pt[0] - pt[1]; dn holds 10 rows per column (d/ds at
// dn[k], d/dt at dn[10 + k]).
void shapefun_tri_(double* n, double* dn, double* pt, int32_t code);
// Quadrilateral (codes 2, 4, 6) values and derivatives; dn holds 16 rows per
// column (d/ds at dn[k], d/dt at dn[16 + k]).
void shapefun_quad_(double* n, double* dn, const double* pt, int32_t code);
// Values only: triangles read all three area coordinates.
void shapefun_tri2_(double* n, const double* pt, int32_t code);
void shapefun_quad2_(double* n, const double* pt, int32_t code);
// Chooses the triangle or quadrilateral routine by the parity of the code.
void shapefun_(const double* pt, int32_t code, double* n);
// Positive basis on the same nodes (non-negative on the face, sum 1, 1 at
// its own corner); triangles read all three area coordinates. Reentrant.
void shapefun_tri_b_(double* n, const double* pt, int32_t code);
void shapefun_quad_b_(double* n, const double* pt, int32_t code);
void shapefun_b_(const double* pt, int32_t code, double* n);

// ---- Parametric location --------------------------------------------------------

// x(xi) = sum N_k(xi) x_k over the nodes of an element of class cls, with
// the coordinates of node n at coords[3n - 3 .. 3n - 1].
void interpolate_element_point_(int32_t cls, const int32_t* nodes, std::span<const double> coords,
                                const double* xi, double* x);

// The constant linear correction of the inverse map, built from the corner
// nodes: delta = map(x - x(xi)). Tetrahedra and prisms take the heights of
// the corner faces, hexahedra the inverse Jacobian at the centre.
struct SolidCorrectionMap {
  int32_t cls = 0;
  bool degenerate = false;  // a zero height, a singular Jacobian or a zero axis
  double rows[3][3] = {};   // delta_k = rows[k] . r, k = 1..3
  double axis[3] = {};      // prisms: delta_4 = axis . r
};
void solid_correction_map_(int32_t cls, const int32_t* nodes, std::span<const double> coords,
                           SolidCorrectionMap& map);
// delta (four values) for the residual r; tetrahedra delta_4 = -(d1 + d2 +
// d3), prisms delta_3 = -(d1 + d2), hexahedra delta_4 = 0.
void solid_correction_(const SolidCorrectionMap& map, const double* r, double* delta);
// The linear estimate of a tetrahedron: the volume coordinates of x in the
// tetrahedron of the four corners.
void tet_linear_estimate_(const SolidCorrectionMap& map, const int32_t* nodes,
                          std::span<const double> coords, const double* x, double* xi);

// Parametric coordinates of point x in element elem of class code over the
// current node coordinates (tol 0 means 1e-6); codes other than 1-9 and 100
// leave xi unchanged.
void parloc_(int32_t elem, int32_t code, const double* x, double* xi, double tol);
void parloc_1_(int32_t elem, int32_t code, const double* x, double* xi,
               std::span<const double> coords, double tol);
// Distance of xi outside the parametric domain of the class (0 inside);
// true when it is at most tol.
bool parloc_inside_(const double* xi, int32_t code, double tol, double& dist);
