// The renormalisation matrix with finite-element faces as mirror planes:
// on a lattice resting on a wall face the matrix is the identity again and
// the free-surface indicator clears; which faces become planes (corner,
// parallel and far faces, a particle behind a face, the cell range) and
// which neighbours give plane images; the same bits at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "vesk.h"
#include "vesk/sorted_set.h"

namespace {

using vesk_test::Vec4;

class FeRenormalisation : public GpuLaunchFixture {};

// Quadrilateral faces (corners in order, normal (P1 - P0) x (P2 - P0)), each
// listed in the grid cell of its centroid.
struct Faces {
  std::vector<float> nodes;
  std::vector<int32_t> rows;
  void add(std::array<std::array<double, 3>, 4> corners) {
    for (int k = 0; k < 4; ++k) {
      for (double c : corners[k]) nodes.push_back(static_cast<float>(c));
      rows.push_back(static_cast<int32_t>(nodes.size() / 3));
    }
    rows.push_back(2);
    rows.push_back(0);
  }
  // A square of edge 2 a about `centre` normal to an axis: +1 or -1 in
  // `normal` gives the direction of the normal along `axis`.
  void square(int axis, std::array<double, 3> centre, double a, int normal) {
    const int u = (axis + 1) % 3, w = (axis + 2) % 3;
    std::array<std::array<double, 3>, 4> c{centre, centre, centre, centre};
    const double su[4] = {-a, a, a, -a}, sw[4] = {-a, -a, a, a};
    for (int k = 0; k < 4; ++k) {
      c[k][u] += su[k];
      c[k][w] += normal * sw[k];
    }
    add(c);
  }
  uint32_t count() const { return static_cast<uint32_t>(rows.size() / 6); }
};

struct Matrices {
  std::vector<float3> diag, off;
  std::vector<float> count, lambda;
};

// The plain matrix, then (with faces) the face-plane images added, then the
// smallest eigenvalue; outputs at the unsorted index.
Matrices renormalise(const vesk_test::SortedSet<float>& s, const Faces* faces, int range) {
  const uint32_t n = s.n();
  const uint32_t cells = static_cast<uint32_t>(s.start.size());
  DeviceArray<Vec4<float>> x(s.x), v(s.v);
  DeviceArray<float> rho(s.rho), count(std::vector<float>(n, 0.f));
  DeviceArray<float3> diag(std::vector<float3>(n, float3{0, 0, 0})),
      off(std::vector<float3>(n, float3{0, 0, 0}));
  std::vector<uint32_t> unsorted_status(n);
  for (uint32_t k = 0; k < n; ++k) unsorted_status[s.index[k]] = s.status[k];
  DeviceArray<uint32_t> st(unsorted_status), parts(std::vector<uint32_t>(n, 1u)), ix(s.index),
      cs(s.start), ce(s.end);
  kernelSPHRenormalized(st.get(), x.get(), v.get(), rho.get(), diag.get(), off.get(), count.get(),
                        parts.get(), ix.get(), cs.get(), ce.get(), 3, n, cells, s.params, nullptr,
                        0, 1);
  Matrices m;
  if (faces != nullptr) {
    // Each face in the cell of its centroid.
    std::vector<uint32_t> key(faces->count());
    for (uint32_t f = 0; f < faces->count(); ++f) {
      double c[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a)
          c[a] += 0.25 * faces->nodes[3 * (faces->rows[6 * f + k] - 1) + a];
      const auto axis = [](double at, float origin, float size, uint32_t cells_) {
        const auto k = static_cast<int64_t>(std::floor((at - origin) / size));
        return static_cast<uint32_t>(std::clamp<int64_t>(k, 0, int64_t{cells_} - 1));
      };
      const auto& p = s.params;
      key[f] = (axis(c[2], p.grid_origin_z, p.cell_size_z, p.cell_count_z) * p.cell_count_y +
                axis(c[1], p.grid_origin_y, p.cell_size_y, p.cell_count_y)) *
                   p.cell_count_x +
               axis(c[0], p.grid_origin_x, p.cell_size_x, p.cell_count_x);
    }
    std::vector<uint32_t> list, fstart(cells, 0xFFFFFFFFu), fend(cells, 0u);
    for (uint32_t cell = 0; cell < cells; ++cell)
      for (uint32_t f = 0; f < faces->count(); ++f) {
        if (key[f] != cell) continue;
        if (fstart[cell] == 0xFFFFFFFFu) fstart[cell] = static_cast<uint32_t>(list.size());
        list.push_back(f);
        fend[cell] = static_cast<uint32_t>(list.size());
      }
    if (list.empty()) list.push_back(0);
    DeviceArray<uint32_t> fs(fstart), fe(fend), fl(list);
    DeviceArray<int32_t> rows(faces->rows);
    DeviceArray<float> nodes(faces->nodes);
    kernelSPHRenormalizedFEBoundaryCondition(st.get(), x.get(), v.get(), rho.get(), diag.get(),
                                             off.get(), count.get(), ix.get(), cs.get(), ce.get(),
                                             3, n, cells, fs.get(), fe.get(), fl.get(), rows.get(),
                                             nodes.get(), range, nullptr, 0, 1, n);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  }
  m.diag = diag.read(), m.off = off.read(), m.count = count.read();
  kernelSPHEigenSymmetricMatrix(diag.get(), off.get(), count.get(), ix.get(), 3u,
                                static_cast<int>(n), nullptr, 0u);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  m.lambda = count.read();
  EXPECT_FALSE(getPendingTermination());
  return m;
}

SPHParams one_cell() {
  const double origin[3] = {-50, -50, -50}, size[3] = {100, 100, 100};
  const uint32_t counts[3] = {1, 1, 1};
  return vesk_test::grid<float>(origin, size, counts, 1);
}

// A regular lattice of nx^3 particles of spacing dx on the wall z = 0,
// h = 1.3 dx.
vesk_test::SortedSet<float> lattice(int nx, double dx) {
  std::vector<Vec4<float>> x, v;
  std::vector<float> rho, c;
  for (int k = 0; k < nx; ++k)
    for (int j = 0; j < nx; ++j)
      for (int i = 0; i < nx; ++i) {
        x.push_back(
            vesk_test::vec4<float>((i + 0.5) * dx, (j + 0.5) * dx, (k + 0.5) * dx, 1.3 * dx));
        v.push_back(vesk_test::vec4<float>(0, 0, 0, 1000 * dx * dx * dx));
        rho.push_back(1000.f);
        c.push_back(10.f);
      }
  return vesk_test::sort_into_cells(one_cell(), x, v, rho, c, std::vector<uint32_t>(x.size(), 0u));
}

// The wall face z = 0 under the lattice (normal +z, into the fluid).
Faces floor_face() {
  Faces f;
  f.square(2, {0.45, 0.45, 0.0}, 2.0, 1);
  return f;
}

TEST_F(FeRenormalisation, WallFaceMakesTheMatrixTheIdentityAtTheWall) {
  const int nx = 9;
  const auto s = lattice(nx, 0.1);
  const Faces wall = floor_face();
  const Matrices without = renormalise(s, nullptr, 0);
  const Matrices with = renormalise(s, &wall, 0);
  for (int k = 0; k < 3; ++k)
    for (int j = 3; j < nx - 3; ++j)
      for (int i = 3; i < nx - 3; ++i) {
        const int p = (k * nx + j) * nx + i;
        SCOPED_TRACE(p);
        const float3 d = with.diag[p], o = with.off[p];
        for (float value : {d.x, d.y, d.z}) EXPECT_NEAR(value, 1.0, 3e-2);
        for (float value : {o.x, o.y, o.z}) EXPECT_NEAR(value, 0.0, 3e-2);
        EXPECT_GT(with.lambda[p], 0.75);
        if (k < 2) EXPECT_GT(with.count[p], without.count[p]);  // images within 2h
        if (k == 0) EXPECT_LT(without.lambda[p], 0.75);
      }
  // The top layer is a free surface either way.
  const int top = ((nx - 1) * nx + 4) * nx + 4;
  EXPECT_LT(with.lambda[top], 0.75);
  EXPECT_EQ(with.count[top], without.count[top]);
}

// The images one particle adds (its own images and those of a second
// particle), which count the planes it keeps.
TEST_F(FeRenormalisation, PlaneAndImageTable) {
  struct Case {
    const char* name;
    std::vector<std::array<double, 3>> particles;  // the first is probed
    std::vector<std::array<double, 5>> squares;    // axis, centre x y z, normal
    float images;
  };
  const std::vector<Case> cases = {
      {"floor", {{0.5, 0.5, 0.1}}, {{2, 0.5, 0.5, 0.0, 1}}, 1},
      {"floor farther than 2h", {{0.5, 0.5, 0.27}}, {{2, 0.5, 0.5, 0.0, 1}}, 0},
      {"behind the floor", {{0.5, 0.5, 0.1}}, {{2, 0.5, 0.5, 0.15, 1}}, 1},
      {"projection outside the face", {{1.8, 0.5, 0.1}}, {{2, 0.5, 0.5, 0.0, 1}}, 0},
      {"corner: floor and wall",
       {{0.1, 0.5, 0.1}},
       {{2, 0.5, 0.5, 0.0, 1}, {0, 0.0, 0.5, 0.5, 1}},
       2},
      {"parallel floor below",
       {{0.5, 0.5, 0.1}},
       {{2, 0.5, 0.5, 0.0, 1}, {2, 0.5, 0.5, -0.05, 1}},
       1},
      {"anti-parallel ceiling",
       {{0.5, 0.5, 0.1}},
       {{2, 0.5, 0.5, 0.0, 1}, {2, 0.5, 0.5, 0.2, -1}},
       1},
      {"neighbour in front", {{0.5, 0.5, 0.1}, {0.55, 0.5, 0.08}}, {{2, 0.5, 0.5, 0.0, 1}}, 2},
      {"neighbour beyond the plane",
       {{0.5, 0.5, 0.1}, {0.55, 0.5, -0.05}},
       {{2, 0.5, 0.5, 0.0, 1}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vec4<float>> x, v;
    for (const auto& at : c.particles) {
      x.push_back(vesk_test::vec4<float>(at[0], at[1], at[2], 0.13));
      v.push_back(vesk_test::vec4<float>(0, 0, 0, 1e-3));
    }
    const std::vector<float> rho(x.size(), 1000.f), sound(x.size(), 10.f);
    const auto s = vesk_test::sort_into_cells(one_cell(), x, v, rho, sound,
                                              std::vector<uint32_t>(x.size(), 0u));
    Faces faces;
    for (const auto& q : c.squares)
      faces.square(static_cast<int>(q[0]), {q[1], q[2], q[3]}, 1.0, static_cast<int>(q[4]));
    const Matrices plain = renormalise(s, nullptr, 0);
    const Matrices with = renormalise(s, &faces, 0);
    EXPECT_EQ(with.count[0] - plain.count[0], c.images);
  }
}

// Faces are looked up in the cells within the range of the particle's cell
// on every axis, on both sides; range 0 is its own cell only.
TEST_F(FeRenormalisation, SearchRangeTable) {
  const double origin[3] = {0, 0, 0}, size[3] = {0.3, 0.3, 0.3};
  const uint32_t counts[3] = {4, 4, 4};
  const SPHParams grid = vesk_test::grid<float>(origin, size, counts, 64);
  const std::vector<Vec4<float>> x{vesk_test::vec4<float>(0.45, 0.45, 0.1, 0.13)};
  const std::vector<Vec4<float>> v{vesk_test::vec4<float>(0, 0, 0, 1e-3)};
  const auto s = vesk_test::sort_into_cells(grid, x, v, std::vector<float>{1000.f},
                                            std::vector<float>{10.f}, std::vector<uint32_t>{0u});
  struct Case {
    double centre;  // of the floor face in x and y: its cell is (centre / 0.3, ..., 0)
    int range;
    float images;
  };
  const Case cases[] = {{0.45, 0, 1}, {0.75, 0, 0}, {0.75, 1, 1},
                        {0.15, 1, 1}, {1.05, 1, 0}, {1.05, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre << " range " << c.range);
    Faces floor;
    floor.square(2, {c.centre, c.centre, 0.0}, 0.7, 1);
    const Matrices plain = renormalise(s, nullptr, 0);
    const Matrices with = renormalise(s, &floor, c.range);
    EXPECT_EQ(with.count[0] - plain.count[0], c.images);
  }
}

TEST_F(FeRenormalisation, SameBitsAtOneAndEightThreads) {
  const auto s = lattice(8, 0.1);
  Faces faces = floor_face();
  faces.square(0, {0.0, 0.4, 0.4}, 2.0, 1);
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const Matrices one = renormalise(s, &faces, 0);
  omp_set_num_threads(8);
  const Matrices eight = renormalise(s, &faces, 0);
  omp_set_num_threads(threads);
  ASSERT_EQ(one.diag.size(), eight.diag.size());
  EXPECT_EQ(std::memcmp(one.diag.data(), eight.diag.data(), one.diag.size() * sizeof(float3)), 0);
  EXPECT_EQ(std::memcmp(one.off.data(), eight.off.data(), one.off.size() * sizeof(float3)), 0);
  EXPECT_EQ(std::memcmp(one.lambda.data(), eight.lambda.data(), one.lambda.size() * 4), 0);
}

}  // namespace
