// The vector kernels and the compressed-row sparse product against plain
// reference loops, their block choices, their launch-check texts and the
// count of 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gpu/kernel_spmv_csr.h"
#include "gpu/kernel_vector_operations.h"
#include "launch_fixture.h"

namespace {

// Runs the kernel launchers on device copies of seeded host arrays and compares what is read back
// with loops run on the host. The vector launchers sit in one table that pairs each with its
// reference loop; separate tests walk it for results, for a count of 0 and for a failing launch.
// Block choices are checked on both sides of their limits, and the sparse product against a dense
// product and against a sum in warp order. Launch errors are seen through captured stderr text and
// a global pending-termination flag, which has to be cleared before a test can rely on it being
// set again.
class VectorKernelsTest : public GpuLaunchFixture {};

// The grid limit of a real device: every launcher takes its first rule.
constexpr int64_t kLargeGrid = int64_t{1} << 31;

// The generator is local and seeded, so equal arguments give equal values. The tests rely on this
// to build identical expected and actual arrays separately.
std::vector<double> random_doubles(std::size_t n, unsigned seed, double low = -10.0,
                                   double high = 10.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(low, high);
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

std::vector<float> random_floats(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
  std::vector<float> v(n);
  for (float& x : v) x = dist(gen);
  return v;
}

// The arrays of one vector launcher case: two doubles, two floats, ints and
// unsigneds, each with spare entries past the count that must stay as they
// are.
struct Arrays {
  // More than the largest block of 512 that the block-choice tests expect, so a kernel that wrote
  // a full block for a count of 1 would still land inside the array, where the comparison sees it.
  static constexpr std::size_t kSpare = 700;
  explicit Arrays(uint64_t n)
      : n(n),
        y(random_doubles(n + kSpare, 1)),
        x(random_doubles(n + kSpare, 2)),
        yf(random_floats(n + kSpare, 3)),
        xf(random_floats(n + kSpare, 4)),
        ints(n + kSpare),
        uints(n + kSpare, 12345u) {
    std::mt19937 gen(5);
    // Both signs occur, so the subtract case meets results on either side of 0.
    std::uniform_int_distribution<int> dist(-50, 50);
    for (int& k : ints) k = dist(gen);
  }
  uint64_t n;
  std::vector<double> y, x;
  std::vector<float> yf, xf;
  std::vector<int> ints;
  std::vector<unsigned> uints;
};

// One launcher run on device copies of the arrays.
struct DeviceArrays {
  explicit DeviceArrays(const Arrays& a)
      : y(a.y), x(a.x), yf(a.yf), xf(a.xf), ints(a.ints), uints(a.uints) {}
  // Copies back whole arrays, spare entries included, so that a write past the count or into an
  // array the kernel should not touch shows up in the comparison.
  void read_into(Arrays& a) const {
    a.y = y.read();
    a.x = x.read();
    a.yf = yf.read();
    a.xf = xf.read();
    a.ints = ints.read();
    a.uints = uints.read();
  }
  DeviceArray<double> y, x;
  DeviceArray<float> yf, xf;
  DeviceArray<int> ints;
  DeviceArray<unsigned> uints;
};

// The two functions must make the same change for the same count, one on device copies and the
// other on host arrays that start out equal.
struct VectorCase {
  const char* check_text;  // the launch check's kernel text
  std::function<void(DeviceArrays&, uint64_t)> device;
  std::function<void(Arrays&, uint64_t)> reference;
};

// One third has no exact binary form, so the products round and a fused operation can be told from
// a separate multiply and add.
constexpr double kAxpyA = 1.0 / 3.0;

std::vector<VectorCase> vector_cases() {
  return {
      {"kernel_vector_mult",
       [](DeviceArrays& d, uint64_t n) { kernelVectorMult(d.y.get(), d.ints.get(), n); },
       [](Arrays& a, uint64_t n) {
         for (uint64_t i = 0; i < n; ++i) a.y[i] = a.y[i] * static_cast<double>(a.ints[i]);
       }},
      {"kernel_vector_add",
       [](DeviceArrays& d, uint64_t n) {
         kernelVectorAddFloat(d.yf.get(), d.xf.get(), n, nullptr);
       },
       [](Arrays& a, uint64_t n) {
         for (uint64_t i = 0; i < n; ++i) a.yf[i] = a.yf[i] + a.xf[i];
       }},
      {"kernel_vector_add",
       [](DeviceArrays& d, uint64_t n) {
         // With this grid limit even the largest count, 123457, is far below 128 times the grid,
         // so the launcher stays with its smallest block. The larger blocks have their own test
         // below.
         kernelVectorAddDouble(d.y.get(), d.x.get(), kLargeGrid, n, nullptr);
       },
       [](Arrays& a, uint64_t n) {
         for (uint64_t i = 0; i < n; ++i) a.y[i] = a.y[i] + a.x[i];
       }},
      {"kernel_blas_dot",
       [](DeviceArrays& d, uint64_t n) { kernelBLASdot(d.y.get(), d.x.get(), d.x.get(), n); },
       [](Arrays& a, uint64_t n) {
         // x is passed as both factors, so y receives the squares element by element; nothing is
         // summed.
         for (uint64_t i = 0; i < n; ++i) a.y[i] = a.x[i] * a.x[i];
       }},
      {"kernel_blas_axpy",
       [](DeviceArrays& d, uint64_t n) { kernelBLASaxpy(d.x.get(), d.y.get(), n, kAxpyA); },
       [](Arrays& a, uint64_t n) {
         for (uint64_t i = 0; i < n; ++i) a.y[i] = std::fma(kAxpyA, a.x[i], a.y[i]);
       }},
      {"kernel_blas_scal", [](DeviceArrays& d, uint64_t n) { kernelBLASscal(d.x.get(), n, -2.75); },
       [](Arrays& a, uint64_t n) {
         for (uint64_t i = 0; i < n; ++i) a.x[i] = a.x[i] * -2.75;
       }},
      {"kernel_set_mem",
       [](DeviceArrays& d, uint64_t n) { kernelSetMemFloat(d.yf.get(), n, nullptr, 0.125f); },
       [](Arrays& a, uint64_t n) {
         for (uint64_t i = 0; i < n; ++i) a.yf[i] = 0.125f;
       }},
      {"kernel_set_mem",
       [](DeviceArrays& d, uint64_t n) { kernelSetMemDouble(d.y.get(), n, nullptr, -7.5); },
       [](Arrays& a, uint64_t n) {
         for (uint64_t i = 0; i < n; ++i) a.y[i] = -7.5;
       }},
      {"kernel_set_mem",
       [](DeviceArrays& d, uint64_t n) { kernelSetMemUint(d.uints.get(), -1, n, nullptr); },
       [](Arrays& a, uint64_t n) {
         // The launcher is given -1, which as an unsigned 32-bit value is all ones.
         for (uint64_t i = 0; i < n; ++i) a.uints[i] = 0xFFFFFFFFu;
       }},
      {"kernel_set_index",
       [](DeviceArrays& d, uint64_t n) { kernelSetIndexUint(d.uints.get(), n); },
       [](Arrays& a, uint64_t n) {
         for (uint64_t i = 0; i < n; ++i) a.uints[i] = static_cast<unsigned>(i);
       }},
      // Every second entry from entry 1 on: entries i * 2 + 1 for i < n / 2.
      {"kernel_subtract",
       [](DeviceArrays& d, uint64_t n) { kernelSubstractInt(d.ints.get(), 3, 2, 1, -99, n / 2); },
       [](Arrays& a, uint64_t n) {
         for (uint64_t i = 0; i < n / 2; ++i) {
           // An entry of 10 becomes 7; an entry of 2 would become -1 and is replaced by -99.
           const int v = a.ints[2 * i + 1] - 3;
           a.ints[2 * i + 1] = v >= 0 ? v : -99;
         }
       }},
      {"kernel_reorder_from_stride",
       [](DeviceArrays& d, uint64_t n) {
         kernelReorderFromStride(d.x.get(), d.y.get(), 9, 0, static_cast<unsigned>(n / 9),
                                 kLargeGrid, n / 9, nullptr);
       },
       [](Arrays& a, uint64_t n) {
         // Integer division leaves the last n % 9 entries of y untouched. A count of 1000 gives
         // 111 items and 999 written entries, and y[10], component 1 of item 1, comes from x[1 *
         // 111 + 1] = x[112]. Counts 1 and 7 give no items at all.
         const uint64_t items = n / 9;
         for (uint64_t item = 0; item < items; ++item) {
           for (uint64_t comp = 0; comp < 9; ++comp)
             a.y[9 * item + comp] = a.x[comp * items + item];
         }
       }},
  };
}

// Counts across block boundaries: one partial block, several with a partial
// last one, and a large one that spreads over all workers.
constexpr uint64_t kCounts[] = {1, 7, 1000, 123457};

TEST_F(VectorKernelsTest, VectorLaunchersMatchPlainLoops) {
  for (const VectorCase& c : vector_cases()) {
    for (const uint64_t n : kCounts) {
      SCOPED_TRACE(testing::Message() << c.check_text << " n " << n);
      Arrays expected(n);
      // Built from the same seeds as the expected arrays, so the two are equal until the kernel
      // and the reference loop run.
      Arrays got(n);
      DeviceArrays device(got);
      c.device(device, n);
      // Launches are asynchronous; this waits for the kernel and also returns an error raised
      // while it ran.
      ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
      device.read_into(got);
      c.reference(expected, n);
      // Exact equality is possible because each element is computed on its own with at most one
      // rounding, so the order in which threads run cannot change it.
      EXPECT_EQ(got.y, expected.y);
      EXPECT_EQ(got.x, expected.x);
      EXPECT_EQ(got.yf, expected.yf);
      EXPECT_EQ(got.xf, expected.xf);
      EXPECT_EQ(got.ints, expected.ints);
      EXPECT_EQ(got.uints, expected.uints);
      EXPECT_FALSE(getPendingTermination());
    }
  }
}

TEST_F(VectorKernelsTest, AxpyIsOneFusedMultiplyAdd) {
  // The reference above is std::fma; the separate product and sum differ
  // from it in enough elements that a non-fused kernel fails that test.
  const Arrays a(1000);
  int differ = 0;
  for (std::size_t i = 0; i < 1000; ++i) {
    differ += std::fma(kAxpyA, a.x[i], a.y[i]) != kAxpyA * a.x[i] + a.y[i] ? 1 : 0;
  }
  EXPECT_GT(differ, 10);
}

TEST_F(VectorKernelsTest, VectorLaunchersLaunchNothingForCountZero) {
  for (const VectorCase& c : vector_cases()) {
    SCOPED_TRACE(c.check_text);
    // With a count of 0 the arrays hold just their 700 spare entries, so the comparisons below
    // look for stray writes there.
    const Arrays before(0);
    Arrays got(0);
    DeviceArrays device(got);
    const std::string errors = stderr_of([&] { c.device(device, 0); });
    device.read_into(got);
    EXPECT_EQ(got.y, before.y);
    EXPECT_EQ(got.yf, before.yf);
    EXPECT_EQ(got.ints, before.ints);
    EXPECT_EQ(got.uints, before.uints);
    EXPECT_EQ(errors, "");
    EXPECT_FALSE(getPendingTermination());
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  }
}

TEST_F(VectorKernelsTest, VectorLaunchChecksNameTheirKernelAndUnit) {
  for (const VectorCase& c : vector_cases()) {
    SCOPED_TRACE(c.check_text);
    // The failing launch of the previous case leaves the flag set; without this reset the check at
    // the end of the loop could pass on the old value.
    setPendingTermination(false);
    // 100 is large enough for every case to launch something: the subtract case still has 50
    // entries and the reorder case 11 items.
    Arrays arrays(100);
    DeviceArrays device(arrays);
    // Armed after the device arrays exist, directly before the launcher, so that its launch is the
    // one that fails.
    hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
    const std::string errors = stderr_of([&] { c.device(device, 100); });
    // The match ends at "line " so that the test does not depend on the position of the launch in
    // the kernel source.
    EXPECT_NE(errors.find(std::string(" CUDA error [device 0]: ") + c.check_text +
                          " in file <cuda_src/kernel_vector_operations>, line "),
              std::string::npos)
        << errors;
    EXPECT_TRUE(getPendingTermination());
  }
}

TEST_F(VectorKernelsTest, SubtractMapsAMissingEntryToTheReplacement) {
  DeviceArray<int> list(std::vector<int>{1, 0, 5, 0, 2});
  // Subtracts 1 from all five entries: 1 becomes 0 and is kept, since only negative results are
  // replaced, while each 0 becomes -1 and turns into 77.
  kernelSubstractInt(list.get(), 1, 1, 0, 77, 5);
  EXPECT_EQ(list.read(), (std::vector<int>{0, 77, 4, 77, 1}));
}

// A grid limit and a count with the expected pair of block size and flag; the flag is true where
// the safe instance is to be used.
struct AddBlockCase {
  int64_t grid;
  uint64_t n;
  vec_ops::AddBlock choice;
};

TEST_F(VectorKernelsTest, VectorAddDoubleBlockGrowsWithTheCountAgainstTheGridLimit) {
  // A small grid keeps the limits low: 384, 768 and 1536. The cases sit on both sides of each, for
  // example 383 gives a block of 128 and 384 gives 256.
  constexpr int64_t g = 3;
  const AddBlockCase cases[] = {
      {g, 1, {128, false}},
      {g, 128 * g - 1, {128, false}},
      {g, 128 * g, {256, false}},
      {g, 256 * g - 1, {256, false}},
      {g, 256 * g, {512, false}},
      {g, 512 * g - 1, {512, false}},
      {g, 512 * g, {512, true}},
      {g, 6000 * g, {512, true}},
      {65535, 128 * 65535, {256, false}},
  };
  for (const AddBlockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "G " << c.grid << " n " << c.n);
    EXPECT_EQ(vec_ops::vector_add_double_block(c.grid, c.n), c.choice);
  }
}

// Sums at the block-choice boundaries with a small grid limit, the safe
// instance included; n = 512 G + 4 is not a multiple of 6, its last thread
// adds the four elements left.
TEST_F(VectorKernelsTest, VectorAddDoubleSumsAtEveryBlockChoice) {
  constexpr int64_t g = 3;
  // These are 384, 768, 1536, 1540 and 18000 elements. The first two take blocks of 256 and 512,
  // the rest the safe instance; 1540 = 6 * 256 + 4 leaves the short last thread.
  for (const uint64_t n : {uint64_t{128 * g}, uint64_t{256 * g}, uint64_t{512 * g},
                           uint64_t{512 * g + 4}, uint64_t{6000 * g}}) {
    SCOPED_TRACE(n);
    Arrays expected(n);
    Arrays got(n);
    DeviceArrays device(got);
    const std::string errors =
        stderr_of([&] { kernelVectorAddDouble(device.y.get(), device.x.get(), g, n, nullptr); });
    device.read_into(got);
    // Only the first n entries are summed, so the spare ones must come back unchanged.
    for (uint64_t i = 0; i < n; ++i) expected.y[i] += expected.x[i];
    EXPECT_EQ(got.y, expected.y);
    EXPECT_EQ(errors, "");
  }
}

TEST_F(VectorKernelsTest, VectorAddDoubleChecksNameTheSafeInstance) {
  // 1536 is 512 * 3, the smallest count that selects the safe instance with a grid limit of 3.
  Arrays arrays(1536);
  DeviceArrays device(arrays);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors =
      stderr_of([&] { kernelVectorAddDouble(device.y.get(), device.x.get(), 3, 1536, nullptr); });
  EXPECT_NE(errors.find("kernel_vector_add_safe in file <cuda_src/kernel_vector_operations>"),
            std::string::npos)
      << errors;
}

TEST_F(VectorKernelsTest, ReorderFromStrideFollowsItsFormula) {
  // a = 9 components of c = e = 50 items, and a start b past the first
  // position with c larger than e.
  const struct {
    unsigned a, b, c;
    uint64_t e;
    // The grid decides the block but must not change the result. By the rule tested below, 450
    // elements with grid 1 are not under 256 / 9 = 28 and take 512, while the 15 elements of the
    // last case are under 256 / 3 = 85 and take 256.
    int64_t grid;
  } cases[] = {
      {9, 0, 50, 50, kLargeGrid}, {9, 0, 50, 50, 1}, {9, 4, 60, 50, kLargeGrid}, {3, 2, 7, 5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << " b " << c.b << " grid " << c.grid);
    const uint64_t n = uint64_t{c.a} * c.e;
    const std::vector<double> in = random_doubles(uint64_t{c.a} * c.c + 16, 9);
    std::vector<double> expected(n + 5, -1.0);
    for (uint64_t i = 0; i < n; ++i) {
      const unsigned j = static_cast<unsigned>(i) + c.b;
      // j % a picks the component, whose values start at a multiple of c, and j / a picks the
      // item. In the last case i = 0 gives j = 2 and reads in[2 * 7 + 0] = in[14]; i = 14 gives j
      // = 16 and reads in[1 * 7 + 5] = in[12].
      expected[i] = in[(j % c.a) * c.c + j / c.a];
    }
    DeviceArray<double> din(in);
    // Five entries past n keep the value -1 unless the kernel writes too far.
    DeviceArray<double> dout(std::vector<double>(n + 5, -1.0));
    kernelReorderFromStride(din.get(), dout.get(), c.a, c.b, c.c, c.grid, c.e, nullptr);
    EXPECT_EQ(dout.read(), expected);
  }
}

TEST_F(VectorKernelsTest, ReorderBlockIs256BelowItsLimit) {
  // N = a e < (256 G) / a gives 256, else 512.
  EXPECT_EQ(vec_ops::reorder_block(9, 9, 28), 256u);   // 252 < 2304 / 9 = 256
  EXPECT_EQ(vec_ops::reorder_block(9, 9, 29), 512u);   // 261
  EXPECT_EQ(vec_ops::reorder_block(10, 9, 31), 256u);  // 279 < 2560 / 9 = 284
  EXPECT_EQ(vec_ops::reorder_block(10, 9, 32), 512u);  // 288
  // 256 times this grid is 2 to the 39th, so the limit has to be computed in 64 bits; 9000000
  // elements are far below a ninth of it.
  EXPECT_EQ(vec_ops::reorder_block(kLargeGrid, 9, 1000000), 256u);
}

// A compressed-row matrix with single-precision values.
struct Csr {
  std::vector<float> values;
  // Holds one more entry than there are rows: row r covers the positions from row_start[r] up to,
  // but not including, row_start[r + 1]. Equal neighbours mean an empty row.
  std::vector<int> row_start;
  // Runs parallel to values. A column may occur more than once in a row, and its values then add
  // up.
  std::vector<int> column;
};

// Rows of 0 to 80 entries (every fifth row empty), random columns with
// repeats. Dyadic values (multiples of 1/1024 below 16) make every product
// and sum exact in double, so any summation order gives the same result.
Csr random_csr(int rows, int columns, unsigned seed, bool dyadic) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> length(0, 80);
  std::uniform_int_distribution<int> col(0, columns - 1);
  std::uniform_int_distribution<int> step(-16383, 16383);
  std::uniform_real_distribution<float> real(-100.0f, 100.0f);
  Csr m;
  m.row_start.push_back(0);
  for (int r = 0; r < rows; ++r) {
    // Row 0 is always empty under this rule, so a matrix of one row has no entries.
    const int count = r % 5 == 0 ? 0 : length(gen);
    for (int k = 0; k < count; ++k) {
      m.column.push_back(col(gen));
      // Dyadic steps have at most 14 significant bits and fit a float exactly. Their products are
      // below 256 in steps of 2 to the -20th, so a sum of 80 needs at most 35 bits, well within
      // the 53 of a double.
      m.values.push_back(dyadic ? static_cast<float>(step(gen)) / 1024.0f : real(gen));
    }
    m.row_start.push_back(static_cast<int>(m.column.size()));
  }
  // The filler is added after row_start is complete, so no row refers to it and the product is
  // unaffected.
  if (m.values.empty()) {  // device arrays of at least one entry
    m.values.push_back(0.0f);
    m.column.push_back(0);
  }
  return m;
}

