// Test kernels over the library's neighbour loop and a second module with
// constant blocks of its own.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "sph_neighbours.h"
#include "vesk.h"

namespace vesk_test {

// Per particle (at its index before sorting): the number of neighbours, an
// order-free hash of their indices, and the sum of m_j W_ij over them summed
// as each neighbour is accepted (direct) and through the 512-entry batches.
template <class Real>
struct ProbeOut {
  uint32_t* counts;
  unsigned long long* hashes;
  Real* direct;
  Real* batched;
};

template <class Real>
struct ProbeIn {
  const uint32_t* cell_start;
  const uint32_t* cell_end;
  const vesk::Real4<Real>* sorted_positions;
  const uint32_t* sorted_status;
  const uint32_t* index;
  const Real* masses;  // by index before sorting
};

// wrap: neighbour cells outside the grid wrap instead of being skipped.
void probe_neighbours(const SPHParams& p, const ProbeIn<float>& in, const ProbeOut<float>& out,
                      uint32_t n, int dimension, bool wrap);
void probe_neighbours(const SPHParams_d& p, const ProbeIn<double>& in, const ProbeOut<double>& out,
                      uint32_t n, int dimension, bool wrap);

// The hash of one neighbour index.
unsigned long long mix(uint32_t j);

// The second module: copies a block into its own dp_params, or reads its
// dp_params back through a kernel.
void probe_module_copy(const SPHParams& p);
void probe_module_read(SPHParams* device_out);

// A launcher of the launch-first order over n threads that each write 1;
// returns the line it reports.
int probe_launch_first(int* out, uint32_t n);

}  // namespace vesk_test
