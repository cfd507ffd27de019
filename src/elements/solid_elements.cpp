// Element stages of the nine solid classes on the CPU. Every stage is one
// OpenMP loop over the elements of a class calling the shared element bodies
// of solid_kernels.h; what a loop must do in order (erosion records, the sum
// of nodal forces) follows it serially or through a fixed gather order, so the
// results do not depend on the number of threads.
#include "solid_elements.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "gpu/kernel_eos.h"
#include "gpu_element_entry.h"
#include "gpu_memory.h"
#include "materials/material_sweep.h"
#include "materials_entry.h"
#include "model_masses.h"
#include "shape_functions.h"
#include "slice_affinity.h"
#include "solid_kernels.h"
#include "solid_lanes.h"
#include "solid_lanes_host.h"
#include "time_step.h"

namespace {

using namespace solid_kernels;

constexpr int32_t kRigidMaterialType = 4;
// Below these counts a pass runs on the calling thread: a parallel region
// costs more than the loop.
constexpr int64_t kMinParallelElements = 32;
constexpr int64_t kMinParallelNodes = 512;
// Elements per chunk of the strain pass outside the streamed hexl sweep.
constexpr int64_t kStrainChunk = 8;

// ---- The class arrays ------------------------------------------------------------

struct StageSlots {
  slot::I node, fail, pid, inifmat_flg;
  slot::R dxi_dx, dxi_dy, volume, inivol, fmat, ini_fmat, rmat, umat, stress, strain, deps,
      esize, size_sf, history;
};

#define KESTROM_STAGE_SLOTS(c)                                                                    \
  StageSlots {                                                                                    \
    slot::ip_##c##_node, slot::ip_##c##_fail, slot::ip_##c##_pid, slot::ip_##c##_inifmat_flg,     \
        slot::ip_##c##_dxi_dx, slot::ip_##c##_dxi_dy, slot::ip_##c##_volume,                      \
        slot::ip_##c##_inivol, slot::ip_##c##_fmat, slot::ip_##c##_ini_fmat, slot::ip_##c##_rmat, \
        slot::ip_##c##_umat, slot::ip_##c##_stress, slot::ip_##c##_strain,   \
        slot::ip_##c##_deps, slot::ip_##c##_esize, slot::ip_##c##_size_sf, slot::ip_##c##_history \
  }
constexpr StageSlots kStageSlots[10] = {KESTROM_STAGE_SLOTS(tetl), KESTROM_STAGE_SLOTS(tetl),
                                        KESTROM_STAGE_SLOTS(hexl), KESTROM_STAGE_SLOTS(tetq),
                                        KESTROM_STAGE_SLOTS(hexq), KESTROM_STAGE_SLOTS(tetc),
                                        KESTROM_STAGE_SLOTS(hexc), KESTROM_STAGE_SLOTS(pril),
                                        KESTROM_STAGE_SLOTS(priq), KESTROM_STAGE_SLOTS(pric)};
#undef KESTROM_STAGE_SLOTS

template <class S>
auto* first_of(S s) {
  return db_view(s).data();
}

bool rigid(const SolidArrays& a, int64_t e) {
  const int32_t part = a.pid[e];
  if (part < 1) return false;
  const int32_t mat = a.part_matid[part - 1];
  return mat >= 1 && a.mat_type[mat - 1] == kRigidMaterialType;
}

// ---- Per-class work space, sized when the class's element count changes ----------

struct ClassWorkspace {
  std::vector<int8_t> erode;     // per element: eroded by the current pass
  std::vector<double> force;     // per element: 3 per node, the internal force vector
  std::vector<int64_t> first;    // per node + 1: first entry of the node's gather list
  std::vector<int64_t> entries;  // positions in force, element order within each node
  int64_t gather_elements = -1;
  int64_t gather_nodes = -1;
  // F and the increments handed from stage to stage where the stages run
  // apart and the database does not keep them (solid_stage_arrays_).
  std::vector<double> fmat, deps;
  // Per element, where the fused sweep found it inverted: its last move's
  // work (last_move_work), taken before the sweep replaced its forces.
  std::vector<double> last_work;
};
ClassWorkspace g_workspace[10];
// The threads of the hexl sweep's slices, kept from cycle to cycle.
SliceAffinity g_slice_affinity;

int8_t* erode_flags(int32_t cls, int64_t count) {
  std::vector<int8_t>& flags = g_workspace[cls].erode;
  if (static_cast<int64_t>(flags.size()) < count) flags.resize(count);
  return flags.data();
}

// Half the work of an element's last forces `f` (those of its last sound
// stress, 3 per node) over its nodes' last move: the internal energy of that
// move for an element that ends it inverted and unloaded (the trapezoid
// closes at zero stress), as the external work of the move counts them.
double last_move_work(int32_t cls, const int32_t* nodes, const double* f) {
  const double dt = rg(kTimeStep);
  if (rg(kCurrentTime) == rg(kStartTime) || !(dt > 0.0) || !std::isfinite(dt)) return 0.0;
  const double* velo = db_view(slot::ip_node_velo).data();
  double power = 0.0;
  for (int32_t j = 0; j < kClassNodes[cls]; ++j) {
    const int64_t n = nodes[j] - 1;
    if (n < 0) continue;
    for (int c = 0; c < 3; ++c) power += f[3 * j + c] * velo[3 * n + c];
  }
  const double work = 0.5 * power * dt;
  return std::isfinite(work) ? work : 0.0;
}

// Books an inverted element's last move into its points' internal energy
// and its part's.
void book_last_move(int32_t cls, int64_t e, double work) {
  if (work == 0.0) return;
  const ClassArrays& c = class_arrays(cls);
  const int32_t part = db_at(c.pid, e + 1);
  if (part < 1) return;
  db_at(slot::ip_part_rdata, 1000LL * (part - 1) + 12) += work;
  const int32_t nip = kClassPoints[cls];
  if (db_view(c.eint).size() < nip * (e + 1)) return;
  for (int32_t k = 1; k <= nip; ++k) {
    float& q = db_at(c.eint, nip * e + k);
    q = static_cast<float>(static_cast<double>(q) + work / nip);
  }
}

// Erodes the flagged elements in element order, once each, with the work
// of their last move: from `swept` where the fused sweep took it, else from
// the forces of the class's buffer (the host force pass's; the device path
// books its elements through book_device_inversion_).
void erode_flagged(int32_t cls, int64_t count, const double* swept = nullptr) {
  const ClassWorkspace& ws = g_workspace[cls];
  const int8_t* flags = ws.erode.data();
  const int64_t nn = kClassNodes[cls];
  const bool buffered = swept == nullptr && static_cast<int64_t>(ws.force.size()) >= 3 * nn * count &&
                        !(ig(kGpuElementProcessing) > 0 && gpu_element_module_exists());
  const int32_t* nodes = buffered ? db_view(class_arrays(cls).node).data() : nullptr;
  for (int64_t e = 0; e < count; ++e) {
    if (flags[e] == 0) continue;
    if (swept != nullptr)
      book_last_move(cls, e, swept[e]);
    else if (buffered)
      book_last_move(cls, e, last_move_work(cls, nodes + nn * e, ws.force.data() + 3 * nn * e));
    erode_element_(static_cast<int32_t>(e + 1), cls, kErosionNegativeVolume);
  }
}

// ---- hexl across its points ------------------------------------------------------------
// The hexl stages run the element bodies across the eight points of an
// element (solid_lanes.h): four points at a time in AVX2 registers where the
// processor has them, else two. Every width gives the same bits.

// ---- Per-element bodies ------------------------------------------------------------------

// The coordinates of an element's nodes (node list `nodes`), node by node.
template <int C>
void gather_coordinates(const double* coord, const int32_t* nodes, double* x) {
  for (int k = 0; k < SolidTraits<C>::kNodes; ++k)
    for (int r = 0; r < 3; ++r) x[3 * k + r] = coord[3 * (static_cast<int64_t>(nodes[k]) - 1) + r];
}

// The reference inverse Jacobians of element e: the stored ones, or (hexl,
// where they are not stored) formed into `scratch` from the reference node
// coordinates, bitwise as the set-up call stored them. Without `tables`
// those of the class's derivative table.
template <int C>
const double* hexl_reference_of(const SolidArrays& a, int64_t e, const HexlTables* tables,
                                bool wide, double* scratch) {
  constexpr int nn = SolidTraits<C>::kNodes, nq = SolidTraits<C>::kPoints;
  constexpr int ni = SolidTraits<C>::kInverse;
  if (a.dxi_dy != nullptr) return a.dxi_dy + ni * nq * e;
  if constexpr (C == kHexl) {
    double x0[3 * nn];
    gather_coordinates<C>(a.reference_coord, a.node + nn * e, x0);
    const HexlTables& t = tables != nullptr ? *tables : hexl_tables_of(solid_dn_block_(kHexl));
    hexl_reference_inverses_host(x0, t, wide, scratch);
  }
  return scratch;
}

// What the Jacobian body of a class needs besides the element's own arrays.
template <int C>
struct JacobianContext {
  const double* dn;
  const double* w;
  bool at_start;
  bool process_rigid;
  bool wide;
  HexlTables tables;
  JacobianContext(const SolidArrays& a)
      : dn(solid_dn_block_(C)),
        w(solid_weights_(C)),
        at_start(rg(kCurrentTime) == rg(kStartTime)),
        process_rigid(at_start || a.reference_setup),
        wide(wide_lanes()),
        tables(C, dn) {}
};

enum class JacobianResult { kSkipped, kValid, kInverted };

// The Jacobian body of element e with its reference inverses at dxi_dy, or
// (hexl, dxi_dy null) formed from the reference node coordinates x0.
template <int C>
JacobianResult jacobian_with(const double* coord, const SolidArrays& a, int64_t e,
                             const JacobianContext<C>& x, const double* dxi_dy, double* dxi_dx,
                             double* volume, double* fmat, const double* x0 = nullptr) {
  using T = SolidTraits<C>;
  constexpr int nn = T::kNodes, nq = T::kPoints;
  double xe[3 * nn];
  gather_coordinates<C>(coord, a.node + nn * e, xe);
  JacobianElement je;
  je.x = xe;
  je.dxi_dy = dxi_dy;
  je.dxi_dx = dxi_dx;
  je.volume = volume;
  // tetq measures a point against its volume of the previous cycle.
  je.inivol = C == kTetq ? je.volume : a.inivol + nq * e;
  je.fmat = fmat;
  je.f0 = a.inifmat_flg[e] == 1 ? a.ini_fmat + 9 * nq * e : nullptr;
  je.size_sf = C == kHexc ? a.size_sf + 4 * e : nullptr;
  je.esize = C == kHexc ? a.esize + e : nullptr;
  je.at_start_time = x.at_start;
  JacobianOutcome outcome;
  if constexpr (C == kHexl)
    outcome = x.wide ? hexl_jacobian_wide(je, x.tables.wide, x0)
                     : hexl_jacobian_lanes<2>(je, x.tables.narrow, x0);
  else
    outcome = jacobian_element<C>(je, x.dn, x.w);
  return outcome.erode ? JacobianResult::kInverted : JacobianResult::kValid;
}

// The body with hexl's reference inverses formed from the reference
// coordinates (not stored, see solid_arrays_), bitwise as the set-up call
// stored them, and handed to the body in its registers; out of line, so that
// the stored layout's loop stays as it is.
template <int C>
[[gnu::noinline]] JacobianResult jacobian_formed(const double* coord, const SolidArrays& a,
                                                 int64_t e, const JacobianContext<C>& x,
                                                 double* dxi_dx, double* volume, double* fmat) {
  if constexpr (C == kHexl) {
    double x0[3 * SolidTraits<C>::kNodes];
    gather_coordinates<C>(a.reference_coord, a.node + SolidTraits<C>::kNodes * e, x0);
    return jacobian_with<C>(coord, a, e, x, nullptr, dxi_dx, volume, fmat, x0);
  } else {
    alignas(64) double reference[SolidTraits<C>::kInverse * SolidTraits<C>::kPoints];
    const double* dxi_dy = hexl_reference_of<C>(a, e, &x.tables, x.wide, reference);
    return jacobian_with<C>(coord, a, e, x, dxi_dy, dxi_dx, volume, fmat);
  }
}

// Inverse Jacobians, volumes and F of element e into the given places.
// Failed elements, and rigid ones outside the set-up and the first cycle, are
// passed over. Unstored reference inverses (hexl) are formed where needed; the
// set-up call writes them where it writes the current ones.
template <int C>
JacobianResult jacobian_into(const double* coord, const SolidArrays& a, int64_t e,
                             const JacobianContext<C>& x, double* dxi_dx, double* volume,
                             double* fmat) {
  using T = SolidTraits<C>;
  constexpr int nq = T::kPoints, ni = T::kInverse;
  if (a.fail[e] != 0) return JacobianResult::kSkipped;
  if (T::kRigidSkip && !x.process_rigid && rigid(a, e)) return JacobianResult::kSkipped;
  if (a.dxi_dy == nullptr && !a.reference_setup)
    return jacobian_formed<C>(coord, a, e, x, dxi_dx, volume, fmat);
  const double* dxi_dy = a.dxi_dy != nullptr ? a.dxi_dy + ni * nq * e : dxi_dx;
  return jacobian_with<C>(coord, a, e, x, dxi_dy, dxi_dx, volume, fmat);
}

// The same into the class arrays; returns whether the element must erode (an
// inverted point).
// (A class whose inverse Jacobians are not stored, see solid_arrays_, has
// them computed into a scratch and dropped.)
template <int C>
bool jacobian_of(const double* coord, const SolidArrays& a, int64_t e,
                 const JacobianContext<C>& x) {
  using T = SolidTraits<C>;
  constexpr int nq = T::kPoints, ni = T::kInverse;
  double dropped[ni * nq], dropped_fmat[9 * nq];
  double* dxi = a.dxi_dx != nullptr ? a.dxi_dx + ni * nq * e : dropped;
  double* fmat = a.fmat != nullptr ? a.fmat + 9 * nq * e : dropped_fmat;
  return jacobian_into<C>(coord, a, e, x, dxi, a.volume + nq * e, fmat) ==
         JacobianResult::kInverted;
}

template <int C>
StrainElement strain_arrays(const SolidArrays& a, int64_t e) {
  constexpr int nq = SolidTraits<C>::kPoints;
  return {a.fmat + 9 * nq * e,   a.rmat + 9 * nq * e, a.umat + 6 * nq * e,
          a.strain + 6 * nq * e, a.deps + 6 * nq * e, a.volume + nq * e, a.inivol + nq * e};
}

// Rotation, stretch, strain increment and total strain of element e; failed
// and rigid elements are passed over, hexc's with zero increments.
template <int C>
void strain_of(const SolidArrays& a, int64_t e, bool wide) {
  using T = SolidTraits<C>;
  constexpr int nq = T::kPoints;
  if (a.fail[e] != 0 || (T::kRigidSkip && rigid(a, e))) {
    if constexpr (C == kHexc)
      for (int i = 0; i < 6 * nq; ++i) a.deps[6 * nq * e + i] = 0.0;
    return;
  }
  if constexpr (C == kHexl) {
    if (wide)
      hexl_strain_wide(strain_arrays<C>(a, e));
    else
      hexl_strain_lanes<2>(strain_arrays<C>(a, e));
  } else {
    strain_element<C>(strain_arrays<C>(a, e));
  }
}

// Classes whose arrays are far larger than the last-level cache write their
// write-only hexl results (inverse Jacobians, volumes, F, rotations,
// increments) with stores that bypass the caches: the processor then need
// not read each line from memory before overwriting it: a third less memory
// traffic in the Jacobian pass, a sixth less in the strain pass.
constexpr int64_t kStreamElements = 8192;
// Classes from this size on may run their element stages in one sweep
// (hexl_element_stages_sweep_); below it the stages are too short for the
// sweep to pay.
constexpr int64_t kSweepElements = 512;

// Stores that bypass the caches, count doubles from `from` to `to`; the
// thread calls stream_fence() before others read them.
inline void stream_narrow(double* to, const double* from, int count) {
#if defined(__x86_64__)
  for (int i = 0; i < count; ++i) {
    long long bits;
    std::memcpy(&bits, from + i, sizeof bits);
    _mm_stream_si64(reinterpret_cast<long long*>(to + i), bits);
  }
#else
  std::memcpy(to, from, sizeof(double) * count);
#endif
}
#if defined(__x86_64__)
[[gnu::target("avx")]] void stream_wide(double* to, const double* from, int count) {
  int i = 0;
  for (; i < count && (reinterpret_cast<uintptr_t>(to + i) & 31) != 0; ++i)
    stream_narrow(to + i, from + i, 1);
  for (; i + 4 <= count; i += 4) _mm256_stream_pd(to + i, _mm256_loadu_pd(from + i));
  stream_narrow(to + i, from + i, count - i);
}
#endif
inline void stream_out(double* to, const double* from, int count, bool wide) {
#if defined(__x86_64__)
  if (wide) return stream_wide(to, from, count);
#endif
  stream_narrow(to, from, count);
}
// A block's results into the class arrays: streamed past the caches for a
// class far larger than them, else plain stores, so that the next stage
// finds them in the cache.
inline void store_out(double* to, const double* from, int count, bool stream, bool wide) {
  if (stream)
    stream_out(to, from, count, wide);
  else
    std::memcpy(to, from, sizeof(double) * static_cast<size_t>(count));
}
inline void stream_fence() {
#if defined(__x86_64__)
  _mm_sfence();
#endif
}

// Elements per streamed block: the results of a block go out as one range
// per array, so that only the block's first and last lines are partly
// written (the arrays start at any multiple of 8 bytes).
constexpr int64_t kStreamBlock = 16;

// Rotation, stretch and increment of hexl element e into row i of the
// block's rotations and increments, from F and the point volumes at the
// given places; an element passed over keeps its rows.
inline void hexl_strain_into(const SolidArrays& a, int64_t e, int64_t i, const double* fmat,
                             const double* volume, double* rmat, double* deps, bool passed_over,
                             bool wide) {
  if (passed_over) {
    std::memcpy(rmat + 72 * i, a.rmat + 72 * e, 72 * sizeof(double));
    // Without stored increments nothing reads an element's that was passed over.
    if (a.deps != nullptr)
      std::memcpy(deps + 48 * i, a.deps + 48 * e, 48 * sizeof(double));
    else
      std::fill_n(deps + 48 * i, 48, 0.0);
    return;
  }
  const StrainElement se{fmat,          rmat + 72 * i, a.umat + 48 * e,  a.strain + 48 * e,
                         deps + 48 * i, volume,        a.inivol + 8 * e};
  if (wide)
    hexl_strain_wide(se);
  else
    hexl_strain_lanes<2>(se);
}

// Local arrays of a block of hexl elements: inverse Jacobians, point volumes,
// F, rotations and strain increments.
struct HexlBlock {
  alignas(64) double dxi[72 * kStreamBlock];
  alignas(64) double volume[8 * kStreamBlock];
  alignas(64) double fmat[72 * kStreamBlock];
  alignas(64) double rmat[72 * kStreamBlock];
  alignas(64) double deps[48 * kStreamBlock];
};

// Asks the caches for the coordinates (and, where the reference inverse
// Jacobians are formed from them, the reference coordinates) of the nodes
// of an element, while the element before it is worked on: the nodes of
// consecutive elements are scattered over the node arrays, where the
// processor cannot foresee the loads. Only a hint: the values read are the
// same.
inline void prefetch_nodes(const double* coord, const SolidArrays& a, int64_t e) {
  const int32_t* nodes = a.node + 8 * e;
  for (int k = 0; k < 8; ++k) {
    const int64_t n = static_cast<int64_t>(nodes[k]) - 1;
    if (n < 0) continue;
    __builtin_prefetch(coord + 3 * n, 0, 3);
    if (a.dxi_dy == nullptr) __builtin_prefetch(a.reference_coord + 3 * n, 0, 3);
  }
}

// The Jacobian pass of hexl elements first..last - 1, computed into local
// arrays and streamed out (whatever the class's size: the sweep does not read
// them back, and a plain store would first fetch each line, often from the
// core that wrote it the cycle before); elements the pass leaves alone keep
// their values.
// Sets erode[e] for the elements that must erode; returns whether any must.
// With `Strain` the strain pass follows element by element in the same
// sweep: F and the volumes of the block stay in the cache between the two
// bodies instead of going to memory and back. The same results as the two
// passes: an element that must erode (its flag is set after the sweep) and
// failed or rigid ones get no strain update.
// The block's values stay in `b` for the stages that follow in the same sweep.
template <bool Strain>
bool hexl_jacobian_streamed(const double* coord, const SolidArrays& a, int64_t first, int64_t last,
                            const JacobianContext<kHexl>& x, int8_t* erode, HexlBlock& b) {
  double *dxi = b.dxi, *volume = b.volume, *fmat = b.fmat, *rmat = b.rmat, *deps = b.deps;
  bool any = false;
  for (int64_t e = first; e < last; ++e) {
    const int64_t i = e - first;
    if (e + 1 < a.count) prefetch_nodes(coord, a, e + 1);
    const JacobianResult j =
        jacobian_into<kHexl>(coord, a, e, x, dxi + 72 * i, volume + 8 * i, fmat + 72 * i);
    erode[e] = j == JacobianResult::kInverted ? 1 : 0;
    any = any || erode[e] != 0;
    if (j == JacobianResult::kSkipped) {
      if (a.dxi_dx != nullptr) std::memcpy(dxi + 72 * i, a.dxi_dx + 72 * e, 72 * sizeof(double));
      std::memcpy(volume + 8 * i, a.volume + 8 * e, 8 * sizeof(double));
      // Without stored F nothing reads an element's that was passed over.
      if (a.fmat != nullptr)
        std::memcpy(fmat + 72 * i, a.fmat + 72 * e, 72 * sizeof(double));
      else
        std::fill_n(fmat + 72 * i, 72, 0.0);
    }
    if constexpr (Strain)
      hexl_strain_into(a, e, i, fmat + 72 * i, volume + 8 * i, rmat, deps,
                       erode[e] != 0 || a.fail[e] != 0 || rigid(a, e), x.wide);
  }
  const int n = static_cast<int>(last - first);
  if (a.dxi_dx != nullptr) stream_out(a.dxi_dx + 72 * first, dxi, 72 * n, x.wide);
  stream_out(a.volume + 8 * first, volume, 8 * n, x.wide);
  if (a.fmat != nullptr) stream_out(a.fmat + 72 * first, fmat, 72 * n, x.wide);
  if constexpr (Strain) {
    stream_out(a.rmat + 72 * first, rmat, 72 * n, x.wide);
    if (a.deps != nullptr) stream_out(a.deps + 48 * first, deps, 48 * n, x.wide);
  }
  return any;
}

// The strain pass of hexl elements first..last - 1 with the rotations and
// increments computed into local arrays and streamed out; failed and rigid
// elements keep theirs.
void hexl_strain_streamed(const SolidArrays& a, int64_t first, int64_t last, bool wide) {
  alignas(64) double rmat[72 * kStreamBlock], deps[48 * kStreamBlock];
  for (int64_t e = first; e < last; ++e)
    hexl_strain_into(a, e, e - first, a.fmat + 72 * e, a.volume + 8 * e, rmat, deps,
                     a.fail[e] != 0 || rigid(a, e), wide);
  const int n = static_cast<int>(last - first);
  stream_out(a.rmat + 72 * first, rmat, 72 * n, wide);
  if (a.deps != nullptr) stream_out(a.deps + 48 * first, deps, 48 * n, wide);
}

// The streamed Jacobian pass (with `Strain` also the strain pass) over all
// blocks of a large hexl class, then the erosions in element order.
template <bool Strain>
void hexl_streamed_sweep(const double* coord, const SolidArrays& a,
                         const JacobianContext<kHexl>& x) {
  const int64_t ne = a.count;
  int8_t* erode = erode_flags(kHexl, ne);
  bool any = false;
  const int64_t blocks = (ne + kStreamBlock - 1) / kStreamBlock;
#pragma omp parallel reduction(|| : any)
  {
    HexlBlock local;
#pragma omp for schedule(static) nowait
    for (int64_t b = 0; b < blocks; ++b)
      if (hexl_jacobian_streamed<Strain>(coord, a, b * kStreamBlock,
                                         std::min(ne, (b + 1) * kStreamBlock), x, erode, local))
        any = true;
    stream_fence();
  }
  if (any) erode_flagged(kHexl, ne);
}

// ---- Jacobian pass -----------------------------------------------------------------------

template <int C>
void dxidx_pass(const double* coord, const SolidArrays& a) {
  const int64_t ne = a.count;
  if (ne < 1) return;
  const JacobianContext<C> x(a);
  if constexpr (C == kHexl) {
    if (ne >= kStreamElements && !a.reference_setup) return hexl_streamed_sweep<false>(coord, a, x);
  }
  int8_t* erode = erode_flags(C, ne);
  bool any = false;
#pragma omp parallel for schedule(static) reduction(|| : any) if (ne > kMinParallelElements)
  for (int64_t e = 0; e < ne; ++e) {
    erode[e] = jacobian_of<C>(coord, a, e, x) ? 1 : 0;
    any = any || erode[e] != 0;
  }
  if (!any) return;
  // An element inside out as the model defines it is refused, not eroded.
  if (a.reference_setup)
    for (int64_t e = 0; e < ne; ++e)
      if (erode[e] != 0) refuse_inverted_element_(static_cast<int32_t>(e + 1), C);
  erode_flagged(C, ne);
}

bool gpu_element_path() {
  return ig(kGpuElementProcessing) > 0 && gpu_element_module_exists();
}

// The Jacobian and strain passes of a hexl class together (a large class in
// one streamed sweep); false (nothing done) where the two passes must run on
// their own: the set-up call, the device path.
bool hexl_dxidx_strain_pass(const double* coord, const SolidArrays& a) {
  if (a.reference_setup || gpu_element_path()) return false;
  const int64_t ne = a.count;
  if (ne < 1) return false;
  const JacobianContext<kHexl> x(a);
  if (ne >= kStreamElements) {
    hexl_streamed_sweep<true>(coord, a, x);
    return true;
  }
  // A smaller class: the two passes as they run apart, in one parallel
  // region. An element the Jacobian pass flags gets no strain update (after
  // the erosion the strain pass would pass it over as failed); the flagged
  // elements erode after the region, in element order.
  int8_t* erode = erode_flags(kHexl, ne);
  bool any = false;
#pragma omp parallel if (ne > kMinParallelElements)
  {
#pragma omp for schedule(static) reduction(|| : any)
    for (int64_t e = 0; e < ne; ++e) {
      erode[e] = jacobian_of<kHexl>(coord, a, e, x) ? 1 : 0;
      any = any || erode[e] != 0;
    }
    // See strain_pass: the plastic elements' decompositions cost more.
#pragma omp for schedule(dynamic, kStrainChunk) nowait
    for (int64_t e = 0; e < ne; ++e)
      if (erode[e] == 0) strain_of<kHexl>(a, e, x.wide);
  }
  if (any) erode_flagged(kHexl, ne);
  return true;
}

// ---- Strain pass -------------------------------------------------------------------------

template <int C>
void strain_pass(const SolidArrays& a) {
  const int64_t ne = a.count;
  if (ne < 1) return;
  // The device's strain pass did the whole update.
  if (gpu_element_path()) return;
  const bool wide = wide_lanes();
  if constexpr (C == kHexl) {
    if (ne >= kStreamElements) {
      const int64_t blocks = (ne + kStreamBlock - 1) / kStreamBlock;
#pragma omp parallel
      {
#pragma omp for schedule(static) nowait
        for (int64_t b = 0; b < blocks; ++b)
          hexl_strain_streamed(a, b * kStreamBlock, std::min(ne, (b + 1) * kStreamBlock), wide);
        stream_fence();
      }
      return;
    }
  }
  // The cost of an element's polar decomposition depends on its stretch
  // (the plastic elements near an impact face cost several times the
  // others): the elements are handed out in small chunks.
#pragma omp parallel for schedule(dynamic, kStrainChunk) if (ne > kMinParallelElements)
  for (int64_t e = 0; e < ne; ++e) strain_of<C>(a, e, wide);
}

// ---- Force pass -----------------------------------------------------------------------------

// Per node the positions of its element force entries in the class buffer,
// element by element in index order.
void build_gather(int32_t cls, const SolidArrays& a, int64_t nodes) {
  ClassWorkspace& ws = g_workspace[cls];
  const int64_t nn = kClassNodes[cls], ne = a.count;
  if (ws.gather_elements == ne && ws.gather_nodes == nodes) return;
  ws.force.assign(3 * nn * ne, 0.0);
  ws.first.assign(nodes + 1, 0);
  for (int64_t i = 0; i < nn * ne; ++i) {
    const int64_t n = a.node[i];
    if (n >= 1 && n <= nodes) ++ws.first[n];
  }
  for (int64_t n = 1; n <= nodes; ++n) ws.first[n] += ws.first[n - 1];
  ws.entries.assign(ws.first[nodes], 0);
  std::vector<int64_t> next(ws.first.begin(), ws.first.end() - 1);
  for (int64_t i = 0; i < nn * ne; ++i) {
    const int64_t n = a.node[i];
    if (n >= 1 && n <= nodes) ws.entries[next[n - 1]++] = 3 * i;
  }
  ws.gather_elements = ne;
  ws.gather_nodes = nodes;
}

// The element force vectors of a class into its buffer: a work-shared loop,
// run by the threads of the enclosing parallel region (or by the calling
// thread alone outside one). No barrier at its end.
// A hexl class without stored inverse Jacobians has them computed from the
// node coordinates, bitwise as the Jacobian pass of the cycle computed them.
template <int C>
void element_forces(const SolidArrays& a, const HexlTables& tables, bool wide,
                    const double* coord) {
  using T = SolidTraits<C>;
  constexpr int nn = T::kNodes, nq = T::kPoints, ni = T::kInverse;
  const int64_t ne = a.count;
  double* buffer = g_workspace[C].force.data();
  const double* dn = solid_dn_block_(C);
  const bool from_coordinates = C == kHexl && a.dxi_dx == nullptr;
#pragma omp for schedule(static) nowait
  for (int64_t e = 0; e < ne; ++e) {
    double* f = buffer + 3 * nn * e;
    if (a.fail[e] != 0 || (T::kRigidSkip && rigid(a, e))) {
      for (int i = 0; i < 3 * nn; ++i) f[i] = 0.0;
      continue;
    }
    const ForceElement fe{a.volume + nq * e, a.stress + 6 * nq * e,
                          from_coordinates ? nullptr : a.dxi_dx + ni * nq * e, a.rmat + 9 * nq * e};
    if constexpr (C == kHexl) {
      double xe[3 * nn];
      const double* x = nullptr;
      if (from_coordinates) {
        gather_coordinates<C>(coord, a.node + nn * e, xe);
        x = xe;
      }
      wide ? hexl_force_wide(fe, tables.wide, f, x) : hexl_force_lanes<2>(fe, tables.narrow, f, x);
    } else {
      force_element<C>(fe, dn, f);
    }
  }
}

// Node n's share of the gather of the given classes, in their order, each
// class's entries in element order; with `clear` from zero instead of the
// node's force.
inline void gather_node(int64_t n, const int32_t* classes, int count, double* node_force,
                        bool clear) {
  double fx = 0.0, fy = 0.0, fz = 0.0;
  if (!clear) fx = node_force[3 * n], fy = node_force[3 * n + 1], fz = node_force[3 * n + 2];
  for (int c = 0; c < count; ++c) {
    const ClassWorkspace& ws = g_workspace[classes[c]];
    const int64_t* first = ws.first.data();
    const int64_t* entries = ws.entries.data();
    const double* buffer = ws.force.data();
    for (int64_t p = first[n]; p < first[n + 1]; ++p) {
      const double* f = buffer + entries[p];
      fx -= f[0];
      fy -= f[1];
      fz -= f[2];
    }
  }
  node_force[3 * n] = fx;
  node_force[3 * n + 1] = fy;
  node_force[3 * n + 2] = fz;
}

using ElementForces = void (*)(const SolidArrays&, const HexlTables&, bool, const double*);
constexpr ElementForces kElementForces[10] = {nullptr,
                                              element_forces<kTetl>,
                                              element_forces<kHexl>,
                                              element_forces<kTetq>,
                                              element_forces<kHexq>,
                                              element_forces<kTetc>,
                                              element_forces<kHexc>,
                                              element_forces<kPril>,
                                              element_forces<kPriq>,
                                              element_forces<kPric>};

// The force passes of the given classes (arrays in this order) in one
// parallel region: the element loops one after the other without barriers
// between them (each writes its own buffer), then one gather over the nodes.
// Every node subtracts its entries class by class in element order, the same
// arithmetic as one gather per class. With `clear` the node forces start
// from zero (the gather writes every node, so no separate clearing sweep).
void force_passes(const SolidArrays* given, int count, double* node_force, bool clear = false) {
  const int64_t nodes = ig(kNodeCount);
  SolidArrays arrays[9];
  int32_t present[9];
  int used = 0;
  int64_t elements = 0;
  bool hexl = false;
  for (int k = 0; k < count && used < 9; ++k) {
    const SolidArrays& a = given[k];
    if (a.count < 1 || !is_solid_class(a.cls)) continue;
    build_gather(a.cls, a, nodes);
    arrays[used] = a;
    present[used++] = a.cls;
    elements += a.count;
    hexl = hexl || a.cls == kHexl;
  }
  if (used == 0) {
    if (clear && nodes > 0) std::fill_n(node_force, 3 * nodes, 0.0);
    return;
  }
  const bool wide = wide_lanes();
  const HexlTables tables(hexl ? kHexl : 0, hexl ? solid_dn_block_(kHexl) : nullptr);
  const bool parallel = elements > kMinParallelElements || nodes > kMinParallelNodes;
  const double* coord = first_of(slot::ip_node_coord);
#pragma omp parallel if (parallel)
  {
    for (int k = 0; k < used; ++k) kElementForces[present[k]](arrays[k], tables, wide, coord);
#pragma omp barrier
      // The end of the region is the barrier after the gather.
#pragma omp for schedule(static) nowait
    for (int64_t n = 0; n < nodes; ++n) gather_node(n, present, used, node_force, clear);
  }
}

template <int C>
void force_pass(const SolidArrays& a, double* node_force) {
  SolidArrays own = a;
  own.cls = C;
  force_passes(&own, 1, node_force);
}

// ---- The element stages of a hexl class in one sweep -----------------------------------------

// Jacobian, strain, material update and element forces of hexl elements
// first..last - 1 of material unit `unit`: the bodies of the stages element
// by element, with the inverse Jacobians, volumes, F, rotations and
// increments of the block kept in local arrays between them (the stored
// ones are streamed out for the outputs, dumps and the next cycle; the
// forces too with `stream_force`, else stored plainly for the gather). The
// same arithmetic, in the same order per element, as the stages run apart.
// An inverted element is flagged in `erode`, updated as failed and gives no
// force; the caller erodes it after the sweep. With `sum` the unit's energy
// sum runs on; without, each point's energy half is kept apart
// (material_sweep_element_adds_).
bool hexl_element_stages_block(const double* coord, const SolidArrays& a, int64_t first,
                               int64_t last, int32_t unit, const JacobianContext<kHexl>& x,
                               int8_t* erode, double* buffer, double* sum, HexlBlock& b,
                               bool stream_force) {
  const bool any = hexl_jacobian_streamed<true>(coord, a, first, last, x, erode, b);
  const double *dxi = b.dxi, *volume = b.volume, *fmat = b.fmat, *rmat = b.rmat, *deps = b.deps;
  const int n = static_cast<int>(last - first);
  for (int64_t e = first; e < last; ++e) {
    const int64_t i = e - first;
    const ElementPlaces at{deps + 48 * i, volume + 8 * i, fmat + 72 * i};
    if (sum != nullptr)
      material_sweep_element_(unit, static_cast<int32_t>(e + 1), at, erode[e] != 0, *sum);
    else
      material_sweep_element_adds_(unit, static_cast<int32_t>(e + 1), at, erode[e] != 0);
  }
  // The force vectors, streamed out too: the gather reads them from memory.
  alignas(64) double force[24 * kStreamBlock];
  for (int64_t e = first; e < last; ++e) {
    const int64_t i = e - first;
    double* f = force + 24 * i;
    if (erode[e] != 0 || a.fail[e] != 0 || rigid(a, e)) {
      if (erode[e] != 0)
        g_workspace[kHexl].last_work[e] = last_move_work(kHexl, a.node + 8 * e, buffer + 24 * e);
      for (int k = 0; k < 24; ++k) f[k] = 0.0;
      continue;
    }
    const ForceElement fe{volume + 8 * i, a.stress + 48 * e, dxi + 72 * i, rmat + 72 * i};
    x.wide ? hexl_force_wide(fe, x.tables.wide, f, nullptr)
           : hexl_force_lanes<2>(fe, x.tables.narrow, f, nullptr);
  }
  store_out(buffer + 24 * first, force, 24 * n, stream_force, x.wide);
  return any;
}

// ---- Single-element services ----------------------------------------------------------------

// Element force vector from the arrays the cycle's force pass used (point
// volumes, inverse Jacobians, stresses and rotations as stored): the same
// body, so the vector is what the element gave its nodes this cycle. Zeros
// for a failed or rigid element, as in the pass.
template <int C>
void stored_forces(const SolidArrays& a, int32_t element, std::span<double> forces) {
  using T = SolidTraits<C>;
  constexpr int nn = T::kNodes, nq = T::kPoints, ni = T::kInverse;
  const int n = std::min(3 * nn, static_cast<int>(forces.size()));
  for (int i = 0; i < n; ++i) forces[i] = 0.0;
  const int64_t e = element - 1;
  if (element < 1 || element > a.count || a.fail[e] != 0) return;
  if (T::kRigidSkip && rigid(a, e)) return;
  double f[3 * nn];
  const double* dxi = a.dxi_dx != nullptr ? a.dxi_dx + ni * nq * e : nullptr;
  double inverse[ni * nq], volume[nq], fmat[9 * nq];
  if (dxi == nullptr) {
    // Not stored: the Jacobian body again from the coordinates, into scratch.
    const JacobianContext<C> x(a);
    jacobian_into<C>(first_of(slot::ip_node_coord), a, e, x, inverse, volume, fmat);
    dxi = inverse;
  }
  const ForceElement fe{a.volume + nq * e, a.stress + 6 * nq * e, dxi, a.rmat + 9 * nq * e};
  force_element<C>(fe, solid_dn_block_(C), f);
  for (int i = 0; i < n; ++i) forces[i] = f[i];
}

template <int C>
void single_forces(int32_t element, std::span<double> forces) {
  using T = SolidTraits<C>;
  constexpr int nn = T::kNodes, nq = T::kPoints;
  for (int i = 0; i < 3 * nn && i < static_cast<int>(forces.size()); ++i) forces[i] = 0.0;
  const SolidArrays a = solid_arrays_(C);
  const int64_t e = element - 1;
  if (element < 1 || element > a.count || a.fail[e] != 0) return;
  const double* dn = solid_dn_block_(C);
  const double* w = solid_weights_(C);
  double x[3 * nn], inverse[9 * nq], volume[nq];
  gather_coordinates<C>(first_of(slot::ip_node_coord), a.node + nn * e, x);
  for (int q = 0; q < nq; ++q) {
    double j[9], det;
    jacobian<C>(x, dn, q, j);
    inv_3x3_(j, inverse + 9 * q, det);
    volume[q] = C == kHexq ? w[q] * det : a.volume[nq * e + q];
  }
  double f[3 * nn];
  const ForceElement fe{volume, a.stress + 6 * nq * e, inverse, a.rmat + 9 * nq * e};
  force_element<C>(fe, dn, f);
  for (int i = 0; i < 3 * nn && i < static_cast<int>(forces.size()); ++i) forces[i] = f[i];
}

template <int C>
void point_fmat(int32_t element, int32_t p, int32_t flag, std::span<double, 9> f) {
  using T = SolidTraits<C>;
  constexpr int nn = T::kNodes, nq = T::kPoints, ni = T::kInverse;
  const SolidArrays a = solid_arrays_(C);
  const int64_t e = element - 1;
  const int q = p - 1;
  double x[3 * nn], j[9], d[9];
  gather_coordinates<C>(first_of(slot::ip_node_coord), a.node + nn * e, x);
  jacobian<C>(x, solid_dn_block_(C), q, j);
  alignas(64) double reference[ni * nq];
  const double* dxi_dy = hexl_reference_of<C>(a, e, nullptr, wide_lanes(), reference);
  reduced_inverse<C>(dxi_dy + ni * q, d);
  const bool apply = !is_tetrahedron(C) && flag == 1 && a.inifmat_flg[e] == 1;
  deformation_gradient(j, d, apply ? a.ini_fmat + 9 * nq * e + 9 * q : nullptr, f.data());
  if constexpr (C == kHexl) {
    double inv[9], det;
    inv_3x3_(j, inv, det);
    db_at(slot::ip_hexl_inivol, nq * e + q + 1) = det;
  }
}

template <int C>
void rebase(int32_t element, double& ratio) {
  using T = SolidTraits<C>;
  constexpr int nn = T::kNodes, nq = T::kPoints, ni = T::kInverse;
  ensure_ini_fmat_(C);  // before the positions are taken: may grow the pool
  db_require_(kPoolR, kStageSlots[C].fmat, 9LL * nq * ig(kSolidCountFirst + C - 1));
  const SolidArrays a = solid_arrays_(C);
  const int64_t e = element - 1;
  if (a.fail[e] != 0) return;
  const double* dn = solid_dn_block_(C);
  const double* w = solid_weights_(C);
  double* inivol = first_of(kStageSlots[C].inivol);
  double* ini_fmat = first_of(kStageSlots[C].ini_fmat);
  double x[3 * nn];
  gather_coordinates<C>(first_of(slot::ip_node_coord), a.node + nn * e, x);
  alignas(64) double reference[ni * nq];
  const double* dxi_dy = hexl_reference_of<C>(a, e, nullptr, wide_lanes(), reference);
  double old_sum = 0.0, new_sum = 0.0, largest = 1.0e-20;
  for (int q = 0; q < nq; ++q) {
    double j[9], inv[9], det;
    jacobian<C>(x, dn, q, j);
    inv_3x3_(j, inv, det);
    if (a.dxi_dx != nullptr) store_inverse<C>(inv, a.dxi_dx + ni * nq * e + ni * q);
    const int64_t k = nq * e + q;
    const double old_volume = a.volume[k];
    const double v = point_volume<C>(det, w, q);
    old_sum += old_volume;
    a.volume[k] = v;
    new_sum += v;
    if constexpr (C == kHexl) inivol[k] = v / (old_volume / inivol[k]);
    double d[9], f[9], finv[9], fdet;
    reduced_inverse<C>(dxi_dy + ni * q, d);
    mat_mul(j, d, f);
    inv_3x3_(f, finv, fdet);
    mat_mul(finv, a.fmat + 9 * k, ini_fmat + 9 * k);
    if constexpr (C != kPric) {
      for (int r = 0; r < 3; ++r) {
        const double g = inv[r] * inv[r] + inv[r + 3] * inv[r + 3] + inv[r + 6] * inv[r + 6];
        if (g > largest) largest = g;
      }
    }
  }
  ratio = new_sum / old_sum;
  if constexpr (C != kPric) a.esize[e] = 1.8 / std::sqrt(largest);
}

// Gives ip_hexl_dxi_dy room for the reference inverse Jacobians of count
// hexl elements (72 values each); returns its first value.
double* make_hexl_reference_array(int64_t count) {
  const int64_t length = 72 * count;
  db_expand(slot::ip_hexl_dxi_dy, length - db_capacity(kPoolR, slot::ip_hexl_dxi_dy));
  return first_of(slot::ip_hexl_dxi_dy);
}

// Set where the set-up call or a dump keeps ip_hexl_dxi_dy although the
// model build left it unstored (hexl_reference_inverses_kept_by_state).
bool g_hexl_reference_kept = false;

// The set-up call passes over failed elements, leaving their reference
// inverses as the array was created (zero), which the reference coordinates
// do not give: where the model build left them unstored and an element has
// failed by now, they are stored for this run after all.
// The rule does not depend on the thread count, so that a dump does not.
void keep_reference_of_failed_hexl(const SolidArrays& a) {
  if (std::none_of(a.fail, a.fail + a.count, [](int32_t f) { return f != 0; })) return;
  g_hexl_reference_kept = true;
  if (a.dxi_dy != nullptr) return;
  std::fill_n(make_hexl_reference_array(a.count), 72 * a.count, 0.0);
}

template <int C>
void set_up_reference(int32_t cls) {
  SolidArrays a = solid_arrays_(cls);
  if (a.count < 1) return;
  if constexpr (C == kHexl) {
    keep_reference_of_failed_hexl(a);
    a = solid_arrays_(cls);
  }
  // Unstored reference inverses (hexl) go where the current ones go: into
  // the pass's scratch, formed again by every reader.
  a.dxi_dx = const_cast<double*>(a.dxi_dy);
  a.inivol = a.volume;
  a.reference_setup = true;
  dxidx_pass<C>(first_of(slot::ip_node_ini_coord), a);
  a = solid_arrays_(cls);
  double* inivol = first_of(kStageSlots[cls].inivol);
  for (int64_t i = 0; i < a.count * kClassPoints[cls]; ++i) inivol[i] = a.volume[i];
}

}  // namespace

