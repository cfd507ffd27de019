// Runs in-process: a two-part bar whose fine part is petrified from 1e-3 to
// 2e-3 while a constant force pulls its end. While on, the fine elements keep
// their shapes and leave the time step to the coarse part; the total
// momentum grows by the applied impulse; the switch lines name the times.
// Also the groups: two petrified parts sharing nodes form one group, a part
// cut by a failed element two; a negative activation time switches on only
// through the run-time command. The same bits at 1 and 8 threads, and a run
// continued from a dump taken while petrified ends with the same bits. A
// free tumbling block petrified throughout keeps its angular momentum.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "main_loop.h"
#include "mesh/activation/petrify.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "output/result_database.h"
#include "output_entry.h"
#include "petrify_deck.h"
#include "support/scratch_start.h"

namespace {

struct Result {
  std::string out;
  std::map<int32_t, std::array<double, 3>> x, v;
  std::vector<double> shape;  // node distances of the fine elements
  double momentum = 0.0, time = 0.0;
  double step = 0.0;      // the last step (cut to reach the end time)
  double previous = 0.0;  // the step before it
  int32_t cycles = 0;
};

class PetrifyRun : public BuildTest {
 protected:
  void build(const PetrifyBar& deck) {
    reset_result_database_for_tests();
    read_deck_text(deck.str());
    int32_t work_size = 0;
    build_model_stages(work_size);
  }
  Result run(const PetrifyBar& deck) {
    build(deck);
    return loop();
  }
  static Result loop() {
    testing::internal::CaptureStdout();
    main_loop_();
    std::fflush(stdout);
    Result r = collect();
    r.out = testing::internal::GetCapturedStdout();
    return r;
  }
  static Result collect() {
    Result r;
    for (int32_t k = 1; k <= ig(kNodeCount); ++k) {
      std::array<double, 3> x{}, v{};
      for (int c = 0; c < 3; ++c) {
        x[c] = db_at(slot::ip_node_coord, 3LL * (k - 1) + c + 1);
        v[c] = db_at(slot::ip_node_velo, 3LL * (k - 1) + c + 1);
      }
      r.x[k] = x;
      r.v[k] = v;
      r.momentum += db_at(slot::ip_node_mass, k) * v[0];
    }
    std::array<int32_t, 64> nodes{};
    for (int32_t e = 1; e <= 4; ++e) {
      element_nodes_(e, 2, nodes);
      for (int a = 0; a < 8; ++a)
        for (int b = 0; b < a; ++b) {
          double s = 0.0;
          for (int c = 0; c < 3; ++c) s += std::pow(r.x[nodes[a]][c] - r.x[nodes[b]][c], 2);
          r.shape.push_back(std::sqrt(s));
        }
    }
    r.step = rg(kTimeStep);
    r.previous = rg(kPreviousTimeStep);
    r.time = rg(kCurrentTime);
    r.cycles = ig(kRunCycleCounter);
    return r;
  }
  Result continue_from(int32_t number) {
    std::string name = (folder_ / "kestrom_database0.bin").string();
    name[name.size() - 5] = static_cast<char>('0' + number);
    start_scratch_run(folder_, 4096);
    reset_result_database_for_tests();
    dump_flag_ = 1;
    read_dump_file_(name);
    process_input_data_dump_();
    Result r = loop();
    dump_flag_ = 0;
    return r;
  }
  void restart() {
    TearDown();
    SetUp();
  }
  // Groups of the last rebuild.
  static int32_t groups() {
    int32_t g = 0;
    while (g + 1 < ig(kNodeCount) &&
           db_at(slot::ip_petrify_ptr, g + 2) > db_at(slot::ip_petrify_ptr, g + 1))
      ++g;
    return g;
  }
};

PetrifyBar held(double end) {
  PetrifyBar deck;
  deck.end = end;
  deck.extra = petrify_command(1, 1, "1.0e-3", "2.0e-3");
  return deck;
}

TEST_F(PetrifyRun, WhileOnTheFinePartKeepsItsShapeAndLeavesTheTimeStepToTheCoarsePart) {
  const Result a = run(held(1.4e-3));
  restart();
  const Result b = run(held(1.9e-3));
  ASSERT_EQ(a.shape.size(), b.shape.size());
  for (size_t k = 0; k < a.shape.size(); ++k)
    EXPECT_NEAR(b.shape[k], a.shape[k], 1e-12 * a.shape[k]) << k;
  restart();
  PetrifyBar free = held(1.4e-3);
  free.extra.clear();
  const Result c = run(free);
  // The elements are alike but four times longer in the coarse part.
  EXPECT_NEAR(a.previous / c.previous, 4.0, 0.04) << a.previous << " " << c.previous;
}

TEST_F(PetrifyRun, TheTotalMomentumGrowsByTheAppliedImpulseAndTheSwitchLinesNameTheTimes) {
  PetrifyBar deck = held(2.5e-3);
  const Result r = run(deck);
  // Velocities at half steps: the impulse up to half a step before the end.
  const double impulse = -deck.force * (r.time - 0.5 * r.step);
  EXPECT_NEAR(r.momentum, impulse, 1e-9 * std::abs(impulse));
  EXPECT_NE(r.out.find("\n Petrify ID 1 activated at time 0.100E-02" + std::string(14, ' ') + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("\n Petrify ID 1 deactivated at time 0.200E-02" + std::string(12, ' ') + "\n"),
      std::string::npos);
  EXPECT_EQ(groups(), 0) << "off again: no group";
}

TEST_F(PetrifyRun, TwoPetrifiedPartsSharingNodesFormOneGroup) {
  PetrifyBar deck;
  deck.extra = petrify_command(1, 1, "0.0", "0.0") + petrify_command(2, 2, "0.0", "0.0");
  build(deck);
  petrify_switch_();
  EXPECT_EQ(ig(kPetrifySwitched), 1);
  EXPECT_EQ(groups(), 1);
  EXPECT_EQ(db_at(slot::ip_petrify_ptr, 2), ig(kNodeCount) + 1);
  for (int32_t e = 1; e <= 6; ++e) EXPECT_EQ(petrify_check_(e, 2), 1) << e;
  // Only the first on: the coarse elements have masked nodes.
  db_at(slot::ip_petrify_idata, 100 + 9) = -1;
  petrify_switch_();
  EXPECT_EQ(groups(), 1);
  EXPECT_EQ(db_at(slot::ip_petrify_ptr, 2), 4 * 5 + 1);
  for (int32_t e = 1; e <= 6; ++e) EXPECT_EQ(petrify_check_(e, 2), e <= 4 ? 1 : 0) << e;
}

TEST_F(PetrifyRun, APartCutByAFailedElementFormsTwoGroups) {
  PetrifyBar deck;
  deck.extra = petrify_command(1, 1, "0.0", "0.0");
  build(deck);
  set_failure_flag_(2, 2, 1);
  petrify_switch_();
  EXPECT_EQ(groups(), 2);
  EXPECT_EQ(petrify_check_(1, 2), 1);
  EXPECT_EQ(petrify_check_(2, 2), 1) << "failed, but all its nodes are grouped";
}

TEST_F(PetrifyRun, ANegativeActivationTimeSwitchesOnOnlyThroughTheRunTimeCommand) {
  PetrifyBar deck;
  deck.extra = petrify_command(1, 1, "-1.0", "0.0");
  build(deck);
  for (double t : {0.0, 1.0e-3, 1.0}) {
    rg(kCurrentTime) = t;
    petrify_switch_();
    EXPECT_EQ(ig(kPetrifySwitched), 0) << t;
  }
  db_at(slot::ip_petrify_idata, 9) = 1;  // "activate petrify 1"
  petrify_switch_();
  EXPECT_EQ(ig(kPetrifySwitched), 1);
  EXPECT_EQ(db_at(slot::ip_petrify_idata, 7), 1);
  EXPECT_EQ(groups(), 1);
}

TEST_F(PetrifyRun, OneAndEightThreadsGiveTheSameBits) {
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const Result one = run(held(2.5e-3));
  restart();
  omp_set_num_threads(8);
  const Result eight = run(held(2.5e-3));
  omp_set_num_threads(threads);
  EXPECT_EQ(one.cycles, eight.cycles);
  EXPECT_EQ(one.x, eight.x);
  EXPECT_EQ(one.v, eight.v);
}

TEST_F(PetrifyRun, ARunContinuedFromADumpTakenWhilePetrifiedEndsWithTheSameBits) {
  PetrifyBar deck = held(2.5e-3);
  deck.dump = 1.5e-3;
  const Result whole = run(deck);
  ASSERT_TRUE(std::filesystem::exists(folder_ / "kestrom_database1.bin"));
  const Result continued = continue_from(1);
  EXPECT_EQ(continued.time, whole.time);
  EXPECT_EQ(continued.x, whole.x);
  EXPECT_EQ(continued.v, whole.v);
  EXPECT_EQ(continued.out.find(" activated"), std::string::npos) << continued.out;
  EXPECT_NE(continued.out.find(" Petrify ID 1 deactivated at time 0.200E-02"), std::string::npos);
}

// Two unit cubes side by side with their own nodes on the shared plane x = 1,
// the second cube's four nodes there tied to the first cube's face.
std::string tied_cubes(bool tied, const std::string& commands) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n1.0e-3, 0.0, 0.0, 0.0\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.0e11, 0.3\n"
    << "*PART\n\"left\"\n1, 1\n*PART\n\"right\"\n2, 1\n*NODE\n";
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t k = 0; k <= 1; ++k)
      for (int32_t j = 0; j <= 1; ++j)
        for (int32_t i = 0; i <= 1; ++i)
          d << 100 * c + 1 + i + 2 * j + 4 * k << ", " << c + i << ".0, " << j << ".0, " << k
            << ".0\n";
  d << "*ELEMENT_SOLID\n";
  for (int32_t c = 0; c < 2; ++c) {
    const int32_t o = 100 * c;
    d << c + 1 << ", " << c + 1 << ", " << o + 1 << ", " << o + 2 << ", " << o + 4 << ", " << o + 3
      << ", " << o + 5 << ", " << o + 6 << ", " << o + 8 << ", " << o + 7 << "\n";
  }
  if (tied) {
    d << "*MERGE_NODE_TO_FACE\n";
    for (int32_t n : {101, 103, 105, 107}) d << n << ", 2, 4, 8, 6\n";
  }
  d << commands << "*END\n";
  return d.str();
}

