// Contact of element-free components: a grid of at most 1,000 cells over the
// exterior nodes, rebuilt at every call by a counting sort, and the push-out
// of the nodes that lie inside a cylinder or truncated cone.
#include "contact/contact_efc.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "contact/contact_buckets.h"
#include "contact_entry.h"
#include "database.h"
#include "globals.h"
#include "numerics.h"

namespace {

// Below this many nodes the grid is built on one thread.
constexpr int32_t kMinParallelNodes = 20000;

// Push factor by node kind 1-13: linear, quadratic and cubic element nodes.
constexpr double kKindFactor[14] = {1.0, 1.0, 1.0, 1.0,    1.0,    1.0,    1.0,
                                    0.1, 0.2, 2.5, 0.1406, 0.8438, 5.0625, 0.1};

// Cell index along one axis, trunc((x - lower) / width + 1), held within
// +-2^30; 1 on an axis of width 0 (one cell spanning the grid).
int32_t cell_index(double x, double lower, double width) {
  if (!(width > 0.0)) return 1;
  const double t = (x - lower) / width + 1.0;
  if (std::isnan(t)) return 0;
  constexpr double kFar = 1073741824.0;  // 2^30
  return static_cast<int32_t>(std::clamp(t, -kFar, kFar));
}

int32_t node_cell(const EfcGrid& g, const double* x) {
  int32_t c[3];
  for (int a = 0; a < 3; ++a)
    c[a] = std::clamp(cell_index(x[a], g.lower[a], g.width[a]), 1, g.counts[a]);
  return c[0] + g.counts[0] * ((c[1] - 1) + g.counts[1] * (c[2] - 1));
}

// Counting sort of the exterior nodes into the cells: every thread counts
// the cells of its contiguous block of nodes, the blocks' start positions
// follow cell by cell and block by block, and every thread then places its
// nodes in increasing node number; the result is the serial sort's.
void sort_into_cells(const EfcGrid& grid, const double* x, const int32_t* ext, int32_t nodes,
                     bool parallel, int32_t* pointers, int32_t* cell_nodes) {
  static std::vector<int32_t> block_counts;  // kept from call to call
  const size_t most = static_cast<size_t>(std::max(1, omp_get_max_threads())) * efc::kCells;
  if (block_counts.size() < most) block_counts.resize(most);
  int32_t* counts = block_counts.data();
#pragma omp parallel if (parallel)
  {
    const int32_t threads = omp_get_num_threads(), me = omp_get_thread_num();
    const int32_t first = static_cast<int32_t>(int64_t{nodes} * me / threads);
    const int32_t last = static_cast<int32_t>(int64_t{nodes} * (me + 1) / threads);
    int32_t* mine = counts + static_cast<size_t>(me) * efc::kCells;
    std::fill(mine, mine + efc::kCells, 0);
    for (int32_t j = first; j < last; ++j)
      if (ext[j] == 1) ++mine[node_cell(grid, x + 3 * static_cast<int64_t>(j)) - 1];
#pragma omp barrier
#pragma omp single
    {
      int32_t position = 1;
      for (int c = 0; c < efc::kCells; ++c) {
        pointers[c] = position;
        for (int32_t t = 0; t < threads; ++t) {
          int32_t& n = counts[static_cast<size_t>(t) * efc::kCells + c];
          const int32_t start = position;
          position += n;
          n = start;
        }
      }
      pointers[efc::kCells] = position;
    }
    for (int32_t j = first; j < last; ++j)
      if (ext[j] == 1)
        cell_nodes[mine[node_cell(grid, x + 3 * static_cast<int64_t>(j)) - 1]++ - 1] = j + 1;
  }
}

struct Component {
  double p0[3], axis[3], centre[3];
  double length, r1, r2;
};

Component read_component(const double* r) {
  Component c{};
  const double w = r[8];
  for (int a = 0; a < 3; ++a) {
    c.p0[a] = r[a];
    c.axis[a] = r[3 + a] - r[a];
    c.centre[a] = w * r[a] + (1.0 - w) * r[3 + a];
  }
  normalize_(c.axis, c.length);
  c.r1 = r[6];
  c.r2 = r[7];
  return c;
}

// Outward unit normal of the component surface in the plane of the axis and
// a node with unit radial direction e: e itself on a cylinder, else the
// normal of the cone's surface line g = L a + (r2 - r1) e.
void surface_normal(const Component& c, const double* e, double* n) {
  if (c.r1 == c.r2) {
    for (int a = 0; a < 3; ++a) n[a] = e[a];
    return;
  }
  double g[3], ge[3], length = 0.0;
  for (int a = 0; a < 3; ++a) g[a] = c.length * c.axis[a] + (c.r2 - c.r1) * e[a];
  cross_(g, e, ge);
  cross_(ge, g, n);
  normalize_(n, length);
}

// Pushes the nodes of the grid cells that the component's box overlaps.
void push_component(const Component& c, double* reals, const EfcGrid& g,
                    std::span<const int32_t> pointers, std::span<const int32_t> cell_nodes,
                    const double* coordinates, const double* masses, float* forces,
                    const int32_t* kinds, double stiffness) {
  if (!(c.length > 0.0)) return;
  const double* p1 = reals + 3;
  int32_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    const double lower = std::min(c.p0[a] - c.r1, p1[a] - c.r2);
    const double upper = std::max(c.p0[a] + c.r1, p1[a] + c.r2);
    lo[a] = std::max(1, cell_index(lower, g.lower[a], g.width[a]));
    hi[a] = std::min(g.counts[a], cell_index(upper, g.lower[a], g.width[a]));
    if (lo[a] > hi[a]) return;
  }
  for (int32_t i = lo[0]; i <= hi[0]; ++i)
    for (int32_t j = lo[1]; j <= hi[1]; ++j)
      for (int32_t k = lo[2]; k <= hi[2]; ++k) {
        const int32_t cell = i + g.counts[0] * ((j - 1) + g.counts[1] * (k - 1));
        for (int32_t at = pointers[cell - 1]; at < pointers[cell]; ++at) {
          const int32_t node = cell_nodes[static_cast<size_t>(at - 1)];
          const double* x = coordinates + 3 * static_cast<int64_t>(node - 1);
          double rel[3] = {x[0] - c.p0[0], x[1] - c.p0[1], x[2] - c.p0[2]};
          const double d = dot_(rel, c.axis);
          const double t = d / c.length;
          if (!(t >= 0.0 && t <= 1.0)) continue;
          const double radial2 = dot_(rel, rel) - d * d;
          const double rho = radial2 > 0.0 ? std::sqrt(radial2) : 0.0;
          const double radius = (1.0 - t) * c.r1 + t * c.r2;
          if (!(rho < radius)) continue;
          double e[3], length = 0.0;
          for (int a = 0; a < 3; ++a) e[a] = rel[a] - d * c.axis[a];
          normalize_(e, length);
          if (length == 0.0) continue;  // on the axis: no direction to push
          double n[3];
          surface_normal(c, e, n);
          const double f =
              stiffness * efc_kind_factor(kinds[node - 1]) * (radius - rho) * masses[node - 1];
          double push[3], arm[3], moment[3];
          for (int a = 0; a < 3; ++a) {
            push[a] = f * n[a];
            forces[3 * static_cast<int64_t>(node - 1) + a] += static_cast<float>(push[a]);
            reals[efc::kForce - 1 + a] -= push[a];
            arm[a] = x[a] - c.centre[a];
          }
          cross_(push, arm, moment);
          for (int a = 0; a < 3; ++a) reals[efc::kMoment - 1 + a] += moment[a];
        }
      }
}

}  // namespace

