// Material stage on hexl class arrays written straight into the model
// database: part runs of a rigid part (type 4) and a rebar part (type 38, no
// routine), the erosion criteria, the strain-increment check, pending codes,
// the work balance, the GPU branch and the eroded-element list.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "material_layout.h"
#include "materials/material_dispatch.h"
#include "materials/material_record.h"
#include "materials_entry.h"
#include "support/scratch_run.h"

namespace {

// A comparison with NaN is false, so a check written as value > limit would let it pass; the cases
// below pin down where NaN must still erode an element.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kHexl = 2;
constexpr int32_t kNip = 8;

// Tests first call build(), which sizes and fills the arrays, then alter single entries through
// the accessors, call run() for one cycle and read back flags, stresses, energies and list rows.
// The accessors index arrays that build() sizes, so they come after it.
class SpineStage : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("spine");
    start_scratch_run(folder_, 1024);
    set_history_layout_();
    ig(kLogFilesFlag) = 1;
    // row() has this time as fixed text, 0.150000E-02, so a test that changes the clock cannot
    // compare its list with row().
    rg(kCurrentTime) = 1.5e-3;
  }
  void TearDown() override {
    // The list file lies in folder_, so it is closed before the scratch run on that folder ends.
    close_eroded_element_list_();
    end_scratch_run(folder_);
  }

  // Database entries count from 1, so values[k] goes to entry k + 1. The slot is grown when it
  // holds fewer than size + 1 entries: 48 values with room for 40 expand it by 9. It is not
  // shrunk, and entries past the new values keep their old content. T selects the pool, so the
  // vector's element type must be the slot's own.
  template <class Slot, class T>
  static void put(Slot s, const std::vector<T>& values) {
    const int64_t have = db_capacity(DbView<T>::kPool, s);
    const int64_t need = static_cast<int64_t>(values.size()) + 1;
    if (have < need) db_expand(s, need - have);
    for (size_t k = 0; k < values.size(); ++k) db_at(s, static_cast<int64_t>(k) + 1) = values[k];
  }

  // Parts 1..n with part IDs 101.., material k of part k with the type given;
  // elements listed by part (runs of consecutive equal parts).
  void build(const std::vector<int32_t>& part_types, const std::vector<int32_t>& element_parts) {
    // Part numbers in element_parts count from 1 and index part_types, while the list shows the
    // user IDs: part 1 appears as 101 and element 1 as 1001.
    const int32_t np = static_cast<int32_t>(part_types.size());
    const int32_t ne = static_cast<int32_t>(element_parts.size());
    std::vector<int32_t> matid, eosid(np, 0), i2u;
    for (int32_t p = 1; p <= np; ++p) matid.push_back(p), i2u.push_back(100 + p);
    put(slot::ip_part_matid, matid);
    put(slot::ip_part_eosid, eosid);
    put(slot::ip_part_i2u, i2u);
    put(slot::ip_mat_type, part_types);
    put(slot::ip_mat_parm, std::vector<double>(200 * (np + 1), 0.0));
    put(slot::ip_eos_parm, std::vector<double>(50, 0.0));
    std::vector<double> rdata(1000 * np, 0.0);
    // Index 90 is position 91 of the part record when counted from 1, as rdata() does. The other
    // limits stay zero, which leaves their criteria switched off.
    for (int32_t p = 0; p < np; ++p) rdata[1000 * p + 90] = 100.0;  // increment limit
    put(slot::ip_part_rdata, rdata);
    const ClassArrays& s = class_arrays(kHexl);
    std::vector<int32_t> eids, lochis;
    // All elements share entry 1 of a one-entry history array. Tests whose material keeps history
    // must put their own lochis and history after build().
    for (int32_t e = 1; e <= ne; ++e) eids.push_back(1000 + e), lochis.push_back(1);
    put(s.pid, element_parts);
    put(s.i2u, eids);
    put(s.fail, std::vector<int32_t>(ne, 0));
    put(s.lochis, lochis);
    const int64_t np6 = 6LL * kNip * ne;
    put(s.strain, std::vector<double>(np6, 0.0));
    // Increments and stresses start nonzero in all six components, so a cycle yields work without
    // further setup and a zeroed stress can be told from an untouched one.
    put(slot::ip_hexl_deps, std::vector<double>(np6, 1e-4));
    put(s.stress, std::vector<double>(np6, 2.0e6));
    put(s.fmat, std::vector<double>(9LL * kNip * ne, 0.0));
    put(s.rmat, std::vector<double>(9LL * kNip * ne, 0.0));
    put(s.umat, std::vector<double>(np6, 0.0));
    put(s.esize, std::vector<double>(ne, 1.0));
    // Eight points of 0.125 make up an element of unit volume.
    put(s.volume, std::vector<double>(kNip * ne, 0.125));
    put(s.inivol, std::vector<double>(kNip * ne, 0.125));
    put(s.history, std::vector<double>(1, 0.0));
    put(s.stiffness, std::vector<double>(6 * ne, 0.0));
    put(s.eint, std::vector<float>(kNip * ne, 0.0f));
    put(s.gpu_dmg, std::vector<float>(kNip * ne, 0.0f));
    put(s.eosdata, std::vector<double>(2LL * kNip * ne, 0.0));
    put(s.field, std::vector<double>(kNip * ne, 0.0));
    // Part runs: entry 2 (hexl) of run g is its first element.
    std::vector<int32_t> group(10 * (ne + 2), 0);
    // For parts {1, 1, 2} the loop writes group[1] = 1 and group[11] = 3, giving two runs. A part
    // that returns after another one starts a new run.
    int32_t runs = 0;
    for (int32_t e = 1; e <= ne; ++e)
      if (e == 1 || element_parts[e - 1] != element_parts[e - 2]) group[10 * runs++ + 1] = e;
    // The closing entry holds one past the last element, so the end of the last run can be found
    // like that of the others. With one run per element it lands at 10 * ne + 1, inside the 10 *
    // (ne + 2) entries.
    group[10 * runs + 1] = ne + 1;
    put(slot::ip_solid_group, group);
    // Element classes count from 1, hence the - 1 when a class number is added to the first
    // counter.
    ig(kSolidCountFirst + kHexl - 1) = ne;
    ig(kSolidGroupFirst + kHexl - 1) = runs;
    ig(kMaterialCount) = np;
  }

  static double& rdata(int32_t part, int32_t position) {
    // Both arguments count from 1: position 12 of part 2 is entry 1012. Position 12 is where the
    // tests read the part's accumulated energy.
    return db_at(slot::ip_part_rdata, 1000LL * (part - 1) + position);
  }
  static double& deps(int32_t e, int32_t p, int32_t k) {
    // Element, point and component all count from 1, with the component running fastest: deps(2,
    // 3, 5) is entry 48 + 12 + 5 = 65. strain() and stress() use the same layout.
    return db_at(slot::ip_hexl_deps, 6LL * kNip * (e - 1) + 6LL * (p - 1) + k);
  }
  static double& strain(int32_t e, int32_t p, int32_t k) {
    return db_at(class_arrays(kHexl).strain, 6LL * kNip * (e - 1) + 6LL * (p - 1) + k);
  }
  static double stress(int32_t e, int32_t p, int32_t k) {
    return db_at(class_arrays(kHexl).stress, 6LL * kNip * (e - 1) + 6LL * (p - 1) + k);
  }
  // 0 is an active element, 1 a failed one, and a larger value an erosion code still waiting to be
  // carried out by the next cycle. Once it is carried out the flag reads 1 and the code remains in
  // the list.
  static int32_t& fail(int32_t e) { return db_at(class_arrays(kHexl).fail, e); }

  static void run() { mat_main_2_(material_class_args(kHexl)); }

  std::vector<std::string> list_lines() const {
    // If the file does not exist the stream yields no lines, so the result is empty rather than an
    // error.
    std::ifstream in(folder_ / "eroded_elements.info");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The rows after the nine header lines.
  std::vector<std::string> rows() const {
    std::vector<std::string> lines = list_lines();
    // The header takes 18 lines, as ListHeaderAndRowsAreExact spells out. A missing file and a
    // list with just its header both give an empty vector here, so empty rows do not prove that
    // the file was written.
    return lines.size() > 18 ? std::vector<std::string>(lines.begin() + 18, lines.end())
                             : std::vector<std::string>{};
  }
  static std::string row(int32_t element_id, int32_t part_id, int32_t code) {
    char buffer[64];
    // The widths add up to 45 characters for IDs of up to eight digits, which fits the buffer with
    // its terminator.
    std::snprintf(buffer, sizeof buffer, "  %8d    %8d     0.150000E-02%6d", element_id, part_id,
                  code);
    return buffer;
  }

  std::filesystem::path folder_;
};

