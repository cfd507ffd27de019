// Initial fields of the SPH particles: stress from functions of position with
// the pressure and density that follow, velocity (translation, rigid spin,
// functions, local frame), random damage with clusters, and the random
// initial yield stress of the second user material.
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "materials/damage/initial_fields.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "sph/build/sph_model_2d.h"
#include "sph/services/sph_services.h"
#include "fortio.h"
#include "units.h"
#include "util.h"

namespace sph {

namespace {

// Layout of the material table: the bulk modulus of material 3 is word 200 * 2 + 44 = 444.
constexpr int32_t kMatParmWords = 200;
constexpr int32_t kDensityWord = 1;
constexpr int32_t kBulkModulusWord = 44;
constexpr int32_t kCsysWords = 100;
// History variables (1-based) written here.
constexpr int64_t kDamageVariable = 3, kDamageCopyVariable = 6, kYieldVariable = 9;
constexpr int32_t kUserMaterial2Type = 11;

// Integer and real fields are numbered separately, both from 1: in the velocity command, integer 3
// is the coordinate system while real 3 is the z velocity.
int32_t int_field(int32_t kw, int32_t k, int32_t j) {
  return command_record_integer(kw, k, j);
}
double real_field(int32_t kw, int32_t k, int32_t j) {
  return command_record_real(kw, k, j);
}
// Function ID written in place of real field j of command k (0: a number).
int32_t function_field(int32_t kw, int32_t k, int32_t j) {
  // Function IDs are stored in the same layout as the real fields. With 12 reals per command,
  // field 3 of command 2 is entry 15.
  const int64_t length = keyword_record_length(kPoolR, kw);
  return static_cast<int32_t>(std::lround(command_function(kw, length * (k - 1) + j)));
}

// The velocity gradient of "INITIAL_VELOCITY" (reals 10-12, the fourth to
// sixth fields of its second card) does not act on SPH particles: a command
// that gives one and selects particles is refused rather than run without it.
void refuse_velocity_gradient(int32_t kw, int32_t k, std::span<const int32_t> selected) {
  // A command that selects no particle may still carry a gradient, so it passes.
  if (std::find(selected.begin(), selected.end(), 1) == selected.end()) return;
  for (int a = 0; a < 3; ++a) {
    if (real_field(kw, k, 10 + a) == 0.0) continue;
    error_note_(" *INITIAL_VELOCITY: the velocity gradient dvx/dx, dvy/dy, dvz/dz does not act "
                "on SPH particles.");
    // Reals 10-12 are reported as fields 4-6 of card 2. The return limits this to one error per
    // command, at the first nonzero component.
    error0_(kw, k, 2, 4 + a, kMsgInvalidValue, 1);
    return;
  }
}

// Flags the particles command k of keyword kw addresses (entity type, ID);
// unknown parts, sets and geometries are errors under kw.
void select_particles(int32_t kw, int32_t k, bool geometry_allowed, std::span<const float> coord,
                      std::span<const int32_t> sph_part, std::span<int32_t> flags) {
  // Each command starts from cleared flags; otherwise it would also act on the particles of the
  // commands before it. An entity type not handled below selects nothing, as does a geometry when
  // geometry_allowed is false.
  std::fill(flags.begin(), flags.end(), 0);
  const int32_t type = int_field(kw, k, 1), id = int_field(kw, k, 2);
  auto flag_part = [&](int32_t part_id) {
    // After this message the marking call finds no such part either and leaves the flags alone.
    if (part_u2i_(part_id, 0) == 0) error1_(kw, k, 0, 2, kMsgInvalidPartId, 1, part_id, 0, 0);
    mark_sph_nodes_in_part_(part_id, sph_part, flags);
  };
  if (type == kEntityPart) {
    flag_part(id);
  } else if (type == kEntityPartSet) {
    std::vector<int32_t> list;
    int32_t count = 0, set_id = id;
    error_code_(kw, k, 0, 2);
    mark_parts_in_set_(list, count, set_id, kw);
    for (int32_t p = 0; p < count && p < static_cast<int32_t>(list.size()); ++p)
      flag_part(list[static_cast<size_t>(p)]);
  } else if (type == kEntityGeometry && geometry_allowed) {
    error_code_(kw, k, 0, 2);
    mark_sph_nodes_in_geometry_(id, coord, flags, kw);
  }
}

std::vector<int32_t> own_flags(size_t n) {
  try {
    return std::vector<int32_t>(n, 0);
  } catch (const std::bad_alloc&) {
    // The stop does not return, which is why this branch needs no value.
    sph_stop_allocation_failed_();
  }
}

// Sets value at position (variable - 1) n + j of every particle j within
// radius of particle i; each particle decides alone.
template <typename Near>
void set_cluster(std::span<float> history, int64_t n, std::initializer_list<int64_t> variables,
                 float value, Near near) {
#pragma omp parallel for schedule(static) if (n > 8192)
  // The centre particle is at distance 0 and is rewritten with its own value. Since j writes only
  // its own entries, the threads never meet. With n = 100, variable 3 of particle 0 is at index
  // 200.
  for (int64_t j = 0; j < n; ++j)
    if (near(j))
      for (int64_t v : variables) history[static_cast<size_t>((v - 1) * n + j)] = value;
}

// Whether particle j lies within radius of particle i (distance of the
// single-precision positions).
auto within(std::span<const float> coord, size_t i, double radius) {
  return [coord, i, radius](int64_t j) {
    const float* xi = &coord[4 * i];
    const float* xj = &coord[4 * static_cast<size_t>(j)];
    double r2 = 0.0;
    for (int c = 0; c < 3; ++c) {
      // The difference is taken in single precision and squared in double. Changing either can
      // move a particle lying right at the radius in or out of the cluster.
      const float e = xj[c] - xi[c];
      r2 += static_cast<double>(e) * e;
    }
    return std::sqrt(r2) <= radius;
  };
}

}  // namespace

void init_stress_sph_(std::span<const float> coord, std::span<float> pres, std::span<float> density,
                      std::span<float> stress, std::span<const int32_t> sph_part,
                      std::span<int32_t> flags, int32_t command_count) {
  constexpr int32_t kw = kKeywordInitialStressFunction;
  const int64_t n = static_cast<int64_t>(pres.size());
  const std::span<int32_t> selected = flags.first(static_cast<size_t>(n));
  for (int32_t k = 1; k <= command_count; ++k) {
    select_particles(kw, k, true, coord, sph_part, selected);
    std::array<int32_t, 6> curve{};
    for (int c = 0; c < 6; ++c) {
      // Integer fields 3 to 8 name the functions of the six stress components. A component without
      // one is written as 0, not left at its former value.
      const int32_t id = int_field(kw, k, 3 + c);
      if (id == 0) continue;
      curve[static_cast<size_t>(c)] = curve_u2i_(id, 0);
      if (curve[static_cast<size_t>(c)] == 0)
        error1_(kw, k, 0, 3 + c, kMsgInvalidCurveFunctionId, 1, id, 0, 0);
    }
    const int32_t option = int_field(kw, k, 9);
    // This loop stays serial because the evaluation position is set by one call and read by the
    // function calls after it.
    for (int64_t i = 0; i < n; ++i) {
      if (selected[static_cast<size_t>(i)] != 1) continue;
      const double x[3] = {coord[4 * static_cast<size_t>(i)], coord[4 * static_cast<size_t>(i) + 1],
                           coord[4 * static_cast<size_t>(i) + 2]};
      set_evaluation_position_(x, x);
      std::array<double, 6> s{};
      for (int c = 0; c < 6; ++c)
        if (curve[static_cast<size_t>(c)] != 0)
          load_curve_(curve[static_cast<size_t>(c)], 0.0, s[static_cast<size_t>(c)]);
      // Pressure is positive in compression: normal stresses of -30, -60 and -90 give p = 60.
      const double p = -(s[0] + s[1] + s[2]) / 3.0;
      for (int c = 0; c < 6; ++c)
        stress[static_cast<size_t>(c * n + i)] = static_cast<float>(s[static_cast<size_t>(c)]);
      // Option 0 replaces the pressure, and any other value adds to what earlier commands left.
      // The stress components are replaced either way.
      const double total = option == 0 ? p : pres[static_cast<size_t>(i)] + p;
      pres[static_cast<size_t>(i)] = static_cast<float>(total);
      // Density of the particle's own material at the (accumulated) pressure.
      const int32_t material = db_at(slot::ip_part_matid, sph_part[static_cast<size_t>(i)]);
      const int64_t base = int64_t{kMatParmWords} * (material - 1);
      const double rho0 = db_at(slot::ip_mat_parm, base + kDensityWord);
      const double bulk = db_at(slot::ip_mat_parm, base + kBulkModulusWord);
      // Density follows from p = K (1 - rho0 / rho): with rho0 = 1000 and p = K / 10 it becomes
      // about 1111. At p = K the divisor reaches zero and beyond it turns negative, hence the
      // error. A material without a positive bulk modulus keeps its density.
      if (bulk > 0.0) {
        if (total >= bulk) error0_(kw, k, 0, 0, kMsgInvalidValue, 1);
        density[static_cast<size_t>(i)] = static_cast<float>(rho0 / (1.0 - total / bulk));
      }
    }
  }
}

void init_velocity_sph_(std::span<const float> coord, std::span<float> velo,
                        std::span<const int32_t> sph_part, std::span<int32_t> flags,
                        int32_t command_count) {
  constexpr int32_t kw = kKeywordInitialVelocity;
  // Four words per particle; the fourth is the mass, which this routine never writes.
  const int64_t n = static_cast<int64_t>(velo.size() / 4);
  const std::span<int32_t> selected = flags.first(static_cast<size_t>(n));
  for (int32_t k = 1; k <= command_count; ++k) {
    select_particles(kw, k, true, coord, sph_part, selected);
    refuse_velocity_gradient(kw, k, selected);
    std::array<int32_t, 3> curve{};
    std::array<double, 3> v0{}, w{}, c{};
    bool any_function = false;
    for (int a = 0; a < 3; ++a) {
      const int32_t f = function_field(kw, k, 1 + a);
      // A field holding a function ID contributes no constant velocity, so the ID is not taken for
      // a speed.
      v0[static_cast<size_t>(a)] = f != 0 ? 0.0 : real_field(kw, k, 1 + a);
      w[static_cast<size_t>(a)] = real_field(kw, k, 4 + a);
      c[static_cast<size_t>(a)] = real_field(kw, k, 7 + a);
      if (f == 0) continue;
      curve[static_cast<size_t>(a)] = curve_u2i_(f, 0);
      if (curve[static_cast<size_t>(a)] == 0)
        error1_(kw, k, 0, 1 + a, kMsgInvalidCurveFunctionId, 1, f, 0, 0);
      any_function = true;
    }
    // The command's coordinate system, when the model has one of that ID.
    const int32_t csys_id = int_field(kw, k, 3);
    // An ID the model does not know gives 0 and is treated like no system at all: the data then
    // apply in global axes.
    const int32_t system = csys_id != 0 ? csys_u2i_(csys_id, 0) : 0;
    double origin[3] = {0.0, 0.0, 0.0}, axes[9] = {}, inverse[9] = {}, det = 0.0;
    if (system != 0) {
      // A system record starts with the origin in values 1-3, followed by the three axes in 4-12,
      // one after the other as the columns of the matrix.
      const double* d = &db_at(slot::ip_csys_rdat, int64_t{kCsysWords} * (system - 1) + 1);
      std::copy(d, d + 3, origin);
      std::copy(d + 3, d + 12, axes);
      sph_inv_3x3_(axes, inverse, det);
    }
    auto velocity_of = [&](int64_t i) {
      const size_t q = 4 * static_cast<size_t>(i);
      double x[3] = {coord[q], coord[q + 1], coord[q + 2]};
      if (system != 0) {
        // Position in the command's system: the inverse axes times the offset from the origin. The
        // rotation centre and the functions below then both work in local coordinates.
        const double r[3] = {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]};
        for (int a = 0; a < 3; ++a)
          x[a] = inverse[a] * r[0] + inverse[3 + a] * r[1] + inverse[6 + a] * r[2];
      }
      // Translation plus spin, v = v0 + w x (x - c). With v0 = 0, c = 0, w = (0, 0, 2) and x = (3,
      // 0, 0) this gives (0, 6, 0).
      const double d[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
      double v[3] = {v0[0] + w[1] * d[2] - w[2] * d[1], v0[1] + w[2] * d[0] - w[0] * d[2],
                     v0[2] + w[0] * d[1] - w[1] * d[0]};
      if (any_function) {
        set_evaluation_position_(x, x);
        for (int a = 0; a < 3; ++a)
          if (curve[static_cast<size_t>(a)] != 0)
            load_curve_(curve[static_cast<size_t>(a)], 0.0, v[a]);
      }
      // The local velocity is turned back to global axes with the axes matrix itself, the opposite
      // of the step applied to the position.
      for (int a = 0; a < 3; ++a) {
        const double g =
            system != 0 ? axes[a] * v[0] + axes[3 + a] * v[1] + axes[6 + a] * v[2] : v[a];
        velo[q + static_cast<size_t>(a)] = static_cast<float>(g);
      }
    };
    // Functions read the evaluator's point: one thread then.
#pragma omp parallel for schedule(static) if (!any_function && n > 8192)
    for (int64_t i = 0; i < n; ++i)
      if (selected[static_cast<size_t>(i)] == 1) velocity_of(i);
  }
}

void init_damage_sph_(std::span<const float> coord, std::span<const float> velo,
                      std::span<const float> density, std::span<float> history,
                      std::span<const int32_t> sph_part, std::span<int32_t> flags,
                      int32_t command_count) {
  constexpr int32_t kw = kKeywordInitialDamageRandom;
  const int64_t n = static_cast<int64_t>(density.size());
  const std::span<int32_t> selected = flags.first(static_cast<size_t>(n));
  // Start of each variable's block: with n = 1000, variable 3 begins at 2000 and variable 6 at
  // 5000. Both always receive the same damage.
  const size_t d3 = static_cast<size_t>((kDamageVariable - 1) * n);
  const size_t d6 = static_cast<size_t>((kDamageCopyVariable - 1) * n);
  for (int32_t k = 1; k <= command_count; ++k) {
    select_particles(kw, k, false, coord, sph_part, selected);
    const double a = real_field(kw, k, 1), b = real_field(kw, k, 2);
    const double d_max = real_field(kw, k, 3), radius = real_field(kw, k, 4);
    for (int64_t i = 0; i < n; ++i) {
      const size_t s = static_cast<size_t>(i);
      // Damage already present, from an earlier command or a neighbour's cluster, is kept and
      // takes no new value. The outcome therefore depends on the particle order, and this outer
      // loop must stay serial.
      if (selected[s] != 1 || history[d3 + s] != 0.0f) continue;
      const float volume = velo[4 * s + 3] / density[s];
      const float d = static_cast<float>(initial_damage_distribution_compute_(volume, a, b, d_max));
      history[d3 + s] = d;
      history[d6 + s] = d;
      if (radius == 0.0) continue;
      // Distance alone decides who joins: the cluster also overwrites particles that are not
      // selected or that already have damage.
      set_cluster(history, n, {kDamageVariable, kDamageCopyVariable}, d,
                  within(coord, s, radius));
    }
  }
}

void init_yielduser_sph_(std::span<const float> coord, std::span<const float> velo,
                         std::span<const float> density, std::span<float> values,
                         std::span<const int32_t> sph_part, std::span<int32_t> flags,
                         int32_t command_count) {
  constexpr int32_t kw = kKeywordInitialDamageRandom;
  const int64_t n = static_cast<int64_t>(density.size());
  const std::span<int32_t> selected = flags.first(static_cast<size_t>(n));
  const size_t y9 = static_cast<size_t>((kYieldVariable - 1) * n);
  for (int32_t k = 1; k <= command_count; ++k) {
    select_particles(kw, k, false, coord, sph_part, selected);
    const double a = real_field(kw, k, 1), b = real_field(kw, k, 2);
    // Narrowed to float so that the equality test below can match the single-precision values in
    // the array.
    const float sigma = static_cast<float>(real_field(kw, k, 3));
    const double radius = real_field(kw, k, 4);
    for (int64_t i = 0; i < n; ++i) {
      const size_t s = static_cast<size_t>(i);
      // Only particles still exactly at the starting value are scattered. One changed by a cluster
      // no longer matches and is passed over.
      if (selected[s] != 1 || values[y9 + s] != sigma) continue;
      double v;
      // The sign of a selects the rule. For sigma = 200, D = 0.15 gives 170, so this branch can
      // only lower the value; a = -0.1 with a draw of 0.75 gives 200 + 0.5 * 0.1 * 200 = 210, and
      // that branch scatters both ways.
      if (a >= 0.0) {
        const double volume = velo[4 * s + 3] / density[s];
        const double d = initial_damage_distribution_compute_(volume, a, b, 0.2);
        v = sigma * std::max(1.0 - d, 0.0);
      } else {
        v = sigma + (2.0 * uniform_random_double_() - 1.0) * std::abs(a) * sigma;
      }
      const float value = static_cast<float>(v);
      values[y9 + s] = value;
      if (radius == 0.0) continue;
      set_cluster(values, n, {kYieldVariable}, value, within(coord, s, radius));
    }
  }
}

void init_yielduser2_sph_(std::span<const float> coord, std::span<const float> velo,
                          std::span<const float> density, std::span<float> history,
                          std::span<const float> prop, std::span<const int32_t> material_types,
                          std::span<const int32_t> sph_part) {
  const int64_t n = static_cast<int64_t>(density.size());
  const size_t columns = material_types.size();
  // Also protects the division below from a zero divisor.
  if (columns == 0) return;
  const size_t entries = prop.size() / columns;
  const size_t y9 = static_cast<size_t>((kYieldVariable - 1) * n);
  for (size_t r = 0; r < columns; ++r) {
    const float* col = &prop[r * entries];
    auto entry = [col](int e) { return col[e - 1]; };
    const float spread = entry(56);
    // The form !(spread > 0) also rejects a NaN. Columns of other material types are passed over.
    if (material_types[r] != kUserMaterial2Type || !(spread > 0.0f)) continue;
    const float u = entry(35);
    const double radius = entry(57), a = entry(60), b = entry(61);
    // The largest relative deviation: a spread of 20 on a starting value of 200 gives 0.1. A
    // starting value that is not positive gives 0 and avoids the division.
    const double d_max = u > 0.0f ? static_cast<double>(spread) / u : 0.0;
    // New flags for each column, because the marking only sets them and the previous column's part
    // would remain selected.
    std::vector<int32_t> flags = own_flags(static_cast<size_t>(n));
    mark_sph_nodes_in_part_(static_cast<int32_t>(entry(59)), sph_part, flags);
    for (int64_t i = 0; i < n; ++i) {
      const size_t s = static_cast<size_t>(i);
      if (flags[s] != 1 || history[y9 + s] != u) continue;
      // Drawn before the branch, so both rules use up this number. With a > 0 only its sign
      // counts: u = 200, d = 0.05 and w < 0 give 190. Otherwise its size counts too: w = -0.5 with
      // a spread of 20 also gives 190.
      const double w = 2.0 * uniform_random_double_() - 1.0;
      double y;
      if (a > 0.0) {
        const float volume = velo[4 * s + 3] / density[s];
        const double d = initial_damage_distribution_compute_(volume, a, b, d_max);
        y = u + (w >= 0.0 ? 1.0 : -1.0) * d * u;
      } else {
        y = u + w * spread;
      }
      const float value = static_cast<float>(y);
      history[y9 + s] = value;
      if (radius == 0.0) continue;
      const float* xi = &coord[4 * s];
      // This distance is computed in single precision throughout, unlike within(), so the two can
      // disagree for a particle right at the radius.
      const float rf = static_cast<float>(radius);
      set_cluster(history, n, {kYieldVariable}, value, [&](int64_t j) {
        const float* xj = &coord[4 * static_cast<size_t>(j)];
        const float e0 = xj[0] - xi[0], e1 = xj[1] - xi[1], e2 = xj[2] - xi[2];
        return std::sqrt(e0 * e0 + e1 * e1 + e2 * e2) <= rf;
      });
    }
  }
}

}  // namespace sph

