// "REMAP": a target mesh identical to the source takes the source state
// bitwise; velocities are interpolated from the source nodes; the edge cases
// of the mapping (points outside the grid, more target history variables, a
// source without elements, missing parts).
#include <omp.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model/build/build_test_support.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "initial_states.h"
#include "material_layout.h"
#include "model_entry.h"

namespace {

// Two 2 x 2 x 2 blocks of unit hexahedra: part 1 (nodes 1..27) and part 2
// (nodes 101..127), the second moved by `shift` along x, both elastic.
std::string two_blocks(double shift, const std::string& extra) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"source\"\n1, 1\n*PART\n\"target\"\n2, 1\n"
    << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*NODE\n";
  const auto id = [](int i, int j, int k) { return 1 + i + 3 * (j + 3 * k); };
  for (int b = 0; b < 2; ++b)
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          d << 100 * b + id(i, j, k) << ", " << i + b * shift << ", " << j << ", " << k << "\n";
  d << "*ELEMENT_SOLID\n";
  for (int b = 0; b < 2; ++b) {
    int e = 1;
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          const int o = 100 * b;
          d << 100 * b + e++ << ", " << b + 1 << ", " << o + id(i, j, k) << ", "
            << o + id(i + 1, j, k) << ", " << o + id(i + 1, j + 1, k) << ", " << o + id(i, j + 1, k)
            << ", " << o + id(i, j, k + 1) << ", " << o + id(i + 1, j, k + 1) << ", "
            << o + id(i + 1, j + 1, k + 1) << ", " << o + id(i, j + 1, k + 1) << "\n";
        }
  }
  d << extra << "*END\n";
  return d.str();
}

const std::string kSourceState =
    "*FUNCTION\n1\n1.0e8*(1 + x*x + 2*y - z*y)\n*FUNCTION\n2\n3.0e7*(x - y)\n"
    "*INITIAL_STRESS_FUNCTION\n6, 1, 1, 2, 1, 2, 0, 1\n0\n"
    "*INITIAL_VELOCITY\n6, 1, 1.0, 2.0, 3.0\n";

std::string remap(const std::string& fields) {
  return "*REMAP\n1\n" + fields + "\n";
}

using StateMapping = BuildTest;

TEST_F(StateMapping, IdenticalMeshCopiesTheStateBitwise) {
  read_deck_text(two_blocks(0.0, kSourceState + remap("1, 2, 1, 1, 1, 1, 0, 0")));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= 8; ++e)
    for (int32_t p = 1; p <= 8; ++p) store_history_variable_(e, kHexl, p, 3, 10.0 * e + p);
  init_mapping_();
  // Target elements are 9..16 of the class, in the order of their source twins.
  for (int32_t e = 1; e <= 8; ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      std::array<double, 6> s{}, t{}, es{}, et{};
      get_stress_tensor_(e, kHexl, p, s);
      get_stress_tensor_(e + 8, kHexl, p, t);
      get_strain_tensor_(e, kHexl, p, es);
      get_strain_tensor_(e + 8, kHexl, p, et);
      EXPECT_EQ(s, t) << e << " " << p;
      EXPECT_EQ(es, et) << e << " " << p;
      double h = 0.0;
      get_history_variable_(e + 8, kHexl, p, 3, h);
      EXPECT_EQ(h, 10.0 * e + p);
      EXPECT_EQ(ip_initial_volume_(e + 8, kHexl, p),
                ip_volume_(e + 8, kHexl, p) * std::exp(-(et[0] + et[1] + et[2])));
    }
  for (int32_t n = 28; n <= 54; ++n) {
    EXPECT_NEAR(db_at(slot::ip_node_velo, 3LL * n - 2), 1.0, 1e-12);  // interpolated
    EXPECT_NEAR(db_at(slot::ip_node_velo, 3LL * n), 3.0, 1e-12);
  }
}

// Flags of 2 are off; a target half a block away outside on x takes the
// least-outside source element (points beyond the grid are clamped into it);
// nodes further than an outside distance of 10 keep their velocity.
TEST_F(StateMapping, FlagTwoIsOffAndFarNodesKeepTheirVelocity) {
  read_deck_text(two_blocks(30.0, kSourceState + remap("1, 2, 1, 2, 2, 2, 0, 0")));
  run_build_to_initial_states();
  init_mapping_();
  for (int32_t n = 28; n <= 54; ++n) EXPECT_EQ(db_at(slot::ip_node_velo, 3LL * n - 2), 0.0);
  std::array<double, 6> t{};
  get_stress_tensor_(9, kHexl, 1, t);
  EXPECT_EQ(t[0], 0.0);
}

