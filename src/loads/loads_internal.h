// Helpers shared by the load and boundary-condition set-ups.
#pragma once

#include <cstdint>
#include <span>

// Marks (1) in node_mask every node of the faces of a face set: the corner
// nodes and the higher-order nodes of each face. An unknown face set stops
// the run with message 8 under command `command` of `keyword`.
void mark_face_set_nodes(int32_t set_id, std::span<int32_t> node_mask, int32_t keyword,
                         int32_t command);
// Marks (1) in node_mask the nodes of an entity given by type and ID (node
// set, geometry, geometry set, logical expression, part, part set; the caller
// turns "all" into part set -100). An unknown ID stops the run under command
// `command` of `keyword` with the invalid-ID message of its type.
void mark_entity_nodes(int32_t keyword, int32_t command, int32_t type, int32_t id,
                       std::span<int32_t> node_mask);
// Unit axis d (1..3) of record csys of the coordinate-system reals.
void csys_axis(int32_t csys, int32_t d, double* e);
// Value of a curve at abscissa x (a tabulated curve interpolated at x
// itself, a function evaluated at the state in force).
double curve_at(int32_t index, double x);
// Value of a curve at time t + dt: a function is evaluated with the time
// moved there for the call.
double curve_ahead(int32_t index, double t, double dt);
// Value of a load curve at the local time tau of its command (the time since
// its start): a tabulated curve interpolated at tau, a function evaluated
// with the time moved to tau for the call, never the value the cycle cached
// at the current time; the function's record keeps the words it had. A
// function given by its rate or acceleration has no value at another time:
// its integrated value of the cycle.
double curve_at_local_time(int32_t index, double tau);
// ADD_MASS share of node n (0-based) along axis c (0..2) of the last pass
// that formed the sums; 0 without ADD_MASS. The share moves with the node
// between the two added-mass phases, while the nodal added mass holds it.
double added_mass_share(int64_t n, int c);
