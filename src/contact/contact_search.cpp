// Point-to-triangle candidate search of the CPU contact path: triangle boxes
// and point rows run as parallel loops over the shared bodies; the grid is a
// two-pass counting sort in ascending triangle order, so cell lists and rows
// are the same for any thread count. Nothing is allocated: the grid lives in
// ip_csup_ptr and ip_csup_list, sized at the model build.
#include "contact/contact_search.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "contact/contact_buckets.h"
#include "contact/contact_records.h"
#include "contact/contact_search_bodies.h"
#include "contact/contact_shares.h"
#include "contact/contact_team.h"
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

// The largest box sides of a thread's triangles.
struct Extents {
  double side[3] = {0.0, 0.0, 0.0};
};

// The widest candidate row and the count of full rows of a thread's points.
struct Rows {
  int32_t largest = 0;
  int64_t full = 0;
};

// The box of a thread's contact nodes.
struct Box {
  double lo[3] = {1e20, 1e20, 1e20};
  double hi[3] = {-1e20, -1e20, -1e20};
};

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
  static CsupTeamSlots<Extents> slots;
  csup_team_(ntri > kMinParallelItems, [&] {
    // The largest sides do not depend on the order they are taken in.
    Extents mine;
    const CsupRange r = csup_triangle_share_();
    for (int64_t i = r.begin; i < r.end; ++i) {
      if (ext[f[i] - 1] == 0) continue;
      double extent[3];
      csup_triangle_box_(c + 3 * i, x, tol, b + 6 * i, extent);
      for (int a = 0; a < 3; ++a) mine.side[a] = std::max(mine.side[a], extent[a]);
    }
    const Extents all = slots.combine(mine, [](Extents u, const Extents& v) {
      for (int a = 0; a < 3; ++a) u.side[a] = std::max(u.side[a], v.side[a]);
      return u;
    });
    // Read after a later barrier of the calling team (or this region's end).
#pragma omp single nowait
    side_max[0] = all.side[0], side_max[1] = all.side[1], side_max[2] = all.side[2];
  });
}

void csup_bucket_bound_(std::span<const int32_t> csup_node, std::span<const int32_t> node_free,
                        std::span<const double> node_coord, std::span<double, 3> box_lo,
                        std::span<double, 3> box_hi) {
  const int64_t nodes = ig(kContactNodeCount);
  // Each thread bounds an even contiguous share of the nodes; the shares are
  // folded in thread order. A minimum keeps the first of equal values (-0
  // and +0), so the fold in node order gives the box of one thread walking
  // all nodes, on any team.
  static CsupTeamSlots<Box> slots;
  csup_team_(nodes > kMinParallelItems, [&] {
    const CsupRange share = csup_equal_share_(nodes, csup_team_size_(), omp_get_thread_num());
    Box mine;
    for (int64_t j = share.begin; j < share.end; ++j) {
      const int32_t n = csup_node[static_cast<size_t>(j)];
      if (node_free[static_cast<size_t>(n - 1)] == 1) continue;
      for (int a = 0; a < 3; ++a) {
        const double v = node_coord[3 * static_cast<size_t>(n - 1) + a];
        mine.lo[a] = std::min(mine.lo[a], v);
        mine.hi[a] = std::max(mine.hi[a], v);
      }
    }
    const Box all = slots.combine(mine, [](Box u, const Box& v) {
      for (int a = 0; a < 3; ++a) {
        u.lo[a] = std::min(u.lo[a], v.lo[a]);
        u.hi[a] = std::max(u.hi[a], v.hi[a]);
      }
      return u;
    });
    // The grid's single reads the box next.
#pragma omp single
    for (int a = 0; a < 3; ++a) {
      box_lo[a] = all.lo[a] - 0.001 * (all.hi[a] - all.lo[a]);
      box_hi[a] = all.hi[a] + 0.001 * (all.hi[a] - box_lo[a]);
    }
  });
}

