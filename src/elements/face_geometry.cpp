// Face geometry of the face list: centres, outward normals, flat areas and
// sizes every third cycle (or when the mesh changed), the speed and padding of
// exterior faces for particle and water-entry contact, the collapsed-face
// report of the model build, and the exact area of one face.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "clocks.h"
#include "database.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "logs.h"
#include "mesh_access.h"
#include "numerics.h"
#include "shape_functions.h"
#include "surface_geometry.h"

namespace {

constexpr int64_t kMinParallelFaces = 2048;

// The face stage works when the mesh changed, every third cycle, at the start
// time and always with a powder-burn material.
bool face_stage_due() {
  return ig(kErosionFlag) != 0 || ig(kRunCycleCounter) % 3 == 0 ||
         rg(kCurrentTime) == rg(kStartTime) || ig(kPowderBurnPresent) == 1;
}

// Diagonals (quadrilateral) or edges 1-3 and 2-3 (triangle) and the centre.
void face_vectors(const FaceAreaArrays& a, int64_t i, double* d1, double* d2, double* centre) {
  const int32_t* f = a.face1 + 6 * i;
  const double* x1 = a.coord + 3 * (f[0] - 1);
  const double* x2 = a.coord + 3 * (f[1] - 1);
  const double* x3 = a.coord + 3 * (f[2] - 1);
  if (f[3] != 0) {
    const double* x4 = a.coord + 3 * (f[3] - 1);
    for (int d = 0; d < 3; ++d) {
      d1[d] = x3[d] - x1[d];
      d2[d] = x4[d] - x2[d];
      centre[d] = (x1[d] + x2[d] + x3[d] + x4[d]) * 0.25;
    }
  } else {
    for (int d = 0; d < 3; ++d) {
      d1[d] = x3[d] - x1[d];
      d2[d] = x3[d] - x2[d];
      centre[d] = (x1[d] + x2[d] + x3[d]) * (1.0 / 3.0);
    }
  }
}

// Centre, size, area and (exterior faces) normal of face i.
void face_first_pass(const FaceAreaArrays& a, int64_t i) {
  const int32_t status = a.face_static[i];
  if (status == 2) return;
  double d1[3], d2[3], centre[3];
  face_vectors(a, i, d1, d2, centre);
  for (int d = 0; d < 3; ++d) a.center[3 * i + d] = centre[d];
  if (status == 1) return;
  a.size[i] = std::sqrt(std::max(dot_(d1, d1), dot_(d2, d2)));
  double n[3], length;
  cross_(d1, d2, n);
  normalize_(n, length);
  a.area[i] = length * 0.5;
  const int32_t ext = a.face_ext[i];
  if (ext == 1 || ext == -1)
    for (int d = 0; d < 3; ++d) a.norm[3 * i + d] = ext * n[d];
}

// Largest node speed and out-of-plane padding of exterior face i.
void face_second_pass(const FaceAreaArrays& a, int64_t i) {
  if (a.face_ext[i] == 0) return;
  if (a.face_static[i] == 2) {
    a.vmax[i] = 0.0;
    return;
  }
  const double* n = a.norm + 3 * i;
  const double d0 = dot_(n, a.center + 3 * i);
  double distance = 0.0, speed2 = 0.0;
  auto visit = [&](int32_t node) {
    if (node == 0) return;
    distance = std::max(distance, std::abs(dot_(n, a.coord + 3 * (node - 1)) - d0));
    const double* v = a.velo + 3 * (node - 1);
    speed2 = std::max(speed2, dot_(v, v));
  };
  for (int k = 0; k < 4; ++k) visit(a.face1[6 * i + k]);
  for (int32_t j = a.face4[i]; j < a.face4[i + 1]; ++j) visit(a.face5[j - 1]);
  a.padding[i] = 1.3 * distance;
  a.vmax[i] = std::sqrt(speed2);
}

// One attention-file line of four node IDs in fields of ten.
void write_collapsed_face(const int32_t* corners) {
  char line[48];
  int used = 0;
  for (int k = 0; k < 4; ++k) {
    const int32_t id = corners[k] != 0 ? node_i2u_(corners[k]) : 0;
    char field[16];
    const int len = std::snprintf(field, sizeof field, "%10d", id);
    if (len > 10) std::snprintf(field, sizeof field, "**********");
    std::copy_n(field, 10, line + used);
    used += 10;
  }
  write_tattention_(std::string_view(line, used), used);
}

// The faces of zero area (not static) at the flag-1 call: heading once, then
// one line per face and an empty line.
void report_collapsed_faces(const FaceAreaArrays& a, int32_t faces) {
  bool any = false;
  for (int64_t i = 0; i < faces; ++i) {
    if (a.face_static[i] != 0 || a.area[i] != 0.0) continue;
    if (!any) {
      write_iattention_("Collapsed element faces", 0, 23, 0);
      write_battention_();
      any = true;
    }
    write_collapsed_face(a.face1 + 6 * i);
  }
  if (any) write_battention_();
}


// The face arrays exist for every face of the list (the model build creates
// them with the face list).
bool face_arrays_ready(int64_t faces) {
  return db_view(slot::ip_face_1).size() >= 6 * faces &&
         db_view(slot::ip_face_ext).size() >= faces &&
         db_view(slot::ip_face_static).size() >= faces &&
         db_view(slot::ip_face_area).size() >= faces &&
         db_view(slot::ip_face_size).size() >= faces &&
         db_view(slot::ip_face_center).size() >= 3 * faces &&
         db_view(slot::ip_face_norm).size() >= 3 * faces;
}

// Quadrature of get_face_area_: the stored points and weights are the
// single-precision values of their decimals.
constexpr float kQuadPoint[4] = {-0.8611f, -0.34f, 0.34f, 0.8611f};
constexpr float kQuadCornerWeight = 0.12069f, kQuadCentreWeight = 0.42598f,
                kQuadMixedWeight = 0.22666f;
constexpr double kTriPoint[6][3] = {{0.108104, 0.445948, 0.445948}, {0.445948, 0.108104, 0.445948},
                                    {0.445948, 0.445948, 0.108104}, {0.816848, 0.091576, 0.091576},
                                    {0.091576, 0.816848, 0.091576}, {0.091576, 0.091576, 0.816848}};
constexpr float kTriWeight[6] = {0.22338158f, 0.22338158f, 0.22338158f,
                                 0.1099517f,  0.1099517f,  0.1099517f};

// |t1 x t2| at one point from the derivative columns of the n nodes.
double jacobian_length(const double* x, const double* ds, const double* dt, int n) {
  double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0}, c[3];
  for (int k = 0; k < n; ++k)
    for (int d = 0; d < 3; ++d) {
      t1[d] += x[3 * k + d] * ds[k];
      t2[d] += x[3 * k + d] * dt[k];
    }
  cross_(t1, t2, c);
  return std::sqrt(dot_(c, c));
}

}  // namespace

