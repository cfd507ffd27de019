// Section force sums: the force and moment through every section, its area,
// centre, mean temperature and frame, kept in the section record for the
// expression built-ins and written as rows of "section.out" at ASCII times.
//
// Sampling-point sections integrate the traction of the current stress over
// the current image of their grid; internal-force sections sum the internal
// forces of the elements behind the cut at the cut nodes. Both sum their
// records or elements in parallel into per-entry slots and add the slots in
// list order, so any thread count gives the same sums.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "output/sensors/sections.h"
#include "output_entry.h"
#include "output/histories/row_fields.h"
#include "solid_elements.h"
#include "units.h"
#include "util.h"

namespace sections {
namespace {

// Entries summed per sampling record: f (3), x × f (3), a dA (3), n dA (3),
// dA, x dA (3), T dA.
constexpr int kPointSums = 17;
// Entries summed per element of an internal-force section: f (3), x × f (3).
constexpr int kElementSums = 6;
constexpr int64_t kParallelEntries = 256;

struct Workspace {
  std::vector<double> slots;
  std::vector<int8_t> cut_node;  // per node: a node of the section being summed
  std::vector<double> forces;    // per thread: one element force vector
};
Workspace g_work;

void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double length(const double* a) {
  return std::sqrt(dot3(a, a));
}

// Adds the slots (width values each) in list order into sum.
void add_slots(int64_t entries, int width, double* sum) {
  for (int64_t i = 0; i < entries; ++i)
    for (int w = 0; w < width; ++w) sum[w] += g_work.slots[static_cast<size_t>(width * i + w)];
}

double point_temperature(int32_t e, int32_t c, int32_t g) {
  const int32_t type = element_mat_type_(e, c);
  if (type < 0 || type >= kMaterialTypeSlots) return 0.0;
  const int32_t at = location_of_temperature_[type];
  if (at == 0) return 0.0;
  double t = 0.0;
  get_history_variable_(e, c, g, at, t);
  return t;
}

// One sampling record's share: the traction of the stress on the current
// image of the record's reference area.
void point_share(const int32_t* rec, const double* x0, const double* y0, double a0, double* out) {
  const int32_t e = rec[0], c = rec[1], g = rec[2], w = rec[3];
  std::array<double, 6> s{};
  std::array<double, 9> f{};
  std::array<double, 3> x{};
  get_stress_tensor_global_(e, c, g, s);
  get_deformation_gradient_(e, c, g, f);
  ip_coord_(e, c, g, x);
  double a[3], b[3], m[3];
  for (int r = 0; r < 3; ++r) {
    a[r] = f[r] * x0[0] + f[r + 3] * x0[1] + f[r + 6] * x0[2];
    b[r] = f[r] * y0[0] + f[r + 3] * y0[1] + f[r + 6] * y0[2];
  }
  cross(a, b, m);
  const double mm = length(m);
  const double n[3] = {m[0] / mm, m[1] / mm, m[2] / mm};
  const double da = w * mm * a0;
  const double t[3] = {s[0] * n[0] + s[3] * n[1] + s[5] * n[2],
                       s[3] * n[0] + s[1] * n[1] + s[4] * n[2],
                       s[5] * n[0] + s[4] * n[1] + s[2] * n[2]};
  const double force[3] = {t[0] * da, t[1] * da, t[2] * da};
  double moment[3];
  cross(x.data(), force, moment);
  const double temperature = point_temperature(e, c, g);
  for (int r = 0; r < 3; ++r) {
    out[r] = force[r];
    out[3 + r] = moment[r];
    out[6 + r] = a[r] * da;
    out[9 + r] = n[r] * da;
    out[13 + r] = x[r] * da;
  }
  out[12] = da;
  out[16] = temperature * da;
}

// Sums of a sampling-point section: F, M about the origin, SX, SZ, A, C, ST.
void sampling_sums(int32_t s, SectionResult& r, double* force, double* moment, double* sx,
                   double* sz) {
  const int64_t first = int_word(s, kPointFirst), last = int_word(s, kPointFirst + 1);
  int64_t records = 0;
  while (first + records <= last && db_at(slot::ip_section_ip, 4 * (first + records)) != 0)
    ++records;
  const double* x0 = &real_word(s, kAxisX);
  const double* y0 = &real_word(s, kAxisY);
  const double a0 = real_word(s, kPointArea);
  g_work.slots.resize(static_cast<size_t>(kPointSums * records));
  const int32_t* data = &db_at(slot::ip_section_ip, 4 * (first - 1) + 1);
#pragma omp parallel for schedule(static) if (records > kParallelEntries)
  for (int64_t i = 0; i < records; ++i)
    point_share(data + 4 * i, x0, y0, a0, g_work.slots.data() + kPointSums * i);
  double sum[kPointSums] = {};
  add_slots(records, kPointSums, sum);
  for (int k = 0; k < 3; ++k) {
    force[k] = sum[k];
    moment[k] = sum[3 + k];
    sx[k] = sum[6 + k];
    sz[k] = sum[9 + k];
    r.centre[k] = sum[13 + k];
  }
  r.area = sum[12];
  r.temperature = sum[16];
}

// One element's share in an internal-force section: the forces it gives the
// cut nodes and their moment about the centre.
void element_share(const SolidArrays& a, int32_t e, const double* coord, const double* centre,
                   double* work, double* out) {
  const int32_t nn = kClassNodes[a.cls];
  const int32_t* nodes = a.node + static_cast<int64_t>(nn) * (e - 1);
  solid_internal_forces_single_(a, e, std::span<double>(work, 3 * static_cast<size_t>(nn)));
  for (int k = 0; k < kElementSums; ++k) out[k] = 0.0;
  for (int32_t j = 0; j < nn; ++j) {
    const int32_t n = nodes[j];
    if (n < 1 || g_work.cut_node[static_cast<size_t>(n - 1)] == 0) continue;
    const double* f = work + 3 * j;
    const double* x = coord + 3LL * (n - 1);
    const double arm[3] = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
    double m[3];
    cross(arm, f, m);
    for (int k = 0; k < 3; ++k) out[k] += f[k], out[3 + k] += m[k];
  }
}

// Sums of an internal-force section: A and C from the cut faces, F and M
// (about C) from the elements behind the cut.
void internal_force_sums(int32_t s, SectionResult& r, double* force, double* moment) {
  // Area and area-weighted centre of the cut faces: per face in parallel,
  // added in face order.
  const int64_t f_first = int_word(s, kFaceFirst);
  const int64_t faces = int_word(s, kFaceFirst + 1) - f_first + 1;
  g_work.slots.resize(static_cast<size_t>(4 * std::max<int64_t>(faces, 0)));
  const int32_t* face_list = faces > 0 ? &db_at(slot::ip_section_face, f_first) : nullptr;
#pragma omp parallel for schedule(static) if (faces > kParallelEntries)
  for (int64_t i = 0; i < faces; ++i) {
    const FaceGeometry g = face_geometry(face_list[i]);
    double* out = g_work.slots.data() + 4 * i;
    out[0] = g.area;
    for (int k = 0; k < 3; ++k) out[1 + k] = g.area * g.centre[k];
  }
  double face_sums[4] = {};
  add_slots(std::max<int64_t>(faces, 0), 4, face_sums);
  r.area = face_sums[0];
  for (int k = 0; k < 3; ++k) r.centre[k] = face_sums[1 + k];
  const double centre[3] = {r.area > 0.0 ? r.centre[0] / r.area : 0.0,
                            r.area > 0.0 ? r.centre[1] / r.area : 0.0,
                            r.area > 0.0 ? r.centre[2] / r.area : 0.0};
  g_work.cut_node.resize(static_cast<size_t>(ig(kNodeCount)), 0);
  const int64_t n_first = int_word(s, kNodeFirst), n_last = int_word(s, kNodeFirst + 1);
  for (int64_t p = n_first; p <= n_last; ++p)
    g_work.cut_node[static_cast<size_t>(db_at(slot::ip_section_node, p) - 1)] = 1;
  const int64_t first = int_word(s, kElementFirst);
  const int64_t elements = int_word(s, kElementFirst + 1) - first + 1;
  g_work.slots.resize(static_cast<size_t>(kElementSums * std::max<int64_t>(elements, 0)));
  const int32_t* list =
      elements > 0 ? &db_at(slot::ip_section_element, 2 * (first - 1) + 1) : nullptr;
  SolidArrays arrays[kSolidClassCount + 1];
  for (int32_t c = 1; c <= kSolidClassCount; ++c) arrays[c] = solid_arrays_(c);
  const double* coord = &db_at(slot::ip_node_coord, 1);
  constexpr int kMaxForces = 3 * 64;
#pragma omp parallel if (elements > kParallelEntries)
  {
    double work[kMaxForces];
#pragma omp for schedule(static)
    for (int64_t i = 0; i < elements; ++i)
      element_share(arrays[list[2 * i + 1]], list[2 * i], coord, centre, work,
                    g_work.slots.data() + kElementSums * i);
  }
  for (int64_t p = n_first; p <= n_last; ++p)
    g_work.cut_node[static_cast<size_t>(db_at(slot::ip_section_node, p) - 1)] = 0;
  double sum[kElementSums] = {};
  add_slots(std::max<int64_t>(elements, 0), kElementSums, sum);
  for (int k = 0; k < 3; ++k) force[k] = sum[k], moment[k] = sum[3 + k];
}

void write_row(int32_t s, const SectionResult& r) {
  std::string row = fort_e(rg(kCurrentTime), 13, 6) + fort_i(int_word(s, kId), 10);
  row.reserve(23 + 22 * 13);
  const double values[22] = {r.force[0],  r.force[1],  r.force[2],  r.force[3], r.moment[0],
                             r.moment[1], r.moment[2], r.moment[3], r.area,     r.temperature,
                             r.centre[0], r.centre[1], r.centre[2], r.x[0],     r.x[1],
                             r.x[2],      r.y[0],      r.y[1],      r.y[2],     r.z[0],
                             r.z[1],      r.z[2]};
  for (double v : values) append_e_field(row, v, 13, 5);
  unit_write_line(kStream, row);
}

}  // namespace

FaceGeometry face_geometry(int32_t face) {
  FaceGeometry g;
  std::array<int32_t, 16> nodes{};
  get_face_nodes_(face, nodes);
  const int corners = nodes[3] != 0 ? 4 : 3;
  const double* x[4] = {};
  for (int k = 0; k < corners; ++k) {
    if (nodes[k] < 1) return g;
    x[k] = &db_at(slot::ip_node_coord, 3LL * (nodes[k] - 1) + 1);
  }
  // Fan of triangles from the first corner: area-weighted centre, and the
  // normal from the diagonals (exact for a flat quadrilateral).
  for (int t = 1; t + 1 < corners; ++t) {
    const double a[3] = {x[t][0] - x[0][0], x[t][1] - x[0][1], x[t][2] - x[0][2]};
    const double b[3] = {x[t + 1][0] - x[0][0], x[t + 1][1] - x[0][1], x[t + 1][2] - x[0][2]};
    double m[3];
    cross(a, b, m);
    const double area = 0.5 * length(m);
    g.area += area;
    for (int r = 0; r < 3; ++r) g.centre[r] += area * (x[0][r] + x[t][r] + x[t + 1][r]) / 3.0;
  }
  if (g.area > 0.0)
    for (double& c : g.centre) c /= g.area;
  // Right-hand normal of the corner order: the diagonals of a quadrilateral,
  // two edges of a triangle.
  const int a = corners == 4 ? 1 : 0;
  const int b = corners == 4 ? 3 : 1;
  const double d1[3] = {x[2][0] - x[0][0], x[2][1] - x[0][1], x[2][2] - x[0][2]};
  const double d2[3] = {x[b][0] - x[a][0], x[b][1] - x[a][1], x[b][2] - x[a][2]};
  double n[3];
  if (corners == 4)
    cross(d1, d2, n);
  else
    cross(d2, d1, n);
  const double ln = length(n);
  if (ln > 0.0)
    for (int r = 0; r < 3; ++r) g.normal[r] = n[r] / ln;
  return g;
}

SectionResult section_sums(int32_t s) {
  SectionResult r;
  double force[3] = {}, moment[3] = {}, sx[3] = {}, sz[3] = {};
  const bool sampling = int_word(s, kPointFirst) != 0;
  if (sampling) {
    sampling_sums(s, r, force, moment, sx, sz);
    // A section without area has no centre, temperature or moment: zeros.
    if (r.area > 0.0) {
      for (double& c : r.centre) c /= r.area;
      r.temperature /= r.area;
      double cf[3];
      cross(r.centre, force, cf);
      for (int k = 0; k < 3; ++k) moment[k] -= cf[k];
    } else {
      for (int k = 0; k < 3; ++k) r.centre[k] = moment[k] = 0.0;
      r.temperature = 0.0;
    }
  } else {
    internal_force_sums(s, r, force, moment);
    if (r.area > 0.0)
      for (double& c : r.centre) c /= r.area;
    else
      for (double& m : moment) m = 0.0;
    // The frame of the system at set-up.
    for (int k = 0; k < 3; ++k) sx[k] = real_word(s, kAxisX + k), sz[k] = real_word(s, kAxisZ + k);
  }
  const double lx = length(sx), lz = length(sz);
  for (int k = 0; k < 3; ++k) {
    r.x[k] = lx > 0.0 ? sx[k] / lx : 0.0;
    r.z[k] = lz > 0.0 ? sz[k] / lz : 0.0;
  }
  double y[3];
  cross(r.z, r.x, y);
  const double ly = length(y);
  for (int k = 0; k < 3; ++k) r.y[k] = ly > 0.0 ? y[k] / ly : 0.0;
  r.force[1] = dot3(force, r.x);
  r.force[2] = dot3(force, r.y);
  r.force[3] = dot3(force, r.z);
  r.force[0] = length(force);
  r.moment[1] = dot3(moment, r.x);
  r.moment[2] = dot3(moment, r.y);
  r.moment[3] = dot3(moment, r.z);
  r.moment[0] = length(moment);
  return r;
}

}  // namespace sections

