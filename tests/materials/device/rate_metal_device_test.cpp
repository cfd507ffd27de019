// The Zerilli-Armstrong, visco-plastic, creep and field Johnson-Cook bodies
// launched as kernels on the host device give the CPU path's results bit for
// bit (tabulated curves), start-up and three updates of points in the
// elastic and the plastic branch.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/material_test_support.h"
#include "materials/kernels/rate_metal_kernels.h"
#include "materials/models/mat_creep.h"
#include "materials/models/mat_jc_field.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_visco_plastic.h"
#include "materials/models/mat_za.h"

namespace {

using rate_metal_kernels::Model;

// Used for all models; each gets its own history length, so only the history array differs in size
// between them.
constexpr int kPoints = 2000;
constexpr double kDt = 3e-7;

// Bitwise comparison, so both paths have to do the same arithmetic in the same order; a result
// that is merely close fails.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Record 1 E(T), record 2 a viscous stress against the rate, record 3 A(T).
const std::vector<int32_t> kIdat = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 3, 4, 1, 0,
                                    0, 0, 0, 0, 0, 0, 5, 6, 1, 0, 0, 0, 0, 0, 0};
// Three curves of two pairs each, which the records in kIdat address as pairs 1 to 2, 3 to 4 and 5
// to 6. The first falls from 210e9 at 0 to 100e9 at 2000, so halfway, at 1000, linear
// interpolation gives 155e9.
const std::vector<double> kVal = {0.0, 210e9, 2000.0, 100e9, 0.0,    0.0,
                                  1e6, 1e9,   0.0,    400e6, 2000.0, 100e6};

// Sets the elastic and thermal slots shared by all models, then those of the one model. Where a
// model has a cmat routine, it runs last, since it works on the finished record.
Record record_of(Model model) {
  Record r = elastic_constants(7850.0, 200e9, 0.3);
  r[mat_slot::kHeatExpansion] = 3e-5;
  r[mat_slot::kHeatCapacity] = 450.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = 293.0;
  switch (model) {
    case Model::kZa: {
      using namespace za_slot;
      const double v[] = {40e6, 0.2e6, 1e-4, 100e6, 0.5, 200e6, 800e6};
      // Fills seven consecutive slots from kSigmaG on, so the list must keep the order of the
      // slots; the same holds for the lists of the other models.
      for (int s = 0; s < 7; ++s) r[kSigmaG + s] = v[s];
      r[kAlpha0] = 0.003, r[kAlpha1] = 0.0001, r[kBeta0] = 0.004, r[kBeta1] = 0.0002;
      r[kReferenceRate] = 1.0;
      r[kAthermal] = 60e6;
      r[kYoungCurve] = 1;
      // Takes the curves as well, and so needs kYoungCurve to be set before the call.
      init_mat_za_cmat_point(r.data(), CpuCurves(kIdat.data(), kVal.data()));
      break;
    }
    case Model::kViscoPlastic: {
      using namespace visco_plastic_slot;
      const double v[] = {300e6, 50e6, 20.0, 80e6, 3.0, 2.0, 1e-6, 5.0, 0.2, 0.7, 293.0, 1800.0};
      // The using directive is confined to this case by its braces, which keeps slot names of one
      // model from clashing with those of another.
      for (int s = 0; s < 12; ++s) r[kYield + s] = v[s];
      init_mat_visco_plastic_cmat_point(r.data());
      break;
    }
    case Model::kCreep: {
      using namespace creep_slot;
      const double v[] = {300e6, 500e6, 0.4, 3.0, 150e6, 1e8, 1e7, 1.5};
      for (int s = 0; s < 8; ++s) r[kA + s] = v[s];
      // A slot's index plus kCurveOffset holds the number of the curve for that slot, 0 where none
      // was set. Here Young's modulus takes record 1 and kA record 3.
      r[kCurveOffset + mat_slot::kYoungsModulus] = 1;
      r[kCurveOffset + kA] = 3;
      init_mat_creep_cmat_point(r.data());
      break;
    }
    case Model::kJcField: {
      const double v[] = {350e6, 275e6, 0.36, 0.02,  1.0,  293.0, 1793.0,
                          1.0,   450.0, 0.9,  300e6, 0.01, 0.5,   0.0};
      // Addresses the slots by number: 6 to 19 inclusive are 14 values, v[0] going to slot 6 and
      // v[13] to slot 19. Any shared slot in that range is overwritten, because this runs after
      // the common values.
      for (int s = 6; s <= 19; ++s) r[s] = v[s - 6];
      break;
    }
  }
  return r;
}

