// The CPU step of the SPH particles of the particle domain: bucket grid,
// density by summation with the volumetric strain increment, velocity
// gradient, objective stress update through the SPH laws, artificial stress,
// pair forces with artificial viscosity and the four energies, shifting.
//
// The pair stages (density, forces) gather per particle: particle k adds
// first its pairs with lower neighbours in neighbour-walk order, then its
// pairs with higher neighbours in increasing index order, each evaluated as
// the higher particle sees it. That is the order in which a single loop over
// the particles in increasing index, updating both partners of every pair,
// adds them, so the result does not depend on the thread count.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "database.h"
#include "globals.h"
#include "numerics.h"
#include "particles/particle_domain.h"
#include "particles/sph/particle_sph.h"
#include "particles/sph/particle_sph_laws.h"

namespace pdomain {
namespace {

// Particle loops shorter than this run on the calling thread.
constexpr int32_t kParallelSph = 4096;
// Up to this many list entries (about 1.3e5 particles at the default
// smoothing length) the density and force of a pair are evaluated once, by
// its higher particle, and kept for its lower one: 48 bytes per entry, 0.4 GB
// at the cap. Beyond it each partner evaluates the pair.
constexpr size_t kMirroredPairs = size_t{1} << 23;
constexpr int kMirroredThreads = 4;

template <class T>
T* bound(DbView<T> view) {
  return view.size() > 0 ? view.data() : nullptr;
}

float to_f(double v) {
  return static_cast<float>(v);
}

// The kernel of particle_sph.h with the support's inverse given (one
// division per smoothing length instead of several per pair), 64-bit,
// rounded to 32 bits. r^2 < h^2 is the caller's test.
struct KernelPair {
  double w, dw;
};
KernelPair kernel_pair(double r, double h, double inv) {
  const double q = r * inv, inv3 = inv * inv * inv, inv4 = inv3 * inv;
  if (0.5 * h > r)
    return {static_cast<double>(to_f(kSphW1 * inv3 * (1.0 - 6.0 * q * q + 6.0 * q * q * q))),
            static_cast<double>(to_f(-kSphDW1 * inv4 * (q - 1.5 * q * q)))};
  const double u = 1.0 - q;
  return {static_cast<double>(to_f(kSphW2 * inv3 * (u * u * u))),
          static_cast<double>(to_f(-kSphDW2 * inv4 * (u * u)))};
}
double kernel_w(double r, double h, double inv) {
  const double q = r * inv, inv3 = inv * inv * inv;
  if (0.5 * h > r) return to_f(kSphW1 * inv3 * (1.0 - 6.0 * q * q + 6.0 * q * q * q));
  const double u = 1.0 - q;
  return to_f(kSphW2 * inv3 * (u * u * u));
}

const float* xyz(const SphStepArrays& a, int32_t i) {
  return a.coord + 4 * int64_t{i - 1};
}
const float* vel(const SphStepArrays& a, int32_t i) {
  return a.velo + 4 * int64_t{i - 1};
}
double smoothing(const SphStepArrays& a, int32_t l) {
  return a.cmat_sph[sph_column(kCmatSmoothing, l, a.n_sph)];
}
bool in_play(const SphStepArrays& a, int32_t i) {
  return a.leak[i - 1] != 1;
}
int32_t subdomains(const SphStepArrays& a) {
  return a.isph == nullptr ? 0 : a.idata[sph_words::kSubdomains - 1];
}
const double* material_row(const SphStepArrays& a, const SphSubdomain& r) {
  return a.mat_parm + int64_t{kSphMatRowWords} * (r.material - 1);
}

// Per SPH-local index, the sub-domain record (1-based) it belongs to, 0 none.
std::vector<int32_t> record_of(const SphStepArrays& a) {
  std::vector<int32_t> rec(static_cast<size_t>(a.n_sph), 0);
  for (int32_t k = 1; k <= subdomains(a); ++k) {
    const SphSubdomain r = sph_subdomain(a.isph, k);
    for (int32_t l = std::max(1, r.first); l <= std::min(a.n_sph, r.last); ++l)
      rec[static_cast<size_t>(l - 1)] = k;
  }
  return rec;
}

SphGrid grid_of(const SphStepArrays& a) {
  SphGrid g;
  for (int c = 0; c < 3; ++c) {
    g.lo[c] = a.rdata[sph_words::kGridLow - 1 + c];
    g.d[c] = a.rdata[sph_words::kCellSize - 1 + c];
    g.n[c] = a.idata[sph_words::kCells - 1 + c];
  }
  g.start = a.start;
  g.list = a.list;
  return g;
}

double distance2(const float* xi, const float* xj, double* d) {
  for (int c = 0; c < 3; ++c) d[c] = double{xi[c]} - double{xj[c]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Candidates of SPH particle l from the neighbour lists.
struct Candidates {
  const int32_t* j;
  int64_t lower, total;
};
Candidates candidates(const SphStepArrays& a, int32_t l) {
  const int64_t b = a.nb_offset[l - 1];
  return {a.nb_index + b, a.nb_lower[l - 1], a.nb_offset[l] - b};
}

// A stage called without the lists of the cycle builds its own for the call.
class EnsureNeighbours {
 public:
  explicit EnsureNeighbours(SphStepArrays& a) : a_(a) {
    if (a_.nb_offset != nullptr) return;
    particle_sph_neighbours_(a_, own_);
    built_ = true;
  }
  ~EnsureNeighbours() {
    if (!built_) return;
    a_.nb_offset = nullptr;
    a_.nb_index = nullptr;
    a_.nb_lower = nullptr;
    a_.nb_mirror = nullptr;
  }
  EnsureNeighbours(const EnsureNeighbours&) = delete;
  EnsureNeighbours& operator=(const EnsureNeighbours&) = delete;

 private:
  SphStepArrays& a_;
  SphNeighbours own_;
  bool built_ = false;
};

// ---- Density --------------------------------------------------------------------------
// What the density pairs read of one SPH particle, packed.
struct PointRecord {
  float x[3], h;
  float v[3], m;
};
// The records of all SPH particles (SPH-local order) into out.
void point_records(const SphStepArrays& a, std::vector<PointRecord>& out) {
  const int32_t ns = a.n_sph;
  out.resize(static_cast<size_t>(ns));
#pragma omp parallel for schedule(static) if (ns > kParallelSph)
  for (int32_t l = 1; l <= ns; ++l) {
    const int32_t i = a.n_pre + l;
    PointRecord& r = out[static_cast<size_t>(l - 1)];
    const float *x = xyz(a, i), *v = vel(a, i);
    for (int c = 0; c < 3; ++c) {
      r.x[c] = x[c];
      r.v[c] = v[c];
    }
    r.h = a.cmat_sph[sph_column(kCmatSmoothing, l, ns)];
    r.m = a.mass[i - 1];
  }
}

struct DensityPair {
  float w = 0, wb = 0;  // kernel now and one step back (0 outside the support)
  bool now = false, back = false;
};
// Pair (i, j) seen from the higher particle i with its smoothing length h
// and 1/h.
DensityPair density_pair(const PointRecord& pi, const PointRecord& pj, double h, double inv,
                         double dt) {
  DensityPair p;
  double d[3];
  for (int c = 0; c < 3; ++c) d[c] = double{pi.x[c]} - double{pj.x[c]};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (r2 < h * h) {
    p.now = true;
    p.w = static_cast<float>(kernel_w(std::sqrt(r2), h, inv));
  }
  double b2 = 0;
  for (int c = 0; c < 3; ++c) {
    const double e = d[c] - (double{pi.v[c]} - double{pj.v[c]}) * dt;
    b2 += e * e;
  }
  if (b2 < h * h) {
    p.back = true;
    p.wb = static_cast<float>(kernel_w(std::sqrt(b2), h, inv));
  }
  return p;
}

// ---- Forces -------------------------------------------------------------------------
struct ForcePair {
  double f[3] = {0, 0, 0};  // force on the higher particle (the lower takes -f)
  double visc = 0, work = 0;
  bool any = false;
};

// What the pair forces read of one SPH particle, packed in one record so
// that a neighbour costs one or two cache lines.
struct ForceRecord {
  float x[3], h;
  float v[3], c;
  double p_rho2, inv_rho2;  // p / rho^2, 1 / rho^2
  double shear;             // G of the particle's material
  float rho, mass;
  int32_t live;  // in a sub-domain, in play, density not 0: takes part as the higher partner
};

// Values that depend on the pair smoothing length only, kept while it
// repeats (one smoothing length for most pairs).
struct LengthMemo {
  double hb = std::nan(""), inv = 0, spacing_w = 0;
  bool spacing = false;
};

double kernel_dw(double r, double h, double inv) {
  const double q = r * inv, inv3 = inv * inv * inv, inv4 = inv3 * inv;
  if (0.5 * h > r) return to_f(-kSphDW1 * inv4 * (q - 1.5 * q * q));
  const double u = 1.0 - q;
  return to_f(-kSphDW2 * inv4 * (u * u));
}

// Pair (i, j), i > j, as the higher particle i sees it (SPH-local li, lj);
// the material of i's sub-domain decides the shear test.
ForcePair force_pair(const SphStepArrays& a, const ForceRecord* rec, int32_t li, int32_t lj,
                     LengthMemo& memo) {
  ForcePair out;
  const ForceRecord& pi = rec[li - 1];
  const ForceRecord& pj = rec[lj - 1];
  if (pi.live == 0) return out;
  const double shear = pi.shear;
  const double hb = 0.5 * (double{pi.h} + double{pj.h});
  double d[3];
  for (int c = 0; c < 3; ++c) d[c] = double{pi.x[c]} - double{pj.x[c]};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (!(r2 < hb * hb)) return out;
  out.any = true;
  if (!(hb == memo.hb)) {
    memo.hb = hb;
    memo.inv = 1.0 / hb;
    memo.spacing = false;
  }
  const double r = std::sqrt(r2), inv = memo.inv;
  // The kernel itself serves the artificial-stress factor of the deviatoric
  // part only; without shear the slope is all the pair needs.
  double g = 0.0, fn = 0.0;
  if (shear != 0.0) {
    const KernelPair k = kernel_pair(r, hb, inv);
    if (!memo.spacing) {
      memo.spacing_w = kernel_w(hb / kSphSpacingRatio, hb, inv);
      memo.spacing = true;
    }
    const double f = k.w / memo.spacing_w;
    fn = std::min(1.0, 0.1 * f * f * f * f);
    g = k.dw;
  } else {
    g = kernel_dw(r, hb, inv);
  }
  const double rinv = 1.0 / std::max(r, 1e-20);
  double e[3], dv[3];
  for (int c = 0; c < 3; ++c) {
    e[c] = d[c] * rinv;
    dv[c] = double{pi.v[c]} - double{pj.v[c]};
  }
  const double vr = e[0] * dv[0] + e[1] * dv[1] + e[2] * dv[2];
  double v = vr;
  if (shear == 0.0) {
    const float *Li = a.vgrad + 9 * int64_t{li - 1}, *Lj = a.vgrad + 9 * int64_t{lj - 1};
    double corrected = 0;
    for (int c = 0; c < 3; ++c) {
      double ld = 0;
      for (int b = 0; b < 3; ++b)
        ld += 0.5 * (double{Li[c + 3 * b]} + double{Lj[c + 3 * b]}) * d[b];
      corrected += e[c] * (dv[c] - ld);
    }
    v = std::fabs(vr) < std::fabs(corrected) ? vr : corrected;
  }
  const double rho_i = pi.rho, rho_j = pj.rho;
  const double mi = pi.mass, mj = pj.mass;
  const double cmin = std::min(double{pi.c}, double{pj.c});
  // Pairs that separate faster than 2c/3 would be pushed apart by the
  // quadratic term: the factor is floored at 0 for separating pairs.
  double factor = 2.0 * cmin - 3.0 * v;
  if (v > 0.0 && factor < 0.0) factor = 0.0;
  const double cq = 0.1 * factor * v / (rho_i + rho_j) * mi * mj * g;
  const double s = cq - mi * mj * g * (pi.p_rho2 + pj.p_rho2);
  for (int c = 0; c < 3; ++c) out.f[c] = s * e[c];
  if (shear != 0.0) {
    const float *Si = a.stress + 6 * int64_t{li - 1}, *Sj = a.stress + 6 * int64_t{lj - 1};
    const float *Ri = a.astress + 6 * int64_t{li - 1}, *Rj = a.astress + 6 * int64_t{lj - 1};
    double sb[6];
    for (int c = 0; c < 6; ++c)
      sb[c] = 0.5 * (double{Si[c]} + double{Sj[c]} + fn * (double{Ri[c]} + double{Rj[c]}));
    const double beta = mi * mj * (pi.inv_rho2 + pj.inv_rho2);
    double gw[3];
    for (int c = 0; c < 3; ++c) gw[c] = g * e[c];
    // Rows xx xy zx / xy yy yz / zx yz zz.
    const double fd[3] = {beta * (sb[0] * gw[0] + sb[3] * gw[1] + sb[5] * gw[2]),
                          beta * (sb[3] * gw[0] + sb[1] * gw[1] + sb[4] * gw[2]),
                          beta * (sb[5] * gw[0] + sb[4] * gw[1] + sb[2] * gw[2])};
    out.work = -(dv[0] * fd[0] + dv[1] * fd[1] + dv[2] * fd[2]) * a.dt;
    for (int c = 0; c < 3; ++c) out.f[c] += fd[c];
  }
  out.visc = -cq * vr * a.dt;
  return out;
}

// The force of a pair as its higher particle evaluated it.
struct PairForce {
  double f[3];
  bool any;
};

// Energies of one particle (elastic terms and its own pairs).
struct ParticleEnergy {
  double dev = 0, vol = 0, visc = 0, work = 0;
};

}  // namespace

// ---- Grid -------------------------------------------------------------------------------
SphGrid sph_grid(const int32_t* idata, const float* rdata, const int32_t* scratch,
                 int64_t n_total) {
  SphGrid g;
  for (int c = 0; c < 3; ++c) {
    g.lo[c] = rdata[sph_words::kGridLow - 1 + c];
    g.d[c] = rdata[sph_words::kCellSize - 1 + c];
    g.n[c] = idata[sph_words::kCells - 1 + c];
  }
  g.start = scratch;
  g.list = scratch + 5 * n_total;
  return g;
}

void particle_sph_bucket_sort_(int32_t* idata, float* rdata, const float* coord,
                               const int32_t* leak, const float* cmat_sph, int32_t* start,
                               int32_t* list, int32_t& n_sph) {
  const KindRanges k = kind_ranges(idata);
  const int32_t n_pre = k.n_air + k.n_he + k.n_soil;
  const int64_t n_total = k.total();
  const int32_t ns = n_sph;
  // 1. Cell edge: the largest smoothing length, at least 0.
  float edge = 0.0f;
  for (int32_t l = 1; l <= ns; ++l)
    edge = std::max(edge, cmat_sph[sph_column(kCmatSmoothing, l, ns)]);
  // 2. Box of the active particles clipped to the domain box.
  float lo[3] = {1e20f, 1e20f, 1e20f}, hi[3] = {-1e20f, -1e20f, -1e20f};
  for (int32_t l = 1; l <= ns; ++l) {
    const int32_t i = n_pre + l;
    if (leak[i - 1] == 1) continue;
    const float* x = coord + 4 * int64_t{i - 1};
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], x[c]);
      hi[c] = std::max(hi[c], x[c]);
    }
  }
  int32_t n[3];
  for (int c = 0; c < 3; ++c) {
    lo[c] = std::max(rdata[c], lo[c]);
    hi[c] = std::min(rdata[3 + c], hi[c]);
    // 3. Cells per axis (a negative, infinite or undefined quotient gives 1).
    const float q = (hi[c] - lo[c]) / edge;
    n[c] = q >= 1.0f && q < 2.0e9f ? static_cast<int32_t>(q)
                                   : (q >= 2.0e9f && std::isfinite(q) ? 2000000000 : 1);
  }
  // 4. At most 5N cells.
  const int64_t cap = 5 * n_total;
  const float product =
      static_cast<float>(n[0]) * static_cast<float>(n[1]) * static_cast<float>(n[2]);
  if (product > static_cast<float>(cap)) {
    const float s = std::pow(static_cast<float>(cap) / product, 0.33333334f);
    for (int c = 0; c < 3; ++c)
      n[c] = static_cast<int32_t>(std::lround(static_cast<float>(n[c]) * s)) + 1;
  }
  while (int64_t{n[0]} * n[1] * n[2] >= cap - 1) {
    const int32_t m = std::max({n[0], n[1], n[2]});
    if (m <= 1) break;
    for (int c = 0; c < 3; ++c)
      if (n[c] == m) --n[c];
  }
  // 5. The grid in the domain records.
  for (int c = 0; c < 3; ++c) {
    idata[sph_words::kCells - 1 + c] = n[c];
    rdata[sph_words::kGridLow - 1 + c] = lo[c];
    rdata[sph_words::kGridHigh - 1 + c] = hi[c];
    rdata[sph_words::kCellSize - 1 + c] = (hi[c] - lo[c]) / static_cast<float>(n[c]);
  }
  // 6-7. Counting sort; each cell's list holds its particles in decreasing index.
  SphGrid g;
  for (int c = 0; c < 3; ++c) {
    g.lo[c] = rdata[sph_words::kGridLow - 1 + c];
    g.d[c] = rdata[sph_words::kCellSize - 1 + c];
    g.n[c] = n[c];
  }
  const int64_t nc = int64_t{n[0]} * n[1] * n[2];
  std::fill(start, start + nc + 1, 0);
  auto cell = [&](const float* x) {
    return sph_cell_of(g, 0, x[0]) + int64_t{sph_cell_of(g, 1, x[1]) - 1} * n[0] +
           int64_t{sph_cell_of(g, 2, x[2]) - 1} * n[0] * n[1];
  };
  for (int32_t l = 1; l <= ns; ++l) {
    const int32_t i = n_pre + l;
    if (leak[i - 1] != 1) ++start[cell(coord + 4 * int64_t{i - 1}) - 1];
  }
  for (int64_t c = 1; c <= nc; ++c) start[c] += start[c - 1];
  for (int32_t l = 1; l <= ns; ++l) {
    const int32_t i = n_pre + l;
    if (leak[i - 1] == 1) continue;
    int32_t& s = start[cell(coord + 4 * int64_t{i - 1}) - 1];
    list[s - 1] = i;
    --s;
  }
  for (int64_t c = 0; c <= nc; ++c) ++start[c];
  n_sph = ns;
}

