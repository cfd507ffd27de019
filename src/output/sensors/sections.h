// Section outputs ("OUTPUT_SECTION"): the words of the section records shared
// by the set-up, the per-output sums and the expression built-ins.
#pragma once

#include <cstdint>
#include <span>

#include "database.h"

namespace sections {

inline constexpr int64_t kRecordWords = 100;
inline constexpr int kStream = 139;
inline constexpr int32_t kDefaultPoints = 100000;
inline constexpr int32_t kInternalForceField = -1;

// Integer words.
inline constexpr int64_t kId = 1;
inline constexpr int64_t kNodeFirst = 2;     // 2, 3: range in ip_section_node
inline constexpr int64_t kElementFirst = 4;  // 4, 5: range in ip_section_element (pairs)
inline constexpr int64_t kFaceFirst = 6;     // 6, 7: range in ip_section_face
inline constexpr int64_t kPointFirst = 8;    // 8, 9: range in ip_section_ip; 0: internal forces

// Real words.
inline constexpr int64_t kAxisX = 1;  // 1-3, then Y 4-6 and Z 7-9: the system's axes at set-up
inline constexpr int64_t kAxisY = 4;
inline constexpr int64_t kAxisZ = 7;
inline constexpr int64_t kPointArea = 10;  // reference area per sampling point
inline constexpr int64_t kResults = 11;    // 11-18: F.X, F.Y, F.Z, |F|, M.X, M.Y, M.Z, |M|
inline constexpr int64_t kSpacing = 100;   // spacing h of the final sampling grid

inline int32_t& int_word(int32_t s, int64_t w) {
  return db_at(slot::ip_section_idata, kRecordWords * (s - 1) + w);
}
inline double& real_word(int32_t s, int64_t w) {
  return db_at(slot::ip_section_rdata, kRecordWords * (s - 1) + w);
}

// Unit normal (corner order, outward of the face's first element), area and
// centre of a face at the current node positions, from its corners: the face
// tables keep them for exterior faces only.
struct FaceGeometry {
  double normal[3] = {}, area = 0.0, centre[3] = {};
};
FaceGeometry face_geometry(int32_t face);

// The row of one section as the sums give it: |F|, F.X, F.Y, F.Z, |M|, M.X,
// M.Y, M.Z, area, temperature, centre (3), X, Y, Z (3 each).
struct SectionResult {
  double force[4] = {};   // |F|, then the three projections
  double moment[4] = {};  // |M|, then the three projections
  double area = 0.0, temperature = 0.0;
  double centre[3] = {}, x[3] = {}, y[3] = {}, z[3] = {};
};

// The sums of section s at the current state (words 11-18 not written).
SectionResult section_sums(int32_t s);

}  // namespace sections

// Internal force vector of one solid element (3 per node, the element's node
// order) as the element force pass computes it; other classes are left alone.
void compute_internal_forces_element_(int32_t element, int32_t cls, std::span<double> forces);

// Words 11-18 of the section with the given ID for the built-ins "fxsec" ...
// "tsec" (codes 446-453); 0 while the model is built. An unknown ID stops
// the run with message 210.
double section_builtin_value_(int32_t code, int32_t id);
