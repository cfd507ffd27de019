// The branches of the Johnson-Cook phase bodies (mat_jc.h) on lanes of W
// points (host only): masks instead of per-point branches, a side computed
// only when some lane takes it, and the powers and logarithms of lane_power
// on four lanes (the scalar ones on two, for the lanes that need them). With
// the Lanes operations (lane by lane, no fused multiply-add) and
// lane_power's written-out ones every lane gets bitwise the double body's
// value. The four-lane forms run only where the processor has AVX2 and FMA.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "lanes.h"
#include "materials/mat_jc.h"

namespace lanes {

template <int W>
KESTROM_INLINE inline bool jc_any(Mask<W> m) {
  bool any = false;
  for (int p = 0; p < W; ++p) any = any || m.m[p] != 0;
  return any;
}
template <int W>
KESTROM_INLINE inline Mask<W> jc_and(Mask<W> a, Mask<W> b) {
  return {a.m & b.m};
}
template <int W>
KESTROM_INLINE inline Mask<W> jc_and_not(Mask<W> a, Mask<W> b) {
  return {a.m & ~b.m};
}
template <int W>
KESTROM_INLINE inline Lanes<W> jc_select(Mask<W> m, Lanes<W> a, Lanes<W> b) {
  return lane_select(m, a, b);
}
template <int W, class F>
KESTROM_INLINE inline Lanes<W> jc_where(Mask<W> m, F&& f, Lanes<W> otherwise) {
  if (!jc_any(m)) return otherwise;
  return lane_select(m, f(), otherwise);
}
template <int W, class F, class G>
KESTROM_INLINE inline Lanes<W> jc_branch(Mask<W> m, F&& f, G&& g) {
  if (all(m)) return f();
  if (!jc_any(m)) return g();
  return lane_select(m, f(), g());
}
// The scalar f on the lanes where m holds (all lanes for true). The lanes
// are put together from the scalar results in registers: lane-wise stores
// would leave the whole-register load that follows waiting on the store
// buffer.
template <int W, class F, std::size_t... I>
KESTROM_INLINE inline Lanes<W> jc_each_lanes(const bool* take, Lanes<W> x, F& f,
                                             std::index_sequence<I...>) {
  double r[W];
  for (int p = 0; p < W; ++p) r[p] = take[p] ? f(x.v[p]) : x.v[p];
  return Lanes<W>(typename Lanes<W>::Raw{r[I]...});
}
template <int W, class F>
KESTROM_INLINE inline Lanes<W> jc_each(Mask<W> m, Lanes<W> x, F&& f) {
  if (!jc_any(m)) return x;
  bool take[W];
  for (int p = 0; p < W; ++p) take[p] = m.m[p] != 0;
  return jc_each_lanes(take, x, f, std::make_index_sequence<W>());
}
template <int W, class F>
KESTROM_INLINE inline Lanes<W> jc_each(bool m, Lanes<W> x, F&& f) {
  if (!m) return x;
  bool take[W];
  for (int p = 0; p < W; ++p) take[p] = true;
  return jc_each_lanes(take, x, f, std::make_index_sequence<W>());
}

// The lanes a mask (or true for all) takes, as flags of four lanes
// (templates: the 32-byte values exist only in the AVX2 code).
template <int W>
requires(W == 4) KESTROM_INLINE inline typename RawTypes<W>::Flags jc_flags(Mask<W> m) {
  return m.m;
}
template <class M, int W = 4>
requires std::is_same_v<M, bool> KESTROM_INLINE inline typename RawTypes<W>::Flags jc_flags(M m) {
  const long long f = m ? -1 : 0;
  return typename RawTypes<W>::Flags{f, f, f, f};
}
template <class F>
requires std::is_same_v<F, RawTypes<4>::Flags> KESTROM_INLINE inline bool jc_any_flag(F f) {
  return (f[0] | f[1] | f[2] | f[3]) != 0;
}

// jc_hardening_power of the lanes m takes (x elsewhere): on four lanes by
// lane_power's kernel, a zero base with n > 0 exactly 0 without it (the
// elastic points at zero plastic strain); scalar on two.
template <int W, class M>
KESTROM_INLINE inline Lanes<W> jc_powers(M m, Lanes<W> x, double n) {
  if constexpr (W == 2) {
    return jc_each(m, x, [n](double v) { return jc_hardening_power(v, n); });
  } else {
    if (n == 1.0) return x;
    const RawTypes<4>::Flags take = jc_flags(m);
    const RawTypes<4>::Flags zero = n > 0.0 ? RawTypes<4>::Flags(x.v == 0.0) : take & 0;
    const RawTypes<4>::Flags wanted = take & ~zero;
    const Lanes<4>::Raw zeros = {0.0, 0.0, 0.0, 0.0};
    if (!jc_any_flag(wanted)) return Lanes<4>(take ? zeros : x.v);
    const lane_power::PowerQuad v =
        lane_power::quad_power(x.v, lane_power::PowerQuad{n, n, n, n}, wanted);
    return Lanes<4>(wanted ? v : (take ? zeros : x.v));
  }
}

// jc_rate_log of the lanes m takes (x elsewhere): on four lanes by
// lane_power's kernel, scalar on two.
template <int W, class M>
KESTROM_INLINE inline Lanes<W> jc_logs(M m, Lanes<W> x) {
  if constexpr (W == 2) {
    return jc_each(m, x, [](double v) { return jc_rate_log(v); });
  } else {
    const RawTypes<4>::Flags take = jc_flags(m);
    if (!jc_any_flag(take)) return x;
    const lane_power::PowerQuad v = lane_power::quad_logarithm(x.v, take);
    return Lanes<4>(take ? v : x.v);
  }
}

}  // namespace lanes
