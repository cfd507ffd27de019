// Gas grids and particle clouds on plain arrays for the tests of the gas
// couplings of the particle domain (CPU routines and GPU gas module).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cfd/cfd_coupling.h"
#include "cfd/cfd_records.h"

namespace cfd_sph_test {

// A gas grid of n^3 cells of edge d from the origin, with its records.
struct Gas {
  int32_t n[3];
  float lower[3] = {0.0f, 0.0f, 0.0f};
  float size[3];
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0);
  std::vector<float> rdata = std::vector<float>(100, 0.0f);
  std::vector<int32_t> block;
  std::vector<float> pres, ebuf, velo, densg;
  Gas(int32_t cells, float d, int32_t mode = 0) {
    for (int a = 0; a < 3; ++a) {
      n[a] = cells, size[a] = d;
      idata[cfd::idata::kCellsX - 1 + a] = cells;
      rdata[cfd::rdata::kDomainMin - 1 + a] = 0.0f;
      rdata[cfd::rdata::kDomainMax - 1 + a] = cells * d;
    }
    idata[cfd::idata::kThickStructureMode - 1] = mode;
    const size_t c = static_cast<size_t>(cells) * cells * cells;
    block.assign(c, 0);
    pres.assign(c, 0.0f);
    ebuf.assign(c, 0.0f);
    velo.assign(4 * c, 0.0f);
    densg.assign(c, 0.0f);
  }
  int64_t cell(int i, int j, int k) const {
    return (i - 1) + int64_t{n[0]} * ((j - 1) + int64_t{n[1]} * (k - 1));
  }
  int64_t count() const { return static_cast<int64_t>(block.size()); }
};

// The particle domain: counts of the four kinds and the per-particle arrays.
struct Cloud {
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0);
  std::vector<float> coord, velo, force, surfpres;
  std::vector<int32_t> leak;
  // SPH particles follow `others` particles of kind `kind` (1 air .. 3 soil).
  void add(float x, float y, float z, float h, float m = 1.0f) {
    coord.insert(coord.end(), {x, y, z, h});
    velo.insert(velo.end(), {0.0f, 0.0f, 0.0f, m});
    force.insert(force.end(), {0.0f, 0.0f, 0.0f, 0.0f});
    surfpres.push_back(0.0f);
    leak.push_back(0);
  }
  int64_t size() const { return static_cast<int64_t>(leak.size()); }
  float* x(int64_t p) { return &coord[4 * p]; }
};

// SPH cloud: all particles are of the fourth kind.
inline void as_sph(Cloud& c, int32_t leading = 0, int32_t kind = 1) {
  c.idata[kind - 1] = leading;
  c.idata[3] = static_cast<int32_t>(c.size()) - leading;
}

// A lattice of m^3 SPH particles of spacing and size h, lowest centre at o.
inline Cloud lattice(int m, float h, float o) {
  Cloud c;
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) c.add(o + i * h, o + j * h, o + k * h, h);
  as_sph(c);
  return c;
}

// The surface work arrays of a cloud on a gas grid.
struct Surface {
  std::vector<int32_t> ptr, list;
  std::vector<float> vec, smooth;
  void update(Gas& g, Cloud& c) {
    ptr.assign(static_cast<size_t>(g.count() + 1), -7);
    list.assign(static_cast<size_t>(c.size()), -7);
    vec.assign(static_cast<size_t>(4 * c.size()), 0.0f);
    smooth.assign(static_cast<size_t>(4 * c.size()), 0.0f);
    cfd_sph_surface_update_(g.idata.data(), g.rdata.data(), g.block.data(), ptr.data(),
                            list.data(), vec.data(), smooth.data(), c.idata.data(),
                            c.coord.data(), c.leak.data(), g.n[0], g.n[1], g.n[2], g.lower,
                            g.size);
  }
  float area(int64_t p) const { return vec[4 * p + 3]; }
  const float* normal(int64_t p) const { return &vec[4 * p]; }
};

inline void init_cover(Gas& g, Cloud& c) {
  init_cfd_sph_geometry_block_(g.idata.data(), g.rdata.data(), g.block.data(), c.idata.data(),
                               c.coord.data(), c.leak.data(), g.n[0], g.n[1], g.n[2], g.lower,
                               g.size);
}
inline void step_cover(Gas& g, Cloud& c) {
  cfd_sph_geometry_block_(g.idata.data(), g.rdata.data(), g.block.data(), c.idata.data(),
                          c.coord.data(), c.leak.data(), g.n[0], g.n[1], g.n[2], g.lower, g.size);
}
inline void couple(Gas& g, Cloud& c, const Surface& s) {
  cfd_sph_coupling_(g.idata.data(), g.rdata.data(), g.block.data(), s.vec.data(), g.pres.data(),
                    g.ebuf.data(), c.idata.data(), c.force.data(), c.velo.data(), c.coord.data(),
                    c.leak.data(), c.surfpres.data(), g.n[0], g.n[1], g.n[2], g.lower, g.size);
}
inline void smooth(Gas& g, Cloud& c, Surface& s, double dt) {
  cfd_sph_smooth_force_(g.idata.data(), g.rdata.data(), s.ptr.data(), s.list.data(),
                        s.vec.data(), s.smooth.data(), c.idata.data(), c.coord.data(),
                        c.leak.data(), c.force.data(), c.velo.data(), g.lower, dt);
}

inline int64_t count_code(const Gas& g, int32_t code) {
  return std::count(g.block.begin(), g.block.end(), code);
}

// A 3 x 3 x 3 block of cells (3..5 per axis of an 8^3 grid of unit cells),
// one SPH particle of size 0.8 at each centre.
inline Cloud cell_block() {
  Cloud c;
  for (int k = 3; k <= 5; ++k)
    for (int j = 3; j <= 5; ++j)
      for (int i = 3; i <= 5; ++i) c.add(i - 0.5f, j - 0.5f, k - 0.5f, 0.8f);
  as_sph(c);
  return c;
}

}  // namespace cfd_sph_test
