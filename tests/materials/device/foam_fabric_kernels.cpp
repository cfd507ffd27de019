// The foam, fabric and cable test kernels, compiled as C++ for the host
// device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/foam_fabric_kernels.cu"
#endif
