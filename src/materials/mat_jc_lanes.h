// The branches of the Johnson-Cook phase bodies (mat_jc.h) on lanes of W
// points (host only): masks instead of per-point branches, a side computed
// only when some lane takes it, and the scalar power and logarithm called for
// the lanes that need them. With the Lanes operations (lane by lane, no
// fused multiply-add) every lane gets bitwise the double body's value.
#pragma once

#include <cstddef>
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

}  // namespace lanes
