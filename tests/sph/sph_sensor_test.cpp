// The SPH sensors on a built block of water whose particle state the tests
// set by hand: hydrostatic pressure and level, a block flowing through a disc,
// state members kept or followed (and carried by a restart dump), the
// shaped-charge jet profile; rows read back from the files.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "output/restart/restart_dump.h"
#include "output_entry.h"
#include "sph/output/sph_output.h"
#include "sph/sph_records.h"
#include "sph_output_fixture.h"
#include "units.h"

namespace {

using namespace sph_test;

constexpr double kRho = 1000.0, kG = 9.81, kH = 1.0;

// Geometries: 6 the lower half, 7 far away, 8 a corner of 10 x 10 x 10
// particles, 9 one of 10 x 10 x 11; the sensors on them.
const char* kSensors =
    "*GEOMETRY_BOX\n6, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 0.5\n"
    "*GEOMETRY_BOX\n7, 0\n5.0, 5.0, 5.0, 6.0, 6.0, 6.0\n"
    "*GEOMETRY_BOX\n8, 0\n0.0, 0.0, 0.0, 0.5, 0.5, 0.5\n"
    "*GEOMETRY_BOX\n9, 0\n0.0, 0.0, 0.0, 0.5, 0.5, 0.55\n"
    "*SPH_SENSOR_PRESSURE\n1, 6\n2, 7\n"
    "*SPH_SENSOR_WATER_LEVEL\n3, 5\n4, 7\n"
    "*SPH_SENSOR_FLOW\n5, 0.5, 0.5, 0.5, 0.36, 0.0, 0.0, 1.0\n"
    "*SPH_SENSOR_STATE\n6, 8, 1\n7, 8, 0\n8, 9, 0\n";

constexpr int kUnits[] = {115, 116, 127};
const char* kNames[] = {"sph_sensor_pressure.out", "sph_sensor_water_level.out",
                        "sph_sensor_flow.out"};

class SphSensors : public SphOutput {
 protected:
  void SetUp() override {
    SphOutput::SetUp();
    build(water_cube(spacing(), kSensors));
    const int64_t per_axis = std::lround(1.0 / spacing());
    ASSERT_EQ(particles(), per_axis * per_axis * per_axis);
    open_units();
  }
  virtual double spacing() const { return 0.05; }
  void TearDown() override {
    for (int u : kUnits) unit_close(u);
    SphOutput::TearDown();
  }
  void open_units() {
    for (int k = 0; k < 3; ++k)
      ASSERT_TRUE(unit_open(kUnits[k], (folder_ / kNames[k]).string(), UnitMode::kAppend));
  }
  // One evaluation at time t; the screen lines it wrote.
  std::string evaluate(double t) {
    rg(kCurrentTime) = t;
    testing::internal::CaptureStdout();
    sph_collect_sensor_data_();
    for (int u : kUnits) unit_flush(u);
    return testing::internal::GetCapturedStdout();
  }
  // The value column of sensor `id` in the rows of a table file, in order.
  std::vector<double> values(const std::string& name, int id) const {
    std::vector<double> out;
    for (const auto& r : rows(name))
      if (r.size() == 3 && std::stoi(r[1]) == id) out.push_back(std::stod(r[2]));
    return out;
  }
  std::vector<std::vector<std::string>> state_rows(int id) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : rows("sph_sensor_state.out"))
      if (std::stoi(r[1]) == id) out.push_back(r);
    return out;
  }
  static void hydrostatic() {
    for (int64_t i = 0; i < particles(); ++i)
      pres()[i] = static_cast<float>(kRho * kG * (kH - coord()[4 * i + 2]));
  }
};

// Hydrostatic pressure p = rho g (H - z): the mean over the lower half is
// rho g (H - mean z); the level is the highest particle centre, H - dz / 2;
// an empty geometry gives 0 for both.
TEST_F(SphSensors, HydrostaticPressureAndLevel) {
  hydrostatic();
  evaluate(0.0);
  const std::vector<double> p = values(kNames[0], 1);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0], kRho * kG * (kH - 0.25), 1e-5 * kRho * kG);
  EXPECT_EQ(values(kNames[0], 2), std::vector<double>{0.0});
  EXPECT_NEAR(values(kNames[1], 3).at(0), kH - 0.025, 1e-6);
  EXPECT_EQ(values(kNames[1], 4), std::vector<double>{0.0});
  // Row format (e13.5,i10,e13.5).
  const std::string text = file(kNames[0]);
  EXPECT_NE(text.find("  0.00000E+00         1  0.7357"), std::string::npos) << text;
}

