// Lookups into the curve and function store: values, slopes, inverse
// lookups, extrema, integrals, the necking strain and the per-cycle passes.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "curves.h"
#include "expressions.h"
#include "globals.h"
#include "input/curves/curve_store_internal.h"
#include "keyword_directory.h"
#include "mesh_access.h"
#include "messages.h"
#include "util.h"

using namespace curves;

namespace {

// Steps of the stepping search of load_curve_df_f_ before it gives up.
constexpr int32_t kMaxSearchSteps = 100000;
// Step of the necking search: 0.001 as a single-precision constant.
constexpr double kNeckingStep = static_cast<double>(0.001f);
// The necking search scans strains from 0 up to this value, which at 0.001 per step is about 2000
// intervals.
constexpr double kNeckingEnd = 2.0;

using Values = std::array<double, kSlotPositions>;

// load_function_ sets expression variables before it evaluates. The
// material threads of the main thread share its variable cells, so setting
// and evaluating are one step for them. (The contact worker has cells of its
// own and never meets them there.)
std::mutex& function_variables_lock() {
  // A function-local static is constructed once even if several threads arrive here together, so
  // the lock needs no start-up call.
  static std::mutex lock;
  return lock;
}

bool tabulated(int32_t index) {
  return word(index, kCurveKind) == kCurveTabulated;
}

// Value of a function record by its expression: cache_mode 0 lets the
// per-time cache answer, 1 does not, 2 evaluates without touching the record.
double evaluate(int32_t index, int32_t cache_mode) {
  // Only position 0 of the result is handed back; the array is zeroed first, so a position the
  // evaluation does not fill reads as 0.
  Values result{};
  function_evaluate_(index, result, 0, 0, cache_mode, 1);
  return result[0];
}

// Three sources are tried in order: the field variable of the record's cache slot, the expression,
// then the pairs. The cache slot wins even over cache_mode 1, so a forced lookup of such a record
// still reads the variable.
void lookup(int32_t index, double x, double& value, int32_t cache_mode) {
  const int32_t cache_slot = word(index, kCurveCacheSlot);
  // While the model is being built the field variables are passed over, and the record is
  // evaluated or interpolated directly.
  if (cache_slot != 0 && ig(kModelBuildPhase) != 1) {
    value = expression_variable(kVarFieldBase + cache_slot);
    return;
  }
  if (!tabulated(index)) {
    value = evaluate(index, cache_mode);
    return;
  }
  double slope = 0.0;
  interpolate(index, x, value, slope);
}

// Pair k of the ordinate search: the first pair after the first whose
// ordinate is not below f, else the last.
int32_t ordinate_segment(int32_t first, int32_t last, double f) {
  // The scan starts at the second pair, so pair k - 1 exists for the caller. Ordinates are
  // expected to rise; otherwise the first segment that ends at or above f is taken, even if the
  // curve meets f again later.
  for (int32_t k = first + 1; k <= last; ++k)
    if (f <= pair_y(k)) return k;
  return last;
}

// Ends the run, so callers need no path for a missing result.
[[noreturn]] void not_monotonic() {
  error0_(kKeywordMat, -1, -1, -1, kMsgKinematicHardeningNeedsMonotonicCurve, 1);
  stop_code_(1);
}

// The stepping search of load_curve_df_f_ on a function record; false when
// the function does not reach f.
bool step_to_ordinate(int32_t index, double f, double& slope, double& x, double step,
                      int32_t variable) {
  // This is a reference to the shared variable cell. The search writes each trial abscissa there
  // and does not put the former content back, so the cell ends at the last trial point, not at the
  // interpolated x.
  double& arg = expression_variable(variable);
  auto value_at = [&](double at) {
    arg = at;
    // Mode 2 leaves the record untouched, so trial points do not end up as its stored value.
    return evaluate(index, 2);
  };
  // Tells when the search may stop: the value has passed f or is within 0.1 % short of it. Going
  // up to f = 100, a value of 99.9 or more ends the search. For f = 0 a relative gap would divide
  // by zero, so the 0.001 is taken as absolute.
  auto near_side = [f](double v, bool up) {
    const double gap = up ? f - v : v - f;
    return f != 0.0 ? gap / f <= 0.001 : gap <= 0.001;
  };
  double x0 = x, v0 = value_at(x);
  // The caller's x is the starting point. A value at or below f steps towards larger x, otherwise
  // towards smaller x, which finds f only if the function rises with x.
  const bool up = v0 <= f;
  double x1 = x0, v1 = v0;
  for (int32_t n = 1;; ++n) {
    // Without this limit a function that levels off before f would be stepped forever. On this
    // exit slope and x keep the caller's values.
    if (n > kMaxSearchSteps) {
      arg = x1;
      return false;
    }
    x1 = up ? x0 + step : x0 - step;
    v1 = value_at(x1);
    if (near_side(v1, up)) break;
    x0 = x1;
    v0 = v1;
  }
  // Both branches give the derivative with respect to x, since a downward step has x1 below x0.
  slope = up ? (v1 - v0) / step : (v0 - v1) / step;
  arg = x1;
  // Equal values would divide by zero in the next line; x then stays at the starting point, and
  // the search counts as successful only if the flat value is f itself.
  if (v1 == v0) return v1 == f;
  // The line through the last two trial points gives x. With f = 100 and values 98 at x = 1.0 and
  // 99.95 at 1.1, x becomes 1 + 2 / 1.95 * 0.1, about 1.103, slightly past the last trial point.
  x = x0 + (f - v0) / (v1 - v0) * (x1 - x0);
  return true;
}

// Antiderivative of the interpolant from the first abscissa to x.
double integral_to(int32_t first, int32_t last, double x) {
  // Ordinate at an abscissa on the line of segment k, also beyond its ends; a segment of zero
  // width would divide by zero and gives its right ordinate. At least two pairs are needed, which
  // integrate_curve_ checks before it comes here.
  auto line = [](int32_t k, double at) {
    const double x0 = pair_x(k - 1), x1 = pair_x(k);
    if (x0 == x1) return pair_y(k);
    const double g = (at - x0) / (x1 - x0);
    return (1.0 - g) * pair_y(k - 1) + g * pair_y(k);
  };
  const double x_first = pair_x(first);
  // Left of the first pair the first segment is extended. The area is counted negative because it
  // runs against the direction of x, which keeps differences of two results correct.
  if (x <= x_first) return -(x_first - x) * 0.5 * (line(first + 1, x) + pair_y(first));
  double sum = 0.0;
  for (int32_t k = first + 1; k <= last; ++k) {
    const double x0 = pair_x(k - 1), x1 = pair_x(k);
    // Trapezoid of the partly covered segment. The last segment takes whatever remains, so an x
    // beyond the curve is integrated along its extension.
    if (x <= x1 || k == last) return sum + (x - x0) * 0.5 * (pair_y(k - 1) + line(k, x));
    sum += (x1 - x0) * 0.5 * (pair_y(k - 1) + pair_y(k));
  }
  return sum;
}

}  // namespace

