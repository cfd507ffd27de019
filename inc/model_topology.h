// Mesh topology of the model build: every element face and edge stored once
// with the elements that share it, the generated higher-order nodes, the
// connectivity checks and the surface lists (exterior-face neighbours,
// edge-to-face, node-to-face, the exterior-face bucket grid).
//
// The routines read and write the named arrays of the model database
// (ip_face_1 .. ip_face_7, ip_edge_1 .. ip_edge_3, the per-class node, face
// and edge tables, the node tables) and take the counts from iglobal_.
// Pass words: 1 counts, 2 fills.
#pragma once

#include <cstdint>
#include <span>

// ---- Faces and edges with their sharers ------------------------------------------
// Builds ip_face_1..3 and ip_edge_1..3 and sets the face and edge counts;
// returns in non_corner the number of non-corner face nodes (the size of
// ip_face_5).
void init_face_1_(int32_t& non_corner);
// Face pass of one solid class; faces and pairs run on from call to call.
void init_face_1b_(int32_t cls, int32_t& faces, int32_t& pairs);
// Edge pass of one class (solid or shell); the edge count is the iglobal_ word.
void init_edge_1b_(int32_t cls, int32_t& pairs);
// Local face (1-based) of the element whose corners are the given ones; 0 if
// none, and always 0 for shells.
void check_face_(int32_t index, int32_t cls, std::span<const int32_t, 4> corners,
                 int32_t corner_count, int32_t& local);
// 1 when the element has a local edge joining a and b (either direction).
void check_edge_(int32_t index, int32_t cls, int32_t a, int32_t b, int32_t& flag);

// ---- Completion: higher-order nodes, element-to-face/edge tables ----------------
// Needs ip_face_4 (NF + 1), ip_face_5 (the non-corner count) and the per-class
// face and edge tables; raises the node count by the nodes it numbers.
void init_face_2_();
// The fatal report of an element whose face cannot be matched.
[[noreturn]] void error_connectivity_(int32_t index, int32_t cls, std::span<const int32_t> nodes);

// ---- Generated nodes and node kinds --------------------------------------------------
// Nodes nf+1 .. n get user IDs above the largest node ID, straight-sided
// positions and boundary codes; then the initial coordinates are copied.
void init_node_3_(int32_t nf, int32_t n);
void init_node_4_();

// ---- Node normals, node areas, corner normals, mesh smoothing ------------------------
// Fills ip_cnorm_ptr with end pointers of the corner counts of the faces with
// one element pair and returns the length of the corner-normal list.
void init_node_normal_1_(int32_t& total);
// Node normals, areas and corner normals of the exterior faces, the smoothing
// of generated higher-order nodes, the edge angles; the initial coordinates
// become the current ones. The lists hold node user IDs of refinement
// interfaces; nodes above nf are generated (only those are curved).
void init_node_normal_2_(int32_t nf, std::span<const int32_t> first_refine,
                         std::span<const int32_t> second_refine);
// Adds the shares of area `area` of face `face` (by its type code) to node_area.
void add_to_node_area_(int32_t face, double area, std::span<double> node_area);

// ---- Higher-order node positions and displacements --------------------------------
// Re-centres the generated (index above nf) interior nodes of hexq, hexc and
// pric elements between their face nodes; x0 follows x.
void adjust_internal_nodes_(int32_t nf);
// Re-places the edge and face nodes next to flagged corners and the interior
// nodes of one hexc element (64 internal node indices); placed nodes are flagged 1.
void hexc_higher_order_node_coord_(std::span<const int32_t, 64> nodes, std::span<double> x,
                                   std::span<int32_t, 64> flags);
// Displacements u of the interior nodes of edges, faces and hexc elements that
// reproduce x - x0 through their augmentation rows, from the displacements of
// the other nodes; run in this order after the corners' u is set.
void edge_displacement_(std::span<const double> x, std::span<const double> x0,
                        std::span<double> u);
void face_displacement_(std::span<const double> x, std::span<const double> x0,
                        std::span<double> u);
void hexc_int_displacement_(std::span<const double> x, std::span<const double> x0,
                            std::span<double> u, std::span<const int32_t> icon1,
                            std::span<const int32_t> icon2, std::span<const double> rcon2);

// ---- Element checks -------------------------------------------------------------
void check_for_bad_elements_();
void init_check_duplicated_elements_();

// ---- Exterior-face neighbours and local face numbers ---------------------------------
void init_face_3_();
void init_face_4_();
void init_face_local_face_id_();

// ---- Surface lists ------------------------------------------------------------------
void init_edge_face_list_(int32_t& count, int32_t mode);
void init_edge_face_list_1_(int32_t& count, int32_t mode);
void init_node_face_list_(int32_t& count, int32_t pass);
void init_bucket_sort_external_faces_(int32_t& count, int32_t mode);