// A block moving down at v through a horizontal disc of radius R: the flowed
// mass is rho pi R^2 v t within 2 %; each particle counts once; the particles
// behind the disc at t = 0 are marked, not counted; removed ones never count.
TEST_F(SphSensors, FlowThroughADisc) {
  const double v = 1.0, dt = 0.01;
  for (int64_t i = 0; i < particles(); ++i) velo()[4 * i + 2] = static_cast<float>(-v);
  // One column of particles removed.
  int64_t removed = 0;
  for (int64_t i = 0; i < particles(); ++i)
    if (std::abs(coord()[4 * i] - 0.525f) < 1e-4f && std::abs(coord()[4 * i + 1] - 0.525f) < 1e-4f)
      fail()[i] = 1, ++removed;
  ASSERT_EQ(removed, 20);
  const float mass = velo()[3];
  evaluate(0.0);
  EXPECT_EQ(values(kNames[2], 5), std::vector<double>{0.0});
  for (int step = 1; step <= 20; ++step) {
    for (int64_t i = 0; i < particles(); ++i) coord()[4 * i + 2] -= static_cast<float>(v * dt);
    evaluate(step * dt);
  }
  // Evaluated again at the same place: nothing more.
  evaluate(20 * dt);
  const std::vector<double> total = values(kNames[2], 5);
  ASSERT_EQ(total.size(), 22u);
  const double t = 20 * dt, r = 0.36;
  const double analytic = kRho * M_PI * r * r * v * t;
  // The lattice columns within R (164 less the removed one) times four layers.
  EXPECT_NEAR(total[20], 163 * 4 * mass, 1e-9 * analytic);
  EXPECT_NEAR(total[20] + 4 * mass, analytic, 0.02 * analytic);
  EXPECT_EQ(total[21], total[20]);
  for (size_t k = 1; k < total.size(); ++k) EXPECT_GE(total[k], total[k - 1]);
}

// Mode 1 keeps the members of t = 0 after they left; mode 0 follows the
// geometry; exactly 1000 inside warns at t = 0; of 1100 the first 1000 count.
TEST_F(SphSensors, StateMembersKeptOrFollowed) {
  db_at(slot::ip_sph_idata, 7) = 1;  // a fluid formulation
  hydrostatic();
  const std::string screen0 = evaluate(0.0);
  for (int id : {6, 7, 8})
    EXPECT_NE(screen0.find(" Warning : Too many SPH in sensor " + std::to_string(id) +
                           " . Only first 1000 SPH are accounted."),
              std::string::npos)
        << screen0;
  // 1100 inside: the first 1000 in particle order.
  const int32_t* list = db_view(db_sub(slot::ip_sph_iptr, 1)).data() + 2000;
  int64_t j = 0;
  for (int64_t i = 0; i < particles() && j < 1000; ++i) {
    const float* x = coord() + 4 * i;
    if (x[0] < 0.5f && x[1] < 0.5f && x[2] < 0.55f) {
      ASSERT_EQ(list[j], i + 1) << j;
      ++j;
    }
  }
  ASSERT_EQ(j, 1000);
  // Everything moves up by 2: the geometry is empty.
  for (int64_t i = 0; i < particles(); ++i) coord()[4 * i + 2] += 2.0f;
  const std::string screen1 = evaluate(1e-3);
  EXPECT_EQ(screen1.find("Warning"), std::string::npos);
  const auto kept = state_rows(6), followed = state_rows(7), large = state_rows(8);
  ASSERT_EQ(kept.size(), 2u);
  ASSERT_EQ(followed.size(), 2u);
  // Fluid formulation: 10 columns.
  EXPECT_EQ(kept[0].size(), 10u);
  EXPECT_EQ(kept[0][2], "1000");
  EXPECT_NEAR(std::stod(kept[0][5]), 0.25, 1e-5);  // mean z
  EXPECT_NEAR(std::stod(kept[1][5]), 2.25, 1e-5);  // the same particles, moved
  EXPECT_EQ(kept[1][2], "1000");
  EXPECT_EQ(followed[1][2], "0");
  EXPECT_EQ(std::stod(followed[1][5]), 0.0);
  EXPECT_EQ(large[0][2], "1000");
  // The header of a fluid formulation.
  const std::vector<std::string> h = header("sph_sensor_state.out");
  ASSERT_EQ(h.size(), 13u);
  EXPECT_EQ(h[0], "#. Time");
  EXPECT_EQ(h[9], "#! Pressure");
  EXPECT_EQ(h[10],
            "#------------|-----------|------------|--------------|--------------|--------------|"
            "--------------|--------------|--------------|--------------|");
  EXPECT_EQ(h[11],
            "#    Time    | Sensor id | SPH Number |  Position X  |  Position Y  |  Position Z  "
            "|  Velocity X  |  Velocity Y  |  Velocity Z  |   Pressure   |");
}

