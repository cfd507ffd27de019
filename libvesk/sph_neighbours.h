// The neighbour grid's cell arithmetic, the 27-cell neighbour loop and the
// cubic B-spline smoothing kernel, shared by every particle-interaction
// kernel of the library. Everything here is a host-and-device template over
// the real type (float or double) and, for the kernel function, the
// dimension.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/device.h"
#include "module_frame.h"
#include "vesk.h"

namespace vesk {

template <class Real>
struct Vec4Of;
template <>
struct Vec4Of<float> {
  using type = float4;
};
template <>
struct Vec4Of<double> {
  using type = double4;
};
// The four-component record of a precision: positions (x, y, z, h),
// velocities (vx, vy, vz, m).
template <class Real>
using Real4 = typename Vec4Of<Real>::type;

// Marks an empty cell besides start >= end.
inline constexpr uint32_t kEmptyCell = 0xFFFFFFFFu;

// Real to 32-bit signed integer as the device converts: saturated at the
// range ends, 0 for not-a-number.
template <class Real>
KESTROM_HD inline int32_t to_int32(Real v) {
  if (!(v == v)) return 0;
  if (v >= Real(2147483647.0)) return 2147483647;
  if (v <= Real(-2147483648.0)) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

// Cell coordinate along one axis, rounded toward minus infinity: a point on
// the face origin + k * size belongs to cell k.
template <class Real>
KESTROM_HD inline int32_t cell_coordinate(Real x, Real origin, Real size) {
  return to_int32(std::floor((x - origin) / size));
}

struct CellCoordinates {
  int32_t x, y, z;
};

template <class Real>
KESTROM_HD inline CellCoordinates cell_of(Real x, Real y, Real z, const SPHParamsBlock<Real>& p) {
  return CellCoordinates{cell_coordinate(x, p.grid_origin_x, p.cell_size_x),
                         cell_coordinate(y, p.grid_origin_y, p.cell_size_y),
                         cell_coordinate(z, p.grid_origin_z, p.cell_size_z)};
}

// The faces a particle mirrors across: per axis the face of the half of the
// grid it lies in (the upper one when its cell's centre lies above the
// grid's middle); a face whose condition is not mirror (1) puts every image
// out of reach. Only the outer cells hold particles within reach of a face,
// so on three cells or more this is "cell above half the count"; on two
// cells that rule would give the upper cell no upper face. On a single cell
// the mirror plane is taken, the nearer one when both are, so that a slab
// only a few particles thick between two mirror planes is held by both.
template <class Real>
struct MirrorFaces {
  Real plane[3];
  bool mirror[3];
  Real opposite[3];       // the other face of each axis
  bool opposite_mirror[3];  // it mirrors and does not coincide with `plane`
};

template <class Real>
KESTROM_HD inline MirrorFaces<Real> mirror_faces(const Real4<Real>& x,
                                                 const SPHParamsBlock<Real>& p) {
  const CellCoordinates c = cell_of(x.x, x.y, x.z, p);
  const int32_t cell[3] = {c.x, c.y, c.z};
  const uint32_t count[3] = {p.cell_count_x, p.cell_count_y, p.cell_count_z};
  const Real at[3] = {x.x, x.y, x.z};
  const Real lower[3] = {p.boundary_min_x, p.boundary_min_y, p.boundary_min_z};
  const Real upper[3] = {p.boundary_max_x, p.boundary_max_y, p.boundary_max_z};
  const int32_t lower_type[3] = {p.boundary_type_min_x, p.boundary_type_min_y,
                                 p.boundary_type_min_z};
  const int32_t upper_type[3] = {p.boundary_type_max_x, p.boundary_type_max_y,
                                 p.boundary_type_max_z};
  MirrorFaces<Real> f{};
  for (int k = 0; k < 3; ++k) {
    bool up = int64_t{2} * cell[k] + 1 > int64_t{count[k]};
    if (count[k] == 1u) {
      const bool low_mirror = lower_type[k] == 1, high_mirror = upper_type[k] == 1;
      up = high_mirror && (!low_mirror || Real(2) * at[k] > lower[k] + upper[k]);
    }
    f.plane[k] = up ? upper[k] : lower[k];
    f.mirror[k] = (up ? upper_type[k] : lower_type[k]) == 1;
    f.opposite[k] = up ? lower[k] : upper[k];
    f.opposite_mirror[k] = (up ? lower_type[k] : upper_type[k]) == 1 && lower[k] != upper[k];
  }
  return f;
}

// A cell coordinate reduced modulo its axis count as an unsigned number;
// inside the grid it is unchanged (no division). A count of 0, which no
// solver block holds, gives 0 rather than a division by zero.
KESTROM_HD inline uint32_t wrap_coordinate(int32_t c, uint32_t count) {
  const auto u = static_cast<uint32_t>(c);
  return u < count ? u : (count > 1 ? u % count : 0u);
}

// Key of cell coordinates, each first reduced modulo its axis count. The
// products are full 32-bit products, exact for every grid of at most 2^32
// cells.
template <class Real>
KESTROM_HD inline uint32_t cell_key(CellCoordinates c, const SPHParamsBlock<Real>& p) {
  const uint32_t x = wrap_coordinate(c.x, p.cell_count_x);
  const uint32_t y = wrap_coordinate(c.y, p.cell_count_y);
  const uint32_t z = wrap_coordinate(c.z, p.cell_count_z);
  return (z * p.cell_count_y + y) * p.cell_count_x + x;
}

// Visits the 27 cells around the cell of (x, y, z) in the order dz, dy,
// dx = -1, 0, +1 (dx innermost), cells outside the grid and empty cells
// left out: visit(start, end) gets each cell's sorted range.
template <class Real, class Visit>
KESTROM_HD inline void for_each_cell(Real x, Real y, Real z, const SPHParamsBlock<Real>& p,
                                     const uint32_t* cell_start, const uint32_t* cell_end,
                                     Visit&& visit) {
  const CellCoordinates c = cell_of(x, y, z, p);
  const int32_t count[3] = {static_cast<int32_t>(p.cell_count_x),
                            static_cast<int32_t>(p.cell_count_y),
                            static_cast<int32_t>(p.cell_count_z)};
  for (int32_t dz = -1; dz <= 1; ++dz) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const CellCoordinates n{static_cast<int32_t>(static_cast<uint32_t>(c.x) + dx),
                                static_cast<int32_t>(static_cast<uint32_t>(c.y) + dy),
                                static_cast<int32_t>(static_cast<uint32_t>(c.z) + dz)};
        if (n.x < 0 || n.x >= count[0] || n.y < 0 || n.y >= count[1] || n.z < 0 ||
            n.z >= count[2]) {
          continue;
        }
        const uint32_t key = cell_key(n, p);
        const uint32_t start = cell_start[key];
        const uint32_t end = cell_end[key];
        if (start == kEmptyCell || start >= end) continue;
        visit(start, end);
      }
    }
  }
}

