// The free-surface data of the SPH particles on the CPU path: a grid of
// cells as wide as the largest support over the SPH particles in play, the
// three passes of the surface body, and the once-per-cycle refresh before
// the structure contact.
#include "particles/sph/particle_sph_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cfd_entry.h"
#include "database.h"
#include "globals.h"
#include "gpu_entry.h"
#include "particles/particle_domain.h"
#include "particles/sph/particle_sph.h"

namespace pdomain {
namespace {

constexpr int32_t kParallelSurface = 4096;

// Counting sort of the SPH particles in play into a grid of cell edge at
// least the largest support; at most one cell per particle.
struct LocalGrid {
  SphGrid g;
  std::vector<int32_t> start, list, members;
};

LocalGrid surface_grid(const float* coord, const int32_t* leak, int32_t first, int32_t last) {
  LocalGrid out;
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30}, edge = 0.0;
  for (int32_t i = first; i <= last; ++i) {
    if (leak[i - 1] == 1) continue;
    out.members.push_back(i);
    const float* x = coord + 4 * int64_t{i - 1};
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], double{x[c]});
      hi[c] = std::max(hi[c], double{x[c]});
    }
    edge = std::max(edge, kSurfaceSupport * std::fabs(double{x[3]}));
  }
  const int64_t count = static_cast<int64_t>(out.members.size());
  int64_t cells = 1;
  for (int c = 0; c < 3; ++c) {
    const double q = count > 0 && edge > 0.0 ? (hi[c] - lo[c]) / edge : 0.0;
    out.g.n[c] = q >= 1.0 ? static_cast<int32_t>(std::min(q, 1e6)) : 1;
    out.g.lo[c] = count > 0 ? lo[c] : 0.0;
  }
  while (int64_t{out.g.n[0]} * out.g.n[1] * out.g.n[2] > std::max<int64_t>(1, count)) {
    const int32_t m = std::max({out.g.n[0], out.g.n[1], out.g.n[2]});
    for (int c = 0; c < 3; ++c)
      if (out.g.n[c] == m) out.g.n[c] = std::max(1, m / 2);
  }
  for (int c = 0; c < 3; ++c) {
    const double d = (hi[c] - lo[c]) / out.g.n[c];
    out.g.d[c] = count > 0 && d > 0.0 ? d : 1.0;
  }
  cells = int64_t{out.g.n[0]} * out.g.n[1] * out.g.n[2];
  out.start.assign(static_cast<size_t>(cells + 1), 0);
  out.list.assign(static_cast<size_t>(std::max<int64_t>(1, count)), 0);
  auto cell = [&](int32_t i) {
    const float* x = coord + 4 * int64_t{i - 1};
    return sph_cell_of(out.g, 0, x[0]) + int64_t{sph_cell_of(out.g, 1, x[1]) - 1} * out.g.n[0] +
           int64_t{sph_cell_of(out.g, 2, x[2]) - 1} * out.g.n[0] * out.g.n[1];
  };
  for (int32_t i : out.members) ++out.start[static_cast<size_t>(cell(i) - 1)];
  for (int64_t c = 1; c <= cells; ++c)
    out.start[static_cast<size_t>(c)] += out.start[static_cast<size_t>(c - 1)];
  for (int32_t i : out.members) {
    int32_t& s = out.start[static_cast<size_t>(cell(i) - 1)];
    out.list[static_cast<size_t>(s - 1)] = i;
    --s;
  }
  for (int32_t& s : out.start) ++s;
  out.g.start = out.start.data();
  out.g.list = out.list.data();
  return out;
}

}  // namespace

void particle_sph_surface_data_(const int32_t* idata, const float* coord, const int32_t* leak,
                                float* surface) {
  const KindRanges k = kind_ranges(idata);
  if (k.n_sph <= 0 || surface == nullptr) return;
  const int32_t first = k.first_sph(), last = k.total();
  std::fill(surface + 4 * int64_t{first - 1}, surface + 4 * int64_t{last}, 0.0f);
  const LocalGrid grid = surface_grid(coord, leak, first, last);
  std::vector<float> second(4 * static_cast<size_t>(k.total()), 0.0f);
  const std::vector<int32_t>& members = grid.members;
  const int64_t n = static_cast<int64_t>(members.size());
  for (int pass = 0; pass < 3; ++pass) {
#pragma omp parallel for schedule(dynamic, 256) if (n > kParallelSurface)
    for (int64_t m = 0; m < n; ++m)
      sph_surface_point(pass, members[static_cast<size_t>(m)], grid.g, coord, surface,
                        second.data());
  }
}

void particle_sph_surface_() {
  const int32_t* idata = db_view(slot::ip_pdomain_idata).data();
  if (idata == nullptr || db_view(slot::ip_cfd_sph_vec).size() == 0) return;
  const KindRanges k = kind_ranges(idata);
  if (db_view(slot::ip_cfd_sph_vec).size() < 4LL * k.total()) return;
  particle_sph_surface_data_(idata, db_view(slot::ip_pdomain_coord).data(),
                             db_view(slot::ip_pdomain_leak).data(),
                             db_view(slot::ip_cfd_sph_vec).data());
}

void particle_sph_surface_refresh_() {
  const int32_t* idata = db_view(slot::ip_pdomain_idata).data();
  if (idata == nullptr || kind_ranges(idata).n_sph <= 0) return;
  if (ig(kGpuParticleDomain) > 0) {
    // The device module keeps the particles: the SPH pressure loads and the
    // host's soil contact of SPH surface particles take its surface data
    // (the device structure contact, contact type 1, needs none).
    const bool host_contact =
        ig(kParticleContactType) != 1 && db_view(slot::ip_pdomain_face).size() > 0;
    const bool loads = db_view(slot::ip_sph_load_iface).size() > 0;
    if ((host_contact || loads) && db_view(slot::ip_cfd_sph_vec).size() > 0)
      gpu_particles_surface_calculation_(db_view(slot::ip_cfd_sph_vec).data());
    return;
  }
  // A coupled gas domain writes the surface at its geometry updates.
  if (cfd_sph_surface_owner_()) return;
  const bool touches = ig(kParticleContactType) == 1 || db_view(slot::ip_pdomain_face).size() > 0;
  const bool loads = db_view(slot::ip_sph_load_iface).size() > 0;
  if (touches || loads) particle_sph_surface_();
}

}  // namespace pdomain