// A solid formulation writes 16 columns and the longer header.
TEST_F(SphSensors, SolidFormulationWritesSixteenColumns) {
  db_at(slot::ip_sph_idata, 7) = 1000;
  for (int64_t i = 0; i < particles(); ++i) db_at(slot::ip_sph_density, i + 1) = 1234.0f;
  evaluate(0.0);
  const auto r = state_rows(6);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].size(), 16u);
  EXPECT_NEAR(std::stod(r[0][15]), 1234.0, 1e-3);
  const std::vector<std::string> h = header("sph_sensor_state.out");
  ASSERT_EQ(h.size(), 19u);
  EXPECT_EQ(h[15], "#! Density");
  EXPECT_EQ(h[16],
            "#------------|-----------|------------|--------------|--------------|--------------|"
            "--------------|--------------|--------------|--------------|------------------|"
            "------------------|------------------|");
  EXPECT_EQ(h[17],
            "#    Time    | Sensor id | SPH Number |  Position X  |  Position Y  |  Position Z  "
            "|  Velocity X  |  Velocity Y  |  Velocity Z  |   Pressure   |  Plastic Strain  | Von "
            "Mises Stress |   Temperature   |  Total Int Energy | Artificial Energy |     "
            "Density     |");
}

// The member lists and the flow totals and flags belong to the restart dump:
// a run continued from it in a fresh output folder keeps the members of
// t = 0 and its flowed mass, and its files start with their header.
TEST_F(SphSensors, ContinuedRunKeepsMembersAndTotals) {
  for (int64_t i = 0; i < particles(); ++i) velo()[4 * i + 2] = -1.0f;
  evaluate(0.0);
  for (int64_t i = 0; i < particles(); ++i) coord()[4 * i + 2] -= 0.1f;
  evaluate(0.1);
  const double flowed = values(kNames[2], 5).back();
  ASSERT_GT(flowed, 0.0);
  const std::filesystem::path dump = folder_ / "d.bin";
  ASSERT_TRUE(write_dump_rows(dump.string()));
  for (int u : kUnits) unit_close(u);
  set_global_defaults_();
  db_reset_();
  sph_clear_records_();
  read_dump_file_(dump.string());
  const std::filesystem::path fresh = folder_ / "continued";
  std::filesystem::create_directories(fresh);
  set_output_folder(fresh.string() + "/");
  const std::filesystem::path keep = folder_;
  folder_ = fresh;
  open_units();
  // All particles far away: the kept members still report their state.
  for (int64_t i = 0; i < particles(); ++i) coord()[4 * i + 2] += 5.0f;
  evaluate(0.2);
  EXPECT_EQ(state_rows(6).at(0)[2], "1000");
  EXPECT_EQ(state_rows(7).at(0)[2], "0");
  EXPECT_EQ(header("sph_sensor_state.out").at(0), "#. Time");
  EXPECT_EQ(values(kNames[2], 5), std::vector<double>{flowed});
  folder_ = keep;
}

// A model large enough for the parallel loops.
class SphSensorsLarge : public SphSensors {
 protected:
  double spacing() const override { return 0.03125; }
};