std::vector<double> node_vector(int nodes, unsigned seed, bool dyadic) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> step(-16383, 16383);
  std::uniform_real_distribution<double> real(-1.0, 1.0);
  // Three components per node, stored next to each other: component d of node c is at 3 * c + d.
  std::vector<double> x(3 * static_cast<std::size_t>(nodes));
  for (double& v : x) v = dyadic ? step(gen) / 1024.0 : real(gen);
  return x;
}

// The dense product in double of the widened values.
std::vector<double> dense_product(const Csr& m, int rows, int columns,
                                  const std::vector<double>& x) {
  std::vector<double> dense(static_cast<std::size_t>(rows) * columns, 0.0);
  for (int r = 0; r < rows; ++r) {
    for (int k = m.row_start[r]; k < m.row_start[r + 1]; ++k) {
      // Adding rather than assigning is what makes repeated columns of a row count in full.
      dense[static_cast<std::size_t>(r) * columns + m.column[k]] +=
          static_cast<double>(m.values[k]);
    }
  }
  std::vector<double> y(3 * static_cast<std::size_t>(rows), 0.0);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // One matrix value applies to all three components of a node, so the matrix has rows by
      // columns entries while the vectors are three times as long.
      for (int d = 0; d < 3; ++d)
        y[3 * r + d] += dense[static_cast<std::size_t>(r) * columns + c] * x[3 * c + d];
    }
  }
  return y;
}

