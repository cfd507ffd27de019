// W doubles worked on together on the host (W = 2 or 4, the width of the
// vector registers the code is built for): one value per integration point
// of a batch, so that the per-point routines of numerics.h and
// solid_kernels.h (templates over their number type) run across the points
// in vector registers. Every operation is the scalar operation lane by lane
// (no fused multiply-add, no reordering), so a lane gives bitwise the value
// the double form gives. Host only: the device calls the double form.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "numerics.h"

namespace lanes {

// Whether the four-wide (AVX2) forms run, else two wide, given whether the
// processor has AVX2 and the setting KESTROM_HOST_LANES: "sse2" keeps to the
// two-wide forms, as on a processor without AVX2 (every width gives the same
// bits; the setting compares them).
inline bool wide_lanes_for(bool avx2, const char* setting) {
  return avx2 && (setting == nullptr || std::strcmp(setting, "sse2") != 0);
}

// The same for this processor and the environment (read once).
inline bool wide_lanes() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return wide_lanes_for(__builtin_cpu_supports("avx2") != 0, std::getenv("KESTROM_HOST_LANES"));
  }();
  return wide;
}

// Whether the four-wide forms may use AVX-512VL's 32 vector registers, given
// what the processor runs (AVX2; AVX-512F and VL with the system keeping
// their state, which __builtin_cpu_supports checks) and the setting
// KESTROM_HOST_LANES: "avx2" keeps to the AVX2 build, as on a processor
// without AVX-512 (both builds give the same bits; the setting compares them).
inline bool many_registers_for(bool avx2, bool avx512f, bool avx512vl, const char* setting) {
  if (setting != nullptr && std::strcmp(setting, "avx2") == 0) return false;
  return avx2 && avx512f && avx512vl;
}

namespace registers_detail {
// many_registers() as decided: -1 not yet, 0 or 1.
inline std::atomic<int> many{-1};
}  // namespace registers_detail

inline bool many_registers() {
  int many = registers_detail::many.load(std::memory_order_relaxed);
  if (many < 0) {
    __builtin_cpu_init();
    many = many_registers_for(wide_lanes(), __builtin_cpu_supports("avx512f") != 0,
                              __builtin_cpu_supports("avx512vl") != 0,
                              std::getenv("KESTROM_HOST_LANES"))
               ? 1
               : 0;
    registers_detail::many.store(many, std::memory_order_relaxed);
  }
  return many != 0;
}

// Makes many_registers() answer no (keep = true: the AVX2 build) or decide
// again (false): for the unit tests that run both builds in one process.
inline void keep_to_avx2_bodies(bool keep) {
  registers_detail::many.store(keep ? 0 : -1, std::memory_order_relaxed);
}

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
    KESTROM_UNROLL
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
  // Correctly rounded as the scalar root (which the compiler takes lane by
  // lane, each checked for the library's errno path): two lanes per SSE2
  // instruction, four in one AVX instruction (the four-lane forms run only in
  // code built for AVX2), without taking the register apart into halves.
  KESTROM_INLINE friend Lanes sqrt(Lanes a) {
#ifdef __OPTIMIZE__
    if constexpr (W == 4) {
      // (In assembly: the builtin would need AVX in every function that
      // instantiates this one, not only in the function it ends in. Four
      // lanes whose root is taken in a function built without AVX fail to
      // compile, "impossible constraint": such code inlines into its AVX2
      // caller.)
      Lanes r;
      asm("vsqrtpd %1, %0" : "=v"(r.v) : "vm"(a.v));
      return r;
    } else {
      typedef double Pair __attribute__((vector_size(16)));
      Lanes r;
      KESTROM_UNROLL
      for (int p = 0; p < W; p += 2) {
        const Pair root = __builtin_ia32_sqrtpd(Pair{a.v[p], a.v[p + 1]});
        r.v[p] = root[0], r.v[p + 1] = root[1];
      }
      return r;
    }
#else
    // Unoptimised builds inline nothing, so the four-lane form above would be
    // compiled in a function without AVX: the scalar root, lane by lane, is
    // the same correctly rounded value.
    Lanes r;
    for (int p = 0; p < W; ++p) r.v[p] = __builtin_sqrt(a.v[p]);
    return r;
#endif
  }
  // The sign bits cleared in the register (a lane-by-lane fabs of lanes the
  // compiler keeps in memory is rebuilt there from scalar loads).
  KESTROM_INLINE friend Lanes fabs(Lanes a) {
    using Flags = typename RawTypes<W>::Flags;
    const Flags sign_off = Flags{} + 0x7fffffffffffffffLL;
    return Lanes(reinterpret_cast<Raw>(reinterpret_cast<Flags>(a.v) & sign_off));
  }
  // The library's asin lane by lane.
  KESTROM_INLINE friend Lanes asin(Lanes a) {
    Lanes r;
    for (int p = 0; p < W; ++p) r.v[p] = ::asin(a.v[p]);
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
  long long every = a.m[0];
  KESTROM_UNROLL
  for (int p = 1; p < W; ++p) every &= a.m[p];
  return every != 0;
}

