// The rate factor's power and the rated returns' bracketing on four lanes
// in vector registers.

// The lane values never cross a call: every routine on them is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "connectors/rebar/rebar_power.h"

#include <immintrin.h>

#include <type_traits>

#include "connectors/rebar/rebar_laws.h"
#include "lanes.h"

namespace rebar_law {
namespace {

typedef int64_t QuadFlags __attribute__((vector_size(32)));

// The four-wide lanes with fused multiply-adds.
bool fma_lanes() {
  static const bool wide = lanes::wide_lanes() && __builtin_cpu_supports("fma");
  return wide;
}

// Whether a lane of m is set: one test of the whole register. Here and in
// power_fma the compiler's builtins, not the intrinsics' wrappers: the
// generic kernels that call them carry no target of their own, and they
// inline only into code built for AVX2 with FMA.
KESTROM_INLINE inline bool any_lane(QuadFlags m) {
  const __v4di bits = reinterpret_cast<__v4di>(m);
  return !__builtin_ia32_ptestz256(bits, bits);
}

// Quads whose powers are taken in one pass through the kernel: each
// operation on all of them before the next, so that their chains of
// dependent operations are in flight together (one quad's chain alone
// leaves the processor waiting). Lane by lane the operations are the
// quad's.
template <int N>
struct QuadSet {
  PowerQuad h[N];
};
template <int N>
struct QuadSetBits {
  PowerQuadBits h[N];
};

template <int N>
struct QuadSetFlags {
  QuadFlags h[N];
};

template <class T>
struct SetWidth {
  static constexpr int n = 0;
};
template <int N>
struct SetWidth<QuadSetFlags<N>> {
  static constexpr int n = N;
};
template <int N>
struct SetWidth<QuadSet<N>> {
  static constexpr int n = N;
};
template <int N>
struct SetWidth<QuadSetBits<N>> {
  static constexpr int n = N;
};

// Quad k of a set, or a value of all lanes.
template <class T>
KESTROM_INLINE inline auto set_quad(const T& x, int k) {
  if constexpr (SetWidth<T>::n > 0)
    return x.h[k];
  else
    return x;
}

// Operations of sets (or of a set and a value of all lanes), quad by quad,
// into a set of the result kind: the set's own for arithmetic and bits,
// flags for comparisons.
#define REBAR_SET_OP(Set, Result, op)                                                    \
  template <class A, class B,                                                            \
            int N = (SetWidth<A>::n > SetWidth<B>::n ? SetWidth<A>::n : SetWidth<B>::n)> \
  requires(N > 0 && (std::is_same_v<A, Set<N>> || std::is_same_v<B, Set<N>>))            \
      KESTROM_INLINE inline Result<N>                                                    \
      operator op(const A& a, const B& b) {                                              \
    Result<N> r;                                                                         \
    for (int k = 0; k < N; ++k) r.h[k] = set_quad(a, k) op set_quad(b, k);               \
    return r;                                                                            \
  }
REBAR_SET_OP(QuadSet, QuadSet, +)
REBAR_SET_OP(QuadSet, QuadSet, -)
REBAR_SET_OP(QuadSet, QuadSet, *)
REBAR_SET_OP(QuadSet, QuadSet, /)
REBAR_SET_OP(QuadSetFlags, QuadSetFlags, &)
REBAR_SET_OP(QuadSetFlags, QuadSetFlags, |)
REBAR_SET_OP(QuadSetBits, QuadSetBits, +)
REBAR_SET_OP(QuadSetBits, QuadSetBits, -)
REBAR_SET_OP(QuadSetBits, QuadSetBits, &)
REBAR_SET_OP(QuadSetBits, QuadSetBits, ^)
REBAR_SET_OP(QuadSetBits, QuadSetBits, >>)
REBAR_SET_OP(QuadSetBits, QuadSetBits, <<)
REBAR_SET_OP(QuadSet, QuadSetFlags, <)
REBAR_SET_OP(QuadSet, QuadSetFlags, >)
REBAR_SET_OP(QuadSet, QuadSetFlags, <=)
REBAR_SET_OP(QuadSet, QuadSetFlags, >=)
REBAR_SET_OP(QuadSetFlags, QuadSetFlags, ==)
#undef REBAR_SET_OP

template <int N, class S>
KESTROM_INLINE inline S set_select(const QuadSetFlags<N>& m, const S& a, const S& b) {
  S r;
  for (int k = 0; k < N; ++k) r.h[k] = m.h[k] ? a.h[k] : b.h[k];
  return r;
}
template <int N>
KESTROM_INLINE inline QuadSet<N> rate_select(const QuadSetFlags<N>& m, const QuadSet<N>& a,
                                             const QuadSet<N>& b) {
  return set_select(m, a, b);
}
template <int N>
KESTROM_INLINE inline QuadSetFlags<N> rate_select(const QuadSetFlags<N>& m,
                                                  const QuadSetFlags<N>& a,
                                                  const QuadSetFlags<N>& b) {
  return set_select(m, a, b);
}

template <int N>
KESTROM_INLINE inline QuadSet<N> operator-(const QuadSet<N>& a) {
  QuadSet<N> r;
  for (int k = 0; k < N; ++k) r.h[k] = -a.h[k];
  return r;
}
template <int N>
KESTROM_INLINE inline QuadSetBits<N> power_bits(const QuadSet<N>& x) {
  QuadSetBits<N> r;
  for (int k = 0; k < N; ++k) r.h[k] = lane_power::power_bits(x.h[k]);
  return r;
}
template <int N>
KESTROM_INLINE inline QuadSet<N> power_value(const QuadSetBits<N>& u) {
  QuadSet<N> r;
  for (int k = 0; k < N; ++k) r.h[k] = lane_power::power_value(u.h[k]);
  return r;
}
// A quad, or a value in all four lanes.
KESTROM_INLINE inline PowerQuad quad_lanes(PowerQuad x) {
  return x;
}
KESTROM_INLINE inline PowerQuad quad_lanes(double x) {
  return PowerQuad{x, x, x, x};
}
// The fused multiply-adds as the compiler's own operation (lane by lane
// lane_power's): it picks the form whose operand order and memory operand
// save the copies that a fixed form takes.
template <int N, class B, class C>
KESTROM_INLINE inline QuadSet<N> power_fma(const QuadSet<N>& a, const B& b, const C& c) {
  QuadSet<N> r;
  for (int k = 0; k < N; ++k)
    r.h[k] =
        __builtin_ia32_vfmaddpd256(a.h[k], quad_lanes(set_quad(b, k)), quad_lanes(set_quad(c, k)));
  return r;
}
template <int N>
KESTROM_INLINE inline QuadSet<N> power_entry(const double* table, const QuadSetBits<N>& i) {
  QuadSet<N> r;
  for (int k = 0; k < N; ++k) r.h[k] = lane_power::power_entry(table, i.h[k]);
  return r;
}

// The powers base^c of the N quads of a set, each bitwise quad_power's.
template <int N>
[[gnu::target("avx2,fma")]] KESTROM_INLINE inline QuadSet<N> set_power(const QuadSet<N>& base,
                                                                       const QuadSet<N>& c) {
  QuadSet<N> y;
  QuadSet<N> v = lane_power::power_kernel(base, c, y);
  // One test for the lanes of all quads that the kernel does not hold.
  QuadFlags outside{};
  for (int k = 0; k < N; ++k) outside |= ~lane_power::kernel_powers(base.h[k], y.h[k]);
  if (any_lane(outside))
    for (int k = 0; k < N; ++k)
      lane_power::power_outside(base.h[k], c.h[k], y.h[k], v.h[k],
                                lane_power::PowerQuadFlags{-1, -1, -1, -1});
  return v;
}

[[gnu::target("avx2,fma")]] void powers_wide(const double* a, const double* c, double* out,
                                             int count) {
  int q = 0;
  for (; q + 8 <= count; q += 8) {
    QuadSet<2> va, vc;
    memcpy(va.h, a + q, sizeof va.h);
    memcpy(vc.h, c + q, sizeof vc.h);
    const QuadSet<2> v = set_power(va, vc);
    memcpy(out + q, v.h, sizeof v.h);
  }
  for (; q < count; q += 4) {
    PowerQuad va, vc;
    memcpy(&va, a + q, sizeof va);
    memcpy(&vc, c + q, sizeof vc);
    const PowerQuad v = lane_power::quad_power(va, vc);
    memcpy(out + q, &v, sizeof v);
  }
}

// Twelve returns side by side, in three quads: each step of a pass (the
// pass begun, the powers, the stop) takes each of its operations on the
// three before the next, so that their chains of dependent divisions and
// powers are in flight together.
constexpr int kReturnQuads = 3;
using ReturnLanes = QuadSet<kReturnQuads>;
using ReturnFlags = QuadSetFlags<kReturnQuads>;
using ReturnPass = RatePass<ReturnLanes, ReturnFlags>;
constexpr int kWidth = 4 * kReturnQuads;

KESTROM_INLINE inline bool any_lane(const ReturnFlags& m) {
  QuadFlags any = m.h[0];
  for (int k = 1; k < kReturnQuads; ++k) any = any | m.h[k];
  return any_lane(any);
}

// A field of the returns of a group in its lanes (lanes past the returns
// copy the first: they run along and are dropped).
#define REBAR_LANES(field) \
  for (int l = 0; l < kWidth; ++l) q.field.h[l / 4][l % 4] = ret[lane[l]].field

// Groups of kWidth returns whose passes are taken in one round.
constexpr int kGroups = 1;

// Up to kGroups * kWidth returns to their ends, round by round; a return's
// increment and passes are stored as it ends. A round takes each of its
// steps (the pass begun, the stop, the next factor's power) for all open
// groups before the next step; the next factor's power is taken only for a
// group with a return left open.
[[gnu::target("avx2,fma")]] void returns_wide(RateReturn* returns, int count) {
  ReturnPass s[kGroups];
  ReturnFlags open[kGroups];
  const int groups = (count + kWidth - 1) / kWidth;
  for (int g = 0; g < groups; ++g) {
    RateReturn* ret = returns + kWidth * g;
    const int live = count - kWidth * g < kWidth ? count - kWidth * g : kWidth;
    int lane[kWidth];
    for (int l = 0; l < kWidth; ++l) lane[l] = l < live ? l : 0;
    ReturnPass& q = s[g];
    REBAR_LANES(trial_abs);
    REBAR_LANES(sy);
    REBAR_LANES(young);
    REBAR_LANES(c);
    REBAR_LANES(eps0);
    REBAR_LANES(step);
    REBAR_LANES(per_eps0);
    REBAR_LANES(per_step);
    REBAR_LANES(delta1);
    REBAR_LANES(rise_slope);
    REBAR_LANES(r);
    REBAR_LANES(f);
    REBAR_LANES(base);
    REBAR_LANES(lo);
    REBAR_LANES(hi);
    REBAR_LANES(dep);
    REBAR_LANES(stop_base);
    for (int l = 0; l < kWidth; ++l) open[g].h[l / 4][l % 4] = l < live ? -1 : 0;
  }
  bool running[kGroups];
  for (int g = 0; g < kGroups; ++g) running[g] = g < groups;
  for (int pass = 1;; ++pass) {
    bool any = false;
    for (int g = 0; g < groups; ++g)
      if (running[g]) rate_pass_begin(s[g]);
    for (int g = 0; g < groups; ++g) {
      if (!running[g]) continue;
      ReturnPass& q = s[g];
      // Where no open lane wants the stop's power, the bounds decide every
      // open lane's stop: it ends where they say one.
      const ReturnFlags wanted = open[g] & (q.one == 0) & (q.zero == 0);
      ReturnFlags ends = any_lane(wanted) ? rate_pass_stops(q, set_power(q.stop_base, q.c)) : q.one;
      if (pass >= kRatePasses) ends = ends | open[g];
      const ReturnFlags ending = open[g] & ends;
      if (any_lane(ending))
        for (int l = 0; l < kWidth; ++l)
          if (ending.h[l / 4][l % 4])
            returns[kWidth * g + l].dep = q.dep.h[l / 4][l % 4],
                                 returns[kWidth * g + l].passes = pass;
      open[g] = open[g] & (ends == 0);
      running[g] = any_lane(open[g]);
      // The next factor, only for a group that goes on.
      if (running[g]) q.f = set_power(q.base, q.c);
      any = any || running[g];
    }
    if (!any) return;
  }
}

#undef REBAR_LANES

}  // namespace

void rate_powers(const double* a, const double* c, double* out, int count) {
  if (fma_lanes()) return powers_wide(a, c, out, count);
  for (int l = 0; l < count; ++l) out[l] = rate_power(a[l], c[l]);
}

void rate_returns(RateReturn* ret, int count) {
  if (!fma_lanes()) {
    for (int i = 0; i < count; ++i)
      while (!ret[i].pass()) {
      }
    return;
  }
  for (int first = 0; first < count; first += kWidth * kGroups)
    returns_wide(ret + first, count - first < kWidth * kGroups ? count - first : kWidth * kGroups);
}

}  // namespace rebar_law
