// Element masses, lumped nodal masses and radii, the bad-element list, and the
// identity start values of the kinematic tensors of the integration points.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "globals.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_masses.h"
#include "model_tables.h"
#include "units.h"

namespace {

// 3/(4 pi): the radius of the sphere of volume V is (kSphereRadiusFactor V)^(1/3).
constexpr double kSphereRadiusFactor = 0.238732414637843;
// The nodal radius is this share of the radius of the sphere of the nodal volume.
constexpr double kRadiusShare = 0.7;
// Nodal masses below this share of the largest are raised to it.
constexpr double kMassFloorShare = 1e-20;
// Smaller loops run on one thread.
constexpr int32_t kParallelItems = 4096;
// A face of area A marks its element when A^1.5 < kAspectFactor * V.
constexpr double kAspectFactor = 0.001;

// Zero summed volume stops the run for the classes whose element routines
// cannot recover such an element; other classes list it.
bool zero_volume_stops(int32_t cls) {
  return cls == kTetq || cls == kPriq || cls == kPric;
}

// Area of face f, 0 when the face tables are not there.
double face_area(int32_t face) {
  if (face < 1 || db_capacity(kPoolR, static_cast<int64_t>(slot::ip_face_area)) < face) return -1.0;
  return db_at(slot::ip_face_area, face);
}

// Masses of the elements of one solid class; flags the bad ones by user ID;
// returns the first element (lowest index) that stops the run, 0 for none.
int32_t class_masses(int32_t cls, std::vector<uint8_t>& bad) {
  const int32_t count = solid_element_count(cls);
  const ClassArrays& a = class_arrays(cls);
  const int32_t nip = kClassPoints[cls];
  const double* volume = db_view(a.volume).data();
  const double* inivol = db_view(a.inivol).data();
  double* mass = db_view(a.mass).data();
  const bool faces = db_capacity(kPoolI, static_cast<int64_t>(a.face)) >=
                     static_cast<int64_t>(kClassFaces[cls]) * count;
  int32_t first_stop = count + 1;
#pragma omp parallel for schedule(static) reduction(min : first_stop) if (count > kParallelItems)
  for (int32_t e = 1; e <= count; ++e) {
    const int32_t id = element_i2u_(e, cls);
    const double rho = element_density_(e, cls);
    double v = 0.0;
    bool failed = false;
    for (int32_t p = 0; p < nip; ++p) {
      const double vp = volume[static_cast<int64_t>(nip) * (e - 1) + p];
      v += vp;
      if (!(vp > 0.0)) failed = true;
    }
    if (failed) set_failure_flag_(e, cls, 1);
    // An element restored from a state stands deformed: its mass is that of
    // its undeformed volume, the initial volumes of its points.
    double v0 = v;
    if (get_element_restart_(e, cls) != 0) {
      v0 = 0.0;
      for (int32_t p = 0; p < nip; ++p) v0 += inivol[static_cast<int64_t>(nip) * (e - 1) + p];
    }
    mass[e - 1] = rho * v0;
    if (v < 0.0 || (v == 0.0 && zero_volume_stops(cls))) first_stop = std::min(first_stop, e);
    if (v == 0.0) failed = true;
    if (faces) {
      for (int32_t k = 1; k <= kClassFaces[cls]; ++k) {
        const double area = face_area(element_face_(k, e, cls));
        if (area >= 0.0 && std::pow(area, 1.5) < kAspectFactor * v) failed = true;
      }
    }
    if (failed && id >= 1 && id < static_cast<int32_t>(bad.size())) bad[id] = 1;
  }
  return first_stop <= count ? first_stop : 0;
}

// Adds w_i rho V to the mass and w_i V to the volume word of each node, in
// element order (the same sums for any thread count).
void lump_class(int32_t cls, double* node_mass, double* node_rad) {
  const int32_t count = solid_element_count(cls);
  const ClassArrays& a = class_arrays(cls);
  const int32_t nn = kClassNodes[cls], nip = kClassPoints[cls];
  const int32_t* node = db_view(a.node).data();
  const double* volume = db_view(a.volume).data();
  const double* mass = db_view(a.mass).data();
  double weight[kMaxElementNodes];
  for (int32_t j = 0; j < nn; ++j) weight[j] = lumping_weight(cls, j + 1);
  for (int32_t e = 0; e < count; ++e) {
    double v = 0.0;
    for (int32_t p = 0; p < nip; ++p) v += volume[static_cast<int64_t>(nip) * e + p];
    const int32_t* en = node + static_cast<int64_t>(nn) * e;
    for (int32_t j = 0; j < nn; ++j) {
      const int64_t n = en[j];
      if (n < 1) continue;
      node_mass[n - 1] += weight[j] * mass[e];
      node_rad[3 * (n - 1)] += weight[j] * v;
    }
  }
}

double shell_density(int32_t part) {
  const int32_t mat = part >= 1 ? db_at(slot::ip_part_matid, part) : 0;
  if (mat < 1 || mat > ig(kMaterialCount)) return 0.0;
  return db_at(slot::ip_mat_parm, 200LL * (mat - 1) + 1);
}

// Shell volumes and masses (area x thickness of the part), in thirds to a
// triangle's nodes and quarters to a quadrilateral's; shells add no volume.
void shell_masses(std::vector<uint8_t>& bad, double* node_mass) {
  const int32_t shells = ig(kShellCount);
  for (int32_t s = 1; s <= shells; ++s) {
    const int32_t id = element_i2u_(s, kShell);
    const int32_t part = db_at(slot::ip_shell_pid, s);
    const double rho = shell_density(part);
    const double t = part >= 1 ? db_at(slot::ip_part_rdata, 1000LL * (part - 1) + 2) : 0.0;
    int32_t n[4];
    const double* x[4];
    for (int k = 0; k < 4; ++k) {
      n[k] = db_at(slot::ip_shell_node, 4LL * (s - 1) + k + 1);
      x[k] = node_coord_ptr(n[k]);
    }
    double d1[3], d2[3];
    for (int i = 0; i < 3; ++i) d1[i] = x[2][i] - x[0][i], d2[i] = x[3][i] - x[1][i];
    const double c[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                         d1[0] * d2[1] - d1[1] * d2[0]};
    const double area = 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    const double v = area * t, m = rho * v;
    db_at(slot::ip_shell_volume, s) = v;
    db_at(slot::ip_shell_mass, s) = m;
    const int32_t face = db_capacity(kPoolI, static_cast<int64_t>(slot::ip_shell_face)) >= s
                             ? db_at(slot::ip_shell_face, s)
                             : 0;
    if (face >= 1 && face_area(face) <= 0.0 && id >= 1 && id < static_cast<int32_t>(bad.size()))
      bad[id] = 1;
    const bool triangle = n[2] == n[3];
    const int corners = triangle ? 3 : 4;
    for (int k = 0; k < corners; ++k) node_mass[n[k] - 1] += m / corners;
  }
}

// Floor under the nodal masses and the radius from the lumped volume.
void node_pass(double* node_mass, double* node_rad) {
  const int32_t nodes = ig(kNodeCount);
  double largest = 0.0;
  for (int32_t n = 0; n < nodes; ++n) largest = std::max(largest, node_mass[n]);
  const double floor = kMassFloorShare * largest;
#pragma omp parallel for schedule(static) if (nodes > kParallelItems)
  for (int32_t n = 0; n < nodes; ++n) {
    if (!(node_mass[n] >= floor)) node_mass[n] = floor;
    node_rad[3 * n] = kRadiusShare * std::cbrt(kSphereRadiusFactor * node_rad[3 * n]);
  }
}

// The flagged user IDs, ascending, eight per line in ten columns.
void write_bad_element_list(const std::vector<uint8_t>& bad) {
  std::vector<int32_t> ids;
  for (size_t u = 1; u < bad.size(); ++u)
    if (bad[u] != 0) ids.push_back(static_cast<int32_t>(u));
  if (ids.empty()) return;
  constexpr std::string_view kLabel = "List of elements with bad aspect ratio or negative volume:";
  write_iattention_(kLabel, 0, static_cast<int32_t>(kLabel.size()), 0);
  write_battention_();
  std::string line;
  for (size_t k = 0; k < ids.size(); ++k) {
    char field[16];
    std::snprintf(field, sizeof field, "%10d", ids[k]);
    line += field;
    if (k % 8 == 7 || k + 1 == ids.size()) {
      write_tattention_(line, static_cast<int32_t>(line.size()));
      line.clear();
    }
  }
  write_battention_();
}

// Solid elements of one part: how many, how many failed, and the first failed
// one in class and index order.
struct PartElements {
  int32_t elements = 0, lost = 0;
  int32_t first_index = 0, first_class = 0;
};

}  // namespace

