// The older contact routines of the library, called by no stage of the
// cycle: edge-to-edge penalty contact between two lists of element edges,
// the edge shape functions, the location of a point on a curved face along
// its node normals with a contact classification, and the tangents of a
// quadratic triangle.
#pragma once

#include <cstdint>
#include <span>

// Statistics of the face location: calls, Newton iterations in total and
// the most iterations of one call.
struct IccRecord {
  int32_t calls = 0;
  int32_t iterations = 0;
  int32_t most = 0;
};
extern IccRecord icc_;

// ---- Edges ------------------------------------------------------------------------

// An edge record holds the end nodes, then 0, 1 or 2 interior nodes (0 marks
// an empty slot); edge records are six words apart (the edge table layout).
inline constexpr int kEdgeWords = 6;
// Order of an edge: 1 (two nodes), 2 (three) or 3 (four).
int32_t edge_order(const int32_t* edge);

// Four values at s in [0, 1] along an edge of order p, in node order end 1,
// end 2, interior node near end 1, interior node near end 2: the position
// functions, and the weights that share a force out to the nodes.
void get_edge_shape_functions_(double s, double* values, int32_t p);
void get_edge_shape_functions_2_(double s, double* values, int32_t p);

// Tests a slave edge against a master edge (node arrays three reals per
// node): closest points of the end-node chords, the gap along the master's
// interpolated node normal, and whether the pair is in contact given the
// previous gap and the closing distance of the step dt. Always writes gap
// and contact (0 or 1); normal and the four force weights of each edge only
// when the closest points lie inside both chords. Parallel chords report no
// contact, with the distance between the chord lines as gap.
void check_edge_contact_(std::span<const double> coordinates, std::span<const double> velocities,
                         std::span<const double> normals, const int32_t* master,
                         const int32_t* slave, double previous_gap, double& gap, double* normal,
                         double* slave_weights, double* master_weights, int32_t& contact,
                         double dt);

// Words of the edge contact records.
namespace edge_contact {
inline constexpr int kDefinitionWords = 50;  // reals per definition
inline constexpr int kStart = 3, kEnd = 4, kForceSums = 10;
inline constexpr int kPartnerWords = 10;  // integers and reals per slave entry
inline constexpr int kBudget = 3;         // real word of the search budget
inline constexpr int kBoxWords = 6;       // reals per master entry
inline constexpr int kPairsPerMaster = 8;
}  // namespace edge_contact

// Edge-to-edge penalty contact of definition k (1-based). Slave entries
// slave_pointers(k) .. slave_pointers(k + 1) - 1 of slave_list and likewise
// the master entries; an entry holds an edge number (0: none) and is set to
// 0 when a node of the edge is flagged 1. Partner records (10 integers and
// 10 reals) and master boxes (6 reals) go by list position. Definition k
// keeps its bucket pointers at positions master_pointers(k) + k - 1 ..
// master_pointers(k + 1) + k - 1 and its entries at 8 (master_pointers(k) -
// 1) + 1 .. 8 (master_pointers(k + 1) - 1), so the pointer array holds
// (masters + definitions) words and the entry array 8 x masters. Reads the
// current time, the start time and the time step of the run.
void contact_3_(std::span<const int32_t> slave_pointers, std::span<const int32_t> master_pointers,
                std::span<int32_t> slave_list, std::span<int32_t> master_list,
                std::span<const double> coordinates, std::span<const double> velocities,
                std::span<double> forces, std::span<const double> speed_bounds,
                std::span<const double> masses, std::span<const double> normals,
                std::span<double> definitions, std::span<const int32_t> edges,
                std::span<int32_t> partner_slots, std::span<double> partner_reals,
                std::span<double> master_boxes, std::span<int32_t> bucket_pointers,
                std::span<int32_t> bucket_entries, std::span<const int32_t> node_flags, int32_t k);

// ---- Faces ------------------------------------------------------------------------

// A point located on a face of type 1-6 whose node coordinates and node
// normals (three reals per face node, in face order) are given.
struct FaceParlocQuery {
  const double* point = nullptr;
  const double* x = nullptr;
  const double* normals = nullptr;
  int32_t type = 0;
  double tolerance = 0.0;  // penetration tolerance s
  double speed = 0.0;      // speed of the point, widens s by 1.5 v dt / cos
  double dt = 0.0;
  double depth = 0.0;                   // near distance below which the force fades
  double face_area = 0.0;               // quadrilaterals: the area value of the limits
  const double* reference = nullptr;    // quadrilaterals: reference direction
  const double* node_normal = nullptr;  // quadrilaterals: normal at the point's node
  double shell_offset = 0.0;
  double offset_limit = 0.0;
  bool first_cycle = false;
};
struct FaceParlocResult {
  double xi[3] = {0, 0, 0};  // area coordinates, or (xi, eta, 0)
  double d = 0.0;            // distance along the interpolated node normals
  double offset = 0.0;       // shell offset added to d
  int32_t contact = 0;       // 1 contact, -1 near without force, 0 none
  double factor = 0.0;       // share of the force
  double outside = 0.0;      // distance of the point beyond the face edges
  double measure = 0.0;      // parametric excess beyond the face
};

// What a worker found: coordinates and distance d with p = sum N_i (x_i + d
// n_i), and the cosine between the interpolated node normal and the face
// normal there (1 when it has none).
struct FaceSurfacePoint {
  double xi[3] = {0, 0, 0};
  double d = 0.0;
  double cosine = 1.0;
  double face_normal[3] = {0, 0, 0};
  bool found = false;
};
void face_parloc_tri_(const FaceParlocQuery& q, FaceSurfacePoint& r);
void face_parloc_quad_(const FaceParlocQuery& q, FaceSurfacePoint& r);
// Location with contact classification; a failed location gives d and
// outside 1e10.
void face_parloc_(const FaceParlocQuery& q, FaceParlocResult& r);

// Tangents sum dN_i/dxi x_i and sum dN_i/deta x_i of a quadratic triangle:
// derivatives six per column (d/dxi, then d/deta), points three reals each,
// tangents a cleared 3 x 2 array by columns.
void dxdxi_(const double* derivatives, const double* points, double* tangents);
