// The fragment search on built models: fragments joined through corner nodes
// and split copies of one copy group, their sums against closed forms
// (rigid motion, uniform box), the driver's conditions, node groups and the
// clean-up of light fragments.
#include "mesh/splitting/fragments.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analyses/fragment_model.h"
#include "database.h"
#include "element_state.h"
#include "file_names.h"
#include "globals.h"
#include "mesh/splitting/csoft.h"
#include "mesh/splitting/node_splitting.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_placeholders.h"
#include "model/build/build_test_support.h"
#include "numerics.h"
#include "output/output_driver.h"
#include "split_mesh_deck.h"
#include "units.h"

void compute_face_area_(int32_t flag);

namespace {

constexpr const char* kHead = "*TIME\n0.01, 0.0, 0.0, 0.001\n*OUTPUT\n0.001, 0.001, 0.0, 1\n";

class Fragments : public BuildTest {
 protected:
  void build(const SplitDeck& deck) {
    read_deck_text(deck.str(kHead));
    run_build_to_initial_states();
    // The fragment arrays, as the end of the build makes them for fragment output.
    ASSERT_EQ(ig(kFragmentListOutput) & 1, 1);
    const int64_t e = ig(kElementCount);
    if (db_view(slot::ip_frag_num).size() == 0) {
      db_expand(slot::ip_frag_num, e);
      db_expand(slot::ip_frag_list, e);
      db_expand(slot::ip_frag_mass, e);
      db_expand(slot::ip_frag_cog, 3 * e);
      db_expand(slot::ip_frag_velo, 3 * e);
      db_expand(slot::ip_frag_spin, 3 * e);
      db_expand(slot::ip_frag_shape, 9 * e);
    }
  }
  int32_t nodes() { return ig(kNodeCount); }
  void search(int32_t mode = kFragmentMode) {
    std::vector<int32_t> mask(nodes(), 0);
    node_splitting_fragment_distribution_zek_(mask, mode, {});
  }
  int32_t count() { return ig(kElementFragmentCount); }
  // Element user IDs of each fragment in list order.
  std::vector<std::vector<int32_t>> lists() {
    std::vector<std::vector<int32_t>> out;
    int64_t at = 1;
    for (int32_t f = 1; f <= count(); ++f) {
      out.emplace_back();
      for (int32_t k = 0; k < db_at(slot::ip_frag_num, f); ++k)
        out.back().push_back(db_at(slot::ip_frag_list, at++));
    }
    return out;
  }
  float frag(slot::S s, int32_t f, int32_t width, int32_t k) {
    return db_at(s, int64_t{width} * (f - 1) + k);
  }
  // A row of `blocks` unit hexahedra of the cohesive material 21 (strength
  // 10, the given cohesive energy) split along their interfaces, every split
  // copy put in the copy group `copy_of`(its element), and every split face
  // pair opened (exterior, not static, with its area and normal). Returns the
  // pairs, lower face first, in face order.
  template <class CopyOf>
  std::vector<std::pair<int32_t, int32_t>> cohesive_block(int32_t blocks, double energy,
                                                          CopyOf copy_of) {
    SplitDeck d;
    d.block(blocks, 1, 1, 1.0);
    build(d);
    const int32_t m = element_mat_id_(1, 2);
    db_at(slot::ip_mat_type, m) = 21;
    db_at(slot::ip_mat_parm, 200LL * (m - 1) + split::kParmStrength21) = 10.0;
    db_at(slot::ip_mat_parm, 200LL * (m - 1) + split::kParmCohesiveEnergy) = energy;
    init_node_splitting_csoft_();
    for (int32_t q = 1; q < split::ptr(split::count() + 1); ++q) {
      const int32_t copy = copy_of(split::field(q, split::kElement));
      if (copy > 0) split::field(q, split::kCopy) = copy;
    }
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      if (db_at(slot::ip_split_face_neigh, f) > f)
        pairs.emplace_back(f, db_at(slot::ip_split_face_neigh, f));
    for (const auto& [k, b] : pairs) {
      db_at(slot::ip_face_ext, k) = db_at(slot::ip_face_ext, b) = 1;
      db_at(slot::ip_face_static, k) = db_at(slot::ip_face_static, b) = 0;
    }
    compute_face_area_(0);
    return pairs;
  }
};

// The single-fragment block in rigid motion: velocity and spin come back.
TEST_F(Fragments, ABlockInRigidMotionHasItsVelocityAndSpin) {
  SplitDeck deck;
  deck.block(3, 2, 2, 1.0, [](int32_t) { return 2; });
  build(deck);
  const double V[3] = {1.0, -2.0, 3.0}, w[3] = {10.0, -20.0, 30.0}, o[3] = {1.5, 1.0, 1.0};
  for (int32_t n = 1; n <= nodes(); ++n) {
    double r[3], c[3];
    for (int k = 0; k < 3; ++k) r[k] = db_at(slot::ip_node_coord, 3LL * (n - 1) + k + 1) - o[k];
    cross_(w, r, c);
    for (int k = 0; k < 3; ++k) db_at(slot::ip_node_velo, 3LL * (n - 1) + k + 1) = V[k] + c[k];
  }
  search();
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(db_at(slot::ip_frag_num, 1), 12);
  double mass = 0.0;
  for (int32_t n = 1; n <= nodes(); ++n) mass += db_at(slot::ip_node_mass, n);
  EXPECT_NEAR(frag(slot::ip_frag_mass, 1, 1, 1), mass, 1e-6 * mass);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(frag(slot::ip_frag_cog, 1, 3, k + 1), o[k], 1e-6);
    EXPECT_NEAR(frag(slot::ip_frag_velo, 1, 3, k + 1), V[k], 1e-6 * 30.0);
    EXPECT_NEAR(frag(slot::ip_frag_spin, 1, 3, k + 1), w[k], 1e-6 * 30.0);
  }
  // The box of the block: edges 3, 2, 2 along the axes (up to sign and order
  // of the two equal edges), volume 12.
  double edges[3];
  for (int k = 0; k < 3; ++k) {
    double l2 = 0.0;
    for (int i = 1; i <= 3; ++i) l2 += std::pow(frag(slot::ip_frag_shape, 1, 9, 3 * k + i), 2);
    edges[k] = std::sqrt(l2);
  }
  EXPECT_NEAR(edges[0] * edges[1] * edges[2], 12.0, 1e-4);
}

