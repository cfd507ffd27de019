// Include transformations: the states built from the TRANSFORM commands of
// the deck and the services that apply a state to points, directions, tensors
// and element node lists.

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "database.h"
#include "deck_expressions.h"
#include "deck_reader.h"
#include "element_classes.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "messages.h"
#include "numerics.h"
#include "shape_functions.h"
#include "text.h"

namespace {

constexpr int kTitleWidth = 80;
constexpr int kPrefixWidth = 160;
// TRANSFORM record: 6 integers (5 offsets, mirror flag), 15 reals (scales,
// q, p, a1, a2), an 80-character title.
constexpr int kCommandIntegers = 6;
constexpr int kCommandReals = 15;

struct State {
  std::array<double, 3> x0{0.0, 0.0, 0.0};
  std::array<double, 9> a{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};  // column by column
  std::array<int32_t, kIncludeTransformWords> words{};
};

bool has_pools() {
  return db_allocated_size(kPoolI) > 0 && db_allocated_size(kPoolR) > 0;
}

// State t as stored; the identity for 0 or a number that has no state.
State load_state(int32_t t) {
  State s;
  if (t < 1 || !has_pools()) return s;
  const int64_t ri = (static_cast<int64_t>(t) - 1) * kIncludeTransformReals;
  if (ri + kIncludeTransformReals > db_filled_length(kPoolR, slot::ip_transform_rdat)) return s;
  for (int k = 0; k < 3; ++k) s.x0[k] = db_at(slot::ip_transform_rdat, ri + 1 + k);
  for (int k = 0; k < 9; ++k) s.a[k] = db_at(slot::ip_transform_rdat, ri + 4 + k);
  include_transform_id_off_(s.words[0], s.words[1], s.words[2], t);
  include_transform_id_off2_(s.words[3], s.words[4], t);
  const int64_t wi = (static_cast<int64_t>(t) - 1) * kIncludeTransformWords;
  if (wi + kIncludeTransformWords <= db_filled_length(kPoolI, slot::ip_transform_idat))
    s.words[5] = db_at(slot::ip_transform_idat, wi + 6);
  return s;
}

void store_state(int32_t t, const State& s) {
  set_include_transform_record_(t, s.words);
  std::array<double, kIncludeTransformReals> reals{};
  std::copy(s.x0.begin(), s.x0.end(), reals.begin());
  std::copy(s.a.begin(), s.a.end(), reals.begin() + 3);
  const int64_t first = (static_cast<int64_t>(t) - 1) * kIncludeTransformReals;
  const int64_t filled = db_filled_length(kPoolR, slot::ip_transform_rdat);
  if (first >= filled) {
    std::vector<double> gap(static_cast<size_t>(first - filled), 0.0);
    db_append(slot::ip_transform_rdat, gap);
    db_append(slot::ip_transform_rdat, reals);
    return;
  }
  for (int k = 0; k < kIncludeTransformReals; ++k)
    db_at(slot::ip_transform_rdat, first + 1 + k) = reals[static_cast<size_t>(k)];
}

// c = a b for 3 x 3 matrices stored column by column.
std::array<double, 9> multiply(const std::array<double, 9>& a, const std::array<double, 9>& b) {
  std::array<double, 9> c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += a[i + 3 * k] * b[k + 3 * j];
      c[i + 3 * j] = sum;
    }
  return c;
}

std::array<double, 3> times(const std::array<double, 9>& a, const double* x) {
  std::array<double, 3> y{};
  for (int i = 0; i < 3; ++i) y[i] = a[i] * x[0] + a[i + 3] * x[1] + a[i + 6] * x[2];
  return y;
}

// The proper rotation [b1, b2, b1 x b2] of a state's first two columns;
// false when the first column is zero.
bool rotation_of(int32_t t, std::array<double, 9>& r) {
  if (t == 0) return false;
  const State s = load_state(t);
  double b1[3] = {s.a[0], s.a[1], s.a[2]};
  double b2[3] = {s.a[3], s.a[4], s.a[5]};
  double length1 = 0.0, length2 = 0.0;
  normalize_(b1, length1);
  normalize_(b2, length2);
  if (length1 == 0.0) return false;
  double b3[3];
  cross_(b1, b2, b3);
  r = {b1[0], b1[1], b1[2], b2[0], b2[1], b2[2], b3[0], b3[1], b3[2]};
  return true;
}

// The integer and real data of TRANSFORM command u (1-based).
struct TransformCommand {
  std::array<int32_t, kCommandIntegers> ints{};
  std::array<double, kCommandReals> reals{};
  std::string title;
};

