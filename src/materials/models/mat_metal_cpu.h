// The hooks of the METAL point bodies on the CPU.
#pragma once

#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"

// Curve hook over the curve store: tabulated records through the table
// lookup, function records evaluated with the point's state under a lock.
struct CpuCurves {
  CpuCurves();  // over the store's arrays
  CpuCurves(const int32_t* idat, const double* val) : table{idat, val} {}
  TabulatedCurves table{};
  bool plain(int32_t r) const;
  double value(int32_t r, double x, const CurveState* state) const;
  void inverse(int32_t r, double f, double& slope, double& x, double step,
               const CurveState* state) const;
};

// Stops the run with message 79 when an inverse lookup of the last material
// pass met a function curve that never reaches the stress.
void curve_search_stop_if_failed_();

// The damage step through the damage driver, with the point's directions,
// regularisation switch and characteristic volume.
struct MetalCpuDamage {
  void operator()(const double* cmat, double& damage, double& second, DamageInput& in) const;
};

// Routines of the dispatch tables (dt and the field count from the global
// record).
void mat_metal_(const double* strain, const double* deps, double* stress, int32_t& counter,
                double* hist, const double* cmat, double volume, const double* fields,
                int32_t element, int32_t point);
void init_mat_metal_(const double* cmat, double* stress, double* hist, const double* fields,
                     int32_t element, int32_t element_class);
