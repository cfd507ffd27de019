// The 3-D SPH model build: the set-up driver, its two passes over the fill
// rows of *SPH (box geometries), the arrays, history names and the creation
// of the solver, and the re-creation of the solver from a restart dump.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "database.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "clocks.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "file_names.h"
#include "gpu_entry.h"
#include "sph/build/sph_count_estimate.h"
#include "sph/build/sph_fill.h"
#include "sph/build/sph_included_files.h"
#include "sph/build/sph_model_2d.h"
#include "sph/build/sph_property_record.h"
#include "sph/build/sph_row_build.h"
#include "sph/build/sph_setup_entries.h"
#include "sph/contact/sph_contact_build.h"
#include "sph/services/sph_services.h"
#include "sph/solver/run_sph.h"
#include "sph/sph_step.h"
#include "sph/output/sph_output.h"
#include "sph/sph_records.h"
#include "sph_entry.h"
#include "sph_solid_models.h"
#include "units.h"
#include "util.h"

int32_t command_integer(int32_t keyword_id, int64_t k);
double command_real(int32_t keyword_id, int64_t k);
std::string_view command_text(int32_t keyword_id, int64_t first, int64_t n);

namespace sph {

namespace {

// Words of the global integer record that the SPH set-up writes.
constexpr int kRowCount = 180;
constexpr int kSphCommands = 633;
constexpr int kWaterEntryCommands = 634;
constexpr int kModel2d = 884;
constexpr int kCurveCount = 19;
constexpr int kRequestedDevice = 38;
constexpr int kDeviceOrder = 39;
constexpr int kSphDeviceRow = 86;
constexpr int kFragmentBit = 2;
constexpr int32_t kEndOfRows = -14378;
constexpr int64_t kMatParmWords = 200;

// Part IDs of the particle sets that SPH state files bring (the scan before
// the build); their rows are not generated.
std::vector<int32_t> included_parts;
bool is_included(int32_t part_id) {
  return std::find(included_parts.begin(), included_parts.end(), part_id) != included_parts.end();
}

int32_t sph_int(int64_t k) {
  return command_integer(kKeywordSph, k);
}
double sph_real(int64_t k) {
  return command_real(kKeywordSph, k);
}

}  // namespace

std::pair<int32_t, int32_t> sph_decode_formulation_(int32_t code) {
  for (int32_t f : {1, 4, 6, 101, 1000, 1006})
    if (code == f) return {f, 0};
  for (int32_t c : {1007, 1010, 1012, 1107, 2006, 2012})
    if (code == c) return {c - 1006, 1};
  for (int32_t c : {2013, 2016, 2018, 3012, 3018})
    if (code == c) return {c - 2012, 2};
  return {0, 0};
}

namespace {

bool device_named() {
  return ig(kSphDeviceRow) != -1 && ig(kSphDeviceRow) != 0;
}

// What one pass leaves for the driver.
struct PassResult {
  float hmax = 0.0f;
  int32_t formulation = 1006;
};

// A Solid SPH (formulation 1000) row whose material the material kernel has
// no strength model for would keep its elastic trial stress without limit,
// and one whose model writes no pressure needs an equation of state of
// type 0 to 6, else its pressure never changes: both stop the build.
void solid_row_check(int32_t k, int32_t part_id, int32_t mtype, int32_t eos_type) {
  if (!sph_solid::has_strength_model(mtype)) {
    list_write(kUnitScreen, "SPH formulation 1000 has no material model for part " +
                                std::to_string(part_id) + ", material type " +
                                std::to_string(mtype));
    error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidMaterialType, 1, mtype, 0, 0);
  }
  const int32_t eos_code = sph_row_takes_part_eos_(mtype, 1000, is_included(part_id))
                               ? eos_type
                               : sph_row_eos_code_(mtype, eos_type);
  if (sph_solid::needs_equation_of_state(mtype) && !sph_solid::has_equation_of_state(eos_code)) {
    list_write(kUnitScreen, "SPH formulation 1000 needs an equation of state of type 0 to 6 for "
                            "part " + std::to_string(part_id) + ", material type " +
                                std::to_string(mtype));
    error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidEquationOfStateType, 1, eos_code, 0, 0);
  }
}

// Material types the Solid Nerivald-ALE step (formulation 1006) updates.
bool ale_material_built(int32_t mtype) {
  for (int32_t t : {1, 2, 3, 8, 11, 12, 20, 21, 22, 27, 32, 34, 41, 46, 57, 200})
    if (mtype == t) return true;
  return false;
}

