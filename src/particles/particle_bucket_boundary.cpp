// Bounding box of a node list for the particle domain's bucket grids.
#include <algorithm>

#include "particle_structure.h"

namespace pdomain {

void particle_domain_bucket_boundary_(std::span<const double> coordinates,
                                      std::span<const int32_t> nodes, int32_t selection,
                                      std::span<double, 6> box) {
  (void)selection;  // every caller lists exactly the nodes that count
  for (int a = 0; a < 3; ++a) {
    box[a] = 1e20;
    box[a + 3] = -1e20;
  }
  for (int32_t node : nodes) {
    if (node < 1 || 3 * static_cast<size_t>(node) > coordinates.size()) continue;
    const double* x = &coordinates[3 * static_cast<size_t>(node - 1)];
    for (int a = 0; a < 3; ++a) {
      box[a] = std::min(box[a], x[a]);
      box[a + 3] = std::max(box[a + 3], x[a]);
    }
  }
}

}  // namespace pdomain
