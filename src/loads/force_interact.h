// LOAD_FORCE_INTERACT: equal and opposite forces between paired solid
// elements of two entities; the pairing helpers of the set-up.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr int kUnitForceInteract = 146;
inline constexpr int kForceInteractWords = 100;

// Words of a command's integer record.
inline constexpr int kFiId = 1;
inline constexpr int kFiCurve = 2;
inline constexpr int kFiMode = 3;
inline constexpr int kFiField7 = 4;
inline constexpr int kFiVolumeSwitch = 5;
inline constexpr int kFiNode1First = 11;
inline constexpr int kFiNode2First = 13;
inline constexpr int kFiElement1First = 15;
inline constexpr int kFiElement2First = 17;

inline constexpr int32_t kFiNearestCentre = 0;
inline constexpr int32_t kFiCentreLine = 1;

// A point of a centre line with the part's thickness there.
struct CentrePoint {
  std::array<double, 3> x;
  double thickness;
};

// The centre line of a part over its external faces (pairs face, side): for
// each face the first later face met by the line through its centre along its
// normal gives the midpoint of the two centres; points where the part is 3
// times thicker than at its thinnest recorded point are dropped.
void init_force_interact_center_line_(std::span<const int32_t> face_pairs, int32_t face_count,
                                      std::vector<CentrePoint>& points, int32_t& point_count);
// Element (index, class) and parametric coordinates of each point: the first
// element of the list (pairs from first to last entry, 1-based) that holds it
// within 0.001. A point in no element gets element 0.
void init_force_interact_center_point_location_(std::span<const int32_t> elements, int32_t first,
                                                int32_t last, std::span<const CentrePoint> points,
                                                int32_t point_count,
                                                std::span<std::array<int32_t, 2>> where,
                                                std::span<std::array<double, 4>> xi);
// 1-based index of the point of the list nearest to x (ties to the earlier
// point); 0 for an empty list.
int32_t init_force_interact_nearest_center_point_(std::span<const double, 3> x,
                                                  std::span<const CentrePoint> points,
                                                  int32_t count);
// Parametric point of an element's centre: tetrahedra the four volume
// coordinates 1/4, prisms 1/3 on the cross-section, hexahedra the origin.
std::array<double, 4> element_centre_point(int32_t cls);
