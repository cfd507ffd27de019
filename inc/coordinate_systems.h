// Local coordinate systems ("COORDINATE_SYSTEM"): the store, the set-up in
// four modes, the per-cycle update of the moving systems and the services
// that other subsystems use to read frames and transform points.
//
// Store: ip_csys_idat, 20 integers per system (1 ID, 2 type, 3-5 node
// indices of a node system, 8-9 host element and class of a Lagrangian
// system, 11-19 function indices of a function system, 20 curve-file
// switch); ip_csys_rdat, 100 reals per system (1-3 origin, 4-6, 7-9, 10-12
// the local axes, 14 the number of directions given, 15-17 velocity of the
// origin node, 21-32 parametric points of a Lagrangian system, 41-52 the
// frame before the latest update, 61-72 the frame at the latest curve
// output, 73 its time, 81-89 the nine field values of a function system).
#pragma once

#include <cstdint>
#include <span>

inline constexpr int kCsysIntWords = 20;
inline constexpr int kCsysRealWords = 100;

// System types (the suffix of the command name).
inline constexpr int32_t kCsysFixed = 0;
inline constexpr int32_t kCsysNode = 1;
inline constexpr int32_t kCsysCylindrical = 2;
inline constexpr int32_t kCsysPoint = 3;
inline constexpr int32_t kCsysFunction = 4;
inline constexpr int32_t kCsysLagrangian = 5;

// A frame built from a first direction a and a second direction b (both
// already in global components): the axes, the number of directions given
// (0, 1 or 2) and whether a and b were parallel (a x b vanished).
struct CsysFrame {
  double x[3]{}, y[3]{}, z[3]{};
  int32_t directions = 0;
  bool degenerate = false;
};
CsysFrame csys_frame_from_directions(const double a[3], const double b[3]);

// Angular velocity, in the local axes of the current frame, of a frame
// (a, b, c) that was (a0, b0, c0) dt earlier.
void csys_angular_velocity(const double* frame0, const double* frame, double dt, double w[3]);

// Set-up sweep over all systems: mode 1 (from the node commands), 2 (after
// the node tables), 3 (node IDs checked, system table written), 4 (node
// indices, functions, host elements, echo).
void init_csys_(int32_t mode);
// Per-cycle update (declared with the time-loop entries in model_entry.h).
void update_csys_(int32_t phase);
// The system's current data: by ID (lookup 1) or internal index. An unknown
// ID stops the run with message 13 in the caller keyword's context; with
// keyword 0 it gives type -1 and a zero frame.
void get_csys_data_(int32_t system, int32_t lookup, int32_t keyword, int32_t& type,
                    std::span<double, 3> origin, std::span<double, 3> x_axis,
                    std::span<double, 3> y_axis, std::span<double, 3> z_axis,
                    std::span<double, 3> velocity);
// Index 0 copies the point; direction != 0 global to local, 0 local to global.
void csys_transform_coordinate_(std::span<const double, 3> point, std::span<double, 3> result,
                                int32_t index, int32_t direction);
// One point (time, value) on each of the six motion curve files of system
// id; append 0 creates the files with their "*CURVE" header first (curve IDs
// 100 position + 1..6).
void csys_output_curve_(int32_t id, std::span<const double, 3> velocity,
                        std::span<const double, 3> angular_velocity, int32_t position,
                        int32_t append);
