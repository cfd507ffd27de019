// 3-D paths: the path store built from the *PATH commands with its
// "[ PATHS ]" report, and the geometric queries on it.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "keyword_ids.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "include_transform.h"
#include "input/curves/curve_store_internal.h"
#include "keyword_directory.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "numerics.h"
#include "paths.h"
#include "util.h"

using curves::KeywordStore;

namespace {


// Paths and words count from 1. The result is a reference, so the same call reads and writes the
// record.
int32_t& path_word(int32_t path, int w) {
  return db_at(slot::ip_lc3d_idat, static_cast<int64_t>(kPathRecordWords) * (path - 1) + w);
}
// The three coordinates lie side by side; point 2 occupies cells 4 to 6. Point numbers run through
// all paths, not from 1 within each.
const double* point(int32_t k) {
  return &db_at(slot::ip_lc3d_val, 3LL * (k - 1) + 1);
}
// Length along the path from its own first point up to point k, as summed by init_curve_3d_2_.
double length(int32_t k) {
  return db_at(slot::ip_lc3d_length, k);
}
// A split is stored as an ordinary point with very large coordinates, so code that walks the
// segments has to test for it.
bool split_marker(const double* p) {
  return std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]) > kPathSplitMarker;
}
double distance(const double* a, const double* b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(dot_(d, d));
}

// Projection of p on the segment a -> b: candidate point, distance and the
// unit direction of the segment.
double project(const double* p, const double* a, const double* b, double* candidate,
               double* direction) {
  double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  double l = 0.0;
  normalize_(d, l);
  std::copy(d, d + 3, direction);
  const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  // Signed distance of the foot point from a along the segment. Below 0 or above the length l the
  // foot lies outside, and the nearer end is taken instead.
  const double v = dot_(d, ap);
  if (v < 0.0) {
    std::copy(a, a + 3, candidate);
    return distance(p, a);
  }
  if (v > l) {
    std::copy(b, b + 3, candidate);
    return distance(p, b);
  }
  for (int c = 0; c < 3; ++c) candidate[c] = a[c] + v * d[c];
  // Pythagoras: with a at the origin, b = (4, 0, 0) and p = (1, 3, 0), v is 1 and the distance is
  // sqrt(10 - 1) = 3. Rounding can make the radicand slightly negative for a point on the line,
  // which would give NaN without the test below.
  const double radicand = dot_(ap, ap) - v * v;
  return radicand > 0.0 ? std::sqrt(radicand) : 0.0;
}

// The commands: ID and transformation index, each ended by its end mark.
struct PathCommand {
  int32_t id = 0;
  // Index of the transformation for the coordinates; 0 means none.
  int32_t transform = 0;
};
std::vector<PathCommand> path_commands(const KeywordStore& s) {
  std::vector<PathCommand> list;
  int64_t ik = 1;
  for (int32_t i = 1; i <= s.commands; ++i) {
    PathCommand c;
    c.id = s.integer(ik);
    const int32_t t = s.integer(ik + 1);
    // An end mark right after the ID means that no transformation was given. Reading past the
    // store also yields the end mark, so a short last command is covered.
    c.transform = t == curves::kEndInteger ? 0 : t;
    while (ik <= s.integers && s.integer(ik) != curves::kEndInteger) ++ik;
    // Steps over the end mark; otherwise the next command would read it as its ID.
    ++ik;
    list.push_back(c);
  }
  return list;
}

void report_path(int32_t path) {
  // A path without points has its last point one below its first, so it reports 0 coordinates and
  // prints no lines. Split markers are included in the number.
  const int32_t first = path_word(path, kPathFirstPoint), last = path_word(path, kPathLastPoint);
  write_iinfo_(info_label("  PATH ID"), path_word(path, kPathUserId), kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Number of coordinates"), last - first + 1, kInfoLabelWidth, 1);
  write_blank_();
  for (int32_t k = first; k <= last; ++k) {
    const double* p = point(k);
    curves::write_info_record(
        split_marker(p) ? fortran_format("(a36)", {"  ------------- SPLIT --------------"})
                        : fortran_format("(1p,3e12.4)", {p[0], p[1], p[2]}));
  }
  write_blank_();
}

}  // namespace

