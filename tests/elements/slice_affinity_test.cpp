// The slice hand-out of the hexl sweep: every slice runs exactly once per
// cycle, whatever the team (the one prepared for, a smaller or a larger one,
// uneven slice costs), and the count of slices may change between cycles.
#include "../../src/elements/slice_affinity.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <vector>

namespace {

struct Case {
  int slices;
  int prepared;  // team size the cycle is prepared for
  int team;      // team that runs it
};

// Runs `cycles` cycles and returns how often each slice ran in all.
std::vector<int> run_cycles(SliceAffinity& s, const Case& c, int cycles) {
  std::vector<std::atomic<int>> runs(static_cast<size_t>(c.slices));
  for (int k = 0; k < cycles; ++k) {
    s.prepare(c.slices, c.prepared);
#pragma omp parallel num_threads(c.team)
    s.run([&](int32_t p) {
      // Uneven costs, so that threads take slices over from others.
      volatile double x = 0.0;
      for (int i = 0; i < (p % 7) * 2000; ++i) x = x + 1.0;
      runs[static_cast<size_t>(p)].fetch_add(1);
    });
  }
  std::vector<int> out;
  for (auto& r : runs) out.push_back(r.load());
  return out;
}

TEST(SliceAffinity, EverySliceRunsOncePerCycleWhateverTheTeam) {
  const Case cases[] = {{190, 8, 8}, {190, 8, 3}, {190, 3, 8},  {7, 8, 8},
                        {1, 4, 4},   {64, 1, 1},  {95, 15, 15}, {0, 8, 8}};
  omp_set_dynamic(0);
  for (const Case& c : cases) {
    SliceAffinity s;
    const std::vector<int> runs = run_cycles(s, c, 5);
    for (int p = 0; p < c.slices; ++p)
      EXPECT_EQ(runs[static_cast<size_t>(p)], 5)
          << "slice " << p << " of " << c.slices << ", prepared " << c.prepared << ", team "
          << c.team;
  }
}

TEST(SliceAffinity, AnotherCountOfSlicesOrTeamStartsAfresh) {
  SliceAffinity s;
  const Case steps[] = {{190, 8, 8}, {150, 8, 8}, {150, 4, 4}, {300, 4, 6}};
  for (const Case& c : steps) {
    const std::vector<int> runs = run_cycles(s, c, 3);
    for (int p = 0; p < c.slices; ++p)
      EXPECT_EQ(runs[static_cast<size_t>(p)], 3) << "slice " << p << " of " << c.slices;
  }
}

}  // namespace
