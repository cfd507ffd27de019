// Curves inside the material point bodies. A body asks its curve hook for a
// value, or for the abscissa and slope at an ordinate, of a curve record,
// handing it the point's state for records that are functions of it.
//
// TabulatedCurves is the host-and-device hook over the record words
// (ip_lc_idat) and the pairs (ip_lc_val): the same segment rules as the
// store's own lookups, so a tabulated record answers bit for bit as
// load_curve_, load_curve_x_f_ and load_curve_df_f_ do. Device modules use it;
// the CPU hook (mat_metal.cpp) falls back to the store for function records.
#pragma once

#include <cstdint>

#include "numerics.h"

// State of a point that a function used as a material curve may read.
struct CurveState {
  double pressure;
  double plastic_strain;
  double initial_yield;  // yield stress from a welding simulation, else 0
  double temperature;
  double rate;
  double damage;  // capped at 1
  const double* fields;
  int32_t field_count;
};

struct TabulatedCurves {
  const int32_t* idat;  // ip_lc_idat, first word
  const double* val;    // ip_lc_val, first word

  // Words of record r, counted from 1 as the store counts them.
  KESTROM_HD int32_t word(int32_t r, int w) const { return idat[10LL * (r - 1) + w - 1]; }
  KESTROM_HD double x(int32_t k) const { return val[2LL * k - 2]; }
  KESTROM_HD double y(int32_t k) const { return val[2LL * k - 1]; }

  // Value at x: the segment ends at the first pair after the first whose
  // abscissa is not below x, or is the last one (end segments extended).
  KESTROM_HD double value(int32_t r, double at, const CurveState* = nullptr) const {
    const int32_t first = word(r, 2), last = word(r, 3);
    if (last < 1 || last < first) return 0.0;
    if (last == first) return y(first);
    int32_t k = last;
    for (int32_t j = first + 1; j <= last; ++j)
      if (at <= x(j)) {
        k = j;
        break;
      }
    const double x0 = x(k - 1), x1 = x(k);
    if (x0 == x1) return y(k);
    const double g = (at - x0) / (x1 - x0);
    return (1.0 - g) * y(k - 1) + g * y(k);
  }

  // Abscissa where the record reaches ordinate f and the slope of that
  // segment (the first pair after the first whose ordinate is not below f,
  // else the last); x and slope stay as they are for a record without a
  // segment.
  KESTROM_HD void inverse(int32_t r, double f, double& slope, double& at, double /*step*/,
                          const CurveState* = nullptr) const {
    const int32_t first = word(r, 2), last = word(r, 3);
    if (last < 1 || last <= first) return;
    int32_t k = last;
    for (int32_t j = first + 1; j <= last; ++j)
      if (f <= y(j)) {
        k = j;
        break;
      }
    const double x0 = x(k - 1), x1 = x(k), y0 = y(k - 1), y1 = y(k);
    slope = x1 != x0 ? (y1 - y0) / (x1 - x0) : 0.0;
    if (y0 == y1) {
      at = x0;
      return;
    }
    const double h = (f - y0) / (y1 - y0);
    at = (1.0 - h) * x0 + h * x1;
  }
};
