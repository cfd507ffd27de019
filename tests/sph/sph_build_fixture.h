// Decks built in process through the SPH set-up: the keyword store read as
// the start-up reads it, the model build up to the initial states, then the
// SPH set-up with its solver on a fresh host device; the records and
// arrays are read back from the model database.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <string>
#include <vector>

#include "database.h"
#include "device/runtime.h"
#include "file_names.h"
#include "globals.h"
#include "gpu/gpu_api.h"
#include "model/build/build_test_support.h"
#include "sph/solver/run_sph.h"
#include "sph/sph_records.h"
#include "sph_entry.h"
#include "support/scratch_run.h"

namespace sph_test {

class SphBuild : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    hostdev::reset_all(1);
    gpu_api::resetForTesting();
    set_output_folder(folder_.string() + "/");
    sph_clear_records_();
  }
  void TearDown() override {
    gpu_sph_fluid_destroy_();
    gpu_sph_2d_destroy_();
    set_output_folder("");
    gpu_api::resetForTesting();
    hostdev::reset_all(1);
    BuildTest::TearDown();
  }
  // A fresh start for a second deck in the same test.
  void start_again() {
    TearDown();
    SetUp();
  }
  // Reads and builds the deck, runs the SPH set-up and keeps its screen lines.
  void build_sph(const std::string& deck) {
    read_deck_text(deck);
    run_build_to_initial_states();
    sph_clear_records_();
    testing::internal::CaptureStdout();
    process_input_data_sph_(0);
    screen = testing::internal::GetCapturedStdout();
  }
  // Field f of the property record of row k.
  static float prop(int32_t k, int f) { return db_at(slot::ip_sph_prop, 61LL * (k - 1) + f); }
  // History slot s of particle i (1-based, component-major with the array's N).
  static float hist(int32_t s, int64_t i) {
    const int64_t n = static_cast<int64_t>(db_view(slot::ip_sph_id).span().size());
    return db_at(slot::ip_sph_history, (s - 1) * n + i);
  }
  static int64_t particles() { return ig(kSphPresent); }
  // The bytes of the named arrays one after the other, to compare runs.
  template <class... Views>
  static std::vector<char> bytes_of(const Views&... views) {
    std::vector<char> bytes;
    auto add = [&bytes](const auto& view) {
      const auto s = view.span();
      const char* b = reinterpret_cast<const char*>(s.data());
      bytes.insert(bytes.end(), b, b + s.size_bytes());
    };
    (add(views), ...);
    return bytes;
  }
  static float x(int64_t i) { return db_at(slot::ip_sph_coord, 4 * (i - 1) + 1); }
  static int32_t part_of(int64_t i) { return db_at(slot::ip_sph_part, i); }
  std::string screen;
};

// The start of a deck: SI units, a termination time and the given body.
inline std::string sph_deck(const std::string& body) {
  return "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n" + body + "*END\n";
}

}  // namespace sph_test
