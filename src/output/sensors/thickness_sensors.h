// Wall-thickness sensors ("OUTPUT_SENSOR_THICKNESS"): the measurement and its
// steps, shared by the set-up, the per-cycle update and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace thickness {

inline constexpr double kNone = 1e20;

// Record words of a sensor (100 integers and 100 reals per sensor).
inline constexpr int64_t kRecordWords = 100;
int32_t& int_word(int32_t s, int64_t w);
double& real_word(int32_t s, int64_t w);

// State of one measurement: thickness (kNone: none), thickness direction,
// near and far faces (0: none).
struct Measure {
  double thickness = kNone;
  std::array<double, 3> direction{};
  int32_t near_face = 0, far_face = 0;
};

// Faces of a local search: the previous pair, then every exterior face that
// shares a node with either, each once. The list grows as needed.
void local_candidates(int32_t near_face, int32_t far_face, std::vector<int32_t>& list);
// Exterior faces of the part's face mask (0-based by face), in face order.
void full_candidates(std::span<const int32_t> mask, std::vector<int32_t>& list);

// One measurement over the candidates from point p: preferred direction n
// (normalized in place), m holding the previous direction, faces and
// thickness on entry and the result on return.
void measure(std::span<const int32_t> candidates, const std::array<double, 3>& p,
             std::array<double, 3>& n, Measure& m);

// The line through p along the unit direction against face f: hit 0 (none),
// 1 or 2 (the corner triangle hit), the face coordinates xi of the hit and
// the point x of the curved face there.
int32_t project(int32_t face, const double* p, const double* direction, double* xi, double* x);

// Projection of p onto the curved face f along its normal: face coordinates
// xi, signed distance h (1e10 when the iteration fails) and outside (how far
// xi lies outside the face, 0 inside; 1e10 when not evaluated).
void parloc(const double* p, int32_t face, double* xi, double& h, double& outside);

// One cycle of sensor s: the point moved with its host, the measurement
// inside the window, the record stored; the point and direction of the row.
// list and mask are the caller's scratch (an empty mask is sized here).
void update_sensor(int32_t s, std::vector<int32_t>& list, std::vector<int32_t>& mask,
                   std::array<double, 3>& point, std::array<double, 3>& direction);

}  // namespace thickness

// "thicks": the last thickness of the sensor with this ID (message 209 for
// an unknown ID; 0 before the run phase).
double thickness_sensor_builtin_(int32_t id);
