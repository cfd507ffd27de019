// The material kernels shared by the GPU models: the failure check by
// element class, the stiffness reductions, the history copies by material
// type and damage model, the elastic trial updates and the curve lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "element_classes.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/material_model.h"
#include "gpu/launch_fixture.h"
#include "material_layout.h"

namespace {

class MatGlobalKernels : public GpuLaunchFixture {};

// The fixed seed makes a run repeatable, and values from -5 to 5 mix signs, so a reduction that
// wrongly started from 0 would differ from the plain loop.
std::vector<double> random_values(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-5.0, 5.0);
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

// Per class: element 0 with as many failed points as the class tolerates,
// element 1 with one more, element 2 eroded (code 3) with every point
// failed, element 3 active (status -1) without a failed point.
TEST_F(MatGlobalKernels, FailureCheckErodesPastTheClassThreshold) {
  // Indexed by element class; entry 0 is a filler because the classes count from 1. Class 2
  // tolerates 1 failed point, so its element 1 gets 2 and must erode.
  const int32_t tolerated[10] = {0, 0, 1, 0, 5, 1, 15, 0, 1, 6};
  for (int32_t cls = 1; cls <= 9; ++cls) {
    SCOPED_TRACE(cls);
    const uint64_t ngp = static_cast<uint64_t>(kClassPoints[cls]);
    // One flag per point, the four elements back to back. Element 3 keeps the zeros set here.
    std::vector<int32_t> failed(4 * ngp, 0);
    // The failed points of elements 0 and 1 sit at the end of the element.
    for (int32_t k = 0; k < tolerated[cls]; ++k) failed[ngp - 1 - k] = 1;
    // The bound is inclusive, which gives the one point more than the class tolerates. The flags
    // run backwards from the element's last point, so a class needs at least tolerated + 1 points,
    // or they would spill into element 0.
    for (int32_t k = 0; k <= tolerated[cls]; ++k) failed[2 * ngp - 1 - k] = 1;
    // With all its points failed, element 2 would be eroded again if the check ignored its code;
    // keeping 3 rather than 4 shows that an eroded element is left alone.
    for (uint64_t k = 2 * ngp; k < 3 * ngp; ++k) failed[k] = 1;
    DeviceArray<int32_t> points(failed);
    DeviceArray<int32_t> status(std::vector<int32_t>{0, 0, 3, -1});
    kernelMatCheckFailure(points.get(), status.get(), ngp, 4 * ngp, static_cast<uint64_t>(cls));
    // Kernel launches are asynchronous, so the results are compared after this wait, which also
    // returns an error raised while the kernel ran.
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    // 4 is the code this check writes when it erodes an element. The active element goes in as -1
    // and is expected back as 0.
    EXPECT_EQ(status.read(), (std::vector<int32_t>{0, 4, 3, 0}));
  }
}

TEST_F(MatGlobalKernels, FailureCheckNamedCases) {
  struct Case {
    uint64_t cls;
    std::vector<int32_t> failed;
    int32_t status_before, status_after;
  };
  const Case cases[] = {
      {2, {0, 0, 1, 0, 0, 0, 0, 0}, 0, 0},  // hexl, one failed point
      {2, {0, 1, 0, 0, 0, 0, 1, 0}, 0, 4},  // hexl, two
      {1, {1}, 0, 4},                       // tetl, its point
      {1, {0}, 0, 0},
      {2, {1, 1, 1, 1, 1, 1, 1, 1}, 3, 3},  // eroded by another code: kept
  };
  for (const Case& c : cases) {
    DeviceArray<int32_t> points(c.failed);
    DeviceArray<int32_t> status(std::vector<int32_t>{c.status_before});
    // Each case is a single element, so the flag count serves both as points per element and as
    // total points.
    kernelMatCheckFailure(points.get(), status.get(), c.failed.size(), c.failed.size(), c.cls);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_EQ(status.read()[0], c.status_after);
  }
  // A class outside 1 to 9 launches nothing and reports nothing.
  DeviceArray<int32_t> points(std::vector<int32_t>{1});
  DeviceArray<int32_t> status(std::vector<int32_t>{0});
  // Class 10 is the first one past the valid range. The one point is flagged as failed, so an
  // erosion would show as a changed status.
  const std::string errors =
      stderr_of([&] { kernelMatCheckFailure(points.get(), status.get(), 1, 1, 10); });
  EXPECT_EQ(status.read()[0], 0);
  EXPECT_EQ(errors, "");
  EXPECT_FALSE(getPendingTermination());
}

// Reductions over each element's points into its stiffness slots, against a
// plain loop; the slots not written keep their values.
TEST_F(MatGlobalKernels, StiffnessReductionsPerElement) {
  for (int32_t cls = 1; cls <= 9; ++cls) {
    SCOPED_TRACE(cls);
    const uint64_t ngp = static_cast<uint64_t>(kClassPoints[cls]);
    const uint64_t elements = 37, n = elements * ngp;  // several blocks, the last partial
    // Different seeds keep the three inputs apart, so a kernel that reads the wrong array fails.
    // The random start values of the output reveal a write to a slot that should stay as it was.
    const std::vector<double> a = random_values(n, 1), b = random_values(n, 2),
                              c = random_values(n, 3), before = random_values(6 * elements, 4);
    DeviceArray<double> da(a), db(b), dc(c), out(before), out_elastic(before);
    // The third argument picks the slot of the six per element. Both reductions share one output
    // array but write different slots, 2 and 5, so neither disturbs the other.
    kernelMatStiffMax(da.get(), out.get(), 2, ngp, n, cls, nullptr);
    kernelMatStiffMin(db.get(), out.get(), 5, ngp, n, cls, nullptr);
    kernelMatStiffMaxElastic(da.get(), db.get(), dc.get(), out_elastic.get(), ngp, n, cls);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    std::vector<double> expected = before, expected_elastic = before;
    for (uint64_t e = 0; e < elements; ++e) {
      // Starting from the element's first point instead of 0 keeps the maximum right when its
      // values are all negative: -3 and -1 give -1.
      double amax = a[e * ngp], bmin = b[e * ngp], bmax = b[e * ngp];
      for (uint64_t q = e * ngp; q < (e + 1) * ngp; ++q) {
        amax = std::max(amax, a[q]);
        bmin = std::min(bmin, b[q]);
        bmax = std::max(bmax, b[q]);
      }
      expected[6 * e + 2] = amax;
      expected[6 * e + 5] = bmin;
      expected_elastic[6 * e + 0] = amax;
      expected_elastic[6 * e + 1] = bmax;
      // The third input is not reduced: the value of the element's first point is taken as it is.
      expected_elastic[6 * e + 3] = c[e * ngp];
    }
    // Exact equality is right here, since a maximum or minimum returns one of its inputs without
    // rounding.
    EXPECT_EQ(out.read(), expected);
    EXPECT_EQ(out_elastic.read(), expected_elastic);
  }
}

// History of n points of a type, slot k of point p = 1000 p + k.
std::vector<double> history_of(int nhv, uint64_t n) {
  // The slots of a point lie together, point after point. Slot 3 of point 2 is 2003.25; with fewer
  // than 1000 slots per point no two entries are equal, so a copy from the wrong slot or point is
  // noticed.
  std::vector<double> h(static_cast<std::size_t>(nhv) * n);
  for (uint64_t p = 0; p < n; ++p)
    for (int k = 0; k < nhv; ++k) h[p * nhv + k] = 1000.0 * static_cast<double>(p) + k + 0.25;
  return h;
}

// Expected output of a copy kernel: one slot of each point, narrowed to float. The values of
// history_of stay exact in float for the 300 points used here, the largest being below 300000 with
// a fraction of .25.
std::vector<float> as_floats(const std::vector<double>& h, int nhv, int slot, uint64_t n) {
  std::vector<float> v(n);
  for (uint64_t p = 0; p < n; ++p) v[p] = static_cast<float>(h[p * nhv + slot]);
  return v;
}

TEST_F(MatGlobalKernels, PlasticStrainAndDamageByTypeAndDamageModel) {
  // Being constexpr, n can be used in the lambdas below although they capture nothing.
  constexpr uint64_t n = 300;
  struct Case {
    std::string what;
    // The kernels are given the type but not nhv, so nhv here must equal the slot count the device
    // assumes for that type; otherwise points after the first would be compared with the wrong
    // entries.
    int type, nhv;
    std::function<void(float*, const double*)> run;
    int slot;  // -1: the output keeps its values
  };
  // Slots count from 0. In the damage rows the number after the type is the damage model, which
  // for metal decides between slots 2 and 3; the split kernel takes no model.
  const Case cases[] = {
      {"eps metal", 3, 31,
       [](float* o, const double* h) { kernelMatExtractEqPlStrain(o, h, n, 3, nullptr); }, 0},
      {"eps JC field", 29, 22,
       [](float* o, const double* h) { kernelMatExtractEqPlStrain(o, h, n, 29, nullptr); }, 16},
      {"eps trip", 48, 28,
       [](float* o, const double* h) { kernelMatExtractEqPlStrain(o, h, n, 48, nullptr); }, 20},
      // The host layout gives soil, Hoek-Brown, fabric and foam no plastic strain.
      {"eps soil", 7, 5,
       [](float* o, const double* h) { kernelMatExtractEqPlStrain(o, h, n, 7, nullptr); }, -1},
      {"eps hoek-brown", 42, 2,
       [](float* o, const double* h) { kernelMatExtractEqPlStrain(o, h, n, 42, nullptr); }, -1},
      {"eps fabric", 44, 38,
       [](float* o, const double* h) { kernelMatExtractEqPlStrain(o, h, n, 44, nullptr); }, -1},
      {"eps foam", 22, 10,
       [](float* o, const double* h) { kernelMatExtractEqPlStrain(o, h, n, 22, nullptr); }, -1},
      {"eps elastic", 1, 10,
       [](float* o, const double* h) { kernelMatExtractEqPlStrain(o, h, n, 1, nullptr); }, -1},
      {"eps unknown type", 6, 27,
       [](float* o, const double* h) { kernelMatExtractEqPlStrain(o, h, n, 6, nullptr); }, -1},
      // Metal: model 1 slot 2, model 8 slot 3 (larger slot; history rises with k).
      {"damage metal model 1", 3, 31,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 3, 1, nullptr); }, 2},
      {"damage metal model 8", 3, 31,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 3, 8, nullptr); }, 3},
      {"damage metal model 2", 3, 31,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 3, 2, nullptr); }, 3},
      {"damage metal model 12", 3, 31,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 3, 12, nullptr); }, 3},
      {"damage HSS model 8 (one slot)", 50, 25,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 50, 8, nullptr); }, 4},
      {"damage yeoh", 62, 30,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 62, 1, nullptr); }, 0},
      // The damage columns of the host layout, which the host reads while the
      // stresses are on the device.
      {"damage soil", 7, 5,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 7, 1, nullptr); }, 4},
      {"damage orthotropic", 9, 20,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 9, 0, nullptr); }, 19},
      {"damage cable", 35, 2,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 35, 0, nullptr); }, 1},
      {"damage hybrix", 43, 17,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 43, 0, nullptr); }, 11},
      {"damage fabric", 44, 38,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 44, 0, nullptr); }, 2},
      {"damage hot forming", 56, 19,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 56, 3, nullptr); }, 3},
      {"damage hoek-brown (none)", 42, 2,
       [](float* o, const double* h) { kernelMatExtractDamage(o, h, n, 42, 0, nullptr); }, -1},
      {"split ceramic", 31, 6,
       [](float* o, const double* h) { kernelMatExtractDamageSplit(o, h, n, 31, nullptr); }, 4},
      {"split concrete 2021", 60, 21,
       [](float* o, const double* h) { kernelMatExtractDamageSplit(o, h, n, 60, nullptr); }, 20},
      {"split metal", 3, 31,
       [](float* o, const double* h) { kernelMatExtractDamageSplit(o, h, n, 3, nullptr); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> h = history_of(c.nhv, n);
    // The history has no negative entry, so a -7 left in the output proves that the point was not
    // written.
    const std::vector<float> before(n, -7.0f);
    DeviceArray<double> dh(h);
    DeviceArray<float> out(before);
    const std::string errors = stderr_of([&] { c.run(out.get(), dh.get()); });
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_EQ(out.read(), c.slot >= 0 ? as_floats(h, c.nhv, c.slot, n) : before);
    // Applies to the rows with slot -1 as well: a type without the requested variable is passed
    // over silently, not reported as an error.
    EXPECT_EQ(errors, "");
  }
}