void init_velocity_sph_2d_(std::span<const float> coord, std::span<float> velo,
                           std::span<const int32_t> sph_part, std::span<int32_t> marks,
                           int32_t command_count) {
  using namespace sph;
  constexpr int32_t kw = kKeywordInitialVelocity;
  if (command_count < 1) return;
  const int64_t n = static_cast<int64_t>(sph_part.size());
  const std::span<int32_t> selected = marks.first(static_cast<size_t>(n));
  for (int32_t k = 1; k <= command_count; ++k) {
    const double vx0 = real_field(kw, k, 1), vy0 = real_field(kw, k, 2), vz0 = real_field(kw, k, 3);
    const double wx = real_field(kw, k, 4), wy = real_field(kw, k, 5), wz = real_field(kw, k, 6);
    const double xc = real_field(kw, k, 7), yc = real_field(kw, k, 8);
    // The model moves in its plane only; checked whatever the command selects.
    if (vz0 != 0.0 || wx != 0.0 || wy != 0.0) {
      list_write(kUnitScreen, "ERROR 2D cannot allow velocity or rotation in this axis");
      error0_(kw, k, 0, 0, kMsgInvalidValue, 1);
      stop_code_(1);
    }
    // Geometries are not accepted in 2-D; only a part or a part set selects particles.
    select_particles(kw, k, false, coord, sph_part, selected);
    refuse_velocity_gradient(kw, k, selected);
#pragma omp parallel for schedule(static) if (n > 8192)
    for (int64_t i = 0; i < n; ++i) {
      const size_t s = static_cast<size_t>(i);
      if (selected[s] != 1) continue;
      const double x = coord[4 * s], y = coord[4 * s + 1];
      // Spin about z through (xc, yc): with wz = 2, the centre at the origin and a particle at (3,
      // 0), vy grows by 6 and vx is unchanged. The mass in the fourth word is not touched.
      velo[4 * s] = static_cast<float>(vx0 - wz * (y - yc));
      velo[4 * s + 1] = static_cast<float>(vy0 + wz * (x - xc));
      velo[4 * s + 2] = 0.0f;
    }
  }
}

