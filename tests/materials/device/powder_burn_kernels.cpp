// The powder-burn test kernel, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/powder_burn_kernels.cu"
#endif