SolidArrays solid_arrays_(int32_t cls) {
  SolidArrays a;
  if (!is_solid_class(cls)) return a;
  const StageSlots& s = kStageSlots[cls];
  a.cls = cls;
  a.count = ig(kSolidCountFirst + cls - 1);
  a.node = first_of(s.node);
  a.fail = first_of(s.fail);
  a.pid = first_of(s.pid);
  a.inifmat_flg = first_of(s.inifmat_flg);
  // hexl's inverse Jacobians may be unstored (hexl_inverse_jacobians_unstored
  // when the model was built); the CPU stages then compute them where needed.
  const int64_t inverse = is_tetrahedron(cls) || cls == kPriq || cls == kPric ? 12 : 9;
  a.dxi_dx = db_capacity(kPoolR, s.dxi_dx) >= inverse * kClassPoints[cls] * a.count
                 ? first_of(s.dxi_dx)
                 : nullptr;
  // So may hexl's reference inverses (hexl_reference_inverses_formed): the
  // stages then form them from the reference coordinates.
  if (db_capacity(kPoolR, s.dxi_dy) >= inverse * kClassPoints[cls] * a.count) {
    a.dxi_dy = first_of(s.dxi_dy);
  } else {
    a.dxi_dy = nullptr;
    a.reference_coord = first_of(slot::ip_node_ini_coord);
  }
  a.volume = first_of(s.volume);
  a.inivol = first_of(s.inivol);
  // F and the increments are not kept where nothing but the next stage of
  // the cycle reads them (point_fmat_kept, point_deps_kept at model build).
  const int64_t points = kClassPoints[cls] * a.count;
  a.fmat = db_capacity(kPoolR, s.fmat) >= 9 * points ? first_of(s.fmat) : nullptr;
  a.ini_fmat = first_of(s.ini_fmat);
  a.rmat = first_of(s.rmat);
  a.umat = first_of(s.umat);
  a.stress = first_of(s.stress);
  a.strain = first_of(s.strain);
  a.deps = db_capacity(kPoolR, s.deps) >= 6 * points ? first_of(s.deps) : nullptr;
  a.history = first_of(s.history);
  a.esize = first_of(s.esize);
  a.size_sf = first_of(s.size_sf);
  a.part_matid = first_of(slot::ip_part_matid);
  a.mat_type = first_of(slot::ip_mat_type);
  return a;
}

