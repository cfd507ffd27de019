// The Symplectic SPH acceleration sums over the neighbour lists that the
// density sums kept give the bits of a fresh scan: with lists that fit,
// lists that overflow (those places scan again), eroded neighbours, and the
// images across mirror faces; keeping the lists leaves the density rates
// unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "formulation101_bodies.h"
#include "sorted_set.h"

namespace {

using vesk::Acceleration101Out;
using vesk::KeptNeighbours;

// Owns every array that set() hands out as a bare pointer, so a cloud must outlive the sets taken
// from it. Two orders meet here: status goes by particle, pressures and parts by sorted place, and
// sorted.index leads from a place to its particle.
template <class Real>
struct Cloud101 {
  vesk_test::SortedSet<Real> sorted;
  std::vector<uint32_t> status;  // particle order
  std::vector<Real> pressures;   // sorted
  std::vector<uint32_t> parts;   // sorted
  std::vector<Real> properties;

  vesk::Set101<Real> set() const {
    return vesk::Set101<Real>{status.data(),         sorted.x.data(),     sorted.v.data(),
                              sorted.rho.data(),     pressures.data(),    sorted.c.data(),
                              parts.data(),          sorted.index.data(), sorted.start.data(),
                              sorted.end.data(),     properties.data()};
  }
};

// A jittered lattice of 7 x 5 x 7 particles 0.01 apart with h = 0.013 in a
// box of mirror faces (x, y both faces, z the floor), every ninth particle
// eroded.
template <class Real>
Cloud101<Real> cloud() {
  // Cells are 0.026 wide, twice h, and 3 x 2 x 3 = 18 of them span 0.078 x 0.052 x 0.078, which
  // covers the box of 0.07 x 0.05 x 0.07.
  const double origin[3] = {0.0, 0.0, 0.0}, size[3] = {0.026, 0.026, 0.026};
  const uint32_t counts[3] = {3, 2, 3};
  SPHParamsBlock<Real> p = vesk_test::grid<Real>(origin, size, counts, 18);
  p.boundary_min_x = Real(0), p.boundary_max_x = Real(0.07);
  p.boundary_min_y = Real(0), p.boundary_max_y = Real(0.05);
  p.boundary_min_z = Real(0), p.boundary_max_z = Real(0.07);
  p.boundary_type_min_x = p.boundary_type_max_x = 1;
  p.boundary_type_min_y = p.boundary_type_max_y = 1;
  p.boundary_type_min_z = 1;
  p.viscosity = Real(1e-3);
  p.smoothing_ratio = Real(1.3);
  std::mt19937 random(7);
  // The jitter of at most 0.002 keeps every particle inside the faces (0.005 - 0.002 = 0.003 up to
  // 0.065 + 0.002 = 0.067 in x) and lattice neighbours at least 0.006 apart, so no two share a
  // position.
  std::uniform_real_distribution<double> jitter(-0.002, 0.002), speed(-0.5, 0.5);
  std::vector<vesk_test::Vec4<Real>> x, v;
  std::vector<Real> rho, c;
  for (int k = 0; k < 7; ++k)
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 7; ++i) {
        x.push_back(vesk_test::vec4<Real>(0.005 + 0.01 * i + jitter(random),
                                          0.005 + 0.01 * j + jitter(random),
                                          0.005 + 0.01 * k + jitter(random), 0.013));
        v.push_back(vesk_test::vec4<Real>(speed(random), speed(random), speed(random), 0.1));
        rho.push_back(Real(1000.0 + 5.0 * jitter(random) / 0.002));
        c.push_back(Real(20.0));
      }
  const auto n = static_cast<uint32_t>(x.size());
  std::vector<uint32_t> status(n, 0u);
  for (uint32_t k = 4; k < n; k += 9) status[k] = vesk::f101::kEroded;
  Cloud101<Real> out{vesk_test::sort_into_cells(p, x, v, rho, c, status), status, {}, {}, {}};
  // k is a sorted place here, no longer a particle: place 0 gets -2000, place 1 gets 5010, place 3
  // is negative again.
  for (uint32_t k = 0; k < n; ++k) {
    // Both signs, so that every branch of the tensile correction runs.
    out.pressures.push_back(Real(k % 3 == 0 ? -2.0e3 : 5.0e3 + 10.0 * k));
  }
  // Part numbers count from one, so part 1 reads the first record and the table needs one record
  // only.
  out.parts.assign(n, 1u);
  out.properties.assign(vesk::properties_number, Real(0));
  out.properties[vesk::f101::kAlpha] = Real(0.1);
  out.properties[vesk::f101::kBeta] = Real(0.2);
  return out;
}

