// Paths projected onto the exterior faces of an entity ("PATH_PROJECT").
#pragma once

#include <cstdint>
#include <span>

// Position, unit tangent and unit normal at length fraction s of projection
// id, from the current node coordinates; zeros for an unknown ID or an s
// beyond the last point.
void path_project_coordinate_at_parametric_location_1_(int32_t id, double s,
                                                       std::span<double, 3> position,
                                                       std::span<double, 3> tangent,
                                                       std::span<double, 3> normal);
// Component 1-3 position, 4-6 tangent, 7-9 normal; 0 for any other.
double path_proj_(int32_t id, double s, int32_t component);
