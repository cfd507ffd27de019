// A whole run of the solver on a deck, in a child process of the test (the
// run leaves global state that a second run in the same process would
// inherit): the child writes the deck into the test's scratch folder, runs
// the start-up and the time loop there with the particles and the gas on one
// emulated host device, then calls `after` (which may write what the parent
// reads) and ends; the parent waits for it.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "startup.h"
#include "units.h"

namespace cfd_whole_run {

// True when the run ended normally and `after` returned.
inline bool run_deck(const std::filesystem::path& folder, const std::string& deck,
                     const std::function<void()>& before, const std::function<void()>& after) {
  {
    std::ofstream out(folder / "deck.k");
    out << deck;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    std::filesystem::current_path(folder);
    ::setenv("KESTROM_HOST_DEVICES", "1", 1);
    omp_set_num_threads(2);
    // The screen goes to a file of the folder.
    if (std::freopen("screen.txt", "w", stdout) == nullptr) std::_Exit(3);
    std::string program = "kestrom", input = "i=deck.k";
    char* argv[] = {program.data(), input.data()};
    set_command_line(2, argv);
    before();
    main_();
    unit_finish_all();
    after();
    std::fflush(nullptr);
    std::_Exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The rows of numbers of a history or result file (comment lines left out).
inline std::vector<std::vector<double>> rows(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::vector<double>> table;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream text(line);
    std::vector<double> row;
    for (double v; text >> v;) row.push_back(v);
    if (!row.empty()) table.push_back(row);
  }
  return table;
}

// "*GPU" with the particles (switch 3) and the gas (switch 5) on the device.
inline std::string gpu_card() {
  std::string card = "*GPU\n";
  char field[16];
  for (int v : {0, 0, 1, 0, 1, 0, 0, 0}) {
    std::snprintf(field, sizeof field, "%10d", v);
    card += field;
  }
  return card + "\n";
}

}  // namespace cfd_whole_run
