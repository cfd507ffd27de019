// Shared pieces of the one-pass element update tests: one element's arrays,
// the cycle's increments with their faults, and the bitwise comparison of a
// general update against a one-pass update after each cycle.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "materials/element_pass.h"
#include "materials/element_update.h"

namespace element_pass_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One element's arrays: zero strain and stress, nsv zero history words per
// point (the caller fills them), point volumes near 1e-9.
struct PassElement {
  std::vector<double> strain, deps, stress, hist, volume;
  std::vector<float> eint;
  PassElement(int32_t nip, int32_t nsv)
      : strain(6 * nip, 0.0),
        deps(6 * nip, 0.0),
        stress(6 * nip, 0.0),
        hist(nsv * nip, 0.0),
        volume(nip),
        eint(nip, 0.0f) {
    for (int32_t p = 0; p < nip; ++p) volume[p] = 1e-9 * (1.0 + 0.01 * p);
  }
  ElementData data(int32_t* status, double* stiffness, double* size, bool eint_kept) {
    return ElementData{stress.data(),
                       strain.data(),
                       deps.data(),
                       volume.data(),
                       nullptr,
                       nullptr,
                       volume.data(),
                       hist.data(),
                       nullptr,
                       0,
                       status,
                       size,
                       stiffness,
                       eint_kept ? eint.data() : nullptr,
                       nullptr,
                       0,
                       1,
                       false};
  }
  ElementPassArgs pass_args(int32_t nsv, bool eint_kept, double limit, double range) {
    return ElementPassArgs{strain.data(),
                           deps.data(),
                           stress.data(),
                           hist.data(),
                           nsv,
                           volume.data(),
                           eint_kept ? eint.data() : nullptr,
                           limit,
                           range};
  }
};

// The general update's context for an element of class 2 with point
// energies under the part's increment limit 0.01.
inline ElementUpdateContext pass_context(const MaterialRoutineRow& row, const double* record,
                                         double dt, int32_t nip, int32_t nsv, double range) {
  ElementUpdateContext c;
  c.dt = dt;
  c.row = row;
  c.record = record;
  c.nip = nip;
  c.nsv = nsv;
  c.element_class = 2;
  c.energy = true;
  c.limit = 0.01;
  c.stress_range = range;
  return c;
}

// The cycle's increments of both elements from increment(p, d): NaN at
// point 1 in cycle nan_cycle, over the limit at the last point in cycle
// big_cycle; the strain goes on by them except in those two cycles (an
// element over the limit erodes in the stage).
template <class Increment>
void next_increments(PassElement& general, PassElement& pass, int32_t nip, int32_t cycle,
                     int32_t nan_cycle, int32_t big_cycle, Increment increment) {
  for (PassElement* x : {&general, &pass})
    for (int32_t p = 0; p < nip; ++p) {
      double* d = x->deps.data() + 6 * p;
      increment(p, d);
      if (cycle == nan_cycle && p == 1) d[4] = kNaN;
      if (cycle == big_cycle && p == nip - 1) d[2] = -0.02;
      if (cycle != nan_cycle && cycle != big_cycle)
        for (int i = 0; i < 6; ++i) x->strain[6 * p + i] += d[i];
    }
}

inline void expect_same_bits(const std::vector<double>& a, const std::vector<double>& b,
                             const char* what, int32_t cycle) {
  for (size_t k = 0; k < a.size(); ++k)
    ASSERT_EQ(std::bit_cast<uint64_t>(a[k]), std::bit_cast<uint64_t>(b[k]))
        << what << " " << k << " at cycle " << cycle;
}

// One cycle of the general update (its erosion code and increment check)
// against the pass's outcome: the same verdict, stress, history, point
// energies and energy sum; outcomes[] counts updated, over the limit, out of
// range. Call it inside ASSERT_NO_FATAL_FAILURE.
inline void expect_same_cycle(const PassElement& general, const PassElement& pass, int32_t checked,
                              int32_t code, ElementPass outcome, double sum_general,
                              double sum_pass, int32_t nip, int32_t cycle, int32_t* outcomes) {
  ASSERT_NE(outcome, ElementPass::kNotTaken);
  ASSERT_EQ(checked != 0, outcome == ElementPass::kIncrementOverLimit) << "cycle " << cycle;
  ASSERT_EQ(code == kErosionInvalidStress, outcome == ElementPass::kStressOutOfRange)
      << "cycle " << cycle;
  ++outcomes[outcome == ElementPass::kUpdated              ? 0
             : outcome == ElementPass::kIncrementOverLimit ? 1
                                                           : 2];
  expect_same_bits(general.stress, pass.stress, "stress", cycle);
  expect_same_bits(general.hist, pass.hist, "history", cycle);
  for (int32_t p = 0; p < nip; ++p)
    ASSERT_EQ(std::bit_cast<uint32_t>(general.eint[p]), std::bit_cast<uint32_t>(pass.eint[p]))
        << "energy of point " << p << " at cycle " << cycle;
  ASSERT_EQ(std::bit_cast<uint64_t>(sum_general), std::bit_cast<uint64_t>(sum_pass))
      << "cycle " << cycle;
}

}  // namespace element_pass_test
