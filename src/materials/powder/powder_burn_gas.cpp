// Powder burn, the parts that do not move the burning surface: the gas
// particles released on burning faces, the gas state sampled around the
// grains, the grains without stiffness moved as rigid bodies, and the work
// done on them taken out of the gas.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "materials/models/mat_powder_burn.h"
#include "materials/powder/powder_burn.h"
#include "numerics.h"
#include "units_system.h"

// ---- Gas release ----------------------------------------------------------------------

double powder_uniform_draw_(int64_t particle) {
  // splitmix64 of the particle index; the top 53 bits as a fraction of 1.
  uint64_t z = static_cast<uint64_t>(particle) + 0x9e3779b97f4a7c15ULL;
  // The shifts and multiplications spread every bit of the index over the whole word, so
  // neighbouring particles get unrelated draws. No state is kept: the same index gives the same
  // draw in any run and any order of calls.
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  // Dropping 11 of the 64 bits leaves an integer below 2^53, which a double holds exactly. The
  // result lies in [0, 1) and never reaches 1, which the face search in release_gas_particles_
  // relies on.
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// Converts burnt mass to whole particles and hands the remainder back through rest, so no mass is
// lost between calls. With burnt = 2.5 and mp = 1, ten free particles give n = 2 and rest = 0.5;
// one free particle gives n = 1 and rest = 1.5.
int32_t particles_from_burnt_mass_(double burnt, double mp, int64_t available, double& rest) {
  rest = burnt;
  // The negated comparisons also catch NaN. On this exit rest still equals burnt, so the mass
  // waits for a later call.
  if (!(mp > 0.0) || available <= 0 || !(burnt >= mp)) return 0;
  const double whole = std::floor(burnt / mp);
  // The cap is applied while the value is still a double, because casting an oversized double to
  // an integer is undefined. It also keeps n inside int32_t for the return.
  const int64_t n = std::min<int64_t>(available, static_cast<int64_t>(std::min(whole, 2.0e9)));
  rest = burnt - static_cast<double>(n) * mp;
  return static_cast<int32_t>(n);
}

// Fills particles first to first + n - 1 (1-based), placing them on faces drawn in proportion to
// their share of the cumulative sum. The caller must pass faces with running sums in cumulative
// and arrays long enough for the range. The sums are normalised in place, so the caller's values
// change.
void release_gas_particles_(GasParticles& p, int64_t first, int32_t n, std::vector<BurnFace>& faces,
                            double rp, double mp, double gamma, double e0,
                            double& unreleased_energy) {
  if (n < 1 || faces.empty()) return;
  // The floor avoids a division by zero when all faces have zero area. The sums before the last
  // then stay 0 and the last is set to 1, so any draw above 0 lands on the last face.
  const double total = std::max(faces.back().cumulative, 1e-20);
  for (BurnFace& f : faces) f.cumulative /= total;
  faces.back().cumulative = 1.0;
  // Ratio of internal to translational energy of the gas. For gamma = 1.4 it is 0.26667 / 0.4 =
  // 2/3, and for a monatomic gas with gamma = 5/3 it is 0. Gamma must not be 1.
  const double xi = (5.0 / 3.0 - gamma) / (gamma - 1.0);
  // Chosen so that 0.5 * vc^2 * (1 + xi) = e0, which means translational and internal energy
  // together make up e0 per unit mass.
  const double vc = std::sqrt(2.0 * e0 / (1.0 + xi));
  for (int32_t i = 0; i < n; ++i) {
    const int64_t q = first + i;  // 1-based particle index
    const int64_t k = q - 1;
    const double u = powder_uniform_draw_(q);
    // The first sum that reaches u wins, so a face is hit with a probability equal to its own step
    // in the sums. With sums 0.2, 0.7 and 1.0, a draw of 0.5 picks the second face, which takes
    // half of the particles on average.
    const auto pick = std::find_if(faces.begin(), faces.end(),
                                   [u](const BurnFace& f) { return f.cumulative >= u; });
    const BurnFace& f = pick != faces.end() ? *pick : faces.back();
    p.active[k] = 1;
    p.mass[k] = static_cast<float>(mp);
    float* old = p.old_coord + GasParticles::kOldCoordWords * k;
    for (int d = 0; d < 3; ++d) {
      p.coord[4 * k + d] = static_cast<float>(f.centre[d]);
      // The previous position lies one radius back along the normal, so the path from old to
      // current position runs in the direction of the velocity set below.
      old[d] = static_cast<float>(f.centre[d] - rp * f.normal[d]);
      p.velo[4 * k + d] = static_cast<float>(0.1 * vc * f.normal[d]);
    }
    old[3] = 0.0f;
    // The fourth words of coord and velo repeat the radius and the mass held in rad and mass. Code
    // that changes one copy has to change the other.
    p.coord[4 * k + 3] = static_cast<float>(rp);
    p.velo[4 * k + 3] = static_cast<float>(mp);
    p.rad[k] = static_cast<float>(rp);
    p.xi[k] = static_cast<float>(xi);
    // The directed velocity of 0.1 vc carries 0.01 * 0.5 * mp * vc^2. The remaining 0.99 of the
    // translational energy goes in here with the internal part, so the particle's total is (1 +
    // xi) * 0.5 * mp * vc^2 = mp * e0.
    p.eint[k] = static_cast<float>((0.99 + xi) * 0.5 * mp * vc * vc);
    p.tinit[k] = 0.0f;
    p.leak[k] = 0;
    p.tdeath[k] = 1e20f;
    // The energy the particle holds as stored leaves the unreleased powder.
    const double m = p.mass[k];
    // Summed from the stored floats, not from mp * e0, so that the amount deducted matches what
    // the gas arrays contain after rounding.
    double v2 = 0.0;
    for (int d = 0; d < 3; ++d) v2 += static_cast<double>(p.velo[4 * k + d]) * p.velo[4 * k + d];
    const double held = static_cast<double>(p.eint[k]) + 0.5 * m * v2;
    unreleased_energy = std::max(0.0, unreleased_energy - held);
  }
}

// Removes work by scaling the internal energy of all counted particles by one factor, which keeps
// their relative energies. With a total of 100 and work of 25 the factor is 0.75. The return value
// tells slowburn_adjust_energy_ whether it may clear its work account.
bool powder_take_work_from_gas_(GasParticles& p, double work) {
  if (!(work > 0.0) || p.count < 1) return false;
  double c = 0.0;
  // The filter here and in the scaling loop must stay the same. If they differed, the energy taken
  // out would no longer equal work.
  for (int64_t k = 0; k < p.count; ++k)
    if (p.active[k] == 1 && p.leak[k] != 1) c += p.eint[k];
  if (c == 0.0) return false;
  // Work larger than the total gives a factor of 0, so internal energy does not go negative.
  const double scale = std::max((c - work) / c, 0.0);
  for (int64_t k = 0; k < p.count; ++k)
    if (p.active[k] == 1 && p.leak[k] != 1) p.eint[k] = static_cast<float>(p.eint[k] * scale);
  return true;
}

// ---- Gas sampling -----------------------------------------------------------------------

double powder_relax_(double old, double sample, double dt, double ti) {
  // Exponential approach to the sample with time constant ti; a ti of zero or less takes the
  // sample at once. With dt = ti the weight is 0.632, so an old value of 300 and a sample of 1000
  // give about 742. The exponential keeps the weight below or at 1 for large steps.
  const double w = ti > 0.0 ? 1.0 - std::exp(-dt / ti) : 1.0;
  return old * (1.0 - w) + sample * w;
}

// The higher of the two temperatures. Written this way round, a NaN gas temperature falls back to
// the grain's.
double powder_point_temperature_(double gas, double grain) {
  return gas >= grain ? gas : grain;
}

// Chooses near-cubic cells, with no more than k in total; k must be at least 1. For edges 4, 2, 1
// and k = 8 the cell size is 1 and the counts are 4, 2, 1.
void powder_grid_cells_(const double* edge, int64_t k, int32_t* n) {
  const double h = std::cbrt(edge[0] * edge[1] * edge[2] / static_cast<double>(k));
  for (int d = 0; d < 3; ++d) n[d] = std::max(1, static_cast<int32_t>(edge[d] / h));
  // Raising a thin direction to one cell can push the product over k. Edges 10, 10, 0.1 with k =
  // 10 start at 10 x 10 x 1 and shrink together to 3 x 3 x 1. Tied directions drop together, and
  // the loop ends at 1 x 1 x 1 at the latest.
  while (static_cast<int64_t>(n[0]) * n[1] * n[2] > k) {
    const int32_t largest = std::max({n[0], n[1], n[2]});
    for (int d = 0; d < 3; ++d)
      if (n[d] == largest) --n[d];
  }
}

// Returns the 0-based flat cell index with x running fastest, or -1 outside the grid. In a 4 x 2 x
// 1 grid, cell (1, 1, 0) has index 1 + 4 * 1 = 5.
int64_t powder_grid_cell_(const double* x, const double* lo, const double* h, const int32_t* n) {
  int64_t i[3];
  for (int d = 0; d < 3; ++d) {
    // Truncated toward zero: a point less than one cell below the box falls
    // in its first cell.
    const double r = (x[d] - lo[d]) / h[d];
    // Rejects NaN and values too large for int64_t before the cast, which would be undefined for
    // them.
    if (!(std::fabs(r) < 4.0e18)) return -1;
    i[d] = static_cast<int64_t>(r);
    if (i[d] < 0 || i[d] >= n[d]) return -1;
  }
  return i[0] + n[0] * (i[1] + int64_t{n[1]} * i[2]);
}

// Collects raw pointers into the database arrays. Here count is the full length of the mass array,
// which gas_particles replaces with the number given by idata.
GasParticles gas_particle_views() {
  GasParticles p;
  p.active = db_view(slot::ip_pdomain_active).data();
  p.mass = db_view(slot::ip_pdomain_mass).data();
  p.coord = db_view(slot::ip_pdomain_coord).data();
  p.old_coord = db_view(slot::ip_pdomain_old_coord).data();
  p.velo = db_view(slot::ip_pdomain_velo).data();
  p.xi = db_view(slot::ip_pdomain_xi).data();
  p.eint = db_view(slot::ip_pdomain_eint).data();
  p.rad = db_view(slot::ip_pdomain_rad).data();
  p.tinit = db_view(slot::ip_pdomain_tinit).data();
  p.leak = db_view(slot::ip_pdomain_leak).data();
  p.tdeath = db_view(slot::ip_pdomain_tdeath).data();
  p.count = static_cast<int64_t>(db_view(slot::ip_pdomain_mass).size());
  return p;
}

namespace {

// Views over the particle arrays when the domain holds particles.
bool gas_particles(GasParticles& p) {
  const DbView<int32_t> idata = db_view(slot::ip_pdomain_idata);
  if (idata.size() < 3) return false;
  p.count = int64_t{idata[0]} + idata[1];
  if (p.count < 1) return false;
  const DbView<float> mass = db_view(slot::ip_pdomain_mass);
  // A mass array shorter than the stated count is treated as no particles, which avoids reading
  // past its end.
  if (static_cast<int64_t>(mass.size()) < p.count) return false;
  // The assignment below overwrites the whole struct, count included, so the number is kept aside
  // and put back.
  const int64_t count = p.count;
  p = gas_particle_views();
  p.count = count;
  return true;
}

// Returns 0 when the powder-burn arrays are empty, so loops over the grains simply do not run.
int32_t grain_count() {
  const DbView<int32_t> idata = db_view(slot::ip_sburn_idata);
  return idata.size() >= 1 ? idata[0] : 0;
}

// Both m and k are 1-based, with 200 words per material: m = 3, k = 20 reads entry 420.
double mat_value(int32_t m, int k) {
  return db_at(slot::ip_mat_parm, 200LL * (m - 1) + k);
}

// Exterior grain nodes that are not free nodes.
template <class F>
void for_surface_nodes(int32_t g, F&& f) {
  for (int32_t k = db_at(slot::ip_sburn_ptr_node, g); k < db_at(slot::ip_sburn_ptr_node, g + 1);
       ++k) {
    const int32_t d = db_at(slot::ip_sburn_node, k);
    if (db_at(slot::ip_node_ext, d) == 0 || db_at(slot::ip_node_free, d) == 1) continue;
    f(d);
  }
}

// History 1-4 of the propellant points of the grain's elements.
void write_grain_history(int32_t g) {
  const double t_gas = grain_r(g, grain_real::kGasTemperature);
  const double t_grain = grain_r(g, grain_real::kTemperature);
  const double temperature = powder_point_temperature_(t_gas, t_grain);
  const double m0 = grain_r(g, grain_real::kInitialMass);
  // Burnt mass fraction: an initial mass of 2 and a current mass of 1.5 give 0.25. A grain without
  // initial mass counts as unburnt instead of dividing by zero.
  const double burnt = m0 != 0.0 ? 1.0 - grain_r(g, grain_real::kMass) / m0 : 0.0;
  double speed = 0.0;
  for (int d = 0; d < 3; ++d)
    speed += grain_r(g, grain_real::kGasVelocity + d) * grain_r(g, grain_real::kGasVelocity + d);
  speed = std::sqrt(speed);
  const double values[4] = {temperature, grain_r(g, grain_real::kPressure), burnt, speed};
  const std::vector<uint8_t>& propellant = grain_propellant_flags();
  for (int32_t k = db_at(slot::ip_sburn_ptr_element, g);
       k < db_at(slot::ip_sburn_ptr_element, g + 1); ++k) {
    // Elements of other materials touching the grain keep their own history.
    if (propellant[k - 1] == 0) continue;
    const int32_t e = db_at(slot::ip_sburn_element, 2LL * k - 1);
    const int32_t c = db_at(slot::ip_sburn_element, 2LL * k);
    const ClassArrays& a = class_arrays(c);
    // Points at the first history word of the element. Consecutive points lie powder_hist::kCount
    // words apart, and the first four words of each are overwritten.
    double* h = &db_at(a.history, db_at(a.lochis, e));
    for (int32_t p = 0; p < kClassPoints[c]; ++p)
      for (int j = 0; j < 4; ++j) h[int64_t{powder_hist::kCount} * p + j] = values[j];
  }
}

}  // namespace

// Bins the gas particles on a grid around all grains, averages the cells at each grain's surface
// nodes by nodal area, relaxes the stored gas state towards that average, then copies the state to
// the element history. The history step comes last because it reads the relaxed values.
void slowburn_update_temperature_() {
  const int32_t grains = grain_count();
  if (grains < 1) return;
  const double* x = db_view(slot::ip_node_coord).data();
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int32_t g = 1; g <= grains; ++g)
    for_surface_nodes(g, [&](int32_t d) {
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], x[3LL * (d - 1) + k]);
        hi[k] = std::max(hi[k], x[3LL * (d - 1) + k]);
      }
    });
  // The margin is a tenth of the largest extent on each side, so a flat arrangement still gets a
  // volume. Extents 10, 4, 0 give a margin of 1 and edges 12, 6, 2.
  const double delta = 0.1 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  double edge[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] -= delta;
    hi[k] += delta;
    edge[k] = hi[k] - lo[k];
  }
  // Catches two cases: grains reduced to a single point, and no surface node at all, where lo and
  // hi keep their reversed start values and the product is negative. The histories are not written
  // on this exit either.
  if (!(edge[0] * edge[1] * edge[2] > 0.0)) return;

  GasParticles p;
  if (gas_particles(p)) {
    // No more cells than particles, and at most 20000, which bounds the memory and keeps the
    // average at one particle or more per cell.
    const int64_t k = std::min<int64_t>(p.count, 20000);
    int32_t n[3];
    powder_grid_cells_(edge, k, n);
    const double h[3] = {edge[0] / n[0], edge[1] / n[1], edge[2] / n[2]};
    const int64_t cells = int64_t{n[0]} * n[1] * n[2];
    std::vector<double> mass(cells, 0.0), energy(cells, 0.0), momentum(3 * cells, 0.0);
    for (int64_t q = 0; q < p.count; ++q) {
      if (p.active[q] == 0) continue;
      const double y[3] = {p.coord[4 * q], p.coord[4 * q + 1], p.coord[4 * q + 2]};
      const int64_t c = powder_grid_cell_(y, lo, h, n);
      if (c < 0) continue;
      const double m = p.mass[q];
      const double v[3] = {p.velo[4 * q], p.velo[4 * q + 1], p.velo[4 * q + 2]};
      double e = m * 0.5 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      // e/xi has no finite value for a monatomic gas (xi = 0): left out.
      if (p.xi[q] > 0.0f) e += static_cast<double>(p.eint[q]) / p.xi[q];
      mass[c] += m;
      energy[c] += e;
      for (int d = 0; d < 3; ++d) momentum[3 * c + d] += m * v[d];
    }
    const double fv = model_scale_factor(kQuantityVelocity);
    const double w_dt = rg(kTimeStep);
    for (int32_t g = 1; g <= grains; ++g) {
      double weight = 0.0, t_sum = 0.0, v_sum[3] = {0.0, 0.0, 0.0};
      for_surface_nodes(g, [&](int32_t d) {
        const int64_t c = powder_grid_cell_(x + 3LL * (d - 1), lo, h, n);
        if (c < 0) return;
        const double a = db_at(slot::ip_node_area, d);
        // The area counts before the test for an empty cell, so a node without gas lowers the
        // average. Two nodes of equal area, one at 1000 and one in an empty cell, give 500. Nodes
        // outside the grid do not count at all.
        weight += a;
        if (mass[c] == 0.0) return;
        // Energy over mass is a velocity squared, which is why the velocity factor enters twice.
        t_sum += a * (energy[c] / mass[c]) * fv * fv / 860.1206896551723;
        for (int j = 0; j < 3; ++j) v_sum[j] += a * momentum[3 * c + j] / mass[c];
      });
      double t_sample = 0.0, v_sample[3] = {0.0, 0.0, 0.0};
      // Without any weighted node the samples stay zero and the stored gas state decays towards
      // zero.
      if (weight != 0.0) {
        t_sample = t_sum / weight;
        for (int j = 0; j < 3; ++j) v_sample[j] = v_sum[j] / weight;
      }
      const int32_t m = grain_i(g, grain_int::kMaterial);
      const double ti = mat_value(m, powder_slot::kRelaxationTime + 1);
      double& tg = grain_r(g, grain_real::kGasTemperature);
      tg = powder_relax_(tg, t_sample, w_dt, ti);
      for (int j = 0; j < 3; ++j) {
        double& vg = grain_r(g, grain_real::kGasVelocity + j);
        vg = powder_relax_(vg, v_sample[j], w_dt, ti);
      }
    }
  }
  // Without particles the gas state of the grains keeps its last values.
  for (int32_t g = 1; g <= grains; ++g) write_grain_history(g);
}