// Gives the stride of the history array. The field Johnson-Cook model is the default branch, so a
// new model without a case of its own would silently get that length; the other switches on the
// model below work the same way.
int32_t history_count(Model model) {
  switch (model) {
    case Model::kZa:
      return za_hist::kCount;
    case Model::kViscoPlastic:
      return visco_plastic_hist::kCount;
    case Model::kCreep:
      return creep_hist::kCount;
    default:
      return jc_field_hist::kCount;
  }
}

// History slots of the temperature and the plastic strain.
std::pair<int, int> state_slots(Model model) {
  // The order of the pair matters: the test unpacks temperature first and plastic strain second,
  // and both are plain integers that would swap unnoticed.
  switch (model) {
    case Model::kZa:
      return {za_hist::kTemperature, za_hist::kPlasticStrain};
    case Model::kViscoPlastic:
      return {visco_plastic_hist::kTemperature, visco_plastic_hist::kPlasticStrain};
    case Model::kCreep:
      return {creep_hist::kTemperature, creep_hist::kPlasticStrain};
    default:
      return {jc_field_hist::kTemperature, jc_field_hist::kPlasticStrain};
  }
}

// Brings the different start-up signatures under one call. out has four values per point;
// Zerilli-Armstrong gets the first two, field Johnson-Cook the whole block, and the other two
// models none.
void cpu_init(Model model, const Record& r, double* stress, double* hist, double* out,
              const CpuCurves& curves) {
  switch (model) {
    case Model::kZa:
      init_mat_za_point(r.data(), hist, out[0], out[1]);
      break;
    case Model::kViscoPlastic:
      init_mat_visco_plastic_point(r.data(), stress, hist);
      break;
    case Model::kCreep:
      init_mat_creep_point(r.data(), stress, hist, curves);
      break;
    default:
      // The density is put into the history before the start-up, so that it is there when the
      // routine runs.
      hist[jc_field_hist::kDensity] = r[mat_slot::kDensity];
      init_mat_jc_field_point(r.data(), hist, out);
      break;
  }
}

// Which entries of out a model uses is fixed here: 3, 0 and 2 for visco-plastic, 0 and 1 for
// creep. The kernels must use the same positions, since out is compared as a whole.
void cpu_update(Model model, const Record& r, const double* strain, const double* deps,
                double* stress, int32_t& counter, double* hist, double* out,
                const CpuCurves& curves) {
  switch (model) {
    case Model::kZa:
      mat_za_point(strain, deps, stress, hist, r.data(), counter, kDt, curves, NoDamage{});
      break;
    case Model::kViscoPlastic:
      mat_visco_plastic_point(strain, deps, stress, counter, hist, r.data(), out[3], out[0], out[2],
                              kDt, curves, NoDamage{});
      break;
    case Model::kCreep:
      mat_creep_point(strain, deps, stress, hist, r.data(), out[0], out[1], kDt, curves,
                      NoDamage{});
      break;
    default:
      mat_jc_field_point(strain, deps, stress, counter, hist, r.data(), kDt);
      break;
  }
}

class RateMetalDevice : public HostDeviceTest, public ::testing::WithParamInterface<Model> {};