// A block of 9261 nodes: its mass, centre and momentum come out to the
// rounding of one 32-bit value, not the drift of 9261 additions in 32 bits.
TEST_F(Fragments, ALargeFragmentKeepsItsMassToTheLastPlace) {
  SplitDeck deck;
  deck.block(20, 20, 20, 0.05, [](int32_t) { return 2; });
  build(deck);
  double mass = 0.0, mx = 0.0;
  for (int32_t n = 1; n <= nodes(); ++n) {
    const double m = db_at(slot::ip_node_mass, n);
    db_at(slot::ip_node_velo, 3LL * n - 2) = 3.0;
    mass += m;
    mx += m * db_at(slot::ip_node_coord, 3LL * n - 2);
  }
  search();
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(frag(slot::ip_frag_mass, 1, 1, 1), static_cast<float>(mass));
  EXPECT_EQ(frag(slot::ip_frag_cog, 1, 3, 1), static_cast<float>(mx / mass));
  EXPECT_EQ(frag(slot::ip_frag_velo, 1, 3, 1), 3.0f);
}

TEST_F(Fragments, TheBoxOfAUniformBoxHasItsEdges) {
  struct Row {
    double a, b, c;
  } rows[] = {{3.0, 2.0, 1.0}, {1.0, 1.0, 1.0}, {0.5, 4.0, 2.0}, {2.0, 2.0, 7.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << " x " << r.b << " x " << r.c);
    const double m = 5.0, v = r.a * r.b * r.c;
    // The box turned about z by 30 degrees.
    const double ct = std::cos(0.5235987755982988), st = std::sin(0.5235987755982988);
    const double axes[3][3] = {{ct, st, 0.0}, {-st, ct, 0.0}, {0.0, 0.0, 1.0}};
    const double p[3] = {m * (r.b * r.b + r.c * r.c) / 12, m * (r.a * r.a + r.c * r.c) / 12,
                         m * (r.a * r.a + r.b * r.b) / 12};
    double t[9] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) t[i + 3 * j] += p[k] * axes[k][i] * axes[k][j];
    float shape[9];
    const float z[3] = {};
    write_fragment_model_(1, 0, 0, z, z, z, static_cast<float>(m), v, t, shape);
    const double edge[3] = {r.a, r.b, r.c};
    // Each edge vector lies along one box axis with that axis's edge length.
    bool used[3] = {};
    for (int k = 0; k < 3; ++k) {
      const double l = std::sqrt(shape[3 * k] * shape[3 * k] + shape[3 * k + 1] * shape[3 * k + 1] +
                                 shape[3 * k + 2] * shape[3 * k + 2]);
      bool found = false;
      for (int a = 0; a < 3 && !found; ++a) {
        if (used[a] || std::abs(l - edge[a]) > 1e-5 * edge[a]) continue;
        const double along = std::abs(shape[3 * k] * axes[a][0] + shape[3 * k + 1] * axes[a][1] +
                                      shape[3 * k + 2] * axes[a][2]);
        const bool equal = std::abs(edge[a] - edge[(a + 1) % 3]) < 1e-12 ||
                           std::abs(edge[a] - edge[(a + 2) % 3]) < 1e-12;
        if (!equal && std::abs(along - l) > 1e-5 * l) continue;
        used[a] = found = true;
      }
      EXPECT_TRUE(found) << "edge vector " << k << " of length " << l;
    }
  }
}

