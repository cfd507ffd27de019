// Heat across tied faces on bars of linear hexahedra tied across a plane (2 x
// 2 elements against 3 x 3), with the tie records written from the geometry
// (node, master face, position on it and the node's area): the heat the ties
// move is conserved, the halves approach their mean without passing it, and
// with held ends the flow through the bar is that of one mesh. The master
// list of a tie, released ties, the facing test of the slave faces, a
// conductivity of 0, the admission of the hotter side's faces, and the tie
// faces kept between calls following released ties, changed topology and
// an eroded layer at the tie.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "mesh_access.h"
#include "thermal/heat_fixture.h"
#include "thermal/thermal_internal.h"

namespace {

constexpr double kL = 0.02, kW = 0.002, kRho = 1000.0, kCap = 1.0, kHot = 400.0, kCold = 300.0;
constexpr int32_t kLayers = 20;
constexpr double kH = kL / kLayers;

// A bar along x of two halves: the left 2 x 2 across (part ID 1, its first
// layer part ID 3 when the ends are held), the right 3 x 3 (part ID 2, its
// last layer ID 4), tied by MERGE; or one mesh of 2 x 2 across (parts 1 and
// 2 by half). Held ends: BC_TEMPERATURE at kHot and kCold on parts 3 and 4.
std::string bar_deck(bool tied, bool held, double k = 10.0, double k_right = 10.0,
                     int32_t n_left = 2, int32_t n_right = 3) {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*TIME\n1.0, 0.9\n*PROP_THERMAL\n5, 0.0, " << kCap << ", " << k
    << ", 0.0, 0.0, 0.0, 1\n*PROP_THERMAL\n6, 0.0, " << kCap << ", " << k_right
    << ", 0.0, 0.0, 0.0, 1\n*MAT_ELASTIC\n1, " << kRho << ", 2.5e6, 0.0, 0, 5\n"
    << "*MAT_ELASTIC\n2, " << kRho << ", 2.5e6, 0.0, 0, 6\n"
    << "*PART\n\"left\"\n1, 1\n*PART\n\"right\"\n2, 2\n*PART\n\"left end\"\n3, 1\n"
    << "*PART\n\"right end\"\n4, 2\n*NODE\n";
  std::ostringstream e;
  int32_t element = 0;
  // Nodes first + 1 + i + (n + 1) (j + (nx + 1) k): i along x.
  const auto block = [&](int32_t first, double x0, int32_t nx, int32_t n, auto part_of_layer) {
    const int32_t m = n + 1, mx = nx + 1;
    const auto id = [&](int32_t i, int32_t j, int32_t k) {
      return first + 1 + i + mx * (j + m * k);
    };
    for (int32_t k = 0; k <= n; ++k)
      for (int32_t j = 0; j <= n; ++j)
        for (int32_t i = 0; i <= nx; ++i)
          d << id(i, j, k) << ", " << x0 + i * kH << ", " << j * kW / n << ", " << k * kW / n
            << "\n";
    for (int32_t i = 0; i < nx; ++i)
      for (int32_t k = 0; k < n; ++k)
        for (int32_t j = 0; j < n; ++j)
          e << ++element << ", " << part_of_layer(i) << ", " << id(i, j, k) << ", "
            << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", "
            << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1)
            << ", " << id(i, j + 1, k + 1) << "\n";
  };
  const auto left = [&](int32_t i) { return held && i == 0 ? 3 : 1; };
  if (tied) {
    block(0, 0.0, kLayers, n_left, left);
    block(100000, kL, kLayers, n_right,
          [&](int32_t i) { return held && i == kLayers - 1 ? 4 : 2; });
  } else {
    block(0, 0.0, 2 * kLayers, n_left, [&](int32_t i) {
      if (held && i == 2 * kLayers - 1) return 4;
      return i < kLayers ? left(i) : 2;
    });
  }
  d << "*ELEMENT_SOLID\n" << e.str();
  for (int32_t p : {1, 3}) d << initial_temperature_of_part(p, kHot);
  for (int32_t p : {2, 4}) d << initial_temperature_of_part(p, kCold);
  if (tied) d << "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n";
  if (held)
    d << "*CURVE\n7\n0.0, 1.0\n10.0, 1.0\n*BC_TEMPERATURE\n6, 3, 7, " << kHot
      << "\n*BC_TEMPERATURE\n6, 4, 7, " << kCold << "\n";
  return d.str();
}