namespace {

// v[c] += v[c - 1] for c = 1..n-1 on the enclosing team, in one block per
// thread: the sums of whole numbers come out the same in any grouping.
// Called by every thread of the team; ends with the team in step.
void team_running_sums(int32_t* v, int64_t n) {
  constexpr int kMaxBlocks = 512;
  static int64_t offset[kMaxBlocks + 1];
  const int blocks = std::min(kMaxBlocks, csup_team_size_());
  const int b = omp_get_thread_num();
  if (blocks == 1 || n < 4 * kMinParallelItems) {
#pragma omp single
    for (int64_t c = 1; c < n; ++c) v[c] += v[c - 1];
    return;
  }
  const int64_t begin = n * b / blocks, end = n * (b + 1) / blocks;
  if (b < blocks) {
    for (int64_t c = begin + 1; c < end; ++c) v[c] += v[c - 1];
    offset[b + 1] = end > begin ? v[end - 1] : 0;
  }
#pragma omp barrier
  // Each thread adds up the block totals before its own block.
  if (b < blocks && b > 0) {
    int64_t before = 0;
    for (int k = 1; k <= b; ++k) before += offset[k];
    for (int64_t c = begin; c < end; ++c) v[c] += before;
  }
#pragma omp barrier
}

// The grid of a sort, shared by the team: cells per axis, cell sizes and
// the per-triangle cell ranges (six per triangle, ix/iy/iz low then high; a
// first entry 0 for a triangle that takes no part), kept from search to
// search so that a search allocates nothing once the model has been seen.
struct SortGrid {
  int64_t n[3] = {1, 1, 1};
  double h[3] = {0.0, 0.0, 0.0};
  double length[3] = {0.0, 0.0, 0.0};
  int64_t cells = 1;
  std::vector<int32_t> ranges;
  // The cells (0-based, [first[t], first[t + 1])) whose lists thread t
  // fills.
  std::vector<int64_t> first;
  // The entries of the cells before thread t's (running sums), t >= 1.
  std::vector<int64_t> base;
  // The triangles (1-based) that take part, of the contiguous share of
  // thread t in ascending order, with the first and last cells (1-based,
  // linear) of their ranges: read thread after thread, they are all those
  // that take part in ascending order.
  struct Taking {
    int64_t first, last;
    int32_t l;
  };
  std::vector<std::vector<Taking>> taking;
};

SortGrid& sort_grid() {
  static SortGrid g;
  return g;
}

}  // namespace

