// Mesh accessors of the model database: user-ID maps and entity lookups,
// element, face and node topology queries, parametric locations and
// geometric queries.
//
// Numbers: the user ID is the number written in the deck; the internal index
// is the 1-based position of the entity in the arrays of its kind (for an
// element, within its class); the keyword-record index is the position of
// the command among the commands of its keyword. Element classes are the
// codes of element_classes.h. The routines read the named arrays afresh at
// every call and keep no state; none may overlap a growth of a named array.
//
// Routines that fill a caller's list take its capacity from the span, write
// at most that many entries, set the count written and return 1 when entries
// had to be left out (0 otherwise).
#pragma once

#include <cstdint>
#include <span>

#include "database/slots.h"

// ---- User-ID maps and entity lookups ----------------------------------------
// A context argument is a keyword id used as the message context when an ID
// is missing: 0 returns 0 silently; otherwise the missing ID is reported
// (message 16, 1 or 13 in that keyword's context) and the run stops.

int32_t node_u2i_(int32_t id, int32_t context);
int32_t node_i2u_(int32_t index);
// Keyword-record index of the "NODE" command that defines the ID; 0 when none
// (also once the node commands have been dropped after the model build).
int32_t node_u2k_(int32_t id);
// Current coordinates and velocity of a node by user ID; a missing node stops
// the run with message 16 in the context of "FUNCTION".
void node_coordinate_(int32_t id, std::span<double, 3> xyz);
void node_velocity_(int32_t id, std::span<double, 3> v);

// Internal index and current class of a user element ID; both 0 for an ID
// outside 1..largest element ID or without element.
void element_u2i_(int32_t id, int32_t& index, int32_t& cls);
// User ID of an element: classes 1-9 and 100 from their tables, class 200
// (rebar truss lookup) the index itself, 0 for other classes and indices
// outside the class.
int32_t element_i2u_(int32_t index, int32_t cls);
int32_t solid_i2u_(int32_t index, int32_t cls);
void element_i2k_(int32_t index, int32_t cls, int32_t& record, int32_t& record_class);
int32_t element_pid_(int32_t index, int32_t cls);
int32_t element_mat_id_(int32_t index, int32_t cls);
int32_t element_mat_type_(int32_t index, int32_t cls);
int32_t element_eos_(int32_t index, int32_t cls);

int32_t part_u2i_(int32_t id, int32_t context);
int32_t part_i2u_(int32_t part);
int32_t part_mid_(int32_t part);
int32_t part_mtype_(int32_t part);
int32_t part_u2k_(int32_t id);
int32_t part2rigid_(int32_t part);
int32_t part_i2r_(int32_t part);
inline constexpr int kPartTitleWidth = 160;
void get_part_title_(int32_t part, std::span<char, kPartTitleWidth> title);
int32_t mat_u2i_(int32_t id);
int32_t mat_i2u_(int32_t index);
int32_t mat_type_(int32_t index);
int32_t eos_i2u_(int32_t index);

int32_t csys_u2i_(int32_t id, int32_t context);
int32_t load_curve_u2i_(int32_t id);
int32_t path_u2i_(int32_t id);
int32_t table_u2i_(int32_t id);
int32_t field_u2i_(int32_t id);
int32_t sensor_u2i_(int32_t id);
int32_t sensor_thickness_u2i_(int32_t id);
int32_t joint_u2i_(int32_t id);
int32_t section_u2i_(int32_t id);
int32_t csys_type_(int32_t index);
int32_t curve_i2u_(int32_t index);
int32_t argument_type_(int32_t index);
int32_t curve_3d_u2i_(int32_t id);
void table_dimension_(int32_t id, int32_t& first, int32_t& second);
// Position (1-based) of the first of the first n values equal to value; 0
// when there is none or n <= 0 (n is bounded by the span).
int32_t search_in_array_(int32_t value, std::span<const int32_t> values, int32_t n);

// ---- User-ID maps of the stores ------------------------------------------------
// A store maps user IDs to its records through an array indexed by ID. The
// array is dense when its length costs at most 16 words per record (or 4M IDs
// whatever the count); otherwise it keeps only the small IDs and the others
// are held sparse, in a sorted index of the records, so that an ID near 2^31
// costs no gigabytes.

