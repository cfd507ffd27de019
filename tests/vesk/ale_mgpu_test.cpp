// The Nerivald-ALE cross-GPU sums on two emulated devices: one cloud split
// by index into two blocks, each with its own grid; the second block's
// sorted arrays are built on device 1 and copied to device 0, where the
// local sums of the first block plus its cross-GPU sums must equal the
// single-GPU sums over the whole cloud, for the three families with their
// mirror-image twins, in both precisions and in 3-D and 2-D. An empty
// remote set and remote particles out of status 0 change nothing.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "sph_neighbours.h"
#include "vesk.h"
#include "vesk_test_support.h"

namespace {

using vesk_test::Vec4;
// Three-component records have no w member, and component() relies on that to tell them from Vec4
// records.
template <class Real>
using Vec3 = std::conditional_t<std::is_same_v<Real, float>, float3, double3>;

// Declared but not defined for the general case, so using the tests with a type other than float
// or double stops at compile time.
template <class Real>
struct Ale;
// Maps a precision to its launchers, letting the sums below be written once as templates. Each
// family has four entries: local, local over mirror images, cross-GPU, and cross-GPU over mirror
// images.
template <>
struct Ale<float> {
  static constexpr auto matrix = kernelSPHRenormalizedAle;
  static constexpr auto matrix_images = kernelSPHRenormalizedAleBoundaryCondition;
  static constexpr auto matrix_mgpu = kernelSPHRenormalizedAleMGPU;
  static constexpr auto matrix_images_mgpu = kernelSPHRenormalizedAleBoundaryConditionMGPU;
  static constexpr auto shift = kernelSPHNaXsphAle;
  static constexpr auto shift_images = kernelSPHNaXsphAleBoundaryCondition;
  static constexpr auto shift_mgpu = kernelSPHNaXsphAleMGPU;
  static constexpr auto shift_images_mgpu = kernelSPHNaXsphAleBoundaryConditionMGPU;
  static constexpr auto momentum = kernelSPHMomentumRenormalizedAle;
  static constexpr auto momentum_images = kernelSPHMomentumRenormalizedAleBoundaryCondition;
  static constexpr auto momentum_mgpu = kernelSPHMomentumRenormalizedAleMGPU;
  static constexpr auto momentum_images_mgpu =
      kernelSPHMomentumRenormalizedAleBoundaryConditionMGPU;
  // A bound relative to the largest magnitude of each output component, as spread() computes it.
  // It is about 84 times the float epsilon of 1.2e-7, room for the round-off of adding the same
  // terms in another order.
  static constexpr double tolerance = 1e-5;
};
template <>
struct Ale<double> {
  static constexpr auto matrix = kernelSPHRenormalizedAle_d;
  static constexpr auto matrix_images = kernelSPHRenormalizedAleBoundaryCondition_d;
  static constexpr auto matrix_mgpu = kernelSPHRenormalizedAleMGPU_d;
  static constexpr auto matrix_images_mgpu = kernelSPHRenormalizedAleBoundaryConditionMGPU_d;
  static constexpr auto shift = kernelSPHNaXsphAle_d;
  static constexpr auto shift_images = kernelSPHNaXsphAleBoundaryCondition_d;
  static constexpr auto shift_mgpu = kernelSPHNaXsphAleMGPU_d;
  static constexpr auto shift_images_mgpu = kernelSPHNaXsphAleBoundaryConditionMGPU_d;
  static constexpr auto momentum = kernelSPHMomentumRenormalizedAle_d;
  static constexpr auto momentum_images = kernelSPHMomentumRenormalizedAleBoundaryCondition_d;
  static constexpr auto momentum_mgpu = kernelSPHMomentumRenormalizedAleMGPU_d;
  static constexpr auto momentum_images_mgpu =
      kernelSPHMomentumRenormalizedAleBoundaryConditionMGPU_d;
  // About 4500 times the double epsilon of 2.2e-16, again relative to the largest magnitude.
  static constexpr double tolerance = 1e-12;
};

// Particle records in particle order.
template <class Real>
struct Cloud {
  // The fourth component of x holds the smoothing length, and that of v the mass, which ref
  // repeats.
  std::vector<Vec4<Real>> x, v, ref;
  std::vector<Real> rho, p, c, e, omega;
  std::vector<uint32_t> status, parts;
  // The length is taken from x alone, so every array must gain one entry per particle, as
  // lattice() and sort_block() both do.
  uint32_t n() const { return static_cast<uint32_t>(x.size()); }
};

// A jittered lattice of spacing 0.1 (h 0.13) in the box [0, 0.6]^D with
// mirror walls on every lower face: two parts, a tenth of the particles
// out of status 0, varied velocities, pressures and densities.
template <class Real>
Cloud<Real> lattice(int dimension, uint32_t seed) {
  // The draws are made in double whatever Real is, so one seed gives both precisions the same
  // cloud up to rounding. Inserting or reordering a draw changes every value after it.
  Cloud<Real> c;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> jitter(-0.02, 0.02), unit(-1.0, 1.0);
  const int nz = dimension == 2 ? 1 : 6;
  // z is the outermost loop and x the innermost, so cutting the cloud at half its index range cuts
  // it in space: across z in 3-D, where the first 108 of 216 particles are the three lower layers,
  // and across y in 2-D, where the first 18 of 36 are the three lower rows.
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i < 6; ++i) {
        // Lattice points run from 0.05 to 0.55 and the jitter is at most 0.02, so coordinates stay
        // between about 0.03 and 0.57, clear of the box faces. In 2-D z is exactly 0 and no jitter
        // is drawn for it.
        const double z = dimension == 2 ? 0.0 : 0.05 + 0.1 * k + jitter(gen);
        c.x.push_back(Vec4<Real>{Real(vesk_test::quantise(0.05 + 0.1 * i + jitter(gen))),
                                 Real(vesk_test::quantise(0.05 + 0.1 * j + jitter(gen))),
                                 Real(vesk_test::quantise(z)), Real(0.13)});
        // omega is the volume of one lattice site, 0.1^3 = 1e-3 or 0.1^2 = 1e-2, so the mass rho *
        // omega is near 1 in 3-D and near 10 in 2-D.
        const double rho = 1000 + 20 * unit(gen), omega = dimension == 2 ? 1e-2 : 1e-3;
        const double w = dimension == 2 ? 0.0 : unit(gen);
        c.v.push_back(Vec4<Real>{Real(unit(gen)), Real(unit(gen)), Real(w), Real(rho * omega)});
        // The reference velocity differs from the particle's own by at most 0.1 in x and y; its z
        // component and mass are copies.
        c.ref.push_back(Vec4<Real>{c.v.back().x + Real(0.1 * unit(gen)),
                                   c.v.back().y + Real(0.1 * unit(gen)), c.v.back().z,
                                   c.v.back().w});
        c.rho.push_back(Real(rho));
        c.p.push_back(Real(1e4 * (1 + unit(gen))));
        c.c.push_back(Real(30 + unit(gen)));
        c.e.push_back(Real(100 * (1 + unit(gen))));
        // The stored volume is up to 10 percent off mass over density, so a sum that used one in
        // place of the other would give a different result.
        c.omega.push_back(Real(omega * (1 + 0.1 * unit(gen))));
        c.status.push_back(gen() % 10 == 0 ? 2u : 0u);
        c.parts.push_back(gen() % 4 == 0 ? 2u : 1u);
      }
  return c;
}

