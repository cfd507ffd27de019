// KESTROM_HD marks a function that runs on the device and on the host (the
// per-thread bodies of kernels): __host__ __device__ under nvcc, nothing for
// the host compiler.
#pragma once

#if defined(__CUDACC__)
#define KESTROM_HD __host__ __device__
#else
#define KESTROM_HD
#endif
