// Set-up services of the point sensors shared with the model build and the
// tests: kind counts, kinds and streams by part field.
#pragma once

#include <cstdint>
#include <span>

namespace sensors {

struct SensorKindCounts {
  int32_t fe = 0, particle = 0, rebar = 0, sph = 0, cfd = 0;
};
// The counts of the kinds over the part fields of the commands.
SensorKindCounts count_sensor_kinds(std::span<const int32_t> part_fields);
// Kind code of a part field (0 for a negative field that selects no kind).
int32_t sensor_kind_of_field(int32_t field);
// Stream of the file of a kind (0 for none).
int32_t sensor_stream_of_kind(int32_t kind);

}  // namespace sensors

// Names every sensor command of a kind whose subsystem is not built
// (discrete particle, rebar, SPH, CFD); true when there is one.
bool refuse_unbuilt_sensor_kinds_();
