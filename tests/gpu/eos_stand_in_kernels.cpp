// The stand-in device model with an equation of state, compiled as C++ for
// the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "gpu/kernels/eos_stand_in_kernels.cu"
#endif
