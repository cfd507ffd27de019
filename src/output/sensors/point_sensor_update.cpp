// Per-cycle update of the finite-element sensors, their rows in "sensor.out"
// and the values the expression language reads from a sensor.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "coordinate_systems.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_memory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "numerics.h"
#include "output/sensors/sensor_records.h"
#include "output_entry.h"
#include "output/histories/row_fields.h"
#include "shape_functions.h"
#include "units.h"
#include "util.h"

namespace sensors {
namespace {

constexpr int kStream = 109;
// Nine motion values, contact pressure, impulse, twelve tensor components and 16 scalars make 39.
// update_sensor fills the row with a running index and no bounds check, so a value added there
// needs this number raised.
constexpr int kRowValues = 39;
constexpr int32_t kMatRigid = 4;
constexpr int32_t kMatCreep = 24;
constexpr int32_t kMatLeeTarver = 46;
constexpr int32_t kMatTrip = 48;
constexpr int32_t kMatExplosiveInitiation = 68;
constexpr int kMinParallelSensors = 64;

using Row = std::array<double, kRowValues>;

// A slot or point of 0 means there is nothing to read and gives 0.0, so callers can pass an unset
// one untested.
double history(int32_t e, int32_t c, int32_t p, int32_t k) {
  double value = 0.0;
  if (k > 0 && p > 0) get_history_variable_(e, c, p, k, value);
  return value;
}

// Stress, strain and plastic strain of an integration point in global axes;
// from the device when the stresses live there.
void point_state(int32_t e, int32_t c, int32_t p, double* s, double* eps, double& plastic) {
  if (ig(kStressOnGpu) == 1) {
    // The device hands over the arrays of the whole element, here with room for 64 points. p
    // counts from 1: for p = 3 the stress starts at word 12 and the rotation at word 18.
    std::array<double, 6 * 64> gs{}, ge{};
    std::array<double, 9 * 64> gr{};
    std::array<double, 64> gp{};
    gpu_get_memory_element_double_(c, kGpuArrayStress, e, gs.data());
    gpu_get_memory_element_double_(c, kGpuArrayStrain, e, ge.data());
    gpu_get_memory_element_double_(c, kGpuArrayRotation, e, gr.data());
    gpu_get_memory_element_double_(c, kGpuArrayPlasticStrain, e, gp.data());
    // The device keeps the tensors in the material frame: into the global
    // frame with the point's rotation, as the host accessors do.
    double local[6];
    const double* r = gr.data() + 9 * (p - 1);
    for (int i = 0; i < 6; ++i) local[i] = gs[6 * (p - 1) + i];
    transform_tensor2_(local, r, s, 0);
    // Halving the last three components turns engineering shear into tensor shear, which the
    // rotation needs and surface_strains relies on for its symmetric matrix. A shear of 0.02 goes
    // in as 0.01.
    for (int i = 0; i < 6; ++i) local[i] = ge[6 * (p - 1) + i] * (i < 3 ? 1.0 : 0.5);
    transform_tensor2_(local, r, eps, 0);
    plastic = gp[static_cast<size_t>(p - 1)];
    return;
  }
  get_stress_tensor_global_(e, c, p, std::span<double, 6>(s, 6));
  get_strain_tensor_global_(e, c, p, std::span<double, 6>(eps, 6));
  plastic = plastic_strain_level_(e, c, p);
}

// Principal surface strains in the plane normal to n: maximum, minimum.
std::array<double, 2> surface_strains(const double* n, const double* eps) {
  // A zero normal defines no plane, and the division by l below would fail.
  if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0) return {0.0, 0.0};
  double t1[3];
  const double sx = n[0] * n[0], sy = n[1] * n[1], sz = n[2] * n[2];
  // The largest component of n always enters t1, so its length stays well away from zero. For n =
  // (0, 0, 1) the last branch gives t1 = (1, 0, 0), and t2 becomes (0, 1, 0).
  if (sx >= sy && sx >= sz) {
    t1[0] = -n[1], t1[1] = n[0], t1[2] = 0.0;
  } else if (sy >= sz) {
    t1[0] = 0.0, t1[1] = -n[2], t1[2] = n[1];
  } else {
    t1[0] = n[2], t1[1] = 0.0, t1[2] = -n[0];
  }
  const double l = std::sqrt(t1[0] * t1[0] + t1[1] * t1[1] + t1[2] * t1[2]);
  for (double& v : t1) v /= l;
  // t2 is not normalised, so n has to come in with unit length for b and c to be true strains.
  const double t2[3] = {n[1] * t1[2] - n[2] * t1[1], n[2] * t1[0] - n[0] * t1[2],
                        n[0] * t1[1] - n[1] * t1[0]};
  const double m[3][3] = {{eps[kXX], eps[kXY], eps[kXZ]},
                          {eps[kXY], eps[kYY], eps[kYZ]},
                          {eps[kXZ], eps[kYZ], eps[kZZ]}};
  auto form = [&m](const double* u, const double* w) {
    double r = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r += u[i] * m[i][j] * w[j];
    return r;
  };
  // The tensor is reduced to a 2x2 matrix in the plane, whose eigenvalues are h plus and minus
  // sqrt(d). With a = 0.03, b = 0.01, c = 0: h = 0.02, d = 0.0001, result 0.03 and 0.01.
  const double a = form(t1, t1), b = form(t2, t2), c = form(t1, t2);
  const double h = 0.5 * (a + b), d = h * h - (a * b - c * c);
  // In exact arithmetic d cannot be negative, but rounding can push it just below zero when both
  // strains are equal.
  if (d > 0.0) return {h + std::sqrt(d), h - std::sqrt(d)};
  return {h, h};
}

// A face takes precedence: if its array is too short the result is 0, with no fall back to the
// node.
float face_or_node_pressure(int32_t face, int32_t node) {
  if (face != 0) {
    if (db_capacity(kPoolS, slot::ip_face_pressure) >= face)
      return db_at(slot::ip_face_pressure, face);
    return 0.0f;
  }
  if (node != 0 && db_capacity(kPoolS, slot::ip_node_pressure) >= node)
    return db_at(slot::ip_node_pressure, node);
  return 0.0f;
}

// Updates record s and returns its row values.
Row update_sensor(int32_t s, bool at_start) {
  Row row{};
  double* r = real_record(s);
  // Has to happen before the new position is stored further down.
  for (int i = 0; i < 3; ++i) r[kPreviousPosition + i] = r[kPosition + i];
  const int32_t e = int_word(s, kElement), c = int_word(s, kClass), p = int_word(s, kPoint);
  const int32_t node = int_word(s, kNode);
  double x[3] = {}, x0[3] = {}, v[3] = {}, a[3] = {};
  if (e != 0 && is_solid_class(c)) {
    double nf[64] = {}, gf[64] = {};
    element_sfun_(&r[kXi], c, nf);
    element_sfun_geo_(&r[kXi], c, gf);
    std::array<int32_t, 64> nodes{};
    const int32_t count = element_nodes_(e, c, nodes);
    for (int32_t j = 0; j < count; ++j) {
      const int32_t n = nodes[j];
      const double* xn = node_coord_ptr(n);
      const double* x0n = node_ini_coord_ptr(n);
      const double* vn = node_velo_ptr(n);
      // Nodal vectors take three words counted from 1, so node 5 starts at 3 * 5 - 2 = 13. The LL
      // keeps the product in 64 bits.
      const double* an = &db_at(slot::ip_node_acc, 3LL * n - 2);
      for (int i = 0; i < 3; ++i) {
        x[i] += nf[j] * xn[i];
        x0[i] += nf[j] * x0n[i];
        v[i] += gf[j] * vn[i];
        a[i] += gf[j] * an[i];
      }
    }
  }
  if (at_start) a[0] = a[1] = a[2] = 0.0;
  double d[3];
  for (int i = 0; i < 3; ++i) r[kCurrentGlobal + i] = x[i], d[i] = x[i] - x0[i];
  std::array<double, 3> o{}, e1{1, 0, 0}, e2{0, 1, 0}, e3{0, 0, 1}, vo{};
  if (const int32_t system = int_word(s, kCsys); system != 0) {
    int32_t type = 0;
    get_csys_data_(system, 0, kKeywordOutputSensor, type, o, e1, e2, e3, vo);
    // With the flag set the system contributes its axes alone: results are rotated but not taken
    // relative to its origin or motion.
    if (int_word(s, kDisplacementFlag) == 1) o = {}, vo = {};
  }
  // The rows are the system's axes, or the identity without a system. Flag 1 in the transforms
  // below goes from global axes into the system, flag 0 in point_state goes the other way.
  const double m[9] = {e1[0], e1[1], e1[2], e2[0], e2[1], e2[2], e3[0], e3[1], e3[2]};
  // The results already in the record stay as they are, and the caller still writes this row of
  // zeros.
  if (e == 0 && node == 0) return row;
  double sig[6] = {}, eps[6] = {}, plastic = 0.0, rate = 0.0, yield = 1e20, temperature = 0.0;
  double creep = 0.0, burn = 0.0, austenite = 0.0, martensite = 0.0, fraction = 0.0;
  // Damage starts from the recorded value, so it is kept where no new one is computed: failed
  // element, rigid material, or no element at all.
  double pressure = 0.0, effective = 0.0, volumetric = 0.0, damage = r[kDamage];
  std::array<double, 2> surface{};
  bool has_yield = false;
  if (e != 0 && element_fail_(e, c) == 0) {
    // The history values as they stand on the device now, as the stresses.
    if (ig(kStressOnGpu) == 1) gpu_get_element_history_(c, e);
    const int32_t type = element_mat_type_(e, c);
    // Slot 0 means that the material has no such history value, and the default set above stands.
    const int32_t t_slot = material_type_entry(location_of_temperature_, type);
    temperature = t_slot != 0 && p != 0 ? history(e, c, p, t_slot) : 0.0;
    if (const int32_t y = material_type_entry(location_of_yield_stress_, type); y != 0)
      yield = history(e, c, p, y), has_yield = true;
    if (const int32_t k = material_type_entry(location_of_rate_, type); k != 0)
      rate = history(e, c, p, k);
    // Stored inside this branch, so the record keeps the last temperature after the element has
    // failed, while the row shows 0.
    r[kTemperature] = temperature;
    if (type == kMatCreep) creep = history(e, c, p, 2);
    if (type == kMatLeeTarver) burn = history(e, c, p, 2);
    if (type == kMatExplosiveInitiation) burn = history(e, c, p, 10);
    if (type == kMatTrip) {
      austenite = history(e, c, p, 1);
      martensite = history(e, c, p, 2);
      fraction = history(e, c, p, 8);
    }
    if (type != kMatRigid) {
      point_state(e, c, p, sig, eps, plastic);
      if (node != 0 && db_capacity(kPoolR, slot::ip_node_norm) >= 3LL * node)
        surface = surface_strains(&db_at(slot::ip_node_norm, 3LL * node - 2), eps);
      // Pressure is positive in compression, so adding it to the normal stresses gives the
      // deviator. For sig[kXX] = 300 alone: pressure -100, deviator 200, -100, -100, effective
      // stress sqrt(1.5 * 60000) = 300.
      pressure = -(sig[kXX] + sig[kYY] + sig[kZZ]) / 3.0;
      const double sx = sig[kXX] + pressure, sy = sig[kYY] + pressure, sz = sig[kZZ] + pressure;
      effective = std::sqrt(
          1.5 * (sx * sx + sy * sy + sz * sz +
                 2.0 * (sig[kXY] * sig[kXY] + sig[kYZ] * sig[kYZ] + sig[kXZ] * sig[kXZ])));
      volumetric = eps[kXX] + eps[kYY] + eps[kZZ];
      damage = std::min(damage_level_(e, c, p), 1.0);
    }
  } else {
    // Both velocities are cleared together; otherwise the row would show the negative velocity of
    // the system.
    v[0] = v[1] = v[2] = 0.0;
    vo = {};
  }
  const bool impulses =
      ig(kNodeImpulseOutput) != 0 && db_capacity(kPoolS, slot::ip_node_impulse) >= node;
  // The capacity test also passes for node 0, hence the separate test before the read.
  const double impulse = impulses && node != 0 ? db_at(slot::ip_node_impulse, node) : 0.0;
  const double contact = face_or_node_pressure(int_word(s, kFace), node);
  double sl[6], el[6], al[3], vl[3], dl[3], xl[3];
  transform_tensor2_(sig, m, sl, 1);
  transform_tensor2_(eps, m, el, 1);
  transform_vector_(a, al, m, 1);
  transform_vector_(v, vl, m, 1);
  transform_vector_(d, dl, m, 1);
  transform_vector_(x, xl, m, 1);
  for (int i = 0; i < 3; ++i) {
    r[kAcceleration + i] = al[i];
    r[kVelocity + i] = vl[i];
    r[kDisplacement + i] = dl[i];
    r[kPosition + i] = xl[i];
    // Replaces the copy made at the top, so that the first cycle shows no movement.
    if (at_start) r[kPreviousPosition + i] = xl[i];
  }
  // The increments need the value of the last cycle, so they are formed before it is overwritten;
  // the same holds for creep below.
  r[kPlasticIncrement] = plastic - r[kPlasticStrain];
  r[kPlasticStrain] = plastic;
  for (int i = 0; i < 6; ++i) r[kStress + i] = sl[i], r[kStrain + i] = el[i];
  r[kDamage] = damage;
  r[kCreepIncrement] = creep - r[kCreepStrain];
  r[kCreepStrain] = creep;
  r[kContactPressure] = contact;
  double principal[3];
  eigval_3x3_symm_(sig, principal);
  r[kFirstPrincipal] = principal[0];
  // Row values: position and velocity in the system, displacement from the
  // initial position in the same form.
  double position[3], velocity[3];
  // The row's position allows for the origin and its velocity for the motion of the system, while
  // the record holds xl and vl, which are rotated only. File and record therefore differ for a
  // system with an origin or a velocity.
  transform_coordinate_(x, position, o.data(), m, 1);
  const double relative[3] = {v[0] - vo[0], v[1] - vo[1], v[2] - vo[2]};
  transform_vector_(relative, velocity, m, 1);
  size_t k = 0;
  for (double value : position) row[k++] = value;
  for (int i = 0; i < 3; ++i) row[k++] = position[i] - r[kInitialPosition + i];
  for (double value : velocity) row[k++] = value;
  row[k++] = contact;
  row[k++] = impulse;
  for (double value : sl) row[k++] = value;
  for (double value : el) row[k++] = value;
  row[k++] = effective;
  row[k++] = pressure;
  row[k++] = principal[0];
  row[k++] = has_yield && yield > 0.0 ? pressure / yield : 0.0;
  row[k++] = plastic;
  row[k++] = creep;
  row[k++] = volumetric;
  row[k++] = surface[0];
  row[k++] = surface[1];
  row[k++] = rate;
  row[k++] = damage;
  row[k++] = temperature;
  row[k++] = burn;
  row[k++] = fraction;
  row[k++] = austenite;
  row[k++] = martensite;
  return row;
}

}  // namespace

