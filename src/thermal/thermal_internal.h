// Shared words and routines of the heat transfer: the thermal words of the
// material record, the part record's thermal energy, and the stages the
// heat step calls.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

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
// Body and surface heat loads and radiation over the accumulated time.
void heat_load_body_();
void heat_load_face_();
void radiation_();

// ---- Faces and the interface heat ------------------------------------------------------
// The integration points next to local face `face` of class `cls` (count 0
// outside the classes and their faces).
void element_face_ip_list_(int32_t cls, int32_t face, std::span<int32_t, 16> list, int32_t& count);
// Global face `face` (1-based; the arrays ip_face_2, ip_face_3, ip_face_ext
// from their first entry): the element it is attributed to (the second of
// its pairs when its flag is -1), that element's temperature slot and the
// points next to the face; count 0 when the element carries no temperature
// or does not hold the face.
void thermal_contact_face_2_ip_(int32_t face, const int32_t* face_2, const int32_t* face_3,
                                const int32_t* face_ext, int32_t& element, int32_t& cls,
                                int32_t& slot, std::span<int32_t, 16> list, int32_t& count);
// Position (1-based) of global face `face` in the element's face list, 0
// when absent.
int32_t local_face_of(int32_t element, int32_t cls, int32_t face);
// Heat exchange across the faces touching through CONTACT commands with a
// thermal function, and across tied faces.
void thermal_csup_();
void thermal_merge_();
// The master faces of a tie at (xi, eta) on master face `face` with their
// weights, before the admission by temperature.
void thermal_merge_master_list_(int32_t face, double xi, double eta,
                                std::vector<std::pair<int32_t, double>>& out);
// Heat capacity V rho c of a point of the element, c from the material's
// heat-capacity curve at temperature t when it has one (`material`: the
// element's row of ip_mat_parm).
double point_capacity(int32_t element, int32_t cls, int32_t point, const double* material,
                      double t);
// The temperature of point 1 of the element (slot: its temperature slot);
// point p's is `stride` (the history values per point) further per point.
double* point_temperatures(int32_t element, int32_t cls, int32_t slot, int32_t& stride);
// Absolute-temperature offset of the model's temperature unit (0 for kelvin),
// as the 32-bit values the offsets are written in.
double temperature_offset();
// Flags (per class, one per element) of the elements whose every point a
// BC_TEMPERATURE command holds at time t.
void mark_held_elements_(double t, std::array<std::vector<char>, 10>& held);