// A formulation-1006 row of a material the step has no model for would keep
// its elastic trial stress without limit: it stops a normal run's build
// (check runs build it).
void ale_row_check(int32_t k, int32_t part_id, int32_t mtype, std::span<const double> p) {
  // The Lee-Tarver phases of formulation 1006 take their pressures from a
  // temperature: without the two heat capacities (fields 41 and 42 of the
  // card, p(39) and p(40)) the products would carry no thermal pressure and
  // the reaction energy e0_r would be dropped.
  if (mtype == 46 && !(p[38] > 0.0 && p[39] > 0.0)) {
    list_write(kUnitScreen, "SPH formulation 1006 needs the heat capacities Cv_r and Cv_u of "
                            "*MAT_LEE_TARVER (card 6) for part " +
                                std::to_string(part_id));
    error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidValue, 1, mtype, 0, 0);
  }
  if (ale_material_built(mtype) || ig(kCheckRunFlag) == 1) return;
  list_write(kUnitScreen, "SPH formulation 1006 has no material model for part " +
                              std::to_string(part_id) + ", material type " +
                              std::to_string(mtype));
  error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidMaterialType, 1, mtype, 0, 0);
}

// Phase 5: domain walls, box corners and the formulation.
void read_domain_and_formulation(int32_t pass, int32_t& formulation) {
  ig(kRowCount) = 0;
  if (pass == 2) db_at(slot::ip_sph_idata, 4) = sph_real(1) < 0.0 ? 1 : 0;
  const bool one = keyword_command_count(kKeywordSphDomain) == 1;
  sph_ig(kSphErosion) = 0;
  for (int c = 0; c < 6; ++c) {
    const int32_t code = one ? command_integer(kKeywordSphDomain, c + 1) : 0;
    sph_ig(kSphWallFirst + c) = code;
    if (code == 2) sph_ig(kSphErosion) = 2;
    sph_rg(kSphDomainFirst + c) =
        one ? command_real(kKeywordSphDomain, c + 1) : (c < 3 ? -1e15 : 1e15);
  }
  // An erosion geometry: the host marks the particles outside it after every
  // step and the solver takes the host state array at the next (switch 1).
  // The solver's own wall erosion (switch 2) does not take the host state, so
  // the two cannot be combined.
  if (static_cast<int32_t>(sph_real(3)) != 0) {
    if (sph_ig(kSphErosion) == 2)
      sph_stop_line_("SPH erosion geometry cannot be combined with eroding domain walls (code 2)",
                     kMsgInvalidValue);
    sph_ig(kSphErosion) = 1;
  }
  sph_ig(kSphSolverWord10) = 0;
  const auto [f, mode] = sph_decode_formulation_(formulation);
  if (f == 0) sph_stop_line_("SPH formulation type not correctly defined", kMsgInvalidValue);
  sph_ig(kSphGpuMode) = mode;
  if (device_named()) {
    sph_ig(kSphGpuMode) = 3;
    if (pass == 1) sph_ig(kSphHistoryCount) += 1;
  }
  formulation = f;
}

// History start values of a row's particles by its material type; record:
// the row's property record (pass 2), whose field 35 starts the yield
// stress of user material 2.
std::vector<std::pair<int32_t, float>> history_start(int32_t type, const SphRowMaterial& m,
                                                     std::span<const double> p,
                                                     const float* record) {
  switch (type) {
    case 11:
      return {{4, m.hist4}, {7, m.hist7}, {9, record != nullptr ? record[34] : 0.0f}};
    case 41: {
      // Slot 11 with the 32-bit start value of slot 4 in place of p(75).
      const double p9 = p[8] > 0.0 ? p[8] : 1.0;
      const double s11 = p[6] + p[7] / std::sqrt(p9) +
                         p[11] * std::exp(-p[16] * static_cast<double>(m.hist4));
      return {{4, m.hist4}, {7, m.hist7}, {11, static_cast<float>(s11)}};
    }
    case 2:
    case 3:
    case 32:
    case 57:
      return {{4, m.hist4}, {7, m.hist7}};
    case 46:
      return {{4, 298.0f}, {6, 0.0f}, {7, 1.0f}, {9, 1.0f}};
    default:
      return {};
  }
}

