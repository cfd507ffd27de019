// Removal of generated SPH particles that start inside the structure: the
// exterior non-shell contact faces as triangles, the three-axis inside test,
// and the compaction of every particle array in particle order.
#include <array>
#include <new>
#include <vector>

#include "sph/contact/sph_contact.h"
#include "sph/services/sph_services.h"

namespace sph_contact {
namespace {

// Triangles of the exterior, non-shell contact faces, each with its face's
// normal: (1, 2, 3) for a triangle, (1, 2, 3) and (1, 3, 4) otherwise.
struct Surface {
  std::vector<int32_t> triangles;
  std::array<std::vector<double>, 3> normal;
  int32_t count() const { return static_cast<int32_t>(triangles.size() / 3); }
};

Surface surface_triangles(const FaceTables& t, const int32_t* cont_face, int32_t nf) {
  Surface s;
  for (int32_t k = 0; k < nf; ++k) {
    const int32_t f = cont_face[k];
    if (t.face_ext[f - 1] == 0 || pdomain::contact_face_class(t, f) == pdomain::kShellClass)
      continue;
    const int32_t* row = t.face_1 + 6 * static_cast<int64_t>(f - 1);
    const double* n = t.face_norm + 3 * static_cast<int64_t>(f - 1);
    auto add = [&s, n](int32_t a, int32_t b, int32_t c) {
      s.triangles.insert(s.triangles.end(), {a, b, c});
      for (int d = 0; d < 3; ++d) s.normal[static_cast<size_t>(d)].push_back(n[d]);
    };
    add(row[0], row[1], row[2]);
    if (!pdomain::face_is_triangle(row[4])) add(row[0], row[2], row[3]);
  }
  return s;
}

// Compacts `values` per particle (`width` values each) by the map.
template <class T>
void compact(T* values, int32_t width, const std::vector<int64_t>& map) {
  for (size_t i = 0; i < map.size(); ++i) {
    const int64_t k = map[i];
    if (k < 1 || k == static_cast<int64_t>(i) + 1) continue;
    for (int32_t c = 0; c < width; ++c)
      values[width * (k - 1) + c] = values[width * static_cast<int64_t>(i) + c];
  }
}

// Blocks of n values re-laid with stride `kept`; zeros beyond.
void relayout(float* blocks, int32_t count, int64_t n, int64_t kept,
              const std::vector<int64_t>& map) {
  std::vector<float> out(static_cast<size_t>(count * n), 0.0f);
  for (int32_t b = 0; b < count; ++b)
    for (int64_t i = 0; i < n; ++i)
      if (map[static_cast<size_t>(i)] > 0)
        out[static_cast<size_t>(b * kept + map[static_cast<size_t>(i)] - 1)] = blocks[b * n + i];
  std::copy(out.begin(), out.end(), blocks);
}

}  // namespace

int64_t init_sph_cleanup_2_(CleanupArrays& a, const FaceTables& faces, const double* node_coord,
                            int32_t node_count) {
  const int64_t n = a.n;
  if (n < 1) return n;
  std::vector<int64_t> map(static_cast<size_t>(n), 0);
  std::vector<char> removed(static_cast<size_t>(n), 0);
  try {
    const int32_t nf = a.idata[2];
    Surface s = nf > 0 ? surface_triangles(faces, a.cont_face, nf) : Surface{};
    if (s.count() > 0) {
      std::array<std::vector<double>, 3> x, p;
      for (int d = 0; d < 3; ++d) {
        x[static_cast<size_t>(d)].resize(static_cast<size_t>(node_count));
        for (int32_t k = 0; k < node_count; ++k)
          x[static_cast<size_t>(d)][static_cast<size_t>(k)] = node_coord[3 * int64_t{k} + d];
        p[static_cast<size_t>(d)].resize(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
          p[static_cast<size_t>(d)][static_cast<size_t>(i)] = a.coord[4 * i + d];
      }
      std::array<std::vector<int32_t>, 3> flags;
      sph::inpolyedron_three_axes_(a.idata[1], s.count(), static_cast<int32_t>(n), x[0], x[1], x[2],
                                   s.triangles, s.normal[0], s.normal[1], s.normal[2], p[0], p[1],
                                   p[2], flags);
      // Two runs of three: below an open face set one axis alone sees every
      // point inside.
      for (int64_t i = a.keep; i < n; ++i) {
        const size_t at = static_cast<size_t>(i);
        const int votes = (flags[0][at] != 0) + (flags[1][at] != 0) + (flags[2][at] != 0);
        removed[at] = votes >= 2 ? 1 : 0;
      }
      // A ghost goes with the particle it mirrors.
      for (int64_t i = 0; i < n; ++i) {
        const int32_t g = a.ghost[i];
        if (g >= 1 && g <= n && removed[static_cast<size_t>(g - 1)] != 0)
          removed[static_cast<size_t>(i)] = 1;
      }
    }
  } catch (const std::bad_alloc&) {
    sph::sph_stop_allocation_failed_();
  }
  int64_t kept = 0;
  for (int64_t i = 0; i < n; ++i)
    if (removed[static_cast<size_t>(i)] == 0) map[static_cast<size_t>(i)] = ++kept;
  compact(a.coord, 4, map);
  compact(a.velo, 4, map);
  compact(a.density, 1, map);
  compact(a.pres, 1, map);
  compact(a.eint, 1, map);
  compact(a.part, 1, map);
  compact(a.geo, 1, map);
  compact(a.ghost, 1, map);
  compact(a.fail, 1, map);
  if (kept < n) {
    try {
      relayout(a.stress, 6, n, kept, map);
      relayout(a.history, a.history_count, n, kept, map);
    } catch (const std::bad_alloc&) {
      sph::sph_stop_allocation_failed_();
    }
  }
  for (int64_t j = 0; j < kept; ++j) {
    const int32_t g = a.ghost[j];
    if (g == 0) continue;
    a.ghost[j] = g >= 1 && g <= n ? static_cast<int32_t>(map[static_cast<size_t>(g - 1)]) : 0;
    a.fail[j] = 0;
  }
  return kept;
}

}  // namespace sph_contact
