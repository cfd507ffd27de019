// Functions of the curve store: compilation of every *FUNCTION into the slot
// of its record, the "[ ANALYTICALLY DEFINED FUNCTIONS ]" report, and the
// adaptive tabulation of the functions of one material-state variable, of
// time alone or of nothing.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "input/curves/curve_store_internal.h"
#include "input/expressions/expr_internal.h"
#include "input_lines.h"
#include "keyword_directory.h"
#include "logs.h"
#include "messages.h"
#include "units.h"
#include "units_system.h"
#include "util.h"

using namespace curves;

namespace {

constexpr int32_t kNumberType = 4000;  // a literal; above: parameter elements
// Reals 1 and 2 of a command are its initial value and rate. The captured operands 1 to 99 follow
// in reals 3 to 101, directly before the unit switch in real 102.
constexpr int kOperandValueFirst = 3;  // real 2 + j holds operand j
constexpr int kUnitSwitchReal = 102;   // non-zero: the card reader converted already
// The whole set of functions is evaluated this many times in record order, so a value that has to
// travel from a later record to an earlier one gets several rounds to arrive.
constexpr int kSettlingPasses = 10;
constexpr int kMaxDistributionIterations = 500;
constexpr int32_t kDimensionless = 28;

// Expression variable of argument variable 1 (epsp), 2 (rate), 3 (T).
int argument_slot(int32_t argument) {
  // Argument 0 also falls to the default. tabulate_points relies on this: for a function without
  // an argument it saves and restores the temperature variable, which does no harm.
  switch (argument) {
    case 1:
      return kVarPlasticStrain;
    case 2:
      return kVarStrainRate;
    default:
      return kVarTemperature;
  }
}

// Runs the compiled slot at whatever time and expression variables are set at the moment, so the
// caller has to set them first. The value is element 0 of the result. Tabulation passes aux 0, the
// settling passes of compile_functions pass 1.
double evaluate_record(int32_t record, int32_t aux) {
  std::array<double, kSlotPositions> result{};
  function_evaluate_(record, result, 0, aux, 0, 1);
  return result[0];
}

// Whether an operation of the slot picks an element of the parameter at
// position j when the function runs (its index is computed by the slot).
bool picked_at_run_time(int32_t record, int32_t j) {
  const int64_t base = static_cast<int64_t>(kSlotOperationWords) * (record - 1);
  // The stored length is clamped to the slot's size, so a length out of range cannot lead the scan
  // into the operations of the next record.
  const int32_t n = std::clamp(db_at(slot::ip_function_length, record), 0, kSlotRecords);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t* r = &db_at(slot::ip_function_oper, base + kOperationWords * k + 1);
    // An operation whose first word is 0 ends the list, even when the stored length is larger.
    if (r[0] == 0) break;
    // Word 0 is the operand position the operation works on, word 3 its operation code.
    if (r[3] == expr::kElementPick && r[0] == j) return true;
  }
  return false;
}

// Replaces the parameter operands of the compiled slot by the values the card
// reader captured, converted from the parameter's unit when asked. Position
// 100 has no captured value and keeps its reference, as does a parameter
// whose element is picked at run time (the pick reads the parameter store).
void fix_parameter_operands(const KeywordStore& s, const FunctionLayout& l, int32_t i,
                            int32_t record, bool convert) {
  // Each record owns a block of kSlotPositions entries and the store counts from 1, so record 1
  // starts after offset 0 and record 2 after offset kSlotPositions.
  const int64_t base = static_cast<int64_t>(kSlotPositions) * (record - 1);
  for (int j = 1; j < kSlotPositions; ++j) {
    int32_t& type = db_at(slot::ip_function_type, base + j);
    // Types below kNumberType are neither literals nor parameter elements and stay as compiled.
    if (type < kNumberType) continue;
    // Literals skip this test and are rewritten from the captured value like the parameters. A
    // picked parameter must stay a reference, because the element it needs is not known until the
    // slot runs.
    if (type > kNumberType && picked_at_run_time(record, j)) continue;
    double value = function_real(s, l, i, kOperandValueFirst - 1 + j);
    const int32_t element = type - kNumberType;
    if (convert && element >= 1) {
      // Elements are numbered through all parameters, kParameterValueSlots to each. Element 1 and
      // element kParameterValueSlots both give parameter 1, and the next element gives parameter
      // 2.
      const int32_t p = (element - 1) / kParameterValueSlots + 1;
      // The unit store holds two words per parameter, quantity then unit system: words 1 and 2 for
      // parameter 1, words 3 and 4 for parameter 2. A parameter beyond the end of that store has
      // no unit, and its value is taken unconverted.
      if (db_capacity(kPoolI, slot::ip_parm_unit) >= 2LL * p) {
        const int32_t quantity = db_at(slot::ip_parm_unit, 2LL * p - 1);
        const int32_t system = db_at(slot::ip_parm_unit, 2LL * p);
        value = convert_between_unit_systems_(value, quantity, system);
      }
    }
    // From here on the operand is a plain number, and later evaluations no longer look at the
    // parameter store for it. The element number is lost with the type, so it has to be decoded
    // before this line.
    type = kNumberType;
    db_at(slot::ip_function_rval, base + j) = value;
  }
}

