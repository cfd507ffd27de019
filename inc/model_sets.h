// Sets, geometries and entity resolution: the geometry store and its inside
// tests, node marking, face buckets, bounds and volumes, the five set kinds,
// the resolution of (entity type, ID) targets into node, face, part and
// element selections, and node selection by logical expression.
//
// Masks hold one 32-bit word per internal node (or face), index 1 at [0];
// the caller clears a mask, resolution writes 1 for selected entries. A
// "caller keyword" argument is the keyword id used as message context: 0
// makes the call quiet and reports a missing entity by setting its ID (or an
// invalid type) to -1.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- Entity type codes of command targets --------------------------------------
inline constexpr int32_t kEntityNode = 0;
inline constexpr int32_t kEntityNodeSet = 1;
inline constexpr int32_t kEntityMaterial = 2;
inline constexpr int32_t kEntityFaceSet = 3;
inline constexpr int32_t kEntityElement = 4;
inline constexpr int32_t kEntityElementSet = 5;
inline constexpr int32_t kEntityPart = 6;
inline constexpr int32_t kEntityPartSet = 7;
inline constexpr int32_t kEntityGeometrySet = 8;
inline constexpr int32_t kEntityGeometry = 9;
inline constexpr int32_t kEntityLogical = 10;
inline constexpr int32_t kEntityAll = 100;
// Part-set ID standing for every part that has a material.
inline constexpr int32_t kPartSetAllWithMaterial = -100;

// ---- Geometry types and record ---------------------------------------------------
inline constexpr int32_t kGeoBox = 1;
inline constexpr int32_t kGeoSphere = 2;
inline constexpr int32_t kGeoPipe = 3;
inline constexpr int32_t kGeoEfp = 4;
inline constexpr int32_t kGeoSeedNode = 5;
inline constexpr int32_t kGeoPart = 6;
inline constexpr int32_t kGeoSpecimen = 7;
inline constexpr int32_t kGeoSeedCoordinate = 8;
inline constexpr int32_t kGeoPlane = 9;
inline constexpr int32_t kGeoCombination = 10;
inline constexpr int32_t kGeoEllipsoid = 11;
// Context id of messages about a geometry command: 3000 + type code.
inline constexpr int32_t kGeoMessageContextBase = 3000;

// Record of one geometry, sixteen reals (word k at [k - 1]); word 16 is the
// frame: the ordinal of a local coordinate system, -1 for a turned box, 0
// for global coordinates.
using GeoRecord = std::array<double, 16>;

// Layout of a geometry command in the keyword store (keyword id 54): the
// integer record starts with ID, coordinate-system ID, type code and
// include-transformation index; the real record holds 21 values; the
// character record starts with the 80-character title.
inline constexpr int kGeoIntegerWords = 4;
inline constexpr int kGeoRealWords = 21;
inline constexpr int kTitleWidth = 80;

// ---- Geometry store (set-up) -------------------------------------------------------
// Applies the include transformations to the real data of every geometry
// command; run once before init_primitive_.
void init_primitive_transform_();
// Set-up of all geometries. Pass 1 fills ip_geo_idata, ip_geo_buk0 and the
// search grids of part-surface geometries and returns in count the number of
// faces the cells will list; the caller then creates ip_geo_list (50 x count
// + 1), ip_geo_list_ptr and ip_geo_list_outside (count + G each). Pass 2
// fills the cell lists (growing ip_geo_list to the counted entries when they
// exceed it), writes "[ GEOMETRIES ]" and the binary info records 3001/3002.
// Reads the face table, exterior flags and node coordinates.
void init_primitive_(int32_t& count, int32_t pass);
// Include-transformation index of the first geometry command with the ID; 0
// when none.
int32_t geo_transformation_id_(int32_t geometry_id);

// ---- Geometry record and inside tests -------------------------------------------------
// Type code and record of the geometry with the ID. Missing: type 0, record
// zero, and with context 0 the ID becomes -1 (message 5 otherwise).
void get_geo_data_(int32_t& geometry_id, int32_t& type, GeoRecord& record, int32_t context);
// Inside test of one point (global coordinates); the flag is only set (a
// combination starts it at 0). Type 0 sets it to 1.
void geometry_inside_(std::span<const double, 3> point, const GeoRecord& record, int32_t type,
                      int32_t& inside, double tolerance);
// The test of a single geometry of any type but the combination.
void geometry_inside_1_(std::span<const double, 3> point, const GeoRecord& record, int32_t type,
                        int32_t& inside, double tolerance);
