// The rate, temperature and creep metal test kernels, compiled as C++ for the
// host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/rate_metal_kernels.cu"
#endif
