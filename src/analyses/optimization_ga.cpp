// Genetic-algorithm parameter fitting (*OPTIMIZATION_GA), run once inside the
// model build: up to ten design variables of a curve or function (type 1),
// of the Hosford-Coulomb fracture strain (type 2) or of an exponential
// fracture strain (type 3) are fitted to up to eight target tables. One row
// per generation goes to "solution_errors.out", the last population to
// "design_variables.out", the optimum to the info log. The model data are
// left as they were; only the expression variables X and D keep the values
// of the last evaluation.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyses/optimization_ga.h"
#include "analyses_entry.h"
#include "ascii_headers.h"
#include "curves.h"
#include "expressions.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "tables.h"
#include "units.h"
#include "util.h"

namespace {

// Searches for the design values with the smallest average error by breeding a fixed-size
// population over a number of generations. All state lives in one Fit: start_up fills it, and then
// each generation creates a population, evaluates every individual and rates the result. The order
// matters, because next_population breeds from the fitness, the cumulative list and the best
// record that rate left behind for the previous generation. Input errors and a population with too
// few usable individuals end the run from inside these steps.
constexpr int kUnitSolutionErrors = 320;
constexpr int kUnitDesignVariables = 321;
constexpr int kTargets = 8;
constexpr int kSlots = 10;           // design-variable slots of an individual
constexpr int kMaxColumns = 8;       // data columns of a target table
constexpr double kEndMarker = -1e20;
constexpr double kInactiveLimit = 1000.0;  // error in percent

// Expression variables: X1.. at variable 309, D1.. twenty further on.
double& x_variable(int k) { return expression_variable(kDesignValueBase + k); }
// With at most 8 columns X stays below the D range, so loading a row cannot overwrite a design
// value.
double& d_variable(int j) { return expression_variable(kDesignValueBase + 20 + j); }

// Messages of the fitting: one line on standard output, then the orderly stop
// (exit code 1; the two files keep what was written).
[[noreturn]] void stop_with(std::string_view text) {
  list_write(kUnitScreen, std::string(text));
  stop_code_(1);
}

// An input value the fitting cannot take, named by card line and field.
[[noreturn]] void stop_on_field(int32_t line, int32_t field, int32_t message) {
  error0_(kKeywordOptimizationGa, 1, line, field, message, 1);
  stop_code_(1);
}

void open_file(int unit, int slot, std::span<const std::string> heads,
               std::span<const std::string_view> rulers) {
  const std::string path = file_name_slot(slot);
  if (!unit_open(unit, path, UnitMode::kWrite)) {
    list_write(kUnitScreen, "Error: Could not open " + path);
    stop_code_(1);
  }
  for (const std::string& h : heads) write_ascii_header_line_(unit, h, 0);
  unit_write_line(unit, "#");
  for (std::string_view r : rulers) unit_write_line(unit, r);
  // Flushed at once, so the headings are on disk even when a later step stops the run.
  unit_flush(unit);
}

void open_files() {
  std::vector<std::string> heads = {"#. Iteration", "#! Error [%] - average of all targets"};
  for (int k = 1; k <= kTargets; ++k)
    heads.push_back("#! Error [%] - target data " + std::to_string(k));
  static constexpr std::string_view kSolutionRulers[] = {
      "#-----------|-------------------------------------------------------------------------------"
      "------------------------------------------------------------|",
      "#           |                                                                   error        "
      "                                                           |",
      "# iteration |-----------|---------------|---------------|---------------|---------------|----"
      "-----------|---------------|---------------|---------------|",
      "#           |  average  | target data 1 | target data 2 | target data 3 | target data 4 | tar"
      "get data 5 | target data 6 | target data 7 | target data 8 |",
      "#-----------|-----------|---------------|---------------|---------------|---------------|----"
      "-----------|---------------|---------------|---------------|",
  };
  open_file(kUnitSolutionErrors, kSlotSolutionErrors, heads, kSolutionRulers);
  heads = {"#. Individual"};
  for (int j = 1; j <= kSlots; ++j)
    heads.push_back("#! D" + std::to_string(j) + " at final iteration [-]");
  static constexpr std::string_view kDesignRulers[] = {
      "#------------|----------------------------------------------------------------------------"
      "-----------------------------------------------------|",
      "#            |                                                     design variables at fina"
      "l iteration                                         |",
      "# individual |------------|------------|------------|------------|------------|------------"
      "|------------|------------|------------|------------|",
      "#            |     D1     |     D2     |     D3     |     D4     |     D5     |     D6     "
      "|     D7     |     D8     |     D9     |    D10     |",
      "#------------|------------|------------|------------|------------|------------|------------"
      "|------------|------------|------------|------------|",
  };
  open_file(kUnitDesignVariables, kSlotDesignVariables, heads, kDesignRulers);
}

// One target: its table's rows, R_k x C.
struct Target {
  // Position of the ID on the command, kept because unused fields are skipped: IDs 5, 0, 7 give
  // two targets with fields 1 and 3, whose errors go to error[0] and error[2].
  int32_t field = 0;  // 1..8
  int32_t id = 0;
  int32_t rows = 0;
  std::vector<double> data;  // row-major, C per row
};

// The table record of a user ID among all tables; -1 when there is none.
int64_t find_table(std::span<const int32_t> idata, int32_t id) {
  const int64_t count = static_cast<int64_t>(idata.size()) / kTableRecordWords;
  for (int64_t t = 0; t < count; ++t)
    if (idata[static_cast<size_t>(t * kTableRecordWords + kTableUserId - 1)] == id) return t;
  return -1;
}
// The word number w counts from 1, as the kTable constants do.
int32_t table_word(std::span<const int32_t> idata, int64_t t, int w) {
  return idata[static_cast<size_t>(t * kTableRecordWords + w - 1)];
}

// One candidate solution. Only the first m entries of d are in use, the rest stay 0; error is
// indexed by target field. An inactive individual cannot become the best and is later rated like
// the worst active one.
struct Individual {
  std::array<double, kSlots> d{};
  std::array<double, kTargets> error{};
  double average = 0.0;
  bool active = true;
};

// The best individual of all generations so far. The huge starting average lets the first active
// individual with an ordinary error replace it.
struct Best {
  double average = 1e20;
  std::array<double, kTargets> error{};
  std::array<double, kSlots> d{};
};

// The fitting's data and state.
struct Fit {
  int32_t type = 0, population = 0, generations = 0, exponent = 0, start = 0;
  double mutation = 0.0, criterion = 0.0;
  std::array<int32_t, kTargets> target_ids{};
  int32_t curve = 0;  // internal index of curve or function 1 (type 1)
  // Column count shared by all targets; start_up stops on tables that differ.
  int32_t columns = 0;
  std::vector<Target> targets;
  int32_t m = 0;
  // The spread is the mutation rate times the range of the variable, and widens the interval
  // children are drawn from.
  std::array<double, kSlots> lower{}, upper{}, spread{};
  // Points per design variable in the deterministic start; stays 0 for the random one.
  int32_t grid = 0;
  std::vector<Individual> people;
  Best best;
  // Written by rate and read by next_population, with one entry per individual in the order of
  // people.
  std::vector<double> fitness, cumulative;
  // The parents of the last child (0-based); a draw that selects none keeps
  // them, and the run's very first such draw takes the last individual.
  int32_t parent1 = -1, parent2 = -1;
};

// The population steps take their random numbers here, so adding, dropping or reordering a call
// changes every later individual.
float draw() { return uniform_random_float_(); }

double hosford(const Individual& p, double eta, double theta) {
  return hosford_coulomb_strain(p.d[0], p.d[1], p.d[2], p.d[3], eta, theta);
}

// Damage sum of a type-2 or type-3 target: rows 2.. with the increment of
// column `increment` (3 for type 2, 2 for type 3, when it exists).
double damage_sum(const Fit& f, const Target& t, Individual& p) {
  const int32_t cols = f.columns;
  const int32_t increment = f.type == 2 ? 3 : 2;
  double sum = 0.0;
  // Starts at the second row because the increment needs a predecessor; a table with one row gives
  // a sum of 0.
  for (int32_t r = 2; r <= t.rows; ++r) {
    const double* row = t.data.data() + static_cast<size_t>(r - 1) * cols;
    const double* previous = row - cols;
    // The table holds running values and the sum needs steps: 0.10 followed by 0.25 in the
    // increment column gives X = 0.15. The other columns are passed on unchanged.
    for (int32_t c = 1; c <= cols; ++c)
      x_variable(c) = c == increment ? row[c - 1] - previous[c - 1] : row[c - 1];
    // Checked after X is loaded, so X ends with the values of the last row even when the
    // individual fails earlier.
    if (!p.active) continue;
    const double epsf = f.type == 2 ? hosford(p, x_variable(1), x_variable(2))
                                    : p.d[0] + p.d[1] * std::exp(-p.d[2] * x_variable(1));
    // Written as a negation so that a NaN strain also deactivates the individual, before it is
    // used as a divisor.
    if (!(epsf > 0.0)) {
      p.active = false;
      continue;
    }
    sum += x_variable(cols) / epsf;
  }
  return sum;
}

void evaluate(const Fit& f, Individual& p) {
  p.error.fill(0.0);
  p.average = 0.0;
  p.active = true;
  const double used = static_cast<double>(f.targets.size());
  for (const Target& t : f.targets) {
    // Once inactive, the individual skips its remaining targets, which saves their evaluations.
    if (!p.active) break;
    double& e = p.error[static_cast<size_t>(t.field - 1)];
    if (f.type == 1) {
      double sum = 0.0;
      for (int32_t r = 1; r <= t.rows; ++r) {
        const double* row = t.data.data() + static_cast<size_t>(r - 1) * f.columns;
        for (int32_t c = 1; c <= f.columns; ++c) x_variable(c) = row[c - 1];
        // The function gets its inputs through X and D, not through its argument, which is fixed
        // at 0. Both must therefore be set before load_curve_ is called.
        for (int32_t j = 1; j <= f.m; ++j) d_variable(j) = p.d[static_cast<size_t>(j - 1)];
        double value = 0.0;
        load_curve_(f.curve, 0.0, value);
        const double measured = row[f.columns - 1];
        // The error is relative to the last column: a value of 190 against a measured 200 adds 5.
        // Rows with a measured 0 are left out of the sum because the ratio does not exist there.
        if (measured != 0.0) sum += 100.0 * std::fabs(value - measured) / std::fabs(measured);
      }
      e = t.rows > 0 ? sum / t.rows : 0.0;
      double total = 0.0;
      for (double v : p.error) total += v;
      // Divides by the number of all targets although later ones may still be at 0. The average
      // can only grow from here, so crossing the limit early is final.
      p.average = total / used;
      if (p.average > kInactiveLimit) p.active = false;
    } else if (f.type == 2 || f.type == 3) {
      const double sum = damage_sum(f, t, p);
      // A damage sum of 1 at the end of the table is a perfect fit; 0.85 and 1.15 both give 15
      // percent.
      e = 100.0 * std::fabs(sum - 1.0);
      // Here a single target above the limit is enough, whereas type 1 compares the average.
      if (e > kInactiveLimit) p.active = false;
    } else {
      stop_with("Error: Invalid optimization type");
    }
  }
}

// Cumulative selection list of the fitness values; uniform when they sum to
// 0 (every individual as fit as the worst).
void cumulate(std::span<const double> fitness, std::vector<double>& c) {
  const size_t n = fitness.size();
  c.assign(n, 0.0);
  double total = 0.0;
  for (double v : fitness) total += v;
  double running = 0.0;
  for (size_t i = 0; i < n; ++i) {
    // Fitness 1 and 3 become 0.25 and 1. With a total of 0 two individuals get 0.5 and 1, which
    // also avoids dividing by 0.
    running = total == 0.0 ? static_cast<double>(i + 1) / static_cast<double>(n)
                           : running + fitness[i] / total;
    c[i] = running;
  }
}

// First individual (0-based) whose cumulative value exceeds r; `keep` when none.
int32_t select(std::span<const double> c, double r, int32_t keep) {
  // The comparison is strict, so an individual with fitness 0 is passed over: its entry equals the
  // one before it, or is 0 at the front. Rounding may leave the last entry just below 1, and a
  // draw above it falls through to keep.
  for (size_t i = 0; i < c.size(); ++i)
    if (c[i] > r) return static_cast<int32_t>(i);
  return keep;
}

// Exponent 0 gives 1 for every x, including 0, which makes all individuals equally likely parents.
double integer_power(double x, int32_t q) {
  if (q < 0) return 1.0 / integer_power(x, -q);
  double v = 1.0;
  for (int32_t k = 0; k < q; ++k) v *= x;
  return v;
}

// Generation 1's population.
void first_population(Fit& f) {
  for (Individual& p : f.people) p.d.fill(0.0);
  if (f.start == 0) {
    for (Individual& p : f.people)
      for (int32_t j = 0; j < f.m; ++j)
        p.d[static_cast<size_t>(j)] = f.lower[j] + draw() * (f.upper[j] - f.lower[j]);
    return;
  }
  std::array<int32_t, kSlots> t{};
  auto grid_value = [&](int32_t j, int32_t k) {
    // Limits 0 and 10 with 5 points give 0, 2.5, 5, 7.5 and 10. A single point would divide by 0
    // and takes the lower limit instead.
    return f.grid > 1 ? f.lower[j] + (f.upper[j] - f.lower[j]) * k / (f.grid - 1) : f.lower[j];
  };
  for (Individual& p : f.people) {
    // The indices count like an odometer with variable 0 fastest: with 3 points and two variables
    // (0,0), (1,0), (2,0), (0,1) and so on. Ascending j lets a carry ripple through in one pass.
    // The last index needs no carry because the population is exactly grid to the power m.
    for (int32_t j = 0; j + 1 < f.m; ++j)
      if (t[j] >= f.grid) t[j] = 0, ++t[j + 1];
    for (int32_t j = 0; j < f.m; ++j) p.d[static_cast<size_t>(j)] = grid_value(j, t[j]);
    ++t[0];
  }
}

// Children of the selected parents, then the rebuilt population with the
// best individual and its local variants.
void next_population(Fit& f) {
  const int32_t n = f.population;
  // Children are collected apart from the population, since the parents are read from people until
  // the last child is made.
  std::vector<std::array<double, kSlots>> children(static_cast<size_t>(n));
  int32_t p1 = f.parent1 < 0 ? n - 1 : f.parent1, p2 = f.parent2 < 0 ? n - 1 : f.parent2;
  std::vector<double> second_fitness, second;
  for (auto& child : children) {
    const double r1 = draw();
    p1 = select(f.cumulative, r1, p1);
    const double r2 = draw();
    p2 = select(f.cumulative, r2, p2);
    // When both draws hit the same individual, the second parent is chosen again with that fitness
    // set to 0, reusing r2 instead of drawing anew. With fitness 1 and 3, r1 = 0.5 and r2 = 0.6
    // both select individual 1, and the second list then gives individual 0. If nobody else has
    // any fitness, the child has one parent twice.
    if (p2 == p1) {
      second_fitness = f.fitness;
      second_fitness[static_cast<size_t>(p1)] = 0.0;
      double total = 0.0;
      for (double v : second_fitness) total += v;
      if (total != 0.0) {
        cumulate(second_fitness, second);
        p2 = select(second, r2, p1);
      }
    }
    const Individual& a = f.people[static_cast<size_t>(p1)];
    const Individual& b = f.people[static_cast<size_t>(p2)];
    for (int32_t j = 0; j < f.m; ++j) {
      const double r = draw();
      const double lo = std::min(a.d[j], b.d[j]), hi = std::max(a.d[j], b.d[j]);
      // Uniform between the parents' values, widened by the spread on both sides: parents 2 and 4
      // with spread 0.5 cover 1.5 to 4.5. The result may leave the limits and is clamped further
      // down.
      child[j] = lo - f.spread[j] + r * (hi - lo + 2.0 * f.spread[j]);
    }
    const double r = draw();
    // One draw decides whether the child mutates at all; then each variable has an even chance of
    // being redrawn over its whole range, regardless of the parents.
    if (f.mutation > r)
      for (int32_t j = 0; j < f.m; ++j)
        if (draw() > 0.5) child[j] = f.lower[j] + draw() * (f.upper[j] - f.lower[j]);
  }
  f.parent1 = p1, f.parent2 = p2;
  for (size_t i = 0; i < children.size(); ++i) {
    Individual& p = f.people[i];
    p.d.fill(0.0);
    for (int32_t j = 0; j < f.m; ++j)
      p.d[j] = std::min(std::max(children[i][j], f.lower[j]), f.upper[j]);
  }
  // The best record takes the place of the first child, so the best design values are always part
  // of the next population.
  for (int32_t j = 0; j < f.m; ++j) f.people[0].d[j] = f.best.d[j];
  // Number of slots after the first that hold variants of the best: 100 individuals at rate 0.25
  // give 25. There are at least m of them, and at most n - 1 so that the index stays inside the
  // population.
  const int32_t variants = std::min(
      std::max(static_cast<int32_t>(std::floor(n * f.mutation)), f.m), n - 1);
  for (int32_t i = 1; i <= variants; ++i)
    for (int32_t j = 0; j < f.m; ++j) {
      // The change is relative: rate 0.25 scales the value by 0.75 to 1.25, and a best value of 0
      // stays 0.
      const double x = f.best.d[j] * (1.0 + f.mutation * (2.0 * draw() - 1.0));
      f.people[static_cast<size_t>(i)].d[j] = std::max(std::min(x, f.upper[j]), f.lower[j]);
    }
}

// The row shows the best record so far, not the best of generation g, so the average never rises
// from row to row. Unused targets appear as 0.
void write_solution_row(const Fit& f, int32_t g) {
  std::string row = fort_i(g, 12) + fort_e(f.best.average, 12, 4);
  for (double e : f.best.error) row += fort_e(e, 16, 4);
  unit_write_line(kUnitSolutionErrors, row);
  unit_flush(kUnitSolutionErrors);
}

void write_population(const Fit& f) {
  for (size_t i = 0; i < f.people.size(); ++i) {
    std::string row = fort_i(static_cast<int64_t>(i + 1), 13);
    // All ten slots are written to fill the columns of the heading; those beyond m are 0.
    for (double d : f.people[i].d) row += fort_e(d, 13, 4);
    unit_write_line(kUnitDesignVariables, row);
  }
  unit_flush(kUnitDesignVariables);
}

// An info label left-adjusted in its width.
std::string label(std::string_view text, int32_t width) {
  std::string l(text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(width))));
  l.resize(static_cast<size_t>(width), ' ');
  return l;
}

