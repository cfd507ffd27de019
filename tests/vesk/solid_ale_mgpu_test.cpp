// The Solid Nerivald-ALE cross-GPU sums (renormalisation, shifting and
// momentum, each with its mirror-image twin). With the whole cloud as the
// other GPU's set, into cleared outputs, they give the single-GPU sums bit
// for bit less the self terms; a cloud split into two blocks, each sorted
// into its own grid, gives in the first block's local sums plus its cross
// sums over the second the single-GPU sums over the whole cloud, in both
// precisions, in 3-D and 2-D.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "sph_neighbours.h"
#include "vesk.h"
#include "vesk_solid_ale.h"
#include "vesk_test_support.h"

namespace {

using vesk_test::Vec4;
// The renormalisation matrices travel as two arrays of three components, the diagonal entries in
// one and the off-diagonal in the other, in the vector type of the precision under test.
template <class Real>
using Vec3 = std::conditional_t<std::is_same_v<Real, float>, float3, double3>;

// Left undefined for other types, so a precision without launchers fails to compile instead of
// running nothing.
template <class Real>
struct Launch;
// Binds the twelve launchers of one precision to common names by pasting SUFFIX onto each, so that
// the sums and both tests are written once. The images twins of the single-GPU launchers take one
// more argument than their plain forms; the cross-GPU twins share one signature, which cross_sums
// relies on.
#define KESTROM_SOLID_ALE_TWINS(R, SUFFIX, TOL)                                                   \
  template <>                                                                                     \
  struct Launch<R> {                                                                              \
    static constexpr auto matrix = kernelSPHRenormalizedSolidAle##SUFFIX;                         \
    static constexpr auto matrix_images = kernelSPHRenormalizedSolidAleBoundaryCondition##SUFFIX; \
    static constexpr auto matrix_mgpu = kernelSPHRenormalizedSolidAleMGPU##SUFFIX;                \
    static constexpr auto matrix_images_mgpu =                                                    \
        kernelSPHRenormalizedSolidAleBoundaryConditionMGPU##SUFFIX;                               \
    static constexpr auto shift = kernelSPHNaXsphSolidAle##SUFFIX;                                \
    static constexpr auto shift_images = kernelSPHNaXsphSolidAleBoundaryCondition##SUFFIX;        \
    static constexpr auto shift_mgpu = kernelSPHNaXsphSolidAleMGPU##SUFFIX;                       \
    static constexpr auto shift_images_mgpu =                                                     \
        kernelSPHNaXsphSolidAleBoundaryConditionMGPU##SUFFIX;                                     \
    static constexpr auto momentum = kernelSPHMomentumRenormalizedSolidAle##SUFFIX;               \
    static constexpr auto momentum_images =                                                       \
        kernelSPHMomentumRenormalizedSolidAleBoundaryCondition##SUFFIX;                           \
    static constexpr auto momentum_mgpu = kernelSPHMomentumRenormalizedSolidAleMGPU##SUFFIX;      \
    static constexpr auto momentum_images_mgpu =                                                  \
        kernelSPHMomentumRenormalizedSolidAleBoundaryConditionMGPU##SUFFIX;                       \
    static constexpr double tolerance = TOL;                                                      \
  };
// The empty second argument leaves the float names without a suffix. The tolerances are relative
// to the largest value of an output row; 1e-6 is about eight float epsilons, so little more than a
// different order of summation fits in it.
KESTROM_SOLID_ALE_TWINS(float, , 1e-6)
KESTROM_SOLID_ALE_TWINS(double, _d, 1e-12)
#undef KESTROM_SOLID_ALE_TWINS

constexpr uint32_t kHistory = 3;  // planes per particle of the sorted history

// Particle records in particle order.
template <class Real>
struct Cloud {
  // x.w holds the smoothing length and v.w the mass; sd and so hold the diagonal and off-diagonal
  // stresses, with w at 0.
  std::vector<Vec4<Real>> x, v, sd, so;
  std::vector<Real> rho, V, p, c, e, hist;  // hist: kHistory per particle
  // Parts count from 1: the record of part k starts at entry 61 (k - 1) of properties().
  std::vector<uint32_t> status, parts;
  uint32_t n() const { return static_cast<uint32_t>(x.size()); }
};

// A jittered lattice of spacing 0.1 (h 0.13) in [0, 0.6]^D with mirror
// walls on the lower faces: two parts in two interaction groups (the second
// in contact mode 1), a tenth of the particles out of status 0, varied
// velocities, stresses, pressures and densities, a few failed (D = 1).
template <class Real>
Cloud<Real> lattice(int dimension, uint32_t seed) {
  // One generator feeds all fields, so adding, dropping or moving a draw changes every value drawn
  // after it.
  Cloud<Real> c;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> jitter(-0.02, 0.02), unit(-1.0, 1.0);
  // 216 particles in 3-D and 36 in 2-D.
  const int nz = dimension == 2 ? 1 : 6;
  const auto q = [](double v) { return vesk_test::quantise(v); };
  // The last direction runs slowest, so cutting the particle list at n / 2 cuts space too: in 3-D
  // particles 0 to 107 have z near 0.25 or less and the rest z near 0.35 or more; in 2-D the same
  // holds for y from particle 18. The kernel reaches 2h = 0.26 across that gap, so the two halves
  // do interact.
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i < 6; ++i) {
        // In 2-D the jitter is not evaluated, so z is exactly 0 and takes no number from the
        // generator.
        const double z = dimension == 2 ? 0.0 : 0.05 + 0.1 * k + jitter(gen);
        // Entries of a braced list are evaluated left to right, so the x jitter is drawn before
        // the y jitter whatever the compiler; as function arguments their order would be open.
        // Jitter of at most 0.02 on a spacing of 0.1 keeps lattice neighbours about 0.06 or more
        // apart, so no two particles coincide.
        c.x.push_back(Vec4<Real>{Real(q(0.05 + 0.1 * i + jitter(gen))),
                                 Real(q(0.05 + 0.1 * j + jitter(gen))), Real(q(z)), Real(0.13)});
        // vol is the lattice cell, 0.1^3 or 0.1^2. The mass is rho times vol, about 1 in 3-D and
        // 10 in 2-D.
        const double rho = 1000 + 20 * unit(gen), vol = dimension == 2 ? 1e-2 : 1e-3;
        const double w = dimension == 2 ? 0.0 : unit(gen);
        c.v.push_back(Vec4<Real>{Real(unit(gen)), Real(unit(gen)), Real(w), Real(rho * vol)});
        c.sd.push_back(Vec4<Real>{Real(1e3 * unit(gen)), Real(1e3 * unit(gen)),
                                  Real(1e3 * unit(gen)), Real(0)});
        c.so.push_back(Vec4<Real>{Real(1e3 * unit(gen)), Real(1e3 * unit(gen)),
                                  Real(1e3 * unit(gen)), Real(0)});
        c.rho.push_back(Real(rho));
        // Up to 10 % away from mass over density, so a sum that took one for the other would give
        // a different value.
        c.V.push_back(Real(vol * (1 + 0.1 * unit(gen))));
        // Between 0 and 2e4, never negative.
        c.p.push_back(Real(1e4 * (1 + unit(gen))));
        c.c.push_back(Real(30 + unit(gen)));
        c.e.push_back(Real(100 * (1 + unit(gen))));
        // The third plane is the damage, 1 for about one particle in eight. The three planes of a
        // particle lie side by side, and sort_block keeps that layout.
        c.hist.insert(c.hist.end(), {Real(0), Real(0), Real(gen() % 8 == 0 ? 1.0 : 0.0)});
        // Drawn apart from the damage and the part, so the cloud can hold mixed combinations, such
        // as a failed particle of part 2 with status 0.
        c.status.push_back(gen() % 10 == 0 ? 2u : 0u);
        c.parts.push_back(gen() % 4 == 0 ? 2u : 1u);
      }
  return c;
}