SphParticleArrays particle_arrays() {
  SphParticleArrays a;
  a.n1 = static_cast<int64_t>(db_view(slot::ip_sph_id).span().size());
  a.history_count = sph_ig(kSphHistoryCount);
  a.id = db_view(slot::ip_sph_id).span();
  a.part = db_view(slot::ip_sph_part).span();
  a.geo = db_view(slot::ip_sph_geo).span();
  a.ghost = db_view(slot::ip_sph_ghost).span();
  a.fail = db_view(slot::ip_sph_fail).span();
  a.coord = db_view(slot::ip_sph_coord).span();
  a.velo = db_view(slot::ip_sph_velo).span();
  a.density = db_view(slot::ip_sph_density).span();
  a.eint = db_view(slot::ip_sph_eint).span();
  a.history = db_view(slot::ip_sph_history).span();
  return a;
}

// The values of row k that its property record takes.
SphRecordRow record_row(int32_t k, int32_t geometry, int32_t type, const GeoRecord& shape,
                        int32_t mtype, int32_t formulation, const SphRowMaterial& material,
                        std::span<const double> p, int32_t part, const SphRowSpacing& s) {
  SphRecordRow row;
  row.row = k;
  row.part_id = sph_int(2 * k + 2);
  row.geometry_id = geometry;
  row.geometry_type = type;
  row.shape = shape;
  row.material_type = mtype;
  row.formulation = formulation;
  row.material = material;
  row.p = p;
  const int32_t eos = db_at(slot::ip_part_eosid, part);
  row.eos_type = eos > 0 ? db_at(slot::ip_eos_type, eos) : 0;
  if (eos > 0) row.e = std::span<const double>(&db_at(slot::ip_eos_parm, int64_t{50} * (eos - 1) + 1), 50);
  row.spacing = s;
  row.card_real2 = sph_real(2);
  row.card_real3 = sph_real(3);
  return row;
}

