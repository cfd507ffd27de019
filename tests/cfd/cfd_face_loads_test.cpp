// Gas pressure on the coupled structure faces against known answers: a
// plate across a box at uniform overpressure, closed bodies, the march and
// its shadow test, points outside the grid, the orientation factors, the
// smoothing, the face work returned to the gas, the same bits for any
// thread count and from a field fetched cell by cell.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd/coupling/cfd_face_loads.h"
#include "cfd/step/cfd_driver.h"
#include "cfd_entry.h"
#include "cfd_step_support.h"

using namespace cfd_test;
using namespace cfd::face_loads;

namespace {

constexpr double kAxisQuad = 1.074457;
constexpr float kP0 = 1e5f;  // the ambient pressure in SI

// A plate of 1 x 2 x 2 hexahedra (x 0.51 ... 0.54, y and z 0.1 ... 0.4)
// inside the cell layer i = 11 of a closed box [0, 1] x [0, 0.5]^2 of cells
// 0.05, coupled to the gas (part 1). The plate's cells get code 2, all
// others are open.
class FaceLoads : public CfdStep {
 protected:
  static constexpr double kPlateX = 0.51, kPlateT = 0.03, kLow = 0.1, kSide = 0.3;
  void build_plate(const std::string& card2 = "6, 1, 0.05, 1, 0, 0, 0, 0") {
    build_plate(card2, plate());
  }
  void build_plate(const std::string& card2, const Structure& s) {
    build_gas(structure_deck(domain("0, 0, 0, 1, 0.5, 0.5", 0.05, card2, "1, 1, 1, 1, 1, 1"),
                             s));
    for (int64_t c = 0; c < grid.n; ++c) code(c) = 0;
    for (int64_t k = 3; k <= 8; ++k)
      for (int64_t j = 3; j <= 8; ++j) code(grid.at(11, j, k)) = 2;
  }
  static Structure plate() {
    Structure s;
    s.hex_block(kPlateX, kLow, kLow, 1, 2, 2, kPlateT, kSide / 2, kSide / 2);
    return s;
  }
  // Pressure p_left in the cells i <= 10, p_right beyond.
  void pressures(float p_left, float p_right) {
    for_each_cell(grid, [&](int64_t i, int64_t, int64_t, int64_t c) {
      at(slot::ip_cfd_pres, c) = i <= 10 ? p_left : p_right;
    });
  }
  // One external-load pass after a gas step of length tau.
  static void loads_after_gas_step(float tau = 1e-6f) {
    db_at(slot::ip_cfd_idata, cfd::idata::kGasStepped) = 1;
    db_at(slot::ip_cfd_rdata, cfd::rdata::kGasStepSize) = tau;
    cfd_apply_pressure_();
  }
  static std::array<double, 3> total_nodal_force() {
    std::array<double, 3> sum{};
    const auto f = db_view(slot::ip_node_cfd_force);
    for (int64_t k = 0; k < static_cast<int64_t>(f.size()); ++k) sum[k % 3] += f[k];
    return sum;
  }
  static double part_force(int d) { return db_at(slot::ip_part_rdata, 331 + d); }
};

// A plate across the box: the overpressure on one side pushes it with
// 1.074457 dp A along x (the factor of an axis-aligned quadrilateral), the
// part force and the nodal forces agree, the side faces see ambient air;
// ambient air on both sides and a body closed in uniform gas give 0.
TEST_F(FaceLoads, UniformOverpressure) {
  struct Case {
    const char* name;
    float left, right;
    double fx;
  } cases[] = {{"overpressure on the left", kP0 + 2e4f, kP0, kAxisQuad * 2e4 * kSide * kSide},
               {"overpressure on the right", kP0, kP0 + 5e3f, -kAxisQuad * 5e3 * kSide * kSide},
               {"ambient on both sides", kP0, kP0, 0.0},
               {"uniform overpressure all round", kP0 + 3e4f, kP0 + 3e4f, 0.0}};
  build_plate();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    pressures(k.left, k.right);
    std::fill_n(db_view(slot::ip_face_pressure).data(), db_view(slot::ip_face_pressure).size(), 0.0f);
    loads_after_gas_step();
    const std::array<double, 3> f = total_nodal_force();
    const double scale = kAxisQuad * 3e4 * kSide * kSide;
    EXPECT_NEAR(f[0], k.fx, 1e-5 * scale);
    EXPECT_NEAR(f[1], 0.0, 1e-9 * scale);
    EXPECT_NEAR(f[2], 0.0, 1e-9 * scale);
    EXPECT_NEAR(part_force(0), f[0], 1e-9 * scale);
    if (k.fx == 0.0 && k.left == kP0) {
      const auto fp = db_view(slot::ip_face_pressure);
      EXPECT_TRUE(std::all_of(fp.begin(), fp.end(), [](float v) { return v == 0.0f; }));
    }
    // Between gas steps the same loads act again.
    db_at(slot::ip_cfd_idata, cfd::idata::kGasStepped) = 0;
    pressures(kP0, kP0);
    cfd_apply_pressure_();
    EXPECT_NEAR(total_nodal_force()[0], k.fx, 1e-5 * scale);
  }
}

