// Model database by named array: runs the solver on a deck (the arguments are
// the solver's own, e.g. "i=/abs/path/deck.k"; the process works in a scratch
// folder, so give the deck's path in full) and then prints every array slot
// that holds room, largest first: name, sub-index, pool, values, bytes and
// bytes per element, with the total beside the "Used CPU memory" figure.
// The slot sizes are read when the run has ended; a deck with a short
// termination time shows the database as the model build left it.
//
// Usage: db_breakdown_mesh i=DECK [solver options] [--top N] [--match TEXT]
//   --top N      print only the N largest slots (default all)
//   --match TEXT print only slots whose name contains TEXT
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "globals.h"
#include "startup.h"
#include "units.h"

namespace {

constexpr double kBytes[kDbPoolCount] = {4.0, 8.0, 4.0, 1.0};

struct Row {
  std::string_view name;
  int64_t sub;
  DbPool pool;
  int64_t values;
  double bytes;
};

std::vector<Row> slot_rows() {
  std::vector<Row> rows;
  for (const DbCatalogueEntry& e : db_catalogue())
    for (int64_t s = 0; s < e.slot_count; ++s) {
      const int64_t n = db_capacity(e.pool, e.first_slot + s);
      if (n > 0) rows.push_back({e.name, s + 1, e.pool, n, kBytes[e.pool] * static_cast<double>(n)});
    }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.name < b.name;
  });
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> solver_args{argv[0]};
  size_t top = 0;
  std::string match;
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    if (a == "--top" && k + 1 < argc)
      top = static_cast<size_t>(std::atoll(argv[++k]));
    else if (a == "--match" && k + 1 < argc)
      match = argv[++k];
    else
      solver_args.push_back(argv[k]);
  }
  set_command_line(static_cast<int>(solver_args.size()), solver_args.data());
  main_();
  unit_finish_all();

  const std::vector<Row> rows = slot_rows();
  const double elements = std::max<int32_t>(ig(kElementCount), 1);
  double total = 0.0;
  for (const Row& r : rows) total += r.bytes;
  double used = 0.0;
  for (int p = 0; p < kDbPoolCount; ++p)
    used += kBytes[p] * static_cast<double>(db_used_size(static_cast<DbPool>(p)));
  std::printf("\nelements %d  nodes %d\n", ig(kElementCount), ig(kNodeCount));
  std::printf("slots %.1f kB/element, pools used %.1f kB/element (%.1f MB)\n",
              total / elements / 1000.0, used / elements / 1000.0, used / 1048576.0);
  std::printf("%-28s %4s %4s %12s %12s %10s %7s\n", "name", "sub", "pool", "values", "bytes",
              "B/element", "share");
  size_t printed = 0;
  for (const Row& r : rows) {
    if (!match.empty() && r.name.find(match) == std::string_view::npos) continue;
    if (top > 0 && printed++ >= top) break;
    std::printf("%-28.*s %4lld %4c %12lld %12.0f %10.1f %6.2f%%\n", static_cast<int>(r.name.size()),
                r.name.data(), static_cast<long long>(r.sub), "irsc"[r.pool],
                static_cast<long long>(r.values), r.bytes, r.bytes / elements,
                100.0 * r.bytes / total);
  }
  return 0;
}
