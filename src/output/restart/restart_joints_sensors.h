// The joint and sensor blocks of the keyword-deck restart: the rigid-body
// joints between two selected parts as *RIGID_BODY_JOINT commands with their
// fixed coordinate systems in the state deck, and the finite-element sensors
// as *OUTPUT_SENSOR commands in the sensor file, commented out when their
// part is not selected.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int kUnitStateSensor = 17;

// part_flags: 1 for a selected part, by internal part index (index - 1).
void write_restart_joints_(std::span<const int32_t> part_flags, int32_t unit);
// Writes the sensor commands and the closing "*END".
void write_restart_sensors_(std::span<const int32_t> part_flags, int32_t unit);