// A closed block (2 x 2 x 2 hexahedra) in uniform overpressure with no cell
// blocked: its faces push from every side and the net force is 0.
TEST_F(FaceLoads, ClosedBodyNetForceZero) {
  Structure s;
  s.hex_block(0.32, 0.12, 0.12, 2, 2, 2, 0.1);
  build_plate("6, 1, 0.05, 1, 0, 0, 0, 0", s);
  for (int64_t c = 0; c < grid.n; ++c) code(c) = 0, at(slot::ip_cfd_pres, c) = kP0 + 4e4f;
  loads_after_gas_step();
  const std::array<double, 3> f = total_nodal_force();
  const double one_side = kAxisQuad * 4e4 * 0.04;
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(f[d], 0.0, 1e-9 * one_side);
  // Each face carries its share: the -x faces together 1.074457 dp A.
  double minus_x = 0.0;
  const auto norm = db_view(slot::ip_face_norm);
  const auto list = db_view(slot::ip_cfd_face);
  for (int32_t f : list)
    if (norm[3LL * (f - 1)] < -0.99)
      minus_x += db_at(slot::ip_cfd_psmooth, 2LL * (f - 1) + 1) * db_at(slot::ip_face_area, f);
  EXPECT_NEAR(minus_x, one_side, 1e-6 * one_side);
}

