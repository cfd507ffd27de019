// The contact's per-cycle set-up on the main thread: activation of the
// contact triangles, the contact time step at the start time, the nodal
// displacement of the cycle, and the triangle geometry update. Both the CPU
// set-up (csup_setup_) and the GPU-path set-up call these routines.
//
// Model arrays are passed by slot. The face and point double buffers
// (ip_csup_xf / ip_csup_xf0, ip_csup_xc / ip_csup_xc0) come in (current,
// previous) order: the lowest bit of the cycle counter picks which slot is
// current, and nothing is copied between the two.
//
// The set-up opens one OpenMP region. The routines below with loops, called
// inside a region, share them over its team (every thread calls them; what
// they return by reference each thread gets alike) and open a region of
// their own when called outside one (contact_team.h); csup_dt0_ and
// csup_part_contact_flag_reset_ are called by one thread.
#pragma once

#include <cstdint>
#include <span>

#include "database.h"

// ---- Set-up ------------------------------------------------------------------------------

// Flag words, masses, corner order and owning elements of the contact
// triangles from the face state of this cycle: triangles on interior faces,
// inside tied interfaces (unless a command keeps merged faces) and on faces
// grown a thousandfold switch off; the others switch on, and a triangle
// switched on sets the contact-rebuild word. Triangles with an on-the-fly
// geometry are tested against it every 101st call and stay as the test left
// them until the next test. Advances the geometry-check counter.
void csup_activate_(slot::I idat, slot::I face, slot::I conn, slot::I active, slot::S dens,
                    slot::I edge, slot::I part, slot::S parloc, slot::I idgeo, slot::I element,
                    slot::I gpu_nactive, slot::I face_1, slot::I face_2, slot::I face_3,
                    slot::I face_ext, slot::R face_area, slot::R face_ini_area,
                    slot::I face_contact, slot::I node_merge, slot::I merge_n2f,
                    slot::R node_coord);

// csup_activate_ of the model's triangles in two halves for the set-up's
// team. Every thread calls the first, which activates its share of the
// triangles (the static loop of csup_activate_, no closing barrier) and
// returns what they did; after a barrier of the caller the outcomes of all
// threads, or-ed, go to the second on one thread, which advances the
// counter, sets the rebuild word when a triangle switched on and fills the
// GPU lists.
unsigned csup_activate_share_();
void csup_activate_close_(unsigned outcome);
// Whether a triangle's switching on in the outcome forces a new search.
bool csup_activation_forces_search_(unsigned outcome);

// Stable time step of the contact springs into the first record's contact
// time step: min over the active triangles of 2 sqrt(m / (A k)) with k the
// largest penalty stiffness of the commands; 1e20 when no command has one.
void csup_dt0_(slot::I idat, slot::R rdat, slot::I active, slot::I conn, slot::S dens,
               slot::R node_coord);

// Displacement increment of every exterior, non-free contact node (velocity
// times dt at the start time) into ndisp, 1.1 times the diagonal of their box
// into the first record's displacement spread, and the largest increment
// into dmax.
void csup_compute_ndisp_(slot::R node_coord, slot::R node_old_coord, slot::S ndisp,
                         slot::I csup_node, slot::I node_free, slot::I node_ext, slot::R node_velo,
                         slot::R rdat, double& dmax);

// Clears the contact flag (word 60) of every part record.
void csup_part_contact_flag_reset_(slot::R part_rdata);

// ---- Triangle geometry ----------------------------------------------------------------------

// Face node coordinates of every exterior face into the current buffer; the
// previous node coordinates into the previous buffer as well when the
// contact-rebuild word is set or at the start time.
void csup_face_coord_(slot::R xf, slot::R xf_prev, slot::R node_coord, slot::R node_old_coord,
                      slot::I face_1, slot::I face_ext);

// Current coordinates of every contact point of the triangles on exterior
// faces, and with previous the previous ones, interpolated over the face
// buffers.
void csup_contact_coord_(slot::R xc, slot::R xc_prev, slot::R xf, slot::R xf_prev, slot::R xi,
                         slot::I face, slot::I ptr_pene, slot::I face_1, slot::I face_ext,
                         bool previous);

// Normal, area and heights of every triangle on an exterior face.
void cpu_contact_calc_normal_area_(slot::I face, slot::I conn, slot::S area, slot::S norm,
                                   slot::S h1, slot::S h2, slot::S h3, slot::I face_ext,
                                   slot::R node_coord);

// The same on a calling team without the barrier at the loop's end: a later
// barrier of the caller closes it.
void csup_triangle_normals_nowait_(slot::I face, slot::I conn, slot::S area, slot::S norm,
                                   slot::S h1, slot::S h2, slot::S h3, slot::I face_ext,
                                   slot::R node_coord);

// Curvature values (above, below the tangent plane) of every face.
void csup_face_crv_(slot::R face_center, slot::R face_norm, slot::I face_ext, slot::R node_coord,
                    slot::S fcrv);

// Curvature and penetration allowances of the active triangles and the
// characteristic triangle length w (1e10 with no active triangle).
void csup_node_penetration_gpu_(slot::I conn, slot::S npene, slot::I ptr_pene, slot::S pene,
                                slot::S gpu_pene, slot::I part, slot::S area, slot::S dens,
                                slot::I face, slot::S crv, slot::I active, slot::S fcrv,
                                slot::S gpu_crv, slot::I face_1, slot::R node_vabs, double& w);

// ---- Device path ----------------------------------------------------------------------------

// The largest speed of the nodes that are not free (node_free != 1) and lie
// on the exterior surface (node_ext != 0); 0 when there is none.
void compute_max_node_velocity_(std::span<const double> velocities, double& speed,
                                std::span<const int32_t> node_free,
                                std::span<const int32_t> node_ext);
// The largest node speed under the node velocity cap: a cap of 0 passes the
// speed, otherwise a speed above the cap, or not a number, becomes the cap.
double capped_node_speed_(double speed, double cap);
// The search budget of a cycle in which a device search is due: the budget
// less the step bound, 0 when a command became active in the step, at most
// 1.1 times the last search's budget (when there was one) and at least 1.1
// times the step bound; a NaN takes the bound it meets.
double csup_gpu_search_budget_(double budget, double step_bound, bool activated, double last);