// ---- Segment search ----------------------------------------------------------------------

void curves::interpolate(int32_t record, double x, double& value, double& slope) {
  const int32_t first = word(record, kCurveFirstPair);
  const int32_t last = word(record, kCurveLastPair);
  slope = 0.0;
  value = 0.0;
  // Covers a record that has no pairs, whose range is empty or not set.
  if (last < 1 || last < first) return;
  if (last == first) {
    value = pair_y(first);
    return;
  }
  // Starting from the last pair makes an x beyond the curve use the final segment. With pairs (0,
  // 0), (1, 2), (3, 3), x = 2 gives g = 0.5, value 2.5 and slope 0.5, while x = 5 gives g = 2 and
  // the extrapolated value 4. An x below the first abscissa extends the first segment in the same
  // way.
  int32_t k = last;
  for (int32_t j = first + 1; j <= last; ++j)
    if (x <= pair_x(j)) {
      k = j;
      break;
    }
  const double x0 = pair_x(k - 1), x1 = pair_x(k);
  const double y0 = pair_y(k - 1), y1 = pair_y(k);
  // A vertical step has no finite slope, so slope stays 0 and the value is that of the later pair.
  if (x0 == x1) {
    value = y1;
    return;
  }
  const double g = (x - x0) / (x1 - x0);
  value = (1.0 - g) * y0 + g * y1;
  slope = (y1 - y0) / (x1 - x0);
}

