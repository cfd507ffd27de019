// The per-cycle SPH step of a built model against two doubles of the solver
// (one recording its arguments, one integrating explicitly): the argument
// table, the time step and viscosity energy taken back, moving detonation
// points, erosion, gravity and its work, the state files and the
// end-of-run fragment request.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "loads.h"
#include "mesh_access.h"
#include "output_entry.h"
#include "output/restart/restart_dump.h"
#include "sph/build/sph_included_files.h"
#include "sph/build/sph_property_record.h"
#include "sph/sph_records.h"
#include "sph/sph_step.h"
#include "sph_build_fixture.h"

namespace {

using namespace sph_test;

// What the recording double saw on its last call.
struct Seen {
  int calls = 0;
  std::vector<const void*> arrays;  // arguments 1..13 that are arrays, in order
  double dt = 0, dt_previous = 0, time = 0, step_on_entry = 0;
  int32_t pull = -1, erosion = -1, nodes = -1, terminate = -1;
  double* work = nullptr;
  int32_t* ids = nullptr;
  double* gravity = nullptr;
  int32_t* axes = nullptr;
  float* force = nullptr;
};
Seen seen;
double returned_step = 1e-6;
float returned_viscosity = 0.0f;

void recording(KESTROM_SPH_RUN_PARAMETERS) {
  ++seen.calls;
  seen.arrays = {coord, velo, force, pres, eint, density, freeSurface, fail, geo, prop, stress,
                 history};
  seen.dt = dt;
  seen.dt_previous = dtPrevious;
  seen.time = time;
  seen.step_on_entry = *newTimeStepOut;
  seen.pull = pullEveryStep;
  seen.erosion = erosionMode;
  seen.nodes = nodeCount;
  seen.terminate = terminate;
  seen.work = gravityWorkOut;
  seen.ids = particleIds;
  seen.gravity = gravity;
  seen.axes = gravityAxes;
  seen.force = force;
  *newTimeStepOut = returned_step;
  *stepSumOut = returned_viscosity;
}

// Explicit step: v += (F/m + g) dt, x += v dt; 0.3 h / c as the stable step,
// no viscosity energy, the work of gravity into its cell.
constexpr double kSoundSpeed = 1500.0;
void integrating(KESTROM_SPH_RUN_PARAMETERS) {
  const int64_t n = ig(kSphPresent);
  double work = 0.0, step = 1e20;
  for (int64_t i = 0; i < n; ++i) {
    if (fail[i] != 0) continue;
    const double m = velo[4 * i + 3];
    for (int a = 0; a < 3; ++a) {
      double g = 0.0;
      for (int k = 0; k < 3; ++k)
        if (gravityAxes[k] == a + 1) g -= gravity[k];
      const double v0 = velo[4 * i + a];
      velo[4 * i + a] = static_cast<float>(v0 + (force[4 * i + a] / m + g) * dt);
      work += m * g * velo[4 * i + a] * dt;
      coord[4 * i + a] = static_cast<float>(coord[4 * i + a] + velo[4 * i + a] * dt);
    }
    step = std::min(step, 0.3 * coord[4 * i + 3] / kSoundSpeed);
  }
  *newTimeStepOut = step;
  *stepSumOut = 0.0f;
  *gravityWorkOut += work;
}

// The 2-D double: the explicit step in single precision.
int plane_calls = 0;
void plane_integrating(KESTROM_SPH_2D_RUN_PARAMETERS) {
  ++plane_calls;
  const int64_t n = ig(kSphPresent);
  for (int64_t i = 0; i < n; ++i) {
    if (fail[i] != 0) continue;
    const float m = velo[4 * i + 3];
    for (int a = 0; a < 3; ++a) {
      velo[4 * i + a] += force[4 * i + a] / m * dt;
      coord[4 * i + a] += velo[4 * i + a] * dt;
    }
  }
  *newTimeStepOut = 1e-4f;
  *stepSumOut = 0.25f;
}

int fragment_calls = 0;
void fragments(KESTROM_SPH_RUN_PARAMETERS) {
  ++fragment_calls;
  EXPECT_EQ(coord, db_view(slot::ip_sph_coord).data());
  EXPECT_EQ(particleIds, db_view(slot::ip_sph_id).data());
}
bool exists() {
  return true;
}

const char* kFluid = "*MAT_FLUID\n\"water\"\n2, 1000.0, 2.2e9, 0.25, -1.0e5, 0, 0\n0.0\n";
const char* kBox = "*GEOMETRY_BOX\n5, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n";

std::string deck(const std::string& more = "", double erosion_geometry = 0.0) {
  std::ostringstream s;
  s << "*PART\n\"w\"\n1, 2, 0\n" << kBox << "*SPH\n0, 0, " << erosion_geometry
    << ", 0.0, 0.0, 0.0, 1006\n1, 5, 0.25, 0.25, 0.25, 0.0, 0.0, 0.0\n";
  return sph_deck(std::string(kFluid) + s.str() + more);
}

class SphStep : public SphBuild {
 protected:
  void SetUp() override {
    SphBuild::SetUp();
    seen = Seen{};
    returned_step = 1e-6;
    returned_viscosity = 0.0f;
    plane_calls = fragment_calls = 0;
    sph_solver_entries_ = {recording, fragments, plane_integrating, exists};
  }
  void TearDown() override {
    sph_solver_entries_ = sph_default_solver_entries_();
    SphBuild::TearDown();
  }
  void build(const std::string& text) {
    build_sph(text);
    ASSERT_EQ(particles(), 64);
    rg(kTimeStep) = 1e-6;
    rg(kPreviousTimeStep) = 0.5e-6;
    rg(kCurrentTime) = 2e-6;
    rg(kDumpInterval) = 1.0;
    rg(kTerminationTime) = 1e-3;
    rg(kDumpAccumulator) = 0.0;
    ig(kDumpBeyondEnd) = 0;
    ig(kTerminateFlag) = 0;
  }
  static void gravity_z(double g) {
    gravity_direction(1) = 3;
    gravity_value(1) = g;
  }
  static float* velo() { return db_view(slot::ip_sph_velo).data(); }
  static float* force() { return db_view(slot::ip_sph_force).data(); }
  static int32_t* fail() { return db_view(slot::ip_sph_fail).data(); }
  std::vector<std::string> state_files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_))
      if (e.path().filename().string().rfind("kestrom_state_sph", 0) == 0)
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

