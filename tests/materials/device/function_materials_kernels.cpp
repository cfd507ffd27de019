// The FLUID, BATTERY, TOLVA and FUNCTION_HYPER test kernels, compiled as C++ for the host device.
#if !defined(KESTROM_DEVICE_CUDA)
#include "materials/kernels/function_materials_kernels.cu"
#endif