SolidArrays solid_stage_arrays_(int32_t cls) {
  SolidArrays a = solid_arrays_(cls);
  if (a.count < 1) return a;
  ClassWorkspace& ws = g_workspace[cls];
  const size_t points = static_cast<size_t>(kClassPoints[cls] * a.count);
  if (a.fmat == nullptr) {
    if (ws.fmat.size() != 9 * points) ws.fmat.assign(9 * points, 0.0);
    a.fmat = ws.fmat.data();
  }
  if (a.deps == nullptr) {
    if (ws.deps.size() != 6 * points) ws.deps.assign(6 * points, 0.0);
    a.deps = ws.deps.data();
  }
  return a;
}

namespace {
// Work into an element's part and points (1-based element), on the device
// where the device keeps the point energies.
void book_element_work(int32_t cls, int32_t element, double work) {
  if (work == 0.0) return;
  if (!gpu_element_path() || ig(kStressOnGpu) != 1) return book_last_move(cls, element - 1, work);
  // The device keeps the point energies: the part's word here, the points'
  // there.
  const int32_t part = db_at(class_arrays(cls).pid, element);
  if (part < 1) return;
  db_at(slot::ip_part_rdata, 1000LL * (part - 1) + 12) += work;
  gpu_add_element_energy_(cls, element, work);
}
}  // namespace

