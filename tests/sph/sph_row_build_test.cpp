// Fill rows of the SPH model build against known answers: box lattices
// (counts, steps, smoothing lengths, masses), row defaults, the creation
// rules (symmetry planes, domain walls, earlier rows), the critical step, the
// history-name table, the pass-2 count check and thread-count independence.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "sph/build/sph_row_build.h"
#include "sph_particle_arrays.h"
#include "sph/sph_records.h"
#include "sph_entry.h"

namespace {

using sph::SphBoxLattice;
using sph::SphCreationRules;
using sph::SphParticleArrays;
using sph::SphRowValues;

using sph_test::Arrays;

// Shorthand for the tests that need a single lattice. The box is given as low corner then high
// corner, {x0, y0, z0, x1, y1, z1}, as in the calls below.
SphBoxLattice lattice(std::array<double, 6> box, double dx, double dy, double dz, int32_t f) {
  return sph::sph_box_lattice_(box, dx, dy, dz, f);
}

// Fill values for one row. The mass is that of one particle, rho0 times the cell volume, so it has
// to be built from the same lattice that is then filled. Part 7 is arbitrary, but the
// lattice-order test checks for it.
SphRowValues row_of(const SphBoxLattice& b, double rho0, int32_t row = 1) {
  SphRowValues r;
  r.row = row;
  r.part = 7;
  r.rho0 = static_cast<float>(rho0);
  r.mass = sph::sph_cell_mass_(rho0, b.volume);
  return r;
}

// Both passes of one box row; returns the pass-2 arrays.
int64_t count_box(const SphBoxLattice& b, const SphCreationRules& rules) {
  // Pass 1 stores nothing, which is why a null view is accepted here. The count comes back through
  // n, and hmax is dropped.
  int64_t n = 0;
  float hmax = 0.0f;
  sph::sph_fill_box_(b, rules, row_of(b, 1000.0), 1, nullptr, n, hmax);
  return n;
}

// Checks lattice geometry first, then runs pass 1 and pass 2 on the same lattice and requires
// equal counts, since the arrays are sized from pass 1.
TEST(SphBoxLattice, BoxesGiveTheirCountsStepsAndSmoothingLengths) {
  struct Case {
    std::array<double, 6> box;
    int32_t formulation;
    int64_t count;
    int32_t dimension;
    double step_x, h, volume;
  };
  // The cell count is fixed first and the step is then stretched to fit the box: 0.95 / 0.1 = 9.5
  // gives 8 cells in x, so the step is 0.95 / 8 = 0.11875 and h = 1.6 x 0.11875 = 0.19. A side one
  // spacing thick drops a dimension, and h / step changes with it: for 1006 it is 1.6 in 3-D, 1.3
  // in 2-D and 2 in 1-D; formulation 1 has 1.3 in 3-D.
  const Case cases[] = {
      {{0, 0, 0, 1, 1, 1}, 1006, 1000, 3, 0.1, 0.16, 0.001},
      {{0, 0, 0, 1, 1, 1}, 1, 1000, 3, 0.1, 0.13, 0.001},
      {{0, 0, 0, 1.05, 1, 1}, 1006, 1000, 3, 0.105, 0.168, 0.00105},
      {{0, 0, 0, 0.95, 1, 1}, 1006, 800, 3, 0.11875, 0.19, 0.0011875},
      {{0, 0, 0, 1, 1, 0.1}, 1006, 100, 2, 0.1, 0.13, 0.001},
      {{0, 0, 0, 1, 0.1, 0.1}, 1006, 10, 1, 0.1, 0.2, 0.001},
  };
  for (const Case& c : cases) {
    // The sum serves as a label that differs for each case, for example 100 + 10 + 1 + 1006 = 1117
    // for the first.
    SCOPED_TRACE(c.box[3] * 100 + c.box[4] * 10 + c.box[5] + c.formulation);
    const SphBoxLattice b = sph::sph_box_lattice_(c.box, 0.1, 0.1, 0.1, c.formulation);
    EXPECT_FALSE(b.empty);
    EXPECT_EQ(b.dimension, c.dimension);
    EXPECT_NEAR(b.step[0], c.step_x, 1e-12);
    EXPECT_FLOAT_EQ(b.h, static_cast<float>(c.h));
    EXPECT_NEAR(b.volume, c.volume, 1e-12);
    SphCreationRules rules;
    EXPECT_EQ(count_box(b, rules), c.count);
    // Pass 2 fills as many particles as pass 1 counted; total mass rho0 V.
    Arrays a(c.count, 4);
    int64_t n = 0;
    float hmax = 0.0f;
    sph::sph_fill_box_(b, rules, row_of(b, 1000.0), 2, &a.view, n, hmax);
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(hmax, b.h);
    double mass = 0.0;
    // Particle mass is the fourth component of the velocity array, after vx, vy and vz.
    for (int64_t i = 0; i < n; ++i) mass += a.velo[static_cast<size_t>(4 * i + 3)];
    // The stretched cells must still fill the box: 800 particles of 1000 x 0.0011875 add up to 950
    // = 1000 x 0.95. The tolerance of 1e-3 leaves room for float rounding in the summed masses.
    EXPECT_NEAR(mass, 1000.0 * c.box[3] * c.box[4] * c.box[5], 1e-6 * 1000.0);
  }
}

TEST(SphBoxLattice, ParticlesSitAtCellCentresInLatticeOrder) {
  const SphBoxLattice b = lattice({0, 0, 0, 1, 1, 0.1}, 0.1, 0.1, 0.1, 1006);
  Arrays a(100, 4);
  int64_t n = 0;
  float hmax = 0.0f;
  sph::sph_fill_box_(b, {}, row_of(b, 1000.0, 3), 2, &a.view, n, hmax);
  // i (x) outermost, then j (y); z at the mid-plane.
  EXPECT_FLOAT_EQ(a.coord[0], 0.05f);
  EXPECT_FLOAT_EQ(a.coord[1], 0.05f);
  EXPECT_FLOAT_EQ(a.coord[2], 0.05f);
  // With j running fastest, particle 1 is one step on in y, particle 10 is the first of the second
  // x layer, and particle 99 is the far corner.
  EXPECT_FLOAT_EQ(a.coord[4 * 1 + 1], 0.15f);
  EXPECT_FLOAT_EQ(a.coord[4 * 10 + 0], 0.15f);
  EXPECT_FLOAT_EQ(a.coord[4 * 99 + 0], 0.95f);
  // The fourth coordinate component holds the smoothing length, here the 2-D value 1.3 x 0.1.
  EXPECT_FLOAT_EQ(a.coord[3], 0.13f);
  for (size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(a.id[i], static_cast<int32_t>(i + 1));
    // This array receives the row number passed to row_of, 3, and not a geometry ID.
    EXPECT_EQ(a.geo[i], 3);
    EXPECT_EQ(a.part[i], 7);
    EXPECT_EQ(a.ghost[i], 0);
    EXPECT_EQ(a.eint[i], 0.0f);
    EXPECT_EQ(a.density[i], 1000.0f);
    EXPECT_FLOAT_EQ(a.velo[4 * i + 3], 1.0f);  // rho0 x 0.1 x 0.1 x 0.1
  }
}

// Below two spacings, or flat (no thickness in z; a line with none in y
// either): no volume, so no lattice rather than massless particles.
TEST(SphBoxLattice, BoxesBelowTwoSpacingsAreEmptyWithoutSmoothingLength) {
  // Covers a side of 1.5 spacings, a thin y beside a full z, zero and negative thickness, and
  // sides of 2e20. At a spacing of 0.1 the last would be 2e21 cells, more than a 64-bit count can
  // hold.
  for (const std::array<double, 6>& box :
       {std::array<double, 6>{0, 0, 0, 0.15, 1, 1}, std::array<double, 6>{0, 0, 0, 1, 0.05, 1},
        std::array<double, 6>{0, 0, 0, 1, 1, 0}, std::array<double, 6>{0, 0, 0, 1, 0, 0},
        std::array<double, 6>{0, 0, 0, 1, 0, 0.1}, std::array<double, 6>{0, 0, 0, 1, 1, -0.1},
        std::array<double, 6>{0, 0, -1e20, 1, 1, 1e20}, std::array<double, 6>{0, -1e20, -1e20, 1, 1e20, 1e20}}) {
    const SphBoxLattice b = sph::sph_box_lattice_(box, 0.1, 0.1, 0.1, 1006);
    EXPECT_TRUE(b.empty);
    EXPECT_EQ(b.h, 0.0f);
    float hmax = 0.0f;
    int64_t n = 0;
    sph::sph_fill_box_(b, {}, row_of(b, 1000.0), 1, nullptr, n, hmax);
    EXPECT_EQ(n, 0);
    // An empty row must leave the running maximum alone, or it would influence the h of the whole
    // model.
    EXPECT_EQ(hmax, 0.0f);
  }
}

TEST(SphRowSpacing, DefaultsAndFlags) {
  struct Case {
    std::array<double, 6> given;
    bool part;
    double dy, dz, alpha, beta;
    int32_t fill, no_overlap;
    bool bad;
  };
  // Zero dy or dz falls back to dx, and zero alpha or beta to 0.1 and 0.5, while a negative beta
  // is kept. Negative spacings double as flags: -1, -1 and -2, -2 select fill modes 1 and 2, and
  // dz = -3 sets no_overlap. A negative dy survives as a value when the part flag is set;
  // otherwise it too becomes dx. A zero dx is reported as bad even if dy and dz are given.
  const Case cases[] = {
      {{0.1, 0, 0, 0, 0, 0}, false, 0.1, 0.1, 0.1, 0.5, 0, 0, false},
      {{0.1, -0.2, 0, 0.3, -0.4, 0}, false, 0.1, 0.1, 0.3, -0.4, 0, 0, false},
      {{0.1, -0.2, 0, 0, 0, 0}, true, -0.2, 0.1, 0.1, 0.5, 0, 0, false},
      {{0.1, -1, -1, 0, 0, 0}, true, -1, 0.1, 0.1, 0.5, 1, 0, false},
      {{0.1, -2, -2, 0, 0, 0}, false, 0.1, 0.1, 0.1, 0.5, 2, 0, false},
      {{0.1, 0, -3, 0, 0, 0}, false, 0.1, 0.1, 0.1, 0.5, 0, 1, false},
      {{0.0, 0.2, 0.3, 0, 0, 0}, false, 0.2, 0.3, 0.1, 0.5, 0, 0, true},
  };
  for (const Case& c : cases) {
    const sph::SphRowSpacing s = sph::sph_row_spacing_(c.given, c.part);
    EXPECT_EQ(s.dy, c.dy);
    EXPECT_EQ(s.dz, c.dz);
    EXPECT_EQ(s.alpha, c.alpha);
    EXPECT_EQ(s.beta, c.beta);
    EXPECT_EQ(s.fill_mode, c.fill);
    EXPECT_EQ(s.no_overlap, c.no_overlap);
    EXPECT_EQ(s.bad_spacing, c.bad);
  }
}

TEST(SphRowCriticalStep, WaterAtSmoothingLength16mm) {
  // The sound speed is sqrt(2.2e9 / 1000) = 1483 m/s, so h / c = 1.079e-5 s; the expected step is
  // about 0.268 of that.
  EXPECT_NEAR(sph::sph_row_critical_step_(0.016f, 0.1, 2.2e9, 1000.0), 2.889e-6, 2.889e-6 * 1e-3);
}

// Points are tested one at a time with a clip distance of 0.01. No rule set here has a frame, so
// local and global positions coincide.
TEST(SphCreation, SymmetryPlanesWallsAndEarlierRows) {
  const double clip = 0.01;
  double out[3];
  struct Case {
    const char* what;
    SphCreationRules rules;
    std::array<double, 3> point;
    bool kept;
  };
  SphCreationRules sym_x;
  sym_x.symmetry = {1, 0, 0};
  SphCreationRules wall;
  wall.domain_count = 1;
  // Walls and corners share one order, three low sides then three high sides, so index 3 is x max,
  // at 0.5. The limit is then 0.5 - 0.01 = 0.49, and a point exactly on it is kept.
  wall.walls = {0, 0, 0, 1, 0, 0};
  wall.corners = {0, 0, 0, 0.5, 1, 1};
  // Same wall, but walls clip just when the domain count is 1.
  SphCreationRules two_domains = wall;
  two_domains.domain_count = 2;
  SphCreationRules code_0 = wall;
  code_0.walls = {};
  SphCreationRules earlier;
  // A nonzero return means the point already belongs to an earlier row and is rejected.
  earlier.earlier_rows = [](const double* p) { return p[0] < 0.5 ? 1 : 0; };
  const Case cases[] = {
      {"x symmetry keeps X = c", sym_x, {clip, 0.5, 0.5}, true},
      {"x symmetry drops X < c", sym_x, {clip * 0.999, 0.5, 0.5}, false},
      {"no symmetry keeps X < 0", {}, {-3.0, 0.5, 0.5}, true},
      {"wall at x max keeps x_hi - c", wall, {0.49, 0.5, 0.5}, true},
      {"wall at x max drops beyond", wall, {0.495, 0.5, 0.5}, false},
      {"two domains clip nothing", two_domains, {0.9, 0.5, 0.5}, true},
      {"code 0 never clips", code_0, {0.9, 0.5, 0.5}, true},
      {"inside an earlier row", earlier, {0.2, 0.5, 0.5}, false},
      {"outside the earlier rows", earlier, {0.7, 0.5, 0.5}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sph::sph_keep_candidate_(c.rules, c.point.data(), clip, out), c.kept) << c.what;
}

TEST(SphCreation, FrameMapsTheLocalPosition) {
  SphCreationRules r;
  r.frame = true;
  // The first three numbers are the origin, followed by the three axis vectors. The result is (1,
  // 2, 3) + 0.5 e1 + 0.25 e2 = (0.75, 2.5, 3).
  r.axes = {1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1};  // e1 = y, e2 = -x
  const double local[3] = {0.5, 0.25, 0.0};
  double out[3];
  ASSERT_TRUE(sph::sph_keep_candidate_(r, local, 0.0, out));
  EXPECT_DOUBLE_EQ(out[0], 0.75);
  EXPECT_DOUBLE_EQ(out[1], 2.5);
  EXPECT_DOUBLE_EQ(out[2], 3.0);
}

TEST(SphBoxLattice, SymmetryAndWallsCutTheLattice) {
  // Centres in x run from -0.45 to 0.45, so a cut at x = 0 removes five of ten layers, 500 of 1000
  // particles. The z wall at 0.5 does the same to centres 0.05 to 0.95.
  const SphBoxLattice b = lattice({-0.5, 0, 0, 0.5, 1, 1}, 0.1, 0.1, 0.1, 1006);
  SphCreationRules sym;
  sym.symmetry = {1, 0, 0};
  EXPECT_EQ(count_box(b, sym), 500);
  SphCreationRules wall;
  wall.domain_count = 1;
  wall.walls = {0, 0, 0, 0, 0, 1};
  wall.corners = {-1, -1, -1, 1, 1, 0.5};
  EXPECT_EQ(count_box(b, wall), 500);
  // A second box overlapping the first loses the shared particles.
  SphCreationRules second;
  second.earlier_rows = [](const double* p) { return p[0] < 0.0 ? 1 : 0; };
  EXPECT_EQ(count_box(b, second), 500);
}

TEST(SphBoxLattice, ArraysDoNotDependOnTheThreadCount) {
  // Layers of 100 x 100 candidates: tested in parallel.
  const SphBoxLattice b = lattice({0, 0, 0, 0.2, 1, 1}, 0.01, 0.01, 0.01, 1006);
  SphCreationRules rules;
  // Cuts a cylinder of radius 0.3 along x out of the lattice, so kept and rejected candidates mix
  // within a layer and the kept ones must still be packed in lattice order. The callback may run
  // on several threads at once; it reads nothing but its argument.
  rules.earlier_rows = [](const double* p) {
    return (p[1] - 0.5) * (p[1] - 0.5) + (p[2] - 0.5) * (p[2] - 0.5) < 0.09 ? 1 : 0;
  };
  auto run = [&](int threads) {
    omp_set_num_threads(threads);
    int64_t n1 = 0;
    float hmax = 0.0f;
    SphRowValues row = row_of(b, 1000.0);
    row.history = {{4, 298.0f}, {7, 1e15f}};
    sph::sph_fill_box_(b, rules, row, 1, nullptr, n1, hmax);
    Arrays a(n1, 8);
    int64_t n = 0;
    sph::sph_fill_box_(b, rules, row, 2, &a.view, n, hmax);
    EXPECT_EQ(n, n1);
    return a.coord;
  };
  const std::vector<float> one = run(1), four = run(4);
  // Sizes must match first, because memcmp reads the same number of bytes from both. The
  // comparison is bitwise, with no tolerance.
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0);
}

TEST(SphBoxLattice, HistoryStartValuesComponentMajor) {
  const SphBoxLattice b = lattice({0, 0, 0, 1, 0.1, 0.1}, 0.1, 0.1, 0.1, 1006);
  SphRowValues row = row_of(b, 1000.0);
  row.history = {{4, 298.0f}, {9, 1.0f}, {12, 5.0f}};  // slot 12 lies beyond the count
  Arrays a(10, 10);
  int64_t n = 0;
  float hmax = 0.0f;
  sph::sph_fill_box_(b, {}, row, 2, &a.view, n, hmax);
  for (size_t i = 0; i < 10; ++i) {
    // Slot s of particle i lies at (s - 1) x 10 + i, so slot 4 starts at 30 and slot 9 at 80.
    EXPECT_EQ(a.history[3 * 10 + i], 298.0f);
    EXPECT_EQ(a.history[8 * 10 + i], 1.0f);
  }
  // The total 10 x (298 + 1) shows that the 5.0 meant for slot 12 was written nowhere.
  EXPECT_EQ(std::accumulate(a.history.begin(), a.history.end(), 0.0), 10 * 299.0);
}

TEST(SphBoxLatticeDeathTest, PassTwoBeyondTheCountedParticlesStops) {
  // The row creates 10 particles against arrays for 9, so pass 2 must end the process instead of
  // writing past the end.
  const SphBoxLattice b = lattice({0, 0, 0, 1, 0.1, 0.1}, 0.1, 0.1, 0.1, 1006);
  EXPECT_EXIT(
      {
        Arrays a(9, 4);  // one particle fewer than the row creates
        int64_t n = 0;
        float hmax = 0.0f;
        sph::sph_fill_box_(b, {}, row_of(b, 1000.0), 2, &a.view, n, hmax);
      },
      testing::ExitedWithCode(1), "");
}

TEST(SphHistoryNames, KeepTheirTailAndFlag) {
  // The name table is global, so it is cleared before and after to keep names from leaking between
  // tests.
  sph_clear_records_();
  const std::string long_name(38, 'a');
  // The padded name has 42 characters for a 40-character entry. All 38 letters must come back, and
  // the entry's last character stays blank.
  sph_set_hist_name_(3, long_name + "    ");
  EXPECT_EQ(sph_variable_.flags[2], 1);
  EXPECT_EQ(sph_hist_name(3), long_name);
  EXPECT_EQ(sph_variable_.names[2 * 40 + 39], ' ');
  sph_set_hist_name_(1, "Effective stress");
  EXPECT_EQ(sph_hist_name(1), "Effective stress");
  // A name is closed by a null character and the rest of its entry is blank; "Effective stress"
  // has 16 characters, so the null sits at index 16.
  EXPECT_EQ(sph_variable_.names[16], '\0');
  EXPECT_EQ(sph_variable_.names[17], ' ');
  EXPECT_EQ(sph_hist_name(2), "");
  sph_set_hist_name_(101, "out of range");
  sph_clear_records_();
  EXPECT_EQ(sph_hist_name(1), "");
}

}  // namespace