TEST_F(SpineStage, ListHeaderAndRowsAreExact) {
  build({38, 4}, {1, 1, 2});
  // One bad component at one inner point is enough to erode the whole element.
  deps(2, 3, 5) = kNaN;
  // Element 3 belongs to the rigid part, which skips the increment check but still has its pending
  // code carried out and listed.
  fail(3) = 3;
  run();
  const std::vector<std::string> expected = {
      "#",
      "# List of eroded elements",
      "#",
      "# Erosion codes:",
      "# 1  - small time step size                  ",
      "# 2  - large geometric strain                ",
      "# 3  - large volumetric strain               ",
      "# 4  - material failure                      ",
      "# 5  - negative volume                       ",
      "# 6  - programmed deactivation               ",
      "# 7  - invalid stress component              ",
      "# 8  - large strain increment                ",
      "# 9  - large effective plastic strain        ",
      "# 10 - bolt failure                          ",
      "#",
      "#------------|-----------|--------------|------|",
      "# element ID |  part ID  |     time     | code |",
      "#------------|-----------|--------------|------|",
      row(1002, 101, 8),
      row(1003, 102, 3),
  };
  EXPECT_EQ(list_lines(), expected);
  EXPECT_EQ(fail(2), 1);
  EXPECT_EQ(fail(3), 1);
  EXPECT_EQ(ig(kErosionFlag), 1);
  EXPECT_EQ(ig(kErosionPending), 1);
}

