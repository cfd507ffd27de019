// The polymer and tissue test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/polymer_kernels.cu"
#endif
