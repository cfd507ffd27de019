// Runs in-process: a short bar whose two middle element layers alone split,
// pulled at both ends until one crack opens across its middle. Node masses
// stay bitwise as built; the run gives the same bits at 1 and 8 threads; a
// run continued from a dump written after the crack opened ends with the same
// bits as the whole run.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "main_loop.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "model_tables.h"
#include "output/result_database.h"
#include "output_entry.h"
#include "support/scratch_start.h"

namespace {

// Each test writes a bar as keyword text, builds and runs it in-process through the CrackRun
// fixture, and compares the RunResult read back from the global database. A run must be collected
// before the next one starts, since all runs share that database and its counters. Results are
// compared with exact equality, apart from the crack area, which is also checked against the bar's
// cross-section.
constexpr double kRho = 7850.0, kE = 2.1e11, kStrength = 1.0e8, kH = 1.0e-3;
constexpr int32_t kLayers = 12;

// Maps are keyed by internal node number, from 1; the mass vectors hold node k at index k - 1.
struct RunResult {
  std::map<int32_t, std::array<double, 3>> x, v;
  std::vector<double> mass;
  std::vector<double> built_mass;
  double crack_area = 0.0;
  int32_t cycles = 0;
};

// The bar along z, its layers 6 and 7 splittable; dump: the dump interval.
std::string bar_deck(double end, double dump) {
  const double c = std::sqrt(kE / kRho);
  // Each end sends in a stress of rho c v = 0.6 strength, too little to crack anything. Where the
  // two waves meet they add to 1.2 strength. With c about 5172 and half a bar of 6e-3, the fronts
  // meet near 1.16e-6, and the 3e-7 ramp reaches full strength about 0.25e-6 later.
  const double speed = 1.2 * kStrength / (2.0 * kRho * c);
  std::ostringstream d;
  d.precision(12);
  d << "*KEYWORD\n*TIME\n"
    << end << ", 0.0, 0.0, 0.0\n*OUTPUT\n"
    << end << ", 1.0e-7, " << dump << "\n*CURVE\n42\n0.0, 0.0\n3.0e-7, 1.0\n1.0, 1.0\n"
    << "*MAT_ELASTIC\n\"splittable\"\n1, " << kRho << ", " << kE << ", 0.0, 3\n"
    << "*PROP_DAMAGE_STRAIN\n\"tensile strain\"\n3, 3\n0.0, " << kStrength / kE << "\n"
    << "*MAT_ELASTIC\n\"elastic\"\n2, " << kRho << ", " << kE << ", 0.0\n"
    << "*PART\n\"splittable\"\n1, 1\n*PART\n\"elastic\"\n2, 2\n*NODE\n";
  // Nine nodes a layer: the last one, id(2, 2, 12), is 1 + 2 + 3 * (2 + 36) = 117.
  auto id = [](int32_t i, int32_t j, int32_t k) { return 1 + i + 3 * (j + 3 * k); };
  for (int32_t k = 0; k <= kLayers; ++k)
    for (int32_t j = 0; j <= 2; ++j)
      for (int32_t i = 0; i <= 2; ++i)
        d << id(i, j, k) << ", " << i * kH << ", " << j * kH << ", " << k * kH << "\n";
  d << "*ELEMENT_SOLID\n";
  int32_t e = 1;
  for (int32_t k = 0; k < kLayers; ++k)
    for (int32_t j = 0; j < 2; ++j)
      for (int32_t i = 0; i < 2; ++i, ++e)
        d << e << ", " << (k == 5 || k == 6 ? 1 : 2) << ", " << id(i, j, k) << ", "
          << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", "
          << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1)
          << ", " << id(i, j + 1, k + 1) << "\n";
  for (int32_t s = 1; s <= 2; ++s) {
    const int32_t k = s == 1 ? 0 : kLayers;
    d << "*SET_NODE\n\"end\"\n" << s << "\n";
    for (int32_t j = 0; j <= 2; ++j)
      for (int32_t i = 0; i <= 2; ++i) d << id(i, j, k) << (i == 2 ? "\n" : ", ");
  }
  // Opposite signs on the two end sets pull the bar apart.
  d << "*BC_MOTION\n1, 1\n1, 3, 42, " << -speed << "\n*BC_MOTION\n1, 2\n1, 3, 42, " << speed
    << "\n*END\n";
  return d.str();
}

