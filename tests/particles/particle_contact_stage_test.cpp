// The contact stages of a built particle domain: the gas speed limit with its
// energy, a single gas hit from the face to the nodes, the device path without contact faces (only the speed limit), the
// face grid of the cycle over the contact nodes (stored counts and box), its
// stop on a contact-node box left empty in both variants, and the rows of
// "particle_contact.out" with their summary row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "particles/contact/particle_contact.h"
#include "particles/particle_domain.h"
#include "particles_entry.h"
#include "units.h"

namespace {

using namespace pdomain;

// A 2 m box of 200 air particles around a unit block of one hexahedron
// (the part with ID 1) that the particles load.
std::string deck() {
  std::string text = hexl_block_deck(1);
  text.resize(text.size() - std::string("*END\n").size());
  const std::string time = "*TIME\n0.01, 0.0, 0.0, 0.001\n";
  text.replace(text.find(time), time.size(), "*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n");
  return text +
         "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*PARTICLE_DOMAIN\n6, 1, 200\n-0.5, -0.5, -0.5, 1.5, 1.5, 1.5\n1, 1, 1, 1, 1, 1\n"
         "0.0, 0, 0\n*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          0\n0.0\n0.0\n"
         "*END\n";
}

class ContactStage : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    std::string text = deck();
    const std::string part = "*PART\n\"block\"\n1, 0\n";
    text.replace(text.find(part), part.size(), "*PART\n\"block\"\n1, 1\n");
    read_deck_text(text);
    BuildState state;
    run_build_to_particles(state);
    build_particles(state);
    rg(kCurrentTime) = 1e-6;
    rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-6;
    rg(kAsciiInterval) = 1e20;
    rg(kAsciiAccumulator) = 0.0;
  }
  float& velo(int32_t i, int k) { return db_at(slot::ip_pdomain_velo, 4 * (i - 1) + k + 1); }
  float& old(int32_t i, int k) { return db_at(slot::ip_pdomain_old_coord, 4 * (i - 1) + k + 1); }
  int32_t faces() {
    return db_at(slot::ip_pdomain_ptr_face, 2) - db_at(slot::ip_pdomain_ptr_face, 1);
  }
};

TEST_F(ContactStage, GasSpeedLimitKeepsTheEnergy) {
  ASSERT_GT(faces(), 0);
  db_at(slot::ip_pdomain_rdata, dreal::kGasSpeedLimitSquared) = 100.0f * 100.0f;
  int32_t i = 1;
  while (db_at(slot::ip_pdomain_leak, i) != kInPlay) ++i;       // the block removed some
  velo(i, 0) = 300.0f, velo(i, 1) = 400.0f, velo(i, 2) = 0.0f;  // 500 m/s
  const double m = db_at(slot::ip_pdomain_mass, i), e0 = db_at(slot::ip_pdomain_eint, i);
  particle_domain_ss_();
  particle_domain_gs_();
  const double s = std::hypot(double{velo(i, 0)}, double{velo(i, 1)}, double{velo(i, 2)});
  EXPECT_NEAR(s, 100.0, 1e-4);
  EXPECT_NEAR(velo(i, 0) / velo(i, 1), 0.75, 1e-6);  // direction kept
  EXPECT_NEAR(db_at(slot::ip_pdomain_eint, i), e0 + 0.5 * m * (500.0 * 500.0 - 100.0 * 100.0),
              1e-6 * (e0 + 0.5 * m * 2.4e5));
}

TEST_F(ContactStage, DevicePathWithoutFacesOnlyLimitsTheSpeed) {
  db_at(slot::ip_pdomain_ptr_face, 2) = db_at(slot::ip_pdomain_ptr_face, 1);  // no faces
  ig(kGpuParticleDomain) = 1;
  db_at(slot::ip_pdomain_rdata, dreal::kGasSpeedLimitSquared) = 1.0f;
  int32_t i = 1;
  while (db_at(slot::ip_pdomain_leak, i) != kInPlay) ++i;
  velo(i, 0) = 10.0f;
  old(i, 0) = -7.0f;
  const int32_t calls = db_at(slot::ip_pdomain_idata, dint::kReleaseCalls);
  particle_domain_gs_();
  ig(kGpuParticleDomain) = 0;
  EXPECT_NEAR(std::hypot(double{velo(i, 0)}, double{velo(i, 1)}, double{velo(i, 2)}), 1.0, 1e-6);
  EXPECT_EQ(old(i, 0), -7.0f);                                           // no contact pass
  EXPECT_EQ(db_at(slot::ip_pdomain_idata, dint::kReleaseCalls), calls);  // no release
}

