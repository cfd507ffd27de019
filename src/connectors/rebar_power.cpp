// The rate factor's power and the rated returns' bracketing on four lanes
// in vector registers.

// The lane values never cross a call: every routine on them is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "connectors/rebar_power.h"

#include <type_traits>

#include "connectors/rebar_laws.h"
#include "lanes.h"

namespace rebar_law {
namespace {

typedef int64_t QuadFlags __attribute__((vector_size(32)));

// The four-wide lanes with fused multiply-adds.
bool fma_lanes() {
  static const bool wide = lanes::wide_lanes() && __builtin_cpu_supports("fma");
  return wide;
}

template <class Q>
KESTROM_INLINE inline bool any_lane(Q m) {
  return (m[0] | m[1] | m[2] | m[3]) != 0;
}

// std pow on the lanes of a quad where the kernel does not hold.
[[gnu::target("avx2,fma")]] KESTROM_INLINE inline void power_outside(PowerQuad a, PowerQuad c,
                                                                     PowerQuad y, PowerQuad& v) {
  using namespace power_tables;
  const QuadFlags holds = (a >= kSmallestBase) & (a <= kLargestBase) & (y <= kLargestExponent) &
                          (y >= -kLargestExponent);
  if (!(holds[0] & holds[1] & holds[2] & holds[3]))
    for (int l = 0; l < 4; ++l)
      if (!holds[l]) v[l] = pow(a[l], c[l]);
}

// Powers of four lanes, std pow where the kernel does not hold.
[[gnu::target("avx2,fma")]] KESTROM_INLINE inline PowerQuad quad_power(PowerQuad a, PowerQuad c) {
  PowerQuad y;
  PowerQuad v = power_kernel(a, c, y);
  power_outside(a, c, y, v);
  return v;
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

template <class T>
struct SetWidth {
  static constexpr int n = 0;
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

#define REBAR_SET_OP(Set, op)                                                            \
  template <class A, class B,                                                            \
            int N = (SetWidth<A>::n > SetWidth<B>::n ? SetWidth<A>::n : SetWidth<B>::n)> \
  requires(N > 0 && (std::is_same_v<A, Set<N>> || std::is_same_v<B, Set<N>>))            \
      KESTROM_INLINE inline Set<N>                                                       \
      operator op(const A& a, const B& b) {                                              \
    Set<N> r;                                                                            \
    for (int k = 0; k < N; ++k) r.h[k] = set_quad(a, k) op set_quad(b, k);               \
    return r;                                                                            \
  }
REBAR_SET_OP(QuadSet, +)
REBAR_SET_OP(QuadSet, -)
REBAR_SET_OP(QuadSet, *)
REBAR_SET_OP(QuadSetBits, +)
REBAR_SET_OP(QuadSetBits, -)
REBAR_SET_OP(QuadSetBits, &)
REBAR_SET_OP(QuadSetBits, ^)
REBAR_SET_OP(QuadSetBits, >>)
REBAR_SET_OP(QuadSetBits, <<)
#undef REBAR_SET_OP

template <int N>
KESTROM_INLINE inline QuadSet<N> operator-(const QuadSet<N>& a) {
  QuadSet<N> r;
  for (int k = 0; k < N; ++k) r.h[k] = -a.h[k];
  return r;
}
template <int N>
KESTROM_INLINE inline QuadSetBits<N> power_bits(const QuadSet<N>& x) {
  QuadSetBits<N> r;
  for (int k = 0; k < N; ++k) r.h[k] = rebar_law::power_bits(x.h[k]);
  return r;
}
template <int N>
KESTROM_INLINE inline QuadSet<N> power_value(const QuadSetBits<N>& u) {
  QuadSet<N> r;
  for (int k = 0; k < N; ++k) r.h[k] = rebar_law::power_value(u.h[k]);
  return r;
}
template <int N, class B, class C>
KESTROM_INLINE inline QuadSet<N> power_fma(const QuadSet<N>& a, const B& b, const C& c) {
  QuadSet<N> r;
  for (int k = 0; k < N; ++k) r.h[k] = rebar_law::power_fma(a.h[k], set_quad(b, k), set_quad(c, k));
  return r;
}
template <int N>
KESTROM_INLINE inline QuadSet<N> power_entry(const double* table, const QuadSetBits<N>& i) {
  QuadSet<N> r;
  for (int k = 0; k < N; ++k) r.h[k] = rebar_law::power_entry(table, i.h[k]);
  return r;
}

// *power[k] = *base[k] ^ *exponent[k] for the N quads k, each bitwise
// quad_power's.
template <int N>
[[gnu::target("avx2,fma")]] KESTROM_INLINE inline void set_power(const PowerQuad* const* base,
                                                                 const PowerQuad* const* exponent,
                                                                 PowerQuad* const* power) {
  QuadSet<N> a, c, y;
  for (int k = 0; k < N; ++k) a.h[k] = *base[k], c.h[k] = *exponent[k];
  const QuadSet<N> v = power_kernel(a, c, y);
  for (int k = 0; k < N; ++k) {
    PowerQuad vk = v.h[k];
    power_outside(a.h[k], c.h[k], y.h[k], vk);
    *power[k] = vk;
  }
}

[[gnu::target("avx2,fma")]] void powers_wide(const double* a, const double* c, double* out,
                                             int count) {
  int q = 0;
  for (; q + 8 <= count; q += 8) {
    PowerQuad va[2], vc[2], v[2];
    memcpy(va, a + q, sizeof va);
    memcpy(vc, c + q, sizeof vc);
    const PowerQuad* base[2] = {&va[0], &va[1]};
    const PowerQuad* exponent[2] = {&vc[0], &vc[1]};
    PowerQuad* power[2] = {&v[0], &v[1]};
    set_power<2>(base, exponent, power);
    memcpy(out + q, v, sizeof v);
  }
  for (; q < count; q += 4) {
    PowerQuad va, vc;
    memcpy(&va, a + q, sizeof va);
    memcpy(&vc, c + q, sizeof vc);
    const PowerQuad v = quad_power(va, vc);
    memcpy(out + q, &v, sizeof v);
  }
}

// A field of the four returns of a quad in its lanes (lanes past the
// returns copy the first: they run along and are dropped).
#define REBAR_LANES(field)                                                   \
  PowerQuad {                                                                \
    ret[0].field, ret[lane[1]].field, ret[lane[2]].field, ret[lane[3]].field \
  }

// Quads of returns whose passes are taken in one round.
constexpr int kQuads = 4;

// Up to kQuads * 4 returns to their ends, round by round; a return's
// increment and passes are stored as it ends. A round takes each of its
// steps (the pass begun, the powers, the stops) for all open quads before
// the next step, so that the chains of divisions and powers of the quads
// overlap, the powers two quads at a time through the kernel; the next
// factor's power is taken beside the stop's, and dropped where the return
// ends.
[[gnu::target("avx2,fma")]] void returns_wide(RateReturn* returns, int count) {
  using QuadPass = RatePass<PowerQuad, QuadFlags>;
  QuadPass s[kQuads];
  QuadFlags open[kQuads];
  const int quads = (count + 3) / 4;
  for (int g = 0; g < quads; ++g) {
    RateReturn* ret = returns + 4 * g;
    const int live = count - 4 * g < 4 ? count - 4 * g : 4;
    const int lane[4] = {0, live > 1 ? 1 : 0, live > 2 ? 2 : 0, live > 3 ? 3 : 0};
    QuadPass& q = s[g];
    q.trial_abs = REBAR_LANES(trial_abs), q.sy = REBAR_LANES(sy), q.young = REBAR_LANES(young);
    q.c = REBAR_LANES(c), q.eps0 = REBAR_LANES(eps0), q.step = REBAR_LANES(step);
    q.per_eps0 = REBAR_LANES(per_eps0), q.per_step = REBAR_LANES(per_step);
    q.delta1 = REBAR_LANES(delta1), q.rise_slope = REBAR_LANES(rise_slope);
    q.r = REBAR_LANES(r), q.f = REBAR_LANES(f);
    q.base = REBAR_LANES(base), q.lo = REBAR_LANES(lo), q.hi = REBAR_LANES(hi);
    q.dep = REBAR_LANES(dep), q.stop_base = REBAR_LANES(stop_base);
    open[g] = QuadFlags{-1, live > 1 ? -1 : 0, live > 2 ? -1 : 0, live > 3 ? -1 : 0};
  }
  bool running[kQuads];
  for (int g = 0; g < kQuads; ++g) running[g] = g < quads;
  PowerQuad stop_power[kQuads], next_f[kQuads];
  for (int pass = 1;; ++pass) {
    bool any = false;
    for (int g = 0; g < quads; ++g)
      if (running[g]) rate_pass_begin(s[g]);
    // The powers of the round, taken two quads at a time: the stops' where
    // the bounds do not tell, and the next factors.
    const PowerQuad* base[2 * kQuads];
    const PowerQuad* exponent[2 * kQuads];
    PowerQuad* power[2 * kQuads];
    int powers = 0;
    for (int g = 0; g < quads; ++g) {
      if (!running[g]) continue;
      const QuadPass& q = s[g];
      const QuadFlags wanted = open[g] & (q.one == 0) & (q.zero == 0);
      if (any_lane(wanted)) {
        base[powers] = &q.stop_base, exponent[powers] = &q.c, power[powers++] = &stop_power[g];
      } else {
        stop_power[g] = PowerQuad{1.0, 1.0, 1.0, 1.0};
      }
      base[powers] = &q.base, exponent[powers] = &q.c, power[powers++] = &next_f[g];
    }
    int p = 0;
    for (; p + 1 < powers; p += 2) set_power<2>(base + p, exponent + p, power + p);
    if (p < powers) *power[p] = quad_power(*base[p], *exponent[p]);
    for (int g = 0; g < quads; ++g) {
      if (!running[g]) continue;
      QuadPass& q = s[g];
      QuadFlags ends = rate_pass_stops(q, stop_power[g]);
      if (pass >= kRatePasses) ends = ends | open[g];
      const QuadFlags ending = open[g] & ends;
      for (int l = 0; l < 4; ++l)
        if (ending[l]) returns[4 * g + l].dep = q.dep[l], returns[4 * g + l].passes = pass;
      open[g] = open[g] & (ends == 0);
      running[g] = any_lane(open[g]);
      q.f = next_f[g];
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
  for (int first = 0; first < count; first += 4 * kQuads)
    returns_wide(ret + first, count - first < 4 * kQuads ? count - first : 4 * kQuads);
}

}  // namespace rebar_law
