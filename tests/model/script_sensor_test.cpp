// Script sensors in process, with C++ callables in place of the script
// engine: the history file's header, the states of "init", the arguments
// and rows of "update", and the commands the set-up refuses.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/build/build_test_support.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "output/sensors/script_sensors.h"
#include "output_entry.h"
#include "python_engine.h"

namespace {

// A 2 x 2 x 2 block of unit hexahedra with point sensors 5 and 6, functions
// 11 (2.0) and 13 (3.0) and the given script commands.
std::string deck(const std::string& commands) {
  std::string text = hexl_block_deck(2);
  text.resize(text.size() - std::string("*END\n").size());
  text.replace(text.find("1, 0\n"), 5, "1, 1\n*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n");
  return text +
         "*OUTPUT_SENSOR\n\"left\"\n5, 1, 0.5, 0.5, 0.5\n"
         "*OUTPUT_SENSOR\n\"right\"\n6, 1, 1.5, 1.5, 0.5\n"
         "*FUNCTION\n11\n2.0 + 0.0*t\n*FUNCTION\n13\n3.0 + 0.0*t\n" +
         commands + "*END\n";
}

const std::string kProbe =
    "*OUTPUT_SENSOR_EXTENDED\n\"probe\"\n7\n5, 6, 0.0, 11, 0, 13, 0, 0\nstate one\nstate two\n";

std::vector<std::string> lines_of(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ScriptSensor : public BuildTest {
 protected:
  std::vector<std::vector<double>> update_calls;
  std::vector<std::string> registered;
  int32_t init_states = 2;
  bool declared = true;  // a *SCRIPT_PYTHON command added the module "probe"

  void TearDown() override {
    script_sensors::reset_engine();
    python_engine_reset_registry_();
    BuildTest::TearDown();
  }
  void build(const std::string& text) {
    read_deck_text(text);
    ig(kLogFilesFlag) = 0;
    run_build();
    BuildState state;
    build_geometries_and_sets(state);
    build_initial_states(state);
    build_contact(state);
    build_loads_outputs(state);
    ig(kExtendedSensorCount) =
        static_cast<int32_t>(keyword_command_count(kKeywordOutputSensorExtended));
    for (slot::I s : {slot::ip_senext_iglob, slot::ip_senext_idata}) db_expand(s, 1000000);
    for (slot::R s : {slot::ip_senext_rglob, slot::ip_senext_rdata}) db_expand(s, 1000000);
    db_expand(slot::ip_senext_title, 1000000);
    ig(kModelBuildPhase) = 0;
  }
  // "init" gives two zeros; "update" adds dt to the first state and puts
  // the sum of the two function values in the second.
  void use_test_engine() {
    script_sensors::Engine e;
    e.has_module = [this](std::string_view m) { return declared && m == "probe"; };
    e.get_id = [this](std::string_view name, int32_t& id, int32_t& refused) {
      registered.emplace_back(name.substr(0, name.find('\0')));
      id = static_cast<int32_t>(registered.size()) - 1;
      refused = 0;
    };
    e.run = [this](int32_t id, std::span<const double> a, int32_t& count,
                   std::span<double> results) {
      if (registered[static_cast<size_t>(id)] == "probe.init") {
        std::fill(results.begin(), results.begin() + init_states, 0.0);
        count = init_states;
        return;
      }
      update_calls.emplace_back(a.begin(), a.end());
      const int32_t c = count;
      results[0] = a[0] + a[c + 1];
      results[1] = a[c + 24] + a[c + 25];
    };
    script_sensors::set_engine(e);
  }
};

TEST_F(ScriptSensor, InitStatesHeaderAndRows) {
  build(deck(kProbe));
  use_test_engine();
  rg(kAsciiInterval) = 1.0;
  ig(kLogFilesFlag) = 1;
  init_sensor_extended_();
  EXPECT_EQ(registered, (std::vector<std::string>{"probe.update", "probe.init"}));
  const std::vector<std::string> header = lines_of("probe_7.out");
  const std::vector<std::string> expected{"# UNIT SYSTEM: undefined",
                                          "#",
                                          "#%left (5)" + std::string(52, ' ') + "         5",
                                          "#%right (6)" + std::string(51, ' ') + "         6",
                                          "#",
                                          "#. Time",
                                          "#$ Sensor ID",
                                          "#! STATE ONE" + std::string(31, ' '),
                                          "#! STATE TWO" + std::string(31, ' '),
                                          "#"};
  EXPECT_EQ(header, expected);

  // Two cycles: the first writes a row per sensor (the accumulated time
  // starts at the interval), the second only updates.
  const double dt = 1e-6;
  rg(kTimeStep) = dt;
  rg(kTerminationTime) = 1.0;
  for (int cycle = 0; cycle < 2; ++cycle) {
    rg(kCurrentTime) = cycle * dt;
    sensor_extended_();
  }
  ASSERT_EQ(update_calls.size(), 4u);
  for (const auto& a : update_calls) {
    ASSERT_EQ(a.size(), 2u + 24u + 2u);
    EXPECT_EQ(a[3], dt);        // c + 2: the time step
    EXPECT_EQ(a[2 + 24], 2.0);  // c + 25: function field 1
    EXPECT_EQ(a[2 + 25], 3.0);  // c + 26: function field 3
  }
  EXPECT_EQ(update_calls[0][2], 0.0);  // c + 1: the time
  EXPECT_EQ(update_calls[2][2], dt);
  EXPECT_EQ(update_calls[2][0], dt);                // the state the first cycle left
  EXPECT_NEAR(update_calls[0][2 + 18], 0.5, 1e-9);  // c + 19: the sensor's x
  EXPECT_NEAR(update_calls[1][2 + 19], 1.5, 1e-9);  // c + 20: the other's y
  const std::vector<std::string> all = lines_of("probe_7.out");
  ASSERT_EQ(all.size(), expected.size() + 2);
  EXPECT_EQ(all[expected.size()], " 0.000000E+00         5  0.10000E-05  0.50000E+01");
  EXPECT_EQ(all[expected.size() + 1], " 0.000000E+00         6  0.10000E-05  0.50000E+01");
}

// At the end of the run a row is written whatever the interval.
TEST_F(ScriptSensor, LastCycleWritesRows) {
  build(deck(kProbe));
  use_test_engine();
  rg(kAsciiInterval) = 1.0;
  ig(kLogFilesFlag) = 1;
  init_sensor_extended_();
  rg(kTimeStep) = 1e-6;
  rg(kTerminationTime) = 5e-6;
  rg(kCurrentTime) = 0.0;
  sensor_extended_();
  rg(kCurrentTime) = 5e-6;
  sensor_extended_();
  const std::vector<std::string> all = lines_of("probe_7.out");
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all.back().substr(0, 23), " 0.500000E-05         6");
}

// Without log files "init" and "update" run and no history file is written.
TEST_F(ScriptSensor, NoFileWithoutLogFiles) {
  build(deck(kProbe));
  use_test_engine();
  std::remove("probe_7.out");
  init_sensor_extended_();
  rg(kTimeStep) = 1e-6;
  rg(kTerminationTime) = 1e-6;
  rg(kCurrentTime) = 1e-6;
  sensor_extended_();
  EXPECT_EQ(update_calls.size(), 2u);
  EXPECT_FALSE(std::ifstream("probe_7.out").good());
}

// A finite-element sensor hands over the stress at its integration point; a
// sensor without a host element (here an SPH sensor) hands over zeros. An
// interval of 0 is the ASCII output interval; "init" without state names
// that returns one number keeps one state per sensor.
TEST_F(ScriptSensor, ArgumentsOfSensorsWithAndWithoutHost) {
  const std::string stress =
      "*FUNCTION\n21\n1.0e8 + 0.0*x\n*INITIAL_STRESS_FUNCTION\n6, 1, 21, 0, 0, 0, 0, 0\n0\n"
      "*OUTPUT_SENSOR\n7, -9, 0.5, 0.5, 0.5\n";
  build(deck(stress + "*OUTPUT_SENSOR_EXTENDED\n\"probe\"\n7\n5, 7, 0.0\n"));
  script_sensors::Engine e;
  e.has_module = [](std::string_view m) { return m == "probe"; };
  e.get_id = [](std::string_view name, int32_t& id, int32_t& refused) {
    id = name.substr(0, name.find('\0')) == "probe.init" ? 0 : 1;
    refused = 0;
  };
  e.run = [this](int32_t id, std::span<const double> a, int32_t& count, std::span<double> r) {
    if (id == 0) {
      EXPECT_EQ(count, 0);  // no state names
      r[0] = 4.0;
      count = 1;
      return;
    }
    update_calls.emplace_back(a.begin(), a.end());
    r[0] = a[0];
  };
  script_sensors::set_engine(e);
  rg(kAsciiInterval) = 2.5e-6;
  init_sensor_extended_();
  EXPECT_EQ(db_at(slot::ip_senext_rglob, 1), 2.5e-6);
  EXPECT_EQ(db_at(slot::ip_senext_iglob, 3), 1);
  rg(kTimeStep) = 1e-6;
  rg(kTerminationTime) = 1.0;
  write_output_sensor_(0);  // the point sensors' records of the cycle
  sensor_extended_();
  ASSERT_EQ(update_calls.size(), 3u);  // sensors 5 and 6 (finite element), 7 (SPH)
  EXPECT_EQ(update_calls[0][0], 4.0);  // the state "init" gave
  const int c = 1;
  EXPECT_NEAR(update_calls[0][c + 6], 1.0e8, 1.0);  // c + 7: stress XX
  EXPECT_NEAR(update_calls[1][c + 6], 1.0e8, 1.0);
  for (int k = c + 4; k < c + 18; ++k) EXPECT_EQ(update_calls[2][k], 0.0) << "argument " << k + 1;
}

// Faults the set-up stops on, naming the command.
TEST_F(ScriptSensor, RefusedCommands) {
  struct Case {
    const char* what;
    std::string commands;
    bool declare;
    const char* message;
    int32_t init_states = 2;
  bool declared = true;  // a *SCRIPT_PYTHON command added the module "probe"
  };
  const Case cases[] = {
      {"sensor 7 in the range names no point sensor",
       "*OUTPUT_SENSOR_EXTENDED\n\"probe\"\n7\n5, 7, 0.0\nx\n", true, "Invalid sensor ID"},
      {"module not declared", kProbe, false, "declares the module"},
      {"unknown function", "*OUTPUT_SENSOR_EXTENDED\n\"probe\"\n7\n5, 6, 0.0, 0, 99\nx\n", true,
       "Invalid function ID"},
      {"41 states from init", kProbe, true, "more than 40 state values", 41},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          // The messages go to the screen: let the death test read them.
          std::fflush(stdout);
          ::dup2(STDERR_FILENO, STDOUT_FILENO);
          build(deck(c.commands));
          use_test_engine();
          init_states = c.init_states;
          declared = c.declare;
          init_sensor_extended_();
        },
        ::testing::ExitedWithCode(1), c.message)
        << c.what;
  }
}

}  // namespace
