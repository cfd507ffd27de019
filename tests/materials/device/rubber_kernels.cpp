// The rubber and laminate test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/rubber_kernels.cu"
#endif