// One pass of the model build over the fill rows.
PassResult init_sph_fluid_1_(int32_t pass, std::span<int32_t> row_flags,
                             const std::array<double, 6>& part_lattice) {
  PassResult r;
  int32_t seed = 5;
  set_random_generator_seed_(seed);
  r.formulation = sph_int(3) == 0 ? 1006 : sph_int(3);
  if (pass == 2) {
    auto h = db_view(slot::ip_sph_history).span();
    std::fill(h.begin(), h.end(), 0.0f);
  }
  ig(kSphPresent) = 0;
  sph_ig(kSphDimension) = 0;
  sph_ig(kSphIncludedCount) = 0;
  if (pass == 1) sph_ig(kSphHistoryCount) = 4;
  const SphIncludedRead included = sph_read_included_files_(pass, included_parts);
  read_domain_and_formulation(pass, r.formulation);
  SphCreationRules rules;
  rules.part_lattice = part_lattice;
  for (int c = 0; c < 3; ++c) rules.symmetry[static_cast<size_t>(c)] = ig(kSymmetryPlaneFirst + c);
  rules.domain_count = keyword_command_count(kKeywordSphDomain);
  for (int c = 0; c < 6; ++c) {
    rules.walls[static_cast<size_t>(c)] = sph_ig(kSphWallFirst + c);
    rules.corners[static_cast<size_t>(c)] = sph_rg(kSphDomainFirst + c);
  }
  // Integer data of *SPH: the earlier-row test reads the geometry IDs there.
  std::vector<int32_t> ints;
  for (int64_t k = 1;; ++k) {
    ints.push_back(sph_int(k));
    if (k >= 4 && (k % 2 == 0) && ints.back() == kEndOfRows) break;
    if (k > 2 + 2 * int64_t{row_flags.size()} + 2) break;
  }
  const size_t rows = row_flags.size();
  std::vector<int32_t> fill(rows, 0), overlap(rows, 0), row_parts(rows, 0);
  SphRowMaterial material;
  SphParticleArrays arrays;
  if (pass == 2) arrays = particle_arrays();
  int64_t count = included.particles;
  // The smoothing lengths of included particles count like generated ones.
  r.hmax = std::max(r.hmax, included.hmax);
  // Pipes are filled with rings unless a symmetry plane is active.
  bool ring_mode = std::none_of(rules.symmetry.begin(), rules.symmetry.end(),
                                [](int32_t sw) { return sw == 1; });
  for (int32_t k = 1; k <= static_cast<int32_t>(rows); ++k) {
    ig(kRowCount) = k;
    int32_t geometry = sph_int(2 * k + 3), type = 0;
    GeoRecord record{};
    get_sph_geo_data_(geometry, type, record, kKeywordSph);
    std::array<double, 6> given{};
    for (int c = 0; c < 6; ++c) given[static_cast<size_t>(c)] = sph_real(6 * k - 1 + c);
    const SphRowSpacing s = sph_row_spacing_(given, type == kGeoPart);
    fill[static_cast<size_t>(k - 1)] = s.fill_mode;
    overlap[static_cast<size_t>(k - 1)] = s.no_overlap;
    // Row k stands k + 1 lines below the command line.
    if (s.bad_spacing) error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidNodeSpacing, 0, geometry, 0, 0);
    const int32_t part = part_u2i_(sph_int(2 * k + 2), kKeywordSph);
    const int32_t mat = db_at(slot::ip_part_matid, part);
    const int32_t mtype = db_at(slot::ip_mat_type, mat);
    sph_rg(kSphFriction) = sph_real(1) > 0.0 ? sph_real(1) : 0.0;
    const int32_t eos = db_at(slot::ip_part_eosid, part);
    const int32_t eos_type = eos > 0 ? db_at(slot::ip_eos_type, eos) : 0;
    if (r.formulation == 3 && eos_type != 0) {
      list_write(kUnitScreen, "etype=" + std::to_string(eos_type));
      sph_stop_line_("Error: Godunov SPH formulation only compatible with linear equation of state",
                kMsgInvalidValue);
    }
    const std::span<const double> p(&db_at(slot::ip_mat_parm, kMatParmWords * (mat - 1) + 1),
                                    kMatParmWords);
    switch (sph_row_material_(mtype, p, r.formulation, material)) {
      case SphMaterialCheck::kTaken:
        break;
      case SphMaterialCheck::kUnsupported:
        error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidMaterialType, 0, mtype, 0, 0);
        break;
      case SphMaterialCheck::kNoValues:
        // Would carry another row's density and elastic constants.
        error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidMaterialType, 1, mtype, 0, 0);
        break;
      case SphMaterialCheck::kSolidFormulation:
        sph_stop_line_("Error: SPH Solid material only handled by formulation 1000 or 1006",
                  kMsgInvalidMaterialType);
      case SphMaterialCheck::kBadDamage:
        sph_stop_unsupported_damage_();
    }
    if (r.formulation == 1000) solid_row_check(k, sph_int(2 * k + 2), mtype, eos_type);
    if (r.formulation == 1006) ale_row_check(k, sph_int(2 * k + 2), mtype, p);
    if (r.formulation == 5 && mtype == 8 && p[2] != 0.0)
      list_write(kUnitScreen, "surface tension defined by viscosity");
    if (pass == 1 && material.history_count > sph_ig(kSphHistoryCount))
      sph_ig(kSphHistoryCount) = material.history_count;
    if (mtype == 11) row_flags[static_cast<size_t>(k - 1)] = 11;
    row_parts[static_cast<size_t>(k - 1)] = sph_int(2 * k + 2);
    float* prop = pass == 2 ? &db_at(slot::ip_sph_prop, int64_t{kSphPropPerRow} * (k - 1) + 1)
                            : nullptr;
    const bool included = is_included(row_parts[static_cast<size_t>(k - 1)]);
    if (pass == 2 && !included) {
      const SphRecord rec{std::span<float>(prop, kSphPropPerRow)};
      sph_record_emitter_(sph_emitter_command_(), row_parts[static_cast<size_t>(k - 1)], record,
                          rec);
      sph_write_property_record_(
          record_row(k, geometry, type, record, mtype, r.formulation, material, p, part, s), rec);
    }
    // An included set's record goes to the first row of its part only; no
    // emitter fields, no smoothing length.
    if (pass == 2 && included &&
        std::find(row_parts.begin(), row_parts.begin() + (k - 1),
                  row_parts[static_cast<size_t>(k - 1)]) == row_parts.begin() + (k - 1)) {
      SphRecordRow in = record_row(k, geometry, type, record, mtype, r.formulation, material, p,
                                   part, s);
      in.included = true;
      sph_write_property_record_(in, SphRecord{std::span<float>(prop, kSphPropPerRow)});
    }
    if (sph_ig(kSphDimension) == 0) sph_ig(kSphDimension) = 3;
    const int32_t frame = static_cast<int32_t>(std::lround(record[15]));
    rules.frame = frame > 0;
    if (rules.frame)
      for (int c = 0; c < 12; ++c)
        rules.axes[static_cast<size_t>(c)] = db_at(slot::ip_csys_rdat, int64_t{100} * (frame - 1) + c + 1);
    rules.earlier_rows = [&ints, &fill, &overlap, k](const double* x) {
      int32_t n = 0;
      inside_previous_geometry_sph_(ints, x, k, fill, overlap, n, 0.0);
      return n;
    };
    // Particles of an included set come from its state files.
    if (included) continue;
    SphRowValues row;
    row.row = k;
    row.geometry_id = geometry;
    row.part = part;
    row.rho0 = static_cast<float>(material.rho0);
    row.history = history_start(mtype, material, p, prop);
    if (mtype == 46 && type != kGeoBox) row.volume_slot = 7;
    // Emitter rows are known in both passes, so that both create the same
    // arrangement.
    if (const auto code = sph_emitter_axis_code_(sph_int(2 * k + 2))) {
      row.emitter = true;
      row.emitter_code = *code;
    }
    const SphRowFill filled = sph_fill_row_(type, record, s, r.formulation, rules, row, ring_mode,
                                            pass, pass == 2 ? &arrays : nullptr, count, r.hmax);
    if (!filled.generated) continue;
    if (filled.dimension != 0) {
      sph_ig(kSphDimension) = filled.dimension;
      sph_rg(kSphSmoothingFactor) = filled.factor;
    }
    if (filled.invalid) {
      error1_(kKeywordSph, 1, k + 1, 1, kMsgInvalidNodeSpacing, 0, geometry, 0, 0);
      continue;
    }
    if (filled.h <= 0.0f) continue;
    ig(kSphPresent) = static_cast<int32_t>(count);
    const double step = sph_row_critical_step_(filled.h, s.alpha, material.bulk, material.rho0);
    if (step < rg(kSphTimeStepLimit)) rg(kSphTimeStepLimit) = step;
    if (pass == 2)
      db_at(slot::ip_sph_prop, int64_t{kSphPropPerRow} * (k - 1) + prop::kSmoothingLength) =
          filled.h;
  }
  ig(kRowCount) = static_cast<int32_t>(rows);
  sph_closing_steps_(pass, r.formulation, row_flags, row_parts, included.state_slot,
                     included.files > 0 ? included.dimension : 0);
  if (pass == 2) sph_write_summary_(r.hmax);
  return r;
}

}  // namespace

