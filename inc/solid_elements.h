// Element stages of the nine solid classes on the CPU: inverse Jacobians,
// point volumes and deformation gradients, strain update, internal forces,
// and the single-element services built on them.
//
// The class routines work on one class's named arrays, handed over as
// SolidArrays (first positions of the arrays, valid until the next growth of
// their pools). Each stage is one parallel loop over the class's elements;
// erosions found in a loop are carried out after it, in element order.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "device/qualifiers.h"
#include "numerics.h"

// Addresses of one solid class's arrays for the element stages. For the
// set-up call dxi_dx and dxi_dy are the same array, and so are volume and
// inivol.
struct SolidArrays {
  int32_t cls = 0;
  int64_t count = 0;  // elements of the class
  const int32_t* node = nullptr;
  int32_t* fail = nullptr;
  const int32_t* pid = nullptr;
  const int32_t* inifmat_flg = nullptr;
  double* dxi_dx = nullptr;
  const double* dxi_dy = nullptr;
  const double* reference_coord = nullptr;  // ip_node_ini_coord, where dxi_dy is null
  double* volume = nullptr;
  const double* inivol = nullptr;
  double* fmat = nullptr;
  const double* ini_fmat = nullptr;
  double* rmat = nullptr;
  double* umat = nullptr;
  double* stress = nullptr;
  double* strain = nullptr;
  double* deps = nullptr;
  double* history = nullptr;
  double* esize = nullptr;
  const double* size_sf = nullptr;
  const int32_t* part_matid = nullptr;  // ip_part_matid
  const int32_t* mat_type = nullptr;    // ip_mat_type
  bool reference_setup = false;         // the model-build call: rigid elements included
};

// The class's own arrays as they lie now. dxi_dx is null for a hexl class
// whose inverse Jacobians are not stored: the stages compute them where needed.
// dxi_dy is null for a hexl class whose reference inverse Jacobians are not
// stored: the stages form them from the reference coordinates
// (reference_coord), bitwise as the set-up call stored them.
// fmat and deps are null where the run does not keep them (the model build
// decides: point_fmat_kept, point_deps_kept).
SolidArrays solid_arrays_(int32_t cls);

// The arrays for the element stages run one after the other (Jacobian,
// strain and material passes): solid_arrays_, with F and the increments that
// the run does not keep (null there) in work buffers of the stages, outside
// the model database. The one sweep of the stages needs neither: it keeps
// them in block-local arrays.
SolidArrays solid_stage_arrays_(int32_t cls);

// Whether a model built now leaves hexl's inverse Jacobians unstored: from
// four threads on, where a cycle is bound by the bytes it moves, the force
// pass computes them again from the coordinates; on fewer, where the
// arithmetic binds, and for the device element stages they are stored.
bool hexl_inverse_jacobians_unstored();

// Whether a model built now leaves hexl's reference inverse Jacobians
// (ip_hexl_dxi_dy) unstored: the same rule. Every reader forms them from the
// reference coordinates, which nothing changes after the set-up call. Where
// the set-up call meets a failed hexl element (it would leave that element's
// room as created) the array is created there and kept for the run.
bool hexl_reference_inverses_formed();

// Whether this run keeps ip_hexl_dxi_dy for a state the reference
// coordinates do not give (hexl_reference_inverses_formed): then a dump
// carries it at every thread count.
bool hexl_reference_inverses_kept_by_state();

// On a continuation from a dump: whether the dump carried ip_hexl_dxi_dy
// (kept by state in the first run, or a device run), so that the next dump
// carries it too.
void keep_hexl_reference_inverses_of_dump();

// On a continuation whose restart deck switches on the device element stages
// (they read ip_hexl_dxi_dy stored) from a dump that left it out: the array
// made and formed from the reference coordinates, bitwise as the set-up call
// stored it, and kept for the run (its dumps carry it).
void store_hexl_reference_inverses_();

