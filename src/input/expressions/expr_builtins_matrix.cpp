// Vector and matrix built-ins: normalize, dot, cross, matmul, transp, rotmat
// and inv. Vectors and matrices are runs of value positions; a matrix lists
// its rows one after the other, and a matrix result is written row by row
// with a row separator (";") between rows.
#include <cmath>
#include <numbers>

#include "input/expressions/expr_machine.h"
#include "messages.h"
#include "numerics.h"

namespace expr {
namespace {

// Values of the positions lo..hi with a code above 3000, in order.
int32_t operand(const Machine& m, int32_t lo, int32_t hi, double* values, int32_t capacity) {
  int32_t n = 0;
  for (int32_t p = lo; p <= hi; ++p) {
    if (m.type[p] <= kValueFirst) continue;
    if (n >= capacity) fail(kMsgInvalidExpression);
    values[n++] = m.value[p];
  }
  return n;
}

// Writes values back into the value positions of lo..hi, in order.
void write_in_place(Machine& m, int32_t lo, int32_t hi, const double* values, int32_t n,
                    bool negate) {
  int32_t k = 0;
  for (int32_t p = lo; p <= hi && k < n; ++p)
    if (m.type[p] > kValueFirst) m.value[p] = negate ? -values[k++] : values[k++];
}

// Writes a result laid out by its type codes (values and ";") from position
// `from` on and clears the rest of from..to.
void write_layout(Machine& m, int32_t from, int32_t to, const int32_t* layout, int32_t positions,
                  const double* values, bool negate) {
  int32_t k = 0;
  for (int32_t p = from; p <= to; ++p) {
    const int32_t i = p - from;
    if (i >= positions) {
      m.clear(p);
    } else if (layout[i] == kSemicolon) {
      m.type[p] = kSemicolon;
      m.value[p] = 0.0;
    } else {
      m.set(p, negate ? -values[k] : values[k]);
      ++k;
    }
  }
}

// Product of A (na values) and B (nb values) by the shapes their counts
// name; returns the number of result values (0: unsupported pair).
int32_t product(const double* a, int32_t na, const double* b, int32_t nb, double* r) {
  auto outer = [&](int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) r[n * i + j] = a[i] * b[j];
    return n * n;
  };
  auto matrix_vector = [&](int32_t n) {  // A n x n, b n-vector
    for (int32_t i = 0; i < n; ++i) {
      r[i] = 0.0;
      for (int32_t j = 0; j < n; ++j) r[i] += a[n * i + j] * b[j];
    }
    return n;
  };
  auto vector_matrix = [&](int32_t n) {  // a n-vector, B n x n: a^T B
    for (int32_t j = 0; j < n; ++j) {
      r[j] = 0.0;
      for (int32_t i = 0; i < n; ++i) r[j] += a[i] * b[n * i + j];
    }
    return n;
  };
  auto matrix_matrix = [&](int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) {
        r[n * i + j] = 0.0;
        for (int32_t k = 0; k < n; ++k) r[n * i + j] += a[n * i + k] * b[n * k + j];
      }
    return n * n;
  };
  if (na == 2 && nb == 2) return outer(2);
  if (na == 3 && nb == 3) return outer(3);
  if (na == 4 && nb == 2) return matrix_vector(2);
  if (na == 9 && nb == 3) return matrix_vector(3);
  if (na == 2 && nb == 4) return vector_matrix(2);
  if (na == 3 && nb == 9) return vector_matrix(3);
  if (na == 4 && nb == 4) return matrix_matrix(2);
  if (na == 9 && nb == 9) return matrix_matrix(3);
  return 0;
}

void matmul(Machine& m, const int32_t* r) {
  double a[kMaxArguments], b[kMaxArguments], c[kMaxArguments];
  const int32_t na = operand(m, r[1], r[2], a, kMaxArguments);
  const int32_t nb = operand(m, r[5], r[6], b, kMaxArguments);
  int32_t layout[kSlotPositions];
  int32_t positions = 0;
  parser_matmul_msize_(na, nb, positions, layout);
  if (positions == 0 || product(a, na, b, nb, c) == 0) fail(kMsgInvalidExpression, "matmul", 1);
  write_layout(m, r[1], r[6], layout, positions, c, r[9] == 1);
}