// Each cell's list is filled by one thread only: the team splits the cells
// into ranges, and every thread walks all triangles in ascending order and
// places each into those of its cells that the triangle's range covers, from
// the back of the cell, exactly as one thread alone places them. So the
// lists are the same for any team, without atomics or sorting: the
// triangles' ranges are formed once on the team, and the counting sort's
// counts, running sums and placing run per cell range.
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

  SortGrid& g = sort_grid();
  // Cell range of triangle l (1-based) along each axis, into its ranges.
  auto set_range = [&](int64_t l) {
    int32_t* r = g.ranges.data() + 6 * (l - 1);
    r[0] = 0;
    if (face_ext[static_cast<size_t>(face[static_cast<size_t>(l - 1)] - 1)] == 0) return;
    for (int k = 0; k < 3; ++k)
      if (node_free[static_cast<size_t>(conn[3 * static_cast<size_t>(l - 1) + k] - 1)] == 1) return;
    const float* b = &bound[6 * static_cast<size_t>(l - 1)];
    for (int a = 0; a < 3; ++a) {
      r[a] = std::max(1, bucket_axis_index_(b[a], box_lo[a], g.h[a]));
      r[3 + a] = static_cast<int32_t>(
          std::min<int64_t>(g.n[a], bucket_axis_index_(b[3 + a], box_lo[a], g.h[a])));
    }
  };
  // Visits the cells (1-based) of the triangle of entry k that lie in
  // [lo, hi], in the order z outermost, x innermost. Every thread walks all
  // entries: a span that misses [lo, hi] is told from the entry alone. Only
  // the planes and rows that meet [lo, hi] are walked: a thread's cells are
  // a small part of a triangle's linear span when the grid has few planes.
  auto for_cells = [&](const SortGrid::Taking& k, int64_t lo, int64_t hi, auto&& visit) {
    if (k.last < lo || k.first > hi) return;
    const int32_t* r = g.ranges.data() + 6 * (int64_t{k.l} - 1);
    const int64_t nx = g.n[0], nxy = g.n[0] * g.n[1];
    const int64_t z0 = std::max<int64_t>(r[2], (lo - 1) / nxy + 1),
                  z1 = std::min<int64_t>(r[5], (hi - 1) / nxy + 1);
    for (int64_t iz = z0; iz <= z1; ++iz) {
      const int64_t plane = nxy * (iz - 1);
      const int64_t y0 = lo > plane ? std::max<int64_t>(r[1], (lo - plane - 1) / nx + 1) : r[1],
                    y1 = hi < plane + nxy ? std::min<int64_t>(r[4], (hi - plane - 1) / nx + 1)
                                          : r[4];
      for (int64_t iy = y0; iy <= y1; ++iy) {
        const int64_t row = nx * (iy - 1) + plane;
        const int64_t x0 = std::max<int64_t>(r[0], lo - row),
                      x1 = std::min<int64_t>(r[3], hi - row);
        for (int64_t ix = x0; ix <= x1; ++ix) visit(ix + row);
      }
    }
  };

  csup_team_(ntri > kMinParallelItems / 8, [&] {
    const int threads = csup_team_size_();
    const int t = omp_get_thread_num();
    // Visits the triangles that take part in ascending order.
    auto for_taking = [&](auto&& visit) {
      for (int k = 0; k < threads; ++k)
        for (const SortGrid::Taking& entry : g.taking[static_cast<size_t>(k)]) visit(entry);
    };
    // The grid coarsens while the entries of all cell lists, the sum of the
    // triangles' range volumes, exceed the capacity.
    static int64_t pairs;
    for (bool first_grid = true;; first_grid = false) {
#pragma omp single
      {
        if (first_grid) {
          if (std::ssize(g.ranges) < 6 * ntri) g.ranges.resize(static_cast<size_t>(6 * ntri));
          const double largest = std::max({side_max[0], side_max[1], side_max[2]});
          double side[3];
          for (int a = 0; a < 3; ++a) {
            side[a] = side_max[a] + 0.1 * largest;
            g.length[a] = box_hi[a] - box_lo[a];
          }
          initial_dims(static_cast<double>(static_cast<float>(most_cells)), side, g.length, g.n);
        }
        if (std::ssize(g.taking) < threads) g.taking.resize(static_cast<size_t>(threads));
        cap_bucket_counts_(g.n, static_cast<double>(most_cells), false);
        for (int a = 0; a < 3; ++a)
          g.h[a] = g.length[a] > 0.0 ? g.length[a] / static_cast<double>(static_cast<float>(g.n[a]))
                                     : 0.0;
        g.cells = g.n[0] * g.n[1] * g.n[2];
        pairs = 0;
      }
      {
        std::vector<SortGrid::Taking>& taking = g.taking[static_cast<size_t>(t)];
        taking.clear();
        int64_t mine = 0;
        const CsupRange share = csup_triangle_share_();
        const int64_t nx = g.n[0], nxy = g.n[0] * g.n[1];
        for (int64_t l = share.begin + 1; l <= share.end; ++l) {
          set_range(l);
          const int32_t* r = g.ranges.data() + 6 * (l - 1);
          if (r[0] == 0) continue;
          taking.push_back({r[0] + nx * (r[1] - 1) + nxy * (r[2] - 1),
                            r[3] + nx * (r[4] - 1) + nxy * (r[5] - 1), static_cast<int32_t>(l)});
          int64_t volume = 1;
          for (int a = 0; a < 3; ++a) volume *= std::max(0, r[3 + a] - r[a] + 1);
          mine += volume;
        }
#pragma omp atomic
        pairs += mine;
      }
#pragma omp barrier
      if (pairs <= capacity || g.cells == 1) break;
#pragma omp single
      for (int64_t& k : g.n)
        k = std::max<int64_t>(1, std::lround(0.8f * static_cast<float>(k - 1)));
    }
    const int64_t cells = g.cells;
    // Counting: each thread clears and counts a share of the cells, the
    // cells it placed in the last sort when the grid and the team are the
    // same (the triangles move little between searches, and the entries
    // crowd into few cells), otherwise an even share. The counts do not
    // depend on the shares.
    {
      const bool again = std::ssize(g.first) == threads + 1 && g.first[threads] == cells;
      const int64_t lo = again ? g.first[static_cast<size_t>(t)] + 1 : cells * t / threads + 1,
                    hi = again ? g.first[static_cast<size_t>(t) + 1] : cells * (t + 1) / threads;
      for (int64_t c = lo; c <= hi; ++c) ptr[static_cast<size_t>(c - 1)] = 0;
      if (t == threads - 1) ptr[static_cast<size_t>(cells)] = 0;
      if (lo <= hi)
        for_taking([&](const SortGrid::Taking& k) {
          for_cells(k, lo, hi, [&](int64_t c) { ++ptr[static_cast<size_t>(c - 1)]; });
        });
    }
#pragma omp barrier
    team_running_sums(ptr.data(), cells + 1);
    // Placing: each thread takes cells holding about an even share of the
    // entries, notes the fullest of them, places its triangles and moves
    // its cells' pointers to their first entries.
    static int64_t fullest;
#pragma omp single
    {
      g.first.assign(static_cast<size_t>(threads) + 1, cells);
      g.base.assign(static_cast<size_t>(threads), 0);
      const int64_t total = ptr[static_cast<size_t>(cells)];
      g.first[0] = 0;
      for (int k = 1; k < threads; ++k) {
        const int64_t share = total * k / threads;
        int64_t& f = g.first[static_cast<size_t>(k)];
        f = std::upper_bound(ptr.begin(), ptr.begin() + cells, static_cast<int32_t>(share)) -
            ptr.begin();
        f = std::max(f, g.first[static_cast<size_t>(k - 1)]);
        g.base[static_cast<size_t>(k)] = f > 0 ? ptr[static_cast<size_t>(f - 1)] : 0;
      }
      fullest = 0;
    }
    {
      const int64_t lo = g.first[static_cast<size_t>(t)] + 1,
                    hi = g.first[static_cast<size_t>(t) + 1];
      int64_t mine = 0;
      for (int64_t c = lo; c <= hi; ++c) {
        const int64_t before =
            c == lo ? g.base[static_cast<size_t>(t)] : ptr[static_cast<size_t>(c - 2)];
        mine = std::max<int64_t>(mine, ptr[static_cast<size_t>(c - 1)] - before);
      }
      if (lo <= hi)
        for_taking([&](const SortGrid::Taking& k) {
          for_cells(k, lo, hi, [&](int64_t c) {
            int32_t& p = ptr[static_cast<size_t>(c - 1)];
            list[static_cast<size_t>(p - 1)] = k.l;
            --p;
          });
        });
      for (int64_t c = lo; c <= hi; ++c) ++ptr[static_cast<size_t>(c - 1)];
      if (t == threads - 1) ++ptr[static_cast<size_t>(cells)];
#pragma omp critical(csup_bucket_fullest)
      fullest = std::max(fullest, mine);
    }
#pragma omp barrier
#pragma omp single
    {
      const int32_t adapted = fullest > kCrowdedCell ? e + 1 : fullest <= kSparseCell ? e - 1 : e;
      factor = std::min(adapted, kMaxCellsPerTriangle);
      for (int a = 0; a < 3; ++a) dims[a] = static_cast<int32_t>(g.n[a]);
    }
  });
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
  // The widest row and the full rows of each thread, combined after the
  // loop (a maximum and a count: any order gives the same).
  static CsupTeamSlots<Rows> slots;
  csup_team_(ntri > kMinParallelItems / 8, [&] {
    Rows mine;
#pragma omp for schedule(dynamic, 64) nowait
    for (int64_t i = 0; i < ntri; ++i) {
      const bool searching = flags[i] == 1 && ext[f[i] - 1] != 0;
      for (int64_t k = first[i]; k < first[i + 1]; ++k) {
        if (!searching) {
          csup_clear_row_(a.coll, a.npoint, used, k);
          continue;
        }
        bool overflowed = false;
        mine.largest = std::max(
            mine.largest, csup_point_search_(a, static_cast<int32_t>(i + 1), k, used, overflowed));
        mine.full += overflowed ? 1 : 0;
      }
    }
    const Rows all = slots.combine(mine, [](Rows u, const Rows& v) {
      u.largest = std::max(u.largest, v.largest);
      u.full += v.full;
      return u;
    });
#pragma omp single
    count = all.largest, full_rows = all.full;
  });
}

