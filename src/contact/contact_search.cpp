// Point-to-triangle candidate search of the CPU contact path: triangle boxes
// and point rows run as parallel loops over the shared bodies; the grid is a
// two-pass counting sort in ascending triangle order, so cell lists and rows
// are the same for any thread count. Nothing is allocated: the grid lives in
// ip_csup_ptr and ip_csup_list, sized at the model build.
#include "contact/contact_search.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

#include "contact/contact_buckets.h"
#include "contact/contact_records.h"
#include "contact/contact_search_bodies.h"
#include "database.h"
#include "globals.h"
#include "logs.h"

namespace {

// Loops over fewer items than this run on one thread.
constexpr int64_t kMinParallelItems = 2048;
// Cell lists hold at most this many entries per triangle.
constexpr int64_t kListEntriesPerTriangle = 40;
// Largest grid-cell factor, and the fullest-cell counts that adapt it.
constexpr int32_t kMaxCellsPerTriangle = 20;
constexpr int32_t kCrowdedCell = 100;
constexpr int32_t kSparseCell = 9;

int64_t triangles() {
  return ig(kContactTriangleCount);
}

// Cells per axis for a target of e x ntri cells: about one cell edge per
// typical triangle size s (the side maxima plus a tenth of the largest),
// scaled by q so that the cells number about the target. Axes without extent
// get one cell and leave the scaling to the others.
void initial_dims(double target, const double* side, const double* length, int64_t* n) {
  double cells = target, volume = 1.0;
  int axes = 0;
  for (int a = 0; a < 3; ++a)
    if (length[a] > 0.0 && side[a] > 0.0) cells *= side[a], volume *= length[a], ++axes;
  const double ratio = cells / volume;
  const double q = axes == 3 ? std::cbrt(ratio) : axes == 2 ? std::sqrt(ratio) : ratio;
  for (int a = 0; a < 3; ++a) {
    n[a] = 1;
    if (!(length[a] > 0.0 && side[a] > 0.0)) continue;
    const double t = length[a] / side[a] * q;
    if (t >= 0.0) n[a] = std::max<int64_t>(1, std::lround(std::min(t, target)));
  }
}

// The current slot of the point-coordinate double buffer: the lowest bit of the
// cycle counter, as the set-up that writes it.
DbView<double> current_point_coordinates() {
  return db_view((ig(kRunCycleCounter) & 1) == 0 ? slot::ip_csup_xc : slot::ip_csup_xc0);
}

// One attention line, at the first search of the run that had full rows.
void report_full_rows(int64_t points) {
  int32_t& reported = contact_idat(1, csup_idat::kFullRowsReported);
  if (points == 0 || reported != 0) return;
  reported = 1;
  constexpr std::string_view kLabel =
      "Contact points with more candidate triangles than row slots (nearest kept): ";
  write_iattention_(
      kLabel, static_cast<int32_t>(std::min<int64_t>(points, std::numeric_limits<int32_t>::max())),
      static_cast<int32_t>(kLabel.size()), 10);
}

}  // namespace

void csup_triangle_bound_(std::span<const int32_t> conn, std::span<const int32_t> face,
                          std::span<float> bound, std::span<const int32_t> face_ext,
                          std::span<const double> node_coord, double tol,
                          std::span<double, 3> side_max) {
  const int64_t ntri = triangles();
  const int32_t* c = conn.data();
  const int32_t* f = face.data();
  const int32_t* ext = face_ext.data();
  const double* x = node_coord.data();
  float* b = bound.data();
  double sx = 0.0, sy = 0.0, sz = 0.0;
#pragma omp parallel for schedule(static) reduction(max : sx, sy, sz) if (ntri > kMinParallelItems)
  for (int64_t i = 0; i < ntri; ++i) {
    if (ext[f[i] - 1] == 0) continue;
    double extent[3];
    csup_triangle_box_(c + 3 * i, x, tol, b + 6 * i, extent);
    sx = std::max(sx, extent[0]);
    sy = std::max(sy, extent[1]);
    sz = std::max(sz, extent[2]);
  }
  side_max[0] = sx, side_max[1] = sy, side_max[2] = sz;
}

