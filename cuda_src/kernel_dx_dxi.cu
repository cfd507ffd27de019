// The Jacobian pass of the element module: one thread per element runs the
// CPU stage's Jacobian body (inverse Jacobian, point volumes, validity, F and
// the hexc element size) on the device arrays.
#include "gpu/kernel_element.h"
#include "gpu/launcher.h"
#include "solid_kernels.h"
#if !defined(__CUDACC__)
#include "solid_lanes_host.h"  // the hexl bodies across points, as the host stages run them
#endif

namespace {
constexpr const char* kTag = "cuda_src/kernel_dx_dxi";
constexpr uint32_t kBlock = 128;
constexpr int32_t kErosionNegativeVolume = 5;
}  // namespace

// Integration weights of the family being processed.
__constant__ double const_element_wq[64];

namespace {

template <int C>
KESTROM_HD inline void jacobian_of_element(const ElementKernelArrays& a, const double* weights,
                                           bool at_start, int64_t e) {
  using T = SolidTraits<C>;
  constexpr int nn = T::kNodes, nq = T::kPoints, ni = T::kInverse;
  if (a.status[e] != 0) return;
  if (T::kRigidSkip && !at_start && a.rigid[e] != 0) return;
  double x[3 * nn];
  const uint32_t* nodes = a.connectivity + nn * e;
  for (int k = 0; k < nn; ++k)
    for (int r = 0; r < 3; ++r) x[3 * k + r] = a.coordinates[3 * (int64_t{nodes[k]} - 1) + r];
  solid_kernels::JacobianElement je;
  je.x = x;
  je.dxi_dy = a.dxiDyRef + ni * nq * e;
  je.dxi_dx = a.dxiDx + ni * nq * e;
  je.volume = a.volume + nq * e;
  // tetq measures a point against its volume of the previous cycle.
  je.inivol = C == kTetq ? je.volume : a.volumeInit + nq * e;
  je.fmat = a.defGrad + 9 * nq * e;
  // The initial F applies per element, as on the host.
  je.f0 = a.defGradInit != nullptr && (a.initialFlags == nullptr || a.initialFlags[e] == 1)
              ? a.defGradInit + 9 * nq * e
              : nullptr;
  je.size_sf = C == kHexc ? a.sizeFactors + 4 * e : nullptr;
  je.esize = C == kHexc ? a.elementSize + e : nullptr;
  je.at_start_time = at_start;
  const double* dn = a.shapeTable;
  bool erode = false;
#if !defined(__CUDACC__)
  if constexpr (C == kHexl)
    erode = solid_kernels::hexl_jacobian_host(je, solid_kernels::hexl_tables_of(dn)).erode;
  else
#endif
    erode = solid_kernels::jacobian_element<C>(je, dn, weights).erode;
  if (erode) a.status[e] = kErosionNegativeVolume;
}

}  // namespace

template <int C>
__global__ void kernel_dx_dxi(ElementKernelArrays a, bool at_start) {
  KESTROM_THREAD_INDEX(e, a.numElements) jacobian_of_element<C>(a, const_element_wq, at_start, e);
}

void kernelComputeDxdxi(const ElementKernelArrays& a, const double* weightsHost, bool atStartTime,
                        int32_t type, cudaStream_t stream) {
  const int32_t points = is_solid_class(type) ? kClassPoints[type] : 0;
  if (points > 0 && weightsHost != nullptr)
    __gpuErrorCheck(cudaMemcpyToSymbolAsync(const_element_wq, weightsHost,
                                            sizeof(double) * static_cast<size_t>(points), 0,
                                            cudaMemcpyHostToDevice, stream),
                    kTag, __LINE__);
  launch::for_element_type(type, [&](auto t) {
    launch::launch_only<kernel_dx_dxi<decltype(t)::value>, false>(
        static_cast<uint64_t>(a.numElements), kBlock, stream, a, atStartTime);
  });
  __checkMsg("kernel_compute_dx_dxi", kTag, __LINE__);
}
