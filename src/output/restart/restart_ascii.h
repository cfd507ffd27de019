// The keyword-deck restart: a state deck of the chosen parts in their current
// state, its binary state file and node velocity file, and the side files,
// written at every dump under temporary names and moved into place together.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Units of the restart files while they are written.
inline constexpr int kUnitStateDeck = 11;
inline constexpr int kUnitStateVelocity = 12;
inline constexpr int kUnitStateBinary = 13;
inline constexpr int kUnitStateMesh = 18;
inline constexpr int kUnitStateContact = 19;
inline constexpr int kUnitStateSpring = 20;

// Block kinds and entry widths of the binary state files.
inline constexpr int32_t kStateFileType = 1;
inline constexpr int32_t kStateBlockPoints = 1003;
inline constexpr int32_t kStateBlockVelocities = 1002;
inline constexpr int32_t kStatePointIntegers = 4;
inline constexpr int32_t kStatePointReals = 83;
inline constexpr int32_t kStateHistoryValues = 60;

// The restart write of one dump (nothing without a restart selection). The
// node mask is ip_scratch_1, one flag per node, set here. The velocity file
// takes node_velocities (3 per node, internal order); shorter than that:
// the velocities as they stand in the node array.
void write_restart_ascii_1_(std::span<const int32_t> restart_list, std::span<int32_t> node_mask,
                            std::span<const double> node_velocities = {});

// The 160-character *NODE card of a node: "(i10,3(",",e16.8e3))".
std::string restart_node_card(int32_t id, const double* x);
// The text lines of one element of class cls (1-9, 100 shells) as the
// restart writes them, from its user ID, user part ID and user node IDs.
struct RestartElementCards {
  std::string deck_header, mesh_header;
  std::vector<std::string> deck;
  std::string mesh;
};
RestartElementCards restart_element_cards(int32_t cls, int32_t id, int32_t part,
                                          std::span<const int32_t> user_nodes);

// Appends the nip entries of element e (internal index) of class cls to the
// state buffers: 4 integers (uid, class, point, material type) and 83 reals
// per entry; count is advanced by nip.
void collect_restart_bin_(int32_t e, int32_t uid, int32_t cls, int32_t nip, int32_t pid,
                          int64_t& count, std::span<int32_t> ibuf, std::span<double> rbuf);

// The name of a restart file slot after the input-name rule: when it is the
// same file as an input file of the run (same device and inode, else the same
// normalized absolute path), a "_" goes in front of its base name, in the
// same folder; the slot keeps the changed name for the rest of the run.
void apply_restart_name_rule(int slot);
// The name of restart file slot k at this dump: the dump digit over the "0"
// that stands `from_end` characters before the end of its name, then the
// input-name rule; the slot keeps the changed name.
std::string name_with_digit(int slot, size_t from_end);
// True when both paths name the same file.
bool same_file(const std::string& a, const std::string& b);
