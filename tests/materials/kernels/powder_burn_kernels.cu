// Powder-burn propellant point kernel of the tests: the body of the CPU
// routine run one point per thread. Compiled by nvcc and, on the host device,
// as C++ (tests/materials/device/powder_burn_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/powder_burn_kernels.h"
#include "materials/models/mat_powder_burn.h"

namespace powder_burn_kernels {

namespace {

constexpr int kBlock = 128;

__global__ void kernel_mat_powder_burn(int n, PointArrays a, const double* cmat, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_powder_burn_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                        a.counter[i], a.hist + powder_hist::kCount * i, cmat, dt, NoDamage{});
}

}  // namespace

void launch_mat_powder_burn(int n, const PointArrays& a, const double* cmat, double dt) {
  KESTROM_LAUNCH((n + kBlock - 1) / kBlock, kBlock, 0, 0, kernel_mat_powder_burn)(n, a, cmat, dt);
}

}  // namespace powder_burn_kernels
