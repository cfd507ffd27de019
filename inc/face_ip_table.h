// The integration points next to each local face of the nine solid classes,
// in the element families' point numbering. Every listed point counts
// equally; the users weigh the points by their own quantities (heat capacity,
// mass). One table serves the face loads, the face heat deposit, radiation
// and the heat exchange across interfaces.
#pragma once

#include <cstdint>

#include "element_classes.h"

namespace face_ip {

inline constexpr int32_t kMaxPoints = 16;

// Per class (index = class code) and local face: the point count and the
// points (0 fills a list).
inline constexpr int8_t kCount[10][6] = {
    {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0},   {4, 4, 4, 4, 4, 4},       {3, 3, 3, 3, 0, 0},
    {9, 9, 9, 9, 9, 9}, {6, 6, 6, 6, 0, 0},   {16, 16, 16, 16, 16, 16}, {4, 4, 4, 3, 3, 0},
    {6, 6, 6, 3, 3, 0}, {12, 12, 12, 6, 6, 0}};

inline constexpr int8_t kPoints[10][6][kMaxPoints] = {
    {},
    // tetl
    {{1}, {1}, {1}, {1}},
    // hexl
    {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}},
    // tetq
    {{1, 3, 2}, {1, 2, 4}, {3, 4, 2}, {1, 4, 3}},
    // hexq
    {{1, 5, 8, 4, 12, 16, 17, 20, 21},
     {2, 3, 7, 6, 10, 14, 18, 19, 22},
     {1, 2, 6, 5, 9, 13, 17, 18, 23},
     {4, 8, 7, 3, 11, 15, 19, 20, 24},
     {1, 4, 3, 2, 9, 10, 11, 12, 25},
     {5, 6, 7, 8, 13, 14, 15, 16, 26}},
    // tetc
    {{1, 3, 2, 7, 9, 10}, {1, 2, 4, 6, 7, 8}, {2, 3, 4, 5, 8, 10}, {1, 3, 4, 5, 6, 9}},
    // hexc
    {{1, 5, 8, 4, 15, 16, 23, 24, 25, 26, 31, 32, 33, 34, 35, 36},
     {2, 3, 7, 6, 11, 12, 19, 20, 27, 28, 29, 30, 37, 38, 39, 40},
     {1, 2, 6, 5, 9, 10, 17, 18, 25, 26, 27, 28, 41, 42, 43, 44},
     {4, 8, 7, 3, 13, 14, 21, 22, 29, 30, 31, 32, 45, 46, 47, 48},
     {1, 4, 3, 2, 9, 10, 11, 12, 13, 14, 15, 16, 49, 50, 51, 52},
     {5, 6, 7, 8, 17, 18, 19, 20, 21, 22, 23, 24, 53, 54, 55, 56}},
    // pril: faces 1-3 quadrilateral, 4-5 triangular
    {{1, 4, 3, 2}, {2, 3, 6, 5}, {5, 6, 4, 1}, {1, 2, 5}, {3, 4, 6}},
    // priq
    {{1, 4, 3, 2, 7, 8}, {2, 3, 6, 5, 8, 9}, {5, 6, 4, 1, 7, 9}, {1, 2, 5}, {3, 4, 6}},
    // pric
    {{1, 4, 3, 2, 7, 8, 9, 10, 11, 12, 19, 20},
     {2, 3, 6, 5, 8, 9, 13, 14, 16, 17, 21, 22},
     {5, 6, 4, 1, 11, 12, 13, 14, 15, 18, 23, 24},
     {1, 2, 5, 7, 15, 16},
     {3, 4, 6, 10, 17, 18}},
};

// Point count of local face `local` (1-based) of class `cls`; 0 outside the
// solid classes or their faces.
inline constexpr int32_t count(int32_t cls, int32_t local) {
  if (!is_solid_class(cls) || local < 1 || local > kClassFaces[cls]) return 0;
  return kCount[cls][local - 1];
}
// Point k (0-based) of that list.
inline constexpr int32_t point(int32_t cls, int32_t local, int32_t k) {
  return kPoints[cls][local - 1][k];
}

}  // namespace face_ip