// ---- Values -------------------------------------------------------------------------------

int32_t curve_u2i_(int32_t id, int32_t keyword) {
  // IDs up to the length of the dense map are read from it directly, and larger ones are searched
  // in the records. An ID of 0 or less matches neither case and counts as not found.
  const int64_t size = db_capacity(kPoolI, slot::ip_lc_u2i);
  int32_t index = 0;
  if (id > 0 && id <= size) {
    index = db_at(slot::ip_lc_u2i, id);
  } else if (id > size) {
    index = sparse_id_lookup_(slot::ip_lc_idat, kCurveRecordWords, kCurveUserId,
                              ig(kCurveCount) + ig(kFunctionCount), id);
  }
  // The keyword decides what a missing ID means: nonzero stops the run with an error that names
  // that keyword, while 0 returns index 0 for the caller to handle, as curve_end_ does.
  if (index == 0 && keyword != 0) {
    error1_(keyword, -1, -1, -1, kMsgInvalidCurveFunctionId, 1, id, 0, 0);
    stop_code_(1);
  }
  return index;
}

void load_curve_(int32_t index, double x, double& value) {
  lookup(index, x, value, 0);
}

// Cache mode 1 makes an expression evaluate anew even if the per-time cache holds a value.
void load_curve_force_(int32_t index, double x, double& value) {
  lookup(index, x, value, 1);
}

void load_curve_slope_(int32_t index, double x, double& value, double& slope) {
  slope = 0.0;
  // A slope exists only for interpolated pairs; a record with a cache slot or an expression
  // reports 0.
  if (word(index, kCurveCacheSlot) != 0 || !tabulated(index)) {
    lookup(index, x, value, 0);
    return;
  }
  interpolate(index, x, value, slope);
}

// Reads the pairs directly, without a look at kind or cache slot, so a record without pairs gives
// 0.
double curve_value_(int32_t index, double x) {
  double value = 0.0, slope = 0.0;
  interpolate(index, x, value, slope);
  return value;
}

void load_curve_f_of_t_() {
  const int32_t records = ig(kCurveCount) + ig(kFunctionCount);
  // Every record sees the same time, taken once before the loop.
  const double t = rg(kCurrentTime);
  // Time functions read the expression variable t, not the argument.
  expression_variable(kVarTime) = t;
  for (int32_t r = 1; r <= records; ++r) {
    const int32_t kind = word(r, kCurveKind);
    if (kind == kCurveTabulated) {
      interpolate(r, t, real(r, kCurveLastValue), real(r, kCurveLastSlope));
    } else if (kind == kCurveExpression) {
      // The forced lookup keeps an earlier cached value from being stored again. The last slope of
      // an expression record is not written here.
      double value = 0.0;
      load_curve_force_(r, t, value);
      real(r, kCurveLastValue) = value;
    }
  }
}