void csup_bucket_bound_(std::span<const int32_t> csup_node, std::span<const int32_t> node_free,
                        std::span<const double> node_coord, std::span<double, 3> box_lo,
                        std::span<double, 3> box_hi) {
  const int64_t nodes = ig(kContactNodeCount);
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
#pragma omp parallel for schedule(static) reduction(min       \
                                                    : lo[:3]) \
    reduction(max                                             \
              : hi[:3]) if (nodes > kMinParallelItems)
  for (int64_t j = 0; j < nodes; ++j) {
    const int32_t n = csup_node[static_cast<size_t>(j)];
    if (node_free[static_cast<size_t>(n - 1)] == 1) continue;
    for (int a = 0; a < 3; ++a) {
      const double v = node_coord[3 * static_cast<size_t>(n - 1) + a];
      lo[a] = std::min(lo[a], v);
      hi[a] = std::max(hi[a], v);
    }
  }
  for (int a = 0; a < 3; ++a) {
    lo[a] -= 0.001 * (hi[a] - lo[a]);
    hi[a] += 0.001 * (hi[a] - lo[a]);
    box_lo[a] = lo[a], box_hi[a] = hi[a];
  }
}

// v[c] += v[c - 1] for c = 1..n-1, in blocks on the team: the sums of
// whole numbers come out the same in any grouping.
static void running_sums(int32_t* v, int64_t n, bool team) {
  if (!team || n < 4 * kMinParallelItems) {
    for (int64_t c = 1; c < n; ++c) v[c] += v[c - 1];
    return;
  }
  constexpr int kMaxBlocks = 256;
  int64_t offset[kMaxBlocks + 1] = {};
  int blocks = 1;
#pragma omp parallel
  {
#pragma omp single
    blocks = std::min(kMaxBlocks, omp_get_num_threads());
    const int b = omp_get_thread_num();
    const int64_t begin = n * b / blocks, end = n * (b + 1) / blocks;
    if (b < blocks) {
      for (int64_t c = begin + 1; c < end; ++c) v[c] += v[c - 1];
      offset[b + 1] = end > begin ? v[end - 1] : 0;
    }
#pragma omp barrier
#pragma omp single
    for (int k = 1; k <= blocks; ++k) offset[k] += offset[k - 1];
    if (b < blocks && b > 0)
      for (int64_t c = begin; c < end; ++c) v[c] += offset[b];
  }
}