TransformCommand transform_command(int32_t u) {
  TransformCommand c;
  const slot::I ik = db_sub(slot::ip_ikey, kKeywordTransform);
  const slot::R rk = db_sub(slot::ip_rkey, kKeywordTransform);
  const slot::C ck = db_sub(slot::ip_ckey, kKeywordTransform);
  const int64_t i0 = (static_cast<int64_t>(u) - 1) * kCommandIntegers;
  const int64_t r0 = (static_cast<int64_t>(u) - 1) * kCommandReals;
  const int64_t c0 = (static_cast<int64_t>(u) - 1) * kTitleWidth;
  if (i0 + kCommandIntegers <= db_filled_length(kPoolI, ik))
    for (int k = 0; k < kCommandIntegers; ++k) c.ints[k] = db_at(ik, i0 + 1 + k);
  if (r0 + kCommandReals <= db_filled_length(kPoolR, rk))
    for (int k = 0; k < kCommandReals; ++k) c.reals[k] = db_at(rk, r0 + 1 + k);
  if (c0 + kTitleWidth <= db_filled_length(kPoolC, ck))
    c.title.assign(&db_at(ck, c0 + 1), kTitleWidth);
  return c;
}

// Appends "title/" of TRANSFORM command u to the prefix (nothing for a blank
// title); bracketed expressions in the title are evaluated first.
void extend_prefix(std::string& prefix, int32_t u) {
  std::array<char, kPrefixWidth> buffer;
  buffer.fill(' ');
  const std::string title = transform_command(u).title;
  std::copy_n(title.data(), std::min<size_t>(title.size(), kTitleWidth), buffer.data());
  parse_and_evaluate_comment_(buffer);
  const std::string text = std::string(trim_blanks(std::string_view(buffer.data(), kTitleWidth)));
  if (text.empty()) return;
  prefix = std::string(trim_blanks(prefix)) + text + "/";
  if (prefix.size() > kPrefixWidth) prefix.resize(kPrefixWidth);
}

// What the states of a list have in common, kept from one state to the next
// so that a deep nesting of includes costs the same at every level: per list
// length L the innermost entry +u still open (0: none), and per such entry
// the title prefix of its state (the titles of the open entries, outermost
// first). An entry -u always ends the innermost open one.
class OpenEntries {
 public:
  // Brings the table up to list length `length`; a list it was not built
  // for (a new reading) starts it afresh.
  void extend(std::span<const int32_t> list, int32_t length, int32_t states_built) {
    const auto known = static_cast<int32_t>(seen_.size());
    if (states_built == 0 || known > length ||
        (known > 0 && list[static_cast<size_t>(known - 1)] != seen_.back()))
      clear();
    for (auto l = static_cast<int32_t>(seen_.size()) + 1; l <= length; ++l) {
      const int32_t u = list[static_cast<size_t>(l - 1)];
      const int32_t before = innermost_.back();
      int32_t now = before;
      if (u > 0) now = l;
      if (u < 0 && before > 0) now = innermost_[static_cast<size_t>(before - 1)];
      seen_.push_back(u);
      innermost_.push_back(now);
      prefixes_.emplace_back();
      built_.push_back(false);
    }
  }
  int32_t innermost(int32_t length) const { return innermost_[static_cast<size_t>(length)]; }

  // The title prefix of the state whose innermost open entry is at position
  // p (1-based; 0 for none); the titles of entries not met before are read
  // now, the entry at `current` in the context of the command being read.
  const std::string& prefix(int32_t p, int32_t current) {
    std::vector<int32_t> chain;
    for (int32_t q = p; q > 0 && !built_[static_cast<size_t>(q)];
         q = innermost_[static_cast<size_t>(q - 1)])
      chain.push_back(q);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const auto q = static_cast<size_t>(*it);
      std::string text = prefixes_[static_cast<size_t>(innermost_[q - 1])];
      if (*it == current)
        error_code_(kKeywordTransform, keyword_command_count(kKeywordTransform), 1, -1);
      extend_prefix(text, seen_[q - 1]);
      prefixes_[q] = std::move(text);
      built_[q] = true;
    }
    return prefixes_[static_cast<size_t>(p)];
  }

 private:
  void clear() {
    seen_.clear();
    innermost_.assign(1, 0);
    prefixes_.assign(1, std::string());
    built_.assign(1, true);
  }
  std::vector<int32_t> seen_;              // the list entries taken in, position 1..
  std::vector<int32_t> innermost_{0};      // per length 0..
  std::vector<std::string> prefixes_{""};  // per position 0.. (0: no entry open)
  std::vector<bool> built_{true};
};

OpenEntries& open_entries() {
  static OpenEntries table;
  return table;
}