class MergeHeat : public HeatTest {
 protected:
  double x_of(int32_t node, int c) const {
    return db_at(slot::ip_node_coord, 3LL * node - 3 + c + 1);
  }
  double centre(int32_t f, int c) const { return db_at(slot::ip_face_center, 3LL * f - 3 + c + 1); }
  int32_t corner(int32_t f, int k) const { return db_at(slot::ip_face_1, 6LL * (f - 1) + k); }
  int32_t face_part(int32_t f) const {
    const int32_t j = db_at(slot::ip_face_2, f);
    return element_pid_(db_at(slot::ip_face_3, 2LL * j - 1), db_at(slot::ip_face_3, 2LL * j));
  }
  // Exterior faces on the tie plane of a part (internal index).
  std::vector<int32_t> plane_faces(int32_t part) const {
    std::vector<int32_t> out;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      if (db_at(slot::ip_face_ext, f) != 0 && std::fabs(centre(f, 0) - kL) < 1e-12 &&
          face_part(f) == part)
        out.push_back(f);
    return out;
  }
  // Position (xi, eta) of point p on face f (a parallelogram): the corners
  // at (-1, -1), (1, -1), (1, 1), (-1, 1).
  void position(int32_t f, const double* p, double& xi, double& eta) const {
    double x[4][3];
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) x[k][c] = x_of(corner(f, k + 1), c);
    double e1[3], e2[3], r[3];
    for (int c = 0; c < 3; ++c) {
      e1[c] = 0.5 * (x[1][c] + x[2][c] - x[0][c] - x[3][c]);
      e2[c] = 0.5 * (x[2][c] + x[3][c] - x[0][c] - x[1][c]);
      r[c] = p[c] - 0.25 * (x[0][c] + x[1][c] + x[2][c] + x[3][c]);
    }
    const auto dot = [](const double* a, const double* b) {
      return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    xi = 2.0 * dot(r, e1) / dot(e1, e1);
    eta = 2.0 * dot(r, e2) / dot(e2, e2);
  }
  // Tie records of every node of the constrained-node lists: its master face
  // on the left half's plane, its position and a quarter of the area of each
  // slave face at it.
  int32_t write_ties(int32_t master_part, int32_t slave_part) {
    const std::vector<int32_t> masters = plane_faces(master_part), slaves = plane_faces(slave_part);
    std::vector<int32_t> tied;
    for (int32_t l = 1; l <= ig(kMergeLevelCount); ++l)
      for (int32_t q = db_at(slot::ip_jcon_ptr_node, l); q < db_at(slot::ip_jcon_ptr_node, l + 1);
           ++q)
        tied.push_back(db_at(slot::ip_jcon_node, q));
    const int64_t n = static_cast<int64_t>(tied.size());
    for (auto [s, w] : {std::pair{slot::ip_merge_ifail, 10 * n}})
      if (db_capacity(kPoolI, s) < w) db_expand(s, w - db_capacity(kPoolI, s));
    if (db_capacity(kPoolR, slot::ip_merge_rfail) < 20 * n)
      db_expand(slot::ip_merge_rfail, 20 * n - db_capacity(kPoolR, slot::ip_merge_rfail));
    int32_t r = 0;
    for (int32_t node : tied) {
      const double p[3] = {x_of(node, 0), x_of(node, 1), x_of(node, 2)};
      int32_t master = 0;
      double xi = 0.0, eta = 0.0;
      for (int32_t f : masters) {
        position(f, p, xi, eta);
        if (std::fabs(xi) <= 1.0 + 1e-9 && std::fabs(eta) <= 1.0 + 1e-9) {
          master = f;
          break;
        }
      }
      if (master == 0) continue;
      double area = 0.0;
      for (int32_t f : slaves)
        for (int k = 1; k <= 4; ++k)
          if (corner(f, k) == node) area += 0.25 * db_at(slot::ip_face_area, f);
      ++r;
      db_at(slot::ip_merge_ifail, 10LL * (r - 1) + 1) = node;
      db_at(slot::ip_merge_ifail, 10LL * (r - 1) + 2) = master;
      db_at(slot::ip_merge_rfail, 20LL * (r - 1) + 1) = xi;
      db_at(slot::ip_merge_rfail, 20LL * (r - 1) + 2) = eta;
      db_at(slot::ip_merge_rfail, 20LL * (r - 1) + 9) = area;
      db_at(slot::ip_merge_n2f, node) = r;
    }
    return r;
  }
  void build_bar(bool tied, bool held, double k = 10.0, double k_right = 10.0, int32_t n_left = 2,
                 int32_t n_right = 3) {
    build(bar_deck(tied, held, k, k_right, n_left, n_right));
    compute_face_area_(0);
    if (tied) ties = write_ties(1, 2);
  }
  void step() {
    thermal_();
    thermal_contact_();
    compute_face_area_(0);
    compute_element_size_();
    compute_time_step_size_();
    rg(kCurrentTime) += rg(kTimeStep);
  }
  // Temperature and internal energy of every point, in element and point
  // order: what the thread-count tests compare bit for bit.
  static std::vector<double> point_states() {
    std::vector<double> out;
    for (int32_t e = 1; e <= solid_element_count(kHexl); ++e) {
      std::array<float, 8> energy{};
      get_element_internal_energy_(e, kHexl, energy);
      for (int32_t p = 1; p <= 8; ++p) {
        double t = 0.0;
        get_history_variable_(e, kHexl, p, 7, t);
        out.push_back(t);
        out.push_back(energy[static_cast<size_t>(p - 1)]);
      }
    }
    return out;
  }
  // Every run's states equal the first run's bit for bit.
  static void expect_same_bits(const std::vector<std::vector<double>>& result,
                               const std::vector<int>& threads) {
    for (size_t run = 1; run < result.size(); ++run) {
      SCOPED_TRACE(threads[run]);
      ASSERT_EQ(result[0].size(), result[run].size());
      int32_t differ = 0;
      for (size_t i = 0; i < result[0].size(); ++i) differ += result[0][i] != result[run][i];
      EXPECT_EQ(differ, 0);
    }
  }
  // Sum of C T over the points of the elements of a part (0: all).
  static double heat(int32_t part = 0) {
    double s = 0.0;
    for (int32_t e = 1; e <= solid_element_count(kHexl); ++e) {
      if (part != 0 && element_pid_(e, kHexl) != part) continue;
      for (int32_t p = 1; p <= 8; ++p) {
        double t = 0.0;
        get_history_variable_(e, kHexl, p, 7, t);
        s += kRho * kCap * ip_volume_(e, kHexl, p) * t;
      }
    }
    return s;
  }
  static double volume(int32_t part) {
    double s = 0.0;
    for (int32_t e = 1; e <= solid_element_count(kHexl); ++e)
      if (element_pid_(e, kHexl) == part) s += element_volume_(e, kHexl);
    return s;
  }
  // Mean temperature of the elements whose centre lies in layer i (x).
  static double layer_mean(int32_t i) {
    double s = 0.0, v = 0.0;
    for (int32_t e = 1; e <= solid_element_count(kHexl); ++e) {
      double x = 0.0;
      std::array<int32_t, 64> nodes{};
      element_nodes_(e, kHexl, nodes);
      for (int32_t k = 0; k < 8; ++k) x += db_at(slot::ip_node_coord, 3LL * nodes[k] - 2) / 8.0;
      if (static_cast<int32_t>(std::floor(x / kH)) != i) continue;
      for (int32_t p = 1; p <= 8; ++p) {
        double t = 0.0;
        get_history_variable_(e, kHexl, p, 7, t);
        s += t * ip_volume_(e, kHexl, p);
        v += ip_volume_(e, kHexl, p);
      }
    }
    return s / v;
  }
  int32_t ties = 0;
};