// Sum of the magnitudes of a row component's terms: the scale of its
// rounding error.
std::vector<double> term_scale(const Csr& m, int rows, const std::vector<double>& x) {
  std::vector<double> scale(3 * static_cast<std::size_t>(rows), 0.0);
  for (int r = 0; r < rows; ++r) {
    for (int k = m.row_start[r]; k < m.row_start[r + 1]; ++k) {
      for (int d = 0; d < 3; ++d) {
        // Magnitudes are taken before summing: terms of opposite sign may cancel to a tiny result
        // whose rounding error still follows the size of the terms.
        scale[3 * r + d] += std::fabs(static_cast<double>(m.values[k]) * x[3 * m.column[k] + d]);
      }
    }
  }
  return scale;
}

struct SpmvCase {
  int rows;
  int64_t grid;
  // The kernel expected for this grid: 503 rows are below 10 * 51 = 510 and take the vector
  // kernel, but not below 10 * 50 = 500, which leads to the scalar one.
  bool vector_kernel;
};

// The vector kernel while rows < 10 G, else the scalar one; row counts that
// leave the last block of either kernel partly empty.
constexpr SpmvCase kSpmvCases[] = {
    {1, kLargeGrid, true}, {37, kLargeGrid, true}, {503, 51, true},
    {37, 3, false},        {503, 50, false},       {503, 1, false},
};

