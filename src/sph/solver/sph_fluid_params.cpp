// The particle box, the kernel parameter block with the neighbour grid sized
// to it, and the per-step upload of the 3-D GPU SPH solver.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "device/runtime.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_reduction.h"
#include "sph/solver/sph_fluid.h"
#include "util.h"

namespace {

constexpr const char* kFile = "cplus/sph_fluid";
// Beyond this many cells the tables stop growing and the cells grow instead.
constexpr uint64_t kMaxGrownCells = 134217728;  // 2^27

// The overloads are picked by pointer type, so measureDomain can stay one template although the
// float and double kernels have different names.
void split_positions(const uint32_t* status, const float4* positions, float* x, float* y, float* z,
                     int n, float cx, float cy, float cz) {
  kernelSPHSplitPos(status, positions, x, y, z, n, cx, cy, cz, nullptr);
}
void split_positions(const uint32_t* status, const double4* positions, double* x, double* y,
                     double* z, int n, double cx, double cy, double cz) {
  kernelSPHSplitPos_d(status, positions, x, y, z, n, cx, cy, cz, nullptr);
}
std::pair<float, float> min_max(const float* a, uint64_t n, CachedAllocator& pool) {
  return kernelReductionFloatMinMax(a, n, pool, nullptr);
}
std::pair<double, double> min_max(const double* a, uint64_t n, CachedAllocator& pool) {
  return kernelReductionDoubleMinMax(a, n, pool, nullptr);
}

// A plane code that closes the grid: 1 (mirror) or 3.
bool closed_plane(int32_t code) {
  // Masking out bit 1 folds 3 (binary 11) onto 1, so codes 1 and 3 pass while 0 and 2 become 0 and
  // fail.
  return (code & ~2) == 1;
}

// floor(length / s) as a cell count: at least 1, at most 2^32 - 1.
template <class Real>
uint32_t cell_count(Real length, Real s) {
  const Real cells = std::floor(length / s);
  // Written as a negated comparison so that a result that is not a number lands here too, along
  // with zero and negative ones. A count of at least 1 is what lets gridCells and
  // saturated_product divide by it.
  if (!(cells >= Real(1))) return 1;
  // Converting a floating value beyond the integer range is undefined, so the cap comes before the
  // cast. In float the constant rounds to 2^32, and the next float below it still fits.
  if (cells >= Real(4294967295.0)) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(cells);
}

// Saturates instead of wrapping: a wrapped product could come out small and pass the comparison
// with cellCount, although the grid is far larger than the tables.
uint64_t saturated_product(const uint32_t counts[3]) {
  uint64_t total = 1;
  for (int k = 0; k < 3; ++k) {
    // The integer division tells beforehand whether the multiplication would overflow. Two counts
    // of 2^32 - 1 still fit; a third count of 2 then returns the maximum.
    if (total > std::numeric_limits<uint64_t>::max() / counts[k]) {
      return std::numeric_limits<uint64_t>::max();
    }
    total *= counts[k];
  }
  return total;
}

}  // namespace

template <class Real>
SPHRealFields<Real> SPHFluidSolver::realFields() {
  if constexpr (std::is_same_v<Real, float>) {
    // The box and the support radius are handed out as pointers, so writes through this struct
    // land in the solver's own members. measureDomain and buildParams rely on that.
    return {domainMinF,       domainMaxF,       &supportRadiusF,
            boundaryBoxF,     smoothingRatioF,  boundaryOffsetFactorF,
            densityRatioMinF, densityRatioMaxF, &paramsF};
  } else {
    return {domainMinD,       domainMaxD,       &supportRadiusD,
            boundaryBoxD,     smoothingRatioD,  boundaryOffsetFactorD,
            densityRatioMinD, densityRatioMaxD, &paramsD};
  }
}

void SPHFluidSolver::calculateDomain(SPHFluidStructureRun) {
  if (doublePrecision) {
    measureDomain<double>();
  } else {
    measureDomain<float>();
  }
}

