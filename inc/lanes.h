// W doubles worked on together on the host (W = 2 or 4, the width of the
// vector registers the code is built for): one value per integration point
// of a batch, so that the per-point routines of numerics.h and
// solid_kernels.h (templates over their number type) run across the points
// in vector registers. Every operation is the scalar operation lane by lane
// (no fused multiply-add, no reordering), so a lane gives bitwise the value
// the double form gives. Host only: the device calls the double form.
#pragma once

#include <cmath>

#include "numerics.h"

namespace lanes {

template <int W>
struct RawTypes;
template <>
struct RawTypes<2> {
  typedef double Values __attribute__((vector_size(16)));
  typedef long long Flags __attribute__((vector_size(16)));
};
template <>
struct RawTypes<4> {
  typedef double Values __attribute__((vector_size(32)));
  typedef long long Flags __attribute__((vector_size(32)));
};

template <int W>
struct Mask {
  typename RawTypes<W>::Flags m;
};

template <int W>
struct Lanes {
  using Raw = typename RawTypes<W>::Values;
  Raw v;
  Lanes() = default;
  KESTROM_INLINE Lanes(double x) {
    for (int p = 0; p < W; ++p) v[p] = x;  // a copy: -0 stays -0
  }
  KESTROM_INLINE explicit Lanes(Raw raw) : v(raw) {}
  KESTROM_INLINE double operator[](int p) const { return v[p]; }
  KESTROM_INLINE void set(int p, double x) { v[p] = x; }
  KESTROM_INLINE Lanes& operator+=(Lanes b) {
    v += b.v;
    return *this;
  }
  KESTROM_INLINE Lanes& operator-=(Lanes b) {
    v -= b.v;
    return *this;
  }
  KESTROM_INLINE Lanes& operator*=(Lanes b) {
    v *= b.v;
    return *this;
  }
  // Operators as friends, so a double on either side converts.
  KESTROM_INLINE friend Lanes operator+(Lanes a, Lanes b) { return Lanes(a.v + b.v); }
  KESTROM_INLINE friend Lanes operator-(Lanes a, Lanes b) { return Lanes(a.v - b.v); }
  KESTROM_INLINE friend Lanes operator*(Lanes a, Lanes b) { return Lanes(a.v * b.v); }
  KESTROM_INLINE friend Lanes operator/(Lanes a, Lanes b) { return Lanes(a.v / b.v); }
  KESTROM_INLINE friend Lanes operator-(Lanes a) { return Lanes(-a.v); }
  KESTROM_INLINE friend Mask<W> operator>(Lanes a, Lanes b) { return {a.v > b.v}; }
  KESTROM_INLINE friend Mask<W> operator<(Lanes a, Lanes b) { return {a.v < b.v}; }
  KESTROM_INLINE friend Mask<W> operator>=(Lanes a, Lanes b) { return {a.v >= b.v}; }
  KESTROM_INLINE friend Mask<W> operator<=(Lanes a, Lanes b) { return {a.v <= b.v}; }
  KESTROM_INLINE friend Mask<W> operator!=(Lanes a, Lanes b) { return {a.v != b.v}; }
  KESTROM_INLINE friend Lanes lane_select(Mask<W> c, Lanes a, Lanes b) {
    return Lanes(c.m ? a.v : b.v);
  }
  KESTROM_INLINE friend Lanes sqrt(Lanes a) {
    Lanes r;
    for (int p = 0; p < W; ++p) r.v[p] = __builtin_sqrt(a.v[p]);
    return r;
  }
  KESTROM_INLINE friend Lanes fabs(Lanes a) {
    Lanes r;
    for (int p = 0; p < W; ++p) r.v[p] = __builtin_fabs(a.v[p]);
    return r;
  }
};

template <int W>
KESTROM_INLINE inline Mask<W> operator&(Mask<W> a, Mask<W> b) {
  return {a.m & b.m};
}
template <int W>
KESTROM_INLINE inline bool lane(Mask<W> a, int p) {
  return a.m[p] != 0;
}
template <int W>
KESTROM_INLINE inline bool all(Mask<W> a) {
  bool every = true;
  for (int p = 0; p < W; ++p) every = every && a.m[p] != 0;
  return every;
}

// Lane p of values[p * stride + offset] (one component of each point's record).
template <int W>
KESTROM_INLINE inline Lanes<W> gather(const double* values, int stride, int offset) {
  Lanes<W> r;
  for (int p = 0; p < W; ++p) r.v[p] = values[stride * p + offset];
  return r;
}
template <int W>
KESTROM_INLINE inline void scatter(Lanes<W> a, double* values, int stride, int offset) {
  for (int p = 0; p < W; ++p) values[stride * p + offset] = a.v[p];
}

}  // namespace lanes
