// The face-load test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "loads/kernels/face_load_kernels.cu"
#endif
