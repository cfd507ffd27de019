// Built-in benchmark decks selected by "bm=".
#include "analyses_entry.h"
#include "fortio.h"
#include "units.h"
#include "util.h"

// placeholder: no built-in benchmark deck exists yet, so every test id is unknown.
void benchmark_test_(std::string_view selection, std::span<char> file_name) {
  list_write(kUnitScreen, "Invalid benchmark test id");
  stop_code_(0);
}

// placeholder: no built-in benchmark deck exists yet; the list is empty.
void benchmark_list_() {
  list_write(kUnitScreen, "Usage: kestrom bm=<test id>");
  list_write(kUnitScreen, "Built-in benchmark tests: none");
  stop_code_(0);
}
