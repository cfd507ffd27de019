// The sensor records of the "OUTPUT_SENSOR" commands: 20 integers, 100 reals
// and an 80-character title per sensor, shared by the set-up, the per-cycle
// update, the row writers and the expression built-ins.
#pragma once

#include <array>
#include <cstdint>

#include "database.h"

namespace sensors {

inline constexpr int64_t kIntWords = 20;
inline constexpr int64_t kRealWords = 100;
inline constexpr int64_t kTitleWidth = 80;

// Kind codes (integer word 20).
inline constexpr int32_t kKindFiniteElement = 1;
inline constexpr int32_t kKindParticle = 2;
inline constexpr int32_t kKindRebar = 3;
inline constexpr int32_t kKindSph = 4;
inline constexpr int32_t kKindAirBlast = 5;
inline constexpr int32_t kKindCfd = 6;
inline constexpr int32_t kKindCfdLagrangian = 7;

// Integer words.
inline constexpr int64_t kId = 1;
inline constexpr int64_t kNode = 2;
inline constexpr int64_t kElement = 3;
inline constexpr int64_t kClass = 4;
inline constexpr int64_t kPoint = 5;
inline constexpr int64_t kCsys = 6;
inline constexpr int64_t kDisplacementFlag = 7;
inline constexpr int64_t kFace = 8;
inline constexpr int64_t kSphParameter = 18;
inline constexpr int64_t kLagrangian = 19;
inline constexpr int64_t kKind = 20;

// Real words (first of a group).
inline constexpr int64_t kPointGlobal = 1;  // 1-3
inline constexpr int64_t kRadius = 4;
inline constexpr int64_t kInitialPosition = 5;  // 5-7
inline constexpr int64_t kTemperature = 9;
inline constexpr int64_t kXi = 10;  // 10-13
inline constexpr int64_t kAcceleration = 21;
inline constexpr int64_t kVelocity = 24;
inline constexpr int64_t kDisplacement = 27;
inline constexpr int64_t kPosition = 30;
inline constexpr int64_t kPreviousPosition = 33;
inline constexpr int64_t kCurrentGlobal = 36;
inline constexpr int64_t kPlasticStrain = 39;
inline constexpr int64_t kPlasticIncrement = 40;
inline constexpr int64_t kStress = 41;  // 41-46
inline constexpr int64_t kFirstPrincipal = 47;
inline constexpr int64_t kDamage = 48;
inline constexpr int64_t kCreepStrain = 49;
inline constexpr int64_t kCreepIncrement = 50;
inline constexpr int64_t kContactPressure = 51;
inline constexpr int64_t kStrain = 91;  // 91-96

inline int32_t& int_word(int32_t sensor, int64_t w) {
  return db_at(slot::ip_sensor_idata, kIntWords * (sensor - 1) + w);
}
inline double& real_word(int32_t sensor, int64_t w) {
  return db_at(slot::ip_sensor_rdata, kRealWords * (sensor - 1) + w);
}
inline double* real_record(int32_t sensor) {
  return &real_word(sensor, 1) - 1;  // indexed by word number
}

// The per-cycle work of the finite-element sensors: the update of every
// kind-1 record (parallel over sensors), then, with write_rows, their rows.
void update_fe_sensors(bool write_rows);

}  // namespace sensors

// Expression built-ins that read a sensor record: the value of built-in code
// for the sensor ID (message 209 for an unknown ID; 0 before the run phase).
double sensor_builtin_value_(int32_t code, int32_t id);
// "hists": history variable k at the sensor with this ID (0 for an unknown ID).
double sensor_history_builtin_(int32_t id, int32_t k);
// Volume-weighted mean stress and strain (XX, YY, ZZ, XY, YZ, ZX each) over
// the element list of part sensor s.
std::array<double, 12> part_sensor_means(int32_t s);
// Summed air-blast pressure at sensor record s (kind 5) at the time.
double air_blast_sensor_pressure_(int32_t s, double time);
double get_sensor_temperature_(int32_t sensor, int32_t by_id);
double get_history_variable_sensor_(int32_t index, int32_t k);
