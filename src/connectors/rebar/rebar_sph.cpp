// Coupling of rebar nodes without a host solid to the SPH particles of the
// particle domain: every tenth cycle each such node collects the particles
// whose kernel radius reaches it, with normalised cubic-spline weights, and
// its mass joins theirs; every cycle its force is spread over them and,
// after the velocity update, it takes their weighted mean velocity.
#include <algorithm>
#include <cmath>
#include <vector>

#include "clocks.h"
#include "connectors/rebar/rebar_records.h"
#include "connectors/rebar/rebar_run.h"
#include "database.h"
#include "globals.h"

namespace rebar {
namespace {

// Both limits below stay under 99, so a row has a zero after its last particle, and loops over a
// row may stop at the first zero.
constexpr int kList = 100;           // entries per node: 99 particles, then the count
constexpr int kNodeWeightSum = 51;   // rnode: raw weight sum, 0 = not coupled
constexpr int kGlobScale = 6;        // rglob row 1: kernel-radius scale factor
constexpr int32_t kStartLimit = 50;  // neighbours per node at the start time
constexpr int32_t kLaterLimit = 80;  // and later

// Particle i of 1 .. count has the number p = first + i: with first 10 and count 3 these are 11 to
// 13. The nodal arrays are read at p - 1, with four floats per particle in x, v and force, but
// radius is read at i - 1.
struct Domain {
  int32_t first = 0, count = 0;  // SPH particles: first - 1 + 1 .. first + count (1-based)
  const float* box = nullptr;
  const float* x = nullptr;
  const float* v = nullptr;
  float* mass = nullptr;
  float* force = nullptr;
  const int32_t* leak = nullptr;
  const float* radius = nullptr;  // kernel radius column of the SPH rows
};

// Fetches the pointers anew at each call; false without SPH particles, and the callers then change
// nothing.
bool domain(Domain& d) {
  if (db_view(slot::ip_pdomain_idata).size() < 4) return false;
  const int32_t* id = db_view(slot::ip_pdomain_idata).data();
  d.count = id[3];
  if (d.count < 1) return false;
  d.first = id[0] + id[1] + id[2];
  d.box = db_view(slot::ip_pdomain_rdata).data();
  d.x = db_view(slot::ip_pdomain_coord).data();
  d.v = db_view(slot::ip_pdomain_velo).data();
  d.mass = db_view(slot::ip_pdomain_mass).data();
  d.force = db_view(slot::ip_pdomain_force).data();
  d.leak = db_view(slot::ip_pdomain_leak).data();
  // The radii are the second column, so they begin after the count values of the first.
  d.radius = db_view(slot::ip_pdomain_cmat_sph).data() + d.count;
  return true;
}

// Both arguments are 1-based: row 2 begins at entry 101.
int32_t& conn(int32_t r, int k) {
  return db_at(slot::ip_rebar_sph_conn, int64_t{kList} * (r - 1) + k);
}
double& sfun(int32_t r, int k) {
  return db_at(slot::ip_rebar_sph_sfun, int64_t{kList} * (r - 1) + k);
}

// Cells number from 1 with x fastest; while empty stays true the cell lists are not filled and
// must not be read.
struct NodeGrid {
  double lo[3] = {0, 0, 0}, h[3] = {1, 1, 1};
  int32_t n[3] = {1, 1, 1};
  bool empty = true;
};

// Steps 1-3: the box of the rebar nodes within the domain, about one cell
// per node, the nodes sorted into the cells.
NodeGrid sort_nodes(const Domain& d) {
  NodeGrid g;
  const int32_t nr = nodes();
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (int32_t r = 1; r <= nr; ++r) {
    const double* x = coord(inode(r, kNodeIndex));
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], x[a]), hi[a] = std::max(hi[a], x[a]);
  }
  double extent = 0.0;
  for (int a = 0; a < 3; ++a) {
    lo[a] = std::max(lo[a], static_cast<double>(d.box[a]));
    hi[a] = std::min(hi[a], static_cast<double>(d.box[3 + a]));
    // One axis without overlap is enough to return an empty grid, on which rebuild uncouples every
    // node.
    if (lo[a] > hi[a]) return g;
    extent = std::max(extent, hi[a] - lo[a]);
  }
  // The box grows by 1 % of its largest extent, and by at least the
  // largest search radius: the nodes of a straight bar span no volume.
  double reach = 0.0;
  for (int32_t r = 1; r <= nr; ++r) reach = std::max(reach, 0.5 * rnode(r, kNodeHingeDiameter));
  for (int32_t i = 1; i <= d.count; ++i) reach = std::max(reach, double{d.radius[i - 1]});
  const double pad = std::max(0.01 * extent, reach);
  if (!(pad > 0.0)) return g;
  double length[3];
  for (int a = 0; a < 3; ++a) {
    g.lo[a] = lo[a] - pad;
    length[a] = hi[a] - lo[a] + 2.0 * pad;
  }
  const double cell = std::cbrt(length[0] * length[1] * length[2] / nr);
  for (int a = 0; a < 3; ++a) g.n[a] = cell > 0.0 ? static_cast<int32_t>(length[a] / cell) + 1 : 1;
  // Ends with at most nr cells, since one cell always satisfies it. Lengths 10, 1, 1 and 10 nodes
  // give cell 1 and 11 x 2 x 2 = 44 cells, and one pass brings them to 10 x 1 x 1.
  while (int64_t{g.n[0]} * g.n[1] * g.n[2] > nr)
    for (int a = 0; a < 3; ++a) g.n[a] = std::max(1, g.n[a] - 1);
  // Taken after the counts are final, so that the cells fill the padded box exactly.
  for (int a = 0; a < 3; ++a) g.h[a] = length[a] / g.n[a];
  const int32_t cells = g.n[0] * g.n[1] * g.n[2];
  int32_t* ptr = &db_at(slot::ip_rebar_sph_ptr, 1);
  int32_t* list = &db_at(slot::ip_rebar_sph_list, 1);
  std::fill(ptr, ptr + cells + 1, 0);
  std::vector<int32_t> cell_of(static_cast<size_t>(nr) + 1, 0);
  for (int32_t r = 1; r <= nr; ++r) {
    const double* x = coord(inode(r, kNodeIndex));
    int32_t idx[3];
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
      idx[a] = static_cast<int32_t>((x[a] - g.lo[a]) / g.h[a]) + 1;
      inside = inside && idx[a] >= 1 && idx[a] <= g.n[a];
    }
    // Its cell_of stays 0, so it enters no list and collect cannot couple it.
    if (!inside) continue;
    cell_of[r] = (idx[2] - 1) * g.n[0] * g.n[1] + (idx[1] - 1) * g.n[0] + idx[0];
    ++ptr[cell_of[r] - 1];
  }
  // Counting sort: the sums give each cell's end, filling backwards turns them into the entries
  // before it, and the last step makes them 1-based starts. Counts 2, 0, 1 become 2, 2, 3, 3, then
  // 0, 2, 2, 3, then 1, 3, 3, 4; cell c owns positions ptr[c - 1] to ptr[c] - 1.
  for (int32_t c = 1; c <= cells; ++c) ptr[c] += ptr[c - 1];
  for (int32_t r = 1; r <= nr; ++r) {
    if (cell_of[r] == 0) continue;
    list[ptr[cell_of[r] - 1] - 1] = r;
    --ptr[cell_of[r] - 1];
  }
  for (int32_t c = 0; c <= cells; ++c) ++ptr[c];
  g.empty = false;
  return g;
}