void book_device_inversion_(int32_t cls, int32_t element) {
  if (!gpu_element_path() || !is_solid_class(cls)) return;
  double f[3 * kClassNodes[kHexc]] = {};
  gpu_get_memory_element_double_(cls, kGpuArrayLastForces, element, f);
  const int64_t nn = kClassNodes[cls];
  const double work =
      last_move_work(cls, db_view(class_arrays(cls).node).data() + nn * (element - 1), f);
  book_element_work(cls, element, work);
}

void element_cycle_forces_(int32_t cls, int32_t element, std::span<double> forces) {
  if (!is_solid_class(cls)) return;
  if (!gpu_element_path()) return solid_internal_forces_single_(element, cls, forces);
  const size_t n = 3 * static_cast<size_t>(kClassNodes[cls]);
  if (forces.size() < n) return;
  gpu_get_memory_element_double_(cls, kGpuArrayLastForces, element, forces.data());
}

void replace_element_forces_(int32_t cls, int32_t element, std::span<const double> gathered,
                             std::span<const double> now) {
  const size_t words = 3 * static_cast<size_t>(kClassNodes[cls]);
  if (!is_solid_class(cls) || gathered.size() < words || now.size() < words) return;
  const int64_t nn = kClassNodes[cls];
  const int32_t* nodes = db_view(class_arrays(cls).node).data() + nn * (element - 1);
  // The node forces hold minus the element vectors.
  double* force = db_view(slot::ip_node_force).data();
  for (int64_t j = 0; j < nn; ++j) {
    if (nodes[j] < 1) continue;
    for (int c = 0; c < 3; ++c) force[3 * (nodes[j] - 1) + c] += gathered[3 * j + c] - now[3 * j + c];
  }
  book_element_work(cls, element,
                    last_move_work(cls, nodes, now.data()) - last_move_work(cls, nodes, gathered.data()));
}

