// Merging of the new nodes that neighbouring elements created twice: two
// entries stand for one point when their interpolation recipes (parent corners
// and weights) agree and their parent faces touch; a uniform grid over the new
// nodes limits the comparison to nearby entries. Every merged entry links to
// a smaller list position; the survivors are numbered in creation order.
#include <cmath>
#include <cstdlib>

#include "refine.h"

namespace refine {

namespace {

int32_t nearest(double v) {
  return static_cast<int32_t>(std::lround(v));
}

bool same_recipe(const NewNode& a, const NewNode& b) {
  for (int s = 0; s < 8; ++s) {
    if (a.weight[s] == 0.0) continue;
    bool found = false;
    for (int t = 0; t < 8 && !found; ++t)
      found = b.corner[t] == a.corner[s] && std::abs(a.weight[s] - b.weight[t]) < 1e-5;
    if (!found) return false;
  }
  return true;
}

bool faces_touch(const NewNode& a, const NewNode& b, const FaceTable& t) {
  for (int32_t fa : a.face) {
    if (fa == 0) continue;
    for (int32_t fb : b.face) {
      if (fb == 0) continue;
      for (int32_t ca : t.face[fa])
        for (int32_t cb : t.face[fb])
          if (std::abs(ca) == std::abs(cb)) return true;
    }
  }
  return false;
}

}  // namespace

void merge_new_nodes(Refinement& r, int32_t first_id) {
  const int32_t n = r.new_node_count();
  if (n < 1) return;
  double lo[3], ext[3];
  double d = 0.0;
  for (int a = 0; a < 3; ++a) d = std::max(d, r.box[2 * a + 1] - r.box[2 * a]);
  const double delta = d * 9.999999747378752e-05;
  for (int a = 0; a < 3; ++a) {
    lo[a] = r.box[2 * a] - delta;
    ext[a] = r.box[2 * a + 1] - r.box[2 * a] + 2.0 * delta;
  }
  int32_t cells[3] = {1, 1, 1};
  double width[3] = {1.0, 1.0, 1.0};
  const double h = std::cbrt(ext[0] * ext[1] * ext[2] / std::max(n, 1));
  if (h > 0.0)
    for (int a = 0; a < 3; ++a) {
      cells[a] = nearest(ext[a] / h) + 1;
      width[a] = ext[a] / cells[a];
    }
  auto cell_index = [&](const NewNode& q, int a) {
    int32_t i = width[a] > 0.0 ? nearest((q.xyz[a] - lo[a]) / width[a]) : 1;
    return std::max(1, std::min(i, cells[a]));
  };
  const int64_t total = int64_t{cells[0]} * cells[1] * cells[2];
  auto cell_of = [&](int32_t i, int32_t j, int32_t k) {
    return i + int64_t{cells[0]} * ((j - 1) + int64_t{cells[1]} * (k - 1));
  };
  std::vector<int32_t> first(static_cast<size_t>(total) + 2, 0);
  std::vector<int64_t> cell(static_cast<size_t>(n) + 1, 0);
  for (int32_t a = 1; a <= n; ++a) {
    const NewNode& q = r.new_node[a];
    cell[a] = cell_of(cell_index(q, 0), cell_index(q, 1), cell_index(q, 2));
    ++first[static_cast<size_t>(cell[a])];
  }
  // Running sums give each cell's end; filling backwards leaves the
  // positions of a cell in descending order.
  for (int64_t c = 1; c <= total + 1; ++c) first[c] += first[c - 1];
  std::vector<int32_t> list(static_cast<size_t>(n) + 1, 0);
  std::vector<int32_t> fill(first.begin(), first.end());
  for (int32_t a = 1; a <= n; ++a) list[fill[static_cast<size_t>(cell[a])]--] = a;
  // Cell c holds list[first[c - 1] + 1 .. first[c]].
  for (int32_t a = 1; a <= n; ++a) {
    NewNode& na = r.new_node[a];
    int32_t rep = na.code < 0 ? -na.code : a;
    const int32_t ci = cell_index(na, 0), cj = cell_index(na, 1), ck = cell_index(na, 2);
    for (int32_t i = std::max(1, ci - 1); i <= std::min(cells[0], ci + 1); ++i)
      for (int32_t j = std::max(1, cj - 1); j <= std::min(cells[1], cj + 1); ++j)
        for (int32_t k = std::max(1, ck - 1); k <= std::min(cells[2], ck + 1); ++k) {
          const int64_t c = cell_of(i, j, k);
          for (int32_t p = first[c - 1] + 1; p <= first[c]; ++p) {
            const int32_t b = list[p];
            if (b == rep) continue;
            const NewNode& nb = r.new_node[b];
            if (!same_recipe(na, nb) || !faces_touch(na, nb, r.faces)) continue;
            if (b < rep) {
              na.code = -b;
              rep = b;
              break;
            }
          }
        }
  }
  int32_t counter = first_id;
  for (int32_t a = 1; a <= n; ++a) r.new_node[a].id = r.new_node[a].code >= 0 ? ++counter : 0;
}

}  // namespace refine