TEST_F(MergeHeat, TiedHalvesConserveHeatAndApproachTheirMean) {
  build_bar(true, false);
  ASSERT_EQ(ties, 16);
  const double total = heat();
  const double mean = total / (kRho * kCap * (volume(1) + volume(2)));
  double left = heat(1) / (kRho * kCap * volume(1));
  for (int32_t n = 0; n < 4000; ++n) {
    step();
    if (n % 100 != 99) continue;
    EXPECT_NEAR(heat(), total, 1e-9 * total) << n;
    const double now = heat(1) / (kRho * kCap * volume(1));
    EXPECT_LE(now, left + 1e-9) << n;
    EXPECT_GE(now, mean - 1e-9) << n;
    left = now;
  }
  EXPECT_LT(left, kHot - 0.2 * (kHot - mean));
}

// A wide bar (16 x 16 against 17 x 17 across: over 300 ties, enough for the ties
// to be shared among threads): the temperatures and energies after some
// steps are the same bit for bit on 1, 4 and 8 threads, and the heat is
// conserved.
TEST_F(MergeHeat, WideTieOfManyNodesGivesTheSameBitsOnOneFourAndEightThreads) {
  const std::vector<int> threads = {1, 4, 8};
  std::vector<std::vector<double>> result(threads.size());
  for (size_t run = 0; run < threads.size(); ++run) {
    omp_set_num_threads(threads[run]);
    build_bar(true, false, 10.0, 10.0, 16, 17);
    ASSERT_GE(ties, 300);
    const double total = heat(), left = heat(1);
    for (int32_t n = 0; n < 20; ++n) step();
    EXPECT_NEAR(heat(), total, 1e-9 * total);
    EXPECT_LT(heat(1), left);  // the ties moved heat
    result[run] = point_states();
    TearDown();
    SetUp();
  }
  omp_set_num_threads(2);
  expect_same_bits(result, threads);
}