TEST_F(VectorKernelsTest, SparseProductEqualsTheDenseProduct) {
  for (const SpmvCase& c : kSpmvCases) {
    for (const bool dyadic : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "rows " << c.rows << " grid " << c.grid << " dyadic " << dyadic);
      EXPECT_EQ(spmv::use_vector_kernel(c.grid, c.rows), c.vector_kernel);
      // More columns than rows, so an exchange of the two sizes cannot go unnoticed.
      const int columns = c.rows + 3;
      const Csr m = random_csr(c.rows, columns, 11 + c.rows, dyadic);
      const std::vector<double> x = node_vector(columns, 13, dyadic);
      const std::vector<double> expected = dense_product(m, c.rows, columns, x);
      const std::vector<double> scale = term_scale(m, c.rows, x);
      DeviceArray<float> values(m.values);
      DeviceArray<int> row_start(m.row_start);
      DeviceArray<int> column(m.column);
      DeviceArray<double> dx(x);
      // The fill of 9 shows two things: rows without entries must be written with 0 and not
      // skipped, and the four entries past the result must stay as they are.
      DeviceArray<double> dy(std::vector<double>(3 * static_cast<std::size_t>(c.rows) + 4, 9.0));
      const std::string errors = stderr_of([&] {
        // The last argument counts vector components, not rows, hence the factor 3.
        kernelSparseMatrixVectorMultCSR(values.get(), row_start.get(), column.get(), dx.get(),
                                        dy.get(), c.grid, 3 * static_cast<unsigned>(c.rows));
      });
      const std::vector<double> y = dy.read();
      for (std::size_t i = 0; i < expected.size(); ++i) {
        if (dyadic) {
          ASSERT_EQ(y[i], expected[i]) << i;
        } else {
          // Rounded values may be summed in either kernel's order, so the bound grows with the
          // terms; 1e-13 is about 450 times the double epsilon, for rows of at most 80 terms. An
          // empty row has scale 0 and must match exactly.
          ASSERT_NEAR(y[i], expected[i], 1e-13 * scale[i]) << i;
        }
        if (m.row_start[i / 3] == m.row_start[i / 3 + 1]) ASSERT_EQ(y[i], 0.0) << i;
      }
      for (std::size_t i = expected.size(); i < y.size(); ++i) EXPECT_EQ(y[i], 9.0);
      EXPECT_EQ(errors, "");
      EXPECT_FALSE(getPendingTermination());
    }
  }
}