void echo(const Fit& f, int32_t terminated_at) {
  write_iinfo_("[ OPTIMIZATION GA ]", 0, 19, 0);
  write_blank_();
  write_iinfo_(label("  Optimization type", 30), f.type, 30, 1);
  write_iinfo_(label("  Design variables", 30), f.m, 30, 1);
  write_iinfo_(label("  Population", 30), f.population, 30, 1);
  write_iinfo_(label("  Iterations", 30), f.generations, 30, 1);
  write_iinfo_(label("  Exponent in fitness eval.", 30), f.exponent, 30, 1);
  write_rinfo_(label("  Mutation rate", 30), f.mutation, 30);
  write_rinfo_(label("  Termination criteria", 30), f.criterion, 30);
  if (f.start == 0 || f.start == 1)
    write_cinfo_(label("  Initial distribution", 30), f.start == 0 ? "0 (random)" : "1 (deterministic)", 30,
                 f.start == 0 ? 10 : 17);
  write_blank_();
  write_rinfo_(label("  Error, average [%]", 30), f.best.average, 30);
  // 0 means that the generations ran out before the criterion was met.
  if (terminated_at > 0) write_iinfo_(label("  Termination at iteration", 30), terminated_at, 30, 1);
  write_blank_();
  for (int32_t k = 1; k <= kTargets; ++k) {
    const int32_t id = f.target_ids[static_cast<size_t>(k - 1)];
    if (id <= 0) continue;
    write_iinfo_(label("  Target data " + std::to_string(k) + " ID.", 29), id, 29, 1);
    write_rinfo_(label("    Error [%]", 29), f.best.error[static_cast<size_t>(k - 1)], 29);
  }
  write_blank_();
  for (int32_t j = 0; j < f.m; ++j) {
    write_iinfo_(label("  Design variable", 30), j + 1, 30, 1);
    write_rinfo_(label("    Lower limit", 30), f.lower[j], 30);
    write_rinfo_(label("    Upper limit", 30), f.upper[j], 30);
    write_rinfo_(label("    Optimum", 30), f.best.d[j], 30);
  }
  write_blank_();
}