// Contact type 1 on the CPU: the SPH-particle contact books face impulses
// before the particle step; the release takes them in the place of the gas
// contact, so the structure feels them.
TEST_F(ContactStage, ContactTypeOneReleasesTheFaceImpulses) {
  ig(kParticleContactType) = 1;
  const int32_t f = db_at(slot::ip_pdomain_face, db_at(slot::ip_pdomain_ptr_face, 1));
  int32_t nodes[16];
  contact_face_nodes(bind_face_tables(), f, nodes);
  db_at(slot::ip_pdomain_face_imp, 6LL * (f - 1) + 5) = -8.0;
  for (int32_t k = 1; k <= 3 * ig(kNodeCount); ++k) db_at(slot::ip_node_force, k) = 0.0;
  const int32_t calls = db_at(slot::ip_pdomain_idata, dint::kReleaseCalls);
  particle_domain_gs_();
  ig(kParticleContactType) = 0;
  EXPECT_EQ(db_at(slot::ip_pdomain_idata, dint::kReleaseCalls), calls + 1);
  double fz = 0.0;
  for (int32_t k = 1; k <= ig(kNodeCount); ++k) fz += db_at(slot::ip_node_force, 3LL * k);
  EXPECT_NEAR(fz * 1e-6, -8.0, 1e-5);  // the whole impulse over the mid step
  EXPECT_NEAR(db_at(slot::ip_node_force, 3LL * nodes[0]) * 1e-6, -2.0, 1e-6);
}

// One air particle alone (the others out of play) that has just crossed the
// block's top face, which it was near in the last cycle, at 100 m/s, through
// the whole gas stage and the release (no smoothing): detonation time passed,
// its normal velocity drops to zero, the face takes m w and the particle
// heat m w^2 / 2; detonation time ahead, it bounces elastically and the face
// takes 2 m w. The block's nodes take the face impulse as force over the mid
// step, so particle and structure momenta balance.
TEST_F(ContactStage, SingleGasHitReachesTheNodesAndBalancesTheMomentum) {
  const int32_t first = db_at(slot::ip_pdomain_ptr_face, 1);
  int32_t top = 0;
  for (int32_t k = 0; k < faces(); ++k) {
    const int32_t f = db_at(slot::ip_pdomain_face, first + k);
    if (db_at(slot::ip_face_norm, 3LL * (f - 1) + 3) > 0.99) top = f;
  }
  ASSERT_GT(top, 0);
  int32_t i = 1;
  while (db_at(slot::ip_pdomain_leak, i) != kInPlay) ++i;
  const int32_t n = ig(kParticleCount);
  for (int32_t j = 1; j <= n; ++j)
    if (j != i) db_at(slot::ip_pdomain_leak, j) = 1;
  db_at(slot::ip_pdomain_rdata, dreal::kImpulseSmoothing) = 0.0f;
  db_at(slot::ip_pdomain_rdata, dreal::kSpatialSmoothing) = 0.0f;
  const double m = db_at(slot::ip_pdomain_mass, i);
  const struct {
    float tdet;
    double delta;  // change of the normal velocity over w
  } cases[] = {{0.0f, 1.0}, {1.0f, 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tdet);
    const float x[3] = {0.5f, 0.5f, 0.99995f}, v[3] = {0.0f, 0.0f, -100.0f};
    for (int k = 0; k < 3; ++k) {
      db_at(slot::ip_pdomain_coord, 4LL * (i - 1) + k + 1) = x[k];
      velo(i, k) = v[k];
      old(i, k) = static_cast<float>(x[k] - v[k] * 1e-6);
    }
    db_at(slot::ip_pdomain_tsearch, i) = 0.0f;
    db_at(slot::ip_pdomain_tdet, i) = c.tdet;
    // The near-face store: particles 1..i indexed, particle i holding list 1
    // with the top face alone.
    const int64_t need = 1 + int64_t{i} + 20;
    const int64_t have = db_view(slot::ip_pdomain_nearface).size();
    if (have < need) db_expand(slot::ip_pdomain_nearface, need - have);
    for (int64_t k = 1; k <= need; ++k) db_at(slot::ip_pdomain_nearface, k) = 0;
    db_at(slot::ip_pdomain_nearface, 1) = i;
    db_at(slot::ip_pdomain_nearface, int64_t{i} + 1) = 1;
    db_at(slot::ip_pdomain_nearface, int64_t{i} + 2) = top;
    for (int32_t k = 1; k <= 3 * ig(kNodeCount); ++k) db_at(slot::ip_node_force, k) = 0.0;
    const double e0 = db_at(slot::ip_pdomain_eint, i);
    const double air_z = db_at(slot::ip_pdomain_ascii, 3), hits = db_at(slot::ip_pdomain_ascii, 13);
    particle_domain_ss_();
    particle_domain_gs_();
    const double w = -100.0;
    EXPECT_NEAR(velo(i, 2), w - c.delta * w, 1e-4);
    EXPECT_NEAR(velo(i, 0), 0.0, 1e-9);
    const double heat = c.delta == 1.0 ? 0.5 * m * w * w : 0.0;
    EXPECT_NEAR(db_at(slot::ip_pdomain_eint, i) - e0, heat, 1e-5 * (e0 + 0.5 * m * w * w));
    EXPECT_NEAR(db_at(slot::ip_pdomain_coord, 4LL * (i - 1) + 3), 1.0, 1e-6);  // back on the face
    double node_z = 0.0;
    for (int32_t k = 1; k <= ig(kNodeCount); ++k) node_z += db_at(slot::ip_node_force, 3LL * k);
    const double dt_mid = 1e-6;
    const double particle_dp = m * (velo(i, 2) - w);
    EXPECT_NEAR(node_z * dt_mid, c.delta * m * w, 1e-5 * m * 100.0);
    EXPECT_NEAR(node_z * dt_mid + particle_dp, 0.0, 1e-5 * m * 100.0);
    EXPECT_NEAR(db_at(slot::ip_pdomain_ascii, 3) - air_z, c.delta * m * w, 1e-9 * m * 100.0);
    EXPECT_EQ(db_at(slot::ip_pdomain_ascii, 13) - hits, 1.0);
  }
}

