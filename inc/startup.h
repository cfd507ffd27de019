// Program entry of the solver: start-up, command line and run sequences.
#pragma once

#include <string>
#include <vector>

// Hands the operating system's command line to the start-up.
void set_command_line(int argc, char** argv);
const std::vector<std::string>& command_line_arguments();

// The whole start-up and run; returns only when the run ends normally.
void main_();

void print_options_();
void print_version_(const std::string& version, const std::string& build_date);

// The 25-character version text ("version " + release) and the build date.
std::string version_text();
std::string build_date_text();