// Lane p of values[p * stride + offset] (one component of each point's record).
template <int W>
KESTROM_INLINE inline Lanes<W> gather(const double* values, int stride, int offset) {
  Lanes<W> r;
  KESTROM_UNROLL
  for (int p = 0; p < W; ++p) r.v[p] = values[stride * p + offset];
  return r;
}
template <int W>
KESTROM_INLINE inline void scatter(Lanes<W> a, double* values, int stride, int offset) {
  KESTROM_UNROLL
  for (int p = 0; p < W; ++p) values[stride * p + offset] = a.v[p];
}

// The same for a batch whose first `live` lanes hold points: the others
// take `fill` and are never stored.
template <int W>
KESTROM_INLINE inline Lanes<W> gather_live(const double* values, int32_t stride, int32_t offset,
                                           int32_t live, double fill = 0.0) {
  if (live == W) return gather<W>(values, stride, offset);
  Lanes<W> r(fill);
  for (int32_t p = 0; p < live; ++p) r.set(p, values[stride * p + offset]);
  return r;
}
template <int W>
KESTROM_INLINE inline void scatter_live(Lanes<W> a, double* values, int32_t stride,
                                        int32_t offset, int32_t live) {
  if (live == W) return scatter(a, values, stride, offset);
  for (int32_t p = 0; p < live; ++p) values[stride * p + offset] = a[p];
}

// W consecutive doubles from p (no alignment needed), and back.
template <int W>
KESTROM_INLINE inline Lanes<W> load(const double* p) {
  Lanes<W> r;
  std::memcpy(&r.v, p, sizeof r.v);
  return r;
}
template <int W>
KESTROM_INLINE inline void store(Lanes<W> a, double* p) {
  std::memcpy(p, &a.v, sizeof a.v);
}

namespace detail {

typedef double Half __attribute__((vector_size(16)));
using Quad = RawTypes<4>::Values;

// The 4 x 4 transpose of four rows of four values (its own inverse).
// Templates, so that nothing of 4 lanes is compiled where only 2 are used.
template <class Q>
KESTROM_INLINE inline void transpose4(const Q* in, Q* out) {
  const Q a = __builtin_shufflevector(in[0], in[1], 0, 4, 2, 6);
  const Q b = __builtin_shufflevector(in[0], in[1], 1, 5, 3, 7);
  const Q c = __builtin_shufflevector(in[2], in[3], 0, 4, 2, 6);
  const Q d = __builtin_shufflevector(in[2], in[3], 1, 5, 3, 7);
  out[0] = __builtin_shufflevector(a, c, 0, 1, 4, 5);
  out[1] = __builtin_shufflevector(b, d, 0, 1, 4, 5);
  out[2] = __builtin_shufflevector(a, c, 2, 3, 6, 7);
  out[3] = __builtin_shufflevector(b, d, 2, 3, 6, 7);
}

// (Results through references: a 32-byte vector returned by value draws an
// ABI warning where the caller is compiled without AVX.)
template <class V>
KESTROM_INLINE inline void load_vector(V& r, const double* p) {
  std::memcpy(&r, p, sizeof r);
}

// Four records of S = 6 or 9 values as S registers (component i of record
// p in lane p of out[i]): whole rows loaded and transposed in registers
// instead of one element at a time.
template <int S>
KESTROM_INLINE inline void load_records4(const double* values, Quad* out) {
  Quad rows[4];
  KESTROM_UNROLL
  for (int p = 0; p < 4; ++p) load_vector(rows[p], values + S * p);
  transpose4(rows, out);
  if constexpr (S == 9) {
    KESTROM_UNROLL
    for (int p = 0; p < 4; ++p) load_vector(rows[p], values + S * p + 4);
    transpose4(rows, out + 4);
    out[8] = Quad{values[8], values[17], values[26], values[35]};
  } else {
    // (4, 5) of records 0 and 2, of 1 and 3; interleaved.
    Half h[4];
    for (int p = 0; p < 4; ++p) load_vector(h[p], values + S * p + 4);
    const Quad t0 = __builtin_shufflevector(h[0], h[2], 0, 1, 2, 3);
    const Quad t1 = __builtin_shufflevector(h[1], h[3], 0, 1, 2, 3);
    out[4] = __builtin_shufflevector(t0, t1, 0, 4, 2, 6);
    out[5] = __builtin_shufflevector(t0, t1, 1, 5, 3, 7);
  }
}

template <int S>
KESTROM_INLINE inline void store_records4(const Quad* in, double* values) {
  Quad rows[4];
  transpose4(in, rows);
  KESTROM_UNROLL
  for (int p = 0; p < 4; ++p) std::memcpy(values + S * p, &rows[p], sizeof(Quad));
  if constexpr (S == 9) {
    transpose4(in + 4, rows);
    KESTROM_UNROLL
    for (int p = 0; p < 4; ++p) std::memcpy(values + S * p + 4, &rows[p], sizeof(Quad));
    KESTROM_UNROLL
    for (int p = 0; p < 4; ++p) values[S * p + 8] = in[8][p];
  } else {
    const Quad t0 = __builtin_shufflevector(in[4], in[5], 0, 4, 2, 6);
    const Quad t1 = __builtin_shufflevector(in[4], in[5], 1, 5, 3, 7);
    const Half h[4] = {__builtin_shufflevector(t0, t0, 0, 1), __builtin_shufflevector(t1, t1, 0, 1),
                       __builtin_shufflevector(t0, t0, 2, 3),
                       __builtin_shufflevector(t1, t1, 2, 3)};
    KESTROM_UNROLL
    for (int p = 0; p < 4; ++p) std::memcpy(values + S * p + 4, &h[p], sizeof(Half));
  }
}

}  // namespace detail