// Length of the dense map of `entries` records whose largest ID is largest_id.
int64_t dense_id_map_length_(int32_t largest_id, int64_t entries);
// Record k (1..count) of width `width` of the table whose word `field` is id
// (the first such), through the sorted index; 0 when none.
int32_t sparse_id_lookup_(slot::I table, int32_t width, int32_t field, int32_t count, int32_t id);
// The IDs of the table's records were (re)written: its sorted index is built anew.
void id_map_changed_(slot::I table);

// ---- Element, face and node topology -----------------------------------------

// Internal node indices of an element in local order (classes 1-9, 100, 101);
// returns the count written, 0 for another class.
int32_t element_nodes_(int32_t index, int32_t cls, std::span<int32_t> nodes);
void set_element_mnode_(int32_t index, int32_t cls, std::span<const int32_t> nodes);
int32_t element_face_(int32_t local, int32_t index, int32_t cls);
int32_t element_edge_(int32_t local, int32_t index, int32_t cls);
int32_t face_type_(int32_t face);
// Corners 1-4 (a triangle's fourth 0), then the further nodes without a gap;
// zeros after them.
void get_face_nodes_(int32_t face, std::span<int32_t, 16> nodes);
int32_t get_face_mnodes_(int32_t face, std::span<int32_t> nodes);
void get_face_part_(int32_t face, int32_t& part);
// User ID of the element of an exterior face: of a face between two
// elements, the one that has not failed (by the exterior flag).
int32_t external_face_id_to_element_id_(int32_t face);
// Integration points next to the face in the same element.
void face_to_local_ip_list_(int32_t face, std::span<int32_t, 16> points);
void ip_external_face_(int32_t index, int32_t cls, int32_t point, std::span<int32_t, 3> faces,
                       std::span<double, 3> shares);

// Face with the given corners (any start, either direction); order > 0 keeps
// only elements of that polynomial order (and no shells from 2 on). The
// arrays are the node-to-element pointers and pairs and ip_face_1.
int32_t face_nodes_2_face_id_(std::span<const int32_t> ccon1, std::span<const int32_t> ccon2,
                              std::span<const int32_t> face1, std::span<const int32_t, 4> corners,
                              int32_t order);
int32_t corner_nodes_2_face_id_(std::span<const int32_t, 4> corners, int32_t order);
// The only element of the boundary face with those corners; a face between
// two elements stops the run ("Error: Not an external face").
void face_nodes_2_element_id_(std::span<const int32_t, 4> corners, int32_t& index, int32_t& cls);
int32_t get_faces_using_node_(int32_t node, std::span<int32_t> faces, int32_t& count);
int32_t get_faces_using_node_2_(int32_t node, int32_t element_id, std::span<int32_t> faces,
                                int32_t& count);
// Pairs (face, side) bounding the part: side +1 when the part's element is
// the face's first, -1 when it is the second.
int32_t get_external_part_faces_(int32_t part, std::span<int32_t> pairs, int32_t& count);

int32_t node_splitting_group_(int32_t node);
int32_t node_splitting_group_list_(int32_t node, std::span<int32_t> nodes, int32_t& count);
int32_t split_node_2_node_list_(int32_t node, int32_t& count, std::span<int32_t> nodes);
int32_t node_splitting_master_(int32_t node);
int32_t node_external_(int32_t node);
int32_t node_part_list_(int32_t node, int32_t& count, std::span<int32_t> parts);
int32_t check_node_dummy_(int32_t node);

// Elements sharing a corner node (or a split copy of one) with the element,
// as pairs (index, class), in order of first meeting.
int32_t element_neighbor_list_(int32_t index, int32_t cls, std::span<int32_t> pairs,
                               int32_t& count);
// Corners of the element that belong to no other element: a node of its own,
// or a split copy that stands alone in its copy group (or left it).
int32_t element_global_corner_(int32_t index, int32_t cls);
// Gives the element the lone size factor 0.75 when at least 3 (tetrahedra)
// or 4 (hexahedra and prisms) of its corners belong to no other element; a
// stored lower factor stays. Called at the build and again as cracks leave
// corners on their own.
void set_lone_corner_factor_(int32_t index, int32_t cls);
void reset_exterior_element_();
void mark_exterior_element_(int32_t index, int32_t cls);
int32_t element_ext_(int32_t index, int32_t cls);
double element_thickness_(int32_t index, int32_t cls);
void set_element_part_thickness_(int32_t index, int32_t cls, double thickness);
double element_part_thickness_(int32_t index, int32_t cls);
int32_t empty_part_(int32_t part);
double part_volume_(int32_t part);
int32_t part_num_element_(int32_t part);

