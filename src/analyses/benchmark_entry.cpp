// Built-in benchmark decks selected by "bm=".
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analyses/benchmark_database.h"
#include "analyses_entry.h"
#include "model/build/build_placeholders.h"
#include "fortio.h"
#include "units.h"
#include "util.h"

// Selects a built-in test from the bm= text and hands back the name of the deck file written for
// it, or prints the usage and the test list and ends the run. Each path builds its own database,
// so neither depends on the other.
void benchmark_test_(std::string_view selection, std::span<char> file_name) {
  int id = 0, device = -1;
  if (const int error = benchmark::read_arg(selection, id, device); error != 0)
    benchmark::throw_error(error);
  const BenchmarkDatabase tests;
  std::string name;
  if (!tests.getTest(id, device, name)) benchmark::throw_error(benchmark::kInvalidId);
  // The fill leaves NULs behind the name, and at most size - 1 characters are copied, so a
  // 16-character buffer holds 15 and a terminator.
  std::fill(file_name.begin(), file_name.end(), '\0');
  std::copy_n(name.begin(), std::min(name.size(), file_name.size() - 1), file_name.begin());
}

void benchmark_list_() {
  const BenchmarkDatabase tests;
  int count = 0;
  std::vector<std::string> names;
  tests.getTestList(count, names);
  std::printf(" Usage: kestrom bm=[options]\n\n");
  std::printf(" Options:\n");
  std::printf("   bm=t<id>            Start test <id>\n");
  std::printf("   bm=gt<id>           Start test <id> with GPU acceleration\n");
  std::printf("   bm=g<device>t<id>   Start test <id> with GPU acceleration on device <device>\n\n");
  std::printf(" Tests (%d):\n", count);
  // IDs start at 1, the names at 0.
  for (int k = 0; k < count; ++k) std::printf("   %d: %s\n", k + 1, names[static_cast<size_t>(k)].c_str());
  std::fflush(stdout);
  stop_code_(0);
}
// placeholder: no specimen element is listed.
void init_specimen_2_(int32_t& count, int32_t pass) {
  if (pass == 1) count = 0;
}
