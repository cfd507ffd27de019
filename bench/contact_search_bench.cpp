// Contact candidate search per contact point and cycle, on the CPU path and
// on the GPU path's host device: the surfaces of two gently distorted
// blocks, the upper one (a finer mesh) pressed slightly into the lower one,
// every exterior quadrilateral split into two triangles with four contact
// points each. Every node travels the same distance per cycle on both paths
// (the whole model translates, so the geometry stays the same), and each
// path searches again when its own budget says so:
//
// BM_ContactSearch (CPU): the contact set-up of every cycle (clearing,
// activation, nodal travel, face and point coordinates, triangle geometry)
// and, when the travel has used up the search budget, the face curvature,
// the allowances and the candidate search with a new budget.
// BM_ContactSearchDevice: the polygon and point preparation, the reset and
// the fine search every cycle, the broad search (groups, grid hash and sort,
// candidate search) at the set-ups that the tolerance budget asks for.
//
// Arguments: cells per block edge k (about 96 k^2 points: 10^3, 10^4 and
// 10^5 for k = 3, 10, 32), threads (0 = all cores). Counters: "points",
// "per_point" seconds per contact point and cycle, "searches" per cycle,
// and each path's shares of its time.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bench_threads.h"
#include "contact/contact_geometry.h"
#include "contact/contact_records.h"
#include "contact/contact_search.h"
#include "contact_entry.h"
#include "database.h"
#include "db_put.h"
#include "globals.h"
#include "gpu/contact.h"
#include "gpu/gpu_api.h"
#include "gpu/poly.h"
#include "keyword_directory.h"

namespace {

using Vec3 = std::array<double, 3>;

struct Surfaces {
  std::vector<double> x, xc;
  std::vector<int32_t> conn;
  std::vector<int64_t> points_of;  // first point of every triangle, then the end
  std::vector<int32_t> part;       // 1 for the first box, 2 for the second
  std::vector<double> xi;          // xi, eta, 0 of every point on its triangle's face
  int32_t current_part = 1;

  int32_t node(const Vec3& p) {
    x.insert(x.end(), p.begin(), p.end());
    return static_cast<int32_t>(x.size() / 3);
  }
  // The six sides of the box lo..hi in k cells per edge, outward normals,
  // nodes moved by the distortion d.
  template <class Distort>
  void box(const Vec3& lo, const Vec3& hi, int k, Distort d) {
    std::map<std::array<int, 3>, int32_t> ids;
    auto at = [&](int i, int j, int l) {
      auto [it, fresh] = ids.try_emplace({i, j, l}, 0);
      if (fresh) {
        const Vec3 p = {lo[0] + (hi[0] - lo[0]) * i / k, lo[1] + (hi[1] - lo[1]) * j / k,
                        lo[2] + (hi[2] - lo[2]) * l / k};
        it->second = node(d(p));
      }
      return it->second;
    };
    // Quadrilateral a, b, c, d counter-clockwise seen from outside.
    auto quad = [&](int32_t a, int32_t b, int32_t c, int32_t e) {
      triangle(a, b, c);
      triangle(a, c, e);
    };
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        quad(at(i, j, 0), at(i, j + 1, 0), at(i + 1, j + 1, 0), at(i + 1, j, 0));  // bottom
        quad(at(i, j, k), at(i + 1, j, k), at(i + 1, j + 1, k), at(i, j + 1, k));  // top
        quad(at(i, 0, j), at(i + 1, 0, j), at(i + 1, 0, j + 1), at(i, 0, j + 1));  // front
        quad(at(i, k, j), at(i, k, j + 1), at(i + 1, k, j + 1), at(i + 1, k, j));  // back
        quad(at(0, i, j), at(0, i, j + 1), at(0, i + 1, j + 1), at(0, i + 1, j));  // left
        quad(at(k, i, j), at(k, i + 1, j), at(k, i + 1, j + 1), at(k, i, j + 1));  // right
      }
  }
  // A triangle whose normal (P1 - P3) x (P2 - P3) follows a, b, c
  // counter-clockwise, with four points on it.
  void triangle(int32_t a, int32_t b, int32_t c) {
    if (points_of.empty()) points_of.push_back(1);
    conn.insert(conn.end(), {a, b, c});
    part.push_back(current_part);
    const double w[4][3] = {
        {1. / 3, 1. / 3, 1. / 3}, {0.6, 0.2, 0.2}, {0.2, 0.6, 0.2}, {0.2, 0.2, 0.6}};
    for (const auto& l : w) xi.insert(xi.end(), {l[0], l[1], 0.0});
    for (const auto& l : w)
      for (int i = 0; i < 3; ++i)
        xc.push_back(l[0] * x[3 * (a - 1) + i] + l[1] * x[3 * (b - 1) + i] +
                     l[2] * x[3 * (c - 1) + i]);
    points_of.push_back(points_of.back() + 4);
  }
};

