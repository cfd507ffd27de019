// Point-to-triangle candidate search of the CPU contact path: the triangles'
// widened boxes, the box of the contact nodes, a uniform grid of cells filled
// by a counting sort of the boxes, and for every contact point of every
// searching triangle the row of triangles it may touch before the next
// search (ip_csup_gpu_coll).
//
// The stages take the model's 1-based arrays as spans from their first entry
// (entry j at [j - 1]) and read the counts (triangles, points, candidate
// slots, contact nodes) from the global record. Called inside an OpenMP
// region, every thread of its team calls them and they share their loops
// over it (contact_team.h); their results (the spans and references they
// fill) must then be shared by the team, and one thread writes them.
// Outside a region each opens its own. Results are the same for any team.
#pragma once

#include <cstdint>
#include <span>

// Runs a search over the model's contact arrays with the tolerance 2 x the
// search budget: boxes, node box, grid and point rows, with the current point
// coordinates chosen by the step parity. count enters with the previous
// widest row (candidate_columns; the slots after it are empty in every row)
// and returns the new one. The first search of a run at which some point
// qualifies for more triangles than its row holds writes one attention line
// with the number of such points.
void cpu_contact_run_(int32_t& count);

// Widened boxes (ip_csup_bound) of the triangles on exterior faces and the
// largest extent per axis of any such triangle's own box. Called on a team,
// side_max is written by one thread without a closing barrier: the team
// reads it after a later one.
void csup_triangle_bound_(std::span<const int32_t> conn, std::span<const int32_t> face,
                          std::span<float> bound, std::span<const int32_t> face_ext,
                          std::span<const double> node_coord, double tol,
                          std::span<double, 3> side_max);

// Box of the contact nodes that are not free, widened by 0.001 of its
// extent on each side.
void csup_bucket_bound_(std::span<const int32_t> csup_node, std::span<const int32_t> node_free,
                        std::span<const double> node_coord, std::span<double, 3> box_lo,
                        std::span<double, 3> box_hi);

// Grid of about e x ntri cells (e the cells-per-triangle factor of the first
// contact record, at most 20), coarsened while the cell lists would exceed
// 40 x ntri entries; the lists of the cells (ptr, list) in descending triangle
// number; adapts e to the fullest cell. An axis without extent gets one cell.
void csup_bucket_sort_(std::span<int32_t> idat, std::span<const int32_t> conn,
                       std::span<int32_t> ptr, std::span<int32_t> list,
                       std::span<const int32_t> face, std::span<const float> bound,
                       std::span<const int32_t> face_ext, std::span<const int32_t> node_free,
                       std::span<const double, 3> box_lo, std::span<const double, 3> box_hi,
                       std::span<int32_t, 3> dims, std::span<const double, 3> side_max);

// Candidate rows of every point (empty for points of triangles whose flag
// word is not exactly 1 or whose face is interior); count enters with the
// previous widest row and returns the new one, full_rows the number of
// points that qualified for more triangles than their row holds (each keeps
// the nearest).
void csup_p2t_search_(std::span<const int32_t> active, std::span<const int32_t> face,
                      std::span<const int32_t> ptr_pene, std::span<const int32_t> ptr,
                      std::span<const int32_t> conn, std::span<const float> norm,
                      std::span<int32_t> coll, std::span<const float> pene,
                      std::span<const int32_t> list, std::span<const double> xc,
                      std::span<const float> h1, std::span<const float> h2,
                      std::span<const float> h3, std::span<const float> crv,
                      std::span<const int32_t> face_ext, std::span<const double> node_coord,
                      std::span<const int32_t, 3> dims, std::span<const double, 3> box_lo,
                      std::span<const double, 3> box_hi, double tol, int32_t& count,
                      int64_t& full_rows);