// The point in the frame of a record (word 16: coordinate system, the
// record's own axes for -1, else global).
void geo_point_to_local_(const double* point, const GeoRecord& record, double* local);
// Faces of part-geometry bucket set `set` (counts per axis) in the buckets
// from `cell` (1-based per axis) to the last along + `axis` (0 x, 1 y, 2 z),
// bucket after bucket, whose corner box widened by 10 % of its extent holds
// the point's two coordinates across the ray.
void geo_part_ray_faces_(int32_t set, const int32_t* counts, const int32_t* cell, int axis,
                         const double* point, std::vector<int32_t>& faces);
// Triangles of a 16-node (cubic) quadrilateral face by positions in its node
// list.
extern const int kCubicQuadTriangles[18][3];
// Decision step of the part-surface test over candidate faces [first, last)
// of the list; sets inside to 1 or 0.
void geo_point_inside_part_(std::span<const double, 3> point, std::span<const int32_t> candidates,
                            int32_t first, int32_t last, double tolerance, int32_t& inside,
                            int32_t ray_axis);
// Crossing of the ray along ray_axis (1 x, 2 y, 3 z) from p with triangle
// ABC; lowers distance and sets value when the triangle is crossed nearer.
void geo_check_inside_b_(const double* a, const double* b, const double* c, const double* p,
                         double& value, double& distance, int32_t ray_axis);

// A geometry prepared for many point tests: the record of the geometry and,
// for a combination, of every member, fetched once (no rescan of the store
// per point; a plane's default tolerance is computed once).
class GeoQuery {
 public:
  // Fetches with the context of get_geo_data_; ok() is false when the
  // geometry is missing (quiet context).
  GeoQuery(int32_t geometry_id, int32_t context);
  bool ok() const { return type_ != 0 || found_; }
  int32_t type() const { return type_; }
  const GeoRecord& record() const { return record_; }
  // geometry_inside_ with the prepared members.
  bool inside(const double* point, double tolerance) const;

 private:
  struct Member {
    int32_t sign, type;
    GeoRecord record;
  };
  int32_t type_ = 0;
  bool found_ = false;
  GeoRecord record_{};
  std::vector<Member> members_;
};

// ---- Node marking and per-cycle upkeep ---------------------------------------------------
// Marks the nodes inside a geometry (1 for positive members of a combination,
// 0 for negative ones, zero members skipped). Missing geometry or member with
// context 0: the ID becomes -1.
void mark_nodes_in_geometry_(int32_t& geometry_id, std::span<int32_t> node_mask, int32_t context);
// Marks every node of every element of the first element set with the ID.
void mark_nodes_in_element_set_(int32_t set_id, std::span<int32_t> node_mask);
// Clears word 2 of every geometry's ip_geo_rdata record unless it holds -1e20.
void update_geo_data_();

// ---- Face bucket sort ---------------------------------------------------------------------
// Sorts n faces into a uniform grid over their enlarged box: counts (nx, ny,
// nz), box (min, max), cell pointers (n + 1 entries, ptr[c - 1] for cell c)
// and the sorted list (at least ratio x n + 1 entries).
void bucket_sort_faces2_(std::span<const int32_t> faces, int32_t n, int32_t ratio,
                         std::span<int32_t> pointers, std::span<int32_t> sorted,
                         std::span<int32_t, 3> counts, std::span<double, 6> box);
void bucket_sort_faces2_1_(std::span<const int32_t> faces, int32_t n, int32_t ratio,
                           std::span<int32_t> pointers, std::span<int32_t> sorted,
                           std::span<int32_t, 3> counts, std::span<double, 6> box,
                           std::span<const double> coordinates);

// ---- Bounds, volumes, point-to-triangle distance ----------------------------------------
// Bounding box of a geometry; frame 0 global, 1 the geometry's own frame.
void get_geo_bounds_(const GeoRecord& record, int32_t type, std::span<float, 3> lower,
                     std::span<float, 3> upper, int32_t frame);
void get_geo_volume_(const GeoRecord& record, int32_t type, double& volume);
// Volume sum cx nx A and corner box over the exterior faces of list entries
// first..last (1-based).
void get_geo_part_data_(std::span<const int32_t> faces, int32_t first, int32_t last,
                        std::span<float, 3> lower, std::span<float, 3> upper, double& volume);
// Distance measure from P to triangle ABC: 0.999 |e| above the triangle,
// sqrt(0.999 e^2 + r^2 + x^2) beyond one edge, the corner distance (less
// 0.001 e) beyond two; e is the signed normal distance. Updates both outputs
// when smaller than the distance passed in; a zero-area triangle changes
// nothing.
void geo_check_inside_(const double* a, const double* b, const double* c, const double* p,
                       double& normal_distance, double& distance);