// Visits the cells at offsets lo ... hi - 1 from cell c on every axis (dz
// outermost, dx innermost), cells outside the grid and empty cells left
// out: visit(start, end) gets each cell's range and returns false to stop
// the walk. Returns false when stopped.
template <class Real, class Visit>
KESTROM_HD inline bool for_each_cell_in_range(CellCoordinates c, int32_t lo, int32_t hi,
                                              const SPHParamsBlock<Real>& p,
                                              const uint32_t* cell_start, const uint32_t* cell_end,
                                              Visit&& visit) {
  const int32_t count[3] = {static_cast<int32_t>(p.cell_count_x),
                            static_cast<int32_t>(p.cell_count_y),
                            static_cast<int32_t>(p.cell_count_z)};
  for (int32_t dz = lo; dz < hi; ++dz)
    for (int32_t dy = lo; dy < hi; ++dy)
      for (int32_t dx = lo; dx < hi; ++dx) {
        const CellCoordinates q{c.x + dx, c.y + dy, c.z + dz};
        if (q.x < 0 || q.x >= count[0] || q.y < 0 || q.y >= count[1] || q.z < 0 ||
            q.z >= count[2]) {
          continue;
        }
        const uint32_t key = cell_key(q, p);
        const uint32_t start = cell_start[key], end = cell_end[key];
        if (start == kEmptyCell || start >= end) continue;
        if (!visit(start, end)) return false;
      }
  return true;
}