// The wide bar with a patchwork of temperatures at the tie and a step long
// enough for the face limit to bind at many faces, some next to each other
// (ties whose faces are limited share faces with ties that are not): the
// same bits on 1, 2, 3, 4 and 8 threads, also after master elements fail and
// ties are released between calls, and the heat is conserved.
TEST_F(MergeHeat, LimitedFacesInAPatchworkGiveTheSameBitsOnAnyThreadCount) {
  const std::vector<int> threads = {1, 2, 3, 4, 8};
  std::vector<std::vector<double>> result(threads.size());
  for (size_t run = 0; run < threads.size(); ++run) {
    omp_set_num_threads(threads[run]);
    build_bar(true, false, 10.0, 10.0, 16, 17);
    ASSERT_GE(ties, 300);
    for (int32_t e = 1; e <= solid_element_count(kHexl); ++e)
      for (int32_t p = 1; p <= 8; ++p)
        store_history_variable_(e, kHexl, p, 7,
                                200.0 + 100.0 * static_cast<double>((e * 7 + p / 5) % 5));
    const double total = heat();
    rg(kCurrentTime) = 1e-3;
    rg(kTimeStep) = 1e-2;
    for (int32_t n = 0; n < 12; ++n) {
      if (n == 4)  // a column of master elements at the tie fails
        for (int32_t e = 1; e <= solid_element_count(kHexl); ++e)
          if (element_pid_(e, kHexl) == 1 && e % 97 == 19) db_at(class_arrays(kHexl).fail, e) = 1;
      if (n == 8)  // every fifth tie is released
        for (int32_t node = 1; node <= ig(kNodeCount); ++node)
          if (db_at(slot::ip_merge_n2f, node) % 5 == 1) db_at(slot::ip_merge_n2f, node) *= -1;
      thermal_contact_();
    }
    EXPECT_NEAR(heat(), total, 1e-9 * total);
    result[run] = point_states();
    TearDown();
    SetUp();
  }
  omp_set_num_threads(2);
  expect_same_bits(result, threads);
}

