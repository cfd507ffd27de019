// The structure that feels the gas: coupled parts, elements and faces.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace cfd {

struct CoupledStructure {
  std::vector<int32_t> solid;  // pairs (element number, class 1..9 or 100 for a shell)
  std::vector<int32_t> faces;  // coupled faces, ascending
  int32_t elements() const { return static_cast<int32_t>(solid.size() / 2); }
};

// Sizing pass: the coupled parts into ip_cfd_cont_plist and, with log files,
// the title table of "cfd_contact.out".
void couple_parts(int32_t entity_type, int32_t entity_id);
// Elements of the entity whose bounding box meets the closed domain box (all
// its shells) and the faces of their face lists.
CoupledStructure coupled_structure(int32_t entity_type, int32_t entity_id,
                                   const std::array<double, 3>& lower,
                                   const std::array<double, 3>& upper);
// Filling pass: ip_cfd_solid and ip_cfd_face.
void write_coupled_structure(const CoupledStructure& s);

}  // namespace cfd