TEST_F(PetrifyRun, PetrifiedGroupsTiedByANodeToFaceMergeBecomeOne) {
  const std::string both =
      petrify_command(1, 1, "0.0", "0.0") + petrify_command(2, 2, "0.0", "0.0");
  for (bool tied : {false, true}) {
    SCOPED_TRACE(tied ? "tied" : "apart");
    reset_result_database_for_tests();
    read_deck_text(tied_cubes(tied, both));
    int32_t work_size = 0;
    build_model_stages(work_size);
    ASSERT_EQ(ig(kNodeToFaceMergeCount) > 0, tied);
    petrify_switch_();
    EXPECT_EQ(groups(), tied ? 1 : 2);
    restart();
  }
}

}  // namespace

namespace {

// Angular momentum about the centre of gravity of all nodes.
std::array<double, 3> angular_momentum() {
  double mass = 0.0;
  std::array<double, 3> c{}, p{}, l{};
  const auto x = [](int32_t k, int d) { return db_at(slot::ip_node_coord, 3LL * (k - 1) + d + 1); };
  const auto v = [](int32_t k, int d) { return db_at(slot::ip_node_velo, 3LL * (k - 1) + d + 1); };
  for (int32_t k = 1; k <= ig(kNodeCount); ++k) {
    const double m = db_at(slot::ip_node_mass, k);
    mass += m;
    for (int d = 0; d < 3; ++d) c[d] += m * x(k, d), p[d] += m * v(k, d);
  }
  for (int32_t k = 1; k <= ig(kNodeCount); ++k) {
    const double m = db_at(slot::ip_node_mass, k);
    double r[3], u[3];
    for (int d = 0; d < 3; ++d) r[d] = x(k, d) - c[d] / mass, u[d] = v(k, d) - p[d] / mass;
    l[0] += m * (r[1] * u[2] - r[2] * u[1]);
    l[1] += m * (r[2] * u[0] - r[0] * u[2]);
    l[2] += m * (r[0] * u[1] - r[1] * u[0]);
  }
  return l;
}

// A free 2 x 2 x 2 block of unequal edges, petrified from the start and
// spinning about an axis that is not principal, so that it tumbles: over
// 1e4 cycles (the step held at 1e-7 by the *TIME step curve) nothing works on
// it, and its angular momentum keeps its start value within 1e-6.
TEST_F(PetrifyRun, ATumblingPetrifiedBlockKeepsItsAngularMomentum) {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*TIME\n1.0e-3, 0.0, 0.0, 0.0, 0.0, 0.0, 7\n*OUTPUT\n1.0e-3, 1.0e-4, 0.0\n"
    << "*CURVE\n7\n0.0, 1.0e-7\n1.0, 1.0e-7\n"
    << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*PART\n\"block\"\n1, 1\n"
    << "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, 0.0, 300.0, -200.0, 500.0\n"
    << "0.7e-3, 1.1e-3, 0.9e-3, 0.0, 0.0, 0.0\n"
    << petrify_command(1, 1, "0.0", "0.0") << "*NODE\n";
  const auto id = [](int i, int j, int k) { return 1 + i + 3 * (j + 3 * k); };
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        d << id(i, j, k) << ", " << i * 1.0e-3 << ", " << j * 1.5e-3 << ", " << k * 2.0e-3 << "\n";
  d << "*ELEMENT_SOLID\n";
  int32_t e = 1;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i)
        d << e++ << ", 1, " << id(i, j, k) << ", " << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k)
          << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1) << ", "
          << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
  d << "*END\n";
  reset_result_database_for_tests();
  read_deck_text(d.str());
  int32_t work_size = 0;
  build_model_stages(work_size);
  const std::array<double, 3> start = angular_momentum();
  const Result r = loop();
  const std::array<double, 3> end = angular_momentum();
  ASSERT_GE(r.cycles, 10000);
  const double size = std::sqrt(start[0] * start[0] + start[1] * start[1] + start[2] * start[2]);
  ASSERT_GT(size, 0.0);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(end[c], start[c], 1e-6 * size) << c;
}

}  // namespace