void csup_bucket_sort_(std::span<int32_t> idat, std::span<const int32_t> conn,
                       std::span<int32_t> ptr, std::span<int32_t> list,
                       std::span<const int32_t> face, std::span<const float> bound,
                       std::span<const int32_t> face_ext, std::span<const int32_t> node_free,
                       std::span<const double, 3> box_lo, std::span<const double, 3> box_hi,
                       std::span<int32_t, 3> dims, std::span<const double, 3> side_max) {
  const int64_t ntri = triangles();
  int32_t& factor = idat[csup_idat::kCellsPerTriangle - 1];
  const int32_t e = std::clamp(factor, 1, kMaxCellsPerTriangle);
  // The pointer array holds one more entry than cells.
  const int64_t most_cells = std::min<int64_t>(e * ntri, std::ssize(ptr) - 1);
  const int64_t capacity = std::min<int64_t>(kListEntriesPerTriangle * ntri, std::ssize(list));

  const double largest = std::max({side_max[0], side_max[1], side_max[2]});
  double side[3], length[3];
  for (int a = 0; a < 3; ++a) {
    side[a] = side_max[a] + 0.1 * largest;
    length[a] = box_hi[a] - box_lo[a];
  }
  int64_t n[3];
  initial_dims(static_cast<double>(static_cast<float>(most_cells)), side, length, n);

  // Cell range of triangle l along each axis; false when it takes no part.
  double h[3];
  auto range = [&](int64_t l, int64_t* r) {
    if (face_ext[static_cast<size_t>(face[static_cast<size_t>(l - 1)] - 1)] == 0) return false;
    for (int k = 0; k < 3; ++k)
      if (node_free[static_cast<size_t>(conn[3 * static_cast<size_t>(l - 1) + k] - 1)] == 1)
        return false;
    const float* b = &bound[6 * static_cast<size_t>(l - 1)];
    for (int a = 0; a < 3; ++a) {
      r[a] = std::max(1, bucket_axis_index_(b[a], box_lo[a], h[a]));
      r[3 + a] = std::min<int64_t>(n[a], bucket_axis_index_(b[3 + a], box_lo[a], h[a]));
    }
    return true;
  };
  auto for_cells = [&](const int64_t* r, auto&& visit) {
    for (int64_t iz = r[2]; iz <= r[5]; ++iz)
      for (int64_t iy = r[1]; iy <= r[4]; ++iy)
        for (int64_t ix = r[0]; ix <= r[3]; ++ix)
          visit(ix + n[0] * (iy - 1) + n[0] * n[1] * (iz - 1));
  };

  // On a team the triangles are counted and placed by many threads at once:
  // the counts are the same in any order, and each cell's list is put in
  // descending triangle order afterwards, the order in which placing the
  // triangles one after another from the back of the cell leaves them (one
  // thread places them so, without atomics or sorting).
  const bool team = ntri > kMinParallelItems / 8 && omp_get_max_threads() > 1;
  int64_t cells = 0;
  for (;;) {
    cap_bucket_counts_(n, static_cast<double>(most_cells), false);
    for (int a = 0; a < 3; ++a)
      h[a] = length[a] > 0.0 ? length[a] / static_cast<double>(static_cast<float>(n[a])) : 0.0;
    cells = n[0] * n[1] * n[2];
    std::fill_n(ptr.begin(), cells + 1, 0);
    if (team) {
#pragma omp parallel for schedule(static)
      for (int64_t l = 1; l <= ntri; ++l) {
        int64_t r[6];
        if (range(l, r))
          for_cells(r, [&](int64_t c) {
            std::atomic_ref<int32_t>(ptr[static_cast<size_t>(c - 1)])
                .fetch_add(1, std::memory_order_relaxed);
          });
      }
    } else {
      int64_t r[6];
      for (int64_t l = 1; l <= ntri; ++l)
        if (range(l, r)) for_cells(r, [&](int64_t c) { ++ptr[static_cast<size_t>(c - 1)]; });
    }
    running_sums(ptr.data(), cells + 1, team);
    if (ptr[static_cast<size_t>(cells)] <= capacity || cells == 1) break;
    for (int64_t& k : n) k = std::max<int64_t>(1, std::lround(0.8f * static_cast<float>(k - 1)));
  }

  int64_t fullest = 0;
  if (!team) {
    int64_t r[6];
    for (int64_t l = 1; l <= ntri; ++l)
      if (range(l, r))
        for_cells(r, [&](int64_t c) {
          int32_t& p = ptr[static_cast<size_t>(c - 1)];
          list[static_cast<size_t>(p - 1)] = static_cast<int32_t>(l);
          --p;
        });
    for (int64_t c = 0; c <= cells; ++c) ++ptr[static_cast<size_t>(c)];
    for (int64_t c = 1; c <= cells; ++c)
      fullest =
          std::max<int64_t>(fullest, ptr[static_cast<size_t>(c)] - ptr[static_cast<size_t>(c - 1)]);
  }
  if (team) {
#pragma omp parallel
    {
#pragma omp for schedule(static)
      for (int64_t l = 1; l <= ntri; ++l) {
        int64_t r[6];
        if (range(l, r))
          for_cells(r, [&](int64_t c) {
            const int32_t p = std::atomic_ref<int32_t>(ptr[static_cast<size_t>(c - 1)])
                                  .fetch_sub(1, std::memory_order_relaxed);
            list[static_cast<size_t>(p - 1)] = static_cast<int32_t>(l);
          });
      }
#pragma omp for schedule(static)
      for (int64_t c = 0; c <= cells; ++c) ++ptr[static_cast<size_t>(c)];
#pragma omp for schedule(static) reduction(max : fullest)
      for (int64_t c = 1; c <= cells; ++c) {
        const int32_t begin = ptr[static_cast<size_t>(c - 1)], end = ptr[static_cast<size_t>(c)];
        fullest = std::max<int64_t>(fullest, end - begin);
        if (end - begin > 1)
          std::sort(list.begin() + (begin - 1), list.begin() + (end - 1), std::greater<int32_t>());
      }
    }
  }

  const int32_t adapted = fullest > kCrowdedCell ? e + 1 : fullest <= kSparseCell ? e - 1 : e;
  factor = std::min(adapted, kMaxCellsPerTriangle);
  for (int a = 0; a < 3; ++a) dims[a] = static_cast<int32_t>(n[a]);
}