// ---- Binding ------------------------------------------------------------------------
SphStepArrays bind_sph_step() {
  SphStepArrays a;
  a.idata = bound(db_view(slot::ip_pdomain_idata));
  const KindRanges k = kind_ranges(a.idata);
  a.n_pre = k.n_air + k.n_he + k.n_soil;
  a.n_sph = k.n_sph;
  a.n_total = k.total();
  const int64_t need = 5 * a.n_total + a.n_sph + 1;
  const int64_t have = db_view(slot::ip_scratch_1).size();
  if (have < need) db_expand(slot::ip_scratch_1, need - have);
  a.rdata = bound(db_view(slot::ip_pdomain_rdata));
  a.isph = bound(db_view(slot::ip_pdomain_isph));
  a.coord = bound(db_view(slot::ip_pdomain_coord));
  a.velo = bound(db_view(slot::ip_pdomain_velo));
  a.mass = bound(db_view(slot::ip_pdomain_mass));
  a.dens = bound(db_view(slot::ip_pdomain_dens));
  a.dens0 = bound(db_view(slot::ip_pdomain_dens0));
  a.depsv = bound(db_view(slot::ip_pdomain_depsv));
  a.pres = bound(db_view(slot::ip_pdomain_pres));
  a.stress = bound(db_view(slot::ip_pdomain_stress));
  a.astress = bound(db_view(slot::ip_pdomain_astress));
  a.vgrad = bound(db_view(slot::ip_pdomain_vgrad));
  a.hist = bound(db_view(slot::ip_pdomain_hist));
  a.cmat_sph = bound(db_view(slot::ip_pdomain_cmat_sph));
  a.force = bound(db_view(slot::ip_pdomain_force));
  a.leak = bound(db_view(slot::ip_pdomain_leak));
  a.mat_parm = bound(db_view(slot::ip_mat_parm));
  a.start = bound(db_view(slot::ip_scratch_1));
  a.list = a.start + 5 * a.n_total;
  a.dt = rg(kTimeStep);
  a.t = rg(kCurrentTime);
  a.t_start = rg(kStartTime);
  return a;
}

