// Slab cuts in process: the state mapping against closed forms (a uniform
// state and a linear field carried over, an empty bucket, a tetrahedron's
// single point, elements of another material), the smoothing on hand-made
// meshes (weight 0, an interior node, the tangent plane, a 90-degree edge)
// and the size of the bucket grid.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "elements/solid_mesh.h"
#include "element_state.h"
#include "material_layout.h"
#include "mesh/trim/trim_slab.h"

namespace {

using namespace solid_test;

constexpr int32_t kVariables = 3;

class SlabMap : public SolidMesh {
 protected:
  void SetUp() override {
    SolidMesh::SetUp();
    saved_ = number_of_state_variables_[0];
    number_of_state_variables_[0] = kVariables;  // type 1, parts 1 and 2
    part_types_ = {1, 1};
  }
  void TearDown() override {
    number_of_state_variables_[0] = saved_;
    SolidMesh::TearDown();
  }
  // The element tables, part IDs 1 and 2 and the history arrays.
  void finish() {
    build();
    ig(kPartCount) = 2;
    put(slot::ip_part_i2u, std::vector<int32_t>{1, 2});
    // Part 2 has material 2, which is also of type 1.
    for (int32_t c = 1; c <= 9; ++c) {
      const int32_t ne = solid_element_count(c);
      if (ne == 0) continue;
      std::vector<int32_t> lochis(ne);
      for (int32_t e = 0; e < ne; ++e) lochis[e] = 1 + kVariables * kClassPoints[c] * e;
      put(class_arrays(c).lochis, lochis);
      put(class_arrays(c).history, std::vector<double>(kVariables * kClassPoints[c] * ne, 0.0));
    }
    flags_.assign(coords_.size(), kSlabKept);
  }
  // Stress and history of every point from f(position, component).
  template <class F>
  void set_state(F f) {
    for (int32_t c = 1; c <= 9; ++c)
      for (int32_t e = 1; e <= solid_element_count(c); ++e)
        for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
          std::array<double, 3> x{};
          ip_coord_(e, c, p, x);
          std::array<double, 6> s{};
          for (int k = 0; k < 6; ++k) s[k] = f(x, k);
          set_stress_tensor_(e, c, p, s);
          for (int k = 1; k <= kVariables; ++k) store_history_variable_(e, c, p, k, f(x, 5 + k));
        }
  }
  std::array<double, 9> state(int32_t e, int32_t c, int32_t p) {
    std::array<double, 9> v{};
    std::array<double, 6> s{};
    get_stress_tensor_(e, c, p, s);
    for (int k = 0; k < 6; ++k) v[k] = s[k];
    for (int k = 1; k <= kVariables; ++k) get_history_variable_(e, c, p, k, v[5 + k]);
    return v;
  }
  // The cut geometry: x -> g(x) in the initial coordinates.
  void cut_geometry(const std::function<Vec3(const Vec3&)>& g) {
    double* x0 = db_view(slot::ip_node_ini_coord).data();
    for (size_t n = 0; n < coords_.size(); ++n) {
      const Vec3 y = g(coords_[n]);
      for (int d = 0; d < 3; ++d) x0[3 * n + d] = y[d];
    }
  }
  void map(int32_t part_id = 1) {
    const auto x = db_view(slot::ip_node_coord);
    trim_slab_map_(flags_, {x.data(), 3 * coords_.size()}, part_id);
  }
  // An n x n x n block of unit hexl cubes of part `part` from origin o.
  void block(int n, const Vec3& o = {0, 0, 0}, int32_t part = 1) {
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          element(kHexl, [&](const Vec3& u) {
            return Vec3{o[0] + i + u[0], o[1] + j + u[1], o[2] + k + u[2]};
          }, part);
  }
  std::vector<int32_t> flags_;
  int32_t saved_ = 0;
};

