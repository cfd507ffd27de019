// The 2-D SPH model build against known answers: box, disc and pipe rows
// (counts, positions, masses, ghosts mirrored across y = 0), the records,
// the critical step, initial velocity (rigid rotation) and damage (the
// share of undamaged particles), both passes and thread counts alike, and
// the 2-D solver created again from a dump.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "mesh_access.h"
#include "sph/build/sph_model_2d.h"
#include "sph/twod/sph_2D.h"
#include "sph_build_fixture.h"
#include "support/scratch_run.h"

namespace {

using namespace sph_test;
using sph::Sph2dRowFill;
using sph::Sph2dSink;

constexpr double kPi = std::numbers::pi;
constexpr int kModel2dWord = 884;  // global word of the 2-D model switch

// A row generated in both passes: the count of the first sizes the arrays
// of the second.
struct Row2d {
  // Result of the counting pass; the arrays below are sized from it.
  int64_t n1 = 0;
  // Return value of the writing pass; the counting pass's return value is dropped.
  Sph2dRowFill fill;
  std::vector<float> coord, velo, density, pres;
  std::vector<int32_t> ghost, part, geo;
  // Density per unit area, as the third dimension does not enter: a cell of 0.1 by 0.1 weighs 1000
  // * 0.01 = 10.
  float rho0 = 1000.0f;
  // The mass is the fourth word of each velocity entry. Ghosts carry the mass of the particle they
  // mirror, so a row generated with symmetry would count it twice.
  double mass() const {
    double m = 0.0;
    for (size_t i = 0; i < density.size(); ++i) m += velo[4 * i + 3];
    return m;
  }
  double x(size_t i) const { return coord[4 * i]; }
  double y(size_t i) const { return coord[4 * i + 1]; }
};

// Runs gen once without arrays to learn the count and once to fill arrays of that size. Both sinks
// need the same density and symmetry: ghosts take entries too, so a symmetry given to one pass
// alone would make the counts differ. The values fill the shape record from its first real on, in
// the order of the geometry card.
template <class Generator>
Row2d generate(Generator gen, std::vector<double> values, double dx, double dy,
               std::array<int32_t, 3> symmetry = {}) {
  GeoRecord shape{};
  for (size_t k = 0; k < values.size(); ++k) shape[k] = values[k];
  Row2d r;
  Sph2dSink count;
  count.rho0 = r.rho0;
  count.symmetry = symmetry;
  gen(shape, dx, dy, count);
  r.n1 = count.count;
  const size_t n = static_cast<size_t>(r.n1);
  r.coord.assign(4 * n, 0.0f), r.velo.assign(4 * n, 0.0f);
  // Start values that differ from what the generator must store (pressure 0, ghost 0 for an own
  // particle), so an entry it skips shows up in the tests.
  r.density.assign(n, 0.0f), r.pres.assign(n, -1.0f);
  r.ghost.assign(n, -1), r.part.assign(n, 0), r.geo.assign(n, 0);
  Sph2dSink sink;
  sink.write = true;
  sink.coord = r.coord, sink.velo = r.velo, sink.density = r.density, sink.pres = r.pres;
  sink.ghost = r.ghost, sink.part = r.part, sink.geo = r.geo;
  // Row 1 must come back in geo and part index 3 in part; the two values differ so that swapped
  // arrays are noticed.
  sink.rho0 = r.rho0, sink.row = 1, sink.part_index = 3, sink.symmetry = symmetry;
  r.fill = gen(shape, dx, dy, sink);
  EXPECT_EQ(sink.count, r.n1) << "both passes create the same particles";
  return r;
}

TEST(Sph2dBox, CellCentresCountsAndMasses) {
  // The shape holds two corners, (0, 0, 0) and (1, 0.5, 0): 10 columns of 5 cells.
  const Row2d b = generate(sph::sph_2d_box_, {0, 0, 0, 1, 0.5, 0}, 0.1, 0.1);
  ASSERT_EQ(b.n1, 50);
  EXPECT_NEAR(b.x(0), 0.05, 1e-7);
  EXPECT_NEAR(b.y(0), 0.05, 1e-7);
  // The last particle is column 9, row 4: (9.5 * 0.1, 4.5 * 0.1).
  EXPECT_NEAR(b.x(49), 0.95, 1e-7);
  EXPECT_NEAR(b.y(49), 0.45, 1e-7);
  // y runs inside x.
  EXPECT_NEAR(b.y(1), 0.15, 1e-7);
  // The smoothing length is 1.6 times the spacing: 1.6 * 0.1.
  EXPECT_FLOAT_EQ(b.fill.h, 0.16f);
  for (size_t i = 0; i < 50; ++i) {
    EXPECT_FLOAT_EQ(b.velo[4 * i + 3], 10.0f);
    EXPECT_EQ(b.coord[4 * i + 2], 0.0f);
    EXPECT_EQ(b.ghost[i], 0);
    EXPECT_EQ(b.pres[i], 0.0f);
    EXPECT_EQ(b.density[i], 1000.0f);
    EXPECT_EQ(b.part[i], 3);
    EXPECT_EQ(b.geo[i], 1);
  }
}

TEST(Sph2dBox, OddAndRoundedColumnCountsAreKept) {
  struct Case {
    double width;
    int64_t columns;
  } cases[] = {{1.05, 10}, {0.95, 9}, {0.05, 1}};
  // The height of 0.1 gives one row, so the particle count is the column count. A width of 10.5
  // spacings gives 10 columns, 9.5 gives 9, and half a spacing still gives one.
  for (const Case& c : cases) {
    const Row2d b = generate(sph::sph_2d_box_, {0, 0, 0, c.width, 0.1, 0}, 0.1, 0.1);
    EXPECT_EQ(b.n1, c.columns) << c.width;
    // The cells are stretched to fill the width exactly: 1.05 over 10 columns puts the first
    // centre at 0.0525, not at 0.05.
    EXPECT_NEAR(b.x(0), c.width / double(c.columns) / 2, 1e-7) << c.width;
  }
}

TEST(Sph2dBox, GhostsMirrorTheRowsWithinFourSmoothingLengths) {
  // With h = 0.16 the mirrored band is 4 h = 0.64 deep. Rows at y = 0.05 to 0.55 lie inside and
  // the one at 0.65 outside: 6 rows of 10 ghosts on top of the 100 own particles.
  const Row2d b = generate(sph::sph_2d_box_, {0, 0, 0, 1, 1, 0}, 0.1, 0.1, {0, 1, 0});
  ASSERT_EQ(b.n1, 160);
  int64_t ghosts = 0;
  std::set<long> mirrored_rows;
  for (size_t i = 0; i < b.density.size(); ++i) {
    if (b.ghost[i] == 0) continue;
    ++ghosts;
    // Directly after the particle it mirrors, holding its 1-based index.
    ASSERT_EQ(b.ghost[i], static_cast<int32_t>(i));
    // The 1-based index of the mirrored particle equals the 0-based index of the ghost after it,
    // hence the step back by one.
    const size_t p = i - 1;
    EXPECT_EQ(b.ghost[p], 0);
    EXPECT_EQ(b.coord[4 * i], b.coord[4 * p]);
    EXPECT_EQ(b.coord[4 * i + 1], -b.coord[4 * p + 1]);
    EXPECT_EQ(b.coord[4 * i + 2], 0.0f);
    EXPECT_EQ(b.coord[4 * i + 3], b.coord[4 * p + 3]);
    EXPECT_EQ(b.velo[4 * i + 3], b.velo[4 * p + 3]);
    EXPECT_EQ(b.density[i], b.density[p]);
    EXPECT_LT(std::abs(b.y(p)), 4 * 0.16);
    // Rounded to hundredths, so float noise in y cannot split one row into two set entries.
    mirrored_rows.insert(std::lround(b.y(p) * 100));
  }
  EXPECT_EQ(ghosts, 60);
  EXPECT_EQ(mirrored_rows, (std::set<long>{5, 15, 25, 35, 45, 55}));
  // Without the switch: no ghost.
  EXPECT_EQ(generate(sph::sph_2d_box_, {0, 0, 0, 1, 1, 0}, 0.1, 0.1).n1, 100);
}

TEST(Sph2dDisc, FineDiscHoldsItsAreaAndItsCentreOfMass) {
  // The shape is centre, outer radius and inner radius; with radius 1 the area is pi.
  const Row2d d = generate(sph::sph_2d_disc_, {0, 0, 0, 1, 0}, 0.02, 0.02);
  EXPECT_NEAR(d.mass() / (1000.0 * kPi), 1.0, 0.005);
  double mx = 0.0, my = 0.0;
  for (size_t i = 0; i < d.density.size(); ++i) {
    mx += d.velo[4 * i + 3] * d.x(i);
    my += d.velo[4 * i + 3] * d.y(i);
  }
  EXPECT_NEAR(mx / d.mass(), 0.0, 1e-9);
  EXPECT_NEAR(my / d.mass(), 0.0, 1e-9);
  EXPECT_FLOAT_EQ(d.fill.h, 0.032f);
}

TEST(Sph2dDisc, CoarseDiscIsSymmetricAboutItsCentre) {
  const Row2d d = generate(sph::sph_2d_disc_, {2, -1, 0, 1, 0}, 0.5, 0.5);
  // A 4 by 4 grid of centres at +-0.25 and +-0.75 has its corners at distance 1.06, outside the
  // radius of 1, which leaves 16 - 4 = 12.
  ASSERT_EQ(d.n1, 12);
  std::set<std::pair<long, long>> points, mirrored;
  for (size_t i = 0; i < 12; ++i) {
    // Offsets from the centre (2, -1) in units of a quarter become whole numbers, so mirrored
    // points can be compared exactly.
    const long a = std::lround((d.x(i) - 2) * 4), b = std::lround((d.y(i) + 1) * 4);
    points.insert({a, b});
    mirrored.insert({-a, b});
    mirrored.insert({a, -b});
  }
  // Two particles on one spot would shrink the set below 12.
  EXPECT_EQ(points.size(), 12u);
  for (const auto& p : mirrored) EXPECT_TRUE(points.count(p)) << p.first << " " << p.second;
}

TEST(Sph2dDisc, RingKeepsItsInnerHoleAndNarrowDiscIsRefused) {
  const Row2d ring = generate(sph::sph_2d_disc_, {0, 0, 0, 1, 0.5}, 0.02, 0.02);
  // The area between radius 0.5 and 1 is pi * (1 - 0.25), hence the factor 0.75.
  EXPECT_NEAR(ring.mass() / (1000.0 * kPi * 0.75), 1.0, 0.01);
  for (size_t i = 0; i < ring.density.size(); ++i)
    EXPECT_GE(std::hypot(ring.x(i), ring.y(i)), 0.5 * 0.999999 - 1e-7);
  // A diameter of 0.4 does not hold one spacing of 0.5. The generator reports this through its
  // return value and creates nothing; stopping the run is left to the set-up.
  const Row2d narrow = generate(sph::sph_2d_disc_, {0, 0, 0, 0.2, 0}, 0.5, 0.5);
  EXPECT_TRUE(narrow.fill.spacing_too_large);
  EXPECT_EQ(narrow.n1, 0);
}

TEST(Sph2dPipe, OneLayerFillsTheCrossSection) {
  // The axis runs along z from 0 to 0.1 and the radius is 0.5. The first spacing divides the
  // length, here into one layer centred at z = 0.05, and the second the cross-section.
  const Row2d p = generate(sph::sph_2d_pipe_, {0, 0, 0, 0, 0, 0.1, 0.5, 0, 0, 0}, 0.1, 0.02);
  ASSERT_GT(p.n1, 0);
  for (size_t i = 0; i < p.density.size(); ++i) {
    EXPECT_NEAR(p.coord[4 * i + 2], 0.05, 1e-7);
    EXPECT_LE(std::hypot(p.x(i), p.y(i)), 0.5 * (1 + 1e-5) + 1e-7);
  }
  // The mass is density times cross-section, pi * 0.25; the length of 0.1 does not enter.
  EXPECT_NEAR(p.mass() / (1000.0 * kPi * 0.25), 1.0, 0.03);
  // The smoothing length follows the spacing in the cross-section: 1.6 * 0.02, not 1.6 * 0.1.
  EXPECT_FLOAT_EQ(p.fill.h, 0.032f);
}

// ---- Decks through the 2-D set-up ----------------------------------------------------------

std::string water(double cutoff = -1.0) {
  std::ostringstream s;
  s << "*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 0.0, " << cutoff << ", 0, 0\n0.0\n";
  return s.str();
}
// Both parts use material 1, so rows on them differ by part and geometry but not by material.
const char* kParts = "*PART\n\"a\"\n1, 1\n*PART\n\"b\"\n2, 1\n";
std::string box(int id, double x1, double y1, double x2, double y2) {
  std::ostringstream s;
  s << "*GEOMETRY_BOX\n\"b\"\n" << id << ", 0\n" << x1 << ", " << y1 << ", 0.0, " << x2 << ", "
    << y2 << ", 0.0\n";
  return s.str();
}
std::string sph2d(std::vector<std::pair<int, int>> rows, double dx = 0.1, double alpha = 0.1) {
  // The 24 on the first card is the formulation that selects the 2-D model. Each pair is a part
  // and a geometry ID, and its place in the list is the row number k that prop2d takes.
  std::ostringstream s;
  s << "*SPH\n0, 0, 0.0, 0.0, 0.0, 0.0, 24\n";
  for (const auto& [part, geo] : rows)
    s << part << ", " << geo << ", " << dx << ", 0.0, 0.0, " << alpha << ", 0.0, 0.0\n";
  return s.str();
}

class Sph2dBuild : public SphBuild {
 protected:
  // Field f of row k, both counted from 1; a row's record has 52 words.
  static float prop2d(int32_t k, int f) { return db_at(slot::ip_sph_prop, 52LL * (k - 1) + f); }
  // Component c of particle i, both counted from 1; component 4 is the mass.
  static float vel(int64_t i, int c) { return db_at(slot::ip_sph_velo, 4 * (i - 1) + c); }
  static float pos(int64_t i, int c) { return db_at(slot::ip_sph_coord, 4 * (i - 1) + c); }
  // The set-up with its screen not captured, for death tests.
  void raw_build(const std::string& text) {
    read_deck_text(text);
    // The set-up in the next call works on the built model, so deck, build and set-up must stay in
    // this order.
    run_build_to_initial_states();
    process_input_data_sph_(0);
  }
  std::vector<char> arrays() const {
    return bytes_of(db_view(slot::ip_sph_coord), db_view(slot::ip_sph_velo),
                    db_view(slot::ip_sph_density), db_view(slot::ip_sph_ghost),
                    db_view(slot::ip_sph_part), db_view(slot::ip_sph_geo),
                    db_view(slot::ip_sph_prop), db_view(slot::ip_sph_history));
  }
};

TEST_F(Sph2dBuild, BoxRowRecordStepAndCreation) {
  build_sph(sph_deck(water(-1.0e5) + kParts + box(5, 0, 0, 1, 0.5) + sph2d({{1, 5}})));
  ASSERT_EQ(particles(), 50);
  EXPECT_EQ(ig(kModel2dWord), 1);
  EXPECT_EQ(db_at(slot::ip_sph_idata, 1), 50);
  EXPECT_EQ(db_view(slot::ip_sph_prop).size(), 52u);
  EXPECT_EQ(db_view(slot::ip_sph_history).size(), 200u);
  const double c = std::sqrt(2.2e9 / 1000.0);
  // The step is 0.3 h / ((1 + 1.2 alpha) c) with the sound speed c = sqrt(K / rho) = 1483: 0.048 /
  // (1.12 * 1483) = 2.89e-5. The tolerance is a millionth of that.
  EXPECT_NEAR(rg(kSphTimeStepLimit), 0.3 * 0.16 / ((1 + 1.2 * 0.1) * c), 1e-6 * 2.9e-5);
  // Record: the fluid's cut-off; card real 2 below 1e-10 gives 1e15.
  EXPECT_FLOAT_EQ(prop2d(1, 1), 1000.0f);
  EXPECT_FLOAT_EQ(prop2d(1, 2), 2.2e9f);
  EXPECT_FLOAT_EQ(prop2d(1, 4), -1.0e5f);
  EXPECT_FLOAT_EQ(prop2d(1, 6), 0.1f);
  EXPECT_FLOAT_EQ(prop2d(1, 8), 0.16f);
  EXPECT_FLOAT_EQ(prop2d(1, 9), 1e15f);
  EXPECT_FLOAT_EQ(prop2d(1, 31), 8.0f);
  // The solver receives the 2-D model: dimension 2, formulation 1000, no symmetry.
  EXPECT_EQ(db_at(slot::ip_sph_idata, 6), 2);
  EXPECT_EQ(db_at(slot::ip_sph_idata, 7), 1000);
  EXPECT_EQ(db_at(slot::ip_sph_idata, 8), 0);
  EXPECT_EQ(db_at(slot::ip_sph_idata, 5), -1);
  ASSERT_NE(sph_2D_solver, nullptr);
  EXPECT_FALSE(sph_2D_solver->restarted());
  EXPECT_EQ(sph_2D_solver->particles(), 50);
  EXPECT_EQ(sph_2D_solver->spatialDimension(), 2);
  EXPECT_EQ(sph_2D_solver->formulationNumber(), 1000);
}

TEST_F(Sph2dBuild, RowWithoutParticlesAddsNoStepAndNoSmoothingLength) {
  // Row 1: a pipe one layer long whose diameter is below one spacing.
  build_sph(sph_deck(water() + kParts +
                     "*GEOMETRY_PIPE\n\"t\"\n6, 0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.1, 0.04, 0.0\n0.0, 0.0\n" +
                     box(5, 0, 0, 1, 0.5) + sph2d({{1, 6}, {2, 5}})));
  EXPECT_EQ(particles(), 50);
  // The empty row keeps its record, with a smoothing length of 0, so row 2 is still found at its
  // own place.
  EXPECT_EQ(prop2d(1, 8), 0.0f);
  EXPECT_FLOAT_EQ(prop2d(2, 8), 0.16f);
  // The first particle already belongs to row 2; its part is stored as the internal index, not the
  // ID of the deck.
  EXPECT_EQ(db_at(slot::ip_sph_part, 1), part_u2i_(2, 0));
  // The row number is stored here, not the geometry ID 5.
  EXPECT_EQ(db_at(slot::ip_sph_geo, 1), 2);
  const double c = std::sqrt(2.2e9 / 1000.0);
  // The same step as for the box alone: a smoothing length of 0 from row 1 would pull the limit
  // down to 0.
  EXPECT_NEAR(rg(kSphTimeStepLimit), 0.3 * 0.16 / ((1 + 1.2 * 0.1) * c), 1e-6 * 2.9e-5);
}

// The disc's diameter equals the spacing of 0.1, and that is already refused. Death tests match
// standard error alone, so dup2 sends the printed output there too. The pattern holds the message
// twice because the counting and the writing pass each report it before the exit. In the second
// deck the offending value is the spin of 0.1 about x, which would turn particles out of the
// plane.
TEST_F(Sph2dBuild, NarrowDiscAndOutOfPlaneVelocityStop) {
  // An input error in each pass; the run ends before the contact.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        raw_build(sph_deck(water() + kParts +
                           "*GEOMETRY_SPHERE\n\"s\"\n6, 0\n0.0, 0.0, 0.0, 0.05, 0.0\n" +
                           sph2d({{1, 6}})));
      },
      testing::ExitedWithCode(2),
      "Invalid node spacing in geometry with ID \\(6\\)(.|\n)*Invalid node spacing in geometry");
  // Checked before the selection: entity type 100 selects no particle.
  EXPECT_STOP_SAYING(
      raw_build(sph_deck(water() + kParts + box(5, 0, 0, 1, 0.5) + sph2d({{1, 5}}) +
                         "*INITIAL_VELOCITY\n100, 0, 1.0, 2.0, 0.0, 0.1, 0.0, 0.0\n0.0, 0.0, 0.0\n")),
      "ERROR 2D cannot allow velocity or rotation in this axis");
}

