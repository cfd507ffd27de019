// Shared parts of the LOAD_AIR_BLAST set-up: the visibility service it calls
// once per source, the air-blast sensor slots, and the echo and history file
// of one command.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Visibility of a face list from a source point. The entries of the faces
// the source cannot see are negated in place; dmin receives the shortest
// distance from the source to the centre of a visible face (1e20 when none).
// csys != 0 moves the source to that coordinate system's origin; mirror = 1
// reflects it across the plane through plane_point with unit normal axis
// (the source then holds the image on return) and hides the faces below
// that plane. axis is the axis of the angular search grid (a zero vector:
// the routine's choice); graze is the grazing tolerance (a cosine, 0 off).
// With sensors = 1 every air-blast sensor that sees the source gets slot
// `slot` (1..12): distance offset + |sensor - source| and weight
// 0.5 * factor * k, k = 2 without an incoming direction, else
// 1 + cos(turn from incoming); a slot holding a shorter path keeps it.
void shadowing_(int32_t csys, double* source, int32_t* faces, int32_t nfaces, double& dmin,
                int32_t mirror, const double* plane_point, const double* axis, double graze,
                int32_t sensors, double offset, double factor, const double* incoming,
                int32_t slot);

// ---- Air-blast sensors (records of kind 5 among the sensor records) ----------

inline constexpr int32_t kAirBlastSensorKind = 5;
inline constexpr int32_t kAirBlastSlots = 12;
// Real words of slot k (1..12) of a sensor record: path length, weight,
// charge size and time offset.
inline constexpr int32_t kSlotDistance = 50;
inline constexpr int32_t kSlotWeight = 62;
inline constexpr int32_t kSlotCharge = 74;
inline constexpr int32_t kSlotTimeOffset = 86;

// Word `base + slot` of the real record of sensor s (1-based).
double& sensor_slot_word(int32_t s, int32_t base, int32_t slot);
bool is_air_blast_sensor(int32_t s);

// Nothing for slot > 12. Otherwise, for every air-blast sensor: a flagged
// one (flags[s - 1] = 1) loses the distance and weight of the slot, any
// other takes the charge size w and time offset tshift into it.
void set_sensor_air_blast_data_(std::span<const int32_t> flags, int32_t slot, double w,
                                double tshift);

// ---- Echo and history file of one command ------------------------------------

// One command as the echo and the history file show it.
struct BlastSummary {
  int32_t ordinal = 0, id = 0;
  int32_t shown_type = 0, shown_entity = 0;  // entity type and ID as echoed
  double charge = 0.0, centre[3] = {0.0, 0.0, 0.0};
  int32_t levels = 0, ground = 0, offset_option = 0;
  double arrival = 0.0;      // first arrival of this command (model time)
  double time_offset = 0.0;  // the model's time origin shift
  double end_time = 0.0;
};

// The info-file lines of one command, then a blank line.
void echo_air_blast_command(const BlastSummary& c);
// Name of the history file of a command: "load_air_blast_" + ID + ".out".
std::string air_blast_history_name(int32_t id);
// Writes the history file of the free-field shock front of one command in
// the working folder (only when log files are written).
void write_air_blast_history(const BlastSummary& c);
