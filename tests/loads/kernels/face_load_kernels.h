// Launcher of the face-load body as a kernel over the records (the records'
// curve values and flow velocities given, no field functions).
#pragma once

#include <cstdint>

#include "loads/face_loads_body.h"

namespace face_load_kernels {

// rules: device copy of the rule tables; every pointer of a: device memory.
void launch_face_loads(int64_t records, const FaceRules* rules, const FaceLoadArrays& a);

}  // namespace face_load_kernels