template <class Real>
SPHParamsBlock<Real> box(int dimension) {
  // In 2-D the particles lie at z = 0, in the middle of a single layer of cells from -0.13 to
  // 0.13. In 3-D three cells of 0.2 span the 0.6 of the cloud on each axis.
  const double origin[3] = {0, 0, dimension == 2 ? -0.13 : 0};
  const double size[3] = {0.2, 0.2, dimension == 2 ? 0.26 : 0.2};
  const uint32_t counts[3] = {3, 3, dimension == 2 ? 1u : 3u};
  SPHParamsBlock<Real> p = vesk_test::grid<Real>(origin, size, counts, 27);
  // The smoothing length over the lattice spacing, 0.13 / 0.1; it has to follow if either changes
  // in lattice().
  p.smoothing_ratio = Real(1.3);
  p.boundary_max_x = p.boundary_max_y = p.boundary_max_z = Real(0.6);
  // The third direction has a wall type of its own in 3-D and none in 2-D, where the particles all
  // share z = 0.
  p.boundary_type_min_x = p.boundary_type_min_y = 1;
  p.boundary_type_min_z = dimension == 2 ? 0 : 3;
  p.history_count = kHistory;
  p.state_slot = 0;
  return p;
}

template <class Real>
std::vector<Real> properties() {
  // 61 slots for each of the two parts, so slot 58 of part 2 is entry 119. Slots not set below
  // stay 0, among them the contact mode (slot 4) of part 1.
  std::vector<Real> props(2 * 61, Real(0));
  props[5] = Real(1), props[6] = Real(-0.1), props[58] = Real(1);  // diffusion, group 1
  props[61 + 4] = Real(1), props[61 + 5] = Real(0.5), props[61 + 6] = Real(2);
  props[61 + 58] = Real(2);  // contact mode 1, group 2
  return props;
}

