// Augmentation factors and constraint lists of the nodes of higher-order
// elements, built by two passes at model build.
//
// Augmentation lists: every node lists the nodes of the smallest edge, face
// or element in whose interior it lies, each with the value of that node's
// positive-basis function at the node's position (ip_icon1 pointers,
// ip_icon2 nodes, ip_rcon2 factors). Constraint lists: a node on an order
// transition hangs on the corners of its edge or face with a force, a
// velocity and a mass weight (ip_jcon1 pointers and levels, ip_jcon2 masters,
// ip_scon2 weights); they share the structure with the node ties of MERGE and
// are resolved by levels (ip_jcon_ptr_node/ip_jcon_node constrained nodes,
// ip_jcon_ptr_free/ip_jcon_free free nodes per level).
//
// All node arrays are 1-based internal node indices held in 0-based spans.
#pragma once

#include <cstdint>
#include <span>

// Pass 1: counts. The node lists are ip_tetq_node ... ip_pric_node (element
// counts from iglobal_ words 1-9); the six part arrays are not used. icon1
// (n + 1) and jcon1 (2 (n + 1), which may hold MERGE counts and levels) come
// back as place pointers, with the hanging nodes' level in the second integer
// of jcon1 and hanging(i) = 1. naug and ncon: the augmentation and constraint
// totals.
void init_augfac_1_(std::span<const int32_t> tetq_node, std::span<const int32_t> tetc_node,
                    std::span<const int32_t> hexq_node, std::span<const int32_t> hexc_node,
                    std::span<const int32_t> priq_node, std::span<const int32_t> pric_node,
                    std::span<const int32_t> tetq_pid, std::span<const int32_t> hexq_pid,
                    std::span<const int32_t> tetc_pid, std::span<const int32_t> hexc_pid,
                    std::span<const int32_t> priq_pid, std::span<const int32_t> pric_pid,
                    std::span<const int32_t> face_1, std::span<const int32_t> face_4,
                    std::span<const int32_t> face_5, std::span<const int32_t> edge_1,
                    std::span<int32_t> icon1, std::span<int32_t> jcon1,
                    std::span<const int32_t> split_face_neigh, std::span<int32_t> hanging,
                    int32_t& naug, int32_t& ncon);

// Pass 2: fills the lists, resolves the levels (iglobal_ word 176 receives
// their number) and the level lists. free_list and cut are n-integer work
// arrays; merge_info holds 40 integers per node, the sixth the merge flag
// (2: cut out, handed to the spring merge). ncut (0 on entry) returns the
// number of nodes cut out of the constraint structure.
void init_augfac_2_(std::span<const int32_t> edge_1, std::span<const int32_t> face_1,
                    std::span<const int32_t> face_4, std::span<const int32_t> face_5,
                    std::span<const int32_t> icon1, std::span<int32_t> icon2,
                    std::span<double> rcon2, std::span<int32_t> jcon1, std::span<int32_t> jcon2,
                    std::span<double> scon2, std::span<int32_t> node_merge,
                    std::span<int32_t> merge_type, std::span<int32_t> free_list,
                    std::span<int32_t> cut, std::span<int32_t> jcon_ptr_free,
                    std::span<int32_t> jcon_free, std::span<int32_t> jcon_ptr_node,
                    std::span<int32_t> jcon_node, std::span<const int32_t> hexq_node,
                    std::span<const int32_t> hexc_node, std::span<const int32_t> pric_node,
                    std::span<const int32_t> node_type, std::span<const int32_t> split_face_neigh,
                    std::span<const int32_t> split_n2g, std::span<const int32_t> split_ptr,
                    std::span<const int32_t> split_list, std::span<int32_t> merge_info,
                    int32_t& ncut);

// Value of the k-th (1..40) function of the pric positive basis at
// (L1, L2, L3, zeta); 0 for k outside 1..40.
double pric_sfun_force_(double l1, double l2, double l3, double zeta, int32_t k);