TEST_F(MergeHeat, HeldEndsCarryTheFlowOfOneMesh) {
  double gradient[2];
  for (bool tied : {false, true}) {
    build_bar(tied, true);
    for (int32_t n = 0; n < 40000; ++n) step();
    gradient[tied] = (layer_mean(5) - layer_mean(15)) / (10.0 * kH);
    // The flux is the same on both sides of the tie.
    const double right = (layer_mean(kLayers + 5) - layer_mean(kLayers + 15)) / (10.0 * kH);
    EXPECT_NEAR(right, gradient[tied], 0.02 * gradient[tied]) << tied;
    TearDown();
    SetUp();
  }
  ASSERT_GT(gradient[0], 0.0);
  EXPECT_NEAR(gradient[1], gradient[0], 0.1 * gradient[0]);
}

TEST_F(MergeHeat, TheMasterListTakesNeighboursByPosition) {
  build_bar(true, false);
  const std::vector<int32_t> masters = plane_faces(1);
  ASSERT_EQ(masters.size(), 4u);
  std::vector<std::pair<int32_t, double>> list;
  // The centre: the face alone.
  thermal_merge_master_list_(masters[0], 0.0, 0.0, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, masters[0]);
  EXPECT_EQ(list[0].second, 1.0);
  // A corner: 0.002 on the face, 0.998 over the faces at the corner node.
  for (double xi : {-1.0, 1.0})
    for (double eta : {-1.0, 1.0}) {
      thermal_merge_master_list_(masters[0], xi, eta, list);
      ASSERT_GE(list.size(), 2u);
      EXPECT_NEAR(list[0].second, 0.002, 1e-15);
      double corner_sum = 0.0;
      for (size_t k = 1; k < list.size(); ++k) corner_sum += list[k].second;
      EXPECT_NEAR(corner_sum, 0.998, 1e-12) << xi << " " << eta;
    }
  // Near an edge: the face at 1 - a, the corner faces a in total and the
  // neighbour across the edge a when there is one (a = 0.499 x 0.8).
  thermal_merge_master_list_(masters[0], 0.8, 0.0, list);
  const double a = 0.499 * 0.8;
  EXPECT_NEAR(list[0].second, 1.0 - a, 1e-12);
  double others = 0.0;
  for (size_t k = 1; k < list.size(); ++k) others += list[k].second;
  EXPECT_TRUE(std::fabs(others - a) < 1e-12 || std::fabs(others - 2.0 * a) < 1e-12) << others;
}

TEST_F(MergeHeat, ReleasedTiesAndZeroConductivityMoveNothing) {
  struct Case {
    const char* name;
    double k_right;
    bool release;
  };
  for (const Case& c : {Case{"released ties", 10.0, true}, Case{"no conductivity", 0.0, false}}) {
    SCOPED_TRACE(c.name);
    build_bar(true, false, 10.0, c.k_right);
    if (c.release)
      for (int32_t node = 1; node <= ig(kNodeCount); ++node)
        if (db_at(slot::ip_merge_n2f, node) > 0) db_at(slot::ip_merge_n2f, node) *= -1;
    const double right = heat(2);
    rg(kCurrentTime) = 1e-3;
    rg(kTimeStep) = 1e-5;
    for (int n = 0; n < 10; ++n) thermal_contact_();
    EXPECT_EQ(heat(2), right);
    TearDown();
    SetUp();
  }
}