// Rows are the same for 1 and 8 threads.
TEST_F(SphSensorsLarge, SameRowsForAnyThreadCount) {
  ASSERT_EQ(particles(), 32768);
  hydrostatic();
  for (int64_t i = 0; i < particles(); ++i) velo()[4 * i + 2] = -1.0f;
  std::vector<std::string> texts;
  const int threads_before = omp_get_max_threads();
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    for (int u : kUnits) unit_close(u);
    for (const char* n : kNames) std::filesystem::remove(folder_ / n);
    open_units();
    std::vector<float> z(static_cast<size_t>(particles()));
    for (int64_t i = 0; i < particles(); ++i) z[i] = coord()[4 * i + 2];
    std::vector<int32_t> flags(db_view(slot::ip_sph_flow).span().begin(),
                               db_view(slot::ip_sph_flow).span().end());
    evaluate(0.0);
    for (int64_t i = 0; i < particles(); ++i) coord()[4 * i + 2] -= 0.2f;
    evaluate(0.2);
    std::string all;
    for (const char* n : kNames) all += file(n);
    texts.push_back(all + file("sph_sensor_state.out"));
    for (int64_t i = 0; i < particles(); ++i) coord()[4 * i + 2] = z[i];
    std::copy(flags.begin(), flags.end(), db_view(slot::ip_sph_flow).data());
    rg(sph_flow_total_word(1)) = 0.0;
  }
  omp_set_num_threads(threads_before);
  EXPECT_EQ(texts[0], texts[1]);
}

// ---- Shaped charge -----------------------------------------------------------------

// A jet column of water (4 x 4 particles about the z axis, 20 layers from
// z = 1 to 3.5) in part 1, an empty part 2.
std::string jet_deck(int mode, int part) {
  return sph_deck(
      "*MAT_FLUID\n\"water\"\n2, 1000.0, 2.2e9, 0.25, -1.0e5, 0, 0\n0.0\n"
      "*PART\n\"jet\"\n1, 2, 0\n*PART\n\"empty\"\n2, 2, 0\n"
      "*GEOMETRY_BOX\n5, 0\n-0.25, -0.25, 1.0, 0.25, 0.25, 3.5\n"
      "*SPH\n0, 0, 0, 0.0, 0.0, 0.0, 1006\n1, 5, 0.125, 0.125, 0.125, 0.0, 0.0, 0.0\n"
      "*SPH_SENSOR_SHAPED_CHARGE\n1\n" +
      std::to_string(part) + ", 0.0, 0.0, 2.0, 4, " + std::to_string(mode) + "\n");
}

class SphShapedCharge : public SphOutput {
 protected:
  void evaluate(double t) {
    rg(kCurrentTime) = t;
    sph_collect_sensor_data_();
  }
};

// A jet at uniform velocity v along u: every bin has speed |v|, the mass
// accumulated from the tip rises bin by bin, and the extent is that of the
// jet (not reaching back to the origin).
TEST_F(SphShapedCharge, UniformJetProfile) {
  build(jet_deck(1, 1));
  const int64_t n = particles();
  ASSERT_EQ(n, 4 * 4 * 20);
  for (int64_t i = 0; i < n; ++i) velo()[4 * i + 2] = 3000.0f;
  rg(kResultInterval) = 1e-5;
  evaluate(0.0);
  const auto jet = rows("sph_shaped_charge_jet_data.out");
  ASSERT_EQ(jet.size(), 1u);
  EXPECT_EQ(jet[0][1], "1");
  EXPECT_EQ(std::stod(jet[0][2]), 1.0625);
  EXPECT_EQ(std::stod(jet[0][3]), 3.4375);
  EXPECT_EQ(std::stod(jet[0][4]), 2.375);
  const auto bins = rows("sph_sensor_shaped_charge_0000.out");
  ASSERT_EQ(bins.size(), 4u);
  const double layer = 16 * velo()[3];
  // Bin b at 3.4375 - 0.59375 b: the layers from the tip down to it.
  const int layers[] = {1, 5, 10, 15};
  for (int b = 0; b < 4; ++b) {
    EXPECT_NEAR(std::stod(bins[b][2]), 0.59375 * b, 1e-4) << b;
    EXPECT_NEAR(std::stod(bins[b][3]), 3000.0, 1e-2) << b;
    EXPECT_NEAR(std::stod(bins[b][4]), layers[b] * layer, 1e-4 * layer) << b;
  }
  const std::vector<std::string> h = header("sph_sensor_shaped_charge_0000.out");
  ASSERT_EQ(h.size(), 8u);
  EXPECT_EQ(h[0], " #. Time");
  EXPECT_EQ(h[6], " #    Time    |  Part id  | Jet Position | Jet Velocity | Accumulated Mass |");
  EXPECT_EQ(header("sph_shaped_charge_jet_data.out").at(6),
            "#    Time    |  Part id  | Jet Pos Min  | Jet Pos Max  | Jet Length   |");
  // Frames 999, 1000 and 1001: the last gets no file; the jet data grow.
  for (double t : {999.5e-5, 1000.2e-5, 1001.5e-5}) evaluate(t);
  EXPECT_TRUE(exists("sph_sensor_shaped_charge_0999.out"));
  EXPECT_TRUE(exists("sph_sensor_shaped_charge_1000.out"));
  EXPECT_FALSE(exists("sph_sensor_shaped_charge_1001.out"));
  EXPECT_EQ(rows("sph_shaped_charge_jet_data.out").size(), 4u);
}