bool hexl_inverse_jacobians_unstored() {
  return ig(kGpuElementProcessing) < 1 && omp_get_max_threads() >= 4;
}

bool hexl_reference_inverses_formed() {
  return hexl_inverse_jacobians_unstored();
}

bool hexl_reference_inverses_kept_by_state() {
  return g_hexl_reference_kept;
}

void keep_hexl_reference_inverses_of_dump() {
  const int64_t length = int64_t{72} * ig(kSolidCountFirst + kHexl - 1);
  g_hexl_reference_kept = length > 0 && db_capacity(kPoolR, slot::ip_hexl_dxi_dy) >= length;
}

void store_hexl_reference_inverses_() {
  const SolidArrays before = solid_arrays_(kHexl);
  if (before.count < 1 || before.dxi_dy != nullptr) return;
  double* out = make_hexl_reference_array(before.count);
  const SolidArrays a = solid_arrays_(kHexl);
  const double* reference = first_of(slot::ip_node_ini_coord);
  const HexlTables& t = hexl_tables_of(solid_dn_block_(kHexl));
  const bool wide = wide_lanes();
#pragma omp parallel for schedule(static) if (a.count > 1024)
  for (int64_t e = 0; e < a.count; ++e) {
    double x0[24];
    gather_coordinates<kHexl>(reference, a.node + 8 * e, x0);
    hexl_reference_inverses_host(x0, t, wide, out + 72 * e);
  }
  g_hexl_reference_kept = true;
}

