// The pieces of a teleport that the cycle stage uses and the tests check on
// their own: the rigid map, the update of a rigid-body record, the trigger.
#pragma once

#include <cstdint>

inline constexpr int kTeleportWords = 100;      // words per command record
inline constexpr int kTeleportPartsFirst = 21;  // part IDs from this word on
inline constexpr int kTeleportMaxParts = 79;    // IDs the record holds before its ending zero

// p -> O + E (R E^T (p - O) + d): E the frame's axes as columns, R the
// rotation of the rotation vector in the frame, d the displacement in the
// frame; q = E R E^T is the rotation in global components.
struct TeleportMap {
  double origin[3], e[3][3], r[3][3], q[3][3], d[3];
};
TeleportMap teleport_map(const double* origin, const double* e1, const double* e2, const double* e3,
                         const double* d, const double* r);
void teleport_point(const TeleportMap& m, const double* p, double* out);
// A rigid-body record (100 reals, record[0] = word 1): the centre of gravity
// mapped as a point, words 11-13 shifted as it, words 8-10 by E d, the
// inertia (words 41-49, column by column) turned to Q I Q^T.
void teleport_rigid_record(const TeleportMap& m, double* record);
// The trigger of one cycle: repeat state and trigger memory move on; true
// when the teleport fires.
bool teleport_trigger(int32_t& repeat, int32_t& memory, bool condition);
// The cycle stage over the commands.
void bc_teleport_1_(int32_t commands);
