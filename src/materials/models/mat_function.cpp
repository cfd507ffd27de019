// CPU routines of the function-valued materials: plasticity from functions
// (type 64) and the hyperelastic material from an energy function (type 65),
// with their function hooks over the expression evaluator.
#include "materials/models/mat_function.h"

#include <array>
#include <cmath>
#include <mutex>

#include "curves.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "materials/function_discretize.h"
#include "materials/material_models.h"
#include "materials/models/mat_function_cpu.h"
#include "materials/models/mat_function_hyper.h"
#include "materials/models/mat_metal_cpu.h"
#include "mesh_access.h"

namespace {

// Cells of the state variables the functions read (code 3000 + k).
constexpr int kVarDt = 164;
constexpr int kVarVolumetric = 202;  // epsv
constexpr int kVarEffective = 211;   // sig_eff
// Both function-valued materials write cells 232 and 233: type 64 as i1 and j2, type 65 as its
// first two energy arguments. What they hold depends on the last writer, so they are meaningful
// only under the lock.
constexpr int kVarI1 = 232;          // I1, I1bar of type 65
constexpr int kVarJ2 = 233;          // J2, I2bar of type 65
constexpr int kVarJ3 = 234;
constexpr int kVarSig1 = 235;  // 235..237
constexpr int kVarJ = 238;
constexpr int kVarLength = 239;
constexpr int kVarLode = 240;
constexpr int kVarTriax = 241;

// Publishing a point's cells and evaluating are one step under this lock.
std::mutex& function_cells_lock() {
  // One mutex serves every caller. It is not recursive, so code that holds it must not call
  // CpuFunctions or CpuEnergy, which would deadlock.
  static std::mutex lock;
  return lock;
}

// Call with the lock held, because the cells are shared by all threads.
void publish(const FunctionCells& c) {
  expression_variable(kVarPressure) = c.p;
  expression_variable(kVarPlasticStrain) = c.epsp;
  expression_variable(kVarDt) = c.dt;
  expression_variable(kVarTime) = c.t;
  expression_variable(kVarTemperature) = c.temperature;
  expression_variable(kVarStrainRate) = c.rate;
  expression_variable(kVarDamage) = c.dmg;
  expression_variable(kVarVolumetric) = c.epsv;
  expression_variable(kVarEffective) = c.sig_eff;
  // The history cells count from 1, so hist[0] goes to kVarHistoryBase + 1 and hist[7] to
  // kVarHistoryBase + 8.
  for (int k = 0; k < 8; ++k) expression_variable(kVarHistoryBase + 1 + k) = c.hist[k];
  expression_variable(kVarI1) = c.i1;
  expression_variable(kVarJ2) = c.j2;
  expression_variable(kVarJ3) = c.j3;
  expression_variable(kVarSig1) = c.sig1;
  expression_variable(kVarSig1 + 1) = c.sig2;
  expression_variable(kVarSig1 + 2) = c.sig3;
  expression_variable(kVarLength) = c.length;
  expression_variable(kVarLode) = c.lode;
  expression_variable(kVarTriax) = c.triax;
}

// Value of a function record at the published cells, evaluated plainly.
double plain_value(int32_t index) {
  std::array<double, kSlotPositions> result{};
  function_evaluate_(index, result, 0, 0, 2, 1);
  return result[0];
}

}  // namespace

// The guard lives until the return value has been computed, so no other hook call can replace the
// cells during the evaluation.
double CpuFunctions::operator()(int32_t index, const FunctionCells& cells) const {
  const std::lock_guard<std::mutex> hold(function_cells_lock());
  publish(cells);
  return function_discretize_(index);
}

double CpuEnergy::operator()(int32_t index, double i1, double i2, double j) const {
  const std::lock_guard<std::mutex> hold(function_cells_lock());
  expression_variable(kVarI1) = i1;
  expression_variable(kVarJ2) = i2;
  expression_variable(kVarJ) = j;
  if (function_type_(index) == kCurveTabulated) {
    double value = 0.0;
    // The abscissa is fixed at 0, so the invariants reach the table only through the cells written
    // above.
    load_curve_(index, 0.0, value);
    return value;
  }
  return plain_value(index);
}