// The warp of a row: lane L adds the entries L, L + 32, ... in turn, then the
// upper half of the lanes is added onto the lower one, 16, 8, 4, 2, 1.
std::vector<double> warp_product(const Csr& m, int rows, const std::vector<double>& x) {
  std::vector<double> y(3 * static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    for (int d = 0; d < 3; ++d) {
      // All lanes start at 0, so lanes without an entry in a short row contribute nothing. In a
      // row of 40 entries lanes 0 to 7 add two terms and lanes 8 to 31 one.
      double lane[32] = {};
      for (int l = 0; l < 32; ++l)
        for (int k = m.row_start[r] + l; k < m.row_start[r + 1]; k += 32)
          lane[l] += static_cast<double>(m.values[k]) * x[3 * m.column[k] + d];
      // Each pass reads lanes from offset upwards and writes only those below it, so no sum is
      // read after being changed in the same pass. After the pass with offset 1 the total is in
      // lane 0.
      for (int offset = 16; offset > 0; offset /= 2)
        for (int l = 0; l < offset; ++l) lane[l] += lane[l + offset];
      y[3 * static_cast<std::size_t>(r) + d] = lane[0];
    }
  }
  return y;
}

// The vector kernel adds as the warp does, to the bit, on rows of up to 80
// entries (lanes with up to three terms) and values that round.
TEST_F(VectorKernelsTest, SparseProductOfTheVectorKernelAddsInTheWarpOrder) {
  for (const int rows : {1, 37, 503}) {
    SCOPED_TRACE(rows);
    // The order reproduced here belongs to the vector kernel, so the comparison means something
    // only if that kernel is chosen.
    ASSERT_TRUE(spmv::use_vector_kernel(kLargeGrid, rows));
    // Non-dyadic values are needed: with exact sums every order would give the same bits.
    const Csr m = random_csr(rows, rows + 3, 17 + rows, false);
    const std::vector<double> x = node_vector(rows + 3, 19, false);
    DeviceArray<float> values(m.values);
    DeviceArray<int> row_start(m.row_start);
    DeviceArray<int> column(m.column);
    DeviceArray<double> dx(x);
    DeviceArray<double> dy(std::vector<double>(3 * static_cast<std::size_t>(rows), 9.0));
    kernelSparseMatrixVectorMultCSR(values.get(), row_start.get(), column.get(), dx.get(), dy.get(),
                                    kLargeGrid, 3 * static_cast<unsigned>(rows));
    const std::vector<double> y = dy.read();
    const std::vector<double> expected = warp_product(m, rows, x);
    // Must hold before the byte comparison, which reads that many bytes from both buffers.
    ASSERT_EQ(y.size(), expected.size());
    // Comparing bytes is stricter than ==, which treats 0.0 and -0.0 as equal.
    EXPECT_EQ(std::memcmp(y.data(), expected.data(), y.size() * sizeof(double)), 0);
  }
}

