// Nodal acceleration kernels and their launchers.
#include "gpu/kernel_acceleration.h"

// placeholder: the launchers launch nothing yet.
void kernelAccAddForces(const int32_t*, const float*, const double*, const double*, const double*,
                        const double*, const double*, double*, int, int, int, int, int, int, int,
                        cudaStream_t) {}
void kernelAccMergeForces(const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                          const int32_t*, double*, int, cudaStream_t) {}
void kernelAccSumMasses(double*, const double*, const float*, int, int, int, cudaStream_t) {}
void kernelAccNonMerged(const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                        const double*, uint32_t*, const uint32_t*, float4*, double*,
                        const double*, int, cudaStream_t) {}
void kernelAccReleasedMerged(const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                             const int32_t*, const double*, uint32_t*, const uint32_t*, float4*,
                             double*, const double*, int, cudaStream_t) {}
void kernelAccMerged(const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                     const int32_t*, const double*, const double*, double*, uint32_t*,
                     const uint32_t*, double*, float4*, double*, double*, int, cudaStream_t) {}
void kernelAccSum(const uint32_t*, const uint32_t*, const uint32_t*, const double*, const float4*,
                  double*, double*, int, cudaStream_t) {}