// The solver call gets the model's arrays, the time values, the force-upload
// flag 1 and the cells it writes; the step and viscosity energy come back.
TEST_F(SphStep, RecordingDoubleSeesTheArgumentTable) {
  build(deck());
  rg(kSphTimeStepLimit) = 3e-6;
  ig(kTerminateFlag) = 0;
  for (int64_t i = 0; i < 4 * 64; ++i) force()[i] = 1.0f;
  returned_viscosity = 0.5f;
  const double viscosity = rg(kSphViscosityEnergy);
  sph_();
  ASSERT_EQ(seen.calls, 1);
  const std::vector<const void*> arrays = {
      db_view(slot::ip_sph_coord).data(),        db_view(slot::ip_sph_velo).data(),
      db_view(slot::ip_sph_force).data(),        db_view(slot::ip_sph_pres).data(),
      db_view(slot::ip_sph_eint).data(),         db_view(slot::ip_sph_density).data(),
      db_view(slot::ip_sph_free_surface).data(), db_view(slot::ip_sph_fail).data(),
      db_view(slot::ip_sph_geo).data(),          db_view(slot::ip_sph_prop).data(),
      db_view(slot::ip_sph_stress).data(),       db_view(slot::ip_sph_history).data()};
  EXPECT_EQ(seen.arrays, arrays);
  EXPECT_EQ(seen.dt, 1e-6);
  EXPECT_EQ(seen.dt_previous, 0.5e-6);
  EXPECT_EQ(seen.time, 2e-6);
  EXPECT_EQ(seen.step_on_entry, 3e-6);
  EXPECT_EQ(seen.pull, 1);
  EXPECT_EQ(seen.erosion, sph_ig(kSphErosion));
  EXPECT_EQ(seen.nodes, ig(kNodeCount));
  EXPECT_EQ(seen.terminate, 0);
  EXPECT_EQ(seen.work, &rg(kExternalWork));
  EXPECT_EQ(seen.ids, db_view(slot::ip_sph_id).data());
  EXPECT_EQ(rg(kSphTimeStepLimit), 1e-6);
  EXPECT_EQ(rg(kSphViscosityEnergy), viscosity + 0.5);
  // Contact forces cleared, the fourth value kept.
  for (int64_t i = 0; i < 64; ++i) {
    EXPECT_EQ(force()[4 * i], 0.0f);
    EXPECT_EQ(force()[4 * i + 2], 0.0f);
    EXPECT_EQ(force()[4 * i + 3], 1.0f);
  }
}

TEST_F(SphStep, SolverStepIsClampedAt1em15) {
  build(deck());
  for (const auto& [given, kept] : {std::pair{1e-20, 1e-15}, {0.0, 1e-15}, {2e-7, 2e-7}}) {
    returned_step = given;
    sph_();
    EXPECT_EQ(rg(kSphTimeStepLimit), kept) << given;
  }
}

TEST_F(SphStep, SolverStepThatIsNotANumberStopsTheRun) {
  build(deck());
  returned_step = std::nan("");
  EXPECT_STOP_SAYING(sph_(), "SPH solver returned a time step that is not a number");
}

TEST_F(SphStep, NoParticlesOrTwoSphCommandsTakeNoStep) {
  build(deck());
  ig(633) = 2;
  sph_();
  EXPECT_EQ(seen.calls, 0);
  ig(633) = 1;
  ig(kSphPresent) = 0;
  sph_();
  EXPECT_EQ(seen.calls, 0);
}

// State file with the restart dump of the cycle, at the end time and when
// the run is terminated; never when the model writes no dumps.
TEST_F(SphStep, StateFileDecision) {
  build(deck());
  ig(kDumpBeyondEnd) = 1;
  ig(kTerminateFlag) = 1;
  sph_();
  EXPECT_TRUE(state_files().empty());
  ig(kDumpBeyondEnd) = 0;
  ig(kTerminateFlag) = 0;
  sph_();  // dump interval 1 s, end 1 ms: not due
  EXPECT_TRUE(state_files().empty());
  ig(kTerminateFlag) = 1;
  sph_();
  EXPECT_EQ(state_files(), std::vector<std::string>{"kestrom_state_sph1.bin"});
  ig(kTerminateFlag) = 0;
  rg(kDumpInterval) = 1e-4;
  rg(kDumpAccumulator) = 1e-4 - 1e-6;  // this cycle's time advance reaches it
  sph_();
  EXPECT_EQ(state_files().size(), 2u);
}

