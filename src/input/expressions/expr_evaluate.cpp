// The positional evaluation machine: loads a function slot, resolves its
// parameter and variable positions, runs its operation records, and returns
// the values, a list of integers or a logical result; keeps the per-time
// cache and the time integration of *FUNCTION records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "database.h"
#include "input/expressions/expr_machine.h"
#include "messages.h"
#include "units_system.h"
#include "util.h"

namespace expr {
namespace {

// Evaluations nested deeper than this (a function reaching itself through
// computed curve IDs) stop the run.
constexpr int kMaxNesting = 32;

// Serialises the evaluations that read and write the cache words of a
// function record, so that a function is integrated once per time even when
// the contact worker asks for it too.
std::recursive_mutex& record_lock() {
  static std::recursive_mutex lock;
  return lock;
}
thread_local int t_depth = 0;

// Counts the nesting of evaluations and names the *FUNCTION being evaluated
// for messages.
struct DepthGuard {
  DepthGuard(int32_t slot, bool record) : outer_record(t_function_record) {
    if (record) t_function_record = slot;
    if (++t_depth > kMaxNesting) {
      const int32_t id = record ? record_word(slot, kRecordUserId) : 0;
      error1_(76, record ? slot - ig(kCurveCount) : 0, -1, -1, kMsgFunctionInvalidCurveId, 1, id, 0,
              0);
      stop_code_(1);
    }
  }
  ~DepthGuard() {
    --t_depth;
    t_function_record = outer_record;
  }
  int32_t outer_record;
};

int32_t nearest(double x) {
  return static_cast<int32_t>(std::lround(x));
}

double parameter_value(int32_t slot_of_value) {
  return db_at(slot::ip_parm_value, slot_of_value);
}

void mark_used(int32_t p) {
  int32_t& used = db_at(slot::ip_parm_used, p);
  if (std::atomic_ref<int32_t>(used).load(std::memory_order_relaxed) == 0) publish(used, 1);
}

// ---- Operators ---------------------------------------------------------------------------

// + and -: the receiving operand f2..f3 takes the other operand f6..f7,
// element by element, or its single value everywhere. f10 = 1: the receiving
// operand is subtracted from the scalar other operand.
void add(Machine& m, const int32_t* r, bool subtract) {
  const int32_t f2 = r[1], f3 = r[2], f6 = r[5], f7 = r[6], other_count = r[8];
  const bool reversed = r[9] == 1;
  if (other_count == 1) {
    const double s = m.value[f6];
    for (int32_t k = f2; k <= f3; ++k) {
      if (!is_value(m.type[k])) continue;
      m.value[k] = !subtract ? m.value[k] + s : reversed ? s - m.value[k] : m.value[k] - s;
    }
  } else {
    int32_t j = f6;
    for (int32_t k = f2; k <= f3; ++k) {
      if (!is_value(m.type[k])) continue;
      while (j <= f7 && !is_value(m.type[j])) ++j;
      if (j > f7) break;
      m.value[k] += subtract ? -m.value[j] : m.value[j];
      ++j;
    }
  }
  for (int32_t k = f6; k <= f7; ++k) m.clear(k);
}

void multiply(Machine& m, const int32_t* r, int32_t code) {
  const int32_t f2 = r[1], f3 = r[2], f6 = r[5], f7 = r[6];
  const bool divide = code == kDivide || code == kDivideNegated;
  const bool reversed = r[9] == 1;
  double s = m.value[f6];
  if (code == kTimesNegated || code == kDivideNegated) s = -s;
  for (int32_t k = f2; k <= f3; ++k) {
    if (!is_value(m.type[k])) continue;
    if (!divide) {
      m.value[k] *= s;
      continue;
    }
    const double divisor = reversed ? m.value[k] : s;
    if (divisor == 0.0) fail(kMsgInvalidOperation, "/", 1);  // division by zero
    m.value[k] = reversed ? s / m.value[k] : m.value[k] / s;
  }
  for (int32_t k = f6; k <= f7; ++k) m.clear(k);
}

void power(Machine& m, const int32_t* r) {
  const double base = m.value[r[0]], exponent = m.value[r[1]];
  m.value[r[0]] = m.value[r[1]] = 0.0;
  if (base < 0.0 && exponent != std::trunc(exponent)) fail(kMsgInvalidExpression, "^", 1);
  if (base == 0.0 && exponent < 0.0) fail(kMsgInvalidOperation, "^", 1);  // division by zero
  m.value[r[2]] = std::pow(base, exponent);
}

void element_pick(Machine& m, const int32_t* r) {
  if (m.type[r[0]] <= kNumber) fail(kMsgInvalidExpression);
  const int32_t p = parameter_of_code(m.type[r[0]]);
  const int32_t i = nearest(m.value[r[1]]);
  if (i < 1 || i > db_at(slot::ip_parm_size, p) || i > kParameterValueSlots) {
    std::string name;
    for (int32_t k = 1; k <= kParameterNameWidth; ++k) {
      const int32_t c =
          db_at(slot::ip_parm_name, static_cast<int64_t>(kParameterNameWidth) * (p - 1) + k);
      if (c == 0) break;
      name.push_back(static_cast<char>(c));
    }
    fail(kMsgUndefinedVariable, name.empty() ? std::string_view(" ") : std::string_view(name), 1);
  }
  m.value[r[2]] = parameter_value(kParameterValueSlots * (p - 1) + i);
  mark_used(p);
  m.type[r[0]] = kNumber;
  m.type[r[1]] = 0;
}

// ---- Loading the slot --------------------------------------------------------------------

// Copies the slot up to its last non-empty position and resolves the
// parameters and variables; returns that position, or -1 when a text
// parameter answered the call.
int32_t load_slot(Machine& m) {
  const int64_t base = static_cast<int64_t>(kSlotPositions) * (m.slot - 1);
  const int32_t* types = &ia(first_position(slot::ip_function_type) + base);
  const double* values = &ra(first_position(slot::ip_function_rval) + base);
  int32_t last = 0;
  for (int32_t p = 1; p <= kSlotPositions; ++p) last = types[p - 1] != 0 ? p : last;
  for (int32_t p = 1; p <= last; ++p) {
    const int32_t code = types[p - 1];
    m.type[p] = code;
    m.value[p] = values[p - 1];
    if (code <= kValueFirst) continue;
    if (code <= kNumber) {
      if (code <= kVariableLast) {
        m.value[p] = expression_variable(code - kValueFirst);
      } else if (code >= kDesignFirst && code <= kDesignLast) {
        m.value[p] = expression_variable(code - kDesignFirst + 1 + kDesignValueBase);
      }
      continue;
    }
    const int32_t i = parameter_of_code(code);
    if (db_at(slot::ip_parm_type, i) == 2) {
      const int64_t first = static_cast<int64_t>(kParameterValueSlots) * (i - 1) + 1;
      for (int32_t k = 0; k < kParameterValueSlots && k < static_cast<int32_t>(m.result.size());
           ++k)
        m.result[static_cast<size_t>(k)] = db_at(slot::ip_parm_value, first + k);
      publish(evaluator_word(kCompiledValueCount), kParameterValueSlots);
      return -1;
    }
    mark_used(i);
    m.value[p] = parameter_value(value_slot_of_code(code));
  }
  // Positions beyond the list are empty (an operand's extent may end one
  // position beyond its last value).
  std::fill(m.type.begin() + last + 1, m.type.end(), 0);
  if (last < kSlotPositions) m.value[last + 1] = 0.0;
  return last;
}

// Parameters of a card field are written in their own unit system; while
// the deck is read they are brought into the unit system of the text.
void convert_parameters(Machine& m, int32_t last) {
  for (int32_t p = 1; p <= last; ++p) {
    if (m.type[p] <= kNumber) continue;
    const int32_t i = parameter_of_code(m.type[p]);
    const int32_t quantity = db_at(slot::ip_parm_unit, 2LL * i - 1);
    int32_t system = db_at(slot::ip_parm_unit, 2LL * i);
    if (system == 0) system = ig(kModelUnitSystem);
    m.value[p] *= sf_convert_between_unit_systems_(quantity, system, ig(kInputUnitSystem));
  }
}

// ---- Results -----------------------------------------------------------------------------

void put_result(Machine& m, int32_t n, double v) {
  if (n < static_cast<int32_t>(m.result.size())) m.result[static_cast<size_t>(n)] = v;
}

// A value that is no finite number (an overflow such as 1e308*10 or
// exp(1000), or a NaN from one) is refused where it arises: no field,
// parameter or function value ever holds one.
void require_finite(double v, int32_t position) {
  if (!std::isfinite(v)) fail_at_position(kMsgInvalidValue, position);
}

// The positions an operation record wrote: its result position and, for the
// operators that work in place, the receiving operand. (Values a matrix
// built-in writes elsewhere are checked with the result.)
inline void check_record_results(const Machine& m, const int32_t* r) {
  const int32_t result = r[2];
  if (result >= 1 && result <= kSlotPositions && !std::isfinite(m.value[result]) &&
      is_value(m.type[result]))
    fail(kMsgInvalidValue);
  const int32_t code = r[3];
  if (code < kPlus || code > kDivideNegated || code == kPower || code == kRange || code == kComma ||
      r[1] <= 0)
    return;
  for (int32_t p = r[1]; p < result; ++p)
    if (!std::isfinite(m.value[p]) && is_value(m.type[p])) fail(kMsgInvalidValue);
}

void gather_result(Machine& m, int32_t last, int32_t value_threshold, bool first_only) {
  int32_t n = 0, rows = 1;
  for (int32_t p = 1; p <= last; ++p) {
    if (m.type[p] == kSemicolon) ++rows;
    if (m.type[p] <= value_threshold) continue;
    require_finite(m.value[p], p);
    put_result(m, n++, m.value[p]);
    if (first_only) break;
  }
  publish_result(n, rows);
}

// Per-time cache and time integration of a function record.
void update_record(Machine& m) {
  const double t = expression_clock();
  double dt = rg(kTimeStep);
  if (std::isnan(dt)) dt = 1e-20;
  double& last_value = record_real(m.slot, kRecordLastValue);
  double& rate = record_real(m.slot, kRecordRate);
  double& time = record_real(m.slot, kRecordTime);
  const double v = m.result.empty() ? 0.0 : m.result[0];
  switch (record_word(m.slot, kRecordSwitch)) {
    case 1:
      rate = v;
      last_value += v * dt;
      require_finite(last_value, 1);
      put_result(m, 0, last_value);
      time = t;
      break;
    case 2:
      rate += v * dt;
      last_value += dt * rate;
      require_finite(last_value, 1);
      put_result(m, 0, last_value);
      time = t;
      break;
    default: {
      const double old = last_value;
      last_value = v;
      if (t > time) {
        rate = (v - old) / std::max(dt, 1e-20);
        time = t;
      }
    }
  }
}

// Integers of the value positions, each range a..b expanded; the truth of a
// logical expression when it holds a comparison or && / ||.
void list_result(Machine& m, int32_t last) {
  const size_t capacity = m.result.size() * 2;  // 32-bit integers the storage holds
  auto* bytes = reinterpret_cast<unsigned char*>(m.result.data());
  auto put = [&](size_t k, int32_t v) { std::memcpy(bytes + 4 * k, &v, sizeof v); };
  for (int32_t p = 1; p <= last; ++p) {
    if (m.type[p] >= kAnd && m.type[p] <= kEqual) {
      for (int32_t q = 1; q <= last; ++q)
        if (is_value(m.type[q])) require_finite(m.value[q], q);
      if (!m.result.empty()) m.result[0] = 0.0;
      const int32_t truth =
          if_clause_(std::span<const int32_t>(m.type.data() + 1, kSlotPositions),
                     std::span<const double>(m.value.data() + 1, kSlotPositions), last);
      if (capacity > 0) put(0, truth);
      return;
    }
  }
  size_t n = 0;
  auto append = [&](double v) {
    if (!(std::fabs(v) <= 2147483647.0) || n + 1 >= capacity) fail(kMsgInvalidExpression);
    put(n++, nearest(v));
  };
  for (int32_t p = 1; p <= last; ++p) {
    if (!is_value(m.type[p])) continue;
    const double a = m.value[p];
    require_finite(a, p);
    int32_t range = p + 1;
    while (range <= last && m.type[range] == 0) ++range;
    int32_t b_pos = range + 1;
    while (b_pos <= last && m.type[b_pos] == 0) ++b_pos;
    if (range <= last && m.type[range] == kRange && b_pos <= last && is_value(m.type[b_pos])) {
      require_finite(m.value[b_pos], b_pos);
      const int32_t from = nearest(a), to = nearest(m.value[b_pos]);
      append(a);
      for (int64_t k = static_cast<int64_t>(from) + 1; k <= to; ++k) append(static_cast<double>(k));
      p = b_pos;
      continue;
    }
    append(a);
  }
  if (n < capacity) put(n, 0);
}

}  // namespace

// ---- Records of the curve store ------------------------------------------------------------

int32_t& record_word(int32_t record, int word) {
  return db_at(slot::ip_lc_idat, static_cast<int64_t>(kRecordWords) * (record - 1) + word);
}
double& record_real(int32_t record, int word) {
  return db_at(slot::ip_lc_rdat, static_cast<int64_t>(kRecordWords) * (record - 1) + word);
}

bool is_function_record(int32_t record) {
  if (record <= kScratchFunctionSlot) return false;
  const int64_t words = static_cast<int64_t>(kRecordWords) * record;
  if (db_capacity(kPoolI, slot::ip_lc_idat) < words ||
      db_capacity(kPoolR, slot::ip_lc_rdat) < words)
    return false;
  return record_word(record, kRecordUserId) > 0 && record_word(record, kRecordKind) != kTabulated;
}

double curve_value(int32_t c, double x) {
  if (record_word(c, kRecordKind) != kTabulated) {
    double value[kSlotPositions] = {};
    function_evaluate_(c, value, 0, 0, 0, 1);
    return value[0];
  }
  const int32_t first = record_word(c, kRecordFirstPair);
  const int32_t last = record_word(c, kRecordLastPair);
  if (last < 1 || last < first) return 0.0;
  const auto px = [](int32_t k) { return db_at(slot::ip_lc_val, 2LL * k - 1); };
  const auto py = [](int32_t k) { return db_at(slot::ip_lc_val, 2LL * k); };
  if (last == first) return py(first);
  int32_t k = last;
  for (int32_t j = first + 1; j <= last; ++j)
    if (x <= px(j)) {
      k = j;
      break;
    }
  const double x0 = px(k - 1), x1 = px(k);
  if (x0 == x1) return py(k);
  const double g = (x - x0) / (x1 - x0);
  return (1.0 - g) * py(k - 1) + g * py(k);
}

int32_t gather(Machine& m, int32_t lo, int32_t hi, double* values, bool clear) {
  int32_t n = 0;
  for (int32_t p = std::max(lo, 1); p <= std::min(hi, kSlotPositions); ++p) {
    if (!is_value(m.type[p])) continue;
    if (n >= kMaxArguments) fail(kMsgInvalidExpression);  // more arguments than a call takes
    values[n++] = m.value[p];
    if (clear) m.clear(p);
  }
  return n;
}

bool run_operation(Machine& m, const int32_t* r) {
  const int32_t code = r[3];
  switch (code) {
    case kNegate:
      m.value[r[2]] = -m.value[r[0]];
      if (r[0] != r[2]) m.value[r[0]] = 0.0;
      return false;
    case kPlus:
    case kMinus:
      add(m, r, code == kMinus);
      return true;
    case kTimes:
    case kDivide:
    case kTimesNegated:
    case kDivideNegated:
      multiply(m, r, code);
      return true;
    case kPower:
      power(m, r);
      return false;
    case kElementPick:
      element_pick(m, r);
      return true;
    default:
      break;
  }
  if (run_matrix_builtin(m, r)) return true;
  if (run_math_builtin(m, r)) return false;
  run_lookup_builtin(m, r);
  return false;
}

}  // namespace expr

