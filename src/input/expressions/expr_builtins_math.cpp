// Mathematical built-ins of the expression language: one-argument functions
// (trigonometry in degrees, logarithms, roots, rounding), argument-list
// functions (min, max, mod, delta, normal quantiles, cubic root), the smooth
// ramps and the random numbers.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <random>

#include "database.h"
#include "input/expressions/expr_machine.h"
#include "messages.h"
#include "numerics.h"
#include "parameters.h"

namespace expr {
namespace {

// Start value of min and max and the cap of an uncapped quantile. Arguments beyond it lose out:
// min over the single value 3e20 returns 1e20, and an empty list gives the start value itself.
constexpr double kLarge = 1e20;

[[noreturn]] void domain_error(int32_t code) {
  fail(kMsgInvalidValue, operation_name(code), 1);
}

// asin/acos accept arguments a rounding error outside [-1, 1].
double unit_argument(int32_t code, double x) {
  // NaN needs its own test because it compares false with the bound and std::clamp would pass it
  // on.
  if (std::fabs(x) > 1.0 + 1e-12 || std::isnan(x)) domain_error(code);
  // A value such as 1.0000000000005 passes the test above; without the clamp std::asin and
  // std::acos would return NaN for it.
  return std::clamp(x, -1.0, 1.0);
}

// One-argument functions; false when the code is not one of them.
bool one_argument(int32_t code, double x, double& r) {
  // The degree variants divide the argument by kDegree or multiply the result by it; 257 to 259
  // and 276 to 278 are the same functions in radians.
  switch (code) {
    case 200:
      r = std::sin(x / kDegree);
      return true;
    case 201:
      r = std::cos(x / kDegree);
      return true;
    case 252:
      r = std::tan(x / kDegree);
      return true;
    case 257:
      r = std::sin(x);
      return true;
    case 258:
      r = std::cos(x);
      return true;
    case 259:
      r = std::tan(x);
      return true;
    case 273:
      r = std::asin(unit_argument(code, x)) * kDegree;
      return true;
    case 274:
      r = std::acos(unit_argument(code, x)) * kDegree;
      return true;
    case 275:
      r = std::atan(x) * kDegree;
      return true;
    case 276:
      r = std::asin(unit_argument(code, x));
      return true;
    case 277:
      r = std::acos(unit_argument(code, x));
      return true;
    case 278:
      r = std::atan(x);
      return true;
    case 202:
      r = std::exp(x);
      return true;
    case 218:
      // Written as a negated comparison so that NaN is rejected together with zero and negative
      // values.
      if (!(x > 0.0)) domain_error(code);  // logarithm of a non-positive number
      r = std::log(x);
      return true;
    case 279:
      if (!(x > 0.0)) domain_error(code);
      r = std::log10(x);
      return true;
    case 227:
      if (x < 0.0 || std::isnan(x)) fail(kMsgSquareRootOfNegative);
      r = std::sqrt(x);
      return true;
    case 219:
      r = std::fabs(x);
      return true;
    case 216:
      // Gives 1 for x = 0 and -1 for a negative zero; the result is never 0.
      r = std::copysign(1.0, x);
      return true;
    case 217:
      // The step is 0 at x = 0 itself, and also for NaN.
      r = x > 0.0 ? 1.0 : 0.0;
      return true;
    case 220:
      r = std::erf(x);
      return true;
    case 236:
      r = std::tanh(x);
      return true;
    case 260:
      r = std::floor(x);
      return true;
    case 304:
      r = std::ceil(x);
      return true;
    case 261:
      r = std::round(x);
      return true;  // halves away from zero
    default:
      return false;
  }
}

// Takes mean a[0], standard deviation a[1], probability a[2] and an optional cap a[3], and returns
// mean plus deviation times the standard normal quantile z.
double normal_quantile(const double* a, int32_t n) {
  if (n < 3) fail(kMsgInvalidExpression, "norminv", 1);
  const double p = a[2];
  // Maps the probability to the argument of the inverse error function and holds it within [-1,
  // 1]. For p = 0.975 it is 0.95, which gives z of about 1.96; p = 0.5 gives z = 0 and so the
  // mean.
  const double argument = p <= 0.0 ? -1.0 : p >= 1.0 ? 1.0 : 2.0 * p - 1.0;
  double z = std::numbers::sqrt2 * inverf_(argument);
  // The cap counts standard deviations, as it acts on z before scaling: mean 10, deviation 2 and
  // cap 3 keep the result between 4 and 16.
  const double cap = n >= 4 ? a[3] : kLarge;
  if (std::fabs(z) > cap) z = std::copysign(cap, z);
  return a[0] + a[1] * z;
}

// Argument-list functions; false when the code is not one of them.
bool argument_list(int32_t code, const double* a, int32_t n, double& r) {
  switch (code) {
    case 214:
      r = kLarge;
      for (int32_t k = 0; k < n; ++k) r = a[k] < r ? a[k] : r;
      return true;
    case 215:
      r = -kLarge;
      for (int32_t k = 0; k < n; ++k) r = a[k] > r ? a[k] : r;
      return true;
    case 303:
      if (n < 2) fail(kMsgInvalidExpression, "mod", 1);
      if (a[1] == 0.0) fail(kMsgInvalidOperation, "mod", 1);  // division by zero
      // The result takes the sign of the dividend: mod(-7, 3) is -1, not 2.
      r = std::fmod(a[0], a[1]);
      return true;
    case 280:
      // Compares the arguments after rounding to integers, so 1.6 and 2.4 count as equal. A single
      // argument gives 1.
      r = 1.0;
      for (int32_t k = 1; k < n; ++k)
        if (std::lround(a[k]) != std::lround(a[0])) r = 0.0;
      return true;
    case 281:
      r = normal_quantile(a, n);
      return true;
    case 282:
      // The cap of normal_quantile applies to the logarithm here, before the exponential.
      r = std::exp(normal_quantile(a, n));
      return true;
    case 283:
      if (n != 3) fail(kMsgInvalidExpression, "croot_max", 1);
      r = cubic_root_max_(1.0, a[0], a[1], a[2]);
      return true;
    default:
      return false;
  }
}

// smooth_d, smooth_v, smooth_a with amplitude A over [t1, t2]: a cosine ramp
// of the displacement, its velocity and its acceleration.
double smooth(int32_t code, const double* a) {
  const double amplitude = a[0], t1 = a[1], t2 = a[2];
  const double length = t2 - t1;
  // Guards the divisions by length below; the negated form also rejects a NaN in t1 or t2.
  if (!(length > 0.0)) fail(kMsgInvalidExpression, operation_name(code), 1);
  // The displacement follows the time variable of the expression, while velocity and acceleration
  // follow the evaluator's clock.
  const double tau = code == kOpSmoothD ? expression_variable(kVarTime) : expression_clock();
  const double pi = std::numbers::pi;
  if (tau < t1) return 0.0;
  if (tau > t2) return code == kOpSmoothD ? amplitude : 0.0;
  // The phase runs from 0 at t1 to pi at t2. With A = 2, t1 = 0, t2 = 4 and tau = 1 it is pi/4,
  // and the displacement is 1 - cos(pi/4), about 0.293. Each time derivative brings one more
  // factor pi / length.
  const double phase = pi * (tau - t1) / length;
  if (code == kOpSmoothD) return amplitude * 0.5 * (1.0 - std::cos(phase));
  if (code == kOpSmoothV) return amplitude * 0.5 * pi * std::sin(phase) / length;
  return amplitude * 0.5 * std::cos(phase) * (pi / length) * (pi / length);
}

// ---- Random numbers ----------------------------------------------------------------------
struct Generator {
  // Recursive because started_engine calls the initialisation with the lock held; a call from
  // there back into seed_random_generator must not block on its own thread.
  std::recursive_mutex lock;
  std::mt19937 engine;
};
Generator& generator() {
  static Generator g;
  return g;
}

// A uniform number in [0, 1) of single precision.
float draw(std::mt19937& engine) {
  // Keeps the upper 24 bits, which a float holds exactly, so the largest result is 1 - 2^-24.
  // Converting all 32 bits could round up to 1.
  return static_cast<float>(engine() >> 8) * (1.0f / 16777216.0f);
}

// The generator, seeded on the first draw of the run from the parameter
// "seed" as the model build does: 1 keeps the start state, any other value
// (0 too) seeds. The caller holds the lock.
std::mt19937& started_engine(Generator& g) {
  // The flag is set before the initialisation runs, so a draw made during it finds the generator
  // started and does not recurse.
  if (ig(kRandomStarted) == 0) {
    ig(kRandomStarted) = 1;
    initialize_random_number_generator_(0);
  }
  return g.engine;
}

double random_number() {
  Generator& g = generator();
  const std::lock_guard<std::recursive_mutex> guard(g.lock);
  return draw(started_engine(g));
}

}  // namespace

// Seeds and then discards 100 draws. A negative seed wraps to its unsigned value. The started flag
// is left as it is, so while that is still 0 the next draw runs the initialisation.
void seed_random_generator(int32_t seed) {
  Generator& g = generator();
  const std::lock_guard<std::recursive_mutex> guard(g.lock);
  g.engine.seed(static_cast<uint32_t>(seed));
  for (int k = 0; k < 100; ++k) draw(g.engine);
}

// One lock spans the whole block, so the values are consecutive in the sequence even when other
// threads draw.
void draw_uniform_floats(float* values, int64_t n) {
  Generator& g = generator();
  const std::lock_guard<std::recursive_mutex> guard(g.lock);
  std::mt19937& engine = started_engine(g);
  for (int64_t k = 0; k < n; ++k) values[k] = draw(engine);
}

// The record r holds the first and last argument position in r[0] and r[1], the result position in
// r[2] and the code in r[3]. Returns false, with the machine unchanged, when the code is not a
// mathematical built-in.
bool run_math_builtin(Machine& m, const int32_t* r) {
  const int32_t code = r[3];
  double result = 0.0;
  // Tried before the code is known to be a one-argument function, so r[0] must be a readable
  // position for every record.
  if (one_argument(code, m.value[r[0]], result)) {
    m.value[r[2]] = result;
    return true;
  }
  const bool smoothing = operation_info(code).family == Family::kSmoothing;
  const bool list = code == 214 || code == 215 || code == 280 || code == 281 || code == 282 ||
                    code == 283 || code == 303;
  if (!smoothing && !list && code != 247) return false;
  double a[kMaxArguments] = {};
  const int32_t n = r[1] != 0 ? gather(m, r[0], r[1], a, true) : 0;
  if (code == 247) {
    result = random_number();
  } else if (smoothing) {
    // smooth reads a[0] to a[2] without checking the count.
    if (n != 3) fail(kMsgInvalidExpression, operation_name(code), 1);
    result = smooth(code, a);
  } else {
    argument_list(code, a, n, result);
  }
  m.set(r[2], result);
  return true;
}

}  // namespace expr

