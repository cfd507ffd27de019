// The box and the neighbour grid of a 2-D SPH step: the bounds of the
// active particles, the parameter block over the widened box, and the
// sizing of the cell tables (grown by doubling the need in automatic mode,
// otherwise the cells enlarged to fit).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gpu/kernel_reduction.h"
#include "sph/twod/sph_2D.h"
#include "util.h"

namespace {

constexpr const char* kFile = "cplus/sph_2D";
// Largest cell table of the automatic growth: 2^27 entries.
constexpr uint64_t kMaxGrownCells = 134217728;
// Bytes of device memory per cell of the two tables and their growth room.
constexpr uint64_t kBytesPerCell = 16;

constexpr int kRho0 = 0, kBulk = 1;

}  // namespace

void SPH2DSolver::calculateDomain() {
  float centre[3];
  for (int k = 0; k < 3; ++k) centre[k] = 0.5f * (domainMin[k] + domainMax[k]);
  const auto n = static_cast<uint64_t>(particleCount);
  float* split[3] = {static_cast<float*>(d.splitX), static_cast<float*>(d.splitY),
                     static_cast<float*>(d.splitZ)};
  kernelsph2DSplitPos(static_cast<const uint32_t*>(d.state), static_cast<const float4*>(d.pos),
                      split[0], split[1], split[2], centre[0], centre[1], centre[2], particleCount);
  // Without particles the box keeps its place.
  if (n == 0) return;
  for (int k = 0; k < 3; ++k)
    domainMin[k] = kernelReductionFloatMin(split[k], n, cachedAllocator, nullptr);
  for (int k = 0; k < 3; ++k)
    domainMax[k] = kernelReductionFloatMax(split[k], n, cachedAllocator, nullptr);
}

uint64_t SPH2DSolver::gridCells(const float length[3], float h, uint32_t counts[3],
                                float sizes[3]) {
  uint64_t total = 1;
  for (int k = 0; k < 3; ++k) {
    const float cells = length[k] / h;
    // Truncated; none becomes one (a saturated count for a grid beyond 2^32 cells).
    counts[k] = !(cells >= 1.0f)         ? 1u
                : cells >= 4294967295.0f ? 4294967295u
                                         : static_cast<uint32_t>(cells);
    sizes[k] = length[k] / float(counts[k]);
    total *= counts[k];
  }
  return total;
}

// The cell edge (Lx Ly Lz / capacity)^(1/3); when an axis shorter than that
// edge keeps one cell (a plane model's z) the grid would still exceed the
// tables, so the edge grows again until it fits.
uint64_t SPH2DSolver::enlargeCells(const float length[3], uint64_t total, uint32_t counts[3],
                                   float sizes[3]) {
  const float capacity = float(cellCapacity);
  float h = std::pow(length[0] * length[1] * length[2] / capacity, 0.33333334f);
  total = gridCells(length, h, counts, sizes);
  while (total > cellCapacity) {
    h *= 1.0001f * std::sqrt(float(total) / capacity);
    total = gridCells(length, h, counts, sizes);
  }
  cellSize = h;
  return total;
}

void SPH2DSolver::reallocateCellTables(uint32_t capacity) {
  __freeDevice(d.cellStart, kFile, __LINE__);
  __freeDevice(d.cellEnd, kFile, __LINE__);
  cellCapacity = capacity;
  d.cellStart = __allocDevice(capacity, 4, kFile, __LINE__);
  d.cellEnd = __allocDevice(capacity, 4, kFile, __LINE__);
}

SPH2DParams SPH2DSolver::constructParams(const SPH2DStructureRun& run) {
  const float h = cellSize;
  const float pad[3] = {1.5f * h, 1.5f * h, 0.5f * h};
  float length[3];
  for (int k = 0; k < 3; ++k) {
    domainMin[k] -= pad[k];
    domainMax[k] += pad[k];
    length[k] = domainMax[k] - domainMin[k];
  }
  uint32_t counts[3];
  float sizes[3];
  uint64_t total = gridCells(length, h, counts, sizes);
  if (total > cellCapacity) {
    std::size_t free = 0, all = 0;
    const cudaError_t query =
        autoCells ? (memoryQuery ? memoryQuery(&free, &all) : cudaMemGetInfo(&free, &all))
                  : cudaSuccess;
    if (query != cudaSuccess) {
      std::printf("Error: cudaMemGetInfo fails, %s \n", cudaGetErrorString(query));
      std::fflush(stdout);
      stop_code_(1);
    }
    if (!autoCells || kBytesPerCell * total > free) {
      total = enlargeCells(length, total, counts, sizes);
    } else if (2 * total > kMaxGrownCells) {
      autoCells = false;
      std::printf("Warning: switch mode\n");
      total = enlargeCells(length, total, counts, sizes);
      std::printf("Increase SPH cell size to %f \n",
                  static_cast<double>((sizes[0] + sizes[1] + sizes[2]) / 3.0f));
      std::fflush(stdout);
    } else {
      reallocateCellTables(static_cast<uint32_t>(2 * total));
    }
  }
  const float* p = run.prop;
  SPH2DParams b{};
  b.grid_origin_x = domainMin[0];
  b.grid_origin_y = domainMin[1];
  b.grid_origin_z = domainMin[2];
  b.cell_size_x = sizes[0];
  b.cell_size_y = sizes[1];
  b.cell_size_z = sizes[2];
  b.grid_length_x = length[0];
  b.grid_length_y = length[1];
  b.grid_length_z = length[2];
  b.grid_cells_x = counts[0];
  b.grid_cells_y = counts[1];
  b.grid_cells_z = counts[2];
  b.reference_sound_speed = std::sqrt(p[kBulk] / p[kRho0]);
  b.reference_density = p[kRho0];
  b.material_value_4 = p[4];
  b.material_value_2 = p[2];
  b.material_value_3 = p[3];
  b.viscosity_alpha = p[5];
  b.viscosity_beta = p[6];
  block = b;
  return b;
}