// The index of the single argument flag set, 0 when none or several are.
int32_t single_argument(const std::array<int32_t, kStateArgumentFlags>& flags) {
  // Flags {0, 0, 1} give 3, the temperature. Flags {1, 0, 1} give 0, the same as no flag at all,
  // so compile_one has to look at the flags again to tell these two cases apart.
  int32_t found = 0, count = 0;
  for (int k = 0; k < kStateArgumentFlags; ++k)
    if (flags[static_cast<size_t>(k)] != 0) {
      found = k + 1;
      ++count;
    }
  return count == 1 ? found : 0;
}

// Compiles command i into record kCurveCount + i. The steps depend on each other: the scope must
// be set before the text is compiled, the compiler delivers the level and argument flags, these
// decide whether the function will be tabulated, and that in turn decides whether its operands are
// converted here.
void compile_one(const KeywordStore& s, const FunctionLayout& l, int32_t i) {
  const int32_t record = ig(kCurveCount) + i;
  error_code_(kKeywordFunction, i, 0, 0);
  const int32_t scope = function_integer(s, l, i, 6);
  if (scope >= 1 && scope <= kScopeLimit) scope_data_.current = scope;
  std::string text = function_expression(s, l, i);
  const size_t end = text.find_last_not_of(' ');
  // A blank expression is passed on with length 1, not 0.
  const int32_t length = end == std::string::npos ? 1 : static_cast<int32_t>(end) + 1;
  const int32_t transform = function_integer(s, l, i, 7);
  int32_t level = 0;
  std::array<int32_t, kStateArgumentFlags> flags{};
  init_function_stack_(record, std::span<char>(text.data(), text.size()), 1, length, level, flags,
                       0, transform, transform != 0 ? 1 : 0);
  const int32_t argument = single_argument(flags);
  // A function of several state variables depends on the point: evaluated at
  // every lookup, never tabulated as a constant.
  if (argument == 0 && std::any_of(flags.begin(), flags.end(), [](int32_t f) { return f != 0; }))
    level = std::max(level, kCurveField);
  int32_t mode = 0, n = 0, log_flag = 0;
  double a = 0.0, b = 0.0;
  // Only the mode matters here; the range and point count are worked out again in tabulate_one.
  check_discretize_(level, argument, function_integer(s, l, i, 3), mode, n, a, b, log_flag);
  const bool switch_set = std::lround(function_real(s, l, i, kUnitSwitchReal)) != 0;
  // Operands are converted only for a function that stays an expression. A tabulated one keeps its
  // operands in the command's units, because store_table converts the finished table and
  // converting both would apply the factor twice. A set unit switch means the values are converted
  // already.
  fix_parameter_operands(s, l, i, record, mode == 0 && !switch_set);
  // A function that gets no table is at least kCurveExpression. For the others the bare level is
  // stored, since tabulate_one passes it to check_discretize_ again and must reach the same mode.
  word(record, kCurveKind) = mode == 0 ? std::max(level, kCurveExpression) : level;
  word(record, kCurveArgument) = argument;
}

