// The box and neighbour grid of a 2-D SPH step: the bounds of the active
// particles, the widened box and its parameter block, and the sizing of the
// cell tables (fixed tables enlarge the cells; automatic tables grow, or
// switch to enlarging beyond 2^27 entries or the free memory).
#include <gtest/gtest.h>

#include <cmath>

#include "sph2d_fixture.h"
#include "support/scratch_run.h"

namespace {

using namespace sph2d_test;

class Sph2dGrid : public Sph2dSolver {
 protected:
  // Two particles at the corners (0, 0, 0) and (x, y, z), cell size h.
  SPH2DSolver& corners(float x, float y, float z, float h, int32_t cells) {
    model_ = Plane(2);
    model_.coord = {0, 0, 0, 0.1f, x, y, z, 0.1f};
    model_.fail = {0, 0};
    model_.support = h;
    model_.boxCells = cells;
    model_.create(prefix());
    sph_2D_solver->calculateDomain();
    return *sph_2D_solver;
  }
  SPH2DStructureRun run() {
    SPH2DStructureRun r{};
    r.prop = model_.prop.data();
    return r;
  }
  static uint64_t cellsOf(const SPH2DParams& p) {
    return uint64_t{p.grid_cells_x} * p.grid_cells_y * p.grid_cells_z;
  }
  Plane model_{2};
};

TEST_F(Sph2dGrid, TheBoxOfTheActiveParticlesWidenedIntoTheBlock) {
  Plane model;                  // 8 x 2 lattice of spacing 0.1, z = 0; two particles held
  model.coord[4 * 9] = 100.0f;  // a removed particle far away
  model.fail[9] = 1;
  model.create(prefix());
  SPH2DSolver& s = *sph_2D_solver;
  s.calculateDomain();
  EXPECT_EQ(s.boxMin()[0], 0.0f);
  EXPECT_FLOAT_EQ(s.boxMax()[0], 0.7f);
  EXPECT_FLOAT_EQ(s.boxMax()[1], 0.1f);
  EXPECT_EQ(s.boxMax()[2], 0.0f);
  SPH2DStructureRun r{};
  r.prop = model.prop.data();
  const SPH2DParams p = s.constructParams(r);
  EXPECT_FLOAT_EQ(p.grid_origin_x, -0.3f);
  EXPECT_FLOAT_EQ(p.grid_origin_y, -0.3f);
  EXPECT_FLOAT_EQ(p.grid_origin_z, -0.1f);
  EXPECT_FLOAT_EQ(p.grid_length_x, 1.3f);
  EXPECT_FLOAT_EQ(p.grid_length_y, 0.7f);
  EXPECT_FLOAT_EQ(p.grid_length_z, 0.2f);
  // A box flat in z: L_z = h, one cell.
  EXPECT_EQ(p.grid_cells_x, 6u);
  EXPECT_EQ(p.grid_cells_y, 3u);
  EXPECT_EQ(p.grid_cells_z, 1u);
  EXPECT_FLOAT_EQ(p.cell_size_x, 1.3f / 6);
  EXPECT_FLOAT_EQ(p.cell_size_y, 0.7f / 3);
  EXPECT_FLOAT_EQ(p.cell_size_z, 0.2f);
  EXPECT_FLOAT_EQ(p.reference_sound_speed, 1500.0f);
  EXPECT_EQ(p.reference_density, 1000.0f);
  EXPECT_EQ(p.viscosity_alpha, 0.5f);
  EXPECT_EQ(s.cells(), 64u);
  // The next box: the held and removed particles stand at the previous
  // widened box's centre, inside the active particles' box.
  s.calculateDomain();
  EXPECT_EQ(s.boxMin()[0], 0.0f);
  EXPECT_FLOAT_EQ(s.boxMax()[0], 0.7f);
  const std::vector<float> x = read_back<float>(s.arrays().splitX, 16);
  EXPECT_FLOAT_EQ(x[9], 0.35f);
  EXPECT_FLOAT_EQ(x[3], 0.35f);
  EXPECT_EQ(x[4], model.coord[16]);
}

TEST_F(Sph2dGrid, FixedTablesEnlargeTheCellsToFit) {
  // Widened lengths 10.5, 12.5, 10.5 with h = 1: 10 x 12 x 10 = 1200 cells
  // in a table of 1000.
  SPH2DSolver& s = corners(7.5f, 9.5f, 9.5f, 1.0f, 1000);
  const SPH2DParams p = s.constructParams(run());
  const float h = std::pow(10.5f * 12.5f * 10.5f / 1000.0f, 0.33333334f);
  EXPECT_FLOAT_EQ(s.gridCellSize(), h);
  EXPECT_EQ(p.grid_cells_x, 9u);
  EXPECT_EQ(p.grid_cells_y, 11u);
  EXPECT_EQ(p.grid_cells_z, 9u);
  EXPECT_FLOAT_EQ(p.cell_size_y, 12.5f / 11);
  EXPECT_EQ(s.cells(), 1000u);
  EXPECT_FALSE(s.automaticCells());
}

TEST_F(Sph2dGrid, APlaneModelStillFitsTheTablesAfterTheEnlargement) {
  // z flat: the cube-root edge leaves z one cell and x y too many cells for
  // the table; the edge grows on until the grid fits.
  SPH2DSolver& s = corners(97.0f, 47.0f, 0.0f, 1.0f, 1000);
  const SPH2DParams p = s.constructParams(run());
  EXPECT_EQ(p.grid_cells_z, 1u);
  EXPECT_LE(cellsOf(p), 1000u);
  EXPECT_GT(cellsOf(p), 700u);
}

TEST_F(Sph2dGrid, AutomaticTablesGrowToTwiceTheNeedOrSwitchMode) {
  struct Case {
    float x;         // corner: widened x length x + 3, y length 1000.5, one z cell
    uint64_t free;   // free device memory reported
    uint32_t cells;  // capacity afterwards (0: unchanged)
    bool automatic;
    const char* says;
  };
  const Case cases[] = {
      // 60 million cells, memory enough: the tables grow to 120 million.
      {59997.5f, uint64_t{1} << 40, 120000000u, true, ""},
      // 70 million: twice that passes 2^27; the mode switches.
      {69997.5f, uint64_t{1} << 40, 0, false, "Warning: switch mode\nIncrease SPH cell size to "},
      // Less free memory than 16 bytes a cell: enlarged, still automatic.
      {59997.5f, 900000000u, 0, true, ""},
  };
  for (const Case& c : cases) {
    SPH2DSolver& s = corners(c.x, 997.5f, 0.0f, 1.0f, -1);
    const uint32_t before = s.cells();
    s.setMemoryQuery([&](std::size_t* free, std::size_t* total) {
      *free = static_cast<std::size_t>(c.free);
      *total = *free;
      return cudaSuccess;
    });
    testing::internal::CaptureStdout();
    const SPH2DParams p = s.constructParams(run());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.automaticCells(), c.automatic) << c.x;
    EXPECT_EQ(out.rfind(c.says, 0), 0u) << out;
    if (c.cells != 0) {
      EXPECT_EQ(s.cells(), c.cells);
      EXPECT_EQ(cellsOf(p), c.cells / 2);
      EXPECT_FLOAT_EQ(s.gridCellSize(), 1.0f);
    } else {
      EXPECT_EQ(s.cells(), before);
      EXPECT_LE(cellsOf(p), before);
      EXPECT_GT(s.gridCellSize(), 1.0f);
    }
    if (!c.automatic) {
      const float mean = (p.cell_size_x + p.cell_size_y + p.cell_size_z) / 3.0f;
      char line[64];
      std::snprintf(line, sizeof line, "Increase SPH cell size to %f \n", double(mean));
      EXPECT_NE(out.find(line), std::string::npos) << out;
    }
    gpu_sph_2d_destroy_();
  }
}

TEST_F(Sph2dGrid, AFailedFreeMemoryQueryEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SPH2DSolver& s = corners(59997.5f, 997.5f, 0.0f, 1.0f, -1);
  s.setMemoryQuery([](std::size_t*, std::size_t*) { return cudaErrorInvalidValue; });
  EXPECT_STOP_SAYING(s.constructParams(run()), "Error: cudaMemGetInfo fails, ");
}

}  // namespace