// The particles [first, last) sorted into the grid as one GPU holds them:
// records in sorted order, the sorted-to-particle index (counted from
// `first`), the cell bounds.
template <class Real>
struct Block {
  uint32_t n = 0;
  // index maps a sorted position to the particle number within the block; start and end bound the
  // sorted positions of a cell, end excluded.
  std::vector<uint32_t> index, start, end;
  Cloud<Real> sorted;
};

template <class Real>
Block<Real> sort_block(const Cloud<Real>& c, uint32_t first, uint32_t last,
                       const SPHParamsBlock<Real>& p) {
  // Keys are taken per particle, the positions are ordered by key, and then the cell bounds and
  // the sorted records are filled in one pass.
  Block<Real> b;
  b.n = last - first;
  std::vector<uint32_t> keys(b.n);
  for (uint32_t i = 0; i < b.n; ++i) {
    const Vec4<Real> q = c.x[first + i];
    keys[i] = vesk::cell_key(vesk::cell_of(q.x, q.y, q.z, p), p);
  }
  b.index.resize(b.n);
  std::iota(b.index.begin(), b.index.end(), 0u);
  // Stable, so particles of one cell keep their particle order. That fixes the order in which a
  // cell's neighbours are met, and with it the rounding of the sums.
  std::stable_sort(b.index.begin(), b.index.end(),
                   [&](uint32_t a, uint32_t d) { return keys[a] < keys[d]; });
  // A cell that receives no particle keeps the empty mark in start.
  b.start.assign(p.max_cells, vesk::kEmptyCell);
  b.end.assign(p.max_cells, 0u);
  Cloud<Real>& o = b.sorted;
  for (uint32_t s = 0; s < b.n; ++s) {
    const uint32_t k = keys[b.index[s]];
    // The first position seen for a key opens the cell, and each later one moves its end. Sorted
    // keys 2, 2, 5 give cell 2 the range [0, 2) and cell 5 the range [2, 3).
    if (b.start[k] == vesk::kEmptyCell) b.start[k] = s;
    b.end[k] = s + 1;
    // index counts from the start of the block, the cloud from its first particle: with first =
    // 108, block particle 0 is cloud particle 108.
    const uint32_t i = first + b.index[s];
    o.x.push_back(c.x[i]), o.v.push_back(c.v[i]), o.sd.push_back(c.sd[i]);
    o.so.push_back(c.so[i]), o.rho.push_back(c.rho[i]), o.V.push_back(c.V[i]);
    o.p.push_back(c.p[i]), o.c.push_back(c.c[i]), o.e.push_back(c.e[i]);
    for (uint32_t k2 = 0; k2 < kHistory; ++k2) o.hist.push_back(c.hist[kHistory * i + k2]);
    o.status.push_back(c.status[i]), o.parts.push_back(c.parts[i]);
  }
  return b;
}