void expression_row(int32_t record) {
  std::string text(kExpressionWidth, ' ');
  // The text is read from the fixed-width copy that init_load_curve_2_ placed under the record
  // number, so this works only after that step.
  const int64_t at = static_cast<int64_t>(kExpressionWidth) * (record - 1);
  for (int k = 0; k < kExpressionWidth; ++k)
    text[static_cast<size_t>(k)] = db_at(slot::ip_lc_expression, at + k + 1);
  const std::string shown = std::string(trim_blanks(text));
  write_cinfo_(info_label("  Expression"), shown, kInfoLabelWidth,
               static_cast<int32_t>(shown.size()));
}

// A rate of the ordinate quantity: the ordinate's factor over the time factor.
double convert_rate(double rate, int32_t quantity, int32_t system) {
  if (system == 0) return rate;
  // A model without a unit system of its own (0) counts as system 1.
  const int32_t model = std::max(ig(kModelUnitSystem), 1);
  // With an ordinate in mm and a time in ms going to m and s, both factors are 0.001 and cancel,
  // so a rate of 5 stays 5.
  return rate * sf_convert_between_unit_systems_(quantity, system, model) /
         sf_convert_between_unit_systems_(kQuantityTime, system, model);
}

// The function as a function of x: its argument variable, or the time.
std::vector<double> tabulate_points(int32_t record, int32_t mode, int32_t n, double a, double b,
                                    int32_t log_flag, std::vector<double>& xs) {
  const int slot = argument_slot(word(record, kCurveArgument));
  // The probing below overwrites global state that other evaluations read, so the time and the
  // argument variable are saved here and put back once the table is complete.
  const double saved_time = rg(kCurrentTime);
  const double saved_t = expression_variable(kVarTime);
  const double saved_argument = expression_variable(slot);
  auto f = [&](double x) {
    // Mode 1 also covers a function of nothing. Its x then lands in the temperature variable,
    // which that function does not depend on.
    if (mode == 1) {
      expression_variable(slot) = x;
    } else {
      // The time is held in two places, and both are set so that every reader during the
      // evaluation sees the same x.
      rg(kCurrentTime) = x;
      expression_variable(kVarTime) = x;
    }
    return evaluate_record(record, 0);
  };
  std::vector<double> ys;
  // With more than two points f is called twice per point, once for the probes and once at the
  // final positions, so any state an evaluation leaves behind is touched 2n times.
  discretize(f, n, a, b, log_flag, xs, ys);
  rg(kCurrentTime) = saved_time;
  expression_variable(kVarTime) = saved_t;
  expression_variable(slot) = saved_argument;
  return ys;
}

// What tabulate_one has read from one command and store_table needs to convert, store and report
// its table.
struct FunctionCommand {
  int32_t ordinal = 0;
  int32_t record = 0;
  int32_t abscissa = 0;  // quantity codes and unit system of the command
  int32_t ordinate = 0;
  int32_t system = 0;
  bool converted = false;  // the card reader applied the units already
  // False for generated IDs, which get a table but no lines in the report.
  bool reported = false;
  bool concealed = false;
};

// Appends the table of one function to the shared pair array. On entry p is the last pair in use,
// on return the last pair of this table, so the next function continues behind it.
void store_table(const FunctionCommand& c, const std::string& title, int32_t mode, int32_t n,
                 double a, double b, int32_t log_flag, int32_t& p) {
  const int32_t r = c.record;
  if (b <= a) {
    error0_(kKeywordFunction, c.ordinal, 0, 0, kMsgInvalidCurveInterval, 1);
    stop_code_(1);
  }
  // The probes leave the record's value, rate and time words as they found
  // them (the initial state of an integrated function).
  const double kept[3] = {real(r, kCurveLastValue), real(r, kCurveLastSlope),
                          real(r, kCurveLastTime)};
  std::vector<double> xs;
  const std::vector<double> ys = tabulate_points(r, mode, n, a, b, log_flag, xs);
  real(r, kCurveLastValue) = kept[0];
  real(r, kCurveLastSlope) = kept[1];
  real(r, kCurveLastTime) = kept[2];
  word(r, kCurveFirstPair) = p + 1;
  // The table is reserved in one go at its thinned size, which is at most n pairs.
  reserve_pairs(p + static_cast<int32_t>(xs.size()));
  for (size_t k = 0; k < xs.size(); ++k) {
    ++p;
    // The points are in the command's units unless the card reader converted them. They are
    // brought to the model's units here because compile_one left the operands of a tabulated
    // function unconverted.
    pair_x(p) = c.converted ? xs[k] : convert_between_unit_systems_(xs[k], c.abscissa, c.system);
    pair_y(p) = c.converted ? ys[k] : convert_between_unit_systems_(ys[k], c.ordinate, c.system);
  }
  word(r, kCurveLastPair) = p;
  if (!c.reported || c.concealed) return;
  const bool argument = word(r, kCurveArgument) != 0;
  if (ig(kLogFilesFlag) == 1 && word(r, kCurveNoOutput) == 0) {
    write_pairs_file("function", r, title, "#!Function value*");
    // Tables over time or over nothing are echoed row by row. A function of a state variable shows
    // its expression instead.
    if (!argument) {
      write_blank_();
      write_tinfo_("  x           y", 15);
      for (int32_t k = word(r, kCurveFirstPair); k <= p; ++k)
        write_info_record(fortran_format("(1p,2e12.4)", {pair_x(k), pair_y(k)}));
    }
  }
  if (argument) expression_row(r);
  write_blank_();
}

