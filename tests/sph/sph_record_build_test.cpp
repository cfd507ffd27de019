// Property records and closing steps of decks built through the SPH set-up:
// common fields, the shifting rule, the detonation point of JWL rows and
// their CJ check, the activation window, the State, boundary-code and
// fragment slots with the BC_MOTION codes, the summary, the stops, and the
// arrays at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "sph/build/sph_property_record.h"
#include "sph_build_fixture.h"

namespace {

using namespace sph_test;

// Unit cubes of geometries 5..8 side by side along x (1.5 apart).
std::string boxes() {
  std::string d;
  for (int g = 5; g <= 8; ++g) {
    const double x = 1.5 * (g - 5);
    std::ostringstream s;
    s << "*GEOMETRY_BOX\n" << g << ", 0\n" << x << ", 0.0, 0.0, " << x + 1.0 << ", 1.0, 1.0\n";
    d += s.str();
  }
  return d;
}

// An SPH command of formulation f with rows "part, geometry, shift".
std::string sph_rows(int32_t f, std::vector<std::tuple<int, int, double>> rows,
                     double real2 = 0.0) {
  std::ostringstream s;
  s << "*SPH\n0, 0, 0.0, " << real2 << ", 0.0, 0.0, " << f << "\n";
  for (const auto& [part, geo, shift] : rows)
    s << part << ", " << geo << ", 0.25, 0.25, 0.25, 0.0, 0.0, " << shift << "\n";
  return s.str();
}

const char* kElastic = "*MAT_ELASTIC\n\"steel\"\n1, 7800.0, 2.0e11, 0.3\n";
const char* kFluid = "*MAT_FLUID\n\"water\"\n2, 1000.0, 2.2e9, 0.25, -1.0e5, 0, 0\n0.0\n";

std::string parts(int first, int last, int material, int eos = 0) {
  std::ostringstream s;
  for (int p = first; p <= last; ++p)
    s << "*PART\n\"p" << p << "\"\n" << p << ", " << material << ", " << eos << "\n";
  return s.str();
}

// The TNT set of the JWL/CJ check: A, B, R1, R2, omega, E0 (A scaled).
std::string tnt_eos(double a_factor = 1.0) {
  std::ostringstream s;
  s.precision(10);
  s << "*EOS_JWL\n\"tnt\"\n7, " << 371.2e9 * a_factor
    << ", 3.231e9, 4.15, 0.95, 0.30, 7.0e9, 0.0\n0.0\n";
  return s.str();
}
const char* kTntMaterial = "*MAT_FLUID\n\"tnt\"\n3, 1630.0, 1.0e9, 0.0, 0.0, 0, 0\n0.0\n";

std::string point(double x, double y, double z, double t = 0.0, double v = 6930.0,
                  double radius = 0.0, double pcj = 21.0e9) {
  std::ostringstream s;
  s << "*DETONATION_POINT_COORDINATE\n"
    << x << ", " << y << ", " << z << ", " << t << ", " << v << ", " << radius << ", " << pcj
    << "\n";
  return s.str();
}

class SphRecordBuild : public SphBuild {
 protected:
  // Curve ID in place of real field j of DETONATION_POINT command c.
  static void detonation_curve(int32_t c, int32_t j, double id) {
    const int64_t length = keyword_record_length(kPoolR, kKeywordDetonationPoint);
    db_at(db_sub(slot::ip_rfcn, kKeywordDetonationPoint), length * (c - 1) + j) = id;
  }
  void run_sph() {
    sph_clear_records_();
    testing::internal::CaptureStdout();
    process_input_data_sph_(0);
    screen = testing::internal::GetCapturedStdout();
  }
  void prepare(const std::string& deck) {
    read_deck_text(deck);
    run_build_to_initial_states();
  }
  size_t count(const std::string& line) const {
    size_t n = 0;
    for (size_t at = screen.find(line); at != std::string::npos; at = screen.find(line, at + 1))
      ++n;
    return n;
  }
};

}  // namespace