extern "C" void load_function_(const int32_t* index, const double* x, double* value,
                               const double* p, const double* epsp, const double* sigy0,
                               const double* temperature, const double* damage) {
  // A tabulated record needs none of the variables: its lookup writes nothing.
  if (word(*index, kCurveCacheSlot) == 0 && tabulated(*index)) {
    double slope = 0.0;
    interpolate(*index, *x, *value, slope);
    return;
  }
  // The lock is held until the evaluation is done, so another thread cannot replace the five
  // variables in between. The mutex is not recursive: an evaluation must not come back into this
  // function on the same thread.
  const std::lock_guard<std::mutex> hold(function_variables_lock());
  expression_variable(kVarPressure) = *p;
  expression_variable(kVarPlasticStrain) = *epsp;
  expression_variable(kVarYieldStress) = *sigy0;
  expression_variable(kVarTemperature) = *temperature;
  expression_variable(kVarDamage) = *damage;
  load_curve_(*index, *x, *value);
}

double curve_end_(int32_t id) {
  const int32_t index = curve_u2i_(id, 0);
  if (index == 0 || !tabulated(index)) return kCurveNoValue;
  const int32_t last = word(index, kCurveLastPair);
  // An empty pair range has no end, so kCurveNoValue is returned as for an unknown ID or an
  // expression.
  return last >= word(index, kCurveFirstPair) && last >= 1 ? pair_x(last) : kCurveNoValue;
}

// ---- Inverse lookups ---------------------------------------------------------------------

void load_curve_x_f_(int32_t index, double f, double& x) {
  if (!tabulated(index)) return;
  const int32_t first = word(index, kCurveFirstPair), last = word(index, kCurveLastPair);
  // With fewer than two pairs, or for an expression, x is left as the caller set it, so callers
  // should preset it.
  if (last < 1 || last <= first) return;
  const int32_t k = ordinate_segment(first, last, f);
  const double y0 = pair_y(k - 1), y1 = pair_y(k);
  // A flat segment cannot be inverted, so its left end is taken.
  if (y0 == y1) {
    x = pair_x(k - 1);
    return;
  }
  // Ordinates outside the curve extend the end segment: with pairs (0, 200) and (0.1, 300), f =
  // 250 gives x = 0.05 and f = 350 gives h = 1.5 and x = 0.15.
  const double h = (f - y0) / (y1 - y0);
  x = (1.0 - h) * pair_x(k - 1) + h * pair_x(k);
}

void load_curve_df_f_(int32_t index, double f, double& slope, double& x, double step,
                      int32_t variable) {
  // Turns a failed search into a fatal error; callers that can go on without a result use the
  // variant that returns a flag.
  if (!load_curve_df_f_reached_(index, f, slope, x, step, variable)) not_monotonic();
}

bool load_curve_df_f_reached_(int32_t index, double f, double& slope, double& x, double step,
                              int32_t variable) {
  if (!tabulated(index)) {
    // The step must be positive because the search divides by it, and the variable must be a valid
    // cell number because the search writes to it.
    if (step <= 0.0 || variable < 1 || variable > kExpressionVariableCount) return false;
    return step_to_ordinate(index, f, slope, x, step, variable);
  }
  const int32_t first = word(index, kCurveFirstPair), last = word(index, kCurveLastPair);
  if (last < 1 || last <= first) return true;
  const int32_t k = ordinate_segment(first, last, f);
  const double x0 = pair_x(k - 1), x1 = pair_x(k), y0 = pair_y(k - 1), y1 = pair_y(k);
  slope = x1 != x0 ? (y1 - y0) / (x1 - x0) : 0.0;
  if (y0 == y1) {
    x = x0;
    return true;
  }
  const double h = (f - y0) / (y1 - y0);
  x = (1.0 - h) * x0 + h * x1;
  return true;
}

// ---- Extrema ------------------------------------------------------------------------------

double curve_max_f_(int32_t index) {
  // The maximum starts at 0, so a curve with only negative ordinates, or no pairs, gives 0.
  double best = 0.0;
  for (int32_t k = word(index, kCurveFirstPair); k <= word(index, kCurveLastPair); ++k)
    if (pair_y(k) > best) best = pair_y(k);
  return best;
}

