// The end-of-run fragment table of the solid formulations against closed
// forms: separated blocks give their exact masses, centres and velocities; a
// rigidly spinning block its angular velocity in any unit system; a lattice
// box its longest diagonal; a rod its length and the spacing across; the
// file's layout, thread-count independence, the cases without a table, and
// an unwritable file. Also the inverse of the inertia tensor.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sph/solver/sph_fluid.h"
#include "sph/solver/sph_fragment_table.h"
#include "sph_run_support.h"
#include "sph_step_fixture.h"

namespace {

using namespace sph_test;

constexpr float kRho = 7850.0f;
constexpr int kPartNumber = 7;

// Scales of one unit system against SI: length, mass and time.
struct Units {
  const char* name;
  double length, mass, time;
};

// Elastic steel particles at the given points (spacing dx, h = 1.3 dx) of
// one part numbered kPartNumber, the sixteen history values with the six of
// the fragment output, at rest.
Model solid_points(const std::vector<std::array<double, 3>>& points, double dx, int32_t formulation,
                   int32_t precision, const Units& u = {"SI", 1, 1, 1}) {
  const double h = 1.3 * dx * u.length;
  std::vector<std::array<float, 3>> at;
  for (const auto& p : points) {
    at.push_back({float(p[0] * u.length), float(p[1] * u.length), float(p[2] * u.length)});
  }
  Model m = at_points(at, float(h), float(2 * h));
  m.formulation = formulation;
  m.precision = precision;
  m.options = 2;
  m.historyCount = 16;
  m.history.assign(static_cast<size_t>(m.historyCount) * m.n, 0.0f);
  m.stress.assign(6 * static_cast<size_t>(m.n), 0.0f);
  const double mass = kRho * dx * dx * dx * u.mass;
  const double rho = mass / std::pow(dx * u.length, 3);
  for (int32_t i = 0; i < m.n; ++i) {
    m.velo[4 * i] = m.velo[4 * i + 1] = m.velo[4 * i + 2] = 0.0f;
    m.velo[4 * i + 3] = float(mass);
    m.density[i] = float(rho);
    m.pres[i] = 0.0f;
    m.eint[i] = 0.0f;
  }
  const double stiffness = u.mass / (u.length * u.time * u.time);
  for (int p = 0; p < m.parts; ++p) {
    float* r = m.prop.data() + kProps * p;
    r[0] = float(rho);
    r[1] = float(160e9 * stiffness);
    r[3] = -1e15f;
    r[5] = 0.5f;
    r[8] = 1e15f;
    r[9] = 0.0f;
    r[26] = 1e15f;
    r[30] = 1.0f;
    r[33] = float(80e9 * stiffness);
    r[58] = float(kPartNumber);
  }
  return m;
}

std::vector<std::array<double, 3>> lattice(int nx, int ny, int nz, double dx,
                                           const std::array<double, 3>& corner) {
  std::vector<std::array<double, 3>> points;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        points.push_back({corner[0] + i * dx, corner[1] + j * dx, corner[2] + k * dx});
  return points;
}

// (formulation, precision)
using Case = std::tuple<int32_t, int32_t>;

class FragmentTable : public SolverFrame, public testing::WithParamInterface<Case> {
 protected:
  int32_t formulation() const { return std::get<0>(GetParam()); }
  int32_t precision() const { return std::get<1>(GetParam()); }
  double tolerance() const { return precision() == 1 ? 1e-12 : 1e-6; }

  std::string path() const { return prefix() + "fragment_lengths.out"; }

  // The solver over the model, one step of 1 ns for formulation 1006 (its
  // free-surface indicator comes from the step), then the table.
  void table(Model& m, bool step = false) {
    created(m, prefix());
    Step s;
    testing::internal::CaptureStdout();
    if (step) run(m, s, 1e-9, 1e30, 1, [](double) {});
    sph_fluid_solver->fragment_output(s.record(m, 0.0, 1e-9));
    testing::internal::GetCapturedStdout();
  }

  // The rows of the table file.
  std::vector<std::vector<double>> rows() const {
    std::vector<std::vector<double>> out;
    std::istringstream in(read(path()));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::vector<double> values;
      double v;
      while (fields >> v) values.push_back(v);
      out.push_back(values);
    }
    return out;
  }
};

