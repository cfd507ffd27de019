// The strain pass of the element module: one thread per element runs the CPU
// stage's strain body (polar decomposition, strain increment, the tetq
// blend, the accumulated strain and the hexl and pril volume strain).
#include "gpu/kernel_element.h"
#include "gpu/launcher.h"
#include "solid_kernels.h"
#if !defined(__CUDACC__)
#include "solid_lanes_host.h"  // the hexl bodies across points, as the host stages run them
#endif

namespace {

constexpr const char* kTag = "cuda_src/kernel_polar_decomposition";
constexpr uint32_t kBlock = 128;

template <int C>
KESTROM_HD inline void strain_of_element(const ElementKernelArrays& a, int64_t e) {
  using T = SolidTraits<C>;
  constexpr int nq = T::kPoints;
  double* deps = a.increment + 6 * nq * e;
  if (a.status[e] != 0 || (T::kRigidSkip && a.rigid[e] != 0)) {
    // The CPU stage leaves such an element's increment as it was (hexc: zero).
    const double* before = a.incrementPrevious + 6 * nq * e;
    for (int i = 0; i < 6 * nq; ++i) deps[i] = C == kHexc ? 0.0 : before[i];
    return;
  }
  const solid_kernels::StrainElement se{a.defGrad + 9 * nq * e, a.rotation + 9 * nq * e,
                                        a.stretch + 6 * nq * e, a.strain + 6 * nq * e,
                                        deps,                   a.volume + nq * e,
                                        a.volumeInit + nq * e};
#if !defined(__CUDACC__)
  if constexpr (C == kHexl)
    solid_kernels::hexl_strain_host(se);
  else
#endif
    solid_kernels::strain_element<C>(se);
}

}  // namespace

namespace polar {
template <int C>
__global__ void kernel_polar(ElementKernelArrays a) {
  KESTROM_THREAD_INDEX(e, a.numElements) strain_of_element<C>(a, e);
}
}  // namespace polar

void kernelComputePolarDecomposition(const ElementKernelArrays& a, int32_t type,
                                     cudaStream_t stream) {
  launch::for_element_type(type, [&](auto t) {
    constexpr int c = decltype(t)::value;
    launch::prefer_l1(polar::kernel_polar<c>, kTag, __LINE__);
    launch::launch_only<polar::kernel_polar<c>, false>(static_cast<uint64_t>(a.numElements), kBlock,
                                                       stream, a);
  });
  __checkMsg("kernel_polar", kTag, __LINE__);
}
