// The diagnostics hook of the Lee-Tarver point body on the CPU.
#pragma once

#include <cstdint>

#include "materials/models/mat_lee_tarver.h"

// Writes the lines of an equilibrium iteration to "lee_tarver_equilibrium.txt"
// in the output folder (opened at the first note of the run, flushed after
// each) and to the console, under a lock: the points of a run update in
// parallel. A failed write closes the file for the run.
struct LeeTarverCpuNotes {
  double time;
  int32_t element, point, element_class;  // class 0: the element ID is not looked up
  void operator()(const LeeTarverIteration& it) const;
};

// After the parallel update: a note that did not reach the disk ends the run
// (message 114 naming the file), reported once.
void lee_tarver_stop_if_notes_lost_();
