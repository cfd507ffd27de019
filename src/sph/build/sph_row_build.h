// Fill rows of the 3-D SPH model build: row spacings and flags, the box
// lattice, the common particle creation (coordinate frame, symmetry planes,
// domain walls, earlier rows, count and particle record) and the row's
// critical time step.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace sph {

// ---- Row spacings and flags -----------------------------------------------------------
struct SphRowSpacing {
  double dx = 0.0, dy = 0.0, dz = 0.0, alpha = 0.1, beta = 0.5, shift = 0.0;
  int32_t fill_mode = 0;    // 1: dy = dz = -1; 2: dy = dz = -2
  int32_t no_overlap = 0;   // 1: dz = -3 (no test against earlier rows)
  bool bad_spacing = false; // dx <= 0
};
// Defaults of the six reals of a row; part_geometry: the row's geometry is a
// part geometry (a negative dy is kept).
SphRowSpacing sph_row_spacing_(std::span<const double, 6> given, bool part_geometry);

// Critical step of a row: 0.3 h / ((1 + 1.2 alpha) sqrt(K / rho0)).
double sph_row_critical_step_(float h, double alpha, double bulk, double rho0);

// ---- Box lattice ----------------------------------------------------------------------
struct SphBoxLattice {
  int64_t nx = 0, ny = 1, nz = 1;  // lattice counts visited
  int32_t dimension = 0;           // 1, 2 or 3
  double factor = 0.0;             // smoothing-length factor
  std::array<double, 3> step{};    // dx', dy', dz'
  std::array<double, 3> first{};   // first lattice point
  float h = 0.0f;
  double volume = 0.0;             // cell volume
  bool empty = false;              // fewer than two spacings along x, or along y in 3-D
};
// The lattice of a box (x_min, y_min, z_min, x_max, y_max, z_max) at the row
// spacings; formulation 1000 and 1006 give factor 1.6 in 3-D.
SphBoxLattice sph_box_lattice_(std::span<const double, 6> box, double dx, double dy, double dz,
                               int32_t formulation);

// ---- Particle creation ----------------------------------------------------------------
// What the creation of one row reads besides the candidate.
struct SphCreationRules {
  std::array<int32_t, 3> symmetry{};          // planes x = 0, y = 0, z = 0 active (1)
  int32_t domain_count = 0;                   // walls apply with exactly one domain
  std::array<int32_t, 6> walls{};             // min x, y, z, max x, y, z; >= 1 active
  std::array<double, 6> corners{-1e15, -1e15, -1e15, 1e15, 1e15, 1e15};
  bool frame = false;                         // map o + x e1 + y e2 + z e3
  std::array<double, 12> axes{};              // o, e1, e2, e3
  // Number of earlier rows whose geometry holds the point (none when empty);
  // called from several threads at once.
  std::function<int32_t(const double*)> earlier_rows;
  // Lattice box (x0, y0, z0, x1, y1, z1) shared by the lattices inside part
  // geometries; empty (x0 > x1): each geometry takes its own.
  std::array<double, 6> part_lattice{1e20, 1e20, 1e20, -1e20, -1e20, -1e20};
};
// The values one row writes into its particles.
struct SphRowValues {
  int32_t row = 0;        // fill row k, the particle's property record
  int32_t geometry_id = 0;  // user ID of the row's geometry (messages)
  int32_t part = 0;       // internal part index
  float rho0 = 0.0f;
  float mass = 0.0f;
  bool emitter = false;   // particles wait in the emitter (state 2)
  // Emitter axis code of the row: a box lattice is visited from the emitter
  // side for codes 1, 2, 3 (x, y, z), in the plain order otherwise.
  int32_t emitter_code = 0;
  // History slot that takes the particle volume, stored mass / stored density
  // (0: none).
  int32_t volume_slot = 0;
  std::vector<std::pair<int32_t, float>> history;  // (slot, start value)
};
// Per-particle arrays of pass 2, sized to the pass-1 count n1 (stress and
// history component-major with stride n1).
struct SphParticleArrays {
  int64_t n1 = 0;
  int32_t history_count = 0;
  std::span<int32_t> id, part, geo, ghost, fail;
  std::span<float> coord, velo, density, eint, history;
};
// Keeps or drops one candidate (frame, symmetry, walls, earlier rows) and
// gives the global position in out.
bool sph_keep_candidate_(const SphCreationRules& rules, const double* local, double clip,
                         double* out);
// Numbers and, in pass 2, writes the kept candidates of one layer in their
// order; count is the running particle count. A pass-2 particle beyond n1
// stops the run. point_h and point_mass, when given, hold each candidate's
// smoothing length and mass in place of h and the row's mass.
void sph_write_particles_(std::span<const double> points, std::span<const uint8_t> keep, float h,
                          const SphRowValues& row, int32_t pass, SphParticleArrays* arrays,
                          int64_t& count, std::span<const float> point_h = {},
                          std::span<const float> point_mass = {});