// A box of edges 2, 1, 0.5 along x, y, z (mass 12, volume 1): its moments
// 1.25, 4.25 and 5 put the first box axis along z (edge 0.5) and the second
// along x (edge 2). Written as keyword text on unit 600 + 3.
TEST_F(Fragments, AFragmentWrittenAsKeywordTextIsItsBoxAndMotion) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kestrom_fragment_text_" + std::to_string(::getpid()) + ".k"))
                               .string();
  ASSERT_TRUE(unit_open(603, path, UnitMode::kWrite));
  const double t[9] = {1.25, 0, 0, 0, 4.25, 0, 0, 0, 5.0};
  const float cog[3] = {1.0f, 2.0f, 3.0f}, velo[3] = {4.0f, 5.0f, 6.0f},
              spin[3] = {0.5f, -0.25f, 2.0f};
  float shape[9];
  write_fragment_model_(7, 3, 1, cog, velo, spin, 12.0f, 1.0, t, shape);
  // A degenerate box writes nothing; write flag 0 writes nothing.
  const double zero[9] = {};
  write_fragment_model_(8, 3, 1, cog, velo, spin, 12.0f, 1.0, zero, shape);
  write_fragment_model_(9, 3, 0, cog, velo, spin, 12.0f, 1.0, t, shape);
  unit_close(603);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::filesystem::remove(path);
  const std::vector<std::string> want = {
      "*COORDINATE_SYSTEM_FIXED",
      "         7, 0.10000000E+001, 0.20000000E+001, 0.30000000E+001",
      " 0.00000000E+000, 0.00000000E+000, 0.10000000E+001, 0.10000000E+001, 0.00000000E+000,"
      " 0.00000000E+000",
      "*GEOMETRY_BOX",
      "         7,         7",
      "-0.25000000E+000,-0.10000000E+001,-0.50000000E+000, 0.25000000E+000, 0.10000000E+001,"
      " 0.50000000E+000",
      "*COMPONENT_BOX",
      "         7,         7,         1,         1,         1,         7",
      "-0.25000000E+000,-0.10000000E+001,-0.50000000E+000, 0.25000000E+000, 0.10000000E+001,"
      " 0.50000000E+000",
      "*INITIAL_VELOCITY",
      "         6,         7, 0.40000000E+001, 0.50000000E+001, 0.60000000E+001, 0.50000000E+000,"
      "-0.25000000E+000, 0.20000000E+001",
      " 0.10000000E+001, 0.20000000E+001, 0.30000000E+001",
  };
  EXPECT_EQ(lines, want);
}

TEST_F(Fragments, DegenerateTensorsGiveAZeroBox) {
  const float z[3] = {};
  const double zero[9] = {};
  // Two unit masses at x = +-1: moments (0, 2, 2), no box.
  const double line[9] = {0, 0, 0, 0, 2, 0, 0, 0, 2};
  for (const double* t : {zero, line}) {
    float shape[9];
    std::fill(shape, shape + 9, 99.0f);
    write_fragment_model_(1, 0, 0, z, z, z, 1.0f, 1.0, t, shape);
    for (float s : shape) EXPECT_EQ(s, 0.0f);
  }
}

// Rows of hexahedra along x in the plain part (ID 2), which does not split.
SplitDeck row(int32_t n, bool reversed = false) {
  SplitDeck d;
  auto id = [=](int32_t i, int32_t j, int32_t k) {
    const int32_t p = i + (n + 1) * (j + 2 * k);
    return reversed ? 4 * (n + 1) - p : p + 1;
  };
  for (int32_t k = 0; k <= 1; ++k)
    for (int32_t j = 0; j <= 1; ++j)
      for (int32_t i = 0; i <= n; ++i) d.node(id(i, j, k), i, j, k);
  for (int32_t i = 0; i < n; ++i)
    d.hexahedron(i + 1, 2,
                 {id(i, 0, 0), id(i + 1, 0, 0), id(i + 1, 1, 0), id(i, 1, 0), id(i, 0, 1),
                  id(i + 1, 0, 1), id(i + 1, 1, 1), id(i, 1, 1)});
  return d;
}

TEST_F(Fragments, TheListFollowsTheFrontierFromTheLowestNode) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "forward");
    TearDown();
    SetUp();
    build(row(4, reversed));
    search();
    ASSERT_EQ(count(), 1);
    const std::vector<int32_t> want =
        reversed ? std::vector<int32_t>{4, 3, 2, 1} : std::vector<int32_t>{1, 2, 3, 4};
    EXPECT_EQ(lists()[0], want);
  }
}

