// Soil, glass and sandwich-sheet point kernels of the tests: the bodies of
// the CPU routines run one point per thread. Compiled by nvcc and, on the
// host device, as C++ (tests/materials/device/soil_glass_sandwich_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/soil_glass_sandwich_kernels.h"
#include "materials/models/mat_glass.h"
#include "materials/models/mat_hybrix.h"
#include "materials/models/mat_modified_cam_clay.h"

namespace soil_glass_sandwich_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

__global__ void kernel_mat_modified_cam_clay(int n, PointArrays a, const double* cmat) {
  KESTROM_THREAD_INDEX(i, n)
  mat_modified_cam_clay_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                              a.hist + mcc_hist::kCount * i, cmat, a.acc[2 * i], a.acc[2 * i + 1]);
}

__global__ void kernel_mat_glass(int n, PointArrays a, const double* cmat, double dt) {
  KESTROM_THREAD_INDEX(i, n)
  mat_glass_point(a.strain + 6 * i, a.deps + 6 * i, a.stress + 6 * i,
                  a.hist + glass_hist::kCount * i, cmat, a.acc[2 * i], dt);
}

__global__ void kernel_mat_hybrix(int n, PointArrays a, const double* cmat) {
  KESTROM_THREAD_INDEX(i, n)
  mat_hybrix_point(a.strain + 6 * i, a.stress + 6 * i, a.hist + hybrix_hist::kCount * i, cmat,
                   a.volume[i]);
}

}  // namespace

void launch_mat_modified_cam_clay(int n, const PointArrays& a, const double* cmat) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_modified_cam_clay)(n, a, cmat);
}

void launch_mat_glass(int n, const PointArrays& a, const double* cmat, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_glass)(n, a, cmat, dt);
}

void launch_mat_hybrix(int n, const PointArrays& a, const double* cmat) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_mat_hybrix)(n, a, cmat);
}

}  // namespace soil_glass_sandwich_kernels