// Most candidates of the 27 cells lie well beyond the reach: those are
// dropped on the squared distance, with a margin far above the rounding of
// the root, so that the exact test on r decides every other one as before.
template <class Real>
KESTROM_HD inline bool out_of_reach(Real r2, Real reach) {
  return r2 > reach * reach * Real(1.001);
}

// The sorted places start ... end - 1 not dropped on the squared distance
// from (x, y, z) (reach * (h + h_j)), in order: the distances of a run of
// places are taken first and the places kept without a branch, so that the
// few near ones do not cost a mispredicted branch each.
template <class Real, class Visit>
KESTROM_HD inline void for_each_near_candidate(Real x, Real y, Real z, Real h, Real reach,
                                               uint32_t start, uint32_t end,
                                               const Real4<Real>* positions, Visit&& visit) {
  constexpr uint32_t kRun = 32;
  for (uint32_t first = start; first < end; first += kRun) {
    const uint32_t last = end - first > kRun ? first + kRun : end;
    uint32_t near[kRun];
    uint32_t count = 0;
    for (uint32_t j = first; j < last; ++j) {
      const Real4<Real> q = positions[j];
      const Real sx = x - q.x;
      const Real sy = y - q.y;
      const Real sz = z - q.z;
      const Real r2 = sx * sx + sy * sy + sz * sz;
      near[count] = j;
      count += out_of_reach(r2, reach * (h + q.w)) ? 0u : 1u;
    }
    for (uint32_t k = 0; k < count; ++k) visit(near[k]);
  }
}

// What the loop does with a neighbour cell outside the grid.
enum class OutsideCells { kSkip, kWrap };

// Visits the neighbours of a particle at (x, y, z) with smoothing length h:
// the 27 cells around its own in the order dz, dy, dx = -1, 0, +1 (dx
// innermost), every sorted particle j of each non-empty cell in order, with
// j != self, accept(j) true and 1e-15 < r < reach (h + h_j) (reach 1: the
// support 2 h_ij of the smoothing kernel). visit(j, dx, dy, dz, r) gets the
// separation x_i - x_j. Returns the number of neighbours visited.
template <OutsideCells Mode, class Real, class Accept, class Visit>
KESTROM_HD inline uint32_t for_each_neighbour(Real x, Real y, Real z, Real h, uint32_t self,
                                              const SPHParamsBlock<Real>& p,
                                              const uint32_t* cell_start, const uint32_t* cell_end,
                                              const Real4<Real>* sorted_positions, Accept&& accept,
                                              Visit&& visit, Real reach = Real(1)) {
  const CellCoordinates c = cell_of(x, y, z, p);
  const int32_t count[3] = {static_cast<int32_t>(p.cell_count_x),
                            static_cast<int32_t>(p.cell_count_y),
                            static_cast<int32_t>(p.cell_count_z)};
  uint32_t found = 0;
  for (int32_t dz = -1; dz <= 1; ++dz) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        // Wrapping arithmetic: a coordinate at the int32 range end must not
        // overflow; it only ever lands outside the grid.
        const CellCoordinates n{static_cast<int32_t>(static_cast<uint32_t>(c.x) + dx),
                                static_cast<int32_t>(static_cast<uint32_t>(c.y) + dy),
                                static_cast<int32_t>(static_cast<uint32_t>(c.z) + dz)};
        if constexpr (Mode == OutsideCells::kSkip) {
          if (n.x < 0 || n.x >= count[0] || n.y < 0 || n.y >= count[1] || n.z < 0 ||
              n.z >= count[2]) {
            continue;
          }
        }
        const uint32_t key = cell_key(n, p);
        const uint32_t start = cell_start[key];
        const uint32_t end = cell_end[key];
        if (start == kEmptyCell || start >= end) continue;
        for_each_near_candidate(x, y, z, h, reach, start, end, sorted_positions, [&](uint32_t j) {
          if (j == self || !accept(j)) return;
          const Real4<Real> q = sorted_positions[j];
          const Real sx = x - q.x;
          const Real sy = y - q.y;
          const Real sz = z - q.z;
          const Real r = std::sqrt(sx * sx + sy * sy + sz * sz);
          if (!(r > Real(1e-15)) || !(r < reach * (h + q.w))) return;
          visit(j, sx, sy, sz, r);
          ++found;
        });
      }
    }
  }
  return found;
}

