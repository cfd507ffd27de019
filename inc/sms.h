// Selective mass scaling services beyond the stage entry points.
#pragma once

#include <cstdint>
#include <span>

// True when the scaled mass matrix is stored in the GPU layout (both
// triangles, breadth-first numbering); the CPU layout otherwise.
bool sms_gpu_layout_();
// Breadth-first node numbering that keeps coupled nodes close: reorder holds
// (matrix number of node k, node of matrix number k) pairs.
void sms_breadth_first_numbering_(int32_t n, std::span<int32_t> reorder);
