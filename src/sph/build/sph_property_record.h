// The property record of an SPH fill row: 61 single-precision values through
// which the solver reads each particle's material, equation of state,
// damage, detonation, activation, emitter and shifting data. The fields are
// named here once; the writers fill them from the row values, the part's
// material and EOS parameters and the companion commands of the deck.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model_sets.h"
#include "sph/build/sph_row_build.h"

namespace sph {

// ---- Fields of the record (one-based) --------------------------------------------------
namespace prop {
inline constexpr int kDensity = 1;      // rho0
inline constexpr int kBulkModulus = 2;  // K (FLUID: p(2))
inline constexpr int kViscosity = 3;    // FLUID: p(3), else 0
inline constexpr int kPressureCutoff = 4;
inline constexpr int kCardReal3 = 5;  // third real of the first SPH card
inline constexpr int kAlpha = 6;
inline constexpr int kBeta = 7;
inline constexpr int kSmoothingLength = 8;  // written after the row's particles
inline constexpr int kCardReal2 = 9;        // second real of the first SPH card, or 1e15
inline constexpr int kEosCode = 10;
inline constexpr int kEosFirst = 11;  // 11..22: e(1)..e(12)
inline constexpr int kEosValues = 12;
inline constexpr int kDetonationVelocity = 17;  // JWL rows
inline constexpr int kLightingTime = 18;
inline constexpr int kCjPressure = 19;
inline constexpr int kDetonationPoint = 22;  // 22, 23, 24: x, y, z
inline constexpr int kIgnitionRadius = 25;
inline constexpr int kActivationStart = 26;
inline constexpr int kActivationEnd = 27;
inline constexpr int kEmitterAxis = 28;  // signed axis code
inline constexpr int kEmitterVelocity = 29;
inline constexpr int kEmitterPlane = 30;
inline constexpr int kMaterialType = 31;
inline constexpr int kMaterialFirst = 32;  // 32..57, 60, 61: per material type
inline constexpr int kShifting = 58;
inline constexpr int kPartId = 59;
inline constexpr int kMaterialExtra1 = 60;
inline constexpr int kMaterialExtra2 = 61;
inline constexpr int kFields = 61;
}  // namespace prop

// EOS codes that the material type sets in place of the part's EOS type.
inline constexpr int32_t kEosCodeUser3 = 120;
inline constexpr int32_t kEosCodeCeramic = 123;
inline constexpr int32_t kEosCodeSolid = 12327;
inline constexpr int32_t kEosGruneisen = 1;
inline constexpr int32_t kEosJwl = 4;

// Record view with one-based access.
struct SphRecord {
  std::span<float> values;  // 61 values
  float& operator()(int field) const { return values[static_cast<size_t>(field - 1)]; }
};

// The row's EOS code: the part's EOS type (0 without EOS), or 120, 123 and
// 12327 by material type.
int32_t sph_row_eos_code_(int32_t material_type, int32_t eos_type);
// ELASTIC takes the part's EOS type (0, the linear law of its bulk modulus,
// without EOS) in place of 12327 for a row read from an SPH state file and
// in Solid SPH (formulation 1000), whose material kernel takes the pressure
// of an elastic part from the equation of state alone.
bool sph_row_takes_part_eos_(int32_t material_type, int32_t formulation, bool included);
// The row's pressure cut-off from the material or its EOS; -1e15 when the
// material does not give one or the part has no EOS. e: the 50 EOS
// parameters, empty without EOS.
double sph_row_pressure_cutoff_(int32_t material_type, std::span<const double> p, int32_t eos_type,
                                std::span<const double> e);

// ---- Companion commands ------------------------------------------------------------------
// The first SPH_EMITTER command: part ID, signed axis code (1, 2, 3 for x, y,
// z; the sign gives the side) and emitter velocity. Only the first command is
// looked at.
struct SphEmitterCommand {
  bool present = false;
  int32_t part_id = 0;
  int32_t axis_code = 0;
  double velocity = 0.0;
};
SphEmitterCommand sph_emitter_command_();
// The emitter plane coordinate of an axis code: the box shape value of the
// face the code names (1, 2, 3: maximum x, y, z; -1, -2, -3: minimum);
// false for any other code.
bool sph_emitter_plane_(int32_t axis_code, const GeoRecord& shape, double& plane);

// Detonation data of a JWL row. The starting values hold when no coordinate
// command is examined.
struct SphDetonation {
  double x = 0.0, y = 0.0, z = 0.0;
  double lighting_time = 1e15, velocity = 1e-15, radius = 1e15, cj_pressure = 0.0;
  bool inside = false;  // a command's point lies in the row's geometry
  int32_t command = 0;  // the command whose values are taken (0: none)
};
// Scans DETONATION_POINT in input order for the first coordinate point
// inside the geometry (tolerance 0); a node point, or a velocity or radius
// given as a curve, stops the run. Without a point inside, the values of the
// last coordinate command examined.
SphDetonation sph_detonation_point_(const GeoRecord& shape, int32_t geometry_type);
// Real j of command c of keyword kw, or, when the command gives that field
// by a curve, the curve's value (load_curve_ at abscissa 0).
double sph_real_or_curve_(int32_t kw, int32_t c, int32_t j, bool& is_curve);

// Activation window of the rows of a geometry: 0 .. 1e15, or the times of
// the last ACTIVATE_ELEMENT naming the geometry ID (entity type 9 only; any
// other entity type on that ID stops the run).
struct SphActivation {
  double start = 0.0, end = 1e15;
};
SphActivation sph_activation_window_(int32_t geometry_id);

// ---- The record ----------------------------------------------------------------------------
// What one generated row hands to its record.
struct SphRecordRow {
  int32_t row = 0, part_id = 0, geometry_id = 0, geometry_type = 0;
  GeoRecord shape{};
  int32_t material_type = 0, formulation = 1006;
  SphRowMaterial material;
  std::span<const double> p;  // the 200 material parameters
  int32_t eos_type = 0;       // 0 without EOS
  std::span<const double> e;  // the 50 EOS parameters; empty without EOS
  SphRowSpacing spacing;      // alpha, beta, shifting value
  double card_real2 = 0.0, card_real3 = 0.0;
  // A row whose particles come from an SPH state file: ELASTIC takes the
  // part's EOS type, user material 2 and FOAM get their extra fields, the
  // detonation warning names the row and the CJ check is not made.
  bool included = false;
};

// Emitter fields 28-30 when the first SPH_EMITTER names the row's part.
void sph_record_emitter_(const SphEmitterCommand& emitter, int32_t part_id, const GeoRecord& shape,
                         SphRecord record);
// Common fields 1-7, 9, 10 and 59.
void sph_record_common_(const SphRecordRow& row, SphRecord record);
// Fields 11-22 when the EOS code is not 0 (zeros without an EOS record),
// the Gruneisen rewrite of code 1.
void sph_record_eos_(int32_t eos_code, std::span<const double> e, SphRecord record);
// Detonation fields 17-19 and 22-25; the CJ check when field 19 > 0.
void sph_record_detonation_(const SphDetonation& d, int32_t geometry_id, SphRecord record);
// Field 31 and the material-specific fields; the damage block of types 22,
// 32 and 57 stops the run for an unsupported damage type.
void sph_record_material_(const SphRecordRow& row, SphRecord record);
// Field 58 of formulation 1006 (after the material fields).
void sph_record_shifting_(const SphRecordRow& row, int32_t eos_code, SphRecord record);
// Steps 2-6 of a generated row in pass 2 (the emitter fields come first, the
// smoothing length after the particles).
void sph_write_property_record_(const SphRecordRow& row, SphRecord record);

// The text line on standard output, then numbered message `message` under
// command `command` of keyword `keyword`, field `field`, and the orderly stop.
[[noreturn]] void sph_stop_command_line_(const std::string& line, int32_t keyword, int32_t command,
                                         int32_t field, int32_t message);

// "damage type not supported by SPH", "Only JC CL HC and Strain supported",
// then the orderly stop.
[[noreturn]] void sph_stop_unsupported_damage_();

// ---- Closing steps of a pass -----------------------------------------------------------------
// After the last fill row: user-material-2 yield values (pass 2), the
// "State" and boundary-code slots of the solid formulations with the codes
// of BC_MOTION (pass 2), the fragment slots (pass 1) and the dimension check
// against included particle files (included_dimension 0: none included).
void sph_closing_steps_(int32_t pass, int32_t formulation, std::span<const int32_t> row_flags,
                        std::span<const int32_t> row_part_ids, int32_t included_state_slot,
                        int32_t included_dimension);
// Pass 2: the particle count into the model record, the ghost count, and
// the summary block of the build (count, ghosts, largest smoothing length
// hmax, mass, critical step, mass-weighted mean velocity) in the info file.
void sph_write_summary_(float hmax);
// The first BC_MOTION command (input order) that concerns SPH particles:
// entity type 9, or a part (6) or part set (7) holding a fill row's part; 0
// when none does.
int32_t sph_bc_motion_relevant_(std::span<const int32_t> row_part_ids);

}  // namespace sph