// ---- Inverse Jacobians, point volumes, deformation gradients ------------------------
void tetl_dxidx_(const double* coord, const SolidArrays& a);
void hexl_dxidx_(const double* coord, const SolidArrays& a);
void tetq_dxidx_(const double* coord, const SolidArrays& a);
void hexq_dxidx_(const double* coord, const SolidArrays& a);
void tetc_dxidx_(const double* coord, const SolidArrays& a);
void hexc_dxidx_(const double* coord, const SolidArrays& a);
void pril_dxidx_(const double* coord, const SolidArrays& a);
void priq_dxidx_(const double* coord, const SolidArrays& a);
void pric_dxidx_(const double* coord, const SolidArrays& a);

// The cycle's hexl_dxidx_ and hexl_compute_strain_ together (one sweep over
// a large class, one parallel region for a smaller one), with the results of
// the two calls. Returns false, having done nothing, where this does not
// apply (the set-up call, the device path): the caller then makes the two
// calls.
bool hexl_dxidx_and_strain_(const double* coord, const SolidArrays& a);

// The model build's set-up call of the nine routines with the coordinates at
// model build (reference inverse Jacobians into ip_<c>_dxi_dy, volumes into
// ip_<c>_volume), then the volumes copied into ip_<c>_inivol.
void set_up_solid_references();

// ---- Strain update ---------------------------------------------------------------
void tetl_compute_strain_(const SolidArrays& a);
void hexl_compute_strain_(const SolidArrays& a);
void tetq_compute_strain_(const SolidArrays& a);
void hexq_compute_strain_(const SolidArrays& a);
void tetc_compute_strain_(const SolidArrays& a);
void hexc_compute_strain_(const SolidArrays& a);
void pril_compute_strain_(const SolidArrays& a);
void priq_compute_strain_(const SolidArrays& a);
void pric_compute_strain_(const SolidArrays& a);

// ---- Internal forces ---------------------------------------------------------------
// Subtract every element's internal force vector from node_force (3 per
// node). The element vectors go to a per-class buffer and are gathered per
// node in element order, so any thread count gives the same sums.
void tetl_internal_forces_(const SolidArrays& a, double* node_force);
void hexl_internal_forces_(const SolidArrays& a, double* node_force);
void tetq_internal_forces_(const SolidArrays& a, double* node_force);
void hexq_internal_forces_(const SolidArrays& a, double* node_force);
void tetc_internal_forces_(const SolidArrays& a, double* node_force);
void hexc_internal_forces_(const SolidArrays& a, double* node_force);
void pril_internal_forces_(const SolidArrays& a, double* node_force);
void priq_internal_forces_(const SolidArrays& a, double* node_force);
void pric_internal_forces_(const SolidArrays& a, double* node_force);
// The force passes of several classes (arrays of each, a.cls set) with one
// gather: bitwise the passes of the classes one after the other. With
// `clear` every node force is first set to zero (in the gather's own sweep).
void solid_internal_forces(std::span<const SolidArrays> classes, double* node_force,
                           bool clear = false);
// The strain, material and force stages of a large hexl class in one sweep
// per block of elements, ending with the node forces (set, not added to);
// bitwise the stages run apart. False, with nothing done, where they must
// run apart: a small class, the device path, a material update that can not
// run per element (material_sweep_plan_).
bool hexl_element_stages_sweep_(double* node_force);
// Drops the per-class force buffers and gather lists (after the element node
// lists changed); they are rebuilt at the next force pass.
void reset_solid_force_gather();

// Internal force vector (3 per node, node order of the element) of one solid
// element of any class, from the point volumes, inverse Jacobians, stresses
// and rotations the cycle's force pass used: the vector the element gave its
// nodes this cycle. Zeros for a failed or rigid element; another class code
// leaves the array alone.
void solid_internal_forces_single_(int32_t element, int32_t cls, std::span<double> forces);
// The same with the class's arrays at hand (a.cls the class).
void solid_internal_forces_single_(const SolidArrays& a, int32_t element, std::span<double> forces);
// Internal force vector (3 per node, node order of the element) of one
// hexahedron at the current coordinates; zeros for a failed element.
void hexl_internal_forces_single_(int32_t element, std::span<double> forces);
void hexq_internal_forces_single_(int32_t element, std::span<double> forces);
void hexc_internal_forces_single_(int32_t element, std::span<double> forces);

