// Per-face friction heat of the contact worker, kept apart from the face
// heat entries of the heat step while the worker runs.
#pragma once

#include <cstdint>

// Marker of the face heat entry of a face that takes no friction heat.
inline constexpr double kNoFrictionHeat = -1e20;

// Main thread, before the worker starts: the face temperatures of now and an
// empty heat buffer.
void contact_face_heat_start_();
// Main thread, after the join: the buffered heat into the face heat entries
// of the faces that take friction heat.
void contact_face_heat_join_();
// The worker's face temperatures and heat buffer; false when they were not
// started for the current face count.
bool contact_face_heat_buffers_(double*& temperature, double*& heat);