// Every mapped point of a uniform state gets that state back, whatever the
// cut geometry (here the block's far half squeezed to a quarter).
TEST_F(SlabMap, UniformStateSurvivesExactly) {
  block(3);
  element(kTetl, [](const Vec3& u) { return Vec3{3.0 + u[0], u[1], u[2]}; });
  element(kPril, [](const Vec3& u) { return Vec3{u[0], 3.0 + u[1], u[2]}; });
  finish();
  const double s0[9] = {-2.1e8, 1.3e8, 0.7e8, 4.0e7, -3.0e7, 1.1e7, 0.25, 17.0, -3.5};
  set_state([&](const std::array<double, 3>&, int k) { return s0[k]; });
  cut_geometry([](const Vec3& x) { return Vec3{x[0] < 1.5 ? x[0] : 1.5 + 0.25 * (x[0] - 1.5), x[1], x[2]}; });
  map();
  for (int32_t c : {kHexl, kTetl, kPril})
    for (int32_t e = 1; e <= solid_element_count(c); ++e)
      for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
        const auto v = state(e, c, p);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(v[k], s0[k], 1e-12 * std::fabs(s0[k])) << c << " " << e << " " << p << " " << k;
      }
}

// A linear field a + b.x is carried linearly: at points of the elements
// whose corners are all interior nodes the nodal means are the field itself.
TEST_F(SlabMap, LinearFieldIsCarriedLinearly) {
  block(4);
  finish();
  const auto field = [](const std::array<double, 3>& x, int k) {
    return 1.0e6 * (1.0 + k) + 2.0e5 * x[0] - 3.0e5 * (k + 1) * x[1] + 7.0e4 * x[2];
  };
  set_state(field);
  // A small shift of the cut geometry inside the central elements.
  cut_geometry([](const Vec3& x) {
    const bool inner = x[0] > 0.5 && x[0] < 3.5 && x[1] > 0.5 && x[1] < 3.5 && x[2] > 0.5 && x[2] < 3.5;
    return inner ? Vec3{x[0] + 0.05, x[1] - 0.03, x[2] + 0.02} : x;
  });
  map();
  int checked = 0;
  for (int32_t e = 1; e <= solid_element_count(kHexl); ++e) {
    const int i = (e - 1) % 4, j = ((e - 1) / 4) % 4, k = (e - 1) / 16;
    if (i < 1 || i > 2 || j < 1 || j > 2 || k < 1 || k > 2) continue;
    for (int32_t p = 1; p <= 8; ++p) {
      std::array<double, 3> x{};
      ip_coord_initial_(e, kHexl, p, x);
      // Inside the elements whose corners are all interior nodes.
      if (x[0] < 1 || x[0] > 3 || x[1] < 1 || x[1] > 3 || x[2] < 1 || x[2] > 3) continue;
      const auto v = state(e, kHexl, p);
      for (int q = 0; q < 9; ++q) EXPECT_NEAR(v[q], field(x, q), 1e-10 * std::fabs(field(x, q)));
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
}

// Elements whose nodes the cut left where they were keep their own state
// bit for bit: the nodal means would smear a field the cut never touched.
TEST_F(SlabMap, UnmovedElementsKeepTheirState) {
  block(3);
  finish();
  set_state([](const std::array<double, 3>& x, int k) { return 1e6 * (k + 1) * x[0] * x[0] + x[1]; });
  std::vector<std::array<double, 9>> before;
  for (int32_t e = 1; e <= 27; ++e)
    for (int32_t p = 1; p <= 8; ++p) before.push_back(state(e, kHexl, p));
  cut_geometry([](const Vec3& x) { return Vec3{x[0] > 2.5 ? 2.8 : x[0], x[1], x[2]}; });
  map();
  int changed = 0;
  for (int32_t e = 1; e <= 27; ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      const bool far_side = (e - 1) % 3 == 2;
      const auto v = state(e, kHexl, p);
      if (!far_side) EXPECT_EQ(v, before[static_cast<size_t>(8 * (e - 1) + p - 1)]);
      changed += far_side && v != before[static_cast<size_t>(8 * (e - 1) + p - 1)];
    }
  EXPECT_EQ(changed, 9 * 8);
}

// Eight cubes along x with a wide gap: a point moved into a bucket that no
// element box reaches keeps its state; the others are mapped.
TEST_F(SlabMap, EmptyBucketKeepsTheOldState) {
  for (double x0 : {0.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 100.0})
    element(kHexl, [&](const Vec3& u) { return Vec3{x0 + u[0], u[1], u[2]}; });
  finish();
  set_state([](const std::array<double, 3>& x, int k) { return 1.0 + k + 0.0 * x[0]; });
  for (int32_t p = 1; p <= 8; ++p) {
    std::array<double, 6> s{};
    s.fill(100.0 + p);
    set_stress_tensor_(7, kHexl, p, s);
  }
  cut_geometry([](const Vec3& x) { return Vec3{x[0] > 59.0 && x[0] < 62.0 ? x[0] + 10.0 : x[0], x[1], x[2]}; });
  map();
  for (int32_t p = 1; p <= 8; ++p) EXPECT_EQ(state(7, kHexl, p)[0], 100.0 + p);
  for (int32_t p = 1; p <= 8; ++p) EXPECT_NEAR(state(1, kHexl, p)[0], 1.0, 1e-14);
}

// A tetl's single point goes to all four corners: mapped onto itself its
// state comes back whole (one corner alone would give a quarter at the centre).
TEST_F(SlabMap, TetlSourceSpreadsToItsFourCorners) {
  element(kTetl, [](const Vec3& u) { return Vec3{2.0 * u[0], 2.0 * u[1], 2.0 * u[2]}; });
  finish();
  set_state([](const std::array<double, 3>&, int k) { return 5.0 + k; });
  cut_geometry([](const Vec3& x) { return Vec3{0.1 + 0.8 * x[0], 0.1 + 0.8 * x[1], 0.1 + 0.8 * x[2]}; });
  map();
  const auto v = state(1, kTetl, 1);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(v[k], 5.0 + k, 1e-13);
}

// Elements of another material that share nodes with the cut part keep
// their state and give none: their history layout is not the part's.
TEST_F(SlabMap, OtherMaterialsKeepTheirState) {
  block(2);
  block(1, {2.0, 0.0, 0.0}, 2);
  finish();
  set_state([](const std::array<double, 3>& x, int k) { return x[0] < 2.0 ? 1.0 + k : 50.0 + k; });
  cut_geometry([](const Vec3& x) { return Vec3{0.9 * x[0], x[1], x[2]}; });
  map();
  const int32_t other = solid_element_count(kHexl);
  for (int32_t p = 1; p <= 8; ++p) {
    EXPECT_EQ(state(other, kHexl, p)[0], 50.0);
    for (int32_t e = 1; e < other; ++e) EXPECT_NEAR(state(e, kHexl, p)[0], 1.0, 1e-14);
  }
}

// ---- Smoothing ---------------------------------------------------------------------

// One node (index 0) with six fixed neighbours around it, and its faces.
struct Star {
  std::vector<int32_t> flags = std::vector<int32_t>(7, kSlabKept);
  std::vector<int32_t> boundary = {0, 1, 1, 1, 1, 1, 1};
  std::vector<int32_t> node_ext = std::vector<int32_t>(7, 0);
  std::vector<int32_t> face_ext, face_ptr = std::vector<int32_t>(8, 1), face_list;
  std::vector<double> node_norm = std::vector<double>(21, 0.0), face_norm;
  std::vector<double> weight = std::vector<double>(8, 1.0);
  std::vector<double> x = {0.3, -0.2, 0.4,  1, 0, 0.5, -1, 0, 0.5, 0, 1, 0.5,
                           0, -1, 0.5,     0, 0, 1.5, 0, 0, -0.5};
  SlabNeighbours nb;
  Star() {
    nb.ptr = {0, 6, 6, 6, 6, 6, 6, 6};
    nb.list = {1, 2, 3, 4, 5, 6};
    node_norm[2] = 1.0;
  }
  void faces(std::initializer_list<std::array<double, 3>> normals) {
    for (const auto& n : normals) {
      face_norm.insert(face_norm.end(), n.begin(), n.end());
      face_ext.push_back(1);
      face_list.push_back(static_cast<int32_t>(face_ext.size()));
    }
    face_ptr[1] = 1 + static_cast<int32_t>(face_list.size());
    for (size_t i = 2; i < face_ptr.size(); ++i) face_ptr[i] = face_ptr[1];
  }
  void run() {
    SlabSmoothInput in{flags, boundary, node_ext, face_ext, face_ptr, face_list, node_norm,
                       face_norm, weight, &nb};
    trim_slab_smooth_(in, x);
  }
};

TEST(SlabSmooth, WeightZeroDoesNotMove) {
  Star s;
  s.weight[0] = 0.0;
  s.run();
  EXPECT_EQ(s.x[0], 0.3);
  EXPECT_EQ(s.x[1], -0.2);
  EXPECT_EQ(s.x[2], 0.4);
}

// Ten passes of x <- (x + 6 m) / 7 towards the neighbours' mean m = (0, 0, 0.5).
TEST(SlabSmooth, InteriorNodeGoesToItsNeighbourMean) {
  Star s;
  s.run();
  const double left = std::pow(1.0 / 7.0, 10);
  EXPECT_NEAR(s.x[0], 0.3 * left, 1e-15);
  EXPECT_NEAR(s.x[1], -0.2 * left, 1e-15);
  EXPECT_NEAR(s.x[2], 0.5 + (0.4 - 0.5) * left, 1e-15);
}

// An exterior node with normal z moves only in its tangent plane.
TEST(SlabSmooth, ExteriorNodeStaysInItsTangentPlane) {
  Star s;
  s.node_ext[0] = 1;
  s.faces({{0, 0, 1}});
  s.run();
  EXPECT_EQ(s.x[2], 0.4);
  EXPECT_NEAR(s.x[0], 0.3 * std::pow(1.0 / 7.0, 10), 1e-15);
}

// On a 90-degree edge (faces with normals y and z, node normal between
// them) the node moves only along the edge, x.
TEST(SlabSmooth, EdgeNodeMovesOnlyAlongTheEdge) {
  Star s;
  s.node_ext[0] = 1;
  s.node_norm[1] = s.node_norm[2] = std::sqrt(0.5);
  s.faces({{0, 1, 0}, {0, 0, 1}});
  s.run();
  EXPECT_EQ(s.x[1], -0.2);
  EXPECT_EQ(s.x[2], 0.4);
  EXPECT_NEAR(s.x[0], 0.3 * std::pow(1.0 / 7.0, 10), 1e-15);
}

// Cut-boundary nodes and nodes not kept never move.
TEST(SlabSmooth, BoundaryAndRemovedNodesStay) {
  Star s;
  const std::vector<double> before = s.x;
  s.boundary[0] = 1;
  s.run();
  EXPECT_EQ(s.x, before);
  s.boundary[0] = 0;
  s.flags[0] = kSlabBeyond;
  s.run();
  EXPECT_EQ(s.x, before);
}

// About one element per bucket, never more buckets than elements, and the
// largest dimensions reduced together.
TEST(SlabGrid, SizedForOneElementPerBucket) {
  struct Case {
    int64_t n;
    double l[3];
    int64_t cells[3];
  } cases[] = {{1000, {1, 1, 1}, {10, 10, 10}},
               {8, {2, 1, 1}, {2, 2, 2}},
               {0, {1, 1, 1}, {1, 1, 1}},
               {27, {1, 1, 1e-6}, {5, 5, 1}},
               {64, {4, 4, 1}, {5, 5, 2}}};
  for (const Case& c : cases) {
    int64_t cells[3];
    trim_slab_grid_size_(c.n, c.l, cells);
    EXPECT_LE(cells[0] * cells[1] * cells[2], std::max<int64_t>(c.n, 1));
    for (int a = 0; a < 3; ++a) EXPECT_EQ(cells[a], c.cells[a]) << c.n << " axis " << a;
  }
}

}  // namespace
