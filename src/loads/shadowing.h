// Shadowing of loaded faces: which faces of a list a point source sees, and
// the path lengths and weights of the air-blast sensors that see it.
#pragma once

#include <cstdint>
#include <span>

// Options of one shadowing call.
struct ShadowOptions {
  int32_t csys = 0;                         // internal system whose origin is the source; 0 none
  int32_t mirror = 0;                       // 1: the source is mirrored at a plane
  double plane_point[3] = {0.0, 0.0, 0.0};  // a point of the mirror plane
  double axis[3] = {0.0, 0.0, 0.0};         // grid axis and mirror-plane normal; zero: chosen here
  double graze = 0.0;                       // grazing tolerance (a cosine); 0 off
  int32_t sensors = 0;                      // 1: treat the air-blast sensors
  double offset = 0.0;                      // path length added to every sensor distance
  double factor = 1.0;                      // weight factor of the sensor slot
  double incoming[3] = {0.0, 0.0, 0.0};     // arrival direction at the source; zero none
  int32_t slot = 1;                         // air-blast slot of the sensors, 1..12
};

// The model arrays the shadowing reads (first entries of the named arrays).
struct ShadowModel {
  const double* face_center = nullptr;  // 3 per face
  const double* face_norm = nullptr;    // 3 per face, outward unit normal
  const double* face_area = nullptr;
  const int32_t* face1 = nullptr;  // 6 per face: corners 1-4 (4th 0 for a triangle)
  const double* node_coord = nullptr;
  const double* csys_rdat = nullptr;      // 100 per system, origin in words 1-3
  const int32_t* sensor_idata = nullptr;  // 20 per sensor, word 20 the kind
  double* sensor_rdata = nullptr;         // 100 per sensor
  int32_t sensor_count = 0;
};

// Decides which faces of faces[0..nfaces) (positive internal face numbers on
// entry) the source sees: the entry of every hidden face becomes -|face|.
// The source is replaced by the origin of coordinate system csys (internal
// index) when it is not 0, and by its mirror image at the plane through
// plane_point with normal axis when mirror is 1 (the caller reads the image
// back). dmin receives the shortest distance from the source to the centre of
// a visible face, 1e20 when none is visible. The other arguments are those of
// ShadowOptions.
void shadowing_(int32_t csys, double* source, int32_t* faces, int32_t nfaces, double& dmin,
                int32_t mirror, const double* plane_point, const double* axis, double graze,
                int32_t sensors, double offset, double factor, const double* incoming,
                int32_t slot);
// The same with the options gathered, on the given arrays.
void shadowing_1_(double* source, std::span<int32_t> faces, int32_t nfaces, double& dmin,
                  const ShadowOptions& options, const ShadowModel& model);
