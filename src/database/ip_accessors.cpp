// Integration-point accessors: the one place that turns (element, class,
// point, component) into a position in the per-class arrays, with point
// coordinates, volumes and volume fractions, history variables, the stress,
// strain, stretch and rotation records and their global-axes forms.

#include <algorithm>
#include <array>

#include "class_arrays.h"
#include "element_state.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "numerics.h"
#include "shape_functions.h"

namespace {

// Point number used by the routines that ignore it for tetl (one point).
int32_t record_point(int32_t cls, int32_t point) {
  return cls == kTetl ? 1 : point;
}

// Element of a per-point array of width w: value k of point p of element e.
double& point_value(slot::R array, int32_t cls, int32_t e, int32_t p, int32_t w, int32_t k) {
  return db_at(array, point_value_index(cls, e, p, w, k));
}

void read_record(slot::R array, int32_t cls, int32_t e, int32_t p, int32_t w, double* out) {
  for (int32_t k = 1; k <= w; ++k) out[k - 1] = point_value(array, cls, e, p, w, k);
}
void write_record(slot::R array, int32_t cls, int32_t e, int32_t p, int32_t w, const double* in) {
  for (int32_t k = 1; k <= w; ++k) point_value(array, cls, e, p, w, k) = in[k - 1];
}
void add_record(slot::R array, int32_t cls, int32_t e, int32_t p, const double* in) {
  for (int32_t k = 1; k <= 6; ++k) point_value(array, cls, e, p, 6, k) += in[k - 1];
}

// Six-component getter: zeros for a class outside 1-9.
void get_six(slot::R ClassArrays::*field, int32_t e, int32_t cls, int32_t p,
             std::span<double, 6> out) {
  if (!is_solid_class(cls)) {
    std::fill(out.begin(), out.end(), 0.0);
    return;
  }
  read_record(class_arrays(cls).*field, cls, e, record_point(cls, p), 6, out.data());
}
void set_six(slot::R ClassArrays::*field, int32_t e, int32_t cls, int32_t p,
             std::span<const double, 6> in) {
  if (is_solid_class(cls))
    write_record(class_arrays(cls).*field, cls, e, record_point(cls, p), 6, in.data());
}

// Nine-component records: output unchanged and nothing stored outside 1-9.
void get_nine(slot::R ClassArrays::*field, int32_t e, int32_t cls, int32_t p,
              std::span<double, 9> out) {
  if (is_solid_class(cls)) read_record(class_arrays(cls).*field, cls, e, p, 9, out.data());
}
void set_nine(slot::R ClassArrays::*field, int32_t e, int32_t cls, int32_t p,
              std::span<const double, 9> in) {
  if (is_solid_class(cls)) write_record(class_arrays(cls).*field, cls, e, p, 9, in.data());
}

void mark_initial_gradient(int32_t e, int32_t cls) {
  db_at(class_arrays(cls).inifmat_flg, e) = 1;
}

// Position of history variable k of point p of element e in the class's
// history array.
int64_t history_index(int32_t e, int32_t cls, int32_t p, int32_t k) {
  const int32_t nsv = material_type_entry(number_of_state_variables_, element_mat_type_(e, cls));
  return db_at(class_arrays(cls).lochis, e) - 1 + static_cast<int64_t>(p - 1) * nsv + k;
}

// Current or initial coordinates of a point.
void point_position(int32_t e, int32_t cls, int32_t p, slot::R coords, std::span<double, 3> xyz) {
  std::fill(xyz.begin(), xyz.end(), 0.0);
  if (!is_solid_class(cls)) return;  // shells and other classes: (0, 0, 0)
  int32_t nodes[kMaxElementNodes];
  const int32_t nn = element_nodes_(e, cls, nodes);
  const int32_t nip = kClassPoints[cls], q = record_point(cls, p);
  for (int32_t k = 1; k <= nn; ++k) {
    const double w = solid_n_value(cls, q, k, nip);
    for (int i = 0; i < 3; ++i) xyz[i] += w * db_at(coords, 3LL * nodes[k - 1] - 2 + i);
  }
}

// Quadrature weights of the higher-order classes, in point order.
constexpr double kTetqWeight = 0.041667;
double hexq_weight(int32_t p) {
  if (p <= 8) return 0.1715;
  if (p <= 20) return 0.2743;
  return p <= 26 ? 0.439 : 0.7023;
}
double tetc_weight(int32_t p) {
  return p <= 4 ? 0.032917 : 0.0058333;
}
double hexc_weight(int32_t p) {
  if (p <= 8) return static_cast<double>(0.0421f);
  if (p <= 32) return static_cast<double>(0.0789f);
  return static_cast<double>(p <= 56 ? 0.1479f : 0.2774f);
}
double priq_weight(int32_t p) {
  return static_cast<double>(p <= 6 ? 0.091784f : 0.149764f);
}
double pric_weight(int32_t p) {
  static constexpr float kWeight[28] = {
      0.021904277f, 0.021904277f, 0.021904277f, 0.021904277f, 0.021904277f, 0.021904277f,
      0.023026973f, 0.041065313f, 0.041065313f, 0.023026973f, 0.041065313f, 0.041065313f,
      0.041065313f, 0.041065313f, 0.023026973f, 0.023026973f, 0.023026973f, 0.023026973f,
      0.043170102f, 0.043170102f, 0.043170102f, 0.043170102f, 0.043170102f, 0.043170102f,
      0.03913367f,  0.03913367f,  0.07336633f,  0.07336633f};
  return static_cast<double>(kWeight[p - 1]);
}

}  // namespace