// The march over a row of cells along +x from the centre of cell 1 (cells of
// 1, hmin 1: positions at 0, 0.5, ..., 2 visit cells 1, 1, 2, 2, 3).
TEST(FaceLoadsMarch, CandidatesByCode) {
  struct Case {
    const char* name;
    std::array<int32_t, 4> codes;
    std::array<float, 4> p;
    bool tunnel;
    int32_t count;
    float chosen;  // the pressure the face takes
  } cases[] = {
      {"code 1 only: the highest", {1, 1, 1, 1}, {3, 7, 5, 9}, false, 1, 7},
      {"code 1 then 0: the higher of both", {1, 0, 1, 1}, {8, 2, 0, 0}, false, 2, 8},
      {"code 1 then 0, the open cell higher", {1, 0, 1, 1}, {2, 6, 0, 0}, false, 2, 6},
      {"tunnel: the open cell's", {1, 0, 1, 1}, {8, 2, 0, 0}, true, 1, 2},
      {"blocked only: nothing", {2, 2, 2, 2}, {8, 8, 8, 8}, false, 0, 0},
      {"open at once", {0, 1, 1, 1}, {4, 9, 9, 9}, false, 1, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const float lower[3] = {0, 0, 0}, upper[3] = {4, 1, 1}, size[3] = {1, 1, 1};
    SearchArrays a;
    a.grid = cfd::grid_of(4, 1, 1, lower, upper, size);
    a.hmin = 1.0f;
    a.block = k.codes.data();
    a.pres = k.p.data();
    int32_t flag = 0;
    a.fblock = &flag;
    a.tunnel = k.tunnel;
    const double x0[3] = {0.5, 0.5, 0.5}, n[3] = {1, 0, 0};
    March m;
    cfd_apply_pressure_search_(a, 0, 1, 1, x0, n, false, m);
    EXPECT_EQ(m.count, k.count);
    if (m.count == 0) continue;
    const Candidate& c = m.count == 2 && m.slot[0].p < m.slot[1].p ? m.slot[1] : m.slot[0];
    EXPECT_EQ(c.p, k.chosen);
    EXPECT_EQ(flag, 0);
  }
  // A march that leaves the grid stops with what it has.
  const int32_t codes[2] = {1, 1};
  const float p[2] = {5, 6};
  const float lower[3] = {0, 0, 0}, upper[3] = {2, 1, 1}, size[3] = {1, 1, 1};
  SearchArrays a;
  a.grid = cfd::grid_of(2, 1, 1, lower, upper, size);
  a.hmin = 1.0f, a.block = codes, a.pres = p;
  int32_t flag = 0;
  a.fblock = &flag;
  const double x0[3] = {1.5, 0.5, 0.5}, n[3] = {1, 0, 0};
  March m;
  cfd_apply_pressure_search_(a, 0, 1, 1, x0, n, false, m);
  EXPECT_EQ(m.count, 1);
  EXPECT_EQ(m.slot[0].p, 6.0f);
}

// A point below a lower face of the grid lies outside it, however close
// (cut toward zero, a point up to one cell below counted as in cell 1); on
// each axis of a 4 x 3 x 2 grid of cells 0.5 from (1, -2, 0.25).
TEST(FaceLoadsMarch, PointsBelowALowerFaceAreOutside) {
  const float lower[3] = {1, -2, 0.25f}, upper[3] = {3, -0.5f, 1.25f}, size[3] = {0.5f, 0.5f, 0.5f};
  const cfd::Grid g = cfd::grid_of(4, 3, 2, lower, upper, size);
  const double inside[3] = {2.1, -1.1, 0.6};  // cell (3, 2, 1)
  struct Case {
    const char* name;
    double offset;  // of the point along the axis from its lower face, in cells
    int64_t index;  // along the axis, 0 outside
  } cases[] = {
      {"a thousandth of a cell below", -1e-3, 0}, {"0.3 cells below", -0.3, 0},
      {"0.999 cells below", -0.999, 0},         {"1.5 cells below", -1.5, 0},
      {"on the lower face", 0.0, 1},            {"just above it", 1e-3, 1},
  };
  for (int a = 0; a < 3; ++a)
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + " on axis " + std::to_string(a));
      double x[3] = {inside[0], inside[1], inside[2]};
      x[a] = double(lower[a]) + k.offset * double(size[a]);
      int64_t i[3] = {3, 2, 1};
      i[a] = k.index;
      EXPECT_EQ(cell_of(g, x), k.index == 0 ? -1 : g.at(i[0], i[1], i[2]));
    }
  // The upper faces: the last cell below them, outside on and above them.
  for (int a = 0; a < 3; ++a) {
    double x[3] = {inside[0], inside[1], inside[2]};
    x[a] = double(upper[a]) - 1e-3 * double(size[a]);
    EXPECT_GE(cell_of(g, x), 0) << a;
    x[a] = double(upper[a]);
    EXPECT_EQ(cell_of(g, x), -1) << a;
  }
  // A march from a point below the grid stops there with nothing: it does
  // not take the cell above the face.
  const int32_t codes[4] = {1, 1, 0, 0};
  const float p[4] = {5, 6, 7, 8};
  const float l[3] = {0, 0, 0}, u[3] = {4, 1, 1}, s[3] = {1, 1, 1};
  SearchArrays m;
  m.grid = cfd::grid_of(4, 1, 1, l, u, s);
  m.hmin = 1.0f, m.block = codes, m.pres = p;
  int32_t flag = 0;
  m.fblock = &flag;
  const double x0[3] = {-0.3, 0.5, 0.5}, n[3] = {1, 0, 0};
  March result;
  cfd_apply_pressure_search_(m, 0, 1, 1, x0, n, false, result);
  EXPECT_EQ(result.count, 0);
}