// The strain-increment check: NaN or over the part's limit erodes with 8;
// a rigid part is not checked.
struct IncrementCase {
  int32_t type;
  // Written to a single component; the other increments of the element keep the small value from
  // build().
  double value;
  int32_t code;  // 0: stays
};
class IncrementCheck : public SpineStage, public ::testing::WithParamInterface<IncrementCase> {};
TEST_P(IncrementCheck, ErodesWithCode8) {
  const IncrementCase c = GetParam();
  build({c.type}, {1, 1});
  // The last component of the last point, so a check that stops short of either would miss it.
  deps(1, 8, 6) = c.value;
  run();
  EXPECT_EQ(fail(1), c.code == 0 ? 0 : 1);
  // The neighbour in the same run must stay untouched by the erosion of element 1.
  EXPECT_EQ(fail(2), 0);
  if (c.code == 0)
    EXPECT_TRUE(rows().empty());
  else
    EXPECT_EQ(rows(), std::vector<std::string>{row(1001, 101, c.code)});
}
// The limit is 100. A value equal to it stays, so the comparison is strict, and -101 erodes, so
// the magnitude counts. The rigid type 4 stays even with NaN.
INSTANTIATE_TEST_SUITE_P(Cases, IncrementCheck,
                         ::testing::Values(IncrementCase{38, kNaN, 8}, IncrementCase{38, 101.0, 8},
                                           IncrementCase{38, -101.0, 8},
                                           IncrementCase{38, 100.0, 0}, IncrementCase{4, kNaN, 0},
                                           IncrementCase{4, 1e9, 0}));

// Within a run the check's erosions come before the update's, whatever the
// element order; a pending code does not save an element from the check;
// the checked elements lose their stress and gain no energy.
TEST_F(SpineStage, CheckErodesBeforeTheUpdate) {
  build({38}, {1, 1, 1, 1});
  fail(1) = 3;            // pending code, eroded by the update
  deps(2, 4, 2) = 150.0;  // over the limit
  fail(3) = 6;            // pending, and over the limit
  deps(3, 1, 1) = kNaN;
  run();
  // Element 3 is listed once, with 8 in place of its pending 6. Element 1 comes last although it
  // has the lowest number, because its code waits for the update.
  EXPECT_EQ(rows(),
            (std::vector<std::string>{row(1002, 101, 8), row(1003, 101, 8), row(1001, 101, 3)}));
  for (int32_t e : {2, 3})
    for (int32_t p = 1; p <= kNip; ++p)
      for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(stress(e, p, k), 0.0) << e;
  EXPECT_EQ(fail(4), 0);
  // Type 38 has no routine to compute a new stress, so a surviving element keeps the one from
  // build().
  EXPECT_EQ(stress(4, 1, 1), 2.0e6);
}

