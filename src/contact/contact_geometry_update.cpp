// Geometry of the contact triangles brought up to date from the current node
// positions: face node coordinates, contact point coordinates, triangle
// normals, areas and heights, and at a search the face curvature and the
// per-triangle allowances with the characteristic triangle length. Each
// routine is one OpenMP loop over the per-item bodies of
// contact_cycle_bodies.h.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "contact/contact_cycle.h"
#include "contact/contact_cycle_bodies.h"
#include "contact/contact_shares.h"
#include "contact/contact_team.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "lanes.h"

namespace {

constexpr int64_t kMinParallelItems = 256;
// Triangles per block of the characteristic-length sums: the sums are formed
// block by block and the blocks combined in order, so the length does not
// depend on the thread count.
constexpr int64_t kSumBlock = 2048;

int64_t faces() {
  return ig(kFaceCount);
}
int64_t triangles() {
  return ig(kContactTriangleCount);
}
bool start_time() {
  return rg(kCurrentTime) == rg(kStartTime);
}

// Smallest area, area sum and count of the active triangles of one block.
struct AreaSums {
  float smallest = 1e20f;
  double sum = 0.0;
  int64_t count = 0;
};

// Block sums of the last call, kept between calls so that no cycle allocates
// once the largest model has been seen.
std::vector<AreaSums>& block_sums(int64_t blocks) {
  static std::vector<AreaSums> sums;
  if (static_cast<int64_t>(sums.size()) < blocks) sums.resize(static_cast<size_t>(blocks));
  return sums;
}

}  // namespace

void csup_face_coord_(slot::R xf, slot::R xf_prev, slot::R node_coord, slot::R node_old_coord,
                      slot::I face_1, slot::I face_ext) {
  const int64_t nf = faces();
  if (nf <= 0) return;
  const bool write_previous = ig(kContactRebuild) == 1 || rg(kCurrentTime) <= rg(kStartTime);
  const int32_t* f1 = db_view(face_1).data();
  const int32_t* f4 = db_view(slot::ip_face_4).data();
  const int32_t* f5 = db_view(slot::ip_face_5).data();
  const int32_t* ext = db_view(face_ext).data();
  const double* x = db_view(node_coord).data();
  const double* x0 = db_view(node_old_coord).data();
  double* current = db_view(xf).data();
  double* previous = db_view(xf_prev).data();
  csup_team_(nf > kMinParallelItems, [&] {
    const CsupRange r = csup_face_share_();
    for (int64_t f = r.begin; f < r.end; ++f)
      csup_face_coord_one_(f, f1, f4, f5, ext, x, x0, write_previous, current, previous);
#pragma omp barrier
  });
}

void csup_contact_coord_(slot::R xc, slot::R xc_prev, slot::R xf, slot::R xf_prev, slot::R xi,
                         slot::I face, slot::I ptr_pene, slot::I face_1, slot::I face_ext,
                         bool previous) {
  const int64_t nt = triangles();
  if (nt <= 0) return;
  const int32_t* tf = db_view(face).data();
  const int32_t* ptr = db_view(ptr_pene).data();
  const int32_t* f1 = db_view(face_1).data();
  const int32_t* ext = db_view(face_ext).data();
  const double* local = db_view(xi).data();
  const double* current_faces = db_view(xf).data();
  const double* previous_faces = db_view(xf_prev).data();
  double* current = db_view(xc).data();
  double* previous_points = db_view(xc_prev).data();
  csup_team_(nt > kMinParallelItems, [&] {
    const CsupRange r = csup_triangle_share_();
    for (int64_t t = r.begin; t < r.end; ++t)
      csup_contact_coord_one_(t, tf, ptr, f1, ext, local, current_faces, previous_faces, current,
                              previous_points, previous);
#pragma omp barrier
  });
}

