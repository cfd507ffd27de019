// The GPU commands of a deck as module switches and the module device table.
#include "gpu/gpu_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Switches = std::array<int32_t, kGpuSwitchCount>;

// Expected contents of one row of the device table. `row` counts from 0 while the cards in
// `advanced()` count from 1, so what card 2 lists is expected in row 1.
struct Row {
  int row;
  std::vector<int32_t> ids;  // the row's first slots; the rest stay -1
};

// One input with the flags it must give. `switches` and `compatibility_check` are compared in each
// case, refused ones included; `rows` only matters while `bad_card` is 0.
struct FlagCase {
  std::string name;
  GpuFlagInput input;
  Switches switches;
  std::vector<Row> rows;
  bool compatibility_check;
  // 0 means the input is accepted; otherwise the number of the refused card, counted from 1.
  int32_t bad_card = 0;
  // Also counted from 1, with the count of a GPU_ADVANCED card as field 1. Ids {0, -4} are stored
  // as {2, 0, -4}, so the bad id -4 is field 3.
  int32_t bad_field = 0;  // with bad_card: the field holding the bad value
  bool bad_on_gpu = false;
};

// Sets the flag along with the values, so that the input counts as having a GPU command;
// everything else keeps its default.
GpuFlagInput gpu(Switches s) {
  GpuFlagInput in;
  in.has_gpu = true;
  in.gpu = s;
  return in;
}

// Builds GPU_ADVANCED input from pairs of card number and device ids. Card numbers start at 1; a 0
// would wrap to a huge index in the cast below.
GpuFlagInput advanced(std::vector<std::pair<int, std::vector<int32_t>>> cards) {
  GpuFlagInput in;
  in.has_advanced = true;
  for (auto& [card, ids] : cards) {
    GpuCard& c = in.advanced[static_cast<size_t>(card - 1)];
    // The first slot holds the number of ids and the ids follow it: {2, {2, 0, 1}} stores 3, 2, 0,
    // 1 in `advanced[1]`.
    c[0] = static_cast<int32_t>(ids.size());
    // The second condition stops at the end of the card. The count above is not cut, so it can
    // exceed the ids stored.
    for (size_t k = 0; k < ids.size() && k + 1 < c.size(); ++k) c[k + 1] = ids[k];
  }
  return in;
}

// Works on its own copy of the input and returns it, which lets a case in the table adjust one
// built by `gpu()` or `advanced()` within a single expression.
template <class F>
GpuFlagInput with(GpuFlagInput in, F change) {
  change(in);
  return in;
}

// A refused input expects all switches at 0. An element GPU named twice is dropped before
// counting: ids 1, 1, 0 give switch value 2 and the row {1, 0}.
std::vector<FlagCase> cases() {
  GpuFlagInput too_many = advanced({});
  // Written by hand because the count of 8 must exceed the seven ids that follow it. The count
  // itself is the bad value, hence field 1 of card 3 in the expected result.
  too_many.advanced[2] = {8, 0, 1, 2, 3, 4, 5, 6};
  return {
      {"no commands", {}, {}, {}, false},
      {"GPU values unchanged, above 1 too",
       gpu({1, 2, 0, 3, 0, 0, 0, 1}),
       {1, 2, 0, 3, 0, 0, 0, 1},
       {},
       true},
      {"GPU time integration alone needs no driver check",
       gpu({1, 0, 0, 0, 0, 0, 0, 0}),
       {1, 0, 0, 0, 0, 0, 0, 0},
       {},
       false},
      {"TRIM keeps time integration on the CPU",
       with(gpu({1, 1, 1, 1, 0, 0, 0, 0}), [](auto& in) { in.trim = true; }),
       {0, 1, 1, 1, 0, 0, 0, 0},
       {},
       true},
      {"BC_PERIODIC keeps time integration on the CPU",
       with(gpu({1, 0, 0, 0, 0, 1, 0, 0}), [](auto& in) { in.periodic = true; }),
       {0, 0, 0, 0, 0, 1, 0, 0},
       {},
       true},
      {"vulnerable-area mode moves everything to time integration",
       with(gpu({0, 2, 0, 1, 0, 0, 0, 0}), [](auto& in) { in.vulnerable_area = true; }),
       {1, 0, 0, 0, 0, 0, 0, 0},
       {},
       true},
      {"check run ignores GPU",
       with(gpu({1, 1, 1, 1, 1, 1, 1, 1}), [](auto& in) { in.check_run = true; }),
       {},
       {},
       false},
      {"check run ignores GPU_ADVANCED",
       with(advanced({{2, {0, 1}}}), [](auto& in) { in.check_run = true; }),
       {},
       {},
       false},
      {"GPU_ADVANCED card 2 lists three element GPUs",
       advanced({{2, {2, 0, 1}}}),
       {0, 3, 0, 0, 0, 0, 0, 0},
       {{1, {2, 0, 1}}},
       true},
      {"GPU_ADVANCED card 6 turns on time integration",
       advanced({{6, {1}}}),
       {1, 0, 0, 0, 0, 0, 0, 0},
       {{5, {1}}},
       true},
      {"GPU_ADVANCED card 7 turns on CFD",
       advanced({{7, {0, 1}}}),
       {0, 0, 0, 0, 1, 0, 0, 0},
       {{6, {0, 1}}},
       true},
      {"GPU_ADVANCED counts above 1 become 1 but for elements",
       advanced({{1, {0, 1}}, {3, {1, 0}}, {4, {0, 1}}, {5, {1}}}),
       {1, 0, 1, 1, 0, 0, 0, 0},
       {{0, {0, 1}}, {2, {1, 0}}, {3, {0, 1}}, {4, {1}}},
       true},
      {"GPU_ADVANCED wins over GPU",
       with(advanced({{1, {0}}}),
            [](auto& in) {
              // The GPU values are the exact opposite of the expected switches, so a single value
              // taken from GPU instead of GPU_ADVANCED would fail the case.
              in.has_gpu = true;
              in.gpu = {0, 1, 1, 1, 1, 1, 1, 1};
            }),
       {1, 0, 0, 0, 0, 0, 0, 0},
       {{0, {0}}},
       true},
      {"an element GPU named twice counts once",
       advanced({{2, {1, 1, 0}}}),
       {0, 2, 0, 0, 0, 0, 0, 0},
       {{1, {1, 0}}},
       true},
      {"a card listing more devices than its slots is refused", too_many, {}, {}, true, 3, 1},
      // A negative switch is neither off nor on: parts of the build would take
      // the module for the GPU and others for the CPU.
      {"a negative GPU switch is refused",
       gpu({0, 0, 0, -1, 0, 1, 0, 0}),
       {},
       {},
       false,
       1,
       4,
       true},
      {"a negative GPU switch of a check run is not read",
       with(gpu({0, 0, 0, -1, 0, 1, 0, 0}), [](auto& in) { in.check_run = true; }),
       {},
       {},
       false},
      {"a negative device id on a GPU_ADVANCED card is refused",
       advanced({{5, {0, -4}}}),
       {},
       {},
       true,
       5,
       3},
      {"a negative GPU_ADVANCED count lists no device",
       with(advanced({{1, {}}}), [](auto& in) { in.advanced[0] = {-2, 0, 1, 0, 0, 0, 0, 0}; }),
       {},
       {},
       true},
  };
}

