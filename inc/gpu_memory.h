// Copies of arrays of the GPU element processing back into host arrays. Each
// returns after the data has reached the host; without a GPU driver nothing
// is copied and the host arrays keep their values.
#pragma once

#include <cstdint>

// Array codes of the GPU element module (per-class arrays in their host layout).
inline constexpr int32_t kGpuArrayRotation = 1;  // 9 per point
inline constexpr int32_t kGpuArrayFmat = 2;
inline constexpr int32_t kGpuArrayUmat = 4;
inline constexpr int32_t kGpuArrayUinv = 5;
inline constexpr int32_t kGpuArrayStress = 6;  // 6 per point, layout of ip_<c>_stress
inline constexpr int32_t kGpuArrayStrain = 7;
inline constexpr int32_t kGpuArrayStrainIncrement = 8;
inline constexpr int32_t kGpuArrayHistory = 9;          // layout of ip_<c>_history
inline constexpr int32_t kGpuArrayEnergy = 10;          // 32-bit
inline constexpr int32_t kGpuArrayPlasticStrain = 11;   // 1 per point (32-bit on the device)
inline constexpr int32_t kGpuArrayInternalEnergy = 13;  // 32-bit
inline constexpr int32_t kGpuArrayTemperature = 14;    // the temperature word of each history block
inline constexpr int32_t kGpuArrayDampingStress = 18;  // 32-bit, layout of ip_<c>_damp_stress
// One element's forces of the last force pass, 3 per node in node order.
inline constexpr int32_t kGpuArrayLastForces = 19;
// The element failure flags (32-bit integers, one per element).
inline constexpr int32_t kGpuArrayElementStatus = 20;

// One element's values (point order) from the GPU that holds the element.
void gpu_get_memory_element_double_(int32_t cls, int32_t array, int32_t element, double* values);
// Adds work to the internal energy of one element's points on the GPU that
// holds it, a share 1/n to each of its n points (rounded to 32 bits).
void gpu_add_element_energy_(int32_t cls, int32_t element, double work);
// One element's history variables from the GPU into the class's host history
// (ip_<c>_history at the element's first word).
void gpu_get_element_history_(int32_t cls, int32_t element);
// A whole per-class array from all GPUs into the host array.
void gpu_get_memory_double_(int32_t cls, int32_t array, double* host);
// A whole per-class host array into the GPU element module.
void gpu_set_memory_double_(int32_t cls, int32_t array, const double* host);
// A whole 32-bit per-class array (codes 10 element energy, 13 internal energy,
// 18 stiffness-damping stress).
void gpu_get_memory_float_(int32_t cls, int32_t array, float* host);
// A whole 32-bit per-class host array into the GPU element module.
void gpu_set_memory_float_(int32_t cls, int32_t array, const float* host);
// A whole 32-bit integer per-class host array (code 20, the failure flags)
// into the GPU element module.
void gpu_set_memory_int_(int32_t cls, int32_t array, const int32_t* host);