// Orientation factors: 1.074457 on an axis-aligned quadrilateral, 0.974457
// from 22.5 degrees off the axes, a^0.2 on triangles (1 on an axis); a normal
// a rounding longer than 1 gives a number.
TEST(FaceLoadsFactor, ByTypeAndTilt) {
  const double d = 22.5 * M_PI / 180.0, tilt = 10.0 * M_PI / 180.0;
  struct Case {
    const char* name;
    int32_t type;
    std::array<double, 3> n;
    double f;
  } cases[] = {
      {"axis quadrilateral", 2, {0, 0, -1}, 1.074457},
      {"axis 9-node quadrilateral", 4, {1, 0, 0}, 1.074457},
      {"quadrilateral at 22.5 degrees", 2, {std::cos(d), std::sin(d), 0}, 0.9744570000013492},
      {"quadrilateral at 40 degrees", 2, {std::cos(0.7), std::sin(0.7), 0}, 0.9744570000013492},
      {"quadrilateral at 10 degrees", 2, {std::cos(tilt), 0, std::sin(tilt)},
       1.024457 + 0.05 * std::cos(8 * tilt)},
      {"axis triangle", 1, {0, 1, 0}, 1.0},
      {"tilted triangle", 3, {std::cos(0.5), std::sin(0.5), 0}, std::pow(std::cos(0.5), 0.2)},
      {"normal longer than 1", 2, {1.0000000000000002, 0, 0}, 1.074457},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const double f = orientation_factor(k.type, k.n.data());
    EXPECT_FALSE(std::isnan(f));
    EXPECT_NEAR(f, k.f, 1e-9);
  }
}

