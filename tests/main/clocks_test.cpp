/*
 * Checks the timing code through what it leaves behind: accumulated seconds, returned texts,
 * captured standard output and a temporary info file. Stopwatches add into a process-wide clock
 * table, and the report tests plant seconds straight into that table, so every printed row can be
 * predicted. The global settings, the table, the unit and the database outlive a single test;
 * tests therefore create the stopwatches before use and put back what later tests would trip over.
 * Output that differs between a terminal and a file is produced twice, once on a pseudo-terminal
 * and once captured. Real clock readings are checked only by bounds, order or form.
 */
#include "clocks.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "database.h"
#include "globals.h"
#include "units.h"

namespace {

namespace fs = std::filesystem;

// What f writes to standard output when that is a terminal: a pseudo-terminal
// in raw mode, so that line ends pass as written. None where no
// pseudo-terminal can be opened.
std::optional<std::string> on_a_terminal(const std::function<void()>& f) {
  int master = -1, slave = -1;
  // Returns before standard output is touched, so a caller that gets nothing back can still print
  // and go on with its other checks.
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return std::nullopt;
  termios mode{};
  ::tcgetattr(slave, &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(slave, TCSANOW, &mode);
  // Text already buffered must leave through the old descriptor; without this flush it would turn
  // up in the terminal's text.
  std::fflush(stdout);
  // The duplicate keeps the original output reachable, since dup2 closes what descriptor 1
  // referred to.
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(slave, STDOUT_FILENO);
  // Nothing reads the master side until f has returned, so f must write little: once the
  // pseudo-terminal's buffer is full, a write would block for good.
  f();
  // Flushed while descriptor 1 still is the terminal; later, the rest of f's output would go to
  // the restored stream and be missing from the result.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(slave);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string text;
  char buffer[4096];
  // Both 0 and -1 end the loop. With the slave closed and the master non-blocking, a drained
  // terminal reports an error instead of waiting for more text.
  for (ssize_t n = 0; (n = ::read(master, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(master);
  return text;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Label padded to the 30 columns of the timing table, then the value text.
std::string row(std::string label, const std::string& value) {
  // The resize would also cut a label longer than 30 characters. With an empty value the result is
  // the padded label alone, which serves as a search key for a row.
  label.resize(30, ' ');
  return label + value;
}

// The last line gets its newline too, so an empty string at the end of the list stands for a blank
// line at the end of the output.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// std::tm counts years from 1900 and months from 0: December 2026 is stored as 126 and 11.
// Weekday, day of the year and the daylight flag stay 0, so the expected texts may depend only on
// the six fields set here.
std::tm local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(Stopwatch, AccumulatesWallTimeIntervals) {
  // Starts at 99 so that the 0 checked below can only come from the constructor, which binds the
  // watch to this variable. The later increaseTime is read back through the variable itself.
  double accumulator = 99.0;
  StopwatchLinux watch(accumulator);
  EXPECT_EQ(accumulator, 0.0);
  watch.startTimer();
  watch.stopTimer();
  const double first = watch.lastInterval();
  EXPECT_GE(first, 0.0);
  EXPECT_EQ(watch.getTime(), first);
  // A second interval adds to the first, whatever the two measured.
  watch.startTimer();
  watch.stopTimer();
  EXPECT_GE(watch.lastInterval(), 0.0);
  // The sum is compared with a few units of rounding allowed, while a single interval added to 0
  // must match exactly.
  EXPECT_DOUBLE_EQ(watch.getTime(), first + watch.lastInterval());
  const double both = watch.getTime();
  watch.increaseTime(1.0);
  EXPECT_DOUBLE_EQ(accumulator, 1.0 + both);
  watch.setTimer(5.0);
  EXPECT_EQ(watch.getTime(), 5.0);
}

TEST(ClockTable, StopwatchesFeedTheirAccumulators) {
  // Stale values are planted in the table and in the estimate time, so the zeros that follow show
  // that timer_create_ clears both.
  timer_.accumulator[2] = 7.0;
  timer_.last_estimate_time = 3.0;
  timer_create_(timer_);
  EXPECT_EQ(clock_seconds(3), 0.0);
  EXPECT_EQ(timer_.last_estimate_time, 0.0);
  timer_start_(3);
  timer_stop_(3);
  const double measured = clock_seconds(3);
  EXPECT_GE(measured, 0.0);
  timer_increment_(3, 1.5);
  EXPECT_DOUBLE_EQ(clock_seconds(3), measured + 1.5);
  EXPECT_EQ(clock_seconds(4), 0.0);  // the other stopwatches are untouched
  // 100 is the highest valid clock number.
  timer_increment_(100, 2.5);
  EXPECT_EQ(clock_seconds(100), 2.5);
  // Numbers outside 1..100 are ignored.
  timer_start_(0);
  timer_stop_(101);
  timer_increment_(-1, 1.0);
  timer_destroy_();
  timer_increment_(100, 1.0);  // no stopwatch after destroy
  // Destroying the stopwatches keeps the seconds already accumulated: 2.5 is still readable, and
  // the increment of 1.0 made afterwards is dropped.
  EXPECT_EQ(clock_seconds(100), 2.5);
}

TEST(ClockTable, LongRunsKeepSmallIncrements) {
  timer_create_(timer_);
  // In single precision, neighbouring numbers near 3e5 lie 0.03125 apart, so each addition of 1e-3
  // would be rounded away and the sum would stay at 300000. In double precision the thousand
  // additions arrive as 1 second, with an error far below the 1e-6 allowed.
  timer_increment_(kClockStressUpdate, 3.0e5);  // about 83 hours
  for (int i = 0; i < 1000; ++i) timer_increment_(kClockStressUpdate, 1e-3);
  EXPECT_NEAR(clock_seconds(kClockStressUpdate), 300001.0, 1e-6);
  timer_destroy_();
}

TEST(ClockTexts, TotalTime) {
  // 3725.5 is 1 x 3600 + 2 x 60 + 5.5; the bracket drops the half second, the number before it
  // keeps three decimals. The text is filled with blanks to 40 characters.
  const std::string text = clock_total_text(3725.5);
  ASSERT_EQ(text.size(), 40u);
  EXPECT_EQ(text.substr(0, 10), "  3725.500");
  EXPECT_EQ(text.substr(10, 3), "   ");
  EXPECT_EQ(text.substr(13, 10), "(1h:2m:5s)");  // from column 14
  // The bracket starts at index 13 and is 10 characters long, so index 22 is its closing
  // parenthesis and only blanks follow.
  EXPECT_EQ(text.find_last_not_of(' '), 22u);
  EXPECT_EQ(clock_total_text(59.0).substr(0, 24), "    59.000   (0h:0m:59s)");
  EXPECT_EQ(clock_total_text(0.0).substr(13, 10), "(0h:0m:0s)");
  // 363599 = 100 x 3600 + 59 x 60 + 59. Hours are not carried into days, and the bracket widens
  // for a third digit.
  EXPECT_EQ(clock_total_text(363599.0).substr(13, 14), "(100h:59m:59s)");
}

TEST(ClockTexts, Masses) {
  // The percentage has no decimal when the mass equals the total (100%) or the total is 0 (0%);
  // 99.97 of 100 therefore reads 100.0%, not 100%. A zero mass of a non-zero total gives 0.0%.
  // 0.005 of 10 is 0.05% and shows as 0.1%, while 2000 of 1e-4 is 2e9% and changes to exponent
  // form.
  struct {
    double mass, total;
    const char* text;
  } cases[] = {
      {5.0, 1000.0, "     5.000   (0.5%)"},      {1000.0, 1000.0, " 0.100E+04   (100%)"},
      {500.0, 500.0, "   500.000   (100%)"},     {0.0, 0.0, "       0.0   (0%)"},
      {0.0, 10.0, "       0.0   (0.0%)"},        {0.005, 10.0, " 0.500E-02   (0.1%)"},
      {2000.0, 1e-4, " 0.200E+04   (0.2E+10%)"}, {99.97, 100.0, "    99.970   (100.0%)"},
      {5.0, 0.0, " 0.500E+01   (0%)"},
  };
  for (const auto& c : cases) {
    std::string expected = c.text;
    expected.resize(40, ' ');
    EXPECT_EQ(clock_mass_text(c.mass, c.total), expected) << c.mass << " of " << c.total;
  }
  // The routine fills exactly 40 characters and the array has no room for a terminator, so strings
  // are built from it with an explicit length.
  char field[40];
  set_clock_mass_(5.0, 1000.0, field);
  EXPECT_EQ(std::string(field, 19), "     5.000   (0.5%)");
  EXPECT_EQ(field[39], ' ');
}

// The clock report on the screen (captured) and in the info file (unit 7 on a
// temporary file).
class ClockReport : public testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    timer_create_(timer_);
    ig(kTerminateFlag) = 1;  // no time-to-finish line
    // Pairs of clock number and seconds, set after timer_create_ because that zeroes the table.
    // Clocks 2 to 5, 7, 8, 11, 14 and 20 hold their own number, so a row fed from the wrong clock
    // shows which one it used. Clocks 26 and 12 make up the total: 1.5 + 3724 = 3725.5.
    const double seconds[][2] = {{26, 1.5}, {1, 0.25},  {2, 2},    {3, 3},   {4, 4},
                                 {5, 5},    {7, 7},     {8, 8},    {11, 11}, {14, 14},
                                 {20, 20},  {12, 3724}, {19, 0.5}, {6, 16}};
    for (const auto& s : seconds) clock_seconds(static_cast<int>(s[0])) = s[1];
    // The process ID keeps test processes running at the same time from writing to one file.
    path_ = fs::temp_directory_path() /
            ("kestrom_clock_report_" + std::to_string(::getpid()) + ".info");
    ASSERT_TRUE(unit_open(kUnitInfo, path_.string(), UnitMode::kWrite));
  }
  void TearDown() override {
    unit_close(kUnitInfo);
    fs::remove(path_);
    timer_destroy_();
    // Flags set by one test, such as the contact count or the terminate flag, are global and would
    // change the rows of the next.
    set_global_defaults_();
  }
  // Runs the report; returns the screen text and checks the info file.
  std::string report(bool expect_info = true) {
    testing::internal::CaptureStdout();
    clock_out_();
    const std::string screen = testing::internal::GetCapturedStdout();
    // The file is read back through a separate stream, which sees only what has left the unit's
    // buffer.
    unit_flush(kUnitInfo);
    const std::string info = read_file(path_);
    // The file grows with each report of a test, so only the text past info_seen_ belongs to this
    // one. It must equal the screen text, or be empty when no file output is expected.
    EXPECT_EQ(info.substr(info_seen_), expect_info ? screen : "");
    info_seen_ = info.size();
    return screen;
  }
  std::vector<std::string> stage_rows() const {
    return {row(" strains and rotations", "     2.000"), row(" stress update", "     3.000"),
            row(" internal forces", "     4.000"), row(" external forces", "     5.000")};
  }
  // Prescribed motion reads 0.000 because SetUp gives its clock no time; the row is printed all
  // the same.
  std::vector<std::string> tail_rows() const {
    return {row(" acceleration", "     7.000"),       row(" time step calculation", "     8.000"),
            row(" prescribed motion", "     0.000"),  row(" time integration", "    11.000"),
            row(" geometry functions", "    14.000"), row(" miscellaneous", "    20.000")};
  }
  // The middle rows go between external forces and acceleration, the after lines follow the total.
  // By default that is one blank line; a caller that passes its own list must include the blank
  // lines itself.
  std::vector<std::string> expected(const std::vector<std::string>& middle,
                                    const std::string& total,
                                    const std::vector<std::string>& after = {""}) const {
    std::vector<std::string> lines = {"", " TIMING INFORMATION",
                                      row(" initialization", "     1.500"),
                                      row(" output", "     0.250")};
    for (const auto& l : stage_rows()) lines.push_back(l);
    for (const auto& l : middle) lines.push_back(l);
    for (const auto& l : tail_rows()) lines.push_back(l);
    lines.push_back(row(" total time", total));
    for (const auto& l : after) lines.push_back(l);
    return lines;
  }
  fs::path path_;
  size_t info_seen_ = 0;
};

// Clock 6 holds 16 seconds here too, yet no contact row may appear in a model without contact.
TEST_F(ClockReport, ModelWithoutContact) {
  EXPECT_EQ(report(), joined(expected({}, "  3725.500   (1h:2m:5s)")));
}

TEST_F(ClockReport, BenchmarkRunLeavesInitializationOut) {
  ig(kBenchmarkRun) = 1;
  auto lines = expected({}, "  3724.000   (1h:2m:4s)");
  // Index 2 is the initialization row, behind the blank line and the heading. Its 1.5 seconds
  // leave the total as well: 3725.5 - 1.5 = 3724, or 1h:2m:4s.
  lines.erase(lines.begin() + 2);
  EXPECT_EQ(report(), joined(lines));
}

TEST_F(ClockReport, ContactUpdateRow) {
  ig(kContactCount) = 1;
  // 16 - (2 + 3 + 4 + 5) = 2 on top of the set-up time.
  EXPECT_EQ(report(),
            joined(expected({row(" contact update", "     2.500")}, "  3725.500   (1h:2m:5s)")));
  // A negative difference counts as 0: the row never drops below the set-up time.
  clock_seconds(kClockContact) = 1.0;
  ig(kContactCount) = 0;
  // With the contact count at 0, this entry alone must still bring the contact row.
  ig(kContactRebarFirstInt) = 3;
  EXPECT_EQ(report(),
            joined(expected({row(" contact update", "     0.500")}, "  3725.500   (1h:2m:5s)")));
}

TEST_F(ClockReport, ContactDebugRows) {
  ig(kContactCount) = 2;
  ig(kDebugWord) = 4 | 1;
  clock_seconds(kClockContact) = 1.0;
  // The single update row is replaced by three. Unlike in that row, the difference is not held at
  // 0: 1 - (2 + 3 + 4 + 5) = -13.
  EXPECT_EQ(report(), joined(expected({row(" contact setup", "     0.500"),
                                       row(" contact forces", "     1.000"),
                                       row(" contact forces (diff)", "   -13.000")},
                                      "  3725.500   (1h:2m:5s)")));
}

TEST_F(ClockReport, OptionalStageRows) {
  ig(kCfdOn) = 1;
  ig(kParticleDomainPresent) = 1;
  ig(kSphPresent) = 1;
  ig(kRigidBodyCount) = 3;
  ig(kHeatConduction) = 1;
  clock_seconds(kClockCfd) = 29;
  const std::string screen = report();
  // Each key begins with the newline and is padded to 30 columns, so " sph" cannot be satisfied by
  // the " sph contact" row.
  for (const char* label :
       {" cfd", " discrete particles", " particle contact", " sph", " sph contact",
        " rigid body update", " thermal heat conduction", " thermal contact", " thermal loads"}) {
    EXPECT_NE(screen.find("\n" + row(label, "")), std::string::npos) << label;
  }
  EXPECT_NE(screen.find(row(" cfd", "    29.000")), std::string::npos);
  // Rigid bodies after the time step, thermal rows before miscellaneous.
  EXPECT_LT(screen.find(" time step calculation"), screen.find(" rigid body update"));
  EXPECT_LT(screen.find(" thermal loads"), screen.find(" miscellaneous"));
}

TEST_F(ClockReport, ModelInformationWithErodedMass) {
  // A non-zero eroded mass is enough to bring the model section. No nodal masses are stored, so
  // the total is 0 and both percentages read 0%.
  rg(kErodedMass) = 5.0;
  EXPECT_EQ(report(),
            joined(expected({}, "  3725.500   (1h:2m:5s)",
                            {"", " MODEL INFORMATION", row(" added mass", "       0.0   (0%)"),
                             row(" eroded mass", " 0.500E+01   (0%)"), ""})));
}

TEST_F(ClockReport, ModelInformationFromNodalMasses) {
  // Two nodes of 600 and 400 with 5 of added mass: 0.5 % of the total.
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
  const double mass[2] = {600.0, 400.0};
  const double added[2] = {2.0, 3.0};
  db_append(slot::ip_node_mass, mass);
  db_append(slot::ip_node_addmass, added);
  ig(kNodeCount) = 2;
  // The eroded mass is 0 of a non-zero total, hence 0.0% where the test without nodal masses has
  // 0%.
  EXPECT_EQ(report(),
            joined(expected({}, "  3725.500   (1h:2m:5s)",
                            {"", " MODEL INFORMATION", row(" added mass", "     5.000   (0.5%)"),
                             row(" eroded mass", "       0.0   (0.0%)"), ""})));
  // The database is shared by the whole process; masses left in it would add a model section to
  // later reports.
  db_reset_();
}

TEST_F(ClockReport, VulnerableAreaMode) {
  ig(kVulnerableAreaMode) = 1;
  rg(kErodedMass) = 5.0;  // no model information in this mode
  clock_seconds(kClockGridMapping) = 27;
  clock_seconds(kClockVulnerableArea) = 28;
  // The stage rows and the rows after them drop out, and both special clocks enter the total:
  // 3725.5 + 27 + 28 = 3780.5, which is 1h:3m:0s.
  const std::vector<std::string> lines = {"",
                                          " TIMING INFORMATION",
                                          row(" initialization", "     1.500"),
                                          row(" output", "     0.250"),
                                          row(" grid mapping", "    27.000"),
                                          row(" vulnerable area assessment", "    28.000"),
                                          row(" total time", "  3780.500   (1h:3m:0s)"),
                                          ""};
  EXPECT_EQ(report(), joined(lines));
}

TEST_F(ClockReport, ScreenOnlyWithLogFilesOff) {
  ig(kLogFilesFlag) = 0;
  EXPECT_EQ(report(false), joined(expected({}, "  3725.500   (1h:2m:5s)")));
}

TEST_F(ClockReport, EstimateFollowsUnlessTerminating) {
  ig(kTerminateFlag) = 0;
  rg(kCurrentTime) = 1.0;
  rg(kTerminationTime) = 2.0;
  testing::internal::CaptureStdout();
  clock_out_();
  const std::string screen = testing::internal::GetCapturedStdout();
  // Only the opening words are fixed, as the estimate itself depends on the wall clock. The two
  // newlines are the end of the total row and the blank line after it.
  EXPECT_NE(screen.find("\n\n Estimated time to complete: "), std::string::npos);
  EXPECT_EQ(timer_.last_estimate_time, 1.0);
}

TEST(TimeToFinish, PrintsOnlyWhenTimeAdvanced) {
  set_global_defaults_();
  timer_create_(timer_);
  const auto run = [] {
    testing::internal::CaptureStdout();
    print_time_to_finish_1_();
    return testing::internal::GetCapturedStdout();
  };
  rg(kCurrentTime) = 0.0;
  rg(kTerminationTime) = 1.0;
  EXPECT_EQ(run(), "");  // t has not passed the last estimate time (0)
  rg(kCurrentTime) = 0.5;
  rg(kTerminationTime) = 1e20;
  EXPECT_EQ(run(), "");
  rg(kTerminationTime) = 0.4;
  EXPECT_EQ(run(), "");  // t beyond t_end
  rg(kTerminationTime) = 1.0;
  // The same t = 0.5 was refused twice above and prints now, so a refused call must not store t as
  // the last estimate time.
  EXPECT_EQ(run().rfind(" Estimated time to complete: ", 0), 0u);
  EXPECT_EQ(timer_.last_estimate_time, 0.5);
  EXPECT_GT(timer_.last_estimate_wall_time, 0.0);
  EXPECT_EQ(run(), "");  // same t again
  // A stored wall time ahead of this process (from a restart dump) gives no estimate.
  timer_.last_estimate_wall_time = 1e9;
  rg(kCurrentTime) = 0.6;
  EXPECT_EQ(run(), "");
  // The refused call still replaces the stored wall time with the present one, so that later
  // estimates have a usable starting point.
  EXPECT_LT(timer_.last_estimate_wall_time, 1e9);
  timer_destroy_();
  set_global_defaults_();
}

TEST(TimeToFinish, Text) {
  // One function serves both destinations, so any difference in the text comes from the kind of
  // output alone.
  const auto print = [] {
    print_time_to_finish_(3725);
    print_time_to_finish_(59);
  };
  // On a terminal the next line overwrites the estimate; in a file each
  // estimate is a line of its own.
  const std::optional<std::string> terminal = on_a_terminal(print);
  if (terminal)
    EXPECT_EQ(*terminal,
              " Estimated time to complete: 1h:2m:5s \r Estimated time to complete: 0h:0m:59s \r");
  testing::internal::CaptureStdout();
  print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " Estimated time to complete: 1h:2m:5s\n Estimated time to complete: 0h:0m:59s\n");
}

TEST(CpuClock, MeasuresWork) {
  double first = 0, second = 0;
  get_cpu_clock_(first);
  // volatile forces every addition to be carried out; otherwise the loop could be removed and use
  // no CPU time.
  volatile double sink = 0;
  for (int i = 0; i < 20000000; ++i) sink = sink + 1e-9 * i;
  const double returned = get_cpu_clock_(second);
  // The reading is both stored in the argument and returned, and the two must be the same.
  EXPECT_EQ(returned, second);
  EXPECT_GE(second, first);  // the CPU clock never runs back
}

TEST(Date, TextsOnATwelveHourClock) {
  // Midnight is hour 0 AM and noon 12 PM; from 13 on, 12 is subtracted. Month, day and hour have
  // no leading zero, minutes and seconds always two digits.
  struct {
    std::tm time;
    const char* text;
  } cases[] = {
      {local_time(2026, 12, 16, 0, 11, 11), "12/16/2026 0:11:11 AM"},
      {local_time(2026, 12, 16, 12, 5, 9), "12/16/2026 12:05:09 PM"},
      {local_time(2026, 1, 2, 0, 0, 0), "1/2/2026 0:00:00 AM"},
      {local_time(2026, 7, 4, 23, 59, 59), "7/4/2026 11:59:59 PM"},
      {local_time(2026, 7, 4, 11, 0, 5), "7/4/2026 11:00:05 AM"},
      {local_time(2026, 7, 4, 13, 0, 5), "7/4/2026 1:00:05 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(date_text(c.time), c.text);
  // 29 dashes, two bars, 21 characters of date and 28 dashes make a line of 80.
  EXPECT_EQ(date_line(local_time(2026, 12, 16, 0, 11, 11)),
            std::string(29, '-') + "|12/16/2026 0:11:11 AM|" + std::string(28, '-'));
}

TEST(Date, WrittenToTheInfoFileAndTheRunInformation) {
  set_global_defaults_();
  const fs::path path =
      fs::temp_directory_path() / ("kestrom_date_" + std::to_string(::getpid()) + ".info");
  ASSERT_TRUE(unit_open(kUnitInfo, path.string(), UnitMode::kWrite));
  write_date_(local_time(2026, 12, 16, 12, 5, 9));
  unit_flush(kUnitInfo);
  EXPECT_EQ(read_file(path), date_line(local_time(2026, 12, 16, 12, 5, 9)) + "\n");
  // The row is a fixed-width field, so it is copied by its width. The 22 characters of the date
  // are followed by a null character at index 22 and blanks up to the end.
  const std::string row(customer_info_[kInfoRowDate], kCustomerInfoWidth);
  EXPECT_EQ(row.substr(0, 23), std::string("12/16/2026 12:05:09 PM") + '\0');
  EXPECT_EQ(row.find_first_not_of(' ', 23), std::string::npos);

  // Log files off: neither the line nor the date text.
  ig(kLogFilesFlag) = 0;
  // The row is blanked first; otherwise the date from the call above would still be there and hide
  // whether the next call wrote one.
  set_fixed_text(customer_info_[kInfoRowDate], "");
  write_date_();
  unit_flush(kUnitInfo);
  EXPECT_EQ(read_file(path), date_line(local_time(2026, 12, 16, 12, 5, 9)) + "\n");
  EXPECT_EQ(customer_info_[kInfoRowDate][0], ' ');
  unit_close(kUnitInfo);
  fs::remove(path);
  set_global_defaults_();
}

TEST(Progress, BarCells) {
  const auto bar = [](int percent, std::string_view label) {
    testing::internal::CaptureStdout();
    print_progress_(percent, label);
    return testing::internal::GetCapturedStdout();
  };
  // Written to a file, every bar is a line of its own, without trailing blanks.
  toggle_progress_(1);
  EXPECT_EQ(bar(0, ""), "   0% |" + std::string(33, ' ') + "| \n");
  EXPECT_EQ(bar(100, "Finished"), " 100% |" + std::string(33, '=') + "| Finished\n");
  // The bar has 33 cells. 50% is 16.5 cells and rounds up to 17; 1% is 0.33 of a cell and shows
  // none.
  EXPECT_EQ(bar(50, ""), "  50% |" + std::string(17, '=') + std::string(16, ' ') + "| \n");
  const std::string long_label(70, 'x');
  // A label is cut to 59 characters.
  EXPECT_EQ(bar(1, long_label),
            "   1% |" + std::string(33, ' ') + "| " + std::string(59, 'x') + "\n");
  toggle_progress_(0);
  EXPECT_EQ(bar(50, "hidden"), "");
  // Switched on again so that the silence of clear_progress_ below comes from the output not being
  // a terminal, and so that later tests find the bar enabled.
  toggle_progress_(1);
  testing::internal::CaptureStdout();
  clear_progress_();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Progress, BarsOverwriteEachOtherOnATerminal) {
  toggle_progress_(1);
  const std::optional<std::string> terminal = on_a_terminal([] {
    print_progress_(50, "");
    print_progress_(100, "Finished");
    clear_progress_();
  });
  if (!terminal) GTEST_SKIP() << "no pseudo-terminal here";
  // Each bar is padded to the full 59 label columns, 8 + 51 for "Finished", so that it covers
  // whatever a longer label left behind. The carriage return puts the next bar on the same line;
  // clearing writes 70 blanks and then ends the line.
  EXPECT_EQ(*terminal, "  50% |" + std::string(17, '=') + std::string(16, ' ') + "| " +
                           std::string(59, ' ') + "\r 100% |" + std::string(33, '=') +
                           "| Finished" + std::string(51, ' ') + "\r" + std::string(70, ' ') +
                           "\r\n");
}

TEST(SectionStopwatch, PrintsAndRestarts) {
  double seconds = 0;
  timer_section_create_(seconds);
  testing::internal::CaptureStdout();
  timer_section_("read", 3);
  const std::string text = testing::internal::GetCapturedStdout();
  // The seconds depend on the machine's load; only the form is fixed.
  EXPECT_THAT(text, testing::MatchesRegex("read:3 \\([0-9]+\\.[0-9][0-9]\\)\n"));
  // Printing a section also zeroes the bound variable, so the next section is timed from 0.
  EXPECT_EQ(seconds, 0.0);
  timer_section_destroy_();
  testing::internal::CaptureStdout();
  timer_section_("after", 1);  // nothing after destroy
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace

// The estimate follows the wall clock, which a sleeping process advances and
// its CPU clock does not.
TEST(WallClock, AdvancesWhileTheProcessWaits) {
  double cpu_first = 0, cpu_second = 0;
  get_cpu_clock_(cpu_first);
  const double first = get_wall_clock_();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double second = get_wall_clock_();
  get_cpu_clock_(cpu_second);
  EXPECT_GE(second - first, 0.045);
  // The CPU readings are taken outside the two wall readings. A CPU clock that counted the sleep
  // would therefore show at least the wall interval and fail here.
  EXPECT_LT(cpu_second - cpu_first, second - first);
}