// ---- Rigid grains ----------------------------------------------------------------------

namespace {

// c must not overlap a or b, since its entries are written while the inputs are still being read.
void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// y = A x, A column by column.
void apply(const double* a, const double* x, double* y) {
  for (int i = 0; i < 3; ++i) y[i] = a[i] * x[0] + a[i + 3] * x[1] + a[i + 6] * x[2];
}

}  // namespace

// Writes the 3 x 3 matrix, column by column, that turns a vector by the angle |w| dt about w. A
// zero w leaves the identity set at the start and avoids dividing by its length.
void rigid_rotation_(const double* w, double dt, double* r) {
  const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  for (int k = 0; k < 9; ++k) r[k] = k % 4 == 0 ? 1.0 : 0.0;
  if (len == 0.0) return;
  const double a[3] = {w[0] / len, w[1] / len, w[2] / len};
  const double ax = std::fabs(w[0]), ay = std::fabs(w[1]), az = std::fabs(w[2]);
  double p[3];
  // Builds a vector perpendicular to w from its largest component, so that its length cannot
  // vanish. For w = (0, 0, 5) this gives p = (1, 0, 0) and q = (0, 1, 0), and the result turns x
  // towards y.
  if (ax >= ay && ax >= az)
    p[0] = -w[1], p[1] = w[0], p[2] = 0.0;
  else if (ay >= az)
    p[0] = 0.0, p[1] = -w[2], p[2] = w[1];
  else
    p[0] = w[2], p[1] = 0.0, p[2] = -w[0];
  const double pl = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  for (double& v : p) v /= pl;
  double q[3];
  cross(a, p, q);
  const double th = len * dt, c = std::cos(th), s = std::sin(th);
  // R = B Rz Bt with B = [p q a]: R = c (p pt + q qt) + s (q pt - p qt) + a at.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      r[3 * j + i] = c * (p[i] * p[j] + q[i] * q[j]) + s * (q[i] * p[j] - p[i] * q[j]) + a[i] * a[j];
}

