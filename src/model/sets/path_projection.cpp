// "PATH_PROJECT": a 3-D path laid onto the exterior faces of an entity. Each
// point is kept as a face and a location on it, so the projected path follows
// the mesh; path_proj_ answers position, tangent and normal at a fraction of
// its length.
#include "path_projection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "face_projection.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_entry.h"
#include "model_sets.h"
#include "numerics.h"
#include "paths.h"
#include "model/tables/tables_internal.h"
#include "text.h"

using tables::int_word;

namespace {

constexpr int32_t kw = kKeywordPathProject;
// A projection has 100 integer words, of which three are used here: word 1 is its id, words 2 and
// 3 are its first and last point row. For an empty path the last row is one less than the first,
// so loops over the rows do nothing.
constexpr int kRecord = 100;
// A point row has 10 words in each of two arrays. The integer row holds the face in word 1. The
// real row holds the position in words 1 to 3, the location on the face in 4 to 6 and the length
// fraction in 7.
constexpr int kPointWords = 10;
constexpr int kTitleLength = 80;
constexpr int32_t kOutsideMode = 1;

int32_t& idata(int32_t k, int w) {
  return db_at(slot::ip_path_proj_idata, static_cast<int64_t>(kRecord) * (k - 1) + w);
}
int32_t& ipoint(int32_t r, int w) {
  return db_at(slot::ip_path_proj_ipoint, static_cast<int64_t>(kPointWords) * (r - 1) + w);
}
double& rpoint(int32_t r, int w) {
  return db_at(slot::ip_path_proj_rpoint, static_cast<int64_t>(kPointWords) * (r - 1) + w);
}
// Points at three consecutive coordinates; nodes count from 1, so node 2 starts at word 4.
const double* node_x(int32_t n) {
  return &db_at(slot::ip_node_coord, 3LL * n - 2);
}

std::string title_of(int32_t k) { return command_title_(kw, k, kTitleLength); }

// Line offset of card 2 (after the title line when there is one).
int32_t card2_line(int32_t k) {
  const std::string title = title_of(k);
  return title.empty() || title == "-no title-" ? 2 : 3;
}

// Exterior faces of the mask whose box, widened by the root of the face
// area, meets the path box.
std::vector<int32_t> candidates(std::vector<int32_t>& mask, const double* lo, const double* hi) {
  // The mask is narrowed along with the list: entries of faces that drop out are set to 0. Faces
  // are listed in increasing order, which decides ties in project.
  std::vector<int32_t> list;
  const int32_t faces = ig(kFaceCount);
  for (int32_t j = 1; j <= faces; ++j) {
    int32_t& m = mask[static_cast<size_t>(j - 1)];
    if (m != 1 || db_at(slot::ip_face_ext, j) == 0) {
      m = 0;
      continue;
    }
    double flo[3] = {1e30, 1e30, 1e30}, fhi[3] = {-1e30, -1e30, -1e30};
    for (int c = 1; c <= 4; ++c) {
      const int32_t n = db_at(slot::ip_face_1, 6LL * (j - 1) + c);
      // A face has up to four nodes here, and unused places hold 0.
      if (n == 0) continue;
      for (int i = 0; i < 3; ++i) {
        flo[i] = std::min(flo[i], node_x(n)[i]);
        fhi[i] = std::max(fhi[i], node_x(n)[i]);
      }
    }
    // A flat face parallel to an axis plane has a box without thickness, which a path slightly
    // above it would miss. A face of area 4 at z = 0 is widened by 2 and so reaches from z = -2 to
    // 2.
    const double g = std::sqrt(std::max(db_at(slot::ip_face_area, j), 0.0));
    bool overlap = true;
    for (int i = 0; i < 3; ++i) overlap = overlap && flo[i] - g <= hi[i] && fhi[i] + g >= lo[i];
    if (overlap) {
      list.push_back(j);
    } else {
      m = 0;
    }
  }
  return list;
}

// Rows first..last onto the best candidate face each.
void project(int32_t k, int32_t first, int32_t last, const std::vector<int32_t>& list) {
  // On entry words 1 to 3 of each row must hold the original path point. They are replaced by the
  // projected point, so a second run would start from the projected path.
  for (int32_t r = first; r <= last; ++r) {
    double best = 1e20;
    int32_t face = 0;
    std::array<double, 3> location{}, xi{};
    const std::array<double, 3> p{rpoint(r, 1), rpoint(r, 2), rpoint(r, 3)};
    for (int32_t f : list) {
      double dn = 0.0, dt = 0.0;
      face_parloc_point_(p, f, xi, dn, dt, kOutsideMode);
      // dn weighs a tenth of dt: a face with dn = 5 and dt = 0 scores 0.5 and beats one with dn =
      // 0 and dt = 1, which scores 1. On equal scores the face found first stays.
      const double score = std::sqrt(0.01 * dn * dn + dt * dt);
      if (score < best) best = score, face = f, location = xi;
    }
    // No face is found when the candidate list is empty. The message gives the place of the point
    // within its path, counted from 1.
    if (face == 0)
      error1_(kw, k, card2_line(k), 3, kMsgProjectedPointOutsideSurface, 1, r - first + 1, 0, 0);
    ipoint(r, 1) = face;
    for (int i = 0; i < 3; ++i) rpoint(r, 4 + i) = location[static_cast<size_t>(i)];
    std::array<double, 3> x{};
    // The position is computed back from the face and location, so the lengths measured later are
    // those of the projected path.
    face_coord_at_parametric_location_(face, location, x);
    for (int i = 0; i < 3; ++i) rpoint(r, 1 + i) = x[static_cast<size_t>(i)];
  }
}

double distance(int32_t r, int32_t q) {
  const double d[3] = {rpoint(r, 1) - rpoint(q, 1), rpoint(r, 2) - rpoint(q, 2),
                       rpoint(r, 3) - rpoint(q, 3)};
  return std::sqrt(dot_(d, d));
}

// Length fractions: 0 at the first point, 1 exactly at the last; all 0 for a
// path of zero length.
double length_fractions(int32_t first, int32_t last) {
  // Must run after project, since distance reads the projected positions. Points 1 and then 3
  // apart give a length of 4 and the fractions 0, 0.25 and 1.
  double length = 0.0;
  for (int32_t r = first + 1; r <= last; ++r) length += distance(r, r - 1);
  if (first <= last) rpoint(first, 7) = 0.0;
  for (int32_t r = first + 1; r <= last; ++r)
    rpoint(r, 7) =
        length > 0.0 ? std::min(rpoint(r - 1, 7) + distance(r, r - 1) / length, 1.0) : 0.0;
  // Summed fractions can end just below 1 through rounding; the exact value lets a query at s = 1
  // still find the last segment.
  if (last > first && length > 0.0) rpoint(last, 7) = 1.0;
  return length;
}

void echo(int32_t k, int32_t type, int32_t entity, int32_t path_id, double length) {
  const std::string title = title_of(k);
  write_iinfo_(info_label("  PROJECTION ID"), idata(k, 1), kInfoLabelWidth, 1);
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_entity_type_info_(type);
  write_iinfo_(info_label("  Entity ID"), entity == -100 ? 0 : entity, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Path ID"), path_id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Path length"), length, kInfoLabelWidth);
  write_blank_();
}

}  // namespace

