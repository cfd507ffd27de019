// Seed growth over the exterior surface: from a seed face (or the faces
// holding one or two seed nodes) the selection grows across neighbouring
// exterior faces while the face normals stay within the angle limit; and the
// check that no two set commands of a kind share a set ID.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"

namespace {

constexpr int32_t kSetNodeKind = 12;
constexpr int32_t kSetFaceKind = 13;
// Closes each record in the flat array that check_set_ walks, so a record may hold any number of
// values before it.
constexpr int32_t kRecordEnd = -14378;

// f and k are both 1-based and the table holds six entries per face, so corner 1 of face 3 is
// entry 6 * 2 + 1 = 13.
int32_t corner(int32_t f, int32_t k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
}
// Corners c1, c2, c3, c4' (c3 standing in for a triangle's missing c4).
std::array<int32_t, 4> growth_corners(int32_t f) {
  std::array<int32_t, 4> c = {corner(f, 1), corner(f, 2), corner(f, 3), corner(f, 4)};
  // With c4 = c3 the two diagonals in unit_normal become c3 - c1 and c3 - c2, two edges of the
  // triangle, so one cross product serves both shapes.
  if (c[3] == 0) c[3] = c[2];
  return c;
}
std::array<double, 3> unit_normal(int32_t f) {
  const auto c = growth_corners(f);
  auto x = [](int32_t n, int d) { return db_at(slot::ip_node_coord, 3LL * n - 2 + d); };
  double a[3], b[3];
  for (int d = 0; d < 3; ++d) {
    a[d] = x(c[2], d) - x(c[0], d);
    b[d] = x(c[3], d) - x(c[1], d);
  }
  std::array<double, 3> n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A degenerate face keeps a zero normal instead of dividing by zero. Its dot product with any
  // reference is then 0, which consider reads as 90 degrees, so it joins only when the limit is
  // above that.
  if (length > 0)
    for (double& v : n) v /= length;
  return n;
}
bool has_neighbour(int32_t f) {
  for (int32_t j = 1; j <= 4; ++j)
    if (db_at(slot::ip_face_6, 4LL * (f - 1) + j) != 0) return true;
  return false;
}
int32_t local_faces(int32_t cls) {
  if (cls == 1 || cls == 3 || cls == 5) return 4;
  if (cls == 2 || cls == 4 || cls == 6) return 6;
  if (cls >= 7 && cls <= 9) return 5;
  return 1;
}
bool splitting() {
  return ig(kSplitRecordCount) > 0;
}
int32_t split_group(int32_t n) {
  return n > 0 ? db_at(slot::ip_split_n2g, 2LL * n) : 0;
}

struct Growth {
  // 0 is not reached, -1 accepted during the current wave, 1 selected. Keeping -1 apart from 1
  // lets set_seed_1_ pick out the next front after the wave.
  std::span<int32_t> marks;  // F per face, 1-based through mark(f)
  double theta;
  std::array<double, 3> direction;
  bool directed;

  int32_t& mark(int32_t f) { return marks[static_cast<size_t>(f - 1)]; }

  void consider(int32_t f, int32_t g, const std::array<double, 3>& nf) {
    const auto ng = unit_normal(g);
    // Without a direction the angle is taken against the face being grown from, so a surface
    // bending 30 degrees per face is followed all round at a limit of 45. With a direction, the
    // second such bend (60 degrees) is refused.
    const auto& ref = directed ? direction : nf;
    const double d = ref[0] * ng[0] + ref[1] * ng[1] + ref[2] * ng[2];
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos returns
    // NaN and the comparison below would refuse a parallel face.
    const double alpha = d >= 1 ? 0.0 : d <= -1 ? std::numbers::pi : std::acos(d);
    if (alpha < theta) mark(g) = -1;
  }
  // Faces of element (e, cls) next to face f through corner c (pass 1) or
  // through a split copy of c's group (pass 2).
  void element_faces(int32_t f, int32_t c, int32_t e, int32_t cls, int32_t group,
                     const std::array<double, 3>& nf) {
    for (int32_t j = 1; j <= local_faces(cls); ++j) {
      const int32_t g = element_face_(j, e, cls);
      // The test g < 1 must come first, since mark(0) would index before the span. Faces already
      // marked are left alone, so a face is accepted once however many corners it shares.
      if (g < 1 || mark(g) != 0 || g == f || db_at(slot::ip_face_ext, g) == 0) continue;
      const auto cg = growth_corners(g);
      bool touches = false;
      for (int32_t n : cg) touches = touches || (group == 0 ? n == c : split_group(n) == group);
      if (touches) consider(f, g, nf);
    }
  }
  void step(int32_t f) {
    const auto nf = unit_normal(f);
    // A triangle visits c3 twice. The second visit changes nothing: accepted faces are already
    // marked and refused ones are refused again.
    for (int32_t c : growth_corners(f)) {
      const int32_t end = db_at(slot::ip_node_ccon1, c + 1);
      for (int32_t j = db_at(slot::ip_node_ccon1, c); j < end; ++j)
        element_faces(f, c, db_at(slot::ip_node_ccon2, 2LL * j - 1),
                      db_at(slot::ip_node_ccon2, 2LL * j), 0, nf);
      const int32_t group = splitting() ? split_group(c) : 0;
      if (group == 0) continue;
      const int32_t stop = db_at(slot::ip_split_ptr, group + 1);
      for (int32_t r = db_at(slot::ip_split_ptr, group); r < stop; ++r)
        element_faces(f, c, db_at(slot::ip_split_list, 12LL * (r - 1) + 4),
                      db_at(slot::ip_split_list, 12LL * (r - 1) + 5), group, nf);
    }
  }
};

// A seed node ID that is no node of the model stops the run.
int32_t seed_node(int32_t id) {
  if (id == 0) return 0;
  const int32_t n = node_u2i_(id, 0);
  if (n == 0)
    error1_(kGeoMessageContextBase + kGeoSeedNode, -1, -1, -1, kMsgInvalidNodeId, 1, id, 0, 0);
  return n;
}

}  // namespace

