// Readers of restart state given with the deck: the binary state files named
// by "INCLUDE_BINARY" and the "INITIAL_STATE" records, both restored point by
// point through one store; and the gatherer of the element state file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "output/restart/restart_ascii.h"

// Record kinds of a type-1 state file (kStateFileType): element point states
// with 23, 31 or 60 history values and node velocities.
inline constexpr int32_t kStateBlockHistory23 = 1000;
inline constexpr int32_t kStateBlockHistory31 = 1001;
inline constexpr int32_t kStateBlockVelocity = 1002;
inline constexpr int32_t kStateBlockHistory60 = 1003;
// Values of one element entry: 4 integers (user ID, class, point, material
// type) and 22 + h + 1 reals (volume, F row by row, stress, strain, h
// history values, internal energy).
inline constexpr int32_t kStateEntryIntegers = 4;
inline constexpr int32_t kStateEntryFixedReals = 22;
inline constexpr int32_t kStateWrittenHistory = 60;
inline constexpr int32_t kStateEntryReals = kStateEntryFixedReals + kStateWrittenHistory + 1;
// Integers and reals per entry of a block kind; 0 for a kind no reader knows.
int32_t state_block_integers(int32_t kind);
int32_t state_block_reals(int32_t kind);

// Stores the state of integration point ip (1..nip) of solid element
// `element` (internal index in class cls): initial volume, F (column by
// column) as initial and current deformation gradient, stress, strain, the
// polar decomposition of F, the first min(n_values, count of the element's
// type) history values when state_type is the element's material type, and
// the internal energy where the point has none yet (also added to its part's
// energy total). Material types 4 and 39 keep their stress, U and R. The
// callers check element and point; out-of-range ones store nothing.
void read_restart_ascii_2_(int32_t element, int32_t cls, int32_t ip, int32_t nip, int32_t n_values,
                           int32_t state_type, double volume, std::span<const double, 9> f,
                           std::span<const double, 6> stress, std::span<const double, 6> strain,
                           std::span<const double> values, double energy);

// What makes a point state unusable, empty when it is sound: a volume that
// is not positive or not finite, a deformation gradient (column by column)
// without a positive determinant, a value that is not finite. `field` gets
// the place of the fault in an INITIAL_STATE record: 1 the volume (card 1,
// field 5), 2 the deformation gradient (cards 2 to 4), 3 any other value.
std::string point_state_fault(double volume, std::span<const double, 9> f,
                              std::span<const double> others, int32_t& field);

// Reads every state file of the "INCLUDE_BINARY" commands (kind 1: element
// and node state; kind 12 with p = -1: the count pass of the packed particle
// state files, which marks them used and sets p to the last command with
// one; any other kind: type records only).
void read_restart_bin_1_(int32_t kind, int32_t& p);
// Command by command: the first file whose use flag is 0 stops the run.
void restart_bin_usage_1_(std::span<const char> names, std::span<const int32_t> used);

// Appends the nip entries of solid element e (internal index, class cls,
// user ID uid, part pid) to the buffers of a kind-1003 block: 4 integers and
// 83 reals per entry from entry count + 1 on; count is advanced by nip.
// The arrays are those of the element's class (per point: inivol 1, fmat 9,
// stress 6, strain 6, eint 1; lochis per element).
void collect_restart_bin_(int32_t e, int32_t uid, int32_t cls, int32_t nip, int32_t pid,
                          int64_t& count, std::span<int32_t> ibuf, std::span<double> rbuf,
                          std::span<const int32_t> part_matid, std::span<const int32_t> mat_type,
                          std::span<const double> inivol, std::span<const double> fmat,
                          std::span<const double> stress, std::span<const double> strain,
                          std::span<const int32_t> lochis, std::span<const double> history,
                          std::span<const float> eint);