template <class Real>
SPHParamsBlock<Real> box(int dimension) {
  // In 2-D the grid is a single layer of cells from z = -0.13 to 0.13, with the particle plane z =
  // 0 in its middle.
  const double origin[3] = {0, 0, dimension == 2 ? -0.13 : 0};
  const double size[3] = {0.2, 0.2, dimension == 2 ? 0.26 : 0.2};
  const uint32_t counts[3] = {3, 3, dimension == 2 ? 1u : 3u};
  // 27 is the product of the 3-D counts. It is passed for the plane too, whose counts multiply to
  // 9.
  SPHParamsBlock<Real> p = vesk_test::grid<Real>(origin, size, counts, 27);
  // The ratio of the smoothing length to the lattice spacing, 0.13 / 0.1.
  p.smoothing_ratio = Real(1.3);
  p.sound_speed = Real(30);
  p.boundary_max_x = p.boundary_max_y = p.boundary_max_z = Real(0.6);
  p.boundary_type_min_x = p.boundary_type_min_y = p.boundary_type_min_z = 1;
  // The plane keeps its mirrors in x and y only; a mirror in z has no meaning for particles that
  // all lie at z = 0.
  if (dimension == 2) p.boundary_type_min_z = 0;
  return p;
}

// The particles [first, last) of a cloud sorted into the grid, as one GPU
// holds them: sorted arrays, statuses and parts in sorted order, the
// sorted-to-particle index (particle index counted from `first`), cell
// bounds. `place` the device the arrays are uploaded to.
template <class Real>
struct Block {
  uint32_t n = 0;
  std::vector<uint32_t> index, start, end;
  Cloud<Real> sorted;
};

