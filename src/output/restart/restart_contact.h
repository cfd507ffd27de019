// The initial contact state of the keyword-deck restart: for every contact
// point in contact, its slave and master triangles by their corner node IDs,
// its penetration and contact vector, as *INITIAL_CONTACT records.
#pragma once

#include <cstdint>
#include <span>

// Writes the records of the points whose six corner nodes are in the node
// mask, then "*END", to an open text unit.
void write_initial_contact_super_(std::span<const int32_t> node_mask, int32_t unit);

// Record r (1-based) of `count` records: integers 7r-6..7r (point number,
// slave corners, master corners as user node IDs), reals 4r-3..4r
// (penetration, contact vector).
struct InitialContactRecords {
  std::span<const int32_t> ints;
  std::span<const double> reals;
  int32_t count = 0;
};
// Restores master, penetration and vector of the contact points the records
// name, matching each record's triangles by their exact corner sets with the
// same first corner. A node ID that names no node stops the run (message 16).
void read_initial_contact_records(const InitialContactRecords& records);