void update_fe_sensors(bool write_rows) {
  const int32_t count = ig(kSensorCount);
  if (count <= 0) return;
  const bool at_start = rg(kCurrentTime) == rg(kStartTime);
  std::vector<Row> rows(static_cast<size_t>(count));
  // One char per sensor, because the packed bits of a vector<bool> would let threads write to the
  // same byte.
  std::vector<char> fe(static_cast<size_t>(count), 0);
  const bool parallel = count > kMinParallelSensors && ig(kStressOnGpu) != 1;
#pragma omp parallel for schedule(dynamic, 16) if (parallel)
  for (int32_t s = 1; s <= count; ++s) {
    if (int_word(s, kKind) != kKindFiniteElement) continue;
    fe[static_cast<size_t>(s - 1)] = 1;
    rows[static_cast<size_t>(s - 1)] = update_sensor(s, at_start);
  }
  // The records are up to date by now; only the rows are held back. Writing after the loop keeps
  // them in index order whatever the thread schedule.
  if (!write_rows || !unit_is_open(kStream)) return;
  const double t = rg(kCurrentTime);
  std::string line;
  line.reserve(13 + 10 + 13 * kRowValues);
  for (int32_t s = 1; s <= count; ++s) {
    if (fe[static_cast<size_t>(s - 1)] == 0) continue;
    line.clear();
    append_e_field(line, t, 13, 6);
    line += fort_i(int_word(s, kId), 10);
    for (double value : rows[static_cast<size_t>(s - 1)]) append_e_field(line, value, 13, 5);
    unit_write_line(kStream, line);
  }
}

}  // namespace sensors

