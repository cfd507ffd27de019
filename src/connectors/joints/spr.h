// Self-piercing rivets: the side helpers (the connector anchors with the
// rivet's rules) and the per-cycle stages on their arrays.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int kUnitSprOut = 112;

// Weights of a side and its point: an element side takes the element's
// shape functions at its parametric point, a node cloud the planar weights
// in the in-plane directions b1, b2 about the origin.
void spr_define_sfun_(std::span<const int32_t> nodes, std::span<double> weights,
                      const double* coord, const double* b1, const double* b2, const double* origin,
                      double* point, int32_t element, int32_t cls, const double* xi);
// Axial direction of a side, turned towards the reference vector.
void spr_axial_direction_(int32_t element, int32_t cls, int32_t k, const double* xi,
                          std::span<const int32_t> nodes, const double* normal,
                          const double* reference, double* direction);

// The arrays of the rivet stages.
struct SprArrays {
  const int32_t* idata;
  double* rdata;
  const int32_t *ptr_s, *ptr_m, *snode, *mnode;
  const double *sfun, *mfun;
  float *sforce, *mforce;
  const double* coord;
  const double* velo;
  const double* normal;
  double* force;
  // Force-distribution lists; nullptr when every node keeps its force.
  const int32_t *icon1, *icon2;
  const double* rcon2;
};
SprArrays spr_arrays();
void spr_1_(const SprArrays& a);
void spr_energy_update_1_(const SprArrays& a);
