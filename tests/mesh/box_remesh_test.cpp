// Remesh of component boxes on records the test writes: cell counts of the
// refined and coarsened grids, an undeformed box left in place by the
// smoothing, odd and single coarsened counts, file names from the tenth box
// on, and a box whose nodes are missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh_entry.h"
#include "model/build/build_test_support.h"

namespace {

struct MeshFile {
  std::vector<std::array<double, 3>> nodes;
  std::vector<int32_t> ids;
  std::vector<std::array<int32_t, 10>> elements;
  bool ended = false;
};

MeshFile read_mesh(const std::filesystem::path& path) {
  MeshFile m;
  std::ifstream in(path);
  std::string line;
  int section = 0;
  while (std::getline(in, line)) {
    if (line == "*NODE") {
      section = 1;
    } else if (line == "*ELEMENT_SOLID") {
      section = 2;
    } else if (line == "*END") {
      m.ended = true;
    } else if (section == 1) {
      m.ids.push_back(std::stoi(line.substr(0, 8)));
      m.nodes.push_back({std::stod(line.substr(8, 16)), std::stod(line.substr(24, 16)),
                         std::stod(line.substr(40, 16))});
    } else if (section == 2) {
      std::array<int32_t, 10> w{};
      for (int k = 0; k < 10; ++k) w[k] = std::stoi(line.substr(8 * k, 8));
      m.elements.push_back(w);
    }
  }
  return m;
}

class BoxRemesh : public BuildTest {
 protected:
  std::filesystem::path work_;
  std::filesystem::path before_;
  void SetUp() override {
    BuildTest::SetUp();
    before_ = std::filesystem::current_path();
    work_ = std::filesystem::temp_directory_path() /
            ("kestrom_box_remesh_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(work_);
    std::filesystem::create_directories(work_);
  }
  void TearDown() override {
    std::filesystem::current_path(before_);
    std::filesystem::remove_all(work_);
    BuildTest::TearDown();
  }
  // A model holding the nodes of an nx x ny x nz box of edge h (IDs from
  // first, x fastest), moved by place.
  void model(int32_t nx, int32_t ny, int32_t nz, double h, int32_t first = 1) {
    std::ostringstream d;
    d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"box\"\n1, 0\n*NODE\n";
    int32_t id = first;
    for (int32_t k = 0; k <= nz; ++k)
      for (int32_t j = 0; j <= ny; ++j)
        for (int32_t i = 0; i <= nx; ++i)
          d << id++ << ", " << i * h << ", " << j * h << ", " << k * h << "\n";
    d << "*ELEMENT_SOLID\n1, 1, " << first << ", " << first + 1 << ", " << first + nx + 2 << ", "
      << first + nx + 1 << ", " << first + (nx + 1) * (ny + 1) << ", "
      << first + (nx + 1) * (ny + 1) + 1 << ", " << first + (nx + 1) * (ny + 1) + nx + 2 << ", "
      << first + (nx + 1) * (ny + 1) + nx + 1 << "\n*END\n";
    build_deck(d.str());
  }
  void add_box(int32_t first, int32_t nx, int32_t ny, int32_t nz, int32_t refine, int32_t coarsen) {
    const int32_t b = ig(kRemeshBoxCount) + 1;
    db_expand(slot::ip_remesh_box, kRemeshBoxRecordWords);
    const int64_t at = int64_t{kRemeshBoxRecordWords} * (b - 1);
    const int32_t fields[6] = {first, nx, ny, nz, refine, coarsen};
    for (int k = 0; k < 6; ++k) db_at(slot::ip_remesh_box, at + k + 1) = fields[k];
    ig(kRemeshBoxCount) = b;
  }
  void run() {
    std::filesystem::current_path(work_);
    remesh_component_box_();
    std::filesystem::current_path(before_);
  }
};

TEST_F(BoxRemesh, RefineAndCoarsenCounts) {
  struct Row {
    int32_t nx, ny, nz, refine, coarsen;
    int32_t cx, cy, cz;  // new cell counts
    double hx, hy, hz;   // new spacings of the undeformed box of edge 0.5
  } rows[] = {
      {4, 4, 4, 1, 3, 8, 4, 2, 0.25, 0.5, 1.0},  // 9 x 5 x 3 = 135 nodes, 64 elements
      {2, 3, 5, 2, 3, 2, 6, 2, 0.5, 0.25, 1.0},  // an odd count: 2 cells over the first 4
      {3, 2, 1, 0, 3, 3, 2, 0, 0.5, 0.5, 0.0},   // one cell: nodes of one layer only
      {2, 2, 2, 3, 3, 2, 2, 1, 0.5, 0.5, 1.0},   // the coarsen rule last, on the box's own count
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.nx << "x" << row.ny << "x" << row.nz);
    model(row.nx, row.ny, row.nz, 0.5);
    add_box(1, row.nx, row.ny, row.nz, row.refine, row.coarsen);
    run();
    const MeshFile m = read_mesh(work_ / "remesh_box_1.k");
    EXPECT_TRUE(m.ended);
    EXPECT_EQ(m.nodes.size(), size_t((row.cx + 1) * (row.cy + 1) * (row.cz + 1)));
    EXPECT_EQ(m.elements.size(), size_t(row.cx * row.cy * row.cz));
    // An undeformed box: the grid is uniform and the smoothing keeps it.
    const double h[3] = {row.hx, row.hy, row.hz};
    for (size_t q = 0; q < m.nodes.size(); ++q) {
      const size_t i = q % (row.cx + 1), j = q / (row.cx + 1) % (row.cy + 1),
                   k = q / ((row.cx + 1) * (row.cy + 1));
      EXPECT_EQ(m.ids[q], int32_t(q + 1));
      EXPECT_NEAR(m.nodes[q][0], i * h[0], 1e-9);
      EXPECT_NEAR(m.nodes[q][1], j * h[1], 1e-9);
      EXPECT_NEAR(m.nodes[q][2], k * h[2], 1e-9);
    }
    if (!m.elements.empty()) {
      const int32_t gx = row.cx + 1, gxy = gx * (row.cy + 1);
      EXPECT_EQ(m.elements[0], (std::array<int32_t, 10>{1, 1, 1, 2, gx + 2, gx + 1, gxy + 1,
                                                        gxy + 2, gxy + gx + 2, gxy + gx + 1}));
      EXPECT_EQ(m.elements.back()[0], int32_t(m.elements.size()));
    }
    TearDown();
    SetUp();
  }
}

// The smoothing leaves a uniform grid where it is, to round-off, and keeps
// the grid's edges and corners; a bent box is smoothed inside.
TEST_F(BoxRemesh, UndeformedBoxRefinedInYStaysInPlace) {
  model(3, 3, 3, 0.25);
  add_box(1, 3, 3, 3, 2, 0);
  run();
  const MeshFile m = read_mesh(work_ / "remesh_box_1.k");
  ASSERT_EQ(m.nodes.size(), size_t(4 * 7 * 4));
  for (size_t q = 0; q < m.nodes.size(); ++q) {
    const size_t i = q % 4, j = q / 4 % 7, k = q / 28;
    EXPECT_NEAR(m.nodes[q][0], 0.25 * i, 1e-12);
    EXPECT_NEAR(m.nodes[q][1], 0.125 * j, 1e-12);
    EXPECT_NEAR(m.nodes[q][2], 0.25 * k, 1e-12);
  }
}

TEST_F(BoxRemesh, TenthBoxKeepsItsNumber) {
  model(2, 2, 2, 1.0);
  for (int b = 1; b <= 10; ++b) add_box(1, 2, 2, 2, 1, 0);
  run();
  for (int b = 1; b <= 10; ++b)
    EXPECT_TRUE(std::filesystem::exists(work_ / ("remesh_box_" + std::to_string(b) + ".k"))) << b;
  EXPECT_FALSE(std::filesystem::exists(work_ / "remesh_box_*.k"));
  EXPECT_EQ(read_mesh(work_ / "remesh_box_10.k").elements.size(), 16u);
}

TEST_F(BoxRemesh, BoxWithMissingNodesWritesNoFile) {
  model(2, 2, 2, 1.0);
  add_box(20, 2, 2, 2, 1, 0);  // its IDs run past the model's nodes
  add_box(1, 2, 2, 2, 1, 0);
  testing::internal::CaptureStdout();
  run();
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Remeshed component box 1 is not written:"), std::string::npos) << said;
  EXPECT_NE(said.find("Invalid node ID (28)"), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(work_ / "remesh_box_1.k"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "remesh_box_1.k.tmp"));
  EXPECT_TRUE(std::filesystem::exists(work_ / "remesh_box_2.k"));
}

TEST_F(BoxRemesh, NoBoxNoFile) {
  model(2, 2, 2, 1.0);
  run();
  EXPECT_TRUE(std::filesystem::is_empty(work_));
}

}  // namespace