// Component i of W consecutive records of S values (record p at
// values + S p) into out[i], i < S; store_records writes them back.
template <int W, int S>
KESTROM_INLINE inline void load_records(const double* values, Lanes<W>* out) {
  if constexpr (W == 4 && (S == 6 || S == 9)) {
    typename RawTypes<4>::Values raw[S];
    detail::load_records4<S>(values, raw);
    KESTROM_UNROLL
    for (int i = 0; i < S; ++i) out[i].v = raw[i];
  } else {
    KESTROM_UNROLL
    for (int i = 0; i < S; ++i) out[i] = gather<W>(values, S, i);
  }
}
template <int W, int S>
KESTROM_INLINE inline void store_records(const Lanes<W>* in, double* values) {
  if constexpr (W == 4 && (S == 6 || S == 9)) {
    typename RawTypes<4>::Values raw[S];
    KESTROM_UNROLL
    for (int i = 0; i < S; ++i) raw[i] = in[i].v;
    detail::store_records4<S>(raw, values);
  } else {
    KESTROM_UNROLL
    for (int i = 0; i < S; ++i) scatter(in[i], values, S, i);
  }
}

// N registers of W lanes worked on as one value of W * N lanes (lane p in
// register p / W): every operation is done register by register, so the N
// independent chains of a long computation (square roots and divisions one
// after the other) overlap in the processor instead of waiting on each other.
template <int W, int N>
struct GroupMask {
  Mask<W> r[N];
};

