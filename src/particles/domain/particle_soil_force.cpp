// Soil grain contacts of the CPU particle step. Each active grain in play
// saves and clears its contact list, searches the grid cells within the
// half-width of the cycle, and for every higher-numbered grain that overlaps
// it computes the pair force with the spring found in the saved list (zero
// for a new contact) and stores the contact again; a full list keeps
// overwriting its last entry.
//
// The grains search in parallel in blocks of a fixed size; every pair's
// forces stay in its block's buffer. The forces then reach the grains per
// grain: first those of the pairs in which the grain is the partner, by
// owner, then those of its own pairs, in search order. That is the order of
// the sequential loop, so every 32-bit force sum and the elastic energy fold
// are the same at any thread count.
#include "particles/domain/particle_soil_force.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "globals.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles/domain/particle_soil_law.h"

namespace soil_contact {
namespace {

constexpr int64_t kBlock = 256;

struct Pair {
  int64_t partner;
  soil_law::PairForce f;
};

struct Workspace {
  std::vector<std::vector<Pair>> blocks;
  std::vector<int32_t> start, count;  // per grain of the range: its pairs in its block
  std::vector<int64_t> incoming_ptr;  // per grain: pairs in which it is the partner
  std::vector<const Pair*> incoming;
  std::vector<std::vector<int32_t>> saved_partners;  // per thread
  std::vector<std::vector<float>> saved_springs, saved_seconds;
  int64_t first = 0, grains = 0;  // soil range of the pairs held (0 grains: none)
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

// Cell range [lo, hi] of one axis for the interval [x - h, x + h] above the
// grid corner g: lo = max(1, int((x - g - h)/d) + 1), hi = min(n, int((x - g
// + h)/d) + 1), with int() truncating toward zero.
void cell_range(double x, double g, double h, double d, int32_t n, int32_t& lo, int32_t& hi) {
  const double a = (x - g - h) / d, b = (x - g + h) / d;
  lo = a < 1.0 ? 1 : (a >= n ? n + 1 : static_cast<int32_t>(a) + 1);
  lo = std::max(lo, 1);
  hi = b <= -1.0 ? 0 : (b >= n ? n : std::min(n, static_cast<int32_t>(b) + 1));
}

struct Scratch {
  int32_t* partners;
  float* springs;
  float* seconds;
};

// Searches the partners of grain i and rewrites its contact list; the pairs
// go to out in search order.
void search(const Arrays& a, const Grid& g, double h, double dt_old, int64_t i, Scratch s,
            std::vector<Pair>& out) {
  const int32_t L = a.list_length;
  const int64_t n_soil = a.last - a.first + 1;
  int32_t* list = a.clist + L * (i - a.first);
  float* spring_list = a.cdisp + 3LL * L * (i - a.first);
  float* second_list = a.mdisp + 3LL * L * (i - a.first);
  std::copy(list, list + L, s.partners);
  std::copy(spring_list, spring_list + 3 * L, s.springs);
  std::copy(second_list, second_list + 3 * L, s.seconds);
  std::fill(list, list + L, 0);
  std::fill(spring_list, spring_list + 3 * L, 0.0f);
  const float* xi = a.coord + a.coord_stride * (i - 1);
  const float* vi = a.velo + a.velo_stride * (i - 1);
  const double ri = a.rad[i - 1];
  const int64_t si = i - a.first;
  int32_t lo[3], hi[3];
  for (int c = 0; c < 3; ++c) cell_range(xi[c], g.lower[c], h, g.cell[c], g.count[c], lo[c], hi[c]);
  const int64_t nx = g.count[0], nxy = int64_t{g.count[0]} * g.count[1];
  int32_t m = 0;
  for (int32_t ix = lo[0]; ix <= hi[0]; ++ix)
    for (int32_t iy = lo[1]; iy <= hi[1]; ++iy)
      for (int32_t iz = lo[2]; iz <= hi[2]; ++iz) {
        const int64_t cell = ix + nx * (iy - 1) + nxy * (iz - 1);
        for (int32_t q = g.ptr[cell - 1]; q < g.ptr[cell]; ++q) {
          const int64_t j = g.list[q - 1];
          if (j <= i || a.leak[j - 1] == 1) continue;
          const float* xj = a.coord + a.coord_stride * (j - 1);
          const float* vj = a.velo + a.velo_stride * (j - 1);
          double delta[3], vrel[3];
          for (int c = 0; c < 3; ++c) {
            delta[c] = double{xj[c]} - xi[c];
            vrel[c] = double{vj[c]} - vi[c];
          }
          const double d =
              std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
          const double rj = a.rad[j - 1];
          if (!(d > 0.0 && d < ri + rj)) continue;
          const double n[3] = {delta[0] / d, delta[1] / d, delta[2] / d};
          // The first saved entry of j, if any.
          int32_t k = 0;
          while (k < L && s.partners[k] != j) ++k;
          double spring[3] = {0.0, 0.0, 0.0};
          float second[3] = {0.0f, 0.0f, 0.0f};
          if (k < L)
            for (int c = 0; c < 3; ++c) {
              spring[c] = s.springs[3 * k + c];
              second[c] = s.seconds[3 * k + c];
            }
          const int64_t sj = j - a.first;
          double value[4];
          for (int v = 0; v < 4; ++v)
            value[v] = std::min(a.cmat[v * n_soil + si], a.cmat[v * n_soil + sj]);
          Pair p{j, soil_law::pair_force(ri, rj, n, vrel, d, value[0], value[1], value[2], value[3],
                                         dt_old, spring)};
          out.push_back(p);
          if (L < 1) continue;
          m = std::min(L, m + 1);
          list[m - 1] = static_cast<int32_t>(j);
          for (int c = 0; c < 3; ++c) {
            spring_list[3 * (m - 1) + c] = static_cast<float>(spring[c]);
            second_list[3 * (m - 1) + c] = second[c];
          }
        }
      }
}

void add(float* to, const double* f, double sign) {
  for (int c = 0; c < 3; ++c) to[c] = soil_law::round_to_float(to[c] + sign * f[c]);
}

}  // namespace

double pair_forces(const Arrays& a, const Grid& g, double h, double dt_old) {
  const int64_t n = a.last - a.first + 1;
  Workspace& w = workspace();
  w.grains = 0;
  if (n < 1) return 0.0;
  const int64_t blocks = (n + kBlock - 1) / kBlock;
  if (static_cast<int64_t>(w.blocks.size()) < blocks) w.blocks.resize(blocks);
  w.start.assign(n, 0);
  w.count.assign(n, 0);
  const int threads = omp_get_max_threads();
  const int32_t L = std::max(a.list_length, 1);
  w.saved_partners.resize(threads);
  w.saved_springs.resize(threads);
  w.saved_seconds.resize(threads);
  for (int t = 0; t < threads; ++t) {
    w.saved_partners[t].resize(L);
    w.saved_springs[t].resize(3 * L);
    w.saved_seconds[t].resize(3 * L);
  }
// A single block stays on the calling thread: small soil ranges would pay a
// thread team every cycle for nothing.
#pragma omp parallel for schedule(dynamic, 1) if (blocks > 1)
  for (int64_t b = 0; b < blocks; ++b) {
    const int t = omp_get_thread_num();
    const Scratch s{w.saved_partners[t].data(), w.saved_springs[t].data(),
                    w.saved_seconds[t].data()};
    std::vector<Pair>& out = w.blocks[b];
    out.clear();
    const int64_t end = std::min(n, (b + 1) * kBlock);
    for (int64_t o = b * kBlock; o < end; ++o) {
      const int64_t i = a.first + o;
      if (a.active[i - 1] == 0 || a.leak[i - 1] == 1) continue;
      w.start[o] = static_cast<int32_t>(out.size());
      search(a, g, h, dt_old, i, s, out);
      w.count[o] = static_cast<int32_t>(out.size()) - w.start[o];
    }
  }
  // The pairs of every grain as a partner, by owner: a counting sort in the
  // order of the pairs; and the elastic energy in the same order.
  w.incoming_ptr.assign(n + 1, 0);
  double energy = 0.0;
  int64_t pairs = 0;
  for (int64_t b = 0; b < blocks; ++b)
    for (const Pair& p : w.blocks[b]) {
      ++w.incoming_ptr[p.partner - a.first + 1];
      energy += p.f.elastic;
      ++pairs;
    }
  for (int64_t o = 0; o < n; ++o) w.incoming_ptr[o + 1] += w.incoming_ptr[o];
  w.incoming.resize(pairs);
  {
    std::vector<int64_t>& next = w.incoming_ptr;
    for (int64_t b = 0; b < blocks; ++b)
      for (const Pair& p : w.blocks[b]) w.incoming[next[p.partner - a.first]++] = &p;
    // next[o] now holds the end of grain o's entries, the start of grain o + 1's.
    for (int64_t o = n; o > 0; --o) next[o] = next[o - 1];
    next[0] = 0;
  }
#pragma omp parallel for schedule(static, kBlock) if (n > kBlock)
  for (int64_t o = 0; o < n; ++o) {
    const int64_t i = a.first + o;
    float* force = a.force + 4 * (i - 1);
    float* fforce = a.fforce + 4 * (i - 1);
    float* dforce = a.dforce + 4 * (i - 1);
    for (int64_t q = w.incoming_ptr[o]; q < w.incoming_ptr[o + 1]; ++q) {
      const soil_law::PairForce& f = w.incoming[q]->f;
      add(force, f.total, 1.0);
      add(fforce, f.friction, 1.0);
      add(dforce, f.damping, 1.0);
    }
    const Pair* own = w.blocks[o / kBlock].data() + w.start[o];
    for (int32_t q = 0; q < w.count[o]; ++q) {
      add(force, own[q].f.total, -1.0);
      add(fforce, own[q].f.friction, -1.0);
      add(dforce, own[q].f.damping, -1.0);
    }
  }
  w.first = a.first;
  w.grains = n;
  return energy;
}

double departed_elastic(const int32_t* leak) {
  Workspace& w = workspace();
  double energy = 0.0;
  for (int64_t o = 0; o < w.grains; ++o) {
    if (w.count[o] == 0) continue;
    const bool gone = leak[w.first + o - 1] == 1;
    const Pair* own = w.blocks[o / kBlock].data() + w.start[o];
    for (int32_t q = 0; q < w.count[o]; ++q)
      if (gone || leak[own[q].partner - 1] == 1) energy += own[q].f.elastic;
  }
  w.grains = 0;
  return energy;
}

}  // namespace soil_contact

namespace pdomain {

void particle_domain_soil_pairs_(ParticleArrays& a, double r_soil, double v_soil, int32_t L,
                                 int32_t*, double*, double& elastic_energy) {
  const KindRanges& k = a.kinds;
  if (k.n_soil < 1) return;
  BucketGrid g;
  particle_domain_bucket_sort_(k.first_soil(), k.last_soil(), a.coord, a.ptr_pbuk, a.pbuk, a.leak,
                               0, g.lower, g.upper, g.d[0], g.d[1], g.d[2], g.n[0], g.n[1], g.n[2]);
  const double dt_old = rg(kPreviousTimeStep);
  // Without contact lists (the GPU keeps its own) the pairs push but keep nothing.
  const bool lists = a.clist != nullptr && a.cdisp != nullptr && a.mdisp != nullptr;
  static int32_t no_list = 0;
  static float no_vectors[3] = {0, 0, 0};
  const soil_contact::Arrays arrays{k.first_soil(),
                                    k.last_soil(),
                                    a.coord,
                                    kCoordWords,
                                    a.velo,
                                    kVeloWords,
                                    a.rad,
                                    a.leak,
                                    a.active,
                                    a.cmat_soil,
                                    lists ? a.clist : &no_list,
                                    lists ? a.cdisp : no_vectors,
                                    lists ? a.mdisp : no_vectors,
                                    lists ? L : 0,
                                    a.force,
                                    a.fforce,
                                    a.dforce};
  const soil_contact::Grid grid{a.ptr_pbuk,
                                a.pbuk,
                                {g.lower[0], g.lower[1], g.lower[2]},
                                {g.d[0], g.d[1], g.d[2]},
                                {g.n[0], g.n[1], g.n[2]}};
  elastic_energy += soil_contact::pair_forces(
      arrays, grid, soil_contact::search_half_width(r_soil, v_soil, dt_old), dt_old);
}

void particle_domain_soil_force_(int32_t i, int32_t j, double ri, double rj, const double* n,
                                 const double* vrel, double d, double k, double mu, double c,
                                 double cap, float* force, float* fforce, float* dforce,
                                 double* spring, double& energy) {
  const soil_law::PairForce f =
      soil_law::pair_force(ri, rj, n, vrel, d, k, mu, c, cap, rg(kPreviousTimeStep), spring);
  float* to[3] = {force, fforce, dforce};
  const double* by[3] = {f.total, f.friction, f.damping};
  for (int w = 0; w < 3; ++w)
    for (int a = 0; a < 3; ++a) {
      to[w][4 * (i - 1) + a] = soil_law::round_to_float(to[w][4 * (i - 1) + a] - by[w][a]);
      to[w][4 * (j - 1) + a] = soil_law::round_to_float(to[w][4 * (j - 1) + a] + by[w][a]);
    }
  energy += f.elastic;
}

}  // namespace pdomain
