/*
 * Times the stages of a run and prints the results: a timing table, an estimate of the time left,
 * a progress bar and a date line. Numbered stopwatches add their intervals to the accumulators of
 * a clock table, and the report turns the clocks' seconds into lines for the screen and, with logs
 * on, the info unit. timer_create_ has to come before the numbered clocks are used, since until
 * then there is no stopwatch to find and the calls do nothing. The estimate works from the
 * simulated and wall time that the previous one left in timer_.
 */
#include "clocks.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <initializer_list>
#include <optional>
#include <vector>

#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "text.h"
#include "units.h"

ClockTable timer_{};

namespace {

constexpr size_t kClockLabelWidth = 30;
constexpr size_t kClockTextWidth = 40;
constexpr int kProgressCells = 33;
constexpr size_t kProgressLabelWidth = 59;

// The stopwatches point at the accumulators of the table given to timer_create_ and do not own
// them, so that table has to stay in place until timer_destroy_ or the next timer_create_.
std::vector<StopwatchLinux>& stopwatches() {
  static std::vector<StopwatchLinux> table;
  return table;
}
std::optional<StopwatchLinux>& section_stopwatch() {
  static std::optional<StopwatchLinux> stopwatch;
  return stopwatch;
}
bool& progress_on() {
  static bool on = true;
  return on;
}

// A line that the next screen line is to overwrite ends with a carriage
// return only on a terminal; written to a file or a pipe it ends with a new
// line, so that it never runs into the next one.
bool screen_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

// Clock numbers count from 1, so clock 1 is table[0]. A number outside the table gives nullptr,
// which turns the start, stop and increment calls into no-ops.
StopwatchLinux* stopwatch(int32_t k) {
  auto& table = stopwatches();
  if (k < 1 || k > static_cast<int32_t>(table.size())) return nullptr;
  return &table[static_cast<size_t>(k - 1)];
}

bool logs_on() {
  return ig(kLogFilesFlag) != 0;
}

// Total and added nodal mass over the nodes of the node table.
void sum_node_masses_(double& total_mass, double& added_mass) {
  total_mass = 0.0;
  added_mass = 0.0;
  if (db_allocated_size(kPoolR) == 0) return;
  const int64_t n = ig(kNodeCount);
  // The arrays are created at their length and filled through views, so their
  // length, not their appended part, tells whether they hold every node.
  const auto mass = db_view(slot::ip_node_mass);
  if (static_cast<int64_t>(mass.size()) >= n)
    for (int64_t i = 0; i < n; ++i) total_mass += mass[i];
  const auto added = db_view(slot::ip_node_addmass);
  if (static_cast<int64_t>(added.size()) >= n)
    for (int64_t i = 0; i < n; ++i) added_mass += added[i];
}

std::string without_blanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// A row of the timing table: the 30-character label and the seconds.
std::string clock_row(std::string_view label, double seconds) {
  return blank_padded(label, kClockLabelWidth) + fort_f(seconds, 10, 3);
}

// The contact rows: the contact stage's own time is the worker time less the
// stages that ran on the main thread meanwhile.
void add_contact_rows(std::vector<std::string>& lines) {
  if (ig(kContactCount) <= 0 && ig(kContactRebarFirstInt) == 0) return;
  // With 10 s on the contact clock and 2, 3, 1 and 1 s on the four stages, 3 s remain. The worker
  // can also finish sooner than the stages beside it, and then the difference is negative.
  const double difference = clock_seconds(kClockContact) - clock_seconds(kClockStrains) -
                            clock_seconds(kClockStressUpdate) -
                            clock_seconds(kClockInternalForces) -
                            clock_seconds(kClockExternalForces);
  // The bit of value 4 shows the raw parts, where a negative difference stays visible; the normal
  // row adds the setup time and counts a negative difference as zero.
  if ((ig(kDebugWord) & 4) != 0) {
    lines.push_back(clock_row(" contact setup", clock_seconds(kClockContactSetup)));
    lines.push_back(clock_row(" contact forces", clock_seconds(kClockContact)));
    lines.push_back(clock_row(" contact forces (diff)", difference));
  } else {
    const double counted = difference >= 0.0 ? difference : 0.0;  // also for NaN
    lines.push_back(clock_row(" contact update", clock_seconds(kClockContactSetup) + counted));
  }
}

// The rows of a normal (not vulnerable-area) run after " output".
void add_stage_rows(std::vector<std::string>& lines) {
  const auto row = [&](std::string_view label, int k) {
    lines.push_back(clock_row(label, clock_seconds(k)));
  };
  row(" strains and rotations", kClockStrains);
  row(" stress update", kClockStressUpdate);
  row(" internal forces", kClockInternalForces);
  row(" external forces", kClockExternalForces);
  add_contact_rows(lines);
  if (ig(kCfdOn) > 0) row(" cfd", kClockCfd);
  if (ig(kParticleDomainPresent) > 0) {
    row(" discrete particles", kClockParticles);
    row(" particle contact", kClockParticleContact);
  }
  if (ig(kSphPresent) > 0) {
    row(" sph", kClockSph);
    row(" sph contact", kClockSphContact);
  }
  row(" acceleration", kClockAcceleration);
  row(" time step calculation", kClockTimeStep);
  if (ig(kRigidBodyCount) > 0) row(" rigid body update", kClockRigidBodies);
  // The connector rows, for the kinds of connector the model has.
  const auto any = [](std::initializer_list<int> counts) {
    for (int word : counts)
      if (ig(word) > 0) return true;
    return false;
  };
  if (any({kSpringCount, kMergeSpringCount, kSpring3dCount, kDamperCount}))
    row(" springs and dampers", kClockSpringsDampers);
  if (any({kJointCount})) row(" rigid body joints", kClockJoints);
  if (any({kGlueLineCount, kGlueSurfaceCount})) row(" glue", kClockGlue);
  if (any({kSpotWeldCount, kSprCount})) row(" spot welds, rivets and bolts", kClockWeldsBolts);
  if (any({kMergeCount, kRebarTrussCount})) row(" tied meshes and rebar", kClockTiesRebar);
  row(" prescribed motion", kClockPrescribedMotion);
  row(" time integration", kClockTimeIntegration);
  row(" geometry functions", kClockGeometry);
  if (ig(kHeatConduction) != 0) {
    row(" thermal heat conduction", kClockThermalConduction);
    row(" thermal contact", kClockThermalContact);
    row(" thermal loads", kClockThermalLoads);
  }
  row(" miscellaneous", kClockMiscellaneous);
}

std::vector<std::string> clock_report_lines() {
  double total_mass = 0.0, added_mass = 0.0;
  if (ig(kNodeCount) > 0) sum_node_masses_(total_mass, added_mass);
  // Added mass under a millionth of the total is dropped: with a total of 50, an amount of 0.00004
  // counts as none and does not by itself bring up the model section.
  if (added_mass < 1e-6 * total_mass) added_mass = 0.0;
  const double eroded_mass = rg(kErodedMass);

  const bool benchmark = ig(kBenchmarkRun) != 0;
  // The total comes from these few clocks, not from adding the rows, so the rows need not sum to
  // it. A benchmark run leaves initialization out of both.
  double total = clock_seconds(kClockCycle) + clock_seconds(kClockGridMapping) +
                 clock_seconds(kClockVulnerableArea);
  if (!benchmark) total += clock_seconds(kClockInitialization);

  std::vector<std::string> lines = {"", " TIMING INFORMATION"};
  if (!benchmark)
    lines.push_back(clock_row(" initialization", clock_seconds(kClockInitialization)));
  lines.push_back(clock_row(" output", clock_seconds(kClockOutput)));
  const std::string total_row = blank_padded(" total time", kClockLabelWidth) +
                                std::string(trim_right_blanks(clock_total_text(total)));
  if (ig(kVulnerableAreaMode) != 0) {
    lines.push_back(clock_row(" grid mapping", clock_seconds(kClockGridMapping)));
    lines.push_back(clock_row(" vulnerable area assessment", clock_seconds(kClockVulnerableArea)));
    lines.push_back(total_row);
  } else {
    add_stage_rows(lines);
    lines.push_back(total_row);
    if (added_mass > 0.0 || eroded_mass != 0.0) {
      lines.push_back("");
      lines.push_back(" MODEL INFORMATION");
      lines.push_back(blank_padded(" added mass", kClockLabelWidth) +
                      std::string(trim_right_blanks(clock_mass_text(added_mass, total_mass))));
      lines.push_back(blank_padded(" eroded mass", kClockLabelWidth) +
                      std::string(trim_right_blanks(clock_mass_text(eroded_mass, total_mass))));
    }
  }
  lines.push_back("");
  return lines;
}

}  // namespace

