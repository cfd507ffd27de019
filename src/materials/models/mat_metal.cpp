// CPU routines of the METAL material: the curve hook over the curve store
// (function records evaluated with the point's state) and the thin routines
// of the dispatch tables.
#include "materials/models/mat_metal.h"

#include <atomic>
#include <mutex>

#include "curves.h"
#include "database.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_ids.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_metal_cpu.h"
#include "mesh/element_size_matrix.h"
#include "mesh_access.h"
#include "messages.h"
#include "util.h"

namespace {

// Publishing a point's state into the evaluator's variables and evaluating
// are one step: points updated in parallel never see each other's state.
std::mutex& metal_function_lock() {
  static std::mutex lock;
  return lock;
}

// Set by an inverse lookup on a worker thread that found no abscissa.
std::atomic<int32_t>& curve_search_failed() {
  static std::atomic<int32_t> failed{0};
  return failed;
}

void publish(const CurveState& s) {
  expression_variable(kVarPressure) = s.pressure;
  expression_variable(kVarPlasticStrain) = s.plastic_strain;
  expression_variable(kVarYieldStress) = s.initial_yield;
  expression_variable(kVarTemperature) = s.temperature;
  expression_variable(kVarStrainRate) = s.rate;
  expression_variable(kVarDamage) = s.damage;
  for (int32_t n = 1; n <= s.field_count && kVarFieldBase + n < kVarHistoryBase; ++n)
    expression_variable(kVarFieldBase + n) = s.fields[n - 1];
}

}  // namespace

CpuCurves::CpuCurves() {
  // A model without curves has neither array.
  if (db_capacity(kPoolI, slot::ip_lc_idat) > 0) table.idat = db_view(slot::ip_lc_idat).data();
  if (db_capacity(kPoolR, slot::ip_lc_val) > 0) table.val = db_view(slot::ip_lc_val).data();
}

bool CpuCurves::plain(int32_t r) const {
  return table.idat != nullptr && table.val != nullptr &&
         table.word(r, kCurveKind) == kCurveTabulated && table.word(r, kCurveCacheSlot) == 0;
}

double CpuCurves::value(int32_t r, double x, const CurveState* state) const {
  if (plain(r)) return table.value(r, x);
  const std::lock_guard<std::mutex> hold(metal_function_lock());
  if (state) publish(*state);
  double v = 0.0;
  load_curve_(r, x, v);
  return v;
}

void CpuCurves::inverse(int32_t r, double f, double& slope, double& x, double step,
                        const CurveState* state) const {
  if (plain(r)) return table.inverse(r, f, slope, x, step);
  const std::lock_guard<std::mutex> hold(metal_function_lock());
  if (state) publish(*state);
  // Points run on worker threads: a function that never reaches the stress
  // is reported once the pass is over (curve_search_stop_if_failed_).
  if (!load_curve_df_f_reached_(r, f, slope, x, step, kMetalSearchVariable))
    curve_search_failed().store(1, std::memory_order_relaxed);
}

void curve_search_stop_if_failed_() {
  if (curve_search_failed().exchange(0, std::memory_order_relaxed) == 0) return;
  error0_(kKeywordMat, -1, -1, -1, kMsgKinematicHardeningNeedsMonotonicCurve, 1);
  stop_code_(1);
}

void MetalCpuDamage::operator()(const double* cmat, double& damage, double& second,
                                DamageInput& in) const {
  static constexpr double kNoDirections[9] = {};
  damage_(metal_detail::rounded(cmat[mat_slot::kDamageModel]),
          metal_detail::rounded(cmat[mat_slot::kFailureMode]), cmat + mat_slot::kDamageFieldFirst,
          cmat + mat_slot::kDamageParameterFirst, damage, second, in.deviator, in.effective_stress,
          in.pressure, in.strain, in.plastic_strain, in.plastic_increment, in.rate, in.temperature,
          in.volumetric_strain, in.directions ? in.directions : kNoDirections, in.regularise,
          in.volume);
}

void mat_metal_(const double* strain, const double* deps, double* stress, int32_t& counter,
                double* hist, const double* cmat, double volume, const double* fields,
                int32_t element, int32_t point) {
  mat_metal_point(strain, deps, stress, counter, hist, cmat, volume, fields, ig(kFieldValueCount),
                  rg(kTimeStep), CpuCurves{}, MetalCpuDamage{});
}

void init_mat_metal_(const double* cmat, double* stress, double* hist, const double* fields,
                     int32_t element, int32_t element_class) {
  if (get_element_restart_(element, element_class) != 0) return;
  init_mat_metal_point(cmat, stress, hist, fields, ig(kFieldValueCount), CpuCurves{});
  if (!metal_size_regularised_damage_(cmat)) return;
  const double thickness = element_part_thickness_(element, element_class);
  hist[metal_hist::kThickness] = thickness;
  if (thickness == 0.0) return;
  double size[9];
  element_size_matrix_(element, element_class, size);
  for (int i = 0; i < 9; ++i) hist[metal_hist::kTexture + i] = size[i] / thickness;
}