// ---- Neighbour lists -------------------------------------------------------------------
// The walk finds each particle's lower partners only (the cells of one row of
// the grid are contiguous in the sorted list, visited as one range); the
// higher partners follow by transposing the lower lists in increasing index,
// which lists them in increasing order. Both walks of a pair see the same
// cells and the same distance, so the pair sets are those of a full walk.
void particle_sph_neighbours_(SphStepArrays& a, SphNeighbours& nb) {
  const SphGrid g = grid_of(a);
  const int32_t ns = a.n_sph;
  constexpr int32_t kBlock = 1024;
  const int32_t blocks = (ns + kBlock - 1) / kBlock;
  if (static_cast<int32_t>(nb.found.size()) < blocks) nb.found.resize(static_cast<size_t>(blocks));
  nb.lower.assign(static_cast<size_t>(ns), 0);
  // One reach for all pairs: the largest smoothing length plus twice the
  // largest speed over the step bounds max(h_i, h_j) + |v_i - v_j| dt.
  double h_max = 0.0, v_max = 0.0;
  for (int32_t l = 1; l <= ns; ++l) {
    const int32_t i = a.n_pre + l;
    if (!in_play(a, i)) continue;
    h_max = std::max(h_max, smoothing(a, l));
    const float* v = vel(a, i);
    v_max = std::max(v_max, double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
  }
  const double reach = (h_max + 2.0 * std::sqrt(v_max) * std::fabs(a.dt)) * (1.0 + 1e-9);
  const double reach2 = reach * reach;
  const int64_t nxy = int64_t{g.n[0]} * g.n[1];
#pragma omp parallel for schedule(dynamic, 1) if (ns > kParallelSph)
  for (int32_t b = 0; b < blocks; ++b) {
    std::vector<int32_t>& out = nb.found[static_cast<size_t>(b)];
    out.clear();
    for (int32_t l = b * kBlock + 1; l <= std::min(ns, (b + 1) * kBlock); ++l) {
      const int32_t i = a.n_pre + l;
      if (!in_play(a, i)) continue;
      const float* xi = xyz(a, i);
      const double xd[3] = {xi[0], xi[1], xi[2]};
      const size_t before = out.size();
      int32_t c[3];
      for (int k = 0; k < 3; ++k) c[k] = sph_cell_of(g, k, xd[k]);
      const int32_t z0 = std::max(1, c[2] - 1), z1 = std::min(g.n[2], c[2] + 1);
      const int32_t y0 = std::max(1, c[1] - 1), y1 = std::min(g.n[1], c[1] + 1);
      const int32_t x0 = std::max(1, c[0] - 1), x1 = std::min(g.n[0], c[0] + 1);
      for (int32_t iz = z0; iz <= z1; ++iz)
        for (int32_t iy = y0; iy <= y1; ++iy) {
          const int64_t row = int64_t{iy - 1} * g.n[0] + (iz - 1) * nxy;
          const int32_t from = g.start[row + x0 - 1], to = g.start[row + x1];
          for (int32_t k = from; k < to; ++k) {
            const int32_t j = g.list[k - 1];
            if (j >= i) continue;
            const float* xj = a.coord + 4 * int64_t{j - 1};
            const double dx = xd[0] - xj[0], dy = xd[1] - xj[1], dz = xd[2] - xj[2];
            if (dx * dx + dy * dy + dz * dz <= reach2) out.push_back(j);
          }
        }
      nb.lower[static_cast<size_t>(l - 1)] = static_cast<int32_t>(out.size() - before);
    }
  }
  // Higher partners per particle, counted per chunk of blocks (one chunk per
  // thread), then the offsets of the lists.
  const int32_t chunks = ns > kParallelSph ? std::max(1, std::min(blocks, omp_get_max_threads())) : 1;
  std::vector<int32_t>& counts = nb.chunk_counts;
  counts.assign(static_cast<size_t>(chunks) * static_cast<size_t>(ns), 0);
  auto chunk_blocks = [&](int32_t t, int32_t& b0, int32_t& b1) {
    b0 = static_cast<int32_t>(int64_t{blocks} * t / chunks);
    b1 = static_cast<int32_t>(int64_t{blocks} * (t + 1) / chunks);
  };
#pragma omp parallel for schedule(static, 1) if (chunks > 1)
  for (int32_t t = 0; t < chunks; ++t) {
    int32_t b0 = 0, b1 = 0;
    chunk_blocks(t, b0, b1);
    int32_t* mine = counts.data() + static_cast<size_t>(t) * static_cast<size_t>(ns);
    for (int32_t b = b0; b < b1; ++b)
      for (const int32_t j : nb.found[static_cast<size_t>(b)]) ++mine[j - a.n_pre - 1];
  }
  // Per particle, the chunks' first places within its higher list.
  nb.higher.resize(static_cast<size_t>(ns));
#pragma omp parallel for schedule(static) if (chunks > 1)
  for (int32_t l = 1; l <= ns; ++l) {
    int32_t sum = 0;
    for (int32_t t = 0; t < chunks; ++t) {
      int32_t& c = counts[static_cast<size_t>(t) * static_cast<size_t>(ns) + (l - 1)];
      const int32_t here = c;
      c = sum;
      sum += here;
    }
    nb.higher[static_cast<size_t>(l - 1)] = sum;
  }
  nb.offset.resize(static_cast<size_t>(ns) + 1);
  nb.offset[0] = 0;
  for (int32_t l = 1; l <= ns; ++l)
    nb.offset[static_cast<size_t>(l)] = nb.offset[static_cast<size_t>(l - 1)] +
                                        nb.lower[static_cast<size_t>(l - 1)] +
                                        nb.higher[static_cast<size_t>(l - 1)];
  nb.index.resize(static_cast<size_t>(std::max<int64_t>(1, nb.offset[static_cast<size_t>(ns)])));
  // Kept pairs save arithmetic but move more bytes: beyond four threads the
  // step is bound by the bytes it moves, and each partner evaluates a pair.
  const bool mirrored = nb.index.size() <= kMirroredPairs &&
                        (ns <= kParallelSph || omp_get_max_threads() <= kMirroredThreads);
  nb.mirror.resize(mirrored ? nb.index.size() : 0);
  // The lower lists into place and the transposition: particle i is a higher
  // partner of every j of its lower list; each chunk fills its own places of
  // the higher lists in increasing i, and the chunks follow in increasing i,
  // so every higher list is in increasing order.
#pragma omp parallel for schedule(static, 1) if (chunks > 1)
  for (int32_t t = 0; t < chunks; ++t) {
    int32_t b0 = 0, b1 = 0;
    chunk_blocks(t, b0, b1);
    int32_t* place = counts.data() + static_cast<size_t>(t) * static_cast<size_t>(ns);
    for (int32_t b = b0; b < b1; ++b) {
      const int32_t* in = nb.found[static_cast<size_t>(b)].data();
      for (int32_t l = b * kBlock + 1; l <= std::min(ns, (b + 1) * kBlock); ++l) {
        const int32_t i = a.n_pre + l;
        const int32_t count = nb.lower[static_cast<size_t>(l - 1)];
        const int64_t first = nb.offset[static_cast<size_t>(l - 1)];
        for (int32_t q = 0; q < count; ++q) {
          const int32_t j = in[q];
          const int32_t lj = j - a.n_pre;
          nb.index[static_cast<size_t>(first + q)] = j;
          const int64_t at = nb.offset[static_cast<size_t>(lj - 1)] +
                             nb.lower[static_cast<size_t>(lj - 1)] + place[lj - 1]++;
          nb.index[static_cast<size_t>(at)] = i;
          if (mirrored) nb.mirror[static_cast<size_t>(at)] = static_cast<int32_t>(first + q);
        }
        in += count;
      }
    }
  }
  a.nb_offset = nb.offset.data();
  a.nb_index = nb.index.data();
  a.nb_lower = nb.lower.data();
  a.nb_mirror = mirrored ? nb.mirror.data() : nullptr;
}

// ---- Stage 2: density ---------------------------------------------------------------
void particle_sph_density_(SphStepArrays& a) {
  const EnsureNeighbours lists(a);
  const int32_t ns = a.n_sph;
  static std::vector<PointRecord> records;
  point_records(a, records);
  const PointRecord* rec = records.data();
  // With the mirror positions of the lists each pair is evaluated once, by
  // its higher particle, and kept for the lower one, which adds its higher
  // partners in a second pass in the same order.
  static std::vector<DensityPair> kept_pairs;
  static std::vector<float> partial;  // density and the sum one step back after the lower partners
  DensityPair* kept = nullptr;
  if (a.nb_mirror != nullptr) {
    kept_pairs.resize(static_cast<size_t>(std::max<int64_t>(1, a.nb_offset[ns])));
    partial.resize(2 * static_cast<size_t>(ns));
    kept = kept_pairs.data();
  }
#pragma omp parallel for schedule(dynamic, 256) if (ns > kParallelSph)
  for (int32_t l = 1; l <= ns; ++l) {
    const int32_t i = a.n_pre + l;
    if (!in_play(a, i)) continue;
    const PointRecord& pl = rec[l - 1];
    const double h = pl.h, inv = 1.0 / h;
    const float self = to_f(sph_kernel_w(0.0, h));
    float dens = pl.m * self, back = dens;
    // 1/h of the last higher partner's smoothing length.
    double h_seen = std::nan(""), inv_seen = 0.0;
    const Candidates c = candidates(a, l);
    const int64_t base = a.nb_offset[l - 1];
    const int64_t until = kept != nullptr ? c.lower : c.total;
    for (int64_t k = 0; k < until; ++k) {
      const PointRecord& pj = rec[c.j[k] - a.n_pre - 1];
      // Lower partners with this particle's h, higher ones with theirs.
      DensityPair p;
      if (k < c.lower) {
        p = density_pair(pl, pj, h, inv, a.dt);
        if (kept != nullptr) kept[base + k] = p;
      } else {
        const double hj = pj.h;
        if (!(hj == h_seen)) {
          h_seen = hj;
          inv_seen = 1.0 / hj;
        }
        p = density_pair(pj, pl, hj, inv_seen, a.dt);
      }
      if (p.now) dens += pj.m * p.w;
      if (p.back) back += pj.m * p.wb;
    }
    if (kept != nullptr) {
      partial[2 * static_cast<size_t>(l - 1)] = dens;
      partial[2 * static_cast<size_t>(l - 1) + 1] = back;
      continue;
    }
    a.dens[l - 1] = dens;
    a.depsv[l - 1] = back / dens - 1.0f;
  }
  if (kept != nullptr) {
#pragma omp parallel for schedule(dynamic, 256) if (ns > kParallelSph)
    for (int32_t l = 1; l <= ns; ++l) {
      if (!in_play(a, a.n_pre + l)) continue;
      float dens = partial[2 * static_cast<size_t>(l - 1)];
      float back = partial[2 * static_cast<size_t>(l - 1) + 1];
      const Candidates c = candidates(a, l);
      const int64_t base = a.nb_offset[l - 1];
      for (int64_t k = c.lower; k < c.total; ++k) {
        const float m = rec[c.j[k] - a.n_pre - 1].m;
        const DensityPair& p = kept[a.nb_mirror[base + k]];
        if (p.now) dens += m * p.w;
        if (p.back) back += m * p.wb;
      }
      a.dens[l - 1] = dens;
      a.depsv[l - 1] = back / dens - 1.0f;
    }
  }
  if (a.t == a.t_start)
    for (int32_t l = 1; l <= ns; ++l)
      if (in_play(a, a.n_pre + l)) a.dens0[l - 1] = a.dens[l - 1];
}

// ---- Stage 3: velocity gradient -------------------------------------------------------
namespace {
// The least-squares moments M = sum w dx dx and B = sum w dx dv
// (column-major, entry p + 3 q of each) as 18 sums held two to a register:
// the scalar loop's 18 running sums do not fit the 16 registers and went
// through the stack at every pair. Each lane rounds as the scalar
// expression w dx_p dx_q (w dx_p dv_q) does and the pairs are added in the
// same order, so the sums are bitwise those of the scalar loop.
using TwoLanes = double __attribute__((vector_size(16)));
struct MomentSums {
  TwoLanes s[9] = {};  // M[0..8] then B[0..8], two per entry
  void unpack(double* M, double* B) const {
    for (int t = 0; t < 18; ++t) {
      const double v = s[t / 2][t % 2];
      if (t < 9)
        M[t] = v;
      else
        B[t - 9] = v;
    }
  }
};
inline void add_moments(MomentSums& m, double w, const double* d, const double* dv) {
  const double a0 = w * d[0], a1 = w * d[1], a2 = w * d[2];
  m.s[0] += TwoLanes{a0, a1} * TwoLanes{d[0], d[0]};
  m.s[1] += TwoLanes{a2, a0} * TwoLanes{d[0], d[1]};
  m.s[2] += TwoLanes{a1, a2} * TwoLanes{d[1], d[1]};
  m.s[3] += TwoLanes{a0, a1} * TwoLanes{d[2], d[2]};
  m.s[4] += TwoLanes{a2, a0} * TwoLanes{d[2], dv[0]};
  m.s[5] += TwoLanes{a1, a2} * TwoLanes{dv[0], dv[0]};
  m.s[6] += TwoLanes{a0, a1} * TwoLanes{dv[1], dv[1]};
  m.s[7] += TwoLanes{a2, a0} * TwoLanes{dv[1], dv[2]};
  m.s[8] += TwoLanes{a1, a2} * TwoLanes{dv[2], dv[2]};
}
}  // namespace

void particle_sph_velgrad_(SphStepArrays& a) {
  const EnsureNeighbours lists(a);
  // m/rho of every SPH particle, which the SPH-sum gradient weighs its
  // neighbours with.
  static std::vector<double> volume;
  volume.resize(static_cast<size_t>(a.n_sph));
#pragma omp parallel for schedule(static) if (a.n_sph > kParallelSph)
  for (int32_t l = 1; l <= a.n_sph; ++l)
    volume[static_cast<size_t>(l - 1)] =
        double{a.mass[a.n_pre + l - 1]} / double{a.dens[l - 1]};
  for (int32_t k = 1; k <= subdomains(a); ++k) {
    const SphSubdomain r = sph_subdomain(a.isph, k);
    const bool least_squares = r.type == kSphFluidType;
    const int32_t first = std::max(1, r.first), last = std::min(a.n_sph, r.last);
#pragma omp parallel for schedule(dynamic, 256) if (last - first > kParallelSph)
    for (int32_t l = first; l <= last; ++l) {
      const int32_t i = a.n_pre + l;
      if (!in_play(a, i)) continue;
      const double h = smoothing(a, l), inv_h = 1.0 / h;
      const float *xi = xyz(a, i), *vi = vel(a, i);
      double L[9] = {};
      if (least_squares) {
        MomentSums sums;
        // The particle itself counts and adds nothing.
        int32_t count = h > 0.0 ? 1 : 0;
        const Candidates cand = candidates(a, l);
        for (int64_t k = 0; k < cand.total; ++k) {
          const int32_t j = cand.j[k];
          double d[3];
          const double r2 = distance2(xyz(a, j), xi, d);  // x_j - x_i
          if (!(r2 < h * h)) continue;
          ++count;
          const double w1 = kernel_w(std::sqrt(r2), h, inv_h), w = w1 * w1;
          const float* vj = vel(a, j);
          double dv[3];
          for (int c = 0; c < 3; ++c) dv[c] = double{vj[c]} - double{vi[c]};
          add_moments(sums, w, d, dv);
        }
        double M[9], B[9];
        sums.unpack(M, B);
        double inv[9], det = 0;
        inv_3x3_(M, inv, det);
        const double trace = M[0] + M[4] + M[8];
        if (count >= 5 && det > 0.0 && std::cbrt(det) > 0.01 * trace) {
          // G = M^-1 B; dv_a/dx_b = G(b, a).
          for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) {
              double s = 0;
              for (int m = 0; m < 3; ++m) s += inv[p + 3 * m] * B[m + 3 * q];
              L[q + 3 * p] = s;
            }
        }
      } else {
        const Candidates cand = candidates(a, l);
        for (int64_t k = 0; k < cand.total; ++k) {
          const int32_t j = cand.j[k];
          double d[3];
          const double r2 = distance2(xi, xyz(a, j), d);  // x_i - x_j
          if (!(r2 < h * h)) continue;
          const double rr = std::sqrt(r2);
          const double rs = rr > 1e-20 ? rr : 1e-20;
          const double dw = kernel_dw(rr, h, inv_h);
          const double vol = volume[static_cast<size_t>(j - a.n_pre - 1)];
          const float* vj = vel(a, j);
          for (int b = 0; b < 3; ++b) {
            const double gb = d[b] / rs * dw;
            for (int c = 0; c < 3; ++c) L[c + 3 * b] += vol * (double{vj[c]} - double{vi[c]}) * gb;
          }
        }
      }
      float* out = a.vgrad + 9 * int64_t{l - 1};
      for (int c = 0; c < 9; ++c) out[c] = to_f(L[c]);
    }
  }
}