// Sizing pass that writes nothing to the store; its results set the array lengths before
// init_curve_3d_2_ fills them.
void init_curve_3d_1_(int32_t& real_count, int32_t& largest_id) {
  const KeywordStore s(kKeywordPath);
  largest_id = 0;
  for (const PathCommand& c : path_commands(s)) largest_id = std::max(largest_id, c.id);
  int64_t count = 0;
  int32_t terminators = 0;
  // Stops after one end mark per command. Reals that do not complete a triple are counted too, so
  // a third of the count is never less than the number of points stored.
  for (int64_t k = 1; k <= s.reals && terminators < s.commands; ++k) {
    if (s.value(k) == curves::kEndReal)
      ++terminators;
    else
      ++count;
  }
  // Limits the count to what the 32-bit result can hold.
  real_count = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

void init_curve_3d_2_() {
  const KeywordStore s(kKeywordPath);
  const std::vector<PathCommand> commands = path_commands(s);
  for (size_t i = 0; i < commands.size(); ++i) {
    const int32_t path = static_cast<int32_t>(i) + 1;
    const int32_t id = commands[i].id;
    // Must come before the dense map is written, since an ID below 1 is no valid cell of it.
    if (id < 1) {
      error1_(kKeywordPath, path, 0, 1, kMsgInvalidCurveFunctionId, 1, id, 0, 0);
      stop_code_(1);
    }
    path_word(path, kPathUserId) = id;
    if (id <= db_capacity(kPoolI, slot::ip_lc3d_u2i)) db_at(slot::ip_lc3d_u2i, id) = path;
  }
  // Called once all IDs are in the records, so that whatever depends on them sees the complete
  // set.
  id_map_changed_(slot::ip_lc3d_idat);
  std::unordered_map<int32_t, int32_t> seen;
  for (size_t i = 0; i < commands.size(); ++i) {
    const int32_t path = static_cast<int32_t>(i) + 1;
    const int32_t id = commands[i].id;
    // The emplace fails if an earlier command used the same ID; the error then names the later
    // one.
    if (!seen.emplace(id, path).second) {
      error1_(kKeywordPath, path, 0, 1, kMsgMultiplyDefinedCurveFunctionId, 1, id,
              commands[i].transform, 5);
      stop_code_(1);
    }
  }
  int64_t rk = 1;
  // Both counters run on across commands, so each path owns one unbroken range of points that
  // starts right after the previous path's.
  int32_t n = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    const int32_t path = static_cast<int32_t>(i) + 1;
    path_word(path, kPathFirstPoint) = n + 1;
    double total = 0.0;
    while (rk + 2 <= s.reals && s.value(rk) != curves::kEndReal) {
      double p[3] = {s.value(rk), s.value(rk + 1), s.value(rk + 2)};
      rk += 3;
      // Transformed before it is stored and measured, so the lengths belong to the final geometry.
      if (commands[i].transform != 0) include_transform_coordinate_(p, commands[i].transform);
      ++n;
      std::copy(p, p + 3, &db_at(slot::ip_lc3d_val, 3LL * (n - 1) + 1));
      // The first point is left out because its predecessor belongs to another path. Points (0, 0,
      // 0), (3, 4, 0) and (3, 4, 2) get lengths 0, 5 and 7.
      if (n > path_word(path, kPathFirstPoint)) total += distance(point(n), point(n - 1));
      db_at(slot::ip_lc3d_length, n) = total;
    }
    while (rk <= s.reals && s.value(rk) != curves::kEndReal) ++rk;
    // The loop above passed over reals that fill no triple; this steps over the end mark to the
    // next path.
    ++rk;
    path_word(path, kPathLastPoint) = n;
  }
  for (size_t i = 0; i < commands.size(); ++i) {
    // The heading is written once, ahead of the first path.
    if (i == 0) {
      write_iinfo_("[ PATHS ]", 0, 9, 0);
      write_blank_();
    }
    report_path(static_cast<int32_t>(i) + 1);
  }
}