// Largest slope of a line from the origin to a pair, never below 0; pairs at x = 0 have no such
// slope and are passed over.
void curve_max_f_over_x_(int32_t index, double& r) {
  r = 0.0;
  for (int32_t k = word(index, kCurveFirstPair); k <= word(index, kCurveLastPair); ++k)
    if (pair_x(k) != 0.0 && pair_y(k) / pair_x(k) > r) r = pair_y(k) / pair_x(k);
}

double curve_max_slope_(int32_t index) {
  double best = 0.0;
  for (int32_t k = word(index, kCurveFirstPair) + 1; k <= word(index, kCurveLastPair); ++k) {
    const double dx = pair_x(k) - pair_x(k - 1);
    // Vertical steps are left out, as their slope would be infinite. Falling curves give 0.
    if (dx != 0.0 && (pair_y(k) - pair_y(k - 1)) / dx > best)
      best = (pair_y(k) - pair_y(k - 1)) / dx;
  }
  return best;
}

void load_curve_min_max_(int32_t index, double x_lo, double x_hi, double& min, double& max) {
  // The limits start crossed over, so if no pair qualifies min stays at kCurveNoValue and max at
  // its negative; callers can detect this before using them.
  min = kCurveNoValue;
  max = -kCurveNoValue;
  if (!tabulated(index)) return;
  for (int32_t k = word(index, kCurveFirstPair) + 1; k <= word(index, kCurveLastPair); ++k) {
    if (pair_x(k) < x_lo || pair_x(k) > x_hi) continue;
    if (pair_y(k) < min) min = pair_y(k);
    if (pair_y(k) > max) max = pair_y(k);
  }
}

double curve_xmin_fmax_(int32_t index) {
  if (!tabulated(index)) return kCurveNoValue;
  double best = -kCurveNoValue, at = kCurveNoValue;
  for (int32_t k = word(index, kCurveFirstPair); k <= word(index, kCurveLastPair); ++k)
    if (pair_y(k) > best) {
      best = pair_y(k);
      at = pair_x(k);
    }
  return at;
}

double curve_xmin_f0_(int32_t index) {
  if (!tabulated(index)) return kCurveNoValue;
  // Only a pair whose ordinate is exactly 0 counts; a change of sign between two pairs is not
  // found.
  for (int32_t k = word(index, kCurveFirstPair); k <= word(index, kCurveLastPair); ++k)
    if (pair_y(k) == 0.0) return pair_x(k);
  return kCurveNoValue;
}

// ---- Integral and necking ---------------------------------------------------------------

double integrate_curve_(int32_t index, double a, double b) {
  if (!tabulated(index)) return 0.0;
  const int32_t first = word(index, kCurveFirstPair), last = word(index, kCurveLastPair);
  if (last < 1 || last < first) return 0.0;
  if (last == first) return pair_y(first) * (b - a);
  // As a difference of two antiderivatives the result changes sign when a and b are swapped. With
  // pairs (0, 0) and (2, 4), the range 1 to 3 gives 9 - 1 = 8, the part beyond x = 2 lying on the
  // extended line.
  return integral_to(first, last, b) - integral_to(first, last, a);
}