TEST_F(Sph2dBuild, JohnsonCookAndExplosiveRecords) {
  const std::string jc =
      "*MAT_JC\n\"steel\"\n2, 7800.0, 2.0e11, 0.3, 0, 0, 0, 0\n"
      "3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 0.0\n452.0, 0.0, 0, 0, 0, 0, 0, 0\n";
  const std::string tnt =
      "*MAT_FLUID\n\"tnt\"\n3, 1630.0, 1.0e9, 0.0, 0.0, 0, 0\n0.0\n"
      "*EOS_JWL\n\"tnt\"\n7, 371.2e9, 3.231e9, 4.15, 0.95, 0.30, 7.0e9, 0.0\n0.0\n";
  // Part 2 joins fluid 3 with equation of state 7, which makes its row an explosive one.
  const std::string parts = "*PART\n\"s\"\n1, 2\n*PART\n\"t\"\n2, 3, 7\n";
  const std::string point =
      "*DETONATION_POINT_COORDINATE\n0.25, 0.125, 0.0, 1.0e-6, 6930.0, 0.0, 21.0e9\n";
  build_sph(sph_deck(jc + tnt + parts + box(5, 0, 0, 1, 0.5) + box(6, 2, 0, 3, 0.5) +
                     sph2d({{1, 5}, {2, 6}}) + point));
  ASSERT_EQ(particles(), 100);
  // Johnson-Cook row: elastic constants, A first, the defaults of the
  // reference strain rate and the heat fraction, damage type 0.
  EXPECT_FLOAT_EQ(prop2d(1, 31), 2.0f);
  // Bulk modulus from E and nu: E / (3 (1 - 2 nu)) = 2.0e11 / 1.2.
  EXPECT_FLOAT_EQ(prop2d(1, 2), static_cast<float>(2.0e11 / (3.0 * 0.4)));
  EXPECT_FLOAT_EQ(prop2d(1, 32), 2.0e11f);
  EXPECT_FLOAT_EQ(prop2d(1, 33), 0.3f);
  // Shear modulus: E / (2 (1 + nu)) = 2.0e11 / 2.6.
  EXPECT_FLOAT_EQ(prop2d(1, 34), static_cast<float>(2.0e11 / 2.6));
  EXPECT_FLOAT_EQ(prop2d(1, 35), 3.5e8f);
  EXPECT_FLOAT_EQ(prop2d(1, 42), 1.0f);
  EXPECT_FLOAT_EQ(prop2d(1, 44), 0.9f);
  EXPECT_EQ(prop2d(1, 50), 0.0f);
  // The field that holds the cut-off in a fluid's record gets -1e15 here.
  EXPECT_FLOAT_EQ(prop2d(1, 4), -1e15f);
  EXPECT_EQ(prop2d(1, 10), 0.0f);
  // The JWL row takes its detonation point from the one coordinate command.
  EXPECT_FLOAT_EQ(prop2d(2, 10), 4.0f);
  EXPECT_FLOAT_EQ(prop2d(2, 11), 371.2e9f);
  EXPECT_FLOAT_EQ(prop2d(2, 17), 6930.0f);
  EXPECT_FLOAT_EQ(prop2d(2, 18), 1.0e-6f);
  EXPECT_FLOAT_EQ(prop2d(2, 22), 0.25f);
  EXPECT_FLOAT_EQ(prop2d(2, 23), 0.125f);
  EXPECT_EQ(prop2d(2, 32), 0.0f);
  // Two detonation points stop the build.
  start_again();
  // The point is given twice with equal values, so even identical points count as several.
  EXPECT_STOP_SAYING(raw_build(sph_deck(jc + tnt + parts + box(6, 2, 0, 3, 0.5) +
                                        sph2d({{2, 6}}) + point + point)),
                     "Error: multiple detonation point not currently allowed for SPH");
}