// The order matters: records first, then the sizing pass, then the arrays sized by it, and last
// the pass that fills them all.
void init_path_store_() {
  const int32_t count = keyword_command_count(kKeywordPath);
  ig(kPathCount) = count;
  if (count == 0) return;
  db_expand(slot::ip_lc3d_idat, static_cast<int64_t>(kPathRecordWords) * count);
  db_expand(slot::ip_lc3d_rdat, static_cast<int64_t>(kPathRecordWords) * count);
  int32_t reals = 0, largest = 0;
  init_curve_3d_1_(reals, largest);
  // IDs beyond the dense map are found through the sorted index of the paths.
  db_expand(slot::ip_lc3d_u2i, std::max<int64_t>(dense_id_map_length_(largest, count), 1));
  // The minimum lengths keep room for one point even if the commands hold no coordinates.
  db_expand(slot::ip_lc3d_val, std::max(reals, 3));
  db_expand(slot::ip_lc3d_length, std::max(reals / 3, 1));
  init_curve_3d_2_();
}

// Takes a user ID, unlike the two queries below, which take the record number. An unknown ID or a
// path with fewer than two points gives the origin.
void path_coordinate_(int32_t id, double s, int32_t mode, double* result) {
  std::fill(result, result + 3, 0.0);
  const int32_t path = ig(kPathCount) > 0 ? path_u2i_(id) : 0;
  if (path == 0) return;
  const int32_t first = path_word(path, kPathFirstPoint), last = path_word(path, kPathLastPoint);
  if (last <= first) return;
  // In mode 1, s is a fraction of the whole path, otherwise a length. With lengths 0, 5, 7 and s =
  // 0.5 the target is 3.5, which lies 0.7 along the first segment.
  const double target = mode == 1 ? s * length(last) : s;
  int32_t k = last;
  for (int32_t j = first + 1; j <= last; ++j)
    if (target < length(j)) {
      k = j;
      break;
    }
  const double span = length(k) - length(k - 1);
  const double m = span != 0.0 ? (target - length(k - 1)) / span : 0.0;
  const double* a = point(k - 1);
  const double* b = point(k);
  for (int c = 0; c < 3; ++c) result[c] = (1.0 - m) * a[c] + m * b[c];
}

void nearest_point_along_path_(const double* p, int32_t path, std::vector<PathNearest>& pieces) {
  // There is at least one entry, and an entry that no segment reaches keeps its default content.
  pieces.assign(1, PathNearest{});
  const int32_t first = path_word(path, kPathFirstPoint), last = path_word(path, kPathLastPoint);
  for (int32_t k = first; k < last; ++k) {
    const double* a = point(k);
    const double* b = point(k + 1);
    // Testing the end point first makes a run of markers open a single new piece, and a marker at
    // the very end open none. For points A, B, marker, C, D the first piece covers A-B and the
    // second C-D.
    if (split_marker(b)) continue;
    if (split_marker(a)) {
      pieces.emplace_back();
      continue;
    }
    double candidate[3], direction[3];
    const double d = project(p, a, b, candidate, direction);
    PathNearest& piece = pieces.back();
    // At equal distance the earlier segment is kept.
    if (d < piece.distance) {
      piece.distance = d;
      std::copy(candidate, candidate + 3, piece.point);
      std::copy(direction, direction + 3, piece.direction);
    }
  }
}

void distance_to_path_(const double* p, int32_t path, double* nearest, double& result) {
  // If the path has no usable segment, result stays at 1e20 and nearest is not written.
  result = 1e20;
  const int32_t first = path_word(path, kPathFirstPoint), last = path_word(path, kPathLastPoint);
  for (int32_t k = first; k < last; ++k) {
    const double* a = point(k);
    const double* b = point(k + 1);
    // A segment that touches a marker is only the gap between two pieces, so it must not attract
    // the nearest point.
    if (split_marker(a) || split_marker(b)) continue;
    double candidate[3], direction[3];
    const double d = project(p, a, b, candidate, direction);
    if (d < result) {
      result = d;
      std::copy(candidate, candidate + 3, nearest);
    }
  }
}