// Sorts a permutation by cell key, then gathers every record through it. For example, keys {4, 1,
// 4} give index {1, 0, 2}, cell 1 the slots [0, 1) and cell 4 the slots [1, 3).
template <class Real>
Block<Real> sort_block(const Cloud<Real>& c, uint32_t first, uint32_t last,
                       const SPHParamsBlock<Real>& p) {
  Block<Real> b;
  b.n = last - first;
  std::vector<uint32_t> keys(b.n);
  for (uint32_t i = 0; i < b.n; ++i) {
    const Vec4<Real> q = c.x[first + i];
    keys[i] = vesk::cell_key(vesk::cell_of(q.x, q.y, q.z, p), p);
  }
  b.index.resize(b.n);
  std::iota(b.index.begin(), b.index.end(), 0u);
  // The stable sort keeps particles of one cell in particle order, so the sorted order, and with
  // it the order of summation, is fixed by the cloud alone.
  std::stable_sort(b.index.begin(), b.index.end(),
                   [&](uint32_t a, uint32_t d) { return keys[a] < keys[d]; });
  // An empty cell is marked in start by kEmptyCell; its end stays 0 and carries no information.
  b.start.assign(p.max_cells, vesk::kEmptyCell);
  b.end.assign(p.max_cells, 0u);
  for (uint32_t s = 0; s < b.n; ++s) {
    const uint32_t k = keys[b.index[s]];
    // Equal keys are adjacent after the sort, so the first slot met opens the cell, and end moves
    // on with each further slot to finish one past the last.
    if (b.start[k] == vesk::kEmptyCell) b.start[k] = s;
    b.end[k] = s + 1;
    // index counts from the start of the block, so `first` is added to reach the cloud. With first
    // = 108, an index of 2 is cloud particle 110.
    const uint32_t i = first + b.index[s];
    Cloud<Real>& o = b.sorted;
    o.x.push_back(c.x[i]), o.v.push_back(c.v[i]), o.ref.push_back(c.ref[i]);
    o.rho.push_back(c.rho[i]), o.p.push_back(c.p[i]), o.c.push_back(c.c[i]);
    o.e.push_back(c.e[i]), o.omega.push_back(c.omega[i]);
    o.status.push_back(c.status[i]), o.parts.push_back(c.parts[i]);
  }
  return b;
}

