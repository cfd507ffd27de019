// Per-thread work of the uniform-grid hash and of the cell-start search,
// shared by the device kernels and the host device.
#pragma once

#include <math.h>

#include <cstddef>
#include <cstdint>

#include "cub_storage.h"
#include "device/qualifiers.h"
#include "device/runtime.h"

namespace grid {

inline constexpr uint32_t kBlockSize = 256;

// The hash of points that are not hashed: one past the cell count, so that
// they sort last and their run lands at that index of tables of cells + 2.
KESTROM_HD inline uint32_t invalidHash(uint3 cells) {
  return cells.x * cells.y * cells.z + 1u;
}

// Both faces of the box count as inside; a NaN coordinate is outside.
KESTROM_HD inline bool insideSpan(float p, float lower, float upper) {
  return p >= lower && p <= upper;
}

// Cell of a coordinate inside its span. A point on the upper face (or
// rounded onto it) belongs to the last cell.
KESTROM_HD inline uint32_t cellCoordinate(float p, float lower, float size, uint32_t cells) {
  const float c = floorf((p - lower) / size);
  if (!(c < static_cast<float>(cells))) return cells - 1u;
  return c > 0.0f ? static_cast<uint32_t>(c) : 0u;
}

// Value test of filter kind Kind (1 >, 2 <, 3 ==; others none, reading no
// value). A NaN value fails every test.
template <uint32_t Kind>
KESTROM_HD inline bool passesValueTest(const HashCriterion& criterion, uint32_t i) {
  if constexpr (Kind == 1u || Kind == 2u || Kind == 3u) {
    const float value =
        criterion.values[static_cast<std::size_t>(criterion.stride) * i + criterion.offset];
    if constexpr (Kind == 1u) return value > criterion.threshold;
    if constexpr (Kind == 2u) return value < criterion.threshold;
    if constexpr (Kind == 3u) return value == criterion.threshold;
  }
  return true;
}

template <uint32_t Kind>
KESTROM_HD inline void calculate_hash_body(uint32_t i, uint32_t* hash, uint32_t* index,
                                           const float4* positions, const uint32_t* ids,
                                           float3 lower, float3 upper, float3 cellSize, uint3 cells,
                                           const HashCriterion& criterion) {
  const float4 p = positions[i];
  uint32_t h = invalidHash(cells);
  const bool inside = insideSpan(p.x, lower.x, upper.x) && insideSpan(p.y, lower.y, upper.y) &&
                      insideSpan(p.z, lower.z, upper.z);
  const bool hasCells = cells.x != 0u && cells.y != 0u && cells.z != 0u;
  if (inside && hasCells && ids[i] == criterion.id && passesValueTest<Kind>(criterion, i)) {
    const uint32_t cx = cellCoordinate(p.x, lower.x, cellSize.x, cells.x);
    const uint32_t cy = cellCoordinate(p.y, lower.y, cellSize.y, cells.y);
    const uint32_t cz = cellCoordinate(p.z, lower.z, cellSize.z, cells.z);
    h = (cz * cells.y + cy) * cells.x + cx;
  }
  hash[i] = h;
  index[i] = i;
}

// Position i of the sorted hashes with its hash and the one before it
// (`previous`, unused at i = 0): a run starts where the hash changes.
KESTROM_HD inline void find_cell_start_body(uint32_t i, uint32_t n, uint32_t h, uint32_t previous,
                                            uint32_t* cellStart, uint32_t* cellEnd) {
  if (i == 0u || h != previous) {
    cellStart[h] = i;
    if (i > 0u) cellEnd[previous] = i;
  }
  if (i == n - 1u) cellEnd[h] = n;
}

}  // namespace grid
