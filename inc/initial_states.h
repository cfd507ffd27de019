// Initial states of the integration points set by commands of the deck:
// stresses and plastic strains from functions of position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Every "INITIAL_STRESS_FUNCTION" command in deck order: the stress of the
// points of the named parts (and the axial stress of their rebar trusses),
// with the strain and initial volume of elastic points and the volumetric
// offset of JC and METAL points that belong to that stress.
void init_stress_function_();
// Every "INITIAL_PLASTIC_STRAIN_FUNCTION" command in deck order, with its
// echo: the effective plastic strain of the points of the elements whose
// corner nodes all lie in the target. The mode is not read.
void init_plastic_strain_function_(int32_t mode);

// One stress component under a command's option: 1 adds f, 2 takes f when
// its magnitude is larger, any other value replaces the component by f.
double initial_stress_value_(int32_t option, double current, double f);
// Strain of an isotropic elastic point (shear modulus G, bulk modulus K) that
// carries stress s: normal (s_ii - p)/(2G) + p/(3K) with p the mean stress,
// engineering shears s_ij/G; volumetric receives the trace. False, with
// nothing written, when either modulus is not positive.
bool elastic_initial_strain_(std::span<const double, 6> s, double shear, double bulk,
                             std::span<double, 6> eps, double& volumetric);

// ---- Material frames -------------------------------------------------------------------
// Six values at point p (1-based) of an element of class cls from six values
// per internal node in `table`, with the linear weights of its corner nodes
// (`nodes`, corner nodes first in the family's order). pt: tetrahedra L1..L4,
// hexahedra xi, eta, zeta (fourth ignored), prisms L1, L2, L3, zeta with node
// 1 at L3 = 1 and node 5 at L1 = 1.
void init_weldsim_state_interpolate_tet_(std::span<const double, 4> pt,
                                         std::span<const int32_t> nodes,
                                         std::span<const double> table, std::span<double, 6> out);
void init_weldsim_state_interpolate_hex_(std::span<const double, 4> pt,
                                         std::span<const int32_t> nodes,
                                         std::span<const double> table, std::span<double, 6> out);
void init_weldsim_state_interpolate_penta_(std::span<const double, 4> pt,
                                           std::span<const int32_t> nodes,
                                           std::span<const double> table, std::span<double, 6> out);
// The three above at integration point p of class cls (its position from
// solid_integration_point_; for priq and pric, whose node 1 lies at L1 = 1,
// L1 and L3 exchanged).
void interpolate_corner_values_(int32_t cls, int32_t p, std::span<const int32_t> nodes,
                                std::span<const double> table, std::span<double, 6> out);

// The frame e1, e2, e3 into the nine texture variables of point p; nothing
// for a material type without texture slots.
void init_state_texture_2_(int32_t e, int32_t cls, int32_t p, std::span<const double, 9> frame);
// "INITIAL_STATE_TEXTURE": node values a, b interpolated to the points of
// every element whose corner nodes all carry values; frame (a, b, a x b).
void init_state_texture_();
// Unit vector along the parametric axis of a hexahedron (classes 2, 4, 6)
// towards local face `face`, at xi; returns the length of the step taken.
// Zero vector and 0 for another class or face.
double init_state_normal_(int32_t e, int32_t cls, int32_t face, std::span<const double, 4> xi,
                          std::span<double, 3> direction);
// Face search of a direction command: the local face (0 = none) with wall
// thickness between two parts whose normal is most nearly perpendicular to
// the axis (within 0.001, the larger area); its unit outward normal.
int32_t material_direction_face_(int32_t e, int32_t cls, std::span<const double, 3> axis,
                                 std::span<double, 3> normal);
// Frame of an element from its neighbours' frames (one smoothing step); the
// zero frame without neighbours.
std::array<double, 9> smoothed_frame_(std::span<const std::array<double, 9>* const> near);
// Every "INITIAL_MATERIAL_DIRECTION_*" command in deck order.
void init_mat_direction_();

// ---- Surface flaws -------------------------------------------------------------------
// One draw of the largest flaw on a face share of area A with unit normal n
// (flaw density rho, reference area A_jumbo, largest size a_max): a drawn
// size above a_cur replaces it and sets dir. The first call of a run
// discards four draws.
void random_surface_flaw_(double rho, double a_jumbo, double a_max, double area,
                          std::span<const double, 3> n, double& a_cur, std::span<double, 3> dir);
// Every "INITIAL_FLAW_SURFACE_RANDOM" command: flaws of the glass points next
// to the external faces of the target, with the echo.
void initial_flaw_distribution_surface_();

// ---- Welding-simulation fields -------------------------------------------------------
// Yield stress (values[0]) and damage (values[1]) into the history of one
// point for the material types that hold them (2, 3, 33, 50): the damage
// keeps the larger value, the yield stress the smaller (0 takes the value; a
// given 0 is no yield stress and changes nothing).
void init_weldsim_state_2_(int32_t e, int32_t cls, int32_t p, std::span<const double, 6> values);
// Stress of one point of a METAL element (type 3) with its volumetric offset
// p/K in history variable 6; other types keep their stress.
void init_weldsim_stress_2_(int32_t e, int32_t cls, int32_t p, std::span<const double, 6> stress);
// Every "INITIAL_STATE_WELDSIM" and "INITIAL_STRESS_WELDSIM" command.
void init_weldsim_state_();
void init_weldsim_stress_();

// ---- State mapping ("REMAP") ---------------------------------------------------------
// Every "REMAP" command in deck order onto the node velocities `velo` (three
// per node) and the points of the target parts.
void init_mapping_1_(std::span<double> velo);
// Value of history variable v in element e of class cls at parametric point
// xi (clamped into the element) from the nodal averages (`width` values per
// node, node n at width * n), with the linear shape of the element's family.
double interpolate_mapped_value_(int32_t e, int32_t cls, std::span<const double, 4> xi,
                                 std::span<const double> averages, size_t width, int32_t v);
