// The look-ups over one sub-domain by its user ID: the largest speed and the
// place of the fastest particle ("vmax_dp" in an expression), and the list of
// the sub-domain's particle indices.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "database.h"
#include "expressions/expr_test_support.h"
#include "globals.h"
#include "particles/particle_records.h"
#include "particles_entry.h"

namespace {

using pdomain::kCoordWords;
using pdomain::kVeloWords;

// Entry 1: ID 1, four particles (speeds 5, 5, a removed 100, 2; the first at
// (1, 2, 3)); entry 2: ID 7, two at rest; entries 3..150: ID 100 + e, one
// particle each, the one of entry 130 (ID 230, particle 134) at speed 9.
class SubdomainLists : public ExpressionTest {
 protected:
  void SetUp() override {
    ExpressionTest::SetUp();
    constexpr int32_t kEntries = 150;
    std::vector<std::array<int32_t, 2>> entries = {{1, 4}, {7, 2}};
    for (int32_t e = 3; e <= kEntries; ++e) entries.push_back({100 + e, 1});
    const int64_t n = 4 + 2 + (kEntries - 2);
    db_expand(slot::ip_pdomain_ipart, 10 * kEntries);
    db_expand(slot::ip_pdomain_leak, n);
    db_expand(slot::ip_pdomain_velo, kVeloWords * n);
    db_expand(slot::ip_pdomain_coord, kCoordWords * n);
    for (size_t e = 0; e < entries.size(); ++e) {
      db_at(slot::ip_pdomain_ipart, 10 * static_cast<int64_t>(e) + 1) = entries[e][0];
      db_at(slot::ip_pdomain_ipart, 10 * static_cast<int64_t>(e) + 3) = entries[e][1];
    }
    ig(kParticleCount) = static_cast<int32_t>(n);
    ig(kParticleSubdomainCount) = kEntries;
    velocity(1, {3.0f, 4.0f, 0.0f});
    velocity(2, {0.0f, 0.0f, 5.0f});
    velocity(3, {100.0f, 0.0f, 0.0f});
    db_at(slot::ip_pdomain_leak, 3) = 1;
    velocity(4, {0.0f, 2.0f, 0.0f});
    velocity(134, {0.0f, 0.0f, -9.0f});
    for (int a = 0; a < 3; ++a) {
      db_at(slot::ip_pdomain_coord, a + 1) = static_cast<float>(a + 1);
      db_at(slot::ip_pdomain_coord, 8 + a + 1) = -1.0f;
      db_at(slot::ip_pdomain_coord, 16 + a + 1) = 50.0f;
      db_at(slot::ip_pdomain_coord, kCoordWords * 133 + a + 1) = 7.0f;
    }
  }
  static void velocity(int64_t i, const std::array<float, 3>& v) {
    for (int a = 0; a < 3; ++a) db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + a + 1) = v[a];
  }
};

}  // namespace

TEST_F(SubdomainLists, LargestSpeedAndFastestParticle) {
  struct Case {
    int32_t id, component;
    double value;
  };
  const Case cases[] = {
      {1, 0, 5.0},   {1, 1, 1.0},   {1, 2, 2.0}, {1, 3, 3.0},  // the earlier of equal speeds
      {1, 4, 0.0},   {1, -1, 0.0},                             // no such component
      {7, 0, 0.0},   {7, 1, 0.0},                              // all at rest
      {230, 0, 9.0}, {230, 3, 7.0},                            // after the hundredth entry
      {99, 0, 0.0},  {99, 2, 0.0},                             // no such sub-domain
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << ", " << c.component);
    EXPECT_EQ(vmax_dp_(c.id, c.component), c.value);
  }
  // The evaluator rounds both operands: sub-domain 1, component 3.
  EXPECT_EQ(value_of("vmax_dp(1.4, 2.6)"), 3.0);
  EXPECT_EQ(value_of("vmax_dp(230, 0) * 2"), 18.0);
}

TEST_F(SubdomainLists, ParticleListsHoldEverySlot) {
  struct Case {
    int32_t id, mode;
    std::vector<int32_t> list;
    int32_t count;
  };
  const Case cases[] = {
      {1, 2, {1, 2, 3, 4}, 4},  // the removed particle 3 is listed
      {7, 2, {5, 6}, 2},       {230, 2, {134}, 1}, {1, 1, {}, 4},  // count only
      {99, 2, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<int32_t> list(8, -7);
    int32_t count = -1;
    particle_sph_sub_id_list_(c.id, count, list.data(), c.mode);
    EXPECT_EQ(count, c.count);
    for (size_t k = 0; k < c.list.size(); ++k) EXPECT_EQ(list[k], c.list[k]);
    for (size_t k = c.list.size(); k < list.size(); ++k) EXPECT_EQ(list[k], -7);
  }
}

// Without a particle domain every look-up gives 0.
TEST_F(SubdomainLists, NoDomainNoParticles) {
  ig(kParticleCount) = 0;
  EXPECT_EQ(vmax_dp_(1, 0), 0.0);
  int32_t count = -1;
  particle_sph_sub_id_list_(1, count, nullptr, 2);
  EXPECT_EQ(count, 0);
}
