// The element update of the CPU stage (mat_jc_element_, its points across
// vector lanes) against the per-point body the device kernels run
// (mat_jc_point): the same stresses, histories and failure counts bit for
// bit, over elements whose points go elastic, plastic, hot and welded, with
// the history stride of the model database, at both lane widths.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "materials/material_test_support.h"
#include "materials/damage/damage.h"

namespace {

// One row of the point-against-element comparison. No member has a default, so each row spells out
// all six values.
struct ElementCase {
  const char* name;
  JcCard card;
  int32_t nip;
  int32_t nsv;     // history stride of a point (at least kJcCount)
  double weld;     // welded yield stress of the start (0: from A)
  double heat_at;  // start temperature (0: from T0)
};

class JcElementPhases : public ::testing::TestWithParam<ElementCase> {};

// Two copies of one start state are advanced side by side, one point by point and one by the
// element call, both fed from the same strain and deps arrays. Comparing after each cycle makes
// the first cycle that differs the one reported, before the difference can spread.
TEST_P(JcElementPhases, MatchesThePointBodyBitForBit) {
  const ElementCase& tc = GetParam();
  const Record r = jc_record(tc.card);
  const int32_t nip = tc.nip, nsv = tc.nsv;
  // Tensors are stored point after point, six components each, and histories with stride nsv. With
  // nip 27 and nsv 9, point 26 starts at index 156 in the stress and at 234 in the history.
  std::vector<double> strain(6 * nip, 0.0), deps(6 * nip, 0.0);
  std::vector<double> stress_point(6 * nip, 0.0), hist_point(nsv * nip, 0.0);
  for (int32_t p = 0; p < nip; ++p) {
    double* h = hist_point.data() + nsv * p;
    // Weld yield and temperature have to be in the history before init_mat_jc_point runs, because
    // a zero there asks for the card's value.
    h[hist_slot::kJcWeldYield] = tc.weld;
    h[hist_slot::kJcTemperature] = tc.heat_at;
    init_mat_jc_point(r.data(), stress_point.data() + 6 * p, h);
  }
  // Copied only after the initialisation, so both updates start from the same bits. Each needs its
  // own arrays since stress and history are updated in place.
  std::vector<double> stress_element = stress_point, hist_element = hist_point;
  int32_t counter_point = 0, counter_element = 0;
  const double dt = 2e-6;
  for (int32_t c = 0; c < 40; ++c) {
    for (int32_t p = 0; p < nip; ++p) {
      jc_test_increment(p, c, deps.data() + 6 * p);
      // The total strain takes in the increment before either update runs, so both see the strain
      // at the end of the cycle.
      for (int i = 0; i < 6; ++i) strain[6 * p + i] += deps[6 * p + i];
    }
    for (int32_t p = 0; p < nip; ++p)
      mat_jc_point(strain.data() + 6 * p, deps.data() + 6 * p, stress_point.data() + 6 * p,
                   counter_point, hist_point.data() + nsv * p, r.data(), dt, NoDamage{});
    mat_jc_element_(nip, strain.data(), deps.data(), stress_element.data(), counter_element,
                    hist_element.data(), nsv, r.data(), dt, NoDamage{});
    // Comparing the bit patterns tells 0.0 from -0.0 and lets equal NaNs match, neither of which a
    // comparison of doubles would do. A reported index k is component k % 6 of point k / 6: 20 is
    // component 2 of point 3.
    for (size_t k = 0; k < stress_point.size(); ++k)
      ASSERT_EQ(std::bit_cast<uint64_t>(stress_point[k]),
                std::bit_cast<uint64_t>(stress_element[k]))
          << "cycle " << c << " stress " << k;
    // Here a reported index k is slot k % nsv of point k / nsv. The loop also runs over the slots
    // between kJcCount and nsv.
    for (size_t k = 0; k < hist_point.size(); ++k)
      ASSERT_EQ(std::bit_cast<uint64_t>(hist_point[k]), std::bit_cast<uint64_t>(hist_element[k]))
          << "cycle " << c << " history " << k;
    ASSERT_EQ(counter_point, counter_element);
  }
  // The walk reached the return at every point.
  for (int32_t p = 0; p < nip; ++p)
    EXPECT_GT(hist_point[nsv * p + hist_slot::kJcPlasticStrain], 0.0) << "point " << p;
}

// Turns on the rate factor 1 + C ln(rate / eps0): ten times the reference rate gives 1 + 0.022 x
// 2.303, about 1.051.
JcCard rate_card() {
  JcCard c;
  c.c = 0.022;
  return c;
}
JcCard welded_card() {
  JcCard c;
  c.eps_t = 0.02;
  return c;
}
// With n = 1 the hardening term is B times the plastic strain, and with m = 1 the softening is
// linear in temperature.
JcCard linear_card() {
  JcCard c;
  c.n = 1.0;
  c.m = 1.0;
  c.cp = 452.0;
  return c;
}

// The point counts cover full and partly filled vectors. At four lanes 8 and 64 points divide
// evenly, while 27 leave three over, 10 leave two and a single point fills one lane. The names
// become test name suffixes, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, JcElementPhases,
    ::testing::Values(ElementCase{"plain_hexahedron", JcCard{}, 8, hist_slot::kJcCount, 0.0, 0.0},
                      ElementCase{"rate_hexahedron", rate_card(), 8, hist_slot::kJcCount, 0.0, 0.0},
                      ElementCase{"hot_softening", jc_hot_card(), 8, 10, 0.0, 900.0},
                      ElementCase{"welded_start", welded_card(), 8, hist_slot::kJcCount, 1e8, 0.0},
                      ElementCase{"linear_quadratic_class", linear_card(), 27, 9, 0.0, 0.0},
                      ElementCase{"one_point", rate_card(), 1, hist_slot::kJcCount, 0.0, 0.0},
                      ElementCase{"ten_points", jc_hot_card(), 10, hist_slot::kJcCount, 0.0, 0.0},
                      ElementCase{"sixty_four_points", rate_card(), 64, 11, 0.0, 0.0}),
    [](const ::testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

// ---- Lane by lane over the states of a point --------------------------------------------

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Damage of the tests: grows with the plastic increment up to 1, keeps the
// effective stress as the second variable and halves the rate it hands back,
// so every output of the damage step reaches the stored state.
struct GrowingDamage {
  // The operator is const and the struct has no members, so calls from different updates cannot
  // influence each other through the hook.
  void operator()(const double* /*cmat*/, double& damage, double& second,
                  DamageInput& in) const {
    const double d = damage + 40.0 * in.plastic_increment;
    // The cap in numbers: damage 0.98 with a plastic increment of 0.001 gives 1.02 and is stored
    // as 1. A NaN fails the comparison and is stored as 1 too.
    damage = d < 1.0 ? d : 1.0;
    // The sum puts both the stress and the temperature handed to the hook into the history, so a
    // value taken from the wrong lane shows up in the comparison.
    second = in.effective_stress + in.temperature;
    in.rate = 0.5 * in.rate;
  }
};

// Selects both the hook and the failure mode in the record. kClears, kCounts and kSplits run
// GrowingDamage with modes 0, 1 and 2; kCpu runs CpuDamage with mode 2; kNone leaves the record as
// the card made it.
enum class Damage { kNone, kClears, kCounts, kSplits, kCpu };

struct LaneCase {
  const char* name;
  JcCard card;
  int32_t nip;
  int32_t nsv = hist_slot::kJcCount;
  double weld = 0.0;        // welded yield stress of the start (0: from A)
  double hot = 0.0;         // start temperature of the odd points (0: from T0)
  double eps_start = 0.0;   // plastic strain of the start of every third point
  double rate_start = 0.0;  // filtered rate of the start
  // With quiet = 3 and 8 points, points 0, 3 and 6 get the small increments, which puts weakly and
  // strongly strained points into the same vector.
  int32_t quiet = 0;        // every quiet-th point strains a thousandth as much (0: none)
  double size = 1.0;        // scale of the increments
  Damage damage = Damage::kNone;
  int32_t nan_point = -1;   // point whose history turns NaN at the start and
                            // whose increment turns NaN at cycle 3
};

class JcElementLanes : public ::testing::TestWithParam<LaneCase> {};

// Compares two states bit for bit.
void expect_same_bits(const std::vector<double>& a, const std::vector<double>& b,
                      const char* what, int32_t cycle) {
  // A failed ASSERT here leaves only this helper, so the caller still makes its remaining
  // comparisons. The size check protects the indexing of b below.
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k)
    ASSERT_EQ(std::bit_cast<uint64_t>(a[k]), std::bit_cast<uint64_t>(b[k]))
        << what << " " << k << " at cycle " << cycle;
}

// Three copies of one start state advance under the same increments: the point body as reference,
// the element update at width 2 and the one at the widest width. The start values vary with the
// point index so that lanes of one vector take different branches.
TEST_P(JcElementLanes, EveryPointMatchesThePointBodyBitForBit) {
  const LaneCase& tc = GetParam();
  Record r = jc_record(tc.card);
  if (tc.damage != Damage::kNone) {
    r[mat_slot::kDamageModel] = 1.0;
    // The last branch serves kSplits and kCpu alike.
    r[mat_slot::kFailureMode] = tc.damage == Damage::kClears   ? 0.0
                                : tc.damage == Damage::kCounts ? 1.0
                                                               : 2.0;
  }
  const int32_t nip = tc.nip, nsv = tc.nsv;
  std::vector<double> strain(6 * nip, 0.0), deps(6 * nip, 0.0);
  std::vector<double> stress(6 * nip, 0.0), hist(nsv * nip, 0.0);
  for (int32_t p = 0; p < nip; ++p) {
    double* h = hist.data() + nsv * p;
    h[hist_slot::kJcWeldYield] = tc.weld;
    // Only odd points start hot, so a vector holds both heated and unheated lanes.
    h[hist_slot::kJcTemperature] = p % 2 == 1 ? tc.hot : 0.0;
    init_mat_jc_point(r.data(), stress.data() + 6 * p, h);
    // Strain, rate and volume offset are set after the initialisation, on top of what it left.
    // Points 0, 3, 6 and so on take eps_start; the others keep their value.
    if (p % 3 == 0) h[hist_slot::kJcPlasticStrain] = tc.eps_start;
    // Gives each point its own rate: a start of 50 becomes 50 at point 0 and 85 at point 7.
    h[hist_slot::kJcRate] = tc.rate_start * (1.0 + 0.1 * p);
    h[hist_slot::kJcVolumeOffset] = 1e-5 * (p % 4);
    // Recognisable values in the spare slots, for example 110 in slot 10. A store that spills into
    // them in one update but not in the reference fails the history comparison.
    for (int32_t j = hist_slot::kJcCount; j < nsv; ++j) h[j] = 100.0 + j;  // not the model's
    // The NaN goes in last so that no other start value overwrites it. Its slot depends on the
    // point: for 5, 5 / 2 = 2 is even and the temperature is hit; for 2, 2 / 2 = 1 is odd and the
    // plastic strain is hit.
    if (p == tc.nan_point)
      h[(p / 2) % 2 == 0 ? hist_slot::kJcTemperature : hist_slot::kJcPlasticStrain] = kNaN;
  }
  // Reference: the point body; then the element update at width 2 and at
  // the widest width of the processor.
  std::vector<double> stress_point = stress, hist_point = hist;
  std::vector<double> stress_narrow = stress, hist_narrow = hist;
  std::vector<double> stress_wide = stress, hist_wide = hist;
  int32_t counter_point = 0, counter_narrow = 0, counter_wide = 0;
  const double dt = 2e-6;
  for (int32_t c = 0; c < 30; ++c) {
    for (int32_t p = 0; p < nip; ++p) {
      double* d = deps.data() + 6 * p;
      jc_test_increment(p, c, d);
      // Testing quiet > 0 first avoids a remainder by zero in the cases without quiet points.
      const double scale = tc.size * (tc.quiet > 0 && p % tc.quiet == 0 ? 1e-3 : 1.0);
      for (int i = 0; i < 6; ++i) d[i] *= scale;
      // Set after the scaling and before the sum. The increment is filled anew in the next cycle,
      // but the NaN stays in the total strain from then on.
      if (p == tc.nan_point && c == 3) d[p % 6] = kNaN;
      for (int i = 0; i < 6; ++i) strain[6 * p + i] += d[i];
    }
    // Generic over the hook type, because mat_jc_point and mat_jc_element_ take the hook as an
    // object of its own type while the lane function takes a JcDamageHook. One call advances all
    // three states by one cycle.
    auto run = [&](auto&& hook) {
      for (int32_t p = 0; p < nip; ++p)
        mat_jc_point(strain.data() + 6 * p, deps.data() + 6 * p, stress_point.data() + 6 * p,
                     counter_point, hist_point.data() + nsv * p, r.data(), dt, hook);
      // Wraps the hook as a plain function plus an object pointer. The lambda captures nothing, so
      // it converts to a function pointer and gets the object back through its first argument. The
      // reference must be stripped from decltype(hook), as a pointer to a reference is not
      // allowed. The wrapper points at hook and must not outlive it.
      const JcDamageHook lanes_hook{
          [](void* h, const double* cmat, double& damage, double& second, DamageInput& in) {
            (*static_cast<std::remove_reference_t<decltype(hook)>*>(h))(cmat, damage, second, in);
          },
          &hook};
      // The returned width is checked as well, so a run at some other width cannot pass for the
      // width 2 result.
      EXPECT_EQ(mat_jc_element_lanes_(2, nip, strain.data(), deps.data(), stress_narrow.data(),
                                      counter_narrow, hist_narrow.data(), nsv, r.data(), dt,
                                      lanes_hook),
                2);
      mat_jc_element_(nip, strain.data(), deps.data(), stress_wide.data(), counter_wide,
                      hist_wide.data(), nsv, r.data(), dt, hook);
    };
    // The hook type is fixed at compile time, hence a branch for each. A hook is built anew in
    // every cycle and shared by the three updates of that cycle, so it carries nothing into the
    // next.
    if (tc.damage == Damage::kCpu) {
      CpuDamage hook;
      run(hook);
    } else if (tc.damage == Damage::kNone) {
      NoDamage hook;
      run(hook);
    } else {
      GrowingDamage hook;
      run(hook);
    }
    expect_same_bits(stress_point, stress_narrow, "stress (width 2)", c);
    expect_same_bits(hist_point, hist_narrow, "history (width 2)", c);
    expect_same_bits(stress_point, stress_wide, "stress (widest)", c);
    expect_same_bits(hist_point, hist_wide, "history (widest)", c);
    ASSERT_EQ(counter_point, counter_narrow) << "cycle " << c;
    ASSERT_EQ(counter_point, counter_wide) << "cycle " << c;
  }
}

JcCard card_with(double n, double c, double m, double cp) {
  JcCard card;
  card.n = n;
  card.c = c;
  card.m = m;
  card.cp = cp;
  return card;
}
// Thermal softening that reaches its floor: 1 - (T - T0)/(Tm - T0) below 0.7.
JcCard limited_card() {
  JcCard card = card_with(0.36, 0.0, 1.0, 452.0);
  // With m = 1 the floor is reached once T - T0 exceeds 0.3 of Tm - T0.
  card.limit = 0.7;
  return card;
}
// Welded start with rate term and softening.
JcCard welded_hot_card() {
  // The low eps0 makes the rate factor count early: at a rate of 1 it is 1 + 0.014 ln(1000), about
  // 1.097.
  JcCard card = card_with(0.5, 0.014, 0.8, 452.0);
  card.eps_t = 0.02;
  card.eps0 = 1e-3;
  return card;
}
// Heating capped at a low melting temperature.
JcCard melting_card() {
  // A cp of 5 instead of 452 makes the same plastic work heat the point about 90 times as much, so
  // the low tm comes within reach.
  JcCard card = card_with(0.36, 0.0, 1.2, 5.0);
  card.tm = 320.0;
  return card;
}

LaneCase lane_case(const char* name, JcCard card, int32_t nip) {
  LaneCase c;
  c.name = name;
  c.card = card;
  c.nip = nip;
  return c;
}
// The edit runs after name, card and point count are set, so it can change the card as well, as
// rate_below_reference does with eps0.
template <class Edit>
LaneCase lane_case(const char* name, JcCard card, int32_t nip, Edit&& edit) {
  LaneCase c = lane_case(name, card, nip);
  edit(c);
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    States, JcElementLanes,
    ::testing::Values(
        lane_case("elastic_only", card_with(0.36, 0.022, 1.0, 452.0), 8,
                  [](LaneCase& c) { c.size = 1e-3; }),
        lane_case("plastic_no_rate_no_heat", card_with(0.36, 0.0, 0.0, 0.0), 8),
        lane_case("mixed_elastic_plastic", card_with(0.36, 0.022, 1.0, 452.0), 8,
                  [](LaneCase& c) { c.quiet = 3; }),
        lane_case("hardened_series_steps", card_with(0.36, 0.022, 1.0, 452.0), 8,
                  [](LaneCase& c) {
                    c.eps_start = 2.0;
                    c.rate_start = 50.0;
                  }),
        lane_case("linear_hardening", card_with(1.0, 0.022, 1.0, 452.0), 8,
                  [](LaneCase& c) { c.eps_start = 0.05; }),
        lane_case("softening_partly_hot", card_with(0.36, 0.0, 0.8, 452.0), 8,
                  [](LaneCase& c) { c.hot = 700.0; }),
        lane_case("softening_at_its_limit", limited_card(), 8, [](LaneCase& c) { c.hot = 900.0; }),
        lane_case("heating_to_the_melt", melting_card(), 6, [](LaneCase& c) { c.size = 4.0; }),
        lane_case("welded_take_over", welded_hot_card(), 8,
                  [](LaneCase& c) {
                    // The start values overlap: all points are welded, the odd ones are hot, and
                    // 0, 3 and 6 start at a plastic strain of 0.05, above the card's eps_t of
                    // 0.02. Point 3 combines all three.
                    c.weld = 1e8;
                    c.hot = 500.0;
                    c.eps_start = 0.05;
                  }),
        lane_case("rate_below_reference", card_with(0.36, 0.022, 0.0, 0.0), 4,
                  [](LaneCase& c) {
                    // The four points start at rates from 1e8 to 1.3e8, below this eps0, where the
                    // logarithm is negative: ln(0.1) is about -2.3.
                    c.card.eps0 = 1e9;
                    c.rate_start = 1e8;
                  }),
        lane_case("damage_clears_deviator", card_with(0.36, 0.022, 1.0, 452.0), 8,
                  [](LaneCase& c) { c.damage = Damage::kClears; }),
        lane_case("damage_counts_failures", card_with(0.36, 0.0, 0.0, 452.0), 10,
                  [](LaneCase& c) {
                    // Points 0, 4 and 8 strain far less than their neighbours, so damage does not
                    // advance evenly across a vector.
                    c.damage = Damage::kCounts;
                    c.quiet = 4;
                  }),
        lane_case("damage_left_to_splitting", card_with(0.36, 0.022, 0.0, 0.0), 4,
                  [](LaneCase& c) {
                    c.damage = Damage::kSplits;
                    c.size = 3.0;
                  }),
        lane_case("damage_model_of_the_cpu_stage", card_with(0.36, 0.022, 1.0, 452.0), 8,
                  [](LaneCase& c) { c.damage = Damage::kCpu; }),
        lane_case("nan_inputs", card_with(0.36, 0.022, 1.0, 452.0), 8,
                  [](LaneCase& c) {
                    c.nan_point = 5;
                    c.quiet = 4;
                  }),
        lane_case("nan_inputs_last_lane", card_with(0.36, 0.022, 1.0, 452.0), 6,
                  [](LaneCase& c) { c.nan_point = 2; }),
        lane_case("one_point", card_with(0.36, 0.022, 1.0, 452.0), 1),
        lane_case("four_points", card_with(0.36, 0.022, 0.8, 452.0), 4,
                  [](LaneCase& c) { c.hot = 600.0; }),
        lane_case("six_points_wide_history", card_with(0.36, 0.022, 1.0, 452.0), 6,
                  [](LaneCase& c) { c.nsv = 11; }),
        lane_case("ten_points", card_with(0.36, 0.022, 1.0, 452.0), 10,
                  [](LaneCase& c) { c.quiet = 2; }),
        lane_case("fifteen_points", card_with(0.5, 0.022, 1.0, 452.0), 15,
                  [](LaneCase& c) { c.eps_start = 0.1; }),
        lane_case("twenty_seven_points", card_with(0.36, 0.022, 0.8, 452.0), 27,
                  [](LaneCase& c) {
                    // Points 5, 15 and 25 are both quiet and hot. At four lanes the 27 points
                    // leave three for a last, partly filled vector.
                    c.quiet = 5;
                    c.hot = 650.0;
                    c.nsv = 9;
                  })),
    [](const ::testing::TestParamInfo<LaneCase>& info) { return std::string(info.param.name); });

}  // namespace