template <class Real>
struct OnDevice {
  DeviceArray<Vec4<Real>> x, v, sd, so;
  DeviceArray<Real> rho, V, p, c, e, hist;
  DeviceArray<uint32_t> status, parts, index, start, end;
  // Uploads one sorted block. The same object can stand on both sides of cross_sums, as in the
  // bitwise test.
  explicit OnDevice(const Block<Real>& b)
      : x(b.sorted.x),
        v(b.sorted.v),
        sd(b.sorted.sd),
        so(b.sorted.so),
        rho(b.sorted.rho),
        V(b.sorted.V),
        p(b.sorted.p),
        c(b.sorted.c),
        e(b.sorted.e),
        hist(b.sorted.hist),
        status(b.sorted.status),
        parts(b.sorted.parts),
        index(b.index),
        start(b.start),
        end(b.end) {}
};

// The outputs at the particle index; the inverse matrix and the strain rate
// the momentum sums read are inputs here (the strain rate 0: no stress
// power of the particle itself).
template <class Real>
struct Outputs {
  // Both inverse arrays are filled from the same vector. Taking its first n entries gives particle
  // i of the first block the matrix it has in the whole cloud, which the split test depends on.
  DeviceArray<Vec3<Real>> diag, off, inv_diag, inv_off;
  // The vectors built from n alone are value-initialised, so every sum starts from 0. aux is
  // written by the momentum sums but not compared: rows_of leaves it out.
  DeviceArray<Real> count, aux, energy, dissipated, volume;
  DeviceArray<Vec4<Real>> shift, xsph, normal, sd, so, spin, force, dd, od, zero;
  explicit Outputs(uint32_t n, const std::vector<Vec3<Real>>& inverse)
      : diag(std::vector<Vec3<Real>>(n)),
        off(std::vector<Vec3<Real>>(n)),
        inv_diag(std::vector<Vec3<Real>>(inverse.begin(), inverse.begin() + n)),
        inv_off(std::vector<Vec3<Real>>(inverse.begin(), inverse.begin() + n)),
        count(std::vector<Real>(n)),
        aux(std::vector<Real>(n)),
        energy(std::vector<Real>(n)),
        dissipated(std::vector<Real>(n)),
        volume(std::vector<Real>(n)),
        shift(std::vector<Vec4<Real>>(n)),
        xsph(std::vector<Vec4<Real>>(n)),
        normal(std::vector<Vec4<Real>>(n)),
        sd(std::vector<Vec4<Real>>(n)),
        so(std::vector<Vec4<Real>>(n)),
        spin(std::vector<Vec4<Real>>(n)),
        force(std::vector<Vec4<Real>>(n)),
        dd(std::vector<Vec4<Real>>(n)),
        od(std::vector<Vec4<Real>>(n)),
        zero(std::vector<Vec4<Real>>(n)) {}
};