TEST_F(StateMapping, ShiftedTargetTakesTheLeastOutsideElement) {
  read_deck_text(two_blocks(0.5, kSourceState + remap("1, 2, 0, 1, 0, 0, 0, 0")));
  run_build_to_initial_states();
  init_mapping_();
  // Every target point gets a stress of some source point: none stays zero.
  for (int32_t e = 9; e <= 16; ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      std::array<double, 6> t{};
      get_stress_tensor_(e, kHexl, p, t);
      EXPECT_NE(t[0], 0.0) << e << " " << p;
    }
}

// A source part without solid elements changes nothing.
TEST_F(StateMapping, EmptySourceChangesNothing) {
  std::string deck = two_blocks(0.0, remap("3, 2, 1, 1, 1, 1, 0, 0"));
  deck.insert(deck.find("*MAT_ELASTIC"), "*PART\n\"empty\"\n3, 1\n");
  read_deck_text(deck);
  run_build_to_initial_states();
  init_mapping_();
  std::array<double, 6> t{};
  get_stress_tensor_(9, kHexl, 1, t);
  for (double v : t) EXPECT_EQ(v, 0.0);
}

using StateMappingDeathTest = BuildTest;
TEST_F(StateMappingDeathTest, MissingPartStops) {
  read_deck_text(two_blocks(0.0, remap("1, 7, 1, 1, 1, 1, 0, 0")));
  run_build_to_initial_states();
  EXPECT_STOP_SAYING(init_mapping_(), "Invalid part ID");
}

// Interpolated variables: a linear nodal field is reproduced at the clamped
// parametric point.
TEST_F(StateMapping, LinearInterpolationOfNodalAverages) {
  read_deck_text(two_blocks(0.0, ""));
  run_build_to_initial_states();
  const size_t width = 1;
  std::vector<double> averages(55, 0.0);
  for (int32_t n = 1; n <= 27; ++n) {
    const double x = db_at(slot::ip_node_coord, 3LL * n - 2);
    const double z = db_at(slot::ip_node_coord, 3LL * n);
    averages[static_cast<size_t>(n)] = 2.0 + x - 3.0 * z;
  }
  // Element 1 spans [0, 1]^3: xi = (0.5, 0, 2) is clamped to zeta = 1.
  const double v = interpolate_mapped_value_(1, kHexl, std::array<double, 4>{0.5, 0.0, 2.0, 0.0},
                                             averages, width, 1);
  EXPECT_NEAR(v, 2.0 + 0.75 - 3.0 * 1.0, 1e-14);
}

// A distorted 4 x 4 x 4 source block mapped onto a target block turned by 10
// degrees and moved half out of it (stress, history with the interpolated
// temperature slot, tensors, node velocities): the mapped state is the same,
// bit for bit, whatever the number of threads.
std::string distorted_blocks() {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"source\"\n1, 1\n*PART\n\"target\"\n2, 1\n"
    << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*NODE\n";
  const double turn = 10.0 * M_PI / 180.0;
  for (int b = 0; b < 2; ++b) {
    const int n = b == 0 ? 4 : 5;
    const auto id = [n](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
    for (int k = 0; k <= n; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
          double x = i, y = j, z = k;
          if (b == 0) {
            // Inner nodes moved by up to 0.2 in a fixed pattern.
            const bool inner = i > 0 && i < n && j > 0 && j < n && k > 0 && k < n;
            if (inner)
              x += 0.2 * std::sin(3.0 * i + 5.0 * j + 7.0 * k), y += 0.15 * std::cos(2.0 * i + k);
          } else {
            const double u = 0.9 * x + 2.0, v = 0.9 * y - 0.5;
            x = u * std::cos(turn) - v * std::sin(turn);
            y = u * std::sin(turn) + v * std::cos(turn);
            z = 0.9 * z + 0.3;
          }
          d << 1000 * b + id(i, j, k) << ", " << x << ", " << y << ", " << z << "\n";
        }
  }
  d << "*ELEMENT_SOLID\n";
  for (int b = 0; b < 2; ++b) {
    const int n = b == 0 ? 4 : 5;
    const auto id = [n, b](int i, int j, int k) {
      return 1000 * b + 1 + i + (n + 1) * (j + (n + 1) * k);
    };
    int e = 1000 * b + 1;
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          d << e++ << ", " << b + 1 << ", " << id(i, j, k) << ", " << id(i + 1, j, k) << ", "
            << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", "
            << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1)
            << "\n";
  }
  d << kSourceState << remap("1, 2, 1, 1, 1, 1, 0, 0") << "*END\n";
  return d.str();
}

