// The METAL and Mie-Grueneisen test kernels, compiled as C++ for the host
// device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/metal_kernels.cu"
#endif