// Every output as doubles, one row per quantity and component.
template <class Real>
std::vector<std::vector<double>> rows_of(const Outputs<Real>& o) {
  // Widening float to double is exact, so comparing rows for equality still compares the original
  // values.
  std::vector<std::vector<double>> rows;
  const auto add3 = [&](const DeviceArray<Vec3<Real>>& a) {
    const auto v = a.read();
    for (int k = 0; k < 3; ++k) {
      rows.emplace_back();
      for (const auto& e : v) rows.back().push_back(double(k == 0 ? e.x : k == 1 ? e.y : e.z));
    }
  };
  // components drops w where it is not part of the comparison.
  const auto add4 = [&](const DeviceArray<Vec4<Real>>& a, int components) {
    const auto v = a.read();
    for (int k = 0; k < components; ++k) {
      rows.emplace_back();
      for (const auto& e : v)
        rows.back().push_back(double(k == 0 ? e.x : k == 1 ? e.y : k == 2 ? e.z : e.w));
    }
  };
  const auto add1 = [&](const DeviceArray<Real>& a) {
    rows.emplace_back();
    for (Real e : a.read()) rows.back().push_back(double(e));
  };
  // This order numbers the rows, and the bitwise test skips two by number: diag 0-2, off 3-5,
  // count 6, shift 7-10, xsph 11-13, normal 14-17, then 18-39 for the rest. An output inserted
  // before normal means changing those numbers.
  add3(o.diag), add3(o.off), add1(o.count);
  add4(o.shift, 4), add4(o.xsph, 3), add4(o.normal, 4), add4(o.sd, 4), add4(o.so, 3);
  add4(o.spin, 3), add4(o.force, 3), add1(o.energy), add1(o.dissipated), add1(o.volume);
  add4(o.dd, 3), add4(o.od, 3);
  return rows;
}

// Which launches a run makes: the single-GPU sums of a block over its own
// grid (plain, and with Images its mirror-image twins), and the cross sums
// of a block over another (plain and images twins alike).
template <class Real>
void single_sums(const OnDevice<Real>& d, const DeviceArray<Real>& props, const Outputs<Real>& o,
                 uint32_t n, int dimension, const SPHParamsBlock<Real>& p, Real dt, bool images) {
  using L = Launch<Real>;
  // Has to run first: of the launches here it alone takes the parameter block p, which it uploads
  // for the later ones. cross_sums passes no block at all, so a call of single_sums must come
  // before it.
  L::matrix(d.status.get(), d.x.get(), d.v.get(), d.rho.get(), o.diag.get(), o.off.get(),
            o.count.get(), props.get(), d.parts.get(), d.index.get(), d.start.get(), d.end.get(),
            dimension, n, 0, p, nullptr, 0, 1);
  if (images)
    L::matrix_images(d.status.get(), d.x.get(), d.v.get(), d.rho.get(), o.diag.get(), o.off.get(),
                     o.count.get(), props.get(), d.parts.get(), d.index.get(), d.start.get(),
                     d.end.get(), dimension, n, 0, nullptr, 0, 1, n);
  // Reads the prescribed inverse matrices and not the sums just made by L::matrix, so an error in
  // the matrix sums cannot spread into the shifting or momentum rows.
  L::shift(d.status.get(), d.x.get(), d.v.get(), d.rho.get(), nullptr, o.inv_diag.get(),
           o.inv_off.get(), props.get(), d.parts.get(), d.index.get(), d.start.get(), d.end.get(),
           o.shift.get(), o.xsph.get(), o.normal.get(), o.sd.get(), o.so.get(), o.spin.get(),
           dimension, true, n, 0, nullptr, 0, 1);
  if (images)
    L::shift_images(d.status.get(), d.x.get(), d.v.get(), d.rho.get(), nullptr, o.inv_diag.get(),
                    o.inv_off.get(), props.get(), d.parts.get(), d.index.get(), d.start.get(),
                    d.end.get(), o.shift.get(), o.xsph.get(), o.normal.get(), o.sd.get(),
                    o.so.get(), o.spin.get(), dimension, true, n, 0, nullptr, 0, 1, n);
  // The plain and images launchers share this argument list but for the trailing count, which the
  // images one receives through tail. The zero array is passed twice, as both halves of the strain
  // rate.
  const auto momentum = [&](auto launcher, auto... tail) {
    launcher(d.status.get(), d.x.get(), d.v.get(), nullptr, d.V.get(), d.rho.get(), d.sd.get(),
             d.so.get(), d.hist.get(), d.p.get(), d.e.get(), d.c.get(), nullptr, nullptr,
             o.force.get(), o.aux.get(), o.energy.get(), o.dissipated.get(), o.volume.get(),
             o.zero.get(), o.zero.get(), nullptr, o.dd.get(), o.od.get(), nullptr, d.parts.get(),
             props.get(), d.index.get(), d.start.get(), d.end.get(), dt, dimension, n, n, nullptr,
             0, 1, tail...);
  };
  momentum(L::momentum);
  if (images) momentum(L::momentum_images, n);
}

