// The material kernels every GPU material model shares (cuda_src/
// kernel_mat_global.cu): the elastic trial updates, the per-element stiffness
// reductions, the failure check that erodes elements, the copies between the
// history variables and the plastic strain, damage and temperature arrays,
// and the curve lookup of the model kernels.
//
// One thread per integration point p < n, element p / ngp; the per-element
// kernels run with the block size of the element class so that an element's
// points share a block. The bodies below are the kernels' whole per-thread
// work, plain functions that the host calls as they are.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "materials/models/curve_lookup.h"

// Elastic trial updates: flag != 0 also writes the effective strain rate.
void kernelMatElasticUpdate(const int32_t* elementStatus, const double* increment, double* stress,
                            double* rate, int flag, uint64_t ngp, double G, double K, double dt,
                            uint64_t n, cudaStream_t stream);
// Deviatoric update; the volumetric increment of each point into `volumetric`.
void kernelMatElasticUpdateGranular(const int32_t* elementStatus, const double* increment,
                                    double* stress, double* volumetric, uint64_t ngp, uint64_t n,
                                    double G, cudaStream_t stream);
// Deviatoric update and the effective strain rate.
void kernelMatElasticUpdateHJCConcrete(const int32_t* elementStatus, const double* increment,
                                       double* stress, double* rate, uint64_t ngp, uint64_t n,
                                       double G, double dt, cudaStream_t stream);
// Full update and rate with G and K of each point from its history (slots 1, 2).
void kernelMatElasticUpdateJCField(const int32_t* elementStatus, const double* increment,
                                   double* stress, double* rate, const double* history,
                                   uint64_t ngp, double dt, uint64_t n, cudaStream_t stream);
void kernelMatElasticUpdateFoam(const int32_t* elementStatus, const double* increment,
                                double* stress, uint64_t ngp, uint64_t n, cudaStream_t stream,
                                double G, double K);
// Largest (smallest) value over each element's points into stiffness slot `slot`.
void kernelMatStiffMax(const double* values, double* elementStiffness, int slot, uint64_t ngp,
                       uint64_t n, uint64_t elementType, cudaStream_t stream = nullptr);
void kernelMatStiffMin(const double* values, double* elementStiffness, int slot, uint64_t ngp,
                       uint64_t n, uint64_t elementType, cudaStream_t stream = nullptr);
// Slots 0 and 1 the largest shear and bulk stiffness, slot 3 the third value
// at the element's first point; on the default stream.
void kernelMatStiffMaxElastic(const double* shearStiffness, const double* bulkStiffness,
                              const double* stiffnessSlot3, double* elementStiffness, uint64_t ngp,
                              uint64_t n, uint64_t elementType);
// Status 4 for an active element with more failed points than its class
// allows, else 0; eroded elements keep their status. On the default stream.
void kernelMatCheckFailure(const int32_t* pointFailed, int32_t* elementStatus, uint64_t ngp,
                           uint64_t n, uint64_t elementType, cudaStream_t stream = nullptr);
// Copies between the history and the output or temperature arrays; a type
// without the slot launches nothing and leaves the output as it is.
void kernelMatExtractEqPlStrain(float* plasticStrainOut, const double* history, uint64_t n,
                                int materialType, cudaStream_t stream);
void kernelMatExtractThermal(double* temperature, const double* history, uint64_t n,
                             int materialType, cudaStream_t stream);
void kernelMatModifyThermal(const double* temperature, double* history, uint64_t n,
                            int materialType, cudaStream_t stream);
void kernelMatExtractDamage(float* damageOut, const double* history, uint64_t n, int materialType,
                            int damageModel, cudaStream_t stream);
void kernelMatExtractDamageSplit(float* damageOut, const double* history, uint64_t n,
                                 int materialType, cudaStream_t stream);