// ---- Entity resolution ----------------------------------------------------------------------
// Record of a set command in the integer keyword store of its keyword:
// first..last are 1-based positions of its values; the record number is
// 7 (k - 1) + 1 for the k-th record. A missing set sets set_id to -1.
void find_set_(int32_t& set_id, int32_t keyword, int32_t& first, int32_t& last, int32_t& record,
               int32_t& reserved, int32_t caller);
// Expands a SET_NODE (node mask), SET_FACE (face mask) or SET_ELEMENT (pairs
// appended to `pairs`) record.
void mark_set_(int32_t& set_id, int32_t keyword, std::span<int32_t> output, int32_t caller,
               std::vector<int32_t>* pairs = nullptr);
void mark_nodes_in_entity_(std::span<int32_t> node_mask, int32_t& type, int32_t& id,
                           int32_t caller);
void mark_faces_in_entity_(std::span<int32_t> face_mask, int32_t type, int32_t& id, int32_t caller);
// The part user IDs of a part set (or -100: every part with a material).
void mark_parts_in_set_(std::vector<int32_t>& list, int32_t& count, int32_t& set_id,
                        int32_t caller);
void mark_parts_in_entity_(std::vector<int32_t>& list, int32_t& count, int32_t type, int32_t id,
                           int32_t caller);
// Node resolution with higher-order completion (types 0, 1, 5, 6, 7).
void mark_nodes_in_set_(int32_t type, int32_t id, std::span<int32_t> node_mask, int32_t caller);
// Membership flags (one per element of the class, 1..9 or 100): 1 when every
// node of the element is selected by the entity.
void mark_elements_in_set_(int32_t type, int32_t id, int32_t cls, std::span<int32_t> flags,
                           int32_t caller);
// Adds the inside nodes of edges with both ends marked, then the interior
// nodes of faces with every corner marked.
void add_higher_order_nodes_(std::span<int32_t> node_mask);

// ---- Sets ------------------------------------------------------------------------------------
// Two passes each: pass 1 checks and returns the total list length; the
// caller sizes the list arrays (ip_part_set_list total, ip_element_set_list
// 2 x total, ip_face_set_list total) and ids/pointers from the command
// counts; pass 2 fills them. init_part_set_ runs before the element tables
// when the model build has no element tables yet.
void init_part_set_(int32_t& total, int32_t pass);
void init_element_set_(int32_t& total, int32_t pass);
void init_face_set_(int32_t& total, int32_t pass);
void init_geo_set_();
// Marks (1) the parts with an element having a corner node inside the
// geometry, in a mask over internal part indices.
void mark_parts_in_set_2_(std::span<int32_t> part_mask, const GeoQuery& geometry);
void write_part_set_info_();
void write_node_set_info_();
void write_element_set_info_();
void write_face_list_();

// ---- Logical expressions ---------------------------------------------------------------------
// Definitions of node selections by logical expression: ID and 80-character
// text. No deck command supplies them yet; the store is filled by callers.
struct LogicalDefinition {
  int32_t id;
  std::string text;
};
std::vector<LogicalDefinition>& logical_definitions_();
// Fills node_mask (previous content lost) with the nodes selected by the
// definition with the ID; a missing ID is message 47 in the caller's context.
void mark_nodes_in_logical_expression_(int32_t id, std::span<int32_t> node_mask, int32_t caller);
void mark_nodes_in_logical_expression_1_(std::string_view text, std::span<int32_t> node_mask);

// ---- Seed growth (model build service) ----------------------------------------------------
// Grows a patch of exterior faces from a seed and marks it: start mode 0
// takes two node IDs in seed (the second may be 0), start mode 1 a face
// number in seed[0]. kind 12 marks the patch's nodes in the node mask, 13 its
// faces. angle in degrees (0 = 45); direction is normalised first. The mask
// holds max(nodes, faces) + 1 further words of work space.
void set_seed_(std::span<const int32_t> seed, int32_t kind, std::span<int32_t> mask, double angle,
               int32_t start_mode, const double* direction);
// The worker: the direction is normalised in place (a zero vector stays zero:
// each face is then compared with the face it is reached from). A seed node
// ID that is no node stops the run with message 16 in the seed-node
// geometry's context.
void set_seed_1_(std::span<const int32_t> seed, int32_t kind, std::span<int32_t> mask, double angle,
                 int32_t start_mode, std::span<double, 3> direction);
// Stops with message 19 when two commands of the keyword (SET_NODE or
// SET_FACE) carry the same set ID; records are the keyword's integer data
// (each command's record begins with its set ID and ends with -14378), work
// holds one entry per command.
void check_set_(std::span<const int32_t> records, int32_t keyword_id, std::span<int32_t> work);
