// The strain, material and force stages of a large hexl class run in one
// sweep over element blocks: bitwise the stages run one after the other, on
// a block of three parts (three material runs) with an inverted element, a
// failed element, one with a pending erosion code and elements eroded by the
// strain-increment check; and the cases that must run the stages apart. The
// stages apart update the part runs of the class together.
#include <omp.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "elements_entry.h"
#include "energy_fixture.h"
#include "materials_entry.h"
#include "solid_elements.h"

namespace energy_test {
namespace {

constexpr double kH = 0.01;  // cell size

// Every value the stages write, as bytes, so that NaNs and signed zeros
// compare as bits.
struct Outcome {
  std::vector<std::vector<char>> arrays;
  bool operator==(const Outcome&) const = default;
};

template <class S>
std::vector<char> bytes_of(S s) {
  const auto v = db_view(s);
  const char* p = reinterpret_cast<const char*>(v.data());
  return std::vector<char>(p, p + v.size() * sizeof(*v.data()));
}

template <class S>
void restore(S s, const std::vector<char>& b) {
  std::memcpy(db_view(s).data(), b.data(), b.size());
}

class OneSweep : public EnergyModel {
 protected:
  // A block of 24 x 24 x 16 cells (9,216 hexl) in three parts by layers (by
  // default; z1, z2, z3 layers of cells).
  void three_part_block(int z1 = 6, int z2 = 6, int z3 = 4) {
    cards_ = {Card{}, Card{1, 2700.0, 70e9, 0.33}, Card{}};
    hexl_block(24, 24, z1, kH, 1);
    hexl_block(24, 24, z2, kH, 2, {0.0, 0.0, z1 * kH});
    hexl_block(24, 24, z3, kH, 3, {0.0, 0.0, (z1 + z2) * kH});
    eos_data_ = false;
    build_model();
  }
  // The block with part 2 eroding elements whose increments pass 4e-4 (the
  // others allow 100), deformed smoothly along x, and one node pushed through
  // its neighbours so that the elements around it invert (the node at
  // height 3 cells: inside the first part for the layers given).
  void deformed_block(int z1 = 6, int z2 = 6, int z3 = 4) {
    three_part_block(z1, z2, z3);
    word(2, 91) = 4e-4;
    const Vec3 pushed{12 * kH, 12 * kH, 3 * kH};
    move_nodes([&](const Vec3& x) {
      if (std::abs(x[0] - pushed[0]) < 0.3 * kH && std::abs(x[1] - pushed[1]) < 0.3 * kH &&
          std::abs(x[2] - pushed[2]) < 0.3 * kH)
        return Vec3{x[0] + 1.7 * kH, x[1], x[2]};
      const double s = 1e-3 * x[0] / (24 * kH);
      return Vec3{x[0] * (1.0 + s), x[1] * (1.0 - 0.3 * s) + 0.2 * s * x[2], x[2]};
    });
  }
  // Every array the stages read or write.
  Outcome take() const {
    const ClassArrays& c = class_arrays(kHexl);
    Outcome o;
    o.arrays = {bytes_of(slot::ip_node_force),
                bytes_of(c.fail),
                bytes_of(c.stress),
                bytes_of(c.strain),
                bytes_of(c.umat),
                bytes_of(c.rmat),
                bytes_of(c.fmat),
                bytes_of(c.volume),
                bytes_of(slot::ip_hexl_deps),
                bytes_of(c.history),
                bytes_of(c.eint),
                bytes_of(c.stiffness),
                bytes_of(slot::ip_part_rdata)};
    return o;
  }
  void put_back(const Outcome& o) const {
    const ClassArrays& c = class_arrays(kHexl);
    int k = 0;
    restore(slot::ip_node_force, o.arrays[k++]);
    restore(c.fail, o.arrays[k++]);
    restore(c.stress, o.arrays[k++]);
    restore(c.strain, o.arrays[k++]);
    restore(c.umat, o.arrays[k++]);
    restore(c.rmat, o.arrays[k++]);
    restore(c.fmat, o.arrays[k++]);
    restore(c.volume, o.arrays[k++]);
    restore(slot::ip_hexl_deps, o.arrays[k++]);
    restore(c.history, o.arrays[k++]);
    restore(c.eint, o.arrays[k++]);
    restore(c.stiffness, o.arrays[k++]);
    restore(slot::ip_part_rdata, o.arrays[k++]);
  }
  // The four stages run apart on the current threads; the cycle must have
  // eroded the inverted elements and some of part 2 (elements `failed` and
  // `pending` aside, set before the cycle).
  Outcome stages_apart(int64_t failed, int64_t pending) {
    compute_dxi_dx_();
    compute_strain_();
    mat_main_();
    compute_internal_forces_();
    const Outcome apart = take();
    int64_t inverted = 0, checked = 0;
    const SolidArrays s = solid_arrays_(kHexl);
    for (int64_t e = 0; e < s.count; ++e) {
      if (s.fail[e] == 0 || e == failed || e == pending) continue;
      (s.pid[e] == 2 ? checked : inverted) += 1;
    }
    EXPECT_GT(inverted, 0);
    EXPECT_GT(checked, 0);
    EXPECT_LT(checked, s.count / 3);
    return apart;
  }
  // The sweep on the current threads: the driver takes it from four threads
  // on; below, the sweep itself is asked for.
  bool sweep(int threads) {
    return threads >= 4 ? element_stages_in_one_sweep_() : hexl_element_stages_sweep_(force());
  }
};

TEST_F(OneSweep, EqualsTheStagesApartBitwise) {
  deformed_block();
  const SolidArrays a = solid_arrays_(kHexl);
  const int64_t ne = a.count;
  ASSERT_GE(ne, 8192);
  a.fail[4] = 1;     // failed before the cycle
  a.fail[4000] = 4;  // erosion pending from an earlier stage
  for (int64_t k = 0; k < 48 * ne; ++k) a.stress[k] = 1e7 * std::sin(0.37 * static_cast<double>(k));
  rg(kTimeStep) = 1e-7;
  const Outcome start = take();

  const int threads_before = omp_get_max_threads();
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    SCOPED_TRACE(threads);
    put_back(start);
    const Outcome apart = stages_apart(4, 4000);
    put_back(start);
    ASSERT_TRUE(sweep(threads));
    EXPECT_TRUE(take() == apart) << threads;
  }
  omp_set_num_threads(threads_before);
}

// A class below the size that streams its results (24 x 24 x 6 cells, 3,456
// hexl, parts of 2,304, 576 and 576 elements) walks its energy blocks in
// slices spread over the threads: bitwise the stages run apart, on 1, 3, 4
// and 8 threads, with an inverted element, a failed one, one with a pending
// erosion code and the strain-increment check's erosions.
TEST_F(OneSweep, SlicesOfASmallerClassEqualTheStagesApartBitwise) {
  deformed_block(4, 1, 1);
  const SolidArrays a = solid_arrays_(kHexl);
  const int64_t ne = a.count;
  ASSERT_EQ(ne, 3456);
  a.fail[4] = 1;
  a.fail[1500] = 4;
  for (int64_t k = 0; k < 48 * ne; ++k) a.stress[k] = 1e7 * std::sin(0.37 * static_cast<double>(k));
  rg(kTimeStep) = 1e-7;
  const Outcome start = take();

  const int threads_before = omp_get_max_threads();
  omp_set_num_threads(1);
  const Outcome apart = stages_apart(4, 1500);
  for (int threads : {1, 3, 4, 8}) {
    omp_set_num_threads(threads);
    put_back(start);
    ASSERT_TRUE(sweep(threads)) << threads;
    EXPECT_TRUE(take() == apart) << threads;
  }
  omp_set_num_threads(threads_before);
}

// F and the strain increments not stored (the model build's layout where
// nothing but the stages of the cycle reads them): the sweep keeps them in
// its blocks, the stages run apart in their own buffers, and every stored
// result is bitwise that of the model that stores them, on 1 and 4 threads,
// the sweep and the stages apart alike; the arrays stay empty.
TEST_F(OneSweep, WithoutStoredFAndIncrementsTheSameBitwise) {
  struct Run {
    int threads;
    bool sweep;
  };
  const Run runs[] = {{1, false}, {4, false}, {1, true}, {4, true}};
  const size_t fmat_entry = 6, deps_entry = 8;  // their places in an Outcome
  std::vector<Outcome> outcomes[2];
  const int threads_before = omp_get_max_threads();
  for (const bool stored : {true, false}) {
    if (!stored) {
      // The same model again, from an empty database and mesh.
      TearDown();
      SetUp();
      coords_.clear();
      node_index_.clear();
      for (int c = 0; c < 10; ++c) {
        elements_[c].clear();
        parts_[c].clear();
      }
      store_point_results_ = false;
    }
    deformed_block();
    const SolidArrays a = solid_arrays_(kHexl);
    ASSERT_EQ(a.fmat == nullptr, !stored);
    ASSERT_EQ(a.deps == nullptr, !stored);
    a.fail[4] = 1;
    a.fail[4000] = 4;
    for (int64_t k = 0; k < 48 * a.count; ++k)
      a.stress[k] = 1e7 * std::sin(0.37 * static_cast<double>(k));
    rg(kTimeStep) = 1e-7;
    const Outcome start = take();
    for (const Run& r : runs) {
      omp_set_num_threads(r.threads);
      put_back(start);
      if (r.sweep) {
        ASSERT_TRUE(hexl_element_stages_sweep_(force())) << r.threads;
      } else {
        compute_dxi_dx_();
        compute_strain_();
        mat_main_();
        compute_internal_forces_();
      }
      Outcome o = take();
      if (!stored) {
        EXPECT_TRUE(o.arrays[fmat_entry].empty());
        EXPECT_TRUE(o.arrays[deps_entry].empty());
      }
      o.arrays[fmat_entry].clear();
      o.arrays[deps_entry].clear();
      outcomes[stored ? 0 : 1].push_back(o);
    }
  }
  omp_set_num_threads(threads_before);
  for (size_t k = 0; k < std::size(runs); ++k) {
    for (size_t j = 0; j < outcomes[0][k].arrays.size(); ++j)
      EXPECT_TRUE(outcomes[1][k].arrays[j] == outcomes[0][k].arrays[j])
          << "array " << j << ", " << runs[k].threads << " threads, "
          << (runs[k].sweep ? "sweep" : "apart");
    EXPECT_TRUE(outcomes[0][k] == outcomes[0][0]) << k;
  }
}

// Where the material update can not run per element inside the sweep, the
// class is small (400 elements) or fewer than four threads run, the stages
// run apart and the sweep does nothing.
struct ApartCase {
  const char* what;
  int cells_z;    // 16: 9,216 elements; 8: 4,608
  int part_word;  // a word of the part record set to 0.5 (0: none)
  int threads;
  bool one_sweep;
  int cells_xy = 24;
};

class OneSweepOrApart : public OneSweep, public ::testing::WithParamInterface<ApartCase> {};

TEST_P(OneSweepOrApart, OnlyWhereTheUpdateRunsPerElement) {
  const ApartCase& c = GetParam();
  cards_ = {Card{}};
  hexl_block(c.cells_xy, c.cells_xy, c.cells_z, kH, 1);
  eos_data_ = false;
  build_model();
  if (c.part_word != 0) word(1, c.part_word) = 0.5;
  const Outcome start = take();
  const int threads_before = omp_get_max_threads();
  omp_set_num_threads(c.threads);
  EXPECT_EQ(element_stages_in_one_sweep_(), c.one_sweep);
  omp_set_num_threads(threads_before);
  if (!c.one_sweep) EXPECT_TRUE(take() == start);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneSweepOrApart,
                         ::testing::Values(ApartCase{"large_class", 16, 0, 4, true},
                                           ApartCase{"three_threads", 16, 0, 3, false},
                                           ApartCase{"smaller_class", 8, 0, 4, true},
                                           ApartCase{"small_class", 1, 0, 4, false, 20},
                                           ApartCase{"geometric_strain_erosion", 16, 7, 4, false},
                                           ApartCase{"volumetric_strain_erosion", 16, 8, 4, false},
                                           ApartCase{"plastic_strain_erosion", 16, 9, 4, false}),
                         [](const ::testing::TestParamInfo<ApartCase>& i) {
                           return std::string(i.param.what);
                         });

// The part runs of a class too short to split the threads each (1,536, 512
// and 256 elements, 2,304 in all) are updated in one parallel region: the
// stages apart give bitwise the one-thread result on 3 and 4 threads,
// erosions by the strain-increment check in the middle run included; also
// with the middle run updated by itself between the others (a part erosion
// criterion in force).
struct RunsCase {
  const char* what;
  int part_word;  // a word of the middle part's record set to 0.5 (0: none)
};

class RunsTogether : public OneSweep, public ::testing::WithParamInterface<RunsCase> {};

TEST_P(RunsTogether, TheStageApartIsTheOneThreadResultBitwise) {
  cards_ = {Card{}, Card{1, 2700.0, 70e9, 0.33}, Card{1, 1200.0, 3e9, 0.4}};
  hexl_block(16, 16, 6, kH, 1);
  hexl_block(16, 16, 2, kH, 2, {0.0, 0.0, 6 * kH});
  hexl_block(16, 16, 1, kH, 3, {0.0, 0.0, 8 * kH});
  eos_data_ = false;
  build_model();
  word(2, 91) = 4e-4;
  if (GetParam().part_word != 0) word(2, GetParam().part_word) = 0.5;
  move_nodes([&](const Vec3& x) {
    const double s = 1e-3 * x[0] / (16 * kH);
    return Vec3{x[0] * (1.0 + s), x[1] * (1.0 - 0.3 * s) + 0.2 * s * x[2], x[2]};
  });
  const SolidArrays a = solid_arrays_(kHexl);
  const int64_t ne = a.count;
  ASSERT_EQ(ne, 2304);
  a.fail[7] = 1;     // failed before the cycle
  a.fail[1700] = 4;  // erosion pending from an earlier stage
  for (int64_t k = 0; k < 48 * ne; ++k) a.stress[k] = 1e7 * std::sin(0.37 * static_cast<double>(k));
  rg(kTimeStep) = 1e-7;
  const Outcome start = take();
  const int threads_before = omp_get_max_threads();
  std::vector<Outcome> outcomes;
  for (int threads : {1, 3, 4}) {
    omp_set_num_threads(threads);
    put_back(start);
    compute_dxi_dx_();
    compute_strain_();
    mat_main_();
    outcomes.push_back(take());
  }
  omp_set_num_threads(threads_before);
  // The check eroded some of the middle part, and only there.
  put_back(outcomes[0]);
  int64_t checked = 0;
  for (int64_t e = 0; e < ne; ++e) {
    if (a.fail[e] == 0 || e == 7 || e == 1700) continue;
    EXPECT_EQ(a.pid[e], 2) << e;
    ++checked;
  }
  EXPECT_GT(checked, 0);
  EXPECT_LT(checked, 512);
  for (size_t k = 1; k < outcomes.size(); ++k)
    for (size_t j = 0; j < outcomes[0].arrays.size(); ++j)
      EXPECT_TRUE(outcomes[k].arrays[j] == outcomes[0].arrays[j]) << "array " << j << ", run " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunsTogether,
                         ::testing::Values(RunsCase{"all_together", 0},
                                           RunsCase{"middle_run_apart", 7}),
                         [](const ::testing::TestParamInfo<RunsCase>& i) {
                           return std::string(i.param.what);
                         });

}  // namespace
}  // namespace energy_test
