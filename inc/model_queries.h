// Model queries behind the built-in names of the expression language that
// look into the running model: part extents and boxes, part mass and damage,
// the greatest pressure, plastic strain and damage of a part with the place
// where it occurs, weighted history sums, enclosed volumes of geometries and
// face sets, the distance to the nearest exterior face, the buried-charge
// pressure, Airy wave kinematics and node coordinates from the deck.
//
// Part IDs are user IDs, part indices internal 1-based indices. The part
// queries cache their results in the part query store ip_part_rdata (1,000
// reals per part): mass and damage until the next cycle (function_reset_),
// greatest pressure, plastic strain and damage until the next time advance
// (reset_time_history_data_), the bounding box and weighted sums by their own
// time stamps. Part scans run in parallel over the part's elements in fixed
// blocks combined in order, so results and tie rules do not depend on the
// thread count.
#pragma once

#include <cstdint>
#include <span>

// Words of the part query store row (1-based).
inline constexpr int kPartQueryWidth = 1000;
inline constexpr int kPartQueryMass = 54;
inline constexpr int kPartQueryAddedMass = 55;
inline constexpr int kPartQueryDamage = 56;
inline constexpr int kPartQueryBoxStamp = 70;
inline constexpr int kPartQueryPressure = 101;     // 101 value, 102-104 position, 105 flag
inline constexpr int kPartQueryPlastic = 111;      // 111 value, 112-114 position, 115 flag
inline constexpr int kPartQueryDamageMax = 116;    // 116 value, 117-119 position, 120 flag
inline constexpr int kPartQueryWeightStamp = 144;  // 144 time, 145 total, 146-148, 149

// Greatest x.direction (or v.direction) over the part's nodes, -1e20 for a
// part without nodes or an unknown part. The direction is not normalised.
double part_xmax_(int32_t part_id, std::span<const double, 3> direction);
double part_vmax_(int32_t part_id, std::span<const double, 3> direction);
double part_xmax_1_(int32_t part_id, std::span<const double, 3> direction,
                    std::span<const double> values);
// Oriented box of the part's nodes from their second moments: centre,
// extents along the three axes, the axes (row k = axis k).
void part_bounding_box_(int32_t part_id, std::span<double, 3> centre, std::span<double, 3> extents,
                        std::span<double, 9> axes);
void part_bounding_box_1_(int32_t part_id, std::span<double, 3> centre,
                          std::span<double, 3> extents, std::span<double, 9> axes,
                          std::span<const double> coord, std::span<double> rdata);
// Mass of the part's elements that have not failed and the mass added by
// mass scaling.
void get_part_mass_(int32_t part, double& mass, double& added_mass);
// Greatest element damage of the part's elements that have not failed (-1
// without any).
void get_part_damage_(int32_t part, double& damage);
// Greatest history value (damage, plastic strain) or pressure of a part;
// component 0 the value, 1-3 the coordinates of the point where it occurs.
// An unknown part ID gives 0 for component 0 and stops the run otherwise.
double dmg_part_(int32_t part_id, int32_t component);
double epsp_part_(int32_t part_id, int32_t component);
double pres_part_(int32_t part_id, int32_t component);
// Weighted sums over history variables 9, 10 and 6 of a part: component 0
// the (smoothed with time constant tau) weight total, 1-3 the weighted
// centroid, 4 the weighted ratio.
double crr_part_(int32_t part_id, int32_t component, double tau);

// Enclosed volume of the geometry's exterior faces: which 1 initial, 0
// current; limit r and direction mode s judge how open the surface may be.
// -1e20 when it is more open than r.
double geo_volume_(int32_t geometry_id, int32_t which, double limit, int32_t mode);
double geo_volume_rate_(int32_t geometry_id);
// Enclosed volume of face set k (its position among the face sets).
double face_set_volume_(int32_t k);

// Distance from the point to the nearest exterior face through the exterior
// face bucket grid; mode 1 keeps only the faces in front of the point along
// the direction. Without any face found: distance 1e20, face 0.
void dist_surf_(std::span<const double, 3> point, double& distance, int32_t mode,
                std::span<const double, 3> direction, int32_t& face);

// Pressure on a face from a charge buried in dry ground (five or six
// parameters); reads the point, normal and distance expression variables.
void mine_dry_(std::span<const double> parameters, double& pressure, int32_t count);
// Linear deep-water waves in +x: elevation (lambda, H, x, g), horizontal
// particle velocity and relative normal velocity (lambda, H, x, z, g).
void airy_wave_(std::span<const double> parameters, double& elevation);
void airy_particle_velocity_(std::span<const double> parameters, double& velocity);
void airy_relative_velocity_(std::span<const double> parameters, double& velocity);

// A node's record position (1-based, 0 when absent) and coordinates among the
// deck's node records, while the deck is read.
void get_node_coordinate_init_(int32_t node_id, int32_t& position, std::span<double, 3> xyz);