// Any detonation command with a curve moves the points; the last command
// inside the JWL row's geometry wins; plain commands leave the record.
TEST_F(SphStep, MovingDetonationPoints) {
  const std::string he =
      "*EOS_JWL\n\"tnt\"\n7, 371.2e9, 3.231e9, 4.15, 0.95, 0.30, 7.0e9, 0.0\n0.0\n"
      "*MAT_FLUID\n\"tnt\"\n3, 1630.0, 1.0e9, 0.0, 0.0, 0, 0\n0.0\n"
      "*PART\n\"he\"\n1, 3, 7\n" + std::string(kBox) +
      "*SPH\n0, 0, 0.0, 0.0, 0.0, 0.0, 1006\n1, 5, 0.25, 0.25, 0.25, 0.0, 0.0, 0.0\n"
      "*CURVE\n9\n0.0, 0.75\n1.0, 0.75\n"
      "*DETONATION_POINT_COORDINATE\n0.5, 0.5, 0.5, 0.0, 6930.0, 0.0, 21.0e9\n"
      "*DETONATION_POINT_COORDINATE\n0.25, 0.25, 0.25, 1.0e-6, 6930.0, 0.0, 21.0e9\n";
  build_sph(sph_deck(he));
  ASSERT_EQ(particles(), 64);
  auto field = [](int f) { return db_at(slot::ip_sph_prop, f); };
  // Plain numbers only: untouched.
  db_at(slot::ip_sph_prop, sph::prop::kLightingTime) = -7.0f;
  sph_();
  EXPECT_EQ(field(sph::prop::kLightingTime), -7.0f);
  // The second command's x given by curve 9 (0.75): both points are inside,
  // the second wins and its x follows the curve.
  const int64_t length = keyword_record_length(kPoolR, kKeywordDetonationPoint);
  db_at(db_sub(slot::ip_rfcn, kKeywordDetonationPoint), length + 1) = 9.0;
  sph_();
  EXPECT_EQ(field(sph::prop::kLightingTime), 1.0e-6f);
  EXPECT_EQ(field(sph::prop::kDetonationPoint), 0.75f);
  EXPECT_EQ(field(sph::prop::kDetonationPoint + 1), 0.25f);
  EXPECT_EQ(field(sph::prop::kDetonationPoint + 2), 0.25f);
}

// Outside particles erode, waiting emitter particles stay, a ghost follows
// its particle; geometry 0 erodes none.
TEST_F(SphStep, ErosionByGeometry) {
  build(deck("", 5.0));
  // Particles: inside, outside, outside waiting (2), ghost of 2 inside,
  // ghost of 1 inside.
  const std::vector<float> coord = {0.5f, 0.5f, 0.5f, 0.1f, 2.0f, 0.5f, 0.5f, 0.1f,
                                    -1.0f, 0.5f, 0.5f, 0.1f, 0.5f, 0.2f, 0.5f, 0.1f,
                                    0.4f, 0.4f, 0.4f, 0.1f};
  const std::vector<int32_t> ghost = {0, 0, 0, 2, 1};
  const std::vector<int32_t> start = {0, 0, 2, 0, 0};
  std::vector<int32_t> state = start;
  sph_erosion_(0, coord.data(), ghost.data(), state.data(), 5);
  EXPECT_EQ(state, start);
  sph_erosion_(5, coord.data(), ghost.data(), state.data(), 5);
  EXPECT_EQ(state, (std::vector<int32_t>{0, 1, 2, 1, 0}));
}

// 2-D step with gravity only in z: x and y forces untouched, the work
// -m g vz dt per active non-ghost particle; a falling particle's work of
// gravity equals m g^2 T^2 / 2 (its kinetic energy) to O(dt).
TEST_F(SphStep, PlaneStepGravityAndItsWork) {
  build(deck());
  ig(884) = 1;
  const int64_t n = 64;
  for (int64_t i = 0; i < n; ++i) {
    for (int a = 0; a < 3; ++a) velo()[4 * i + a] = 0.0f;
    force()[4 * i] = 0.0f;
  }
  const double g = 9.81;
  gravity_z(g);
  // Forces: x and y untouched, z lowered by m g; an eroded particle's record cleared.
  std::vector<float> f(4 * n, 2.0f);
  std::vector<int32_t> state(n, 0);
  state[3] = 1;
  sph_external_forces_(f.data(), velo(), state.data(), n);
  for (int64_t i = 0; i < n; ++i) {
    const float m = velo()[4 * i + 3];
    if (i == 3) {
      EXPECT_EQ(f[4 * i] + f[4 * i + 1] + f[4 * i + 2] + f[4 * i + 3], 0.0f);
      continue;
    }
    EXPECT_EQ(f[4 * i], 2.0f);
    EXPECT_EQ(f[4 * i + 1], 2.0f);
    EXPECT_EQ(f[4 * i + 2], static_cast<float>(2.0 - g * m));
  }
  // One step of work on a known velocity.
  std::vector<int32_t> ghost(n, 0);
  ghost[5] = 1;
  std::vector<float> v(velo(), velo() + 4 * n);
  double expected = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    v[4 * i + 2] = -0.5f * float(i);
    if (i != 3 && i != 5) expected -= double(v[4 * i + 3]) * g * v[4 * i + 2] * rg(kTimeStep);
  }
  rg(kExternalWork) = 0.0;
  sph_update_external_work_(v.data(), ghost.data(), state.data(), n);
  EXPECT_NEAR(rg(kExternalWork), expected, 1e-12 * std::abs(expected));
  // A falling model over T = 1e-3 s in steps of 1e-5 s.
  rg(kExternalWork) = 0.0;
  rg(kTimeStep) = 1e-5;
  double mass = 0.0;
  for (int64_t i = 0; i < n; ++i) mass += velo()[4 * i + 3];
  const int steps = 100;
  for (int s = 0; s < steps; ++s) sph_();
  EXPECT_EQ(plane_calls, steps);
  double kinetic = 0.0;
  for (int64_t i = 0; i < n; ++i) kinetic += 0.5 * velo()[4 * i + 3] * std::pow(velo()[4 * i + 2], 2);
  const double T = steps * 1e-5;
  const double exact = mass * g * g * T * T / 2.0;
  EXPECT_NEAR(rg(kExternalWork), exact, 0.02 * exact);
  EXPECT_NEAR(kinetic, exact, 0.02 * exact);
  EXPECT_EQ(rg(kSphTimeStepLimit), double(1e-4f));
  for (int64_t i = 0; i < n; ++i) EXPECT_EQ(force()[4 * i + 2], 0.0f);
}