// A block's arrays on the current device.
template <class Real>
struct OnDevice {
  DeviceArray<Vec4<Real>> x, v, ref;
  DeviceArray<Real> rho, p, c, e, omega;
  // cross_sums() takes index from the local block, because the outputs are stored by local
  // particle, and start and end from the remote block, because its cells are the ones searched.
  DeviceArray<uint32_t> status, parts, index, start, end;
  explicit OnDevice(const Block<Real>& b)
      : x(b.sorted.x),
        v(b.sorted.v),
        ref(b.sorted.ref),
        rho(b.sorted.rho),
        p(b.sorted.p),
        c(b.sorted.c),
        e(b.sorted.e),
        omega(b.sorted.omega),
        status(b.sorted.status),
        parts(b.sorted.parts),
        index(b.index),
        start(b.start),
        end(b.end) {}
};

// Copies a device array of one device into a new array of the current one.
template <class T>
void copy_into(const DeviceArray<T>& from, const DeviceArray<T>& to, std::size_t n) {
  // n counts elements, not bytes. A failed ASSERT leaves only this helper, so the calling check
  // records the failure and carries on.
  ASSERT_EQ(cudaMemcpy(to.get(), from.get(), n * sizeof(T), cudaMemcpyDeviceToDevice), cudaSuccess);
}

// The outputs of the three families at the particle index.
template <class Real>
struct Sums {
  std::vector<Vec3<Real>> diag, off;
  std::vector<Real> count;
  std::vector<Vec4<Real>> shifting, xsph, normals, force;
  std::vector<Real> density, energy, dissipated, volume;
};

template <class Real>
struct Outputs {
  // One set of outputs is shared by all launches of a check: check_split() runs local_sums() and
  // then cross_sums() on the same arrays, so they end up holding the total of both.
  DeviceArray<Vec3<Real>> diag, off;
  DeviceArray<Real> count;
  DeviceArray<Vec4<Real>> shifting, xsph, normals, force;
  DeviceArray<Real> density, energy, dissipated, volume;
  // Cleared: the particles out of status 0 keep zeros.
  explicit Outputs(uint32_t n)
      : diag(std::vector<Vec3<Real>>(n)),
        off(std::vector<Vec3<Real>>(n)),
        count(std::vector<Real>(n)),
        shifting(std::vector<Vec4<Real>>(n)),
        xsph(std::vector<Vec4<Real>>(n)),
        normals(std::vector<Vec4<Real>>(n)),
        force(std::vector<Vec4<Real>>(n)),
        density(std::vector<Real>(n)),
        energy(std::vector<Real>(n)),
        dissipated(std::vector<Real>(n)),
        volume(std::vector<Real>(n)) {}
  Sums<Real> read() const {
    // The values must follow the declaration order of Sums. Many neighbours share a type, so two
    // swapped entries would still compile and compare the wrong quantities.
    return {diag.read(),   off.read(),        count.read(), shifting.read(),
            xsph.read(),   normals.read(),    force.read(), density.read(),
            energy.read(), dissipated.read(), volume.read()};
  }
};

