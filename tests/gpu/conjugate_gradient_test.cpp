// The conjugate-gradient module on the host device against closed forms:
// M = 2I in one step, chains of the (2, -1) matrix with their parabolic
// answers (free, and cut by masked unknowns), zero and fully masked
// right-hand sides, a system that needs more than the iteration limit (the
// last iterate and the warning on the screen), new matrix values, the
// memory prediction and the timing row. Every module reads its row starts
// from an array that ends where an inaccessible page begins, so a read past
// the rows + 1 host entries faults.
#include "gpu/conjugate_gradient.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/gpu_api.h"
#include "launch_fixture.h"
#include "units.h"

namespace {

constexpr const char* kWarning = "Warning: Slow convergence in SMS";

// A node-by-node matrix in zero-based compressed rows.
struct Csr {
  int32_t rows = 0;
  std::vector<float> values;
  std::vector<int32_t> rowStart{0};
  std::vector<int32_t> column;
  void add(int32_t c, float v) {
    column.push_back(c);
    values.push_back(v);
  }
  void endRow() {
    rowStart.push_back(static_cast<int32_t>(column.size()));
    ++rows;
  }
};

Csr diagonal(int32_t rows, float d) {
  Csr m;
  for (int32_t r = 0; r < rows; ++r) {
    m.add(r, d);
    m.endRow();
  }
  return m;
}

// 2 on the diagonal (stored first, as the set-up does), -1 beside it.
Csr chain(int32_t rows) {
  Csr m;
  for (int32_t r = 0; r < rows; ++r) {
    m.add(r, 2.0f);
    if (r > 0) m.add(r - 1, -1.0f);
    if (r + 1 < rows) m.add(r + 1, -1.0f);
    m.endRow();
  }
  return m;
}

// A copy of the row starts whose last entry ends at an inaccessible page.
class GuardedRows {
 public:
  explicit GuardedRows(const std::vector<int32_t>& starts) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = starts.size() * sizeof(int32_t);
    length_ = ((bytes + page_ - 1) / page_ + 1) * page_;
    base_ = static_cast<char*>(
        mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(base_, MAP_FAILED);
    char* guard = base_ + length_ - page_;
    EXPECT_EQ(mprotect(guard, page_, PROT_NONE), 0);
    data_ = reinterpret_cast<int32_t*>(guard - bytes);
    std::memcpy(data_, starts.data(), bytes);
  }
  GuardedRows(const GuardedRows&) = delete;
  GuardedRows& operator=(const GuardedRows&) = delete;
  ~GuardedRows() { munmap(base_, length_); }
  int32_t* data() const { return data_; }

 private:
  size_t page_ = 0, length_ = 0;
  char* base_ = nullptr;
  int32_t* data_ = nullptr;
};

// What one solve gave.
struct Solve {
  std::vector<double> a;
  int iterations = 0;
  std::string screen;
};

// A module set up as the driver does it, on the matrix m.
class Module {
 public:
  explicit Module(Csr m, std::string log = "")
      : m_(std::move(m)),
        rows_(m_.rowStart),
        cg_(ConjugateInitParam{m_.values.data(), rows_.data(), m_.column.data(),
                               static_cast<int32_t>(m_.values.size()), 3 * m_.rows},
            0, 0, std::move(log)) {
    EXPECT_EQ(cg_.allocateMemory(), 0);
    cg_.setDevicePlan(DevicePlan{});
    EXPECT_EQ(cg_.setDeviceMemoryInit(), 0);
  }
  ~Module() { cg_.releaseMemory(); }

  // One solve; the solution array starts with a value no answer has.
  Solve solve(std::vector<double> f, std::vector<int32_t> mask) {
    Solve s;
    s.a.assign(f.size(), -7.0);
    testing::internal::CaptureStdout();
    cg_.execute(ConjugateRuntimeParam{s.a.data(), f.data(), mask.data()});
    unit_flush(kUnitScreen);
    s.screen = testing::internal::GetCapturedStdout();
    s.iterations = cg_.lastIterations();
    return s;
  }
  ConjugateGradient& cg() { return cg_; }