// ---- Point positions and volumes ---------------------------------------------------

void ip_coord_(int32_t index, int32_t cls, int32_t point, std::span<double, 3> xyz) {
  point_position(index, cls, point, slot::ip_node_coord, xyz);
}

void ip_coord_initial_(int32_t index, int32_t cls, int32_t point, std::span<double, 3> xyz) {
  point_position(index, cls, point, slot::ip_node_ini_coord, xyz);
}

double ip_volume_(int32_t index, int32_t cls, int32_t point) {
  if (!is_solid_class(cls)) return 0.0;
  return point_value(class_arrays(cls).volume, cls, index, record_point(cls, point), 1, 1);
}

void set_ip_volume_(int32_t index, int32_t cls, int32_t point, double value) {
  if (is_solid_class(cls))
    point_value(class_arrays(cls).volume, cls, index, record_point(cls, point), 1, 1) = value;
}

double ip_initial_volume_(int32_t index, int32_t cls, int32_t point) {
  if (!is_solid_class(cls)) return 0.0;
  return point_value(class_arrays(cls).inivol, cls, index, record_point(cls, point), 1, 1);
}

void set_ip_initial_volume_(int32_t index, int32_t cls, int32_t point, double value) {
  if (is_solid_class(cls))
    point_value(class_arrays(cls).inivol, cls, index, record_point(cls, point), 1, 1) = value;
}

double ip_volume_min_(int32_t index, int32_t cls) {
  if (cls == kShell) return db_at(slot::ip_shell_volume, index);
  if (!is_solid_class(cls)) return 1e20;
  double smallest = 1e20;
  for (int32_t p = 1; p <= kClassPoints[cls]; ++p)
    smallest = std::min(smallest, point_value(class_arrays(cls).volume, cls, index, p, 1, 1));
  return smallest;
}

double element_inivol_(int32_t index, int32_t cls) {
  if (cls == kShell) return db_at(slot::ip_shell_volume, index);
  if (!is_solid_class(cls)) return 0.0;
  double sum = 0.0;
  for (int32_t p = 1; p <= kClassPoints[cls]; ++p)
    sum += point_value(class_arrays(cls).inivol, cls, index, p, 1, 1);
  return sum;
}

double element_ip_vfrac_(int32_t point, int32_t cls) {
  const int32_t p = record_point(cls, point);
  switch (cls) {
    case kTetl:
      return 1.0;
    case kHexl:
      return 0.125;
    case kTetq:
      return 6.0 * kTetqWeight;
    case kHexq:
      return 0.125 * hexq_weight(p);
    case kTetc:
      return 6.0 * tetc_weight(p);
    case kHexc:
      return 0.125 * hexc_weight(p);
    case kPril:
      return 0.16666666666666666;
    case kPriq:
      return priq_weight(p);
    case kPric:
      return pric_weight(p);
    default:
      return 0.0;
  }
}

