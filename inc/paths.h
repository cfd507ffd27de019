// 3-D paths (*PATH): polylines in space, possibly in several pieces, with the
// cumulative arc length of their points; the point at an arc length and the
// nearest points of a path. Queries read only.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kPathRecordWords = 10;
inline constexpr int kPathUserId = 1;
inline constexpr int kPathFirstPoint = 2;
inline constexpr int kPathLastPoint = 3;
// A point with |x| + |y| + |z| above this separates two pieces of a path.
inline constexpr double kPathSplitMarker = 1e10;

// Sizing pass over the *PATH commands: reals that are not terminators and
// the largest ID.
void init_curve_3d_1_(int32_t& real_count, int32_t& largest_id);
// The build: records, points (moved by the include transformation of their
// command), cumulative lengths and the "[ PATHS ]" report. An ID below 1
// (message 10) and a repeated ID (message 23) stop the run.
void init_curve_3d_2_();
// The whole build of the path store from the keyword store.
void init_path_store_();

// Point at arc length s (mode 0) or at the fraction s of the path's length
// (mode 1) of the path with user ID id, extrapolated along the end segments;
// the zero vector for an unknown ID or a path of a single point.
void path_coordinate_(int32_t id, double s, int32_t mode, double* point);

// Nearest point of each piece of a path (internal path number) to p.
struct PathNearest {
  double point[3] = {0.0, 0.0, 0.0};
  double direction[3] = {0.0, 0.0, 0.0};  // unit direction of its segment
  double distance = 1e20;
};
void nearest_point_along_path_(const double* p, int32_t path, std::vector<PathNearest>& pieces);
// Nearest point of the whole path and its distance (1e20 when none).
void distance_to_path_(const double* p, int32_t path, double* nearest, double& distance);
