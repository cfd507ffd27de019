// The concrete and rock test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/concrete_rock_kernels.cu"
#endif
