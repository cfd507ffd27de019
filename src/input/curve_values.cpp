// Curve values for the model accessors until the curve and expression store
// exists.

#include <algorithm>

#include "curves.h"
#include "database.h"

namespace {
double evaluation_position[2][3];

constexpr int kCurveRecordWidth = 10;
constexpr int32_t kTabulatedCurve = 1;
}  // namespace

// placeholder: tabulated curves only (linear interpolation, end values held
// outside the data); expression functions give 0 until the evaluator exists.
void load_curve_(int32_t index, double x, double& value) {
  value = 0.0;
  const int64_t record = static_cast<int64_t>(kCurveRecordWidth) * (index - 1);
  if (index < 1 || db_at(slot::ip_lc_idat, record + 4) != kTabulatedCurve) return;
  const int32_t first = db_at(slot::ip_lc_idat, record + 2);
  const int32_t last = db_at(slot::ip_lc_idat, record + 3);
  auto px = [](int32_t k) { return db_at(slot::ip_lc_val, 2LL * k - 1); };
  auto py = [](int32_t k) { return db_at(slot::ip_lc_val, 2LL * k); };
  if (last < first) return;
  if (x <= px(first)) {
    value = py(first);
    return;
  }
  for (int32_t k = first; k < last; ++k) {
    if (x <= px(k + 1)) {
      const double span = px(k + 1) - px(k);
      const double t = span > 0.0 ? (x - px(k)) / span : 1.0;
      value = py(k) + t * (py(k + 1) - py(k));
      return;
    }
  }
  value = py(last);
}

// placeholder: kept here until the expression evaluator owns its position
// variables.
void set_evaluation_position_(const double* current, const double* initial) {
  std::copy(current, current + 3, evaluation_position[0]);
  std::copy(initial, initial + 3, evaluation_position[1]);
}
