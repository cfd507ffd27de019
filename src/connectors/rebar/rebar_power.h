// The rate factor's power a^c = exp(c log a): lane_power's (within about
// half an ulp of the exact power, the same bits on one value and on four
// lanes, whatever the compiler's contraction in the calling file).
#pragma once

#include "lane_power.h"

namespace rebar_law {

// The operations of lane_power's kernels on doubles and on four lanes,
// which the rated returns' code (rebar_laws.h) uses for its own multiply-adds.
using lane_power::power_bits;
using lane_power::power_entry;
using lane_power::power_fma;
using lane_power::power_value;
#ifndef __CUDACC__
using lane_power::PowerQuad;
using lane_power::PowerQuadBits;
#endif

// a^c: lane_power's power (std pow where its kernel does not hold).
KESTROM_HD inline double rate_power(double a, double c) {
  return lane_power::power(a, c);
}

// a[l]^c[l] into out[l] for the count lanes l (a multiple of 4), bitwise
// rate_power's: four lanes at a time in vector registers where the
// processor has them (AVX2 and FMA). Host only.
void rate_powers(const double* a, const double* c, double* out, int count);

}  // namespace rebar_law
