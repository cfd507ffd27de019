// Entry points of cracks, element activation, petrify, trimming and
// springback that the time loop and the acceleration step call.
#pragma once

#include <cstdint>
#include <span>

// ---- Cracks, element splitting and activation --------------------------------
void activate_element_();
// Failure state of switched-off activation groups: 1 before a group of stages,
// 2 after it.
void activate_element_set_fail_flag_(int32_t mode);
// Stress scaling of activating elements: 2 divides the stresses by the scale
// factor before the material stage, 1 multiplies them again after it.
void activate_element_scale_(int32_t mode);
// The earliest activation time after the current time of the elements that
// are off and wait for it (an activation time, not a function); 1e20 for none.
// The time step ends there at the latest, so that a model whose elements are
// all off does not step past their activation.
double activation_next_time_();
void petrify_();
// Rebuilds the reference state of a hexl, hexc or pric element from its
// current node positions and returns its shape-quality ratio in quality;
// other classes are left alone (quality unchanged).
void element_set_inifmat_(int32_t element, int32_t cls, double& quality);
// 1 when element `element` of class cls is petrified (moved as a rigid body).
int32_t petrify_check_(int32_t element, int32_t cls);
// Widens the order range (low, high) of the edge between nodes e1 and e2 by
// the faces shared through their split-node groups.
void node_splitting_edge_order_(int32_t e1, int32_t e2, int32_t& low, int32_t& high);
void node_splitting_fragment_distribution_();
void remesh_component_box_();
// Hands the forces (3 per node) of the untied copies of a copy group to the
// copy that a merge-failure tie holds.
void node_splitting_merge_forces_(std::span<double> force);
// Cohesive softening forces across split faces, added to the internal forces.
void node_splitting_csoft_();
// With the element stages on the device: adds the cohesive forces of the
// cycle to the node force sums once the device's forces have arrived.
void node_splitting_csoft_gathered_();
// Gives the copies of each copy group one master node and, on the exterior
// surface, one normal (3 per node); flags holds the free-node flag of every
// node (1: the node belongs to no active element).
void node_splitting_3_(std::span<int32_t> flags, std::span<double> normals);
// Smooths the surface around trimmed holes and flags the faces it handled
// (one flag per face).
void init_trim_hole_smooth_(std::span<int32_t> face_trim_flag);
// Node-splitting step; mode 1 with the working masses.
void node_splitting_(std::span<double> masses, int32_t mode);

// ---- Trimming, components and mesh tools --------------------------------------
// Words of one record of ip_remesh_box (first node ID, Nx, Ny, Nz, refinement
// and coarsening direction; the rest unused).
inline constexpr int kRemeshBoxRecordWords = 100;
// The component commands in deck order: pass 1 checks, echoes and returns the
// nodes, hexahedra and prisms they add; pass 2 writes them behind the
// "NODE", "ELEMENT_SOLID" and "ELEMENT_LPRISM" records of the grown store.
void define_component_(int32_t pass, int64_t& new_nodes, int64_t& new_hexahedra,
                       int64_t& new_prisms);
// The cut along the trim lines that are due (time past their trim time);
// trim_line_due_ tells whether one is, so the stages around it run apart.
void trimming_();
void trimming_1_();
bool trim_line_due_();
void trim_slab_();
void springback_();

// ---- Node splitting: the node a split copy stands for -------------------------
// The node a split copy was made from (a node that was not split: itself).
int32_t split_id_2_original_id_(int32_t node);
// Marks (1) every copy of each split node of which the mask (one entry per
// node) marks any copy: a node set or list that names a node covers all the
// copies the split build made of it.
void mark_split_copies_(std::span<int32_t> mask);
// The same for one node (internal index): marks its copies.
void mark_split_copies_of_(int32_t node, std::span<int32_t> mask);
// The face across the crack from face f; 0 when none.
int32_t split_face_neighbor_(int32_t face);
// Output services: nodal sheet thickness for forming output; element wall
// thickness (mode 1) and the part thickness kept as a history variable (mode 2).
void compute_sheet_thickness_(int32_t initial);
void thickness_(int32_t mode);
// Line through p along the unit direction n against triangle (a, b, c):
// barycentric coordinates l of p in the projected triangle; inside becomes 1
// on a hit (within 0.01) and is never cleared. A triangle whose projection has
// no area leaves both untouched.
void thickness_parloc_tri_(const double* a, const double* b, const double* c, const double* p,
                           const double* n, int32_t& inside, double* l);
// The measurement of mode 1 over the face, split, node and material arrays.
void thickness_1_(std::span<const int32_t> face_ext, std::span<const int32_t> face_1,
                  std::span<const int32_t> face_2, std::span<const int32_t> face_3,
                  std::span<const double> face_size, std::span<const double> face_area,
                  std::span<float> face_thickness, std::span<const int32_t> split_face_neigh,
                  std::span<const int32_t> split_n2m, std::span<const double> node_coord,
                  std::span<const double> mat_parm);
void thickness_2_();

// ---- Model build ---------------------------------------------------------------------
// ACTIVATE_ELEMENT: pass 1 returns the activation record count.
void init_activate_(int32_t& records, int32_t pass);
void init_petrify_();
void init_collapse_thickness_();