// A part without particles: zero extent, every bin 0.
TEST_F(SphShapedCharge, EmptyJetGivesZeros) {
  build(jet_deck(2, 2));
  rg(kResultInterval) = 1.0;
  evaluate(0.0);
  EXPECT_FALSE(exists("sph_shaped_charge_jet_data.out"));
  const auto bins = rows("sph_sensor_shaped_charge_0000.out");
  ASSERT_EQ(bins.size(), 4u);
  for (const auto& b : bins) {
    EXPECT_EQ(b[1], "2");
    for (int k = 2; k < 5; ++k) EXPECT_EQ(std::stod(b[k]), 0.0);
  }
}

// Mode 0 writes its one file only with the restart dumps, header in column 1.
TEST_F(SphShapedCharge, ModeZeroWritesWithTheDumps) {
  build(jet_deck(0, 1));
  rg(kDumpInterval) = 1e-3;
  rg(kTerminationTime) = 1.0;
  rg(kDumpAccumulator) = 0.0;
  evaluate(0.0);
  EXPECT_FALSE(exists("sph_sensor_shaped_charge.out"));
  rg(kDumpAccumulator) = 1e-3;
  evaluate(1e-3);
  ASSERT_TRUE(exists("sph_sensor_shaped_charge.out"));
  EXPECT_EQ(header("sph_sensor_shaped_charge.out").at(0), "#. Time");
  EXPECT_EQ(rows("sph_sensor_shaped_charge.out").size(), 4u);
  // A run continued from a dump starts its dump clock at 0: its last step
  // still writes the file.
  rg(kTimeStep) = 1e-4;
  rg(kDumpAccumulator) = 2e-4;
  evaluate(1.0 - 0.5e-4);
  const auto last = rows("sph_sensor_shaped_charge.out");
  ASSERT_EQ(last.size(), 4u);
  EXPECT_NEAR(std::stod(last[0][0]), 1.0 - 0.5e-4, 1e-9);
}

}  // namespace

namespace {

// A thousand state sensors are taken; the 1001st is refused by name in the
// model build (exit code 1), not left to stop the run at its first output.
std::string state_sensors(int count) {
  std::string s = "*GEOMETRY_BOX\n8, 0\n0.0, 0.0, 0.0, 0.5, 0.5, 0.5\n*SPH_SENSOR_STATE\n";
  for (int k = 1; k <= count; ++k) s += std::to_string(k) + ", 8, 0\n";
  return s;
}

TEST_F(SphOutput, ThousandStateSensorsAndNoMore) {
  build(water_cube(0.25, state_sensors(1000)));
  EXPECT_GE(db_view(db_sub(slot::ip_sph_iptr, 1)).span().size(), 1000000u);
  start_again();
  read_deck_text(water_cube(0.25, state_sensors(1001)));
  run_build_to_initial_states();
  gravity_direction(1) = 3;
  EXPECT_STOP_SAYING(process_input_data_sph_(0), "No more than 1000 SENSORS allowed");
}

// Offered without a caller: -vz of the lowest particle of each pressure
// sensor's geometry, chosen at t = 0.
TEST_F(SphOutput, LowestParticleVelocity) {
  build(water_cube(0.25,
                   "*GEOMETRY_BOX\n6, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 0.5\n"
                   "*SPH_SENSOR_PRESSURE\n1, 6\n"));
  ASSERT_TRUE(unit_open(115, (folder_ / "p.out").string(), UnitMode::kWrite));
  for (int64_t i = 0; i < particles(); ++i) velo()[4 * i + 2] = -1.0f - coord()[4 * i + 2];
  rg(kCurrentTime) = 0.0;
  sph_collect_sphvelocity_1_(coord(), velo());
  unit_close(115);
  const auto r = rows("p.out");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(std::stod(r[0][2]), 1.125);
}

}  // namespace
