// The soil, glass and sandwich-sheet test kernels, compiled as C++ for the
// host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/soil_glass_sandwich_kernels.cu"
#endif