// ---- Deformation gradient of one point, re-basing, volume ratio -----------------------
// F (9 values) of point p of element e from the current coordinates and the
// reference inverse Jacobian; flag 1 applies the element's F0 where it has one
// (tetrahedra never do).
void tetl_compute_fmat_(int32_t e, std::span<double, 9> f);
void tetq_compute_fmat_(int32_t e, int32_t p, std::span<double, 9> f);
void tetc_compute_fmat_(int32_t e, int32_t p, std::span<double, 9> f);
void hexl_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f);
void hexq_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f);
void hexc_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f);
void pril_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f);
void priq_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f);
void pric_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f);

// Make the current node positions element e's geometry while keeping its
// total deformation gradient; ratio = new volume / old volume (left as it is
// for a failed element).
void hexl_inifmat_(int32_t e, double& ratio);
void hexc_inifmat_(int32_t e, double& ratio);
void pric_inifmat_(int32_t e, double& ratio);
// Sum of w det J at the current positions (or at the node positions of
// `coords`, three per node) over the stored point volumes.
double hexc_volume_ratio_(int32_t e, const double* coords = nullptr);

// ---- Energies of the material stage ----------------------------------------------------
// sigma : deps of one point (tensor stress shears, engineering increment
// shears), 0 when a component of either is not finite: a non-finite component
// makes the sum non-finite (so does an overflow, passed over the same way).
KESTROM_HD inline double point_stress_power(const double* s, const double* d) {
  const double power =
      s[0] * d[0] + s[1] * d[1] + s[2] * d[2] + s[3] * d[3] + s[4] * d[4] + s[5] * d[5];
  return std::isfinite(power) ? power : 0.0;
}
// An element (1-based) that the device's Jacobian pass found inverted, before
// it erodes: the work of its last move, half the work of the forces of the
// device's last force pass (those of its last sound stress) over its nodes'
// last move, as the host path books it, into its part's internal energy and
// its points' (on the device where the device keeps them).
void book_device_inversion_(int32_t cls, int32_t element);
// The force vector (3 per node, node order) that non-failed element `element`
// of solid class cls gave its nodes in this cycle's force pass, from the
// device where the device ran the pass.
void element_cycle_forces_(int32_t cls, int32_t element, std::span<double> forces);
// An element changed after this cycle's force pass gathered its forces
// `gathered` (element_cycle_forces_), before the node update (a run-time
// cut): the node forces take `now` in their place (all zero: the element
// failed), and its internal energy takes the second half of its last step
// with `now` in place of `gathered`, so that its energy and the motion of its
// nodes stay one account (a failed element's closes at zero stress, as for
// an element eroded before its forces).
void replace_element_forces_(int32_t cls, int32_t element, std::span<const double> gathered,
                             std::span<const double> now);
