// The particle box, the kernel parameter block with its neighbour grid
// (widening, clipping to closed planes, counts and edges, the table capacity
// grown or the cells enlarged) and the per-step upload, in both precisions.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "sph_step_fixture.h"
#include "support/scratch_run.h"

namespace {

using namespace sph_test;

// The grid fields of a block in double.
struct Grid {
  uint32_t counts[3];
  double origin[3], edges[3], lengths[3];
  uint32_t cells;
};

template <class P>
Grid grid_of(const P& p) {
  return Grid{{p.cell_count_x, p.cell_count_y, p.cell_count_z},
              {p.grid_origin_x, p.grid_origin_y, p.grid_origin_z},
              {p.cell_size_x, p.cell_size_y, p.cell_size_z},
              {p.grid_length_x, p.grid_length_y, p.grid_length_z},
              p.max_cells};
}

// Measures the box and builds the block of the solver's precision.
Grid build(Step& step, Model& m, double time = 0.0) {
  SPHFluidSolver& s = *sph_fluid_solver;
  const SPHFluidStructureRun run = step.record(m, time, 1e-4);
  s.calculateDomain(run);
  return s.isDoublePrecision() ? grid_of(s.constructParams_d(run))
                               : grid_of(s.constructParams(run));
}

// Two corner points span the box; h is small, so that the table estimate
// from the initial positions stays above the capacity asked for.
Model corners(float x, float y, float z, int32_t boxCells, int32_t precision, int32_t count = 2) {
  std::vector<std::array<float, 3>> points{{0, 0, 0}, {x, y, z}};
  for (int32_t i = 2; i < count; ++i) points.push_back({x / 2, y / 2, z / 2});
  Model m = at_points(points, 0.01f, 0.25f);
  m.boxCells = boxCells;
  m.precision = precision;
  return m;
}

class SolverParams : public SolverFrame, public testing::WithParamInterface<int32_t> {};

// The grid over the widened box: counts and edges, the capacity kept when it
// holds the grid, the cells enlarged when it does not and the tables are
// fixed, and in grow-on-demand mode the tables doubled while 16 bytes per
// cell are free.
TEST_P(SolverParams, CapacityKeptGrownOrCellsEnlarged) {
  struct Case {
    const char* name;
    int32_t boxCells;
    int32_t count;         // particles (4 N is the capacity without box cells)
    int64_t reportedFree;  // -1: the device's own
    uint32_t cells;        // capacity after the build
    uint32_t counts;       // cells per axis
    bool growing;          // grow-on-demand mode after the build
  };
  const Case cases[] = {
      {"T = C keeps the tables", 125, 2, -1, 125, 5, false},
      {"T = C + 1 with fixed tables enlarges the cells", 124, 2, -1, 124, 4, false},
      {"T = C + 1 doubles to 2 T with 16 T bytes free", -1, 31, 16 * 125, 250, 5, true},
      {"T = C + 1 enlarges with one byte less", -1, 31, 16 * 125 - 1, 124, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = corners(0.25f, 0.25f, 0.25f, c.boxCells, GetParam(), c.count);
    created(m, prefix());
    if (c.reportedFree >= 0) hostdev::set_reported_free_memory(0, c.reportedFree);
    Step step;
    const Grid g = build(step, m);
    SPHFluidSolver& s = *sph_fluid_solver;
    EXPECT_EQ(s.cells(), c.cells);
    EXPECT_EQ(g.cells, c.cells);
    EXPECT_EQ(s.cellsGrowOnDemand() || s.cellsFromParticles(), c.growing);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(g.counts[k], c.counts);
      EXPECT_NEAR(g.origin[k], -0.5, 1e-7);
      EXPECT_NEAR(g.lengths[k], 1.25, 1e-6);
      EXPECT_NEAR(g.edges[k], 1.25 / c.counts, 1e-6);
      EXPECT_GE(g.edges[k], s.cellSize() * (1 - 1e-6));
    }
    if (c.counts == 4) EXPECT_GT(s.cellSize(), 0.25);  // the cell only grows
    // The box in the solver is the widened one.
    EXPECT_NEAR(s.domainMin(0), -0.5, 1e-7);
    EXPECT_NEAR(s.domainMax(2), 0.75, 1e-7);
    hostdev::clear_reported_free_memory(0);
    gpu_sph_fluid_destroy_();
  }
}

// Doubling up to 2^27 cells; one doubled total beyond it switches the mode
// off for good and enlarges the cells with the two lines.
TEST_P(SolverParams, TablesGrowUpToTwoToTheTwentySeventhCells) {
  {
    // 4 x 4096 x 4096 = 2^26 cells, doubled to exactly 2^27.
    Model m = corners(0.0f, 1023.0f, 1023.0f, -1, GetParam());
    created(m, prefix());
    hostdev::set_reported_free_memory(0, std::size_t{16} << 26);
    Step step;
    const Grid g = build(step, m);
    EXPECT_EQ(g.counts[0] * g.counts[1] * g.counts[2], 1u << 26);
    EXPECT_EQ(sph_fluid_solver->cells(), 1u << 27);
    EXPECT_EQ(g.cells, 1u << 27);
    EXPECT_FALSE(getPendingTermination());
    hostdev::clear_reported_free_memory(0);
    gpu_sph_fluid_destroy_();
  }
  {
    // 265 x 157 x 1613 = 2^26 + 1 cells: doubled 2^27 + 2.
    Model m = corners(65.25f, 38.25f, 402.25f, -1, GetParam());
    created(m, prefix());
    hostdev::set_reported_free_memory(0, 16 * ((std::size_t{1} << 26) + 1));
    Step step;
    testing::internal::CaptureStdout();
    const Grid g = build(step, m);
    const std::string out = testing::internal::GetCapturedStdout();
    SPHFluidSolver& s = *sph_fluid_solver;
    EXPECT_EQ(s.cells(), 8u);
    EXPECT_FALSE(s.cellsGrowOnDemand() || s.cellsFromParticles());
    EXPECT_LE(uint64_t{g.counts[0]} * g.counts[1] * g.counts[2], 8u);
    char line[64];
    // The mean edge in the working precision.
    const double mean =
        s.isDoublePrecision()
            ? (g.edges[0] + g.edges[1] + g.edges[2]) / 3
            : double((float(g.edges[0]) + float(g.edges[1]) + float(g.edges[2])) / 3.0f);
    std::snprintf(line, sizeof line, "Increase SPH cell size to %f \n", mean);
    EXPECT_EQ(out, std::string("Warning: switch mode\n") + line);
    hostdev::clear_reported_free_memory(0);
    gpu_sph_fluid_destroy_();
  }
}

// A box of 2048^3 cells (a 32-bit product wraps to 0 and would pass the
// capacity test) enlarges its cells until the grid fits the tables, with
// fixed tables and in grow-on-demand mode without the memory for them.
TEST_P(SolverParams, HugeGridEnlargesItsCellsInsteadOfWrapping) {
  for (int32_t boxCells : {1000, -1}) {
    Model m = corners(511.0f, 511.0f, 511.0f, boxCells, GetParam());
    created(m, prefix());
    hostdev::set_reported_free_memory(0, std::size_t{1} << 30);
    Step step;
    const Grid g = build(step, m);
    const uint32_t capacity = sph_fluid_solver->cells();
    EXPECT_EQ(capacity, boxCells == 1000 ? 1000u : 8u);
    const uint64_t total = uint64_t{g.counts[0]} * g.counts[1] * g.counts[2];
    EXPECT_LE(total, capacity);
    EXPECT_GE(total, capacity / 8);
    for (int k = 0; k < 3; ++k) EXPECT_GE(g.edges[k], sph_fluid_solver->cellSize() * (1 - 1e-6));
    hostdev::clear_reported_free_memory(0);
    gpu_sph_fluid_destroy_();
  }
}

// A clipped axis thinner than one cell keeps one cell when the others grow:
// the cells are enlarged until the grid fits the tables (the volume rule
// alone would leave 25 x 25 cells for a table of 8).
TEST_P(SolverParams, ThinAxisGridStillFitsTheTablesAfterEnlarging) {
  Model m = corners(100.0f, 100.0f, 0.0f, 8, GetParam());
  m.box = {-10, -10, -0.025, 200, 200, 0.025};
  m.faceTypes = {0, 0, 1, 0, 0, 1};
  created(m, prefix());
  Step step;
  const Grid g = build(step, m);
  EXPECT_EQ(g.counts[2], 1u);
  EXPECT_LE(uint64_t{g.counts[0]} * g.counts[1] * g.counts[2], 8u);
  EXPECT_EQ(sph_fluid_solver->cells(), 8u);
  for (int k = 0; k < 2; ++k) EXPECT_GE(g.edges[k], sph_fluid_solver->cellSize() * (1 - 1e-6));
}

// Clipping to closed planes (codes 1 and 3) that the widened box reaches; a
// code-2 plane and an unreached plane leave the grid; a clipped axis thinner
// than one cell holds one cell of the clipped length.
TEST_P(SolverParams, ClippingToClosedPlanes) {
  struct Case {
    const char* name;
    std::array<double, 6> box;
    std::array<int32_t, 6> types;
    bool clipped;
    double lower[3], upper[3];
  };
  const Case cases[] = {
      {"code 2 neither clips nor flags",
       {0.1, -10, -10, 10, 10, 10},
       {2, 0, 0, 0, 0, 0},
       false,
       {-0.5, -0.5, -0.5},
       {1.5, 1.5, 1.5}},
      {"unreached closed plane",
       {0.1, -10, -10, 10, 10, 10},
       {2, 0, 0, 1, 0, 0},
       false,
       {-0.5, -0.5, -0.5},
       {1.5, 1.5, 1.5}},
      {"codes 1 and 3 clip when reached",
       {-0.25, -10, -10, 10, 1.125, 5},
       {1, 0, 0, 0, 3, 1},
       true,
       {-0.25, -0.5, -0.5},
       {1.5, 1.125, 1.5}},
      {"thin clipped axis",
       {-10, -10, 0.25, 10, 10, 0.375},
       {0, 0, 1, 0, 0, 3},
       true,
       {-0.5, -0.5, 0.25},
       {1.5, 1.5, 0.375}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = corners(1.0f, 1.0f, 1.0f, 4096, GetParam());
    m.box = c.box;
    m.faceTypes = c.types;
    created(m, prefix());
    Step step;
    const Grid g = build(step, m);
    EXPECT_EQ(sph_fluid_solver->mirrorBoundarySet(), c.clipped);
    for (int k = 0; k < 3; ++k) {
      const double length = c.upper[k] - c.lower[k];
      EXPECT_DOUBLE_EQ(g.origin[k], c.lower[k]) << k;
      EXPECT_DOUBLE_EQ(g.lengths[k], length) << k;
      const uint32_t cells = std::max(1u, static_cast<uint32_t>(std::floor(length / 0.25)));
      EXPECT_EQ(g.counts[k], cells) << k;
      EXPECT_NEAR(g.edges[k], length / cells, 1e-7) << k;
      EXPECT_DOUBLE_EQ(sph_fluid_solver->domainMin(k), c.lower[k]);
      EXPECT_DOUBLE_EQ(sph_fluid_solver->domainMax(k), c.upper[k]);
    }
    gpu_sph_fluid_destroy_();
  }
}

// Gravity by axis codes (code 0 adds nothing), each value rounded to float
// first in the single block; the part-1 constants and the fixed fields.
TEST_P(SolverParams, GravityConstantsAndFixedFields) {
  Model m = corners(1.0f, 1.0f, 1.0f, 4096, GetParam());
  m.prop[2] = 0.5f;
  m.prop[3] = -7.0f;
  m.prop[5] = 0.25f;
  m.prop[6] = 0.125f;
  m.prop[57] = 3.0f;
  m.historyCount = 3;
  m.history.assign(3 * m.n, 0.0f);
  m.stateSlot = 2;
  m.constraintSlot = 3;
  m.faceTypes = {0, 2, 0, 0, 0, 1};
  created(m, prefix());
  Step step;
  step.gravity = {0.1, 0.2, 5.0};
  step.gravityAxes = {2, 2, 0};
  const SPHFluidStructureRun run = step.record(m, 0.0, 1e-4);
  SPHFluidSolver& s = *sph_fluid_solver;
  s.calculateDomain(run);
  const auto check = [&](const auto& p, auto real) {
    using Real = decltype(real);
    EXPECT_EQ(p.gravity_x, Real(0));
    EXPECT_EQ(p.gravity_y, static_cast<Real>(0.1) + static_cast<Real>(0.2));
    EXPECT_EQ(p.gravity_z, Real(0));
    EXPECT_EQ(p.sound_speed, std::sqrt(Real(2.25e9f) / Real(1000.0f)));
    EXPECT_EQ(p.reference_density, Real(1000));
    EXPECT_EQ(p.viscosity, Real(0.5));
    EXPECT_EQ(p.min_pressure, Real(-7));
    EXPECT_EQ(p.property_5, Real(0.25));
    EXPECT_EQ(p.property_6, Real(0.125));
    EXPECT_EQ(p.property_57, Real(3));
    EXPECT_EQ(p.boundary_offset_factor, Real(0.1));
    EXPECT_EQ(p.density_ratio_max, Real(2.5));
    EXPECT_EQ(p.density_ratio_min, Real(0.4));
    EXPECT_EQ(p.smoothing_ratio, Real(1.3f));
    EXPECT_EQ(p.boundary_type_min_y, 2);
    EXPECT_EQ(p.boundary_type_max_z, 1);
    EXPECT_EQ(p.boundary_max_z, Real(20));
    EXPECT_EQ(p.history_count, 3u);
    EXPECT_EQ(p.state_slot, 2u);
    EXPECT_EQ(p.constraint_slot, 3u);
    EXPECT_EQ(p.reserved_zero + p.reserved_a + p.reserved_b + p.sdf_origin_x, Real(0));
    EXPECT_EQ(p.sdf_cell_count_x + p.sdf_cell_count_y + p.sdf_cell_count_z, 0u);
  };
  if (s.isDoublePrecision()) {
    check(s.constructParams_d(run), 0.0);
  } else {
    check(s.constructParams(run), 0.0f);
  }
}

// Three one-cell axes end the run before any capacity check; a failed
// memory query in grow-on-demand mode ends it with the runtime's text.
TEST_P(SolverParams, OneCellGridAndFailedMemoryQueryStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    Model m = corners(0.0f, 0.0f, 0.0f, -1, GetParam());
    m.box = {-0.1, -0.1, -0.1, 0.1, 0.1, 0.1};
    m.faceTypes = {1, 1, 1, 3, 3, 3};
    created(m, prefix());
    Step step;
    EXPECT_STOP_SAYING(build(step, m), "num boxes == 1\n");
    gpu_sph_fluid_destroy_();
  }
  {
    Model m = corners(0.25f, 0.25f, 0.25f, -1, GetParam(), 31);
    created(m, prefix());
    Step step;
    const SPHFluidStructureRun run = step.record(m, 0.0, 1e-4);
    SPHFluidSolver& s = *sph_fluid_solver;
    s.calculateDomain(run);
    EXPECT_STOP_SAYING(
        {
          hostdev::fail_next_calls(cudaErrorInvalidValue, 1);
          if (s.isDoublePrecision()) {
            s.constructParams_d(run);
          } else {
            s.constructParams(run);
          }
        },
        "Error: cudaMemGetInfo fails, [a-z ]+ \n");
  }
}

// The double block places the grid as the single one does, up to rounding,
// also after an enlargement.
TEST_F(SolverFrame, DoubleBlockEqualsSingleUpToRounding) {
  for (int32_t boxCells : {4096, 124, 1000}) {
    Grid grids[2];
    double cellSize[2];
    for (int32_t precision : {0, 1}) {
      Model m = boxCells == 1000 ? corners(511.0f, 300.0f, 17.0f, boxCells, precision)
                                 : corners(0.25f, 0.3f, 1.7f, boxCells, precision);
      created(m, prefix());
      Step step;
      grids[precision] = build(step, m);
      cellSize[precision] = sph_fluid_solver->cellSize();
      gpu_sph_fluid_destroy_();
    }
    SCOPED_TRACE(boxCells);
    EXPECT_NEAR(cellSize[0], cellSize[1], 1e-6 * cellSize[1]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(grids[0].counts[k], grids[1].counts[k]);
      EXPECT_NEAR(grids[0].origin[k], grids[1].origin[k],
                  1e-6 * (1 + std::abs(grids[1].origin[k])));
      EXPECT_NEAR(grids[0].edges[k], grids[1].edges[k], 1e-6 * grids[1].edges[k]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Precision, SolverParams, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int32_t>& i) {
                           return i.param == 1 ? std::string("Double") : std::string("Single");
                         });

// While every particle waits in an emitter the box stays, and so does the
// grid built over it: each rebuild widens the kept box by two cells once,
// not the last widened one again (the tables grew to 27 million cells in
// 200 steps of an emitter deck, cleared at every step).
TEST_F(SolverFrame, GridStaysWhileEveryParticleWaits) {
  for (int32_t precision : {0, 1}) {
    SCOPED_TRACE(precision);
    const std::vector<std::array<float, 3>> points{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    Model m = at_points(points, 0.1f, 0.2f);
    m.precision = precision;
    std::fill(m.fail.begin(), m.fail.end(), 2);
    created(m, prefix());
    SPHFluidSolver& s = *sph_fluid_solver;
    Step step;
    s.refreshNeighbourGrid(step.record(m, 0.0, 1e-4));
    const uint32_t cells = s.cells();
    double box[6];
    for (int k = 0; k < 3; ++k) box[k] = s.domainMin(k), box[3 + k] = s.domainMax(k);
    EXPECT_LT(box[0], 0.0);
    for (int call = 0; call < 50; ++call) s.refreshNeighbourGrid(step.record(m, 0.0, 1e-4));
    EXPECT_EQ(s.cells(), cells);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(s.domainMin(k), box[k]);
      EXPECT_EQ(s.domainMax(k), box[3 + k]);
    }
    gpu_sph_fluid_destroy_();
  }
}

// The box of the active particles; without any the box stays; an inactive
// particle gives the centre of the previous box, not its own position.
TEST_F(SolverFrame, DomainBoundsOfTheActiveParticles) {
  for (int32_t precision : {0, 1}) {
    SCOPED_TRACE(precision);
    const std::vector<std::array<float, 3>> points{{0, 0, 0}, {10, 1, 1}, {6, 2, 2}, {8, 3, 3}};
    {
      // Every particle waits in an emitter: the box stays the first point.
      Model m = at_points(points, 0.1f, 0.2f);
      m.precision = precision;
      std::fill(m.fail.begin(), m.fail.end(), 2);
      created(m, prefix());
      Step step;
      sph_fluid_solver->calculateDomain(step.record(m, 0.0, 1e-4));
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sph_fluid_solver->domainMin(k), 0.0);
        EXPECT_EQ(sph_fluid_solver->domainMax(k), 0.0);
      }
      gpu_sph_fluid_destroy_();
    }
    Model m = at_points(points, 0.1f, 0.2f);
    m.precision = precision;
    created(m, prefix());
    SPHFluidSolver& s = *sph_fluid_solver;
    Step step;
    s.calculateDomain(step.record(m, 0.0, 1e-4));
    const double all[2][3] = {{0, 0, 0}, {10, 3, 3}};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(s.domainMin(k), all[0][k]);
      EXPECT_EQ(s.domainMax(k), all[1][k]);
    }
    // The first particle leaves; the others all lie beyond the centre x 5.
    m.fail[0] = 1;
    step.erosionMode = 1;
    s.setDeviceMemory(step.record(m, 0.0, 1e-4));
    s.calculateDomain(step.record(m, 0.0, 1e-4));
    const double some[2][3] = {{5, 1, 1}, {10, 3, 3}};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(s.domainMin(k), some[0][k]);
      EXPECT_EQ(s.domainMax(k), some[1][k]);
    }
    gpu_sph_fluid_destroy_();
  }
}

