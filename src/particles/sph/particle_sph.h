// SPH sub-domains of the particle domain: the words of their records, the
// cubic-spline kernel, the SPH bucket grid with its neighbour walk, the point
// law signature of the SPH material laws, the layout of the surface data and
// the stages of the SPH step, its offsets, pressure loads and ties.
//
// Indexing: the SPH particles are the last range of the domain. SPH particle
// l (1-based SPH-local index) is domain particle n_pre + l with n_pre the air,
// HE and soil counts. The SPH columns (dens, dens0, depsv, stress, astress,
// vgrad, hist, cmat_sph) and the shift of the cycle are indexed by l; pres,
// surfpres, the per-particle arrays of the domain (ip_pdomain_fdisp, the
// friction spring of the structure contact, among them) and the surface data
// ip_cfd_sph_vec by the domain index.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "device/qualifiers.h"

namespace pdomain {

// ---- Words of the domain records written by the SPH bucket sort -------------------
namespace sph_words {
inline constexpr int32_t kSubdomains = 40;  // idata: number of SPH sub-domain records
inline constexpr int32_t kCells = 41;       // idata 41..43: nx, ny, nz
inline constexpr int32_t kCellSize = 81;    // rdata 81..83: dx, dy, dz
inline constexpr int32_t kGridLow = 84;     // rdata 84..86: xlo, ylo, zlo
inline constexpr int32_t kGridHigh = 87;    // rdata 87..89: xhi, yhi, zhi
}  // namespace sph_words

// ---- SPH sub-domain records ip_pdomain_isph (100 integers each) -------------------
inline constexpr int32_t kSphRecordWords = 100;
struct SphSubdomain {
  int32_t material = 0;  // internal material index (row of ip_mat_parm)
  int32_t type = 0;      // material type number
  int32_t first = 0;     // first SPH-local index
  int32_t last = 0;      // last SPH-local index
  int32_t shifting = 0;  // shifting switch
};
// Record k (1-based) of the SPH sub-domain table.
inline SphSubdomain sph_subdomain(const int32_t* isph, int32_t k) {
  const int32_t* r = isph + int64_t{kSphRecordWords} * (k - 1);
  return {r[0], r[1], r[2], r[3], r[4]};
}
// Material types with an SPH law.
inline constexpr int32_t kSphMetalType = 3, kSphFluidType = 8, kSphConcreteType = 21;
inline constexpr bool sph_law_exists(int32_t type) {
  return type == kSphMetalType || type == kSphFluidType || type == kSphConcreteType;
}

// Material parameter rows: 200 64-bit values, parameter k at row[k - 1].
inline constexpr int32_t kSphMatRowWords = 200;
inline constexpr int32_t kSphMatDensity = 1, kSphMatShear = 43, kSphMatBulk = 44;

// Columns of ip_pdomain_cmat_sph (n_sph rows, column-major) and of the
// history ip_pdomain_hist (n_sph rows x 17 columns).
inline constexpr int32_t kCmatSoundSpeed = 1, kCmatSmoothing = 2, kCmatDensity = 3;
inline constexpr int32_t kSphHistColumns = 17, kSphHistOffset = 17;
// Column k (1-based) of SPH particle l (1-based) in a column-major array.
KESTROM_HD inline int64_t sph_column(int32_t k, int32_t l, int32_t n_sph) {
  return int64_t{k - 1} * n_sph + (l - 1);
}

// Smoothing length to particle spacing.
inline constexpr double kSphSpacingRatio = 2.5;

// ---- Cubic-spline kernel with support radius h ----------------------------------
// W(r, h) = 8/(pi h^3) (1 - 6 q^2 + 6 q^3) for r < h/2 and 16/(pi h^3) (1 - q)^3
// for h/2 <= r < h, q = r/h; zero beyond. The inner branch needs h/2 > r
// strictly, the support r^2 < h^2 strictly. Evaluated in 64-bit; the stages
// store the values in 32-bit.
inline constexpr double kSphW1 = 2.5464790894703255;   // 8/pi
inline constexpr double kSphW2 = 5.092958178940651;    // 16/pi
inline constexpr double kSphDW1 = 30.557749073643905;  // 96/pi
inline constexpr double kSphDW2 = 15.278874536821952;  // 48/pi

KESTROM_HD inline double sph_kernel_w(double r, double h) {
  if (!(r * r < h * h)) return 0.0;
  const double q = r / h;
  const double h3 = h * h * h;
  if (0.5 * h > r) return kSphW1 / h3 * (1.0 - 6.0 * q * q + 6.0 * q * q * q);
  const double u = 1.0 - q;
  return kSphW2 / h3 * (u * u * u);
}
// dW/dr(r, h), zero outside the support.
KESTROM_HD inline double sph_kernel_dwdr(double r, double h) {
  if (!(r * r < h * h)) return 0.0;
  const double h2 = h * h, h4 = h2 * h2;
  if (0.5 * h > r) return -kSphDW1 * (r / (h4 * h) - 1.5 * r * r / (h4 * h2));
  const double u = 1.0 - r / h;
  return -kSphDW2 * u * u / h4;
}

// ---- SPH bucket grid --------------------------------------------------------------
// Grid as the bucket sort left it in the domain records and the scratch
// array: cell (ix, iy, iz), 1-based, is ix + (iy - 1) nx + (iz - 1) nx ny; its
// particles (domain indices, decreasing) are list[start[c - 1] - 1 ..
// start[c] - 2], i.e. list entries start(c) .. start(c + 1) - 1 1-based.
struct SphGrid {
  double lo[3] = {0, 0, 0};
  double d[3] = {1, 1, 1};
  int32_t n[3] = {1, 1, 1};
  const int32_t* start = nullptr;  // 5N entries
  const int32_t* list = nullptr;
};
// The grid of the last sort from idata, rdata and the scratch array (start at
// entry 1, list at entry 5N + 1, N the domain's particle count).
SphGrid sph_grid(const int32_t* idata, const float* rdata, const int32_t* scratch, int64_t n_total);

// Cell index (1..n) of coordinate x along axis a.
KESTROM_HD inline int32_t sph_cell_of(const SphGrid& g, int a, double x) {
  const double q = (x - g.lo[a]) / g.d[a];
  if (q >= static_cast<double>(g.n[a])) return g.n[a];
  const int32_t i = q > -1.0 ? static_cast<int32_t>(q) + 1 : 1;  // NaN and below the box: 1
  return i < 1 ? 1 : i;
}

// Visits the list entries of the cells x0..x1, y0..y1, z0..z1 (1-based,
// inclusive): z outermost, then y, then x, and within a cell in list order.
template <class Fn>
KESTROM_HD inline void sph_for_each_in_cells(const SphGrid& g, const int32_t* lo,
                                             const int32_t* hi, Fn&& fn) {
  const int64_t nxy = int64_t{g.n[0]} * g.n[1];
  for (int32_t iz = lo[2]; iz <= hi[2]; ++iz)
    for (int32_t iy = lo[1]; iy <= hi[1]; ++iy)
      for (int32_t ix = lo[0]; ix <= hi[0]; ++ix) {
        const int64_t cell = ix + int64_t{iy - 1} * g.n[0] + (iz - 1) * nxy;
        for (int32_t k = g.start[cell - 1]; k < g.start[cell]; ++k) fn(g.list[k - 1]);
      }
}

// Visits, for a particle at x, the list entries of its neighbour cells: z
// outermost, then y, then x, and within a cell in list order; fn(j) gets the
// domain index.
template <class Fn>
KESTROM_HD inline void sph_for_each_neighbour(const SphGrid& g, const double* x, Fn&& fn) {
  int32_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    const int32_t c = sph_cell_of(g, a, x[a]);
    lo[a] = c > 1 ? c - 1 : 1;
    hi[a] = c < g.n[a] ? c + 1 : g.n[a];
  }
  sph_for_each_in_cells(g, lo, hi, fn);
}

