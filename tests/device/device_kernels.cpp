// The device test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "device/kernels/test_kernels.cu"
#endif
