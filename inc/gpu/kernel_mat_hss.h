// The HSS material (type 50) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the HSS point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_hss.h"

// The parameter record of the HSS kernel's constant block.
struct MatHSSParams {
  double density, youngModulus, poissonRatio;  // slots 0, 1, 2
  double A, B, n, c, c_dec, triax;             // slots 6..11
  int32_t hosford;                             // surface exponent of slot 12, 0: von Mises
  double slot13;
  double edot_soft, eps0_soft, C_soft, eta_soft, Tmax_soft;  // slots 14..18
  double sig0_soft, slot21, c_rate, edot_0;                  // slots 20..23
  double slots24to27[4];
  int32_t curves[6];                          // curves of slots 30..35 (-1: none)
  int32_t expansionCurve, heatCapacityCurve;  // curves of slots 76, 77
  double expansion, heatCapacity, workFraction, refTemperature;  // slots 70, 71, 73, 74
  double shearModulus, bulkModulus;                              // slots 42, 43
  int32_t damageModel, failureType;                              // I(slot 79), I(slot 80)
  double damageParams[12];                                       // slots 81..92
  double dt;
};

// The surface exponent of "hosford" (slot 12) on the device: the nearest
// integer, an odd value lowered by one (7 gives 6, 1 von Mises).
inline int32_t hssDeviceExponent(double hosford) {
  const int32_t m = recordOption(hosford);
  return m % 2 != 0 ? m - 1 : m;
}

// The device's bisection of the spring-dashpot branch: 20 halvings, a
// relative residual of 1e-5.
inline constexpr HssBisection kHSSDeviceBisection{20, 1e-5};

// The record of the material record `props` (200 doubles) and the step; the
// surface exponent the CPU routine's (cpuExponent) or the device's.
MatHSSParams matHSSParams(const double* props, double dt, bool cpuExponent);

// Words of the material record the HSS point body reads (up to the last
// damage parameter); the kernel rebuilds them from the constant block.
inline constexpr int32_t kHSSRecordWords = 96;

// Fills the first kHSSRecordWords words of a material record from the
// parameter record (the words it does not carry are 0; curves as record
// numbers, 0 for none). The exponent is even, so the body's 2 round(m / 2)
// keeps it; surface 0 is von Mises.
KESTROM_HD inline void hssRecord(const MatHSSParams& p, int32_t surface, double* record) {
  for (int32_t k = 0; k < kHSSRecordWords; ++k) record[k] = 0.0;
  record[0] = p.density;
  record[1] = p.youngModulus;
  record[2] = p.poissonRatio;
  const double cards[18] = {p.A,         p.B,      p.n,         p.c,         p.c_dec,  p.triax,
                            0.0,         p.slot13, p.edot_soft, p.eps0_soft, p.C_soft, p.eta_soft,
                            p.Tmax_soft, 0.0,      p.sig0_soft, p.slot21,    p.c_rate, p.edot_0};
  for (int32_t k = 0; k < 18; ++k) record[6 + k] = cards[k];
  record[12] = surface != 0 ? p.hosford : 0;
  for (int32_t k = 0; k < 4; ++k) record[24 + k] = p.slots24to27[k];
  for (int32_t k = 0; k < 6; ++k) record[30 + k] = p.curves[k] + 1;
  record[42] = p.shearModulus;
  record[43] = p.bulkModulus;
  record[70] = p.expansion;
  record[71] = p.heatCapacity;
  record[73] = p.workFraction;
  record[74] = p.refTemperature;
  record[76] = p.expansionCurve + 1;
  record[77] = p.heatCapacityCurve + 1;
  record[79] = p.damageModel;
  record[80] = p.failureType;
  for (int32_t k = 0; k < 12; ++k) record[81 + k] = p.damageParams[k];
}

// Runs instance <D, S> (D = params.damageModel 0..19, any other value
// launches nothing; S = 1 for a Hosford surface, 0 for von Mises) of
// material::hss::kernel over the group's numPoints / ngp elements, 128
// threads a block, one thread an element. `context` is the element body's
// context (its record and step are the kernel's own); `bisection` the
// halvings of the spring-dashpot branch.
void kernelMatHSS(const GroupArrays& group, const MatHSSParams& params,
                  const ElementUpdateContext& context, const HssBisection& bisection, uint64_t ngp,
                  uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatHSS();
void runMatHSS(MatArray array, MatParam param, cudaStream_t stream);