// As sph_for_each_neighbour, but skips the neighbour cells that lie, along
// one axis, farther than `reach` (at most one cell size) from x: every
// particle within `reach` of x is still visited, in the same order. The outer
// cells of the grid extend to infinity (the sort clamps particles into them).
template <class Fn>
KESTROM_HD inline void sph_for_each_neighbour_within(const SphGrid& g, const double* x,
                                                     double reach, Fn&& fn) {
  int32_t lo[3], hi[3];
  const double slack = reach * (1.0 + 1e-6);
  for (int a = 0; a < 3; ++a) {
    const int32_t c = sph_cell_of(g, a, x[a]);
    const double below = x[a] - (g.lo[a] + (c - 1) * g.d[a]);  // to the cell's lower face
    const double above = g.lo[a] + c * g.d[a] - x[a];         // to its upper face
    lo[a] = c > 1 && !(below > slack) ? c - 1 : c;
    hi[a] = c < g.n[a] && !(above > slack) ? c + 1 : c;
  }
  sph_for_each_in_cells(g, lo, hi, fn);
}

// Builds the SPH bucket grid over the active SPH particles (leak != 1):
// cells of the largest smoothing length over the particles' box clipped to
// the domain box, at most 5N cells; writes idata 41..43, rdata 81..89, the
// start table (start[0 .. nc]) and the list. n_sph is the SPH count (leading
// dimension of cmat_sph), in and out.
void particle_sph_bucket_sort_(int32_t* idata, float* rdata, const float* coord,
                               const int32_t* leak, const float* cmat_sph, int32_t* start,
                               int32_t* list, int32_t& n_sph);