// Start-up steps 2-7: the curve, the targets, the design variables and the
// population size.
void start_up(Fit& f, std::span<const int32_t> irec, std::span<const double> rrec,
              std::span<const int32_t> idata, std::span<const double> values, int32_t title) {
  auto integer = [&](size_t k) { return k < irec.size() ? irec[k] : 0; };
  // Reading past the record yields the end marker, so the loop over the design variables ends even
  // if the record holds no marker of its own.
  auto real = [&](size_t k) { return k < rrec.size() ? rrec[k] : kEndMarker; };
  f.type = integer(0), f.population = integer(1), f.generations = integer(2);
  f.exponent = integer(3), f.start = integer(4);
  for (int k = 0; k < kTargets; ++k) f.target_ids[static_cast<size_t>(k)] = integer(5 + k);
  f.mutation = rrec.size() > 0 ? rrec[0] : 0.0;
  f.criterion = rrec.size() > 1 ? rrec[1] : 0.0;
  if (f.type == 1) f.curve = curve_u2i_(1, kKeywordOptimizationGa);
  // The targets: used fields, the column and row counts.
  int32_t rows = 0;
  for (int32_t k = 1; k <= kTargets; ++k) {
    const int32_t id = f.target_ids[static_cast<size_t>(k - 1)];
    if (id == 0) continue;
    Target t;
    t.field = k, t.id = id;
    f.targets.push_back(t);
    const int64_t at = find_table(idata, id);
    // An unknown ID is passed over here and stops the run in the second loop.
    if (at < 0) continue;
    const int32_t columns = table_word(idata, at, kTableColumnCount);
    if (columns > kMaxColumns)
      stop_with("Error: Define number of data columns in tables (maximum of 8)");
    f.columns = std::max(f.columns, columns);
    rows = std::max(rows, table_word(idata, at, kTableRowCount));
  }
  if (f.targets.empty()) stop_on_field(title + 2, 1, kMsgInvalidTableId);
  for (Target& t : f.targets) {
    const int64_t at = find_table(idata, t.id);
    if (at < 0) stop_with("Error: Invalid table id.");
    // f.columns is the largest count found, so tables with 3 and 4 columns fail here on the one
    // with 3.
    if (table_word(idata, at, kTableColumnCount) != f.columns)
      stop_with("Error: Inconsitent number of data columns in tables");
    t.rows = table_word(idata, at, kTableRowCount);
    const int64_t first = table_word(idata, at, kTableFirstCell);
    // Sized for the longest table; the cells beyond this target's own rows stay 0 and are not
    // read, because the loops stop at t.rows.
    t.data.assign(static_cast<size_t>(rows) * f.columns, 0.0);
    for (int64_t v = 0; v < int64_t{t.rows} * f.columns; ++v) {
      const int64_t cell = first + v;  // 1-based
      t.data[static_cast<size_t>(v)] =
          cell >= 1 && cell <= static_cast<int64_t>(values.size()) ? values[cell - 1] : 0.0;
    }
  }
  // Design variables: (L, U) pairs up to the end marker.
  while (real(2 + 2 * static_cast<size_t>(f.m)) != kEndMarker) {
    // Tested before the store, because an eleventh pair would not fit the arrays.
    if (f.m == kSlots) stop_on_field(title + 3 + kSlots, 1, kMsgInvalidValue);
    f.lower[f.m] = real(2 + 2 * static_cast<size_t>(f.m));
    f.upper[f.m] = real(3 + 2 * static_cast<size_t>(f.m));
    f.spread[f.m] = f.mutation * (f.upper[f.m] - f.lower[f.m]);
    ++f.m;
  }
  if (f.start != 0 && f.start != 1) stop_on_field(title + 1, 7, kMsgInvalidValue);
  if (f.generations < 1) stop_on_field(title + 1, 3, kMsgInvalidValue);
  if (f.start == 1) {
    // Must come before the search for n: without variables every power is 1, and the loop would
    // not end for a population of 1 or more.
    if (f.m == 0) stop_on_field(title + 1, 7, kMsgInvalidValue);
    // Stops multiplying once the population is exceeded, which is all the comparison needs and
    // keeps the product from overflowing.
    auto power = [&](int64_t n) {
      int64_t v = 1;
      for (int32_t j = 0; j < f.m && v <= f.population; ++j) v *= n;
      return v;
    };
    int64_t n = 1;
    while (power(n + 1) <= f.population) ++n;
    // The population shrinks to the largest full grid: 100 individuals and 3 variables give 4
    // points each and 64 individuals, as 5 points would need 125.
    f.grid = static_cast<int32_t>(n);
    if (f.population >= 1) f.population = static_cast<int32_t>(power(n));
  }
  // At least two individuals per variable and combination: 3 variables need 8. The test uses the
  // population after the grid has reduced it.
  if (f.population < (int64_t{1} << f.m)) stop_with("Error: Increase population");
  f.people.assign(static_cast<size_t>(f.population), Individual{});
  f.fitness.assign(static_cast<size_t>(f.population), 0.0);
  f.best = Best{};
}

