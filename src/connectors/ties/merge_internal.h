// Shared helpers of the tied-mesh set-up: the stored *MERGE record, the face
// node lists, the split-node groups and the per-node tie-slot tables that the
// model build hands to the tying routines.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace merge {

// Per-node tie slots: four slots of ten integers, and four slots of three
// reals (xi, eta, signed distance).
inline constexpr int kSlots = 4;
inline constexpr int kSlotWords = 10;
inline constexpr int kParamWords = 3;
inline constexpr int kFieldCommand = 5;
inline constexpr int kFieldKind = 6;
inline constexpr int kKindKinematic = 1;
inline constexpr int kKindSpring = 2;

inline int32_t& slot_field(std::span<int32_t> tie_slot, int32_t node, int s, int field) {
  return tie_slot[static_cast<size_t>(kSlots * kSlotWords) * (node - 1) + kSlotWords * (s - 1) +
                  field - 1];
}
inline int32_t slot_field(std::span<const int32_t> tie_slot, int32_t node, int s, int field) {
  return tie_slot[static_cast<size_t>(kSlots * kSlotWords) * (node - 1) + kSlotWords * (s - 1) +
                  field - 1];
}
inline double& param(std::span<double> tie_param, int32_t node, int s, int w) {
  return tie_param[static_cast<size_t>(kSlots * kParamWords) * (node - 1) + kParamWords * (s - 1) +
                   w - 1];
}

// The stored record of *MERGE command c (1-based among the deck's commands).
struct Command {
  int32_t id = 0, slave_type = 0, slave_id = 0, master_type = 0, master_id = 0;
  int32_t failure_id = 0, geometry_id = 0, penalty = 0, self_off = 0, transform = 0;
  double tolerance = 0.0, angle = 0.0;
};
Command read_command(int32_t c);
int32_t& penalty_word(int32_t c);
// The 160 stored title characters of command c.
std::string_view stored_title(int32_t c);
// Commands of the deck (the internal command, when there is one, follows them).
int32_t deck_commands();

// A face's nodes: corners (a triangle's fourth 0), then its higher-order
// nodes; type 1..6 and node count 3, 4, 6, 9, 10, 16.
struct FaceNodes {
  std::array<int32_t, 16> nodes{};
  int32_t type = 0, count = 0;
};
FaceNodes face_nodes(int32_t f);
inline constexpr int32_t kFaceNodeCount[7] = {0, 3, 4, 6, 9, 10, 16};
inline bool triangle(int32_t type) {
  return type == 1 || type == 3 || type == 5;
}
// Number of elements that share face f, and the first (element, class).
int32_t face_element_count(int32_t f);
void face_element(int32_t f, int32_t& element, int32_t& cls);

// The nodes of the split group of node i (empty when it has none).
std::vector<int32_t> split_group(int32_t i);
bool splitting_active();

}  // namespace merge