// V_old / V, a point's volume at the start of a step over its volume at the
// end, given the trace x = ln(V / V_old) of its logarithmic strain increment:
// exp(-x), in the (1, 1) Pade form (2 - x) / (2 + x) where |x| <= 1/16 (one
// division, within 2e-5), exactly beyond. The stress before a step works over
// the volume before it: with the end volume for both halves of the trapezoid
// the energy of each step misses a share x / 2 of the old stress's half, a
// first-order error that grows as a crushed element's steps grow.
inline constexpr double kPadeVolumeStrain = 0.0625;
KESTROM_HD inline double step_start_volume_ratio(double x) {
  return std::fabs(x) <= kPadeVolumeStrain ? (2.0 - x) / (2.0 + x) : std::exp(-x);
}
// The two halves of a point's step energy, 1/2 (sigma_old V_old : deps_old +
// sigma V : deps_new), each stress worked over the increment measured on its
// own configuration, as the nodal forces of either end of the step work over
// the nodes' move (the trapezoid of the external work). The increment d of
// the stretches, sym(dU (U0^-1 + U1^-1) / 2), is the mean of the two: along
// a principal stretch u1 / u0 it is sinh(l), l the logarithmic step, against
// e^l - 1 on the configuration before and 1 - e^-l after it, i.e. d + c and
// d - c with c = sqrt(I + d^2) - I. The deviator takes these; the mean stress
// works over the volume change itself, (V - V_old) / V per end volume, the
// trace being ln(V / V_old) (exact in uniaxial strain). Where no component
// of d and not its trace passes kPadeVolumeStrain, both halves keep d itself
// (bitwise the energy of ordinary steps; c is of second order). Beyond it, in
// an element crushed in one step to about its own step's move, d alone books
// the stress after the step over a move shorter than its forces' and the one
// before over a longer one: the last sound cycle of an inverting rubber,
// where the stress grows several times over, lost a third of its work.
KESTROM_HD inline bool large_increment(const double* d) {
  double m = fabs(d[0] + d[1] + d[2]);
  for (int k = 0; k < 6; ++k) m = fmax(m, fabs(d[k]));
  return !(m <= kPadeVolumeStrain);
}
// The deviator of s over c = sqrt(I + d^2) - I (d with engineering shears),
// from the principal directions of d.
KESTROM_HD inline double stretch_correction_power(const double* s, const double* d) {
  const double t[6] = {d[0], d[1], d[2], 0.5 * d[3], 0.5 * d[4], 0.5 * d[5]};
  double l[3], n[9];
  eigen_3x3_symm_(t, l, n);
  const double mean = (s[0] + s[1] + s[2]) / 3.0;
  double power = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double* v = n + 3 * k;
    const double q = s[0] * v[0] * v[0] + s[1] * v[1] * v[1] + s[2] * v[2] * v[2] +
                     2.0 * (s[3] * v[0] * v[1] + s[4] * v[1] * v[2] + s[5] * v[0] * v[2]);
    power += (sqrt(1.0 + l[k] * l[k]) - 1.0) * (q - mean);
  }
  return power;
}
// The stress before a step over its increment on the configuration before
// it and over the start volume, per end volume; 0 when it is not finite.
KESTROM_HD inline double point_power_before(const double* s, const double* d) {
  const double x = d[0] + d[1] + d[2];
  const double ratio = step_start_volume_ratio(x);
  if (!large_increment(d)) return point_stress_power(s, d) * ratio;
  const double mean = (s[0] + s[1] + s[2]) / 3.0;
  const double deviator = point_stress_power(s, d) - mean * x + stretch_correction_power(s, d);
  const double power = deviator * ratio - mean * expm1(-x);
  return std::isfinite(power) ? power : 0.0;
}
// The stress after a step over its increment on the configuration after it,
// per end volume; 0 when it is not finite.
KESTROM_HD inline double point_power_after(const double* s, const double* d) {
  if (!large_increment(d)) return point_stress_power(s, d);
  const double x = d[0] + d[1] + d[2];
  const double mean = (s[0] + s[1] + s[2]) / 3.0;
  const double deviator = point_stress_power(s, d) - mean * x - stretch_correction_power(s, d);
  const double power = deviator - mean * expm1(-x);
  return std::isfinite(power) ? power : 0.0;
}
// Adds half of sigma : deps V of each of n consecutive points to its energy
// (single precision) and the sum to part_energy; a point with a non-finite
// stress or increment component is passed over.
void update_internal_energy_(const double* stress, const double* deps, const double* volume,
                             float* eint, double& part_energy, int32_t n);
// E_k -= 0.5 p_k tr(deps_k) V_k for the n points of a class (eosdata: n
// pressures, then n energies); nothing without an equation of state.
void update_eos_data_(const double* deps, const double* volume, double* eosdata, int32_t n);