template <class Real>
void cross_sums(const OnDevice<Real>& l, const OnDevice<Real>& r, const DeviceArray<Real>& props,
                const Outputs<Real>& o, uint32_t n, int dimension, Real dt, bool images,
                cudaStream_t* stream) {
  using L = Launch<Real>;
  // l holds the particles summed for and r their neighbours, so the cell bounds come from r while
  // the index that places the results comes from l. r's index is not needed: its records are read
  // in sorted order.
  for (const auto matrix : {L::matrix_mgpu, L::matrix_images_mgpu}) {
    // Comparing the pointers tells the twins apart, so the images launch is left out when the
    // caller wants plain sums.
    if (matrix == L::matrix_images_mgpu && !images) continue;
    matrix(l.status.get(), l.x.get(), l.v.get(), l.rho.get(), l.parts.get(), r.status.get(),
           r.x.get(), r.v.get(), r.rho.get(), r.parts.get(), props.get(), o.diag.get(), o.off.get(),
           o.count.get(), l.index.get(), r.start.get(), r.end.get(), dimension, n, stream);
  }
  // The inverse matrices come from o, indexed like the particles of l.
  for (const auto shift : {L::shift_mgpu, L::shift_images_mgpu}) {
    if (shift == L::shift_images_mgpu && !images) continue;
    shift(l.status.get(), l.x.get(), l.v.get(), l.rho.get(), o.inv_diag.get(), o.inv_off.get(),
          l.parts.get(), r.status.get(), r.x.get(), r.v.get(), r.rho.get(), nullptr, nullptr,
          r.parts.get(), props.get(), l.index.get(), r.start.get(), r.end.get(), o.shift.get(),
          o.xsph.get(), o.normal.get(), o.sd.get(), o.so.get(), o.spin.get(), true, dimension, n,
          stream);
  }
  for (const auto momentum : {L::momentum_mgpu, L::momentum_images_mgpu}) {
    if (momentum == L::momentum_images_mgpu && !images) continue;
    momentum(l.status.get(), l.x.get(), l.v.get(), nullptr, l.V.get(), l.rho.get(), l.sd.get(),
             l.so.get(), l.hist.get(), l.p.get(), l.e.get(), l.c.get(), nullptr, nullptr,
             l.parts.get(), r.status.get(), r.x.get(), r.v.get(), nullptr, r.V.get(), r.rho.get(),
             r.sd.get(), r.so.get(), r.hist.get(), r.p.get(), r.e.get(), r.c.get(), nullptr,
             nullptr, r.parts.get(), props.get(), o.force.get(), o.aux.get(), o.energy.get(),
             o.dissipated.get(), o.volume.get(), o.zero.get(), o.zero.get(), nullptr, o.dd.get(),
             o.od.get(), nullptr, l.index.get(), r.start.get(), r.end.get(), dt, dimension, n, n,
             stream);
  }
}

