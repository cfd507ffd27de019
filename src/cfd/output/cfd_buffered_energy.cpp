// Energy in transit to the gas for the energy summary: the cell buffers hold
// face work and released powder energy until the gas steps take it in, a
// limited share per step, and burnt powder waits on the faces until the face
// stage releases it. The buffers are summed in fixed chunks, added in chunk
// order, so any thread count gives the same bits.
#include <algorithm>
#include <vector>

#include "cfd/coupling/powder_burn_cfd.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd_entry.h"
#include "database.h"
#include "globals.h"

double cfd_buffered_energy_() {
  if (ig(kCfdOn) != 1) return 0.0;
  const cfd::Grid g = cfd::domain_grid();
  const DbView<float> ebuf = db_view(slot::ip_cfd_ebuf);
  const int64_t cells = std::min<int64_t>(g.n, ebuf.size());
  constexpr int64_t kChunk = 65536;
  const int64_t chunks = (cells + kChunk - 1) / kChunk;
  std::vector<double> sums(static_cast<size_t>(chunks), 0.0);
  const float* e = ebuf.data();
#pragma omp parallel for schedule(static) if (chunks > 1)
  for (int64_t k = 0; k < chunks; ++k) {
    double sum = 0.0;
    for (int64_t c = k * kChunk, end = std::min(cells, c + kChunk); c < end; ++c) sum += e[c];
    sums[static_cast<size_t>(k)] = sum;
  }
  double buffered = 0.0;
  for (double sum : sums) buffered += sum;
  buffered *= g.volume();
  if (ig(kPowderBurnPresent) == 1) buffered += slowburn_pending_energy_cfd_();
  return buffered;
}