// ---- Stage 4: stress --------------------------------------------------------------
void particle_sph_stress_(SphStepArrays& a) {
  for (int32_t k = 1; k <= subdomains(a); ++k) {
    const SphSubdomain r = sph_subdomain(a.isph, k);
    const double* mat = material_row(a, r);
    const int32_t first = std::max(1, r.first), last = std::min(a.n_sph, r.last);
#pragma omp parallel for schedule(static) if (last - first > kParallelSph)
    for (int32_t l = first; l <= last; ++l) {
      const int32_t i = a.n_pre + l;
      if (!in_play(a, i)) continue;
      float* sf = a.stress + 6 * int64_t{l - 1};
      const float* Lf = a.vgrad + 9 * int64_t{l - 1};
      double s[6], L[9];
      for (int c = 0; c < 6; ++c) s[c] = sf[c];
      for (int c = 0; c < 9; ++c) L[c] = Lf[c];
      double w12, w23, w31;
      sph_half_spins(L, a.dt, w12, w23, w31);
      jaumann_(s, w12, w23, w31);
      const double tr = (L[0] + L[4] + L[8]) / 3.0;
      const double de[6] = {(L[0] - tr) * a.dt,         (L[4] - tr) * a.dt,
                            (L[8] - tr) * a.dt,         0.5 * (L[3] + L[1]) * a.dt,
                            0.5 * (L[7] + L[5]) * a.dt, 0.5 * (L[2] + L[6]) * a.dt};
      double p = a.pres[i - 1];
      if (particle_sph_law_(r.type, s, p, de, a.hist, mat, a.depsv[l - 1], a.dt, l, a.n_sph))
        a.pres[i - 1] = to_f(p);
      jaumann_(s, w12, w23, w31);
      for (int c = 0; c < 6; ++c) sf[c] = to_f(s[c]);
    }
  }
}

