// The end-of-run fragment table of the solid formulations (1000 and 1006):
// the final particle state into the host arrays, a fresh neighbour grid,
// the fragment labelling pass, and per fragment its part, mass, centre of
// gravity, velocity, spin, three extents and characteristic length in
// "fragment_lengths.out" behind the output prefix.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "device/runtime.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "messages.h"
#include "sph/solver/sph_fluid.h"
#include "sph/solver/sph_fluid_grid.h"
#include "sph/solver/sph_fluid_launch.h"
#include "sph/solver/sph_fragment_table.h"
#include "vesk_fragments.h"
#include "vesk_solid_ale.h"

namespace {

constexpr const char* kFile = "cplus/sph_fluid";
// Values per part in run.prop, which holds one row after another. Part numbers count from 1, so
// the row of part 3 starts at 61 * 2 = 122 and its column 58 is entry 180.
constexpr int kProperties = 61;
constexpr int kPartNumber = 58;

using namespace sph_launch;

// One device value of type T at position `at`.
template <class T>
T read_value(const void* array, uint64_t at) {
  // The offset counts elements of T, not bytes, so T must be the element type the array really
  // has. Callers synchronise first when a kernel has just written the array.
  T value{};
  __copyArrayDtoH(1, sizeof(T), static_cast<const T*>(array) + at, &value, kFile, __LINE__);
  return value;
}

template <class Real>
Real max_reduce(const void* array, uint64_t n, CachedAllocator& cache) {
  if constexpr (is_float<Real>) {
    return kernelReductionFloatMax(static_cast<const float*>(array), n, cache, nullptr);
  } else {
    return kernelReductionDoubleMax(static_cast<const double*>(array), n, cache, nullptr);
  }
}

// Sums each of the four components on its own, so one reduction yields a whole vector, such as the
// mass-weighted position or one half of the inertia tensor.
template <class Real>
SPHReal4<Real> add4_reduce(const void* array, uint64_t n, CachedAllocator& cache) {
  if constexpr (is_float<Real>) {
    return kernelReductionFloat4Add(static_cast<const float4*>(array), n, cache, nullptr);
  } else {
    return kernelReductionDouble4Add(static_cast<const double4*>(array), n, cache, nullptr);
  }
}

template <class Real>
struct Vec {
  Real x = 0, y = 0, z = 0;
};
template <class Real>
Vec<Real> cross(const Vec<Real>& a, const Vec<Real>& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <class Real>
Real norm(const Vec<Real>& a) {
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// A unit vector normal to the unit vector a, from the axis of a's smallest
// component.
template <class Real>
Vec<Real> normal_to(const Vec<Real>& a) {
  // The smallest component of a unit vector is at most 0.577 in size, so the cross product with
  // that axis is at least 0.816 long and the division below cannot hit zero. For a = (1, 0, 0) the
  // tie between y and z goes to y, and the result is (0, 0, 1).
  const Real ax = std::abs(a.x), ay = std::abs(a.y), az = std::abs(a.z);
  Vec<Real> e{};
  if (ax <= ay && ax <= az) {
    e.x = 1;
  } else if (ay <= az) {
    e.y = 1;
  } else {
    e.z = 1;
  }
  const Vec<Real> b = cross(a, e);
  const Real length = norm(b);
  return {b.x / length, b.y / length, b.z / length};
}

// The table written under a temporary name and renamed when whole; a file
// that cannot be written stops the run naming it.
void write_table(const std::string& path, const std::string& text) {
  // The temporary file sits beside the target, so the rename stays within one directory and a
  // reader never meets a half-written table under the final name.
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  // The code below uses the file pointer without another test, so it relies on this call not
  // returning.
  if (file == nullptr) report_write_fault_(path, errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Kept before fclose, which may overwrite errno.
  const int error = errno;
  // fclose stands first in the condition so that the file is closed even after a short write. Its
  // own result counts too, because buffered text may reach the disk only at the close.
  if (std::fclose(file) != 0 || !written) {
    std::remove(temporary.c_str());
    report_write_fault_(path, written ? errno : error);
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::remove(temporary.c_str());
    report_write_fault_(path, ec.value());
  }
}

}  // namespace

void SPHFluidSolver::fragment_output(SPHFluidStructureRun run) {
  // The other formulations have no fragment table: they leave before the device is selected and no
  // file is written.
  if (formulation != 1000 && formulation != 1006) return;
  setDevice(device);
  if (doublePrecision) {
    fragmentTable<double>(run);
  } else {
    fragmentTable<float>(run);
  }
}

// Single precision copies straight to the host. Double precision is first rounded into
// floatStaging, which all such copies share, so each one must be complete before the next begins.
// A null host array means that the caller does not want this quantity.
template <class Real>
void SPHFluidSolver::pullReals(const void* source, float* host, uint64_t count) const {
  if (count == 0 || host == nullptr) return;
  if constexpr (is_float<Real>) {
    __copyArrayDtoH(count, 4, source, host, kFile, __LINE__);
  } else {
    // The conversion runs on the device, and the synchronise after it makes sure the staging
    // values are finished before they are copied.
    kernelextractdoubletofloat(static_cast<const double*>(source), real<float>(d.floatStaging),
                               static_cast<uint32_t>(count), nullptr);
    (void)cudaDeviceSynchronize();
    __copyArrayDtoH(count, 4, d.floatStaging, host, kFile, __LINE__);
  }
}

template <class Real>
void SPHFluidSolver::fragmentTable(const SPHFluidStructureRun& run) {
  // The copies and the grid are booked as receive time of "Sort" (a
  // stopwatch is stopped only after it was started), the pass and the rows
  // as compute time of "Fragment research".
  timerSort->startTimer(TimerType::receive);
  // This comes first because fragmentSurfaceIndicator later computes volumes from the host
  // densities and masses that it fills.
  fragmentStateToHost<Real>(run);
  calculateDomain(run);
  storeParams<Real>(run);
  // The grid and the sorts cover the active window only, while the host copies cover all
  // particles.
  const uint32_t n = activeCount;
  auto* keys = uints(d.sortKeys);
  auto* index = uints(d.sortIndices);
  sph_grid::hash(uints(d.status), keys, index, uints(d.boundaryKeys), uints(d.boundaryIndices),
                 real4<Real>(d.positions), *realFields<Real>().params, n, mirrorBoundaryInt,
                 dimension);
  // The sort carries the particle indices along with the cell keys; the reorder below needs both
  // to gather the copies and find the cell bounds.
  kernelRadixSortKeyUint(keys, index, n, cachedAllocator, nullptr);
  if (mirrorBoundary) {
    kernelRadixSortKeyUint(uints(d.boundaryKeys), uints(d.boundaryIndices), n, cachedAllocator,
                           nullptr);
  }
  // Formulation 1000 holds the volumes and the sorted history only for the
  // fragment output: without it, its own reorder rebuilds the grid.
  if (formulation == 1000 && !fragmentOutput) {
    solidReorder<Real>();
  } else {
    fragmentReorder<Real>(keys, index);
  }
  timerSort->stopTimer(TimerType::receive);
  // The grid is rebuilt even when no table is wanted. Leaving here happens after the Sort timer
  // has stopped and before the pass counter and the Fragment timer are touched.
  if (!fragmentOutput || particleCount == 0) return;

  ++fragmentPassCount;
  timerFragment->startTimer(TimerType::compute);
  // Fills neighbourCounts, which the surface selection in fragmentRows reads.
  if (formulation == 1000) fragmentSurfaceIndicator<Real>(run);
  const uint32_t fragments = fragmentPass<Real>();
  fragmentCount = fragments;
  (void)cudaDeviceSynchronize();
  // The history is copied a second time because the copy in fragmentStateToHost was taken before
  // the labelling pass; without it the host would keep the earlier values.
  pullReals<Real>(d.history, run.history,
                  uint64_t{particleCount} * static_cast<uint64_t>(historyCount));
  fragmentRows<Real>(run, fragments);
  timerFragment->stopTimer(TimerType::compute);
}

// Statuses, positions, velocities, pressures, densities, energies, the
// packed stress and the history.
template <class Real>
void SPHFluidSolver::fragmentStateToHost(const SPHFluidStructureRun& run) {
  const uint64_t n = particleCount;
  // Statuses are four bytes wide in both precisions, so they need no conversion through pullReals.
  if (run.fail != nullptr) __copyArrayDtoH(n, 4, d.status, run.fail, kFile, __LINE__);
  // All four components are taken along. The fourth of the velocity is the particle mass, which
  // fragmentSurfaceIndicator divides by the density.
  pullReals<Real>(d.positions, run.coord, 4 * n);
  pullReals<Real>(d.velocities, run.velo, 4 * n);
  pullReals<Real>(d.pressures, run.pres, n);
  pullReals<Real>(d.densities, run.density, n);
  pullReals<Real>(d.energies, run.eint, n);
  // The packed stress is six floats per particle in either precision, so the copy below needs no
  // staging step.
  pick<Real>(kernelSPHPackStress, kernelSPHPackStress_d)(
      real4<Real>(d.stress1), real4<Real>(d.stress2), real<Real>(d.pressures),
      real<float>(d.packedStress), static_cast<uint32_t>(n), dimension, nullptr);
  (void)cudaDeviceSynchronize();
  if (run.stress != nullptr) {
    __copyArrayDtoH(6 * n, 4, d.packedStress, run.stress, kFile, __LINE__);
  }
  pullReals<Real>(d.history, run.history, n * static_cast<uint64_t>(historyCount));
}

// Refills every sorted array from the particle order and rebuilds the cell bounds from the keys.
// fragmentRows uses several sorted arrays as scratch and counts on this call to restore them.
template <class Real>
void SPHFluidSolver::fragmentReorder(const uint32_t* keys, const uint32_t* index,
                                     uint32_t gathered) {
  const uint32_t n = activeCount;
  if (n == 0) return;
  // Last sorted place to gather, limited to the active window: gathered 5 of n = 100 gives 4, and
  // 200 gives 99. A gathered of 0 gives 0, since 0 - 1 would wrap around to the largest unsigned
  // value.
  const uint32_t last = std::min(gathered, n) == 0 ? 0 : std::min(gathered, n) - 1;
  pick<Real>(kernelSPHReorderDataAndFindCellStartSolidAle,
             kernelSPHReorderDataAndFindCellStartSolidAle_d)(
      uints(d.cellStart), uints(d.cellEnd), real4<Real>(d.sortedPositions),
      real4<Real>(d.sortedVelocities), real<Real>(d.sortedDensities), real<Real>(d.sortedPressures),
      real<Real>(d.sortedEnergies), real<Real>(d.sortedSoundSpeeds), real4<Real>(d.sortedStress1),
      real4<Real>(d.sortedStress2), real<Real>(d.sortedHistory), real<Real>(d.sortedVolumes),
      uints(d.sortedPartIndex), uints(d.sortedStatus), keys, index, real4<Real>(d.positions),
      real4<Real>(d.velocities), real<Real>(d.densities), real<Real>(d.pressures),
      real<Real>(d.energies), real<Real>(d.soundSpeeds), real4<Real>(d.stress1),
      real4<Real>(d.stress2), real<Real>(d.history), real<Real>(d.volumes), uints(d.partIndex),
      uints(d.status), n, cellCount, last, particleCount, nullptr);
  (void)cudaDeviceSynchronize();
}

// Formulation 1000 keeps no renormalisation: the table measures its
// particles' free-surface indicator as formulation 1006 does, the smallest
// eigenvalue of the renormalisation matrix over the grid just built (the
// volumes m / rho are gathered with the sorted copies).
template <class Real>
void SPHFluidSolver::fragmentSurfaceIndicator(const SPHFluidStructureRun& run) {
  const uint32_t n = activeCount;
  if (n == 0) return;
  // Worked out in double from the float host arrays, for all particles and not just the active
  // ones. A mass of 2 at density 1000 gives 0.002; a density of 0 gives volume 0 instead of a
  // division by zero.
  std::vector<double> volume(particleCount);
  for (uint32_t i = 0; i < particleCount; ++i) {
    const double rho = run.density[i];
    volume[i] = rho != 0.0 ? double{run.velo[4 * uint64_t{i} + 3]} / rho : 0.0;
  }
  uploadWorking(volume, d.volumes);
  auto* diag = static_cast<SPHReal3<Real>*>(d.renormDiagonal);
  auto* off = static_cast<SPHReal3<Real>*>(d.renormOffDiagonal);
  auto* counts = real<Real>(d.neighbourCounts);
  pick<Real>(kernelSPHRenormalizedSolidAle, kernelSPHRenormalizedSolidAle_d)(
      uints(d.sortedStatus), real4<Real>(d.sortedPositions), real4<Real>(d.sortedVelocities),
      real<Real>(d.sortedDensities), diag, off, counts, real<Real>(d.partProperties),
      uints(d.sortedPartIndex), uints(d.sortIndices), uints(d.cellStart), uints(d.cellEnd),
      dimension, n, cellCount, *realFields<Real>().params, nullptr, 0, 1);
  // The eigenvalue takes the place of the neighbour count. No inverse follows as in the Classic
  // step, because the table needs only the indicator.
  pick<Real>(kernelSPHEigenSymmetricMatrix, kernelSPHEigenSymmetricMatrix_d)(
      diag, off, counts, uints(d.sortIndices), static_cast<uint32_t>(dimension),
      static_cast<int>(n), nullptr, 0);
  (void)cudaDeviceSynchronize();
}

// Each fragment is handled alone: a selection moves its particles to the front of the sorted
// arrays, and the device passes then work on those first places. Several passes overwrite their
// own input, so the order of selections, reorders and reductions must be kept.
template <class Real>
void SPHFluidSolver::fragmentRows(const SPHFluidStructureRun& run, uint32_t fragments) {
  using R4 = SPHReal4<Real>;
  const uint32_t n = activeCount;
  const uint32_t all = particleCount;
  const uint64_t h = static_cast<uint64_t>(historyCount);
  // Dividing a position's fourth component by this ratio gives the particle's own size, which the
  // extents below need.
  const Real ratio =
      doublePrecision ? static_cast<Real>(smoothingRatioD) : static_cast<Real>(smoothingRatioF);
  auto* fkeys = uints(d.fragmentKeys);
  auto* findex = uints(d.fragmentIndices);
  auto* label = uints(d.fragmentId);
  auto* partner = uints(d.fragmentFlag);
  auto* positions = real4<Real>(d.sortedPositions);
  auto* velocities = real4<Real>(d.sortedVelocities);
  auto* first = real4<Real>(d.sortedStress1);
  auto* second = real4<Real>(d.sortedStress2);
  // The chord passes write one real per particle into the memory of the sorted velocities. The
  // velocities are lost from then on, until the next selection gathers them again.
  auto* distance = real<Real>(d.sortedVelocities);
  // Selected particles carry key 0, so the end of cell 0 is also their number.
  const auto cell0 = [&] { return sph_grid::read_entry(d.cellEnd, 0); };

  std::string text = sph_fragments::table_header();
  for (uint32_t f = 1; f <= fragments; ++f) {
    sph_fragments::Row row;
    row.id = static_cast<int32_t>(f);
    // The fragment's particles (or its surface particles) first, in host
    // order: sorted places 0 ... count - 1. Only these places are read, so
    // only these are gathered (the cell bounds cover all n).
    uint32_t selected = 0;
    const auto select = [&](bool surface) {
      if (surface) {
        pick<Real>(kernelSPHCalculateHashFragmentSurface, kernelSPHCalculateHashFragmentSurface_d)(
            fkeys, findex, label, real<Real>(d.neighbourCounts), f, all, nullptr);
      } else {
        kernelSPHCalculateHashFragment(fkeys, findex, label, f, all, nullptr);
      }
      kernelRadixSortKeyUint(fkeys, findex, n, cachedAllocator, nullptr);
      // The keys are 0 for selected particles and 1 for the rest, so n minus their sum is the
      // number selected: with n = 10 and a sum of 7, three are gathered.
      selected = n - kernelReductionUintAdd(fkeys, n, cachedAllocator, nullptr);
      fragmentReorder<Real>(fkeys, findex, selected);
      return cell0();
    };
    // Mass, velocity and part from the first sorted particle.
    const uint32_t count = select(false);
    // A label without active particles gets no row, so the ids in the table may skip numbers.
    if (count == 0) continue;
    // The fragment's own values sit near the end of a particle's history: mass at h - 2, velocity
    // at h - 6 to h - 4. For h = 20 these are places 18 and 14 to 16. The unsigned subtraction
    // needs a history count of at least 6.
    const Real mass = read_value<Real>(d.sortedHistory, h - 2);
    const Real v[3] = {read_value<Real>(d.sortedHistory, h - 6),
                       read_value<Real>(d.sortedHistory, h - 5),
                       read_value<Real>(d.sortedHistory, h - 4)};
    const uint32_t part = sph_grid::read_entry(d.sortedPartIndex, 0);
    // Part numbers start at 1; a 0 or a number above partCount is reported as part 0 instead of
    // reading outside run.prop.
    row.part = part >= 1 && static_cast<int32_t>(part) <= partCount
                   ? static_cast<int32_t>(run.prop[kProperties * (part - 1) + kPartNumber])
                   : 0;
    row.mass = mass;
    for (int k = 0; k < 3; ++k) row.velocity[k] = v[k];

    // Centre of gravity from the mass-weighted positions.
    pick<Real>(kernelSPHFragmentCoG, kernelSPHFragmentCoG_d)(positions, velocities, count, nullptr);
    (void)cudaDeviceSynchronize();
    const R4 weighted = add4_reduce<Real>(positions, count, cachedAllocator);
    // Two particles of mass 1 and 3 at x = 0 and 4 sum to 12, and 12 / 4 puts the centre at 3. A
    // fragment without mass gets the origin.
    const R4 c{mass != Real(0) ? weighted.x / mass : Real(0),
               mass != Real(0) ? weighted.y / mass : Real(0),
               mass != Real(0) ? weighted.z / mass : Real(0), Real(0)};
    row.cog[0] = c.x;
    row.cog[1] = c.y;
    row.cog[2] = c.z;
    // The centre-of-gravity pass left weighted positions in the sorted array, so the true ones are
    // gathered again with the same keys before the spin passes read them.
    fragmentReorder<Real>(fkeys, findex, selected);

    // Inertia about the centre, its inverse, the spin.
    pick<Real>(kernelSPHFragmentSpin, kernelSPHFragmentSpin_d)(positions, velocities, first, second,
                                                               count, c, nullptr);
    (void)cudaDeviceSynchronize();
    // The stress copies serve as scratch here: the diagonal terms of each particle's inertia are
    // in the first, the off-diagonal terms in the second. Both must be summed before the next pass
    // writes the spin shares over the first.
    const R4 diagonal = add4_reduce<Real>(first, count, cachedAllocator);
    const R4 offDiagonal = add4_reduce<Real>(second, count, cachedAllocator);
    // The inverse is taken in double for both precisions. Its six values go in and come out as
    // three diagonal terms, then three off-diagonal ones.
    const sph_fragments::Sym3 inverse = sph_fragments::inertia_inverse(
        {double(diagonal.x), double(diagonal.y), double(diagonal.z), double(offDiagonal.x),
         double(offDiagonal.y), double(offDiagonal.z)});
    const R4 inverseDiagonal{Real(inverse[0]), Real(inverse[1]), Real(inverse[2]), Real(0)};
    const R4 inverseOff{Real(inverse[3]), Real(inverse[4]), Real(inverse[5]), Real(0)};
    pick<Real>(kernelSPHFragmentSpin2, kernelSPHFragmentSpin2_d)(
        positions, velocities, first, count, c, R4{v[0], v[1], v[2], Real(0)}, inverseDiagonal,
        inverseOff, nullptr);
    (void)cudaDeviceSynchronize();
    const R4 spin = add4_reduce<Real>(first, count, cachedAllocator);
    row.spin[0] = spin.x;
    row.spin[1] = spin.y;
    row.spin[2] = spin.z;

    // The extents over the surface particles (all of them without any).
    uint32_t m = select(true);
    // The surface selection has already replaced the sorted copies, so falling back to all
    // particles needs a full new selection, not just the old count.
    if (m == 0) m = select(false);
    row.length = 0;
    Real extent[3] = {0, 0, 0};
    // One particle has no chord to measure, so its own size stands for all three extents and hence
    // for the length as well.
    if (m < 2) {
      const Real own = read_value<R4>(d.sortedPositions, 0).w / ratio;
      extent[0] = extent[1] = extent[2] = own;
    } else {
      // The largest measure D of the pass and its end points: the first
      // particle (sorted order) that reaches D, and its partner.
      struct Chord {
        Real length;
        R4 p, q;
      };
      const auto chord = [&](auto launch) {
        launch();
        (void)cudaDeviceSynchronize();
        const Real longest = max_reduce<Real>(distance, m, cachedAllocator);
        // Marks the particles that reach the maximum; after the sort they form group 1. For
        // distances 2, 5, 5 that group starts at sorted place 1, which makes particle 1 the first
        // end point.
        pick<Real>(kernelSPHSelectFloatMax, kernelSPHSelectDoubleMax)(
            distance, uints(d.sortKeys), uints(d.sortIndices), m, nullptr, longest);
        kernelRadixSortKeyUint(uints(d.sortKeys), uints(d.sortIndices), m, cachedAllocator,
                               nullptr);
        // The sorted part and status arrays are borrowed as the two-entry start and end tables of
        // this search. The part number of the row was read earlier for that reason.
        kernelSPHFindCellStart(uints(d.sortedPartIndex), uints(d.sortedStatus), uints(d.sortKeys),
                               m, 2, nullptr);
        (void)cudaDeviceSynchronize();
        const uint32_t start = sph_grid::read_entry(d.sortedPartIndex, 1);
        const uint32_t p = sph_grid::read_entry(d.sortIndices, start);
        // Nothing longer than 0: the partner was never set; the particle
        // stands for both ends.
        const uint32_t q = longest > Real(0) ? sph_grid::read_entry(partner, p) : p;
        return Chord{longest, read_value<R4>(d.sortedPositions, p),
                     read_value<R4>(d.sortedPositions, q)};
      };
      const auto size = [&](const Chord& k) {
        // A chord runs from centre to centre, so half a particle is added at each end: length 3
        // with w = 1.2 at both ends and ratio 1.2 gives 3 + 0.5 * 2.4 / 1.2 = 4.
        return k.length + Real(0.5) * (k.p.w + k.q.w) / ratio;
      };
      const uint32_t* start = uints(d.cellStart);
      const uint32_t* end = uints(d.cellEnd);
      const Chord cx = chord([&] {
        pick<Real>(kernelSPHComputeFragmentRawDistanceX, kernelSPHComputeFragmentRawDistanceX_d)(
            start, end, positions, distance, partner, m, nullptr);
      });
      extent[0] = size(cx);
      // The x axis stands in as direction when all particles lie on one point; otherwise the first
      // chord, divided by its length, gives the unit axis for the second pass.
      Vec<Real> a{1, 0, 0};
      if (cx.length > Real(0)) {
        a = {(cx.q.x - cx.p.x) / cx.length, (cx.q.y - cx.p.y) / cx.length,
             (cx.q.z - cx.p.z) / cx.length};
      }
      const Chord cy = chord([&] {
        pick<Real>(kernelSPHComputeFragmentRawDistanceY, kernelSPHComputeFragmentRawDistanceY_d)(
            start, end, positions, distance, partner, m, a.x, a.y, a.z, nullptr);
      });
      extent[1] = size(cy);
      Vec<Real> b = normal_to(a);
      if (cy.length > Real(0)) {
        // The cross product drops the part of the second chord along a, and dividing by the
        // measured length makes b a unit vector across both. With a = (1, 0, 0), p - q = (2, 3, 0)
        // and length 3 this gives (0, 0, -1).
        const Vec<Real> w = cross(Vec<Real>{cy.p.x - cy.q.x, cy.p.y - cy.q.y, cy.p.z - cy.q.z}, a);
        b = {w.x / cy.length, w.y / cy.length, w.z / cy.length};
      }
      const Chord cz = chord([&] {
        pick<Real>(kernelSPHComputeFragmentRawDistanceZ, kernelSPHComputeFragmentRawDistanceZ_d)(
            start, end, positions, distance, partner, m, b.x, b.y, b.z, nullptr);
      });
      extent[2] = size(cz);
    }
    for (int k = 0; k < 3; ++k) row.extent[k] = extent[k];
    // The characteristic length is the plain mean of the extents: 4, 2 and 3 give 3.
    row.length = (extent[0] + extent[1] + extent[2]) / Real(3);
    text += sph_fragments::table_row(row);
  }
  // The rows are collected in memory and written once after the loop, so a run with no fragments
  // still leaves a file holding just the header.
  write_table(outputPrefix + "fragment_lengths.out", text);
}

// The template body is in this source file, so other sources can link against pullReals only
// through these two explicit instantiations.
template void SPHFluidSolver::pullReals<float>(const void*, float*, uint64_t) const;
template void SPHFluidSolver::pullReals<double>(const void*, float*, uint64_t) const;
