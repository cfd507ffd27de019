// Code 34 of the solid particles: concrete with a Lode-dependent shear
// limit, an elliptic compaction cap, compression and tension damage and
// viscous terms (rate-dependent strength and a smoothed strain-rate stress).
#pragma once

#include <cmath>

#include "solid_metal_bodies.h"

namespace vesk::solid {

// History slots of code 34.
namespace concrete_slot {
inline constexpr int kShearStrain = 4;
inline constexpr int kCompaction = 5;
inline constexpr int kCompressionDamage = 6;
inline constexpr int kTensionDamage = 7;
inline constexpr int kVolumetric = 8;
inline constexpr int kTensionReduction = 9;
inline constexpr int kShearRate = 10;
inline constexpr int kDamageMax = 11;
inline constexpr int kVolumetricMax = 12;
inline constexpr int kStrainCopy = 13;
inline constexpr int kDiagonalOffset = 14;
inline constexpr int kSmoothedRate = 16;  // 16..21: xx, yy, zz, xy, yz, xz
inline constexpr int kStrength = 22;
inline constexpr int kAccumulated = 23;
}  // namespace concrete_slot

template <class Real>
struct ConcreteParameters {
  Real ka, kb, sa, sb, eps_c;
  int32_t ns;
  Real eta_s, eta_v, div_c, div_t, visc, tau_v, phi, dilat, p_t, k;
  bool scaled_cap;