// Formulation 1006: shifting values 0.2, 0 and -1 of ELASTIC rows give 0.2,
// a tenth of the bulk sound speed and (with the warning naming the
// geometry) 0. The common fields of a row.
TEST_F(SphRecordBuild, CommonFieldsAndShifting) {
  build_sph(sph_deck(std::string(kElastic) + parts(1, 3, 1) + boxes() +
                     sph_rows(1006, {{1, 5, 0.2}, {2, 6, 0.0}, {3, 7, -1.0}})));
  ASSERT_EQ(particles(), 3 * 64);
  const float k = static_cast<float>(2.0e11 / (3.0 * (1.0 - 0.6)));
  EXPECT_EQ(prop(1, 58), 0.2f);
  EXPECT_EQ(prop(2, 58), 0.1f * std::sqrt(k / 7800.0f));
  EXPECT_EQ(prop(3, 58), 0.0f);
  EXPECT_EQ(count(" Warning : Shifting disabled for geometry 7\n"), 1u) << screen;
  EXPECT_EQ(count("Shifting disabled"), 1u);
  // Row 2: density, bulk modulus, no viscosity, no cut-off, the SPH card
  // reals, alpha and beta defaults, h, EOS code 12327 with no EOS values,
  // the type, the part and the activation window.
  const std::pair<int, float> common[] = {
      {1, 7800.0f}, {2, k},     {3, 0.0f},     {4, -1e15f}, {5, 0.0f},  {6, 0.1f},
      {7, 0.5f},    {8, 0.4f},  {9, 1e15f},    {10, 12327}, {26, 0.0f}, {27, 1e15f},
      {31, 1.0f},   {59, 2.0f}, {32, 2.0e11f}, {33, 0.3f},  {35, k},
  };
  for (const auto& [f, v] : common) EXPECT_EQ(prop(2, f), v) << "field " << f;
  for (int f = 11; f <= 22; ++f) EXPECT_EQ(prop(2, f), 0.0f) << "field " << f;
}

// Formulation 1 FLUID: viscosity and cut-off from the material, field 9
// from the SPH card, field 58 not written.
TEST_F(SphRecordBuild, FluidRowOfFormulation1) {
  build_sph(sph_deck(std::string(kFluid) + parts(1, 1, 2) + boxes() +
                     sph_rows(1, {{1, 5, 0.3}}, 2.5e-6)));
  EXPECT_EQ(prop(1, 2), 2.2e9f);
  EXPECT_EQ(prop(1, 3), 0.25f);
  EXPECT_EQ(prop(1, 4), -1.0e5f);
  EXPECT_EQ(prop(1, 9), 2.5e-6f);
  EXPECT_EQ(prop(1, 10), 0.0f);
  EXPECT_EQ(prop(1, 58), 0.0f);
  EXPECT_EQ(sph_ig(kSphStateSlot), 0);
}