// Steps 3-6 of a generation: averages, best record and termination, health,
// fitness. Returns true when the criterion is met.
bool rate(Fit& f, int32_t g) {
  const double used = static_cast<double>(f.targets.size());
  for (Individual& p : f.people) {
    if (!p.active) {
      p.average = 0.0;
      continue;
    }
    double total = 0.0;
    for (double e : p.error) total += e;
    // Needed for types 2 and 3, for which evaluate sets only the errors per target.
    p.average = total / used;
  }
  int32_t active = 0;
  for (Individual& p : f.people) {
    if (!p.active) continue;
    ++active;
    // On a tie the later individual wins, so the design values can change while the average stays
    // the same.
    if (p.average <= f.best.average) {
      f.best.average = p.average;
      f.best.error = p.error;
      for (int32_t j = 0; j < f.m; ++j) f.best.d[j] = p.d[j];
      // Returns at the first individual below the criterion without looking at the rest, and
      // leaves fitness as it was since no further generation follows. The comparison is strict, so
      // a criterion of 0 never ends the fitting.
      if (p.average < f.criterion) {
        list_write(kUnitScreen, "Terminated: Termination criteria met at iteration ", g);
        return true;
      }
    }
  }
  // Integer division: 64 individuals give 3, so 2 active ones stop the run and 3 let it go on.
  if (active < f.population / 20) {
    if (active == 0)
      stop_with(
          "Error: No individual generates error less than 1000%. Redefine range of design "
          "variables.");
    list_write(kUnitScreen,
               "Error: Less than 5% of population active. Redefine range of design variables.");
    list_write(kUnitScreen, "Design variables of best individual in population = ");
    for (int32_t j = 0; j < f.m; ++j) list_write(kUnitScreen, f.best.d[j]);
    stop_code_(1);
  }
  double worst = 0.0;
  // Inactive individuals count as 0 at this point, so the maximum comes from the active ones.
  for (const Individual& p : f.people)
    if (!std::isnan(p.average)) worst = std::max(worst, p.average);
  for (size_t i = 0; i < f.people.size(); ++i) {
    Individual& p = f.people[i];
    if (!p.active) p.average = worst;
    // Fitness is the distance to the worst average: averages 10, 30 and 50 with exponent 2 give
    // 1600, 400 and 0, and cumulative values 0.8, 1 and 1.
    f.fitness[i] = integer_power(worst - p.average, f.exponent);
  }
  cumulate(f.fitness, f.cumulative);
  return false;
}

}  // namespace