// Cycles per benchmark iteration: five set-up periods of the device path at
// its largest velocity factor, and about two searches of the CPU path.
constexpr int kCyclesPerIteration = 40;
constexpr double kTimeStep = 1e-3;

// The model's contact arrays for two blocks with k cells per edge (the upper
// one k + 1), written once per size: every triangle its own three-node face
// on an exterior face selected by the contact, with the arrays the CPU
// path's per-cycle set-up reads. The nodes move by (speed dt, 0, 0) per
// cycle: a tenth of the tolerance that a third of the lower block's cell
// size would give, per 2 x 1.1 cycles of travel.
struct Model {
  int64_t points = 0;
  int32_t triangles = 0;
  double tol = 0.0, speed = 0.0;

  explicit Model(int k) {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
    Surfaces s;
    s.box({0, 0, 0}, {1, 1, 1}, k, [](const Vec3& p) {
      return Vec3{p[0] + 0.02 * std::sin(7 * p[1] + 3 * p[2]),
                  p[1] + 0.02 * std::cos(5 * p[0] + 2 * p[2]), p[2] + 0.01 * std::sin(9 * p[0])};
    });
    s.current_part = 2;
    s.box({0.1, 0.1, 0.99}, {0.9, 0.9, 1.79}, k + 1, [](const Vec3& p) {
      return Vec3{p[0] + 0.015 * std::cos(6 * p[1]), p[1] + 0.015 * std::sin(8 * p[0]),
                  p[2] + 0.01 * std::cos(7 * p[0] + 6 * p[1])};
    });
    triangles = static_cast<int32_t>(s.conn.size() / 3);
    points = s.points_of.back() - 1;
    tol = 1.0 / (3.0 * k);
    speed = 0.1 * 0.5 * tol / (2.2 * kTimeStep);
    const int32_t nodes = static_cast<int32_t>(s.x.size() / 3);
    const int64_t nt = triangles;
    ig(kNodeCount) = nodes;
    ig(kFaceCount) = triangles;
    ig(kPartCount) = 2;
    ig(kContactCount) = 1;
    ig(kContactTriangleCount) = triangles;
    ig(kContactPointCount) = static_cast<int32_t>(points);
    ig(kCandidatesPerContactPoint) = 30;
    ig(kContactNodeCount) = nodes;
    put(slot::ip_node_coord, s.x);
    std::vector<double> old = s.x, velocity(3 * nodes, 0.0);
    for (int32_t n = 0; n < nodes; ++n) {
      old[3 * n] -= speed * kTimeStep;
      velocity[3 * n] = speed;
    }
    put(slot::ip_node_old_coord, old);
    put(slot::ip_node_velo, velocity);
    put(slot::ip_node_vabs, std::vector<double>(nodes, speed));
    put(slot::ip_node_free, std::vector<int32_t>(nodes, 0));
    put(slot::ip_node_ext, std::vector<int32_t>(nodes, 1));
    put(slot::ip_part_rdata, std::vector<double>(2000, 0.0));
    std::vector<int32_t> list(nodes), faces(triangles), ptr(triangles + 1);
    for (int32_t n = 0; n < nodes; ++n) list[n] = n + 1;
    for (int32_t t = 0; t < triangles; ++t) faces[t] = t + 1;
    for (int32_t t = 0; t <= triangles; ++t) ptr[t] = static_cast<int32_t>(s.points_of[t]);
    put(slot::ip_csup_node, list);
    put(slot::ip_face_ext, std::vector<int32_t>(triangles, 1));
    put(slot::ip_face_contact, std::vector<int32_t>(triangles, 1));
    put(slot::ip_csup_conn, s.conn);
    put(slot::ip_csup_face, faces);
    put(slot::ip_csup_part, s.part);
    put(slot::ip_csup_active, std::vector<int32_t>(triangles, 1));
    // A contact mass on every triangle: the activation finds them all on.
    put(slot::ip_csup_dens, std::vector<float>(triangles, 1.0f));
    put(slot::ip_csup_ptr_pene, ptr);
    put(slot::ip_csup_xi, s.xi);
    put(slot::ip_csup_crv, std::vector<float>(triangles, 0.0f));
    put(slot::ip_csup_pene, std::vector<float>(points, 0.0f));
    put(slot::ip_csup_xc, s.xc);
    put(slot::ip_csup_xc0, s.xc);
    std::vector<float> norm, h[3];
    std::vector<double> area, center, normal;
    for (int32_t t = 0; t < triangles; ++t) {
      const double* c[3];
      for (int i = 0; i < 3; ++i) c[i] = &s.x[3 * (s.conn[3 * t + i] - 1)];
      double n[3], a, g[3][4];
      csup_triangle_normal_and_area_(c[0], c[1], c[2], n, a);
      csup_triangle_height_(c[0], c[1], c[2], n, a, g[0], g[1], g[2]);
      for (double v : n) norm.push_back(static_cast<float>(v));
      norm.push_back(static_cast<float>(a));
      for (int i = 0; i < 3; ++i)
        for (double v : g[i]) h[i].push_back(static_cast<float>(v));
      area.push_back(a);
      normal.insert(normal.end(), n, n + 3);
      for (int i = 0; i < 3; ++i) center.push_back((c[0][i] + c[1][i] + c[2][i]) / 3.0);
    }
    put(slot::ip_csup_norm, norm);
    put(slot::ip_csup_h1, h[0]);
    put(slot::ip_csup_h2, h[1]);
    put(slot::ip_csup_h3, h[2]);
    put(slot::ip_face_area, area);
    put(slot::ip_face_ini_area, area);
    put(slot::ip_face_center, center);
    put(slot::ip_face_norm, normal);
    put(slot::ip_csup_bound, std::vector<float>(6 * nt, 0.0f));
    put(slot::ip_csup_ptr, std::vector<int32_t>(1 + 20 * nt, 0));
    put(slot::ip_csup_list, std::vector<int32_t>(40 * nt, 0));
    put(slot::ip_csup_gpu_coll, std::vector<int32_t>(30 * points, 0));
    std::vector<int32_t> idat(csup_idat::kWords, 0);
    idat[csup_idat::kCellsPerTriangle - 1] = csup_idat::kCellsPerTriangleStart;
    put(slot::ip_csup_idat, idat);
    put(slot::ip_csup_rdat, std::vector<double>(csup_rdat::kWords, 0.0));
    // Work arrays of the per-cycle set-up and of the search set-up.
    for (auto [a, count] : {std::pair{slot::ip_csup_force, 3 * int64_t{nodes}},
                            {slot::ip_csup_ndisp, 4 * int64_t{nodes}},
                            {slot::ip_csup_npene, 5 * int64_t{nodes}},
                            {slot::ip_face_pressure, nt},
                            {slot::ip_csup_area, nt},
                            {slot::ip_csup_gpu_pene, nt},
                            {slot::ip_csup_gpu_crv, 2 * nt},
                            {slot::ip_csup_fcrv, 2 * nt},
                            {slot::ip_csup_parloc, 6 * nt},
                            {slot::ip_csup_dmin, 2 * points},
                            {slot::ip_csup_gpu_dist, 30 * points}})
      db_expand(a, count);
    for (auto [a, count] : {std::pair{slot::ip_csup_gpu_nactive, int64_t{nodes}},
                            {slot::ip_csup_idgeo, nt},
                            {slot::ip_csup_edge, 3 * nt},
                            {slot::ip_csup_element, 2 * nt}})
      db_expand(a, count);
    for (auto a : {slot::ip_csup_xf, slot::ip_csup_xf0}) db_expand(a, 48 * nt);
    rg(kStartTime) = 0.0;
    rg(kCurrentTime) = kTimeStep;
    rg(kTimeStep) = kTimeStep;
    ig(kContactRebuild) = 1;  // the first cycle searches
    // The device search's view: every triangle its own three-node face.
    x = s.x;
    conn = s.conn;
    part = s.part;
    xi = s.xi;
    xc = s.xc;
    nodes_count = nodes;
    std::vector<int32_t> face1;
    for (int32_t t = 0; t < triangles; ++t)
      face1.insert(face1.end(), {s.conn[3 * t], s.conn[3 * t + 1], s.conn[3 * t + 2], 0, 1, 0});
    put(slot::ip_face_1, face1);
    put(slot::ip_face_4, std::vector<int32_t>(triangles + 1, 1));
    put(slot::ip_face_5, std::vector<int32_t>{});
    this->face1 = face1;
    this->faces = faces;
    this->ptr = ptr;
  }