namespace gpu_material::global {

// History layout of a material type with a GPU model: doubles per point and
// the 0-based slots the shared kernels read or write, -1 where the type has
// none. The slots are those of the host layout (set_history_layout_), so
// device and host outputs read the same variable. `damage_b` is the second
// damage slot of the output rule (damage_for_output); `temperature_out`
// false means the temperature is only copied into the history.
struct HistoryLayout {
  int32_t type, nhv, plastic, temperature;
  bool temperature_out;
  int32_t damage, damage_b, split;
};

// clang-format off
inline constexpr HistoryLayout kHistoryLayouts[] = {
  // type nhv  ps  temp  out    dmg  dmg_b split
  {  1,  10, -1,   6, true,    7,    8,  -1},  // Elastic
  {  2,   8,  0,   2, true,    3,    4,  -1},  // JC
  {  3,  31,  0,   1, true,    2,    3,  -1},  // Metal
  {  4,   1, -1,   0, false,  -1,   -1,  -1},  // rigid
  {  7,   5, -1,  -1, false,   4,   -1,  -1},  // Soil
  {  9,  20, -1,  -1, false,  19,   -1,   6},  // Orthotropic
  {  8,   3, -1,   0, true,   -1,   -1,  -1},  // Fluid
  { 20,   6,  0,  -1, false,   3,   -1,  -1},  // JHCeramic
  { 21,   6,  0,  -1, false,   1,   -1,   3},  // HJCConcrete
  { 22,  10, -1,  -1, false,   8,    9,  -1},  // Foam
  { 24,  16,  0,   3, true,    4,    5,  -1},  // Creep
  { 26,  11, -1,  -1, false,   0,   -1,  -1},  // MLOrthotropic
  { 27,   5,  0,  -1, false,   4,   -1,  -1},  // GranularCap
  { 28,  62, -1,  61, true,   -1,   -1,  -1},  // MooneyRivlin
  { 29,  22, 16,  18, true,   17,   -1,  -1},  // JCField
  { 31,   6,  0,  -1, false,   5,   -1,   4},  // Ceramic
  { 32,  20,  0,   3, true,    1,    2,  -1},  // ViscoPlastic
  { 33,  30,  0,  -1, false,   2,    3,  -1},  // FormingR
  { 34,  19,  9,  -1, false,   7,   -1,   2},  // ConcreteLegacy
  { 35,   2,  0,  -1, false,   1,   -1,  -1},  // Cable
  { 40,  12,  4,  -1, false,   1,   -1,  -1},  // BergstromBoyce
  { 41,   6,  0,   2, true,    3,   -1,  -1},  // ZA
  { 42,   2, -1,  -1, false,  -1,   -1,  -1},  // HoekBrown
  { 43,  17, -1,  -1, false,  11,   -1,  -1},  // Hybrix
  { 44,  38, -1,  -1, false,   2,   -1,  -1},  // Fabric
  { 45,  18, -1,  -1, false,   9,   -1,  -1},  // ViscousFoam
  { 46,  15,  0,  -1, false,  -1,   -1,  -1},  // LeeTarver
  { 47,  15, -1,  -1, false,  -1,   -1,   0},  // Glass
  { 48,  28, 20,   4, true,   -1,   -1,  -1},  // Trip
  { 50,  25,  0,   1, true,    4,   -1,  -1},  // HSS
  { 51,  19,  9,  -1, false,   7,   -1,   2},  // Concrete
  { 53,  13,  0,  -1, false,   5,   -1,   4},  // MMC
  { 54,  10,  0,   2, true,    3,   -1,  -1},  // HotFormingLegacy
  { 55,  13,  0,  -1, false,   5,   -1,   4},  // MMCOST
  { 56,  19,  0,   2, true,    3,   -1,  -1},  // HotForming
  { 59,   6,  0,  -1, false,  -1,   -1,   4},  // MHJCConcrete
  { 60,  21,  9,  -1, false,   7,   -1,  20},  // Concrete2021
  { 61,  23,  9,  -1, false,  -1,   -1,   2},  // MMConcrete
  { 62,  30, -1,   1, true,    0,   -1,  -1},  // Yeoh
  { 63,  13,  4,  -1, false,   1,   -1,  -1},  // BergstromBoyceClassic
  { 68,  11,  0,  -1, false,   1,   -1,  -1},  // UndetonatedExplosive
};
// clang-format on
inline constexpr std::size_t kHistoryLayoutCount = sizeof(kHistoryLayouts) / sizeof(HistoryLayout);

// The layout of a type; nhv 0 and every slot -1 for a type without one.
constexpr HistoryLayout history_layout(int32_t type) {
  for (const HistoryLayout& layout : kHistoryLayouts)
    if (layout.type == type) return layout;
  return HistoryLayout{type, 0, -1, -1, false, -1, -1, -1};
}

namespace detail {
template <class F, std::size_t... I>
bool for_history_layout(int32_t type, F& f, std::index_sequence<I...>) {
  return ((kHistoryLayouts[I].type == type ? (f(std::integral_constant<std::size_t, I>{}), true)
                                           : false) ||
          ...);
}
}  // namespace detail

// Calls f(std::integral_constant<std::size_t, row>{}) with the table row of
// `type`, so that f can pick the instance of that layout; nothing for a type
// without a row. Returns whether f was called.
template <class F>
bool for_history_layout(int32_t type, F&& f) {
  return detail::for_history_layout(type, f, std::make_index_sequence<kHistoryLayoutCount>{});
}

// Failed points an element of `points` integration points tolerates; one
// more erodes it. -1 for a point count of no element class.
KESTROM_HD constexpr int32_t failure_threshold(uint64_t points) {
  switch (points) {
    case 1:
    case 4:
    case 6:
      return 0;
    case 8:
    case 9:
    case 10:
      return 1;
    case 27:
      return 5;
    case 28:
      return 6;
    case 64:
      return 15;
    default:
      return -1;
  }
}

// Damage for output from the two damage slots of a point: damage models 2
// and 12 take the larger, model 8 the second, every other model the first.
KESTROM_HD inline double damage_for_output(int damageModel, double a, double b) {
  if (damageModel == 2 || damageModel == 12) return a > b ? a : b;
  return damageModel == 8 ? b : a;
}

// Curve c (0-based; the record c + 1 of the curve directory) at x, with the
// host store's segment rules: linear extrapolation beyond the end points, the
// second ordinate on a segment of equal abscissas.
KESTROM_HD inline double curve_value(const int32_t* curveIndex, const double* curveValues,
                                     int32_t c, double x) {
  return TabulatedCurves{curveIndex, curveValues}.value(c + 1, x);
}

// Elastic trial update of point p: A writes the effective strain rate into
// aux, B the volumetric increment; C adds the bulk term K tr to the normals.
template <bool A, bool B, bool C>
KESTROM_HD inline void elastic_update(uint64_t p, const int32_t* status, const double* increment,
                                      double* stress, double* aux, double g, double k, double dt,
                                      uint64_t ngp) {
  if (status[p / ngp] > 0) return;
  const double* d = increment + 6 * p;
  double* s = stress + 6 * p;
  const double tr = d[0] + d[1] + d[2];
  const double dev[3] = {d[0] - tr / 3.0, d[1] - tr / 3.0, d[2] - tr / 3.0};
  const double shear[3] = {0.5 * d[3], 0.5 * d[4], 0.5 * d[5]};
  if constexpr (A)
    aux[p] = std::sqrt(2.0 / 3.0 *
                       (dev[0] * dev[0] + dev[1] * dev[1] + dev[2] * dev[2] +
                        2.0 * (shear[0] * shear[0] + shear[1] * shear[1] + shear[2] * shear[2]))) /
             dt;
  if constexpr (B) aux[p] = tr;
  for (int i = 0; i < 3; ++i) {
    s[i] += 2.0 * g * dev[i];
    if constexpr (C) s[i] += k * tr;
    s[3 + i] += 2.0 * g * shear[i];
  }
}

// The same with G and K of the point from its history (22 doubles, slots 1, 2).
KESTROM_HD inline void elastic_update_jc_field(uint64_t p, const int32_t* status,
                                               const double* increment, double* stress,
                                               double* rate, const double* history, double dt,
                                               uint64_t ngp) {
  const double* h = history + 22 * p;
  elastic_update<true, false, true>(p, status, increment, stress, rate, h[1], h[2], dt, ngp);
}

// Per-element reductions: the thread of the element's first point folds the
// element's points in order and writes the result.
template <bool Max>
KESTROM_HD inline void stiff_extreme(uint64_t p, const double* values, double* out, int slot,
                                     uint64_t ngp) {
  if (p % ngp != 0) return;
  double m = values[p];
  for (uint64_t q = p + 1; q < p + ngp; ++q) {
    if constexpr (Max) {
      m = values[q] > m ? values[q] : m;
    } else {
      m = values[q] < m ? values[q] : m;
    }
  }
  out[6 * (p / ngp) + static_cast<uint64_t>(slot)] = m;
}

KESTROM_HD inline void stiff_max_elastic(uint64_t p, const double* shear, const double* bulk,
                                         const double* third, double* out, uint64_t ngp) {
  if (p % ngp != 0) return;
  stiff_extreme<true>(p, shear, out, 0, ngp);
  stiff_extreme<true>(p, bulk, out, 1, ngp);
  out[6 * (p / ngp) + 3] = third[p];
}

KESTROM_HD inline void check_failure(uint64_t p, const int32_t* pointFailed, int32_t* status,
                                     uint64_t ngp) {
  if (p % ngp != 0) return;
  const uint64_t e = p / ngp;
  if (status[e] > 0) return;
  int32_t failed = 0;
  for (uint64_t q = p; q < p + ngp; ++q) failed += pointFailed[q];
  status[e] = failed > failure_threshold(ngp) ? 4 : 0;
}

}  // namespace gpu_material::global