// ---- History variables ------------------------------------------------------------------

void store_history_variable_(int32_t index, int32_t cls, int32_t point, int32_t k, double value) {
  if (is_solid_class(cls))
    db_at(class_arrays(cls).history, history_index(index, cls, point, k)) = value;
}

void get_history_variable_(int32_t index, int32_t cls, int32_t point, int32_t k, double& value) {
  if (is_solid_class(cls))
    value = db_at(class_arrays(cls).history, history_index(index, cls, point, k));
}

void get_history_variable_range_(int32_t index, int32_t cls, int32_t point, int32_t k1, int32_t k2,
                                 std::span<double> values) {
  if (!is_solid_class(cls) || k2 < k1) return;
  const int64_t first = history_index(index, cls, point, k1);
  const int64_t n = std::min<int64_t>(k2 - k1 + 1, static_cast<int64_t>(values.size()));
  for (int64_t j = 0; j < n; ++j) values[j] = db_at(class_arrays(cls).history, first + j);
}

// ---- Six-component records -----------------------------------------------------------

void get_stress_tensor_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> s) {
  get_six(&ClassArrays::stress, index, cls, point, s);
}
void set_stress_tensor_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> s) {
  set_six(&ClassArrays::stress, index, cls, point, s);
}
void get_strain_tensor_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> e) {
  get_six(&ClassArrays::strain, index, cls, point, e);
}
void set_strain_tensor_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> e) {
  set_six(&ClassArrays::strain, index, cls, point, e);
}
void get_umat_tensor_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> u) {
  get_six(&ClassArrays::umat, index, cls, point, u);
}
// The next strain increment forms U^-1 from this U: nothing else to update.
void set_umat_tensor_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> u) {
  set_six(&ClassArrays::umat, index, cls, point, u);
}

void get_umat_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> u) {
  if (is_solid_class(cls)) read_record(class_arrays(cls).umat, cls, index, point, 6, u.data());
}

void set_stress_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> s) {
  if (is_solid_class(cls)) write_record(class_arrays(cls).stress, cls, index, point, 6, s.data());
}

void add_stress_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> ds) {
  if (is_solid_class(cls)) add_record(class_arrays(cls).stress, cls, index, point, ds.data());
}

void add_strain_(int32_t index, int32_t cls, int32_t point, std::span<const double, 6> de) {
  if (is_solid_class(cls)) add_record(class_arrays(cls).strain, cls, index, point, de.data());
}

void scale_stress_tensor_(int32_t index, int32_t cls, double factor) {
  if (!is_solid_class(cls)) return;
  const int64_t n = 6LL * kClassPoints[cls], base = n * (index - 1);
  for (int64_t j = 1; j <= n; ++j) db_at(class_arrays(cls).stress, base + j) *= factor;
}

double ip_pressure_(int32_t index, int32_t cls, int32_t point) {
  if (!is_solid_class(cls)) return 0.0;
  double s[6];
  get_stress_tensor_(index, cls, point, s);
  return -(s[0] + s[1] + s[2]) / 3.0;
}

void get_stress_tensor_global_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> s) {
  if (!is_solid_class(cls)) return;
  double local[6], r[9];
  read_record(class_arrays(cls).stress, cls, index, point, 6, local);
  read_record(class_arrays(cls).rmat, cls, index, point, 9, r);
  transform_tensor2_(local, r, s.data(), 0);
}

void get_strain_tensor_global_(int32_t index, int32_t cls, int32_t point, std::span<double, 6> e) {
  if (!is_solid_class(cls)) return;
  double local[6], r[9];
  read_record(class_arrays(cls).strain, cls, index, point, 6, local);
  for (int k = 3; k < 6; ++k) local[k] *= 0.5;  // engineering to tensor shears
  read_record(class_arrays(cls).rmat, cls, index, point, 9, r);
  transform_tensor2_(local, r, e.data(), 0);
}