// ---- Stopwatch --------------------------------------------------------------------

StopwatchLinux::StopwatchLinux(double& accumulator) : wide_(&accumulator) {
  // The stopwatch keeps only the address of the caller's variable and zeroes it at once, so
  // creating one discards what was stored there. This constructor sets wide_ and the other
  // narrow_; the methods choose by testing wide_.
  setTimer(0.0);
}
StopwatchLinux::StopwatchLinux(float& accumulator) : narrow_(&accumulator) {
  setTimer(0.0);
}
void StopwatchLinux::startTimer() {
  start_ = std::chrono::steady_clock::now();
}
// Adds the span since the last start to the accumulator, so start and stop pairs sum up. start_ is
// not cleared, so each stop needs a start of its own; a second stop would count the same span
// again.
void StopwatchLinux::stopTimer() {
  stop_ = std::chrono::steady_clock::now();
  const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(stop_ - start_).count();
  if (wide_ != nullptr) {
    last_interval_ = static_cast<double>(micro) * 1e-6;
  } else {
    const float milliseconds = static_cast<float>(static_cast<double>(micro) * 0.001);
    last_interval_ = milliseconds * 0.001f;
  }
  increaseTime(last_interval_);
}
void StopwatchLinux::setTimer(double seconds) {
  if (wide_ != nullptr) {
    *wide_ = seconds;
  } else {
    *narrow_ = static_cast<float>(seconds);
  }
}
void StopwatchLinux::increaseTime(double seconds) {
  if (wide_ != nullptr) {
    *wide_ += seconds;
  } else {
    *narrow_ += static_cast<float>(seconds);
  }
}
double StopwatchLinux::getTime() const {
  return wide_ != nullptr ? *wide_ : *narrow_;
}