// JWL rows: the first coordinate point inside the geometry gives fields
// 17-19 and 22-25 (radius 0 -> 1e15); the TNT set passes the CJ check.
TEST_F(SphRecordBuild, DetonationPointInsideAndCjCheck) {
  build_sph(sph_deck(std::string(kTntMaterial) + tnt_eos() + parts(1, 1, 3, 7) + boxes() +
                     point(5.0, 5.0, 5.0, 1e-3, 5000.0, 0.1, 1e9) + point(0.5, 0.25, 0.75, 2e-6) +
                     "*DETONATION_POINT_NODE\n1\n" +  // after the point inside: never looked at
                     sph_rows(1006, {{1, 5, 0.0}})));
  const std::pair<int, float> want[] = {{10, 4.0f},    {11, 371.2e9f}, {15, 0.30f},   {16, 7.0e9f},
                                        {17, 6930.0f}, {18, 2e-6f},    {19, 21.0e9f}, {22, 0.5f},
                                        {23, 0.25f},   {24, 0.75f},    {25, 1e15f},   {58, 0.0f}};
  for (const auto& [f, v] : want) EXPECT_EQ(prop(1, f), v) << "field " << f;
  EXPECT_EQ(screen.find("Inconsistent JWL/CJ"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("outside the High Explosive"), std::string::npos) << screen;
}

// With A raised by 20 % the three lines name the row's geometry.
TEST_F(SphRecordBuild, InconsistentJwlNamesTheGeometry) {
  build_sph(sph_deck(std::string(kTntMaterial) + tnt_eos(1.2) + parts(1, 1, 3, 7) + boxes() +
                     point(2.0, 0.5, 0.5) + sph_rows(1006, {{1, 6, 0.0}})));
  EXPECT_EQ(count(" Warning : Inconsistent JWL/CJ parameters for geometry 6\n"), 1u) << screen;
  EXPECT_EQ(count(" dP(jwl-cj)/Pcj(%) ="), 1u);
  EXPECT_EQ(count(" dD(jwl-cj)/Dcj(%) ="), 1u);
}

// No point inside: the warning and the last command's values. A second JWL
// row without any coordinate command does not inherit the first row's
// point: it starts from the starting values (and warns too).
TEST_F(SphRecordBuild, DetonationPointOutsideAndStartingValues) {
  build_sph(sph_deck(std::string(kTntMaterial) + tnt_eos() + parts(1, 1, 3, 7) + boxes() +
                     point(9.0, 0.0, 0.0, 1e-6, 6000.0, 0.0, 0.0) +
                     point(8.0, 1.0, 2.0, 3e-6, 6500.0, 0.2, 0.0) + sph_rows(1006, {{1, 5, 0.0}})));
  EXPECT_EQ(count(" Warning, detonation point is outside the High Explosive geometry\n"), 1u)
      << screen;
  const std::pair<int, float> last[] = {{17, 6500.0f}, {18, 3e-6f}, {19, 0.0f}, {22, 8.0f},
                                        {23, 1.0f},    {24, 2.0f},  {25, 0.2f}};
  for (const auto& [f, v] : last) EXPECT_EQ(prop(1, f), v) << "field " << f;

  start_again();
  build_sph(sph_deck(std::string(kTntMaterial) + tnt_eos() + parts(1, 2, 3, 7) + boxes() +
                     sph_rows(1006, {{1, 5, 0.0}, {2, 6, 0.0}})));
  EXPECT_EQ(count("Warning, detonation point is outside the High Explosive geometry"), 2u);
  for (int32_t k : {1, 2}) {
    const std::pair<int, float> start[] = {{17, 1e-15f}, {18, 1e15f}, {19, 0.0f}, {22, 0.0f},
                                           {23, 0.0f},   {24, 0.0f},  {25, 1e15f}};
    for (const auto& [f, v] : start) EXPECT_EQ(prop(k, f), v) << "row " << k << " field " << f;
  }
}

// Coordinates and lighting time given as curves take the curves' values at
// time 0.
TEST_F(SphRecordBuild, DetonationCoordinatesFromCurves) {
  std::string curves;
  for (int c = 0; c < 4; ++c) {
    const double v[] = {0.125, 0.375, 0.625, 4e-6};
    std::ostringstream s;
    s << "*CURVE\n" << 11 + c << "\n0.0, " << v[c] << "\n1.0, 99.0\n";
    curves += s.str();
  }
  prepare(sph_deck(std::string(kTntMaterial) + tnt_eos() + parts(1, 1, 3, 7) + boxes() + curves +
                   point(7.0, 7.0, 7.0) + sph_rows(1006, {{1, 5, 0.0}})));
  for (int j = 1; j <= 4; ++j) detonation_curve(1, j, 10 + j);
  run_sph();
  EXPECT_EQ(prop(1, 22), 0.125f);
  EXPECT_EQ(prop(1, 23), 0.375f);
  EXPECT_EQ(prop(1, 24), 0.625f);
  EXPECT_EQ(prop(1, 18), 4e-6f);
  EXPECT_EQ(screen.find("outside"), std::string::npos) << screen;
}

// Two activation commands on the row's geometry: the later one's times; a
// command on another geometry does not apply; a deactivation time of 0 is
// none (1e15), as for the elements, not a window that closes at 0.
TEST_F(SphRecordBuild, ActivationWindowLaterCommandWins) {
  build_sph(sph_deck(std::string(kElastic) + parts(1, 3, 1) + boxes() +
                     "*ACTIVATE_ELEMENT\n1, 9, 5, 1.0e-4, 2.0e-4\n"
                     "*ACTIVATE_ELEMENT\n2, 9, 5, 3.0e-4, 4.0e-4\n"
                     "*ACTIVATE_ELEMENT\n3, 9, 7, 5.0e-4\n" +
                     sph_rows(1006, {{1, 5, 0.1}, {2, 6, 0.1}, {3, 7, 0.1}})));
  EXPECT_EQ(prop(1, 26), 3.0e-4f);
  EXPECT_EQ(prop(1, 27), 4.0e-4f);
  EXPECT_EQ(prop(2, 26), 0.0f);
  EXPECT_EQ(prop(2, 27), 1e15f);
  EXPECT_EQ(prop(3, 26), 5.0e-4f);
  EXPECT_EQ(prop(3, 27), 1e15f);
}

// The emitter command as the store holds it: part, signed axis and velocity
// of the first command.
TEST_F(SphRecordBuild, EmitterCommandFromTheStore) {
  EXPECT_FALSE(sph::sph_emitter_command_().present);
  read_deck_text(sph_deck("*SPH_EMITTER\n4, -2, 3.5\n*SPH_EMITTER\n5, 1, 1.0\n"));
  const sph::SphEmitterCommand e = sph::sph_emitter_command_();
  EXPECT_TRUE(e.present);
  EXPECT_EQ(e.part_id, 4);
  EXPECT_EQ(e.axis_code, -2);
  EXPECT_EQ(e.velocity, 3.5);
}

// ---- Closing steps ---------------------------------------------------------------------------

// Formulation 1 with BC_MOTION on an SPH geometry: no slot is reserved.
TEST_F(SphRecordBuild, FluidFormulationReservesNoBoundarySlot) {
  build_sph(sph_deck(std::string(kFluid) + parts(1, 1, 2) + boxes() + "*BC_MOTION\n9, 5, 7\n" +
                     sph_rows(1, {{1, 5, 0.0}})));
  EXPECT_EQ(sph_ig(kSphStateSlot), 0);
  EXPECT_EQ(sph_ig(kSphBoundarySlot), 0);
  EXPECT_EQ(sph_ig(kSphHistoryCount), 4);
}

// Formulation 1006: the State slot and the one after it, the boundary slot
// after those; a part set holding one SPH part gets the code on exactly that
// part's particles; a later, overlapping command's code stays.
TEST_F(SphRecordBuild, BoundaryCodesOfPartSetsAndOverlaps) {
  build_sph(sph_deck(std::string(kElastic) + parts(1, 2, 1) + boxes() +
                     "*SET_PART\n\"two\"\n3\n2\n"
                     "*GEOMETRY_BOX\n9, 0\n0.0, 0.0, 0.0, 0.5, 1.0, 1.0\n"
                     "*BC_MOTION\n7, 3, 5\n*BC_MOTION\n6, 1, 2\n*BC_MOTION\n9, 9, 6\n" +
                     sph_rows(1006, {{1, 5, 0.1}, {2, 6, 0.1}})));
  // ELASTIC needs 16 slots: State 17, 18 after it, the boundary code 19.
  EXPECT_EQ(sph_ig(kSphStateSlot), 17);
  EXPECT_EQ(sph_ig(kSphBoundarySlot), 19);
  EXPECT_EQ(sph_ig(kSphHistoryCount), 19);
  ASSERT_EQ(particles(), 128);
  for (int64_t i = 1; i <= particles(); ++i) {
    const float want = part_of(i) == 2 ? 5.0f : x(i) < 0.5f ? 6.0f : 2.0f;
    EXPECT_EQ(hist(19, i), want) << i;
    EXPECT_EQ(hist(18, i), 0.0f);
  }
}

// A geometry command on a geometry that holds no particle still reserves the
// boundary slot; fragment output adds six slots, with formulation 1 too.
TEST_F(SphRecordBuild, SlotsWithoutParticlesAndFragmentSlots) {
  build_sph(sph_deck(std::string(kElastic) + parts(1, 1, 1) + boxes() + "*BC_MOTION\n9, 8, 7\n" +
                     sph_rows(1006, {{1, 5, 0.1}})));
  EXPECT_EQ(sph_ig(kSphBoundarySlot), 19);
  for (int64_t i = 1; i <= particles(); ++i) ASSERT_EQ(hist(19, i), 0.0f);

  for (int32_t f : {1, 1006}) {
    SCOPED_TRACE(f);
    start_again();
    prepare(
        sph_deck(std::string(kElastic) + parts(1, 1, 1) + boxes() + sph_rows(f, {{1, 5, 0.1}})));
    ig(kParticleSetupOptionB) = 2;
    run_sph();
    EXPECT_EQ(sph_ig(kSphHistoryCount), f == 1 ? 16 + 6 : 18 + 6);
  }
}

// The summary: masses 1 and 3 moving at vx 2 and 6 show total mass 4 and a
// velocity in x of 5.
TEST_F(SphRecordBuild, SummaryOfMassesAndVelocities) {
  ig(kSphPresent) = 2;
  db_expand(slot::ip_sph_idata, 50);
  db_expand(slot::ip_sph_velo, 8);
  db_expand(slot::ip_sph_ghost, 2);
  const float velo[] = {2, 0, 0, 1, 6, 0, 0, 3};
  for (int k = 0; k < 8; ++k) db_at(slot::ip_sph_velo, k + 1) = velo[k];
  const std::string path = (folder_ / "kestrom.info").string();
  unit_open(kUnitInfo, path, UnitMode::kWrite);
  ig(kLogFilesFlag) = 1;
  testing::internal::CaptureStdout();
  sph::sph_write_summary_(0.5f);
  testing::internal::GetCapturedStdout();
  unit_close(kUnitInfo);
  std::ifstream in(path);
  const std::string info((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(info.find(" total mass                   4.0"), std::string::npos) << info;
  EXPECT_NE(info.find(" velocity in x-direction      5.0"), std::string::npos) << info;
  EXPECT_EQ(db_at(slot::ip_sph_idata, 1), 2);
}

// The records and arrays of a build do not depend on the thread count.
TEST_F(SphRecordBuild, ArraysIdenticalAtOneAndEightThreads) {
  const std::string deck =
      sph_deck(std::string(kElastic) + parts(1, 2, 1) + boxes() + "*SET_PART\n\"two\"\n3\n2\n" +
               "*BC_MOTION\n7, 3, 5\n*BC_MOTION\n9, 5, 3\n" +
               "*GEOMETRY_BOX\n9, 0\n0.0, 0.0, 0.0, 3.0, 1.0, 1.0\n" +
               "*SPH\n0, 0, 0.0, 0.0, 0.0, 0.0, 1006\n1, 9, 0.05, 0.05, 0.05, 0.0, 0.0, 0.0\n"
               "2, 6, 0.05, 0.05, 0.05, 0.0, 0.0, -3.0\n");
  std::vector<std::vector<char>> runs;
  const int threads = omp_get_max_threads();
  for (int t : {1, 8}) {
    start_again();
    omp_set_num_threads(t);
    build_sph(deck);
    runs.push_back(bytes_of(db_view(slot::ip_sph_prop), db_view(slot::ip_sph_history),
                            db_view(slot::ip_sph_coord), db_view(slot::ip_sph_velo),
                            db_view(slot::ip_sph_part)));
  }
  omp_set_num_threads(threads);
  ASSERT_GT(runs[0].size(), 100000u);
  EXPECT_TRUE(runs[0] == runs[1]);
}

// ---- Stops: the line on standard output, exit code 1, an error-file record -----------------

class SphRecordBuildDeathTest : public SphRecordBuild {};

TEST_F(SphRecordBuildDeathTest, StopsOfTheRecordAndTheBoundaryCodes) {
  struct Case {
    const char* what;
    std::string body;
    int curve_field;  // DETONATION_POINT real given as a curve (0: none)
    const char* line;
    const char* record;
  };
  const std::string he = std::string(kTntMaterial) + tnt_eos() + parts(1, 1, 3, 7) + boxes() +
                         "*CURVE\n11\n0.0, 1.0\n1.0, 1.0\n";
  const Case cases[] = {
      {"node point before the point inside",
       he + "*DETONATION_POINT_NODE\n1\n" + point(0.5, 0.5, 0.5) + sph_rows(1006, {{1, 5, 0.0}}), 0,
       "\\*DETONATION_POINT_NODE not allowed for SPH", "Invalid entity type"},
      {"velocity as a curve", he + point(0.5, 0.5, 0.5) + sph_rows(1006, {{1, 5, 0.0}}), 5,
       "Detonation velocity cannot be a function", "Invalid value"},
      {"radius as a curve", he + point(0.5, 0.5, 0.5) + sph_rows(1006, {{1, 5, 0.0}}), 6,
       "Detonation ignition radius cannot be a function", "Invalid value"},
      {"activation of a part on the geometry's ID",
       std::string(kElastic) + parts(1, 1, 1) + boxes() + "*ACTIVATE_ELEMENT\n1, 6, 5, 1.0, 2.0\n" +
           sph_rows(1006, {{1, 5, 0.1}}),
       0, "\\*ACTIVATE_ELEMENTS only G entity type supported for SPH", "Invalid entity type"},
      {"translational code 8",
       std::string(kElastic) + parts(1, 1, 1) + boxes() + "*BC_MOTION\n6, 1, 8\n" +
           sph_rows(1006, {{1, 5, 0.1}}),
       0, "BC_MOTION error for SPH, unknown translational constraint", "Invalid value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(folder_ / "kestrom.err");
    EXPECT_STOP_SAYING(
        {
          prepare(sph_deck(c.body));
          if (c.curve_field != 0) detonation_curve(1, c.curve_field, 11);
          sph_clear_records_();
          process_input_data_sph_(0);
        },
        c.line);
    std::ifstream err(folder_ / "kestrom.err");
    const std::string all((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find(c.record), std::string::npos) << all;
  }
}

// ---- History start values ----------------------------------------------------------------------

// ZA particles start history slot 11 at p(7) + p(8) / sqrt(p9') + p(12)
// exp(-p(17) T4), T4 the 32-bit start value of slot 4 (p(75), the
// reference temperature); p(9) = 0 counts as 1.
TEST_F(SphRecordBuild, ZaStartsSlot11) {
  std::string cards =
      "*PROP_THERMAL\n4, 1.0e-5, 460.0, 50.0, 0.9, 293.3, 0.0\n"
      "*MAT_ZA\n\"za\"\n1, 7800.0, 2.0e11, 0.3, 0, 4, 0\n"
      "1.0e8, 2.0e6, 0.0, 5.0e8, 0.3, 6.0e8, 0.0\n"
      "0.0, 0.0, 0.0015, 0.0, 0.0\n";
  ig(kCheckRunFlag) = 1;  // the step has no model for this material yet
  build_sph(sph_deck(cards + parts(1, 1, 1) + boxes() + sph_rows(1006, {{1, 5, 0.1}})));
  const float t4 = 293.3f;
  const float want = static_cast<float>(1.0e8 + 2.0e6 + 6.0e8 * std::exp(-0.0015 * double(t4)));
  ASSERT_GT(particles(), 0);
  for (int64_t i = 1; i <= particles(); ++i) {
    ASSERT_EQ(hist(4, i), t4) << i;
    ASSERT_EQ(hist(11, i), want) << i;
  }
  EXPECT_EQ(prop(1, 37), 1.0f);  // p(9) = 0 -> 1
}

// User material 2 particles start slot 9 at record field 35 (p(7)); with a
// spread p(39) the closing step scatters it within u +- S.
TEST_F(SphRecordBuild, UserMaterial2StartsAndScattersSlot9) {
  for (double spread : {0.0, 1.0e7}) {
    SCOPED_TRACE(spread);
    start_again();
    std::ostringstream cards;
    cards << "*MAT_USER_2\n\"u2\"\n1, 7800.0, 2.0e11, 0.3, 0, 0, 0\n3.0e8\n0.0\n0.0\n0.0\n"
          << spread << "\n0.0\n";
    ig(kCheckRunFlag) = 1;  // the step has no model for this material yet
    build_sph(sph_deck(cards.str() + parts(1, 1, 1) + boxes() + sph_rows(1006, {{1, 5, 0.1}})));
    ASSERT_EQ(prop(1, 35), 3.0e8f);
    ASSERT_EQ(prop(1, 56), static_cast<float>(spread));
    int64_t moved = 0;
    for (int64_t i = 1; i <= particles(); ++i) {
      const float y = hist(9, i);
      EXPECT_LE(std::abs(double(y) - 3.0e8), spread + 1.0) << i;
      moved += y != 3.0e8f ? 1 : 0;
    }
    EXPECT_EQ(moved > particles() / 2, spread > 0.0) << moved;
  }
}
