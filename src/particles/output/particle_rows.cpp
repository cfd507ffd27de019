// History rows of the particle domain: one row of "particle_domain.out" and
// one row of "particle_sub_domain.out" per sub-domain number at each output
// time.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fortio.h"
#include "globals.h"
#include "particles/particle_domain.h"
#include "units.h"

namespace pdomain {
namespace {

constexpr int kDomainUnit = 129;     // "particle_domain.out"
constexpr int kSubdomainUnit = 130;  // "particle_sub_domain.out"

// Sub-domain table: mass, mean velocity (3), momentum (3), kinetic,
// internal, chemical energy, oxygen, particle count.
struct SubdomainRow {
  double mass = 0, velocity[3] = {}, momentum[3] = {}, kinetic = 0, internal = 0, chemical = 0,
         oxygen = 0, count = 0;
};

// Sums the particles into one row per sub-domain number, then adds velocity and internal energy in
// a second pass. Rows start at zero, so a number without particles still gives a row.
std::vector<SubdomainRow> subdomain_table(const ParticleArrays& a) {
  const KindRanges& k = a.kinds;
  const int32_t n = k.total();
  int32_t largest = 0;
  // Leaked particles are included in this search, so the table does not get shorter merely because
  // the particles of the last sub-domain have leaked.
  for (int32_t i = 1; i <= n; ++i) largest = std::max(largest, a.type[i - 1]);
  // The table holds every sub-domain number up to the largest, also past
  // the 500 the set-up reserves.
  std::vector<SubdomainRow> rows(static_cast<size_t>(std::max(largest, 0)));
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t leak = a.leak[i - 1];
    // A leaked particle is skipped only when its first element word is 0. With another value it
    // passes on to the energy sums below, though mass, momentum, count and oxygen still require a
    // leak flag of 0.
    if (leak == 1 && a.element[2 * (i - 1)] == 0) continue;
    const int32_t s = a.type[i - 1];
    if (s < 1) continue;
    SubdomainRow& r = rows[static_cast<size_t>(s - 1)];
    const double m = a.mass[i - 1];
    const float* v = a.velo + 4 * (i - 1);
    if (leak == 0) {
      r.mass += m;
      for (int c = 0; c < 3; ++c) r.momentum[c] += m * v[c];
      r.count += 1;
      if (k.is_air(i)) r.oxygen += a.oxygen[i - 1];
    }
    // Particles of this kind add to the chemical column: a stored energy, the reactant term and
    // the kinetic energy of the first three edet values. The kinetic column takes only particles
    // that are neither this kind nor air.
    if (k.is_he(i)) {
      const float* ed = a.edet + 5 * (i - 1);
      const double e2 = double{ed[0]} * ed[0] + double{ed[1]} * ed[1] + double{ed[2]} * ed[2];
      r.chemical += ed[3] + a.reactant[i - 1] + 0.5 * m * e2;
    } else if (!k.is_air(i)) {
      r.kinetic += 0.5 * m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    }
  }
  const int32_t sph_records = a.idata[dint::kSphSubdomains - 1];
  for (size_t s = 0; s < rows.size(); ++s) {
    SubdomainRow& r = rows[s];
    // The floor on the mass avoids dividing zero by zero: a row without mass has no momentum
    // either and gets velocity 0. Mass 2 with momentum 6 gives 3.
    for (int c = 0; c < 3; ++c) r.velocity[c] = r.momentum[c] / std::max(r.mass, 1e-20);
    // Internal energy comes from the SPH record whose sixth word names this sub-domain; for record
    // 2 that is isph[105]. The first match wins, and a sub-domain without one keeps 0.
    for (int32_t q = 1; q <= sph_records && a.isph != nullptr; ++q)
      if (a.isph[100 * (q - 1) + 5] == static_cast<int32_t>(s + 1)) {
        r.internal = a.rsph[q - 1];
        break;
      }
  }
  return rows;
}

}  // namespace

// Writes each row only if its own unit is open, so either file can be active without the other.
void particle_domain_write_rows_(const ParticleArrays& a, const StepSums& s) {
  const double t = rg(kCurrentTime);
  if (unit_is_open(kDomainUnit)) {
    const double m[4][3] = {
        {s.momentum[0][0], s.momentum[0][1], s.momentum[0][2]},
        {s.momentum[1][0], s.momentum[1][1], s.momentum[1][2]},
        {s.momentum[2][0], s.momentum[2][1], s.momentum[2][2]},
        {s.momentum[3][0], s.momentum[3][1], s.momentum[3][2]},
    };
    // The values must match the format in number and order: the time, 27 reals, one integer. For
    // air and the next kind the bulk part is taken out of the total, so internal 5, kinetic 3 and
    // bulk 2 give the columns 2 and 6.
    fwrite_unit(kDomainUnit, "(e13.6,27e13.5,i10)",
                {t,
                 s.bulk_air,
                 s.internal_air + s.kinetic_air - s.bulk_air,
                 s.bulk_he,
                 s.internal_he + s.kinetic_he - s.bulk_he,
                 s.chemical_he,
                 s.kinetic_soil,
                 s.soil_elastic,
                 s.soil_friction,
                 s.soil_damping,
                 s.kinetic_sph,
                 s.sph_deviatoric + s.sph_volumetric,
                 s.sph_damping,
                 s.sph_plastic,
                 rg(kParticleEnergyFirst + 2),
                 rg(kParticleEnergyAccount),
                 m[0][0],
                 m[0][1],
                 m[0][2],
                 m[1][0],
                 m[1][1],
                 m[1][2],
                 m[2][0],
                 m[2][1],
                 m[2][2],
                 m[3][0],
                 m[3][1],
                 m[3][2],
                 a.idata[dint::kCollisions - 1]});
  }
  // Leaving here also saves the pass over the particles that builds the table.
  if (!unit_is_open(kSubdomainUnit)) return;
  const std::vector<SubdomainRow> rows = subdomain_table(a);
  for (size_t k = 0; k < rows.size(); ++k) {
    const SubdomainRow& r = rows[k];
    // The eleven reals run from mass to oxygen. The particle count is summed as a double and
    // rounded to an integer for the last i10 field.
    fwrite_unit(kSubdomainUnit, "(e13.6,i10,11e13.5,i10)",
                {t, a.subid[k], r.mass, r.velocity[0], r.velocity[1], r.velocity[2], r.momentum[0],
                 r.momentum[1], r.momentum[2], r.kinetic, r.internal, r.chemical, r.oxygen,
                 static_cast<int64_t>(std::llround(r.count))});
  }
}

}  // namespace pdomain