void init_damage_sph_2d_(std::span<const float> velo, std::span<const float> density,
                         std::span<float> history, std::span<const int32_t> sph_part,
                         std::span<int32_t> marks, int32_t command_count) {
  using namespace sph;
  constexpr int32_t kw = kKeywordInitialDamageRandom;
  if (command_count < 1) return;
  const int64_t n = static_cast<int64_t>(sph_part.size());
  const std::span<int32_t> selected = marks.first(static_cast<size_t>(n));
  for (int32_t k = 1; k <= command_count; ++k) {
    // The empty coordinate span is possible only because geometry selection is switched off in
    // this call; nothing else in the selection reads positions.
    select_particles(kw, k, false, {}, sph_part, selected);
    const double a = real_field(kw, k, 1), b = real_field(kw, k, 2), d_max = real_field(kw, k, 3);
    // Draws in particle order (ghosts draw their own): one thread.
    for (int64_t i = 0; i < n; ++i) {
      const size_t s = static_cast<size_t>(i);
      // There is no test for damage already present, unlike in the 3-D routine: where commands
      // overlap, the last one wins.
      if (selected[s] != 1) continue;
      const float volume = velo[4 * s + 3] / density[s];
      // History is stored here as four values per particle, not in blocks of n. The first three
      // are cleared and the fourth takes the damage.
      history[4 * s] = history[4 * s + 1] = history[4 * s + 2] = 0.0f;
      history[4 * s + 3] =
          static_cast<float>(initial_damage_distribution_compute_(volume, a, b, d_max));
    }
  }
}
