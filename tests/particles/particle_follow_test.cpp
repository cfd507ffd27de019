// Particles held by solid elements of a block of unit hexahedra that has
// moved by a rigid motion: the three follow modes, the output-due test, a
// failed element freezing its particles, SPH particles never touched, and
// the release of an eroding element's particles at the element's present
// position and velocity.
#include "particles/domain/particle_follow.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"

namespace {

constexpr int32_t kHexl = 2;
constexpr int64_t kC = pdomain::kCoordWords, kV = pdomain::kVeloWords;

// Particles 1, 2 (air), 3 (HE), 4 (soil), 5 (SPH).
struct Held {
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0);
  std::vector<int32_t> element = std::vector<int32_t>(10, 0), leak = std::vector<int32_t>(5, 0);
  std::vector<float> parloc = std::vector<float>(20, 0.0f);
  std::vector<float> coord = std::vector<float>(5 * kC, -1.0f);
  std::vector<float> velo = std::vector<float>(5 * kV, -2.0f);
  Held() {
    idata[0] = 2;
    idata[1] = 1;
    idata[2] = 1;
    idata[3] = 1;
  }
  void hold(int p, int32_t e, std::array<float, 3> xi) {
    element[2 * (p - 1)] = e;
    element[2 * (p - 1) + 1] = kHexl;
    for (int a = 0; a < 3; ++a) parloc[4 * (p - 1) + a] = xi[a];
  }
  void run(int32_t mode) {
    pdomain::particles_follow_solids_1_(idata.data(), element.data(), parloc.data(), leak.data(),
                                        coord.data(), velo.data(), mode);
  }
};

class FollowSolids : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    build_deck(hexl_block_deck(2));
    // Every node moved by d and moving as v0 + w x x.
    for (int32_t node = 1; node <= ig(kNodeCount); ++node) {
      double* x = &db_at(slot::ip_node_coord, 3LL * (node - 1) + 1);
      for (int a = 0; a < 3; ++a) x[a] += d[a];
      const std::array<double, 3> v = rigid(x);
      for (int a = 0; a < 3; ++a) db_at(slot::ip_node_velo, 3LL * (node - 1) + a + 1) = v[a];
    }
    rg(kCurrentTime) = 0.2;
    rg(kTimeStep) = 1e-3;
    rg(kTerminationTime) = 1.0;
    rg(kAsciiInterval) = rg(kResultInterval) = 0.1;
    rg(kAsciiAccumulator) = rg(kResultAccumulator) = 0.0;
    ig(kOutputNowRequest) = ig(kTerminateFlag) = 0;
  }
  static std::array<double, 3> rigid(const double* x) {
    const double v0[3] = {1.5, -2.0, 0.5}, w[3] = {3.0, -1.0, 2.0};
    return {v0[0] + w[1] * x[2] - w[2] * x[1], v0[1] + w[2] * x[0] - w[0] * x[2],
            v0[2] + w[0] * x[1] - w[1] * x[0]};
  }
  const double d[3] = {0.5, -0.25, 2.0};
};

}  // namespace

// Particle 1 at the centre of element 1, 2 in element 2 off-centre, 3 in
// element 3 that has failed, 4 free, 5 an SPH particle with an element
// reference. Hold and release flip only 1 and 2; an update without output
// only puts them in play; one with output moves them to the element.
TEST_F(FollowSolids, ModesMoveOnlyFollowedParticles) {
  Held h;
  h.hold(1, 1, {0.0f, 0.0f, 0.0f});
  h.hold(2, 2, {0.5f, -0.5f, 0.25f});
  h.hold(3, 3, {0.0f, 0.0f, 0.0f});
  h.hold(5, 1, {0.0f, 0.0f, 0.0f});
  set_failure_flag_(3, kHexl, 1);
  h.leak[2] = 1;
  const Held start = h;
  h.run(2);
  EXPECT_EQ(h.leak, (std::vector<int32_t>{1, 1, 1, 0, 0}));
  h.run(3);
  EXPECT_EQ(h.leak, (std::vector<int32_t>{0, 0, 1, 0, 0}));
  h.run(2);
  h.run(7);  // no such mode
  EXPECT_EQ(h.leak, (std::vector<int32_t>{1, 1, 1, 0, 0}));
  h.run(1);  // no output due
  EXPECT_EQ(h.leak, (std::vector<int32_t>{0, 0, 1, 0, 0}));
  EXPECT_EQ(h.coord, start.coord);
  EXPECT_EQ(h.velo, start.velo);
  rg(kAsciiAccumulator) = 0.0995;
  h.run(1);
  // Element 1 spans [0, 1]^3 before the move: its centre is (0.5, 0.5, 0.5) + d.
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(h.coord[a], 0.5 + d[a], 1e-6);
  for (int p : {1, 2}) {
    double x[3];
    for (int a = 0; a < 3; ++a) x[a] = h.coord[kC * (p - 1) + a];
    const std::array<double, 3> v = rigid(x);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(h.velo[kV * (p - 1) + a], v[a], 1e-5) << p;
  }
  // Element 2 spans [1, 2] x [0, 1] x [0, 1]: xi (0.5, -0.5, 0.25) is (1.75, 0.25, 0.625).
  const double at2[3] = {1.75, 0.25, 0.625};
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(h.coord[kC + a], at2[a] + d[a], 1e-6);
  for (int p : {3, 4, 5})
    for (int a = 0; a < 4; ++a) {
      EXPECT_EQ(h.coord[kC * (p - 1) + a], -1.0f) << p;
      EXPECT_EQ(h.velo[kV * (p - 1) + a], -2.0f) << p;
    }
  EXPECT_EQ(h.coord[3], -1.0f);  // the fourth value is not touched
}

