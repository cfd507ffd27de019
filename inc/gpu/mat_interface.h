// What the element module hands a GPU material model for one material group:
// the device arrays (MatArray) and the scalars (MatParam), and the fixed
// properties a model declares (MatProperties).
//
// Every per-point or per-element pointer is already offset to the group's
// first point or element; the curve tables are whole. `props` and `eosProps`
// are host records that the run function reads before it queues its kernels.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

struct MatProperties {
  bool thermal = false;            // the model keeps the point temperature in its history
  bool variableStiffness = false;  // the update rewrites the element stiffness slots
  int32_t temperatureSlot = 0;     // 0-based history slot of the temperature
};

struct MatArray {
  const double* props = nullptr;         // 200 doubles: the group's material record (host)
  const double* eosProps = nullptr;      // 50 doubles: the part's equation of state (host)
  int32_t* pointFailed = nullptr;        // 1 per point
  int32_t* elementStatus = nullptr;      // 1 per element; > 0 eroded (the erosion code)
  const int32_t* curveIndex = nullptr;   // 10 per curve, whole table
  const double* curveValues = nullptr;   // (x, y) per curve point, whole table
  double* strainRate = nullptr;          // 1 per point
  double* strain = nullptr;              // 6 per point
  double* eosRate = nullptr;             // 1 per point (the same array as strainRate)
  double* strainIncrement = nullptr;     // 6 per point, this cycle
  double* strainIncrementOld = nullptr;  // 6 per point, the previous cycle
  double* stress = nullptr;              // 6 per point
  double* volumeInitial = nullptr;       // 1 per point
  double* volume = nullptr;              // 1 per point
  double* history = nullptr;             // nhv per point
  double* pressure = nullptr;            // 1 per point; internal energy numPointsTotal further on
  double* defGradSoa = nullptr;          // 9 per point, component-major (none: no model reads it)
  double* defGrad = nullptr;             // 9 per point
  double* strainTotal = nullptr;         // 6 per point
  double* elementSize = nullptr;         // 1 per element
  double* elementStiffness = nullptr;    // 6 per element
  double* bulkStiffness = nullptr;       // 1 per point
  double* shearStiffness = nullptr;      // 1 per point
  double* stiffnessSlot2 = nullptr;      // 1 per point
  double* stiffnessSlot3 = nullptr;      // 1 per point
  double* temperature = nullptr;         // 1 per point
  float* damageOut = nullptr;            // 1 per point
  float* plasticStrainOut = nullptr;     // 1 per point
  float* regularizedStrain = nullptr;    // 1 per element
  // 1 per element: restored from a state, held through the update (null
  // after the run's first cycle).
  const int32_t* restored = nullptr;
  // The element body's energy: each point's cumulative internal energy
  // (float), and the energy half of this update per point (double), which the
  // stress pass sums per block of elements in the CPU stage's order.
  float* pointEnergy = nullptr;  // 1 per point
  double* energyAdds = nullptr;  // 1 per point
};

struct MatParam {
  int32_t thermal = 0;
  int32_t extractDamage = 0;
  int32_t eosId = 0;
  uint64_t ngp = 0;
  uint64_t numElements = 0;
  uint64_t elementType = 0;  // element class 1-9
  uint64_t numPoints = 0;
  uint64_t numPointsTotal = 0;
  uint64_t maxGridSize = 0;
  double dtPrev = 0.0;
  double dt = 0.0;
  double time = 0.0;
  int32_t moduleSwitch = 0;
  bool temperatureOnDevice = false;
  // What the element body checks besides the model: the start time of the
  // run, the part's strain-increment limit and the largest stress an update
  // may leave (model units).
  double startTime = 0.0;
  double incrementLimit = 0.0;
  double stressRange = 0.0;
};

namespace mat_interface_detail {
// The switch below as read from the environment: -1 not read yet, 0 or 1.
inline std::atomic<int> cpuArithmetic{-1};
}  // namespace mat_interface_detail

// Whether the run functions take the CPU routines' values where a model's
// device variant differs (KESTROM_GPU_CPU_ARITHMETIC set and not "0", read
// once), so that a device run compares bit for bit with the CPU stage.
inline bool gpuCpuArithmetic() {
  int cpu = mat_interface_detail::cpuArithmetic.load(std::memory_order_relaxed);
  if (cpu < 0) {
    const char* text = std::getenv("KESTROM_GPU_CPU_ARITHMETIC");
    cpu = text != nullptr && *text != '\0' && std::strcmp(text, "0") != 0 ? 1 : 0;
    mat_interface_detail::cpuArithmetic.store(cpu, std::memory_order_relaxed);
  }
  return cpu != 0;
}

// Makes the next gpuCpuArithmetic() read the environment again: for a process
// that changes the variable between runs (the unit tests, many to a process).
inline void rereadGpuCpuArithmetic() {
  mat_interface_detail::cpuArithmetic.store(-1, std::memory_order_relaxed);
}
