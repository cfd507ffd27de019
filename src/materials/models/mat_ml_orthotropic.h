// MULTILAYER_ORTHOTROPIC (type 26): a linear orthotropic laminate in layer
// axes given per point by its orientation matrix, stressed from the total
// strain, with a strain-based failure check along up to seven fibre
// directions in the layer plane, optional erosion and a linear viscous
// stress.
//
// The point bodies are host-and-device; no globals, everything is an
// argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "numerics.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace ml_hist {
inline constexpr int kFailure = 0;      // failure index V, 0 .. 1
inline constexpr int kOrientation = 1;  // layer axes e1, e2, e3 (columns), 9 values
inline constexpr int kEnergy = 10;      // strain energy density
inline constexpr int kCount = 11;
}  // namespace ml_hist

// Card and derived slots of the record.
namespace ml_slot {
inline constexpr int kE1 = 1;
inline constexpr int kE2 = 2;
inline constexpr int kG12 = 3;
inline constexpr int kPr12 = 4;
inline constexpr int kE3 = 6;
inline constexpr int kG13 = 7;
inline constexpr int kPr13 = 9;
inline constexpr int kPr23 = 10;
inline constexpr int kTensileStrain = 11;      // |eps_t|, 1e20 when not given
inline constexpr int kCompressiveStrain = 12;  // -|eps_c|, -1e20 when not given
inline constexpr int kErode = 13;              // 0, 1 or 2
inline constexpr int kDirections = 14;         // ndir, 0..7
inline constexpr int kDirection = 15;          // fibre angles (radians), 15..21
inline constexpr int kViscosity = 22;
inline constexpr int kStiffness = 30;  // C11, C22, C33, C12, C23, C13
inline constexpr int kShear = 36;      // 2 G12, E2 / (1 + pr23), 2 G13
}  // namespace ml_slot

namespace ml_detail {
KESTROM_HD inline int32_t rounded(double x) {
  return static_cast<int32_t>(x >= 0.0 ? x + 0.5 : x - 0.5);
}
}  // namespace ml_detail

// Record part of the start-up, once per material before its points: the
// failure strain defaults, the stiffness terms from the inverse of the
// compliance matrix and the shear stiffnesses.
KESTROM_HD inline void init_mat_ml_orthotropic_cmat_(double* cmat) {
  using namespace ml_slot;
  if (cmat[kTensileStrain] == 0.0) cmat[kTensileStrain] = 1e20;
  if (cmat[kCompressiveStrain] == 0.0) cmat[kCompressiveStrain] = -1e20;
  const double e1 = cmat[kE1], e2 = cmat[kE2], e3 = cmat[kE3];
  const double s12 = -cmat[kPr12] / e1, s13 = -cmat[kPr13] / e1, s23 = -cmat[kPr23] / e2;
  const double compliance[9] = {1.0 / e1, s12, s13, s12, 1.0 / e2, s23, s13, s23, 1.0 / e3};
  double c[9], det;
  inv_3x3_(compliance, c, det);
  cmat[kStiffness + 0] = c[0];
  cmat[kStiffness + 1] = c[4];
  cmat[kStiffness + 2] = c[8];
  cmat[kStiffness + 3] = c[3];
  cmat[kStiffness + 4] = c[7];
  cmat[kStiffness + 5] = c[6];
  cmat[kShear + 0] = 2.0 * cmat[kG12];
  cmat[kShear + 1] = e2 / (1.0 + cmat[kPr23]);
  cmat[kShear + 2] = 2.0 * cmat[kG13];
}

// Whether the point has been given layer axes (the first axis not zero).
KESTROM_HD inline bool ml_orthotropic_oriented(const double* hist) {
  using namespace ml_hist;
  return hist[kOrientation] != 0.0 || hist[kOrientation + 1] != 0.0 ||
         hist[kOrientation + 2] != 0.0;
}

// Viscous term xi of the element's stiffness record: c / sqrt(2 rho
// min(E1, E2, E3)).
KESTROM_HD inline double init_mat_ml_orthotropic_xi(const double* cmat) {
  using namespace ml_slot;
  double e = cmat[kE1];
  if (cmat[kE2] < e) e = cmat[kE2];
  if (cmat[kE3] < e) e = cmat[kE3];
  return cmat[kViscosity] / sqrt(2.0 * cmat[mat_slot::kDensity] * e);
}

// The device's difference: the viscous rate over the current step instead
// of the mean of the previous and the current one.
struct MlOrthotropicVariant {
  bool current_step = false;
};

// The step the viscous rate divides the increment by.
KESTROM_HD inline double ml_orthotropic_viscous_step(MlOrthotropicVariant v, double previous_dt,
                                                     double dt) {
  return v.current_step ? dt : 0.5 * (previous_dt + dt);
}

// Stages of the point body, each callable on its own (the device runs the
// failure index in a launch of its own); e is the point's total strain in
// the layer axes (tensor shears), s its stress there.

// The erode option of the record (0, 1 or 2).
KESTROM_HD inline int32_t ml_orthotropic_erode(const double* cmat) {
  return ml_detail::rounded(cmat[ml_slot::kErode]);
}

// An increment component above 1 in magnitude tears the point.
KESTROM_HD inline bool ml_orthotropic_torn(const double* deps) {
  bool torn = false;
  for (int i = 0; i < 6; ++i) torn = torn || fabs(deps[i]) > 1.0;
  return torn;
}

