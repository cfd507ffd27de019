// Start-up of METAL points through the CPU routine: an element restored from
// a restart dump keeps its state; the others start.
#include <gtest/gtest.h>

#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "materials/material_test_support.h"
#include "materials/models/mat_metal.h"
#include "materials/models/mat_metal_cpu.h"
#include "support/scratch_run.h"

namespace {

constexpr int32_t kHexl = 2;

// Each test gets its own scratch run, opened in SetUp because the restart array it fills lives in
// the database.
class MetalStartupRoutine : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("metal_startup");
    start_scratch_run(folder_, 1024);
  }
  void TearDown() override { end_scratch_run(folder_); }
  std::filesystem::path folder_;
};

TEST_F(MetalStartupRoutine, RestartedElementIsLeftAlone) {
  const slot::I restart = class_arrays(kHexl).restart;
  db_expand(restart, 3);
  db_at(restart, 1) = 1;  // element 1 restored, element 2 not
  db_at(restart, 2) = 0;
  Record r = elastic_constants(7850.0, 200e9, 0.3);
  r[metal_slot::kCurve] = 1;
  r[mat_slot::kReferenceTemperature] = 293.0;
  // Both elements enter with the same history and record, so the restart flag alone decides which
  // set of checks applies.
  for (int32_t element : {1, 2}) {
    PointState p(metal_hist::kCount);
    p.hist[metal_hist::kIsoYield] = 250e6;  // no curve lookup needed
    p.hist[metal_hist::kDamage] = 0.3;
    p.hist[metal_hist::kDamagePressure] = 7.0;
    // The copy is taken after the presets, so element 1 must come back with 0.3 and 7.0 still in
    // place.
    const std::vector<double> before = p.hist;
    init_mat_metal_(r.data(), p.stress, p.hist.data(), nullptr, element, kHexl);
    if (element == 1) {
      EXPECT_EQ(p.hist, before);
      for (double s : p.stress) EXPECT_EQ(s, 0.0);
    } else {
      EXPECT_EQ(p.hist[metal_hist::kTemperature], 293.0);
      EXPECT_EQ(p.hist[metal_hist::kTexture], 1.0);
      // A fresh start carries the preset damage of 0.3 over to kDamage2, clears the preset
      // pressure of 7.0 and takes the preset isotropic yield of 250e6 as the current yield.
      EXPECT_EQ(p.hist[metal_hist::kDamage2], 0.3);
      EXPECT_EQ(p.hist[metal_hist::kDamagePressure], 0.0);
      EXPECT_EQ(p.hist[metal_hist::kYield], 250e6);
    }
  }
}

}  // namespace