// Inactive particles among the first count give the centre of the previous
// box, which lies inside it.
template <class Real>
void SPHFluidSolver::measureDomain() {
  const uint32_t count = std::min(activeCount, particleCount);
  // Leaving before boxWidened is cleared keeps both the old box and the flag, from which
  // buildParams knows that it must start again from unwidenedBox.
  if (count == 0) return;
  boxWidened = false;
  const SPHRealFields<Real> f = realFields<Real>();
  Real centre[3];
  // Read before the last loop overwrites the box with the new extents.
  for (int k = 0; k < 3; ++k) centre[k] = (f.domainMin[k] + f.domainMax[k]) * Real(0.5);
  Real* split[3] = {static_cast<Real*>(d.splitX), static_cast<Real*>(d.splitY),
                    static_cast<Real*>(d.splitZ)};
  split_positions(static_cast<const uint32_t*>(d.status),
                  static_cast<const SPHReal4<Real>*>(d.positions), split[0], split[1], split[2],
                  static_cast<int>(count), centre[0], centre[1], centre[2]);
  for (int k = 0; k < 3; ++k) {
    const auto [low, high] = min_max(split[k], count, cachedAllocator);
    f.domainMin[k] = low;
    f.domainMax[k] = high;
  }
}

template <class Real>
uint64_t SPHFluidSolver::gridCells(const Real length[3], Real s, uint32_t counts[3],
                                   Real edges[3]) const {
  for (int k = 0; k < 3; ++k) {
    // The edge is the length over a whole number of cells, so the cells tile the box exactly:
    // length 10 with s = 3 gives 3 cells of 3.33. Rounding the count down keeps an edge from
    // falling below s, except on an axis shorter than s, which becomes one cell of its own length.
    counts[k] = cell_count(length[k], s);
    edges[k] = length[k] / static_cast<Real>(counts[k]);
  }
  return saturated_product(counts);
}

void SPHFluidSolver::reallocateCellTables(uint32_t capacity) {
  // Widened to 64 bits before the addition, as a capacity of 2^32 - 1 would otherwise wrap to 0.
  const uint64_t entries = uint64_t{capacity} + 1;
  for (void** table : {&d.cellStart, &d.cellEnd, &d.boundaryCellStart, &d.boundaryCellEnd}) {
    const bool boundaryTable = table == &d.boundaryCellStart || table == &d.boundaryCellEnd;
    if (boundaryTable && mirrorBoundaryInt != 1) continue;
    // The contents are not carried over, so a reorder has to fill the tables again before anything
    // reads them.
    __freeDevice(*table, kFile, __LINE__);
    *table = __allocDevice(entries, 4, kFile, __LINE__);
  }
}