 private:
  Csr m_;
  GuardedRows rows_;
  ConjugateGradient cg_;
};

class ConjugateGradientTest : public GpuLaunchFixture {
 protected:
  void SetUp() override {
    GpuLaunchFixture::SetUp();
    gpu_api::resetForTesting();
  }
  void TearDown() override {
    gpu_api::resetForTesting();
    GpuLaunchFixture::TearDown();
  }
};

// The solution of the (2, -1) chain of nodes first..last (1-based, Dirichlet
// ends just outside) under unit loads: a = j (n + 1 - j) / 2, j the position
// in the chain, n its length.
void chain_answer(std::vector<double>& a, int d, int first, int last) {
  const int n = last - first + 1;
  for (int i = first; i <= last; ++i) {
    const int j = i - first + 1;
    a[3 * (i - 1) + d] = 0.5 * j * (n + 1 - j);
  }
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

struct ConvergingCase {
  const char* name;
  Csr matrix;
  std::vector<double> f;
  std::vector<int32_t> mask;
  std::vector<double> expected;
  int minIterations, maxIterations;
  double tolerance;
};

std::vector<ConvergingCase> converging_cases() {
  std::vector<ConvergingCase> cases;
  {
    // M = 2I: the first step is exact (rrNew = 0), a = f / 2 to the bit.
    ConvergingCase c{"two identity", diagonal(4, 2.0f), {}, {}, {}, 1, 1, 0.0};
    for (int k = 0; k < 12; ++k) c.f.push_back(0.75 * (k + 1) - 4.0);
    c.mask.assign(12, 1);
    for (double f : c.f) c.expected.push_back(0.5 * f);
    cases.push_back(std::move(c));
  }
  {
    // Ten nodes, unit load in every unknown: a_i = i (11 - i) / 2 in x, y
    // and z. The load excites the 5 symmetric modes only.
    ConvergingCase c{"chain of ten",
                     chain(10),
                     std::vector<double>(30, 1.0),
                     std::vector<int32_t>(30, 1),
                     std::vector<double>(30, 0.0),
                     1,
                     10,
                     1e-10};
    for (int d = 0; d < 3; ++d) chain_answer(c.expected, d, 1, 10);
    cases.push_back(std::move(c));
  }
  {
    // Masked unknowns hold the chain at zero: x of node 5 cuts it into the
    // chains 1-4 and 6-10, z of nodes 1 and 10 leaves the chain 2-9, y is
    // free. The loaded masked unknowns stay 0.
    ConvergingCase c{"masked chain",
                     chain(10),
                     std::vector<double>(30, 1.0),
                     std::vector<int32_t>(30, 1),
                     std::vector<double>(30, 0.0),
                     1,
                     14,
                     1e-10};
    for (int i : {3 * 4 + 0, 3 * 0 + 2, 3 * 9 + 2}) c.mask[i] = 0;
    chain_answer(c.expected, 0, 1, 4);
    chain_answer(c.expected, 0, 6, 10);
    chain_answer(c.expected, 1, 1, 10);
    chain_answer(c.expected, 2, 2, 9);
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST_F(ConjugateGradientTest, ConvergesToTheClosedForms) {
  for (ConvergingCase& c : converging_cases()) {
    SCOPED_TRACE(c.name);
    Module module(c.matrix);
    const Solve s = module.solve(c.f, c.mask);
    EXPECT_GE(s.iterations, c.minIterations);
    EXPECT_LE(s.iterations, c.maxIterations);
    ASSERT_EQ(s.a.size(), c.expected.size());
    for (size_t i = 0; i < s.a.size(); ++i) {
      if (c.mask[i] == 0)
        EXPECT_EQ(s.a[i], 0.0) << i;
      else
        EXPECT_NEAR(s.a[i], c.expected[i], c.tolerance) << i;
    }
    EXPECT_EQ(count(s.screen, kWarning), 0u);
  }
}

// A right-hand side that is zero after the mask: solution 0, no iteration.
TEST_F(ConjugateGradientTest, ZeroOrMaskedRightHandSideGivesZeroWithoutIterating) {
  struct Case {
    const char* name;
    std::vector<double> f;
    std::vector<int32_t> mask;
  };
  std::vector<double> loads(30, 0.0), only_masked(30, 0.0);
  std::vector<int32_t> some_masked(30, 1);
  for (int k = 0; k < 30; ++k) loads[k] = 1.5 + k;
  for (int k = 0; k < 30; k += 4) {
    some_masked[k] = 0;
    only_masked[k] = 3.0 - k;
  }
  const Case cases[] = {
      {"zero load", std::vector<double>(30, 0.0), std::vector<int32_t>(30, 1)},
      {"all masked", loads, std::vector<int32_t>(30, 0)},
      {"load on masked unknowns only", only_masked, some_masked},
  };
  Module module(chain(10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solve s = module.solve(c.f, c.mask);
    EXPECT_EQ(s.iterations, 0);
    EXPECT_EQ(s.a, std::vector<double>(30, 0.0));
    EXPECT_EQ(count(s.screen, kWarning), 0u);
  }
}

// Plain conjugate gradients on the chain of n nodes under unit loads (one
// direction), stopped after `steps` iterations.
std::vector<double> chain_iterate(int n, int steps) {
  auto product = [n](const std::vector<double>& p) {
    std::vector<double> q(n);
    for (int i = 0; i < n; ++i)
      q[i] = 2.0 * p[i] - (i > 0 ? p[i - 1] : 0.0) - (i + 1 < n ? p[i + 1] : 0.0);
    return q;
  };
  auto dot = [](const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0.0;
    for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
  };
  std::vector<double> x(n, 0.0), r(n, 1.0), p(n, 1.0);
  double rr = dot(r, r);
  for (int it = 0; it < steps; ++it) {
    const std::vector<double> q = product(p);
    const double alpha = rr / dot(p, q);
    for (int i = 0; i < n; ++i) {
      x[i] += alpha * p[i];
      r[i] -= alpha * q[i];
    }
    const double rrNew = dot(r, r);
    for (int i = 0; i < n; ++i) p[i] = r[i] + rrNew / rr * p[i];
    rr = rrNew;
  }
  return x;
}

double largest_difference(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

// A chain of 600 nodes under unit loads excites 300 modes: the limit of
// 200 iterations stops the solve, which returns the 200th iterate (not the
// 199th, not zero) in every direction and says so once on the screen.
TEST_F(ConjugateGradientTest, LimitReachedReturnsTheLastIterateWithTheWarning) {
  constexpr int kNodes = 600;
  Module module(chain(kNodes));
  const Solve s =
      module.solve(std::vector<double>(3 * kNodes, 1.0), std::vector<int32_t>(3 * kNodes, 1));
  EXPECT_EQ(s.iterations, ConjugateGradient::kMaxIterations);
  EXPECT_EQ(count(s.screen, kWarning), 1u);
  const std::vector<double> last = chain_iterate(kNodes, ConjugateGradient::kMaxIterations);
  const std::vector<double> before = chain_iterate(kNodes, ConjugateGradient::kMaxIterations - 1);
  double scale = 0.0;
  for (double v : last) scale = std::max(scale, std::abs(v));
  const double step = largest_difference(last, before);
  EXPECT_GT(step, 1e-4 * scale);
  for (int d = 0; d < 3; ++d) {
    std::vector<double> direction(kNodes);
    for (int i = 0; i < kNodes; ++i) direction[i] = s.a[3 * i + d];
    EXPECT_LT(largest_difference(direction, last), 1e-3 * step) << d;
  }
}

// New matrix values replace the old ones: 2I gives f / 2, then 4I gives
// f / 4, on the same structure.
TEST_F(ConjugateGradientTest, UpdatedMatrixValuesChangeTheAnswer) {
  Module module(diagonal(3, 2.0f));
  std::vector<double> f(9);
  for (int k = 0; k < 9; ++k) f[k] = 1.0 + 2.0 * k;
  const std::vector<int32_t> mask(9, 1);
  const Solve first = module.solve(f, mask);
  std::vector<float> four(3, 4.0f);
  EXPECT_EQ(module.cg().updateMatrixVal(four.data()), 0);
  four.assign(3, 8.0f);  // the upload is synchronous: later host changes do not reach it
  const Solve second = module.solve(f, mask);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(first.a[k], 0.5 * f[k]) << k;
    EXPECT_EQ(second.a[k], 0.25 * f[k]) << k;
  }
}

// The prediction counts the arrays the allocation takes, in 2 MB units.
TEST_F(ConjugateGradientTest, PredictedSizeCoversTheAllocation) {
  Csr m = chain(200000);
  GuardedRows rows(m.rowStart);
  ConjugateGradient cg(ConjugateInitParam{m.values.data(), rows.data(), m.column.data(),
                                          static_cast<int32_t>(m.values.size()), 3 * m.rows},
                       0, 0, "");
  const uint64_t predicted = cg.getAllocatedSize();
  const uint64_t before = alloct::getAllocatedSize(alloct::kDevice);
  ASSERT_EQ(cg.allocateMemory(), 0);
  const uint64_t bytes = alloct::getAllocatedSize(alloct::kDevice) - before;
  const uint64_t n = 3 * 200000, entries = m.values.size();
  EXPECT_EQ(bytes, entries * 8 + (n + 1) * 4 + n * 4 + 6 * n * 8);
  EXPECT_GT(predicted, 0u);
  EXPECT_EQ(predicted, 2 * ((bytes + (2u << 20) - 1) / (2u << 20)));
  cg.releaseMemory();
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kDevice), before);
}

// No unknowns: nothing allocated, nothing launched, nothing written.
TEST_F(ConjugateGradientTest, NoUnknownsDoNothing) {
  ConjugateGradient cg(ConjugateInitParam{nullptr, nullptr, nullptr, 0, 0}, 0, 0, "");
  EXPECT_EQ(cg.getAllocatedSize(), 0u);
  EXPECT_EQ(cg.allocateMemory(), 0);
  EXPECT_EQ(cg.setDeviceMemoryInit(), 0);
  EXPECT_EQ(cg.execute(ConjugateRuntimeParam{nullptr, nullptr, nullptr}), nullptr);
  EXPECT_EQ(cg.lastIterations(), 0);
  EXPECT_EQ(cg.releaseMemory(), 0);
  EXPECT_FALSE(getPendingTermination());
}

// The module's one timing row "sms" in the GPU log, with the time spent.
TEST_F(ConjugateGradientTest, TimingRowSms) {
  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("kestrom_cg_timer_" + std::to_string(::getpid()) + ".info");
  std::filesystem::remove(log);
  {
    Module module(chain(10), log.string());
    module.solve(std::vector<double>(30, 1.0), std::vector<int32_t>(30, 1));
    EXPECT_GT(module.cg().getTimerTotal(), 0.0f);
    module.cg().printTimerResult();
  }
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(log);
  EXPECT_EQ(text.str().rfind("   sms ", 0), 0u) << text.str();
  EXPECT_EQ(count(text.str(), "\n"), 1u);
}

}  // namespace