// Two 3 x 3 x 3 blocks far apart with their own velocities: two rows with
// the part number, the exact masses, centres and velocities.
TEST_P(FragmentTable, SeparatedBlocksGiveTheirMassCentreAndVelocity) {
  const double dx = 0.01;
  auto points = lattice(3, 3, 3, dx, {0, 0, 0});
  for (const auto& p : lattice(4, 3, 2, dx, {0.5, 0.1, 0})) points.push_back(p);
  Model m = solid_points(points, dx, formulation(), precision());
  const float v[2][3] = {{1.0f, 0.5f, 0.0f}, {-2.0f, 0.0f, 0.25f}};
  for (int32_t i = 0; i < m.n; ++i)
    for (int k = 0; k < 3; ++k) m.velo[4 * i + k] = v[i < 27 ? 0 : 1][k];
  table(m, formulation() == 1006);
  EXPECT_EQ(sph_fluid_solver->fragments(), 2u);
  const auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  for (int f = 0; f < 2; ++f) {
    const int first = f == 0 ? 0 : 27, count = f == 0 ? 27 : 24;
    double mass = 0, c[3] = {0, 0, 0};
    for (int i = first; i < first + count; ++i) {
      mass += m.velo[4 * i + 3];
      for (int k = 0; k < 3; ++k) c[k] += double{m.velo[4 * i + 3]} * m.coord[4 * i + k];
    }
    ASSERT_EQ(r[f].size(), 16u);
    EXPECT_EQ(r[f][0], kPartNumber);
    EXPECT_EQ(r[f][1], f + 1);
    // The file keeps seven digits.
    const double digits = std::max(tolerance(), 1e-6);
    EXPECT_NEAR(r[f][2], mass, digits * mass) << f;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(r[f][3 + k], c[k] / mass, digits * 0.1) << f << k;
      EXPECT_NEAR(r[f][6 + k], v[f][k], digits * 2) << f << k;
      EXPECT_NEAR(r[f][9 + k], 0.0, 1e-4) << f << k;  // no spin
    }
  }
  // The host history holds the six fragment values of the final state.
  const int h = m.historyCount;
  EXPECT_EQ(m.history[size_t(h - 1) * m.n + 0], 1.0f);
  EXPECT_EQ(m.history[size_t(h - 1) * m.n + 30], 2.0f);
  EXPECT_NEAR(m.history[size_t(h - 6) * m.n + 30], -2.0f, 1e-5);
}

// A box lattice: X is its body diagonal plus one spacing; a rod of
// collinear particles: X its length n dx, Y and Z one spacing, and the spin
// about an axis normal to it despite its singular inertia.
TEST_P(FragmentTable, BoxAndRodExtents) {
  const double dx = 0.01;
  auto points = lattice(6, 4, 3, dx, {0, 0, 0});
  const int rod = 8;
  for (const auto& p : lattice(rod, 1, 1, dx, {0.3, 0.3, 0.3})) points.push_back(p);
  Model m = solid_points(points, dx, formulation(), precision());
  const double omega = 2.0, centre = 0.3 + 0.5 * (rod - 1) * dx;
  for (int32_t i = 72; i < m.n; ++i) m.velo[4 * i + 1] = float(omega * (m.coord[4 * i] - centre));
  table(m, formulation() == 1006);
  const auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  const double diagonal = dx * std::sqrt(25.0 + 9.0 + 4.0) + dx;
  EXPECT_NEAR(r[0][12], diagonal, 1e-6 * diagonal);
  EXPECT_GT(r[0][13], dx);
  EXPECT_LE(r[0][13], r[0][12]);
  EXPECT_GT(r[0][14], 0.0);
  EXPECT_NEAR(r[0][15], (r[0][12] + r[0][13] + r[0][14]) / 3, 1e-6 * r[0][15]);
  EXPECT_NEAR(r[1][12], rod * dx, 1e-6 * rod * dx);
  EXPECT_NEAR(r[1][13], dx, 1e-6 * dx);
  EXPECT_NEAR(r[1][14], dx, 1e-6 * dx);
  EXPECT_NEAR(r[1][9], 0.0, 1e-4);
  EXPECT_NEAR(r[1][10], 0.0, 1e-4);
  EXPECT_NEAR(r[1][11], omega, 1e-4 * omega);
}