// ---- Point laws ------------------------------------------------------------------
// Every SPH law updates one point: s the deviatoric stress (xx, yy, zz, xy,
// yz, zx; in and out, rotated by the first half-spin), p the pressure
// (positive in compression; in and out), deps the deviatoric strain increment
// (tensor shears), mat the material row (parameter k at mat[k - 1]), depsv
// the volumetric strain increment (negative in compression), dt the step;
// the metal and concrete laws also take the history hist (n_sph x 17,
// column-major), the SPH-local index l and n_sph. The bodies:
//   particle_mat_fluid_(s, p, deps, mat, depsv, dt)          materials/models/particle_mat_fluid.h
//   particle_mat_metal_(s, p, deps, hist, mat, depsv, dt, l, n_sph)
//                                                            materials/models/particle_mat_metal.h
//   particle_mat_hjc_concrete_(s, p, deps, hist, mat, depsv, dt, l, n_sph)
//                                                      materials/models/particle_mat_hjc_concrete.h
// and the dispatch by material type, particle_sph_law_ (particle_sph_laws.h),
// which returns false for a type without a law (nothing updated).
using SphPointLaw = void(double* s, double& p, const double* deps, float* hist, const double* mat,
                         float depsv, double dt, int32_t l, int32_t n_sph);

// ---- Surface data ip_cfd_sph_vec ----------------------------------------------------
// Four values per domain particle at 4 (i - 1): the outward unit normal and
// the surface indicator s (0 off the surface). A particle takes surface loads
// when 0 < s < 3.5.
inline constexpr int32_t kSurfaceWords = 4;
KESTROM_HD inline bool sph_surface_loaded(float s) {
  return s > 0.0f && s < 3.5f;
}
// Free-surface detection of all SPH particles into ip_cfd_sph_vec (CPU path).
void particle_sph_surface_();
// The once-per-cycle refresh of the CPU path: runs particle_sph_surface_
// when the domain has SPH particles and they touch the structure or SPH
// pressure loads exist.
void particle_sph_surface_refresh_();

// ---- Stages of the SPH step (particle_sph_ in particle_domain.h) ------------------
// Energies: deviatoric and volumetric elastic energy, damping and plastic
// work accumulators (added to).
struct SphEnergies {
  double deviatoric = 0, volumetric = 0, damping = 0, plastic = 0;
};

// ---- Offsets, pressure loads and ties ---------------------------------------------
// Contact offset of every SPH particle against the particles of the other
// sub-domains (column 17 of the history).
void init_particle_sph_contact_offset_1_(int32_t* idata, float* rdata, const float* coord,
                                         const int32_t* leak, const float* cmat_sph, float* hist,
                                         const int32_t* id, int32_t n_sph);
// Pressure loads on the free surface of SPH sub-domains: the per-cycle body
// that load_pressure_sph_ (particles_entry.h) runs with the bound arrays.
void load_pressure_sph_1_(const int32_t* iface, double* rface, const int32_t* list,
                          const int32_t* curves, const float* coord, const float* velo,
                          const int32_t* leak, const float* rad, float* force, float* surfpres,
                          const float* surface);

}  // namespace pdomain

