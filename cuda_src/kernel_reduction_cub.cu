// CUB sums, minima and maxima of signed and unsigned 32-bit arrays.
#include "gpu/kernel_reduction.h"
#include "kernel_reduction_cub_template.h"

KESTROM_CUB_REDUCTION(IntAdd, int32_t, CubReductionSum)
KESTROM_CUB_REDUCTION(IntMin, int32_t, CubReductionMin)
KESTROM_CUB_REDUCTION(IntMax, int32_t, CubReductionMax)
KESTROM_CUB_REDUCTION(UintAdd, uint32_t, CubReductionSum)
KESTROM_CUB_REDUCTION(UintMin, uint32_t, CubReductionMin)
KESTROM_CUB_REDUCTION(UintMax, uint32_t, CubReductionMax)