template <class Real>
struct Sums {
  std::vector<Real> rates;
  std::vector<vesk::Real4<Real>> forces, xsph;
  std::vector<Real> energy, dissipated;
  std::vector<uint32_t> counts;
};

// Stricter than ==: 0.0 and -0.0 differ here, while equal NaN patterns match. The sizes are
// compared first, so memcmp never reads past the shorter vector. T must have no padding bytes,
// whose content could differ.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Density then acceleration sums of every sorted place, with lists of
// `capacity` entries kept (0: none).
template <class Real, bool Images>
Sums<Real> sums(const Cloud101<Real>& c, uint32_t capacity) {
  const uint32_t n = c.sorted.n();
  Sums<Real> s;
  // Every output has a set value before the loops, so a place that a body leaves unwritten still
  // compares equal between two runs.
  s.rates.assign(n, Real(0));
  s.forces.assign(n, vesk::Real4<Real>{});
  s.xsph.assign(n, vesk::Real4<Real>{});
  s.energy.assign(n, Real(0));
  s.dissipated.assign(n, Real(0));
  s.counts.assign(n, vesk::kNotKept);
  std::vector<uint32_t> entries(uint64_t{n} * (capacity > 0 ? capacity : 1));
  const KeptNeighbours kept{entries.data(), s.counts.data(), capacity};
  const KeptNeighbours* list = capacity > 0 ? &kept : nullptr;
  const auto set = c.set();
  // All density sums run before the first acceleration sum, since they fill the lists the second
  // loop reads. Both loops take the same set: a list only holds for the positions it was built
  // from.
  for (uint32_t i = 0; i < n; ++i) {
    vesk::density_body<Real, 3, Images>(i, set, c.sorted.params, s.rates.data(), list);
  }
  const Acceleration101Out<Real> out{s.forces.data(), s.energy.data(), s.dissipated.data(),
                                     s.xsph.data()};
  for (uint32_t i = 0; i < n; ++i) {
    vesk::acceleration_body<Real, 3, Images>(i, set, c.sorted.params, Real(1e-4), out, list);
  }
  return s;
}

template <class Real, bool Images>
void kept_lists_give_the_scan_bits(const char* what) {
  const Cloud101<Real> c = cloud<Real>();
  const Sums<Real> scan = sums<Real, Images>(c, 0);
  // Sums that are all zero would match trivially, so the scan must first show some force.
  double sum = 0;
  for (const auto& f : scan.forces) sum += std::abs(double(f.x)) + std::abs(double(f.z));
  ASSERT_GT(sum, 0.0) << what;
  // 4: every list overflows; 24: some fit; 400: all fit.
  for (const uint32_t capacity : {4u, 24u, 400u}) {
    const Sums<Real> kept = sums<Real, Images>(c, capacity);
    uint32_t fit = 0, overflow = 0;
    for (uint32_t k = 0; k < c.sorted.n(); ++k) {
      // status goes by particle, hence the step through sorted.index. Eroded places are left out
      // of both tallies, so neither can be filled by them alone.
      if (c.status[c.sorted.index[k]] != 0) continue;
      (kept.counts[k] == vesk::kNotKept ? overflow : fit) += 1;
    }
    // The middle capacity has to produce both kinds in one run; otherwise the mix of kept and
    // rescanned places would go untested.
    if (capacity == 24u) {
      EXPECT_GT(fit, 0u) << what;
      EXPECT_GT(overflow, 0u) << what;
    }
    if (capacity == 400u) EXPECT_EQ(overflow, 0u) << what;
    EXPECT_TRUE(same_bits(kept.rates, scan.rates)) << what << ", capacity " << capacity;
    EXPECT_TRUE(same_bits(kept.forces, scan.forces)) << what << ", capacity " << capacity;
    EXPECT_TRUE(same_bits(kept.xsph, scan.xsph)) << what << ", capacity " << capacity;
    EXPECT_TRUE(same_bits(kept.energy, scan.energy)) << what << ", capacity " << capacity;
    EXPECT_TRUE(same_bits(kept.dissipated, scan.dissipated)) << what << ", capacity " << capacity;
  }
}

TEST(KeptNeighbours, AccelerationSumsOverTheDensityListsGiveTheScanBits) {
  kept_lists_give_the_scan_bits<float, false>("float, neighbours");
  kept_lists_give_the_scan_bits<float, true>("float, images");
  kept_lists_give_the_scan_bits<double, false>("double, neighbours");
  kept_lists_give_the_scan_bits<double, true>("double, images");
}

}  // namespace