TEST(GpuFlags, SwitchesAndDeviceTableFollowTheCommands) {
  for (const FlagCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const GpuFlags f = gpu_flags_from(c.input);
    EXPECT_EQ(f.switches, c.switches);
    EXPECT_EQ(f.compatibility_check, c.compatibility_check);
    EXPECT_EQ(f.bad_card, c.bad_card);
    // The place of the bad value is compared for refused input only, and the table, device and
    // priority for accepted input only.
    if (c.bad_card != 0) {
      EXPECT_EQ(f.bad_field, c.bad_field);
      EXPECT_EQ(f.bad_on_gpu, c.bad_on_gpu);
      continue;
    }
    std::array<int32_t, kGpuTableRows * kGpuTableRowSlots> table;
    // Device 0 is a real id, so an unused slot has to be -1 and not 0.
    table.fill(-1);
    // The table is flat: slot k of a row lies at row * kGpuTableRowSlots + k. Rows a case doesn't
    // name must be -1 throughout.
    for (const Row& r : c.rows)
      for (size_t k = 0; k < r.ids.size(); ++k)
        table[static_cast<size_t>(r.row * kGpuTableRowSlots) + k] = r.ids[k];
    EXPECT_EQ(f.table, table);
    // No case sets a device or priority command, so these are the values to expect when the
    // commands are absent.
    EXPECT_EQ(f.device, -1);
    EXPECT_EQ(f.priority, 0);
  }
}

// Neither GPU nor GPU_ADVANCED is given here: the device and the priority don't depend on them.
TEST(GpuFlags, DeviceAndPriorityComeFromTheirCommands) {
  GpuFlagInput in;
  in.has_device = true;
  in.device = 3;
  in.has_priority = true;
  in.priority = 2;
  in.check_run = true;  // read in check runs too
  const GpuFlags f = gpu_flags_from(in);
  EXPECT_EQ(f.device, 3);
  EXPECT_EQ(f.priority, 2);
}

}  // namespace

namespace {

TEST(GpuMaterialScan, OneTypeWithoutGpuModelKeepsStressesOnTheCpu) {
  // The caller decides which types have a GPU model and hands the answer to `add()`. In this test
  // only 45 and 67 do.
  const auto has_model = [](int32_t t) { return t == 45 || t == 67; };
  struct Case {
    std::vector<int32_t> types;
    bool stress, fmat, umat, type_40;
  };
  // The position of the type without a model doesn't matter: 12 comes last in one case and first
  // in another, with the same result. An empty list leaves the stresses on the GPU with nothing to
  // copy to the host.
  const Case cases[] = {
      {{45, 67, 45}, true, false, false, false}, {{45, 67, 12}, false, true, true, false},
      {{12, 67}, false, true, true, false},      {{40}, false, true, false, true},
      {{30}, false, true, true, false},          {{}, true, false, false, false},
      // The CPU updates of these read F (YEOH, Bergstrom-Boyce, the function
      // hyperelastic model) or U (the second orthotropic model).
      {{62}, false, true, false, false},         {{63}, false, true, false, false},
      {{65}, false, true, false, false},         {{25}, false, false, true, false},
  };
  for (const Case& c : cases) {
    // A scan gathers its result over all `add()` calls, so each case needs a new one.
    GpuMaterialScan scan;
    for (int32_t t : c.types) scan.add(t, has_model(t));
    // Comes after the last type and before the results are read.
    scan.finish();
    EXPECT_EQ(scan.stress_on_gpu, c.stress);
    EXPECT_EQ(scan.fmat_to_host, c.fmat);
    EXPECT_EQ(scan.umat_to_host, c.umat);
    EXPECT_EQ(scan.type_40, c.type_40);
  }
}

}  // namespace
