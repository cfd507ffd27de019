// Contact forces between soil grains on the CPU: every grain searches its
// neighbours on the soil bucket grid, each overlapping pair pushes through a
// spring, a damper and a friction spring kept in the lower-numbered grain's
// contact list from one cycle to the next.
#pragma once

#include <cstdint>

namespace soil_contact {

// The bucket grid of the soil range: cell c (1-based, ix + nx (iy - 1) +
// nx ny (iz - 1)) lists the entries ptr[c - 1] .. ptr[c] - 1 (1-based) of
// list.
struct Grid {
  const int32_t* ptr;
  const int32_t* list;
  double lower[3];
  double cell[3];
  int32_t count[3];
};

// Particle arrays, all indexed by the particle number p (1-based) at
// stride * (p - 1), except the contact lists, which cover the soil range
// only: the list of grain p holds L partners at clist[L (p - first)], their
// springs and second vectors at 3 L (p - first); cmat is
// value-major over the soil range (value k of soil grain s at
// (k - 1) n_soil + s - 1).
struct Arrays {
  int64_t first, last;  // the soil range
  const float* coord;
  int64_t coord_stride;
  const float* velo;
  int64_t velo_stride;
  const float* rad;
  const int32_t* leak;
  const int32_t* active;
  const float* cmat;
  int32_t* clist;
  float* cdisp;
  float* mdisp;
  int32_t list_length;
  float* force;  // 4 per particle, as fforce and dforce
  float* fforce;
  float* dforce;
};

// The pair forces of one cycle with the search half-width h and the previous
// step dt_old; returns the elastic energy of the springs. The grains run in
// parallel; each pair's forces are added per grain in the order of the
// sequential loop (owner grains ascending, partners in search order), so the
// sums are those of that loop bit for bit at any thread count.
double pair_forces(const Arrays& a, const Grid& g, double h, double dt_old);

// Elastic energy of this cycle's pairs that lost a grain after the pair
// forces (a grain that left through an open face or was otherwise taken out
// of play: leak 1): their springs are gone with it, so their energy leaves
// the domain with the grain. Counts the pairs of the last pair_forces call
// once; 0 until pair_forces runs again.
double departed_elastic(const int32_t* leak);

// The search half-width of the cycle, 2 (r + dt_old v) with the largest
// radius and speed of the active soil grains in play.
inline double search_half_width(double r_soil, double v_soil, double dt_old) {
  return 2.0 * (r_soil + dt_old * v_soil);
}

}  // namespace soil_contact