// The start-up is compared first, then three updates from freshly drawn stresses. All models share
// the seed, so strains and increments are the same for each.
TEST_P(RateMetalDevice, MatchesCpuBitForBit) {
  const Model model = GetParam();
  const Record r = record_of(model);
  const int32_t nsv = history_count(model);
  const auto [temperature_slot, plastic_slot] = state_slots(model);
  std::mt19937_64 engine(17);
  std::uniform_real_distribution<> unit(-1.0, 1.0), u01(0.0, 1.0);
  std::vector<double> strain(6 * kPoints), deps(6 * kPoints), stress(6 * kPoints, 0.0),
      hist(static_cast<size_t>(nsv) * kPoints, 0.0), out(4 * kPoints, 0.0);
  std::vector<int32_t> counter(kPoints, 0);
  for (int i = 0; i < kPoints; ++i) {
    for (int k = 0; k < 6; ++k) {
      strain[6 * i + k] = 0.01 * unit(engine);
      deps[6 * i + k] = 4e-4 * unit(engine);
    }
    // The cast makes the product a size_t, so it is not computed in 32 bits.
    double* h = hist.data() + static_cast<size_t>(nsv) * i;
    h[temperature_slot] = 293.0 + 700.0 * u01(engine);
    h[plastic_slot] = 0.3 * u01(engine);
    if (model == Model::kJcField) h[jc_field_hist::kDensity] = r[mat_slot::kDensity];
  }
  const CpuCurves curves(kIdat.data(), kVal.data());
  // Copies of the untouched input, because the start-up loop below writes into stress, hist and
  // out.
  std::vector<double> dev_stress = stress, dev_hist = hist, dev_out = out;
  for (int i = 0; i < kPoints; ++i)
    cpu_init(model, r, stress.data() + 6 * i, hist.data() + static_cast<size_t>(nsv) * i,
             out.data() + 4 * i, curves);
  DeviceArray<double> d_strain(strain), d_deps(deps), d_stress(dev_stress), d_hist(dev_hist),
      d_out(dev_out), d_rec(std::vector<double>(r.begin(), r.end())), d_val(kVal);
  DeviceArray<int32_t> d_idat(kIdat), d_counter(counter);
  rate_metal_kernels::launch_init(model, kPoints, d_rec.get(), d_stress.get(), d_hist.get(),
                                  d_idat.get(), d_val.get(), d_out.get());
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress.read(), stress));
  EXPECT_TRUE(same_bits(d_hist.read(), hist));

  // Stresses (and the elastic strains of creep) inside and outside the
  // surface.
  const double scale = model == Model::kZa ? 80e6 : 600e6;
  // The range follows the model, 80 MPa either way for Zerilli-Armstrong and 600 MPa for the rest.
  // A much larger or smaller scale could push all points into one branch and fail the counts at
  // the end.
  for (int i = 0; i < 6 * kPoints; ++i) stress[i] = scale * unit(engine);
  // Creep keeps elastic strains in its history, so they are drawn too, after the start-up. At the
  // record's modulus of 200e9 a strain of 2e-3 stands for 400 MPa, against 300 MPa in kA.
  if (model == Model::kCreep)
    for (int i = 0; i < kPoints; ++i)
      for (int k = 0; k < 6; ++k)
        hist[static_cast<size_t>(nsv) * i + creep_hist::kElasticStrain + k] = 2e-3 * unit(engine);
  // Clears what the start-up left in out, so the final comparison covers only what the updates
  // write.
  std::fill(out.begin(), out.end(), 0.0);
  // New device arrays from the CPU state, so the updates start from equal values even if the
  // start-up comparison failed.
  DeviceArray<double> d_stress2(stress), d_hist2(hist), d_out2(out);
  const std::vector<double> hist0 = hist;
  // The steps are chained through stress, history, counter and out; strain and increments do not
  // change.
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < kPoints; ++i)
      cpu_update(model, r, strain.data() + 6 * i, deps.data() + 6 * i, stress.data() + 6 * i,
                 counter[i], hist.data() + static_cast<size_t>(nsv) * i, out.data() + 4 * i,
                 curves);
    rate_metal_kernels::launch_update(model, kPoints, d_strain.get(), d_deps.get(), d_stress2.get(),
                                      d_counter.get(), d_hist2.get(), d_rec.get(), d_idat.get(),
                                      d_val.get(), d_out2.get(), kDt);
  }
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(d_stress2.read(), stress));
  EXPECT_TRUE(same_bits(d_hist2.read(), hist));
  EXPECT_TRUE(same_bits(d_out2.read(), out));
  EXPECT_TRUE(same_bits(d_counter.read(), counter));
  int plastic = 0;
  for (int i = 0; i < kPoints; ++i) {
    const size_t k = static_cast<size_t>(nsv) * i + plastic_slot;
    // Counts a point once if its plastic strain is larger than before the first step. The bounds
    // below then require more than 200 such points and at least one other.
    plastic += hist[k] > hist0[k];
  }
  EXPECT_GT(plastic, kPoints / 10);
  EXPECT_LT(plastic, kPoints);
}

// Each model runs as a separate test, so a failure in one does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Models, RateMetalDevice,
                         ::testing::Values(Model::kZa, Model::kViscoPlastic, Model::kCreep,
                                           Model::kJcField));

}  // namespace