// The host statuses go up only when erosion is the host's; the forces every
// step when pulled every step, else at time 0 only.
TEST_F(SolverFrame, PerStepUploadOfStatusesAndForces) {
  for (int32_t precision : {0, 1}) {
    SCOPED_TRACE(precision);
    Model m(4);
    m.precision = precision;
    created(m, prefix());
    SPHFluidSolver& s = *sph_fluid_solver;
    struct Case {
      int32_t erosionMode, pull;
      double time;
      bool status, forces;
    };
    const Case cases[] = {{2, 1, 0.5, false, true},
                          {1, 1, 0.5, true, true},
                          {2, 0, 0.5, false, false},
                          {2, 0, 0.0, false, true}};
    uint32_t stamp = 0;
    for (const Case& c : cases) {
      ++stamp;
      Step step;
      step.erosionMode = c.erosionMode;
      step.pullEveryStep = c.pull;
      step.force.assign(16, float(stamp));
      std::fill(m.fail.begin(), m.fail.end(), static_cast<int32_t>(stamp));
      const std::vector<uint32_t> before = read_back<uint32_t>(s.arrays().status, 4);
      const std::vector<double> forcesBefore =
          precision == 1 ? read_back<double>(s.arrays().externalForces, 16) : std::vector<double>{};
      const std::vector<float> forcesBeforeF =
          precision == 0 ? read_back<float>(s.arrays().externalForces, 16) : std::vector<float>{};
      s.setDeviceMemory(step.record(m, c.time, 1e-4));
      const std::vector<uint32_t> status = read_back<uint32_t>(s.arrays().status, 4);
      EXPECT_EQ(status, c.status ? std::vector<uint32_t>(4, stamp) : before);
      if (precision == 1) {
        const std::vector<double> f = read_back<double>(s.arrays().externalForces, 16);
        EXPECT_EQ(f, c.forces ? std::vector<double>(16, stamp) : forcesBefore);
      } else {
        const std::vector<float> f = read_back<float>(s.arrays().externalForces, 16);
        EXPECT_EQ(f, c.forces ? std::vector<float>(16, float(stamp)) : forcesBeforeF);
      }
    }
    gpu_sph_fluid_destroy_();
  }
}

}  // namespace