// The total strain (engineering shears) in the layer axes of the point.
KESTROM_HD inline void ml_orthotropic_layer_strain(const double* strain, const double* hist,
                                                   double* e) {
  const double tensor[6] = {strain[kXX],       strain[kYY],       strain[kZZ],
                            0.5 * strain[kXY], 0.5 * strain[kYZ], 0.5 * strain[kXZ]};
  transform_tensor2_(tensor, hist + ml_hist::kOrientation, e, 1);
}

// Whether the layer bears stress this step: with erode 2 always, otherwise
// while the failure index (before the step) is below 1.
KESTROM_HD inline bool ml_orthotropic_bearing(const double* hist, int32_t erode) {
  return erode == 2 || hist[ml_hist::kFailure] < 1.0;
}

// The failure index of a bearing layer raised by the fibre strains along
// its directions, at most 1.
KESTROM_HD inline void ml_orthotropic_failure_index(const double* e, double* hist,
                                                    const double* cmat) {
  using namespace ml_slot;
  double v = hist[ml_hist::kFailure];
  const int32_t n = ml_detail::rounded(cmat[kDirections]);
  for (int k = 0; k < n && k < 7; ++k) {
    const double theta = cmat[kDirection + k];
    const double fibre = 0.5 * (e[kXX] - e[kYY]) * cos(2.0 * theta) + 0.5 * (e[kXX] + e[kYY]) +
                         e[kXY] * sin(2.0 * theta);
    const double r = fibre > 0.0 ? fibre / cmat[kTensileStrain] : fibre / cmat[kCompressiveStrain];
    if (r > v) v = r;
  }
  if (v > 1.0) v = 1.0;
  hist[ml_hist::kFailure] = v;
}

// The layer stress: with erode at most 1 a failed layer (index 1) keeps the
// mean stress of its smallest normal stiffness only, and with erode 1 it is
// counted; otherwise a bearing layer the stiffness stress, a layer that
// bears none no stress.
KESTROM_HD inline void ml_orthotropic_layer_stress(const double* e, const double* hist,
                                                   const double* cmat, int32_t erode, bool bearing,
                                                   double* s, int32_t& counter) {
  using namespace ml_slot;
  const double* c = cmat + kStiffness;  // C11, C22, C33, C12, C23, C13
  if (erode <= 1 && hist[ml_hist::kFailure] >= 1.0) {
    double smallest = c[0];
    if (c[1] < smallest) smallest = c[1];
    if (c[2] < smallest) smallest = c[2];
    const double p = smallest * (e[kXX] + e[kYY] + e[kZZ]) / 3.0;
    s[kXX] = s[kYY] = s[kZZ] = p;
    s[kXY] = s[kYZ] = s[kXZ] = 0.0;
    if (erode == 1) ++counter;
  } else if (bearing) {
    s[kXX] = c[0] * e[kXX] + c[3] * e[kYY] + c[5] * e[kZZ];
    s[kYY] = c[3] * e[kXX] + c[1] * e[kYY] + c[4] * e[kZZ];
    s[kZZ] = c[5] * e[kXX] + c[4] * e[kYY] + c[2] * e[kZZ];
    s[kXY] = cmat[kShear] * e[kXY];
    s[kYZ] = cmat[kShear + 1] * e[kYZ];
    s[kXZ] = cmat[kShear + 2] * e[kXZ];
  } else {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
  }
}

// The strain energy density of the layer, the stress in the global axes and
// the linear viscous stress of the increment over the step dt_visc.
KESTROM_HD inline void ml_orthotropic_global_stress(const double* deps, const double* e,
                                                    const double* s, double* hist,
                                                    const double* cmat, double* stress,
                                                    double dt_visc) {
  hist[ml_hist::kEnergy] = 0.5 * (s[kXX] * e[kXX] + s[kYY] * e[kYY] + s[kZZ] * e[kZZ]) +
                           s[kXY] * e[kXY] + s[kYZ] * e[kYZ] + s[kXZ] * e[kXZ];
  transform_tensor2_(s, hist + ml_hist::kOrientation, stress, 2);
  const double viscosity = cmat[ml_slot::kViscosity];
  if (viscosity != 0.0 && dt_visc > 1e-20)
    for (int i = 0; i < 6; ++i) stress[i] += viscosity * deps[i] / dt_visc;
}

// A torn point: no stress, the index at 1, counted with erode 1.
KESTROM_HD inline void ml_orthotropic_tear(double* stress, double* hist, int32_t erode,
                                           int32_t& counter) {
  for (int i = 0; i < 6; ++i) stress[i] = 0.0;
  hist[ml_hist::kFailure] = 1.0;
  if (erode == 1) ++counter;
}

// Stress update of one point: the stages in order. strain: total strain,
// deps: its increment (engineering shears); stress out; hist the 11 values
// of the point; dt_visc the step of the viscous rate (the CPU stage takes the
// mean of the previous and the current time step). counter counts the point
// while it is failed with erode 1.
KESTROM_HD inline void mat_ml_orthotropic_point(const double* strain, const double* deps,
                                                double* stress, int32_t& counter, double* hist,
                                                const double* cmat, double dt_visc) {
  const int32_t erode = ml_orthotropic_erode(cmat);
  if (ml_orthotropic_torn(deps)) {
    ml_orthotropic_tear(stress, hist, erode, counter);
    return;
  }
  double e[6];
  ml_orthotropic_layer_strain(strain, hist, e);
  const bool bearing = ml_orthotropic_bearing(hist, erode);
  if (bearing) ml_orthotropic_failure_index(e, hist, cmat);
  double s[6];
  ml_orthotropic_layer_stress(e, hist, cmat, erode, bearing, s, counter);
  ml_orthotropic_global_stress(deps, e, s, hist, cmat, stress, dt_visc);
}
