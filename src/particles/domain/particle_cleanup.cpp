// The particle clean-up commands during the run: at its time a command
// removes the particles of a sub-domain inside a geometry, or splits the SPH
// particles into connected fragments and removes the light, slow or weak
// ones (without thresholds all but the largest).
//
// The fragments are found breadth first on the SPH bucket grid. Each step
// visits the frontier's neighbour cells (in parallel for a wide frontier),
// collects the newly reached particles and labels them in index order; the
// search for the next seed goes on from the last seed. Every particle is on
// a frontier once, so a long chain costs no more per particle than a blob.
#include "particles/domain/particle_cleanup.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "database.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "numerics.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"

namespace pdomain {
namespace {

// Frontiers narrower than this are visited on the calling thread.
constexpr size_t kParallelFrontier = 1024;

template <class V>
void size_work(V& v, size_t n) {
  try {
    v.resize(n);
  } catch (const std::bad_alloc&) {
    stop_build("Allocation would exceed memory limit");
  }
}

// Distance of domain particles i and j, in single precision, below h.
inline bool within(const float* coord, int32_t i, int32_t j, float h) {
  const float* xi = coord + kCoordWords * int64_t{i - 1};
  const float* xj = coord + kCoordWords * int64_t{j - 1};
  const float dx = xj[0] - xi[0], dy = xj[1] - xi[1], dz = xj[2] - xi[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz) < h;
}

// One frontier step: the particles reached from w.frontier, labelled
// `fragment`, into w.next in increasing index.
void expand(const SphGrid& g, const float* coord, const float* cmat_sph, int32_t n_pre,
            int32_t n_sph, int32_t fragment, SphFragmentWork& w) {
  int32_t* label = w.label.data();
  w.next.clear();
  // Visits the neighbours of frontier particle i; claim(j) takes each one
  // still unlabelled within i's smoothing length.
  auto visit = [&](int32_t i, auto&& unlabelled, auto&& claim) {
    const float* xi = coord + kCoordWords * int64_t{i - 1};
    const double x[3] = {xi[0], xi[1], xi[2]};
    const float h = cmat_sph[sph_column(kCmatSmoothing, i - n_pre, n_sph)];
    sph_for_each_neighbour(g, x, [&](int32_t j) {
      if (unlabelled(j) && within(coord, i, j, h)) claim(j);
    });
  };
  if (w.frontier.size() < kParallelFrontier || omp_get_max_threads() == 1) {
    auto unlabelled = [&](int32_t j) { return label[j - n_pre - 1] == 0; };
    auto claim = [&](int32_t j) {
      label[j - n_pre - 1] = -1;
      w.next.push_back(j);
    };
    for (const int32_t i : w.frontier) visit(i, unlabelled, claim);
  } else {
    // Threads claim particles by an atomic exchange of the label, so each
    // reached particle is collected once.
    const int threads = omp_get_max_threads();
    if (w.found.size() < static_cast<size_t>(threads)) w.found.resize(threads);
    for (SphFragmentWork::Found& f : w.found) f.list.clear();
    const int64_t n = static_cast<int64_t>(w.frontier.size());
    auto unlabelled = [&](int32_t j) {
      return std::atomic_ref<int32_t>(label[j - n_pre - 1]).load(std::memory_order_relaxed) == 0;
    };
#pragma omp parallel num_threads(threads)
    {
      std::vector<int32_t>& mine = w.found[omp_get_thread_num()].list;
      auto claim = [&](int32_t j) {
        int32_t expected = 0;
        if (std::atomic_ref<int32_t>(label[j - n_pre - 1])
                .compare_exchange_strong(expected, -1, std::memory_order_relaxed))
          mine.push_back(j);
      };
#pragma omp for schedule(dynamic, 256)
      for (int64_t k = 0; k < n; ++k) visit(w.frontier[k], unlabelled, claim);
    }
    for (int t = 0; t < threads; ++t)
      w.next.insert(w.next.end(), w.found[t].list.begin(), w.found[t].list.end());
  }
  // The set reached does not depend on the visiting order; sorting makes
  // the next frontier, and everything after, independent of it too.
  std::sort(w.next.begin(), w.next.end());
  for (const int32_t j : w.next) label[j - n_pre - 1] = fragment;
}

// The SPH bucket grid takes 5N start entries and the sorted list after
// them in the scratch array; growing it may move the integer pool.
void reserve_sph_cleanup_scratch() {
  if (db_view(slot::ip_pdomain_idata).size() < 4) return;
  const KindRanges k = kind_ranges(db_view(slot::ip_pdomain_idata).data());
  if (k.n_sph <= 0) return;
  const int64_t need = 5 * int64_t{k.total()} + k.n_sph + 1;
  const int64_t have = db_view(slot::ip_scratch_1).size();
  if (have < need) db_expand(slot::ip_scratch_1, need - have);
}

}  // namespace

int32_t particle_sph_fragments_(const SphGrid& g, const float* coord, const int32_t* leak,
                                const float* cmat_sph, int32_t n_pre, int32_t n_sph,
                                SphFragmentWork& w) {
  size_work(w.label, static_cast<size_t>(std::max(n_sph, 0)));
  std::fill(w.label.begin(), w.label.end(), 0);
  int32_t fragments = 0;
  int32_t seed = 1;
  for (;;) {
    // Labels only ever leave 0, so the next seed lies after the last one.
    while (seed <= n_sph && (leak[n_pre + seed - 1] == 1 || w.label[seed - 1] != 0)) ++seed;
    if (seed > n_sph) break;
    ++fragments;
    w.label[seed - 1] = fragments;
    w.frontier.assign(1, n_pre + seed);
    while (!w.frontier.empty()) {
      expand(g, coord, cmat_sph, n_pre, n_sph, fragments, w);
      std::swap(w.frontier, w.next);
    }
  }
  return fragments;
}

int64_t particle_sph_cleanup_1_(const SphGrid& g, const float* coord, const float* velo,
                                const float* mass, int32_t* leak, const float* cmat_sph,
                                int32_t n_pre, int32_t n_sph, const SphCleanupLimits& limits,
                                SphFragmentWork& w) {
  const int32_t fragments = particle_sph_fragments_(g, coord, leak, cmat_sph, n_pre, n_sph, w);
  if (fragments == 0) return 0;
  // Sums per fragment over the active particles, in index order.
  size_work(w.count, static_cast<size_t>(fragments) + 1);
  size_work(w.mass, static_cast<size_t>(fragments) + 1);
  size_work(w.momentum, 3 * (static_cast<size_t>(fragments) + 1));
  std::fill(w.count.begin(), w.count.end(), 0);
  std::fill(w.mass.begin(), w.mass.end(), 0.0);
  std::fill(w.momentum.begin(), w.momentum.end(), 0.0);
  for (int32_t l = 1; l <= n_sph; ++l) {
    const int32_t i = n_pre + l;
    if (leak[i - 1] == 1) continue;
    const int32_t f = w.label[l - 1];
    const double m = mass[i - 1];
    w.count[f] += 1;
    w.mass[f] += m;
    for (int c = 0; c < 3; ++c) w.momentum[3 * f + c] += m * velo[kVeloWords * int64_t{i - 1} + c];
  }
  // Whether fragment f goes.
  std::vector<char> removed(static_cast<size_t>(fragments) + 1, 0);
  if (limits.min_mass == 0.0 && limits.min_kinetic == 0.0 && limits.min_velocity == 0.0) {
    int32_t kept = 1;
    for (int32_t f = 2; f <= fragments; ++f)
      if (w.count[f] > w.count[kept]) kept = f;
    for (int32_t f = 1; f <= fragments; ++f) removed[f] = f != kept;
  } else {
    double d[3] = {limits.direction[0], limits.direction[1], limits.direction[2]};
    double length = 0.0;
    normalize_(d, length);
    for (int32_t f = 1; f <= fragments; ++f) {
      const double m = w.mass[f];
      double u[3];
      for (int c = 0; c < 3; ++c) u[c] = w.momentum[3 * f + c] / std::max(m, 1e-20);
      const double speed = length == 0.0 ? std::sqrt(dot_(u, u)) : dot_(u, d);
      const double kinetic = 0.5 * m * speed * speed;
      removed[f] =
          kinetic < limits.min_kinetic || speed < limits.min_velocity || m < limits.min_mass;
    }
  }
  int64_t count = 0;
  for (int32_t l = 1; l <= n_sph; ++l) {
    const int32_t i = n_pre + l;
    if (leak[i - 1] == 1 || !removed[w.label[l - 1]]) continue;
    leak[i - 1] = kOutOfPlay;
    ++count;
  }
  return count;
}

void particle_sph_cleanup_(double min_mass, double min_kinetic, double min_velocity,
                           const double* direction) {
  if (db_view(slot::ip_pdomain_idata).size() < 4) return;
  const KindRanges k = kind_ranges(db_view(slot::ip_pdomain_idata).data());
  if (k.n_sph <= 0 || db_view(slot::ip_pdomain_cmat_sph).size() == 0) return;
  reserve_sph_cleanup_scratch();
  int32_t* idata = db_view(slot::ip_pdomain_idata).data();
  float* rdata = db_view(slot::ip_pdomain_rdata).data();
  const float* coord = db_view(slot::ip_pdomain_coord).data();
  const float* cmat_sph = db_view(slot::ip_pdomain_cmat_sph).data();
  int32_t* leak = db_view(slot::ip_pdomain_leak).data();
  int32_t* start = db_view(slot::ip_scratch_1).data();
  int32_t* list = start + 5 * int64_t{k.total()};
  int32_t n_sph = k.n_sph;
  particle_sph_bucket_sort_(idata, rdata, coord, leak, cmat_sph, start, list, n_sph);
  const SphGrid g = sph_grid(idata, rdata, start, k.total());
  SphCleanupLimits limits;
  limits.min_mass = min_mass;
  limits.min_kinetic = min_kinetic;
  limits.min_velocity = min_velocity;
  for (int c = 0; c < 3; ++c) limits.direction[c] = direction[c];
  static SphFragmentWork work;
  particle_sph_cleanup_1_(g, coord, db_view(slot::ip_pdomain_velo).data(),
                          db_view(slot::ip_pdomain_mass).data(), leak, cmat_sph,
                          k.n_air + k.n_he + k.n_soil, k.n_sph, limits, work);
}

void particle_cleanup_1_(int32_t count, const int32_t* iclean, float* sclean, int32_t n_sub,
                         const int32_t* isub, const float* coord, int32_t* leak, double t) {
  for (int32_t c = 1; c <= count; ++c) {
    const int32_t* ic = iclean + int64_t{clean::kWords} * (c - 1);
    float* sc = sclean + int64_t{clean::kWords} * (c - 1);
    const float next = sc[clean::kNextTime - 1];
    if (!(next >= 0.0f && next < t)) continue;
    sc[clean::kNextTime - 1] =
        ic[clean::kRepeat - 1] == 1 ? next + sc[clean::kInterval - 1] : -1.0f;
    const int32_t geometry = ic[clean::kGeometryId - 1];
    if (geometry == 0) {
      const double direction[3] = {sc[clean::kDirection - 1], sc[clean::kDirection],
                                   sc[clean::kDirection + 1]};
      particle_sph_cleanup_(sc[clean::kMinMass - 1], sc[clean::kMinKinetic - 1],
                            sc[clean::kMinVelocity - 1], direction);
      continue;
    }
    // The set-up stopped on a geometry that does not exist.
    const GeoQuery query(geometry, 0);
    if (!query.ok()) continue;
    const int32_t id = ic[clean::kSubdomainId - 1];
    for (int32_t s = 1; s <= n_sub; ++s) {
      const int32_t* r = isub + int64_t{kSubWords} * (s - 1);
      if (r[isub::kId - 1] != id) continue;
      const int32_t first = r[isub::kFirst - 1], last = r[isub::kLast - 1];
      for (int32_t i = first; i <= last; ++i) {
        if (leak[i - 1] == 1) continue;
        const float* x = coord + kCoordWords * int64_t{i - 1};
        const double p[3] = {x[0], x[1], x[2]};
        if (query.inside(p, 0.0)) leak[i - 1] = kOutOfPlay;
      }
    }
  }
}

void particle_cleanup_() {
  const int32_t count = ig(kCleanupCommandCount);
  if (count < 1) return;
  // Grown before the arrays are bound, so that no SPH clean-up moves them.
  reserve_sph_cleanup_scratch();
  particle_cleanup_1_(count, first_of(db_view(slot::ip_pdomain_iclean)),
                      first_of(db_view(slot::ip_pdomain_sclean)), ig(kParticleSubdomainCount),
                      first_of(db_view(slot::ip_pdomain_isub)),
                      first_of(db_view(slot::ip_pdomain_coord)),
                      first_of(db_view(slot::ip_pdomain_leak)), rg(kCurrentTime));
}

}  // namespace pdomain
