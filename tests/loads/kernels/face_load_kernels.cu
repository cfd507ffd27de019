// The face-load body run one record per thread. Compiled by nvcc and, on
// the host device, as C++ (tests/loads/face_load_kernels.cpp).
#include "device/device.h"
#include "loads/kernels/face_load_kernels.h"

namespace face_load_kernels {

namespace {

constexpr int kBlock = 128;

__global__ void kernel_face_loads(int64_t n, const FaceRules* rules, FaceLoadArrays a) {
  KESTROM_THREAD_INDEX(r, n) {
    FaceCurveValue constant;
    face_load_record(*rules, a, r, constant);
  }
}

}  // namespace

void launch_face_loads(int64_t records, const FaceRules* rules, const FaceLoadArrays& a) {
  const int blocks = static_cast<int>((records + kBlock - 1) / kBlock);
  KESTROM_LAUNCH(blocks, kBlock, 0, 0, kernel_face_loads)(records, rules, a);
}

}  // namespace face_load_kernels
