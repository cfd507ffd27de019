// The TRIP steel (type 48) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the TRIP point body. The values
// of the two phases travel as pairs, the first component phase 1's, the
// second phase 2's.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_trip.h"

// The parameter record of the TRIP kernel's constant block.
struct MatTripParams {
  double density, youngModulus, poissonRatio;  // slots 0, 1, 2
  // The flow stress cards of the phases: (6, 14) a_0, (7, 15) b_0, (8, 16)
  // alpha_0, (9, 17) a_s, (10, 18) b_s, (11, 19) alpha_s, (12, 20) k_0,
  // (13, 21) k_1.
  double2 phases[8];
  double Ms, cmpdff, ag, bg;                        // slots 22..25
  int32_t drivingCurve;                             // curve of slot 26, "idlc" (-1: none)
  double latentHeat, initialMartensite, tripScale;  // slots 27, 30, 31
  int32_t youngCurve, poissonCurve;                 // curves of slots 32, 33
  // Expansion, heat capacity, conductivity and work conversion of the
  // phases: slots (49, 54) .. (52, 57).
  double2 thermal[4];
  // Curves of the thermal strain, heat capacity, conductivity and expansion
  // of the phases: slots (59, 63) .. (62, 66) (-1: none).
  int2 thermalCurves[4];
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatTripParams matTripParams(const double* props, double dt);

// Words of the material record the TRIP point body reads (up to the last
// thermal curve); the kernel rebuilds them from the constant block.
inline constexpr int32_t kTripRecordWords = 67;

// Fills the first kTripRecordWords words of a material record from the
// parameter record, phase 1 from the first components and phase 2 from the
// second (the words it does not carry are 0; curves as record numbers, 0 for
// none).
template <class T, class T2>
KESTROM_HD inline void tripRecord(const MatTripParams& p, T* record) {
  namespace c = trip_slot;
  for (int32_t k = 0; k < kTripRecordWords; ++k) record[k] = T(0);
  record[0] = p.density;
  record[1] = p.youngModulus;
  record[2] = p.poissonRatio;
  for (int32_t k = 0; k < 8; ++k) {
    const T2 v = p.phases[k];
    record[c::kPhase1 + k] = v.x;
    record[c::kPhase2 + k] = v.y;
  }
  record[c::kMs] = p.Ms;
  record[c::kCmpdff] = p.cmpdff;
  record[c::kAg] = p.ag;
  record[c::kBg] = p.bg;
  record[c::kDrivingCurve] = p.drivingCurve + 1;
  record[c::kLatentHeat] = p.latentHeat;
  record[c::kInitialMartensite] = p.initialMartensite;
  record[31] = p.tripScale;
  record[c::kYoungCurve] = p.youngCurve + 1;
  record[c::kPoissonCurve] = p.poissonCurve + 1;
  for (int32_t k = 0; k < 4; ++k) {
    const T2 v = p.thermal[k];
    record[c::kThermal1 + k] = v.x;
    record[c::kThermal2 + k] = v.y;
    record[c::kThermalCurves1 + k] = p.thermalCurves[k].x + 1;
    record[c::kThermalCurves2 + k] = p.thermalCurves[k].y + 1;
  }
}

// Runs material::trip::kernel<double, double2> over the group's
// numPoints / ngp elements, 256 threads a block, one thread an element.
// `context` is the element body's context (its record and step are the
// kernel's own).
void kernelMatTrip(const GroupArrays& group, const MatTripParams& params,
                   const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                   cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatTrip();
void runMatTrip(MatArray array, MatParam param, cudaStream_t stream);
