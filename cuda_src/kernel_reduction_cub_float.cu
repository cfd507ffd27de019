// CUB sums, minima and maxima of float arrays and the component-wise sum of
// float4 arrays.
#include "gpu/kernel_reduction.h"
#include "kernel_reduction_cub_template.h"

KESTROM_CUB_REDUCTION(FloatAdd, float, CubReductionSum)
KESTROM_CUB_REDUCTION(FloatMin, float, CubReductionMin)
KESTROM_CUB_REDUCTION(FloatMax, float, CubReductionMax)
KESTROM_CUB_REDUCTION(Float4Add, float4, CubReductionFloat4Sum)