// ---- Nine-component records ---------------------------------------------------------------

// F of the points is kept only where a reader was known at model build: any
// other reader stops, naming the array.
void require_fmat(int32_t cls) {
  if (is_solid_class(cls))
    db_require_(kPoolR, class_arrays(cls).fmat, 9LL * kClassPoints[cls] * solid_element_count(cls));
}

void get_deformation_gradient_(int32_t index, int32_t cls, int32_t point, std::span<double, 9> f) {
  require_fmat(cls);
  get_nine(&ClassArrays::fmat, index, cls, point, f);
}
void set_deformation_gradient_(int32_t index, int32_t cls, int32_t point,
                               std::span<const double, 9> f) {
  require_fmat(cls);
  set_nine(&ClassArrays::fmat, index, cls, point, f);
}
void get_init_deformation_gradient_(int32_t index, int32_t cls, int32_t point,
                                    std::span<double, 9> f0) {
  if (is_solid_class(cls) && !ini_fmat_allocated_(cls)) {  // none stored: the identity
    for (int k = 0; k < 9; ++k) f0[k] = k % 4 == 0 ? 1.0 : 0.0;
    return;
  }
  get_nine(&ClassArrays::ini_fmat, index, cls, point, f0);
}
void set_init_deformation_gradient_(int32_t index, int32_t cls, int32_t point,
                                    std::span<const double, 9> f0) {
  if (!is_solid_class(cls)) return;
  ensure_ini_fmat_(cls);
  set_nine(&ClassArrays::ini_fmat, index, cls, point, f0);
  mark_initial_gradient(index, cls);
}
void set_ini_fmat_(int32_t index, int32_t cls, int32_t point, std::span<const double, 9> f0) {
  set_init_deformation_gradient_(index, cls, point, f0);
}
void get_rmat_tensor_(int32_t index, int32_t cls, int32_t point, std::span<double, 9> r) {
  get_nine(&ClassArrays::rmat, index, cls, point, r);
}
void set_rmat_tensor_(int32_t index, int32_t cls, int32_t point, std::span<const double, 9> r) {
  set_nine(&ClassArrays::rmat, index, cls, point, r);
}

void copy_invfmat_2_fmat0_(int32_t index, int32_t cls) {
  if (!is_solid_class(cls)) return;
  require_fmat(cls);
  ensure_ini_fmat_(cls);
  mark_initial_gradient(index, cls);
  for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
    double f[9], inverse[9], det;
    read_record(class_arrays(cls).fmat, cls, index, p, 9, f);
    inv_3x3_(f, inverse, det);
    write_record(class_arrays(cls).ini_fmat, cls, index, p, 9, inverse);
  }
}

// ---- Static field values ------------------------------------------------------------------

void store_field_value_(int32_t index, int32_t cls, int32_t point, int32_t k, double value) {
  const int32_t nf = ig(kFieldValueCount);
  if (is_solid_class(cls) && nf >= 1)
    point_value(class_arrays(cls).field, cls, index, point, nf, k) = value;
}

void get_field_values_(int32_t index, int32_t cls, int32_t point, std::span<double> values) {
  const int32_t nf = ig(kFieldValueCount);
  if (!is_solid_class(cls) || nf < 1) return;
  const int32_t n = std::min<int64_t>(nf, static_cast<int64_t>(values.size()));
  for (int32_t k = 1; k <= n; ++k)
    values[k - 1] = point_value(class_arrays(cls).field, cls, index, point, nf, k);
}

// ---- Exports for the user-material library ---------------------------------------------

extern "C" void ip_coord_(const int32_t* index, const int32_t* cls, const int32_t* point,
                          double* xyz) {
  ip_coord_(*index, *cls, *point, std::span<double, 3>(xyz, 3));
}

extern "C" double ip_volume_(const int32_t* index, const int32_t* cls, const int32_t* point) {
  return ip_volume_(*index, *cls, *point);
}

extern "C" double ip_initial_volume_(const int32_t* index, const int32_t* cls,
                                     const int32_t* point) {
  return ip_initial_volume_(*index, *cls, *point);
}