// ---- Stage 5: artificial stress -----------------------------------------------------
void particle_sph_astress_(SphStepArrays& a) {
  const int32_t ns = a.n_sph;
#pragma omp parallel for schedule(static) if (ns > kParallelSph)
  for (int32_t l = 1; l <= ns; ++l) {
    const int32_t i = a.n_pre + l;
    if (!in_play(a, i)) continue;
    const float* sf = a.stress + 6 * int64_t{l - 1};
    const double p = a.pres[i - 1];
    const double t[6] = {sf[0] - p, sf[1] - p, sf[2] - p, sf[3], sf[4], sf[5]};
    double values[3], vectors[9];
    eigen_3x3_symm_(t, values, vectors);
    double R[6] = {};
    for (int m = 0; m < 3; ++m) {
      if (!(values[m] > 0.0)) continue;
      const double rk = -values[m];
      const double* v = vectors + 3 * m;
      R[0] += rk * v[0] * v[0];
      R[1] += rk * v[1] * v[1];
      R[2] += rk * v[2] * v[2];
      R[3] += rk * v[0] * v[1];
      R[4] += rk * v[1] * v[2];
      R[5] += rk * v[2] * v[0];
    }
    float* out = a.astress + 6 * int64_t{l - 1};
    for (int c = 0; c < 6; ++c) out[c] = to_f(R[c]);
  }
}