  std::vector<double> x, xi, xc;
  std::vector<int32_t> conn, part, face1, faces, ptr;
  int32_t nodes_count = 0;
};

// The database holds one model at a time: it is rebuilt when the size changes.
Model& model(int k) {
  static std::unique_ptr<Model> built;
  static int size = -1;
  if (size != k) {
    built.reset();
    built = std::make_unique<Model>(k);
    size = k;
  }
  return *built;
}

// The timing loop of both paths: one iteration of warm-up, then `start`
// (the counters begin) and every iteration kCyclesPerIteration cycles;
// "per_point" is seconds per contact point and cycle. Returns the cycles
// timed.
template <class Cycle, class Start>
int64_t time_cycles(benchmark::State& state, const Model& m, Cycle&& cycle, Start&& start) {
  for (int c = 0; c < kCyclesPerIteration; ++c) cycle();
  start();
  int64_t cycles = 0;
  for (auto _ : state) {
    for (int c = 0; c < kCyclesPerIteration; ++c) cycle();
    cycles += kCyclesPerIteration;
  }
  state.counters["threads"] = omp_get_max_threads();
  state.counters["points"] = static_cast<double>(m.points);
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(m.points) * kCyclesPerIteration,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  return cycles;
}

// The CPU path: the contact set-up of every cycle, with the candidate
// search when the budget is used up. Counters: "searches" per cycle,
// "search_cycles" the share of the time spent in the cycles that searched,
// "widest" row.
void BM_ContactSearch(benchmark::State& state) {
  Model& m = model(static_cast<int>(state.range(0)));
  const Threads threads(state.range(1));
  const int32_t& cyclesSinceSearch = contact_idat(1, csup_idat::kCyclesSinceSearch);
  int64_t searches = 0;
  double searching = 0.0, total = 0.0;
  const auto cycle = [&] {
    rg(kCurrentTime) += kTimeStep;
    ig(kRunCycleCounter) += 1;
    ig(kCycleCounter) += 1;
    const double seconds = seconds_of([] { csup_setup_(); });
    total += seconds;
    if (cyclesSinceSearch == 0) {
      ++searches;
      searching += seconds;
    }
  };
  const int64_t cycles = time_cycles(state, m, cycle, [&] {
    searches = 0;
    searching = total = 0.0;
  });
  state.counters["searches"] = cycles > 0 ? static_cast<double>(searches) / cycles : 0.0;
  state.counters["search_cycles"] = total > 0.0 ? searching / total : 0.0;
  state.counters["widest"] = contact_idat(1, csup_idat::kCandidateColumns);
}