void sph_create_arrays_(int64_t n, int32_t rows, int32_t work_size, int32_t values_per_row,
                        int64_t history_length) {
  DbGrowthBatch batch;
  db_expand(slot::ip_sph_idata, 50);
  db_expand(slot::ip_sph_rdata, 50);
  db_expand(slot::ip_sph_prop, int64_t{values_per_row} * rows);
  db_expand(slot::ip_sph_part, n);
  db_expand(slot::ip_sph_geo, n);
  db_expand(slot::ip_sph_fail, n);
  db_expand(slot::ip_sph_density, n);
  db_expand(slot::ip_sph_coord, 4 * n);
  db_expand(slot::ip_sph_velo, 4 * n);
  db_expand(slot::ip_sph_force, 4 * n);
  db_expand(slot::ip_sph_pres, n);
  db_expand(slot::ip_sph_eint, n);
  db_expand(slot::ip_sph_free_surface, n);
  db_expand(slot::ip_sph_ghost, n);
  db_expand(slot::ip_sph_scyc_force, 3 * int64_t{ig(kNodeCount)});
  db_expand(slot::ip_pdomain_fdisp, 3 * n);
  db_expand(slot::ip_sph_stress, 6 * n);
  db_expand(slot::ip_sph_history, history_length);
  db_expand(slot::ip_sph_flow, std::max<int64_t>(100000, 4 * n));
  db_expand(slot::ip_sph_id, n);
  db_expand(slot::ip_scratch_1, std::max<int64_t>(0, 3 * n - work_size));
}

// Number of fill rows: pairs from integer 4 on up to the end marker.
int32_t sph_fill_row_count_() {
  int32_t k = 0;
  while (k < 1000000 && sph_int(2 * (k + 1) + 2) != kEndOfRows &&
         2 * (k + 1) + 2 <= db_filled_length(kPoolI, db_sub(slot::ip_ikey, kKeywordSph)))
    ++k;
  return k;
}

