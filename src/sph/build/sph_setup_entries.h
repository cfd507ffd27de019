// Entries of the SPH set-up driver that it keeps without a caller: the model
// type of the SPH integer data and the wrapper of the contact grid distances.
#pragma once

#include <cstdint>
#include <span>

#include "sph/solver/run_sph.h"

// The creation entry of the 3-D solver that the set-up calls with its 45
// arguments (gpu_sph_fluid_create_; tests put a double in its place).
using SphFluidCreateEntry = decltype(&gpu_sph_fluid_create_);
extern SphFluidCreateEntry sph_fluid_create_entry_;

// Model type of the SPH command's integer data: word 884 of iglobal_ becomes
// 1 for a 2-D model (formulation field, the third integer, 24), else 0.
void which_formulation_(std::span<const int32_t> sph_integers);
// Hands its six arguments on with the face normals, face centres, face sizes
// and face exterior flags of the model.
void init_sph_contact_grid_distance_(void* a1, void* a2, void* a3, void* a4, void* a5, void* a6);
void init_sph_contact_grid_distance_1_(void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                       double* face_normals, double* face_centres,
                                       double* face_sizes, int32_t* face_exterior);