TEST_F(Sph2dBuild, UnsupportedMaterialIsReportedInBothPasses) {
  const std::string deck = sph_deck(water() + "*MAT_RIGID\n\"rigid\"\n4, 7850.0, 2.1e11, 0.3\n" +
                                    "*PART\n\"a\"\n1, 1\n*PART\n\"r\"\n2, 4\n" +
                                    box(5, 0, 0, 1, 0.5) + box(6, 2, 0, 3, 0.5) +
                                    sph2d({{1, 5}, {2, 6}}));
  EXPECT_EXIT(
      {
        dup2(2, 1);
        raw_build(deck);
      },
      testing::ExitedWithCode(2),
      "line 30,1(.|\n)*Invalid material type \\(4\\)(.|\n)*line 30,1(.|\n)*Invalid material type");
}

TEST_F(Sph2dBuild, InitialVelocityIsARigidMotionInThePlane) {
  // With a spacing of 1 each unit box holds one particle at its centre, so the velocities can be
  // worked out by hand.
  const std::string deck =
      sph_deck(water() + kParts + box(5, 1.5, 0.5, 2.5, 1.5) + box(7, 5, 5, 6, 6) +
               sph2d({{1, 5}, {2, 7}}, 1.0) +
               "*INITIAL_VELOCITY\n6, 1, 9.0, 9.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0\n"
               "*INITIAL_VELOCITY\n6, 1, 1.0, 2.0, 0.0, 0.0, 0.0, 3.0\n1.0, 0.0, 0.0\n"
               "*INITIAL_VELOCITY\n100, 0, 7.0, 7.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0\n");
  build_sph(deck);
  ASSERT_EQ(particles(), 2);
  // The particle of part 1 stands at (2, 1): the last command on it wins.
  EXPECT_FLOAT_EQ(pos(1, 1), 2.0f);
  EXPECT_FLOAT_EQ(pos(1, 2), 1.0f);
  // The spin of 3 turns about (1, 0), and the particle is at (1, 1) from there: vx = 1 - 3 * 1 =
  // -2 and vy = 2 + 3 * 1 = 5. Had the first command been added instead of replaced, the result
  // would be 7 and 14.
  EXPECT_FLOAT_EQ(vel(1, 1), -2.0f);
  EXPECT_FLOAT_EQ(vel(1, 2), 5.0f);
  EXPECT_EQ(vel(1, 3), 0.0f);
  // An all-entity command changes nothing.
  EXPECT_EQ(vel(2, 1), 0.0f);
  EXPECT_EQ(vel(2, 2), 0.0f);
  // The mass shares the velocity array and must survive the commands: 1000 * 1 * 1.
  EXPECT_FLOAT_EQ(vel(1, 4), 1000.0f);
}

