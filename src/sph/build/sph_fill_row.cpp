// The generator of an SPH fill row chosen by the type of its geometry.
#include "model_sets.h"
#include "sph/build/sph_fill.h"
#include "sph/sph_records.h"

namespace sph {

// Turns one fill row into particles by picking the lattice builder and filler that match the
// geometry type. For boxes and for spheres or ellipsoids the lattice comes first, because its cell
// volume sets row.mass before row goes to the filler. An empty lattice returns early with invalid
// set and no particle added. The pipe filler gets no mass from here and itself reports h and
// validity, while the part filler replaces the whole result, the generated flag included. Other
// types clear generated and leave count and hmax alone.
SphRowFill sph_fill_row_(int32_t type, std::span<const double> shape, const SphRowSpacing& s,
                         int32_t formulation, const SphCreationRules& rules, SphRowValues& row,
                         bool& ring_mode, int32_t pass, SphParticleArrays* arrays, int64_t& count,
                         float& hmax) {
  SphRowFill f;
  f.generated = true;
  if (type == kGeoBox) {
    const SphBoxLattice b =
        sph_box_lattice_(shape.first<6>(), s.dx, s.dy, s.dz, formulation);
    f.invalid = b.empty;
    if (f.invalid) return f;
    f.dimension = b.dimension, f.factor = b.factor, f.h = b.h;
    row.mass = sph_cell_mass_(row.rho0, b.volume);
    sph_fill_box_(b, rules, row, pass, arrays, count, hmax);
  } else if (type == kGeoSphere || type == kGeoEllipsoid) {
    const SphSphereLattice b =
        sph_sphere_lattice_(type, shape, s.dx, s.dy, s.dz, formulation, rules.symmetry);
    f.dimension = 3, f.factor = b.factor, f.h = b.h;
    f.invalid = b.empty;
    if (f.invalid) return f;
    row.mass = sph_cell_mass_(row.rho0, b.volume);
    sph_fill_sphere_(b, rules, row, pass, arrays, count, hmax);
  } else if (type == kGeoPipe) {
    const SphPipe p = sph_pipe_(shape, s.dx, s.dy, formulation);
    f.dimension = p.dimension, f.factor = p.factor;
    const SphPipeFill r = sph_fill_pipe_(p, rules, row, ring_mode, pass, arrays, count, hmax);
    f.invalid = r.invalid, f.h = r.h;
  } else if (type == kGeoPart) {
    const int32_t dimension = sph_ig(kSphDimension) != 0 ? sph_ig(kSphDimension) : 3;
    f = sph_fill_part_(shape, s, formulation, rules, row, pass, arrays, count, hmax, dimension);
  } else {
    f.generated = false;
  }
  return f;
}

}  // namespace sph
