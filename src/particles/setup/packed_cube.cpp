// The pre-packed sphere set of the particle generator.
#include "particles/setup/particle_setup.h"

namespace pdomain {
namespace {
constexpr CubeSphere kCube[kCubePoints] = {
#include "packed_cube_data.inc"
};
}  // namespace
std::span<const CubeSphere, kCubePoints> packed_cube() {
  return std::span<const CubeSphere, kCubePoints>(kCube);
}
}  // namespace pdomain
