// The per-pair body of the periodic boundary conditions: the forces of a node
// pair are replaced by their combined force, written in each side's frame
// and shared in proportion to the two masses, so that both nodes get the same
// acceleration in their own frames. A pair touches only its two nodes; the
// pairs of one command share no node, so they run in any order and in
// parallel, on the host acceleration path and in a device kernel alike.
#pragma once

#include <cstdint>

#include "device/qualifiers.h"

// The frames of one command: unit normal, in-plane direction and their cross
// product of side 1 and of side 2 (as words 11-29 of the command's reals).
struct PeriodicFrames {
  double n1[3], t1[3], u1[3];
  double n2[3], t2[3], u2[3];
};

KESTROM_HD inline void periodic_tie_pair(const PeriodicFrames& f, double* fi, double* fj, double mi,
                                         double mj) {
  const double p = f.n1[0] * fi[0] + f.n1[1] * fi[1] + f.n1[2] * fi[2] + f.n2[0] * fj[0] +
                   f.n2[1] * fj[1] + f.n2[2] * fj[2];
  const double q = f.t1[0] * fi[0] + f.t1[1] * fi[1] + f.t1[2] * fi[2] + f.t2[0] * fj[0] +
                   f.t2[1] * fj[1] + f.t2[2] * fj[2];
  const double s = f.u1[0] * fi[0] + f.u1[1] * fi[1] + f.u1[2] * fi[2] + f.u2[0] * fj[0] +
                   f.u2[1] * fj[1] + f.u2[2] * fj[2];
  const double total = mi + mj;
  if (total == 0.0) return;
  const double wi = mi / total, wj = mj / total;
  for (int k = 0; k < 3; ++k) {
    fi[k] = (p * f.n1[k] + q * f.t1[k] + s * f.u1[k]) * wi;
    fj[k] = (p * f.n2[k] + q * f.t2[k] + s * f.u2[k]) * wj;
  }
}