// Moves one grain as a rigid body and returns the work of the nodal impulses. It sums mass,
// inertia, force and moment over the nodes, updates the grain's velocity and spin, then derives
// nodal velocities from the rigid motion. The nodal coordinates are left alone, and dt must not be
// zero.
double rigid_grain_advance_(RigidNodes& nodes, double* state, double dt, double half_step) {
  // state points at the kVelocity word of the grain record, so the other fields are reached by
  // their distance from that word.
  double* v = state + grain_real::kVelocity - grain_real::kVelocity;
  double* w = state + grain_real::kAngularVelocity - grain_real::kVelocity;
  double* centre = state + grain_real::kCentre - grain_real::kVelocity;
  double& started = state[grain_real::kRigidStarted - grain_real::kVelocity];
  const int64_t n = nodes.count;
  double mass = 0.0, mx[3] = {0.0, 0.0, 0.0};
  for (int64_t k = 0; k < n; ++k) {
    mass += nodes.mass[k];
    for (int j = 0; j < 3; ++j) mx[j] += nodes.mass[k] * nodes.coord[3 * k + j];
  }
  // A grain without mass returns before its record or its nodes are touched.
  if (mass == 0.0) return 0.0;
  const double xc[3] = {mx[0] / mass, mx[1] / mass, mx[2] / mass};
  double inertia[9] = {}, force[3] = {}, moment[3] = {}, momentum[3] = {}, spin[3] = {};
  for (int64_t k = 0; k < n; ++k) {
    const double m = nodes.mass[k];
    const double* x = nodes.coord + 3 * k;
    const double r[3] = {x[0] - xc[0], x[1] - xc[1], x[2] - xc[2]};
    const double rr = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) inertia[3 * j + i] += m * ((i == j ? rr : 0.0) - r[i] * r[j]);
    double rf[3], ru[3];
    cross(r, nodes.force + 3 * k, rf);
    cross(r, nodes.velo + 3 * k, ru);
    for (int j = 0; j < 3; ++j) {
      force[j] += nodes.force[3 * k + j];
      moment[j] += rf[j];
      momentum[j] += m * nodes.velo[3 * k + j];
      spin[j] += m * ru[j];
    }
  }
  double inverse[9], det;
  inv_3x3_(inertia, inverse, det);
  const double trace = (inertia[0] + inertia[4] + inertia[8]) / 3.0;
  // All mass on a point or a line: no rotation is driven, the spin stays.
  const bool rotates = det > 1e-12 * trace * trace * trace;
  if (started == 0.0) {
    // The first update takes the grain's momentum and spin from its nodes.
    for (int j = 0; j < 3; ++j) v[j] = momentum[j] / mass;
    if (rotates) apply(inverse, spin, w);
    started = 1.0;
  }
  double alpha[3] = {0.0, 0.0, 0.0};
  if (rotates) apply(inverse, moment, alpha);
  for (int j = 0; j < 3; ++j) {
    // The kick is split into two halves. The rotation below uses the spin after the first half,
    // while the centre moves with the velocity after both.
    v[j] += 0.5 * half_step * force[j] / mass;
    w[j] += 0.5 * half_step * alpha[j];
  }
  double r[9];
  rigid_rotation_(w, dt, r);
  for (int j = 0; j < 3; ++j) {
    v[j] += 0.5 * half_step * force[j] / mass;
    w[j] += 0.5 * half_step * alpha[j];
    // Positions advance over the step itself (velocities over the mean step).
    centre[j] = xc[j] + dt * v[j];
  }
  double work = 0.0;
  for (int64_t k = 0; k < n; ++k) {
    const double* x = nodes.coord + 3 * k;
    const double rel[3] = {x[0] - xc[0], x[1] - xc[1], x[2] - xc[2]};
    double moved[3];
    apply(r, rel, moved);
    for (int j = 0; j < 3; ++j) {
      const double old_velocity = nodes.velo[3 * k + j];
      // The velocity that carries the node from its present position to its rigid position in
      // exactly one dt.
      const double new_velocity = (moved[j] + centre[j] - x[j]) / dt;
      nodes.velo[3 * k + j] = new_velocity;
      nodes.acc[3 * k + j] = 0.0;
      // Impulse times the mean of old and new velocity: an impulse of 2 with velocities 1 and 3
      // adds 4. The old velocity has to be read before it is overwritten. A null impulse gives no
      // work.
      if (nodes.impulse != nullptr)
        work += 0.5 * nodes.impulse[3 * k + j] * (new_velocity + old_velocity);
    }
  }
  return work;
}