TEST_F(Sph2dBuild, GhostsTurnAtTheirOwnPositionAndTheSpinHoldsItsMomentum) {
  build_sph(sph_deck(water() + kParts + box(5, 0, 0, 2, 1) + sph2d({{1, 5}}, 0.05) +
                     "*INITIAL_VELOCITY\n6, 1, 0.5, 0.25, 0.0, 0.0, 0.0, 3.0\n0.0, 0.0, 0.0\n"
                     "*BC_SYMMETRY\n2, 0, 0, 0, 0.0\n"));
  const int64_t n = particles();
  // The box starts at y = 0, so particle 1 lies in the mirrored band and particle 2 is its ghost.
  ASSERT_GT(db_at(slot::ip_sph_ghost, 2), 0);
  EXPECT_EQ(db_at(slot::ip_sph_idata, 8), 2);
  double l = 0.0, i2 = 0.0;
  for (int64_t i = 1; i <= n; ++i) {
    const double x = pos(i, 1), y = pos(i, 2), mi = vel(i, 4);
    const double vx = vel(i, 1), vy = vel(i, 2);
    // A ghost's velocity comes from its own negative y: at y = 0.025 vx is 0.425, and its ghost at
    // -0.025 gets 0.575.
    EXPECT_NEAR(vx, 0.5 - 3.0 * y, 1e-6);
    EXPECT_NEAR(vy, 0.25 + 3.0 * x, 1e-6);
    // The stored index counts from 1, as vel does, so it can be passed on unchanged.
    const int32_t g = db_at(slot::ip_sph_ghost, i);
    if (g > 0) {
      // Mirrored position, own velocity: vx0 + 3 |y| against vx0 - 3 |y|.
      EXPECT_FLOAT_EQ(vel(i, 1) - 0.5f, -(vel(g, 1) - 0.5f));
      // vy depends on x alone, which the ghost shares, so the two are equal to the last bit.
      EXPECT_EQ(vel(i, 2), vel(g, 2));
    }
    // About the origin, without the translation.
    l += mi * (x * (vy - 0.25) - y * (vx - 0.5));
    i2 += mi * (x * x + y * y);
  }
  // For a rigid spin w the angular momentum is w times the sum of m r^2, so the quotient is 1 for
  // w = 3. Ghosts enter both sums alike.
  EXPECT_NEAR(l / (3.0 * i2), 1.0, 1e-6);
}