// Step 5: one pass over the particles at scale s; false when a node would
// get more than `limit` neighbours.
bool collect(const Domain& d, const NodeGrid& g, double s, int32_t limit) {
  const int32_t nr = nodes();
  for (int32_t r = 1; r <= nr; ++r) {
    // Every attempt starts from cleared rows, because one that returned false leaves them partly
    // filled.
    rnode(r, kNodeWeightSum) = 0.0;
    for (int k = 1; k <= kList; ++k) conn(r, k) = 0, sfun(r, k) = 0.0;
  }
  double dmax = 0.0;
  for (int32_t r = 1; r <= nr; ++r) dmax = std::max(dmax, rnode(r, kNodeHingeDiameter));
  const int32_t* ptr = &db_at(slot::ip_rebar_sph_ptr, 1);
  const int32_t* list = &db_at(slot::ip_rebar_sph_list, 1);
  int32_t largest = 0;
  for (int32_t i = 1; i <= d.count; ++i) {
    const int32_t p = d.first + i;
    if (d.leak[p - 1] == 1) continue;
    const double h = d.radius[i - 1];
    const double reach = std::max(0.5 * dmax, h);
    const float* xp = d.x + 4LL * (p - 1);
    int32_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      // The window reaches w cells to either side: reach 2.5 on cells of size 1 gives w = 3, so
      // cell 5 searches 2 to 8. Outside the grid it is clamped to the edge cells, and the distance
      // test below decides.
      const int32_t c = static_cast<int32_t>((xp[a] - g.lo[a]) / g.h[a]) + 1;
      const int32_t w = static_cast<int32_t>(reach / g.h[a]) + 1;
      lo[a] = std::clamp(c - w, 1, g.n[a]);
      hi[a] = std::clamp(c + w, 1, g.n[a]);
    }
    for (int32_t k = lo[2]; k <= hi[2]; ++k)
      for (int32_t j = lo[1]; j <= hi[1]; ++j) {
        const int32_t row = (k - 1) * g.n[0] * g.n[1] + (j - 1) * g.n[0];
        // Cells of one row are adjacent in the list, so one range covers them, up to the start of
        // the cell after hi[0].
        for (int32_t q = ptr[row + lo[0] - 1]; q < ptr[row + hi[0]]; ++q) {
          const int32_t r = list[q - 1];
          // A node with a host is coupled by rebar_transfer.cpp instead; one that lost its host
          // there can be collected from the next rebuild on.
          if (inode(r, kNodeHost) != 0) continue;
          const double* x = coord(inode(r, kNodeIndex));
          const double dx = xp[0] - x[0], dy = xp[1] - x[1], dz = xp[2] - x[2];
          const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
          if (!(dist <= s * h)) continue;
          const int32_t n = conn(r, kList) + 1;
          if (n > limit) return false;
          conn(r, kList) = n;
          conn(r, n) = p;
          sfun(r, n) = rebar_sph_phi_(s * h, dist);
          rnode(r, kNodeWeightSum) += sfun(r, n);
          largest = std::max(largest, n);
        }
      }
  }
  return true;
}