// Finishes one function: initial state, report lines, final kind, and then either a table or an
// empty pair range. It needs the level and argument that compile_one left in the record.
void tabulate_one(const KeywordStore& s, const FunctionLayout& l, int32_t i, int32_t& p) {
  FunctionCommand c;
  c.ordinal = i;
  c.record = ig(kCurveCount) + i;
  const int32_t r = c.record;
  c.concealed = conceal_flag_(kKeywordFunction, i) == 1;
  // Set before any output is decided, as both the pairs file and the header file check this word.
  if (c.concealed) word(r, kCurveNoOutput) = 1;
  c.system = function_integer(s, l, i, 5);
  c.abscissa = function_integer(s, l, i, 3);
  c.ordinate = function_integer(s, l, i, 4);
  // A unit system is useless without a quantity to convert. System 2 with abscissa 28 and ordinate
  // 0 stops the run, while the same system with a time abscissa passes.
  if (c.system != 0 && (c.abscissa == 0 || c.abscissa == kDimensionless) && c.ordinate == 0) {
    error0_(kKeywordFunction, i, 0, 0, kMsgUnitConversionNeedsDataType, 1);
    stop_code_(1);
  }
  c.converted = std::lround(function_real(s, l, i, kUnitSwitchReal)) != 0;
  const double v0 = function_real(s, l, i, 1), r0 = function_real(s, l, i, 2);
  // The initial value and rate go into the record before the tabulation, because store_table saves
  // these words and restores them after its probes.
  real(r, kCurveLastValue) =
      c.converted ? v0 : convert_between_unit_systems_(v0, c.ordinate, c.system);
  real(r, kCurveLastSlope) = c.converted ? r0 : convert_rate(r0, c.ordinate, c.system);

  const int32_t id = word(r, kCurveUserId);
  c.reported = !generated_id(id);
  const std::string title = function_title(s, l, i);
  // The report needs the kind as compiled; further down it is raised and, with the switch set,
  // replaced.
  int32_t kind = word(r, kCurveKind);
  if (c.reported) {
    const std::string shown = std::string(trim_blanks(title));
    write_iinfo_(info_label("  FUNCTION ID"), id, kInfoLabelWidth, 1);
    write_cinfo_(info_label("  TITLE"), shown, kInfoLabelWidth, static_cast<int32_t>(shown.size()));
    const std::string_view type = kind == kCurveField ? "field" : "scalar";
    write_cinfo_(info_label("  Type"), type, kInfoLabelWidth, static_cast<int32_t>(type.size()));
  }
  int32_t mode = 0, n = 0, log_flag = 0;
  double a = 0.0, b = 0.0;
  check_discretize_(kind, word(r, kCurveArgument), c.abscissa, mode, n, a, b, log_flag);
  if (a == b) kind = std::max(kind, kCurveExpression);
  // A non-zero evaluation switch wins over everything else, even over a field function. The table
  // is still stored in that case if the mode asks for one. Without the switch the kind is raised
  // to at least kCurveTabulated.
  kind = word(r, kCurveSwitch) != 0 ? kCurveExpression : std::max(kind, kCurveTabulated);
  word(r, kCurveKind) = kind;
  if (mode != 0) {
    store_table(c, title, mode, n, a, b, log_flag, p);
    return;
  }
  word(r, kCurveLastPair) = p;
  // First pair p + 1 with last pair p is an empty range: last - first + 1 gives 0, and p itself
  // does not move.
  word(r, kCurveFirstPair) = p + 1;
  word(r, kCurveArgument) = 0;
  if (c.reported && !c.concealed) {
    expression_row(r);
    if (ig(kLogFilesFlag) == 1 && word(r, kCurveNoOutput) == 0 && kind == kCurveExpression)
      write_function_header_file(r, title);
  }
  write_blank_();
}

