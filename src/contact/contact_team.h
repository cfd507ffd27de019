// Work sharing of the contact stages: a stage opens one OpenMP region and
// the routines it calls share their loops over that region's team
// (orphaned `omp for`), instead of each loop forking and joining a team of
// its own. A routine called outside any region opens its own, as before.
//
// Inside csup_team_ every thread of the team runs the body: loops are
// shared with `#pragma omp for`, one-off work goes to `#pragma omp single`,
// and a reduction's variable must be shared by the team (a static or a
// caller's shared object, never a local of the body).
#pragma once

#include <omp.h>

#include <cstdint>

// Runs body on the enclosing team when called inside an active region;
// otherwise on a new region of all threads when parallel is true, or on
// this thread alone.
template <class Body>
void csup_team_(bool parallel, Body&& body) {
  if (omp_in_parallel()) {
    body();
    return;
  }
#pragma omp parallel if (parallel)
  body();
}

// Thread count of the team the stages share (1 outside a region).
inline int32_t csup_team_size_() {
  return omp_get_num_threads();
}
