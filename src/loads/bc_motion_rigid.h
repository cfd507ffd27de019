// BC_MOTION records of rigid bodies: the per-body start indices (six per body,
// position 6 (k - 1) + d), the records, their conflict check, and the body
// constraint that the constrained nodes of a body give.
#pragma once

#include <cstdint>
#include <span>

namespace bc_motion_rigid {

struct Record {
  int32_t curve, kind, negative_rotation, csys, command, function;
  double scale, start, end;
};

// Pass 1 counts one record at (d, body); pass 2 writes it downward from the
// running sum at (d, body).
void add(int32_t pass, int32_t d, int32_t body, const Record& r);
// Pass 1: start indices from the counts (running sums, degree of freedom
// after degree of freedom); returns the number of records.
int32_t finish_counts();
// Pass 2: raises the start indices to the first record of each range and
// checks every range for conflicting records ("Conflicting part definitions").
void finish_records();

}  // namespace bc_motion_rigid
