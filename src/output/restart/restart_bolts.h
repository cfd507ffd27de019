// The bolt block of the keyword-deck restart: every pre-stressed bolt tied
// to its nut (or hole) as a *MERGE of two seed-node geometries.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int kUnitStateBolt = 14;

// The number of bolt entries that the restart carries.
int32_t restart_bolt_entries();

// Writes the block to the open unit and "*END". Entries whose seed nodes
// are not both in the restart node mask (one flag per node) are left out:
// their ties would name missing nodes. Geometry IDs start at 10001, or above
// the largest geometry ID of the model when that is higher.
void write_restart_bolt_(std::span<const int32_t> node_mask, int32_t unit);
