// The hot-forming test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/hot_forming_kernels.cu"
#endif