// The part criteria with their codes.
struct CriterionCase {
  std::string name;
  // Counted from 1: 7 holds the geometric limit, 8 the volumetric and 9 the plastic one.
  int32_t position;  // part record position of the limit
  double limit;
  double eps[6];  // strain of point 5 of element 1
  int32_t code;   // 0: stays
};
class Criteria : public SpineStage, public ::testing::WithParamInterface<CriterionCase> {};
TEST_P(Criteria, ErodeWithTheirCodes) {
  const CriterionCase c = GetParam();
  build({38}, {1, 1});
  // Just one limit is set per case. A zero limit means no check: geometric_under has a volumetric
  // strain of 0.3 against a volumetric limit of 0 and still stays.
  rdata(1, c.position) = c.limit;
  for (int k = 0; k < 6; ++k) strain(1, 5, k + 1) = c.eps[k];
  run();
  if (c.code == 0) {
    EXPECT_EQ(fail(1), 0);
    EXPECT_TRUE(rows().empty());
  } else {
    EXPECT_EQ(fail(1), 1);
    EXPECT_EQ(rows(), std::vector<std::string>{row(1001, 101, c.code)});
  }
  EXPECT_EQ(fail(2), 0);
}
// The volumetric cases sum to 3 * 0.02 = 0.06 in magnitude against 0.05, in tension and
// compression alike. A negative geometric limit still counts as set. NaN gives code 5 under the
// geometric criterion but passes the volumetric one. Type 38 declares no plastic strain, so even a
// tiny plastic limit erodes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Criteria,
    ::testing::Values(
        // Uniaxial-like strain 0.3: equivalent strain 2/3 * 0.3 = 0.2.
        CriterionCase{"geometric_over", 7, 0.19, {0.3, 0, 0, 0, 0, 0}, 2},
        CriterionCase{"geometric_negative_limit", 7, -0.19, {0.3, 0, 0, 0, 0, 0}, 2},
        CriterionCase{"geometric_under", 7, 0.21, {0.3, 0, 0, 0, 0, 0}, 0},
        CriterionCase{"geometric_nan", 7, 0.21, {kNaN, 0, 0, 0, 0, 0}, 5},
        CriterionCase{"volumetric_over", 8, 0.05, {0.02, 0.02, 0.02, 0, 0, 0}, 3},
        CriterionCase{"volumetric_compression", 8, 0.05, {-0.02, -0.02, -0.02, 0, 0, 0}, 3},
        CriterionCase{"volumetric_nan_keeps", 8, 0.05, {kNaN, 0, 0, 0, 0, 0}, 0},
        CriterionCase{"plastic_without_slot", 9, 1e-9, {0, 0, 0, 0, 0, 0}, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(SpineStage, RigidGetsCriteriaAndZeroingButNoEnergy) {
  build({4}, {1, 1});
  rdata(1, 8) = 0.01;
  strain(2, 1, 1) = 0.5;
  // Failed before the cycle starts, so its stress from build() must be cleared although a rigid
  // part has no stress update.
  fail(1) = 1;
  run();
  EXPECT_EQ(fail(2), 1);  // volumetric criterion
  for (int32_t p = 1; p <= kNip; ++p) EXPECT_EQ(stress(1, p, 1), 0.0);
  EXPECT_EQ(rdata(1, 12), 0.0);
}

// Without a routine the stress stays, so the two halves add the full
// trapezoidal work sigma . deps V of every point.
TEST_F(SpineStage, EnergyHalvesAddTheWorkToThePart) {
  build({38, 38}, {1, 1, 2});
  run();
  // The stress before works over the volume before the step: V exp(-tr deps).
  const double per_point =
      3.0 * 2.0e6 * 1e-4 * 0.125 * std::exp(-3e-4) + 3.0 * 2.0e6 * 1e-4 * 0.125;
  // Half of six equal products gives the factor 3. Each half is about 75, slightly less for the
  // first because the earlier volume is smaller, so a point gains about 149.98 and the 16 points
  // of part 1 about 2399.6.
  EXPECT_NEAR(rdata(1, 12), 2 * kNip * per_point, 1e-11 * kNip * per_point);
  EXPECT_NEAR(rdata(2, 12), kNip * per_point, 1e-11 * kNip * per_point);
  // eint is single precision, hence the wider absolute tolerance.
  EXPECT_NEAR(db_at(class_arrays(kHexl).eint, 1), per_point, 1e-4);
  EXPECT_EQ(stress(1, 1, 1), 2.0e6);
}

// An elastic run of many elements (several summing blocks, parallel): each
// point gains the trapezoidal work 1/2 (sigma_old V_old + sigma_new V) . deps of the
// stress the routine produced, a point with a NaN stress nothing, a failed
// element nothing; eint and the part energy are the same to the bit at 1 and
// 4 threads.
TEST_F(SpineStage, ElasticWorkIsTrapezoidalAndThreadCountInvariant) {
  constexpr int32_t ne = 5000;
  constexpr int32_t nsv = hist_slot::kElasticCount;
  const int threads = omp_get_max_threads();
  double part[2];
  std::vector<float> eint[2];
  double expected = 0.0, magnitude = 0.0;
  for (int run_index = 0; run_index < 2; ++run_index) {
    // Rebuilding resets stresses, flags and the part record, so the second pass starts from the
    // same state and does not add to the energy of the first.
    build({1}, std::vector<int32_t>(ne, 1));
    const double e_mod = 210e9, nu = 0.3;
    // The mat_slot offsets count from 0 and database entries from 1, hence the 1 + for the first
    // material.
    db_at(slot::ip_mat_parm, 1 + mat_slot::kYoungsModulus) = e_mod;
    db_at(slot::ip_mat_parm, 1 + mat_slot::kPoissonsRatio) = nu;
    db_at(slot::ip_mat_parm, 1 + mat_slot::kShearModulus) = e_mod / (2.0 * (1.0 + nu));
    db_at(slot::ip_mat_parm, 1 + mat_slot::kBulkModulus) = e_mod / (3.0 * (1.0 - 2.0 * nu));
    const ClassArrays& s = class_arrays(kHexl);
    std::vector<int32_t> lochis;
    // Each element gets its own block of kNip * nsv entries, so threads working on different
    // elements do not share history.
    for (int32_t e = 1; e <= ne; ++e) lochis.push_back(1 + (e - 1) * kNip * nsv);
    put(s.lochis, lochis);
    put(s.history, std::vector<double>(int64_t{kNip} * nsv * ne + 1, 0.0));
    // The increments vary in size and sign, so the rounding of the energy sum depends on the order
    // of addition. That is what gives the bitwise comparison its force.
    for (int32_t e = 1; e <= ne; ++e)
      for (int32_t p = 1; p <= kNip; ++p)
        for (int k = 1; k <= 6; ++k) deps(e, p, k) = 1e-5 * std::sin(0.37 * e + 1.1 * p + k);
    db_at(s.stress, 6LL * kNip * 6 + 2) = kNaN;  // element 7, point 1
    fail(9) = 1;
    // The routine overwrites the stresses, so the old ones needed for the first half of the work
    // are copied before run().
    const std::vector<double> before(db_view(s.stress).begin(),
                                     db_view(s.stress).begin() + 6LL * kNip * ne);
    omp_set_num_threads(run_index == 0 ? 1 : 4);
    run();
    // The OpenMP setting outlives the test, so it is put back at once.
    omp_set_num_threads(threads);
    part[run_index] = rdata(1, 12);
    eint[run_index].assign(db_view(s.eint).begin(), db_view(s.eint).begin() + kNip * ne);
    // The second pass serves the bitwise comparison at the end; the work itself is checked against
    // the first.
    if (run_index > 0) continue;
    for (int32_t e = 1; e <= ne; ++e) {
      for (int32_t p = 1; p <= kNip; ++p) {
        const int64_t k = int64_t{kNip} * (e - 1) + p - 1;
        // The stress before works over the volume before the step.
        const double ratio = std::exp(-(deps(e, p, 1) + deps(e, p, 2) + deps(e, p, 3)));
        double work = 0.0;
        for (int i = 0; i < 6; ++i)
          work +=
              0.5 * (before[6 * k + i] * ratio + stress(e, p, i + 1)) * deps(e, p, i + 1) * 0.125;
        // The excluded points are left out of the expected sum too, so a NaN leaking into the part
        // energy would fail the check after the loop.
        if (e == 9 || (e == 7 && p == 1)) {
          EXPECT_EQ(eint[0][k], 0.0f) << "element " << e << " point " << p;
          continue;
        }
        EXPECT_NEAR(eint[0][k], work, 1e-6 * std::fabs(work) + 1e-12);
        expected += work;
        magnitude += std::fabs(work);
      }
    }
  }
  // Contributions of opposite sign cancel, so the tolerance scales with the sum of magnitudes
  // instead of the possibly much smaller net work.
  EXPECT_NEAR(part[0], expected, 1e-12 * magnitude);
  EXPECT_EQ(part[0], part[1]);
  EXPECT_EQ(eint[0], eint[1]);
}

TEST_F(SpineStage, FailedElementsCarryNoStress) {
  build({38}, {1, 1});
  fail(2) = 1;
  run();
  for (int32_t p = 1; p <= kNip; ++p)
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(stress(2, p, k), 0.0);
  // The element had already failed before the cycle, so clearing its stress must not list it
  // again.
  EXPECT_TRUE(rows().empty());
}

TEST_F(SpineStage, GpuBranchErodesPendingCodesAndLeavesEnergies) {
  build({38}, {1, 1, 1});
  ig(kGpuElementProcessing) = 1;
  ig(kStressOnGpu) = 1;
  // A pending code must be carried out here too, while the NaN increment of element 1 goes
  // unnoticed.
  fail(2) = 3;
  deps(1, 1, 1) = kNaN;  // no increment check on this path
  run();
  EXPECT_EQ(rows(), std::vector<std::string>{row(1002, 101, 3)});
  EXPECT_EQ(fail(1), 0);
  EXPECT_EQ(fail(2), 1);
  EXPECT_EQ(db_at(class_arrays(kHexl).eint, 1), 0.0f);
  EXPECT_EQ(rdata(1, 12), 0.0);
}

TEST_F(SpineStage, LogFilesOffWritesNothingButFailsTheElement) {
  ig(kLogFilesFlag) = 0;
  build({38}, {1, 1});
  deps(1, 1, 1) = kNaN;
  run();
  EXPECT_EQ(fail(1), 1);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "eroded_elements.info"));
}