template <class Real>
SPHParamsBlock<Real> SPHFluidSolver::buildParams(const SPHFluidStructureRun& run) {
  const SPHRealFields<Real> f = realFields<Real>();
  // lower and upper alias the solver's box, so the widening and clipping below outlast this call.
  // s is a copy that goes back to the solver only through enlarge.
  Real* lower = f.domainMin;
  Real* upper = f.domainMax;
  Real s = *f.supportRadius;

  // Widen by two cells; clip to the closed planes that the box reaches. A
  // box kept since the last widening (no particle in play) is widened from
  // where it was, so that waiting in an emitter does not grow the grid.
  for (int k = 0; k < 3; ++k) {
    // Without the restore, a box of 0 to 1 with s = 0.1 would become -0.2 to 1.2 in one call and
    // -0.4 to 1.4 in the next.
    if (boxWidened) {
      lower[k] = static_cast<Real>(unwidenedBox[k]);
      upper[k] = static_cast<Real>(unwidenedBox[3 + k]);
    } else {
      // Held as double for both precisions; a float survives the round trip unchanged.
      unwidenedBox[k] = static_cast<double>(lower[k]);
      unwidenedBox[3 + k] = static_cast<double>(upper[k]);
    }
  }
  boxWidened = true;
  for (int k = 0; k < 3; ++k) {
    lower[k] -= Real(2) * s;
    upper[k] += Real(2) * s;
  }
  if (mirrorBoundaryInt == 1) {
    // Decided afresh on each call: it ends up true if at least one closed plane clipped the box,
    // and solidStep then sorts the boundary keys as well.
    mirrorBoundary = false;
    for (int k = 0; k < 3; ++k) {
      // Entries 0 to 2 are the lower planes and 3 to 5 the upper ones, in boundaryBox and
      // faceTypes alike. An upper bound of 1.2 against a closed plane at 1.0 is cut to 1.0; with
      // an open plane it stays 1.2.
      if (upper[k] >= f.boundaryBox[3 + k] && closed_plane(faceTypes[3 + k])) {
        upper[k] = f.boundaryBox[3 + k];
        mirrorBoundary = true;
      }
    }
    for (int k = 0; k < 3; ++k) {
      if (f.boundaryBox[k] >= lower[k] && closed_plane(faceTypes[k])) {
        lower[k] = f.boundaryBox[k];
        mirrorBoundary = true;
      }
    }
  }

  Real length[3];
  for (int k = 0; k < 3; ++k) length[k] = upper[k] - lower[k];
  uint32_t counts[3];
  Real edges[3];
  uint64_t total = gridCells(length, s, counts, edges);

  SPHParamsBlock<Real> p{};
  // The block takes its properties from the first part's record alone; with no part or no record
  // each of them reads as 0.
  const float* part1 = partCount > 0 && run.prop != nullptr ? run.prop : nullptr;
  const auto property = [part1](int k) { return part1 ? static_cast<Real>(part1[k]) : Real(0); };
  // For example, property 1 = 2.25e9 and property 0 = 1000 give 1500.
  p.sound_speed = std::sqrt(property(1) / property(0));
  p.reference_density = property(0);
  p.viscosity = property(2);
  p.min_pressure = property(3);
  p.property_5 = property(5);
  p.property_6 = property(6);
  p.property_57 = property(57);
  Real gravity[3] = {Real(0), Real(0), Real(0)};
  for (int e = 0; e < 3 && run.gravity != nullptr && run.gravityAxes != nullptr; ++e) {
    // Axes are numbered from 1. Other values are skipped, and entries that name the same axis add
    // up.
    const int32_t axis = run.gravityAxes[e];
    if (axis >= 1 && axis <= 3) gravity[axis - 1] += static_cast<Real>(run.gravity[e]);
  }

  // The product is 1 only when each axis has a single cell, which is also what cell_count returns
  // for a length that is not a number. The test stands before the enlarging, so cells merged there
  // cannot trigger it.
  if (total == 1) {
    std::printf("num boxes == 1\n");
    std::fflush(stdout);
    stop_code_(1);
  }

  // Enlarge the cells until the grid fits the tables: the volume over the
  // capacity first; a thin axis (one cell shorter than the edge) can still
  // leave too many cells, then the edge grows by the remaining ratio.
  const auto enlarge = [&] {
    const Real volume = length[0] * length[1] * length[2];
    // The edge at which cubic cells would just fill the capacity: volume 8 and 1000 cells give
    // 0.2.
    const Real wanted = std::pow(volume / static_cast<Real>(cellCount), Real(1) / Real(3));
    if (wanted > s) s = wanted;
    total = gridCells(length, s, counts, edges);
    for (int guard = 0; total > cellCount && guard < 4096; ++guard) {
      const Real ratio = std::cbrt(static_cast<Real>(total) / static_cast<Real>(cellCount));
      // 1331 cells against a capacity of 1000 give a factor of 1.1. The floor of 1.01 keeps the
      // edge growing when the ratio is close to 1, and the guard bounds the loop.
      s *= std::max(ratio, Real(1.01));
      total = gridCells(length, s, counts, edges);
    }
    *f.supportRadius = s;
  };
  if (total > cellCount) {
    if (!(growOnDemand || cellCountFromParticles)) {
      enlarge();
    } else {
      std::size_t freeBytes = 0;
      std::size_t totalBytes = 0;
      const cudaError_t result = cudaMemGetInfo(&freeBytes, &totalBytes);
      if (result != cudaSuccess) {
        std::printf("Error: cudaMemGetInfo fails, %s \n", cudaGetErrorString(result));
        std::fflush(stdout);
        stop_code_(1);
      }
      // cellStart and cellEnd at twice the cell count take 2 x 2 x 4 = 16 bytes per cell, apart
      // from their extra entry. The first test keeps 16 * total from wrapping when total is
      // saturated.
      const bool roomy =
          total <= std::numeric_limits<uint64_t>::max() / 16 && 16 * total <= uint64_t{freeBytes};
      // Too little free memory enlarges the cells but leaves growth allowed for a later call;
      // passing kMaxGrownCells clears both flags. A total of 67108864 may still double, one cell
      // more may not.
      if (!roomy) {
        enlarge();
      } else if (2 * total > kMaxGrownCells) {
        growOnDemand = false;
        cellCountFromParticles = false;
        std::printf("Warning: switch mode\n");
        enlarge();
        std::printf("Increase SPH cell size to %f \n",
                    static_cast<double>((edges[0] + edges[1] + edges[2]) / Real(3)));
        std::fflush(stdout);
      } else {
        // Doubling leaves room for the box to spread before the tables must be replaced again. The
        // cast fits, since the value is at most 2^27 here.
        cellCount = static_cast<uint32_t>(2 * total);
        reallocateCellTables(cellCount);
      }
    }
  }

  // Filled after the fitting, which may have changed the counts, the edges and cellCount.
  p.cell_count_x = counts[0];
  p.cell_count_y = counts[1];
  p.cell_count_z = counts[2];
  p.grid_origin_x = lower[0];
  p.grid_origin_y = lower[1];
  p.grid_origin_z = lower[2];
  p.cell_size_x = edges[0];
  p.cell_size_y = edges[1];
  p.cell_size_z = edges[2];
  p.grid_length_x = length[0];
  p.grid_length_y = length[1];
  p.grid_length_z = length[2];
  p.max_cells = cellCount;
  p.boundary_min_x = f.boundaryBox[0];
  p.boundary_min_y = f.boundaryBox[1];
  p.boundary_min_z = f.boundaryBox[2];
  p.boundary_max_x = f.boundaryBox[3];
  p.boundary_max_y = f.boundaryBox[4];
  p.boundary_max_z = f.boundaryBox[5];
  p.boundary_offset_factor = f.boundaryOffsetFactor;
  p.boundary_type_min_x = faceTypes[0];
  p.boundary_type_min_y = faceTypes[1];
  p.boundary_type_min_z = faceTypes[2];
  p.boundary_type_max_x = faceTypes[3];
  p.boundary_type_max_y = faceTypes[4];
  p.boundary_type_max_z = faceTypes[5];
  p.smoothing_ratio = f.smoothingRatio;
  p.density_ratio_max = f.densityRatioMax;
  p.density_ratio_min = f.densityRatioMin;
  p.gravity_x = gravity[0];
  p.gravity_y = gravity[1];
  p.gravity_z = gravity[2];
  // Negative values are raised to 0 first, as the cast would turn -1 into 4294967295.
  p.history_count = static_cast<uint32_t>(std::max(historyCount, 0));
  p.state_slot = static_cast<uint32_t>(std::max(stateSlot, 0));
  p.constraint_slot = static_cast<uint32_t>(std::max(constraintSlot, 0));
  return p;
}

