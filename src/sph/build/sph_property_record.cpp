// The property record of a generated SPH fill row: common fields, the EOS
// copy with the Gruneisen rewrite, the detonation point of JWL rows with
// their CJ check, the material-specific fields from one table, the shifting
// rule of formulation 1006, the activation window and the emitter fields.
#include "sph/build/sph_property_record.h"

#include <algorithm>
#include <cmath>

#include "curves.h"
#include "fortio.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "messages.h"
#include "sph/services/sph_services.h"
#include "units.h"
#include "util.h"

// Two ways of addressing a value: the plain forms take one flat index k that runs through all
// records of the keyword, the record forms take command c and field j, both counted from 1.
// sph_real_or_curve_ builds the flat index itself.
int32_t command_integer(int32_t keyword_id, int64_t k);
double command_real(int32_t keyword_id, int64_t k);
double command_function(int32_t keyword_id, int64_t k);
int32_t command_record_integer(int32_t keyword_id, int32_t c, int32_t j);
double command_record_real(int32_t keyword_id, int32_t c, int32_t j);

namespace sph {

namespace {

// Stands for "no limit" wherever a given value is absent or 0: negated as a pressure cut-off, and
// positive for the ignition radius, the deactivation time and the second card real.
constexpr double kNoValue = 1e15;

// One-based like the parameter numbers in the table below. An index past the end, or an empty
// span, reads as 0.0, so an absent parameter and a given 0 are treated alike, also by the kZero
// and kNotPositive rules.
double param(std::span<const double> p, int k) {
  return k >= 1 && static_cast<size_t>(k) <= p.size() ? p[static_cast<size_t>(k - 1)] : 0.0;
}

// EOS-based cut-off: EOS parameter 4 (Gruneisen), 12 (Tillotson) or 8
// (code 6, when allowed); 0 and any other code give -1e15. Without an EOS
// record the material has no cut-off of its own.
double eos_cutoff(int32_t eos_type, std::span<const double> e, bool with_code6) {
  // A cut-off of exactly 0 cannot be expressed, because 0 counts as not given. With EOS type 5,
  // e(12) = -2e8 gives -2e8, while e(12) = 0 gives -1e15.
  if (e.empty()) return -kNoValue;
  int k = 0;
  if (eos_type == 1) k = 4;
  if (eos_type == 5) k = 12;
  if (eos_type == 6 && with_code6) k = 8;
  const double v = k > 0 ? param(e, k) : 0.0;
  return v != 0.0 ? v : -kNoValue;
}

// ---- Material-specific fields as data --------------------------------------------------
enum class Src : uint8_t {
  kE,             // Young's modulus
  kNu,            // Poisson ratio
  kG,             // shear modulus
  kK,             // bulk modulus
  kParam,         // p(param + i) for fields field..last
  kParamPerVolume,  // rho0 * p(param + i): a heat capacity per mass as per volume
  kTruncated,     // p(param) truncated to an integer
  kDamageType,    // the row's damage type
  kDamageValues,  // 49-57: the nine damage values of the row (types 2, 3, 41)
  kDamageBlock,   // 49-57: the damage block of types 22, 32 and 57
  kHist4,         // the row's start value of history variable 4
  kShift,         // the row's shifting value
  kShift1006,     // the shifting value, formulation 1006 only
};
// kZero replaces only an exact 0, so a negative parameter passes through; kNotPositive replaces
// negative values as well.
enum class When : uint8_t { kAlways, kZero, kNotPositive };
// One row fills fields field..last, both included, of one material type, with the parameter number
// rising in step. {1, 36, 39, kParam, 7} puts p(7), p(8), p(9) and p(10) into fields 36 to 39.
struct FieldRule {
  int16_t type, field, last;
  Src src;
  // One-based number of the parameter for the first field; 0 in rows whose source reads no
  // numbered parameter through it.
  int16_t param;
  // The condition and its replacement act on kParam rows alone, since sph_record_material_ calls
  // replaced() for that source only.
  When when = When::kAlways;  // the given value is replaced by `replacement` when
  float replacement = 0.0f;
};
using S = Src;
using W = When;
// clang-format off
constexpr FieldRule kFieldRules[] = {
    // ELASTIC
    {1, 32, 32, S::kE, 0}, {1, 33, 33, S::kNu, 0}, {1, 34, 34, S::kG, 0}, {1, 35, 35, S::kK, 0},
    {1, 36, 39, S::kParam, 7}, {1, 58, 58, S::kShift, 0},
    // JC
    {2, 32, 32, S::kE, 0}, {2, 33, 33, S::kNu, 0}, {2, 34, 34, S::kG, 0},
    {2, 35, 40, S::kParam, 7}, {2, 41, 41, S::kParam, 13, W::kZero, 1e15f},
    {2, 42, 42, S::kParam, 14, W::kZero, 1.0f}, {2, 43, 43, S::kParam, 15},
    {2, 44, 44, S::kParam, 16, W::kZero, 0.9f}, {2, 46, 46, S::kParam, 19},
    {2, 47, 47, S::kDamageType, 0}, {2, 48, 48, S::kTruncated, 81},
    {2, 49, 57, S::kDamageValues, 0}, {2, 58, 58, S::kShift, 0},
    // METAL
    {3, 32, 32, S::kE, 0}, {3, 33, 33, S::kNu, 0}, {3, 34, 34, S::kG, 0},
    {3, 35, 38, S::kParam, 7}, {3, 39, 39, S::kParam, 11, W::kZero, 1.0f},
    {3, 40, 41, S::kParam, 12}, {3, 42, 42, S::kParam, 14, W::kZero, 1e15f},
    {3, 43, 43, S::kParam, 15, W::kZero, 1.0f}, {3, 44, 44, S::kParam, 16},
    {3, 46, 46, S::kParam, 18}, {3, 47, 47, S::kDamageType, 0}, {3, 48, 48, S::kParam, 81},
    {3, 49, 57, S::kDamageValues, 0}, {3, 58, 58, S::kShift, 0},
    {3, 60, 60, S::kParam, 72}, {3, 61, 61, S::kParam, 74},
    // FLUID
    {8, 58, 58, S::kShift1006, 0},
    // user material 2
    {11, 32, 32, S::kE, 0}, {11, 33, 33, S::kNu, 0}, {11, 34, 34, S::kG, 0},
    {11, 35, 40, S::kParam, 7}, {11, 41, 41, S::kParam, 13, W::kZero, 1e15f},
    {11, 42, 42, S::kParam, 14, W::kNotPositive, 1.0f}, {11, 43, 43, S::kParam, 15},
    {11, 44, 46, S::kParam, 19}, {11, 48, 48, S::kParam, 22, W::kZero, 1e7f},
    {11, 49, 51, S::kParam, 23}, {11, 52, 55, S::kParam, 31}, {11, 56, 56, S::kParam, 39},
    {11, 57, 57, S::kParam, 47}, {11, 58, 58, S::kShift, 0}, {11, 60, 61, S::kParam, 48},
    // user material 3
    {12, 32, 32, S::kE, 0}, {12, 33, 33, S::kNu, 0}, {12, 34, 34, S::kG, 0},
    {12, 35, 48, S::kParam, 7}, {12, 49, 49, S::kParam, 21, W::kNotPositive, 1.0f},
    {12, 50, 52, S::kParam, 22}, {12, 53, 53, S::kParam, 25, W::kNotPositive, 0.0f},
    {12, 54, 54, S::kParam, 26}, {12, 55, 55, S::kParam, 27, W::kNotPositive, 1.0f},
    // JH_CERAMIC
    {20, 32, 32, S::kE, 0}, {20, 33, 33, S::kNu, 0}, {20, 34, 34, S::kG, 0},
    {20, 35, 50, S::kParam, 7}, {20, 58, 58, S::kShift, 0},
    // JHC_CONCRETE
    {21, 32, 32, S::kE, 0}, {21, 33, 33, S::kNu, 0}, {21, 34, 34, S::kG, 0},
    {21, 35, 52, S::kParam, 7}, {21, 58, 58, S::kShift, 0},
    // FOAM
    {22, 32, 32, S::kE, 0}, {22, 33, 33, S::kNu, 0}, {22, 34, 34, S::kG, 0}, {22, 35, 35, S::kK, 0},
    {22, 36, 38, S::kParam, 7}, {22, 47, 47, S::kParam, 80}, {22, 48, 48, S::kParam, 81},
    {22, 49, 57, S::kDamageBlock, 0}, {22, 58, 58, S::kShift, 0},
    {22, 60, 60, S::kParam, 18}, {22, 61, 61, S::kParam, 74, W::kZero, 0.9f},
    // GRANULAR_CAP
    {27, 32, 32, S::kE, 0}, {27, 33, 33, S::kNu, 0}, {27, 34, 34, S::kG, 0},
    {27, 35, 42, S::kParam, 7}, {27, 58, 58, S::kShift, 0},
    // VISCO_PLASTIC
    {32, 32, 32, S::kE, 0}, {32, 33, 33, S::kNu, 0}, {32, 34, 34, S::kG, 0},
    {32, 35, 44, S::kParam, 7}, {32, 45, 45, S::kHist4, 0},
    {32, 46, 46, S::kParam, 18, W::kZero, 1e15f}, {32, 47, 47, S::kParam, 80},
    {32, 48, 48, S::kParam, 81}, {32, 49, 57, S::kDamageBlock, 0}, {32, 58, 58, S::kShift, 0},
    {32, 60, 60, S::kParam, 72}, {32, 61, 61, S::kParam, 74, W::kZero, 0.9f},
    // CONCRETE_2017
    {34, 32, 32, S::kE, 0}, {34, 33, 33, S::kNu, 0}, {34, 34, 34, S::kG, 0},
    {34, 35, 50, S::kParam, 7}, {34, 51, 52, S::kParam, 31}, {34, 53, 53, S::kParam, 24},
    {34, 58, 58, S::kShift, 0},
    // ZA
    {41, 32, 32, S::kE, 0}, {41, 33, 33, S::kNu, 0}, {41, 34, 34, S::kG, 0},
    {41, 35, 36, S::kParam, 7}, {41, 37, 37, S::kParam, 9, W::kNotPositive, 1.0f},
    {41, 38, 41, S::kParam, 10}, {41, 42, 42, S::kParam, 19, W::kZero, 1.0f},
    {41, 43, 46, S::kParam, 15}, {41, 47, 47, S::kDamageType, 0}, {41, 48, 48, S::kTruncated, 81},
    {41, 49, 57, S::kDamageValues, 0}, {41, 58, 58, S::kShift, 0},
    {41, 60, 60, S::kParam, 72}, {41, 61, 61, S::kParam, 74},
    // LEE_TARVER: fields 11-16 in place of the EOS values; the heat
    // capacities of the products (42) and of the unreacted solid (60) per
    // unit initial volume, as the temperature forms of the phases take them,
    // from the card's per-mass values; 61 the solid's Cp per mass.
    {46, 11, 16, S::kParam, 15}, {46, 32, 32, S::kG, 0}, {46, 33, 40, S::kParam, 7},
    {46, 41, 41, S::kParam, 21, W::kZero, 1.0f}, {46, 42, 42, S::kParamPerVolume, 39},
    {46, 43, 57, S::kParam, 23}, {46, 58, 58, S::kShift, 0}, {46, 60, 60, S::kParamPerVolume, 40},
    {46, 61, 61, S::kParam, 41},
    // STEINBERG_GUINAN
    {57, 32, 32, S::kE, 0}, {57, 33, 33, S::kNu, 0}, {57, 34, 34, S::kG, 0},
    {57, 35, 41, S::kParam, 7}, {57, 42, 42, S::kParam, 14, W::kZero, 1e15f},
    {57, 43, 44, S::kParam, 15}, {57, 45, 45, S::kParam, 75}, {57, 47, 47, S::kParam, 80},
    {57, 48, 48, S::kParam, 81}, {57, 49, 57, S::kDamageBlock, 0}, {57, 58, 58, S::kShift, 0},
    {57, 60, 60, S::kParam, 72}, {57, 61, 61, S::kParam, 74, W::kZero, 0.9f},
};
// clang-format on

float replaced(double v, const FieldRule& r) {
  // The comparison is made on the double, before the value is narrowed to single precision.
  if ((r.when == W::kZero && v == 0.0) || (r.when == W::kNotPositive && v <= 0.0))
    return r.replacement;
  return static_cast<float>(v);
}

bool damage_type_supported(int32_t t) {
  return t == 0 || t == 1 || t == 2 || t == 5 || t == 12;
}

// The nine damage values of types 2, 3 and 41 (fields 49-57).
void damage_values(std::span<const double> p, int32_t dt, SphRecord record) {
  // Without damage the nine fields keep what the record already held; they are not cleared here.
  if (dt == 0) return;
  // Parameter n lands in field n - 33: p(82) in 49, p(87) in 54, p(90) in 57. The corrections
  // below use the same offset.
  for (int k = 0; k < 9; ++k) record(49 + k) = static_cast<float>(param(p, 82 + k));
  if (dt == 1 || dt == 12) {
    // Type 1 needs a nonzero field 54, so a missing p(87) becomes 1. Type 12 shares this branch
    // only to keep its values as given, without the clamping of the other types.
    if (dt == 1 && param(p, 87) == 0.0) record(54) = 1.0f;
  } else {
    // Fields 55 and 56 may not be negative for the remaining damage types; 49 + 88 - 82 = 55.
    for (int k : {88, 89})
      if (param(p, k) < 0.0) record(49 + k - 82) = 0.0f;
  }
  // Written as a negated comparison so that a NaN also ends up as 0, which a test for p(90) <= 0
  // would let through.
  if (!(param(p, 90) > 0.0)) record(57) = 0.0f;
}

// The damage block of types 22, 32 and 57 (damage type p(80)).
void damage_block(std::span<const double> p, SphRecord record) {
  // The type comes from the material card here, truncated to an integer, and not from the row's
  // damage_type that damage_values receives.
  const int32_t dt = static_cast<int32_t>(param(p, 80));
  if (!damage_type_supported(dt)) {
    sph_stop_unsupported_damage_();
  }
  if (dt == 0) return;
  // Eight values are copied as they are; the ninth, p(90), is written separately because anything
  // not above 0 has to become 0.
  for (int k = 0; k < 8; ++k) record(49 + k) = static_cast<float>(param(p, 82 + k));
  record(57) = param(p, 90) > 0.0 ? static_cast<float>(param(p, 90)) : 0.0f;
  // The rules differ from damage_values: a negative p(87) is replaced too, not just 0, and fields
  // 55 and 56 are clamped for type 2 only. Merging the two functions would change results.
  if (dt == 1 && param(p, 87) <= 0.0) record(54) = 1.0f;
  if (dt == 2)
    for (int f : {55, 56})
      if (record(f) < 0.0f) record(f) = 0.0f;
}

}  // namespace

double sph_real_or_curve_(int32_t kw, int32_t c, int32_t j, bool& is_curve) {
  // Flat one-based index of field j of command c. With a record length of 10, field 5 of command 3
  // is 10 * 2 + 5 = 25.
  const int64_t k = keyword_record_length(1, kw) * (c - 1) + j;
  // The curve number is held as a real, so it is rounded rather than truncated: 3.9999999 must
  // give curve 4, not 3. Number 0 means the field holds a plain value.
  const int32_t curve = static_cast<int32_t>(std::lround(command_function(kw, k)));
  // Set on every call, whichever way the value is found. A caller that reuses one flag for several
  // reads sees only the answer of the last one.
  is_curve = curve != 0;
  if (!is_curve) return command_real(kw, k);
  double v = 0.0;
  load_curve_(curve_u2i_(curve, 0), 0.0, v);
  return v;
}

bool sph_row_takes_part_eos_(int32_t material_type, int32_t formulation, bool included) {
  return material_type == 1 && (included || formulation == 1000);
}

int32_t sph_row_eos_code_(int32_t material_type, int32_t eos_type) {
  // A code set here wins even when the part has an EOS. Material type 22 with EOS type 4 gets
  // 12327, so sph_write_property_record_ does not treat the row as JWL and writes no detonation
  // fields.
  switch (material_type) {
    case 1:
    case 21:
    case 22:
    case 34:
    case 46:
      return kEosCodeSolid;
    case 12:
      return kEosCodeUser3;
    case 20:
    case 27:
      return kEosCodeCeramic;
    default:
      return eos_type;
  }
}

double sph_row_pressure_cutoff_(int32_t material_type, std::span<const double> p, int32_t eos_type,
                                std::span<const double> e) {
  // Types 11 and 57 accept the cut-off of EOS code 6, while types 2, 3 and 41 fall back to -1e15
  // for it. Type 8 reads its own p(4) and ignores the EOS.
  switch (material_type) {
    case 2:
    case 3:
    case 41:
      return eos_cutoff(eos_type, e, false);
    case 11:
    case 57:
      return eos_cutoff(eos_type, e, true);
    case 8:
      return param(p, 4) != 0.0 ? param(p, 4) : -kNoValue;
    default:
      return -kNoValue;
  }
}

void sph_stop_command_line_(const std::string& line, int32_t keyword, int32_t command,
                            int32_t field, int32_t message) {
  list_write(kUnitScreen, line);
  error0_(keyword, command, 0, field, message, 1);
  // Ends the run. Callers depend on this and carry on after the call without a return of their
  // own.
  stop_code_(1);
}

void sph_stop_unsupported_damage_() {
  list_write(kUnitScreen, "damage type not supported by SPH");
  sph_stop_line_("Only JC CL HC and Strain supported", kMsgInvalidValue);
}

SphEmitterCommand sph_emitter_command_() {
  SphEmitterCommand e;
  // Without the command, present stays false and sph_record_emitter_ then writes nothing.
  if (keyword_command_count(kKeywordSphEmitter) < 1) return e;
  e.present = true;
  e.part_id = command_record_integer(kKeywordSphEmitter, 1, 1);
  e.axis_code = command_record_integer(kKeywordSphEmitter, 1, 2);
  // Integers and reals of a command are numbered separately, so the velocity is real 1 although
  // integers 1 and 2 are read as well.
  e.velocity = command_record_real(kKeywordSphEmitter, 1, 1);
  return e;
}

bool sph_emitter_plane_(int32_t axis_code, const GeoRecord& shape, double& plane) {
  // The shape holds the three minima at indices 0 to 2 and the three maxima at 3 to 5. Code 2
  // reads index 4, the maximum y; code -2 reads index 1, the minimum y.
  if (axis_code >= 1 && axis_code <= 3) {
    plane = shape[static_cast<size_t>(axis_code + 2)];
    return true;
  }
  if (axis_code >= -3 && axis_code <= -1) {
    plane = shape[static_cast<size_t>(-axis_code - 1)];
    return true;
  }
  // Code 0 or one beyond 3 in size names no face, and plane is left untouched.
  return false;
}

void sph_record_emitter_(const SphEmitterCommand& emitter, int32_t part_id, const GeoRecord& shape,
                         SphRecord record) {
  if (!emitter.present || emitter.part_id != part_id) return;
  // Axis code and velocity are stored even when the code names no face; only the plane field is
  // then left as it was.
  record(prop::kEmitterAxis) = static_cast<float>(emitter.axis_code);
  record(prop::kEmitterVelocity) = static_cast<float>(emitter.velocity);
  double plane = 0.0;
  if (sph_emitter_plane_(emitter.axis_code, shape, plane))
    record(prop::kEmitterPlane) = static_cast<float>(plane);
}

SphDetonation sph_detonation_point_(const GeoRecord& shape, int32_t geometry_type) {
  constexpr int32_t kw = kKeywordDetonationPoint;
  SphDetonation d;
  // The scan ends at the first point inside the geometry, so a node command, or a curve given for
  // velocity or radius, stops the run only when it comes before that point.
  for (int32_t c = 1; c <= keyword_command_count(kw); ++c) {
    const int32_t entity = command_record_integer(kw, c, 1);
    if (entity == 1)
      sph_stop_command_line_("*DETONATION_POINT_NODE not allowed for SPH", kw, c, 0,
                             kMsgInvalidEntityType);
    // Other entity types are passed over without changing d, which keeps the values of the last
    // coordinate command.
    if (entity != 2) continue;
    bool curve = false;
    double x[4];
    // Reals 1 to 4 are x, y, z and the lighting time. These may be given by curves: the flag they
    // set is not tested and is overwritten by the velocity read below.
    for (int j = 0; j < 4; ++j) x[j] = sph_real_or_curve_(kw, c, j + 1, curve);
    const double velocity = sph_real_or_curve_(kw, c, 5, curve);
    if (curve)
      sph_stop_command_line_("Detonation velocity cannot be a function", kw, c, 5,
                             kMsgInvalidValue);
    double radius = sph_real_or_curve_(kw, c, 6, curve);
    if (curve)
      sph_stop_command_line_("Detonation ignition radius cannot be a function", kw, c, 6,
                             kMsgInvalidValue);
    // A radius of 0 means no limit on the ignition radius.
    if (radius == 0.0) radius = kNoValue;
    const double p_cj = command_record_real(kw, c, 7);
    // Stored before the inside test, on purpose for the fallback: with two points that both lie
    // outside, the result carries the values of the second and inside stays false.
    d.x = x[0], d.y = x[1], d.z = x[2], d.lighting_time = x[3];
    d.velocity = velocity;
    d.radius = radius;
    // A negative pressure is stored as 0, which also makes sph_record_detonation_ leave out the CJ
    // check.
    d.cj_pressure = p_cj > 0.0 ? p_cj : 0.0;
    d.command = c;
    int32_t inside = 0;
    const std::array<double, 3> point{d.x, d.y, d.z};
    geometry_inside_(point, shape, geometry_type, inside, 0.0);
    if (inside == 1) {
      d.inside = true;
      break;
    }
  }
  return d;
}

SphActivation sph_activation_window_(int32_t geometry_id) {
  constexpr int32_t kw = kKeywordActivateElement;
  SphActivation a;
  for (int32_t c = 1; c <= keyword_command_count(kw); ++c) {
    // The ID is compared before the entity type, so a command for another kind of entity stops the
    // run only if its ID equals this geometry's.
    if (command_record_integer(kw, c, 3) != geometry_id) continue;
    if (command_record_integer(kw, c, 2) != kEntityGeometry)
      sph_stop_command_line_("*ACTIVATE_ELEMENTS only G entity type supported for SPH", kw, c, 2,
                             kMsgInvalidEntityType);
    // There is no break after a match: a later command on the same geometry replaces both times of
    // an earlier one.
    a.start = command_record_real(kw, c, 1);
    // A deactivation time of 0 stands for none, as for the elements.
    const double end = command_record_real(kw, c, 2);
    a.end = end != 0.0 ? end : kNoValue;
  }
  return a;
}

void sph_record_common_(const SphRecordRow& row, SphRecord record) {
  const SphRowMaterial& m = row.material;
  record(prop::kDensity) = static_cast<float>(m.rho0);
  record(prop::kBulkModulus) = static_cast<float>(m.bulk);
  record(prop::kViscosity) = row.material_type == 8 ? static_cast<float>(param(row.p, 3)) : 0.0f;
  // Uses the part's own EOS type, not the code that the material type may put into field 10.
  record(prop::kPressureCutoff) =
      static_cast<float>(sph_row_pressure_cutoff_(row.material_type, row.p, row.eos_type, row.e));
  record(prop::kCardReal3) = static_cast<float>(row.card_real3);
  record(prop::kAlpha) = static_cast<float>(row.spacing.alpha);
  record(prop::kBeta) = static_cast<float>(row.spacing.beta);
  // Values below 1e-10, including 0 and negative ones, count as not given and become 1e15.
  record(prop::kCardReal2) =
      static_cast<float>(row.card_real2 >= 1e-10 ? row.card_real2 : kNoValue);
  // Provisional: sph_write_property_record_ overwrites this field when ELASTIC takes the part's
  // EOS type instead.
  record(prop::kEosCode) = static_cast<float>(sph_row_eos_code_(row.material_type, row.eos_type));
  record(prop::kPartId) = static_cast<float>(row.part_id);
}

void sph_record_eos_(int32_t eos_code, std::span<const double> e, SphRecord record) {
  // With code 0, fields 11 to 22 are not touched, not even set to zero.
  if (eos_code == 0) return;
  // A material-set code on a part without EOS has no EOS values.
  for (int k = 0; k < prop::kEosValues; ++k)
    record(prop::kEosFirst + k) = e.empty() ? 0.0f : static_cast<float>(param(e, k + 1));
  if (eos_code != kEosGruneisen || e.empty()) return;
  // Fields 13 to 17 held e(3) to e(7) from the copy above and now take e(8) to e(12), with
  // negatives raised to 0. Fields 11, 12, 18, 19 and 22 keep the plain copy.
  for (int k = 0; k < 5; ++k) record(13 + k) = static_cast<float>(std::max(param(e, 8 + k), 0.0));
  // Fields 20 and 21 become an ordered pair whatever the input order: e(5) = 6000 and e(6) = 300
  // give 300 in field 20 and 6000 in field 21.
  record(20) = static_cast<float>(std::min(param(e, 5), param(e, 6)));
  record(21) = static_cast<float>(std::max(param(e, 5), param(e, 6)));
}

namespace {

// Fields 17-19 and 22-25 of a detonation point.
void detonation_fields(const SphDetonation& d, SphRecord record) {
  // Fields 17 to 19 and 22 replace e(7) to e(9) and e(12) of the EOS copy, so this has to run
  // after sph_record_eos_.
  record(prop::kDetonationVelocity) = static_cast<float>(d.velocity);
  record(prop::kLightingTime) = static_cast<float>(d.lighting_time);
  record(prop::kCjPressure) = static_cast<float>(d.cj_pressure);
  record(prop::kDetonationPoint) = static_cast<float>(d.x);
  record(prop::kDetonationPoint + 1) = static_cast<float>(d.y);
  record(prop::kDetonationPoint + 2) = static_cast<float>(d.z);
  record(prop::kIgnitionRadius) = static_cast<float>(d.radius);
}

}  // namespace

void sph_record_detonation_(const SphDetonation& d, int32_t geometry_id, SphRecord record) {
  // Only a warning: the fields are still filled, from the last coordinate command examined or, if
  // there was none, from the starting values of SphDetonation.
  if (!d.inside)
    list_write(kUnitScreen, "Warning, detonation point is outside the High Explosive geometry");
  detonation_fields(d, record);
  // Reads the field just written, so it must follow detonation_fields. The check is handed the
  // whole record, in which the common and EOS fields are already set but the material fields are
  // not.
  if (record(prop::kCjPressure) > 0.0f) sph_cj_conditions_(record.values, geometry_id);
}

void sph_record_material_(const SphRecordRow& row, SphRecord record) {
  const SphRowMaterial& m = row.material;
  record(prop::kMaterialType) = static_cast<float>(row.material_type);
  // Rows are applied in table order. A material type without rows gets its type in field 31 and
  // nothing else here.
  for (const FieldRule& r : kFieldRules) {
    if (r.type != row.material_type) continue;
    for (int f = r.field; f <= r.last; ++f) {
      // For the METAL row {3, 40, 41, kParam, 12}, field 41 gives k = 12 + (41 - 40) = 13.
      const int k = r.param + (f - r.field);
      switch (r.src) {
        case S::kE:
          record(f) = static_cast<float>(m.e);
          break;
        case S::kNu:
          record(f) = static_cast<float>(m.nu);
          break;
        case S::kG:
          record(f) = static_cast<float>(m.shear);
          break;
        case S::kK:
          record(f) = static_cast<float>(m.bulk);
          break;
        case S::kParam:
          record(f) = replaced(param(row.p, k), r);
          break;
        case S::kParamPerVolume:
          // With rho0 = 1900 and a heat capacity of 1000 per mass, the field holds 1.9e6 per
          // volume.
          record(f) = static_cast<float>(m.rho0 * param(row.p, k));
          break;
        case S::kTruncated:
          // Passing through an integer drops the fraction towards zero: 2.9 is stored as 2.
          record(f) = static_cast<float>(static_cast<int32_t>(param(row.p, k)));
          break;
        case S::kDamageType:
          record(f) = static_cast<float>(m.damage_type);
          break;
        case S::kHist4:
          record(f) = m.hist4;
          break;
        case S::kShift:
          record(f) = static_cast<float>(row.spacing.shift);
          break;
        case S::kShift1006:
          // In other formulations field 58 of a FLUID row is left as it was.
          if (row.formulation == 1006) record(f) = static_cast<float>(row.spacing.shift);
          break;
        case S::kDamageValues:
        // Nothing is done per field for the damage sources. Their functions write fields 49 to 57
        // in one go and are called once, after the loop over the fields.
        case S::kDamageBlock:
          break;
      }
    }
    if (r.src == S::kDamageValues) damage_values(row.p, m.damage_type, record);
    if (r.src == S::kDamageBlock) damage_block(row.p, record);
  }
}

void sph_record_shifting_(const SphRecordRow& row, int32_t eos_code, SphRecord record) {
  if (row.formulation != 1006) return;
  const int32_t t = row.material_type;
  // The order of the tests matters: these rows get 0 without a warning, even for a negative
  // shifting value. A positive value on other rows is left as the material table wrote it, and 0
  // is turned into a speed: K = 2.25e9 and rho0 = 1000 give 0.1 * 1500 = 150.
  if (eos_code == kEosJwl || t == 12 || t == 46) {
    record(prop::kShifting) = 0.0f;
  } else if (row.spacing.shift < 0.0) {
    list_write(kUnitScreen, "Warning : Shifting disabled for geometry", row.geometry_id);
    record(prop::kShifting) = 0.0f;
  } else if (row.spacing.shift == 0.0) {
    // A tenth of the bulk sound speed.
    record(prop::kShifting) = 0.1f * std::sqrt(record(prop::kBulkModulus) / record(prop::kDensity));
  }
}

void sph_write_property_record_(const SphRecordRow& row, SphRecord record) {
  // Comes first because the shifting rule at the end reads density and bulk modulus back from the
  // record.
  sph_record_common_(row, record);
  const int32_t eos_code = sph_row_takes_part_eos_(row.material_type, row.formulation, row.included)
                               ? row.eos_type
                               : sph_row_eos_code_(row.material_type, row.eos_type);
  // Replaces the code written with the common fields. An ELASTIC row from a state file on a
  // Gruneisen part gets 1 here instead of 12327, and the EOS and detonation steps follow this
  // final code.
  record(prop::kEosCode) = static_cast<float>(eos_code);
  sph_record_eos_(eos_code, row.e, record);
  if (eos_code == kEosJwl && !row.included)
    sph_record_detonation_(sph_detonation_point_(row.shape, row.geometry_type), row.geometry_id,
                           record);
  if (eos_code == kEosJwl && row.included) {
    const SphDetonation d = sph_detonation_point_(row.shape, row.geometry_type);
    if (!d.inside)
      list_write(
          kUnitScreen,
          "Warning, no detonation point has been found in the High Explosive geometry:", row.row);
    detonation_fields(d, record);
  }
  // Has to follow the EOS step: the rows of type 46 overwrite fields 11 to 16, which the EOS copy
  // has filled.
  sph_record_material_(row, record);
  if (row.included && row.material_type == 11) {
    // Overrides the table, which has just put p(47), p(48) and p(49) into these three fields.
    record(57) = static_cast<float>(param(row.p, 40));
    record(60) = static_cast<float>(param(row.p, 41));
    record(61) = static_cast<float>(param(row.p, 42));
  }
  // Field 37 is p(8) by the table; for FOAM rows from a state file a 0 there becomes 1e15. It must
  // stay after the material step, which would otherwise write the 0 back.
  if (row.included && row.material_type == 22 && param(row.p, 8) == 0.0) record(37) = 1e15f;
  // Runs after the material fields, because the table writes the raw shifting value into field 58
  // and this step corrects it.
  sph_record_shifting_(row, eos_code, record);
  const SphActivation a = sph_activation_window_(row.geometry_id);
  record(prop::kActivationStart) = static_cast<float>(a.start);
  record(prop::kActivationEnd) = static_cast<float>(a.end);
}

}  // namespace sph
