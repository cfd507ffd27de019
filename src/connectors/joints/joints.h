// Rigid-body joints: the unit of "rigid_body_joint.out" and the per-cycle
// stage on its arrays (the joint records, the body records and the body
// force words).
#pragma once

#include <cstdint>

inline constexpr int kUnitJointOut = 117;

void joint_1_(int32_t* idata, double* rdata, const double* rigid, double* rigid_force);
