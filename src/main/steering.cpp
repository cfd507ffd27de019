// Steering by the one-character command file ".kestrom.command" and by the
// interrupt menu. Both only raise request flags of iglobal_ (the loop and the
// output stage serve them), except "k", which ends the run at once.
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include "clocks.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "output_entry.h"
#include "steering.h"
#include "units.h"
#include "util.h"

namespace {

constexpr const char* kCommandFile = ".kestrom.command";
constexpr size_t kAnswerWidth = 10;
constexpr size_t kPromptWidth = 54;
constexpr std::time_t kWriterGraceSeconds = 2;

// The only data touched in signal context.
std::atomic<int> pending_interrupt{0};
static_assert(std::atomic<int>::is_always_lock_free);

void screen_and_info(std::string_view text, double value) {
  list_write(kUnitScreen, text, value);
  if (ig(kLogFilesFlag) == 1) list_write(kUnitInfo, text, value);
}

void status_line() {
  list_write(kUnitScreen, "Time, dt:", rg(kCurrentTime), rg(kTimeStep));
  if (ig(kLogFilesFlag) == 1) {
    list_write(kUnitInfo, "Time, dt:", rg(kCurrentTime), rg(kTimeStep));
    unit_flush(kUnitInfo);
  }
}

[[noreturn]] void kill_run() {
  screen_and_info("Simulation killed at time", rg(kCurrentTime));
  std::remove(kCommandFile);
  if (ig(kLogFilesFlag) == 1) write_date_();
  gpu_destroy_();
  stop_code_(0);
}

// One answer of the console: the first 10 characters of a line, blank-padded;
// blank at the end of the input.
std::string read_answer() {
  std::string line;
  if (!std::getline(std::cin, line)) {
    std::cin.clear();
    line.clear();
  }
  line.resize(kAnswerWidth, ' ');
  return line;
}

void interrupt_menu() {
  std::string prompt = "(t=terminate c=clock o=output d=dump f=flush):";
  prompt.resize(kPromptWidth, ' ');
  list_write(kUnitScreen, prompt);
  unit_flush(kUnitScreen);
  const std::string answer = read_answer();
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
  if (first == 'T') {
    list_write(kUnitScreen, "Do you really want to terminate the simulation (y=yes n=no)?");
    unit_flush(kUnitScreen);
    const std::string confirm = read_answer();
    if (confirm[0] == 'y' || confirm[0] == 'Y') {
      ig(kTerminateFlag) = 1;
      ig(kDumpRequest) = 1;
    }
  } else if (first == 'O') {
    ig(kOutputNowRequest) = 1;
  } else if (first == 'C') {
    ig(kClockReportRequest) = 1;
  } else if (first == 'D') {
    ig(kDumpRequest) = 1;
  } else if (first == 'F') {
    ig(kFlushRequest) = 1;
  } else if (answer.compare(0, 4, "kill") == 0 || answer.compare(0, 4, "KILL") == 0) {
    // The command-file step that follows ends the run.
    if (std::FILE* f = std::fopen(kCommandFile, "w")) {
      std::fputs("k\n", f);
      std::fclose(f);
    }
  }
  if (ig(kBenchmarkRun) == 0 && ig(kVulnerableAreaMode) == 0) {
    status_line();
    unit_flush(kUnitScreen);
  }
  if (ig(kClockReportRequest) != 1) print_time_to_finish_1_();
}

// Acts on the character of the command file; "k" does not return.
void obey(char command) {
  switch (command) {
    case 'c': ig(kClockReportRequest) = 1; break;
    case 'f': ig(kFlushRequest) = 1; break;
    case 'o': ig(kOutputNowRequest) = 1; break;
    case 'd':
      ig(kDumpRequest) = 1;
        break;
    case 't':
      ig(kTerminateFlag) = 1;
      ig(kDumpRequest) = 1;
      break;
    case 'k': kill_run();
    default: break;
  }
}

// An empty command file that was changed within the last seconds may still
// be in the hands of its writer (a shell creates the file before it writes
// the letter): it is left for a later check instead of being deleted.
bool being_written() {
  struct stat info {};
  if (::stat(kCommandFile, &info) != 0) return false;
  return std::time(nullptr) - info.st_mtime < kWriterGraceSeconds;
}

void command_file() {
  std::FILE* f = std::fopen(kCommandFile, "r");
  if (f == nullptr) return;
  const int c = std::fgetc(f);
  std::fclose(f);
  if (c == EOF && being_written()) return;
  if (c != EOF && c != '\n') {
    obey(static_cast<char>(c));
    if (ig(kVulnerableAreaMode) == 0) status_line();
  }
  unit_flush(kUnitScreen);
  std::remove(kCommandFile);
}

void on_interrupt(int signal_number) { fint_(signal_number); }

}  // namespace

void fint_(int signal_number) { pending_interrupt.store(1, std::memory_order_relaxed); }

bool interrupt_pending() { return pending_interrupt.load() != 0; }

void cint_() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

void check_interactive_command_() {
  timer_start_(kClockOutput);
  if (pending_interrupt.exchange(0) != 0) interrupt_menu();
  command_file();
  timer_stop_(kClockOutput);
}