TEST_F(Sph2dBuild, RandomDamageLeavesTheExpectedShareUndamaged) {
  // 316 x 316 cells: V = 1 / 316^2 per particle.
  const double a = 1.617e5, b = 2.0, d_max = 1.0;
  std::ostringstream dmg;
  dmg << "*INITIAL_DAMAGE_RANDOM\n6, 1, " << a << ", " << b << ", " << d_max << ", 0.0\n";
  build_sph(sph_deck(water() + kParts + box(5, 0, 0, 1, 1) + box(7, 3, 3, 4, 4) +
                     sph2d({{1, 5}, {2, 7}}, 1.0 / 316.0) + dmg.str()));
  const int64_t n = particles();
  const int64_t own = 316 * 316;
  // The deck text carries the spacing with six digits, 0.00316456, so a side measures 315.9997
  // spacings; the count must still come out as 316.
  ASSERT_EQ(n, own + 316 * 316);
  const double v = 1.0 / (316.0 * 316.0);
  int64_t zero = 0;
  for (int64_t i = 1; i <= own; ++i) {
    // Each particle has four history words; the damage is the fourth and the command leaves the
    // first three at 0.
    for (int c = 1; c <= 3; ++c) ASSERT_EQ(db_at(slot::ip_sph_history, 4 * (i - 1) + c), 0.0f);
    const float d = db_at(slot::ip_sph_history, 4 * (i - 1) + 4);
    ASSERT_GE(d, 0.0f);
    ASSERT_LE(d, d_max + 1e-6);
    zero += d == 0.0f ? 1 : 0;
  }
  // Here a v / b = 0.81 and 1 - exp(-2) = 0.865, so the share is exp(-0.70) = 0.497. Over 99856
  // draws its standard deviation is about 0.3 %, which the tolerance of 1 % covers about three
  // times.
  const double expected = std::exp(-(a * v / b) * (1.0 - std::exp(-b * d_max)));
  EXPECT_NEAR(double(zero) / double(own) / expected, 1.0, 0.01);
  // The other part keeps its history.
  for (int64_t i = own + 1; i <= n; ++i)
    ASSERT_EQ(db_at(slot::ip_sph_history, 4 * (i - 1) + 4), 0.0f);
}