// Smoothing over four faces: 1, 2, 3 flat in a row (2 between them), 4
// folded by 90 degrees beside 3. A pass keeps the total; the fold passes
// nothing; a non-exterior neighbour takes nothing.
TEST(FaceLoadsSmoothing, KeepsTotalStopsAtFolds) {
  const int32_t neigh[16] = {2, 0, 0, 0, 1, 3, 0, 0, 2, 4, 0, 0, 3, 0, 0, 0};
  const double norm[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0};
  struct Case {
    const char* name;
    std::array<int32_t, 4> ext;
    int32_t passes;
    std::array<float, 4> in, out;
  } cases[] = {
      {"one pass", {1, 1, 1, 1}, 1, {0, 10, 0, 0}, {1, 8, 1, 0}},
      {"fold", {1, 1, 1, 1}, 1, {0, 0, 10, 0}, {0, 1, 9, 0}},
      {"folded face alone", {1, 1, 1, 1}, 3, {0, 0, 0, 10}, {0, 0, 0, 10}},
      {"non-exterior neighbour", {1, 1, 0, 1}, 1, {0, 10, 0, 0}, {1, 9, 0, 0}},
      {"no pass", {1, 1, 1, 1}, 0, {0, 10, 0, 0}, {0, 10, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    float ps[8] = {};
    for (int f = 0; f < 4; ++f) ps[2 * f] = k.in[f];
    smooth_face_pressures(ps, 4, k.passes, neigh, k.ext.data(), norm);
    float total = 0.0f;
    for (int f = 0; f < 4; ++f) {
      EXPECT_NEAR(ps[2 * f], k.out[f], 1e-6f);
      total += ps[2 * f];
    }
    EXPECT_NEAR(total, std::accumulate(k.in.begin(), k.in.end(), 0.0f), 1e-5f);
  }
}

// A plate of hexahedra moving at speed v into the gas on its left returns
// the work p A v tau to the cells in front of it and takes p0 A v tau from
// the cells behind it.
TEST_F(FaceLoads, FaceWorkToTheBuffers) {
  build_plate();
  pressures(kP0 + 2e4f, kP0);
  const double v = -3.0;  // into the left gas
  auto velo = db_view(slot::ip_node_velo);
  for (int64_t k = 0; k < static_cast<int64_t>(velo.size()); k += 3) velo[k] = v;
  const float tau = 2e-6f;
  loads_after_gas_step(tau);
  double left = 0.0, right = 0.0;
  for_each_cell(grid, [&](int64_t i, int64_t, int64_t, int64_t c) {
    (i <= 10 ? left : right) += double(at(slot::ip_cfd_ebuf, c)) * grid.volume();
  });
  const double area = kSide * kSide;
  EXPECT_NEAR(left, (kP0 + 2e4) * area * -v * tau, 1e-5 * left);
  EXPECT_NEAR(right, -kP0 * area * -v * tau, 1e-5 * -right);
}

// A structure face in front of the loaded face, closer than the march,
// shadows it until the next bucket rebuild; the buckets hold the faces in
// reverse list order and grow past 10 registrations a cell.
TEST_F(FaceLoads, ShadowUntilTheNextRebuild) {
  Structure s = plate();
  // A sheet of hexahedra 0.04 in front of the plate's left faces.
  s.hex_block(0.46, kLow, kLow, 1, 2, 2, 0.01, kSide / 2, kSide / 2);
  build_plate("6, 1, 0.05, 1, 0, 0, 2, 0", s);
  for (int64_t k = 3; k <= 8; ++k)
    for (int64_t j = 3; j <= 8; ++j) code(grid.at(10, j, k)) = 2;
  pressures(kP0 + 2e4f, kP0);
  EXPECT_EQ(db_at(slot::ip_cfd_idata, cfd::idata::kFsiRebuildCountdown), 1);
  loads_after_gas_step();
  const auto list = db_view(slot::ip_cfd_face);
  const auto norm = db_view(slot::ip_face_norm);
  const auto centre = db_view(slot::ip_face_center);
  int32_t plate_left = 0, shadowed = 0;
  for (int64_t e = 0; e < static_cast<int64_t>(list.size()); ++e) {
    const int32_t f = list[e];
    if (!(norm[3LL * (f - 1)] < -0.99 && std::fabs(centre[3LL * (f - 1)] - kPlateX) < 1e-9)) continue;
    ++plate_left;
    shadowed += db_at(slot::ip_cfd_fblock, e + 1) == 1;
    EXPECT_EQ(db_at(slot::ip_cfd_psmooth, 2LL * (f - 1) + 1), 0.0f);
  }
  EXPECT_EQ(plate_left, 4);
  EXPECT_EQ(shadowed, 4);
  // Reverse list order within every cell.
  const auto ptr = db_view(slot::ip_cfd_ptr);
  const auto buk = db_view(slot::ip_cfd_buk);
  std::vector<int32_t> position(db_view(slot::ip_face_ext).size() + 1, -1);
  for (int64_t e = 0; e < static_cast<int64_t>(list.size()); ++e) position[list[e]] = int32_t(e);
  int64_t registered = 0;
  for (int64_t c = 0; c < grid.n; ++c)
    for (int64_t k = ptr[c]; k + 1 < ptr[c + 1]; ++k, ++registered)
      EXPECT_GT(position[buk[k - 1]], position[buk[k]]);
  EXPECT_GT(registered, 0);
  // The sheet goes (its faces leave the exterior): the shadow stays until the
  // rebuild of the second gas step from now.
  for (int32_t f : list)
    if (centre[3LL * (f - 1)] < 0.5) db_at(slot::ip_face_ext, f) = 0;
  loads_after_gas_step();
  EXPECT_DOUBLE_EQ(total_nodal_force()[0], 0.0);
  loads_after_gas_step();
  EXPECT_NEAR(total_nodal_force()[0], kAxisQuad * 2e4 * kSide * kSide, 1e-3);
}

// 70 faces of 5 x 5 x 1 small hexahedra in a domain of one cell, whose
// bucket list has room for 10: the rebuild grows it to the count.
TEST_F(FaceLoads, BucketsGrowPastTheirRoom) {
  Structure s;
  s.hex_block(0.51, 0.11, 0.11, 5, 5, 1, 0.006);
  build_gas(structure_deck(domain("0.5, 0.1, 0.1, 0.55, 0.15, 0.15", 0.05, "6, 1, 0.05, 1, 0, 0, 1, 0",
                                  "1, 1, 1, 1, 1, 1"),
                           s));
  ASSERT_EQ(grid.n, 1);
  code(0) = 1;
  ASSERT_EQ(db_view(slot::ip_cfd_buk).size(), 10);
  pressures(kP0, kP0);
  loads_after_gas_step();
  const auto ptr = db_view(slot::ip_cfd_ptr);
  EXPECT_EQ(ptr[0], 1);
  EXPECT_EQ(ptr[1] - 1, 70);
  EXPECT_EQ(db_view(slot::ip_cfd_buk).size(), 70);
  const auto buk = db_view(slot::ip_cfd_buk);
  std::vector<int32_t> faces(buk.begin(), buk.end());
  std::sort(faces.begin(), faces.end());
  EXPECT_TRUE(std::adjacent_find(faces.begin(), faces.end()) == faces.end());
}

// Several samples a face (the geometry update on), smoothing and buckets:
// the loads and the buffers are the same bits at 1 and 8 threads.
TEST_F(FaceLoads, SameBitsForAnyThreadCount) {
  Structure s;
  s.hex_block(0.51, 0.1, 0.1, 1, 12, 12, 0.03, 0.025, 0.025);
  s.hex_block(0.15, 0.15, 0.15, 2, 2, 2, 0.12);
  build_plate("6, 1, 0.05, 1, 3, 2, 1, 0", s);
  for_each_cell(grid, [&](int64_t i, int64_t j, int64_t k, int64_t c) {
    at(slot::ip_cfd_pres, c) = kP0 + float(1000 * i + 37 * j + 11 * k);
  });
  auto velo = db_view(slot::ip_node_velo);
  for (int64_t k = 0; k < static_cast<int64_t>(velo.size()); ++k) velo[k] = std::sin(0.7 * k);
  const std::vector<float> ebuf0(db_view(slot::ip_cfd_ebuf).begin(), db_view(slot::ip_cfd_ebuf).end());
  std::vector<double> forces[2];
  std::vector<float> buffers[2];
  const int threads[2] = {1, 8};
  for (int r = 0; r < 2; ++r) {
    omp_set_num_threads(threads[r]);
    std::copy(ebuf0.begin(), ebuf0.end(), db_view(slot::ip_cfd_ebuf).begin());
    db_at(slot::ip_cfd_idata, cfd::idata::kFsiRebuildCountdown) = 1;
    loads_after_gas_step();
    forces[r].assign(db_view(slot::ip_node_cfd_force).begin(), db_view(slot::ip_node_cfd_force).end());
    buffers[r].assign(db_view(slot::ip_cfd_ebuf).begin(), db_view(slot::ip_cfd_ebuf).end());
  }
  omp_set_num_threads(omp_get_num_procs());
  EXPECT_TRUE(forces[0] == forces[1]);
  EXPECT_TRUE(buffers[0] == buffers[1]);
  EXPECT_NE(std::accumulate(forces[0].begin(), forces[0].end(), 0.0), 0.0);
}

// What a pressure fetch of the face loads saw: the field it hands out, the
// cells it was asked for and the whole-field fetches.
struct FetchLog {
  std::vector<float> field;
  std::vector<int32_t> cells;
  int wholes = 0;
};
FetchLog fetch_log;

void fetch_cells(const int32_t* list, int64_t count) {
  float* pres = db_view(slot::ip_cfd_pres).data();
  for (int64_t k = 0; k < count; ++k) {
    fetch_log.cells.push_back(list[k]);
    pres[list[k]] = fetch_log.field[list[k]];
  }
}
void fetch_whole() {
  ++fetch_log.wholes;
  std::copy(fetch_log.field.begin(), fetch_log.field.end(), db_view(slot::ip_cfd_pres).begin());
}

// The face loads on a field the host does not hold (the GPU gas module's):
// fetching only the cells the marches visit gives the same bits as the
// whole field on the host (several samples a face, buckets, a shadowing
// block, cells of code 1 in front of the plate), from far fewer cells. A
// cell of code 1 that holds no number, which the marches took for a
// candidate, brings the whole field and the same bits again.
TEST_F(FaceLoads, FetchingTheVisitedCellsGivesTheSameBits) {
  Structure s;
  s.hex_block(0.51, 0.1, 0.1, 1, 12, 12, 0.03, 0.025, 0.025);
  s.hex_block(0.15, 0.15, 0.15, 2, 2, 2, 0.12);
  build_plate("6, 1, 0.05, 1, 3, 2, 1, 0", s);
  for (int64_t k = 3; k <= 8; ++k)
    for (int64_t j = 3; j <= 8; ++j) code(grid.at(10, j, k)) = 1, code(grid.at(12, j, k)) = 1;
  for_each_cell(grid, [&](int64_t i, int64_t j, int64_t k, int64_t c) {
    at(slot::ip_cfd_pres, c) = kP0 + float(1000 * i + 37 * j + 11 * k);
  });
  auto velo = db_view(slot::ip_node_velo);
  for (int64_t k = 0; k < static_cast<int64_t>(velo.size()); ++k) velo[k] = std::sin(0.7 * k);
  const std::vector<float> ebuf0(db_view(slot::ip_cfd_ebuf).begin(), db_view(slot::ip_cfd_ebuf).end());
  struct Result {
    std::vector<double> forces;
    std::vector<float> buffers, values;
    std::vector<int32_t> flags;
    bool operator==(const Result&) const = default;
  };
  const auto pass = [&](const PressureFetch* fetch) {
    std::copy(ebuf0.begin(), ebuf0.end(), db_view(slot::ip_cfd_ebuf).begin());
    db_at(slot::ip_cfd_idata, cfd::idata::kFsiRebuildCountdown) = 1;
    db_at(slot::ip_cfd_idata, cfd::idata::kGasStepped) = 1;
    db_at(slot::ip_cfd_rdata, cfd::rdata::kGasStepSize) = 1e-6f;
    apply_pressure(fetch);
    const auto v = [](auto k) { return std::vector(db_view(k).begin(), db_view(k).end()); };
    return Result{v(slot::ip_node_cfd_force), v(slot::ip_cfd_ebuf), v(slot::ip_cfd_psmooth),
                  v(slot::ip_cfd_fblock)};
  };
  const PressureFetch fetch{fetch_cells, fetch_whole};
  for (bool not_a_number : {false, true}) {
    SCOPED_TRACE(not_a_number ? "a cell of code 1 holds no number" : "numbers");
    if (not_a_number) at(slot::ip_cfd_pres, grid.at(10, 5, 5)) = std::nanf("");
    const Result host = pass(nullptr);
    fetch_log = FetchLog{};
    fetch_log.field.assign(db_view(slot::ip_cfd_pres).begin(), db_view(slot::ip_cfd_pres).end());
    // The host's copy holds nothing the fetch did not bring.
    std::fill_n(db_view(slot::ip_cfd_pres).data(), grid.n, 1e30f);
    const Result fetched = pass(&fetch);
    EXPECT_TRUE(fetched == host);
    EXPECT_NE(std::accumulate(host.forces.begin(), host.forces.end(), 0.0), 0.0);
    EXPECT_EQ(fetch_log.wholes, not_a_number ? 1 : 0);
    const std::set<int32_t> distinct(fetch_log.cells.begin(), fetch_log.cells.end());
    EXPECT_GT(distinct.size(), 0u);
    EXPECT_LT(distinct.size(), static_cast<size_t>(grid.n) / 4);
    std::copy(fetch_log.field.begin(), fetch_log.field.end(), db_view(slot::ip_cfd_pres).begin());
  }
  // Without a gas step nothing is fetched.
  fetch_log = FetchLog{};
  db_at(slot::ip_cfd_idata, cfd::idata::kGasStepped) = 0;
  apply_pressure(&fetch);
  EXPECT_TRUE(fetch_log.cells.empty());
  EXPECT_EQ(fetch_log.wholes, 0);
}

// The GPU gas module's field as a test double: the step driver's face
// loads take only the visited cells' pressures from it, and the whole
// field (with the state) where a host routine after them needs it (the
// impulse output here); the loads are the same bits either way.
struct ModuleLog {
  int gets = 0, gathers = 0;
  int64_t gathered = 0;
};
ModuleLog module_log;

void module_get(float*, float* pres, float*, float*, float*, float*, const int32_t*, float*) {
  ++module_log.gets;
  if (pres != nullptr) std::copy(fetch_log.field.begin(), fetch_log.field.end(), pres);
}
void module_set(float*, float*, float*, float*, float*, float*) {}
void module_prop(float*) {}
void module_pressure_at(const int32_t* cells, const int32_t* count, float* values) {
  ++module_log.gathers;
  module_log.gathered += *count;
  for (int32_t k = 0; k < *count; ++k) values[k] = fetch_log.field[cells[k]];
}

TEST_F(FaceLoads, DriverFetchesTheVisitedCellsFromTheModule) {
  build_plate("6, 1, 0.05, 1, 0, 0, 1, 0");
  pressures(kP0 + 2e4f, kP0);
  const auto loads = [] {
    return std::vector(db_view(slot::ip_node_cfd_force).begin(),
                       db_view(slot::ip_node_cfd_force).end());
  };
  loads_after_gas_step();
  const std::vector<double> host = loads();
  fetch_log = FetchLog{};
  fetch_log.field.assign(db_view(slot::ip_cfd_pres).begin(), db_view(slot::ip_cfd_pres).end());
  cfd::driver::GpuEntries& entries = cfd::driver::gpu_entries();
  const cfd::driver::GpuEntries saved = entries;
  entries.get_data = module_get, entries.set_data = module_set;
  entries.get_database_data = entries.set_database_data = module_prop;
  entries.get_pressure_at = module_pressure_at;
  ig(kGpuCfd) = 1;
  for (int32_t impulse : {0, 1}) {
    SCOPED_TRACE(impulse ? "impulse output: the whole state" : "the visited cells");
    db_at(slot::ip_cfd_idata, cfd::idata::kImpulseOutputOn) = impulse;
    std::fill_n(db_view(slot::ip_cfd_pres).data(), grid.n, 1e30f);
    module_log = ModuleLog{};
    db_at(slot::ip_cfd_idata, cfd::idata::kGasStepped) = 1;
    cfd_gas_(2);
    EXPECT_TRUE(loads() == host);
    EXPECT_EQ(module_log.gets, impulse);
    EXPECT_EQ(module_log.gathers, impulse ? 0 : 1);
    if (!impulse) EXPECT_LT(module_log.gathered, grid.n / 10);
  }
  // Between gas steps the module is not asked.
  module_log = ModuleLog{};
  db_at(slot::ip_cfd_idata, cfd::idata::kImpulseOutputOn) = 0;
  db_at(slot::ip_cfd_idata, cfd::idata::kGasStepped) = 0;
  cfd_gas_(2);
  EXPECT_TRUE(loads() == host);
  EXPECT_EQ(module_log.gets + module_log.gathers, 0);
  ig(kGpuCfd) = 0;
  entries = saved;
}

}  // namespace
