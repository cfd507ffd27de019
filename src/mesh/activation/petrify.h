// Petrify ("PETRIFY"): parts held as rigid groups for a period of the run.
//
// Record c: 100 integers of ip_petrify_idata and 100 reals of
// ip_petrify_rdata from 100 (c - 1) + 1 (the words below, 1-based).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace petrify {

inline constexpr int64_t kWords = 100;
inline constexpr int32_t kKeyword = 187;
// Integer words.
inline constexpr int64_t kId = 1;
inline constexpr int64_t kType = 2;
inline constexpr int64_t kEntity = 3;
inline constexpr int64_t kOnFunction = 4;
inline constexpr int64_t kOffFunction = 5;
inline constexpr int64_t kNoRetire = 6;  // not 0: never retired after two switches
inline constexpr int64_t kOnFlag = 7;
inline constexpr int64_t kSwitches = 8;
inline constexpr int64_t kForced = 9;  // +1 on, -1 off at the next step
// Real words.
inline constexpr int64_t kOnTime = 1;
inline constexpr int64_t kOffTime = 2;
inline constexpr int64_t kStoredStep = 3;

// " Petrify ID <id> activated at time 0.100E-02" (or "deactivated"), padded
// to 55 characters.
std::string switch_line(int32_t id, bool on, double t);

// Group lists from the node group numbers (0: no group): the nodes of group g
// in descending node order at positions ptr[g-1] .. ptr[g]-1 (1-based) of
// list, groups that hold no node dropped; list is cleared behind the last
// node. Returns the number of groups kept.
int32_t build_group_lists(std::span<const int32_t> group, std::span<int32_t> ptr,
                          std::span<int32_t> list);

// Joins the groups of nodes tied to a master face to the group of the face's
// first node: every group of a joined pair takes the smaller number.
void merge_tied_groups(std::span<int32_t> group, std::span<const int32_t> merge_n2f,
                       std::span<const int32_t> node_merge_face,
                       std::span<const int32_t> merge_type, std::span<const int32_t> face_1);

}  // namespace petrify

void init_petrify_1_(std::span<int32_t> idata, std::span<double> rdata, std::span<int32_t> node,
                     std::span<const int32_t> rigid);
void petrify_switch_();
void petrify_switch_1_(std::span<int32_t> idata, std::span<double> rdata, std::span<int32_t> ptr,
                       std::span<int32_t> node, std::span<const int32_t> free,
                       std::span<const int32_t> rigid);
// The fragment search in group mode: marks is the node mask on entry and
// receives every node's group number.
void petrify_group_nodes_(std::span<int32_t> marks);
void petrify_reset_();
void petrify_update_velocity_();
// code: the nodes' translational boundary codes (ip_node_bc); empty for none.
void petrify_update_velocity_1_(std::span<const int32_t> ptr, std::span<const int32_t> list,
                                std::span<double> coord_new, std::span<const double> coord,
                                std::span<double> velo, std::span<double> acc,
                                std::span<const double> force, std::span<const double> mass,
                                std::span<const double> addmass, std::span<const int32_t> free,
                                std::span<const int32_t> code = {});
