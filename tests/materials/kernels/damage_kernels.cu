// The damage driver body run one point per thread. Compiled by nvcc and, on
// the host device, as C++ (tests/materials/device/damage_kernels.cpp).
#include "device/device.h"
#include "materials/damage/damage_driver.h"
#include "materials/kernels/damage_kernels.h"

namespace damage_kernels {

namespace {

constexpr int kBlock = 128;

__global__ void kernel_damage(int n, int32_t model, int32_t failure_type, const double* fields,
                              const double* parameters, const double* directions,
                              int32_t regularise, double volume, double dt, DamagePoints a) {
  KESTROM_THREAD_INDEX(i, n)
  a.status[i] =
      damage_1_(model, failure_type, fields, parameters, a.damage[i], a.second[i],
                a.deviator + 6 * i, a.effective_stress[i], a.pressure[i], a.strain + 6 * i,
                a.plastic_strain[i], a.increment[i], a.rate[i], a.temperature[i],
                a.volumetric_strain[i], directions, regularise, volume, dt, nullptr);
}

}  // namespace

void launch_damage(int n, int32_t model, int32_t failure_type, const double* fields,
                   const double* parameters, const double* directions, int32_t regularise,
                   double volume, double dt, DamagePoints points) {
  KESTROM_LAUNCH((n + kBlock - 1) / kBlock, kBlock, 0, 0, kernel_damage)
  (n, model, failure_type, fields, parameters, directions, regularise, volume, dt, points);
}

}  // namespace damage_kernels
