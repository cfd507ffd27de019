// Body and surface heat loads and radiation: the records the model build
// fills and the heat step reads, and the helpers the tests reach.
#pragma once

#include <cstdint>
#include <vector>

// ---- LOAD_THERMAL_BODY --------------------------------------------------------------
// Command record (10 integers, 10 reals), 0-based words.
namespace body_word {
inline constexpr int kFirst = 0, kLast = 1, kPower = 2, kId = 3;  // integers
// 1 when a part is listed twice, so that elements have more than one entry.
inline constexpr int kRepeated = 4;
inline constexpr int kHeat = 0, kMaximum = 1;  // reals
}  // namespace body_word
// Element entry (5 integers, 5 reals).
namespace body_entry {
inline constexpr int kCommand = 0, kElement = 1, kClass = 2, kFunction = 3, kSlot = 4;
inline constexpr int kScale = 0, kStart = 1, kEnd = 2;
}  // namespace body_entry

// ---- LOAD_THERMAL_SURFACE -----------------------------------------------------------
namespace surface_word {
inline constexpr int kId = 0;                                     // integers
inline constexpr int kHeat = 0, kMostNegative = 1, kLargest = 2;  // reals
}  // namespace surface_word
// Face entry (10 integers, 10 reals).
namespace surface_entry {
inline constexpr int kFace = 0, kElement = 1, kClass = 2, kFunction = 3, kSlot = 4, kLocal = 5,
                     kCommand = 6;
inline constexpr int kScale = 0, kStart = 1, kEnd = 2, kMeanTemperature = 3;
}  // namespace surface_entry

// Distance of integration point `point` of class `cls` from local face
// `face` in parametric coordinates: 0 on the face, 1 on the far side (1 for
// classes and faces the rule does not cover).
double parametric_distance_(int32_t cls, int32_t point, int32_t face);

// Units of the two load histories.
inline constexpr int kUnitLoadThermalSurface = 141;
inline constexpr int kUnitLoadThermalBody = 147;

// ---- LOAD_THERMAL_RADIATION ---------------------------------------------------------
namespace radiation_word {
// Integers (100 per command), 0-based.
inline constexpr int kId = 0, kEmitFirst = 1, kEmitLast = 2, kRecvFirst = 3, kRecvLast = 4,
                     kRegion = 5, kPairsUsed = 6, kRegionLength = 7, kDropNoted = 8;
// Reals (100 per command).
inline constexpr int kEnvironment = 1, kInterval = 2, kNextUpdate = 3, kCutOff = 4;
}  // namespace radiation_word
// List entries (10 integers), 0-based.
namespace radiation_entry {
inline constexpr int kFace = 0, kElement = 1, kClass = 2, kSlot = 3, kLocal = 4, kPairFirst = 5,
                     kPairLast = 6;
}  // namespace radiation_entry

// The pair search of command `command` (1-based) over its face lists: mode 2
// counts the pairs, mode 3 also stores them in the command's region from
// pair position `counter` + 1 on. `counter` returns the last position used.
void radiation_block_(int32_t command, int32_t& counter, int32_t mode);
// The receivers of emitter position s that no other receiver hides, in
// receiver order, by the plain scan over every receiver and blocker (for
// comparison with the search).
std::vector<int32_t> radiation_partners_plain_(int32_t command, int32_t s);
// The same through the search the pair update uses.
std::vector<int32_t> radiation_partners_(int32_t command, int32_t s);