TEST_F(Fragments, FailedElementsJoinNothingButCountInTheVolume) {
  build(row(3));
  set_failure_flag_(2, 2, 1);
  search();
  ASSERT_EQ(count(), 2);
  EXPECT_EQ(lists()[0], std::vector<int32_t>{1});
  EXPECT_EQ(lists()[1], std::vector<int32_t>{3});
  // Element 2's first node lies on the first fragment: its volume goes there.
  double e[2];
  for (int f = 1; f <= 2; ++f) {
    double p = 1.0;
    for (int k = 0; k < 3; ++k) {
      double l2 = 0.0;
      for (int i = 1; i <= 3; ++i) l2 += std::pow(frag(slot::ip_frag_shape, f, 9, 3 * k + i), 2);
      p *= std::sqrt(l2);
    }
    e[f - 1] = p;
  }
  EXPECT_NEAR(e[0], 2.0, 1e-5);
  EXPECT_NEAR(e[1], 1.0, 1e-5);
}

TEST_F(Fragments, BlocksSharingOneCornerNodeAreOneFragment) {
  SplitDeck d;
  auto cube = [&](int32_t id, double o, std::vector<int32_t> ids) {
    const double p[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int k = 0; k < 8; ++k)
      if (ids[k] != 7 || id == 1) d.node(ids[k], p[k][0] + o, p[k][1] + o, p[k][2] + o);
    d.hexahedron(id, 2, ids);
  };
  cube(1, 0.0, {1, 2, 3, 4, 5, 6, 7, 8});
  cube(2, 1.0, {7, 12, 13, 14, 15, 16, 17, 18});
  build(d);
  search();
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(lists()[0], (std::vector<int32_t>{1, 2}));
}

// Two splittable hexahedra: every element has its own copies, joined through
// their copy groups only.
TEST_F(Fragments, SplitCopiesJoinWithinTheirCopyGroup) {
  SplitDeck d;
  d.block(2, 1, 1, 1.0);
  build(d);
  ASSERT_EQ(ig(kSplitRecordCount), 4);
  search();
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(db_at(slot::ip_frag_num, 1), 2);
  // The copies of element 2 move into a group of their own.
  for (int32_t r = 1; r < split::ptr(split::count() + 1); ++r)
    if (split::field(r, split::kElement) == 2) split::field(r, split::kCopy) = 2;
  search();
  ASSERT_EQ(count(), 2);
  EXPECT_EQ(db_at(slot::ip_frag_num, 1), 1);
  EXPECT_EQ(db_at(slot::ip_frag_num, 2), 1);
  double mass = 0.0;
  for (int32_t n = 1; n <= nodes(); ++n) mass += db_at(slot::ip_node_mass, n);
  EXPECT_FLOAT_EQ(frag(slot::ip_frag_mass, 1, 1, 1), static_cast<float>(0.5 * mass));
}

