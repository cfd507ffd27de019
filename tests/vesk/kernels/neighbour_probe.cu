// Test kernels over the library's neighbour loop and a second module with
// constant blocks of its own.
#include "device/device.h"
#include "module_frame.h"
#include "sph_neighbours.h"
#include "vesk/kernels/neighbour_probe.h"

namespace vesk_test {

namespace {

__constant__ SPHParams dp_params;

KESTROM_HD inline unsigned long long mix_body(uint32_t j) {
  unsigned long long z = j + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

template <class Real, int Dim, vesk::OutsideCells Mode>
KESTROM_HD void probe_body(uint32_t i, const SPHParamsBlock<Real>& p, const ProbeIn<Real>& in,
                           const ProbeOut<Real>& out) {
  if (in.sorted_status[i] != 0) return;
  using Kernel = vesk::CubicSpline<Real, Dim>;
  const auto q = in.sorted_positions[i];
  const uint32_t me = in.index[i];
  const auto active = [&](uint32_t j) { return in.sorted_status[j] == 0; };
  uint32_t count = 0;
  unsigned long long hash = 0;
  Real direct = Real(0);
  vesk::for_each_neighbour<Mode>(
      q.x, q.y, q.z, q.w, i, p, in.cell_start, in.cell_end, in.sorted_positions, active,
      [&](uint32_t j, Real, Real, Real, Real r) {
        const uint32_t other = in.index[j];
        ++count;
        hash += mix_body(other);
        direct += in.masses[other] * Kernel::value(r, (q.w + in.sorted_positions[j].w) / Real(2));
      });
  Real batched = Real(0);
  vesk::for_each_neighbour_batch<Mode>(
      q.x, q.y, q.z, q.w, i, p, in.cell_start, in.cell_end, in.sorted_positions, active,
      [&](const uint32_t* list, uint32_t held) {
        for (uint32_t k = 0; k < held; ++k) {
          const uint32_t j = list[k];
          const auto o = in.sorted_positions[j];
          const Real dx = q.x - o.x, dy = q.y - o.y, dz = q.z - o.z;
          const Real r = std::sqrt(dx * dx + dy * dy + dz * dz);
          batched += in.masses[in.index[j]] * Kernel::value(r, (q.w + o.w) / Real(2));
        }
      });
  out.counts[me] = count;
  out.hashes[me] = hash;
  out.direct[me] = direct;
  out.batched[me] = batched;
}

template <class Real, int Dim, vesk::OutsideCells Mode>
__global__ void kernel_probe_neighbours(SPHParamsBlock<Real> p, ProbeIn<Real> in,
                                        ProbeOut<Real> out, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) probe_body<Real, Dim, Mode>(i, p, in, out);
}

__global__ void kernel_probe_module_read(SPHParams* out, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) out[i] = dp_params;
}

__global__ void kernel_probe_launch_first(int* out, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) out[i] = 1;
}

template <class Real>
void probe(const SPHParamsBlock<Real>& p, const ProbeIn<Real>& in, const ProbeOut<Real>& out,
           uint32_t n, int dimension, bool wrap) {
  vesk::for_dimension(dimension, [&](auto dim) {
    constexpr int D = decltype(dim)::value;
    if (wrap) {
      vesk::launch_kernel<kernel_probe_neighbours<Real, D, vesk::OutsideCells::kWrap>>(
          n, nullptr, p, in, out, n);
    } else {
      vesk::launch_kernel<kernel_probe_neighbours<Real, D, vesk::OutsideCells::kSkip>>(
          n, nullptr, p, in, out, n);
    }
  });
  cudaDeviceSynchronize();
}

}  // namespace

unsigned long long mix(uint32_t j) {
  return mix_body(j);
}

void probe_neighbours(const SPHParams& p, const ProbeIn<float>& in, const ProbeOut<float>& out,
                      uint32_t n, int dimension, bool wrap) {
  probe(p, in, out, n, dimension, wrap);
}
void probe_neighbours(const SPHParams_d& p, const ProbeIn<double>& in, const ProbeOut<double>& out,
                      uint32_t n, int dimension, bool wrap) {
  probe(p, in, out, n, dimension, wrap);
}

void probe_module_copy(const SPHParams& p) {
  cudaMemcpyToSymbol(dp_params, &p, sizeof(p));
}

int probe_launch_first(int* out, uint32_t n) {
  const int line = __LINE__;
  vesk::launch_then_check<kernel_probe_launch_first>(
      {"kernel_probe_launch_first", "src/vesk_probe", line}, n, out, n);
  return line;
}

void probe_module_read(SPHParams* device_out) {
  vesk::launch_kernel<kernel_probe_module_read>(1, nullptr, device_out, 1u);
  cudaDeviceSynchronize();
}

}  // namespace vesk_test