void init_node_mass_() {
  std::vector<uint8_t> bad(static_cast<size_t>(std::max(ig(kLargestElementId), 0)) + 1, 0);
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e) set_element_density_(e, c);
  error_code_(0, 0, 0, 0);
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    if (solid_element_count(c) == 0) continue;
    const int32_t stop = class_masses(c, bad);
    if (stop != 0) refuse_inverted_element_(stop, c);
    lump_class(c, db_view(slot::ip_node_mass).data(), db_view(slot::ip_node_rad).data());
  }
  shell_masses(bad, db_view(slot::ip_node_mass).data());
  node_pass(db_view(slot::ip_node_mass).data(), db_view(slot::ip_node_rad).data());
  write_bad_element_list(bad);
}

void refuse_inverted_element_(int32_t index, int32_t cls) {
  int32_t record = 0, record_class = 0;
  element_i2k_(index, cls, record, record_class);
  const int32_t keyword = kClassKeyword[is_solid_class(record_class) ? record_class : cls];
  error1_(keyword, record, 1, 1, kMsgZeroOrNegativeJacobian, 1, element_i2u_(index, cls), 0, 0);
  std::abort();  // error1_ with stop flag 1 does not return
}

// ---- Elements lost to their volume -------------------------------------------------------

int32_t check_lost_elements() {
  const int32_t parts = std::max(ig(kPartCount), 0);
  std::vector<PartElements> per_part(static_cast<size_t>(parts) + 1);
  int32_t lost = 0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    const ClassArrays& a = class_arrays(c);
    if (n == 0 || db_capacity(kPoolI, a.fail) < n) continue;
    const int32_t* fail = db_view(a.fail).data();
    const int32_t* pid = db_view(a.pid).data();
    for (int32_t e = 1; e <= n; ++e) {
      const bool failed = fail[e - 1] != 0;
      lost += failed ? 1 : 0;
      const int32_t p = pid[e - 1];
      if (p < 1 || p > parts) continue;
      PartElements& part = per_part[static_cast<size_t>(p)];
      ++part.elements;
      if (!failed) continue;
      if (part.lost++ == 0) part.first_index = e, part.first_class = c;
    }
  }
  if (lost == 0) return 0;
  // A part without a sound element (and so a model without one) cannot run.
  for (const PartElements& part : per_part) {
    if (part.elements == 0 || part.lost < part.elements) continue;
    write_lost_element_count(lost);
    refuse_inverted_element_(part.first_index, part.first_class);
  }
  return lost;
}

