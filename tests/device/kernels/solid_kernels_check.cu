// The solid element bodies as device kernels: one thread per element, the
// same bodies the CPU element stages call. Compiled by nvcc to check that the
// bodies stay device code.
#if defined(__CUDACC__)
#include "solid_kernels.h"

namespace {

template <int C>
__global__ void solid_jacobian_kernel(int64_t count, const double* x, const double* dn,
                                      const double* w, const double* dxi_dy, double* dxi_dx,
                                      double* volume, double* fmat, int8_t* erode) {
  using T = SolidTraits<C>;
  const int64_t e = blockIdx.x * static_cast<int64_t>(blockDim.x) + threadIdx.x;
  if (e >= count) return;
  constexpr int nq = T::kPoints, ni = T::kInverse;
  solid_kernels::JacobianElement je;
  je.x = x + 3 * T::kNodes * e;
  je.dxi_dy = dxi_dy + ni * nq * e;
  je.dxi_dx = dxi_dx + ni * nq * e;
  je.volume = volume + nq * e;
  je.inivol = volume + nq * e;
  je.fmat = fmat + 9 * nq * e;
  je.f0 = nullptr;
  je.size_sf = nullptr;
  je.esize = nullptr;
  je.at_start_time = false;
  erode[e] = solid_kernels::jacobian_element<C>(je, dn, w).erode ? 1 : 0;
}

template <int C>
__global__ void solid_strain_kernel(int64_t count, const double* fmat, double* rmat, double* umat,
                                    double* strain, double* deps, const double* volume,
                                    const double* inivol) {
  constexpr int nq = SolidTraits<C>::kPoints;
  const int64_t e = blockIdx.x * static_cast<int64_t>(blockDim.x) + threadIdx.x;
  if (e >= count) return;
  solid_kernels::strain_element<C>({fmat + 9 * nq * e, rmat + 9 * nq * e, umat + 6 * nq * e,
                                    strain + 6 * nq * e, deps + 6 * nq * e, volume + nq * e,
                                    inivol + nq * e});
}

template <int C>
__global__ void solid_force_kernel(int64_t count, const double* dn, const double* volume,
                                   const double* stress, const double* dxi_dx, const double* rmat,
                                   double* force) {
  using T = SolidTraits<C>;
  constexpr int nq = T::kPoints, ni = T::kInverse;
  const int64_t e = blockIdx.x * static_cast<int64_t>(blockDim.x) + threadIdx.x;
  if (e >= count) return;
  solid_kernels::force_element<C>(
      {volume + nq * e, stress + 6 * nq * e, dxi_dx + ni * nq * e, rmat + 9 * nq * e}, dn,
      force + 3 * T::kNodes * e);
}

template <int C>
void instantiate() {
  (void)&solid_jacobian_kernel<C>;
  (void)&solid_strain_kernel<C>;
  (void)&solid_force_kernel<C>;
}

}  // namespace

void solid_kernels_device_check() {
  instantiate<kTetl>();
  instantiate<kHexl>();
  instantiate<kTetq>();
  instantiate<kHexq>();
  instantiate<kTetc>();
  instantiate<kHexc>();
  instantiate<kPril>();
  instantiate<kPriq>();
  instantiate<kPric>();
}
#endif