void compute_internal_forces_element_(int32_t element, int32_t cls, std::span<double> forces) {
  if (!is_solid_class(cls)) return;
  solid_internal_forces_single_(element, cls, forces);
}

void section_output_() {
  using namespace sections;
  const int32_t count = ig(kSectionCount);
  if (count < 1) return;
  collect_fmat_from_gpu_();
  const bool row = ascii_row_due_() && unit_is_open(kStream);
  for (int32_t s = 1; s <= count; ++s) {
    const SectionResult r = section_sums(s);
    const double words[8] = {r.force[1],  r.force[2],  r.force[3],  r.force[0],
                             r.moment[1], r.moment[2], r.moment[3], r.moment[0]};
    for (int k = 0; k < 8; ++k) real_word(s, kResults + k) = words[k];
    if (row) write_row(s, r);
  }
}

double section_builtin_value_(int32_t code, int32_t id) {
  using namespace sections;
  if (ig(kModelBuildPhase) != 0) return 0.0;
  const int32_t s = ig(kSectionCount) > 0 ? section_u2i_(id) : 0;
  if (s == 0) {
    error1_(-1, -1, -1, -1, kMsgInvalidRigidBodyJointId, 1, id, 0, 0);
    stop_code_(1);
  }
  return real_word(s, kResults + (code - 446));
}