// The GPU path on the host device: the points and the fine search every
// cycle, the broad search (groups, grid hash and sort, candidate search) at
// the set-ups that the tolerance budget asks for. The velocity factor starts
// at its largest value, as the approach before contact leaves it, so that a
// set-up spans up to eight cycles. Counters: "searches" (set-ups) per
// cycle, and the shares of the module timers (points and copies, grid hash
// and sort, candidate search, fine search, polygon preparation and
// grouping).
void BM_ContactSearchDevice(benchmark::State& state) {
  Model& m = model(static_cast<int>(state.range(0)));
  const Threads threads(state.range(1));
  gpu_api::resetForTesting();
  setDevice(0);
  const int32_t polygons = m.triangles, points = static_cast<int32_t>(m.points);
  std::vector<int32_t> edge(3 * polygons, 0), matId{1, 1}, matType{1}, element, active(polygons, 1);
  std::vector<int32_t> nactive(m.nodes_count, 1);
  std::vector<float> parloc, pene(polygons, 0.0f), crv(2 * polygons, 0.0f);
  for (int32_t t = 0; t < polygons; ++t) {
    element.insert(element.end(), {t + 1, 2});
    parloc.insert(parloc.end(), {1, 0, 0, 1, 0, 0});
  }
  PolygonInitParam pi{900,
                      m.nodes_count,
                      polygons,
                      polygons,
                      0,
                      points,
                      30,
                      m.conn.data(),
                      edge.data(),
                      m.part.data(),
                      m.faces.data(),
                      m.face1.data(),
                      matId.data(),
                      matType.data(),
                      parloc.data()};
  ContactInitParam ci{900,
                      m.nodes_count,
                      polygons,
                      polygons,
                      0,
                      points,
                      30,
                      m.conn.data(),
                      edge.data(),
                      m.part.data(),
                      m.faces.data(),
                      m.face1.data(),
                      m.ptr.data(),
                      parloc.data(),
                      m.xi.data()};
  Poly poly(pi, 0, 0, false, "");
  Contact contact(ci, 0, 0, false, "");
  auto* coord = static_cast<double*>(__allocDevice(m.x.size(), sizeof(double), "src/bench", 0));
  __copyArrayHtoD(m.x.size(), sizeof(double), m.x.data(), coord, "src/bench", 0);
  poly.allocateMemory();
  poly.setDeviceMemoryInit(coord);
  contact.allocateMemory();
  contact.setDeviceMemoryInit(&poly, coord);
  std::vector<float> force(3 * m.nodes_count), dist(4 * points), norm(4 * polygons),
      slide(polygons), gauss(16 * points);
  std::vector<int32_t> coll(4 * points), faceExt(polygons, 1);
  std::vector<double> rdat(200), xc = m.xc, xc0 = m.xc;
  double tolerance = 0.0;
  int32_t request = 0, width = 0, counter = 0;
  double time = 0.0;
  const auto cycle = [&] {
    time += kTimeStep;
    ContactPreParam pre{force.data(), dist.data(), norm.data(), slide.data(), faceExt.data(),
                        xc.data(),    xc0.data(),  rdat.data(), &tolerance,   0,
                        &request,     m.speed,     kTimeStep};
    poly.executePolygonPre(pre);
    contact.executeContactPre(pre);
    contact.executeContactReset(pre);
    poly.executePolygonSetup(
        PolygonSetupParam{active.data(), element.data(), pene.data(), crv.data(), m.x.data()});
    contact.executeContactList(ContactParam{coll.data(), gauss.data(), active.data(), m.conn.data(),
                                            nactive.data(), m.x.data(), crv.data(), pene.data(),
                                            norm.data(), element.data(), 0.0f, &width, &counter, 0,
                                            kTimeStep, time});
    contact.synchronize();
    std::swap(xc, xc0);
  };
  poly.velocityFactor() = poly.getMaxVelocityFactor();
  std::array<float, 5> start{};
  float polygonStart = 0.0f;
  int broadStart = 0;
  const int64_t cycles = time_cycles(state, m, cycle, [&] {
    start = contact.getTimerTotals();
    polygonStart = poly.getTimerTotal();
    broadStart = contact.getBroadSearches();
  });
  const std::array<float, 5> end = contact.getTimerTotals();
  double total = poly.getTimerTotal() - polygonStart;
  for (int k = 0; k < 4; ++k) total += end[k] - start[k];
  const auto share = [&](double seconds) { return total > 0.0 ? seconds / total : 0.0; };
  state.counters["width"] = width;
  state.counters["searches"] =
      cycles > 0 ? static_cast<double>(contact.getBroadSearches() - broadStart) / cycles : 0.0;
  state.counters["points_copies"] = share(end[0] - start[0]);
  state.counters["hash_sort"] = share(end[1] - start[1]);
  state.counters["candidates"] = share(end[2] - start[2]);
  state.counters["fine"] = share(end[3] - start[3]);
  state.counters["polygons"] = share(poly.getTimerTotal() - polygonStart);
  contact.releaseMemory();
  poly.releaseMemory();
  __freeDevice(coord, "src/bench", 0);
}

}  // namespace

BENCHMARK(BM_ContactSearch)
    ->ArgsProduct({{3, 10, 32}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ContactSearchDevice)
    ->ArgsProduct({{3, 10, 32}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
