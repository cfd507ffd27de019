// "REDISTRIBUTE_MESH_CARTESIAN": the nodes of an entity are graded along
// chosen axes towards a centre by a power, exponential or piecewise law; the
// nodes at the entity's outermost coordinates stay. With a coordinate system
// the nodes are taken into the system (origin and axes), graded there and
// returned.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "coordinate_systems.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/edits/mesh_edits.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model_sets.h"

namespace mesh_edits {

// The piecewise law leaves the centre with slope a * b, keeps it up to t = c4, then changes
// linearly to slope b at the end, so c3 is the ratio of end slope to centre slope. b scales the
// total to the side length: c3 = 2 and c4 = 0.5 give a = 0.5 and b = 1 / 0.625 = 1.6, which puts
// 0.4 of the side before t = 0.5 and 0.6 after it.
GradingLaw grading_law(double c1, double c2, double c3, double c4) {
  GradingLaw law{c1, c2, c3, c4, 0.0, 0.0};
  if (c3 > 0.0) {
    law.a = 1.0 / c3;
    law.b = 2.0 * (1.0 - c4) / (1.0 + law.a - law.a * c4 * c4 + c4 * c4 - 2.0 * c4);
  }
  return law;
}

double graded_coordinate(const GradingLaw& law, double k, double j, double lo, double hi) {
  // Returning the range ends unchanged also keeps h above zero below: a k strictly inside the
  // range and off the centre lies on a side of positive length.
  if (k == j || k <= lo || k >= hi) return k;
  const double upper = hi - j, lower = j - lo, l = std::max(upper, lower);
  const bool above = k > j;
  const double end = above ? hi : lo, h = above ? upper : lower;
  const double t = std::abs(k - j) / h;
  // An exponent above 1 draws nodes towards the centre, one below 1 drives them away: j = 0, hi =
  // 10, k = 5 and c1 = 2 give 10 * 0.25 = 2.5.
  if (law.c1 != 0.0) return j + (end - j) * std::pow(t, law.c1);
  if (law.c2 != 0.0) {
    // Both sides are scaled by the longer one, so the exponent grows at the same rate on each;
    // dividing by the value at h / l still maps the end onto itself. expm1 keeps digits when c2 is
    // small.
    const double beta = std::abs(k - j) / l;
    return j + (end - j) * std::expm1(law.c2 * beta) / std::expm1(law.c2 * h / l);
  }
  if (law.c3 != 0.0) {
    const double a = law.a, b = law.b, c4 = law.c4;
    const double offset =
        t < c4 ? b * a * t * h
               : b * a * c4 * h + b / (1.0 - c4) *
                                      (a * (t - c4) - 0.5 * a * (t * t - c4 * c4) +
                                       0.5 * (t * t - c4 * c4) - (t - c4) * c4) *
                                      h;
    return above ? j + offset : j - offset;
  }
  return k;
}

}  // namespace mesh_edits

