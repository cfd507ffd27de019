// Work sharing of the contact stages: a stage opens one OpenMP region and
// the routines it calls share their loops over that region's team
// (orphaned `omp for`), instead of each loop forking and joining a team of
// its own. A routine called outside any region opens its own, as before.
//
// Inside csup_team_ every thread of the team runs the body: loops are
// shared with `#pragma omp for`, one-off work goes to `#pragma omp single`,
// and a reduction's variable must be shared by the team (a static or a
// caller's shared object, never a local of the body), or each thread's
// value is combined through CsupTeamSlots.
#pragma once

#include <omp.h>

#include <cstdint>

// Largest team the stages open (csup_team_slots_ hold one value per thread).
inline constexpr int32_t kCsupMaxTeam = 1024;

// Runs body on the enclosing team when called inside an active region;
// otherwise on a new region of all threads (at most kCsupMaxTeam) when
// parallel is true, or on this thread alone.
template <class Body>
void csup_team_(bool parallel, Body&& body) {
  if (omp_in_parallel()) {
    body();
    return;
  }
  const int threads = omp_get_max_threads() < kCsupMaxTeam ? omp_get_max_threads() : kCsupMaxTeam;
#pragma omp parallel if (parallel) num_threads(threads)
  body();
}

// Thread count of the team csup_team_(parallel, ...) runs its body on, asked
// before it is called.
inline int32_t csup_team_size_for_(bool parallel) {
  if (omp_in_parallel()) return omp_get_num_threads();
  if (!parallel) return 1;
  return omp_get_max_threads() < kCsupMaxTeam ? omp_get_max_threads() : kCsupMaxTeam;
}

// Thread count of the team the stages share (1 outside a region).
inline int32_t csup_team_size_() {
  return omp_get_num_threads();
}

// One value per thread of the team, combined with one barrier: every thread
// puts its own, and after the barrier every thread folds them in thread
// order, so all get the same result. One object serves one call site, whose
// successive calls a barrier must separate (a stage's loops or its region's
// end do), so that no thread overwrites its value while another still reads.
template <class T>
class CsupTeamSlots {
 public:
  template <class Fold>
  T combine(const T& mine, Fold&& fold) {
    if (omp_get_num_threads() == 1) return mine;
    put(mine);
#pragma omp barrier
    return folded(mine, fold);
  }

  // combine in two halves, for a caller whose own barrier (a loop's end)
  // lies between them: every thread puts its value, and after that barrier
  // every thread folds them.
  void put(const T& mine) { slot_[omp_get_thread_num()].value = mine; }
  template <class Fold>
  T folded(const T& mine, Fold&& fold) const {
    const int threads = omp_get_num_threads();
    if (threads == 1) return mine;
    T all = slot_[0].value;
    for (int k = 1; k < threads; ++k) all = fold(all, slot_[k].value);
    return all;
  }

 private:
  struct alignas(64) Slot {
    T value;
  };
  Slot slot_[kCsupMaxTeam];
};