// Sum of the weights and their clamped copy (steps 2 of the distribution).
double clamp_weights(std::vector<double>& w) {
  const double n = static_cast<double>(w.size());
  double sum = 0.0;
  for (double v : w) sum += v;
  const double m = sum / n;
  double clamped = 0.0;
  for (double& v : w) {
    v = std::clamp(v, 0.2 * m, 100.0 * m);
    clamped += v;
  }
  return clamped / n;
}

// Points spaced inversely to the weight in the normalised coordinate;
// false when they do not settle within the iterations.
bool distribute(const std::vector<double>& w, double mean, double a, double b,
                std::vector<double>& x) {
  const int32_t n = static_cast<int32_t>(w.size());
  auto weight = [&](double s) {
    // Probe k was taken at s = k / n, which gives u = k + 1, its 1-based position. With n = 200, s
    // = 0.5 gives u = 101 and the weight of probe 100. Beyond the last probe the line through the
    // last two weights is extended; these are equal, so the weight stays constant there.
    const double u = n * s + 1.0;
    const int32_t e = std::clamp(static_cast<int32_t>(std::floor(u)), 1, n - 1);
    const double g = u - e;
    return (1.0 - g) * w[static_cast<size_t>(e - 1)] + g * w[static_cast<size_t>(e)];
  };
  double c = 1.0;
  for (int it = 1; it <= kMaxDistributionIterations; ++it) {
    // Limits how much c may change in one pass: about 0.903 in the first pass, so roughly 10
    // percent, rising to about 0.971 in the last, which damps swinging between too long and too
    // short.
    const double r = 0.9f + 0.1f * std::sqrt(static_cast<float>(it) / 1000.0f);
    x[0] = a;
    double s = 0.0;
    for (int32_t j = 2; j <= n; ++j) {
      const double ws = weight(s);
      // A trial step with the weight at the start finds s_star; the real step then uses the
      // average of the weights at both ends.
      const double s_star = s + mean / ws * c / (n - 1);
      const double s_new = s + mean / (0.5 * (ws + weight(s_star))) * c / (n - 1);
      double xj = a + s_new * (b - a);
      if (xj > b || std::isnan(xj)) xj = b;
      x[static_cast<size_t>(j - 1)] = xj;
      // The end was passed too early, so all steps shrink. With n = 200 and the overshoot at point
      // 190, c is multiplied by 0.95.
      if (s_new > 1.0 && j < n) {
        c *= std::max(static_cast<double>(j) / n, r);
        break;
      }
      if (j == n) {
        // A last point within 0.1 percent of the end, or past it, is accepted.
        if (s_new >= 0.999) {
          x[static_cast<size_t>(n - 1)] = b;  // the table spans the whole range
          return true;
        }
        // The points ended short of b, so the steps grow: reaching only 0.95 divides c by 0.95.
        c /= std::max(r, s_new);
        break;
      }
      s = s_new;
    }
  }
  return false;
}

// Upper convex hull of the points (b, a), b not decreasing, queried for the
// largest a + b s.
class UpperHull {
 public:
  void clear() { h_.clear(); }
  void add(double b, double a) {
    // The previous point is dropped when it lies on or below the line from its predecessor to the
    // new one. With (0, 0), (1, 1) and the new point (2, 0) the product is -2 and (1, 1) stays;
    // with (1, -1) in its place it is 2 and that point goes.
    while (h_.size() >= 2) {
      const Point& o = h_[h_.size() - 2];
      const Point& p = h_.back();
      if ((p.b - o.b) * (a - o.a) - (p.a - o.a) * (b - o.b) < 0.0) break;
      h_.pop_back();
    }
    h_.push_back({b, a});
  }
  // Needs at least one point, since the size minus 1 would wrap around on an empty hull. Along the
  // hull the values rise to one peak and then fall, which lets a bisection find the largest.
  double max(double s) const {
    size_t lo = 0, hi = h_.size() - 1;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (value(mid + 1, s) > value(mid, s))
        lo = mid + 1;
      else
        hi = mid;
    }
    return value(lo, s);
  }

 private:
  struct Point {
    double b, a;
  };
  double value(size_t k, double s) const { return h_[k].a + h_[k].b * s; }
  std::vector<Point> h_;
};

}  // namespace