// Steps 1-8 of a rebuild of the lists.
void rebuild(const Domain& d) {
  const NodeGrid g = sort_nodes(d);
  const int32_t nr = nodes();
  if (g.empty) {
    for (int32_t r = 1; r <= nr; ++r) {
      rnode(r, kNodeWeightSum) = 0.0;
      for (int k = 1; k <= kList; ++k) conn(r, k) = 0, sfun(r, k) = 0.0;
    }
  } else {
    double& scale = rglob(1, kGlobScale);
    // Each rebuild starts from the scale the last one stored, and the loop only lowers it, by 1 %
    // per failed attempt.
    double s = scale == 0.0 ? 1.0 : scale;
    const int32_t limit = rg(kCurrentTime) == rg(kStartTime) ? kStartLimit : kLaterLimit;
    while (!collect(d, g, s, limit)) s *= 0.99;
    scale = s;
    for (int32_t r = 1; r <= nr; ++r) {
      const double sum = rnode(r, kNodeWeightSum);
      // A node barely touched by particles counts as uncoupled: a single particle at 0.9 of the
      // radius gives about 0.005. Its row stays filled, so readers must test the weight sum first.
      if (sum <= 0.01) {
        rnode(r, kNodeWeightSum) = 0.0;
        continue;
      }
      // With weights that add up to 1, the particles receive exactly the node's force and mass up
      // to rounding, and the velocity is a true mean.
      for (int k = 1; k <= conn(r, kList); ++k) sfun(r, k) /= sum;
    }
  }
  // The masses are reset from the fourth velocity entry before the node shares are added;
  // otherwise each rebuild would add the nodes' mass again. This also runs for an empty grid,
  // which removes old shares.
  for (int32_t i = 1; i <= d.count; ++i) {
    const int32_t p = d.first + i;
    d.mass[p - 1] = d.v[4LL * (p - 1) + 3];
  }
  const double* mass = db_view(slot::ip_node_mass).data();
  for (int32_t r = 1; r <= nr; ++r) {
    if (rnode(r, kNodeWeightSum) == 0.0) continue;
    const double m = mass[inode(r, kNodeIndex) - 1];
    for (int k = 1; k < kList && conn(r, k) != 0; ++k)
      d.mass[conn(r, k) - 1] += static_cast<float>(sfun(r, k) * m);
  }
}

}  // namespace