void csup_p2t_search_(std::span<const int32_t> active, std::span<const int32_t> face,
                      std::span<const int32_t> ptr_pene, std::span<const int32_t> ptr,
                      std::span<const int32_t> conn, std::span<const float> norm,
                      std::span<int32_t> coll, std::span<const float> pene,
                      std::span<const int32_t> list, std::span<const double> xc,
                      std::span<const float> h1, std::span<const float> h2,
                      std::span<const float> h3, std::span<const float> crv,
                      std::span<const int32_t> face_ext, std::span<const double> node_coord,
                      std::span<const int32_t, 3> dims, std::span<const double, 3> box_lo,
                      std::span<const double, 3> box_hi, double tol, int32_t& count,
                      int64_t& full_rows) {
  const int64_t ntri = triangles();
  CsupSearchArrays a{};
  a.conn = conn.data();
  a.norm = norm.data();
  a.h1 = h1.data();
  a.h2 = h2.data();
  a.h3 = h3.data();
  a.crv = crv.data();
  a.pene = pene.data();
  a.xc = xc.data();
  a.node_coord = node_coord.data();
  a.ptr = ptr.data();
  a.list = list.data();
  a.coll = coll.data();
  a.npoint = ig(kContactPointCount);
  a.ncand = std::min(ig(kCandidatesPerContactPoint), kMaxCandidateSlots);
  for (int i = 0; i < 3; ++i) {
    a.dims[i] = dims[i];
    a.box_lo[i] = box_lo[i];
    a.box_len[i] = box_hi[i] - box_lo[i];
  }
  a.tol = tol;
  const int32_t* flags = active.data();
  const int32_t* f = face.data();
  const int32_t* ext = face_ext.data();
  const int32_t* first = ptr_pene.data();
  // Rows hold at most the previous widest row's slots; the rest are empty.
  const int32_t used = std::clamp(count, 0, a.ncand);
  int32_t largest = 0;
  int64_t full = 0;
#pragma omp parallel for schedule(dynamic, 64) reduction(max : largest) reduction(+ : full) if ( \
        ntri > kMinParallelItems / 8)
  for (int64_t i = 0; i < ntri; ++i) {
    const bool searching = flags[i] == 1 && ext[f[i] - 1] != 0;
    for (int64_t k = first[i]; k < first[i + 1]; ++k) {
      if (!searching) {
        csup_clear_row_(a.coll, a.npoint, used, k);
        continue;
      }
      bool overflowed = false;
      largest = std::max(largest,
                         csup_point_search_(a, static_cast<int32_t>(i + 1), k, used, overflowed));
      full += overflowed ? 1 : 0;
    }
  }
  count = largest;
  full_rows = full;
}

void cpu_contact_run_(int32_t& count) {
  const int64_t ntri = triangles();
  if (ig(kContactCount) < 1 || ntri < 1 || ig(kContactPointCount) < 1) {
    count = 0;
    return;
  }
  // At the start the reach also covers the largest initial penetration a
  // command allows: a point that starts deeper than the search tolerance would
  // otherwise never be listed, and its allowance would go unused.
  double tol = 2.0 * rg(kSearchBudget);
  if (rg(kCurrentTime) == rg(kStartTime)) {
    double allowed = 0.0;
    for (int32_t c = 1; c <= ig(kContactCount); ++c)
      allowed = std::max(allowed, contact_rdat(c, csup_rdat::kMaxInitialPenetration));
    tol += allowed;
  }
  const auto conn = db_view(slot::ip_csup_conn).span();
  const auto face = db_view(slot::ip_csup_face).span();
  const auto face_ext = db_view(slot::ip_face_ext).span();
  const auto node_free = db_view(slot::ip_node_free).span();
  const auto node_coord = db_view(slot::ip_node_coord).span();
  const auto bound = db_view(slot::ip_csup_bound).span();
  const auto ptr = db_view(slot::ip_csup_ptr).span();
  const auto list = db_view(slot::ip_csup_list).span();

  double side_max[3], box_lo[3], box_hi[3];
  int32_t dims[3];
  csup_triangle_bound_(conn, face, bound, face_ext, node_coord, tol, side_max);
  csup_bucket_bound_(db_view(slot::ip_csup_node).span(), node_free, node_coord, box_lo, box_hi);
  csup_bucket_sort_(db_view(slot::ip_csup_idat).span(), conn, ptr, list, face, bound, face_ext,
                    node_free, box_lo, box_hi, dims, side_max);
  int64_t full_rows = 0;
  csup_p2t_search_(db_view(slot::ip_csup_active).span(), face,
                   db_view(slot::ip_csup_ptr_pene).span(), ptr, conn,
                   db_view(slot::ip_csup_norm).span(), db_view(slot::ip_csup_gpu_coll).span(),
                   db_view(slot::ip_csup_pene).span(), list, current_point_coordinates().span(),
                   db_view(slot::ip_csup_h1).span(), db_view(slot::ip_csup_h2).span(),
                   db_view(slot::ip_csup_h3).span(), db_view(slot::ip_csup_crv).span(), face_ext,
                   node_coord, dims, box_lo, box_hi, tol, count, full_rows);
  report_full_rows(full_rows);
}