// The faces a tie reaches are kept between calls: after cycles that moved
// heat, ties released, or slave faces turned interior in a cycle of changed
// topology, move nothing from then on.
TEST_F(MergeHeat, KeptTieFacesFollowReleasedTiesAndChangedTopology) {
  struct Case {
    const char* name;
    bool release;
  };
  for (const Case& c : {Case{"released ties", true}, Case{"slave faces interior", false}}) {
    SCOPED_TRACE(c.name);
    build_bar(true, false);
    rg(kCurrentTime) = 1e-3;
    rg(kTimeStep) = 1e-5;
    const double start = heat(2);
    for (int n = 0; n < 3; ++n) thermal_contact_();
    const double right = heat(2);
    ASSERT_GT(right, start);  // the ties moved heat into the colder half
    if (c.release) {
      for (int32_t node = 1; node <= ig(kNodeCount); ++node)
        if (db_at(slot::ip_merge_n2f, node) > 0) db_at(slot::ip_merge_n2f, node) *= -1;
    } else {
      for (int32_t f : plane_faces(2)) db_at(slot::ip_face_ext, f) = 0;
      ig(kTopologyChanged) = 1;
    }
    for (int n = 0; n < 3; ++n) thermal_contact_();
    ig(kTopologyChanged) = 0;
    EXPECT_EQ(heat(2), right);
    TearDown();
    SetUp();
  }
}

// Erosion in the order of the cycle: the middle element of the slave half's
// layer at the tie fails in the element stage (its faces are still exterior
// at that cycle's exchange), the exterior faces are marked after the
// exchange, and the next cycle's exchange sees the changed topology. The
// tied nodes at its face stay tied through the living elements around it,
// but its face is no longer exterior: from the next cycle on, the eroded
// element keeps its heat.
TEST_F(MergeHeat, AnErodedSlaveElementTakesNoHeatFromTheNextCycleOn) {
  build_bar(true, false);
  rg(kCurrentTime) = 1e-3;
  rg(kTimeStep) = 1e-5;
  for (int n = 0; n < 3; ++n) thermal_contact_();
  int32_t eroded = 0;
  for (int32_t e = 1; e <= solid_element_count(kHexl); ++e) {
    if (element_pid_(e, kHexl) != 2) continue;
    std::array<int32_t, 64> nodes{};
    element_nodes_(e, kHexl, nodes);
    double x[3] = {0.0, 0.0, 0.0};
    for (int32_t k = 0; k < 8; ++k)
      for (int c = 0; c < 3; ++c) x[c] += x_of(nodes[static_cast<size_t>(k)], c) / 8.0;
    if (x[0] < kL + kH && std::fabs(x[1] - 0.5 * kW) < 0.1 * kW &&
        std::fabs(x[2] - 0.5 * kW) < 0.1 * kW)
      eroded = e;
  }
  ASSERT_GT(eroded, 0);
  const auto element_heat = [eroded] {
    double s = 0.0;
    for (int32_t p = 1; p <= 8; ++p) {
      double t = 0.0;
      get_history_variable_(eroded, kHexl, p, 7, t);
      s += kRho * kCap * ip_volume_(eroded, kHexl, p) * t;
    }
    return s;
  };
  db_at(class_arrays(kHexl).fail, eroded) = 1;
  // The cycle of the erosion: the exchange, then the marking of the faces.
  ig(kErosionFlag) = 1;
  ig(kTopologyChanged) = 1;
  const double before = element_heat();
  thermal_contact_();
  const double after_erosion_cycle = element_heat();
  EXPECT_GT(after_erosion_cycle, before);  // its face was still exterior
  const size_t slave_faces = plane_faces(2).size();
  mark_exterior_faces_();
  ASSERT_EQ(plane_faces(2).size(), slave_faces - 1);
  // The next cycle sees the changed topology; the ones after it no longer.
  ig(kErosionFlag) = -1;
  const double right = heat(2);
  thermal_contact_();
  EXPECT_GT(heat(2), right);  // the living slave faces still take heat
  ig(kErosionFlag) = 0;
  ig(kTopologyChanged) = 0;
  for (int n = 0; n < 3; ++n) thermal_contact_();
  EXPECT_EQ(element_heat(), after_erosion_cycle);
}