TEST_F(Fragments, AMasslessFragmentTakesTheMeanOfItsNodes) {
  build(row(1));
  for (int32_t n = 1; n <= nodes(); ++n) {
    db_at(slot::ip_node_mass, n) = 0.0;
    db_at(slot::ip_node_velo, 3LL * n - 2) = n;  // mean 4.5
  }
  search();
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(frag(slot::ip_frag_mass, 1, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(frag(slot::ip_frag_cog, 1, 3, 1), 0.5f);
  EXPECT_FLOAT_EQ(frag(slot::ip_frag_velo, 1, 3, 1), 4.5f);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(frag(slot::ip_frag_spin, 1, 3, k), 0.0f);
  for (int k = 1; k <= 9; ++k) EXPECT_TRUE(std::isfinite(frag(slot::ip_frag_shape, 1, 9, k)));
}

// Group mode: an element with a masked node joins nothing; nodes of no
// usable element form groups of their own, more groups than elements.
TEST_F(Fragments, GroupModeGrowsTheArraysToTheGroupsFound) {
  build(row(1));
  std::vector<int32_t> mask(nodes(), 0);
  mask[0] = 1;
  std::vector<int32_t> result(nodes(), -5);
  node_splitting_fragment_distribution_zek_(mask, kGroupMode, result);
  ASSERT_EQ(count(), 7);
  EXPECT_GE(db_view(slot::ip_frag_mass).size(), 7);
  EXPECT_EQ(result[0], 0);
  for (int32_t n = 2; n <= 8; ++n) EXPECT_EQ(result[n - 1], n - 1);
  for (int32_t f = 1; f <= 7; ++f) EXPECT_EQ(db_at(slot::ip_frag_num, f), 0);
}

TEST_F(Fragments, TheDriverSearchesOnlyWhenAFrameIsDue) {
  build(row(2));
  auto poison = [] {
    db_at(slot::ip_frag_num, 1) = 77;
    db_at(slot::ip_frag_mass, 1) = 77.0f;
  };
  // A benchmark run without an output folder lists no fragments.
  const int32_t benchmark_found = output_folder_prefix().empty() ? 0 : 1;
  struct Row {
    const char* what;
    int32_t bits;
    double accumulator, time;
    int32_t forced, terminate, benchmark;
    int32_t fragments;
    int32_t springback = 0;
  } rows[] = {
      {"bit 0 clear", 2, 1.0, 0.0, 0, 0, 0, 0},
      {"no frame due", 1, 0.0, 0.0, 0, 0, 0, 0},
      {"interval reached", 1, 1.0, 0.0, 0, 0, 0, 1},
      // Past the end time the frame comes with the terminate flag of the
      // cycle that ends the run (below), not in the cycle in which a
      // springback phase ends there.
      {"end time passed", 1, 0.0, 1.0, 0, 0, 0, 0},
      {"end time passed, terminating", 1, 0.0, 1.0, 0, 1, 0, 1},
      // Springback runs on past the end time without frames.
      {"end time passed, springback on", 1, 0.0, 1.0, 0, 0, 0, 0, 1},
      {"forced frame", 1, 0.0, 0.0, 1, 0, 0, 1},
      {"termination pending", 1, 0.0, 0.0, 0, 1, 0, 1},
      {"benchmark run", 1, 1.0, 0.0, 0, 0, 1, benchmark_found},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    poison();
    ig(kElementFragmentCount) = 5;
    ig(kFragmentListOutput) = r.bits;
    rg(kResultInterval) = 0.5;
    rg(kResultAccumulator) = r.accumulator;
    rg(kTerminationTime) = 0.5;
    rg(kCurrentTime) = r.time;
    ig(kOutputNowRequest) = r.forced;
    ig(kTerminateFlag) = r.terminate;
    ig(kBenchmarkRun) = r.benchmark;
    ig(kSpringbackActive) = r.springback;
    node_splitting_fragment_distribution_();
    EXPECT_EQ(count(), r.fragments);
    EXPECT_EQ(result_frame_due(), r.bits == 2 || r.fragments == 1 || r.benchmark == 1)
        << "the output and the search agree on the frame";
    EXPECT_EQ(db_at(slot::ip_frag_num, 1), r.fragments == 0 ? 77 : 2);
    EXPECT_EQ(db_at(slot::ip_frag_mass, 1),
              r.fragments == 0 ? 77.0f : db_at(slot::ip_frag_mass, 1));
  }
  ig(kBenchmarkRun) = 0;
  ig(kSpringbackActive) = 0;
  ig(kOutputNowRequest) = ig(kTerminateFlag) = 0;
}

TEST_F(Fragments, ACleanUpActsOnceAtTheFirstSearchAtOrAfterItsTime) {
  build(row(2));
  // One command on the part of the row, both minimums 0.
  db_expand(slot::ip_frag_iclean, 10);
  db_expand(slot::ip_frag_rclean, 10);
  ig(kFragmentCleanupCount) = 1;
  db_at(slot::ip_frag_iclean, 1) = element_pid_(1, 2);
  db_at(slot::ip_frag_rclean, 1) = 1.0e-3;
  rg(kCurrentTime) = 0.5e-3;
  search();
  EXPECT_EQ(element_fail_(1, 2), 0) << "before its time";
  search(kGroupMode);
  EXPECT_EQ(element_fail_(1, 2), 0);
  rg(kCurrentTime) = 1.5e-3;
  search(kGroupMode);
  EXPECT_EQ(element_fail_(1, 2), 0) << "node groups leave the clean-up alone";
  EXPECT_EQ(db_at(slot::ip_frag_rclean, 1), 1.0e-3);
  search();
  EXPECT_EQ(element_fail_(1, 2), 1);
  EXPECT_EQ(element_fail_(2, 2), 1);
  EXPECT_EQ(db_at(slot::ip_frag_rclean, 1), 1e20);
  // Used up: elements switched back on stay on.
  set_failure_flag_(1, 2, 0);
  set_failure_flag_(2, 2, 0);
  search();
  EXPECT_EQ(element_fail_(1, 2), 0);
}

TEST_F(Fragments, ACleanUpSparesHeavyAndFastFragments) {
  build(row(2));
  db_expand(slot::ip_frag_iclean, 10);
  db_expand(slot::ip_frag_rclean, 10);
  ig(kFragmentCleanupCount) = 1;
  db_at(slot::ip_frag_iclean, 1) = element_pid_(1, 2);
  double mass = 0.0;
  for (int32_t n = 1; n <= nodes(); ++n) mass += db_at(slot::ip_node_mass, n);
  db_at(slot::ip_frag_rclean, 2) = 0.5 * mass;  // the fragment is heavier
  rg(kCurrentTime) = 0.0;
  search();
  EXPECT_EQ(element_fail_(1, 2), 0);
}

}  // namespace

namespace {

// A shell hanging off the row: its own nodes never seed a fragment and it
// joins no list.
TEST_F(Fragments, ShellsNeverBelongToAFragment) {
  SplitDeck d = row(2);
  d.node(100, -1.0, 0.0, 0.0);
  d.node(101, -1.0, 1.0, 0.0);
  d.more_materials = "*MAT_RIGID\n\"rigid\"\n4, 7850.0, 2.1e11, 0.3\n*PART\n\"shell\"\n4, 4\n";
  d.element("ELEMENT_SHELL", 10, 4, {100, 1, 4, 101});
  build(d);
  search();
  ASSERT_EQ(count(), 1) << "nodes of the shell alone seed nothing";
  std::vector<int32_t> members = lists()[0];
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<int32_t>{1, 2}));
}

}  // namespace