FaceAreaArrays face_area_arrays() {
  FaceAreaArrays a;
  a.face1 = db_view(slot::ip_face_1).data();
  a.face4 = db_view(slot::ip_face_4).data();
  a.face5 = db_view(slot::ip_face_5).data();
  a.face_ext = db_view(slot::ip_face_ext).data();
  a.coord = db_view(slot::ip_node_coord).data();
  a.velo = db_view(slot::ip_node_velo).data();
  a.vmax = db_view(slot::ip_face_vmax).data();
  a.size = db_view(slot::ip_face_size).data();
  a.area = db_view(slot::ip_face_area).data();
  a.norm = db_view(slot::ip_face_norm).data();
  a.center = db_view(slot::ip_face_center).data();
  a.padding = db_view(slot::ip_face_padding).data();
  a.face_static = db_view(slot::ip_face_static).data();
  return a;
}

void compute_face_area_1_(const FaceAreaArrays& a, int32_t faces, int32_t flag) {
  const int64_t nf = faces;
#pragma omp parallel for schedule(static) if (nf > kMinParallelFaces)
  for (int64_t i = 0; i < nf; ++i) face_first_pass(a, i);
  if (flag == 1) report_collapsed_faces(a, faces);
  if (ig(kParticleDomainPresent) == 0 && ig(kSphWaterEntryContact) == 0) return;
  if (a.vmax == nullptr || a.padding == nullptr) return;
#pragma omp parallel for schedule(static) if (nf > kMinParallelFaces)
  for (int64_t i = 0; i < nf; ++i) face_second_pass(a, i);
}

void compute_face_area_(int32_t flag) {
  timer_start_(kClockGeometry);
  const int32_t faces = ig(kFaceCount);
  if (faces > 0 && face_stage_due() && face_arrays_ready(faces)) {
    FaceAreaArrays a = face_area_arrays();
    if (db_view(slot::ip_face_vmax).size() < faces || db_view(slot::ip_face_padding).size() < faces)
      a.vmax = a.padding = nullptr;
    compute_face_area_1_(a, faces, flag);
  }
  timer_stop_(kClockGeometry);
}

void get_face_area_(int32_t face, double& area) {
  area = 0.0;
  int32_t nodes[kMaxFaceNodes];
  get_face_nodes_(face, std::span<int32_t, kMaxFaceNodes>(nodes));
  const int32_t type = face_type_(face);
  const int n = type >= 1 && type <= 6 ? kFaceTypeNodes[type] : 0;
  double x[3 * kMaxFaceNodes];
  for (int k = 0; k < n; ++k) {
    const double* p = &db_at(slot::ip_node_coord, 3LL * nodes[k] - 2);
    for (int d = 0; d < 3; ++d) x[3 * k + d] = p[d];
  }
  double values[kMaxFaceNodes], dn[2 * kMaxFaceNodes];
  if (n == 0) return;
  if (is_triangle_face_type(type)) {
    for (int p = 0; p < 6; ++p) {
      double pt[3] = {kTriPoint[p][0], kTriPoint[p][1], kTriPoint[p][2]};
      shapefun_tri_(values, dn, pt, type);
      area += 0.5 * static_cast<double>(kTriWeight[p]) * jacobian_length(x, dn, dn + 10, n);
    }
    return;
  }
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double pt[3] = {kQuadPoint[i], kQuadPoint[j], 0.0};
      const bool outer_i = i == 0 || i == 3, outer_j = j == 0 || j == 3;
      const float w = outer_i && outer_j     ? kQuadCornerWeight
                      : !outer_i && !outer_j ? kQuadCentreWeight
                                             : kQuadMixedWeight;
      shapefun_quad_(values, dn, pt, type);
      area += static_cast<double>(w) * jacobian_length(x, dn, dn + 16, n);
    }
}