// The single-GPU sums of a block over its own grid (its references in
// particle order), plain then mirror images.
template <class Real>
void local_sums(const OnDevice<Real>& d, const DeviceArray<Vec4<Real>>& references,
                const DeviceArray<Real>& props, const Outputs<Real>& o, uint32_t n, int dimension,
                const SPHParamsBlock<Real>& p, Real dt) {
  using A = Ale<Real>;
  // This is the one launch here that receives the whole parameter block; the others get only
  // p.max_cells, and cross_sums() passes no grid parameters at all.
  A::matrix(d.status.get(), d.x.get(), d.v.get(), d.rho.get(), o.diag.get(), o.off.get(),
            o.count.get(), d.parts.get(), d.index.get(), d.start.get(), d.end.get(), dimension, n,
            p.max_cells, p, nullptr, 0, 1);
  A::matrix_images(d.status.get(), d.x.get(), d.v.get(), d.rho.get(), o.diag.get(), o.off.get(),
                   o.count.get(), d.parts.get(), d.index.get(), d.start.get(), d.end.get(),
                   dimension, n, p.max_cells, nullptr, 0, 1, n);
  A::shift(d.status.get(), d.x.get(), d.v.get(), d.rho.get(), nullptr, nullptr, nullptr,
           d.index.get(), d.start.get(), d.end.get(), o.shifting.get(), o.xsph.get(),
           o.normals.get(), dimension, n, p.max_cells, nullptr, 0, 1);
  A::shift_images(d.status.get(), d.x.get(), d.v.get(), d.rho.get(), nullptr, nullptr, nullptr,
                  d.index.get(), d.start.get(), d.end.get(), o.shifting.get(), o.xsph.get(),
                  o.normals.get(), dimension, n, p.max_cells, nullptr, 0, 1, n);
  // The references are passed in particle order, unlike the other records, which are in sorted
  // order. d.ref is sorted and would pair particles with the wrong reference.
  A::momentum(d.status.get(), d.x.get(), d.v.get(), references.get(), d.omega.get(), d.rho.get(),
              dt, d.p.get(), d.e.get(), d.c.get(), nullptr, nullptr, o.force.get(), o.density.get(),
              o.energy.get(), o.dissipated.get(), o.volume.get(), d.parts.get(), props.get(),
              d.index.get(), d.start.get(), d.end.get(), dimension, n, p.max_cells, nullptr, 0, 1);
  A::momentum_images(d.status.get(), d.x.get(), d.v.get(), references.get(), d.omega.get(),
                     d.rho.get(), dt, d.p.get(), d.e.get(), d.c.get(), nullptr, nullptr,
                     o.force.get(), o.density.get(), o.energy.get(), o.dissipated.get(),
                     o.volume.get(), d.parts.get(), props.get(), d.index.get(), d.start.get(),
                     d.end.get(), dimension, n, p.max_cells, nullptr, 0, 1, n);
}

// The cross-GPU sums of the local block over the remote one, on one stream.
template <class Real>
void cross_sums(const OnDevice<Real>& l, const OnDevice<Real>& r, const DeviceArray<Real>& props,
                const Outputs<Real>& o, uint32_t n, int dimension, Real dt, cudaStream_t stream) {
  using A = Ale<Real>;
  // A braced list needs one common type, so the plain launcher and its mirror-image twin must have
  // identical parameter lists. The local twins do not, which is why local_sums() spells them out.
  for (const auto matrix : {A::matrix_mgpu, A::matrix_images_mgpu}) {
    matrix(l.status.get(), l.x.get(), l.v.get(), l.rho.get(), l.parts.get(), r.status.get(),
           r.x.get(), r.v.get(), r.rho.get(), r.parts.get(), o.diag.get(), o.off.get(),
           o.count.get(), l.index.get(), r.start.get(), r.end.get(), dimension, n, stream);
  }
  for (const auto shift : {A::shift_mgpu, A::shift_images_mgpu}) {
    shift(l.status.get(), l.x.get(), l.v.get(), l.rho.get(), nullptr, nullptr, r.status.get(),
          r.x.get(), r.v.get(), r.rho.get(), nullptr, nullptr, nullptr, l.index.get(),
          r.start.get(), r.end.get(), o.shifting.get(), o.xsph.get(), o.normals.get(), dimension, n,
          stream);
  }
  // Here both blocks pass their references in sorted order, l.ref and r.ref, in contrast to the
  // local momentum launch.
  for (const auto momentum : {A::momentum_mgpu, A::momentum_images_mgpu}) {
    momentum(l.status.get(), l.x.get(), l.v.get(), l.ref.get(), l.omega.get(), l.rho.get(),
             l.p.get(), l.e.get(), l.c.get(), nullptr, nullptr, l.parts.get(), r.status.get(),
             r.x.get(), r.v.get(), r.ref.get(), r.omega.get(), r.rho.get(), r.p.get(), r.e.get(),
             r.c.get(), nullptr, nullptr, r.parts.get(), props.get(), o.force.get(),
             o.density.get(), o.energy.get(), o.dissipated.get(), o.volume.get(), l.index.get(),
             r.start.get(), r.end.get(), dt, dimension, n, stream);
  }
}