using namespace expr;

void function_evaluate_(int32_t id, std::span<double> result, int32_t list_mode, int32_t aux,
                        int32_t cache_mode, int32_t count) {
  if (id < 1 ||
      db_capacity(kPoolI, slot::ip_function_type) < static_cast<int64_t>(kSlotPositions) * id)
    fail(kMsgInvalidCurveFunctionId);
  int32_t* words = &evaluator_word(kEvaluatorWordFirst);
  publish(words[kReferencedCurveId - kEvaluatorWordFirst], 0);
  publish(words[kEvaluatedFunction - kEvaluatorWordFirst], id);
  const bool record = is_function_record(id);
  std::unique_lock<std::recursive_mutex> lock(record_lock(), std::defer_lock);
  if (record && cache_mode != 2) lock.lock();
  const DepthGuard guard(id, record);
  const double t = expression_clock();

  if (record && cache_mode == 0 && t == record_real(id, kRecordTime)) {
    const int32_t integration = record_word(id, kRecordSwitch);
    if (integration == 1 || integration == 2 ||
        (t > rg(kStartTime) && record_word(id, kRecordKind) < 3)) {
      if (!result.empty()) result[0] = record_real(id, kRecordLastValue);
      return;
    }
  }

  // Messages of this evaluation point into its slot's line.
  struct PointGuard {
    EvaluationPoint outer = t_evaluation;
    ~PointGuard() { t_evaluation = outer; }
  } point_guard;
  const int32_t* running = nullptr;  // the operation record being run
  t_evaluation = EvaluationPoint{id, &running, 0};

  Machine m;
  m.slot = id;
  m.aux = aux;
  m.expected = count;
  m.function_record = record;
  m.result = result;
  const int32_t last = load_slot(m);
  if (last < 0) return;
  if (id == kScratchFunctionSlot && t == rg(kStartTime)) convert_parameters(m, last);

  const int32_t length = db_at(slot::ip_function_length, id);
  const int32_t integration = record ? record_word(id, kRecordSwitch) : 0;
  if (length == 0 && list_mode == 0) {
    gather_result(m, last, kValueFirst, cache_mode == 2 || integration != 0);
    if (record && cache_mode != 2 && integration != 0) update_record(m);
    return;
  }

  // Each record is copied before it runs: an operation may grow a pool
  // (seeding the generator defines the parameter "seed").
  const int64_t records = static_cast<int64_t>(kSlotOperationWords) * (id - 1);
  const int32_t n = std::clamp(length, 0, kSlotRecords);
  for (int32_t k = 0; k < n && !m.finished; ++k) {
    int32_t r[kOperationWords];
    std::memcpy(r, &ia(first_position(slot::ip_function_oper) + records + kOperationWords * k),
                sizeof r);
    if (r[0] == 0) break;
    if (r[4] != 0) m.value[r[0]] += r[4];  // an include ID offset (keeps -0 as it is)
    running = r;
    if (!run_operation(m, r)) {
      if (r[0] != r[2]) m.type[r[0]] = 0;
      if (r[1] != 0 && r[1] != r[2]) m.type[r[1]] = 0;
    }
    if (!m.finished) check_record_results(m, r);
  }
  running = nullptr;
  if (m.finished) return;  // a table text cell: result(1) holds its marker

  if (list_mode == 1) {
    list_result(m, last);
    return;
  }
  if (count > 1) {
    for (int32_t k = 0; k < count && k < static_cast<int32_t>(result.size()); ++k)
      require_finite(result[static_cast<size_t>(k)], 1);
    publish_result(count, 1);
  } else {
    gather_result(m, last, kValueFirst - 1, false);
  }
  if (record && cache_mode != 2) update_record(m);
}