void tetl_dxidx_(const double* coord, const SolidArrays& a) {
  dxidx_pass<kTetl>(coord, a);
}
void hexl_dxidx_(const double* coord, const SolidArrays& a) {
  dxidx_pass<kHexl>(coord, a);
}
bool hexl_dxidx_and_strain_(const double* coord, const SolidArrays& a) {
  return hexl_dxidx_strain_pass(coord, a);
}
void tetq_dxidx_(const double* coord, const SolidArrays& a) {
  dxidx_pass<kTetq>(coord, a);
}
void hexq_dxidx_(const double* coord, const SolidArrays& a) {
  dxidx_pass<kHexq>(coord, a);
}
void tetc_dxidx_(const double* coord, const SolidArrays& a) {
  dxidx_pass<kTetc>(coord, a);
}
void hexc_dxidx_(const double* coord, const SolidArrays& a) {
  dxidx_pass<kHexc>(coord, a);
}
void pril_dxidx_(const double* coord, const SolidArrays& a) {
  dxidx_pass<kPril>(coord, a);
}
void priq_dxidx_(const double* coord, const SolidArrays& a) {
  dxidx_pass<kPriq>(coord, a);
}
void pric_dxidx_(const double* coord, const SolidArrays& a) {
  dxidx_pass<kPric>(coord, a);
}

