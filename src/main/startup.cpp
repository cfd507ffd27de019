#include "startup.h"

#include <cstdio>
#include <string_view>

#include "globals.h"
#include "util.h"

namespace {
std::vector<std::string>& arguments() {
  static std::vector<std::string> args;
  return args;
}

void write_line(std::string_view text) {
  std::printf(" %.*s\n", static_cast<int>(text.size()), text.data());
}
}  // namespace

void set_command_line(int argc, char** argv) {
  arguments().assign(argv + 1, argv + argc);
}
const std::vector<std::string>& command_line_arguments() { return arguments(); }

std::string version_text() {
  std::string text = "version " KESTROM_VERSION_TEXT;
  text.resize(25, ' ');
  return text;
}

std::string build_date_text() {
  std::string text = __DATE__ " " __TIME__;
  text.resize(30, ' ');
  return text;
}

void print_options_() {
  write_line("Usage: kestrom [options]");
  std::printf("\n");
  write_line("Options:");
  write_line("  i=<input file>       Start an analysis with input file      ");
  write_line("  d=<database file>    Include data from database file        ");
  write_line("  --list-gpu           Print a list of available GPUs and exit");
  write_line("  --version, -v        Print version number and exit          ");
}

void print_version_(const std::string& version, const std::string& build_date) {
  write_line("KESTROM Ovda Solver, " + version);
  std::printf("\n");
  write_line("Built on " + build_date);
}

void main_() {
  set_global_defaults_();
  const auto& args = arguments();
  if (args.empty()) {
    print_version_(version_text(), build_date_text());
    stop_code_(0);
  }
  for (const auto& arg : args) {
    if (arg == "--version" || arg == "-v") {
      print_version_(version_text(), build_date_text());
      stop_code_(0);
    }
    if (arg == "--help" || arg == "-h") {
      print_options_();
      stop_code_(0);
    }
  }
  // placeholder: the start-up sequences (deck, restart, benchmark) are not built yet.
  write_line("Error: invalid input");
  stop_code_(1);
}