  // Share of full compaction, capped at 1: with eps_c 0.1 a compaction of 0.025 gives 0.25 and 0.3
  // gives 1. The exact 1 matters, since the region choice in the body compares against it.
  KESTROM_HD Real lambda_of(Real compaction) const {
    const Real l = compaction / eps_c;
    return l < Real(1) ? l : Real(1);
  }
  KESTROM_HD Real bulk(Real lambda) const { return kb * lambda + ka * (Real(1) - lambda); }
  // Runs from sa at lambda 0 to sb at lambda 1. A positive ns raises lambda to that power,
  // otherwise it stays linear: ns 2 at lambda 0.5 gives sa plus a quarter of sb - sa.
  KESTROM_HD Real strength(Real lambda) const {
    Real f = lambda;
    if (ns > 0) {
      f = Real(1);
      for (int32_t j = 0; j < ns; ++j) f *= lambda;
    }
    return sa + (sb - sa) * f;
  }
};

// Builds a trial state from the stored history, scales it back to a shear limit or an elliptic
// cap, and writes stress and history last. lambda, k and strength keep their start-of-step values
// throughout.
template <class Real>
KESTROM_HD inline void concrete(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                const StepInput<Real>& in, Real time) {
  namespace cs = concrete_slot;
  const ConcreteParameters<Real> c{pr[34],
                                   pr[35],
                                   pr[36],
                                   pr[37],
                                   pr[38],
                                   code_of(pr[39]),
                                   pr[42],
                                   pr[43],
                                   pr[44],
                                   pr[45],
                                   pr[46],
                                   pr[47],
                                   pr[48],
                                   pr[49],
                                   pr[50],
                                   pr[51],
                                   code_of(pr[52]) == 1};
  const Real g3 = Real(3) * pr[entry::kShearModulus];
  const Real dt = in.dt;
  const Rate<Real>& rate = in.rate;
  const Real rates[6] = {rate.d.x, rate.d.y, rate.d.z, rate.o.x, rate.o.y, rate.o.z};
  Real smooth[6];
  // These are the rates the last call stored along with the stress it built from them. The same
  // values must come off here before they are smoothed again, or the yield tests would count
  // viscous stress.
  for (int k = 0; k < 6; ++k) smooth[k] = hist[cs::kSmoothedRate + k];
  // 1. Deviator less the viscous part, with the pending diagonal offset.
  Real s[6] = {q.d.x - c.visc * smooth[0], q.d.y - c.visc * smooth[1], q.d.z - c.visc * smooth[2],
               q.o.x - c.visc * smooth[3], q.o.y - c.visc * smooth[4], q.o.z - c.visc * smooth[5]};
  if (dt > Real(1e-20)) {
    const Real offset = hist[cs::kDiagonalOffset];
    s[0] += offset;
    s[1] += offset;
    s[2] += offset;
  }
  // 2. Compaction state and the trial pressure.
  Real compaction = hist[cs::kCompaction];
  const Real lambda = c.lambda_of(compaction);
  const Real k = c.bulk(lambda);
  const Real strength = c.strength(lambda);
  const Real accumulated = hist[cs::kAccumulated];
  const Real dvol = Real(3) * rate.d.w * dt;
  Real volumetric = hist[cs::kVolumetric];
  // Compression counts positive: with accumulated -0.002, dvol -0.001 and a volumetric value of
  // 0.001 the trial pressure is 0.002 k.
  Real p = k * (-(dvol + accumulated) - volumetric);
  // 3. Invariants of the deviator and the Lode factor.
  Real l[3];
  principal_values(s[0], s[1], s[2], s[3], s[4], s[5], l);
  const Real j2 = Real(0.5) * (l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
  const Real sq = std::sqrt(Real(3) * j2);
  // The clamp keeps rounding from pushing the argument outside the range of acos; a zero deviator
  // takes 1 and avoids 0/0.
  const Real cos3 =
      j2 > Real(0)
          ? clamp(Real(2.598076) * l[0] * l[1] * l[2] / std::pow(j2, Real(1.5)), Real(-1), Real(1))
          : Real(1);
  const Real theta = std::acos(cos3) / Real(3);
  const Real dtens = hist[cs::kTensionDamage];
  // theta lies between 0 and π/3, so without tension damage r runs from 1, at principal values in
  // the ratio 2, -1, -1, to 2 at 1, 1, -2. Full tension damage makes r 1 for every angle.
  const Real r = dtens + (Real(1) - dtens) / std::cos(theta);
  // 4. Cap position, damage divisor and shear strength.
  const Real p_cap = c.phi * strength;
  Real qq = p / p_cap;
  if (qq > Real(1)) qq = Real(1);
  const Real div_c = p > Real(0) ? c.div_c + (c.div_t - c.div_c) * p / strength : c.div_c;
  // The pressure stops counting at p_cap, so the limit is flat beyond it. With r 1, k 1.5, p 10
  // below the cap, p_t -2 and no damage or reduction it is 18; full tension damage drops the p_t
  // term and leaves 15.
  Real tau0 = r * c.k *
              ((p < p_cap ? p : p_cap) -
               c.p_t * (Real(1) - dtens) * (Real(1) - hist[cs::kTensionReduction]));
  if (tau0 < Real(0)) tau0 = Real(0);
  Real damage_c = hist[cs::kCompressionDamage];
  Real damage_t = dtens;
  Real shear_strain = hist[cs::kShearStrain];
  Real shear_rate = hist[cs::kShearRate];
  Real tau = tau0;
  const Real vmax = hist[cs::kVolumetricMax];
  // A fully compacted material has no cap left, so at lambda 1 any pressure takes the shear
  // branch.
  if (qq < Real(1) || lambda == Real(1)) {
    // 5. Shear region.
    if (sq > tau0) {
      const Real visc = (Real(1) - dtens) * c.eta_s;
      // Solves tau = tau0 + visc·e together with e = (sq - tau) / (g3·dt) inside a bracket. With
      // tau0 10, sq 16, visc 1 and g3·dt 1 the solution is e 3, tau 13. With visc 0 the first pass
      // ends the loop at tau0.
      Real lo = Real(0), hi = (sq - tau0) / (g3 * dt), e = Real(0);
      for (int pass = 0; pass < 30; ++pass) {
        tau = tau0 + visc * e;
        Real change;
        if (tau > sq) {
          e = back_off(e, lo, hi);
          change = Real(1);
        } else {
          const Real next = (sq - tau) / (g3 * dt);
          narrow_bracket(e, next, lo, hi);
          const Real held = clamp(next, lo, hi);
          const Real den = visc * e + tau;
          change = den != Real(0) ? std::fabs((visc * held + tau) / den - Real(1)) : Real(0);
          e = (lo + hi) / Real(2);
        }
        if (change <= Real(0.0001)) break;
      }
      Real f;
      if (p > Real(0)) {
        f = tau == Real(0) ? Real(0) : sq / (c.k * p);
        if (f > Real(1)) f = Real(1);
      } else {
        f = volumetric > vmax ? Real(1) : Real(0);
      }
      const Real w = f * c.dilat * (Real(1) - (qq > Real(0) ? qq : Real(0)));
      const Real dl = (sq - tau) / (k * c.k * w + g3);
      const Real dv = c.k * dl * w;
      Real scale = Real(1) - g3 * dl / sq;
      if (scale < Real(0)) scale = Real(0);
      for (Real& v : s) v *= scale;
      p += k * dv;
      if (dtens < Real(1)) damage_c += dl / div_c;
      if (p > Real(0)) damage_t += dl / c.div_t;
      volumetric -= dv;
      if (volumetric > c.eps_c) volumetric = c.eps_c;
      shear_strain += dl;
    }
  } else {
    // 6. Cap region.
    Real a = (Real(1) - c.phi) * strength;
    if (a < Real(1e-10)) a = Real(1e-10);
    const Real b = tau0 > Real(1e-10) ? tau0 : Real(1e-10);
    const Real f = (sq / b) * (sq / b) + ((p - p_cap) / a) * ((p - p_cap) / a);
    Real cv = Real(1), csh = Real(1);
    if (c.scaled_cap) {
      cv = b / a > Real(1) ? b / a : Real(1);
      csh = a / b > Real(1) ? a / b : Real(1);
    }
    if (f <= Real(1)) {
      tau = b;
    } else {
      Real z = Real(1) / std::sqrt(f);
      // Below this z the component with the larger weight would pass its centre and change sign;
      // weights of 1 give a lower end of 0.
      Real lo = Real(1) - Real(1) / (cv > csh ? cv : csh), hi = Real(1);
      Real sq2 = sq, dvp = Real(0), p2 = p, es = Real(0), tau2 = b;
      for (int pass = 0; pass < 20; ++pass) {
        sq2 = sq * (Real(1) - csh * (Real(1) - z));
        dvp = (p - p_cap) * cv * (Real(1) - z) / k;
        if (lambda + dvp / c.eps_c > Real(1)) dvp = c.eps_c * (Real(1) - lambda);
        p2 = p - k * dvp;
        es = (sq - sq2) / (g3 * dt);
        const Real ds = c.strength(lambda + dvp / c.eps_c) - strength;
        const Real v = c.eta_v * dvp / dt;
        // The surface moves with the trial: hardening ds and the rate terms shift it, and the rate
        // terms fade out with tension damage.
        tau2 = c.k * r * ((Real(1) - dtens) * v + ds) + (Real(1) - dtens) * c.eta_s * es + b;
        const Real ca = (Real(1) - dtens) * v + a + ds;
        const Real f2 = (sq2 / tau2) * (sq2 / tau2) + ((p2 - p_cap) / ca) * ((p2 - p_cap) / ca);
        const Real root = std::sqrt(f2);
        if (std::fabs(root - Real(1)) <= Real(0.001)) break;
        // A root below 1 means the trial landed inside the moved surface, returned too far, so z
        // has to grow.
        if (root < Real(1)) {
          lo = lo > z ? lo : z;
        } else {
          hi = hi < z ? hi : z;
        }
        z = (lo + hi) / Real(2);
      }
      if (dvp > Real(0)) {
        compaction += dvp;
        damage_t += dvp / c.div_t;
        // Solved backwards from the pressure formula with the new bulk modulus, so that the next
        // trial pressure starts from p2 without a jump from the changed stiffness.
        volumetric = -(dvol + accumulated) - p2 / c.bulk(c.lambda_of(compaction));
      }
      const Real scale = sq != Real(0) ? sq2 / sq : Real(0);
      for (Real& v : s) v *= scale;
      shear_strain += (sq - sq2) / g3;
      damage_t += (sq - sq2) / g3 / c.div_t;
      shear_rate = es;
      tau = tau2;
      p = p2;
    }
  }
  // 7. Fully cracked in tension: no pressure below the cut-off.
  if (dtens == Real(1) && p < c.p_t) p = c.p_t;
  // 8. Smoothed strain rate.
  if (time != Real(0)) {
    // With dt equal to tau_v about 0.37 of the old value and 0.63 of the new rate are taken; a
    // zero tau_v takes the new rate alone.
    const Real omega = c.tau_v != Real(0) ? std::exp(-dt / c.tau_v) : Real(0);
    for (int j = 0; j < 6; ++j) smooth[j] = omega * smooth[j] + (Real(1) - omega) * rates[j];
  }
  // 9. Stress with the viscous part; none once crushed.
  if (damage_c >= Real(1)) {
    // Pressure survives crushing: q.p is still set below.
    zero_stress(q);
  } else {
    q.d = Real4<Real>{s[0] + c.visc * smooth[0], s[1] + c.visc * smooth[1],
                      s[2] + c.visc * smooth[2], Real(0)};
    q.o = Real4<Real>{s[3] + c.visc * smooth[3], s[4] + c.visc * smooth[4],
                      s[5] + c.visc * smooth[5], Real(0)};
  }
  q.p = p;
  q.c = std::sqrt((k > Real(0) ? k : Real(0)) / pr[entry::kDensity]);
  // 10. History.
  hist[slot::kEquivalentStress] = equivalent_stress(q.d, q.o);
  hist[slot::kPlasticStrain] = shear_strain + compaction;
  Real total = damage_c + damage_t;
  hist[slot::kDamage] = total < Real(1) ? total : Real(1);
  hist[cs::kShearStrain] = shear_strain;
  hist[cs::kCompaction] = compaction;
  hist[cs::kVolumetric] = volumetric;
  hist[cs::kShearRate] = shear_rate;
  // Compression damage may run to 2 while the reported total stops at 1.
  hist[cs::kCompressionDamage] = damage_c < Real(2) ? damage_c : Real(2);
  hist[cs::kTensionDamage] = damage_t < Real(1) ? damage_t : Real(1);
  const Real d2 = hist[slot::kDamage], d3 = hist[slot::kTemperature];
  hist[cs::kDamageMax] = d2 > d3 ? d2 : d3;
  hist[cs::kVolumetricMax] = vmax > volumetric ? vmax : volumetric;
  hist[cs::kStrainCopy] = hist[slot::kPlasticStrain];
  if (dt > Real(1e-20)) hist[cs::kDiagonalOffset] = Real(0);
  for (int j = 0; j < 6; ++j) hist[cs::kSmoothedRate + j] = smooth[j];
  hist[cs::kStrength] = tau;
  hist[cs::kAccumulated] = accumulated + dvol;
}

}  // namespace vesk::solid