// The file: no fragment gives exactly the 19 header lines; separators and
// rows are 215 characters wide.
TEST_P(FragmentTable, FileLayout) {
  const double dx = 0.01;
  Model lone = solid_points(lattice(3, 1, 1, 10 * dx, {0, 0, 0}), dx, formulation(), precision());
  table(lone);
  EXPECT_EQ(sph_fluid_solver->fragments(), 0u);
  EXPECT_EQ(sph_fluid_solver->fragmentPasses(), 1);
  EXPECT_EQ(read(path()), sph_fragments::table_header());
  std::vector<std::string> lines;
  std::istringstream in(read(path()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[4], "#! Cog y ");
  EXPECT_EQ(lines[16].size(), 215u);
  EXPECT_EQ(lines[18], lines[16]);
  EXPECT_FALSE(std::filesystem::exists(path() + ".tmp"));
  gpu_sph_fluid_destroy_();

  Model block = solid_points(lattice(3, 3, 3, dx, {0, 0, 0}), dx, formulation(), precision());
  for (int32_t i = 0; i < block.n; ++i) block.velo[4 * i] = -3.0f;
  table(block);
  std::istringstream rows_in(read(path()));
  std::vector<std::string> all;
  for (std::string line; std::getline(rows_in, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all[19].size(), 215u) << all[19];
}

// A rigid rotation about the centre plus a drift: Spin is the angular
// velocity in SI, mm-tonne-s and g-mm-ms units alike.
TEST_P(FragmentTable, SpinningBlockGivesItsAngularVelocityInAnyUnits) {
  const double dx = 0.01;
  const double w[3] = {3.0, -2.0, 5.0}, drift[3] = {0.5, 0.0, -1.0};
  for (const Units& u :
       {Units{"SI", 1, 1, 1}, Units{"mm-tonne-s", 1e3, 1e-3, 1}, Units{"g-mm-ms", 1e3, 1e3, 1e3}}) {
    Model m = solid_points(lattice(5, 4, 3, dx, {0, 0, 0}), dx, formulation(), precision(), u);
    double c[3] = {0, 0, 0};
    for (int32_t i = 0; i < m.n; ++i)
      for (int k = 0; k < 3; ++k) c[k] += m.coord[4 * i + k] / m.n;
    const double speed = u.length / u.time, rate = 1.0 / u.time;
    for (int32_t i = 0; i < m.n; ++i) {
      const double d[3] = {m.coord[4 * i] - c[0], m.coord[4 * i + 1] - c[1],
                           m.coord[4 * i + 2] - c[2]};
      const double wd[3] = {w[1] * d[2] - w[2] * d[1], w[2] * d[0] - w[0] * d[2],
                            w[0] * d[1] - w[1] * d[0]};
      for (int k = 0; k < 3; ++k) m.velo[4 * i + k] = float(drift[k] * speed + wd[k] * rate);
    }
    table(m);
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u) << u.name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(r[0][9 + k], w[k] * rate, 1e-4 * std::abs(w[k]) * rate) << u.name << k;
    }
    gpu_sph_fluid_destroy_();
  }
}

// The same table at 1 and 8 threads, byte for byte.
TEST_P(FragmentTable, SameFileAtAnyThreadCount) {
  const double dx = 0.01;
  std::vector<std::string> files;
  const int threads = omp_get_max_threads();
  for (const int t : {1, 8}) {
    omp_set_num_threads(t);
    auto points = lattice(6, 5, 4, dx, {0, 0, 0});
    for (const auto& p : lattice(5, 3, 3, dx, {0.2, 0, 0})) points.push_back(p);
    Model m = solid_points(points, dx, formulation(), precision());
    for (int32_t i = 0; i < m.n; ++i) {
      m.velo[4 * i] = float(0.3 * m.coord[4 * i + 1]);
      m.velo[4 * i + 2] = i < 120 ? 1.0f : -1.0f;
    }
    table(m, formulation() == 1006);
    files.push_back(read(path()));
    gpu_sph_fluid_destroy_();
  }
  omp_set_num_threads(threads);
  EXPECT_EQ(files[0], files[1]);
  EXPECT_GT(files[0].size(), sph_fragments::table_header().size());
}