namespace {

using Quad = lanes::Lanes<4>;

// One edge's height record of csup_triangle_height_ for four triangles, lane
// by lane the operations of the scalar record.
[[gnu::always_inline]] inline void height_records(const Quad* from, const Quad* to, const Quad* n,
                                                  Quad area, double sign, Quad* h) {
  const Quad e[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const Quad length = sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  const Quad zero(0.0);
  const auto edge = length > zero;
  const Quad inverse = lane_select(edge, Quad(sign) / length, zero);
  h[0] = (e[1] * n[2] - e[2] * n[1]) * inverse;
  h[1] = (e[2] * n[0] - e[0] * n[2]) * inverse;
  h[2] = (e[0] * n[1] - e[1] * n[0]) * inverse;
  h[3] = lane_select(edge, 2.0 * area / length, zero);
}

// Four records of four doubles (component i of record p in lane p of in[i])
// rounded to single precision, record p at out + 4 p.
[[gnu::always_inline]] inline void store_float_records(const Quad* in, float* out) {
  typedef float Floats __attribute__((vector_size(16)));
  lanes::RawTypes<4>::Values columns[4] = {in[0].v, in[1].v, in[2].v, in[3].v}, rows[4];
  lanes::detail::transpose4(columns, rows);
  for (int p = 0; p < 4; ++p) {
    const Floats f = __builtin_convertvector(rows[p], Floats);
    std::memcpy(out + 4 * p, &f, sizeof f);
  }
}

// csup_triangle_geometry_one_ for triangles t .. t + 3, all on exterior
// faces, in AVX2 lanes: the square roots and divisions of four triangles in
// one instruction each, every lane bitwise the scalar body.
[[gnu::target("avx2")]] void triangle_geometry_four(int64_t t, const int32_t* conn, const double* x,
                                                    float* area, float* norm, float* h1, float* h2,
                                                    float* h3) {
  // The corners' coordinates put together in registers: lanes set one by
  // one in memory would stall the whole-register loads that read them.
  const double* corner[4][3];
  for (int q = 0; q < 4; ++q)
    for (int k = 0; k < 3; ++k) corner[q][k] = x + 3 * (int64_t{conn[3 * (t + q) + k]} - 1);
  Quad p[3][3];  // corner, component
  for (int k = 0; k < 3; ++k)
    for (int d = 0; d < 3; ++d)
      p[k][d] = Quad(Quad::Raw{corner[0][k][d], corner[1][k][d], corner[2][k][d], corner[3][k][d]});
  const Quad a[3] = {p[0][0] - p[2][0], p[0][1] - p[2][1], p[0][2] - p[2][2]};
  const Quad b[3] = {p[1][0] - p[2][0], p[1][1] - p[2][1], p[1][2] - p[2][2]};
  const Quad c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                     a[0] * b[1] - a[1] * b[0]};
  const Quad length = sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  const Quad zero(0.0);
  const Quad inverse = lane_select(length > zero, Quad(1.0) / length, zero);
  const Quad r[4] = {c[0] * inverse, c[1] * inverse, c[2] * inverse, 0.5 * length};
  Quad r1[4], r2[4], r3[4];
  height_records(p[2], p[1], r, r[3], 1.0, r1);
  height_records(p[2], p[0], r, r[3], -1.0, r2);
  height_records(p[0], p[1], r, r[3], -1.0, r3);
  typedef float Floats __attribute__((vector_size(16)));
  const Floats areas = __builtin_convertvector(r[3].v, Floats);
  std::memcpy(area + t, &areas, sizeof areas);
  store_float_records(r, norm + 4 * t);
  store_float_records(r1, h1 + 4 * t);
  store_float_records(r2, h2 + 4 * t);
  store_float_records(r3, h3 + 4 * t);
}

// The triangle loop of cpu_contact_calc_normal_area_; wait closes it with a
// barrier.
void triangle_normals(slot::I face, slot::I conn, slot::S area, slot::S norm, slot::S h1,
                      slot::S h2, slot::S h3, slot::I face_ext, slot::R node_coord, bool wait) {
  const int64_t nt = triangles();
  if (nt <= 0) return;
  const int32_t* tf = db_view(face).data();
  const int32_t* corners = db_view(conn).data();
  const int32_t* ext = db_view(face_ext).data();
  const double* x = db_view(node_coord).data();
  float* a = db_view(area).data();
  float* n = db_view(norm).data();
  float* r1 = db_view(h1).data();
  float* r2 = db_view(h2).data();
  float* r3 = db_view(h3).data();
  const bool wide = lanes::wide_lanes();
  csup_team_(nt > kMinParallelItems, [&] {
    const CsupRange r = csup_triangle_share_();
    int64_t t = r.begin;
    // Runs of four triangles on exterior faces in vector lanes.
    if (wide)
      for (; t + 4 <= r.end; t += 4) {
        if (ext[tf[t] - 1] != 0 && ext[tf[t + 1] - 1] != 0 && ext[tf[t + 2] - 1] != 0 &&
            ext[tf[t + 3] - 1] != 0) {
          triangle_geometry_four(t, corners, x, a, n, r1, r2, r3);
          continue;
        }
        for (int64_t k = t; k < t + 4; ++k)
          csup_triangle_geometry_one_(k, tf, corners, ext, x, a, n, r1, r2, r3);
      }
    for (; t < r.end; ++t) csup_triangle_geometry_one_(t, tf, corners, ext, x, a, n, r1, r2, r3);
    if (wait) {
#pragma omp barrier
    }
  });
}

}  // namespace