TEST_F(SpineStage, ErodingTwiceWritesTwoRows) {
  build({38}, {1});
  // Takes the element's position in the class, not its user ID; the row shows 1001. A repeated
  // call is not filtered out, so callers that want one row must check the flag themselves.
  erode_element_(1, kHexl, 6);
  erode_element_(1, kHexl, 6);
  EXPECT_EQ(rows(), (std::vector<std::string>{row(1001, 101, 6), row(1001, 101, 6)}));
  EXPECT_EQ(fail(1), 1);
}

TEST_F(SpineStage, OtherClassCodesFailNoElement) {
  build({38}, {1});
  erode_element_(1, 100, 4);
  EXPECT_EQ(fail(1), 0);
  // The 18 header lines plus one row: the erosion is listed, but the hexl element with the same
  // number keeps its flag.
  EXPECT_EQ(list_lines().size(), 19u);
}

// Many elements over three runs (long enough to run in parallel) with scattered NaN increments and
// pending codes: 1 and 4 threads give the same list, states and energies.
TEST_F(SpineStage, ThreadCountDoesNotChangeTheResult) {
  auto outcome = [this](int threads) {
    std::vector<int32_t> parts;
    for (int32_t e = 0; e < 6000; ++e) parts.push_back(e < 2500 ? 1 : (e < 5000 ? 2 : 3));
    build({38, 38, 38}, parts);
    // Elements 7, 20, 33 and so on, with the point and component varying. Some, such as element
    // 124, also get a pending code below, so both ways of eroding meet in one element.
    for (int32_t e = 7; e <= 6000; e += 13) deps(e, 1 + e % kNip, 1 + e % 6) = kNaN;
    // The codes run from 2 to 9, avoiding 1, which would mark the element as already failed.
    for (int32_t e = 5; e <= 6000; e += 17) fail(e) = 2 + e % 8;
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    run();
    omp_set_num_threads(before);
    std::vector<double> result;
    for (int32_t e = 1; e <= 6000; ++e) result.push_back(fail(e));
    for (int32_t p = 1; p <= 3; ++p) result.push_back(rdata(p, 12));
    std::vector<std::string> lines = rows();
    // The rows are read first; then the list is closed and removed so that the next call starts a
    // new one and its rows do not mix with these.
    close_eroded_element_list_();
    std::filesystem::remove(folder_ / "eroded_elements.info");
    return std::make_pair(result, lines);
  };
  const auto one = outcome(1);
  const auto four = outcome(4);
  EXPECT_EQ(one.first, four.first);
  EXPECT_EQ(one.second, four.second);
  // Two empty lists would also compare equal, so this makes sure that erosions took place.
  EXPECT_GT(one.second.size(), 30u);
}

}  // namespace

