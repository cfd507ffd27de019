// Remesh of component boxes after the run: each box whose command names a
// refine or coarsen direction gets a new structured mesh of its deformed
// shape, with twice the cells in the refine direction and half in the
// coarsen direction, smoothed and written as solid-mesh keyword text to
// "remesh_box_<number>.k" in the working folder. The model is not changed.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "messages.h"
#include "mesh/solid_mesh_text.h"
#include "units.h"

namespace {

// One box: ip_remesh_box record b (fields 1..6 used) and the current node
// positions. Returns false, writing no file, when a grid node of the box is
// not a node of the model.
bool remesh_component_box_1_(int32_t b) {
  auto field = [b](int k) { return db_at(slot::ip_remesh_box, kRemeshBoxRecordWords * (b - 1LL) + k); };
  const int32_t first = field(1);
  const std::array<int32_t, 3> cells = {field(2), field(3), field(4)};
  const int32_t refine = field(5), coarsen = field(6);
  std::array<double, 3> spacing = {1.0, 1.0, 1.0};
  std::array<int32_t, 3> count = cells;
  if (refine >= 1 && refine <= 3) {
    spacing[refine - 1] = 0.5;
    count[refine - 1] *= 2;
  }
  if (coarsen >= 1 && coarsen <= 3) {
    spacing[coarsen - 1] = 2.0;
    count[coarsen - 1] = cells[coarsen - 1] / 2;
  }
  // Internal indices of the box's nodes, x fastest.
  const int64_t mx = cells[0] + 1LL, my = cells[1] + 1LL, mz = cells[2] + 1LL;
  std::vector<int32_t> index(static_cast<size_t>(mx * my * mz));
  for (int64_t q = 0; q < mx * my * mz; ++q) {
    const int64_t id = first + q;
    const int32_t n = id <= INT32_MAX ? node_u2i_(static_cast<int32_t>(id), 0) : 0;
    if (n == 0) {
      // The box's nodes must exist when the run ends: the box is named, the
      // node's ID reported, and the other boxes are still written.
      list_write(kUnitScreen, "Remeshed component box", b, "is not written:");
      error1_(kKeywordComponent, b, 0, 1, kMsgInvalidNodeId, 0, static_cast<int32_t>(id), 0, 0);
      return false;
    }
    index[static_cast<size_t>(q)] = n;
  }
  const int32_t nx = count[0], ny = count[1], nz = count[2];
  const int64_t gx = nx + 1LL, gy = ny + 1LL, gz = nz + 1LL;
  using P = std::array<double, 3>;
  std::vector<P> grid(static_cast<size_t>(gx * gy * gz));
  auto at = [&](int64_t i, int64_t j, int64_t k) -> P& {
    return grid[static_cast<size_t>(i + gx * (j + gy * k))];
  };
  // Trilinear blend of the current positions of the box cell's corners.
  for (int64_t k = 0; k < gz; ++k)
    for (int64_t j = 0; j < gy; ++j)
      for (int64_t i = 0; i < gx; ++i) {
        const double u[3] = {i * spacing[0], j * spacing[1], k * spacing[2]};
        int64_t c[3];
        double f[3];
        for (int a = 0; a < 3; ++a) {
          c[a] = static_cast<int64_t>(std::floor(u[a]));
          f[a] = u[a] - static_cast<double>(c[a]);
        }
        P p{};
        for (int corner = 0; corner < 8; ++corner) {
          double w = 1.0;
          int64_t g[3];
          for (int a = 0; a < 3; ++a) {
            const int high = (corner >> a) & 1;
            w *= high ? f[a] : 1.0 - f[a];
            g[a] = std::min<int64_t>(c[a] + high, cells[a]);
          }
          if (w == 0.0) continue;
          const int32_t n = index[static_cast<size_t>(g[0] + mx * (g[1] + my * g[2]))];
          for (int a = 0; a < 3; ++a) p[a] += w * db_at(slot::ip_node_coord, 3LL * (n - 1) + a + 1);
        }
        at(i, j, k) = p;
      }
  // Smoothing: points inside move towards the mean of their six neighbours,
  // points on one boundary face towards that of their four in the face;
  // grid edges and corners stay.
  const double keep = 0.9, pull = 1.0 - 0.9;
  for (int sweep = 0; sweep < 100; ++sweep)
    for (int64_t k = 0; k < gz; ++k)
      for (int64_t j = 0; j < gy; ++j)
        for (int64_t i = 0; i < gx; ++i) {
          const bool bi = i == 0 || i == nx, bj = j == 0 || j == ny, bk = k == 0 || k == nz;
          const int on = (i == 0) + (i == nx) + (j == 0) + (j == ny) + (k == 0) + (k == nz);
          if (on > 1) continue;
          P mean{};
          int used = 0;
          auto add = [&](int64_t a, int64_t b2, int64_t c) {
            const P& q = at(a, b2, c);
            for (int d = 0; d < 3; ++d) mean[d] += q[d];
            ++used;
          };
          if (!bi) {
            add(i - 1, j, k);
            add(i + 1, j, k);
          }
          if (!bj) {
            add(i, j - 1, k);
            add(i, j + 1, k);
          }
          if (!bk) {
            add(i, j, k - 1);
            add(i, j, k + 1);
          }
          P& p = at(i, j, k);
          for (int d = 0; d < 3; ++d) p[d] = keep * p[d] + pull * (mean[d] / used);
        }
  SolidMeshText file("remesh_box_" + std::to_string(b) + ".k");
  file.line("*NODE");
  int32_t id = 0;
  for (int64_t k = 0; k < gz; ++k)
    for (int64_t j = 0; j < gy; ++j)
      for (int64_t i = 0; i < gx; ++i) {
        const P& p = at(i, j, k);
        file.node(++id, p[0], p[1], p[2]);
      }
  file.line("*ELEMENT_SOLID");
  auto node_id = [&](int64_t i, int64_t j, int64_t k) {
    return static_cast<int32_t>(1 + i + gx * (j + gy * k));
  };
  int32_t element = 0;
  for (int64_t k = 0; k < nz; ++k)
    for (int64_t j = 0; j < ny; ++j)
      for (int64_t i = 0; i < nx; ++i)
        file.element({++element, 1, node_id(i, j, k), node_id(i + 1, j, k),
                      node_id(i + 1, j + 1, k), node_id(i, j + 1, k), node_id(i, j, k + 1),
                      node_id(i + 1, j, k + 1), node_id(i + 1, j + 1, k + 1),
                      node_id(i, j + 1, k + 1)});
  file.finish();
  return true;
}

}  // namespace

void remesh_component_box_() {
  const int32_t boxes = ig(kRemeshBoxCount);
  for (int32_t b = 1; b <= boxes; ++b) remesh_component_box_1_(b);
}