// The particles of a box row. Layers of x are tested in parallel and
// numbered in lattice order, so counts and arrays do not depend on the thread
// count; the count limit is checked before each layer. hmax is raised to h.
void sph_fill_box_(const SphBoxLattice& lattice, const SphCreationRules& rules,
                   const SphRowValues& row, int32_t pass, SphParticleArrays* arrays,
                   int64_t& count, float& hmax);

// The work arrays of `layer` candidates (positions and keep flags); a failed
// allocation stops the run.
void sph_layer_buffers_(int64_t layer, std::vector<double>& points, std::vector<uint8_t>& keep);
// The count limit, checked before each outer layer.
void sph_check_particle_limit_(int64_t count);

// The candidates of a lattice of `layers` outer layers of `lines` lines of
// `length` points each: point(i, j, k, local) (0-based indices) gives the
// position in the geometry's frame and whether the shape holds it. Blocks
// of layers of about 2^16 candidates are tested in one parallel region;
// numbering, writes and the count limit go layer by layer in lattice order,
// so counts and arrays do not depend on the thread count.
template <class Point>
void sph_fill_lattice_(int64_t layers, int64_t lines, int64_t length, const Point& point,
                       const SphCreationRules& rules, float h, const SphRowValues& row,
                       int32_t pass, SphParticleArrays* arrays, int64_t& count) {
  const int64_t layer = lines * length;
  if (layers < 1 || layer < 1) return;
  const double clip = static_cast<double>(h * 0.1f);
  const int64_t block = std::clamp<int64_t>((int64_t{1} << 16) / layer, 1, layers);
  std::vector<double> points;
  std::vector<uint8_t> keep;
  sph_layer_buffers_(layer * block, points, keep);
  for (int64_t first = 0; first < layers; first += block) {
    const int64_t n = std::min(block, layers - first);
#pragma omp parallel for schedule(static) if (n * layer > 4096)
    for (int64_t line = 0; line < n * lines; ++line) {
      const int64_t i = first + line / lines, j = line % lines;
      for (int64_t k = 0; k < length; ++k) {
        const int64_t q = line * length + k;
        double local[3];
        double* out = points.data() + 3 * q;
        keep[static_cast<size_t>(q)] =
            point(i, j, k, local) && sph_keep_candidate_(rules, local, clip, out) ? 1 : 0;
      }
    }
    for (int64_t l = 0; l < n; ++l) {
      sph_check_particle_limit_(count);
      const size_t at = static_cast<size_t>(l * layer), size = static_cast<size_t>(layer);
      sph_write_particles_(std::span<const double>(points).subspan(3 * at, 3 * size),
                           std::span<const uint8_t>(keep).subspan(at, size), h, row, pass,
                           arrays, count);
    }
  }
}

// "Error: sph particle creation is corrupted" with the two counts, then the
// orderly stop.
[[noreturn]] void sph_stop_creation_corrupted_(int64_t n1, int64_t n);

}  // namespace sph

namespace sph {
// Particle mass of a lattice cell: rho0 in single precision times the cell
// volume, formed in double precision and stored in single precision.
inline float sph_cell_mass_(double rho0, double volume) {
  return static_cast<float>(static_cast<double>(static_cast<float>(rho0)) * volume);
}
}  // namespace sph

namespace sph {
// ---- Row materials ---------------------------------------------------------------------
// The material values of a fill row. p: the 200 parameters of the part's
// material (p[0] is parameter 1).
struct SphRowMaterial {
  double rho0 = 0.0, e = 0.0, nu = 0.0, bulk = 0.0, shear = 0.0;
  int32_t history_count = 0;   // count the material needs (0: unchanged)
  float hist4 = 1e15f, hist7 = 1e15f;
  bool has_hist4 = false, has_hist7 = false;
  int32_t damage_type = 0;
};
enum class SphMaterialCheck { kTaken, kUnsupported, kBadDamage, kSolidFormulation, kNoValues };
// The material types the SPH solver takes, in the order they are tried.
inline constexpr int32_t kSphMaterialTypes[] = {8,  1,  2,  3,  11, 12, 20, 21,
                                                22, 27, 32, 34, 41, 46, 57, 200};
// Sets the row's material values from type and parameters; kUnsupported and
// kNoValues leave `m` as it was (the caller reports them).
SphMaterialCheck sph_row_material_(int32_t type, std::span<const double> p, int32_t formulation,
                                   SphRowMaterial& m);
}  // namespace sph

namespace sph {
// ---- Formulation and history names ---------------------------------------------------------
// The formulation and GPU distribution mode of a formulation code; formulation
// 0 when the code is not one of the table.
std::pair<int32_t, int32_t> sph_decode_formulation_(int32_t code);
// Names the history slots within the history count: the "User2" set when a
// row is of material type 11, the "State" slot, "GPU usage" in mode 3 and the
// fragment slots of the solid formulations (else the fragment bit is cleared).
void sph_name_history_(std::span<const int32_t> row_flags, int32_t formulation);
}  // namespace sph
