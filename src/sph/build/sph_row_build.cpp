// Fill rows of the 3-D SPH model build: row spacings, box lattices, the
// common particle creation and the critical time step of a row.
#include "sph/build/sph_row_build.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "fortio.h"
#include "keyword_ids.h"
#include "messages.h"
#include "sph/services/sph_services.h"
#include "sph/sph_records.h"
#include "units.h"
#include "util.h"

namespace sph {

// Negative dy and dz serve as flags as well as lengths: they are read before the defaults replace
// them. With (2, -1, -1) on a geometry that is no part geometry, fill_mode is 1 and both dy and dz
// end up as 2, the value of dx.
SphRowSpacing sph_row_spacing_(std::span<const double, 6> given, bool part_geometry) {
  SphRowSpacing s;
  const double dx = given[0], dy = given[1], dz = given[2];
  if (dy == -1.0 && dz == -1.0) s.fill_mode = 1;
  if (dy == -2.0 && dz == -2.0) s.fill_mode = 2;
  s.no_overlap = dz == -3.0 ? 1 : 0;
  s.bad_spacing = dx <= 0.0;
  s.dx = dx;
  // A part geometry keeps a negative dy as given, while dz falls back to dx for every value that
  // is not positive, including the -3 that sets no_overlap.
  s.dy = dy != 0.0 && (part_geometry || dy >= 0.0) ? dy : dx;
  s.dz = dz > 0.0 ? dz : dx;
  s.alpha = given[3] > 0.0 ? given[3] : 0.1;
  // Only an exact zero selects the default beta, so a negative one is kept; alpha above also
  // replaces negative input.
  s.beta = given[4] != 0.0 ? given[4] : 0.5;
  s.shift = given[5];
  return s;
}

// The constants are single-precision values widened to double, which differ from the double
// literals 0.3 and 1.2 in the last digits. With h = 1, alpha = 0 and bulk / rho0 = 4 the step is
// 0.3 / 2 = 0.15.
double sph_row_critical_step_(float h, double alpha, double bulk, double rho0) {
  return static_cast<double>(0.3f) * static_cast<double>(h) /
         ((1.0 + static_cast<double>(1.2f) * alpha) * std::sqrt(bulk / rho0));
}

SphBoxLattice sph_box_lattice_(std::span<const double, 6> box, double dx, double dy, double dz,
                               int32_t formulation) {
  SphBoxLattice b;
  const double lx = box[3] - box[0], ly = box[4] - box[1], lz = box[5] - box[2];
  // The small addition keeps a quotient such as 9.9999999 from being truncated to 9 instead of 10.
  const double eps = static_cast<double>(0.01f);
  int64_t nx = static_cast<int64_t>(lx / dx + eps);
  // Counts are made even by dropping one cell, and the step is then stretched to span the box
  // again: lx = 1 with dx = 0.3 gives 3, then 2 cells of 0.5.
  nx -= nx % 2;
  const int64_t ny = static_cast<int64_t>(ly / dy + eps);
  const int64_t nz = static_cast<int64_t>(lz / dz + eps);
  const int64_t ny_e = ny < 1 ? 0 : ny - ny % 2;
  b.nx = nx;
  // Both conditions together mean at most one cell along y and along z.
  if ((ny < 1 && nz <= 1) || (ny == 1 && nz <= 1)) {
    b.dimension = 1;
    b.factor = 2.0;
    b.ny = b.nz = 1;
    // The single cell across y and z takes the full thickness of the box, so the cell volume below
    // still adds up to the box volume.
    b.step = {nx > 0 ? lx / static_cast<double>(nx) : 0.0, ly, lz};
    b.first = {box[0] + b.step[0] / 2, box[1] + ly / 2, box[2] + lz / 2};
  } else if (nz <= 1) {
    b.dimension = 2;
    b.factor = 1.3;
    b.ny = ny_e;
    b.nz = 1;
    // No guard is needed on ny_e here: this branch is reached only with ny >= 2, so the even count
    // is at least 2. The same holds for nz in the 3-D branch.
    b.step = {nx > 0 ? lx / static_cast<double>(nx) : 0.0, ly / static_cast<double>(ny_e), lz};
    b.first = {box[0] + b.step[0] / 2, box[1] + b.step[1] / 2, box[2] + lz / 2};
  } else {
    b.dimension = 3;
    b.factor = formulation == 1000 || formulation == 1006 ? 1.6 : 1.3;
    b.ny = ny_e;
    b.nz = nz - nz % 2;
    b.step = {nx > 0 ? lx / static_cast<double>(nx) : 0.0,
              ny_e > 0 ? ly / static_cast<double>(ny_e) : 0.0, lz / static_cast<double>(b.nz)};
    b.first = {box[0] + b.step[0] / 2, box[1] + b.step[1] / 2, box[2] + b.step[2] / 2};
  }
  // Fewer than two spacings along x (or along y in 3-D): no lattice; h
  // stays 0 instead of growing without bound.
  // A box without a finite, non-zero extent on every axis holds no volume to
  // fill: a geometry box whose minimum equals its maximum on an axis spans
  // that whole axis (+-1e20), which a lattice cannot take as a thickness.
  const bool unbounded = std::max({std::abs(lx), std::abs(ly), std::abs(lz)}) >= 1e20;
  // The negated comparisons also reject a NaN extent, which a plain lz <= 0 would let through.
  b.empty = nx < 2 || (b.dimension == 3 && ny_e < 1) || !(lz > 0.0) ||
            (b.dimension == 1 && !(ly > 0.0)) || unbounded;
  if (b.empty) {
    b.nx = 0;
    return b;
  }
  // Only steps along axes that carry a lattice count towards h; the box thickness used as a step
  // in 1-D and 2-D would inflate it.
  double largest = b.step[0];
  if (b.dimension >= 2) largest = std::max(largest, b.step[1]);
  if (b.dimension == 3) largest = std::max(largest, b.step[2]);
  b.h = static_cast<float>(b.factor * largest);
  b.volume = b.step[0] * b.step[1] * b.step[2];
  return b;
}

// Writes out before any test, so a dropped candidate leaves a position there too, and only the
// keep flag tells them apart. The function runs inside the parallel region of sph_fill_lattice_
// and must not change shared state.
bool sph_keep_candidate_(const SphCreationRules& rules, const double* local, double clip,
                         double* out) {
  if (rules.frame) {
    const auto& a = rules.axes;
    for (int c = 0; c < 3; ++c)
      out[c] = a[c] + local[0] * a[3 + c] + local[1] * a[6 + c] + local[2] * a[9 + c];
  } else {
    out[0] = local[0], out[1] = local[1], out[2] = local[2];
  }
  for (int c = 0; c < 3; ++c)
    if (rules.symmetry[static_cast<size_t>(c)] == 1 && out[c] < clip) return false;
  // The walls are set in from the domain faces by clip, which sph_fill_lattice_ passes as a tenth
  // of h.
  if (rules.domain_count == 1) {
    const auto& w = rules.corners;
    for (int c = 0; c < 3; ++c) {
      // The two corners may come in either order, so the lower and upper bound are sorted out per
      // axis.
      const double lo = std::min(w[c], w[3 + c]), hi = std::max(w[c], w[3 + c]);
      if (rules.walls[static_cast<size_t>(c)] >= 1 && out[c] < lo + clip) return false;
      if (rules.walls[static_cast<size_t>(3 + c)] >= 1 && out[c] > hi - clip) return false;
    }
  }
  // This test runs last, so the callback is invoked only for candidates that pass the planes and
  // walls.
  return !rules.earlier_rows || rules.earlier_rows(out) < 1;
}

void sph_stop_creation_corrupted_(int64_t n1, int64_t n) {
  list_write(kUnitScreen, "Error: sph particle creation is corrupted");
  sph_stop_line_("num_sph_node_memo=" + std::to_string(n1) + " num_sph_node=" + std::to_string(n),
                 kMsgInvalidNumberParticles);
}

// Both passes advance count in the same way, so pass 1 yields the size that pass 2 needs. Pass 1
// never touches arrays, which may then be null.
void sph_write_particles_(std::span<const double> points, std::span<const uint8_t> keep, float h,
                          const SphRowValues& row, int32_t pass, SphParticleArrays* arrays,
                          int64_t& count, std::span<const float> point_h,
                          std::span<const float> point_mass) {
  for (size_t q = 0; q < keep.size(); ++q) {
    if (keep[q] == 0) continue;
    const int64_t n = ++count;
    if (pass != 2) continue;
    SphParticleArrays& a = *arrays;
    // Checked before the write: the arrays hold the pass-1 count.
    if (n > a.n1) sph_stop_creation_corrupted_(a.n1, n);
    const size_t i = static_cast<size_t>(n - 1);
    a.id[i] = static_cast<int32_t>(n);
    for (int c = 0; c < 3; ++c) a.coord[4 * i + static_cast<size_t>(c)] = static_cast<float>(points[3 * q + static_cast<size_t>(c)]);
    // The fourth component of coord holds the smoothing length and that of velo the mass; the
    // other velocity components are not written here.
    a.coord[4 * i + 3] = point_h.empty() ? h : point_h[q];
    a.velo[4 * i + 3] = point_mass.empty() ? row.mass : point_mass[q];
    a.density[i] = row.rho0;
    a.eint[i] = 0.0f;
    a.part[i] = row.part;
    a.geo[i] = row.row;
    a.ghost[i] = 0;
    if (row.emitter) a.fail[i] = 2;
    // Slots outside the allocated history are skipped without a message.
    for (const auto& [slot, value] : row.history)
      if (slot >= 1 && slot <= a.history_count)
        a.history[sph_component_index(slot, n, a.n1)] = value;
    // Must follow the writes of mass and density, which it reads back. It also overrides a start
    // value given for the same slot.
    if (row.volume_slot >= 1 && row.volume_slot <= a.history_count)
      a.history[sph_component_index(row.volume_slot, n, a.n1)] = a.velo[4 * i + 3] / a.density[i];
  }
}

void sph_layer_buffers_(int64_t layer, std::vector<double>& points, std::vector<uint8_t>& keep) {
  try {
    points.resize(static_cast<size_t>(3 * layer));
    keep.resize(static_cast<size_t>(layer));
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
}

// A count equal to the limit passes. The test sees the particles of earlier layers only, not the
// layer about to be added.
void sph_check_particle_limit_(int64_t count) {
  if (count > kSphMaxCandidates) sph_stop_too_many_particles_();
}

void sph_fill_box_(const SphBoxLattice& lattice, const SphCreationRules& rules,
                   const SphRowValues& row, int32_t pass, SphParticleArrays* arrays,
                   int64_t& count, float& hmax) {
  if (lattice.empty || lattice.nx < 1) return;
  // hmax rises as soon as the lattice has points, even if the rules then drop all of them.
  hmax = std::max(hmax, lattice.h);
  const int64_t nx = lattice.nx, ny = lattice.ny, nz = lattice.nz;
  const auto& s = lattice.step;
  const auto& f = lattice.first;
  // An emitter row starts at its emitter side: the last layer of x, y or z
  // first for axis codes 1, 2 and 3.
  const int32_t code = row.emitter ? row.emitter_code : 0;
  auto point = [&](int64_t i, int64_t j, int64_t k, double* local) {
    // Only the visiting order is reversed, not the set of points: with nx = 4 the layers come as
    // 3, 2, 1, 0, so the lowest particle numbers lie at the far x side.
    if (code == 1) i = nx - 1 - i;
    if (code == 2) j = ny - 1 - j;
    if (code == 3) k = nz - 1 - k;
    local[0] = f[0] + static_cast<double>(i) * s[0];
    local[1] = f[1] + static_cast<double>(j) * s[1];
    local[2] = f[2] + static_cast<double>(k) * s[2];
    return true;
  };
  sph_fill_lattice_(nx, ny, nz, point, rules, lattice.h, row, pass, arrays, count);
}

}  // namespace sph

namespace sph {

namespace {

// How a type gives its elastic constants.
enum class Elastic { kEnu, kKG, kGnu, kFluid, kNone };
struct MaterialRule {
  int32_t type;
  Elastic elastic;
  int a, b;            // parameter numbers of (E, nu), (K, G) or (G, nu); K for FLUID
  int32_t history;     // 0: unchanged
  int h4, h7, h4_alt;  // start parameters of history 4 and 7 (0: none); h4_alt when h4 <= 0
  bool damage;         // reads the damage type here
};
// The type 32 entry, for example, reads E and nu from parameters 2 and 3, needs 22 history values,
// starts history 4 from parameter 75, or from 17 if that is not positive, and history 7 from
// parameter 18. The types must match kSphMaterialTypes in the header.
constexpr MaterialRule kRules[] = {
    {8, Elastic::kFluid, 2, 0, 0, 0, 0, 0, false},   {1, Elastic::kEnu, 2, 3, 16, 0, 0, 0, false},
    {2, Elastic::kEnu, 2, 3, 12, 12, 13, 0, true},   {3, Elastic::kEnu, 2, 3, 12, 13, 14, 0, true},
    {11, Elastic::kEnu, 2, 3, 16, 12, 13, 0, false}, {12, Elastic::kEnu, 2, 3, 5, 0, 0, 0, false},
    {20, Elastic::kKG, 20, 43, 6, 0, 0, 0, false},   {21, Elastic::kKG, 22, 43, 6, 0, 0, 0, false},
    {22, Elastic::kEnu, 2, 3, 17, 0, 0, 0, false},   {27, Elastic::kEnu, 2, 3, 7, 0, 0, 0, false},
    {32, Elastic::kEnu, 2, 3, 22, 75, 18, 17, false}, {34, Elastic::kKG, 7, 43, 24, 0, 0, 0, false},
    {41, Elastic::kEnu, 2, 3, 12, 75, 77, 0, true},  {46, Elastic::kEnu, 2, 3, 10, 0, 0, 0, false},
    {57, Elastic::kGnu, 2, 3, 12, 75, 14, 0, false}, {200, Elastic::kNone, 0, 0, 6, 0, 0, 0, false},
};

}  // namespace

// All values are collected in a copy and stored in m only on the last lines, so every result other
// than kTaken leaves m unchanged.
SphMaterialCheck sph_row_material_(int32_t type, std::span<const double> p, int32_t formulation,
                                   SphRowMaterial& m) {
  const MaterialRule* rule = nullptr;
  for (const MaterialRule& r : kRules)
    if (r.type == type) rule = &r;
  if (rule == nullptr) return SphMaterialCheck::kUnsupported;
  // Type 200 carries no density and no elastic constants of its own.
  if (rule->elastic == Elastic::kNone) return SphMaterialCheck::kNoValues;
  if (type == 27 && formulation != 1000 && formulation != 1006)
    return SphMaterialCheck::kSolidFormulation;
  // Parameter numbers are 1-based, and a number beyond the span reads as 0.
  auto at = [&](int k) { return k >= 1 && static_cast<size_t>(k) <= p.size() ? p[static_cast<size_t>(k - 1)] : 0.0; };
  SphRowMaterial r = m;
  r.rho0 = at(1);
  switch (rule->elastic) {
    case Elastic::kEnu:
      r.e = at(rule->a), r.nu = at(rule->b);
      r.bulk = r.e / (3.0 * (1.0 - 2.0 * r.nu));
      r.shear = r.e / (2.0 * (1.0 + r.nu));
      break;
    case Elastic::kKG:
      r.bulk = at(rule->a), r.shear = at(rule->b);
      // With K = 5 and G = 3 this gives nu = 9 / 36 = 0.25 and E = 7.5, which the kEnu formulas
      // turn back into the same K and G.
      r.nu = (3.0 * r.bulk - 2.0 * r.shear) / (6.0 * r.bulk + 2.0 * r.shear);
      r.e = 2.0 * r.shear * (1.0 + r.nu);
      break;
    case Elastic::kGnu:
      r.shear = at(rule->a), r.nu = at(rule->b);
      r.e = 2.0 * r.shear * (1.0 + r.nu);
      r.bulk = r.e / (3.0 * (1.0 - 2.0 * r.nu));
      break;
    case Elastic::kFluid:
      // For a fluid, E, nu and the shear modulus keep whatever m held on entry.
      r.bulk = at(rule->a);
      break;
    case Elastic::kNone:
      break;
  }
  r.history_count = rule->history;
  r.has_hist4 = rule->h4 != 0 || type == 46;
  r.has_hist7 = rule->h7 != 0;
  // Type 46 has a history 4 start value without a parameter for it.
  r.hist4 = type == 46 ? 298.0f : 1e15f;
  if (rule->h4 != 0) {
    double v = at(rule->h4);
    if (rule->h4_alt != 0 && v <= 0.0) v = at(rule->h4_alt);
    r.hist4 = static_cast<float>(v);
  }
  if (rule->h7 != 0) {
    const double v = at(rule->h7);
    // Only an exact zero means no value given and becomes 1e15; history 4 has no such replacement,
    // so a zero parameter starts it at 0.
    r.hist7 = v == 0.0 ? 1e15f : static_cast<float>(v);
  }
  r.damage_type = rule->damage ? static_cast<int32_t>(at(80)) : 0;
  if (rule->damage && r.damage_type != 0 && r.damage_type != 1 && r.damage_type != 2 &&
      r.damage_type != 5 && r.damage_type != 12)
    return SphMaterialCheck::kBadDamage;
  m = r;
  return SphMaterialCheck::kTaken;
}

}  // namespace sph
