// The damping and periodic test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "loads/kernels/damping_kernels.cu"
#endif