// The work of gravity is the same for any thread count.
TEST_F(SphStep, WorkOfGravityIsTheSameForAnyThreadCount) {
  build(deck());
  gravity_z(9.81);
  const int64_t n = 20000;
  std::vector<float> v(4 * n);
  for (int64_t i = 0; i < n; ++i) {
    v[4 * i + 2] = std::sin(0.37f * float(i));
    v[4 * i + 3] = 1.0f + 1e-3f * float(i % 97);
  }
  std::vector<int32_t> zero(n, 0);
  double works[2];
  for (int k = 0; k < 2; ++k) {
    omp_set_num_threads(k == 0 ? 1 : 8);
    rg(kExternalWork) = 0.0;
    sph_update_external_work_(v.data(), zero.data(), zero.data(), n);
    works[k] = rg(kExternalWork);
  }
  omp_set_num_threads(1);
  EXPECT_EQ(std::memcmp(&works[0], &works[1], sizeof(double)), 0);
}

// The integrating double run through the 3-D step: the SPH time step from
// the double and the work of gravity in its cell.
TEST_F(SphStep, IntegratingDoubleThroughTheFluidStep) {
  build(deck());
  sph_solver_entries_.run = integrating;
  gravity_z(9.81);
  for (int64_t i = 0; i < 64; ++i)
    for (int a = 0; a < 3; ++a) velo()[4 * i + a] = 0.0f;
  rg(kExternalWork) = 0.0;
  for (int s = 0; s < 10; ++s) sph_();
  const float h = db_at(slot::ip_sph_coord, 4);
  EXPECT_EQ(rg(kSphTimeStepLimit), 0.3 * h / kSoundSpeed);
  EXPECT_GT(rg(kExternalWork), 0.0);
  EXPECT_LT(velo()[2], 0.0f);
}

// Fragment request: only with bit 2, a 3-D model and a solver; once.
TEST_F(SphStep, FragmentRequest) {
  build(deck());
  ig(1196) = 0;
  output_sph_();
  EXPECT_EQ(fragment_calls, 0);
  ig(1196) = 2;
  ig(884) = 1;
  output_sph_();
  EXPECT_EQ(fragment_calls, 0);
  ig(884) = 0;
  output_sph_();
  EXPECT_EQ(fragment_calls, 1);
  sph_solver_entries_.fluid_exists = [] { return false; };
  output_sph_();
  EXPECT_EQ(fragment_calls, 1);
  int32_t count = -1;
  for (int64_t i = 0; i < 64; ++i) fail()[i] = 1;
  count_non_eroded_sph_node_(fail(), count);
  EXPECT_EQ(count, 0);
  fail()[7] = 0;
  count_non_eroded_sph_node_(fail(), count);
  EXPECT_EQ(count, 1);
}