// Largest difference of the first `n` entries over the largest magnitude.
template <class T, class Get>
double spread(const std::vector<T>& a, const std::vector<T>& b, uint32_t n, Get&& get) {
  // One scale serves the whole component, so entries that nearly cancel are not judged by their
  // own small size. For want {2, -4} and got {2, -3.9} the result is 0.1 / 4 = 0.025.
  double worst = 0, scale = 0;
  for (uint32_t i = 0; i < n; ++i) {
    worst = std::max(worst, std::fabs(double(get(a[i])) - double(get(b[i]))));
    scale = std::max(scale, std::fabs(double(get(b[i]))));
  }
  // When the expected component is zero throughout, there is nothing to divide by and the absolute
  // difference is returned.
  return scale > 0 ? worst / scale : worst;
}

// Component k of a vector record (x, y, z, w), or the value itself.
template <class T>
double component(const T& v, int k) {
  // A scalar ignores k, which lets one comparison loop serve every output. For vectors the
  // presence of a w member picks the branch, and in a three-component record any k above 1 reads
  // z.
  if constexpr (std::is_arithmetic_v<T>) {
    return double(v);
  } else if constexpr (requires { v.w; }) {
    return double(k == 0 ? v.x : k == 1 ? v.y : k == 2 ? v.z : v.w);
  } else {
    return double(k == 0 ? v.x : k == 1 ? v.y : v.z);
  }
}

// Compares only the first n entries, so `want` may cover more particles than `got`, provided both
// number those n particles alike.
template <class Real>
void expect_equal_sums(const Sums<Real>& got, const Sums<Real>& want, uint32_t n, double tol,
                       const char* what) {
  for (int k = 0; k < 3; ++k) {
    const auto get = [k](const auto& v) { return component(v, k); };
    EXPECT_LE(spread(got.diag, want.diag, n, get), tol) << what << " diagonal " << k;
    EXPECT_LE(spread(got.off, want.off, n, get), tol) << what << " off-diagonal " << k;
    EXPECT_LE(spread(got.shifting, want.shifting, n, get), tol) << what << " shifting " << k;
    EXPECT_LE(spread(got.xsph, want.xsph, n, get), tol) << what << " xsph " << k;
    EXPECT_LE(spread(got.normals, want.normals, n, get), tol) << what << " normals " << k;
    EXPECT_LE(spread(got.force, want.force, n, get), tol) << what << " force " << k;
  }
  const auto w = [](const auto& v) { return component(v, 3); };
  const auto s = [](const auto& v) { return component(v, 0); };
  EXPECT_LE(spread(got.force, want.force, n, w), tol) << what << " force w";
  // The count is held to exact equality even for a split cloud: whole numbers this small add
  // without rounding in either precision, in whatever order the blocks are summed.
  EXPECT_LE(spread(got.count, want.count, n, s), 0.0) << what << " count";
  EXPECT_LE(spread(got.density, want.density, n, s), tol) << what << " density";
  EXPECT_LE(spread(got.energy, want.energy, n, s), tol) << what << " energy";
  EXPECT_LE(spread(got.dissipated, want.dissipated, n, s), tol) << what << " dissipated";
  EXPECT_LE(spread(got.volume, want.volume, n, s), tol) << what << " volume";
}