namespace {

// Elastic (type 1) and Johnson-Cook (type 2) parts through the start-up and
// one cycle of the dispatch.
class SpineElastic : public SpineStage {
 protected:
  // build() must run first, since it would overwrite the history, stresses and increments replaced
  // here. Stress and increments are set to zero so that the expected values follow from the strain
  // a test applies.
  void build_models(const std::vector<int32_t>& types, const std::vector<int32_t>& parts) {
    build(types, parts);
    const int32_t ne = static_cast<int32_t>(parts.size());
    const double young = 210e9, nu = 0.3;
    for (size_t m = 0; m < types.size(); ++m) {
      // The record is 200 consecutive entries, so r counts from 0: r[41] and r[42] hold the shear
      // modulus and r[43] the bulk modulus.
      double* r = &db_at(slot::ip_mat_parm, 200LL * static_cast<int64_t>(m) + 1);
      r[0] = 7850.0, r[1] = young, r[2] = nu;
      r[41] = r[42] = young / (2.0 * (1.0 + nu));
      r[43] = young / (3.0 * (1.0 - 2.0 * nu));
      if (types[m] == 2) r[6] = 3.5e8, r[7] = 2.75e8, r[8] = 0.36, r[12] = 1e20, r[13] = 1.0;
    }
    int32_t width = 0;
    // The widest type sets the block size for all elements, which keeps the start positions evenly
    // spaced when types are mixed.
    for (int32_t t : types) width = std::max(width, number_of_state_variables_[t - 1]);
    std::vector<int32_t> lochis;
    for (int32_t e = 1; e <= ne; ++e) lochis.push_back(1 + (e - 1) * kNip * width);
    put(class_arrays(kHexl).lochis, lochis);
    put(class_arrays(kHexl).history, std::vector<double>(kNip * width * ne + 1, 0.0));
    put(class_arrays(kHexl).stress, std::vector<double>(6LL * kNip * ne, 0.0));
    put(slot::ip_hexl_deps, std::vector<double>(6LL * kNip * ne, 0.0));
    ig(kMaterialCount) = static_cast<int32_t>(types.size());
  }
  static double stiffness(int32_t e, int32_t column) {
    return db_at(class_arrays(kHexl).stiffness, 6LL * (e - 1) + column);
  }
};

TEST_F(SpineElastic, StartUpWritesTheStiffnessRecords) {
  build_models({1, 2}, {1, 2});
  fail(2) = 0;
  init_mat_main_();
  // With nu = 0.3, 2 (1 + nu) = 2.6 and 3 (1 - 2 nu) = 1.2.
  const double g = 210e9 / 2.6, k = 210e9 / 1.2;
  EXPECT_DOUBLE_EQ(stiffness(1, 1), g);
  EXPECT_DOUBLE_EQ(stiffness(1, 2), k);
  EXPECT_EQ(stiffness(1, 3), 0.0);  // no viscosity
  EXPECT_DOUBLE_EQ(stiffness(2, 1), g);
  EXPECT_DOUBLE_EQ(stiffness(2, 2), k);
  // The Johnson-Cook record defaults were applied once before the points.
  EXPECT_EQ(db_at(slot::ip_mat_parm, 200 + 16 + 1), 1.0);
  // These entries are r[16] and r[17] of the second record. build_models() leaves them at zero, so
  // the 1.0 comes from the start-up.
  EXPECT_EQ(db_at(slot::ip_mat_parm, 200 + 17 + 1), 1.0);
}

TEST_F(SpineElastic, FailedElementsKeepTheirStartState) {
  build_models({1}, {1, 1});
  fail(2) = 1;
  init_mat_main_();
  // Zero is the value from build(), which shows that the start-up skipped the failed element.
  EXPECT_EQ(stiffness(2, 1), 0.0);
  EXPECT_GT(stiffness(1, 1), 0.0);
}

// Uniaxial strain increment: sigma_xx = (K + 4G/3) eps, sigma_yy = (K - 2G/3) eps.
TEST_F(SpineElastic, UniaxialStrainThroughTheDispatch) {
  build_models({1, 2}, {1, 1, 2});
  init_mat_main_();
  const double eps = 1e-4;
  for (int32_t e = 1; e <= 3; ++e)
    for (int32_t p = 1; p <= kNip; ++p) deps(e, p, 1) = eps, strain(e, p, 1) = eps;
  rg(kTimeStep) = 1e-7;
  run();
  const double g = 210e9 / 2.6, k = 210e9 / 1.2;
  for (int32_t e = 1; e <= 3; ++e)
    for (int32_t p = 1; p <= kNip; ++p) {
      // With these moduli sigma_xx is about 2.83e7 and sigma_yy about 1.21e7. Both types must
      // agree, so the Johnson-Cook part stays elastic at this strain.
      EXPECT_NEAR(stress(e, p, 1), (k + 4.0 * g / 3.0) * eps, 1e-6 * k * eps) << e;
      EXPECT_NEAR(stress(e, p, 2), (k - 2.0 * g / 3.0) * eps, 1e-6 * k * eps) << e;
    }
  EXPECT_DOUBLE_EQ(stiffness(1, 1), g);
  EXPECT_DOUBLE_EQ(stiffness(1, 2), k);
  EXPECT_TRUE(rows().empty());
  // Work of the cycle: half before (zero stress) plus half after.
  const double work = 0.5 * (k + 4.0 * g / 3.0) * eps * eps * 0.125 * 2 * kNip;
  EXPECT_NEAR(rdata(1, 12), work, 1e-9 * work);
}

}  // namespace