class CrackRun : public BuildTest {
 protected:
  RunResult run(const std::string& text) {
    reset_result_database_for_tests();
    read_deck_text(text);
    int32_t work_size = 0;
    build_model_stages(work_size);
    std::vector<double> built(static_cast<size_t>(ig(kNodeCount)));
    // Copied before the loop runs, because collect() reads the same slot afterwards.
    for (int32_t k = 1; k <= ig(kNodeCount); ++k) built[k - 1] = db_at(slot::ip_node_mass, k);
    main_loop_();
    RunResult out = collect();
    out.built_mass = built;
    return out;
  }
  static RunResult collect() {
    RunResult out;
    for (int32_t k = 1; k <= ig(kNodeCount); ++k) {
      std::array<double, 3> x{}, v{};
      for (int c = 0; c < 3; ++c) {
        // Flat 1-based storage: the z of node 2 is word 3 + 2 + 1 = 6.
        x[c] = db_at(slot::ip_node_coord, 3LL * (k - 1) + c + 1);
        v[c] = db_at(slot::ip_node_velo, 3LL * (k - 1) + c + 1);
      }
      out.x[k] = x;
      out.v[k] = v;
      out.mass.push_back(db_at(slot::ip_node_mass, k));
    }
    for (int32_t p = 1; p <= ig(kPartCount); ++p)
      out.crack_area += db_at(slot::ip_part_rdata, 1000LL * (p - 1) + 106);
    out.cycles = ig(kRunCycleCounter);
    return out;
  }
  RunResult continue_from(int32_t number) {
    std::string name = (folder_ / "kestrom_database0.bin").string();
    // The digit sits just before the four characters of ".bin", so number must be 0 to 9.
    name[name.size() - 5] = static_cast<char>('0' + number);
    start_scratch_run(folder_, 4096);
    reset_result_database_for_tests();
    // Raised before the dump is read and lowered after the loop, so that a later run in this
    // process does not see it set.
    dump_flag_ = 1;
    read_dump_file_(name);
    process_input_data_dump_();
    main_loop_();
    dump_flag_ = 0;
    return collect();
  }
  void restart() {
    // The framework calls these only around a whole test; a second run within one test needs them
    // here.
    TearDown();
    SetUp();
  }
};

constexpr double kEnd = 2.6e-6;
constexpr double kArea = 4.0 * kH * kH;

TEST_F(CrackRun, TheMiddleCracksAndTheMassesStayAsBuilt) {
  const RunResult r = run(bar_deck(kEnd, 0.0));
  // Both faces of the crack count: 2 * 4e-6 = 8e-6. A second cracked plane would double that and
  // fail.
  EXPECT_NEAR(r.crack_area, 2.0 * kArea, 1e-6 * kArea) << "the faces of the strained middle plane";
  // Must hold before the loop below indexes both vectors.
  ASSERT_EQ(r.mass.size(), r.built_mass.size());
  for (size_t k = 0; k < r.mass.size(); ++k) EXPECT_EQ(r.mass[k], r.built_mass[k]) << k;
}

TEST_F(CrackRun, OneAndEightThreadsGiveTheSameBits) {
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const RunResult one = run(bar_deck(kEnd, 0.0));
  restart();
  omp_set_num_threads(8);
  const RunResult eight = run(bar_deck(kEnd, 0.0));
  omp_set_num_threads(threads);
  // Without a crack the comparisons below would pass without testing the splitting.
  EXPECT_NEAR(one.crack_area, 2.0 * kArea, 1e-6 * kArea);
  EXPECT_EQ(one.cycles, eight.cycles);
  EXPECT_EQ(one.x, eight.x);
  EXPECT_EQ(one.v, eight.v);
}

TEST_F(CrackRun, ARunContinuedFromADumpAfterTheCrackEndsWithTheSameBits) {
  // The crack opens near 1.4e-6; the first dump falls after it.
  const RunResult whole = run(bar_deck(kEnd, 1.8e-6));
  ASSERT_TRUE(std::filesystem::exists(folder_ / "kestrom_database1.bin"));
  const RunResult continued = continue_from(1);
  EXPECT_NEAR(whole.crack_area, 2.0 * kArea, 1e-6 * kArea);
  EXPECT_EQ(continued.crack_area, whole.crack_area);
  EXPECT_EQ(continued.cycles, whole.cycles);
  EXPECT_EQ(continued.x, whole.x);
  EXPECT_EQ(continued.v, whole.v);
}

}  // namespace
