// Fragments among the SPH particles of the particle domain, found at every
// result frame: a particle reaches the eligible particles closer than half
// its interaction radius, fragments are numbered in the order of their seeds,
// and each fragment's mass, centre, velocity, spin and equivalent box go to
// the arrays the result database reads.
#include "analyses/particle_sph_fragments.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/fragment_model.h"
#include "analyses_entry.h"
#include "database.h"
#include "globals.h"
#include "numerics.h"
#include "particles/particle_domain.h"

namespace sph_fragments {
namespace {

using pdomain::sph_column;

constexpr int32_t kDamageColumn = 3;
constexpr double kNoDensity = 1e-20;

struct Search {
  const Input& in;
  std::vector<int32_t> number;  // per particle-domain particle: 0 none, -1 reached

  bool eligible(int32_t i) const {
    const int32_t l = i - in.n_pre;
    return in.leak[i - 1] != 1 && in.hist[sph_column(kDamageColumn, l, in.n_sph)] < 1.0f;
  }
  const float* x(int32_t i) const { return in.coord + 4 * int64_t{i - 1}; }

  // Marks with -1 every unnumbered, undamaged particle within half the
  // radius of i, and appends it to `reached`.
  void expand(int32_t i, std::vector<int32_t>& reached) {
    const float* xi = x(i);
    const float half = 0.5f * in.cmat_sph[sph_column(pdomain::kCmatSmoothing, i - in.n_pre,
                                                     in.n_sph)];
    const double at[3] = {xi[0], xi[1], xi[2]};
    pdomain::sph_for_each_neighbour_within(in.grid, at, half, [&](int32_t p) {
      if (number[p] != 0) return;
      if (!(in.hist[sph_column(kDamageColumn, p - in.n_pre, in.n_sph)] < 1.0f)) return;
      const float* xp = x(p);
      const float dx = xi[0] - xp[0], dy = xi[1] - xp[1], dz = xi[2] - xp[2];
      const float d = static_cast<float>(
          std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
      if (half > d) {
        number[p] = -1;
        reached.push_back(p);
      }
    });
  }

  // Numbers the fragments in the order of their seeds; returns K.
  int32_t run() {
    const int32_t first = in.n_pre + 1, last = in.n_pre + in.n_sph;
    int32_t c = 0;
    std::vector<int32_t> front, reached;
    for (int32_t seed = first; seed <= last; ++seed) {
      if (number[seed] != 0 || !eligible(seed)) continue;
      number[seed] = ++c;
      front.assign(1, seed);
      while (!front.empty()) {
        reached.clear();
        for (int32_t i : front) expand(i, reached);
        // The reached particles join the new front in index order.
        std::sort(reached.begin(), reached.end());
        for (int32_t p : reached) number[p] = c;
        front.swap(reached);
      }
    }
    return c;
  }
};

double density_of(const Input& in, int32_t l) {
  for (int32_t r = 1; r <= in.subdomains; ++r) {
    const pdomain::SphSubdomain s = pdomain::sph_subdomain(in.isph, r);
    if (l >= s.first && l <= s.last)
      return in.mat_parm[int64_t{pdomain::kSphMatRowWords} * (s.material - 1)];
  }
  return kNoDensity;
}

// Mass, centre and velocity of fragment k (list positions from..to, 1-based).
void moments(const Input& in, const Output& out, int32_t k, int32_t from, int32_t to) {
  double m = 0.0, mx[3] = {0, 0, 0}, mv[3] = {0, 0, 0};
  for (int32_t q = from; q <= to; ++q) {
    const int32_t i = out.list[q - 1];
    const float* x = in.coord + 4 * int64_t{i - 1};
    const float* v = in.velo + 4 * int64_t{i - 1};
    m += v[3];
    for (int a = 0; a < 3; ++a) {
      mx[a] += double(v[3]) * x[a];
      mv[a] += double(v[3]) * v[a];
    }
  }
  out.mass[k - 1] = static_cast<float>(m);
  for (int a = 0; a < 3; ++a) {
    out.cog[3 * (k - 1) + a] = static_cast<float>(mx[a] / m);
    out.velo[3 * (k - 1) + a] = static_cast<float>(mv[a] / m);
  }
}

// Volume, inertia, spin and box of fragment k.
void shape(const Input& in, const Output& out, int32_t k, int32_t from, int32_t to) {
  const float* centre = out.cog + 3 * (k - 1);
  const float* vbar = out.velo + 3 * (k - 1);
  double volume = 0.0, xx = 0, yy = 0, zz = 0, xy = 0, yz = 0, zx = 0;
  for (int32_t q = from; q <= to; ++q) {
    const int32_t i = out.list[q - 1];
    const float* x = in.coord + 4 * int64_t{i - 1};
    const double m = in.velo[4 * int64_t{i - 1} + 3];
    volume += m / density_of(in, i - in.n_pre);
    const double r[3] = {double(x[0]) - centre[0], double(x[1]) - centre[1],
                         double(x[2]) - centre[2]};
    xx += m * (r[1] * r[1] + r[2] * r[2]);
    yy += m * (r[2] * r[2] + r[0] * r[0]);
    zz += m * (r[0] * r[0] + r[1] * r[1]);
    xy -= m * r[0] * r[1];
    yz -= m * r[1] * r[2];
    zx -= m * r[2] * r[0];
  }
  // Column by column: xx, yx, zx, xy, yy, zy, xz, yz, zz.
  const double inertia[9] = {xx, xy, zx, xy, yy, yz, zx, yz, zz};
  double inverse[9], det = 0.0;
  inv_3x3_(inertia, inverse, det);
  float* spin = out.spin + 3 * (k - 1);
  for (int32_t q = from; q <= to; ++q) {
    const int32_t i = out.list[q - 1];
    const float* x = in.coord + 4 * int64_t{i - 1};
    const float* v = in.velo + 4 * int64_t{i - 1};
    const double m = v[3];
    const double r[3] = {double(x[0]) - centre[0], double(x[1]) - centre[1],
                         double(x[2]) - centre[2]};
    const double u[3] = {double(v[0]) - vbar[0], double(v[1]) - vbar[1], double(v[2]) - vbar[2]};
    const double l[3] = {m * (r[1] * u[2] - r[2] * u[1]), m * (r[2] * u[0] - r[0] * u[2]),
                         m * (r[0] * u[1] - r[1] * u[0])};
    for (int a = 0; a < 3; ++a)
      spin[a] += static_cast<float>(inverse[a] * l[0] + inverse[3 + a] * l[1] +
                                    inverse[6 + a] * l[2]);
  }
  write_fragment_model_(k, 1, 0, centre, vbar, spin, out.mass[k - 1], volume, inertia,
                        out.shape + 9 * (k - 1));
}

}  // namespace

int32_t find(const Input& in, const Output& out) {
  Search s{in, std::vector<int32_t>(static_cast<size_t>(in.n_pre + in.n_sph) + 1, 0)};
  const int32_t K = s.run();
  // No eligible particle: no fragment at all (an empty one would divide 0 by 0).
  if (K == 0) return 0;
  // Lists: running sums of the counts, then each eligible particle at the end
  // of its fragment's block, which thus runs from the highest index down.
  int32_t* num = out.num;
  std::fill(num, num + K + 1, 0);
  const int32_t first = in.n_pre + 1, last = in.n_pre + in.n_sph;
  for (int32_t i = first; i <= last; ++i)
    if (s.number[i] > 0) ++num[s.number[i] - 1];
  for (int32_t k = 1; k <= K; ++k) num[k] += num[k - 1];
  for (int32_t i = first; i <= last; ++i) {
    if (s.number[i] <= 0) continue;
    int32_t& at = num[s.number[i] - 1];
    out.list[at - 1] = i;
    --at;
  }
  for (int32_t k = 0; k <= K; ++k) ++num[k];
  std::fill(out.mass, out.mass + K, 0.0f);
  for (float* a : {out.cog, out.velo, out.spin}) std::fill(a, a + 3 * int64_t{K}, 0.0f);
  std::fill(out.shape, out.shape + 9 * int64_t{K}, 0.0f);
  // Each fragment's sums in list order, the fragments in parallel.
#pragma omp parallel for schedule(dynamic, 16)
  for (int32_t k = 1; k <= K; ++k) moments(in, out, k, num[k - 1], num[k] - 1);
#pragma omp parallel for schedule(dynamic, 16)
  for (int32_t k = 1; k <= K; ++k) shape(in, out, k, num[k - 1], num[k] - 1);
  for (int32_t k = 0; k < K; ++k) num[k] = num[k + 1] - num[k];
  return K;
}

}  // namespace sph_fragments

void particle_sph_fragment_() {
  ig(kParticleFragmentCount) = 0;
  pdomain::SphStepArrays a = pdomain::bind_sph_step();
  if (a.n_sph <= 0 || a.cmat_sph == nullptr || db_view(slot::ip_sph_frag_num).size() == 0) return;
  int32_t ns = a.n_sph;
  pdomain::particle_sph_bucket_sort_(a.idata, a.rdata, a.coord, a.leak, a.cmat_sph, a.start,
                                     a.list, ns);
  sph_fragments::Input in;
  in.coord = a.coord;
  in.velo = a.velo;
  in.leak = a.leak;
  in.hist = a.hist;
  in.cmat_sph = a.cmat_sph;
  in.isph = a.isph;
  in.subdomains = a.isph == nullptr ? 0 : a.idata[pdomain::sph_words::kSubdomains - 1];
  in.mat_parm = a.mat_parm;
  in.n_pre = a.n_pre;
  in.n_sph = a.n_sph;
  in.grid = pdomain::sph_grid(a.idata, a.rdata, a.start, a.n_total);
  const sph_fragments::Output out{
      &db_at(slot::ip_sph_frag_num, 1),  &db_at(slot::ip_sph_frag_list, 1),
      &db_at(slot::ip_sph_frag_mass, 1), &db_at(slot::ip_sph_frag_cog, 1),
      &db_at(slot::ip_sph_frag_velo, 1), &db_at(slot::ip_sph_frag_spin, 1),
      &db_at(slot::ip_sph_frag_shape, 1)};
  ig(kParticleFragmentCount) = sph_fragments::find(in, out);
}