void set_seed_1_(std::span<const int32_t> seed, int32_t kind, std::span<int32_t> mask, double angle,
                 int32_t start_mode, std::span<double, 3> direction) {
  const int32_t faces = ig(kFaceCount), nodes = ig(kNodeCount);
  // The mask holds two areas: the result in the first m entries, then one growth mark per face.
  // With 100 nodes and 60 faces the marks start at index 100, so the caller must supply at least
  // 160 entries.
  const int64_t m = std::max(nodes, faces);
  const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                  direction[2] * direction[2]);
  if (length > 0)
    for (double& v : direction) v /= length;
  // An angle of 0 selects the default of 45 degrees; theta is in radians, as acos returns.
  Growth growth{mask.subspan(static_cast<size_t>(m), static_cast<size_t>(faces)),
                (angle == 0 ? 45.0 : angle) * std::numbers::pi / 180.0,
                {direction[0], direction[1], direction[2]},
                length > 0};
  std::fill(growth.marks.begin(), growth.marks.end(), 0);
  std::vector<int32_t> front;
  if (start_mode == 1) {
    if (seed.empty() || seed[0] < 1 || seed[0] > faces) return;
    growth.mark(seed[0]) = 1;
    front.push_back(seed[0]);
  } else {
    const int32_t s1 = seed_node(seed.empty() ? 0 : seed[0]);
    const int32_t s2 = seed.size() > 1 ? seed_node(seed[1]) : 0;
    std::array<int32_t, 16> list{};
    for (int32_t f = 1; f <= faces && s1 != 0; ++f) {
      if (!has_neighbour(f)) continue;
      get_face_nodes_(f, list);
      const auto hits = std::count(list.begin(), list.end(), s1);
      // With two seed nodes a face must hold both; a second seed of 0 drops that condition.
      const bool second = s2 == 0 || std::count(list.begin(), list.end(), s2) > 0;
      for (int64_t k = 0; k < (second ? hits : 0); ++k) {
        growth.mark(f) = 1;
        front.push_back(f);
      }
    }
    if (front.empty())
      error0_(kGeoMessageContextBase + kGeoSeedNode, -1, -1, -1, kMsgSeedNodesNotOnOneFace, 1);
  }
  // A mark never returns to 0, so a face is accepted at most once and the loop ends when a wave
  // adds none.
  while (!front.empty()) {
    for (int32_t f : front) growth.step(f);
    front.clear();
    for (int32_t f = 1; f <= faces; ++f)
      if (growth.mark(f) == -1) {
        growth.mark(f) = 1;
        front.push_back(f);
      }
  }
  if (kind == kSetFaceKind) {
    for (int32_t f = 1; f <= faces; ++f) mask[static_cast<size_t>(f - 1)] = growth.mark(f);
    return;
  }
  if (kind != kSetNodeKind) return;
  std::array<int32_t, 16> list{};
  for (int32_t f = 1; f <= faces; ++f) {
    if (growth.mark(f) != 1) continue;
    get_face_nodes_(f, list);
    const int32_t corners = list[3] == 0 || corner(f, 4) == 0 ? 3 : 4;
    // Node entries are only set, never cleared, so marks already in the mask survive. Entries past
    // the corners that belong to a split group also mark the node of each record in that group.
    for (int32_t k = 0; k < 16; ++k) {
      const int32_t n = list[static_cast<size_t>(k)];
      if (n == 0) continue;
      mask[static_cast<size_t>(n - 1)] = 1;
      const int32_t group = k >= corners && splitting() ? split_group(n) : 0;
      if (group == 0) continue;
      const int32_t stop = db_at(slot::ip_split_ptr, group + 1);
      for (int32_t r = db_at(slot::ip_split_ptr, group); r < stop; ++r)
        mask[static_cast<size_t>(db_at(slot::ip_split_list, 12LL * (r - 1) + 1) - 1)] = 1;
    }
  }
}

void set_seed_(std::span<const int32_t> seed, int32_t kind, std::span<int32_t> mask, double angle,
               int32_t start_mode, const double* direction) {
  db_require_(kPoolI, slot::ip_face_6, 4LL * ig(kFaceCount));
  std::array<double, 3> unit = {0, 0, 0};
  // A null direction leaves the zero vector, which set_seed_1_ takes as undirected growth. The
  // copy also keeps its normalising in place away from the caller's array.
  if (direction != nullptr) unit = {direction[0], direction[1], direction[2]};
  set_seed_1_(seed, kind, mask, angle, start_mode, unit);
}

void check_set_(std::span<const int32_t> records, int32_t keyword_id, std::span<int32_t> work) {
  const size_t count = work.size();
  size_t at = 0;
  for (size_t j = 0; j < count && at < records.size(); ++j) {
    // The first value of a record is its set ID. Records {7, 1, end, 7, 2, end} give work = {7,
    // 7}, and the error names command 2, the later of the pair.
    work[j] = records[at];
    while (at < records.size() && records[at] != kRecordEnd) ++at;
    ++at;
  }
  for (size_t j = 0; j < count; ++j)
    for (size_t k = j + 1; k < count; ++k)
      if (work[k] == work[j])
        error0_(keyword_id, static_cast<int32_t>(k + 1), 1, 1, kMsgSetDefinedTwice, 1);
}