void cpu_contact_run_(int32_t& count) {
  const int64_t ntri = triangles();
  if (ig(kContactCount) < 1 || ntri < 1 || ig(kContactPointCount) < 1) {
#pragma omp single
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

  // Shared by the team: every stage writes its results from one thread.
  static double side_max[3], box_lo[3], box_hi[3];
  static int32_t dims[3];
  static int64_t full_rows;
  csup_team_(ntri > kMinParallelItems / 8, [&] {
    csup_triangle_bound_(conn, face, bound, face_ext, node_coord, tol, side_max);
    csup_bucket_bound_(db_view(slot::ip_csup_node).span(), node_free, node_coord, box_lo, box_hi);
    csup_bucket_sort_(db_view(slot::ip_csup_idat).span(), conn, ptr, list, face, bound, face_ext,
                      node_free, box_lo, box_hi, dims, side_max);
    csup_p2t_search_(db_view(slot::ip_csup_active).span(), face,
                     db_view(slot::ip_csup_ptr_pene).span(), ptr, conn,
                     db_view(slot::ip_csup_norm).span(), db_view(slot::ip_csup_gpu_coll).span(),
                     db_view(slot::ip_csup_pene).span(), list, current_point_coordinates().span(),
                     db_view(slot::ip_csup_h1).span(), db_view(slot::ip_csup_h2).span(),
                     db_view(slot::ip_csup_h3).span(), db_view(slot::ip_csup_crv).span(), face_ext,
                     node_coord, dims, box_lo, box_hi, tol, count, full_rows);
    // Nothing the team reads after it.
#pragma omp single nowait
    report_full_rows(full_rows);
  });
}
