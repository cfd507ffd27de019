// Built-in benchmark decks selected by "bm=".
#include "analyses_entry.h"
#include "model/build/build_placeholders.h"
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
// placeholder: no specimen element is listed.
void init_specimen_2_(int32_t& count, int32_t pass) {
  if (pass == 1) count = 0;
}