// Fracture strain for stress triaxiality eta and Lode parameter theta. In uniaxial tension (eta =
// 1/3, theta = 1) f1 is 2/3 and f2 and f3 are -1/3, so h becomes 1 + c and the result is b for any
// nonzero a and n, as long as 1 + c is positive. A return of 0 means that there is no usable
// strain, which damage_sum takes as a reason to deactivate the individual.
double hosford_coulomb_strain(double a, double b, double c, double n, double eta, double theta) {
  // Both are used as divisors in the exponents below.
  if (a == 0.0 || n == 0.0) return 0.0;
  const double f1 = (2.0 / 3.0) * std::cos((M_PI / 6.0) * (1.0 - theta));
  const double f2 = (2.0 / 3.0) * std::cos((M_PI / 6.0) * (3.0 + theta));
  const double f3 = -(2.0 / 3.0) * std::cos((M_PI / 6.0) * (1.0 + theta));
  const double h = std::pow(0.5 * (std::pow(std::fabs(f1 - f2), a) + std::pow(std::fabs(f2 - f3), a) +
                                   std::pow(std::fabs(f1 - f3), a)),
                            1.0 / a) +
                   c * (2.0 * eta + f1 + f3);
  // A fractional power of a negative ratio is not a real number, and h = 0 would divide by 0; a
  // NaN ends here too.
  if (!(h > 0.0)) return 0.0;
  return b * std::pow((1.0 + c) / h, 1.0 / n);
}