void cpu_contact_calc_normal_area_(slot::I face, slot::I conn, slot::S area, slot::S norm,
                                   slot::S h1, slot::S h2, slot::S h3, slot::I face_ext,
                                   slot::R node_coord) {
  triangle_normals(face, conn, area, norm, h1, h2, h3, face_ext, node_coord, true);
}

void csup_triangle_normals_nowait_(slot::I face, slot::I conn, slot::S area, slot::S norm,
                                   slot::S h1, slot::S h2, slot::S h3, slot::I face_ext,
                                   slot::R node_coord) {
  triangle_normals(face, conn, area, norm, h1, h2, h3, face_ext, node_coord, false);
}

void csup_face_crv_(slot::R face_center, slot::R face_norm, slot::I face_ext, slot::R node_coord,
                    slot::S fcrv) {
  const int64_t nf = faces();
  if (nf <= 0) return;
  const int32_t* f1 = db_view(slot::ip_face_1).data();
  const int32_t* f4 = db_view(slot::ip_face_4).data();
  const int32_t* f5 = db_view(slot::ip_face_5).data();
  const int32_t* ext = db_view(face_ext).data();
  const double* c = db_view(face_center).data();
  const double* m = db_view(face_norm).data();
  const double* x = db_view(node_coord).data();
  float* out = db_view(fcrv).data();
  csup_team_(nf > kMinParallelItems, [&] {
    const CsupRange r = csup_face_share_();
    for (int64_t f = r.begin; f < r.end; ++f) csup_face_crv_one_(f, f1, f4, f5, ext, c, m, x, out);
#pragma omp barrier
  });
}

void csup_node_penetration_gpu_(slot::I conn, slot::S npene, slot::I ptr_pene, slot::S pene,
                                slot::S gpu_pene, slot::I part, slot::S area, slot::S dens,
                                slot::I face, slot::S crv, slot::I active, slot::S fcrv,
                                slot::S gpu_crv, slot::I face_1, slot::R node_vabs, double& w) {
  (void)face_1;  // every face type has the same curvature factor
  const int64_t nt = triangles();
  const int32_t* corners = db_view(conn).data();
  const float* node_pene = db_view(npene).data();
  const int32_t* ptr = db_view(ptr_pene).data();
  const float* point_pene = db_view(pene).data();
  float* allowance = db_view(gpu_pene).data();
  const int32_t* parts = db_view(part).data();
  const float* a = db_view(area).data();
  const float* mass = db_view(dens).data();
  const int32_t* tf = db_view(face).data();
  float* curvature = db_view(crv).data();
  const int32_t* flags = db_view(active).data();
  const float* face_curvature = db_view(fcrv).data();
  float* pair = db_view(gpu_crv).data();
  const double* vabs = db_view(node_vabs).data();
  const bool start = start_time();
  const double dt = rg(kTimeStep);

  const int64_t blocks = (nt + kSumBlock - 1) / kSumBlock;
  // Shared by a calling team, grown (at most once per model size) before
  // the team writes it.
  static AreaSums* sums;
  csup_team_(nt > kMinParallelItems, [&] {
#pragma omp single
    sums = block_sums(blocks).data();
#pragma omp for schedule(static)
    for (int64_t b = 0; b < blocks; ++b) {
      AreaSums s;
      const int64_t end = std::min(nt, (b + 1) * kSumBlock);
      for (int64_t t = b * kSumBlock; t < end; ++t) {
        allowance[t] = 0.0f;
        if (!csup_triangle_active_(flags[t])) continue;
        s.smallest = std::min(s.smallest, a[t]);
        s.sum += a[t];
        ++s.count;
        csup_triangle_curvature_one_(t, tf, face_curvature, curvature);
        CsupAllowanceInput in;
        in.start_time = start;
        in.dt = dt;
        if (start && a[t] > 0.0f) in.density = part_density_(std::abs(parts[t]));
        csup_triangle_allowance_one_(t, corners, node_pene, ptr, point_pene, a, mass, tf, curvature,
                                     face_curvature, vabs, in, pair, allowance);
      }
      sums[b] = s;
    }
  });
  // Every thread of a calling team forms the same length from the block sums.
  AreaSums total;
  for (int64_t b = 0; b < blocks; ++b) {
    total.smallest = std::min(total.smallest, sums[b].smallest);
    total.sum += sums[b].sum;
    total.count += sums[b].count;
  }
  if (total.count == 0) {
    w = 1e10;
    return;
  }
  const double mean = total.sum / static_cast<double>(total.count);
  w = std::max(std::sqrt(static_cast<double>(total.smallest)),
               static_cast<double>(0.2f) * std::sqrt(mean));
}
