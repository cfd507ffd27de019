// COLLAPSE_PART_THICKNESS: for each selected solid part, every exterior face
// is paired with the nearest opposite exterior face facing it, and each pair
// becomes one eight-node element joining the two faces, so that the layers of
// the part through its thickness collapse into one. The elements and their
// nodes go to "test_mesh.k" in the working folder; the model is not changed.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "numerics.h"
#include "mesh/solid_mesh_text.h"
#include "text.h"
#include "units.h"

namespace {

constexpr int32_t kw = kKeywordCollapsePartThickness;

struct Pair {
  int32_t a, b, part_id, edge, element_id;
};

int32_t corner(int32_t f, int k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
}
const double* xyz(int32_t node) {
  return &db_at(slot::ip_node_coord, 3LL * node - 2);
}
const double* centre(int32_t f) {
  return &db_at(slot::ip_face_center, 3LL * f - 2);
}
const double* normal(int32_t f) {
  return &db_at(slot::ip_face_norm, 3LL * f - 2);
}
void face_element(int32_t f, int32_t& index, int32_t& cls) {
  const int32_t e = db_at(slot::ip_face_2, f);
  index = db_at(slot::ip_face_3, 2LL * e - 1);
  cls = db_at(slot::ip_face_3, 2LL * e);
}

// Edge k (1-4) of face B that runs most against the edge a1 -> a2 of face A.
int32_t matching_edge(int32_t fa, int32_t fb) {
  double e[3];
  for (int c = 0; c < 3; ++c) e[c] = xyz(corner(fa, 2))[c] - xyz(corner(fa, 1))[c];
  double length = 0.0;
  normalize_(e, length);
  int32_t b[4];
  for (int k = 0; k < 4; ++k) b[k] = corner(fb, k + 1);
  const bool triangle = b[3] == 0;
  const int32_t from[4] = {b[0], b[1], b[2], triangle ? b[2] : b[3]};
  const int32_t to[4] = {b[1], b[2], triangle ? b[0] : b[3], triangle ? b[0] : b[0]};
  int32_t best_k = 1;
  double best = 2.0;
  for (int k = 0; k < 4; ++k) {
    double u[3];
    for (int c = 0; c < 3; ++c) u[c] = xyz(to[k])[c] - xyz(from[k])[c];
    normalize_(u, length);
    const double d = dot_(u, e);
    if (k == 0) {
      best = std::min(d, 2.0);
    } else if (d < best) {
      best = d;
      best_k = k + 1;
    }
  }
  return best_k;
}

void collapse_part(int32_t p, int32_t part_id, const std::vector<int32_t>& face_part,
                   std::vector<char>& collapsed, std::vector<Pair>& pairs) {
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> list;
  for (int32_t f = 1; f <= faces; ++f)
    if (face_part[f] == p) list.push_back(f);
  const size_t n = list.size();
  std::vector<int32_t> partner(n, 0);
  std::vector<double> distance(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    if (partner[i] != 0) continue;
    const double* ci = centre(list[i]);
    const double* ni = normal(list[i]);
    double best = 1e20;
    size_t candidate = n;
    for (size_t j = i + 1; j < n; ++j) {
      const double* nj = normal(list[j]);
      if (dot_(ni, nj) > -0.9) continue;
      const double* cj = centre(list[j]);
      double d[3] = {cj[0] - ci[0], cj[1] - ci[1], cj[2] - ci[2]};
      const double dist = std::sqrt(dot_(d, d));
      if (dist > best || dist == 0.0) continue;
      for (double& v : d) v /= dist;
      if (dot_(d, nj) < 0.9) continue;
      candidate = j;
      best = dist;
    }
    if (candidate == n) continue;
    partner[i] = static_cast<int32_t>(candidate) + 1;
    distance[i] = best;
    partner[candidate] = static_cast<int32_t>(i) + 1;
  }
  double d_min = 1e20;
  for (double d : distance)
    if (d != 0.0) d_min = std::min(d_min, d);
  for (size_t i = 0; i < n; ++i) {
    const int32_t j = partner[i];
    if (j == 0 || partner[j - 1] != static_cast<int32_t>(i) + 1) continue;
    if (distance[i] == 0.0 || distance[i] > 1.5 * d_min) continue;
    partner[j - 1] = 0;
    const int32_t fa = list[i], fb = list[j - 1];
    collapsed[fa] = collapsed[fb] = 1;
    int32_t index = 0, cls = 0;
    face_element(fa, index, cls);
    pairs.push_back({fa, fb, part_id, matching_edge(fa, fb), element_i2u_(index, cls)});
  }
}

// Nodes 1-8 of the element of a pair record; false when none is written.
bool pair_element(const Pair& r, std::array<int32_t, 10>& w) {
  int32_t a[4], b[4];
  for (int k = 0; k < 4; ++k) {
    a[k] = node_i2u_(corner(r.a, k + 1));
    b[k] = node_i2u_(corner(r.b, k + 1));
  }
  // A triangle's missing fourth corner repeats its third.
  if (corner(r.b, 4) == 0) b[3] = b[2];
  w[0] = r.element_id;
  w[1] = r.part_id;
  if (corner(r.a, 4) != 0) {
    static const int order[4][4] = {{1, 0, 3, 2}, {2, 1, 0, 3}, {3, 2, 1, 0}, {0, 3, 2, 1}};
    for (int k = 0; k < 4; ++k) {
      w[2 + k] = b[order[r.edge - 1][k]];
      w[6 + k] = a[k];
    }
    return true;
  }
  if (r.edge == 4) return false;
  static const int tri[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  const int32_t third = b[(tri[r.edge - 1][1] + 1) % 3];
  const std::array<int32_t, 8> nodes = {
      a[0], a[1], b[tri[r.edge - 1][0]], b[tri[r.edge - 1][1]], a[2], a[2], third, third};
  for (int k = 0; k < 8; ++k) w[2 + k] = nodes[k];
  return true;
}

}  // namespace

void init_collapse_thickness_() {
  const int32_t commands = keyword_command_count(kw);
  if (commands < 1) return;
  const int32_t faces = ig(kFaceCount), nodes = ig(kNodeCount), parts = ig(kPartCount);
  std::vector<int32_t> face_part(static_cast<size_t>(faces) + 1, 0);
  for (int32_t f = 1; f <= faces; ++f) {
    if (db_at(slot::ip_face_ext, f) == 0) continue;
    int32_t index = 0, cls = 0;
    face_element(f, index, cls);
    face_part[f] = element_pid_(index, cls);
  }
  // The parts of every command, checked before the file is opened.
  std::vector<std::vector<char>> selections;
  const int64_t length = keyword_record_length(kPoolI, kw);
  const slot::I store = db_sub(slot::ip_ikey, kw);
  for (int32_t c = 1; c <= commands; ++c) {
    const int32_t type = db_at(store, length * (c - 1) + 2);
    const int32_t id = db_at(store, length * (c - 1) + 3);
    // Card 2 (the line after the title, when one is given) names the parts.
    const int64_t stride = kLongTitleWidth + keyword_record_length(kPoolC, kw);
    const int32_t card =
        trim_blanks(command_text(kw, stride * (c - 1) + 1, kLongTitleWidth)).empty() ? 2 : 3;
    std::vector<char>& selected = selections.emplace_back(static_cast<size_t>(parts) + 1, 0);
    if (type == kEntityPart) {
      const int32_t p = part_u2i_(id, 0);
      // A part ID that names no part stops the run in the command's context.
      if (p == 0) error1_(kw, c, card, 2, kMsgInvalidPartId, 1, id, 0, 0);
      selected[p] = 1;
    } else if (type != kEntityPartSet) {
      error1_(kw, c, card, 1, kMsgInvalidEntityType, 1, type, 0, 0);
    } else {
      std::vector<int32_t> list;
      int32_t set_id = id, count = 0;
      mark_parts_in_set_(list, count, set_id, 0);
      if (set_id == -1) error1_(kw, c, card, 2, kMsgInvalidPartSetId, 1, id, 0, 0);
      for (int32_t k = 0; k < count && k < static_cast<int32_t>(list.size()); ++k)
        if (const int32_t p = part_u2i_(list[k], 0); p != 0) selected[p] = 1;
    }
  }
  SolidMeshText file("test_mesh.k");
  std::vector<char> collapsed(static_cast<size_t>(faces) + 1, 0);
  std::vector<char> done(static_cast<size_t>(parts) + 1, 0);
  std::vector<Pair> pairs;
  for (const std::vector<char>& selected : selections)
    for (int32_t p = 1; p <= parts; ++p) {
      // A part selected again is collapsed once: its element IDs would repeat.
      if (selected[p] == 0 || done[p] != 0) continue;
      done[p] = 1;
      list_write(kUnitScreen, "Processing part ID:", part_i2u_(p));
      collapse_part(p, part_i2u_(p), face_part, collapsed, pairs);
    }
  std::vector<char> marked(static_cast<size_t>(nodes) + 1, 0);
  for (int32_t f = 1; f <= faces; ++f)
    if (collapsed[f] != 0)
      for (int k = 1; k <= 4; ++k)
        if (const int32_t n = corner(f, k); n != 0) marked[n] = 1;
  file.line("*NODE");
  for (int32_t n = 1; n <= nodes; ++n)
    if (marked[n] != 0) file.node(node_i2u_(n), xyz(n)[0], xyz(n)[1], xyz(n)[2]);
  file.line("*ELEMENT_SOLID");
  for (const Pair& r : pairs) {
    std::array<int32_t, 10> w{};
    if (pair_element(r, w)) file.element(w);
  }
  file.finish();
}
