// Shared words and routines of the heat transfer: the thermal words of the
// material record, the part record's thermal energy, and the stages the
// heat step calls.
#pragma once

#include <cstdint>

// Words of the material record (200 reals per material), counted from 0.
namespace thermal_word {
inline constexpr int kDensity = 0;
inline constexpr int kPropertyType = 69;
inline constexpr int kExpansion = 70;
inline constexpr int kHeatCapacity = 71;
inline constexpr int kConductivity = 72;
inline constexpr int kReferenceTemperature = 74;
inline constexpr int kCapacityCurve = 77;
inline constexpr int kConductivityCurve = 78;
}  // namespace thermal_word

inline constexpr int64_t kMaterialWords = 200;
inline constexpr int64_t kPartWords = 1000;
inline constexpr int64_t kPartThermalEnergy = 42;  // 1-based word of the part record
inline constexpr int32_t kTripType = 48;
// A card heat capacity of 0 is stored as this value; it stands for none.
inline constexpr double kNoHeatCapacity = 1e20;

// Heat capacity of a material record for the heat bookkeeping: 0 for none
// (0, or the 1e20 that stands for a card value of 0).
inline double booked_heat_capacity(double stored) {
  return stored == kNoHeatCapacity ? 0.0 : stored;
}

// ---- Stages of the heat step ---------------------------------------------------------
// Conduction over the accumulated time (rg(kHeatFluxAccumulator)).
void heat_flux_();
// The prescribed temperatures of BC_TEMPERATURE, with their heat booked.
void bc_temperature_();
// Conductivities and heat capacities of the TRIP elements from their points,
// and the arithmetic mean on every conduction face.
void heat_flux_update_trip_();
// Placeholders until body and surface heat loads and radiation are built.
void heat_load_body_();
void heat_load_face_();
void radiation_();