// An output falls due with the ASCII interval reached this step, the
// termination time passed, an output or termination request, or the result
// interval reached while output files are written; not from the result
// interval in a check run without logging.
TEST_F(FollowSolids, OutputDueTable) {
  struct Case {
    const char* name;
    double ascii, result, t;
    int32_t output_request, terminate, check_run, log_files;
    bool due;
  };
  const Case cases[] = {
      {"nothing due", 0.0, 0.0, 0.2, 0, 0, 0, 1, false},
      {"ascii reached with this step", 0.0992, 0.0, 0.2, 0, 0, 0, 1, true},
      {"ascii short of it", 0.0989, 0.0, 0.2, 0, 0, 0, 1, false},
      {"termination passed", 0.0, 0.0, 0.9995, 0, 0, 0, 1, true},
      {"output request", 0.0, 0.0, 0.2, 1, 0, 0, 1, true},
      {"termination request", 0.0, 0.0, 0.2, 0, 1, 0, 1, true},
      {"result interval", 0.0, 0.0995, 0.2, 0, 0, 0, 1, true},
      {"result interval in a check run without logs", 0.0, 0.0995, 0.2, 0, 0, 1, 0, false},
      {"ascii in a check run without logs", 0.0995, 0.0, 0.2, 0, 0, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rg(kAsciiAccumulator) = c.ascii;
    rg(kResultAccumulator) = c.result;
    rg(kCurrentTime) = c.t;
    ig(kOutputNowRequest) = c.output_request;
    ig(kTerminateFlag) = c.terminate;
    ig(kCheckRunFlag) = c.check_run;
    ig(kLogFilesFlag) = c.log_files;
    EXPECT_EQ(pdomain::follow_output_due(), c.due);
  }
}

// The eroding element 1 sets free its particles in play (not the one out of
// play, not those of element 2) at their present place and velocity.
TEST_F(FollowSolids, ErodingElementReleasesItsParticles) {
  const int64_t n = 5;
  ig(kParticleCount) = static_cast<int32_t>(n);
  create_array(slot::ip_pdomain_idata, 100);
  for (slot::I a : {slot::ip_pdomain_element}) create_array(a, 2 * n);
  create_array(slot::ip_pdomain_leak, n);
  create_array(slot::ip_pdomain_parloc, 4 * n);
  create_array(slot::ip_pdomain_coord, kC * n);
  create_array(slot::ip_pdomain_velo, kV * n);
  db_at(slot::ip_pdomain_idata, 1) = 4;
  db_at(slot::ip_pdomain_idata, 4) = 1;
  const int32_t held[5] = {1, 1, 2, 1, 1};
  for (int p = 1; p <= 5; ++p) {
    db_at(slot::ip_pdomain_element, 2 * p - 1) = held[p - 1];
    db_at(slot::ip_pdomain_element, 2 * p) = kHexl;
  }
  db_at(slot::ip_pdomain_leak, 2) = 1;
  db_at(slot::ip_pdomain_parloc, 4 * 3 + 1) = 1.0f;  // particle 4 at xi = (1, 0, 0)
  EXPECT_EQ(pdomain::release_held_particles(1, kHexl), 2);
  const int32_t element_after[5] = {0, 1, 2, 0, 1};  // SPH particle 5 is not looked at
  for (int p = 1; p <= 5; ++p)
    EXPECT_EQ(db_at(slot::ip_pdomain_element, 2 * p - 1), element_after[p - 1]);
  EXPECT_EQ(db_at(slot::ip_pdomain_element, 2), 0);
  const double at4[3] = {1.0 + d[0], 0.5 + d[1], 0.5 + d[2]};
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(db_at(slot::ip_pdomain_coord, kC * 3 + a + 1), at4[a], 1e-6);
    EXPECT_NEAR(db_at(slot::ip_pdomain_velo, kV * 3 + a + 1), rigid(at4)[a], 1e-5);
    EXPECT_EQ(db_at(slot::ip_pdomain_coord, kC * 1 + a + 1), 0.0f);
  }
  EXPECT_EQ(db_at(slot::ip_pdomain_leak, 1), 0);
  EXPECT_EQ(db_at(slot::ip_pdomain_leak, 2), 1);
}