template <int W, int N>
struct Group {
  using Flags = GroupMask<W, N>;
  Lanes<W> r[N];
  Group() = default;
  KESTROM_INLINE Group(double x) {
    KESTROM_UNROLL
    for (int j = 0; j < N; ++j) r[j] = Lanes<W>(x);
  }
  KESTROM_INLINE double operator[](int p) const { return r[p / W][p % W]; }
#define KESTROM_GROUP_ASSIGN(op)                \
  KESTROM_INLINE Group& operator op(Group b) {  \
    for (int j = 0; j < N; ++j) r[j] op b.r[j]; \
    return *this;                               \
  }
  KESTROM_GROUP_ASSIGN(+=)
  KESTROM_GROUP_ASSIGN(-=)
  KESTROM_GROUP_ASSIGN(*=)
#undef KESTROM_GROUP_ASSIGN
#define KESTROM_GROUP_BINARY(op, Result)                       \
  KESTROM_INLINE friend Result operator op(Group a, Group b) { \
    Result c;                                                  \
    for (int j = 0; j < N; ++j) c.r[j] = a.r[j] op b.r[j];     \
    return c;                                                  \
  }
  KESTROM_GROUP_BINARY(+, Group)
  KESTROM_GROUP_BINARY(-, Group)
  KESTROM_GROUP_BINARY(*, Group)
  KESTROM_GROUP_BINARY(/, Group)
  KESTROM_GROUP_BINARY(>, Flags)
  KESTROM_GROUP_BINARY(<, Flags)
  KESTROM_GROUP_BINARY(>=, Flags)
  KESTROM_GROUP_BINARY(<=, Flags)
  KESTROM_GROUP_BINARY(!=, Flags)
#undef KESTROM_GROUP_BINARY
  KESTROM_INLINE friend Group operator-(Group a) {
    KESTROM_UNROLL
    for (int j = 0; j < N; ++j) a.r[j] = -a.r[j];
    return a;
  }
  KESTROM_INLINE friend Group lane_select(GroupMask<W, N> c, Group a, Group b) {
    KESTROM_UNROLL
    for (int j = 0; j < N; ++j) a.r[j] = lane_select(c.r[j], a.r[j], b.r[j]);
    return a;
  }
  KESTROM_INLINE friend Group sqrt(Group a) {
    KESTROM_UNROLL
    for (int j = 0; j < N; ++j) a.r[j] = sqrt(a.r[j]);
    return a;
  }
  KESTROM_INLINE friend Group fabs(Group a) {
    KESTROM_UNROLL
    for (int j = 0; j < N; ++j) a.r[j] = fabs(a.r[j]);
    return a;
  }
  KESTROM_INLINE friend Group asin(Group a) {
    for (int j = 0; j < N; ++j) a.r[j] = asin(a.r[j]);
    return a;
  }
  KESTROM_INLINE void set(int p, double x) { r[p / W].set(p % W, x); }
};

template <int W, int N>
KESTROM_INLINE inline GroupMask<W, N> operator&(GroupMask<W, N> a, GroupMask<W, N> b) {
  KESTROM_UNROLL
  for (int j = 0; j < N; ++j) a.r[j] = a.r[j] & b.r[j];
  return a;
}
template <int W, int N>
KESTROM_INLINE inline bool lane(GroupMask<W, N> a, int p) {
  return lane(a.r[p / W], p % W);
}
template <int W, int N>
KESTROM_INLINE inline bool all(GroupMask<W, N> a) {
  // The registers' flags combined first: one test instead of N * W.
  Mask<W> every = a.r[0];
  KESTROM_UNROLL
  for (int j = 1; j < N; ++j) every = every & a.r[j];
  return all(every);
}

// all for numerics_detail::every_lane.
template <int W, int N>
KESTROM_INLINE inline bool every_lane(GroupMask<W, N> a) {
  return all(a);
}

// Lane p of values[p * stride + offset] over the W * N lanes.
template <int W, int N>
KESTROM_INLINE inline Group<W, N> gather_group(const double* values, int stride, int offset) {
  Group<W, N> g;
  KESTROM_UNROLL
  for (int j = 0; j < N; ++j) g.r[j] = gather<W>(values + stride * W * j, stride, offset);
  return g;
}
// W * N consecutive doubles from p (no alignment needed), and back.
template <int W, int N>
KESTROM_INLINE inline Group<W, N> load_group(const double* p) {
  Group<W, N> g;
  KESTROM_UNROLL
  for (int j = 0; j < N; ++j) g.r[j] = load<W>(p + W * j);
  return g;
}
template <int W, int N>
KESTROM_INLINE inline void store_group(const Group<W, N>& a, double* p) {
  KESTROM_UNROLL
  for (int j = 0; j < N; ++j) store(a.r[j], p + W * j);
}

// Records of S values over the W * N lanes (load_records per register).
template <int W, int N, int S>
KESTROM_INLINE inline void load_records(const double* values, Group<W, N>* out) {
  KESTROM_UNROLL
  for (int j = 0; j < N; ++j) {
    Lanes<W> part[S];
    load_records<W, S>(values + S * W * j, part);
    KESTROM_UNROLL
    for (int i = 0; i < S; ++i) out[i].r[j] = part[i];
  }
}
template <int W, int N, int S>
KESTROM_INLINE inline void store_records(const Group<W, N>* in, double* values) {
  KESTROM_UNROLL
  for (int j = 0; j < N; ++j) {
    Lanes<W> part[S];
    KESTROM_UNROLL
    for (int i = 0; i < S; ++i) part[i] = in[i].r[j];
    store_records<W, S>(part, values + S * W * j);
  }
}

template <int W, int N>
KESTROM_INLINE inline void scatter_group(const Group<W, N>& a, double* values, int stride,
                                         int offset) {
  KESTROM_UNROLL
  for (int j = 0; j < N; ++j) scatter(a.r[j], values + stride * W * j, stride, offset);
}

}  // namespace lanes
