// Contact-force rows and the wear export, shared by their writers and tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Clears the per-face force sums before a CPU force pass adds the pass's forces.
void csup_clear_face_cforce_();

// One row of "contact_force.out" for a list of faces.
struct ContactForceRow {
  double normal[3] = {};    // normal contact force with damping on the faces
  double friction[3] = {};  // friction force on the faces
  double average_pressure = 0.0;
  double largest_pressure = 0.0;
  double area = 0.0;
};
// Sums over the faces (1-based numbers) of the per-face force sums (6 per
// face) and areas; zeros throughout without faces or without the arrays.
ContactForceRow contact_force_row_(std::span<const int32_t> faces, const float* face_cforce,
                                   const double* face_area);

// The include line that moves one node by its wear displacement, written
// whole: "N, <id>, [<x>*%wear_sf], [<y>*%wear_sf], [<z>*%wear_sf]".
std::string contact_wear_line_(int32_t node_id, const double* displacement);

// Per node, the wear displacement d/a from the faces' wear volumes, corner
// nodes and unit normals: d -= W n per worn face, a += its area. Nodes
// without worn faces keep area 0.
void contact_wear_displacements_(int64_t faces, const float* face_wear, const int32_t* face_1,
                                 const double* face_norm, const double* face_area,
                                 std::span<float> displacement, std::span<float> area);
