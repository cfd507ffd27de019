// Launcher of the contact point kernel (cuda_src/kernel_contact_point): the
// position of every contact point on its curved face from the face's nodes.
#pragma once

#include <cstdint>

#include "device/runtime.h"

// For the count entries t of one face type's slice: point k = pointOrder(t)
// at (xi, eta) = parloc(k) on the face whose first node is faceNodeStart(t)
// in faceNodes (0-based node indices); x = sum of N_a(xi, eta) X_a with the
// shape functions of faceType (code 1 to 6) in single precision and the sum
// over the double node coordinates in double precision. x goes to
// positionsDouble (three doubles at 3k) and, in single precision, to
// positions(k) (fourth component 0). Another face type launches nothing; the
// launch check runs in every case. 256 threads per block.
void kernelContactPoint(const int32_t* pointOrder, const float2* parloc,
                        const int32_t* faceNodeStart, const int32_t* faceNodes, const double* coord,
                        float4* positions, double* positionsDouble, int32_t count, int32_t faceType,
                        cudaStream_t stream);
