// The isotropic elastic law's closed-form stresses along three strain paths,
// shared by the tests of the compiled and the Python user materials.
#pragma once

#include <array>
#include <vector>

struct ElasticPath {
  const char* path;
  std::array<double, 6> deps, stress;  // total strain increment, closed-form stress
};

// Uniaxial strain e, simple shear g (engineering) and equal compression e on
// three axes, for Lame constants lambda and mu.
inline std::vector<ElasticPath> elastic_paths(double lambda, double mu) {
  const double e = 1e-4, g = 2e-4, k = lambda + 2 * mu / 3;
  return {
      {"uniaxial strain", {e, 0, 0, 0, 0, 0}, {(lambda + 2 * mu) * e, lambda * e, lambda * e, 0, 0, 0}},
      {"simple shear", {0, 0, 0, g, 0, 0}, {0, 0, 0, mu * g, 0, 0}},
      {"hydrostatic", {-e, -e, -e, 0, 0, 0}, {-3 * k * e, -3 * k * e, -3 * k * e, 0, 0, 0}},
  };
}