TEST_F(VectorKernelsTest, SparseProductChecksNameTheirKernelAndUnit) {
  const Csr m = random_csr(20, 20, 3, true);
  const std::vector<double> x = node_vector(20, 4, true);
  DeviceArray<float> values(m.values);
  DeviceArray<int> row_start(m.row_start);
  DeviceArray<int> column(m.column);
  DeviceArray<double> dx(x);
  DeviceArray<double> dy(std::vector<double>(60, 0.0));
  // The grid selects the kernel for the 20 rows: the large one gives the vector kernel, and with
  // grid 1 the limit is 10 rows, so the scalar kernel runs.
  for (const auto& [grid, text] : {std::pair<int64_t, const char*>{kLargeGrid, "kernel_csr_vector"},
                                   std::pair<int64_t, const char*>{1, "kernel__csr_scalar"}}) {
    SCOPED_TRACE(text);
    setPendingTermination(false);
    // Armed anew in each pass, right before the one launch that is meant to fail.
    hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
    const std::string errors = stderr_of([&] {
      kernelSparseMatrixVectorMultCSR(values.get(), row_start.get(), column.get(), dx.get(),
                                      dy.get(), grid, 60);
    });
    EXPECT_NE(errors.find(std::string(text) + " in file <cuda_src/kernel_spmv_csr>, line "),
              std::string::npos)
        << errors;
  }
}

TEST_F(VectorKernelsTest, SparseProductOfNoRowsWritesNothing) {
  const Csr m = random_csr(1, 1, 3, true);
  DeviceArray<float> values(m.values);
  DeviceArray<int> row_start(m.row_start);
  DeviceArray<int> column(m.column);
  DeviceArray<double> dx(std::vector<double>(3, 1.0));
  DeviceArray<double> dy(std::vector<double>(3, 9.0));
  // The argument counts components, and 2 of them make no complete row, so it must act like 0.
  for (const unsigned n : {0u, 2u}) {
    // Both kernel choices are covered: 0 rows are below ten times the large grid, but not below 10
    // * 0, which selects the scalar kernel.
    for (const int64_t grid : {kLargeGrid, int64_t{0}}) {
      const std::string errors = stderr_of([&] {
        kernelSparseMatrixVectorMultCSR(values.get(), row_start.get(), column.get(), dx.get(),
                                        dy.get(), grid, n);
      });
      EXPECT_EQ(errors, "");
      EXPECT_EQ(dy.read(), std::vector<double>(3, 9.0));
    }
  }
  EXPECT_FALSE(getPendingTermination());
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

}  // namespace