template <class Real>
std::vector<Real> properties() {
  // Each part owns a row of 61 entries and part numbers start at 1, so part 2 begins at entry 61.
  // The parts get different alpha and beta, so reading the wrong row changes the result.
  std::vector<Real> props(2 * 61, Real(0));
  props[5] = Real(1), props[6] = Real(1);              // part 1: alpha, beta
  props[61 + 5] = Real(0.5), props[61 + 6] = Real(2);  // part 2
  return props;
}

enum class Remote { kHalf, kEmpty, kInactive };

// Local plus cross-GPU sums of the first half against the single-GPU sums
// over the cloud (kHalf), or against the local sums alone (kEmpty: the
// remote grid holds no particle; kInactive: every remote particle out of
// status 0).
template <class Real>
Sums<Real> check_split(int dimension, Remote remote) {
  // Two devices are needed for the cudaSetDevice(1) below, and the reset comes before this check
  // uploads its first array.
  hostdev::reset_all(2);
  const SPHParamsBlock<Real> p = box<Real>(dimension);
  // The seed depends on the dimension alone, 9 in 2-D and 10 in 3-D, so repeated calls build the
  // same cloud. SameBitsAtOneAndEightThreads depends on this.
  Cloud<Real> cloud = lattice<Real>(dimension, 7u + static_cast<uint32_t>(dimension));
  const uint32_t n = cloud.n(), half = n / 2;
  if (remote == Remote::kInactive) {
    // Done before sorting, because sort_block() copies the statuses into the block.
    for (uint32_t i = half; i < n; ++i) cloud.status[i] = 2u;
  }
  const Real dt = Real(1e-4);
  // Both blocks are sorted with the same parameters, so a cell number means the same region of
  // space in each and a local particle can look up its neighbours in the remote bounds.
  const Block<Real> a = sort_block(cloud, 0, half, p);
  Block<Real> b = sort_block(cloud, half, n, p);
  // Only start is overwritten. The remote records and the end bounds stay in place, so the
  // cross-GPU sums must recognise an empty cell by its start.
  if (remote == Remote::kEmpty) std::fill(b.start.begin(), b.start.end(), vesk::kEmptyCell);
  // The reference of the whole cloud: everything as one block, or the
  // first block alone where the remote set adds nothing.
  const Block<Real> all = sort_block(cloud, 0, remote == Remote::kHalf ? n : half, p);
  EXPECT_EQ(cudaSetDevice(0), cudaSuccess);
  const DeviceArray<Real> props(properties<Real>());
  Sums<Real> want;
  {
    const OnDevice<Real> d(all);
    // Taken straight from the cloud because local_sums() wants particle order. Every block summed
    // locally begins at particle 0, so no offset is needed.
    const DeviceArray<Vec4<Real>> refs(std::vector<Vec4<Real>>(
        cloud.ref.begin(), cloud.ref.begin() + static_cast<std::ptrdiff_t>(all.n)));
    const Outputs<Real> o(all.n);
    local_sums(d, refs, props, o, all.n, dimension, p, dt);
    // The launches may still be running when they return, so the device is synchronised before the
    // outputs are read.
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    want = o.read();
  }
  // The remote block, built on device 1 and copied to device 0.
  EXPECT_EQ(cudaSetDevice(1), cudaSuccess);
  const OnDevice<Real> on_one(b);
  EXPECT_EQ(cudaSetDevice(0), cudaSuccess);
  const OnDevice<Real> r(b);  // same shapes, overwritten by the copies
  // Every array that cross_sums() reads from the remote block is copied; index is left out because
  // it is not among them.
  copy_into(on_one.x, r.x, b.n), copy_into(on_one.v, r.v, b.n), copy_into(on_one.ref, r.ref, b.n);
  copy_into(on_one.rho, r.rho, b.n), copy_into(on_one.p, r.p, b.n), copy_into(on_one.c, r.c, b.n);
  copy_into(on_one.e, r.e, b.n), copy_into(on_one.omega, r.omega, b.n);
  copy_into(on_one.status, r.status, b.n), copy_into(on_one.parts, r.parts, b.n);
  // The bounds have one entry per cell, so their length is max_cells and not the particle count.
  copy_into(on_one.start, r.start, p.max_cells), copy_into(on_one.end, r.end, p.max_cells);

  const OnDevice<Real> l(a);
  const DeviceArray<Vec4<Real>> refs(
      std::vector<Vec4<Real>>(cloud.ref.begin(), cloud.ref.begin() + half));
  const Outputs<Real> o(half);
  local_sums(l, refs, props, o, half, dimension, p, dt);
  cudaStream_t stream = nullptr;
  EXPECT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  // Must follow local_sums() on the same outputs, since the comparison is with the total over both
  // blocks.
  cross_sums(l, r, props, o, half, dimension, dt, stream);
  EXPECT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
  EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
  // A kernel launch has no return value to test, so an error raised by one shows up here.
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  const Sums<Real> got = o.read();
  // A split cloud adds its terms in another order and may differ by round-off. When the remote
  // block contributes nothing, the results must match the local sums exactly.
  const double tol = remote == Remote::kHalf ? Ale<Real>::tolerance : 0.0;
  // Only the first half is compared. Block a and the reference block both start at particle 0, so
  // entry i is the same particle in each.
  expect_equal_sums(got, want, half, tol, dimension == 2 ? "2-D" : "3-D");
  return got;
}

