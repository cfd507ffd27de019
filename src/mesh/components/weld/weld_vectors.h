// Three-vector arithmetic of the weld-bead generation.
#pragma once

#include <cmath>

#include "numerics.h"
#include "weld.h"

namespace weld {

inline V operator+(const V& a, const V& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline V operator-(const V& a, const V& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline V operator*(double s, const V& a) {
  return {s * a[0], s * a[1], s * a[2]};
}
inline double dot(const V& a, const V& b) {
  return dot_(a.data(), b.data());
}
inline double norm(const V& a) {
  return std::sqrt(dot(a, a));
}
inline V cross(const V& a, const V& b) {
  V c{};
  cross_(a.data(), b.data(), c.data());
  return c;
}
// The unit vector of v; a zero vector stays zero.
inline V unit(V v) {
  double length = 0.0;
  normalize_(v.data(), length);
  return v;
}

}  // namespace weld
