// The ceramic and explosive test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/ceramic_explosive_kernels.cu"
#endif