void optimization_ga_(std::span<const int32_t> irec, std::span<const double> rrec,
                      std::span<const int32_t> table_idata, std::span<const double> table_val,
                      int32_t title) {
  // The fitting draws from the run's sequence as it stands; the rest of the
  // run then draws as if the command were absent.
  const RandomGeneratorState random_state = random_generator_state();
  // Opened before the input is checked, so a run stopped by start_up leaves both files with their
  // headings only.
  open_files();
  Fit f;
  start_up(f, irec, rrec, table_idata, table_val, title);
  int32_t terminated_at = 0;
  for (int32_t g = 1; g <= f.generations; ++g) {
    if (g == 1)
      first_population(f);
    else
      next_population(f);
    // The whole population is evaluated before rate runs, because fitness depends on the worst
    // average of the generation.
    for (Individual& p : f.people) evaluate(f, p);
    // Leaves before the row is written: the generation that meets the criterion has no line in the
    // error file, and its result appears in the echo.
    if (rate(f, g)) {
      terminated_at = g;
      break;
    }
    write_solution_row(f, g);
    if (g == f.generations) break;
    // Whole percentages, reported only when they change: with 300 generations the first message is
    // 1, after generation 2. The 100LL factor does the product in 64 bits.
    const int64_t now = 100LL * g / f.generations, next = 100LL * (g + 1) / f.generations;
    if (next > now) list_write(kUnitScreen, "Progress [%] = ", next);
  }
  write_population(f);
  echo(f, terminated_at);
  restore_random_generator_state(random_state);
}