namespace pdomain {

// ---- Arrays of one SPH step --------------------------------------------------------
// The arrays the SPH stages read and write (see the indexing note at the top)
// with the counts and times of the cycle. Each points at its first value.
struct SphStepArrays {
  int32_t* idata = nullptr;
  float* rdata = nullptr;
  const int32_t* isph = nullptr;
  float* coord = nullptr;       // 4 per particle
  const float* velo = nullptr;  // 4 per particle
  const float* mass = nullptr;  // per particle
  float* dens = nullptr;        // per SPH particle
  float* dens0 = nullptr;
  float* depsv = nullptr;
  float* pres = nullptr;     // per particle
  float* stress = nullptr;   // 6 per SPH particle
  float* astress = nullptr;  // 6 per SPH particle
  float* vgrad = nullptr;    // 9 per SPH particle, column-major
  float* hist = nullptr;     // n_sph x 17
  const float* cmat_sph = nullptr;
  float* force = nullptr;  // 4 per particle
  const int32_t* leak = nullptr;
  const double* mat_parm = nullptr;  // 200 per material
  // The shift of the cycle, 3 per SPH particle: work space of the shifting
  // stage, read by nothing after it (nullptr: the stage keeps its own). It
  // is not ip_pdomain_fdisp, which holds the contact's friction springs.
  float* shift = nullptr;
  int32_t* start = nullptr;          // scratch entries 1 .. 5N
  int32_t* list = nullptr;           // scratch entries 5N + 1 ..
  int32_t n_pre = 0, n_sph = 0;
  int64_t n_total = 0;  // N, the domain's particle count
  double dt = 0, t = 0, t_start = 0;
  // Neighbour lists of the cycle (particle_sph_neighbours_): SPH particle l
  // has its candidates at nb_index[nb_offset[l - 1] .. nb_offset[l] - 1],
  // first the nb_lower[l - 1] of lower index in neighbour-walk order, then
  // those of higher index in increasing order (domain indices).
  const int64_t* nb_offset = nullptr;
  const int32_t* nb_index = nullptr;
  const int32_t* nb_lower = nullptr;
  // For each higher entry the list position of the same pair in the
  // partner's lower list (nullptr when the lists were built without it).
  const int32_t* nb_mirror = nullptr;
};
// Binds the arrays of the SPH step from the model database (the scratch
// array grown to 5N + n_sph when short).
SphStepArrays bind_sph_step();

// Storage of the neighbour lists of one cycle.
struct SphNeighbours {
  std::vector<int64_t> offset;
  std::vector<int32_t> index, lower;
  // Work space of the build: lower partners per block of particles, higher
  // counts per particle and per chunk of blocks the places they fill.
  std::vector<std::vector<int32_t>> found;
  std::vector<int32_t> higher;
  std::vector<int32_t> chunk_counts;
  // Position of each higher entry's pair in the partner's lower list.
  std::vector<int32_t> mirror;
};
// After the bucket sort: every pair of SPH particles in play within
// max(h_i, h_j) plus the distance they moved apart over the step (a superset
// of the pairs any stage takes), into nb; sets the list pointers of a.
void particle_sph_neighbours_(SphStepArrays& a, SphNeighbours& nb);

// The stages of particle_sph_ in their order (bucket sort and neighbour lists
// first).
void particle_sph_density_(SphStepArrays& a);
void particle_sph_velgrad_(SphStepArrays& a);
void particle_sph_stress_(SphStepArrays& a);
void particle_sph_astress_(SphStepArrays& a);
void particle_sph_force_(SphStepArrays& a, SphEnergies& e);
// Shifting of the particles of the sub-domains whose shifting switch is on:
// the shift of every SPH particle into a.shift (0 outside those
// sub-domains), then added to the coordinates of all SPH particles.
void particle_sph_tmp_(SphStepArrays& a);
// Rotates the stress s (six components) in place by the spin increments.
KESTROM_HD inline void jaumann_(double* s, double w12, double w23, double w31) {
  const double s11 = s[0], s22 = s[1], s33 = s[2], s12 = s[3], s23 = s[4], s31 = s[5];
  s[0] = s11 - 2.0 * s12 * w12 + 2.0 * s31 * w31;
  s[1] = s22 - 2.0 * s23 * w23 + 2.0 * s12 * w12;
  s[2] = s33 - 2.0 * s31 * w31 + 2.0 * s23 * w23;
  s[3] = s12 + (s11 - s22) * w12 - s31 * w23 + s23 * w31;
  s[4] = s23 + (s22 - s33) * w23 - s12 * w31 + s31 * w12;
  s[5] = s31 + (s33 - s11) * w31 - s23 * w12 + s12 * w23;
}
// Half-step spin increments from the velocity gradient L (column-major,
// L[a + 3 b] = dv_a/dx_b) over the step dt: with these signs jaumann_ turns
// the stress with the body (a rigid rotation theta about z gives
// d s12 = +theta (s11 - s22)).
KESTROM_HD inline void sph_half_spins(const double* L, double dt, double& w12, double& w23,
                                      double& w31) {
  w12 = (L[1] - L[3]) * dt * 0.25;  // (dvy/dx - dvx/dy) dt / 4
  w23 = (L[5] - L[7]) * dt * 0.25;  // (dvz/dy - dvy/dz) dt / 4
  w31 = (L[6] - L[2]) * dt * 0.25;  // (dvx/dz - dvz/dx) dt / 4
}

}  // namespace pdomain

namespace pdomain {
// True unless SPH sub-domain command c (keyword store 133) names an existing
// material whose type has no SPH law; such a sub-domain is refused by name.
bool sph_subdomain_has_law(int32_t c);
}  // namespace pdomain

namespace pdomain {
// The surface data of all SPH particles of the domain (idata words 1-4) into
// surface (four values per domain particle): the SPH entries are cleared and
// refilled, the others left alone.
void particle_sph_surface_data_(const int32_t* idata, const float* coord, const int32_t* leak,
                                float* surface);
}  // namespace pdomain
