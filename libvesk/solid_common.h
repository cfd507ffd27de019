// What the solid-particle material bodies share: the particle's values as
// the material kernel holds them, its view of the history table and its
// "State" slot, the part record entries, the equivalent stress, the
// principal values of a symmetric tensor and the curve lookup.
// Host-and-device templates over the real type (float or double).
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "device/device.h"
#include "materials/models/curve_lookup.h"
#include "sph_neighbours.h"

namespace vesk::solid {

// Entries of the 61-value part record, counted from 0.
namespace entry {
inline constexpr int kDensity = 0;
inline constexpr int kBulkModulus = 1;
inline constexpr int kMinPressure = 3;
inline constexpr int kEosType = 9;
inline constexpr int kEosFirst = 10;  // 10..20: constants of the equation of state
inline constexpr int kRatioLow = 19;  // density-ratio bounds of types 1 and 5
inline constexpr int kRatioHigh = 20;
inline constexpr int kMaterialCode = 30;
inline constexpr int kYoung = 31;
inline constexpr int kPoisson = 32;
inline constexpr int kShearModulus = 33;
inline constexpr int kModelFirst = 34;
inline constexpr int kDamageModel = 46;
inline constexpr int kErosion = 47;
inline constexpr int kDamageFirst = 48;  // 48..56
inline constexpr int kHeatCapacity = 59;
inline constexpr int kHeatFraction = 60;
}  // namespace entry

// History slots of the metal models, counted from 0.
namespace slot {
inline constexpr int kEquivalentStress = 0;
inline constexpr int kPlasticStrain = 1;
inline constexpr int kDamage = 2;
inline constexpr int kTemperature = 3;
inline constexpr int kStrainRate = 4;
inline constexpr int kAuxiliaryDamage = 5;
inline constexpr int kMeltCap = 6;  // temperature cap (EOS type 6), melt temperature (code 41)
inline constexpr int kYield = 8;    // current yield stress (codes 3, 41)
}  // namespace slot

// Failure codes of the "State" slot.
namespace state {
inline constexpr int kFractured = 1;
inline constexpr int kTensile = 2;
inline constexpr int kTillotsonTension = 10;
inline constexpr int kMelted = 22;
inline constexpr int kDamaged = 222;
}  // namespace state

// What the material kernel reads of the parameter block.
template <class Real>
struct Block {
  uint32_t state_slot;  // 1-based history slot of "State"; 0: none
  Real ratio_min;       // density-ratio bounds of the equations of state
  Real ratio_max;
};

template <class Real>
KESTROM_HD inline Block<Real> block_of(const SPHParamsBlock<Real>& p) {
  return Block<Real>{p.state_slot, p.density_ratio_min, p.density_ratio_max};
}

// One particle's history values (slot k at k·n + i). Without a "State" slot
// the state reads 0 and writes are dropped.
template <class Real>
struct History {
  Real* table;
  uint32_t n;
  uint32_t i;
  uint32_t state_slot;

  KESTROM_HD Real& operator[](int k) const { return table[static_cast<uint64_t>(k) * n + i]; }
  KESTROM_HD Real state() const {
    return state_slot == 0 ? Real(0) : table[static_cast<uint64_t>(state_slot - 1) * n + i];
  }
  KESTROM_HD void set_state(Real v) const {
    if (state_slot != 0) table[static_cast<uint64_t>(state_slot - 1) * n + i] = v;
  }
};

// The particle's values while the kernel works on them.
template <class Real>
struct Point {
  Real rho;       // density (the clamps rewrite it)
  Real e;         // specific internal energy
  Real p;         // pressure, positive in compression
  Real c;         // sound speed
  Real h;         // smoothing length
  Real t_light;   // detonation time
  Real4<Real> d;  // deviatoric stress: xx, yy, zz, (w)
  Real4<Real> o;  // deviatoric stress: xy, yz, xz, (w)
};

template <class Real>
KESTROM_HD inline void zero_stress(Point<Real>& q) {
  q.d = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
  q.o = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
}

template <class Real>
KESTROM_HD inline void scale_stress(Point<Real>& q, Real f) {
  q.d.x *= f;
  q.d.y *= f;
  q.d.z *= f;
  q.d.w *= f;
  q.o.x *= f;
  q.o.y *= f;
  q.o.z *= f;
  q.o.w *= f;
}

template <class Real>
KESTROM_HD inline Real clamp(Real v, Real lo, Real hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Equivalent stress of the deviator with both fourth components.
template <class V>
KESTROM_HD inline auto equivalent_stress(const V& d, const V& o) {
  using Real = decltype(d.x);
  return std::sqrt(Real(1.5) * (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w) +
                   Real(3) * (o.x * o.x + o.y * o.y + o.z * o.z + o.w * o.w));
}

// Principal values of the symmetric tensor (xx, yy, zz, xy, yz, xz) from the
// trigonometric solution of its characteristic cubic, largest first. The
// float instance forms the determinant's term 2·xy·yz·xz in double.
template <class Real>
KESTROM_HD inline void principal_values(Real xx, Real yy, Real zz, Real xy, Real yz, Real xz,
                                        Real out[3]) {
  const Real i1 = xx + yy + zz;
  const Real i2 = xx * yy + yy * zz + zz * xx - xy * xy - yz * yz - xz * xz;
  const Real triple = static_cast<Real>(2.0 * static_cast<double>(xy) * static_cast<double>(yz) *
                                        static_cast<double>(xz));
  const Real i3 = xx * yy * zz + triple - xx * yz * yz - yy * xz * xz - zz * xy * xy;
  const Real third = i1 / Real(3);
  Real q = i2 / Real(3) - i1 * i1 / Real(9);
  if (q > Real(0)) q = Real(0);
  if (q >= Real(-1e-20)) {
    out[0] = out[1] = out[2] = third;
    return;
  }
  const Real root = std::sqrt(-q);
  const Real r =
      clamp((i3 / Real(2) - i1 * i2 / Real(6) + i1 * i1 * i1 / Real(27)) / std::sqrt(-q * q * q),
            Real(-1), Real(1));
  const Real theta = std::acos(r) / Real(3);
  const Real cs = std::cos(theta), sn = std::sin(theta);
  const Real s3 = std::sqrt(Real(3));
  out[0] = third + Real(2) * root * cs;
  out[1] = third - root * cs + s3 * root * sn;
  out[2] = third - root * cs - s3 * root * sn;
}

// Curve lookup in double precision, converted to the kernel's precision:
// curve record k (1-based, 10 ints each), linear between neighbouring
// points, extended beyond the ends.
template <class Real>
KESTROM_HD inline Real curve_value(const int32_t* curve_ints, const double* curve_values,
                                   int32_t curve, double x) {
  const TabulatedCurves table{curve_ints, curve_values};
  return static_cast<Real>(table.value(curve, x));
}

// Material code, equation-of-state type and the like: the entry rounded
// toward zero.
template <class Real>
KESTROM_HD inline int32_t code_of(Real v) {
  return to_int32(v);
}

}  // namespace vesk::solid
