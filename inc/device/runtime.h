// The device runtime interface for host code (no kernels): the CUDA runtime
// in the cuda build, the host device otherwise (inc/device/host_runtime.h).
#pragma once

#if defined(__CUDACC__) || defined(KESTROM_DEVICE_CUDA)
#include <cuda_runtime.h>
#define KESTROM_HOST_DEVICE 0
#else
#include "device/host_runtime.h"
#define KESTROM_HOST_DEVICE 1
#endif
