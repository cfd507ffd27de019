// Named positions of the contact command records: ip_csup_idat (100 32-bit
// integers per "CONTACT" command) and ip_csup_rdat (100 64-bit reals), record k
// at positions 100 (k - 1) + 1 .. 100 k. The model build writes the command
// data; the per-cycle stages read them and keep their own sums and search
// state in the other positions. Positions marked "first record" are used in
// the record of the first command only and belong to the whole contact.
#pragma once

#include <cstdint>

#include "database.h"

namespace csup_idat {
inline constexpr int kWords = 100;

// Written by the model build.
inline constexpr int kContactId = 1;           // command ID
inline constexpr int kWearFunction1 = 2;       // internal function index, 0 none
inline constexpr int kWearFunction2 = 3;       // internal function index, 0 none
inline constexpr int kThermalFunction = 4;     // internal function index, 0 none
inline constexpr int kCellsPerTriangle = 13;   // grid-cell factor of the search (first record)
inline constexpr int kFrictionFunction = 14;   // 0: the friction coefficient is a constant
inline constexpr int kMergedFacesFlag = 15;    // card value
inline constexpr int kOneWayFlag = 16;         // card value
inline constexpr int kStiffnessFunction = 18;  // penalty stiffness function, 0 none

// Run time.
inline constexpr int kDeepestNode = 12;        // user ID of the node that penetrates the most
inline constexpr int kForcedOutput = 17;       // first record: 1 = contact rows at every call
inline constexpr int kCandidateColumns = 31;   // first record: widest candidate row
inline constexpr int kCyclesSinceSearch = 32;  // first record

// Search (candidate rows).
inline constexpr int kFullRowsReported = 33;  // first record: 1 once full rows were reported

// Notes: 1 once written.
inline constexpr int kOverlapsReported = 40;
inline constexpr int kDeepPenetrationReported = 41;

// Starting value of the grid-cell factor.
inline constexpr int32_t kCellsPerTriangleStart = 20;
}  // namespace csup_idat

namespace csup_rdat {
inline constexpr int kWords = 100;

// Written by the model build.
inline constexpr int kPenaltyStiffness = 1;  // |card value|
inline constexpr int kFrictionCoefficient = 2;
inline constexpr int kEdgeAngle = 5;      // degrees
inline constexpr int kEdgeAngleSine = 6;  // cos((90 - edge angle) 0.017453)
inline constexpr int kMaxInitialPenetration = 24;
inline constexpr int kInitialPenetrationOffset = 25;
inline constexpr int kDampingCoefficient = 26;
inline constexpr int kActivationTime = 28;
inline constexpr int kDeactivationTime = 29;
inline constexpr int kMaxPenetrationOffset = 33;
inline constexpr int kStickingStrength = 37;

// Run time: the cycle's results of the force pass and the history sums.
inline constexpr int kCriticalTimeStep = 3;  // 1e20 when no triangle gives stiffness
inline constexpr int kAddedMassReset = 4;    // cleared when contact mass is added
inline constexpr int kForceSumX = 13;        // 13..15: sums of |force| components
inline constexpr int kElasticEnergy = 16;
inline constexpr int kFrictionEnergy = 17;  // running total
inline constexpr int kDampingEnergy = 18;   // running total
inline constexpr int kLargestPenetration = 19;
inline constexpr int kLargestOffset = 30;
inline constexpr int kFrictionWork = 31;     // of the cycle
inline constexpr int kDampingWork = 32;      // of the cycle
inline constexpr int kContactTimeStep = 34;  // first record: stable step of the springs
inline constexpr int kHeatTransfer = 35;
inline constexpr int kContactArea = 36;
// Of the cycle: the smallest critical step of the pairs within reach that
// may touch in the next step, folded into kCriticalTimeStep by the pass.
inline constexpr int kReachTimeStep = 38;
// Written by the model build for a command with the automatic stiffness: the
// largest factor by which the closing speed raised it above the elements'
// own stiffness (1: their own); 0 where a part of the command can lose
// elements and the stiffness keeps the speed factor.
inline constexpr int kImpactFactor = 47;
// Cap of the speed and impact factors of the automatic stiffness.
inline constexpr double kLargestStiffnessFactor = 100.0;
inline constexpr int kDisplacementSpread = 99;  // first record

// Notes of the run, read by the contact notes: the points that start inside
// a master (count, deepest) and those of them that the contact leaves
// without force, from the search at the start time; the deepest penetration
// relative to the element thickness, with that penetration and thickness,
// from the force pass.
inline constexpr int kInitialOverlapCount = 40;
inline constexpr int kLargestInitialOverlap = 41;
inline constexpr int kIgnoredOverlapCount = 42;
inline constexpr int kLargestIgnoredOverlap = 43;
inline constexpr int kLargestThicknessRatio = 44;
inline constexpr int kThicknessRatioPenetration = 45;
inline constexpr int kThicknessRatioThickness = 46;
}  // namespace csup_rdat

// How far the critical step of an automatic stiffness with impact factor s
// keeps the elements' pace: 1 at their own stiffness (s = 1), falling with
// 1 / s to 0 at the cap, where the stiffness and its step are a given
// one's; 0 for a given stiffness (s = 0).
inline double csup_pace_weight_(double s) {
  if (!(s >= 1.0)) return 0.0;
  constexpr double cap = csup_rdat::kLargestStiffnessFactor;
  const double w = (1.0 / s - 1.0 / cap) / (1.0 - 1.0 / cap);
  return w > 0.0 ? w : 0.0;
}

// Word `position` of the integer and real record of command k (1-based).
inline int32_t& contact_idat(int32_t k, int position) {
  return db_at(slot::ip_csup_idat, int64_t{csup_idat::kWords} * (k - 1) + position);
}
inline double& contact_rdat(int32_t k, int position) {
  return db_at(slot::ip_csup_rdat, int64_t{csup_rdat::kWords} * (k - 1) + position);
}