template <class T>
void append(std::vector<unsigned char>& bytes, const std::vector<T>& values) {
  // Works on the raw object representation, so the later comparison is of bits and not of values:
  // 0.0 and -0.0 count as different.
  const auto* p = reinterpret_cast<const unsigned char*>(values.data());
  bytes.insert(bytes.end(), p, p + values.size() * sizeof(T));
}

template <class Real>
std::vector<unsigned char> bytes_of(const Sums<Real>& s) {
  std::vector<unsigned char> out;
  // Includes every component of every output, also the w components of shifting, xsph and normals,
  // which expect_equal_sums() does not compare.
  append(out, s.diag), append(out, s.off), append(out, s.count), append(out, s.shifting);
  append(out, s.xsph), append(out, s.normals), append(out, s.force), append(out, s.density);
  append(out, s.energy), append(out, s.dissipated), append(out, s.volume);
  return out;
}

template <class Real>
class AleMgpu : public GpuLaunchFixture {};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(AleMgpu, Precisions);

TYPED_TEST(AleMgpu, SplitSumsEqualSingleGpuSums3D) {
  // The expectations sit inside check_split(), so the returned sums can be dropped here.
  check_split<TypeParam>(3, Remote::kHalf);
}
TYPED_TEST(AleMgpu, SplitSumsEqualSingleGpuSums2D) {
  check_split<TypeParam>(2, Remote::kHalf);
}
TYPED_TEST(AleMgpu, EmptyRemoteSetChangesNothing) {
  check_split<TypeParam>(3, Remote::kEmpty);
}
TYPED_TEST(AleMgpu, RemoteParticlesOutOfStatusZeroChangeNothing) {
  check_split<TypeParam>(3, Remote::kInactive);
}

TYPED_TEST(AleMgpu, SameBitsAtOneAndEightThreads) {
  // The thread count outlives the test, so it is saved here and put back at the end. The check in
  // the loop is an EXPECT, which does not return early and skip the restore.
  const int threads = omp_get_max_threads();
  for (int dimension : {2, 3}) {
    omp_set_num_threads(1);
    const auto one = bytes_of(check_split<TypeParam>(dimension, Remote::kHalf));
    omp_set_num_threads(8);
    const auto eight = bytes_of(check_split<TypeParam>(dimension, Remote::kHalf));
    // Comparing inside EXPECT_TRUE reports just the dimension on a mismatch, without printing the
    // byte arrays.
    EXPECT_TRUE(one == eight) << dimension;
  }
  omp_set_num_threads(threads);
}

}  // namespace