// ---- Clock table ------------------------------------------------------------------

void timer_create_(ClockTable& table) {
  auto& watches = stopwatches();
  // Clearing first lets a second call start afresh: constructing each stopwatch sets its
  // accumulator to zero. The loop keeps the table's order, so clock k belongs to accumulator k -
  // 1.
  watches.clear();
  watches.reserve(kClockCount);
  for (double& accumulator : table.accumulator) watches.emplace_back(accumulator);
  table.last_estimate_time = 0.0;
  table.last_estimate_wall_time = 0.0;
}

void timer_destroy_() {
  stopwatches().clear();
}

void timer_start_(int32_t k) {
  if (StopwatchLinux* watch = stopwatch(k)) watch->startTimer();
}
void timer_stop_(int32_t k) {
  if (StopwatchLinux* watch = stopwatch(k)) watch->stopTimer();
}
void timer_increment_(int32_t k, double seconds) {
  if (StopwatchLinux* watch = stopwatch(k)) watch->increaseTime(seconds);
}

// Counts the processor seconds of all threads together, so 4 busy threads gain about 4 s per
// second of wall time. The value is both stored in the argument and returned.
double get_cpu_clock_(double& seconds) {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  return seconds;
}

namespace {
// Set during program start, so wall times begin anew in each process. That lets
// print_time_to_finish_1_ recognise a stored time from an earlier process when it is the larger
// one.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();
}  // namespace

double get_wall_clock_() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count();
}

// ---- Clock report -----------------------------------------------------------------

