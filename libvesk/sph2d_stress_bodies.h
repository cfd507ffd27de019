// Per-thread work of the 2-D module's stress rotation, stable time step and
// stress output. Host-and-device, so the host path and the tests call the
// same code.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/device.h"

namespace vesk {

// Jaumann rotation of the deviatoric stress of an active particle by the
// spin (wxy, wyz, wxz) over dt; every right-hand side from the stress before
// the update, the fourth components unchanged.
KESTROM_HD inline void jaumann_2d_body(uint32_t i, float4* diag, float4* shear, const float4* spin,
                                       float dt, const uint32_t* status) {
  if (status[i] != 0) return;
  const float4 d = diag[i];
  const float4 s = shear[i];
  const float4 w = spin[i];
  const float sxx = d.x, syy = d.y, szz = d.z, sxy = s.x, syz = s.y, sxz = s.z;
  const float wxy = w.x, wyz = w.y, wxz = w.z;
  diag[i] =
      float4{sxx + dt * 2.0f * (sxy * wxy + sxz * wxz), syy + dt * 2.0f * (syz * wyz - sxy * wxy),
             szz + dt * 2.0f * (-sxz * wxz - syz * wyz), d.w};
  shear[i] = float4{sxy + dt * ((syy - sxx) * wxy + sxz * wyz + syz * wxz),
                    syz + dt * ((szz - syy) * wyz - sxz * wxy - sxy * wxz),
                    sxz + dt * ((szz - sxx) * wxz + syz * wxy - sxy * wyz), s.w};
}

// 0.2 h / (c + |v|); 1e15 for a removed particle and for a value that is not
// a number, below 2e-15 or above 1e15 (a particle at rest without sound
// speed: an infinite step would pass the minimum as infinity).
KESTROM_HD inline void time_step_2d_body(uint32_t i, const float4* positions,
                                         const float4* velocities, const float* sound, float* step,
                                         const uint32_t* status) {
  if (status[i] == 1) {
    step[i] = 1e15f;
    return;
  }
  const float4 v = velocities[i];
  const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const float dt = 0.2f * positions[i].w / (sound[i] + speed);
  step[i] = dt >= 2e-15f && dt < 1e15f ? dt : 1e15f;
}

// Total stress, component-major: the normal components less the pressure,
// then the shear components.
KESTROM_HD inline void pack_stress_2d_body(uint32_t i, const float4* diag, const float4* shear,
                                           const float* pressure, float* packed, uint32_t n) {
  const float4 d = diag[i];
  const float4 s = shear[i];
  const float p = pressure[i];
  packed[i] = d.x - p;
  packed[n + i] = d.y - p;
  packed[2 * uint64_t{n} + i] = d.z - p;
  packed[3 * uint64_t{n} + i] = s.x;
  packed[4 * uint64_t{n} + i] = s.y;
  packed[5 * uint64_t{n} + i] = s.z;
}

}  // namespace vesk