void write_output_sensor_(int32_t write_flag) {
  // The sensors are updated in any case, since expressions and script sensors read the records;
  // ascii_row_due_ is asked only when both flags allow rows.
  const bool rows = ig(kLogFilesFlag) == 1 && write_flag == 1 && ascii_row_due_();
  sensors::update_fe_sensors(rows);
}

double get_sensor_temperature_(int32_t sensor, int32_t by_id) {
  int32_t index = sensor;
  // A user ID is translated to the internal index; an unknown one becomes 0 and falls out at the
  // range test.
  if (by_id != 0) index = ig(kSensorCount) > 0 ? sensor_u2i_(sensor) : 0;
  if (index < 1 || index > ig(kSensorCount)) return 0.0;
  return sensors::real_word(index, sensors::kTemperature);
}

double get_history_variable_sensor_(int32_t index, int32_t k) {
  using namespace sensors;
  if (index < 1 || index > ig(kSensorCount)) return 0.0;
  if (int_word(index, kKind) != kKindFiniteElement || int_word(index, kElement) == 0) return 0.0;
  double value = 0.0;
  get_history_variable_(int_word(index, kElement), int_word(index, kClass), int_word(index, kPoint),
                        k, value);
  return value;
}

double sensor_builtin_value_(int32_t code, int32_t id) {
  using namespace sensors;
  // Answered ahead of the checks below, so an unknown ID gives 0.0 here, while the other codes
  // stop the run for it once the model is built.
  if (code == 256) return get_sensor_temperature_(id, 1);
  if (ig(kModelBuildPhase) != 0) return 0.0;
  const int32_t s = ig(kSensorCount) > 0 ? sensor_u2i_(id) : 0;
  if (s == 0) {
    error1_(-1, -1, -1, -1, kMsgInvalidSensorId, 1, id, 0, 0);
    stop_code_(1);
  }
  const double* r = real_record(s);
  // Codes 401 to 420 map straight to words 21 to 40 of the record, so moving those words changes
  // what expressions read.
  if (code >= 401 && code <= 420) return r[code - 380];
  if (code >= 436 && code <= 438) return r[kStress + code - 436];
  // The sum of the normal stresses is the same in any axes, so this matches the row's pressure
  // although the stored stress is in the sensor's system.
  if (code == 455) return -(r[kStress] + r[kStress + 1] + r[kStress + 2]) / 3.0;
  if (code == 461) return r[kFirstPrincipal];
  if (code == 462) return r[kDamage];
  if (code == 463) return r[kContactPressure];
  if (code == 489) return r[11];
  if (code >= 492 && code <= 497) return r[kStrain + code - 492];
  return 0.0;
}

double sensor_history_builtin_(int32_t id, int32_t k) {
  const int32_t s = ig(kSensorCount) > 0 ? sensor_u2i_(id) : 0;
  // An unknown ID gives 0.0 without an error.
  return s == 0 ? 0.0 : get_history_variable_sensor_(s, k);
}