float uniform_random_float_() {
  expr::Generator& g = expr::generator();
  const std::lock_guard<std::recursive_mutex> guard(g.lock);
  return expr::draw(expr::started_engine(g));
}

// Copies engine and started flag under one lock. Both are needed: with the flag missing, the first
// draw after a restore could seed again and break the sequence.
RandomGeneratorState random_generator_state() {
  expr::Generator& g = expr::generator();
  const std::lock_guard<std::recursive_mutex> guard(g.lock);
  return {g.engine, ig(kRandomStarted)};
}

void restore_random_generator_state(const RandomGeneratorState& state) {
  expr::Generator& g = expr::generator();
  const std::lock_guard<std::recursive_mutex> guard(g.lock);
  g.engine = state.engine;
  ig(kRandomStarted) = state.started;
}

double uniform_random_double_() {
  expr::Generator& g = expr::generator();
  const std::lock_guard<std::recursive_mutex> guard(g.lock);
  std::mt19937& engine = expr::started_engine(g);
  // The upper part is drawn first. The two outputs form a 53-bit integer, which a double holds
  // exactly, and dividing by 2^53 keeps the result below 1. Each call advances the engine by two
  // steps, against one for a float.
  const uint64_t high = engine() >> 5, low = engine() >> 6;  // 27 + 26 bits
  return static_cast<double>((high << 26) | low) * (1.0 / 9007199254740992.0);
}