// ---- Stage 6: forces ----------------------------------------------------------------
void particle_sph_force_(SphStepArrays& a, SphEnergies& energies) {
  const EnsureNeighbours lists(a);
  const int32_t ns = a.n_sph;
  const std::vector<int32_t> rec = record_of(a);
  // Work space kept from call to call: the particle records, the energies of
  // each particle and the gathered forces.
  static std::vector<ForceRecord> records;
  static std::vector<ParticleEnergy> own;
  static std::vector<float> total;
  records.resize(static_cast<size_t>(ns));
  own.assign(static_cast<size_t>(ns), ParticleEnergy{});
  total.resize(3 * static_cast<size_t>(ns));
#pragma omp parallel for schedule(static) if (ns > kParallelSph)
  for (int32_t l = 1; l <= ns; ++l) {
    const size_t q = static_cast<size_t>(l - 1);
    const int32_t i = a.n_pre + l;
    const int32_t k = rec[q];
    ForceRecord& r = records[q];
    const float *x = xyz(a, i), *v = vel(a, i);
    for (int c = 0; c < 3; ++c) {
      r.x[c] = x[c];
      r.v[c] = v[c];
    }
    r.h = a.cmat_sph[sph_column(kCmatSmoothing, l, ns)];
    r.c = a.cmat_sph[sph_column(kCmatSoundSpeed, l, ns)];
    r.shear = k != 0 ? material_row(a, sph_subdomain(a.isph, k))[kSphMatShear - 1] : 0.0;
    const double rho = a.dens[q];
    r.inv_rho2 = 1.0 / (rho * rho);
    r.p_rho2 = double{a.pres[i - 1]} / (rho * rho);
    r.rho = a.dens[q];
    r.mass = a.mass[i - 1];
    r.live = k != 0 && in_play(a, i) && a.dens[q] != 0.0f ? 1 : 0;
  }
  const ForceRecord* records_of = records.data();
  // The pair forces kept for the lower partners, by list position.
  static std::vector<PairForce> kept_forces;
  PairForce* kept = nullptr;
  if (a.nb_mirror != nullptr) {
    kept_forces.resize(static_cast<size_t>(std::max<int64_t>(1, a.nb_offset[ns])));
    kept = kept_forces.data();
  }
  // The forces of all SPH particles are gathered first and stored after the
  // loop: the lower partners read nothing the loop writes, but the stored
  // totals must not mix in before every particle has its pairs.
#pragma omp parallel if (ns > kParallelSph)
  {
    LengthMemo memo;
#pragma omp for schedule(dynamic, 256)
    for (int32_t l = 1; l <= ns; ++l) {
      const int32_t i = a.n_pre + l;
      float* fo = &total[3 * static_cast<size_t>(l - 1)];
      const float* fi = a.force + 4 * int64_t{i - 1};
      for (int c = 0; c < 3; ++c) fo[c] = fi[c];
      if (!in_play(a, i)) continue;
      const int32_t k = rec[static_cast<size_t>(l - 1)];
      const bool active = k != 0 && a.dens[l - 1] != 0.0f;
      ParticleEnergy& e = own[static_cast<size_t>(l - 1)];
      if (active) {
        const SphSubdomain r = sph_subdomain(a.isph, k);
        const double* mat = material_row(a, r);
        // The elastic energies of the particle's volume m/rho at its current
        // density: the pair forces work on that volume, so a particle whose
        // summed density lies below the material density (at a free surface
        // or a wall) books the energy the forces release from it.
        const double vol = double{a.mass[i - 1]} / double{a.dens[l - 1]};
        const double p = a.pres[i - 1];
        e.vol = p * p * vol / (2.0 * mat[kSphMatBulk - 1]);
        if (r.type != kSphFluidType) {
          const float* S = a.stress + 6 * int64_t{l - 1};
          const double vm2 =
              1.5 * (double{S[0]} * S[0] + double{S[1]} * S[1] + double{S[2]} * S[2]) +
              3.0 * (double{S[3]} * S[3] + double{S[4]} * S[4] + double{S[5]} * S[5]);
          e.dev = vm2 * vol / (2.0 * mat[kSphMatShear - 1]);
        }
      }
      const Candidates c = candidates(a, l);
      const int64_t base = a.nb_offset[l - 1];
      for (int64_t q = 0; q < c.total; ++q) {
        const int32_t lj = c.j[q] - a.n_pre;
        if (q < c.lower) {
          if (!active) {
            if (kept != nullptr) kept[base + q].any = false;
            continue;
          }
          const ForcePair f = force_pair(a, records_of, l, lj, memo);
          if (kept != nullptr) {
            PairForce& k = kept[base + q];
            k.any = f.any;
            for (int m = 0; m < 3; ++m) k.f[m] = f.f[m];
          }
          if (!f.any) continue;
          for (int m = 0; m < 3; ++m) fo[m] = to_f(double{fo[m]} + f.f[m]);
          e.visc += f.visc;
          e.work += f.work;
        } else if (kept == nullptr) {
          const ForcePair f = force_pair(a, records_of, lj, l, memo);
          if (!f.any) continue;
          for (int m = 0; m < 3; ++m) fo[m] = to_f(double{fo[m]} - f.f[m]);
        }
      }
    }
  }
  // With the kept pair forces, the higher partners follow in a second pass,
  // in the same order as above.
  if (kept != nullptr) {
#pragma omp parallel for schedule(dynamic, 256) if (ns > kParallelSph)
    for (int32_t l = 1; l <= ns; ++l) {
      if (!in_play(a, a.n_pre + l)) continue;
      float* fo = &total[3 * static_cast<size_t>(l - 1)];
      const Candidates c = candidates(a, l);
      const int64_t base = a.nb_offset[l - 1];
      for (int64_t q = c.lower; q < c.total; ++q) {
        const PairForce& k = kept[a.nb_mirror[base + q]];
        if (!k.any) continue;
        for (int m = 0; m < 3; ++m) fo[m] = to_f(double{fo[m]} - k.f[m]);
      }
    }
  }
  for (int32_t l = 1; l <= ns; ++l) {
    float* fi = a.force + 4 * int64_t{a.n_pre + l - 1};
    for (int c = 0; c < 3; ++c) fi[c] = total[3 * static_cast<size_t>(l - 1) + c];
  }
  for (const ParticleEnergy& e : own) {
    energies.volumetric += e.vol;
    energies.deviatoric += e.dev;
    energies.damping += e.visc;
    energies.plastic += e.work;
  }
}

