// The team of the contact force pass on the worker, balanced against the
// main thread's stages beside it (contact_worker.cpp).
#pragma once

#include <algorithm>
#include <cstdint>

// The team of the pass beside the main thread's stages, which keep all the
// run's threads: a thread that the main thread's team gave up would end and
// be created again at the next full region, every cycle. The pass starts
// alone; every kWindow cycles, while the pass is the longer side, it takes a
// thread more when that would shorten the cycle by a clear margin, and gives
// one back when the pass would stay clearly shorter than the main thread's
// side even so (times taken to scale with the team). Its team stays
// within the processors the run leaves free and within half the run's
// thread count. The results do not depend on the team's size.
class TeamBalance {
 public:
  // Cycles between two decisions.
  static constexpr int kWindow = 32;

  explicit TeamBalance(int processors) : processors_(processors) {}
  int32_t free_processors(int threads) const {
    return std::max(1, std::min(threads / 2, processors_ - threads));
  }
  int32_t size(int threads) {
    team_ = std::min(team_, free_processors(threads));
    return team_;
  }
  // One cycle's worker time and the main thread's time beside it (seconds).
  void book(double worker, double main, int threads) {
    worker_ += worker;
    main_ += main;
    if (++cycles_ < kWindow) return;
    const double now = std::max(worker_, main_);
    const double k = team_;
    if (worker_ > main_ && team_ < free_processors(threads) &&
        std::max(worker_ * k / (k + 1), main_) < kMargin * now)
      ++team_;
    else if (team_ > 1 && worker_ * k / (k - 1) < kMargin * main_)
      --team_;
    worker_ = main_ = 0.0;
    cycles_ = 0;
  }

 private:
  static constexpr double kMargin = 0.95;
  int processors_;
  int32_t team_ = 1;
  double worker_ = 0.0, main_ = 0.0;
  int cycles_ = 0;
};
