// Words of the gas domain records, the state and source records, the gas
// constants in SI and the cell numbering that every gas routine shares.
#pragma once

#include <cstdint>

namespace cfd {

// ---- ip_cfd_idata (100 integers, 1-based) ---------------------------------------------
namespace idata {
inline constexpr int kDomainId = 1;
inline constexpr int kCellsX = 2;  // 3, 4: cells_y, cells_z
inline constexpr int kCellsY = 3;
inline constexpr int kCellsZ = 4;
inline constexpr int kCoupledElementCount = 5;
inline constexpr int kCoupledFaceCount = 6;
inline constexpr int kGeometryUpdateInterval = 7;
inline constexpr int kGeometryUpdateOn = 8;
inline constexpr int kGasStepSuspended = 9;
inline constexpr int kImpulseOutputOn = 10;
inline constexpr int kBcFirst = 11;  // 11..16: x-min, y-min, z-min, x-max, y-max, z-max
inline constexpr int kGasStepCount = 21;
inline constexpr int kResultIntervalCount = 22;
inline constexpr int kGeometryUpdateCountdown = 23;
inline constexpr int kSmoothingPasses = 24;
inline constexpr int kThickStructureMode = 25;
inline constexpr int kFsiRebuildInterval = 26;
inline constexpr int kFsiRebuildCountdown = 27;
inline constexpr int kGasMapAscii = 28;
inline constexpr int kGasStepped = 29;
inline constexpr int kWindTunnelCurve = 30;
inline constexpr int kWindTunnelCurve2 = 31;
inline constexpr int kSphBinsFirst = 71;  // 71..73: bin counts of the particle blocking
inline constexpr int kStateSourceCount = 80;
}  // namespace idata

// ---- ip_cfd_rdata (100 single reals, 1-based) -----------------------------------------
namespace rdata {
inline constexpr int kHeFirst = 1;  // 1..8: the last explosive's parameters
inline constexpr int kHeDensity = 1;
inline constexpr int kJwlA = 2;
inline constexpr int kJwlB = 3;
inline constexpr int kJwlR1 = 4;
inline constexpr int kJwlR2 = 5;
inline constexpr int kJwlOmega = 6;
inline constexpr int kHeE0 = 7;
inline constexpr int kDetVelocity = 8;
inline constexpr int kAmbientPressure = 9;
inline constexpr int kAmbientDensity = 10;
inline constexpr int kAmbientSoundSpeed = 11;
inline constexpr int kDomainMin = 12;  // 12..14
inline constexpr int kDomainMax = 15;  // 15..17
inline constexpr int kDomainExtra = 18;
inline constexpr int kVelocityCap = 19;
inline constexpr int kDeactivationTime = 20;
inline constexpr int kGasTimeAccumulator = 21;
inline constexpr int kResultIntervalClock = 22;
inline constexpr int kAsciiIntervalClock = 23;
inline constexpr int kGasStepSize = 24;
inline constexpr int kAirCv = 25;
inline constexpr int kMaxSoundSpeed = 31;
inline constexpr int kMaxGasSpeed = 32;
inline constexpr int kTotalMomentum = 33;  // 33..35
inline constexpr int kTunnelInflowSpeed = 36;
inline constexpr int kHeEa = 51;
inline constexpr int kHeTa = 52;
inline constexpr int kDomainExtra2 = 53;
inline constexpr int kFirstHeParameters = 61;  // 61..68
inline constexpr int kSphMeanSize = 70;
inline constexpr int kSphBinSizeFirst = 71;  // 71..73
inline constexpr int kImpulseTime = 80;
}  // namespace rdata

// ---- State and source records (20 words per command) ----------------------------------
inline constexpr int kBcRecordWords = 20;
namespace ibc {
inline constexpr int kCommandId = 1;
inline constexpr int kKind = 2;  // 1 state, 2 source
inline constexpr int kCurve1 = 3;
inline constexpr int kCurve2 = 4;
}  // namespace ibc
namespace rbc {
inline constexpr int kCentre = 1;  // 1..3
inline constexpr int kRadius = 4;
inline constexpr int kCv = 5;
inline constexpr int kOmega = 6;
inline constexpr int kPreviousVisit = 7;
inline constexpr int kMassIn = 8;
inline constexpr int kEnergyIn = 9;
}  // namespace rbc

// ---- ip_cfd_prop slices (value m of cell c at c + n (m - 1)) ----------------------------
namespace prop {
inline constexpr int kSlices = 9;
inline constexpr int kProductDensity = 1;
inline constexpr int kReferencePressure = 2;
inline constexpr int kJwlA = 3;
inline constexpr int kJwlB = 4;
inline constexpr int kJwlR1 = 5;
inline constexpr int kJwlR2 = 6;
inline constexpr int kEaPerMass = 7;
inline constexpr int kTa = 8;
inline constexpr int kCovolume = 9;
}  // namespace prop

// ---- Part gas data: ip_part_rdata entries (1000 per part) -------------------------------
namespace part_gas {
inline constexpr int kKind = 300;       // 1 gas, 2 explosive
inline constexpr int kFirst = 301;      // gas 301..304, explosive 301..308
inline constexpr int kSecondSet = 322;  // 322..328: the card-5 set of an explosive
}  // namespace part_gas

// ---- Gas constants in SI ------------------------------------------------------------------
inline constexpr double kAmbientPressureSi = 1e5;    // Pa
inline constexpr double kAirDensitySi = 1.2;         // kg/m3
inline constexpr double kSoundSpeedSi = 340.0;       // m/s
inline constexpr double kAirCvSi = 711.14;           // J/(kg K)
inline constexpr double kAirOmega = 0.4;             // gamma - 1
inline constexpr double kReferencePressureSi = 1e9;  // Pa
inline constexpr double kLargestCellCount = 1e9;

// ---- Cell numbering ---------------------------------------------------------------------
// Number of cell (i, j, k), 1-based, i fastest.
inline int64_t cell_index(int64_t i, int64_t j, int64_t k, int64_t nx, int64_t ny) {
  return i + nx * (j - 1) + nx * ny * (k - 1);
}

}  // namespace cfd
