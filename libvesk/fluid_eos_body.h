// The fluid equation of state of every fluid integration kernel: density
// and specific internal energy to pressure and sound speed with the
// constants of the particle's part record (61 reals). One host-and-device
// body in either precision.
#pragma once

#include <cmath>

#include "device/device.h"
#include "sph_neighbours.h"

namespace vesk {

// Part record entries of the equation of state (0-based).
namespace eos {
inline constexpr int kReferenceDensity = 0;
inline constexpr int kBulk = 1;  // c0 = sqrt(K / rho0)
inline constexpr int kPressureFloor = 3;
inline constexpr int kType = 9;           // rounded down
inline constexpr int kCoefficient1 = 10;  // A2, gamma or JWL A
inline constexpr int kCoefficient2 = 11;  // B0 or JWL B
inline constexpr int kCoefficient3 = 12;  // B1 or R1
inline constexpr int kR2 = 13;
inline constexpr int kOmega = 14;
inline constexpr int kInitialEnergy = 15;  // E0 per unit volume
inline constexpr int kDetonationVelocity = 16;
}  // namespace eos

template <class Real>
struct FluidState {
  Real pressure;
  Real soundSpeed;
  Real energy;  // the specific energy, replaced for an unburnt charge
};

// The JWL pressure and the squared sound speed times rho of the burnt
// products at relative volume v with E = rho0 e.
template <class Real>
KESTROM_HD inline void jwl(const Real* r, Real v, Real energy_density, Real& p, Real& rho_c2) {
  const Real a = r[eos::kCoefficient1], b = r[eos::kCoefficient2];
  const Real r1 = r[eos::kCoefficient3], r2 = r[eos::kR2], w = r[eos::kOmega];
  const Real e1 = std::exp(-r1 * v), e2 = std::exp(-r2 * v);
  p = a * (Real(1) - w / (r1 * v)) * e1 + b * (Real(1) - w / (r2 * v)) * e2 +
      w * energy_density / v;
  rho_c2 = (w + Real(1)) * p + a * (r1 * v - w - Real(1)) * e1 + b * (r2 * v - w - Real(1)) * e2;
}

// rho, e: density and specific energy after the caller's update; r: the
// part record; h: the particle's smoothing length; t_det: its detonation
// time; tau: the time at the end of the step.
template <class Real>
KESTROM_HD inline FluidState<Real> fluid_eos(Real rho, Real e, const Real* r, Real h, Real t_det,
                                             Real tau) {
  const Real rho0 = r[eos::kReferenceDensity];
  const Real c0 = std::sqrt(r[eos::kBulk] / rho0);
  const Real p_min = r[eos::kPressureFloor];
  const Real mu = rho / rho0 - Real(1);
  const Real ratio = rho / rho0;
  const int type = to_int32(std::floor(r[eos::kType]));
  FluidState<Real> out{Real(0), c0, e};
  switch (type) {
    case 0:
      out.pressure = std::fmax(p_min, c0 * c0 * (rho - rho0));
      break;
    case 2: {
      const Real a2 = r[eos::kCoefficient1], b0 = r[eos::kCoefficient2], b1 = r[eos::kCoefficient3];
      out.pressure = std::fmax(
          p_min, rho0 * c0 * c0 * mu + a2 * mu * mu + e * rho * (b0 + b1 * mu) / (mu + Real(1)));
      // dp/drho at fixed e of the law above.
      const Real c2 = c0 * c0 + Real(2) * a2 * mu / rho0 + b1 * e;
      out.soundSpeed = std::sqrt(std::fmax(c2, Real(0)));
      break;
    }
    case 3: {
      const Real gamma = r[eos::kCoefficient1];
      const Real bulk = rho0 * c0 * c0;
      out.pressure = std::fmax(p_min, bulk * (std::pow(ratio, gamma) - Real(1)) / gamma);
      out.soundSpeed = std::sqrt(c0 * c0 * std::pow(ratio, gamma - Real(1)));
      break;
    }
    case 4:
      if (!(tau <= t_det)) {
        // Programmed burn across the particle's own smoothing length.
        Real burn =
            std::fmin((tau - t_det) * r[eos::kDetonationVelocity] / (Real(0.5) * h), Real(1));
        if (burn < Real(0.001)) burn = Real(0);
        Real p_jwl, rho_c2;
        jwl(r, rho0 / rho, rho0 * e, p_jwl, rho_c2);
        out.pressure = burn * p_jwl;
        out.soundSpeed = std::fmax(burn * std::sqrt(rho_c2 / rho), Real(1e-9));
      } else {
        // Unburnt charge: the linear law of its reference state.
        out.pressure = std::fmax(p_min, rho0 * c0 * c0 * (ratio - Real(1)));
        out.energy = r[eos::kInitialEnergy] / rho0;
      }
      break;
    default:
      out.pressure = std::fmax(p_min, rho0 * c0 * c0 * (ratio - Real(1)));
      break;
  }
  return out;
}

}  // namespace vesk