namespace {

using namespace mesh_edits;
using V3 = std::array<double, 3>;
constexpr int32_t kw = kKeywordRedistributeMeshCartesian;

// Axes graded per direction code 0..7.
constexpr bool kDirections[8][3] = {{false, false, false}, {true, false, false},
                                    {false, true, false},  {false, false, true},
                                    {true, true, false},   {false, true, true},
                                    {true, false, true},   {true, true, true}};

struct Redistribution {
  int32_t id = 0, type = 0, entity = 0, direction = 0, system = 0;
  double c[4] = {0, 0, 0, 0};
  V3 centre{0, 0, 0};
  int32_t title_line = 0;  // 1 with a title line
};

Redistribution read_command(int32_t k) {
  Redistribution r;
  const int64_t ai = keyword_record_length(kPoolI, kw) * (k - 1);
  const int64_t ar = keyword_record_length(kPoolR, kw) * (k - 1);
  const auto iw = [&](int64_t w) { return db_at(db_sub(slot::ip_ikey, kw), ai + w); };
  const auto rw = [&](int64_t w) { return db_at(db_sub(slot::ip_rkey, kw), ar + w); };
  r.id = iw(1);
  r.type = iw(2);
  r.entity = iw(3);
  r.direction = iw(4);
  r.system = iw(5);
  for (int j = 0; j < 4; ++j) r.c[j] = rw(j + 1);
  for (int a = 0; a < 3; ++a) r.centre[static_cast<size_t>(a)] = rw(5 + a);
  r.title_line = command_title(kw, k).has_title;
  return r;
}

void check(const Redistribution& r, int32_t k) {
  const int32_t card1 = 1 + r.title_line, card2 = 2 + r.title_line;
  // Only earlier commands are compared, so a repeated ID is reported at its second and later uses.
  for (int32_t j = 1; j < k; ++j)
    if (db_at(db_sub(slot::ip_ikey, kw), keyword_record_length(kPoolI, kw) * (j - 1) + 1) == r.id)
      error0_(kw, k, card1, 1, kMsgMultiplyDefinedCommandId, 1);
  if (r.id == 0) error0_(kw, k, card1, 1, kMsgInvalidCommandId, 1);
  if (r.direction < 0 || r.direction > 7) error0_(kw, k, card2, 3, kMsgInvalidDirections, 1);
  if (r.c[0] < 0.0) error0_(kw, k, card2, 4, kMsgInvalidC1C2, 1);
  // c1 and c2 select different laws, and graded_coordinate would use c1 alone if both were set.
  if (r.c[1] < 0.0 || (r.c[0] != 0.0 && r.c[1] != 0.0)) error0_(kw, k, card2, 5, kMsgInvalidC1C2, 1);
}

void echo(const Redistribution& r) {
  echo_int("  Command ID", r.id);
  echo_text("  Entity type", entity_type_name(r.type));
  echo_int("  Entity ID", r.entity);
  echo_int("  Direction", r.direction);
  echo_real("  c_1", r.c[0]);
  echo_real("  c_2", r.c[1]);
  echo_int("  Coordinate system ID", r.system);
  echo_real("  x_c", r.centre[0]);
  echo_real("  y_c", r.centre[1]);
  echo_real("  z_c", r.centre[2]);
}

int32_t redistribute(const Redistribution& r, int32_t k) {
  const int32_t card2 = 2 + r.title_line;
  // The piecewise law is defined for c_3 > 0 with 0 <= c_4 < 1.
  if (r.c[0] == 0.0 && r.c[1] == 0.0) {
    // c3 and c4 matter only here, since a nonzero c1 or c2 takes precedence in graded_coordinate.
    // c4 = 1 is excluded because the law divides by 1 - c4.
    if (r.c[2] < 0.0) error0_(kw, k, card2, 6, kMsgInvalidValue, 1);
    if (r.c[2] > 0.0 && (r.c[3] < 0.0 || r.c[3] >= 1.0)) error0_(kw, k, card2, 7, kMsgInvalidValue, 1);
  }
  const GradingLaw law = grading_law(r.c[0], r.c[1], r.c[2], r.c[3]);
  V3 o{0, 0, 0};
  std::array<V3, 3> axes = {V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};
  if (r.system != 0) {
    const int32_t s = csys_u2i_(r.system, 0);
    if (s == 0) error0_(kw, k, card2, 8, kMsgInvalidCoordinateSystemId, 1);
    const int64_t at = int64_t{kCsysRealWords} * (s - 1);
    // The system record holds the origin in its first three reals, then the three axes one after
    // the other; axes[e][a] is global component a of axis e.
    for (int a = 0; a < 3; ++a) {
      o[static_cast<size_t>(a)] = db_at(slot::ip_csys_rdat, at + 1 + a);
      for (int e = 0; e < 3; ++e)
        axes[static_cast<size_t>(e)][static_cast<size_t>(a)] = db_at(slot::ip_csys_rdat, at + 4 + 3 * e + a);
    }
  }
  const int32_t n = std::max(ig(kNodeCount), 0);
  std::vector<int32_t> mask(static_cast<size_t>(n), 0);
  int32_t type = r.type, id = r.entity;
  mark_nodes_in_entity_(mask, type, id, 0);
  // Local coordinates of the entity's nodes and their range per axis.
  std::vector<int32_t> members;
  std::vector<V3> local;
  // The range must be complete before the first node is graded, hence a loop of its own.
  V3 lo{1e20, 1e20, 1e20}, hi{-1e20, -1e20, -1e20};
  for (int32_t i = 0; i < n; ++i) {
    if (mask[static_cast<size_t>(i)] == 0) continue;
    V3 d;
    for (int a = 0; a < 3; ++a) d[static_cast<size_t>(a)] = db_at(slot::ip_node_coord, 3LL * i + a + 1) - o[static_cast<size_t>(a)];
    V3 p;
    for (int e = 0; e < 3; ++e) {
      const V3& x = axes[static_cast<size_t>(e)];
      // Projection on the axes. The way back below sums the axes weighted by p, which inverts this
      // only for orthonormal axes.
      p[static_cast<size_t>(e)] = d[0] * x[0] + d[1] * x[1] + d[2] * x[2];
      lo[static_cast<size_t>(e)] = std::min(lo[static_cast<size_t>(e)], p[static_cast<size_t>(e)]);
      hi[static_cast<size_t>(e)] = std::max(hi[static_cast<size_t>(e)], p[static_cast<size_t>(e)]);
    }
    members.push_back(i);
    local.push_back(p);
  }
  // Without nodes lo and hi still hold their inverted start values, and the clamp below would have
  // no meaning.
  if (members.empty()) return 0;
  // The centre is taken as local coordinates and clamped per axis: with a range of 0 to 10, a
  // centre at 15 becomes 10 and the whole entity lies on its lower side.
  V3 centre = r.centre;
  for (int a = 0; a < 3; ++a)
    centre[static_cast<size_t>(a)] = std::max(std::min(centre[static_cast<size_t>(a)], hi[static_cast<size_t>(a)]), lo[static_cast<size_t>(a)]);
  const bool* graded = kDirections[r.direction];
  for (size_t m = 0; m < members.size(); ++m) {
    V3 p = local[m];
    bool moved = false;
    for (int a = 0; a < 3; ++a) {
      const size_t j = static_cast<size_t>(a);
      if (!graded[a]) continue;
      const double g = graded_coordinate(law, p[j], centre[j], lo[j], hi[j]);
      moved = moved || g != p[j];
      p[j] = g;
    }
    // Nodes that keep their local coordinates are not written back, so the transform round trip
    // adds no rounding to them.
    if (!moved) continue;
    for (int a = 0; a < 3; ++a) {
      double x = o[static_cast<size_t>(a)];
      for (int e = 0; e < 3; ++e) x += p[static_cast<size_t>(e)] * axes[static_cast<size_t>(e)][static_cast<size_t>(a)];
      db_at(slot::ip_node_coord, 3LL * members[m] + a + 1) = x;
    }
  }
  return static_cast<int32_t>(members.size());
}

}  // namespace

void redistribute_mesh_cartesian_() {
  const int32_t commands = keyword_command_count(kw);
  if (commands == 0) return;
  echo_heading("[ REDISTRIBUTE MESH CARTESIAN ]");
  // Commands act on the node table in turn, so a later one reads the coordinates an earlier one
  // left.
  for (int32_t k = 1; k <= commands; ++k) {
    ig(kMessageCommandIndex) = k;
    const Redistribution r = read_command(k);
    check(r, k);
    echo(r);
    const int32_t count = redistribute(r, k);
    echo_int("  Number of nodes", count);
    write_blank_();
  }
}
