// Point kernels of the rate, temperature and creep metals: the bodies of the
// CPU routines run one point per thread with the table lookup of the curves.
// Compiled by nvcc and, on the host device, as C++
// (tests/materials/device/rate_metal_kernels.cpp).
#include "device/device.h"
#include "materials/kernels/rate_metal_kernels.h"
#include "materials/models/mat_creep.h"
#include "materials/models/mat_jc_field.h"
#include "materials/models/mat_visco_plastic.h"
#include "materials/models/mat_za.h"

namespace rate_metal_kernels {

namespace {

constexpr int kBlock = 128;

int blocks_for(int n) {
  return (n + kBlock - 1) / kBlock;
}

KESTROM_HD inline int32_t history_count(Model model) {
  switch (model) {
    case Model::kZa:
      return za_hist::kCount;
    case Model::kViscoPlastic:
      return visco_plastic_hist::kCount;
    case Model::kCreep:
      return creep_hist::kCount;
    default:
      return jc_field_hist::kCount;
  }
}

// One point's update and start-up, the bodies of the kernels below.
KESTROM_HD inline void update_point(Model model, int i, const double* strain, const double* deps,
                                    double* stress, int32_t* counter, double* hist,
                                    const double* cmat, const TabulatedCurves& curves, double* out,
                                    double dt) {
  double* h = hist + static_cast<int64_t>(history_count(model)) * i;
  double* o = out + 4 * i;
  switch (model) {
    case Model::kZa:
      mat_za_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, h, cmat, counter[i], dt, curves,
                   NoDamage{});
      break;
    case Model::kViscoPlastic:
      mat_visco_plastic_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, counter[i], h, cmat,
                              o[3], o[0], o[2], dt, curves, NoDamage{});
      break;
    case Model::kCreep:
      mat_creep_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, h, cmat, o[0], o[1], dt, curves,
                      NoDamage{});
      break;
    default:
      mat_jc_field_point(strain + 6 * i, deps + 6 * i, stress + 6 * i, counter[i], h, cmat, dt);
      break;
  }
}

KESTROM_HD inline void init_point(Model model, int i, const double* cmat, double* stress,
                                  double* hist, const TabulatedCurves& curves, double* out) {
  double* h = hist + static_cast<int64_t>(history_count(model)) * i;
  double* o = out + 4 * i;
  switch (model) {
    case Model::kZa:
      init_mat_za_point(cmat, h, o[0], o[1]);
      break;
    case Model::kViscoPlastic:
      init_mat_visco_plastic_point(cmat, stress + 6 * i, h);
      break;
    case Model::kCreep:
      init_mat_creep_point(cmat, stress + 6 * i, h, curves);
      break;
    default:
      init_mat_jc_field_point(cmat, h, o);
      break;
  }
}

__global__ void kernel_update(Model model, int n, const double* strain, const double* deps,
                              double* stress, int32_t* counter, double* hist, const double* cmat,
                              const int32_t* lc_idat, const double* lc_val, double* out,
                              double dt) {
  KESTROM_THREAD_INDEX(i, n) {
    update_point(model, i, strain, deps, stress, counter, hist, cmat,
                 TabulatedCurves{lc_idat, lc_val}, out, dt);
  }
}

__global__ void kernel_init(Model model, int n, const double* cmat, double* stress, double* hist,
                            const int32_t* lc_idat, const double* lc_val, double* out) {
  KESTROM_THREAD_INDEX(i, n) {
    init_point(model, i, cmat, stress, hist, TabulatedCurves{lc_idat, lc_val}, out);
  }
}

}  // namespace

void launch_update(Model model, int n, const double* strain, const double* deps, double* stress,
                   int32_t* counter, double* hist, const double* cmat, const int32_t* lc_idat,
                   const double* lc_val, double* out, double dt) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_update)
  (model, n, strain, deps, stress, counter, hist, cmat, lc_idat, lc_val, out, dt);
}

void launch_init(Model model, int n, const double* cmat, double* stress, double* hist,
                 const int32_t* lc_idat, const double* lc_val, double* out) {
  KESTROM_LAUNCH(blocks_for(n), kBlock, 0, 0, kernel_init)
  (model, n, cmat, stress, hist, lc_idat, lc_val, out);
}

}  // namespace rate_metal_kernels