// ---- Parametric locations and geometric queries ------------------------------
// Parametric points are four doubles (shape_functions.h); tol 0 means 1e-6.

// Parametric coordinates of x in the element over the given node coordinates
// (three per node), or the current ones. start 1 takes the caller's xi as the
// start of the hexahedron and prism iterations; dir is the direction of the
// shell test. A point that cannot be located comes back with a marker far
// outside the element.
void element_inside_parloc_1_(int32_t index, int32_t cls, std::span<const double, 3> x,
                              std::span<double, 4> xi, std::span<const double> coords, double tol,
                              std::span<const double, 3> dir, int32_t start);
void element_inside_parloc_(int32_t index, int32_t cls, std::span<const double, 3> x,
                            std::span<double, 4> xi, double tol, std::span<const double, 3> dir,
                            int32_t start);
void element_inside_(int32_t index, int32_t cls, std::span<const double, 3> x, double tol,
                     std::span<const double, 3> dir, int32_t start, std::span<double, 4> xi,
                     int32_t& inside);
double element_dist_(int32_t index, int32_t cls, std::span<const double, 3> x);
void parloc_corner_node_(std::span<const double, 3> x, int32_t node, std::span<double, 4> xi,
                         int32_t& index, int32_t& cls);

void xi_coord_(int32_t index, int32_t cls, std::span<const double, 4> xi, std::span<double, 3> x);
void coordinate_at_parametric_location_(int32_t index, int32_t cls, std::span<const double, 4> xi,
                                        std::span<double, 3> x);
void velocity_at_parametric_location_(int32_t index, int32_t cls, std::span<const double, 4> xi,
                                      std::span<double, 3> v);
void face_coord_at_parametric_location_(int32_t face, std::span<const double, 3> s,
                                        std::span<double, 3> x);
void face_parloc_at_face_node_(int32_t face, int32_t node, std::span<double, 3> s);
void face_normal_at_parametric_location_(int32_t face, std::span<double, 3> s,
                                         std::span<double, 3> normal);
int32_t face_inside_(std::span<const double, 3> s, double type, double tol);

void element_center_(int32_t index, int32_t cls, std::span<double, 3> c);
void element_center_initial_(int32_t index, int32_t cls, std::span<double, 3> c);
void element_center_velocity_(int32_t index, int32_t cls, std::span<double, 3> v);
void face_center_initial_(int32_t face, std::span<double, 3> c);
double element_volume_(int32_t index, int32_t cls);
double element_mass_(int32_t index, int32_t cls);
double element_size_(int32_t index, int32_t cls);
void element_bounding_box_(int32_t index, int32_t cls, std::span<double, 6> box);
void face_xmin_xmax_(int32_t face, std::span<double, 3> lo, std::span<double, 3> hi);
// Unit outward normal of a local face; returns its length before
// normalisation.
double element_face_normal_(int32_t index, int32_t cls, int32_t local, std::span<double, 3> n);
double get_maximum_node_velocity_();

// ---- Routines a compiled user-material library calls --------------------------
// Exported from the executable under their plain names, every argument by
// address. element_neighbor_list_ writes at most *capacity pairs (two
// integers each) and returns 1 when neighbours had to be left out.
extern "C" {
int32_t element_i2u_(const int32_t* index, const int32_t* cls);
void element_nodes_(const int32_t* index, const int32_t* cls, int32_t* nodes);
int32_t element_neighbor_list_(const int32_t* index, const int32_t* cls, int32_t* pairs,
                               int32_t* count, const int32_t* capacity);
double element_volume_(const int32_t* index, const int32_t* cls);
void ip_coord_(const int32_t* index, const int32_t* cls, const int32_t* point, double* xyz);
double ip_volume_(const int32_t* index, const int32_t* cls, const int32_t* point);
double ip_initial_volume_(const int32_t* index, const int32_t* cls, const int32_t* point);
}