template <class Real>
std::vector<Vec3<Real>> inverse_matrices(uint32_t n) {
  // Not the inverses of the cloud's own matrices, just fixed values that both sides of a
  // comparison share: two components within 0.8 to 1.2 and a third within -0.2 to 0.2.
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(0.8, 1.2);
  std::vector<Vec3<Real>> m(n);
  for (auto& e : m) e = Vec3<Real>{Real(u(gen)), Real(u(gen)), Real(u(gen) - 1)};
  return m;
}

template <class Real>
class SolidAleMgpu : public GpuLaunchFixture {};
using Precisions = testing::Types<float, double>;
// Each test below runs once in float and once in double.
TYPED_TEST_SUITE(SolidAleMgpu, Precisions);

// The whole cloud as the other GPU's set, into cleared outputs: the plain
// single-GPU sums bit for bit, but for the self terms, which the cross sums
// leave out (the kernel-sum density and the Shepard sum in the w components
// of the shifting and normal sums; the largest relative speed is not
// summed across GPUs).
TYPED_TEST(SolidAleMgpu, WholeCloudAsTheOtherSetGivesTheSingleGpuSumsBitwise) {
  using Real = TypeParam;
  for (int dimension : {3, 2}) {
    SCOPED_TRACE(dimension);
    const SPHParamsBlock<Real> p = box<Real>(dimension);
    const Cloud<Real> cloud = lattice<Real>(dimension, 11u);
    const uint32_t n = cloud.n();
    const Block<Real> all = sort_block(cloud, 0, n, p);
    const OnDevice<Real> d(all);
    const DeviceArray<Real> props(properties<Real>());
    const std::vector<Vec3<Real>> inverse = inverse_matrices<Real>(n);
    const Real dt = Real(1e-4);
    const Outputs<Real> single(n, inverse), cross(n, inverse);
    // Without images on either side, so that the self terms are the sole expected difference.
    single_sums(d, props, single, n, dimension, p, dt, false);
    cross_sums(d, d, props, cross, n, dimension, dt, false, nullptr);
    // The launches may still be running; the outputs are read after this.
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const auto want = rows_of(single), got = rows_of(cross);
    ASSERT_EQ(want.size(), got.size());
    // Rows 10 and 17: the w components of the shifting and normal sums.
    const auto shift = single.shift.read(), normal = single.normal.read();
    const auto cross_shift = cross.shift.read(), cross_normal = cross.normal.read();
    int compared = 0;
    for (uint32_t i = 0; i < n; ++i) {
      // Outputs are stored by particle, the sorted records by position, so the position holding
      // particle i is looked up. index is a permutation of 0 to n - 1, so the search succeeds.
      const uint32_t s = std::find(all.index.begin(), all.index.end(), i) - all.index.begin();
      if (all.sorted.status[s] != 0) continue;
      const Real h = all.sorted.x[s].w, m = all.sorted.v[s].w, rho = all.sorted.rho[s];
      // The normalisation of the cubic spline, 3 / (2 pi h^3) or 15 / (7 pi h^2). The constants
      // keep their limited precision in double too: with more digits of pi the double self term
      // would differ in its last bits and the equalities below would fail.
      const Real norm =
          dimension == 3
              ? Real(0.477464829) / (h * h * h)
              : Real(static_cast<float>(15.0 / (7.0 * 3.14159265358979323846))) / (h * h);
      // The spline at distance 0, two thirds of its normalisation: for h = 0.13 in 3-D, 217.3 * 2
      // / 3 = 144.9. A particle of mass 1 thus adds about 145 to its own kernel-sum density, and
      // about 0.145 to its Shepard sum at density 1000.
      const Real self = Real(2) * norm / Real(3);
      // The self term goes on top of the finished neighbour sum. Floating-point addition is not
      // associative, so bitwise equality also pins the place at which the single-GPU sum takes it
      // in.
      EXPECT_EQ(cross_shift[i].w + m * self, shift[i].w) << i;
      EXPECT_EQ(cross_normal[i].w + m / rho * self, normal[i].w) << i;
      for (size_t row = 0; row < want.size(); ++row) {
        if (row == 10 || row == 17) continue;
        EXPECT_EQ(got[row][i], want[row][i]) << "row " << row << " particle " << i;
      }
      ++compared;
    }
    // Guards against a pass with nothing compared. About nine in ten particles have status 0, well
    // above half.
    EXPECT_GT(compared, int(n / 2));
  }
}