// Pass 1 only counts the point rows and checks the input; pass 2 fills the rows, projects them and
// prints the summary. points is the running total over all projections, so the rows of one
// projection follow those of the one before.
void init_path_project_(int32_t& points, int32_t pass) {
  const int32_t n = ig(kPathProjectionCount);
  points = 0;
  if (pass == 1) {
    write_iinfo_("[ PATH PROJECTION ]", 0, kInfoLabelWidth, 0);
    write_blank_();
  }
  std::vector<int32_t> mask(2 * (static_cast<size_t>(ig(kNodeCount)) + ig(kFaceCount)) + 1, 0);
  for (int32_t k = 1; k <= n; ++k) {
    error_code_(kw, k, 0, 0);
    idata(k, 1) = int_word(kw, k, 1);
    const int32_t type = int_word(kw, k, 3);
    int32_t entity = int_word(kw, k, 4);
    // mark_faces_in_entity_ can change entity to -1 to report a bad id, so the given number is
    // kept for the message and the printout.
    const int32_t entity_given = entity;
    const int32_t path_id = int_word(kw, k, 5);
    const int32_t path = curve_3d_u2i_(path_id);
    if (path == 0) error1_(kw, k, card2_line(k), 3, kMsgInvalidPathId, 1, path_id, 0, 0);
    const int64_t base = static_cast<int64_t>(kPathRecordWords) * (path - 1);
    const int32_t p_first = db_at(slot::ip_lc3d_idat, base + kPathFirstPoint);
    const int32_t p_last = db_at(slot::ip_lc3d_idat, base + kPathLastPoint);
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (int32_t q = p_first; q <= p_last; ++q)
      for (int i = 0; i < 3; ++i) {
        const double v = db_at(slot::ip_lc3d_val, 3LL * (q - 1) + 1 + i);
        lo[i] = std::min(lo[i], v);
        hi[i] = std::max(hi[i], v);
      }
    // The box grows by a tenth of its largest side: a path spanning 10 x 2 x 0 gets 1 on every
    // side. The 0.0 covers a path without points, whose sides would come out negative.
    const double g = 0.1 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.0});
    for (int i = 0; i < 3; ++i) lo[i] -= g, hi[i] += g;
    std::fill(mask.begin(), mask.end(), 0);
    mark_faces_in_entity_(mask, type, entity, 0);
    if (entity == -1) error1_(kw, k, card2_line(k), 2, kMsgInvalidEntityId, 1, entity_given, 0, 0);
    const std::vector<int32_t> list = candidates(mask, lo, hi);
    idata(k, 2) = points + 1;
    const int32_t count = std::max(p_last - p_first + 1, 0);
    if (pass == 1) {
      points += count;
      continue;
    }
    const int32_t first = points + 1;
    // The original points are loaded into words 1 to 3, where project expects them.
    for (int32_t q = 0; q < count; ++q)
      for (int i = 0; i < 3; ++i)
        rpoint(first + q, 1 + i) = db_at(slot::ip_lc3d_val, 3LL * (p_first + q - 1) + 1 + i);
    points += count;
    idata(k, 3) = points;
    project(k, first, points, list);
    // The fractions are computed while the arguments are evaluated, so this call also completes
    // the rows and must follow project.
    echo(k, type, entity_given, path_id, length_fractions(first, points));
  }
}