namespace {

// Two 27-node hexahedra side by side that share only the centre node of
// their common face, a higher-order node of both: two fragments. Sharing a
// corner as well joins them.
TEST_F(Fragments, OnlyAHigherOrderNodeSharedLeavesTwoFragments) {
  for (bool corner : {false, true}) {
    SCOPED_TRACE(corner ? "and a corner" : "only the face centre");
    TearDown();
    SetUp();
    SplitDeck d;
    std::vector<int32_t> a, b;
    int32_t next = 1, centre = 0, shared_corner = 0;
    for (int32_t k = 1; k <= 27; ++k) {
      double pt[4] = {};
      solid_node_point_(4, k, pt);
      const double p[3] = {0.5 * (pt[0] + 1.0), 0.5 * (pt[1] + 1.0), 0.5 * (pt[2] + 1.0)};
      d.node(next, p[0], p[1], p[2]);
      if (p[0] == 1.0 && p[1] == 0.5 && p[2] == 0.5) centre = next;
      if (p[0] == 1.0 && p[1] == 0.0 && p[2] == 0.0) shared_corner = next;
      a.push_back(next++);
    }
    for (int32_t k = 1; k <= 27; ++k) {
      double pt[4] = {};
      solid_node_point_(4, k, pt);
      const double p[3] = {1.0 + 0.5 * (pt[0] + 1.0), 0.5 * (pt[1] + 1.0), 0.5 * (pt[2] + 1.0)};
      if (p[0] == 1.0 && p[1] == 0.5 && p[2] == 0.5) {
        b.push_back(centre);
        continue;
      }
      if (corner && p[0] == 1.0 && p[1] == 0.0 && p[2] == 0.0) {
        b.push_back(shared_corner);
        continue;
      }
      d.node(next, p[0], p[1], p[2]);
      b.push_back(next++);
    }
    d.element("ELEMENT_QHEX", 1, 2, a);
    d.element("ELEMENT_QHEX", 2, 2, b);
    build(d);
    search();
    EXPECT_EQ(count(), corner ? 1 : 2);
  }
}

}  // namespace

namespace {

// A splittable block cracked into cubes of 2^3 elements, spinning: the
// fragment arrays come out bitwise equal for 1 and 4 threads.
TEST_F(Fragments, TheArraysDoNotDependOnTheThreadCount) {
  SplitDeck d;
  const int n = 6;
  d.block(n, n, n, 1.0);
  build(d);
  for (int32_t r = 1; r < split::ptr(split::count() + 1); ++r) {
    const int32_t e = split::field(r, split::kElement) - 1;
    const int i = e % n, j = (e / n) % n, k = e / (n * n);
    split::field(r, split::kCopy) = 1 + i / 2 + 3 * (j / 2 + 3 * (k / 2));
  }
  for (int32_t q = 1; q <= nodes(); ++q) {
    const double y = db_at(slot::ip_node_coord, 3LL * q - 1);
    const double x = db_at(slot::ip_node_coord, 3LL * q - 2);
    db_at(slot::ip_node_velo, 3LL * q - 2) = -7.0 * y + 0.1 * x;
    db_at(slot::ip_node_velo, 3LL * q - 1) = 7.0 * x;
  }
  auto run = [&](int threads) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    search();
    omp_set_num_threads(before);
    std::vector<float> out;
    for (slot::S k : {slot::ip_frag_mass, slot::ip_frag_cog, slot::ip_frag_velo, slot::ip_frag_spin,
                      slot::ip_frag_shape}) {
      auto view = db_view(k);
      out.insert(out.end(), view.data(), view.data() + view.size());
    }
    for (int32_t f = 1; f <= count(); ++f)
      out.push_back(static_cast<float>(db_at(slot::ip_frag_num, f)));
    for (const std::vector<int32_t>& l : lists())
      for (int32_t id : l) out.push_back(static_cast<float>(id));
    return out;
  };
  const std::vector<float> one = run(1);
  EXPECT_EQ(count(), 27);
  // The first fragment is element 1's cube: element 1 from its first copy,
  // then the other seven through the copy groups at its corners, in the
  // order of their copies (numbered element by element).
  EXPECT_EQ(lists()[0], (std::vector<int32_t>{1, 2, 7, 8, 37, 38, 43, 44}));
  for (int threads : {3, 4, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const std::vector<float> other = run(threads);
    ASSERT_EQ(one.size(), other.size());
    for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], other[i]) << "entry " << i;
  }
}

}  // namespace

