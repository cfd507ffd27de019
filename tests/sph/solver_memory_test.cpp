// The device memory plan of the 3-D SPH solver against the array tables,
// case by case, and the initial upload of the particle state read back from
// the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "sph_model_fixture.h"

namespace {

using namespace sph_test;

// Byte sizes of the device arrays one case needs, from the array tables:
// N particles, C + 1 cell entries, B boundary entries, 61 P part values, H
// history values per particle, r bytes per real.
std::vector<uint64_t> expected_sizes(int formulation, bool dbl, bool boundary, bool fragments,
                                     uint64_t n, uint64_t cells, uint64_t b, uint64_t parts,
                                     uint64_t h) {
  // Only arrays scaled by r double in size with the precision; the integer arrays and the packed
  // float data are written with a literal 4 and stay the same.
  const uint64_t r = dbl ? 8 : 4;
  const bool ale = formulation == 6 || formulation == 1006;
  const bool solid = formulation == 1000 || formulation == 1006;
  std::vector<uint64_t> s;
  // Appends the same size several times, so the list works as a multiset: the number of arrays of
  // one size counts, the order of the adds does not.
  const auto add = [&s](int times, uint64_t bytes) { s.insert(s.end(), times, bytes); };
  add(7, 4 * n);  // status, part, ids, keys, indices, sorted part and status
  // One entry more than there are cells: 250 cells need 251 entries, or 1004 bytes per table.
  add(2, 4 * (cells + 1));
  if (boundary) {
    add(2, 4 * (cells + 1));
    add(2, 4 * n);
    add(2, 4 * b);
  }
  if (solid && fragments) add(4, 4 * n);
  // Floats in either precision, hence 4 and not r, and present only in a double run. A solid needs
  // room for the wider of its history and six stress values per particle: h = 8 gives 32000 bytes
  // for 1000 particles, h = 3 would give 24000.
  if (dbl) s.push_back(4 * n * (solid ? std::max<uint64_t>(h, 6) : 4));
  add(18, r * n);  // split, scratch, densities, pressures, energies, rates, sound, lighting, sorted
  add(8, 4 * r * n);  // positions, velocities and their start, rates, forces, XSPH, sorted two
  // Depends on the part count alone: two parts take 488 bytes in single and 976 in double.
  s.push_back(r * 61 * parts);
  if (boundary) {
    add(2, 4 * r * b);
    add(4 + (ale ? 1 : 0), r * b);
    if (solid) add(2, 4 * r * b);
    if (formulation == 1006) s.push_back(r * h * b);
    if (formulation == 1000) add(2, 4 * r * n);
  }
  if (ale) {
    add(4, r * n);      // volumes, their start, sorted, rates
    add(3, 4 * r * n);  // reference velocities, shifting, normals
  }
  if (formulation == 4 || ale) {
    add(2, 3 * r * n);
    s.push_back(r * n);
  }
  if (formulation == 4) s.push_back(3 * r * n);
  if (solid) {
    add(7, 4 * r * n);  // stress, sorted stress, velocity gradients
    s.push_back(r * h * n);
    // Held as floats in both precisions, so 1000 particles take 24000 bytes either way.
    s.push_back(4 * 6 * n);  // packed stress
  }
  if (formulation == 1000) add(4, 4 * r * n);
  if (formulation == 1000 && fragments) {
    // What the fragment table gathers and measures: volumes and sorted
    // volumes, the renormalisation matrix and neighbour counts, sorted history.
    add(2, r * n);
    add(2, 3 * r * n);
    s.push_back(r * n);
    s.push_back(r * h * n);
  }
  if (formulation == 1006) {
    add(4, 4 * r * n);
    add(2, r * h * n);
  }
  // Both sides of the comparison are sorted, so the order in which the solver allocates does not
  // matter.
  std::sort(s.begin(), s.end());
  return s;
}

std::vector<uint64_t> live_sizes(const std::vector<alloct::MemoryPtr>& list) {
  std::vector<uint64_t> s;
  for (const alloct::MemoryPtr& m : list) {
    // The size test comes first, so the file tag of an empty entry is never read. The tag keeps
    // out blocks that were registered under another name.
    if (m.size > 0 && std::strcmp(m.file, "cplus/sph_fluid") == 0) s.push_back(m.size);
  }
  std::sort(s.begin(), s.end());
  return s;
}

// Runs all 48 combinations of formulation, precision, closed plane and fragment option, each with
// a fresh solver. A missing array, an extra one or one of the wrong size fails the comparison.
TEST_F(SolverFrame, MemoryPlanHoldsExactlyTheTablesArrays) {
  for (int formulation : {1, 4, 6, 101, 1000, 1006}) {
    for (int precision : {0, 1}) {
      for (bool boundary : {false, true}) {
        for (bool fragments : {false, true}) {
          Model model;
          model.formulation = formulation;
          model.precision = precision;
          model.boxCells = 250;
          model.historyCount = 8;
          model.history.assign(8 * model.n, 0.5f);
          // Entries 0 to 2 are the lower faces in x, y, z and 3 to 5 the upper ones, so this
          // closes the upper x face and brings in the boundary arrays.
          if (boundary) model.faceTypes = {0, 0, 0, 3, 0, 0};
          model.options = fragments ? 2 : 0;
          created(model, prefix());
          // Every device block counts as at least the device's alignment.
          std::vector<DevicePlan> planned, all;
          getDevicePlannerData(planned, all);
          ASSERT_FALSE(planned.empty());
          std::vector<uint64_t> expected = expected_sizes(
              formulation, precision == 1, boundary, fragments, 1000, 250, boundary ? 10 : 0, 2, 8);
          // A block is raised to the alignment as a minimum, not rounded up to a multiple of it.
          // This matters for the small arrays: ten boundary reals in single are only 40 bytes.
          for (uint64_t& bytes : expected) bytes = std::max(bytes, planned.front().alignment);
          std::sort(expected.begin(), expected.end());
          EXPECT_EQ(live_sizes(alloct::list_device_ptr), expected)
              << formulation << " " << precision << " " << boundary << " " << fragments;
          const std::vector<uint64_t> pinned = live_sizes(alloct::list_host_pinned_ptr);
          // A double run holds one pinned block of 64000 bytes whatever the formulation; a single
          // run holds none.
          EXPECT_EQ(pinned,
                    precision == 1 ? std::vector<uint64_t>{8 * 8000} : std::vector<uint64_t>{});
          testing::internal::CaptureStdout();
          // The allocation lists are global, so the solver must go before the next combination or
          // its blocks would be counted there too.
          gpu_sph_fluid_destroy_();
          testing::internal::GetCapturedStdout();
        }
      }
    }
  }
}

TEST_F(SolverFrame, FloatStagingOfASolidModelWithFewHistoryValues) {
  Model model;
  model.formulation = 1000;
  model.precision = 1;
  created(model, prefix());
  const auto& list = alloct::list_device_ptr;
  const bool found = std::any_of(list.begin(), list.end(), [](const alloct::MemoryPtr& m) {
    return m.pointer != nullptr && m.size == 4u * 6 * 1000;
  });
  EXPECT_TRUE(found);
  // The planned length counts floats, not bytes: six per particle for 1000 particles, the lower
  // bound that applies when a solid has fewer than six history values.
  EXPECT_EQ(sph_fluid_solver->plannedLength(SPHLength::kFloatStaging), 6000u);
}

// The start state of a part by its types: energy e0 and the explosive flag.
struct EnergyCase {
  float type9, type30;
  int base;  // property the energy comes from, -1 none
  bool explosive;
};

template <class Real>
std::vector<Real> reals(const void* device, size_t count) {
  // The count is in scalars, so an array of 4-vectors is read with 4 n.
  return read_back<Real>(device, count);
}

// Creates a solver from a model, reads its arrays back and compares them with a host copy taken
// beforehand, then destroys the solver so that the next call starts afresh. Real selects the
// solver's precision as well as the type read back.
template <class Real>
void check_upload(SolverFrame* frame, const std::string& prefix, int formulation, int dimension,
                  const EnergyCase& part1, int binary, int restart) {
  Model model;
  model.formulation = formulation;
  model.dimension = dimension;
  model.precision = sizeof(Real) == 8 ? 1 : 0;
  model.binary = binary;
  model.restart = restart;
  // These indices fall in the first block of kProps values, so only part 1 changes its type; part
  // 2 keeps the model's defaults.
  model.prop[9] = part1.type9;
  model.prop[30] = part1.type30;
  const Model host = model;  // the model before the solver clears its energies
  testing::internal::CaptureStdout();
  model.create(prefix);
  testing::internal::GetCapturedStdout();
  const SPHDeviceArrays& d = sph_fluid_solver->arrays();
  const uint32_t n = host.n;
  // Widening a float to double is exact, so uploaded values can be compared for equality in both
  // precisions.
  const auto widened = [](const std::vector<float>& v) {
    return std::vector<Real>(v.begin(), v.end());
  };
  EXPECT_EQ(reals<Real>(d.positions, 4 * n), widened(host.coord));
  EXPECT_EQ(reals<Real>(d.velocities, 4 * n), widened(host.velo));
  EXPECT_EQ(reals<Real>(d.velocitiesStart, 4 * n), widened(host.velo));
  EXPECT_EQ(reals<Real>(d.densities, n), widened(host.density));
  EXPECT_EQ(reals<Real>(d.densitiesStart, n), widened(host.density));
  EXPECT_EQ(reals<Real>(d.pressures, n), widened(host.pres));
  EXPECT_EQ(reals<Real>(d.partProperties, kProps * 2), widened(host.prop));
  EXPECT_EQ(read_back<int32_t>(d.status, n), host.fail);
  EXPECT_EQ(read_back<int32_t>(d.particleIds, n), host.ids);
  EXPECT_EQ(read_back<int32_t>(d.partIndex, n), host.geo);
  for (const void* cleared : {d.rates, d.xsphSums}) {
    EXPECT_EQ(reals<Real>(cleared, 4 * n), std::vector<Real>(4 * n, Real(0)));
  }
  const std::vector<Real> sound = reals<Real>(d.soundSpeeds, n);
  const std::vector<Real> lighting = reals<Real>(d.detonationTimes, n);
  const std::vector<Real> energy = reals<Real>(d.energies, n);
  const std::vector<Real> energyStart = reals<Real>(d.energiesStart, n);
  for (uint32_t i = 0; i < n; ++i) {
    // Part numbers start at 1, property blocks at 0.
    const float* r = host.prop.data() + kProps * (host.geo[i] - 1);
    // For example, 2.25e9 over a density of 1000 gives a sound speed of 1500. The tolerance is
    // relative, as the root may be rounded differently in single.
    EXPECT_NEAR(double(sound[i]), std::sqrt(double(r[1]) / double(r[0])),
                1e-6 * std::sqrt(double(r[1]) / double(r[0])));
    EXPECT_EQ(lighting[i], Real(1e15));
    const bool firstPart = host.geo[i] == 1;
    double derived = 0;
    if (firstPart && part1.base >= 0) derived = double(r[part1.base]) / double(r[0]);
    // A restart keeps every host energy; otherwise the first `binary` particles in host order keep
    // theirs. With 300, particles 0 to 299 keep the host value and particle 300 onwards gets the
    // derived one, which is zero outside part 1.
    const bool kept = restart != 0 || static_cast<int>(i) < binary;
    const double want = kept ? double(host.eint[i]) : derived;
    // The tolerance is zero when the wanted energy is zero, so such particles must match exactly.
    EXPECT_NEAR(double(energy[i]), want, 1e-6 * std::abs(want)) << i;
    if (restart == 0) EXPECT_EQ(energyStart[i], energy[i]) << i;
  }
  EXPECT_EQ(sph_fluid_solver->explosive(), part1.explosive);
  // The host energies are zeroed even where the device kept their values, which is why the
  // expectations come from the copy.
  EXPECT_EQ(model.eint, std::vector<float>(n, 0.0f));
  if (formulation == 1000 || formulation == 1006) {
    EXPECT_EQ(reals<Real>(d.history, host.history.size()), widened(host.history));
    EXPECT_EQ(read_back<float>(d.packedStress, 6 * n), host.stress);
    using V = std::conditional_t<sizeof(Real) == 8, double4, float4>;
    const std::vector<V> s1 = read_back<V>(d.stress1, n), s2 = read_back<V>(d.stress2, n);
    for (uint32_t i = 0; i < n; ++i) {
      // The deviator is the total stress plus the host pressure, in both
      // precisions.
      const Real p = Real(host.pres[i]);
      // The host stress is stored component by component, n values each: with n = 1000, the third
      // component of particle 2 is at index 2002.
      EXPECT_EQ(s1[i].x, p + Real(host.stress[i]));
      EXPECT_EQ(s1[i].y, p + Real(host.stress[n + i]));
      EXPECT_EQ(s1[i].z, p + Real(host.stress[2 * n + i]));
      EXPECT_EQ(s2[i].x, Real(host.stress[3 * n + i]));
      // In two dimensions the last two shear components are expected to be zero whatever the host
      // holds; the first one is uploaded in both cases.
      EXPECT_EQ(s2[i].y, dimension == 2 ? Real(0) : Real(host.stress[4 * n + i]));
      EXPECT_EQ(s2[i].z, dimension == 2 ? Real(0) : Real(host.stress[5 * n + i]));
    }
  }
  if (formulation == 6 || formulation == 1006) {
    const std::vector<Real> volumes = reals<Real>(d.volumes, n);
    for (uint32_t i = 0; i < n; ++i) {
      // The fourth velocity component over the density. In double the operands are widened before
      // the division, because a quotient already rounded to float would fail the exact comparison.
      const Real want = sizeof(Real) == 8
                            ? Real(double(host.velo[4 * i + 3]) / double(host.density[i]))
                            : Real(host.velo[4 * i + 3] / host.density[i]);
      EXPECT_EQ(volumes[i], want);
    }
  }
  testing::internal::CaptureStdout();
  gpu_sph_fluid_destroy_();
  testing::internal::GetCapturedStdout();
}

TEST_F(SolverFrame, InitialUploadTable) {
  // Types 4 and 46 both take the energy from property 15, but only type 4 sets the explosive flag;
  // type 12 takes it from property 43.
  const EnergyCase explosive{4, 0, 15, true};
  const EnergyCase type46{0, 46, 15, false};
  const EnergyCase type12{0, 12, 43, false};
  const EnergyCase none{0, 0, -1, false};
  struct Case {
    int formulation, dimension;
    EnergyCase part1;
    int binary, restart;
  };
  const Case cases[] = {
      {101, 3, explosive, 0, 0},  {101, 3, type46, 0, 0},  {1, 3, type12, 0, 0},
      {4, 3, none, 0, 0},         {6, 3, type12, 300, 0},  {101, 3, explosive, 0, 1},
      {1000, 2, none, 0, 0},      {1000, 3, type46, 0, 0}, {1006, 3, none, 1000, 0},
      {1006, 2, explosive, 0, 0},
  };
  for (const Case& c : cases) {
    // The checks sit in a shared helper, so a failure there would not show which row of the table
    // it belongs to without this trace.
    SCOPED_TRACE(std::to_string(c.formulation) + " dim " + std::to_string(c.dimension) +
                 " binary " + std::to_string(c.binary) + " restart " + std::to_string(c.restart));
    check_upload<float>(this, prefix(), c.formulation, c.dimension, c.part1, c.binary, c.restart);
    check_upload<double>(this, prefix(), c.formulation, c.dimension, c.part1, c.binary, c.restart);
  }
}

}  // namespace
