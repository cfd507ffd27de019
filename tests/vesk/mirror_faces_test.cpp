// The mirror face a particle of the neighbour sums reflects its neighbours
// across, per axis: the face of its own half of the grid. Every particle
// within reach of a mirror plane must pick that plane, whatever the number
// of cells across the axis (a slab a few particles thick has one or two).
#include <gtest/gtest.h>

#include "sph_neighbours.h"

namespace {

struct FaceCase {
  const char* name;
  uint32_t cells;  // along y, the grid from 0 to 1
  float y;         // the particle's coordinate
  bool upper;      // the face it must pick
};

class MirrorFaces : public testing::TestWithParam<FaceCase> {};

TEST_P(MirrorFaces, PicksTheFaceOfItsHalf) {
  const FaceCase& c = GetParam();
  SPHParams p{};
  p.cell_count_x = p.cell_count_y = p.cell_count_z = c.cells;
  p.cell_size_x = p.cell_size_y = p.cell_size_z = 1.0f / static_cast<float>(c.cells);
  p.grid_length_x = p.grid_length_y = p.grid_length_z = 1.0f;
  p.boundary_max_x = p.boundary_max_y = p.boundary_max_z = 1.0f;
  p.boundary_type_min_x = p.boundary_type_min_y = p.boundary_type_min_z = 1;
  p.boundary_type_max_y = 1;  // x and z: the upper plane is open
  const vesk::MirrorFaces<float> f = vesk::mirror_faces(vesk::Real4<float>{0.1f, c.y, 0.1f, 0.01f}, p);
  EXPECT_EQ(f.plane[1], c.upper ? 1.0f : 0.0f);
  EXPECT_TRUE(f.mirror[1]);
  EXPECT_EQ(f.plane[0], 0.0f);  // the lower half on x and z
  EXPECT_TRUE(f.mirror[0]);
  EXPECT_EQ(f.plane[2], 0.0f);
}

// On three cells or more the outer cells decide; two cells split at the
// middle (the upper cell mirrors across the upper plane); on one cell the
// particle's own position does.
INSTANTIATE_TEST_SUITE_P(
    Cells, MirrorFaces,
    testing::Values(FaceCase{"one_cell_low", 1, 0.3f, false},
                    FaceCase{"one_cell_high", 1, 0.7f, true},
                    FaceCase{"two_cells_low", 2, 0.2f, false},
                    FaceCase{"two_cells_high", 2, 0.8f, true},
                    FaceCase{"three_cells_first", 3, 0.1f, false},
                    FaceCase{"three_cells_last", 3, 0.9f, true},
                    FaceCase{"four_cells_second", 4, 0.4f, false},
                    FaceCase{"four_cells_last", 4, 0.9f, true},
                    FaceCase{"five_cells_middle", 5, 0.5f, false},
                    FaceCase{"five_cells_last", 5, 0.95f, true}),
    [](const testing::TestParamInfo<FaceCase>& i) { return std::string(i.param.name); });

}  // namespace
