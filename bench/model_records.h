// Material records of the benchmarks' models, shared by the CPU point
// benchmarks and the device-against-CPU benchmark: card values of a hot
// forming steel (and its legacy form and the dislocation-density aluminium),
// a 2021 concrete, an MM concrete with its compaction curve, and the two
// Bergstrom-Boyce rubbers, each with the derived slots of the model build.
#pragma once

#include <array>
#include <cstdint>

#include "materials/cards/material_derivations.h"
#include "materials/material_record.h"
#include "materials/models/mat_bb.h"
#include "materials/models/mat_bergstrom_boyce.h"
#include "materials/models/mat_concrete_2021.h"
#include "materials/models/mat_hot_forming.h"
#include "materials/models/mat_hot_forming_legacy.h"
#include "materials/models/mat_mm_concrete.h"
#include "materials/models/mat_ostrel.h"

namespace bench_records {

using Record = std::array<double, mat_slot::kRecordWidth>;

// The choice sets the elastic constants as well as the model's own slots: kHotForming and kLegacy
// share one steel, kOstrel takes the lighter, softer aluminium.
enum class HotForming { kHotForming, kLegacy, kOstrel };

// Starts from an all-zero record, writes the slots common to the three models, then the chosen
// model's own. No derivation routine runs here, so whatever is not assigned stays 0.
inline Record hot_forming(HotForming model) {
  Record r{};
  const bool ostrel = model == HotForming::kOstrel;
  const double e = ostrel ? 70e9 : 1.2e11, nu = ostrel ? 0.33 : 0.3;
  r[mat_slot::kDensity] = ostrel ? 2700.0 : 7800.0;
  r[mat_slot::kYoungsModulus] = e;
  r[mat_slot::kPoissonsRatio] = nu;
  // The isotropic relations give the shear and bulk moduli from E and nu. For the steel, 1.2e11 /
  // 2.6 is about 4.6e10 and 1.2e11 / 1.2 is 1e11. The bulk formula needs nu below 0.5, where its
  // divisor reaches zero.
  r[mat_slot::kShearModulus] = e / (2.0 * (1.0 + nu));
  r[mat_slot::kBulkModulus] = e / (3.0 * (1.0 - 2.0 * nu));
  r[mat_slot::kHeatCapacity] = 600.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = ostrel ? 600.0 : 1200.0;
  switch (model) {
    // Each case opens its slot namespace inside its own braces, because names such as kC01 and
    // kTaylor occur in more than one of them and would be ambiguous at function scope.
    case HotForming::kHotForming: {
      using namespace hot_forming_slot;
      // The values go into consecutive slots from kC01 on, so their order must follow the slot
      // numbering: v[6] = 0.1 lands in kC01 + 6.
      const double v[] = {2e6, 20e6, 5e6, 50e6, 10.0, 3e5, 0.1};
      for (int s = 0; s < 7; ++s) r[kC01 + s] = v[s];
      r[kTaylor] = 3.0, r[kAlpha] = 0.3, r[kU0] = 2e5, r[kV0] = 1e-4, r[kVD] = 1e12;
      r[kD1] = 1.0, r[kD2] = 1.0, r[kD3] = 0.5, r[kD4] = 1.0, r[kQrex] = 1e5;
      r[kE1] = 0.3, r[kE2] = 0.5, r[kLref] = 5e-5, r[kL0] = 5e-5, r[kLcap] = 1e-4;
      r[kLini] = 5e-5;
      r[kGasConstant] = 8.3144598;
      break;
    }
    case HotForming::kLegacy: {
      using namespace hot_forming_legacy_slot;
      // Fourteen values here against seven in the case above; the loop bound must change together
      // with the list.
      const double v[] = {2e6,  20e6, 5e6, 50e6, 3e6, 30e6, 0.01,
                          0.29, 50.0, 1.5, 10.0, 3e5, 1.0,  1e-6};
      for (int s = 0; s < 14; ++s) r[kC01 + s] = v[s];
      r[kTaylor] = 3.0, r[kAlpha] = 0.3, r[kU0] = 2e5, r[kV0] = 1e-4, r[kVD] = 1e12;
      r[kGasConstant] = 8.3144598;
      break;
    }
    case HotForming::kOstrel: {
      using namespace ostrel_slot;
      // Thirty consecutive slots from kSigma0 cover all that this case sets; unlike the two steel
      // cases it assigns no kGasConstant.
      const double v[] = {20e6, 0.3,  3.06, 1e-6, 0.01,  50e-6, 1.0,   1.0,   1e5,   10.0,
                          0.5,  1e-3, 1.0,  1e3,  1e-5,  1.4e5, 0.7e5, 0.5e5, 1.2e5, 1e12,
                          1e11, 1.0,  0.3,  1.0,  1e-10, 1e-2,  1.0,   1.5e5, 1e20,  1.0};
      for (int s = 0; s < 30; ++s) r[kSigma0 + s] = v[s];
      break;
    }
  }
  return r;
}

inline Record concrete_2021() {
  using namespace concrete21_slot;
  Record r{};
  r[mat_slot::kDensity] = 2400.0, r[mat_slot::kShearModulus] = 12e9;
  r[mat_slot::kYoungsModulus] = 29e9;
  r[kK0] = 14e9, r[kKL] = 25e9, r[kP0] = 40e6, r[kPL] = 200e6, r[kEpsL] = 0.02, r[kN] = 2.0;
  r[kFt] = 3e6, r[kFc] = 40e6, r[kEccentricity] = 0.6, r[kXiYm] = 0.4;
  r[kEpsUt] = 1e-4, r[kEpsUc] = 2e-3, r[kGt] = 100.0, r[kGc] = 1e4, r[kEpsFc] = 0.01;
  // The derivation works on the record in place, so it has to follow the card values; a card value
  // changed after it would leave the derived slots stale.
  derive_concrete_2021(r.data(), 1.0);
  return r;
}

// The compaction curve of the MM concrete as curve record 1 (directory and
// points of the curve store).
inline constexpr std::array<int32_t, 10> kMmCompactionDirectory{0, 1, 4, 0, 0, 0, 0, 0, 0, 0};
// Four points stored as abscissa and ordinate in turn: (0, 40e6), (0.01, 100e6), (0.05, 400e6),
// (1, 400e6). The curve is flat from 0.05 on.
inline constexpr std::array<double, 8> kMmCompactionPoints{0.0,  40e6,  0.01, 100e6,
                                                           0.05, 400e6, 1.0,  400e6};

// The record refers to its compaction curve by number, kCompactionCurve = 1, so a model using it
// needs the directory and points above in its curve store.
inline Record mm_concrete() {
  using namespace mm_concrete_slot;
  Record r{};
  r[0] = 2400.0, r[1] = 28e9, r[42] = 12e9;
  r[kBulk0] = 15e9, r[kBulkLocked] = 30e9, r[kCompactionCurve] = 1.0, r[kTensile] = 3e6;
  r[kCompressive] = 40e6, r[kCapFactor] = 0.5, r[kShape] = 0.4, r[kLode] = 0.3;
  r[kInitialYield] = 0.6, r[kResidualSlope] = 0.5, r[kHardenStrain] = 2e-4;
  r[kSoftenStrain] = 1e-3, r[kBulking] = 0.3, r[kBulkingCap] = 1e-3, r[kViscosity] = 40.0;
  // These three numbers repeat the curve above: its first ordinate, its plateau and the abscissa
  // where the plateau starts. A change to the points must be carried over here.
  derive_mm_concrete(r.data(), CompactionCurve{40e6, 400e6, 0.05});
  return r;
}

// BERGSTROM_BOYCE with the smoothed-rate dashpot, with or without the
// second network.
inline Record bergstrom_boyce(bool second_network) {
  Record r{};
  r[mat_slot::kDensity] = 1100.0;
  r[mat_slot::kBulkModulus] = 2e9;
  r[mat_slot::kShearModulus] = 1e6;
  r[bbl_slot::kMu] = 1e6, r[bbl_slot::kLock] = 3.0;
  r[bbl_slot::kA0] = 1.0, r[bbl_slot::kA1] = 1.0, r[bbl_slot::kVfMax] = 0.3;
  r[bbl_slot::kRate0] = 1.0, r[bbl_slot::kXi] = 0.1, r[bbl_slot::kDecay] = 1e-4;
  r[bbl_slot::kB0] = 2e5, r[bbl_slot::kB1] = 1.0, r[bbl_slot::kB2] = 0.5;
  // Without the second network kMuB keeps the zero of the empty record. The choice has to be made
  // before the constants are computed from the record below.
  if (second_network) r[bbl_slot::kMuB] = 4e6;
  bergstrom_boyce_material_constants(r.data());
  return r;
}

// BB below its flow stress or flowing.
inline Record bb(bool flowing) {
  Record r{};
  r[mat_slot::kBulkModulus] = 2e9;
  r[bb_slot::kMuA] = 1e6, r[bb_slot::kLock] = 3.0, r[bb_slot::kMuB] = 4e6;
  r[bb_slot::kR] = 1.5, r[bb_slot::kM] = 1e4, r[bb_slot::kQ] = 0.2;
  r[bb_slot::kB0] = 2e5, r[bb_slot::kB1] = 1.0, r[bb_slot::kB2] = 0.5, r[bb_slot::kXi] = 0.1;
  // The switch between the two states is the yield value alone: 1e4 lies far below the 1e6 and 4e6
  // moduli, while 1e12 lies above even the 2e9 bulk modulus.
  r[bb_slot::kYield] = flowing ? 1e4 : 1e12, r[bb_slot::kRate0] = 1.0;
  bb_material_constants(r.data());
  return r;
}

}  // namespace bench_records
