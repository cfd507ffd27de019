// The force pass of the element module: one thread per element runs the CPU
// stage's force body (stress rotation, hexl pressure averaging, the element's
// internal force vector) and writes the forces on its nodes into the
// element's slots at their sorted places; one thread per node then adds its
// run of slots to the node's force, slot by slot in element order, as the
// CPU gather subtracts the element vectors (x + (-f) is x - f exactly).
#include "gpu/kernel_element.h"
#include "gpu/launcher.h"
#include "solid_kernels.h"
#if !defined(__CUDACC__)
#include "solid_lanes_host.h"  // the hexl bodies across points, as the host stages run them
#endif

namespace {

constexpr const char* kTag = "cuda_src/kernel_internal_forces";
constexpr uint32_t kBlock = 128;

template <int C>
KESTROM_HD inline void forces_of_element(const ElementKernelArrays& a, const uint32_t* positions,
                                         double* slot_forces, int32_t slots, int64_t e) {
  using T = SolidTraits<C>;
  constexpr int nn = T::kNodes, nq = T::kPoints, ni = T::kInverse;
  double f[3 * nn];
  const bool silent = a.status[e] != 0 || (T::kRigidSkip && a.rigid[e] != 0);
  if (silent) {
    for (int i = 0; i < 3 * nn; ++i) f[i] = 0.0;
  } else {
    const solid_kernels::ForceElement fe{a.volume + nq * e, a.stress + 6 * nq * e,
                                         a.dxiDx + ni * nq * e, a.rotation + 9 * nq * e};
#if !defined(__CUDACC__)
    if constexpr (C == kHexl)
      solid_kernels::hexl_force_host(fe, solid_kernels::hexl_tables_of(a.shapeTable), f, nullptr);
    else
#endif
      solid_kernels::force_element<C>(fe, a.shapeTable, f);
  }
  const uint32_t* nodes = a.connectivity + nn * e;
  for (int k = 0; k < slots; ++k) {
    double* out = slot_forces + 3 * static_cast<int64_t>(positions[slots * e + k]);
    // Spare slots and nodes outside the model carry nothing, as the CPU
    // gather passes such nodes over.
    const bool known = k < nn && nodes[k] >= 1u && nodes[k] <= static_cast<uint32_t>(a.numNodes);
    for (int d = 0; d < 3; ++d) out[d] = known ? -f[3 * k + d] : 0.0;
  }
}

}  // namespace

namespace iforces {

template <int C>
__global__ void kernel_forces(ElementKernelArrays a, const uint32_t* positions, double* slot_forces,
                              int32_t slots) {
  KESTROM_THREAD_INDEX(e, a.numElements) forces_of_element<C>(a, positions, slot_forces, slots, e);
}

__global__ void kernel_sum_forces(const uint32_t* runStart, const uint32_t* runEnd,
                                  const uint32_t* keys, const double* slotForces,
                                  double* nodeForces, int32_t numNodes) {
  KESTROM_THREAD_INDEX(n, numNodes) {
    const uint32_t s = runStart[n], end = runEnd[n];
    if (s != end) {
      double* out = nodeForces + 3 * static_cast<int64_t>(keys[s]);
      double fx = out[0], fy = out[1], fz = out[2];
      for (uint32_t k = s; k < end; ++k) {
        const double* f = slotForces + 3 * static_cast<int64_t>(k);
        fx += f[0];
        fy += f[1];
        fz += f[2];
      }
      out[0] = fx;
      out[1] = fy;
      out[2] = fz;
    }
  }
}

}  // namespace iforces

void kernelComputeInternalForces(const ElementKernelArrays& a, const uint32_t* positions,
                                 double* slotForces, int32_t slotsPerElement, int32_t type,
                                 cudaStream_t stream) {
  launch::for_element_type(type, [&](auto t) {
    launch::launch_only<iforces::kernel_forces<decltype(t)::value>, false>(
        static_cast<uint64_t>(a.numElements), kBlock, stream, a, positions, slotForces,
        slotsPerElement);
  });
  __checkMsg("kernel_compute_forces", kTag, __LINE__);
}

void kernelSumForces(const uint32_t* runStart, const uint32_t* runEnd, const uint32_t* keys,
                     const double* slotForces, double* nodeForces, int32_t numNodes,
                     cudaStream_t stream) {
  launch::run<iforces::kernel_sum_forces>(
      {"kernel_sum_forces", kTag, __LINE__}, static_cast<uint64_t>(numNodes > 0 ? numNodes : 0),
      256, stream, runStart, runEnd, keys, slotForces, nodeForces, numNodes);
}
