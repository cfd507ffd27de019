// The damage test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/damage_kernels.cu"
#endif
