// The blast pressure export: the condensation of the faces' recorded blast
// loading into pressure pulses, as a pure function of the face data so that
// it can be checked on records filled as the particle contacts fill them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace blast_export {

inline constexpr int kRecordWords =
    10;  // per face: 1 last impulse, 2 impulse, 3 peak time, 4 peak pressure

struct Face {
  double area = 0.0;
  std::array<double, 3> centre{}, normal{};
  std::array<int32_t, 4> neighbours{};  // face numbers from 1, 0 = none
  std::array<int32_t, 4> corners{};     // node user IDs, 0 = empty entry
  int32_t element = 0;                  // user ID of the owning element
};

struct Settings {
  int32_t classes = 100;  // n: classes along each axis
  int32_t form = 1;       // 1 keyword form, 0 card form with ruler, else without
  double radius = 0.0;    // smoothing radius
};

// One written load: its number, the curve's five points and the sign.
struct Load {
  int32_t number = 0, cls = 0;
  double impulse = 0.0, peak_time = 0.0, pressure = 0.0;
  std::array<std::array<double, 2>, 5> curve{};
};

// Smooths and classes the exported faces (flags 1) of the records (ten words
// per face), overwriting flags with class numbers (0 for a face that joins no
// load) and words 2-4 with the smoothed values; returns the written loads.
std::vector<Load> condense(const Settings& s, std::span<const Face> faces, std::span<int32_t> flags,
                           std::span<double> records);

// The text of "blast_export.inc" for the loads.
std::string export_text(const Settings& s, std::span<const Face> faces,
                        std::span<const int32_t> flags, const std::vector<Load>& loads);

}  // namespace blast_export