void init_mat_function_cmat_(double* cmat) {
  // Must run before the first point update: a level of 1 switches the state variable to type 2,
  // which adds value times dt instead of storing the value.
  init_mat_function_cmat_point(cmat, [](int32_t r) { return function_diff_level_(r); });
}

void mat_function_(const double* strain, const double* deps, double* stress, double* hist,
                   const double* cmat, int32_t& counter, double& bulk, int32_t element,
                   int32_t point) {
  // bulk is only ever raised, so a caller can carry it across points to collect the largest
  // modulus.
  mat_function_point(strain, deps, stress, hist, cmat, counter, bulk, rg(kTimeStep),
                     rg(kCurrentTime), CpuFunctions{}, CpuCurves{}, MetalCpuDamage{});
}

void init_mat_function_(const double* cmat, double* hist, double& a, double& b, int32_t element,
                        int32_t point, int32_t element_class) {
  using namespace function_slot;
  namespace h = function_hist;
  // Temperature and length must be in the history before function_entry_cells copies them into the
  // cells.
  init_mat_function_temperature(cmat, hist);
  hist[h::kLength] = std::cbrt(element_volume_(element, element_class));
  std::array<double, 3> xyz{};
  ip_coord_(element, element_class, point, xyz);
  const double no_stress[6] = {};
  FunctionCells cells;
  function_entry_cells(no_stress, hist, rg(kTimeStep), rg(kCurrentTime), cells);
  // The start functions see zero damage even if the history already carries some.
  cells.dmg = 0.0;
  {
    // The lock spans the coordinates, the cells and all evaluations, hence plain_value here rather
    // than the locking hook.
    const std::lock_guard<std::mutex> hold(function_cells_lock());
    for (int k = 0; k < 3; ++k) expression_variable(kVarX + k) = xyz[k];
    publish(cells);
    // State variables without a start value take their function's value.
    for (int k = 0; k < 8; ++k) {
      const int32_t r = function_detail::record_of(cmat, kStateFunctionFirst + k);
      // Results go to the history only, so a later function still reads the published start values
      // and the order of k does not matter. A nonzero start value is kept.
      if (r > 0 && hist[h::kStateFirst + k] == 0.0) hist[h::kStateFirst + k] = plain_value(r);
    }
    // Indexing hist by k directly relies on kStateFirst being 0.
    for (int k = 0; k < 8; ++k) expression_variable(kVarHistoryBase + 1 + k) = hist[k];
  }
  double e_mod = cmat[mat_slot::kYoungsModulus], nu = cmat[mat_slot::kPoissonsRatio];
  const int32_t e_fn = function_detail::record_of(cmat, kYoungFunction);
  const int32_t nu_fn = function_detail::record_of(cmat, kPoissonFunction);
  if (e_fn > 0) load_curve_(e_fn, 0.0, e_mod);
  if (nu_fn > 0) load_curve_(nu_fn, 0.0, nu);
  // Shear modulus, then bulk modulus: E = 210 and nu = 0.3 give about 80.8 and 175. nu must stay
  // below 0.5, where the bulk divisor reaches zero.
  a = e_mod / (2.0 * (1.0 + nu));
  b = e_mod / (3.0 * (1.0 - 2.0 * nu));
}

void mat_function_hyper_(const double* fmat, double* stress, double* hist, const double* cmat,
                         int32_t& counter, int32_t element, int32_t point) {
  // CpuEnergy takes the lock at each evaluation, so do not call this while holding it.
  mat_function_hyper_point(fmat, stress, cmat, CpuEnergy{}, &hist[0]);
}

void init_mat_function_hyper_(const double* cmat, double* hist, double& a, double& b,
                              int32_t element, int32_t point, int32_t element_class) {
  init_mat_function_hyper_point(cmat, a, b, CpuEnergy{});
}