namespace {

// The copies of the second of two blocks form their own copy group; those of
// the first keep theirs.
int32_t second_in_its_own_group(int32_t element) { return element == 2 ? 2 : 0; }

// Two splittable hexahedra of a cohesive material whose copies lie in two
// copy groups, their split pair opened: the pair joins them while its law
// still carries traction and lets them apart once it reaches the critical
// opening or carries no law.
TEST_F(Fragments, ACohesivePairJoinsItsSidesWhileItsLawHolds) {
  const double energy = 4.5;  // strength 10: delta_c = G / (0.45 sigma_c) = 1
  struct Row {
    const char* what;
    double energy, largest, opening;
    bool failed;
    int32_t fragments;
  } rows[] = {
      {"closed, never opened", energy, 0.0, 0.0, false, 1},
      {"on the stiff branch", energy, 0.05, 0.05, false, 1},
      {"softening", energy, 0.5, 0.4, false, 1},
      {"largest opening not a number", energy, std::nan(""), 0.05, false, 1},
      {"at the critical opening", energy, 1.0, 1.0, false, 2},
      {"apart beyond it in this cycle", energy, 0.5, 1.2, false, 2},
      {"pressed together within it", energy, 0.5, -0.4, false, 1},
      // A pair that overshot the critical opening keeps a largest opening
      // below it; faces that have since passed each other hold nothing.
      {"passed each other beyond it", energy, 0.99, -2.0, false, 2},
      // delta_c = 0.01 on faces of size 1: an overlap of 0.05 is a closed
      // crack, one of 0.5 faces that have passed each other.
      {"pressed deeper than it, shallow for the face", 0.045, 0.005, -0.05, false, 1},
      {"passed each other, deep for the face", 0.045, 0.0099, -0.5, false, 2},
      {"no cohesive law", 0.0, 0.0, 0.0, false, 2},
      {"one side failed", energy, 0.5, 0.4, true, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TearDown();
    SetUp();
    const auto pairs = cohesive_block(2, r.energy, second_in_its_own_group);
    ASSERT_FALSE(pairs.empty());
    const auto [k, b] = pairs.front();
    db_at(slot::ip_split_csoft, 5LL * (k - 1) + 3) = r.largest;
    for (int c = 1; c <= 3; ++c)
      db_at(slot::ip_face_center, 3LL * (b - 1) + c) =
          db_at(slot::ip_face_center, 3LL * (k - 1) + c) +
          r.opening * db_at(slot::ip_face_norm, 3LL * (k - 1) + c);
    // A failed element's own copies belong to no active element.
    std::vector<int32_t> mask(nodes(), 0);
    if (r.failed) {
      set_failure_flag_(2, 2, 1);
      std::array<int32_t, 64> en{};
      const int32_t k2 = element_nodes_(2, 2, std::span<int32_t>(en));
      for (int32_t a = 0; a < k2; ++a) mask[en[a] - 1] = 1;
    }
    node_splitting_fragment_distribution_zek_(mask, kFragmentMode, {});
    EXPECT_EQ(count(), r.fragments);
    if (r.fragments == 2) {
      EXPECT_EQ(lists()[0].size(), 1u);
      EXPECT_EQ(lists()[1].size(), 1u);
    } else if (!r.failed) {
      EXPECT_EQ(lists()[0], (std::vector<int32_t>{1, 2}));
    } else {
      EXPECT_EQ(lists()[0], std::vector<int32_t>{1}) << "a failed side joins nothing";
    }
  }
}

}  // namespace

namespace {

// The same cohesive pair driven through the cohesive law cycle by cycle
// (openings in delta_c = 1 along the lower face's normal): once it has been
// apart beyond the critical opening it has parted, and its two sides stay two
// fragments wherever its faces go afterwards, pressed together or passed
// through each other, though the law itself acts again on closing.
TEST_F(Fragments, ACohesivePairOnceApartBeyondItsLawNeverJoinsAgain) {
  struct Row {
    const char* what;
    std::vector<double> openings;  // one per cycle of the law, the last one at the search
    bool parted;
    int32_t fragments;
    bool negative_normal = false;  // the lower face's normal turned into the negative octant
  } rows[] = {
      {"softening, then pressed together", {0.05, 0.5, -0.4}, false, 1},
      {"softening, then deep inside the shallow-overlap band", {0.05, 0.9, -0.2}, false, 1},
      {"apart beyond it, then pressed together", {0.05, 0.9, 1.5, -0.4}, true, 2},
      {"apart beyond it, then back on the law", {0.05, 0.9, 1.5, 0.3}, true, 2},
      {"apart beyond it, then closed exactly", {0.05, 1.5, 0.0, 0.0}, true, 2},
      {"apart beyond it at once, then overlapping", {2.0, -0.2}, true, 2},
      {"just opened, the faces coinciding", {0.0}, false, 1, true},
      {"coinciding, softening, coinciding again", {0.0, 0.5, 0.0}, false, 1, true},
      {"apart beyond it, then the faces coinciding again", {0.05, 1.5, 0.0}, true, 2, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TearDown();
    SetUp();
    const auto pairs = cohesive_block(2, 4.5, second_in_its_own_group);
    ASSERT_EQ(ig(kCohesiveSoftening), 1);
    ASSERT_FALSE(pairs.empty());
    const auto [k, b] = pairs.front();
    if (r.negative_normal)
      for (int c = 1; c <= 3; ++c) db_at(slot::ip_face_norm, 3LL * (k - 1) + c) = -1.0 / std::sqrt(3.0);
    const double* record = &db_at(slot::ip_split_csoft, 5LL * (k - 1) + 1);
    double last_force = 0.0;
    for (double u : r.openings) {
      for (int c = 1; c <= 3; ++c)
        db_at(slot::ip_face_center, 3LL * (b - 1) + c) =
            db_at(slot::ip_face_center, 3LL * (k - 1) + c) +
            u * db_at(slot::ip_face_norm, 3LL * (k - 1) + c);
      node_splitting_csoft_();
      last_force = std::fabs(record[4]);
    }
    EXPECT_EQ(csoft::parted(record), r.parted);
    EXPECT_LT(record[2], 1.0) << "the largest opening stays below the critical opening";
    if (r.openings.back() > 0.0 && r.openings.back() < 1.0)
      EXPECT_GT(last_force, 0.0) << "the law acts on the closed pair again";
    search();
    EXPECT_EQ(count(), r.fragments);
    if (r.fragments == 2) {
      ASSERT_EQ(lists().size(), 2u);
      EXPECT_EQ(lists()[0].size(), 1u);
      EXPECT_EQ(lists()[1].size(), 1u);
    }
  }
}

}  // namespace

namespace {

// Three blocks in a row, every block its own copy group, joined only by the
// cohesive pairs of their two interfaces (delta_c = 1): the middle block lies
// on the boundary of as many fragments as pairs have parted, each pair parts
// for itself whatever the other does, and the fragments' masses always sum
// to the mesh's mass.
TEST_F(Fragments, PartedPairsAroundAMiddleBlockLeaveOneTwoOrThreeFragments) {
  struct Row {
    const char* what;
    std::vector<double> first, second;  // openings of the two pairs, cycle by cycle
    std::vector<size_t> sizes;          // elements per fragment, ascending
  } rows[] = {
      {"both softening", {0.05, 0.5}, {0.05, 0.8}, {3}},
      {"one parted and closed again", {0.05, 1.5, 0.0}, {0.05, 0.5, 0.5}, {1, 2}},
      {"the other parted at once", {0.05, 0.5, 0.5}, {2.0, 0.3, -0.1}, {1, 2}},
      {"both parted, both closed again", {1.5, 0.0, 0.0}, {0.05, 1.2, 0.0}, {1, 1, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TearDown();
    SetUp();
    const auto pairs = cohesive_block(3, 4.5, [](int32_t element) { return element; });
    ASSERT_EQ(ig(kCohesiveSoftening), 1);
    ASSERT_EQ(pairs.size(), 2u);
    for (size_t cycle = 0; cycle < r.first.size(); ++cycle) {
      for (size_t p = 0; p < 2; ++p) {
        const auto [k, b] = pairs[p];
        const double u = (p == 0 ? r.first : r.second)[cycle];
        for (int c = 1; c <= 3; ++c)
          db_at(slot::ip_face_center, 3LL * (b - 1) + c) =
              db_at(slot::ip_face_center, 3LL * (k - 1) + c) +
              u * db_at(slot::ip_face_norm, 3LL * (k - 1) + c);
      }
      node_splitting_csoft_();
    }
    search();
    std::vector<size_t> sizes;
    for (const auto& list : lists()) sizes.push_back(list.size());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, r.sizes);
    double mass = 0.0, sum = 0.0;
    for (int32_t n = 1; n <= nodes(); ++n) mass += db_at(slot::ip_node_mass, n);
    for (int32_t f = 1; f <= count(); ++f) sum += frag(slot::ip_frag_mass, f, 1, 1);
    EXPECT_NEAR(sum, mass, 1e-6 * mass);
  }
}

}  // namespace
