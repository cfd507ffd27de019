// Placement of one sub-domain's particles. Each pass tests every candidate
// point in parallel (cheap tests first: domain box, occupancy of the sorting
// cell, own geometry, geometries of higher sub-domains that take shared
// points), then hands out the slots and draws the thermal velocities on the
// main thread in candidate order, so the result does not depend on the
// thread count. Passes adjust a scale until the placed count comes close to
// the requested one.
#include "particles/setup/particle_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "coordinate_systems.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "input/expressions/expr_machine.h"
#include "particles/particle_records.h"
#include "units.h"

namespace pdomain {
namespace {

// Indexed by near[0] + 2 * near[1] + 4 * near[2], one bit per axis held at a wall. Codes 1, 2, 3
// hold x, y, z alone, 4 holds x and y, 5 holds y and z, 6 holds x and z, 7 holds all three. Near
// the x and z walls gives index 5 and so code 6.
constexpr std::array<int32_t, 8> kClampCodes = {0, 1, 2, 4, 3, 6, 5, 7};

// Raw pointers to the per-particle arrays (index i at [i - 1]).
struct Arrays {
  float *coord, *velo, *ini, *mass, *rad, *eint, *xi, *edet, *cinit, *vdet, *reactant, *oxygen,
      *relrate, *threshold;
  int32_t *leak, *active, *clamp;
  float *cmat_soil = nullptr, *cmat_sph = nullptr, *hist = nullptr;
  // Each placement call builds its own set of pointers.
  Arrays() {
    coord = &db_at(slot::ip_pdomain_coord, 1);
    velo = &db_at(slot::ip_pdomain_velo, 1);
    ini = &db_at(slot::ip_pdomain_ini_coord, 1);
    mass = &db_at(slot::ip_pdomain_mass, 1);
    rad = &db_at(slot::ip_pdomain_rad, 1);
    eint = &db_at(slot::ip_pdomain_eint, 1);
    xi = &db_at(slot::ip_pdomain_xi, 1);
    edet = &db_at(slot::ip_pdomain_edet, 1);
    cinit = &db_at(slot::ip_pdomain_cinit, 1);
    vdet = &db_at(slot::ip_pdomain_vdet, 1);
    reactant = &db_at(slot::ip_pdomain_reactant, 1);
    oxygen = &db_at(slot::ip_pdomain_oxygen, 1);
    relrate = &db_at(slot::ip_pdomain_relrate, 1);
    threshold = &db_at(slot::ip_pdomain_threshold, 1);
    leak = &db_at(slot::ip_pdomain_leak, 1);
    active = &db_at(slot::ip_pdomain_active, 1);
    clamp = &db_at(slot::ip_pdomain_clamp, 1);
    // The material and history arrays are optional: with no capacity the pointer stays null, and
    // the placement code tests it before writing.
    if (db_capacity(kPoolS, slot::ip_pdomain_cmat_soil) > 0)
      cmat_soil = &db_at(slot::ip_pdomain_cmat_soil, 1);
    if (db_capacity(kPoolS, slot::ip_pdomain_cmat_sph) > 0)
      cmat_sph = &db_at(slot::ip_pdomain_cmat_sph, 1);
    if (db_capacity(kPoolS, slot::ip_pdomain_hist) > 0) hist = &db_at(slot::ip_pdomain_hist, 1);
  }
};

// The tests of a candidate point, cheap to dear.
bool accepted(const PlacementDomain& d, const Placement& s, const double* x) {
  // This test comes first because cell_of below is then asked only about points inside the box.
  // Points exactly on a face pass.
  for (int a = 0; a < 3; ++a)
    if (x[a] < d.box.lo[a] || x[a] > d.box.hi[a]) return false;
  const int64_t v = d.lists->cells;
  const int64_t c = d.grid.cell_of(d.box, x);
  const uint8_t* occupancy = d.lists->occupancy.data();
  // Occupancy holds one block of v cells per sub-domain, with sub-domains and cells both counted
  // from 1. With v = 1000, sub-domain 2 and cell 5 are at index 1004.
  if (s.precheck && occupancy[static_cast<size_t>((s.position - 1) * v + c - 1)] == 0) return false;
  // Without a geometry of its own, the sub-domain takes the point on the box and occupancy tests
  // alone.
  if (s.geometry != nullptr && !s.geometry->inside(x, 0.0)) return false;
  // Only higher positions are asked, so of two overlapping sub-domains the later one keeps the
  // shared points, unless its sharing entry is set.
  for (int32_t j = s.position + 1; j <= d.subdomains; ++j) {
    if (d.sharing[static_cast<size_t>(j - 1)]) continue;
    if (occupancy[static_cast<size_t>((j - 1) * v + c - 1)] == 0) continue;
    const GeoQuery* g = d.geometries[static_cast<size_t>(j - 1)];
    // A higher sub-domain without a geometry claims the whole occupied cell.
    if (g == nullptr || g->inside(x, 0.0)) return false;
  }
  return true;
}

// Scale bounds of the passes.
struct Scale {
  // A negative bound means not known yet. A larger s makes larger cells and so fewer points.
  double s = 1.0, lower = -1.0, upper = -1.0;
  // A pass with too few points (q < 1) proves s too large and tightens the upper bound; one with
  // too many tightens the lower bound. An exact hit changes neither.
  void update(double q) {
    if (q < 1.0) upper = upper < 0.0 ? s : std::min(upper, s);
    if (q > 1.0) lower = lower < 0.0 ? s : std::max(lower, s);
  }
  // Steps by the cube root of the fill ratio q. In place_packed s scales an edge length, so q = 8
  // doubles s and cuts the count about eightfold; in place_lattice s scales a volume, so the same
  // step only about halves the count.
  void next(double q) {
    double t = s * std::cbrt(q);
    // The cube root of zero would collapse the cell size to zero, so the scale is halved instead.
    if (q <= 0.0) t = s * 0.5;  // no point at all: smaller cells
    // A step that leaves the known bracket is replaced by its middle: bounds 1.0 and 1.2 with t =
    // 1.3 give 1.1. With just one bound known the step stands.
    if ((lower >= 0.0 && t < lower) || (upper >= 0.0 && t > upper)) {
      if (lower >= 0.0 && upper >= 0.0) t = 0.5 * (lower + upper);
    }
    s = t;
  }
};

// Marks the whole slot range as reserved, so slots that the following filling does not reach do
// not keep the state of an earlier pass.
void clear_range(Arrays& a, const Placement& s) {
  for (int64_t b = s.first; b < s.first + s.slots; ++b) {
    a.leak[b - 1] = kReserved;
    a.clamp[b - 1] = 0;
  }
}

// Writes what all particle kinds share and turns the slot from reserved to placed. The mass goes
// both into its own array and into word 4 of the velocity record. Word 4 of the coordinates, the
// radius, is left to the caller.
void put_position(Arrays& a, int64_t b, const double* x, double m) {
  for (int k = 0; k < 3; ++k) {
    a.coord[kCoordWords * (b - 1) + k] = static_cast<float>(x[k]);
    a.ini[kIniCoordWords * (b - 1) + k] = static_cast<float>(x[k]);
  }
  a.velo[kVeloWords * (b - 1) + 3] = static_cast<float>(m);
  a.mass[b - 1] = static_cast<float>(m);
  a.leak[b - 1] = kPlaced;
}

}  // namespace

// Fills the range with one particle per accepted cell centre of a regular lattice, for SPH
// particles. Every pass writes its particles straight into the slots, so the filling of the last
// pass is the one that remains.
Placed place_lattice(const PlacementDomain& d, const Placement& s) {
  Arrays a;
  Placed out;
  const int64_t n = s.slots;
  if (n <= 0) return out;
  Scale scale;
  std::vector<double> history;
  std::vector<uint8_t> flags;
  std::vector<double> points;
  // A coordinate system given for the placement wins over the one of the geometry.
  const int32_t csys = s.csys != 0 ? s.csys : s.geometry_csys;
  for (int32_t pass = 1;; ++pass) {
    clear_range(a, s);
    // Edge of a cube holding one particle's share of the scaled volume: volume 99, 100 slots and
    // scale 1 give spacing 1.
    const double spacing = std::cbrt(scale.s * s.volume / (0.99 * static_cast<double>(n)));
    int64_t cells[3];
    double lattice = std::numeric_limits<double>::max();
    for (int k = 0; k < 3; ++k) {
      // Adding 1 guarantees at least one cell and keeps the pitch below the spacing: extent 10
      // with spacing 1 gives 11 cells of 0.909. The smallest pitch of the three axes then sets the
      // radius and the smoothing length.
      cells[k] = static_cast<int64_t>(std::floor(s.extent[k] / spacing)) + 1;
      lattice = std::min(lattice, s.extent[k] / static_cast<double>(cells[k]));
    }
    const double h = s.smoothing * lattice, r = s.radius_factor * lattice;
    const int64_t total = cells[0] * cells[1] * cells[2];
    points.resize(static_cast<size_t>(3 * total));
    // Byte flags let threads write neighbouring entries without a race, which the packed bits of
    // vector<bool> would not.
    flags.assign(static_cast<size_t>(total), 0);
#pragma omp parallel for schedule(static)
    for (int64_t c = 0; c < total; ++c) {
      // The last axis runs fastest. With 2 x 3 x 4 cells, c = 17 is i = 1, j = 1, l = 1.
      const int64_t i = c / (cells[1] * cells[2]), j = (c / cells[2]) % cells[1], l = c % cells[2];
      const int64_t ijk[3] = {i, j, l};
      std::array<double, 3> p{}, q{};
      for (int k = 0; k < 3; ++k)
        p[k] = s.lower[k] +
               (static_cast<double>(ijk[k]) + 0.5) / static_cast<double>(cells[k]) * s.extent[k];
      // The lattice is laid out in local coordinates; the transformed point is what gets tested
      // and stored.
      if (csys != 0) {
        csys_transform_coordinate_(p, q, csys, 0);
        p = q;
      }
      for (int k = 0; k < 3; ++k) points[static_cast<size_t>(3 * c + k)] = p[k];
      flags[static_cast<size_t>(c)] = accepted(d, s, p.data()) ? 1 : 0;
    }
    int64_t placed = 0;
    bool overflow = false;
    double largest = 0.0;
    for (int64_t c = 0; c < total; ++c) {
      if (!flags[static_cast<size_t>(c)]) continue;
      const int64_t b = s.first + placed;
      ++placed;
      // Points beyond the range are counted but not written, so the fill ratio shows the full
      // excess and no foreign slot is touched.
      if (placed > n) {
        overflow = true;
        continue;
      }
      const double* x = &points[static_cast<size_t>(3 * c)];
      put_position(a, b, x, s.mass);
      a.coord[kCoordWords * (b - 1) + 3] = static_cast<float>(r);
      a.rad[b - 1] = static_cast<float>(r);
      for (int k = 0; k < 3; ++k) a.velo[kVeloWords * (b - 1) + k] = 0.0f;
      a.active[b - 1] = 1;
      int32_t near[3] = {0, 0, 0};
      bool fixed = false;
      for (int k = 0; k < 3; ++k) {
        const double dl = x[k] - d.box.lo[k], dh = d.box.hi[k] - x[k];
        const int32_t fl = d.raw_flags[static_cast<size_t>(k)],
                      fh = d.raw_flags[static_cast<size_t>(k + 3)];
        // Cell centres lie half a pitch inside the lattice edge. Where that edge coincides with a
        // wall, the limit of 0.9 pitch catches the first layer (0.5) but not the second (1.5).
        // Flag 1 holds the one axis, flag 2 holds the particle in all three. Entries 0 to 2 are
        // the lower faces, 3 to 5 the upper ones.
        if ((dl < 0.9 * lattice && fl == 1) || (dh < 0.9 * lattice && fh == 1)) near[k] = 1;
        if ((dl < 0.9 * lattice && fl == 2) || (dh < 0.9 * lattice && fh == 2)) fixed = true;
      }
      a.clamp[b - 1] =
          fixed ? 7 : kClampCodes[static_cast<size_t>(near[0] + 2 * near[1] + 4 * near[2])];
      // Row of this particle among the SPH particles, counted from 1. The arrays below store one
      // property after another, ns values each: with ns = 1000 and j = 5 the sound speed is at 4,
      // the smoothing length at 1004 and the density at 2004.
      const int64_t j = s.sph_offset + (b - s.first) + 1;
      const int64_t ns = d.sph_count;
      if (a.cmat_sph != nullptr) {
        a.cmat_sph[j - 1] = static_cast<float>(s.sound_speed);
        a.cmat_sph[ns + j - 1] = static_cast<float>(h);
        a.cmat_sph[2 * ns + j - 1] = static_cast<float>(s.density);
      }
      if (a.hist != nullptr) {
        a.hist[(kHistSlide - 1) * ns + j - 1] = static_cast<float>(s.slide);
        if (s.material_type == 3 || s.material_type == 41)
          a.hist[(kHistStart - 1) * ns + j - 1] = static_cast<float>(s.start_value);
      }
      largest = std::max(largest, r);
    }
    out.count = std::min(placed, n);
    out.largest_radius = largest;
    out.smoothing_length = h;
    double q = static_cast<double>(placed) / static_cast<double>(n);
    // The unmodified ratio is kept for the stop tests, as q is raised below when there are too
    // many points.
    const double raw = q;
    if (q < 1.0) scale.upper = scale.upper < 0.0 ? scale.s : std::min(scale.upper, scale.s);
    if (q > 1.0) {
      scale.lower = scale.lower < 0.0 ? scale.s : std::max(scale.lower, scale.s);
      // Overshoots slightly towards fewer points: 1050 points for 1000 slots give q = 1.0605 and a
      // scale factor of about 1.02.
      q *= 1.01;
    }
    scale.next(q);
    // A late extra nudge towards larger cells for a search that still overflows.
    if (pass > 50 && overflow) scale.s *= 1.001;
    history.push_back(raw);
    // The same underfilled ratio as two passes ago means the search stands still or swings between
    // two scales, so the current filling is accepted.
    if (pass >= 7 && raw < 1.0 && history[history.size() - 3] == raw) break;
    // Underfilling below 98 percent is retried up to pass 10, overflow up to pass 100.
    if (!((pass < 10 && raw < 0.98) || (pass < 100 && overflow))) break;
  }
  out.first_radius = out.count > 0 ? a.rad[s.first - 1] : 0.0;
  return out;
}

// Fills the range from copies of a unit cube of packed spheres, for air, HE and soil particles.
// count_pass searches for the cube edge that yields the wanted number; write_pass then fills the
// slots once from the state the last count_pass left in e, cells, flags, draws and out.count.
Placed place_packed(const PlacementDomain& d, const Placement& s) {
  Arrays a;
  Placed out;
  const int64_t n = s.slots;
  if (n <= 0) return out;
  const std::span<const CubeSphere, kCubePoints> cube = packed_cube();
  const int64_t site = std::max(1, s.per_site);
  // A site is never split: 10 slots at 4 per site take 2 sites and leave 2 slots reserved.
  const int64_t fit = n / site;  // sites whose slots all fit the range
  const double base =
      std::cbrt(s.volume * static_cast<double>(site) * 1e4 / (0.99 * static_cast<double>(n)));
  const double sigma =
      s.kind == kKindSoil ? 0.0 : thermal_sigma(s.molar_mass, d.gas_constant, s.temperature);
  // Draws per placed site: three per gas particle.
  const int64_t draws_per_site = s.kind == kKindAir ? 3 : s.kind == kKindHe ? 3 * site : 0;
  Scale scale;
  std::vector<uint8_t> flags;
  std::vector<float> draws;
  double e = 0.0;
  int64_t cells[3] = {1, 1, 1};
  // Rebuilds a candidate's position from its number, so none are stored. It reads e and cells by
  // reference, which therefore must still belong to the pass whose flags are being read.
  auto point = [&](int64_t c, double* x) {
    const int64_t cell = c / kCubePoints, i = c % kCubePoints;
    const int64_t cx = cell / (cells[1] * cells[2]), cy = (cell / cells[2]) % cells[1],
                  cz = cell % cells[2];
    const CubeSphere& p = cube[static_cast<size_t>(i)];
    x[0] = s.lower[0] + e * (static_cast<double>(cx) + p.x);
    x[1] = s.lower[1] + e * (static_cast<double>(cy) + p.y);
    x[2] = s.lower[2] + e * (static_cast<double>(cz) + p.z);
  };
  // Tests every candidate of a pass at scale sc and draws the velocities of
  // the sites it places; returns the points found, placed or not.
  auto count_pass = [&](double sc, bool& overflow) {
    e = sc * base;
    for (int k = 0; k < 3; ++k) cells[k] = static_cast<int64_t>(std::floor(s.extent[k] / e)) + 1;
    const int64_t total = cells[0] * cells[1] * cells[2] * kCubePoints;
    flags.resize(static_cast<size_t>(total));
    int64_t found = 0;
#pragma omp parallel for schedule(static) reduction(+ : found)
    for (int64_t c = 0; c < total; ++c) {
      double x[3];
      point(c, x);
      const bool ok = accepted(d, s, x);
      flags[static_cast<size_t>(c)] = ok ? 1 : 0;
      found += ok;
    }
    // Only sites that fit are drawn for and later written, while the return value counts all found
    // sites, so that the caller sees the excess.
    const int64_t taken = std::min(found, fit);
    overflow = found > fit;
    draws.resize(static_cast<size_t>(taken * draws_per_site));
    expr::draw_uniform_floats(draws.data(), static_cast<int64_t>(draws.size()));
    out.count = taken * site;
    return found * site;
  };
  // Fills the slots from the candidates and draws of the last counted pass.
  auto write_pass = [&]() {
    clear_range(a, s);
    const double fraction = s.kind == kKindSoil ? s.fill : s.covolume;
    // Radii follow the cube root of the volume fraction, so eight times the fraction doubles them.
    // They also scale with the edge e of the final pass.
    const double rho_s = std::cbrt(fraction / (s.kind == kKindHe ? d.cube_first : d.cube_sum)) * e;
    const double rho_b = std::cbrt(0.45 / d.cube_sum) * e;
    const int64_t total = static_cast<int64_t>(flags.size());
    const int64_t taken = out.count / site;
    int64_t next = s.first, sites = 0;
    const float* u = draws.data();
    float scratch = 0.0f;
    double largest = 0.0;
    out.sites.clear();
    // Walks the candidates in the order of the count and stops after the sites that were drawn
    // for; the same order ties each draw to its particle.
    for (int64_t c = 0; c < total && sites < taken; ++c) {
      if (!flags[static_cast<size_t>(c)]) continue;
      ++sites;
      const double ri = cube[static_cast<size_t>(c % kCubePoints)].r;
      double x[3];
      point(c, x);
      // All particles of a site share one position and one mass.
      for (int64_t g = 0; g < site; ++g) put_position(a, next + g, x, s.mass);
      if (s.kind == kKindAir) {
        const int64_t b = next;
        double v2 = 0.0;
        for (int k = 0; k < 3; ++k) {
          // Takes three numbers per particle, which must match draws_per_site; an HE site of 4
          // particles uses 12.
          const double v = thermal_component(sigma, *u++, scratch);
          a.velo[kVeloWords * (b - 1) + k] = static_cast<float>(v);
          v2 += v * v;
        }
        const double r = rho_s * ri;
        a.coord[kCoordWords * (b - 1) + 3] = static_cast<float>(r);
        a.rad[b - 1] = static_cast<float>(r);
        a.xi[b - 1] = static_cast<float>(s.xi);
        a.eint[b - 1] = static_cast<float>(0.5 * s.xi * s.mass * v2);
        a.oxygen[b - 1] = static_cast<float>(s.mass * s.oxygen_fraction);
        a.active[b - 1] = 1;
        largest = std::max(largest, r);
      } else if (s.kind == kKindHe) {
        for (int64_t g = 0; g < site; ++g) {
          const int64_t b = next + g;
          double v2 = 0.0;
          for (int k = 0; k < 3; ++k) {
            const double v = thermal_component(sigma, *u++, scratch);
            // An HE particle starts at rest and inactive. Its drawn velocity goes into words 1 to
            // 3 of edet and the matching energy into word 4, while velo and eint stay zero.
            a.velo[kVeloWords * (b - 1) + k] = 0.0f;
            a.edet[kEdetWords * (b - 1) + k] = static_cast<float>(v);
            v2 += v * v;
          }
          a.edet[kEdetWords * (b - 1) + 3] = static_cast<float>(0.5 * s.xi * s.mass * v2);
          a.edet[kEdetWords * (b - 1) + 4] = 0.0f;
          a.eint[b - 1] = 0.0f;
          a.xi[b - 1] = static_cast<float>(s.xi);
          float* ci = &a.cinit[kCinitWords * (b - 1)];
          ci[0] = static_cast<float>(s.first_input);
          ci[1] = static_cast<float>(s.detonation_curve);
          ci[2] = 1.0f;
          ci[3] = static_cast<float>(rho_b * ri);
          ci[4] = static_cast<float>(rho_s * cube[0].r);
          // Every particle of the site gets its radius as coordinate 4.
          a.rad[b - 1] = static_cast<float>(rho_b * ri);
          a.coord[kCoordWords * (b - 1) + 3] = static_cast<float>(rho_b * ri);
          a.reactant[b - 1] = static_cast<float>(s.reactant * s.mass / s.density);
          // The lower limit on the divisor avoids a division by zero when no reactant is given.
          a.oxygen[b - 1] = static_cast<float>(s.density * s.oxygen / std::max(s.reactant, 1e-20));
          // A release of zero counts as not given and becomes 1; larger values are capped at 1.
          a.relrate[b - 1] = static_cast<float>(std::min(s.release == 0.0 ? 1.0 : s.release, 1.0));
          a.threshold[b - 1] =
              static_cast<float>(1.5 * d.gas_constant * s.threshold * s.mass * s.xi / s.molar_mass);
          // The sign tells the two meanings apart: a negative entry is the number of a velocity
          // curve, otherwise the entry is the velocity itself.
          a.vdet[b - 1] = s.velocity_curve != 0 ? -static_cast<float>(s.velocity_curve)
                                                : static_cast<float>(s.detonation_velocity);
          a.active[b - 1] = 0;
          // Records each particle's place within its site, from 0, in slot order.
          out.sites.push_back(static_cast<int32_t>(g));
        }
        // Uses the same radius as word 5 of cinit, not the one stored in rad and coord.
        largest = std::max(largest, rho_s * static_cast<double>(cube[0].r));
      } else {
        const int64_t b = next;
        const double r = rho_s * ri;
        for (int k = 0; k < 3; ++k) a.velo[kVeloWords * (b - 1) + k] = 0.0f;
        a.eint[b - 1] = 0.0f;
        a.xi[b - 1] = 0.0f;
        a.active[b - 1] = 1;
        a.coord[kCoordWords * (b - 1) + 3] = static_cast<float>(r);
        a.rad[b - 1] = static_cast<float>(r);
        if (a.cmat_soil != nullptr) {
          // Soil slots follow those of air and HE, so subtracting both counts gives the row in the
          // soil arrays, again counted from 1. With 100 air and 50 HE particles, slot 151 is row
          // 1.
          const int64_t j = b - d.air_count - d.he_count, ns = d.soil_count;
          const double k = s.stiffness * e;
          a.cmat_soil[j - 1] = static_cast<float>(k);
          a.cmat_soil[ns + j - 1] = static_cast<float>(s.friction);
          // Damping is given as a fraction of the critical value 2 * sqrt(k * m): 0.1 with k = 400
          // and m = 1 gives 4.
          a.cmat_soil[2 * ns + j - 1] = static_cast<float>(2.0 * s.damping * std::sqrt(k * s.mass));
          a.cmat_soil[3 * ns + j - 1] = static_cast<float>(s.shear_cap);
        }
        largest = std::max(largest, r);
      }
      next += site;
    }
    out.largest_radius = largest;
  };
  // Every pass fills the slots afresh; only the last pass's filling is
  // kept, so the earlier ones only count and draw.
  for (int32_t pass = 1;; ++pass) {
    bool overflow = false;
    const int64_t found = count_pass(scale.s, overflow);
    const double q = static_cast<double>(found) / static_cast<double>(n);
    scale.update(q);
    // This moves scale.s even when the search ends here, so write_pass has to rely on e and not on
    // the scale.
    scale.next(q);
    // Repeats while sites overflow or less than 98 percent is filled. From pass 18 an underfilled
    // result is accepted, and pass 20 ends the search in any case.
    if (!(pass < 20 && (overflow || q < 0.98) && (pass < 18 || q >= 1.0))) {
      // The passes may end on a scale that finds no point although a pass
      // at the lower bound filled the range: place at that bound.
      if (out.count == 0 && scale.lower >= 0.0) count_pass(scale.lower, overflow);
      write_pass();
      break;
    }
  }
  out.first_radius = out.count > 0 ? a.rad[s.first - 1] : 0.0;
  return out;
}

// Writes the placed grains as a keyword text file, one sphere per particle, with the particle
// index as its number. It reads the coordinates back from the database, so it must run after the
// placement.
void write_grain_file(int32_t position, int32_t grains, int64_t first, int64_t placed) {
  const float* coord = &db_at(slot::ip_pdomain_coord, 1);
  std::string text;
  text.reserve(static_cast<size_t>(placed) * 64 + 64);
  text += "*PARAMETER_DEFAULT\n";
  text += "N = " + fort_i(grains, 8) + "\n";
  // The radius of the first grain stands for all spheres, which refer to it as R; with nothing
  // placed it is zero.
  text += "R = " + fort_e(placed > 0 ? coord[kCoordWords * (first - 1) + 3] : 0.0f, 10, 3) + "\n";
  for (int64_t i = first; i < first + placed; ++i) {
    const float* x = &coord[kCoordWords * (i - 1)];
    text += "*COMPONENT_SPHERE\n";
    text += fort_i(i, 8) + "," + fort_i(1, 8) + ", [%N]\n";
    text +=
        fort_e(x[0], 10, 3) + "," + fort_e(x[1], 10, 3) + "," + fort_e(x[2], 10, 3) + ", [%R]\n";
  }
  text += "*END\n";
  // The folder is taken by its stored length, and no separator is added before the file name.
  const std::string folder(file_names_.folder, static_cast<size_t>(file_names_.folder_length));
  write_file_whole(folder + "grains_" + std::to_string(position) + ".k", text);
}

}  // namespace pdomain
