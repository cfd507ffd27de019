// Clocks of the solver: one wall-time accumulator per stage, the timing report
// (" TIMING INFORMATION" and " MODEL INFORMATION"), the time-to-finish
// estimate, the date line of the info file and the progress bar.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

inline constexpr int kClockCount = 100;

// Clock table. It travels whole in the restart dump with this layout: 102
// 64-bit reals (816 bytes), the accumulators 1..100 (seconds) followed by the
// simulation time and the wall-clock seconds (since the process started) of
// the last time-to-finish estimate. The accumulators are 64-bit so that long runs keep adding small
// intervals without loss.
struct ClockTable {
  double accumulator[kClockCount];
  double last_estimate_time;
  double last_estimate_wall_time;
};
static_assert(sizeof(ClockTable) == 102 * sizeof(double), "restart dump layout");
extern ClockTable timer_;

// Accumulator of stopwatch k (1..100).
inline double& clock_seconds(int k) {
  return timer_.accumulator[k - 1];
}

// Stopwatch numbers and the stages they measure.
inline constexpr int kClockOutput = 1;
inline constexpr int kClockStrains = 2;
inline constexpr int kClockStressUpdate = 3;
inline constexpr int kClockInternalForces = 4;
inline constexpr int kClockExternalForces = 5;
inline constexpr int kClockContact = 6;  // contact worker wall time, added after the join
inline constexpr int kClockAcceleration = 7;
inline constexpr int kClockTimeStep = 8;
inline constexpr int kClockRigidBodies = 9;
inline constexpr int kClockPrescribedMotion = 10;
inline constexpr int kClockTimeIntegration = 11;
inline constexpr int kClockCycle = 12;
inline constexpr int kClockParticles = 13;
inline constexpr int kClockGeometry = 14;
inline constexpr int kClockSph = 15;
inline constexpr int kClockParticleContact = 16;
inline constexpr int kClockSphContact = 17;
inline constexpr int kClockContactSetup = 19;
inline constexpr int kClockMiscellaneous = 20;
inline constexpr int kClockContactWorker = 21;  // inside the worker thread (not printed)
inline constexpr int kClockThermalConduction = 23;
inline constexpr int kClockThermalContact = 24;
inline constexpr int kClockThermalLoads = 25;
inline constexpr int kClockInitialization = 26;
inline constexpr int kClockGridMapping = 27;
inline constexpr int kClockVulnerableArea = 28;
inline constexpr int kClockCfd = 29;
// The connector stages, each on its own clock.
inline constexpr int kClockSpringsDampers = 30;
inline constexpr int kClockJoints = 31;
inline constexpr int kClockGlue = 32;
inline constexpr int kClockWeldsBolts = 33;  // spot welds, rivets and bolts
inline constexpr int kClockTiesRebar = 34;   // tied-mesh release and the rebar
inline constexpr int kClockNodeSplitFirst = 48;  // 48..50 (not printed)

// Wall-clock stopwatch adding its intervals to an accumulator owned by the
// caller (a clock-table entry, a worker slot, a module timer). It reads the
// monotonic clock, so a change of the system time cannot give negative times.
// A double accumulator takes each interval in microseconds times 1e-6; a
// single-precision one (the GPU module timers) takes it as the interval in
// milliseconds rounded to single precision, times 0.001 in single precision.
class StopwatchLinux {
 public:
  // Binds the accumulator and sets it to 0.
  explicit StopwatchLinux(double& accumulator);
  explicit StopwatchLinux(float& accumulator);
  void startTimer();
  // Adds the time since startTimer to the accumulator.
  void stopTimer();
  void setTimer(double seconds);
  void increaseTime(double seconds);
  double getTime() const;
  // Seconds of the last start-stop interval.
  double lastInterval() const { return last_interval_; }

 private:
  // Exactly one of the two is bound.
  double* wide_ = nullptr;
  float* narrow_ = nullptr;
  std::chrono::steady_clock::time_point start_, stop_;
  double last_interval_ = 0.0;
};

// Creates the 100 stopwatches bound to the table's accumulators, all set to 0
// (the last-estimate pair too). Called once at start-up.
void timer_create_(ClockTable& table);
void timer_destroy_();
// Start, stop or add to stopwatch k; numbers outside 1..100 and calls outside
// timer_create_ .. timer_destroy_ are ignored.
void timer_start_(int32_t k);
void timer_stop_(int32_t k);
void timer_increment_(int32_t k, double seconds);

// CPU seconds used by the process (all threads); stored in seconds and returned.
double get_cpu_clock_(double& seconds);
// Wall-clock seconds since the process started.
double get_wall_clock_();

// The timing table and model information, on the screen and (with log files
// on) in the info file; then the time-to-finish estimate unless the run is
// terminating.
void clock_out_();

// One model-information value in a 40-character field: the mass in 10
// columns, then from column 14 "(" with the percentage of the total and "%)".
void set_clock_mass_(double mass, double total_mass, std::span<char> text);
std::string clock_mass_text(double mass, double total_mass);
// The 40-character total-time text: seconds in 10 columns with 3 decimals,
// then from column 14 "(<h>h:<m>m:<s>s)".
std::string clock_total_text(double seconds);

// Estimates the time left from the CPU time per simulated time since the last
// estimate and prints it; nothing unless the time advanced and t < t_end < 1e20.
void print_time_to_finish_1_();
// " Estimated time to complete: <h>h:<m>m:<s>s \r" without a new line.
void print_time_to_finish_(int64_t seconds);

// With log files on: the date line into the info file, and the date text
// ("12/16/2026 0:11:11 AM") as the "Simulation Date" value of customer_info_.
void write_date_();
void write_date_(const std::tm& local_time);
// The 80-character date line and the date text for a local time.
std::string date_line(const std::tm& local_time);
std::string date_text(const std::tm& local_time);

// Progress bar on standard output: on when flag is 1 (the default), else off.
void toggle_progress_(int32_t flag);
// " <p>% |====   | <label>\r": 33 cells, the label cut to 59 characters.
void print_progress_(int32_t percent, std::string_view label);
// Overwrites the bar with blanks and ends the line.
void clear_progress_();

// Debugging stopwatch: create starts it; each section call prints
// "<name>:<number> (<seconds>)", resets and restarts it.
void timer_section_create_(double& accumulator);
void timer_section_(std::string_view name, int32_t number);
void timer_section_destroy_();