int32_t sph_cells_along_(double lo, double hi, double e, bool rounded) {
  const double v = (hi - lo) / e + (rounded ? 0.5 : 0.0);
  if (!(std::abs(v) < 2147483648.0)) return 1;
  return std::max<int32_t>(1, static_cast<int32_t>(std::floor(v)));
}

void sph_name_history_(std::span<const int32_t> row_flags, int32_t formulation) {
  const int32_t count = sph_ig(kSphHistoryCount);
  auto name = [count](int32_t slot, const char* text) {
    if (slot >= 1 && slot <= count) sph_set_hist_name_(slot, text);
  };
  name(1, "Effective stress");
  if (std::find(row_flags.begin(), row_flags.end(), 11) != row_flags.end()) {
    name(2, "User2 Effective Plastic strain");
    name(3, "User2 Damage");
    name(4, "User2 Temperature");
    name(9, "User2 Init Yield Stress");
    name(11, "User2 Softening");
    name(14, "User2 Plastic Work - CL");
    name(15, "User2 Plastic Work - Softening");
    name(16, "Stress triaxiality ratio");
  } else {
    name(2, "Effective plastic strain");
    name(3, "Damage");
    name(4, "Temperature");
    name(9, "Stress triaxiality ratio");
    name(10, "Lode angle");
  }
  name(5, "Effective Strain rate");
  name(8, "Max Principal Strain");
  if (sph_ig(kSphStateSlot) > 0) name(sph_ig(kSphStateSlot), "State");
  if (sph_ig(kSphGpuMode) == 3) name(sph_ig(kSphStateSlot) + 1, "GPU usage");
  const bool solid = formulation == 1000 || formulation == 1006;
  if (solid && (ig(kParticleSetupOptionB) & kFragmentBit) != 0) {
    const char* names[] = {"Fragment Id",         "Fragment Mass",      "Fragment Velocity Magnitude",
                           "Fragment Velocity Z", "Fragment Velocity Y", "Fragment Velocity X"};
    for (int c = 0; c < 6; ++c) name(count - c, names[c]);
  } else {
    ig(kParticleSetupOptionB) &= ~kFragmentBit;
  }
}