double efc_kind_factor(int32_t kind) {
  return kind >= 1 && kind <= 13 ? kKindFactor[kind] : 1.0;
}

bool build_efc_grid(std::span<const double> coordinates, std::span<const int32_t> exterior,
                    int32_t nodes, std::span<int32_t> pointers, std::span<int32_t> cell_nodes,
                    EfcGrid& grid) {
  const double* x = coordinates.data();
  const int32_t* ext = exterior.data();
  const bool parallel = nodes > kMinParallelNodes;
  double lo0 = 1e20, lo1 = 1e20, lo2 = 1e20, hi0 = -1e20, hi1 = -1e20, hi2 = -1e20;
  int64_t found = 0;
#pragma omp parallel for schedule(static) if (parallel) reduction(+ : found) \
    reduction(min : lo0, lo1, lo2) reduction(max : hi0, hi1, hi2)
  for (int32_t j = 0; j < nodes; ++j) {
    if (ext[j] != 1) continue;
    ++found;
    const double* p = x + 3 * static_cast<int64_t>(j);
    lo0 = std::min(lo0, p[0]), lo1 = std::min(lo1, p[1]), lo2 = std::min(lo2, p[2]);
    hi0 = std::max(hi0, p[0]), hi1 = std::max(hi1, p[1]), hi2 = std::max(hi2, p[2]);
  }
  std::fill(pointers.begin(), pointers.begin() + efc::kCells + 1, 0);
  if (found == 0) return false;
  double box[6] = {lo0, lo1, lo2, hi0, hi1, hi2};
  const double margin = 0.001 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  for (int a = 0; a < 3; ++a) {
    box[a] -= margin;
    box[3 + a] += margin;
    grid.lower[a] = box[a];
  }
  // An axis without extent (all nodes coincide) gets one cell of width 0.
  bucket_size_(efc::kCells, std::span<const double, 6>(box, 6), std::span<double, 3>(grid.width, 3),
               std::span<int32_t, 3>(grid.counts, 3));
  sort_into_cells(grid, x, ext, nodes, parallel, pointers.data(), cell_nodes.data());
  return true;
}