namespace {

using SpineServices = SpineStage;

TEST_F(SpineServices, StateNamesAreStoredWithTheirPrefix) {
  mat_user_set_state_name_(2, 1, "strain");
  EXPECT_EQ(user_variable_.flags[1][0], 1);
  // The names are fixed-width fields. The long name below fills all 40 characters with no
  // terminator, so a field must be read by its width and not as a C string.
  const std::string name(user_variable_.names[1][0], kUserMaterialNameWidth);
  EXPECT_EQ(name.substr(0, 13), std::string("User: strain") + '\0');
  mat_user_set_state_name_(2, 50, std::string(60, 'x'));
  const std::string cut(user_variable_.names[1][49], kUserMaterialNameWidth);
  EXPECT_EQ(cut, "User: " + std::string(34, 'x'));
}

TEST_F(SpineServices, DamageDeclarations) {
  // User material 1 is type 10, index 9 here. The damage position is checked against this count,
  // so it must be set before the declaration.
  number_of_state_variables_[9] = 10;
  mat_user_set_damage_(1, 5, 1, 0);
  EXPECT_EQ(location_of_damage_level_[9], 5);
  // The table has a second half, offset by kMaterialTypeSlots, that must receive the same
  // position.
  EXPECT_EQ(location_of_damage_level_[kMaterialTypeSlots + 9], 5);
  EXPECT_EQ(user_variable_.damage[0], 1);
  mat_user_set_damage_(1, 5, 1, 7);
  // A nonzero last argument is stored negated in place of the plain flag 1.
  EXPECT_EQ(user_variable_.damage[0], -7);
}

using SpineServicesDeath = SpineStage;
TEST_F(SpineServicesDeath, OutOfRangeDeclarationsStop) {
  number_of_state_variables_[9] = 10;
  // Position 11 exceeds the 10 declared variables; the next lines try a material number that is
  // too high, a name index past the 50 accepted above, and material 0.
  EXPECT_STOP_SAYING(mat_user_set_damage_(1, 11, 1, 0), "Invalid value");
  EXPECT_STOP_SAYING(mat_user_set_damage_(11, 1, 1, 0), "Invalid value");
  EXPECT_STOP_SAYING(mat_user_set_state_name_(1, 51, "x"), "Invalid value");
  EXPECT_STOP_SAYING(mat_user_set_state_name_(0, 1, "x"), "Invalid value");
}

TEST_F(SpineServices, ReActivationClearsTheFailedFlag) {
  build({38}, {1, 1});
  fail(2) = 1;
  re_activate_element_(2, kHexl);
  EXPECT_EQ(fail(2), 0);
  // The flag reports that the set of active elements has changed.
  EXPECT_EQ(ig(kTopologyChanged), 1);
}

// The file is opened at the first call, also when that is not at the start.
TEST_F(SpineServices, FailureProbabilityFileOpensAtTheFirstCall) {
  build({38}, {1});
  rg(kStartTime) = 0.0;
  rg(kAsciiInterval) = 1e-3;
  // The accumulator already equals the interval, so output is due at this call.
  rg(kAsciiAccumulator) = 1e-3;
  quenrel_failure_(999);  // no element of the part
  // Closed before reading so that the buffered text is in the file.
  close_quenrel_file_();
  std::ifstream in(folder_ / "quenrel.out");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(43, ' ') + "#! Time");
  EXPECT_EQ(lines[1], std::string(25, ' ') + "#! Probability of failure");
  // Even with no matching element a row is written, with the current time and a probability of 0.
  EXPECT_EQ(lines[2], " 0.0015 0");
}

}  // namespace

namespace {

// The stage entry walks the classes with elements only.
TEST_F(SpineStage, StageEntryUpdatesTheClassesWithElements) {
  build({38}, {1, 1});
  deps(2, 2, 2) = kNaN;
  // Called without class arguments, unlike run(), so the stage itself must find that the hexl
  // class has elements and pass its arrays on.
  mat_main_();
  EXPECT_EQ(fail(2), 1);
  EXPECT_EQ(rows(), std::vector<std::string>{row(1002, 101, 8)});
}

}  // namespace
