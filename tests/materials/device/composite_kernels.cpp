// The orthotropic and composite test kernels, compiled as C++ for the host
// device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/composite_kernels.cu"
#endif