namespace {

// The records of a state file: each record's payload after its markers are
// checked equal.
std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    int32_t n = 0, m = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    EXPECT_LE(at + 8 + size_t(n), bytes.size());
    std::memcpy(&m, bytes.data() + at + 4 + n, 4);
    EXPECT_EQ(n, m);
    out.push_back(bytes.substr(at + 4, size_t(n)));
    at += 8 + size_t(n);
  }
  EXPECT_EQ(at, bytes.size());
  return out;
}
template <class T>
std::vector<T> values(const std::string& r) {
  std::vector<T> v(r.size() / sizeof(T));
  std::memcpy(v.data(), r.data(), r.size());
  return v;
}
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Five particles numbered 3, 1, 5, 2, 4 at positions 1..5, the one numbered
// 2 eroded: every record in particle-number order without it.
TEST_F(SphStep, StateFileOfFivePermutedParticles) {
  build(deck());
  ig(kSphPresent) = 5;
  sph_ig(kSphHistoryCount) = 2;
  sph_ig(kSphDimension) = 3;
  sph_ig(kSphStateSlot) = 2;
  sph_rg(kSphSmoothingFactor) = 1.3;
  const int32_t number[5] = {3, 1, 5, 2, 4};
  for (int i = 0; i < 5; ++i) {
    db_at(slot::ip_sph_id, i + 1) = number[i];
    db_at(slot::ip_sph_fail, i + 1) = number[i] == 2 ? 1 : 0;
    db_at(slot::ip_sph_geo, i + 1) = 1;
    for (int c = 0; c < 4; ++c) {
      db_at(slot::ip_sph_coord, 4 * i + c + 1) = 10.0f * number[i] + c;
      db_at(slot::ip_sph_velo, 4 * i + c + 1) = 20.0f * number[i] + c;
    }
    db_at(slot::ip_sph_density, i + 1) = 1000.0f + number[i];
    db_at(slot::ip_sph_pres, i + 1) = 2000.0f + number[i];
    db_at(slot::ip_sph_eint, i + 1) = 3000.0f + number[i];
    for (int s = 0; s < 2; ++s) db_at(slot::ip_sph_history, s * 5 + i + 1) = 100.0f * s + number[i];
    for (int c = 0; c < 6; ++c) db_at(slot::ip_sph_stress, c * 5 + i + 1) = 1e4f * c + number[i];
  }
  sph_ig(kSphStateFilesWritten) = 0;
  sph_dump_(0, 0, 0, 2.5e-7);
  const auto r = records(read_file(folder_ / "kestrom_state_sph1.bin"));
  ASSERT_EQ(r.size(), 21u + 2u);
  EXPECT_EQ(values<int32_t>(r[0]), std::vector<int32_t>{1000000});
  ASSERT_EQ(r[1].size(), 32u);
  int32_t n = 0, dim = 0, s = 0, slot_state = 0;
  double step = 0, factor = 0;
  std::memcpy(&n, r[1].data(), 4);
  std::memcpy(&step, r[1].data() + 4, 8);
  std::memcpy(&dim, r[1].data() + 12, 4);
  std::memcpy(&s, r[1].data() + 16, 4);
  std::memcpy(&factor, r[1].data() + 20, 8);
  std::memcpy(&slot_state, r[1].data() + 28, 4);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(step, 2.5e-7);
  EXPECT_EQ(dim, 3);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(factor, 1.3);
  EXPECT_EQ(slot_state, 2);
  const std::vector<float> order = {1, 3, 4, 5};
  EXPECT_EQ(values<int32_t>(r[2]), (std::vector<int32_t>{1, 1, 1, 1}));
  auto expect = [&](size_t k, float scale, float offset) {
    std::vector<float> want;
    for (float p : order) want.push_back(scale * p + offset);
    EXPECT_EQ(values<float>(r[k]), want) << "record " << k + 1;
  };
  for (int c = 0; c < 4; ++c) expect(3 + c, 10.0f, float(c));
  for (int c = 0; c < 4; ++c) expect(7 + c, 20.0f, float(c));
  expect(11, 1.0f, 1000.0f);
  expect(12, 1.0f, 2000.0f);
  expect(13, 1.0f, 3000.0f);
  EXPECT_EQ(values<int32_t>(r[14]), (std::vector<int32_t>{0, 0, 0, 0}));
  expect(15, 1.0f, 0.0f);
  expect(16, 1.0f, 100.0f);
  for (int c = 0; c < 6; ++c) expect(17 + c, 1.0f, 1e4f * c);
  // All eroded: n = 0 and empty records; S = 0: stress after record 15.
  for (int i = 1; i <= 5; ++i) db_at(slot::ip_sph_fail, i) = 1;
  sph_ig(kSphHistoryCount) = 0;
  sph_dump_(0, 0, 0, 1.0);
  const auto e = records(read_file(folder_ / "kestrom_state_sph2.bin"));
  ASSERT_EQ(e.size(), 21u);
  for (size_t k = 2; k < e.size(); ++k) EXPECT_TRUE(e[k].empty()) << k;
  // The counter lives in the SPH switches that the restart dump keeps: a
  // continued run goes on with the next number.
  sph_ig(kSphStateFilesWritten) = 41;
  sph_dump_(0, 0, 0, 1.0);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "kestrom_state_sph42.bin"));
}

TEST(SphStateFileNames, CarryTheNumberWithoutLeadingZeros) {
  for (const auto& [k, name] : {std::pair{9, "kestrom_state_sph9.bin"},
                                {10, "kestrom_state_sph10.bin"},
                                {99, "kestrom_state_sph99.bin"},
                                {100, "kestrom_state_sph100.bin"}})
    EXPECT_EQ(sph_state_file_name_(k), name);
}

TEST_F(SphStep, StateFileThatCannotBeCreatedStops) {
  build(deck());
  set_output_folder(folder_.string() + "/missing/folder/");
  EXPECT_STOP_SAYING(sph_dump_(0, 0, 0, 1.0), "Cannot create sph state file: ");
}

namespace {

// A state file written by hand: header values and per-particle records of m
// particles of part `part` whose values follow their position j.
// With part 0 particle j belongs to part j + 1.
std::string hand_state_file(int32_t m, int32_t part, int32_t history, int32_t state_slot,
                            double step, float base) {
  std::string out;
  auto rec = [&out](const void* data, int32_t bytes) {
    out.append(reinterpret_cast<const char*>(&bytes), 4);
    out.append(static_cast<const char*>(data), static_cast<size_t>(bytes));
    out.append(reinterpret_cast<const char*>(&bytes), 4);
  };
  const int32_t mark = 1000000;
  rec(&mark, 4);
  char header[32];
  const int32_t dim = 3;
  const double factor = 1.3;
  std::memcpy(header, &m, 4);
  std::memcpy(header + 4, &step, 8);
  std::memcpy(header + 12, &dim, 4);
  std::memcpy(header + 16, &history, 4);
  std::memcpy(header + 20, &factor, 8);
  std::memcpy(header + 28, &state_slot, 4);
  rec(header, 32);
  std::vector<int32_t> parts(m, part), zero(m, 0);
  if (part == 0)
    for (int32_t j = 0; j < m; ++j) parts[j] = j + 1;
  rec(parts.data(), 4 * m);
  std::vector<float> v(m);
  for (int r = 0; r < 11; ++r) {
    for (int32_t j = 0; j < m; ++j) v[j] = base + 100.0f * r + j;
    rec(v.data(), 4 * m);
  }
  rec(zero.data(), 4 * m);
  for (int32_t s = 1; s <= history; ++s) {
    for (int32_t j = 0; j < m; ++j) v[j] = 1000.0f * s + j;
    rec(v.data(), 4 * m);
  }
  for (int c = 1; c <= 6; ++c) {
    for (int32_t j = 0; j < m; ++j) v[j] = -10.0f * c - j;
    rec(v.data(), 4 * m);
  }
  return out;
}

void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string include(const std::filesystem::path& p) {
  return "*INCLUDE_BINARY\n" + p.string() + "\n";
}

}  // namespace