// Outputs are cleared first and stay 0 when the id is unknown or s is above the last fraction.
// Positions are worked out anew from face and location instead of being read from the stored ones,
// while the length fractions stay as set up.
void path_project_coordinate_at_parametric_location_1_(int32_t id, double s,
                                                       std::span<double, 3> position,
                                                       std::span<double, 3> tangent,
                                                       std::span<double, 3> normal) {
  std::fill(position.begin(), position.end(), 0.0);
  std::fill(tangent.begin(), tangent.end(), 0.0);
  std::fill(normal.begin(), normal.end(), 0.0);
  const int32_t n = ig(kPathProjectionCount);
  for (int32_t k = 1; k <= n; ++k) {
    if (idata(k, 1) != id) continue;
    const int32_t first = idata(k, 2), last = idata(k, 3);
    for (int32_t c = first + 1; c <= last; ++c) {
      // The first segment whose end reaches s is taken. With fractions 0, 0.25 and 1, s = 0.4
      // skips the first segment and gives t = 0.15 / 0.75 = 0.2 in the second. The test on a1 > a0
      // also prevents a division by zero.
      const double a0 = rpoint(c - 1, 7), a1 = rpoint(c, 7);
      // Segments of zero length are passed over.
      if (s > a1 || !(a1 > a0)) continue;
      const double t = (s - a0) / (a1 - a0);
      std::array<double, 3> p0{}, p1{};
      const int32_t f0 = ipoint(c - 1, 1), f1 = ipoint(c, 1);
      face_coord_at_parametric_location_(f0, std::span<const double, 3>(&rpoint(c - 1, 4), 3), p0);
      face_coord_at_parametric_location_(f1, std::span<const double, 3>(&rpoint(c, 4), 3), p1);
      double tan[3], nrm[3], length = 0.0;
      for (int i = 0; i < 3; ++i) {
        position[static_cast<size_t>(i)] =
            (1.0 - t) * p0[static_cast<size_t>(i)] + t * p1[static_cast<size_t>(i)];
        // The tangent is the chord between the two points, so it is constant within a segment and
        // jumps at the points. The normal changes gradually from that of the first face to that of
        // the second.
        tan[i] = p1[static_cast<size_t>(i)] - p0[static_cast<size_t>(i)];
        nrm[i] = (1.0 - t) * db_at(slot::ip_face_norm, 3LL * (f0 - 1) + 1 + i) +
                 t * db_at(slot::ip_face_norm, 3LL * (f1 - 1) + 1 + i);
      }
      normalize_(tan, length);
      normalize_(nrm, length);
      std::copy_n(tan, 3, tangent.begin());
      std::copy_n(nrm, 3, normal.begin());
      return;
    }
    // A path of zero length (or of one point): its first point.
    if (first <= last && !(rpoint(last, 7) > 0.0) && s <= 0.0) {
      std::array<double, 3> p{};
      face_coord_at_parametric_location_(ipoint(first, 1),
                                         std::span<const double, 3>(&rpoint(first, 4), 3), p);
      std::copy(p.begin(), p.end(), position.begin());
      return;
    }
  }
}

// Components 1 to 3 are the position, 4 to 6 the tangent and 7 to 9 the normal; other numbers give
// 0. Each call does the whole evaluation, so callers needing several components do better with the
// function above.
double path_proj_(int32_t id, double s, int32_t component) {
  std::array<double, 3> p{}, t{}, nrm{};
  path_project_coordinate_at_parametric_location_1_(id, s, p, t, nrm);
  if (component >= 1 && component <= 3) return p[static_cast<size_t>(component - 1)];
  if (component >= 4 && component <= 6) return t[static_cast<size_t>(component - 4)];
  if (component >= 7 && component <= 9) return nrm[static_cast<size_t>(component - 7)];
  return 0.0;
}
