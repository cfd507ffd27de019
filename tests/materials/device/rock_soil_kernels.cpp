// The rock and soil test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/rock_soil_kernels.cu"
#endif
