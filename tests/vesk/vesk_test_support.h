// Helpers of the SPH device library tests: grids, point clouds, one grid
// rebuild (keys, sort, cell bounds and gathers) in either precision, and the
// brute-force neighbour search the grid is checked against.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "gpu/gpu_api.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/launch_fixture.h"
#include "vesk.h"
#include "vesk/kernels/neighbour_probe.h"

namespace vesk_test {

template <class Real>
using Vec4 = vesk::Real4<Real>;

template <class Real>
Vec4<Real> vec4(double x, double y, double z, double w) {
  return Vec4<Real>{Real(x), Real(y), Real(z), Real(w)};
}

// A grid of counts[k] cells of edge size[k] from origin, with a table of
// max_cells cells.
template <class Real>
SPHParamsBlock<Real> grid(const double origin[3], const double size[3], const uint32_t counts[3],
                          uint32_t max_cells) {
  SPHParamsBlock<Real> p{};
  p.cell_count_x = counts[0];
  p.cell_count_y = counts[1];
  p.cell_count_z = counts[2];
  p.grid_origin_x = Real(origin[0]);
  p.grid_origin_y = Real(origin[1]);
  p.grid_origin_z = Real(origin[2]);
  p.cell_size_x = Real(size[0]);
  p.cell_size_y = Real(size[1]);
  p.cell_size_z = Real(size[2]);
  p.grid_length_x = Real(size[0] * counts[0]);
  p.grid_length_y = Real(size[1] * counts[1]);
  p.grid_length_z = Real(size[2] * counts[2]);
  p.max_cells = max_cells;
  return p;
}

// The same grid in the other precision.
inline SPHParams_d widen(const SPHParams& p) {
  SPHParams_d d{};
  d.cell_count_x = p.cell_count_x;
  d.cell_count_y = p.cell_count_y;
  d.cell_count_z = p.cell_count_z;
  d.grid_origin_x = p.grid_origin_x;
  d.grid_origin_y = p.grid_origin_y;
  d.grid_origin_z = p.grid_origin_z;
  d.cell_size_x = p.cell_size_x;
  d.cell_size_y = p.cell_size_y;
  d.cell_size_z = p.cell_size_z;
  d.max_cells = p.max_cells;
  d.gravity_x = p.gravity_x;
  d.gravity_y = p.gravity_y;
  d.gravity_z = p.gravity_z;
  return d;
}

// Points with their smoothing length in w, in single precision (the double
// runs widen them, so both precisions see the same points).
struct Cloud {
  std::vector<float4> positions;
  std::vector<uint32_t> status;
  std::vector<float> masses;
};

// Coordinates quantised to 2^-12 so that float and double place them alike.
inline float quantise(double v) {
  return static_cast<float>(std::round(v * 4096.0) / 4096.0);
}

inline Cloud finish_cloud(std::vector<float4> positions, uint32_t seed) {
  Cloud c;
  c.positions = std::move(positions);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> mass(0.5f, 1.5f);
  for (std::size_t i = 0; i < c.positions.size(); ++i) {
    c.status.push_back(gen() % 10 == 0 ? 2u : 0u);  // a tenth not active
    c.masses.push_back(mass(gen));
  }
  return c;
}

// Host copies of one grid rebuild.
template <class Real>
struct GridResult {
  std::vector<uint32_t> keys;  // sorted
  std::vector<uint32_t> index;
  std::vector<uint32_t> start;
  std::vector<uint32_t> end;
  std::vector<Vec4<Real>> sorted_positions;
  std::vector<uint32_t> sorted_status;
  // Neighbour probe at each particle's own index.
  std::vector<uint32_t> counts;
  std::vector<unsigned long long> hashes;
  std::vector<Real> direct;
  std::vector<Real> batched;
};

// The launchers of one precision, so that a test is written once for both.
template <class Real>
struct Twins;
template <>
struct Twins<float> {
  static constexpr auto split = kernelSPHSplitPos;
  static constexpr auto hash = kernelSPHCalculateHash;
  static constexpr auto reorder = kernelSPHReorderDataAndFindCellStart;
  static constexpr auto reorder_ale = kernelSPHReorderDataAndFindCellStartAle;
  static constexpr auto reorder_solid_ale = kernelSPHReorderDataAndFindCellStartSolidAle;
  static constexpr auto reorder_solid = kernelSPHReorder;
  static constexpr auto sort_density = kernelSPHSortDensity;
  static constexpr auto emitter = kernelEmitter;
  static constexpr auto erosion = kernelSPHErosion;
  static constexpr auto gravity_work = kernelSPHGravityWork;
  static constexpr auto detonate = kernelSPHDetonateHE;
  static constexpr auto compute_ignition = kernelComputeIgnition;
  static constexpr auto smooth_ignition = kernelSmoothIgnition;
  static constexpr auto jaumann = kernelSPHJaumann;
  static constexpr auto pack = kernelSPHPackStress;
  static constexpr auto unpack = kernelSPHUnpackStress;
};
template <>
struct Twins<double> {
  static constexpr auto split = kernelSPHSplitPos_d;
  static constexpr auto hash = kernelSPHCalculateHash_d;
  static constexpr auto reorder = kernelSPHReorderDataAndFindCellStart_d;
  static constexpr auto reorder_ale = kernelSPHReorderDataAndFindCellStartAle_d;
  static constexpr auto reorder_solid_ale = kernelSPHReorderDataAndFindCellStartSolidAle_d;
  static constexpr auto reorder_solid = kernelSPHReorder_d;
  static constexpr auto sort_density = kernelSPHSortDensity_d;
  static constexpr auto emitter = kernelEmitter_d;
  static constexpr auto erosion = kernelSPHErosion_d;
  static constexpr auto gravity_work = kernelSPHGravityWork_d;
  static constexpr auto detonate = kernelSPHDetonateHE_d;
  static constexpr auto compute_ignition = kernelComputeIgnition_d;
  static constexpr auto smooth_ignition = kernelSmoothIgnition_d;
  static constexpr auto jaumann = kernelSPHJaumann_d;
  static constexpr auto pack = kernelSPHPackStress_d;
  static constexpr auto unpack = kernelSPHUnpackStress_d;
};

template <class Real>
void calculate_hash(const uint32_t* s, uint32_t* k, uint32_t* i, uint32_t* bk, uint32_t* bi,
                    const Vec4<Real>* p, const SPHParamsBlock<Real>& params, int n, int mode,
                    int dim, cudaStream_t* streams) {
  Twins<Real>::hash(s, k, i, bk, bi, p, params, n, mode, dim, 0, streams);
}

// Hash, stable sort of (key, index), cell bounds and gathers of positions,
// velocities (masses in w), status and part; then the neighbour probe.
template <class Real>
GridResult<Real> rebuild(const Cloud& c, const SPHParamsBlock<Real>& p, int dimension = 3,
                         bool wrap = false) {
  const auto n = static_cast<uint32_t>(c.positions.size());
  std::vector<Vec4<Real>> pos(n), vel(n);
  std::vector<Real> masses(n), zero(n, Real(0));
  for (uint32_t i = 0; i < n; ++i) {
    const float4 q = c.positions[i];
    pos[i] = vec4<Real>(q.x, q.y, q.z, q.w);
    vel[i] = vec4<Real>(0, 0, 0, c.masses[i]);
    masses[i] = Real(c.masses[i]);
  }
  std::vector<uint32_t> parts(n, 1u);
  DeviceArray<Vec4<Real>> d_pos(pos), d_vel(vel), s_pos(n), s_vel(n);
  DeviceArray<Real> d_zero(zero), s_a(n), s_b(n), s_c(n), s_d(n), d_mass(masses);
  DeviceArray<uint32_t> d_status(c.status), d_parts(parts), s_status(n), s_parts(n);
  DeviceArray<uint32_t> keys(n), index(n), start(p.max_cells + 1), end(p.max_cells + 1);
  calculate_hash(d_status.get(), keys.get(), index.get(), nullptr, nullptr, d_pos.get(), p,
                 static_cast<int>(n), 0, dimension, nullptr);
  CachedAllocator allocator;
  kernelRadixSortKeyUint(keys.get(), index.get(), n, allocator, nullptr);
  Twins<Real>::reorder(start.get(), end.get(), s_pos.get(), s_vel.get(), s_a.get(), s_b.get(),
                       s_c.get(), s_d.get(), s_parts.get(), s_status.get(), keys.get(), index.get(),
                       d_pos.get(), d_vel.get(), d_zero.get(), d_zero.get(), d_zero.get(),
                       d_zero.get(), d_parts.get(), d_status.get(), n, p.max_cells, n - 1, nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  DeviceArray<uint32_t> counts(std::vector<uint32_t>(n, 0u));
  DeviceArray<unsigned long long> hashes(std::vector<unsigned long long>(n, 0ull));
  DeviceArray<Real> direct(zero), batched(zero);
  probe_neighbours(
      p,
      ProbeIn<Real>{start.get(), end.get(), s_pos.get(), s_status.get(), index.get(), d_mass.get()},
      ProbeOut<Real>{counts.get(), hashes.get(), direct.get(), batched.get()}, n, dimension, wrap);
  GridResult<Real> r;
  r.keys = keys.read();
  r.index = index.read();
  r.start = start.read();
  r.end = end.read();
  r.sorted_positions = s_pos.read();
  r.sorted_status = s_status.read();
  r.counts = counts.read();
  r.hashes = hashes.read();
  r.direct = direct.read();
  r.batched = batched.read();
  return r;
}

// Neighbours of particle i by trying every other particle: active, and
// 1e-15 < r < h_i + h_j in the working precision.
template <class Real>
std::pair<uint32_t, unsigned long long> brute_force(const Cloud& c, uint32_t i) {
  const float4 a = c.positions[i];
  uint32_t count = 0;
  unsigned long long hash = 0;
  for (uint32_t j = 0; j < c.positions.size(); ++j) {
    if (j == i || c.status[j] != 0) continue;
    const float4 b = c.positions[j];
    const Real dx = Real(a.x) - Real(b.x), dy = Real(a.y) - Real(b.y), dz = Real(a.z) - Real(b.z);
    const Real r = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (r > Real(1e-15) && r < Real(a.w) + Real(b.w)) {
      ++count;
      hash += mix(j);
    }
  }
  return {count, hash};
}

}  // namespace vesk_test
