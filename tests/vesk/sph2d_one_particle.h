// One particle's 2-D material update on the host body, for the material
// update tests.
#pragma once

#include <cstdint>
#include <vector>

#include "sph2d_material_bodies.h"

namespace vesk_test {

// Keeps one particle's whole state in plain members and hands their addresses to the material body
// as arrays of length one, so whatever the body writes stays in the struct and a second run
// continues from it.
struct One {
  float4 pos{0, 0, 0, 1e-3f};
  float rho = 8930.0f, energy = 0.0f, pressure = 0.0f, sound = 0.0f;
  float4 diag{0, 0, 0, 0}, shear{0, 0, 0, 0}, rate_d{0, 0, 0, 0}, rate_s{0, 0, 0, 0};
  float4 strain_d{0, 0, 0, 0}, strain_s{0, 0, 0, 0}, history{0, 0, 0, 0};
  float plastic = 0.0f, seq = 0.0f, lighting = 0.0f;
  uint32_t status = 0, flag = 0, material = 1;
  std::vector<float> table;
  bool run(float dt = 1e-7f) {
    const vesk::Material2D a{&pos,      &rho,     &diag,     &shear,      &energy,
                             &pressure, &sound,   &rate_d,   &rate_s,     &strain_d,
                             &strain_s, &plastic, &history,  &seq,        &lighting,
                             &status,   &flag,    &material, table.data()};
    // Index 0 is the only valid one, since each pointer except the table's addresses a single
    // object.
    return vesk::material_2d_body(0, a, dt, dt, 0.0f);
  }
};

}  // namespace vesk_test
