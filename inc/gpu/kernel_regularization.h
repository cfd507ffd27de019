// The non-local regularisation of the GPU element module (cuda_src/
// kernel_regularization.cu): per hexc element, a measure of the strain
// gradient across the element for the damage models that read
// MatArray::regularizedStrain. It has no CPU twin; the metal, Johnson-Cook
// and forming run functions start it before their model kernel when the
// regularisation length props[98] is above 0.
#pragma once

#include <cstdint>

#include "device/runtime.h"

// regularizedStrain[e] = min(C, L/8 |A - B| / max(0.01, |A + B|)) in single
// precision for every active element e (status 0 or less) of a group of
// class 6 (hexc), where A and B are the sums of the accumulated strain over
// points 0-7 and over points 56-63 of the element and |x| is the norm
// sqrt(x_xx^2 + x_yy^2 + x_zz^2 + (x_xy^2 + x_yz^2 + x_zx^2) / 2) of
// engineering shears. strain: 6 per point, point p of element e at
// e * ngp + p. Eroded elements keep their value; any other class launches
// nothing and checks nothing. 16 threads an element, in blocks of 128, 256
// or 512 threads, the smallest whose grid stays below maxGridSize blocks.
void kernelComputeRegularization(const int32_t* elementStatus, const double* strain,
                                 float* regularizedStrain, uint64_t ngp, uint64_t numElements,
                                 uint64_t elementType, double L, double C, uint64_t maxGridSize,
                                 cudaStream_t stream);