void write_lost_element_count(int32_t lost) {
  if (lost <= 0) return;
  std::string line = " ";
  line += std::to_string(lost);
  line += lost == 1 ? " element of zero or negative volume is "
                    : " elements of zero or negative volume are ";
  // The list is written only with the log files on.
  line += ig(kLogFilesFlag) != 0 ? "listed in " + file_name_slot(kSlotAttention)
                                 : "left out of the run";
  unit_write_line(kUnitScreen, "");
  unit_write_line(kUnitScreen, line);
  unit_flush(kUnitScreen);
}

// ---- Identity kinematic tensors --------------------------------------------------------

#define KESTROM_CLASS_TENSORS(field)                                                            \
  ClassTensorArrays {                                                                           \
    slot::ip_tetl_##field, slot::ip_hexl_##field, slot::ip_tetq_##field, slot::ip_hexq_##field, \
        slot::ip_tetc_##field, slot::ip_hexc_##field, slot::ip_pril_##field,                    \
        slot::ip_priq_##field, slot::ip_pric_##field                                            \
  }
const ClassTensorArrays kUmatArrays = KESTROM_CLASS_TENSORS(umat);
const ClassTensorArrays kIniFmatArrays = KESTROM_CLASS_TENSORS(ini_fmat);
const ClassTensorArrays kRmatArrays = KESTROM_CLASS_TENSORS(rmat);
#undef KESTROM_CLASS_TENSORS

namespace {

// Sets the listed values (1-based) of every point of every element to 1.
void set_diagonals(const ClassTensorArrays& arrays, int32_t width,
                   std::initializer_list<int32_t> diagonal) {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    // Arrays created on first use (ini_fmat) may not exist yet.
    const int64_t points =
        std::min<int64_t>(static_cast<int64_t>(solid_element_count(c)) * kClassPoints[c],
                          db_capacity(kPoolR, arrays[c - 1]) / width);
    if (points <= 0) continue;
    double* t = db_view(arrays[c - 1]).data();
#pragma omp parallel for schedule(static) if (points > kParallelItems)
    for (int64_t p = 0; p < points; ++p)
      for (int32_t k : diagonal) t[width * p + k - 1] = 1.0;
  }
}

}  // namespace

void init_umat_(const ClassTensorArrays& arrays) {
  set_diagonals(arrays, 6, {1, 2, 3});
}
void init_ini_fmat_(const ClassTensorArrays& arrays) {
  set_diagonals(arrays, 9, {1, 5, 9});
}
void init_rmat_(const ClassTensorArrays& arrays) {
  set_diagonals(arrays, 9, {1, 5, 9});
}