SPHParams SPHFluidSolver::constructParams(SPHFluidStructureRun run) {
  return buildParams<float>(run);
}

SPHParams_d SPHFluidSolver::constructParams_d(SPHFluidStructureRun run) {
  return buildParams<double>(run);
}

void SPHFluidSolver::setDeviceMemory(SPHFluidStructureRun run) {
  // Queued device work is waited for before the uploads, so that they do not overwrite arrays a
  // running kernel still reads.
  timerSort->startTimer(TimerType::send);
  (void)cudaDeviceSynchronize();
  const uint64_t n = particleCount;
  // In mode 1 the host's statuses go up here and solidResults brings them back after every step,
  // so host and device take turns on the same array.
  if (run.erosionMode == 1) __copyArrayHtoD(n, 4, run.fail, d.status, kFile, __LINE__);
  // Without pullEveryStep the forces go up at time 0 and the device copy then stands for the later
  // steps.
  if (run.pullEveryStep == 1 || run.time == 0.0) uploadReals(run.force, 4 * n, d.externalForces);
  timerSort->stopTimer(TimerType::send);
}

// sph_fluid_solid.cpp uses realFields without seeing its definition, so the instantiations have to
// be made here for the link to succeed.
template SPHRealFields<float> SPHFluidSolver::realFields<float>();
template SPHRealFields<double> SPHFluidSolver::realFields<double>();
template SPHParams SPHFluidSolver::buildParams<float>(const SPHFluidStructureRun&);
template SPHParams_d SPHFluidSolver::buildParams<double>(const SPHFluidStructureRun&);
