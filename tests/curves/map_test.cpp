// Maps: cell values, interpolation between the grid nodes, and the checks of
// the grid against its values.
#include "curve_test_support.h"
#include "tables.h"

namespace {

class Maps : public CurveTest {
 protected:
  // A *MAP command with its values padded to full cards of eight.
  static void add_map(int32_t id, int32_t nx, int32_t ny, int32_t nz, std::vector<double> values,
                      bool pad = true) {
    if (pad)
      while (values.size() % 8 != 0) values.push_back(0.0);
    values.push_back(kEndR);
    store(kKwMap, {id, nx, ny, nz, kEndI}, values, padded("", 160) + "*");
  }
  static double lookup(double id, double u, double v, double w, int32_t mode,
                       double start = -99.0) {
    std::array<double, 1> result{start};
    const double arguments[4] = {id, u, v, w};
    get_map_value_(arguments, result, mode);
    return result[0];
  }
};
using MapsDeathTest = Maps;

TEST_F(Maps, CellValuesAndNodeInterpolation) {
  add_map(1, 2, 1, 1, {10, 20});
  add_map(2, 2, 2, 0, {0, 1, 2, 3});  // nz below 1 counts as 1
  add_map(3, 2, 2, 2, {0, 0, 0, 0, 1, 1, 1, 1});
  init_map_store_();
  struct Case {
    int32_t id;
    double u, v, w;
    int32_t mode;
    double value;
  } cases[] = {
      {1, 0.25, 0, 0, 0, 10},   {1, 0.5, 0, 0, 0, 20},  {1, 1, 0, 0, 0, 20},
      {1, -0.5, 0, 0, 0, 10},   {1, 7, 0, 0, 0, 20},    {2, 0.5, 0.5, 0, 1, 1.5},
      {2, 0, 0, 0, 1, 0},       {2, 1, 1, 0, 1, 3},     {2, 1.5, 0, 0, 1, 1.5},  // extrapolated
      {3, 0.3, 0.8, 0, 1, 0},   {3, 0.3, 0.8, 1, 1, 1}, {3, 0.3, 0.8, 0.25, 1, 0.25},
      {2, 0.75, 0.25, 0, 2, 1},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(lookup(c.id, c.u, c.v, c.w, c.mode), c.value)
        << c.id << " at " << c.u << "," << c.v << "," << c.w << " mode " << c.mode;
  EXPECT_EQ(lookup(9, 0.5, 0.5, 0.5, 1), -99.0);  // no such map: left unchanged
}

TEST_F(Maps, TrilinearInterpolationReproducesALinearField) {
  const int32_t nx = 4, ny = 3, nz = 5;
  std::vector<double> values;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        values.push_back(i / double(nx - 1) + 2 * j / double(ny - 1) + 3 * k / double(nz - 1));
  add_map(4, nx, ny, nz, values);
  init_map_store_();
  for (double u : {0.0, 0.13, 0.5, 0.77, 1.0, 1.2})
    for (double v : {0.0, 0.4, 0.61, 1.0, -0.1})
      for (double w : {0.0, 0.05, 0.5, 0.99, 1.0})
        EXPECT_NEAR(lookup(4, u, v, w, 1), u + 2 * v + 3 * w, 1e-12) << u << v << w;
}

TEST_F(Maps, TheLastMapWithAnIdAnswers) {
  add_map(5, 1, 1, 1, {1});
  add_map(5, 1, 1, 1, {2});
  init_map_store_();
  EXPECT_EQ(lookup(5, 0.5, 0.5, 0.5, 0), 2.0);
  EXPECT_EQ(lookup(4.6, 0.5, 0.5, 0.5, 0), 2.0);
  EXPECT_EQ(ig(kMapCount), 2);
}

TEST_F(MapsDeathTest, GridsThatDoNotMatchTheirValuesStop) {
  struct Case {
    int32_t nx, ny, nz;
    std::vector<double> values;
    bool pad;
  } cases[] = {
      {2, 2, 1, {1, 2, 3}, false},                    // short
      {2, 1, 1, std::vector<double>(16, 1.0), true},  // a card too many
      {0, 2, 1, {1, 2}, true},                        // no cells in x
  };
  for (const Case& c : cases)
    EXPECT_STOP_SAYING(
        {
          add_map(6, c.nx, c.ny, c.nz, c.values, c.pad);
          init_map_store_();
        },
        "Invalid input format");
}

TEST_F(MapsDeathTest, NodeInterpolationNeedsTwoNodesInXAndY) {
  add_map(7, 1, 3, 1, {1, 2, 3});
  init_map_store_();
  EXPECT_EQ(lookup(7, 0.5, 0.9, 0, 0), 3.0);  // cells are fine
  EXPECT_STOP_SAYING(lookup(7, 0.5, 0.5, 0, 1), "Invalid input format");
}

}  // namespace
