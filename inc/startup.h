// Program entry of the solver: start-up, command line, the three start-up
// sequences (input deck, restart dump, built-in benchmark) and the memory
// report before the time loop.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Hands the operating system's command line (with the program name) to the
// start-up.
void set_command_line(int argc, char** argv);
const std::vector<std::string>& command_line_arguments();

// The whole start-up and run; returns only when the run ends normally.
void main_();

// Waiting OpenMP threads: unless the environment sets the wait itself
// (OMP_WAIT_POLICY or GOMP_SPINCOUNT), the executable starts its image again
// with GOMP_SPINCOUNT set and kOpenmpWaitMarker naming the choice: waiting
// threads spin kOpenmpSpinCount rounds and then sleep, or, on a machine
// whose other work already keeps every core busy (load average above the
// core count), sleep at once: a spinning thread there holds a core that a
// descheduled peer of the same barrier needs, and small models ran many
// times slower on eight threads than on one. (The library's own longer spin
// on runs that leave half the cores free helped a small model on a busy
// machine but slowed the runs whose host devices or contact worker need
// cores beside the team; it is not taken.)
inline constexpr const char* kOpenmpSpinCount = "10000";
inline constexpr const char* kOpenmpBusySpinCount = "0";
inline constexpr const char* kOpenmpWaitMarker = "KESTROM_OPENMP_WAIT";
// The spin count the executable sets for a machine with this one-minute load
// average and these cores (0: unknown).
const char* openmp_spin_count_for(double load, int32_t cores);
// The marker's value for that choice: "<spins> <load> <cores>".
std::string openmp_wait_marker(double load, int32_t cores);
// How waiting threads wait in this run, for the info file.
std::string openmp_wait_policy_text();

// Usage text on the screen.
void print_options_();
// "KESTROM Ovda Solver, <version>", an empty line, "Built on <date>".
void print_version_(const std::string& version, const std::string& build_date);
// Run header in the attention file, then on the screen and in the info file
// (only with log files on).
void print_kestrom_contact_(const std::string& version);
// "--list-out": the names of the open result files (units 100-199) into
// "list_out.txt" in the working folder.
void check_opened_files_();
// For k = 0..9: flags[k] = 1 when bit k of value is set; other flags stay.
void int_2_bit_(int32_t value, std::span<int32_t> flags);

// The 25-character version text ("version " + release) and the 30-character
// build date text.
std::string version_text();
std::string build_date_text();

// The memory report lines of the screen for the positions in use of the four
// pools and the GPU memory total (MB): "Used CPU memory:" with the value and
// " MB" or " kB", and "Used GPU memory:" when the total is above 0.
std::vector<std::string> memory_report_lines(int64_t ints, int64_t reals, int64_t singles,
                                             int64_t chars, int32_t gpu_mb);