// A model written to a state file and included by a second deck gives its
// arrays back bit for bit; the file is marked as used.
TEST_F(SphStep, StateFileRoundTrip) {
  build(deck());
  for (int64_t i = 1; i <= 64; ++i) {
    db_at(slot::ip_sph_velo, 4 * i - 1) = 0.125f * float(i);
    db_at(slot::ip_sph_pres, i) = 7.0f + float(i);
    db_at(slot::ip_sph_stress, 2 * 64 + i) = -3.0f * float(i);
  }
  const auto copy = [](auto s) {
    auto v = db_view(s).span();
    return std::vector<std::remove_cv_t<typename decltype(v)::element_type>>(v.begin(), v.end());
  };
  const auto coord = copy(slot::ip_sph_coord);
  const auto velo = copy(slot::ip_sph_velo);
  const auto pres = copy(slot::ip_sph_pres);
  const auto density = copy(slot::ip_sph_density);
  const auto stress = copy(slot::ip_sph_stress);
  const auto history = copy(slot::ip_sph_history);
  const int32_t slots = sph_ig(kSphHistoryCount);
  sph_ig(kSphStateFilesWritten) = 0;
  sph_dump_(0, 0, 0, 4.5e-7);
  const std::string bytes = read_file(folder_ / "kestrom_state_sph1.bin");
  start_again();
  const std::filesystem::path file = folder_ / "model.bin";
  write_bytes(file, bytes);
  build_sph(deck(include(file)));
  ASSERT_EQ(particles(), 64) << screen;
  EXPECT_EQ(db_at(slot::ip_restart_idata, 1), 1);
  EXPECT_EQ(sph_ig(kSphIncludedCount), 64);
  EXPECT_EQ(sph_ig(kSphHistoryCount), slots);
  EXPECT_EQ(copy(slot::ip_sph_coord), coord);
  EXPECT_EQ(copy(slot::ip_sph_velo), velo);
  EXPECT_EQ(copy(slot::ip_sph_pres), pres);
  EXPECT_EQ(copy(slot::ip_sph_density), density);
  EXPECT_EQ(copy(slot::ip_sph_stress), stress);
  EXPECT_EQ(copy(slot::ip_sph_history), history);
  EXPECT_LE(rg(kSphTimeStepLimit), 4.5e-7);
  for (int64_t i = 1; i <= 64; ++i) {
    EXPECT_EQ(db_at(slot::ip_sph_id, i), i);
    EXPECT_EQ(db_at(slot::ip_sph_geo, i), 1);
  }
}

// Two files of one part: one list entry, the particles one file after the
// other; a file with s_f < S_m moves the slots after its State slot.
TEST_F(SphStep, TwoFilesOfOnePartAndTheHistoryRemap) {
  const std::filesystem::path a = folder_ / "a.bin", b = folder_ / "b.bin";
  // File a: 3 particles, H = 6, State slot 3 (below the model's).
  write_bytes(a, hand_state_file(3, 1, 6, 3, 1e-6, 0.0f));
  write_bytes(b, hand_state_file(2, 1, 6, 3, 2e-7, 50.0f));
  build_sph(deck(include(a) + include(b)));
  ASSERT_EQ(particles(), 5) << screen;
  EXPECT_EQ(db_at(slot::ip_restart_idata, 1), 1);
  EXPECT_EQ(db_at(slot::ip_restart_idata, 2), 1);
  // The particles of both files stay in front: the overlap clean-up keeps them.
  EXPECT_EQ(sph_ig(kSphIncludedCount), 5);
  std::vector<int32_t> list;
  int32_t count = 0;
  sph::check_for_included_sph_binaries_(list, count);
  EXPECT_EQ(list, std::vector<int32_t>{1});
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x(1), 0.0f);
  EXPECT_EQ(x(3), 2.0f);
  EXPECT_EQ(x(4), 50.0f);
  EXPECT_EQ(x(5), 51.0f);
  EXPECT_EQ(rg(kSphTimeStepLimit), 2e-7);
  const int32_t s_m = sph_ig(kSphStateSlot);
  const int32_t n_m = sph_ig(kSphHistoryCount);
  ASSERT_GT(s_m, 3);
  // Slots 1..3 stay; file slots 4..6 go to S_m + 1 .. S_m + 3 within n_m.
  for (int32_t s = 1; s <= 3; ++s) EXPECT_EQ(hist(s, 2), 1000.0f * s + 1) << s;
  for (int32_t s = 4; s <= 6; ++s)
    if (s_m + s - 3 <= n_m) EXPECT_EQ(hist(s_m + s - 3, 2), 1000.0f * s + 1) << s;
}

// A cut file stops naming the command and the file; a missing file gives
// message 138.
TEST_F(SphStep, BrokenIncludedFilesStop) {
  // The screen is not captured here, so that the death test sees it.
  const auto raw_build = [this](const std::string& text) {
    read_deck_text(text);
    run_build_to_initial_states();
    process_input_data_sph_(0);
  };
  const std::filesystem::path cut = folder_ / "cut.bin";
  const std::string whole = hand_state_file(4, 1, 2, 1, 1e-6, 0.0f);
  write_bytes(cut, whole.substr(0, whole.size() - 30));
  EXPECT_STOP_SAYING(raw_build(deck(include(cut))), "cut\\.bin");
  const std::filesystem::path missing = folder_ / "none.bin";
  EXPECT_STOP_SAYING(raw_build(deck(include(missing))), "Can not find file");
  // A record longer than its header says.
  std::string longer = hand_state_file(4, 1, 2, 1, 1e-6, 0.0f);
  const int32_t three = 3;
  std::memcpy(longer.data() + 16, &three, 4);  // header: 3 particles
  write_bytes(cut, longer);
  EXPECT_STOP_SAYING(raw_build(deck(include(cut))), "part IDs");
}