// The device layouts read the variables of the host layout: the history
// count, the plastic strain and the damage the host's queries read (damage
// column 1; the types whose damage output is their split damage name that
// column 2 instead).
TEST(MatGlobalLayouts, RowsReadTheHostLayout) {
  // Must come before the reads of the host tables below. Each test that compares with the host
  // calls it itself, so none depends on another having run first.
  set_history_layout_();
  const std::set<int32_t> split_output = {47, 53, 55, 59, 61};
  for (const gpu_material::global::HistoryLayout& l : gpu_material::global::kHistoryLayouts) {
    SCOPED_TRACE(l.type);
    // A host count of 0 is compared as 1, so a device row has at least one slot.
    EXPECT_EQ(l.nhv, std::max(1, number_of_state_variables_[l.type - 1]));
    // Host locations count from 1 and device slots from 0. A host location of 0, meaning none,
    // becomes -1, the device's mark for no slot.
    EXPECT_EQ(l.plastic, location_of_plastic_strain_level_[l.type - 1] - 1);
    if (split_output.count(l.type) != 0)
      EXPECT_EQ(l.split, damage_slot(l.type, 2) - 1);
    else
      EXPECT_EQ(l.damage, damage_slot(l.type, 1) - 1);
  }
}

TEST_F(MatGlobalKernels, DamageRuleTakesTheLargerForModels2And12) {
  // Slot 2 above slot 3 at every point: models 2 and 12 take slot 2.
  constexpr uint64_t n = 5;
  std::vector<double> h(31 * n, 0.0);
  // At point 0 slot 2 holds 0.5 and at point 4 it holds 0.9, against 0.25 in slot 3. This reverses
  // the rising history of the test by type, where the larger value was in slot 3.
  for (uint64_t p = 0; p < n; ++p) h[31 * p + 2] = 0.5 + 0.1 * p, h[31 * p + 3] = 0.25;
  DeviceArray<double> dh(h);
  // Models 8 and 1 are the contrast: 8 must return slot 3 although it is the smaller, and 1 reads
  // slot 2 whatever slot 3 holds.
  for (int model : {2, 12, 8, 1}) {
    // A new output for each model, so that a value left by the previous one cannot pass as a
    // result.
    DeviceArray<float> out(n);
    kernelMatExtractDamage(out.get(), dh.get(), n, 3, model, nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const std::vector<float> got = out.read();
    for (uint64_t p = 0; p < n; ++p)
      EXPECT_EQ(got[p], static_cast<float>(model == 8 ? 0.25 : 0.5 + 0.1 * p)) << model;
  }
}

TEST_F(MatGlobalKernels, TemperatureCopiesOfFluidAndRigid) {
  constexpr uint64_t n = 7;
  std::vector<double> t(n);
  for (uint64_t p = 0; p < n; ++p) t[p] = 290.0 + p;
  // Fluid: three doubles per point, the temperature in slot 0.
  {
    const std::vector<double> h = history_of(3, n);
    DeviceArray<double> dh(h), dt(t), back(std::vector<double>(n, 0.0));
    // Both thermal kernels take the per-point temperatures first and the history second; here the
    // first is the source, in the extract call it is the destination.
    kernelMatModifyThermal(dt.get(), dh.get(), n, 8, nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    std::vector<double> expected = h;
    // Slots 1 and 2 of each point must come through the copy unchanged.
    for (uint64_t p = 0; p < n; ++p) expected[3 * p] = t[p];
    EXPECT_EQ(dh.read(), expected);
    // Reads back the history just modified, so it has to follow the check above and must return
    // the temperatures that were put in.
    kernelMatExtractThermal(back.get(), dh.get(), n, 8, nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_EQ(back.read(), t);
  }
  // Rigid: one double per point; only the copy into the history exists.
  {
    DeviceArray<double> dh(std::vector<double>(n, 1.0)), dt(t), back(std::vector<double>(n, -1.0));
    kernelMatModifyThermal(dt.get(), dh.get(), n, 4, nullptr);
    // Runs after the history has received the temperatures, so an extraction that did happen would
    // replace the -1 values with 290 and up.
    kernelMatExtractThermal(back.get(), dh.get(), n, 4, nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_EQ(dh.read(), t);
    EXPECT_EQ(back.read(), std::vector<double>(n, -1.0));
  }
  // Metal: slot 1 of 31.
  {
    const std::vector<double> h = history_of(31, n);
    DeviceArray<double> dh(h), back(std::vector<double>(n, 0.0));
    kernelMatExtractThermal(back.get(), dh.get(), n, 3, nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    std::vector<double> expected(n);
    // Point 2 is expected to give 2001.25, its slot 1.
    for (uint64_t p = 0; p < n; ++p) expected[p] = h[31 * p + 1];
    EXPECT_EQ(back.read(), expected);
  }
}

// Elastic trial updates on two hexl elements (16 points), element 1 eroded.
struct ElasticCase {
  std::string what;
  // Three normal components, then three shears. The shears are engineering strains, twice the
  // tensor component, which is why 2e-3 changes the stress by 2 G times 1e-3.
  std::array<double, 6> increment;
  double g, k;
  std::array<double, 6> stress_change;  // of an active point
  double aux;                           // rate or volumetric increment written
};

TEST_F(MatGlobalKernels, ElasticTrialUpdate) {
  constexpr uint64_t ngp = 8, n = 16;
  constexpr double dt = 2.0e-7, G = 80e9, K = 160e9;
  const std::array<double, 6> deviatoric = {1e-3, -1e-3, 0.0, 2e-3, 0.0, 0.0};
  // Equivalent strain rate sqrt(2/3 e:e) / dt of the deviatoric increment. The shear enters as its
  // tensor half, 1e-3, and counts twice for symmetry: sqrt(2/3 * 4e-6) = 1.633e-3, divided by 2e-7
  // about 8165.
  const double rate = std::sqrt(2.0 / 3.0 * (1e-6 + 1e-6 + 2.0 * 1e-6)) / dt;
  // The deviatoric increment has trace 0, so K adds nothing and the first normal stress changes by
  // 2 * 80e9 * 1e-3 = 1.6e8. The volumetric one has trace 3e-3 and gives K * 3e-3 = 4.8e8 on each
  // normal component.
  const ElasticCase cases[] = {
      {"G = K = 0 leaves the stress, rate written", deviatoric, 0.0, 0.0, {}, rate},
      {"deviatoric increment",
       deviatoric,
       G,
       K,
       {2 * G * 1e-3, -2 * G * 1e-3, 0, 2 * G * 1e-3, 0, 0},
       rate},
      {"pure volumetric increment: rate 0",
       {1e-3, 1e-3, 1e-3, 0, 0, 0},
       G,
       K,
       {K * 3e-3, K * 3e-3, K * 3e-3, 0, 0, 0},
       0.0},
  };
  for (const ElasticCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A random starting stress shows that the update adds to the old stress instead of replacing
    // it.
    std::vector<double> inc(6 * n), stress = random_values(6 * n, 9);
    for (uint64_t p = 0; p < n; ++p)
      for (int i = 0; i < 6; ++i) inc[6 * p + i] = c.increment[i];
    DeviceArray<int32_t> status(std::vector<int32_t>{0, 3});
    // Starting at -1 separates a rate of 0 that was written from an entry that was never touched,
    // which the volumetric case relies on.
    DeviceArray<double> dinc(inc), ds(stress), aux(std::vector<double>(n, -1.0));
    // The 1 after the aux array asks for the rate to be written; the "no rate" variant of the next
    // test passes 0 there and expects aux to be left alone.
    kernelMatElasticUpdate(status.get(), dinc.get(), ds.get(), aux.get(), 1, ngp, c.g, c.k, dt, n,
                           nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const std::vector<double> s = ds.read(), r = aux.read();
    for (uint64_t p = 0; p < n; ++p) {
      // Points 0 to 7 belong to element 0. The rest belong to the eroded element and must keep
      // both stress and aux.
      const bool active = p < ngp;
      EXPECT_EQ(r[p], active ? c.aux : -1.0) << p;
      // The tolerance grows with the expected change: about 0.16 for a change of 1.6e8, but 1e-9
      // where no change is expected.
      for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(s[6 * p + i], stress[6 * p + i] + (active ? c.stress_change[i] : 0.0),
                    1e-9 * (1.0 + std::fabs(c.stress_change[i])))
            << p << " " << i;
    }
  }
}

TEST_F(MatGlobalKernels, ElasticUpdateVariants) {
  // With one point per element, each point has its own status entry.
  constexpr uint64_t ngp = 1, n = 3;
  constexpr double dt = 1e-6, G = 10.0, K = 30.0;
  const std::vector<double> inc = {1e-3, 2e-3, 3e-3, 4e-3, 0,    0,    1e-3, 2e-3, 3e-3,
                                   4e-3, 0,    0,    1e-3, 2e-3, 3e-3, 4e-3, 0,    0};
  // The mean strain is 6e-3 / 3 = 2e-3, which leaves the deviator (-1e-3, 0, 1e-3) and a tensor
  // shear of 2e-3. The sum is 10e-6, so the rate is about 2582.
  const double tr = 6e-3, rate = std::sqrt(2.0 / 3.0 * (1e-6 + 0 + 1e-6 + 2 * 4e-6)) / dt;
  // With G = 10 the changes are -0.02, 0, 0.02 and 0.04, without the pressure part.
  const std::vector<double> dev_change = {2 * G * -1e-3, 0.0, 2 * G * 1e-3, 2 * G * 2e-3, 0, 0};
  struct Variant {
    std::string what;
    // The arguments are status, strain increments, stress, aux and history; a variant leaves
    // unnamed the ones its kernel does not take.
    std::function<void(const int32_t*, const double*, double*, double*, double*)> run;
    // True if the kernel also adds the volumetric stress K * tr = 30 * 6e-3 = 0.18 to the three
    // normal components. The granular and HJC updates take no K and change the deviatoric stress
    // alone.
    bool bulk;
    double aux;  // NaN: aux untouched
  };
  // Aux means different things by kernel: the granular update writes the volumetric increment tr
  // there, the HJC and JC field updates the strain rate.
  const Variant variants[] = {
      {"granular",
       [&](const int32_t* st, const double* i, double* s, double* a, double*) {
         kernelMatElasticUpdateGranular(st, i, s, a, ngp, n, G, nullptr);
       },
       false, tr},
      {"HJC concrete",
       [&](const int32_t* st, const double* i, double* s, double* a, double*) {
         kernelMatElasticUpdateHJCConcrete(st, i, s, a, ngp, n, G, dt, nullptr);
       },
       false, rate},
      {"foam",
       [&](const int32_t* st, const double* i, double* s, double*, double*) {
         kernelMatElasticUpdateFoam(st, i, s, ngp, n, nullptr, G, K);
       },
       true, NAN},
      {"no rate",
       [&](const int32_t* st, const double* i, double* s, double* a, double*) {
         kernelMatElasticUpdate(st, i, s, a, 0, ngp, G, K, dt, n, nullptr);
       },
       true, NAN},
      {"JC field (G, K from history slots 1, 2)",
       [&](const int32_t* st, const double* i, double* s, double* a, double* h) {
         kernelMatElasticUpdateJCField(st, i, s, a, h, ngp, dt, n, nullptr);
       },
       true, rate},
  };
  std::vector<double> history(22 * n, 0.0);
  // The JC field update gets no moduli as arguments, so each point's history must hold them. They
  // equal the constants used by the other variants, and the same stresses are expected.
  for (uint64_t p = 0; p < n; ++p) history[22 * p + 1] = G, history[22 * p + 2] = K;
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    // Zero and negative status both count as active, a positive one as eroded. So points 0 and 2
    // are updated and point 1 is skipped.
    DeviceArray<int32_t> status(std::vector<int32_t>{0, 1, -2});
    DeviceArray<double> dinc(inc), ds(std::vector<double>(6 * n, 1.0)),
        aux(std::vector<double>(n, -1.0)), dh(history);
    v.run(status.get(), dinc.get(), ds.get(), aux.get(), dh.get());
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const std::vector<double> s = ds.read(), a = aux.read();
    for (uint64_t p = 0; p < n; ++p) {
      const bool active = p != 1;
      // NaN is unequal even to itself, so the mark for an untouched aux has to be found with isnan
      // rather than by comparison.
      const double expected_aux = std::isnan(v.aux) || !active ? -1.0 : v.aux;
      EXPECT_NEAR(a[p], expected_aux, 1e-12 * std::fabs(expected_aux)) << p;
      for (int i = 0; i < 6; ++i) {
        const double change = dev_change[i] + (v.bulk && i < 3 ? K * tr : 0.0);
        EXPECT_NEAR(s[6 * p + i], 1.0 + (active ? change : 0.0), 1e-12) << p << " " << i;
      }
    }
  }
}

// Curve directory of two records (words 2 and 3: first and last point) and
// their points: record 1 (0,0) (1,10) (2,30); record 2 (1,5) (1,9) (2,11).
TEST(MatGlobalCurve, LookupExtrapolatesAndTakesTheSecondOrdinateOfEqualAbscissas) {
  std::vector<int32_t> index(20, 0);
  // A record is ten words long, so the second one starts at word 10. Point numbers count from 1:
  // record 2 uses points 4 to 6, and point 4 is the pair at values[6] and values[7].
  index[1] = 1, index[2] = 3, index[11] = 4, index[12] = 6;
  const std::vector<double> values = {0, 0, 1, 10, 2, 30, 1, 5, 1, 9, 2, 11};
  struct Case {
    int32_t curve;
    double x, y;
  };
  // The curve number counts from 0 here. At x = 3 the last segment, of slope 20, goes on to 30 +
  // 20 = 50; on the second curve x = 2.5 gives 11 + 0.5 * 2 = 12. These numbers are exact in
  // binary, so the results can be compared for equality.
  const Case cases[] = {
      {0, 0.5, 5.0},  {0, 1.0, 10.0},
      {0, 1.5, 20.0}, {0, -1.0, -10.0},  // below the first abscissa: along the first segment
      {0, 3.0, 50.0},                    // beyond the last: along the last segment
      {1, 0.5, 9.0},                     // first segment of equal abscissas: its second ordinate
      {1, 1.5, 10.0}, {1, 2.5, 12.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gpu_material::global::curve_value(index.data(), values.data(), c.curve, c.x), c.y)
        << c.curve << " " << c.x;
  // The host material bodies' lookup is the same function.
  const TabulatedCurves host{index.data(), values.data()};
  // The host lookup counts curves from 1, hence the + 1.
  for (const Case& c : cases)
    EXPECT_EQ(host.value(c.curve + 1, c.x),
              gpu_material::global::curve_value(index.data(), values.data(), c.curve, c.x));
}

TEST(MatGlobalLayout, SlotsLieInsideTheHistory) {
  for (const auto& l : gpu_material::global::kHistoryLayouts) {
    SCOPED_TRACE(l.type);
    for (int32_t s : {l.plastic, l.temperature, l.damage, l.damage_b, l.split}) {
      // -1 stands for a variable the type does not have; any other slot must lie below the history
      // count, or a copy would reach into the next point's history.
      EXPECT_GE(s, -1);
      EXPECT_LT(s, l.nhv);
    }
  }
  // A count of 0 marks a type without a device layout. No row of the table may have it, since
  // RowsReadTheHostLayout requires at least 1.
  EXPECT_EQ(gpu_material::global::history_layout(52).nhv, 0);
}

// A model is thermal exactly when its layout has a temperature slot to copy,
// and the registry names the same slot.
TEST(MatGlobalLayout, AgreesWithTheRegistryProperties) {
  for (const auto& l : gpu_material::global::kHistoryLayouts) {
    SCOPED_TRACE(l.type);
    const MatProperties p = material.getProperties(l.type);
    EXPECT_EQ(p.thermal, l.temperature >= 0);
    // The registry gives slot 0 for a type without a temperature, which is also a valid slot, so
    // the thermal flag must be consulted before the slot is used.
    EXPECT_EQ(p.temperatureSlot, l.temperature >= 0 ? l.temperature : 0);
    // Type 4, the rigid material, takes temperatures into its history but never gives them out, as
    // the temperature copy test expects.
    EXPECT_EQ(l.temperature_out, l.temperature >= 0 && l.type != 4);
  }
}

// The device layout reads the variables the host layout names: the count,
// and every slot the device copies (0-based there, 1-based on the host).
TEST(MatGlobalLayout, AgreesWithTheHostLayout) {
  set_history_layout_();
  for (const auto& l : gpu_material::global::kHistoryLayouts) {
    SCOPED_TRACE(l.type);
    EXPECT_EQ(l.nhv, material_type_entry(number_of_state_variables_, l.type));
    // The + 1 also turns the device's -1 into the host's 0, so types without a plastic strain are
    // compared too. The slots below are compared just where the device has one.
    EXPECT_EQ(l.plastic + 1, material_type_entry(location_of_plastic_strain_level_, l.type));
    if (l.temperature >= 0)
      EXPECT_EQ(l.temperature + 1, material_type_entry(location_of_temperature_, l.type));
    if (l.damage >= 0) EXPECT_EQ(l.damage + 1, damage_slot(l.type, 1));
    if (l.split >= 0) EXPECT_EQ(l.split + 1, damage_slot(l.type, 2));
  }
}

TEST_F(MatGlobalKernels, LaunchChecksNameTheirKernel) {
  // The buffers are shared by the checks and some calls pass one of them twice. Their contents do
  // not matter, because the launch is made to fail and no result is read.
  DeviceArray<double> d(6 * 64), e(6 * 64);
  DeviceArray<int32_t> i(64), st(std::vector<int32_t>(64, 0));
  DeviceArray<float> f(64);
  struct Check {
    const char* name;
    std::function<void()> run;
  };
  // The granular and HJC entry points must report the same kernel name as the plain elastic
  // update. The split damage call uses type 31 because type 3 has no split damage to copy.
  const Check checks[] = {
      {"kernel_mat_elastic_update",
       [&] {
         kernelMatElasticUpdate(st.get(), d.get(), e.get(), d.get(), 1, 1, 1, 1, 1, 8, nullptr);
       }},
      {"kernel_mat_elastic_update",
       [&] {
         kernelMatElasticUpdateGranular(st.get(), d.get(), e.get(), d.get(), 1, 8, 1, nullptr);
       }},
      {"kernel_mat_elastic_update",
       [&] {
         kernelMatElasticUpdateHJCConcrete(st.get(), d.get(), e.get(), d.get(), 1, 8, 1, 1,
                                           nullptr);
       }},
      {"kernel_mat_elastic_update_jc_field",
       [&] {
         kernelMatElasticUpdateJCField(st.get(), d.get(), e.get(), d.get(), e.get(), 1, 1, 8,
                                       nullptr);
       }},
      {"kernel_mat_elastic_update_foam",
       [&] { kernelMatElasticUpdateFoam(st.get(), d.get(), e.get(), 1, 8, nullptr, 1, 1); }},
      {"kernel_mat_stiff_max", [&] { kernelMatStiffMax(d.get(), e.get(), 0, 8, 8, 2, nullptr); }},
      {"kernel_mat_stiff_min", [&] { kernelMatStiffMin(d.get(), e.get(), 0, 8, 8, 2, nullptr); }},
      {"kernel_mat_stiff_max_elastic",
       [&] { kernelMatStiffMaxElastic(d.get(), d.get(), d.get(), e.get(), 8, 8, 2); }},
      {"kernel_mat_check_failure", [&] { kernelMatCheckFailure(i.get(), st.get(), 8, 8, 2); }},
      {"kernel_mat_extract_eps",
       [&] { kernelMatExtractEqPlStrain(f.get(), d.get(), 8, 3, nullptr); }},
      {"kernel_mat_extract_thermal",
       [&] { kernelMatExtractThermal(e.get(), d.get(), 8, 3, nullptr); }},
      {"kernel_mat_modify_thermal",
       [&] { kernelMatModifyThermal(e.get(), d.get(), 8, 3, nullptr); }},
      {"kernel_mat_extract_damage",
       [&] { kernelMatExtractDamage(f.get(), d.get(), 8, 3, 1, nullptr); }},
      {"kernel_mat_extract_damage_split",
       [&] { kernelMatExtractDamageSplit(f.get(), d.get(), 8, 31, nullptr); }},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.name);
    // The previous check leaves the flag set, so without this reset the last expectation would
    // pass even if the present kernel reported nothing.
    setPendingTermination(false);
    // Armed directly before the call, so that the failure hits the launch of the kernel under
    // test.
    hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
    const std::string errors = stderr_of(c.run);
    // The text continues right after the name, so kernel_mat_stiff_max cannot be satisfied by a
    // message about kernel_mat_stiff_max_elastic. It stops before the line number, which may
    // change with the source.
    EXPECT_NE(errors.find(std::string(" CUDA error [device 0]: ") + c.name +
                          " in file <cuda_src/kernel_mat_global>, line "),
              std::string::npos)
        << errors;
    // A failed launch must also ask the run to stop, besides printing the message.
    EXPECT_TRUE(getPendingTermination());
  }
}

}  // namespace
