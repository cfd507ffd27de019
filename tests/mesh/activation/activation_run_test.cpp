// Runs in-process: a bar of linear hexahedra born during a uniform
// prescribed stretch (erosion mode). Before the activation time its elements
// are failed and carry no force; in the first cycle at or after it one
// activation line is printed and the current shape becomes the reference, so
// that afterwards sigma_xx = E ln(L / L_switch) (nu = 0); a deactivation time
// erodes the elements again with code 6 and one deactivation line.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "activation_deck.h"
#include "class_arrays.h"
#include "database.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "main_loop.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "output/result_database.h"
#include "output_entry.h"
#include "support/scratch_start.h"

namespace {

struct RunOut {
  std::string out;      // standard output of the loop
  double length = 0.0;  // bar length at the end
  double time = 0.0;    // end time
  double step = 0.0;    // last time step
  std::vector<int32_t> fail;
  std::vector<std::array<double, 6>> stress;  // point 1 of every element
  std::vector<std::array<double, 9>> f;       // F of point 1 from the reference, at the end
  double largest_force = 0.0;
  std::map<int32_t, std::array<double, 3>> x, v;
  int32_t cycles = 0;
};

class BornPart : public BuildTest {
 protected:
  RunOut run(const BarDeck& deck) {
    reset_result_database_for_tests();
    read_deck_text(deck.str());
    int32_t work_size = 0;
    build_model_stages(work_size);
    return loop(deck);
  }
  RunOut continue_from(int32_t number, const BarDeck& deck) {
    std::string name = (folder_ / "kestrom_database0.bin").string();
    name[name.size() - 5] = static_cast<char>('0' + number);
    start_scratch_run(folder_, 4096);
    reset_result_database_for_tests();
    dump_flag_ = 1;
    read_dump_file_(name);
    process_input_data_dump_();
    RunOut r = loop(deck);
    dump_flag_ = 0;
    return r;
  }
  void restart() {
    TearDown();
    SetUp();
  }
  RunOut loop(const BarDeck& deck) {
    testing::internal::CaptureStdout();
    main_loop_();
    RunOut r;
    r.out = (std::fflush(stdout), testing::internal::GetCapturedStdout());
    r.time = rg(kCurrentTime);
    r.step = rg(kTimeStep);
    const int32_t a = node_u2i_(BarDeck::node(0, 0, 0), 0);
    const int32_t b = node_u2i_(BarDeck::node(deck.n, 0, 0), 0);
    r.length = db_at(slot::ip_node_coord, 3LL * b - 2) - db_at(slot::ip_node_coord, 3LL * a - 2);
    for (int32_t e = 1; e <= solid_element_count(2); ++e) {
      r.fail.push_back(element_fail_(e, 2));
      std::array<double, 6> s{};
      for (int c = 0; c < 6; ++c) s[c] = db_at(class_arrays(2).stress, 6LL * 8 * (e - 1) + c + 1);
      r.stress.push_back(s);
      std::array<double, 9> f{};
      compute_fmat_(e, 2, 1, f, 1);
      r.f.push_back(f);
    }
    for (int64_t j = 1; j <= 3LL * ig(kNodeCount); ++j)
      r.largest_force = std::max(r.largest_force, std::abs(db_at(slot::ip_node_force, j)));
    for (int32_t k = 1; k <= ig(kNodeCount); ++k)
      for (int c = 0; c < 3; ++c) {
        r.x[k][c] = db_at(slot::ip_node_coord, 3LL * (k - 1) + c + 1);
        r.v[k][c] = db_at(slot::ip_node_velo, 3LL * (k - 1) + c + 1);
      }
    r.cycles = ig(kRunCycleCounter);
    return r;
  }
  static int count(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return static_cast<int>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
  }
  // The time of the activation line.
  static double switch_time(const std::string& text) {
    std::smatch m;
    const std::regex re("\n Activating 2 elements at time ([-+.0-9E]+)\n");
    if (!std::regex_search(text, m, re)) return -1.0;
    return std::stod(m[1]);
  }
};

constexpr double kOn = 4.0e-5;

std::string activation(double on, double off, double xi) {
  std::ostringstream d;
  d.precision(17);
  d << "*ACTIVATE_ELEMENT\n\"born\"\n1, 6, 1, " << on << ", " << off << ", " << xi << "\n";
  return d.str();
}

TEST_F(BornPart, BeforeTheActivationTimeTheElementsAreFailedAndCarryNoForce) {
  BarDeck deck;
  deck.end = 3.0e-5;
  deck.extra = activation(kOn, 0.0, 0.0);
  const RunOut r = run(deck);
  EXPECT_EQ(r.fail, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(r.largest_force, 0.0);
  EXPECT_EQ(count(r.out, "Activating"), 0) << "nothing is reported at the start time";
}

TEST_F(BornPart, AfterTheSwitchTheStressIsTheLogarithmOfTheStretchSinceTheSwitch) {
  BarDeck deck;
  deck.extra = activation(kOn, 0.0, 0.0);
  const RunOut r = run(deck);
  EXPECT_EQ(count(r.out, "\n\n Activating 2 elements at time [^\n]*\n\n"), 1) << r.out;
  const double ts = switch_time(r.out);
  ASSERT_GE(ts, kOn);
  EXPECT_LT(ts, kOn + 2.0 * r.step) << "the first cycle at or after the activation time";
  EXPECT_EQ(r.fail, (std::vector<int32_t>{0, 0}));
  const double l0 = 2.0 * deck.h;
  const auto length = [&](double t) { return l0 * (1.0 + deck.rate * t); };
  EXPECT_NEAR(r.length, length(r.time), 1e-12 * l0);
  // F from the reference set at the switch.
  for (const auto& f : r.f) {
    EXPECT_NEAR(f[0], length(r.time) / length(ts), 1e-12);
    EXPECT_NEAR(f[4], 1.0, 1e-12);
    EXPECT_NEAR(f[8], 1.0, 1e-12);
  }
  // The stress of the last update, taken at the positions one step back.
  const double expected = deck.e * std::log(length(r.time - r.step) / length(ts));
  for (const auto& s : r.stress) {
    EXPECT_NEAR(s[0], expected, 1e-6 * std::abs(expected));
    EXPECT_NEAR(s[1], 0.0, 1e-6 * std::abs(expected));
  }
}

TEST_F(BornPart, ADeactivationTimeErodesTheElementsWithOneLine) {
  BarDeck deck;
  deck.extra = activation(kOn, 7.0e-5, 0.0);
  const RunOut r = run(deck);
  EXPECT_EQ(count(r.out, "\n Activating 2 elements at time "), 1);
  EXPECT_EQ(count(r.out, "\n\n Deactivating 2 elements at time 0\\.[0-9]{5}E-04\n\n"), 1) << r.out;
  EXPECT_EQ(r.fail, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(r.largest_force, 0.0);
  // The part's activation state reads the switch-off (the eroded-element
  // rows with code 6 are checked through the executable).
  EXPECT_EQ(db_at(slot::ip_part_rdata, 201), -1.0);
}

TEST_F(BornPart, FlagModeStoresXiTimesTheMaterialStressWhileOff) {
  constexpr double xi = 1.0e-3;
  BarDeck deck;
  deck.end = 3.0e-5;
  const RunOut plain = run(deck);
  restart();
  deck.extra = activation(kOn, 0.0, xi);
  const RunOut off = run(deck);
  ASSERT_GT(std::abs(plain.stress[0][0]), 1.0e6);
  for (size_t e = 0; e < off.stress.size(); ++e)
    for (int c = 0; c < 6; ++c)
      EXPECT_NEAR(off.stress[e][c], xi * plain.stress[e][c], 1e-12 * std::abs(plain.stress[e][0]))
          << e << " " << c;
  EXPECT_EQ(off.fail, (std::vector<int32_t>{0, 0})) << "not marked outside the brackets";
  activate_element_set_fail_flag_(1);
  EXPECT_EQ(element_fail_(1, 2), 1) << "marked inside them";
  activate_element_set_fail_flag_(2);
  EXPECT_EQ(element_fail_(1, 2), 0);
}

// The energy rows are part of the output: a flag-mode element that is off
// counts there as failed, so its unscaled strain energy, for which no work
// was done on the model, is not reported and the run is not stopped as one
// whose energy balance runs away.
TEST_F(BornPart, FlagModeElementsThatAreOffHoldNoElasticEnergyInTheEnergyRows) {
  BarDeck deck;
  deck.end = 3.0e-5;
  run(deck);
  const double plain = db_at(slot::ip_part_rdata, 24);
  ASSERT_GT(plain, 1.0e-3);
  restart();
  deck.extra = activation(kOn, 0.0, 1.0e-3);
  run(deck);
  EXPECT_LT(std::abs(db_at(slot::ip_part_rdata, 24)), 1.0e-3 * plain);
}

// Switched on, a flag-mode element measures its energy from its new
// reference, as an element born in erosion mode does. While it was off its
// stress was xi times the material's, and so was the work done on it: the
// part keeps that work, and its energies are those of the part born in
// erosion mode within twice xi.
TEST_F(BornPart, AFlagModeSwitchOnStartsTheEnergyFromTheNewReference) {
  BarDeck deck;
  deck.end = 8.0e-5;
  deck.extra = activation(kOn, 0.0, 0.0);
  run(deck);
  const double elastic = db_at(slot::ip_part_rdata, 24);
  const double internal = db_at(slot::ip_part_rdata, 12);
  ASSERT_GT(elastic, 1.0e-3);
  restart();
  deck.extra = activation(kOn, 0.0, 1.0e-3);
  run(deck);
  EXPECT_NEAR(db_at(slot::ip_part_rdata, 24), elastic, 2.0e-3 * elastic);
  EXPECT_NEAR(db_at(slot::ip_part_rdata, 12), internal, 2.0e-3 * internal);
}

TEST_F(BornPart, OneAndEightThreadsGiveTheSameBits) {
  BarDeck deck;
  deck.extra = activation(kOn, 7.0e-5, 0.0);
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const RunOut one = run(deck);
  restart();
  omp_set_num_threads(8);
  const RunOut eight = run(deck);
  omp_set_num_threads(threads);
  EXPECT_EQ(one.cycles, eight.cycles);
  EXPECT_EQ(one.x, eight.x);
  EXPECT_EQ(one.v, eight.v);
  EXPECT_EQ(one.stress, eight.stress);
}

// The switch-on resets the reference of the born elements mid-run (F0 from
// F against the reference inverse Jacobians): built for one thread the run
// stores hexl's reference inverse Jacobians, for four it forms them from the
// reference coordinates; both reset to the same bits, in both modes.
TEST_F(BornPart, AReferenceResetGivesTheSameBitsWithTheReferenceInversesStoredOrFormed) {
  const int threads = omp_get_max_threads();
  for (const double xi : {0.0, 1.0e-3}) {
    BarDeck deck;
    deck.extra = activation(kOn, 0.0, xi);
    omp_set_num_threads(1);
    const RunOut stored = run(deck);
    const int64_t points = 8LL * solid_element_count(2);
    EXPECT_GE(db_capacity(kPoolR, slot::ip_hexl_dxi_dy), 9 * points);
    restart();
    omp_set_num_threads(4);
    const RunOut formed = run(deck);
    EXPECT_EQ(db_capacity(kPoolR, slot::ip_hexl_dxi_dy), 0);
    restart();
    EXPECT_EQ(count(formed.out, "\n Activating 2 elements at time "), 1) << xi;
    EXPECT_EQ(formed.cycles, stored.cycles) << xi;
    EXPECT_EQ(formed.f, stored.f) << xi;
    EXPECT_EQ(formed.stress, stored.stress) << xi;
    EXPECT_EQ(formed.x, stored.x) << xi;
    EXPECT_EQ(formed.v, stored.v) << xi;
  }
  omp_set_num_threads(threads);
}

// The dump leaves hexl's reference inverse Jacobians out at every thread
// count: a run continued on another thread count from a dump before the
// switch-on forms them and resets the reference to the whole run's bits.
TEST_F(BornPart, ARunContinuedOnAnotherThreadCountResetsTheReferenceToTheSameBits) {
  const int threads = omp_get_max_threads();
  for (const auto& [first, second] : {std::pair{1, 4}, std::pair{4, 1}}) {
    BarDeck deck;
    deck.dump = 2.5e-5;
    deck.extra = activation(kOn, 0.0, 0.0);
    omp_set_num_threads(first);
    const RunOut whole = run(deck);
    ASSERT_TRUE(std::filesystem::exists(folder_ / "kestrom_database1.bin"));
    omp_set_num_threads(second);
    const RunOut continued = continue_from(1, deck);
    EXPECT_EQ(db_capacity(kPoolR, slot::ip_hexl_dxi_dy), 0) << first << " " << second;
    EXPECT_EQ(continued.time, whole.time) << first << " " << second;
    EXPECT_EQ(continued.f, whole.f) << first << " " << second;
    EXPECT_EQ(continued.x, whole.x) << first << " " << second;
    EXPECT_EQ(continued.v, whole.v) << first << " " << second;
    EXPECT_EQ(continued.stress, whole.stress) << first << " " << second;
    restart();
  }
  omp_set_num_threads(threads);
}

TEST_F(BornPart, ARunContinuedFromADumpBeforeTheActivationEndsWithTheSameBitsAndOneLine) {
  BarDeck deck;
  deck.dump = 2.5e-5;
  deck.extra = activation(kOn, 0.0, 0.0);
  const RunOut whole = run(deck);
  ASSERT_TRUE(std::filesystem::exists(folder_ / "kestrom_database1.bin"));
  const RunOut continued = continue_from(1, deck);
  EXPECT_EQ(count(continued.out, "\n Activating 2 elements at time "), 1) << continued.out;
  EXPECT_EQ(continued.time, whole.time);
  EXPECT_EQ(continued.x, whole.x);
  EXPECT_EQ(continued.v, whole.v);
  EXPECT_EQ(continued.stress, whole.stress);
  EXPECT_EQ(continued.fail, whole.fail);
}

}  // namespace

namespace {

// The dump is written inside the output, where flag-mode elements that are
// off read failed; it keeps them unmarked, so that the continued run updates
// them in its first cycle and ends with the same bits.
TEST_F(BornPart, AFlagModeRunContinuedFromADumpTakenWhileOffEndsWithTheSameBits) {
  BarDeck deck;
  deck.dump = 2.5e-5;
  deck.extra = activation(kOn, 0.0, 1.0e-3);
  const RunOut whole = run(deck);
  ASSERT_TRUE(std::filesystem::exists(folder_ / "kestrom_database1.bin"));
  const RunOut continued = continue_from(1, deck);
  EXPECT_EQ(count(continued.out, "\n Activating 2 elements at time "), 1) << continued.out;
  EXPECT_EQ(continued.time, whole.time);
  EXPECT_EQ(continued.x, whole.x);
  EXPECT_EQ(continued.stress, whole.stress);
  EXPECT_EQ(continued.fail, whole.fail);
}

}  // namespace