// ---- Discretisation ------------------------------------------------------------------------

void check_discretize_(int32_t kind, int32_t argument, int32_t abscissa_quantity, int32_t& mode,
                       int32_t& n, double& a, double& b, int32_t& log_flag) {
  // Mode 0 means no table, 1 a table over the argument variable or over nothing, 2 a table over
  // time. A single argument takes precedence over the kind.
  mode = 0;
  n = 2;
  a = b = 0.0;
  log_flag = 0;
  if (argument == 1) {
    mode = 1, n = 200, b = 10.0;
  } else if (argument == 2) {
    mode = 1, n = 100000, b = 100000.0, log_flag = 1;
  } else if (argument == 3) {
    mode = 1, n = 200;
    // The two ranges describe the same span: 0 K and 2500 K are about -459 and 4040 degrees
    // Fahrenheit.
    const bool fahrenheit = ig(kModelUnitSystem) == kUnitSystemIps;
    a = fahrenheit ? -459.0 : 0.0;
    b = fahrenheit ? 4040.0 : 2500.0;
  } else if (kind == 1) {
    // Without a time abscissa or a positive termination time there is no range to tabulate, and
    // the function stays an expression.
    if (abscissa_quantity == kQuantityTime && rg(kTerminationTime) > 0.0)
      mode = 2, n = 1000, b = rg(kTerminationTime);
  } else if (kind == 0) {
    // Two points, at 0 and 1, are enough for a constant.
    mode = 1, b = 1.0;
  }
}

// Probes f evenly, crowds the points where it bends, evaluates again there and drops the points a
// straight line can replace. Needs n of at least 2. Results are appended to xs and ys, so the
// caller passes them in empty.
void curves::discretize(const std::function<double(double)>& f, int32_t n, double a, double b,
                        int32_t log_flag, std::vector<double>& xs, std::vector<double>& ys) {
  std::vector<double> x(static_cast<size_t>(n));
  auto uniform = [&] {
    for (int32_t k = 0; k < n; ++k)
      x[static_cast<size_t>(k)] =
          a + static_cast<double>(static_cast<float>(k) / static_cast<float>(n - 1)) * (b - a);
  };
  bool placed = false;
  if (n > 2) {
    std::vector<double> probe(static_cast<size_t>(n));
    bool finite = true;
    for (int32_t k = 0; k < n; ++k) {
      // The step is (b - a) / n, so the last probe lies one step short of b. The weight lookup in
      // distribute counts on this spacing.
      probe[static_cast<size_t>(k)] = f(a + k * (b - a) / n);
      finite = finite && std::isfinite(probe[static_cast<size_t>(k)]);
    }
    if (finite) {
      std::vector<double> w(static_cast<size_t>(n));
      for (int32_t k = 1; k < n - 1; ++k)
        w[static_cast<size_t>(k)] = std::fabs(probe[k - 1] - 2.0 * probe[k] + probe[k + 1]) + 1e-30;
      // The start has no second difference of its own. Ten times its neighbour's weight draws
      // points towards a. At the other end the last weight repeats the one before it, which keeps
      // the extension beyond the last probe constant.
      w[0] = 10.0 * w[1];
      w[static_cast<size_t>(n - 1)] = w[static_cast<size_t>(n - 2)];
      // Must be taken before clamp_weights, which changes w in place.
      const double largest = std::max(1e-30, *std::max_element(w.begin(), w.end()));
      const double mean = clamp_weights(w);
      if (largest > mean) placed = distribute(w, mean, a, b, x);
    }
  }
  // Covers two-point tables, probes that are not finite and a distribution that did not settle. It
  // rewrites every position, including those a failed distribute left behind.
  if (!placed) uniform();
  std::vector<double> values(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) values[static_cast<size_t>(k)] = f(x[static_cast<size_t>(k)]);
  std::vector<char> kept;
  remove_points(x, values, log_flag, kept);
  for (int32_t k = 0; k < n; ++k)
    if (kept[static_cast<size_t>(k)]) {
      xs.push_back(x[static_cast<size_t>(k)]);
      ys.push_back(values[static_cast<size_t>(k)]);
    }
}