void transpose(Machine& m, const int32_t* r) {
  double a[9], t[9];
  const int32_t n = operand(m, r[1], r[2], a, 9);
  const int32_t size = n == 4 ? 2 : n == 9 ? 3 : 0;
  if (size == 0) fail(kMsgInvalidExpression, "transp", 1);
  for (int32_t i = 0; i < size; ++i)
    for (int32_t j = 0; j < size; ++j) t[size * j + i] = a[size * i + j];
  write_in_place(m, r[1], r[2], t, n, r[9] == 1);
}

void inverse(Machine& m, const int32_t* r) {
  double a[9], inv[9];
  const int32_t n = operand(m, r[1], r[2], a, 9);
  double det = 0.0;
  if (n == 4) {
    det = a[0] * a[3] - a[1] * a[2];
    if (det != 0.0) {
      inv[0] = a[3] / det;
      inv[1] = -a[1] / det;
      inv[2] = -a[2] / det;
      inv[3] = a[0] / det;
    }
  } else if (n == 9) {
    inv_3x3_(a, inv, det);
  } else {
    fail(kMsgInvalidExpression, "inv", 1);
  }
  if (det == 0.0 || !std::isfinite(det)) fail(kMsgInvalidOperation, "inv", 1);  // singular
  write_in_place(m, r[1], r[2], inv, n, r[9] == 1);
}

// Rotation by the angle (degrees) about the axis, which is normalised.
void rotation(Machine& m, const int32_t* r) {
  double a[4];
  if (operand(m, r[1], r[2], a, 4) != 4) fail(kMsgInvalidExpression, "rotmat", 1);
  double length = 0.0;
  normalize_(a, length);
  if (length == 0.0 || !std::isfinite(length)) fail(kMsgInvalidExpression, "rotmat", 1);
  const double x = a[0], y = a[1], z = a[2];
  const double angle = std::numbers::pi * a[3] / 180.0;
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double rot[9] = {x * x * t + c,     x * y * t - z * s, x * z * t + y * s,
                         x * y * t + z * s, y * y * t + c,     y * z * t - x * s,
                         x * z * t - y * s, y * z * t + x * s, z * z * t + c};
  int32_t layout[kSlotPositions];
  int32_t positions = 0;
  parser_matmul_msize_(3, 3, positions, layout);
  write_layout(m, r[1], r[2], layout, positions, rot, r[9] == 1);
}

// Vector calls read the values of f3..f6.
void normalize(Machine& m, const int32_t* r) {
  double a[kMaxArguments];
  const int32_t n = operand(m, r[2], r[5], a, kMaxArguments);
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += a[k] * a[k];
  const double length = std::sqrt(sum);
  if (length != 0.0)
    for (int32_t k = 0; k < n; ++k) a[k] /= length;
  write_in_place(m, r[2], r[5], a, n, r[9] == 1);
}

void dot(Machine& m, const int32_t* r) {
  double a[kMaxArguments];
  const int32_t n = operand(m, r[2], r[5], a, kMaxArguments);
  if (n % 2 != 0) fail(kMsgInvalidExpression, "dot", 1);  // two vectors of one length
  double sum = 0.0;
  for (int32_t k = 0; k < n / 2; ++k) sum += a[k] * a[n / 2 + k];
  for (int32_t p = r[2] + 1; p <= r[5]; ++p) m.clear(p);
  m.set(r[2], r[9] == 1 ? -sum : sum);
}

void cross(Machine& m, const int32_t* r) {
  double a[kMaxArguments], c[3];
  if (operand(m, r[2], r[5], a, kMaxArguments) != 6) fail(kMsgCrossProductVectorLength);
  cross_(a, a + 3, c);
  for (int32_t p = r[2]; p <= r[5]; ++p) m.clear(p);
  for (int32_t k = 0; k < 3; ++k) m.set(r[2] + k, r[9] == 1 ? -c[k] : c[k]);
}

}  // namespace

bool run_matrix_builtin(Machine& m, const int32_t* r) {
  switch (r[3]) {
    case kOpNormalize:
      normalize(m, r);
      return true;
    case kOpDot:
      dot(m, r);
      return true;
    case kOpCross:
      cross(m, r);
      return true;
    case kOpMatmul:
      matmul(m, r);
      return true;
    case kOpTransp:
      transpose(m, r);
      return true;
    case kOpRotmat:
      rotation(m, r);
      return true;
    case kOpInv:
      inverse(m, r);
      return true;
    default:
      return false;
  }
}

}  // namespace expr