// ---- Stage 7: shifting --------------------------------------------------------------
void particle_sph_tmp_(SphStepArrays& a) {
  const EnsureNeighbours lists(a);
  // The soil contact's face of the last contact per domain particle and the
  // face normals (only with that contact in use).
  const DbView<int32_t> cflg2_view = db_view(slot::ip_pdomain_cflg2);
  const DbView<double> norm_view = db_view(slot::ip_face_norm);
  const bool contact_faces = ig(kParticleContactType) != 1 && cflg2_view.size() > 0 &&
                             norm_view.size() > 0;
  const int32_t* cflg2 = contact_faces ? cflg2_view.data() : nullptr;
  const double* face_norm = contact_faces ? norm_view.data() : nullptr;
  const int64_t n_cflg2 = cflg2_view.size(), n_faces = norm_view.size() / 3;
  const DbView<float> tsearch_view = db_view(slot::ip_pdomain_tsearch);
  const float* tsearch = contact_faces && tsearch_view.size() > 0 ? tsearch_view.data() : nullptr;
  const int64_t n_tsearch = tsearch_view.size();
  auto pressed_face = [&](bool on, const int32_t* held, int32_t i) -> int32_t {
    if (!on || i > n_cflg2) return 0;
    const int32_t f = held[i - 1];
    return f > 0 && f <= n_faces ? f : 0;
  };
  const int32_t ns = a.n_sph;
  // The shift lives for this stage only, apart from the contact's friction
  // springs in ip_pdomain_fdisp (by domain index), which it must not touch.
  static std::vector<float> own_shift;
  float* shifts = a.shift;
  if (shifts == nullptr) {
    own_shift.resize(3 * static_cast<size_t>(ns));
    shifts = own_shift.data();
  }
  std::fill(shifts, shifts + 3 * int64_t{ns}, 0.0f);
  for (int32_t k = 1; k <= subdomains(a); ++k) {
    const SphSubdomain r = sph_subdomain(a.isph, k);
    if (r.shifting == 0) continue;
    const int32_t first = std::max(1, r.first), last = std::min(ns, r.last);
#pragma omp parallel for schedule(dynamic, 256) if (last - first > kParallelSph)
    for (int32_t l = first; l <= last; ++l) {
      const int32_t i = a.n_pre + l;
      if (!in_play(a, i)) continue;
      const double h = smoothing(a, l);
      const float* xi = xyz(a, i);
      double mean[3] = {0, 0, 0}, push[3] = {0, 0, 0};
      int32_t count = 0;
      const Candidates cand = candidates(a, l);
      for (int64_t k = 0; k < cand.total; ++k) {
        const int32_t j = cand.j[k];
        const int32_t lj = j - a.n_pre;
        if (lj < first || lj > last) continue;
        double d[3];
        const double r2 = distance2(xi, xyz(a, j), d);  // x_i - x_j
        if (!(r2 < h * h)) continue;
        ++count;
        for (int c = 0; c < 3; ++c) mean[c] -= d[c];
        const double rr = std::sqrt(r2);
        if (rr < 0.5 * h) {
          const double f = (0.5 * h - rr) / std::max(rr, 1e-20);
          for (int c = 0; c < 3; ++c) push[c] += d[c] * f;
        }
      }
      if (count > 0)
        for (int c = 0; c < 3; ++c) mean[c] /= count;
      const double F = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
      double shift[3] = {0, 0, 0};
      if (F / h < 0.25) {
        for (int c = 0; c < 3; ++c) shift[c] = 0.1 * push[c];
      } else if (F / h < 0.3) {
        double along = 0;
        for (int c = 0; c < 3; ++c) along += push[c] * mean[c] / F;
        for (int c = 0; c < 3; ++c) shift[c] = 0.1 * (push[c] - along * mean[c] / F);
      }
      // A particle the structure contact holds on a face is not shifted
      // into that face: the shift moves it without a velocity, and the
      // penalty spring would throw it back out with energy it never took.
      const int32_t f = pressed_face(contact_faces, cflg2, i);
      if (f > 0) {
        const double* n = face_norm + 3 * int64_t{f - 1};
        const double into = shift[0] * n[0] + shift[1] * n[1] + shift[2] * n[2];
        if (into < 0.0)
          for (int c = 0; c < 3; ++c) shift[c] -= into * n[c];
      } else if (contact_faces && tsearch != nullptr && i <= n_tsearch &&
                 double{tsearch[i - 1]} < h) {
        // Closer to a structure face than the smoothing length, with no
        // face to tell the direction: not shifted at all.
        for (int c = 0; c < 3; ++c) shift[c] = 0.0;
      }
      float* out = shifts + 3 * int64_t{l - 1};
      for (int c = 0; c < 3; ++c) out[c] = to_f(shift[c]);
    }
  }
  for (int32_t l = 1; l <= ns; ++l) {
    float* x = a.coord + 4 * int64_t{a.n_pre + l - 1};
    const float* s = shifts + 3 * int64_t{l - 1};
    for (int c = 0; c < 3; ++c) x[c] += s[c];
  }
}

// ---- The step -------------------------------------------------------------------------
void particle_sph_(double& elastic_deviatoric, double& elastic_volumetric, double& damping_work,
                   double& plastic_work, int32_t mode) {
  SphStepArrays a = bind_sph_step();
  if (a.n_sph <= 0 || a.cmat_sph == nullptr) return;
  int32_t ns = a.n_sph;
  particle_sph_bucket_sort_(a.idata, a.rdata, a.coord, a.leak, a.cmat_sph, a.start, a.list, ns);
  // The lists keep their storage from cycle to cycle.
  static SphNeighbours nb;
  particle_sph_neighbours_(a, nb);
  if (mode == 1) {
    particle_sph_density_(a);
    particle_sph_velgrad_(a);
    particle_sph_stress_(a);
    particle_sph_astress_(a);
    SphEnergies e;
    particle_sph_force_(a, e);
    elastic_deviatoric += e.deviatoric;
    elastic_volumetric += e.volumetric;
    damping_work += e.damping;
    plastic_work += e.plastic;
  }
  particle_sph_tmp_(a);
}

}  // namespace pdomain