// State of the enclosing transformation composed with TRANSFORM command u:
// x -> x0 + A (p + R S (x - q)).
State compose(const State& base, int32_t u) {
  const TransformCommand c = transform_command(u);
  std::array<double, 9> scale{};
  for (int k = 0; k < 3; ++k) scale[4 * k] = c.reals[k] == 0.0 ? 1.0 : c.reals[k];
  const double* q = &c.reals[3];
  const double* p = &c.reals[6];
  double a1[3] = {c.reals[9], c.reals[10], c.reals[11]};
  double a2[3] = {c.reals[12], c.reals[13], c.reals[14]};
  double length = 0.0;
  normalize_(a1, length);
  if (length == 0.0) a1[0] = 1.0, a1[1] = 0.0, a1[2] = 0.0;
  normalize_(a2, length);
  if (length == 0.0) a2[0] = 0.0, a2[1] = 1.0, a2[2] = 0.0;
  double a3[3];
  cross_(a1, a2, a3);
  const bool mirror = c.ints[5] == 1;
  if (mirror) a3[0] = -a3[0], a3[1] = -a3[1], a3[2] = -a3[2];
  const std::array<double, 9> r = {a1[0], a1[1], a1[2], a2[0], a2[1], a2[2], a3[0], a3[1], a3[2]};

  State s = base;
  const std::array<double, 9> ars = multiply(base.a, multiply(r, scale));
  const std::array<double, 3> ap = times(base.a, p);
  const std::array<double, 3> arsq = times(ars, q);
  for (int k = 0; k < 3; ++k) s.x0[k] = base.x0[k] + ap[k] - arsq[k];
  s.a = ars;
  for (int k = 0; k < 5; ++k) s.words[k] = base.words[k] + c.ints[k];
  // A state mirrors when its map reverses orientation, whichever of the
  // nested includes asked for the mirror.
  s.words[5] = determinant_(s.a.data()) < 0.0 ? 1 : 0;
  return s;
}

}  // namespace

void update_transformation_(std::span<const int32_t> list, int32_t length, int32_t& states_built,
                            std::span<char> title_prefix,
                            std::span<int32_t, kIncludeTransformWords> offsets) {
  length = std::clamp(length, 0, static_cast<int32_t>(list.size()));
  if (states_built >= length) {
    const State s = load_state(length);
    std::copy(s.words.begin(), s.words.end(), offsets.begin());
    return;
  }
  OpenEntries& entries = open_entries();
  entries.extend(list, length, states_built);
  const int32_t u = length > 0 ? list[static_cast<size_t>(length - 1)] : 0;
  const int32_t innermost = entries.innermost(length);
  const std::string& prefix = entries.prefix(innermost, length);
  // The state this one builds on: that of the innermost entry open before.
  const int32_t base = u > 0 ? entries.innermost(length - 1) : innermost;
  std::fill(title_prefix.begin(), title_prefix.end(), ' ');
  std::copy_n(prefix.data(), std::min(prefix.size(), title_prefix.size()), title_prefix.data());

  const State start = load_state(base);
  const State s = u > 0 ? compose(start, u) : start;
  store_state(length, s);
  states_built = length;
  std::copy(s.words.begin(), s.words.end(), offsets.begin());
}

void include_transform_coordinate_(double* x, int32_t transform_number) {
  if (transform_number == 0) return;
  const State s = load_state(transform_number);
  const std::array<double, 3> y = times(s.a, x);
  for (int k = 0; k < 3; ++k) x[k] = s.x0[k] + y[k];
}

void include_transform_radius_(double& r, int32_t transform_number) {
  if (transform_number == 0) return;
  const State s = load_state(transform_number);
  r *= std::sqrt(s.a[0] * s.a[0] + s.a[1] * s.a[1] + s.a[2] * s.a[2]);
}

void include_transform_vector_(double* v, int32_t transform_number) {
  std::array<double, 9> r;
  if (!rotation_of(transform_number, r)) return;
  const std::array<double, 3> y = times(r, v);
  std::copy(y.begin(), y.end(), v);
}

void include_transform_matrix_(double* m, int32_t transform_number) {
  std::array<double, 9> r;
  if (!rotation_of(transform_number, r)) return;
  std::array<double, 9> in;
  std::copy_n(m, 9, in.begin());
  const std::array<double, 9> out = multiply(r, in);
  std::copy(out.begin(), out.end(), m);
}