// The same neighbours gathered in batches of max_neighbor_number indices:
// batch(list, count) evaluates a full batch, and after the last cell what
// is left, so that sums over the batches run in acceptance order.
template <OutsideCells Mode, class Real, class Accept, class Batch>
KESTROM_HD inline uint32_t for_each_neighbour_batch(Real x, Real y, Real z, Real h, uint32_t self,
                                                    const SPHParamsBlock<Real>& p,
                                                    const uint32_t* cell_start,
                                                    const uint32_t* cell_end,
                                                    const Real4<Real>* sorted_positions,
                                                    Accept&& accept, Batch&& batch) {
  constexpr uint32_t kCapacity = max_neighbor_number;
  uint32_t list[kCapacity];
  uint32_t held = 0;
  const uint32_t found =
      for_each_neighbour<Mode>(x, y, z, h, self, p, cell_start, cell_end, sorted_positions, accept,
                               [&](uint32_t j, Real, Real, Real, Real) {
                                 list[held++] = j;
                                 if (held == kCapacity) {
                                   batch(static_cast<const uint32_t*>(list), held);
                                   held = 0;
                                 }
                               });
  if (held > 0) batch(static_cast<const uint32_t*>(list), held);
  return found;
}

// Cubic B-spline with support 2h (h the mean smoothing length of the pair),
// normalised in 1, 2 or 3 dimensions.
template <class Real, int Dim>
struct CubicSpline {
  static constexpr double kPi = 3.14159265358979323846;
  static constexpr Real sigma =
      Dim == 1 ? Real(1.0) : (Dim == 2 ? Real(15.0 / (7.0 * kPi)) : Real(3.0 / (2.0 * kPi)));

  KESTROM_HD static Real power(Real h, int k) {
    Real v = Real(1);
    for (int i = 0; i < k; ++i) v *= h;
    return v;
  }

  // W(r, h).
  KESTROM_HD static Real value(Real r, Real h) {
    const Real q = r / h;
    const Real norm = sigma / power(h, Dim);
    if (q <= Real(1)) return norm * (Real(2.0 / 3.0) - q * q + q * q * q * Real(0.5));
    if (q <= Real(2)) {
      const Real t = Real(2) - q;
      return norm * t * t * t / Real(6);
    }
    return Real(0);
  }

  // The factor f of the gradient grad W = f * (x_i - x_j).
  KESTROM_HD static Real gradient_factor(Real r, Real h) {
    const Real q = r / h;
    if (q <= Real(1)) return sigma / power(h, Dim + 2) * (Real(1.5) * q - Real(2));
    if (q <= Real(2)) {
      const Real t = Real(2) - q;
      return -sigma / power(h, Dim + 1) * t * t * Real(0.5) / r;
    }
    return Real(0);
  }
};

}  // namespace vesk
