// The sound-speed check of the Solid SPH material update: read after the
// step's closing wait, before any result of that step leaves the solver.
#pragma once

#include <cstdint>
#include <span>

#include "device/runtime.h"
#include "gpu/gpu_error.h"

// When the material kernel made a particle's sound speed negative or not a
// number since the last check, names that particle (the lowest index), its
// SPH part and the value, and stops the run with a numbered message (exit
// code 1); otherwise returns. partIndex and soundSpeeds are the solver's
// device arrays (double when doublePrecision); partRecords are the host part
// records, 61 values each, whose field 59 holds the part ID.
void sph_material_fault_check_(bool doublePrecision, const void* partIndex, const void* soundSpeeds,
                               std::span<const float> partRecords);

// One value of a device array copied to the host; a failed copy stops the
// run naming `file`.
template <class T>
T sph_device_value_(const void* array, uint32_t index, const char* file) {
  T value{};
  __gpuErrorCheck(
      cudaMemcpy(&value, static_cast<const T*>(array) + index, sizeof(T), cudaMemcpyDeviceToHost),
      file, __LINE__);
  return value;
}