void contact_efc_1_(std::span<const int32_t> component_integers, std::span<double> component_reals,
                    std::span<int32_t> pointers, std::span<int32_t> cell_nodes,
                    std::span<const double> coordinates, std::span<const double> masses,
                    std::span<float> forces, std::span<const int32_t> exterior,
                    std::span<const int32_t> kinds, int32_t components, int32_t nodes, double dt) {
  if (components < 1 || nodes < 1 || !(dt > 0.0)) return;
  EfcGrid grid;
  if (!build_efc_grid(coordinates, exterior, nodes, pointers, cell_nodes, grid)) return;
  const double stiffness = 0.2 / (dt * dt);
  for (int32_t k = 0; k < components; ++k) {
    if (component_integers[static_cast<size_t>(efc::kWords) * k] != efc::kCylinder) continue;
    double* reals = component_reals.data() + static_cast<size_t>(efc::kWords) * k;
    push_component(read_component(reals), reals, grid, pointers, cell_nodes, coordinates.data(),
                   masses.data(), forces.data(), kinds.data(), stiffness);
  }
}

// The push-out of the cycle, after the contact worker has been joined; none
// at the start time, without components or without a contact definition.
void contact_efc_() {
  const int32_t components = ig(kElementFreeComponentCount);
  if (components < 1 || ig(kContactCount) < 1) return;
  if (rg(kCurrentTime) == rg(kStartTime)) return;
  using namespace slot;
  contact_efc_1_(db_view(ip_efc_idata).span(), db_view(ip_efc_rdata).span(),
                 db_view(ip_efc_ptr).span(), db_view(ip_efc_buk).span(),
                 db_view(ip_node_coord).span(), db_view(ip_node_mass).span(),
                 db_view(ip_csup_force).span(), db_view(ip_node_ext).span(),
                 db_view(ip_node_type2).span(), components, ig(kNodeCount), rg(kTimeStep));
}