// State files are the same bytes at 1 and 8 threads.
TEST_F(SphStep, StateFileIsTheSameForAnyThreadCount) {
  build(deck());
  std::string bytes[2];
  for (int k = 0; k < 2; ++k) {
    omp_set_num_threads(k == 0 ? 1 : 8);
    sph_ig(kSphStateFilesWritten) = k;
    sph_dump_(0, 0, 0, 1e-6);
    bytes[k] = read_file(folder_ / sph_state_file_name_(k + 1));
  }
  omp_set_num_threads(1);
  EXPECT_FALSE(bytes[0].empty());
  EXPECT_EQ(bytes[0], bytes[1]);
}

namespace {

// Unit cubes 5..9 along x, 1.5 apart; ELASTIC parts 1..5; one row per part.
std::string five_rows(const std::string& more) {
  std::ostringstream s;
  s << "*MAT_ELASTIC\n\"steel\"\n1, 7800.0, 2.0e11, 0.3\n";
  for (int p = 1; p <= 5; ++p) {
    const double x = 1.5 * (p - 1);
    s << "*PART\n\"p" << p << "\"\n" << p << ", 1, 0\n*GEOMETRY_BOX\n" << p + 4 << ", 0\n"
      << x << ", 0.0, 0.0, " << x + 1.0 << ", 1.0, 1.0\n";
  }
  s << "*SPH\n0, 0, 0.0, 0.0, 0.0, 0.0, 1006\n";
  for (int p = 1; p <= 5; ++p) s << p << ", " << p + 4 << ", 0.25, 0.25, 0.25, 0.0, 0.0, 0.0\n";
  return sph_deck(s.str() + more);
}

}  // namespace

// Included sets of the parts of rows 2 and 5: those rows take the included
// record (ELASTIC without EOS: code 0, no EOS fields, no smoothing length);
// the generated rows keep 12327.
TEST_F(SphStep, IncludedRowsTakeTheirOwnRecords) {
  const std::filesystem::path a = folder_ / "a.bin";
  std::string bytes = hand_state_file(3, 2, 2, 1, 1e-6, 0.0f);
  write_bytes(a, bytes);
  const std::filesystem::path b = folder_ / "b.bin";
  write_bytes(b, hand_state_file(2, 5, 2, 1, 1e-6, 10.0f));
  build_sph(five_rows(include(a) + include(b)));
  ASSERT_EQ(particles(), 5 + 3 * 64) << screen;
  for (int32_t k : {1, 3, 4}) {
    EXPECT_EQ(prop(k, 10), 12327.0f) << k;
    EXPECT_GT(prop(k, 8), 0.0f) << k;
  }
  for (int32_t k : {2, 5}) {
    EXPECT_EQ(prop(k, 10), 0.0f) << k;
    EXPECT_EQ(prop(k, 1), 7800.0f) << k;
    EXPECT_EQ(prop(k, 8), 0.0f) << k;
    for (int f = 11; f <= 22; ++f) EXPECT_EQ(prop(k, f), 0.0f) << k << " field " << f;
  }
  // The included particles stand first, with their rows.
  EXPECT_EQ(db_at(slot::ip_sph_geo, 1), 2);
  EXPECT_EQ(db_at(slot::ip_sph_geo, 4), 5);
  EXPECT_EQ(part_of(1), part_u2i_(2, 0));
}