// From an anchor the chord is stretched point by point for as long as everything between stays
// close to it. If the chords from point 1 to points 3 to 6 fit and the one to 7 does not, points 2
// to 5 go, 6 stays and 7 is the next anchor. The first and last points are not candidates for
// removal. Requires x in ascending order.
void curves::remove_points(std::span<const double> x, std::span<const double> f, int32_t log_flag,
                           std::vector<char>& kept) {
  const int32_t n = static_cast<int32_t>(x.size());
  kept.assign(x.size(), 1);
  if (n < 3) return;
  double lo = f[0], hi = f[0];
  for (double v : f) {
    if (!std::isfinite(v)) return;  // no tolerance: every point stays
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const double tol = (hi - lo) * 0.01;
  // 1-based positions as the algorithm reads.
  auto X = [&](int32_t k) { return x[static_cast<size_t>(k - 1)]; };
  auto F = [&](int32_t k) { return f[static_cast<size_t>(k - 1)]; };
  UpperHull above, below;
  int32_t anchor = 1;
  while (anchor < n - 2) {
    above.clear();
    below.clear();
    bool finished = false;
    for (int32_t e = anchor + 2; e <= n; ++e) {
      // The points between anchor and e as deviations from the chord.
      const double b = X(e - 1) - X(anchor), a = F(anchor) - F(e - 1);
      above.add(b, a);
      below.add(b, -a);
      const double run = X(e) - X(anchor);
      // With the log flag the tolerance grows along the table: for n = 100000 the factor is 1 at e
      // = 100 and 1000 at the last point. The small x thus keep a finer resolution than the large
      // ones.
      const double g = log_flag == 1 ? e * 1000.0 / n : 1.0;
      const double allowed = g * tol / n;
      // Two equal abscissae leave no slope. NaN fails both comparisons below, so the point stays
      // and a new anchor is set.
      double err = std::nan("");
      if (run != 0.0) {
        const double s = (F(e) - F(anchor)) / run;
        err = std::max(above.max(s), below.max(-s));
      }
      // Strictly less here, but less or equal for going on: a constant f has tolerance 0 and error
      // 0, so it keeps all its points and still finishes in one sweep.
      if (err < allowed) kept[static_cast<size_t>(e - 2)] = 0;
      if (err <= allowed) {
        if (e == n) finished = true;
        continue;
      }
      anchor = e;
      break;
    }
    if (finished) break;
  }
}

// ---- Functions of the store ----------------------------------------------------------------

void curves::compile_functions() {
  const KeywordStore s(kKeywordFunction);
  const FunctionLayout l;
  // compile_one switches the global scope for each function, so the caller's scope is saved and
  // put back.
  const int32_t saved_scope = scope_data_.current;
  for (int32_t i = 1; i <= s.commands; ++i) compile_one(s, l, i);
  scope_data_.current = saved_scope;
  // References are checked only once every function is compiled, since one may name another that
  // comes later.
  check_function_references_();
  const int32_t first = ig(kCurveCount) + 1, last = ig(kCurveCount) + s.commands;
  for (int pass = 0; pass < kSettlingPasses; ++pass)
    for (int32_t r = first; r <= last; ++r) evaluate_record(r, 1);
}

// Takes p as the last pair of the curves and returns it as the last pair of the function tables,
// which follow in command order.
void curves::tabulate_functions(int32_t& p) {
  const KeywordStore s(kKeywordFunction);
  const FunctionLayout l;
  bool any = false;
  // The heading appears only if at least one function has an ID that was not generated.
  for (int32_t i = 1; i <= s.commands; ++i)
    any = any || !generated_id(word(ig(kCurveCount) + i, kCurveUserId));
  if (any) {
    write_iinfo_("[ ANALYTICALLY DEFINED FUNCTIONS ]", 0, 34, 0);
    write_blank_();
  }
  for (int32_t i = 1; i <= s.commands; ++i) tabulate_one(s, l, i, p);
}