namespace {

// Hands the solver its 45 arguments.
void create_solver(int32_t restart, int32_t formulation) {
  std::string prefix = output_folder_prefix();
  prefix.push_back('\0');
  auto sf = [](slot::S s) { return db_view(s).data(); };
  auto si = [](slot::I s) { return db_view(s).data(); };
  int32_t* idata = si(slot::ip_sph_idata);
  float* rdata = sf(slot::ip_sph_rdata);
  float support = 2.0f * rdata[0];
  float factor = static_cast<float>(sph_rg(kSphSmoothingFactor));
  int32_t rows = ig(kRowCount), n = ig(kSphPresent), dimension = sph_ig(kSphDimension);
  int32_t curves = ig(kCurveCount), options = ig(kParticleSetupOptionB);
  int32_t requested = ig(kRequestedDevice), order = ig(kDeviceOrder);
  const int32_t* sg = sph_iglobal_.data();
  sph_fluid_create_entry_(
      prefix.c_str(), sf(slot::ip_sph_coord), sf(slot::ip_sph_velo), sf(slot::ip_sph_density),
      sf(slot::ip_sph_pres), sf(slot::ip_sph_prop), si(slot::ip_sph_ghost), si(slot::ip_sph_fail),
      si(slot::ip_sph_geo), sf(slot::ip_sph_eint), sf(slot::ip_sph_history),
      sf(slot::ip_sph_stress), sf(slot::ip_pdomain_rad), rdata + 10, idata + 44,
      db_view(slot::ip_node_coord).data(), si(slot::ip_face_1), idata + 2, rows, restart,
      idata[4], n, support, dimension, formulation, idata[7], factor, sph_rglobal_.data() + 2,
      sph_iglobal_.data() + 10, si(slot::ip_lc_idat), db_view(slot::ip_lc_val).data(), curves,
      sg[1], sg[4], sg[5], options, si(slot::ip_sph_id), sg[6], sg[8], sg[9], requested, order,
      &ig(kSphDeviceRow), idata, sg[2]);
}

// Rows whose building waits for later stages are refused by name.
void refuse_unbuilt_rows(int32_t rows) {
  bool refused = false;
  for (int32_t k = 1; k <= rows; ++k) {
    int32_t geometry = sph_int(2 * k + 3), type = 0;
    if (is_included(sph_int(2 * k + 2))) continue;
    GeoRecord record{};
    get_sph_geo_data_(geometry, type, record, kKeywordSph);
    if (type == kGeoBox || type == kGeoSphere || type == kGeoEllipsoid || type == kGeoPipe ||
        type == kGeoPart)
      continue;
    error_note_(
        " Only box, sphere, ellipsoid, pipe and part geometries are filled with SPH particles in "
        "this version.");
    error0_(kKeywordSph, 1, k + 1, 2, kMsgCommandNotAvailable, 0);
    refused = true;
  }
  if (refused) stop_code_(2);
}

void process_input_data_sph_fluid_(int32_t work_size) {
  ig(kModel2d) = 0;
  rg(kSphTimeStepLimit) = 1e20;
  if (sph_int(3) == 24) {
    ig(kModel2d) = 1;
    return;
  }
  const int32_t rows = sph_fill_row_count_();
  ig(kRowCount) = rows;
  refuse_unbuilt_rows(rows);
  // The part geometries' box is the lattice box their particles share; the
  // passes report the rows' spacings themselves.
  std::vector<int32_t> ints;
  std::vector<double> reals;
  for (int64_t k = 1; k <= 2 * int64_t{rows} + 4; ++k) ints.push_back(sph_int(k));
  for (int64_t k = 1; k <= 6 * int64_t{rows} + 4; ++k) reals.push_back(sph_real(k));
  const SphEstimate estimate = init_num_sph_max_coarse_(ints, reals, {}, false);
  std::vector<int32_t> row_flags(static_cast<size_t>(rows), 0);
  PassResult r = init_sph_fluid_1_(1, row_flags, estimate.box);
  const int64_t n1 = ig(kSphPresent);
  if (n1 == 0) sph_stop_line_("SPH module, no particle can be created, aborting", kMsgInvalidNumberParticles);
  sph_create_arrays_(n1, rows, work_size, kSphPropPerRow,
                     int64_t{sph_ig(kSphHistoryCount)} * n1);
  sph_sensor_setup_();
  r = init_sph_fluid_1_(2, row_flags, estimate.box);
  // History and stress keep the stride of the counting pass.
  if (ig(kSphPresent) != n1) sph_stop_creation_corrupted_(n1, ig(kSphPresent));
  sph_name_history_(row_flags, r.formulation);
  const int64_t n = n1;
  if (keyword_command_count(kKeywordInitialStressFunction) > 0 ||
      keyword_command_count(kKeywordInitialVelocity) > 0 ||
      keyword_command_count(kKeywordInitialDamageRandom) > 0) {
    auto coord = db_view(slot::ip_sph_coord).span();
    auto velo = db_view(slot::ip_sph_velo).span();
    auto dens = db_view(slot::ip_sph_density).span();
    auto part = db_view(slot::ip_sph_part).span();
    auto scratch = db_view(slot::ip_scratch_1).span().first(static_cast<size_t>(n));
    if (keyword_command_count(kKeywordInitialStressFunction) > 0)
      init_stress_sph_(coord, db_view(slot::ip_sph_pres).span(), dens,
                       db_view(slot::ip_sph_stress).span(), part, scratch,
                       keyword_command_count(kKeywordInitialStressFunction));
    if (keyword_command_count(kKeywordInitialVelocity) > 0)
      init_velocity_sph_(coord, velo, part, scratch, keyword_command_count(kKeywordInitialVelocity));
    if (keyword_command_count(kKeywordInitialDamageRandom) > 0)
      init_damage_sph_(coord, velo, dens, db_view(slot::ip_sph_history).span(), part, scratch,
                       keyword_command_count(kKeywordInitialDamageRandom));
  }
  std::array<double, 6> domain{1e15, 1e15, 1e15, -1e15, -1e15, -1e15};
  sph_contact::sph_contact_setup_(n, domain);
  sph_contact::sph_overlap_cleanup_();
  if (ig(kSphPresent) == 0) return;
  const int32_t* sw = &ig(kSymmetryPlaneFirst);
  const bool a = sw[0] == 1, b = sw[1] == 1, c = sw[2] == 1;
  const int32_t symmetry = a && b && c ? 7 : a && c ? 6 : b && c ? 5 : a && b ? 4 : c ? 3 : b ? 2 : a ? 1 : 0;
  const float h = r.hmax;
  int32_t cells = -1;
  int32_t g = static_cast<int32_t>(sph_real(3));
  if (g != 0) {
    int32_t type = 0;
    GeoRecord record{};
    const int32_t id = g;
    get_sph_geo_data_(g, type, record, kKeywordSph);
    if (type != kGeoBox)
      sph_stop_line_("Error : Geometry " + std::to_string(id) +
                    " must be a *GEOMETRY_BOX to use the contact algorithm.",
                kMsgInvalidValue);
    const double e = static_cast<double>(2.0f * h);
    cells = 1;
    for (int d = 0; d < 3; ++d) cells *= sph_cells_along_(record[d], record[3 + d], e, true);
  }
  int32_t* idata = db_view(slot::ip_sph_idata).data();
  float* rdata = db_view(slot::ip_sph_rdata).data();
  idata[4] = cells;
  idata[5] = sph_ig(kSphDimension);
  idata[6] = r.formulation == 1006 ? 1000 : r.formulation;
  idata[7] = symmetry;
  rdata[0] = h;
  for (int d = 0; d < 3; ++d) {
    domain[static_cast<size_t>(d)] -= h;
    domain[static_cast<size_t>(3 + d)] += h;
    idata[44 + d] = sph_cells_along_(domain[static_cast<size_t>(d)], domain[static_cast<size_t>(3 + d)], h, false);
  }
  for (int d = 0; d < 6; ++d) rdata[10 + d] = static_cast<float>(domain[static_cast<size_t>(d)]);
  create_solver(0, r.formulation);
  sph_carried_record_create_();
}

}  // namespace

}  // namespace sph

