// Contact point kernel and its launcher: the positions of the points of one
// face type on their curved faces, one instance per face type so that the
// node count and the shape functions are fixed at compile time. The
// per-thread work is in inc/gpu/contact_kernel_bodies.h.
#include "device/device.h"
#include "gpu/contact_kernel_bodies.h"
#include "gpu/kernel_contact_point.h"
#include "gpu/launcher.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_contact_point";
constexpr uint32_t kBlock = 256;
}  // namespace

namespace contact {

template <int32_t kType, int32_t kNodes>
__global__ void kernel_point(const int32_t* order, const float2* parloc, const int32_t* nodeStart,
                             const int32_t* faceNodes, const double* coord, float4* positions,
                             double* positionsDouble, int64_t n) {
  static_assert(kFaceTypeNodes[kType] == kNodes, "node count of the face type");
  KESTROM_THREAD_INDEX(t, n)
  point_body<kType>(t, order, parloc, nodeStart, faceNodes, coord, positions, positionsDouble);
}

template <int32_t kType, int32_t kNodes>
void launch_point(const int32_t* order, const float2* parloc, const int32_t* nodeStart,
                  const int32_t* faceNodes, const double* coord, float4* positions,
                  double* positionsDouble, uint64_t n, cudaStream_t stream) {
  launch::launch_only<kernel_point<kType, kNodes>, false>(n, kBlock, stream, order, parloc,
                                                          nodeStart, faceNodes, coord, positions,
                                                          positionsDouble, static_cast<int64_t>(n));
}

}  // namespace contact

void kernelContactPoint(const int32_t* pointOrder, const float2* parloc,
                        const int32_t* faceNodeStart, const int32_t* faceNodes, const double* coord,
                        float4* positions, double* positionsDouble, int32_t count, int32_t faceType,
                        cudaStream_t stream) {
  using namespace contact;
  const launch::Site site{"kernel_point", kTag, __LINE__};
  const uint64_t n = count > 0 ? static_cast<uint64_t>(count) : 0u;
  switch (faceType) {
    case 1:
      launch_point<1, 3>(pointOrder, parloc, faceNodeStart, faceNodes, coord, positions,
                         positionsDouble, n, stream);
      break;
    case 2:
      launch_point<2, 4>(pointOrder, parloc, faceNodeStart, faceNodes, coord, positions,
                         positionsDouble, n, stream);
      break;
    case 3:
      launch_point<3, 6>(pointOrder, parloc, faceNodeStart, faceNodes, coord, positions,
                         positionsDouble, n, stream);
      break;
    case 4:
      launch_point<4, 9>(pointOrder, parloc, faceNodeStart, faceNodes, coord, positions,
                         positionsDouble, n, stream);
      break;
    case 5:
      launch_point<5, 10>(pointOrder, parloc, faceNodeStart, faceNodes, coord, positions,
                          positionsDouble, n, stream);
      break;
    case 6:
      launch_point<6, 16>(pointOrder, parloc, faceNodeStart, faceNodes, coord, positions,
                          positionsDouble, n, stream);
      break;
    default:
      break;  // no instance: nothing is launched
  }
  __checkMsg(site.kernel, site.file, site.line);
}