class StateMappingThreads : public BuildTest {
 protected:
  // The mapped state of the target: stress, history, strain, initial volume
  // of its points and the velocities of all nodes.
  std::vector<double> mapped_state(int threads) {
    read_deck_text(distorted_blocks());
    run_build_to_initial_states();
    for (int32_t e = 1; e <= 64; ++e)
      for (int32_t p = 1; p <= 8; ++p)
        for (int32_t v = 1; v <= 10; ++v) store_history_variable_(e, kHexl, p, v, 0.5 * e + p - v);
    for (int64_t j = 1; j <= 3LL * ig(kNodeCount); ++j)
      db_at(slot::ip_node_velo, j) = std::sin(0.7 * static_cast<double>(j));
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    init_mapping_();
    omp_set_num_threads(before);
    std::vector<double> out;
    for (int32_t e = 65; e <= 64 + 125; ++e)
      for (int32_t p = 1; p <= 8; ++p) {
        std::array<double, 6> s{}, eps{};
        get_stress_tensor_(e, kHexl, p, s);
        get_strain_tensor_(e, kHexl, p, eps);
        out.insert(out.end(), s.begin(), s.end());
        out.insert(out.end(), eps.begin(), eps.end());
        for (int32_t v = 1; v <= 10; ++v) {
          double h = 0.0;
          get_history_variable_(e, kHexl, p, v, h);
          out.push_back(h);
        }
        out.push_back(ip_initial_volume_(e, kHexl, p));
      }
    for (int64_t j = 1; j <= 3LL * ig(kNodeCount); ++j) out.push_back(db_at(slot::ip_node_velo, j));
    return out;
  }
};

TEST_F(StateMappingThreads, SameStateForAnyThreadCount) {
  const std::vector<double> one = mapped_state(1);
  TearDown();
  SetUp();
  const std::vector<double> three = mapped_state(3);
  ASSERT_EQ(one.size(), three.size());
  for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], three[i]) << i;
}

// Two source elements that both hold every target point, the unit cube and
// a cube of edge 2 around it: the one stored first wins, whichever it is.
class OverlappingSources : public BuildTest, public testing::WithParamInterface<bool> {};
TEST_P(OverlappingSources, FirstStoredHolderWins) {
  const bool small_first = GetParam();
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"source\"\n1, 1\n*PART\n\"target\"\n2, 1\n"
    << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*NODE\n";
  const double size[3] = {1.0, 2.0, 0.5};
  for (int b = 0; b < 3; ++b)
    for (int k = 0; k < 8; ++k) {
      const int i = (k == 1 || k == 2 || k == 5 || k == 6) ? 1 : 0,
                j = (k == 2 || k == 3 || k == 6 || k == 7) ? 1 : 0;
      const double lo = b == 2 ? 0.25 : 0.0;
      d << 10 * b + k + 1 << ", " << lo + i * size[b] << ", " << lo + j * size[b] << ", "
        << lo + (k >= 4 ? size[b] : 0.0) << "\n";
    }
  const int first = small_first ? 0 : 1, second = 1 - first;
  d << "*ELEMENT_SOLID\n";
  for (int b : {first, second, 2}) {
    d << b + 1 << ", " << (b == 2 ? 2 : 1);
    for (int k = 1; k <= 8; ++k) d << ", " << 10 * b + k;
    d << "\n";
  }
  d << remap("1, 2, 0, 1, 0, 0, 0, 0") << "*END\n";
  read_deck_text(d.str());
  run_build_to_initial_states();
  // Element index 1 is the first stored; its stress is 1, the other's 2.
  for (int32_t p = 1; p <= 8; ++p) {
    set_stress_tensor_(1, kHexl, p, std::array<double, 6>{1, 1, 1, 0, 0, 0});
    set_stress_tensor_(2, kHexl, p, std::array<double, 6>{2, 2, 2, 0, 0, 0});
  }
  init_mapping_();
  for (int32_t p = 1; p <= 8; ++p) {
    std::array<double, 6> t{};
    get_stress_tensor_(3, kHexl, p, t);
    EXPECT_EQ(t[0], 1.0) << p;
  }
}
INSTANTIATE_TEST_SUITE_P(Orders, OverlappingSources, testing::Bool());

}  // namespace