TEST_F(ContactStage, FaceGridCoversTheContactNodesAndIsStored) {
  ContactFaceGrid grid;
  ASSERT_TRUE(particle_contact_build_face_grid_(FaceGridVariant::kSoil, 0.0, grid));
  // Node box 0..1, margin 0.001 of the extent (the particles and nodes stand).
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(grid.lo[a], -0.001, 1e-6) << a;
    EXPECT_NEAR(grid.hi[a], 1.001, 1e-6) << a;
    EXPECT_EQ(db_at(slot::ip_pdomain_rdata, dreal::kFaceGridBox + a), static_cast<float>(-0.001));
    EXPECT_EQ(db_at(slot::ip_pdomain_idata, dint::kFaceGridX + a), grid.n[a]);
  }
  EXPECT_LE(int64_t{grid.n[0]} * grid.n[1] * grid.n[2], std::max(1, faces()));
  // Every exterior face stands in at least one bucket.
  const int64_t b = grid.n[0] * grid.n[1] * grid.n[2];
  EXPECT_GE(grid.ptr_fbuk[b] - grid.ptr_fbuk[0], faces());
  // A particle of 1000 m/s over the step widens the margin to 1.5 dt v.
  ASSERT_TRUE(particle_contact_build_face_grid_(FaceGridVariant::kSph, 1000.0, grid));
  EXPECT_NEAR(grid.lo[0], -1.5e-3, 1e-7);
}

TEST_F(ContactStage, EmptyContactNodeBoxStopsBothVariants) {
  for (int32_t k = 1; k <= ig(kNodeCount); ++k) db_at(slot::ip_node_free, k) = 1;  // all eroded
  db_at(slot::ip_pdomain_idata, dint::kFaceGridX) = -3;
  for (const FaceGridVariant v : {FaceGridVariant::kSoil, FaceGridVariant::kSph}) {
    ContactFaceGrid grid;
    EXPECT_FALSE(particle_contact_build_face_grid_(v, 0.0, grid));
    EXPECT_EQ(db_at(slot::ip_pdomain_idata, dint::kFaceGridX), -3);  // nothing stored
  }
}

TEST_F(ContactStage, ContactFileRowsAndSummary) {
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("kestrom_particle_contact_rows_" + std::to_string(::getpid()) + ".out"))
          .string();
  ASSERT_TRUE(unit_open(131, path, UnitMode::kWrite));
  const int32_t parts = ig(kPartCount);
  ASSERT_EQ(parts, 1);
  double* a = &db_at(slot::ip_pdomain_ascii, 1);
  for (int k = 0; k < 20; ++k) a[k] = k + 1;
  particle_domain_output_contact_();
  db_at(slot::ip_pdomain_plist, 1) = 0;  // no listed part: a summary of zeros
  particle_domain_output_contact_();
  unit_close(131);
  std::ifstream in(path);
  std::vector<std::vector<double>> r;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::vector<double> v;
    for (double x; s >> x;) v.push_back(x);
    if (!v.empty()) r.push_back(v);
  }
  std::filesystem::remove(path);
  ASSERT_EQ(r.size(), 3u);
  for (const auto& row : r) ASSERT_EQ(row.size(), 24u);
  // Totals: A1 + A4 + A7 + A10 = 22, then 26, 30; A1..A12; A14..A20 (A13 left out).
  const double want[24] = {1e-6, 1, 22, 26, 30, 1,  2,  3,  4,  5,  6,  7,
                           8,    9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20};
  for (int k = 0; k < 24; ++k) {
    EXPECT_DOUBLE_EQ(r[0][k], want[k]) << k;
    EXPECT_DOUBLE_EQ(r[1][k], k == 1 ? 0.0 : want[k]) << k;  // one part: the same sums
    EXPECT_DOUBLE_EQ(r[2][k], k == 0 ? 1e-6 : 0.0) << k;
  }
}

}  // namespace