void process_input_data_sph_(int32_t work_size) {
  using namespace sph;
  rg(kSphContactTimeStep) = 1e20;
  sph_ig(kSphVtuFilesWritten) = 0;
  sph_ig(kSphVtuSwitch) = 0;
  const int32_t count = keyword_command_count(kKeywordSph);
  const int32_t water = keyword_command_count(kKeywordSphWaterEntryLab);
  ig(kSphCommands) = count;
  ig(kWaterEntryCommands) = water;
  if (keyword_command_count(kKeywordOutput) > 0)
    sph_ig(kSphVtuSwitch) = static_cast<int32_t>(command_real(kKeywordOutput, 5));
  sph_ig(kSphPropValues) = kSphPropPerRow;
  if (water == 1) {
    if (count > 0) error0_(kKeywordSphWaterEntryLab, 1, 0, 0, kMsgNotWithSphFluid, 1);
    return;
  }
  if (water > 1) error0_(kKeywordSphWaterEntryLab, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  if (count > 1) error0_(kKeywordSph, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  // Only the first emitter is read: a second one would be ignored unseen.
  if (keyword_command_count(kKeywordSphEmitter) > 1)
    error0_(kKeywordSphEmitter, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  if (count == 0) {
    ig(kRowCount) = 0;
    ig(kSphPresent) = 0;
    return;
  }
  gpu_check_cuda_compatibility_();
  int32_t included_count = 0;
  check_for_included_sph_binaries_(included_parts, included_count);
  process_input_data_sph_fluid_(work_size);
  if (ig(kModel2d) == 1) process_input_data_sph_2d_(work_size);
}

void restart_sph_from_dump_() {
  using namespace sph;
  ++restart_sph_from_dump_calls_;
  // A dump without the SPH model record holds no model to continue.
  if (db_view(slot::ip_sph_idata).span().size() < 50) return;
  sph_ig(kSphDimension) = db_at(slot::ip_sph_idata, 6);
  // No dump holds the 2-D solver's volumes, conserved state, stresses,
  // history or energy levels: a continuation would restart every stress.
  if (ig(kModel2d) == 1) {
    error_note_(" A continued run of a 2-D SPH model (formulation 24) is not built yet.");
    error0_(kKeywordSph, 1, 0, 0, kMsgCommandNotAvailable, 0);
    stop_code_(2);
  }
  // The model record keeps the solid Nerivald-ALE step (1006) as the solid
  // formulation 1000 of the result database; the carried record names it.
  int32_t f = db_at(slot::ip_sph_idata, 7);
  if (f == 1000 && sph_carried_record_formulation_() == 1006) f = 1006;
  create_solver(1, f);
  sph_carried_record_read_();
}