TEST_F(MergeHeat, OnlyTheHotterSidesFacesThatAreNotColderTakePart) {
  build_bar(true, false);
  // One tie only: the slave node at (W/3, W/3), a third of the way from the
  // centre of its master face F to the corner that the four master faces
  // share, so that the list holds F and the faces at that corner.
  int32_t keep = 0;
  for (int32_t node = 1; node <= ig(kNodeCount); ++node) {
    const int32_t r = db_at(slot::ip_merge_n2f, node);
    if (r <= 0) continue;
    if (std::fabs(x_of(node, 1) - kW / 3) < 1e-12 && std::fabs(x_of(node, 2) - kW / 3) < 1e-12)
      keep = node;
    else
      db_at(slot::ip_merge_n2f, node) = 0;
  }
  ASSERT_NE(keep, 0);
  const int32_t r = db_at(slot::ip_merge_n2f, keep);
  const int32_t face = db_at(slot::ip_merge_ifail, 10LL * (r - 1) + 2);
  std::vector<std::pair<int32_t, double>> list;
  thermal_merge_master_list_(face, db_at(slot::ip_merge_rfail, 20LL * (r - 1) + 1),
                             db_at(slot::ip_merge_rfail, 20LL * (r - 1) + 2), list);
  int32_t cold = 0;
  for (const auto& [f, w] : list)
    if (f != face) cold = f;
  ASSERT_NE(cold, 0);
  const auto points_of = [&](int32_t f, int32_t& e, int32_t& c, std::array<int32_t, 16>& pts) {
    int32_t slot_t = 0, n = 0;
    thermal_contact_face_2_ip_(f, &db_at(slot::ip_face_2, 1), &db_at(slot::ip_face_3, 1),
                               &db_at(slot::ip_face_ext, 1), e, c, slot_t, pts, n);
    return n;
  };
  int32_t e = 0, c = 0, ef = 0, cf = 0;
  std::array<int32_t, 16> pc{}, pf{};
  ASSERT_EQ(points_of(cold, e, c, pc), 4);
  ASSERT_EQ(points_of(face, ef, cf, pf), 4);
  // The master side stays the hotter; the cold face lies below 0.999 Ts.
  for (int32_t k = 0; k < 4; ++k) store_history_variable_(e, c, pc[k], 7, 250.0);
  rg(kCurrentTime) = 1e-3;
  rg(kTimeStep) = 1e-5;
  const double total = heat();
  thermal_contact_();
  for (int32_t k = 0; k < 4; ++k) {
    double t = 0.0;
    get_history_variable_(e, c, pc[k], 7, t);
    EXPECT_EQ(t, 250.0) << k;
    get_history_variable_(ef, cf, pf[k], 7, t);
    EXPECT_LT(t, kHot) << k;
  }
  EXPECT_NEAR(heat(), total, 1e-12 * total);
}

TEST_F(MergeHeat, SlaveFacesThatDoNotFaceTheMasterTakeNoPart) {
  // Turn every slave face's normal along the master's: no tie has a slave side.
  build_bar(true, false);
  for (int32_t f : plane_faces(2))
    for (int cc = 1; cc <= 3; ++cc) db_at(slot::ip_face_norm, 3LL * (f - 1) + cc) *= -1.0;
  const double right = heat(2);
  rg(kCurrentTime) = 1e-3;
  rg(kTimeStep) = 1e-5;
  thermal_contact_();
  EXPECT_EQ(heat(2), right);
}

}  // namespace