void set_up_solid_references() {
  g_hexl_reference_kept = false;
  set_up_reference<kTetl>(kTetl);
  set_up_reference<kTetq>(kTetq);
  set_up_reference<kTetc>(kTetc);
  set_up_reference<kHexl>(kHexl);
  set_up_reference<kHexq>(kHexq);
  set_up_reference<kHexc>(kHexc);
  set_up_reference<kPril>(kPril);
  set_up_reference<kPriq>(kPriq);
  set_up_reference<kPric>(kPric);
}

void tetl_compute_strain_(const SolidArrays& a) {
  strain_pass<kTetl>(a);
}
void hexl_compute_strain_(const SolidArrays& a) {
  strain_pass<kHexl>(a);
}
void tetq_compute_strain_(const SolidArrays& a) {
  strain_pass<kTetq>(a);
}
void hexq_compute_strain_(const SolidArrays& a) {
  strain_pass<kHexq>(a);
}
void tetc_compute_strain_(const SolidArrays& a) {
  strain_pass<kTetc>(a);
}
void hexc_compute_strain_(const SolidArrays& a) {
  strain_pass<kHexc>(a);
}
void pril_compute_strain_(const SolidArrays& a) {
  strain_pass<kPril>(a);
}
void priq_compute_strain_(const SolidArrays& a) {
  strain_pass<kPriq>(a);
}
void pric_compute_strain_(const SolidArrays& a) {
  strain_pass<kPric>(a);
}