std::string clock_total_text(double seconds) {
  // Each part is cut to whole units, not rounded: 3725.5 s give 1 hour, 62 - 60 = 2 minutes and 5
  // s, shown as 1h:2m:5s.
  const auto hours = static_cast<int64_t>(seconds / 3600.0);
  const auto minutes = static_cast<int64_t>(seconds / 60.0) - 60 * hours;
  const auto rest = static_cast<int64_t>(seconds - 3600.0 * static_cast<double>(hours) -
                                         60.0 * static_cast<double>(minutes));
  const std::string text = fort_f(seconds, 10, 3) + "   (" + std::to_string(hours) +
                           "h:" + std::to_string(minutes) + "m:" + std::to_string(rest) + "s)";
  return blank_padded(text, kClockTextWidth);
}

std::string clock_mass_text(double mass, double total_mass) {
  std::string text;
  // Positive masses outside these limits take the exponent form, and zero or negative ones show as
  // 0.0. With a total mass of zero the last test fails, so a positive mass takes the exponent
  // form.
  if (mass > 0.01 && mass < 1000.0 && mass < 1e6 * total_mass) {
    text = fort_f(mass, 10, 3);
  } else if (mass > 0.0) {
    text = fort_e(mass, 10, 3);
  } else {
    text = fort_a("0.0", 10);
  }
  std::string percent;
  // Tested first to avoid dividing by zero. A mass of 2.5 in a total of 50 gives the ratio 0.05
  // and the text 5.0%, while a ratio of 1.5 is printed as the whole number 150%.
  if (total_mass == 0.0) {
    percent = "0";
  } else {
    const double ratio = mass / total_mass;
    const double p = 100.0 * ratio;
    if (ratio < 0.9999) {
      // Five columns, so 99.95..99.99 (shown as 100.0) and -10 or less still fit.
      percent = fort_f(p, 5, 1);
    } else if (ratio > 1e6) {
      percent = fort_e(p, 8, 1);
    } else {
      percent = std::to_string(std::llround(p));
    }
  }
  return blank_padded(text + "   (" + without_blanks(percent) + "%)", kClockTextWidth);
}

void set_clock_mass_(double mass, double total_mass, std::span<char> text) {
  set_fixed_text(text, clock_mass_text(mass, total_mass));
}

void clock_out_() {
  const std::vector<std::string> lines = clock_report_lines();
  for (const std::string& line : lines) unit_write_line(kUnitScreen, line);
  if (logs_on()) {
    for (const std::string& line : lines) unit_write_line(kUnitInfo, line);
    unit_flush(kUnitInfo);
  }
  unit_flush(kUnitScreen);
  if (ig(kTerminateFlag) != 1) print_time_to_finish_1_();
}

// ---- Time to finish ---------------------------------------------------------------

void print_time_to_finish_1_() {
  const double t = rg(kCurrentTime);
  const double t_end = rg(kTerminationTime);
  // Negating the whole condition makes a NaN time return as well. A call that returns here leaves
  // the stored times as they were, so the next estimate covers the longer interval.
  if (!(t > timer_.last_estimate_time && t < t_end && t_end < 1e20)) return;
  // Wall time, not process CPU time: the threads' CPU seconds add up to a
  // multiple of the time the run really takes.
  const double wall = get_wall_clock_();
  const double spent = wall - timer_.last_estimate_wall_time;
  const double advanced = std::max(t - timer_.last_estimate_time, 1e-20);
  timer_.last_estimate_wall_time = wall;
  timer_.last_estimate_time = t;
  // A wall time below the stored one comes from the process that wrote the
  // restart dump: no estimate until this process has its own interval.
  if (spent < 0.0) return;
  // Assumes that the rest runs at the pace of the last interval: 10 s of wall time for an advance
  // of 0.5, with 7.5 to go, give 150 s, printed as 0h:2m:30s. The cap is applied while the value
  // is still a double, since converting one too large for int64_t is undefined.
  const double left = std::floor(spent * (t_end - t) / advanced);
  constexpr double kLongest = static_cast<double>(std::numeric_limits<int32_t>::max());
  print_time_to_finish_(static_cast<int64_t>(std::min(left, kLongest)));
}