// A split into two blocks with grids of their own: the first block's local
// sums (with the mirror images) plus its cross sums over the second equal
// the single-GPU sums over the whole cloud.
TYPED_TEST(SolidAleMgpu, SplitSumsEqualSingleGpuSums) {
  using Real = TypeParam;
  for (int dimension : {3, 2}) {
    SCOPED_TRACE(dimension);
    const SPHParamsBlock<Real> p = box<Real>(dimension);
    const Cloud<Real> cloud = lattice<Real>(dimension, 5u);
    // The cut falls between lattice layers, see lattice().
    const uint32_t n = cloud.n(), half = n / 2;
    const DeviceArray<Real> props(properties<Real>());
    const std::vector<Vec3<Real>> inverse = inverse_matrices<Real>(n);
    const Real dt = Real(1e-4);
    const Block<Real> all = sort_block(cloud, 0, n, p);
    const OnDevice<Real> whole(all);
    const Outputs<Real> single(n, inverse);
    // The reference includes the mirror images, since the split side adds the images of both
    // blocks.
    single_sums(whole, props, single, n, dimension, p, dt, true);
    // Both blocks use the cell layout of p, so a cell number means the same region in each, and
    // the cells around a particle of a can be looked up in the bounds of b.
    const Block<Real> a = sort_block(cloud, 0, half, p), b = sort_block(cloud, half, n, p);
    const OnDevice<Real> first(a), second(b);
    // Sized for the first block alone. Its particles are 0 to half - 1 of the cloud, so its entry
    // i and entry i of single belong to the same particle.
    const Outputs<Real> split(half, inverse);
    single_sums(first, props, split, half, dimension, p, dt, true);
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    // Adds to the local sums already in split; clearing the outputs between the two calls would
    // lose the pairs inside the first block.
    cross_sums(first, second, props, split, half, dimension, dt, true, &stream);
    // The cross sums must be finished before the stream is destroyed and the outputs are read.
    ASSERT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
    ASSERT_EQ(cudaStreamDestroy(stream), cudaSuccess);
    // The launchers' own results are not looked at, so an error left by one of them shows up here.
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    const auto want = rows_of(single), got = rows_of(split);
    ASSERT_EQ(want.size(), got.size());
    for (size_t row = 0; row < want.size(); ++row) {
      // The split meets the neighbours in another order than the whole cloud, so the sums round
      // differently and bits cannot be compared. The largest difference is measured against the
      // largest value of the row, which keeps near-zero entries from inflating the error.
      double worst = 0, scale = 0;
      for (uint32_t i = 0; i < half; ++i) {
        worst = std::max(worst, std::fabs(got[row][i] - want[row][i]));
        scale = std::max(scale, std::fabs(want[row][i]));
      }
      // A row that is 0 throughout has no scale; there the difference itself must stay within the
      // tolerance, which also avoids 0 / 0.
      EXPECT_LE(scale > 0 ? worst / scale : worst, Launch<Real>::tolerance) << "row " << row;
      // Row 0 is the first diagonal entry of the matrix sums; it must not vanish, or agreement
      // could come from launches that wrote nothing.
      if (row == 0) EXPECT_GT(scale, 0.0);
    }
  }
}

}  // namespace