TEST_F(Sph2dBuild, ArraysDoNotDependOnTheThreadCount) {
  // The deck brings together what could depend on the order of threads: two kinds of geometry,
  // ghosts between own particles, a spin and random damage.
  const std::string deck =
      sph_deck(water() + kParts + box(5, 0, 0, 1, 1) +
               "*GEOMETRY_SPHERE\n\"s\"\n6, 0\n3.0, 0.5, 0.0, 0.5, 0.1\n" + sph2d({{1, 5}, {2, 6}}, 0.01) +
               "*INITIAL_VELOCITY\n6, 1, 0.5, 0.25, 0.0, 0.0, 0.0, 3.0\n0.0, 0.0, 0.0\n"
               "*INITIAL_DAMAGE_RANDOM\n6, 2, 1.0e4, 2.0, 1.0, 0.0\n"
               "*BC_SYMMETRY\n2, 0, 0, 0, 0.0\n");
  std::vector<std::vector<std::vector<char>>> runs;
  for (int threads : {1, 4, 8}) {
    omp_set_num_threads(threads);
    start_again();
    // The same draws for each run of the process.
    read_deck_text(deck);
    run_build_to_initial_states();
    // Seeded just before the set-up, which draws the damage; otherwise each run would go on from
    // where the last one left the generator.
    int32_t seed = 4242;
    set_random_generator_seed_(seed);
    ig(kRandomStarted) = 1;
    testing::internal::CaptureStdout();
    process_input_data_sph_(0);
    testing::internal::GetCapturedStdout();
    std::vector<std::vector<char>> each;
    // Real and integer slots are of different types, hence two loops; the place in the list is the
    // array number printed on failure.
    for (slot::S a : {slot::ip_sph_coord, slot::ip_sph_velo, slot::ip_sph_density,
                      slot::ip_sph_prop, slot::ip_sph_history})
      each.push_back(bytes_of(db_view(a)));
    for (slot::I a : {slot::ip_sph_ghost, slot::ip_sph_part, slot::ip_sph_geo})
      each.push_back(bytes_of(db_view(a)));
    runs.push_back(std::move(each));
  }
  // The thread setting outlasts the test and would otherwise stay at 8 for those that follow.
  omp_set_num_threads(omp_get_num_procs());
  // Run 0, on one thread, is the reference for 4 and 8 threads.
  for (size_t a = 0; a < runs[0].size(); ++a) {
    EXPECT_TRUE(runs[0][a] == runs[1][a]) << "array " << a;
    EXPECT_TRUE(runs[0][a] == runs[2][a]) << "array " << a;
  }
}

TEST_F(Sph2dBuild, ContinuedRunIsRefusedByName) {
  // No dump holds the solver's volumes, conserved state, stresses or
  // history: a continuation would restart every stress, so it stops.
  build_sph(sph_deck(water() + kParts + box(5, 0, 0, 1, 0.5) + sph2d({{1, 5}})));
  // Removes the solver that the build created, so that the restart starts without one.
  gpu_sph_2d_destroy_();
  EXPECT_EXIT(
      {
        dup2(2, 1);
        restart_sph_from_dump_();
      },
      testing::ExitedWithCode(2),
      "A continued run of a 2-D SPH model \\(formulation 24\\) is not built yet");
}

}  // namespace
