// Face loads (pressure, shear, air blast and bolt pre-stress records): the
// integration rules of the per-face body, shared by the per-cycle stage, its
// device twin and the tests.
#pragma once

#include <cstdint>

#include "loads/face_loads_body.h"

// The rules of the six face types, built once from the face shape functions:
// triangles 6 points (area coordinates and weights as double literals),
// quadrilaterals 16 points (coordinates +-0.8611, +-0.34 and weights 0.12069,
// 0.22666, 0.42598 rounded to 32 bits).
const FaceRules& face_rules();

// Words of the face-load records (1-based as the records are described).
inline constexpr int kFaceLoadFace = 1;      // integer: internal face index
inline constexpr int kFaceLoadCurve = 2;     // integer: curve, 0 for an air-blast record
inline constexpr int kFaceLoadKind = 3;      // integer: 0 pressure, -1 shear (blast: burst type)
inline constexpr int kFaceLoadMerge = 4;     // integer: 1 leaves merged nodes unloaded
inline constexpr int kFaceLoadFlowX = 5;     // integers 5-7: flow velocity curves of a shear record
inline constexpr int kFaceLoadOutput = 8;    // integer: load-output record, 0 none
inline constexpr int kFaceLoadScale = 1;     // real
inline constexpr int kFaceLoadStart = 2;     // real
inline constexpr int kFaceLoadEnd = 3;       // real
inline constexpr int kFaceLoadDistance = 5;  // real: nearest visible face from the shadowing source
inline constexpr int kFaceLoadRelaxation = 6;  // real
inline constexpr int32_t kFaceLoadShear = -1;

// Clears the load columns of the nodal contact pressure and friction and the
// face pressures: the face loads and the later load stages of the cycle add
// to them.
void clear_load_columns();
