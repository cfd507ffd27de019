// Services of the material stage used inside the material subsystem: the
// erosion criteria of a part run, the equation of state applied after the
// routines and the pressure smoothing of damaged elements.
#pragma once

#include <cstdint>

#include "gpu_memory.h"

// Erosion criteria over elements first..last (1-based) of one part run:
// strain and states are the class's ip_<c>_strain and ip_<c>_fail.
void geometric_strain_erosion_(const double* strain, const int32_t* states, double limit,
                               int32_t nip, int32_t first, int32_t last, int32_t cls, int32_t code);
void volumetric_strain_erosion_(const double* strain, const int32_t* states, double limit,
                                int32_t nip, int32_t first, int32_t last, int32_t cls,
                                int32_t code);
void effective_plastic_strain_erosion_(const int32_t* states, int32_t type, double limit,
                                       int32_t nip, int32_t first, int32_t last, int32_t cls,
                                       int32_t code);
// Clears the node-splitting links of the element's faces and nodes.
void reset_split_face_neighbor_(int32_t element, int32_t cls, int32_t* face_links,
                                int32_t* node_links);

// Mie-Grueneisen equation of state at one point after the material routine;
// cutoff the smallest pressure of its material (eos_pressure_cutoff).
void eos_gruneisen_(double* stress, const double* deps, double volume, double volume0,
                    const double* eos_record, const double* record, double& pressure,
                    double& energy, double& bulk, double& xi, double& size, double cutoff);
// Pressure smoothing of damaged elements before the class updates.
void smooth_pressure_dmg_();