// Finds where the slope of the stress curve drops below the stress itself, the Considère condition
// for necking. For a curve proportional to the strain to the power 0.2 this lies near 0.2.
double necking_strain_(int32_t index) {
  // An expression is a function of the plastic strain: evaluate it there.
  const bool expression = !tabulated(index) && word(index, kCurveCacheSlot) == 0;
  double& epsp = expression_variable(kVarPlasticStrain);
  const double kept = epsp;
  auto sigma = [&](double eps) {
    if (expression) {
      epsp = eps;
      return evaluate(index, 2);
    }
    double value = 0.0;
    load_curve_(index, eps, value);
    return value;
  };
  double result = kCurveNoValue;
  bool armed = true;
  double eps = 0.0;
  for (int32_t n = 0; n < 1'000'000; ++n) {
    const double s0 = sigma(eps), s1 = sigma(eps + kNeckingStep);
    const double slope = (s1 - s0) / kNeckingStep, mean = 0.5 * (s0 + s1);
    // Slope and mean stress of one interval are compared, and the interval's midpoint is recorded.
    // Further intervals below the mean do not move it, because the search is disarmed.
    if (slope < mean && armed) {
      result = eps + 0.5 * kNeckingStep;
      armed = false;
    } else if (slope > mean) {
      // Hardening has overtaken the stress again, so the earlier point is dropped. What remains is
      // the start of the last softening stretch, or kCurveNoValue if the curve ends hardening.
      result = kCurveNoValue;
      armed = true;
    }
    if (eps + kNeckingStep >= kNeckingEnd) break;
    eps += kNeckingStep;
  }
  // The strain cell is shared with other expressions, so its content from before the search is put
  // back.
  if (expression) epsp = kept;
  return result;
}

double fuser_(int32_t n, std::span<const double> v) {
  // Missing arguments read as 0 instead of running past the span.
  auto arg = [&](size_t k) { return k < v.size() ? v[k] : 0.0; };
  if (n == 1) return arg(0);
  if (n != 2) return 0.0;
  std::array<double, 3> velocity{};
  // The node number arrives as a real and is rounded, so 6.9999999 means node 7. Only the first
  // velocity component enters the product.
  node_velocity_(static_cast<int32_t>(std::lround(arg(0))), velocity);
  return arg(1) * arg(2) * velocity[0];
}

// ---- Record words and variables -------------------------------------------------------------

int32_t function_type_(int32_t index) {
  return word(index, kCurveKind);
}
int32_t lc_arg_type_(int32_t index) {
  return word(index, kCurveArgument);
}
int32_t function_diff_level_(int32_t index) {
  return word(index, kCurveSwitch);
}

// Fills the cells that position-dependent expressions read, so it has to run before such an
// expression is evaluated. Both arrays must hold three values.
void set_evaluation_position_(const double* current, const double* initial) {
  constexpr int kVarInitialX = 176;  // X, Y, Z
  for (int k = 0; k < 3; ++k) {
    expression_variable(kVarX + k) = current[k];
    expression_variable(kVarInitialX + k) = initial[k];
  }
}

// ---- Per-cycle passes -----------------------------------------------------------------------

void load_curve_output_mark_() {
  // After this pass lc_arg_type_ returns 0 for expression records, until something sets the word
  // again; other kinds keep theirs.
  for (int32_t r = 1; r <= ig(kCurveRecordCount); ++r)
    if (word(r, kCurveKind) == kCurveExpression) word(r, kCurveArgument) = 0;
}

void function_reset_() {
  constexpr int kPartWords = 1000;
  constexpr int kMassWord = 54, kMassWord2 = 55, kDamageWord = 56;
  const int32_t parts = ig(kPartCount);
  // Nothing is reset unless the part array is large enough for every part, which avoids writing
  // past its end.
  if (parts < 1 ||
      db_capacity(kPoolR, slot::ip_part_rdata) < static_cast<int64_t>(kPartWords) * parts)
    return;
  for (int32_t p = 1; p <= parts; ++p) {
    // Offset of the part's row: part 2 starts after 1000 words, so its three words are cells 1054,
    // 1055 and 1056.
    const int64_t row = static_cast<int64_t>(kPartWords) * (p - 1);
    db_at(slot::ip_part_rdata, row + kMassWord) = 0.0;
    db_at(slot::ip_part_rdata, row + kMassWord2) = 0.0;
    // This word restarts at -1, not 0, so a reset part can be told from one that holds the value
    // 0.
    db_at(slot::ip_part_rdata, row + kDamageWord) = -1.0;
  }
}
