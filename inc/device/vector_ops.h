// Arithmetic on the 3- and 4-component vector types, for device code and
// host code alike (the runtime defines the types, not their operators).
#pragma once

#include "device/qualifiers.h"
#include "device/runtime.h"

#define KESTROM_VECTOR_OPS(V, S)                                                  \
  KESTROM_HD inline V operator+(const V& a, const V& b) {                         \
    V r = a;                                                                      \
    r.x += b.x;                                                                   \
    r.y += b.y;                                                                   \
    r.z += b.z;                                                                   \
    KESTROM_VECTOR_W(r.w += b.w;)                                                 \
    return r;                                                                     \
  }                                                                               \
  KESTROM_HD inline V operator-(const V& a, const V& b) {                         \
    V r = a;                                                                      \
    r.x -= b.x;                                                                   \
    r.y -= b.y;                                                                   \
    r.z -= b.z;                                                                   \
    KESTROM_VECTOR_W(r.w -= b.w;)                                                 \
    return r;                                                                     \
  }                                                                               \
  KESTROM_HD inline V operator*(S s, const V& a) {                                \
    V r = a;                                                                      \
    r.x *= s;                                                                     \
    r.y *= s;                                                                     \
    r.z *= s;                                                                     \
    KESTROM_VECTOR_W(r.w *= s;)                                                   \
    return r;                                                                     \
  }                                                                               \
  KESTROM_HD inline V operator*(const V& a, S s) {                                \
    return s * a;                                                                 \
  }                                                                               \
  KESTROM_HD inline V& operator+=(V& a, const V& b) {                             \
    return a = a + b;                                                             \
  }                                                                               \
  KESTROM_HD inline V& operator-=(V& a, const V& b) {                             \
    return a = a - b;                                                             \
  }                                                                               \
  KESTROM_HD inline bool operator==(const V& a, const V& b) {                     \
    return a.x == b.x && a.y == b.y && a.z == b.z KESTROM_VECTOR_W(&&a.w == b.w); \
  }

#define KESTROM_VECTOR_W(...)
KESTROM_VECTOR_OPS(float3, float)
KESTROM_VECTOR_OPS(double3, double)
#undef KESTROM_VECTOR_W
#define KESTROM_VECTOR_W(...) __VA_ARGS__
KESTROM_VECTOR_OPS(float4, float)
KESTROM_VECTOR_OPS(double4, double)
#undef KESTROM_VECTOR_W
#undef KESTROM_VECTOR_OPS