// Must run before the velocity update, which uses the lists and weights kept in the database from
// the last rebuild here.
void rebar_transfer_forces_sph_1_() {
  Domain d;
  if (!domain(d) || nodes() < 1) return;
  if (rg(kCurrentTime) == rg(kStartTime) || ig(kRunCycleCounter) % 10 == 0) rebuild(d);
  double* force = db_view(slot::ip_node_force).data();
  const bool contact = ig(kRebarContact) == 1;
  double* cforce = contact ? db_view(slot::ip_node_cforce).data() : nullptr;
  for (int32_t r = 1; r <= nodes(); ++r) {
    if (rnode(r, kNodeWeightSum) == 0.0) continue;
    const int32_t g = inode(r, kNodeIndex);
    double f[3];
    for (int a = 0; a < 3; ++a)
      f[a] = force[3LL * (g - 1) + a] + (cforce != nullptr ? cforce[3LL * (g - 1) + a] : 0.0);
    for (int k = 1; k < kList && conn(r, k) != 0; ++k)
      for (int a = 0; a < 3; ++a)
        d.force[4LL * (conn(r, k) - 1) + a] += static_cast<float>(sfun(r, k) * f[a]);
    for (int a = 0; a < 3; ++a) {
      // The force now acts on the particles, so nodal and contact force are cleared lest they act
      // on the node as well.
      force[3LL * (g - 1) + a] = 0.0;
      if (cforce != nullptr) cforce[3LL * (g - 1) + a] = 0.0;
    }
  }
}

// Overwrites all three components, so nothing of the node's own velocity remains; uncoupled nodes
// keep theirs.
void rebar_update_velo_sph_1_() {
  Domain d;
  if (!domain(d)) return;
  double* velo = db_view(slot::ip_node_velo).data();
  for (int32_t r = 1; r <= nodes(); ++r) {
    if (!(rnode(r, kNodeWeightSum) > 0.0)) continue;
    double v[3] = {0, 0, 0};
    for (int k = 1; k < kList && conn(r, k) != 0; ++k)
      for (int a = 0; a < 3; ++a) v[a] += sfun(r, k) * d.v[4LL * (conn(r, k) - 1) + a];
    for (int a = 0; a < 3; ++a) velo[3LL * (inode(r, kNodeIndex) - 1) + a] = v[a];
  }
}

}  // namespace rebar

// The branches meet at r = h / 2, where both give about 0.637, and the value falls to 0 at r = h;
// beyond that it would turn negative, so callers test the distance first. It depends on r / h
// alone, which keeps the 0.01 threshold of rebuild independent of the length unit.
double rebar_sph_phi_(double h, double r) {
  const double q = r / h;
  if (r >= 0.5 * h) return 5.092958178940651 * (1.0 - q) * (1.0 - q) * (1.0 - q);
  return 2.5464790894703255 * (1.0 - 6.0 * q * q + 6.0 * q * q * q);
}

void rebar_transfer_forces_sph_() {
  if (ig(kRebarTrussCount) < 1) return;
  rebar::rebar_transfer_forces_sph_1_();
}

// Needs no truss count test for its caller rebar_update_velo_, which returns early without trusses
// and calls this after the host velocities are set.
void rebar_update_velo_sph_() {
  rebar::rebar_update_velo_sph_1_();
}