// An included HE part: the detonation point from its curve references; no
// point inside gives the warning with the row number.
TEST_F(SphStep, IncludedHighExplosiveRow) {
  const std::string he =
      "*EOS_JWL\n\"tnt\"\n7, 371.2e9, 3.231e9, 4.15, 0.95, 0.30, 7.0e9, 0.0\n0.0\n"
      "*MAT_FLUID\n\"tnt\"\n3, 1630.0, 1.0e9, 0.0, 0.0, 0, 0\n0.0\n"
      "*MAT_FLUID\n\"water\"\n2, 1000.0, 2.2e9, 0.25, -1.0e5, 0, 0\n0.0\n"
      "*PART\n\"w\"\n1, 2, 0\n*PART\n\"he\"\n2, 3, 7\n" + std::string(kBox) +
      "*GEOMETRY_BOX\n6, 0\n2.0, 0.0, 0.0, 3.0, 1.0, 1.0\n"
      "*SPH\n0, 0, 0.0, 0.0, 0.0, 0.0, 1006\n1, 5, 0.25, 0.25, 0.25, 0.0, 0.0, 0.0\n"
      "2, 6, 0.25, 0.25, 0.25, 0.0, 0.0, 0.0\n";
  const std::filesystem::path a = folder_ / "he.bin";
  write_bytes(a, hand_state_file(2, 2, 2, 1, 1e-6, 0.0f));
  const std::string outside =
      "*DETONATION_POINT_COORDINATE\n0.5, 0.5, 0.5, 0.0, 6930.0, 0.0, 0.0\n";
  build_sph(sph_deck(he + include(a) + outside));
  EXPECT_NE(screen.find("Warning, no detonation point has been found in the High Explosive "
                        "geometry: 2\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(prop(2, sph::prop::kDetonationPoint), 0.5f);
  // A second point whose x is given by curve 9 (2.5): inside, it is taken.
  start_again();
  write_bytes(a, hand_state_file(2, 2, 2, 1, 1e-6, 0.0f));
  read_deck_text(sph_deck(he + include(a) + outside + "*CURVE\n9\n0.0, 2.5\n1.0, 2.5\n" +
                          "*DETONATION_POINT_COORDINATE\n0.0, 0.5, 0.5, 0.0, 6930.0, 0.0, 0.0\n"));
  run_build_to_initial_states();
  const int64_t length = keyword_record_length(kPoolR, kKeywordDetonationPoint);
  db_at(db_sub(slot::ip_rfcn, kKeywordDetonationPoint), length + 1) = 9.0;
  sph_clear_records_();
  testing::internal::CaptureStdout();
  process_input_data_sph_(0);
  screen = testing::internal::GetCapturedStdout();
  EXPECT_EQ(screen.find("no detonation point has been found"), std::string::npos) << screen;
  EXPECT_EQ(prop(2, sph::prop::kDetonationPoint), 2.5f);
  EXPECT_EQ(prop(2, sph::prop::kDetonationPoint + 1), 0.5f);
}

namespace {

// Cycles of the time loop around the SPH step: the step, then the time
// advance and the restart-dump clock (its interval taken off when due).
void cycles(int count) {
  for (int c = 0; c < count; ++c) {
    sph_();
    rg(kCurrentTime) += rg(kTimeStep);
    rg(kDumpAccumulator) += rg(kTimeStep);
    if (rg(kDumpAccumulator) >= rg(kDumpInterval)) rg(kDumpAccumulator) -= rg(kDumpInterval);
    ++ig(kCycleCounter);
  }
}

struct Snapshot {
  std::vector<float> coord, velo, force;
  double step = 0, viscosity = 0, work = 0;
  int32_t files = 0;
  std::string last_file;
};

}  // namespace

// A run of the integrating double dumped half way and continued from the
// dump ends bitwise where the uninterrupted run ends, state-file numbers
// included.
TEST_F(SphStep, ContinuedRunEndsWhereTheUninterruptedRunEnds) {
  build(deck());
  sph_solver_entries_.run = integrating;
  gravity_z(9.81);
  rg(kTimeStep) = 1e-5;
  rg(kDumpInterval) = 1e-4;  // a state file every 10 cycles
  rg(kTerminationTime) = 1.0;
  rg(kCurrentTime) = 0.0;
  sph_ig(kSphStateFilesWritten) = 0;
  const std::filesystem::path whole = folder_ / "whole", parts = folder_ / "parts";
  std::filesystem::create_directories(whole);
  std::filesystem::create_directories(parts);
  const std::filesystem::path dump = folder_ / "half.bin";
  ASSERT_TRUE(write_dump_rows(dump.string()));
  auto snapshot = [](const std::filesystem::path& folder) {
    Snapshot s;
    auto f = [](slot::S k) {
      auto v = db_view(k).span();
      return std::vector<float>(v.begin(), v.end());
    };
    s.coord = f(slot::ip_sph_coord);
    s.velo = f(slot::ip_sph_velo);
    s.force = f(slot::ip_sph_force);
    s.step = rg(kSphTimeStepLimit);
    s.viscosity = rg(kSphViscosityEnergy);
    s.work = rg(kExternalWork);
    s.files = sph_ig(kSphStateFilesWritten);
    s.last_file = read_file(folder / sph_state_file_name_(s.files));
    return s;
  };
  // The uninterrupted run.
  set_output_folder(whole.string() + "/");
  cycles(20);
  const Snapshot a = snapshot(whole);
  // From the start again: 10 cycles, the dump, a fresh process state read
  // back from it, 10 more.
  set_global_defaults_();
  db_reset_();
  sph_clear_records_();
  read_dump_file_(dump.string());
  set_output_folder(parts.string() + "/");
  cycles(10);
  const std::filesystem::path half = folder_ / "half2.bin";
  ASSERT_TRUE(write_dump_rows(half.string()));
  set_global_defaults_();
  db_reset_();
  sph_clear_records_();
  read_dump_file_(half.string());
  set_output_folder(parts.string() + "/");
  cycles(10);
  const Snapshot b = snapshot(parts);
  EXPECT_EQ(a.files, 2);
  EXPECT_EQ(b.files, a.files);
  EXPECT_EQ(b.coord, a.coord);
  EXPECT_EQ(b.velo, a.velo);
  EXPECT_EQ(b.force, a.force);
  EXPECT_EQ(std::memcmp(&a.step, &b.step, 8), 0);
  EXPECT_EQ(std::memcmp(&a.viscosity, &b.viscosity, 8), 0);
  EXPECT_EQ(std::memcmp(&a.work, &b.work, 8), 0);
  EXPECT_FALSE(a.last_file.empty());
  EXPECT_EQ(b.last_file, a.last_file);
  EXPECT_TRUE(std::filesystem::exists(parts / "kestrom_state_sph1.bin"));
}

// More than 100,000 distinct part IDs in the state files stop the scan.
TEST_F(SphStep, MoreThan100000PartsInStateFilesStop) {
  const std::filesystem::path a = folder_ / "many.bin";
  write_bytes(a, hand_state_file(100001, 0, 0, 0, 1e-6, 0.0f));
  read_deck_text(deck(include(a)));
  run_build_to_initial_states();
  std::vector<int32_t> list;
  int32_t count = 0;
  EXPECT_STOP_SAYING(sph::check_for_included_sph_binaries_(list, count),
                     "more than 100000 part in binary");
  // 100,000 are taken.
  write_bytes(a, hand_state_file(100000, 0, 0, 0, 1e-6, 0.0f));
  sph::check_for_included_sph_binaries_(list, count);
  EXPECT_EQ(count, 100000);
  EXPECT_EQ(list.back(), 100000);
}