void print_time_to_finish_(int64_t seconds) {
  std::printf(" Estimated time to complete: %lldh:%lldm:%llds%s",
              static_cast<long long>(seconds / 3600), static_cast<long long>(seconds % 3600 / 60),
              static_cast<long long>(seconds % 60), screen_is_terminal() ? " \r" : "\n");
  std::fflush(stdout);
}

// ---- Date -------------------------------------------------------------------------

std::string date_text(const std::tm& local_time) {
  int year = local_time.tm_year + 1900;
  if (year < 100) year += 2000;  // a two-digit year
  const int hour = local_time.tm_hour;
  const int hour12 = hour > 12 ? hour - 12 : hour;
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d %s", local_time.tm_mon + 1,
                local_time.tm_mday, year, hour12, local_time.tm_min, local_time.tm_sec,
                hour < 12 ? "AM" : "PM");
  return text;
}

std::string date_line(const std::tm& local_time) {
  // The line stays at 80 columns: 29 dashes, a bar, the date with its closing bar, and dashes to
  // the end. The replaced length equals the inserted one, and text beyond 50 characters would be
  // cut.
  std::string line(80, '-');
  line[29] = '|';
  const std::string text = date_text(local_time) + "|";
  line.replace(30, std::min(text.size(), line.size() - 30), text.substr(0, line.size() - 30));
  return line;
}

void write_date_(const std::tm& local_time) {
  if (!logs_on()) return;
  unit_write_line(kUnitInfo, date_line(local_time));
  std::string value = date_text(local_time);
  value.push_back('\0');
  set_fixed_text(customer_info_[kInfoRowDate], value);
}

void write_date_() {
  const std::time_t now = std::time(nullptr);
  std::tm local_time{};
  localtime_r(&now, &local_time);
  write_date_(local_time);
}

// ---- Progress bar -----------------------------------------------------------------

void toggle_progress_(int32_t flag) {
  progress_on() = flag == 1;
}

void print_progress_(int32_t percent, std::string_view label) {
  if (!progress_on()) return;
  // Rounds to the nearest cell of three percent: 50 gives floor(17.17) = 17 and 100 gives 33. The
  // clamp keeps both string lengths from going negative for a percent outside 0 to 100; the number
  // itself is printed as passed.
  const int cells =
      std::clamp(static_cast<int>(std::floor(percent / 3.0 + 0.5)), 0, kProgressCells);
  const std::string bar = std::string(static_cast<size_t>(cells), '=') +
                          std::string(static_cast<size_t>(kProgressCells - cells), ' ');
  const std::string text = blank_padded(label, kProgressLabelWidth);
  // On a terminal the label keeps its padding, so that a short label covers a longer one it
  // overwrites.
  if (screen_is_terminal())
    std::printf(" %3d%% |%s| %s\r", percent, bar.c_str(), text.c_str());
  else
    std::printf(" %3d%% |%s| %s\n", percent, bar.c_str(),
                std::string(trim_right_blanks(text)).c_str());
  std::fflush(stdout);
}

void clear_progress_() {
  // Off a terminal every progress line has ended its line already.
  if (!screen_is_terminal()) return;
  std::printf("%s\r\n", std::string(70, ' ').c_str());
  std::fflush(stdout);
}

// ---- Section stopwatch ------------------------------------------------------------

void timer_section_create_(double& accumulator) {
  // Any section stopwatch already there is replaced, and the new one zeroes the caller's
  // accumulator, which has to outlive it.
  section_stopwatch().emplace(accumulator);
  section_stopwatch()->startTimer();
}

void timer_section_(std::string_view name, int32_t number) {
  auto& watch = section_stopwatch();
  if (!watch) return;
  // Reports the time since the create call or the previous section. The watch is stopped first and
  // started last, so the printing counts in neither section.
  watch->stopTimer();
  std::printf("%.*s:%d (%.2f)\n", static_cast<int>(name.size()), name.data(), number,
              watch->getTime());
  watch->setTimer(0.0);
  watch->startTimer();
}

void timer_section_destroy_() {
  auto& watch = section_stopwatch();
  if (!watch) return;
  // This stop adds the last open span, so the caller's accumulator ends with the time since the
  // last timer_section_ call.
  watch->stopTimer();
  watch.reset();
}