bool hexl_element_stages_sweep_(double* node_force) {
  const SolidArrays a = solid_arrays_(kHexl);
  if (a.count < kSweepElements || gpu_element_path()) return false;
  if (!material_sweep_plan_(kHexl)) return false;
  const int64_t ne = a.count, nodes = ig(kNodeCount);
  build_gather(kHexl, a, nodes);
  const double* coord = first_of(slot::ip_node_coord);
  const JacobianContext<kHexl> x(a);
  int8_t* erode = erode_flags(kHexl, ne);
  double* buffer = g_workspace[kHexl].force.data();
  // A class far larger than the caches walks whole energy blocks and streams
  // its forces out; a smaller one walks slices of the blocks (its blocks
  // would be too few to keep the threads busy), each thread again those it
  // ran the cycle before, and stores its forces plainly for the gather.
  const bool stream = ne >= kStreamElements;
  const int32_t units = material_sweep_units_();
  const int32_t slices = material_sweep_slices_();
  if (!stream) g_slice_affinity.prepare(slices, omp_get_max_threads());
  std::vector<double>& last_work = g_workspace[kHexl].last_work;
  if (static_cast<int64_t>(last_work.size()) < ne) last_work.resize(ne);
  bool any = false;
#pragma omp parallel reduction(|| : any)
  {
    HexlBlock local;
    if (stream) {
#pragma omp for schedule(dynamic, 2) nowait
      for (int32_t u = 0; u < units; ++u) {
        int32_t first = 0, last = 0;
        material_sweep_unit_(u, first, last);
        double sum = 0.0;
        for (int64_t b = first - 1; b < last; b += kStreamBlock)
          if (hexl_element_stages_block(coord, a, b, std::min<int64_t>(last, b + kStreamBlock), u,
                                        x, erode, buffer, &sum, local, true))
            any = true;
        material_sweep_sum_(u, sum);
      }
      stream_fence();
    } else {
      g_slice_affinity.run([&](int32_t p) {
        int32_t u = 0, first = 0, last = 0;
        material_sweep_slice_(p, u, first, last);
        for (int64_t b = first - 1; b < last; b += kStreamBlock)
          if (hexl_element_stages_block(coord, a, b, std::min<int64_t>(last, b + kStreamBlock), u,
                                        x, erode, buffer, nullptr, local, false))
            any = true;
        material_sweep_slice_done_(u);
      });
      stream_fence();
    }
  }
  // The erosions in the order of the stages: inverted elements, then the
  // material's per run. An element the increment check eroded was given its
  // forces in the sweep; they are taken back before the gather.
  if (any) erode_flagged(kHexl, ne, last_work.data());
  std::vector<int32_t> unloaded;
  material_sweep_finish_(unloaded);
  for (const int32_t e : unloaded)
    std::fill_n(buffer + 24 * (static_cast<int64_t>(e) - 1), 24, 0.0);
  const int32_t present = kHexl;
#pragma omp parallel for schedule(static) if (nodes > kMinParallelNodes)
  for (int64_t n = 0; n < nodes; ++n) gather_node(n, &present, 1, node_force, true);
  return true;
}

void solid_internal_forces(std::span<const SolidArrays> classes, double* node_force, bool clear) {
  force_passes(classes.data(), static_cast<int>(classes.size()), node_force, clear);
}

void tetl_internal_forces_(const SolidArrays& a, double* f) {
  force_pass<kTetl>(a, f);
}
void hexl_internal_forces_(const SolidArrays& a, double* f) {
  force_pass<kHexl>(a, f);
}
void tetq_internal_forces_(const SolidArrays& a, double* f) {
  force_pass<kTetq>(a, f);
}
void hexq_internal_forces_(const SolidArrays& a, double* f) {
  force_pass<kHexq>(a, f);
}
void tetc_internal_forces_(const SolidArrays& a, double* f) {
  force_pass<kTetc>(a, f);
}
void hexc_internal_forces_(const SolidArrays& a, double* f) {
  force_pass<kHexc>(a, f);
}
void pril_internal_forces_(const SolidArrays& a, double* f) {
  force_pass<kPril>(a, f);
}
void priq_internal_forces_(const SolidArrays& a, double* f) {
  force_pass<kPriq>(a, f);
}
void pric_internal_forces_(const SolidArrays& a, double* f) {
  force_pass<kPric>(a, f);
}

void reset_solid_force_gather() {
  for (ClassWorkspace& ws : g_workspace) {
    ws.gather_elements = -1;
    ws.gather_nodes = -1;
  }
  reset_added_mass_gather();
}

void solid_internal_forces_single_(const SolidArrays& a, int32_t element,
                                   std::span<double> forces) {
  switch (a.cls) {
    case kTetl:
      return stored_forces<kTetl>(a, element, forces);
    case kHexl:
      return stored_forces<kHexl>(a, element, forces);
    case kTetq:
      return stored_forces<kTetq>(a, element, forces);
    case kHexq:
      return stored_forces<kHexq>(a, element, forces);
    case kTetc:
      return stored_forces<kTetc>(a, element, forces);
    case kHexc:
      return stored_forces<kHexc>(a, element, forces);
    case kPril:
      return stored_forces<kPril>(a, element, forces);
    case kPriq:
      return stored_forces<kPriq>(a, element, forces);
    case kPric:
      return stored_forces<kPric>(a, element, forces);
    default:
      return;
  }
}

void solid_internal_forces_single_(int32_t element, int32_t cls, std::span<double> forces) {
  if (is_solid_class(cls)) solid_internal_forces_single_(solid_arrays_(cls), element, forces);
}

void hexl_internal_forces_single_(int32_t e, std::span<double> f) {
  single_forces<kHexl>(e, f);
}
void hexq_internal_forces_single_(int32_t e, std::span<double> f) {
  single_forces<kHexq>(e, f);
}
void hexc_internal_forces_single_(int32_t e, std::span<double> f) {
  single_forces<kHexc>(e, f);
}

void tetl_compute_fmat_(int32_t e, std::span<double, 9> f) {
  point_fmat<kTetl>(e, 1, 0, f);
}
void tetq_compute_fmat_(int32_t e, int32_t p, std::span<double, 9> f) {
  point_fmat<kTetq>(e, p, 0, f);
}
void tetc_compute_fmat_(int32_t e, int32_t p, std::span<double, 9> f) {
  point_fmat<kTetc>(e, p, 0, f);
}
void hexl_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f) {
  point_fmat<kHexl>(e, p, flag, f);
}
void hexq_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f) {
  point_fmat<kHexq>(e, p, flag, f);
}
void hexc_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f) {
  point_fmat<kHexc>(e, p, flag, f);
}
void pril_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f) {
  point_fmat<kPril>(e, p, flag, f);
}
void priq_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f) {
  point_fmat<kPriq>(e, p, flag, f);
}
void pric_compute_fmat_(int32_t e, int32_t p, int32_t flag, std::span<double, 9> f) {
  point_fmat<kPric>(e, p, flag, f);
}

void hexl_inifmat_(int32_t e, double& ratio) {
  rebase<kHexl>(e, ratio);
}
void hexc_inifmat_(int32_t e, double& ratio) {
  rebase<kHexc>(e, ratio);
}
void pric_inifmat_(int32_t e, double& ratio) {
  rebase<kPric>(e, ratio);
}

double hexc_volume_ratio_(int32_t element, const double* coords) {
  constexpr int nn = 64, nq = 64;
  const SolidArrays a = solid_arrays_(kHexc);
  const int64_t e = element - 1;
  const double* dn = solid_dn_block_(kHexc);
  const double* w = solid_weights_(kHexc);
  double x[3 * nn];
  gather_coordinates<kHexc>(coords != nullptr ? coords : first_of(slot::ip_node_coord),
                            a.node + nn * e, x);
  double current = 0.0, stored = 0.0;
  for (int q = 0; q < nq; ++q) {
    double j[9], inv[9], det;
    jacobian<kHexc>(x, dn, q, j);
    inv_3x3_(j, inv, det);
    current += w[q] * det;
    stored += a.volume[nq * e + q];
  }
  return current / stored;
}

// ---- Energies of the material stage ------------------------------------------------------------

// Points are summed in fixed blocks whose partial sums are added in block
// order, so the part energy does not depend on the number of threads.
void update_internal_energy_(const double* stress, const double* deps, const double* volume,
                             float* eint, double& part_energy, int32_t n) {
  constexpr int64_t kBlock = 4096;
  const int64_t blocks = (static_cast<int64_t>(n) + kBlock - 1) / kBlock;
  static std::vector<double> partial;
  if (static_cast<int64_t>(partial.size()) < blocks) partial.resize(blocks);
  double* p = partial.data();
#pragma omp parallel for schedule(static) if (blocks > 1)
  for (int64_t b = 0; b < blocks; ++b) {
    double sum = 0.0;
    const int64_t end = std::min<int64_t>(n, (b + 1) * kBlock);
    for (int64_t k = b * kBlock; k < end; ++k) {
      const double power = point_stress_power(stress + 6 * k, deps + 6 * k);
      if (power == 0.0) continue;
      const double add = 0.5 * power * volume[k];
      eint[k] = static_cast<float>(static_cast<double>(eint[k]) + add);
      sum += add;
    }
    p[b] = sum;
  }
  double sum = 0.0;
  for (int64_t b = 0; b < blocks; ++b) sum += p[b];
  part_energy += sum;
}

void update_eos_data_(const double* deps, const double* volume, double* eosdata, int32_t n) {
  if (ig(kEquationOfStatePresent) == 0) return;
  const double* pressure = eosdata;
  double* energy = eosdata + n;
  for (int64_t k = 0; k < n; ++k) eos::update_energy(k, deps, volume, pressure, energy);
}
