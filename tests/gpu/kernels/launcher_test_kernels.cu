// Test kernels of the launch convention and their launchers.
#include "device/device.h"
#include "gpu/kernels/launcher_test_kernels.h"

namespace launcher_test {

// One call per thread (no index loop), so that every launched thread counts.
__global__ void kernel_count_threads(uint64_t n, unsigned* counters, int* out) {
  const uint64_t i = uint64_t{blockIdx.x} * blockDim.x + threadIdx.x;
  atomicAdd(&counters[kLaunched], 1u);
  if (i == 0) counters[kGrid] = gridDim.x;
  if (i < n) {
    out[i] += 1;
    atomicAdd(&counters[kWrote], 1u);
  }
}

template <uint32_t B, int32_t Points, int32_t Nodes>
__global__ void kernel_point_block(uint64_t n, unsigned* out) {
  const uint64_t i = uint64_t{blockIdx.x} * blockDim.x + threadIdx.x;
  if (i == 0) {
    out[0] = blockDim.x;
    out[1] = Points;
    out[2] = Nodes;
  }
  if (i < n) atomicAdd(&out[3], 1u);
}

__constant__ ScaleRecord cscale;

__global__ void kernel_scaled(uint64_t n, double* out) {
  KESTROM_THREAD_INDEX(i, n) out[i] = cscale.scale * static_cast<double>(i) + cscale.offset;
}

int launch_count_threads(uint64_t n, uint32_t block, cudaStream_t stream, unsigned* counters,
                         int* out) {
  const int line = __LINE__;
  launch::run<kernel_count_threads>({"kernel_count_threads", kTag, line}, n, block, stream, n,
                                    counters, out);
  return line;
}

int launch_point_block(int32_t type, uint64_t elements, unsigned* out) {
  launch::for_element_type(type, [&](auto t) {
    constexpr launch::PointBlock pb = launch::kPointBlock<decltype(t)::value>;
    const uint64_t n = elements * pb.points;
    launch::launch_only<kernel_point_block<pb.block, pb.points, pb.nodes>, false>(n, pb.block,
                                                                                  nullptr, n, out);
  });
  const int line = __LINE__;
  __checkMsg("kernel_point_block", kTag, line);
  return line;
}

int launch_scaled(const ScaleRecord& record, uint64_t n, double* out, cudaStream_t stream,
                  launch::CopyMode mode) {
  launch::copy_record(cscale, record, stream, mode);
  const int line = __LINE__;
  launch::run<kernel_scaled>({"kernel_scaled", kTag, line}, n, 256, stream, n, out);
  return line;
}

int prefer_l1_scaled() {
  const int line = __LINE__;
  launch::prefer_l1(kernel_scaled, kTag, line);
  return line;
}

}  // namespace launcher_test
