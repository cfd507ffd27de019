// What the section set-up files share: one command as read, the running list
// counts, and the sampling-point method.
#pragma once

#include <array>
#include <cstdint>

#include "database.h"

namespace sections {

struct Command {
  int32_t id = 0, entity_type = 0, entity = 0, csys = 0;
  int32_t points = 0;  // target N of the sampling-point method; 0: internal forces
  int32_t card = 1;    // data card: 2 behind a title line
  double radius = 0.0, max_spacing = 0.0;
  std::array<double, 3> origin{}, x{}, y{}, z{};
};

// Entries of the lists over all sections so far (ip_section_ip in records).
struct Counts {
  int32_t nodes = 0, elements = 0, faces = 0, records = 0;
};

// An element of a list, ordered by user ID.
struct Listed {
  int32_t id, index, cls;
  bool operator<(const Listed& o) const { return id < o.id; }
};

// Whether parametric coordinates xi (parloc_) lie inside an element of the
// class: hexahedra max |xi| <= 1, tetrahedra four volume coordinates in
// [0, 1], prisms triangle coordinates >= 0 and |axial| <= 1.
bool point_inside_element(int32_t cls, const double* xi);
// The integration point of the element nearest to p (ties: the lower number).
int32_t nearest_integration_point(int32_t e, int32_t cls, const std::array<double, 3>& p);
// Sampling records (element, class, point, weight; four integers each)
// first .. first + count - 1 of the array: records of equal points become the
// first of them weighted by their number, the kept records move to the front
// in their order and the rest are zeroed. Returns the records kept.
int32_t merge_sampling_records(slot::I records, int64_t first, int64_t count);

// The sampling-point method of section s (command k): places the grid,
// writes its records in pass 2 and returns the records kept by the merge.
int32_t sampling_point_section(int32_t k, int32_t s, const Command& c, int32_t pass, Counts& n);

}  // namespace sections