int32_t if_clause_(std::span<const int32_t> codes, std::span<const double> values, int32_t n) {
  n = std::clamp<int32_t>(n, 0, kSlotPositions);
  int32_t c[kSlotPositions + 1] = {};
  double v[kSlotPositions + 1] = {};
  for (int32_t p = 1; p <= n; ++p) c[p] = codes[p - 1], v[p] = values[p - 1];

  // One pass over [lo, hi] for the comparisons or for && and ||: at most two
  // pending operands and one pending operator; a logical chain folds into
  // its first operand.
  auto fold = [&](int32_t lo, int32_t hi, bool logical) {
    int32_t held[2] = {0, 0}, count = 0, op = 0, op_pos = 0;
    double pending[2] = {0.0, 0.0};
    for (int32_t p = lo; p <= hi; ++p) {
      if (c[p] >= kValueFirst) {
        held[count] = p;
        pending[count] = v[p];
        ++count;
      } else if (logical ? (c[p] == kAnd || c[p] == kOr)
                         : (c[p] >= kAssignEqual && c[p] <= kEqual)) {
        op = c[p];
        op_pos = p;
      }
      if (count < 2) continue;
      if (op == 0) {
        held[0] = held[1];
        pending[0] = pending[1];
        count = 1;
        continue;
      }
      const double a = pending[0], b = pending[1];
      double r = 0.0;
      switch (op) {
        case kAssignEqual:
        case kEqual:
          r = a == b;
          break;
        case kGreater:
          r = a > b;
          break;
        case kLess:
          r = a < b;
          break;
        case kNotEqual:
          r = !(a == b);
          break;
        case kLessEqual:
          r = a <= b;
          break;
        case kGreaterEqual:
          r = a >= b;
          break;
        case kAnd:
          r = std::fmin(a, b);
          break;
        case kOr:
          r = std::fmax(a, b);
          break;
      }
      v[held[0]] = op == kOr ? 2.0 * r : r;
      c[held[1]] = 0, v[held[1]] = 0.0;
      c[op_pos] = 0, v[op_pos] = 0.0;
      pending[0] = r;
      count = logical ? 1 : 0;
      op = 0;
    }
  };

  for (int32_t pass = 0; pass <= kSlotPositions; ++pass) {
    int32_t open = 0, close = 0;
    for (int32_t p = 1; p <= n && close == 0; ++p) {
      if (c[p] == kOpen || c[p] == kCompiledOpen) open = p;
      if (c[p] == kClose || c[p] == kCompiledClose) close = p;
    }
    if (close == 0 && open != 0) break;
    const bool last_pass = close == 0;
    const int32_t lo = open != 0 ? open + 1 : 1;
    const int32_t hi = last_pass ? n : close - 1;
    if (!last_pass) {
      if (open != 0) c[open] = 0;
      c[close] = 0;
    }
    fold(lo, hi, false);
    fold(lo, hi, true);
    if (last_pass) break;
  }
  int32_t truth = 1;
  bool first = true;
  for (int32_t p = 1; p <= n; ++p) {
    if (c[p] < kValueFirst) continue;
    const double x = v[p];
    if (first) {
      truth = (x == 2.0 || std::isnan(x)) ? 1 : (x != 0.0 ? 1 : 0);
      first = false;
    } else if (x == 2.0) {
      truth = 1;
    } else if (x == 0.0) {
      truth = 0;
    }
  }
  return truth;
}