// Without fragment output the final state still reaches the host and the
// grid is rebuilt, but no table is written; a fluid formulation does
// nothing at all.
TEST_P(FragmentTable, WithoutFragmentOutputOnlyTheStateIsCopied) {
  Model m = solid_points(lattice(3, 3, 3, 0.01, {0, 0, 0}), 0.01, formulation(), precision());
  m.options = 0;
  const std::vector<float> coord = m.coord;
  created(m, prefix());
  std::fill(m.coord.begin(), m.coord.end(), -7.0f);
  Step s;
  sph_fluid_solver->fragment_output(s.record(m, 0.0, 1e-9));
  EXPECT_EQ(m.coord, coord);
  EXPECT_EQ(sph_fluid_solver->fragmentPasses(), 0);
  EXPECT_FALSE(std::filesystem::exists(path()));
  // The grid holds every particle.
  const uint32_t cells = sph_fluid_solver->cells() + 1;
  const auto start = read_back<uint32_t>(sph_fluid_solver->arrays().cellStart, cells);
  const auto end = read_back<uint32_t>(sph_fluid_solver->arrays().cellEnd, cells);
  uint32_t held = 0;
  for (uint32_t c = 0; c < cells; ++c) held += end[c] > start[c] ? end[c] - start[c] : 0;
  EXPECT_EQ(held, 27u);
}

// A table that cannot be written stops the run naming the file.
TEST_P(FragmentTable, AnUnwritableTableStopsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Model m = solid_points(lattice(3, 3, 3, 0.01, {0, 0, 0}), 0.01, formulation(), precision());
  std::filesystem::create_directories(path() + ".tmp");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        m.create(prefix());
        Step s;
        sph_fluid_solver->fragment_output(s.record(m, 0.0, 1e-9));
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "fragment_lengths.out");
}

INSTANTIATE_TEST_SUITE_P(Formulations, FragmentTable,
                         testing::Combine(testing::Values(1000, 1006), testing::Values(0, 1)),
                         [](const testing::TestParamInfo<Case>& p) {
                           return std::to_string(std::get<0>(p.param)) +
                                  (std::get<1>(p.param) == 1 ? "Double" : "Float");
                         });

// A fluid formulation writes nothing and copies nothing.
TEST_F(SolverFrame, FragmentTableOfAFluidFormulationDoesNothing) {
  Model m = solid_points(lattice(3, 3, 3, 0.01, {0, 0, 0}), 0.01, 1000, 0);
  m.formulation = 101;
  m.historyCount = 2;
  m.history.assign(2 * static_cast<size_t>(m.n), 0.0f);
  created(m, prefix());
  std::fill(m.coord.begin(), m.coord.end(), -7.0f);
  Step s;
  sph_fluid_solver->fragment_output(s.record(m, 0.0, 1e-9));
  EXPECT_EQ(m.coord[0], -7.0f);
  EXPECT_FALSE(std::filesystem::exists(prefix() + "fragment_lengths.out"));
}

// The inverse: cofactors where the tensor is regular (against a hand
// inverse), the pseudo-inverse over the normal axes of a line, nothing for
// a point; unit-free (a scaled tensor gives the scaled inverse).
TEST(FragmentInertia, InverseAndPseudoInverse) {
  const struct {
    const char* name;
    sph_fragments::Sym3 inertia, inverse;
  } cases[] = {
      // [[2, -1, 0], [-1, 2, -1], [0, -1, 2]]^-1 = [[3, 2, 1], [2, 4, 2], [1, 2, 3]] / 4
      {"regular", {2, 2, 2, -1, -1, 0}, {0.75, 1.0, 0.75, 0.5, 0.5, 0.25}},
      {"tiny regular",
       {2e-20, 2e-20, 2e-20, -1e-20, -1e-20, 0},
       {0.75e20, 1e20, 0.75e20, 0.5e20, 0.5e20, 0.25e20}},
      // A line along x: moments (0, 4, 4).
      {"line along x", {0, 4, 4, 0, 0, 0}, {0, 0.25, 0.25, 0, 0, 0}},
      // A line along (1, 1, 0) / sqrt 2 of moment 2 about the normals:
      // I = 2 (1 - e e^T), I^+ = (1 - e e^T) / 2.
      {"diagonal line", {1, 1, 2, -1, 0, 0}, {0.25, 0.25, 0.5, -0.25, 0, 0}},
      {"point", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const sph_fragments::Sym3 got = sph_fragments::inertia_inverse(c.inertia);
    const double scale =
        std::max({std::abs(c.inverse[0]), std::abs(c.inverse[1]), std::abs(c.inverse[2]), 1e-300});
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], c.inverse[k], 1e-12 * scale) << c.name << k;
  }
}

}  // namespace