void include_transform_symm_tensor_(double* s, int32_t transform_number) {
  std::array<double, 9> r;
  if (!rotation_of(transform_number, r)) return;
  // xx, yy, zz, xy, yz, zx as a full symmetric matrix.
  const std::array<double, 9> full = {s[0], s[3], s[5], s[3], s[1], s[4], s[5], s[4], s[2]};
  std::array<double, 9> rt{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rt[i + 3 * j] = r[j + 3 * i];
  const std::array<double, 9> out = multiply(multiply(r, full), rt);
  s[0] = out[0];
  s[1] = out[4];
  s[2] = out[8];
  s[3] = out[3];
  s[4] = out[7];
  s[5] = out[2];
}

void include_transform_mirror_(int32_t& mirror, int32_t transform_number) {
  mirror = transform_number == 0 ? 0 : load_state(transform_number).words[5];
}

void include_transform_coefficients_(int32_t transform_number, std::span<double, 12> c) {
  const State s = load_state(transform_number);
  std::copy(s.x0.begin(), s.x0.end(), c.begin());
  std::copy(s.a.begin(), s.a.end(), c.begin() + 3);
}

void flip_mirror_(std::span<int32_t> nodes, int32_t n) {
  if (n != 8 || nodes.size() < 8) return;
  std::rotate(nodes.begin(), nodes.begin() + 4, nodes.begin() + 8);
}

// ---- Node order of mirrored elements ------------------------------------------------

namespace {

// A reflection of the parametric domain of a class onto itself: hexahedra and
// prisms swap the ends of their third axis, tetrahedra two volume coordinates.
void reflect(int32_t cls, const double* pt, double* out) {
  std::copy_n(pt, 4, out);
  if (is_tetrahedron(cls))
    std::swap(out[1], out[2]);
  else if (is_prism(cls))
    out[3] = -pt[3];
  else
    out[2] = -pt[2];
}

// A parametric point of a class from three numbers in [0, 1).
void sample_point(int32_t cls, double u, double v, double w, double* pt) {
  if (is_tetrahedron(cls)) {
    const double a = u * 0.5, b = v * 0.3, c = w * 0.2;
    pt[0] = 1.0 - a - b - c, pt[1] = a, pt[2] = b, pt[3] = c;
  } else if (is_prism(cls)) {
    const double a = u * 0.6, b = v * 0.4;
    pt[0] = a, pt[1] = b, pt[2] = 1.0 - a - b, pt[3] = 2.0 * w - 1.0;
  } else {
    pt[0] = 2.0 * u - 1.0, pt[1] = 2.0 * v - 1.0, pt[2] = 2.0 * w - 1.0, pt[3] = 0.0;
  }
}

// The node permutation of the reflection: node k of the mirrored order is
// node perm[k] of the original order, found by matching shape functions,
// N_perm[k](p) = N_k(reflect(p)), at scattered points.
std::vector<int32_t> reflection_permutation(int32_t cls) {
  const int32_t n = kClassNodes[cls];
  constexpr int kSamples = 24;
  std::vector<double> direct(static_cast<size_t>(kSamples * n));
  std::vector<double> mirrored(static_cast<size_t>(kSamples * n));
  for (int j = 0; j < kSamples; ++j) {
    double pt[4], rp[4];
    sample_point(cls, std::fmod(0.618034 * (j + 1), 1.0), std::fmod(0.754878 * (j + 1), 1.0),
                 std::fmod(0.569840 * (j + 1), 1.0), pt);
    reflect(cls, pt, rp);
    iso_parametric_shapefun_solid_(cls, pt, &direct[static_cast<size_t>(j * n)]);
    iso_parametric_shapefun_solid_(cls, rp, &mirrored[static_cast<size_t>(j * n)]);
  }
  std::vector<int32_t> perm(static_cast<size_t>(n), 0);
  for (int32_t k = 0; k < n; ++k) {
    double best = 1e300;
    for (int32_t m = 0; m < n; ++m) {
      double error = 0.0;
      for (int j = 0; j < kSamples; ++j)
        error += std::fabs(mirrored[static_cast<size_t>(j * n + k)] -
                           direct[static_cast<size_t>(j * n + m)]);
      if (error < best) best = error, perm[static_cast<size_t>(k)] = m;
    }
  }
  return perm;
}

const std::vector<int32_t>& class_permutation(int32_t cls) {
  static std::array<std::vector<int32_t>, kSolidClassCount + 1> table;
  static std::once_flag once;
  std::call_once(once, [] {
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      table[static_cast<size_t>(c)] = reflection_permutation(c);
  });
  return table[static_cast<size_t>(cls)];
}

}  // namespace

void mirror_element_nodes_(int32_t cls, std::span<int32_t> nodes) {
  if (cls == kShell) {
    if (nodes.size() < 4) return;
    // A triangle (fourth node 0 or repeating the third) keeps its first node
    // and reverses the other two; a quadrilateral reverses its cycle.
    if (nodes[3] == 0 || nodes[3] == nodes[2]) {
      std::swap(nodes[1], nodes[2]);
      if (nodes[3] != 0) nodes[3] = nodes[2];
    } else {
      std::swap(nodes[1], nodes[3]);
    }
    return;
  }
  if (!is_solid_class(cls) || nodes.size() < static_cast<size_t>(kClassNodes[cls])) return;
  const std::vector<int32_t>& perm = class_permutation(cls);
  std::vector<int32_t> original(nodes.begin(), nodes.begin() + kClassNodes[cls]);
  for (size_t k = 0; k < perm.size(); ++k) nodes[k] = original[static_cast<size_t>(perm[k])];
}
