// Tied-mesh set-up services beyond the model build's calls: the titles of
// the tying commands, the box of a node list and the keyword-restart writer
// of the ties.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr int64_t kMergeTitleWidth = 80;

// The title of a command without one: "Slave P12 - Master PS3".
std::string merge_automatic_title_(int32_t slave_type, int32_t slave_id, int32_t master_type,
                                   int32_t master_id);
// Row title of the merge title table: "Tie shell skin (3)", 80 characters.
std::string merge_row_title_(std::string_view title, int32_t c);

// Minimum and maximum x, y, z over the first count listed nodes; values that
// are not numbers never replace a bound; no node gives (1e20 x 3, -1e20 x 3).
void merge_bucket_boundary_(std::span<const double> coordinates, std::span<const int32_t> nodes,
                            size_t count, std::span<double, 6> box);

// The face point of a snapped hanging node: a triangle's two coordinates
// each held in [0, 1] (a value that is not a number becomes 1) and both
// scaled back when their sum exceeds 1, the third 1 minus their sum; a
// quadrilateral's held in [-1, 1].
void merge_clamp_face_point_(int32_t type, double* xi);

// Wall seconds spent in the master-face search since the last reset: the
// locations of the slave nodes among their candidate faces, and the whole
// search calls (grids, locations, ties, relocation deck).
struct MergeSearchSeconds {
  double locations = 0.0, calls = 0.0;
};
MergeSearchSeconds& merge_search_seconds();

// Keyword restart: the node-to-face ties as *MERGE_NODE_TO_FACE records, to
// the merge file (unit 16) or, for ties of the internal command and of
// re-created records, to the state deck (unit 11). The merge file is deleted
// when it receives no line. Only ties whose nodes are all marked in the node
// mask are written. True when the merge file received a line (and its
// "*END"); the caller deletes it otherwise.
bool write_restart_merge_(std::span<const int32_t> node_mask);
bool write_restart_merge_2_(std::span<const int32_t> node_mask, std::span<const int32_t> merge_n2f,
                            std::span<const int32_t> merge_face, std::span<const int32_t> refmerge,
                            std::span<const int32_t> face_1, std::span<const int32_t> split_n2m,
                            bool splitting);
// The faces on refinement interfaces as *REFINE_INTERFACE records in the
// state deck (unit 11), those whose corner nodes are all marked.
void write_restart_refine_interface_(std::span<const int32_t> face_refine,
                                     std::span<const int32_t> face_1,
                                     std::span<const int32_t> node_mask);

// Names every *MERGE command whose slave or master is a discrete-particle
// (-7) or SPH-particle (-9) entity; true when there was one.
bool refuse_unbuilt_merge_kinds_();