void slowburn_rigid_update_() {
  const double dt = rg(kTimeStep);
  // Mean of the previous and current step, used for the velocity change: steps of 1 and 3 give 2.
  const double half_step = 0.5 * (rg(kPreviousTimeStep) + dt);
  rg(kAveragedStep) = half_step;
  const int32_t grains = grain_count();
  double work = 0.0;
  double* xs = db_view(slot::ip_node_coord).data();
  double* vs = db_view(slot::ip_node_velo).data();
  double* as = db_view(slot::ip_node_acc).data();
  const double* fs = db_view(slot::ip_node_force).data();
  const double* ms = db_view(slot::ip_node_mass).data();
  const int32_t* free_flag = db_view(slot::ip_node_free).data();
  const DbView<double> impulse = db_view(slot::ip_sburn_impulse);
  // Static so that the buffers keep their capacity between grains and calls. They are shared, so
  // two threads must not run this function at once.
  static std::vector<double> m, x, v, a, f, j;
  static std::vector<int32_t> ids;
  for (int32_t g = 1; g <= grains; ++g) {
    if (mat_value(grain_i(g, grain_int::kMaterial), powder_slot::kYoungsModulus + 1) > 0.0)
      continue;
    m.clear(), x.clear(), v.clear(), a.clear(), f.clear(), j.clear(), ids.clear();
    for (int32_t k = db_at(slot::ip_sburn_ptr_node, g); k < db_at(slot::ip_sburn_ptr_node, g + 1);
         ++k) {
      const int32_t d = db_at(slot::ip_sburn_node, k);
      if (free_flag[d - 1] == 1) continue;
      ids.push_back(d);
      m.push_back(ms[d - 1]);
      for (int i = 0; i < 3; ++i) {
        x.push_back(xs[3LL * (d - 1) + i]);
        v.push_back(vs[3LL * (d - 1) + i]);
        a.push_back(as[3LL * (d - 1) + i]);
        f.push_back(fs[3LL * (d - 1) + i]);
        // Impulses are stored per entry of the grain node list, not per node ID, hence k and not
        // d. Entries beyond the array count as zero.
        const int64_t e = 3LL * (k - 1) + i;
        j.push_back(e < static_cast<int64_t>(impulse.size()) ? impulse[e] : 0.0);
      }
    }
    // The pointers are taken after the last push_back, since growth of a vector can move its
    // storage.
    RigidNodes nodes{static_cast<int64_t>(ids.size()), m.data(), x.data(), v.data(), a.data(),
                     f.data(), j.data()};
    work += rigid_grain_advance_(nodes, &grain_r(g, grain_real::kVelocity), dt, half_step);
    for (size_t k = 0; k < ids.size(); ++k)
      for (int i = 0; i < 3; ++i) {
        vs[3LL * (ids[k] - 1) + i] = v[3 * k + i];
        as[3LL * (ids[k] - 1) + i] = a[3 * k + i];
      }
  }
  // Work adds up here until slowburn_adjust_energy_ has taken it out of the gas.
  db_at(slot::ip_sburn_rdata, 1) += work;
}

void slowburn_adjust_energy_() {
  GasParticles p;
  const double b = db_at(slot::ip_sburn_rdata, 1);
  const DbView<int32_t> idata = db_view(slot::ip_pdomain_idata);
  if (idata.size() < 3 || idata[2] < 1 || !gas_particles(p)) return;
  // Limits the energy removal to the first idata[2] particles.
  p.count = std::min<int64_t>(p.count, idata[2]);
  // The account is cleared only after the gas has paid. If no particle could give energy, the work
  // stays and is tried again with the next call.
  if (powder_take_work_from_gas_(p, b)) db_at(slot::ip_sburn_rdata, 1) = 0.0;
}
