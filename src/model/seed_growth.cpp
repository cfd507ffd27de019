// Seed growth over the exterior surface.
#include <array>

#include "database.h"
#include "mesh_access.h"
#include "model_sets.h"

// placeholder: the patch does not grow yet; only the seed itself is marked
// (the seed nodes of start mode 0, the nodes or the face of start mode 1).
void set_seed_(std::span<const int32_t> seed, int32_t kind, std::span<int32_t> mask, double angle,
               int32_t start_mode, const double* direction) {
  (void)angle, (void)direction;
  if (start_mode == 1) {
    if (seed.empty() || seed[0] < 1) return;
    if (kind == 13) {
      mask[static_cast<size_t>(seed[0] - 1)] = 1;
      return;
    }
    std::array<int32_t, 16> nodes{};
    get_face_nodes_(seed[0], nodes);
    for (int32_t n : nodes)
      if (n > 0) mask[static_cast<size_t>(n - 1)] = 1;
    return;
  }
  if (kind != 12) return;
  for (int32_t id : seed) {
    const int32_t n = id != 0 ? node_u2i_(id, 0) : 0;
    if (n > 0) mask[static_cast<size_t>(n - 1)] = 1;
  }
}
