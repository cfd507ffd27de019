// Words of the reactive-particle records: per command (20 integers, 20
// single reals) and per particle (20 single reals), all 1-based.
#pragma once

namespace cfd::reactive {

inline constexpr int kWords = 20;
inline constexpr int kUnit = 161;  // "cfd_reactive_particle.out"

namespace idata {
inline constexpr int kCommandId = 1;
inline constexpr int kFirst = 2;  // first and last particle of the command
inline constexpr int kLast = 3;
inline constexpr int kBurnRateCurve = 4;  // internal curve indices
inline constexpr int kIgnitionCurve = 5;  // 0: none, the particles burn from the start
}  // namespace idata

namespace rdata {
inline constexpr int kDensity = 1;  // particle material density
inline constexpr int kRadius = 2;   // initial radius
inline constexpr int kDrag = 3;     // drag coefficient
inline constexpr int kStored = 4;
inline constexpr int kOmega = 5;   // gamma - 1 of the reaction gas
inline constexpr int kEnergy = 6;  // reaction energy per unit particle mass
inline constexpr int kMass = 11;   // totals of the last gas step
inline constexpr int kChemicalEnergy = 12;
inline constexpr int kCentre = 13;  // 13..15: mass-weighted mean position
}  // namespace rdata

namespace state {
inline constexpr int kPosition = 1;  // 1..3
inline constexpr int kVelocity = 4;  // 4..6
inline constexpr int kRadius = 7;
inline constexpr int kBurntOut = 8;  // 0 active, 1 burnt out
inline constexpr int kIgnited = 9;   // 0 waiting, 1 burning
}  // namespace state

}  // namespace cfd::reactive
