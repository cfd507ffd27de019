// Particles against the structure at start-up: the contact-face bucket grid
// (overflow retry, list order) and the removal of the particles that start
// inside a block of hexahedra, checked against an independent inside test of
// the block's unit cubes.
#include "particles/setup/particle_structure.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "particles/output/particle_restart.h"
#include "particles/particle_records.h"
#include "particles_entry.h"
#include "support/scratch_run.h"

namespace {

using pdomain::kCoordWords;
using pdomain::kVeloWords;

constexpr int kEnergyWord = 38;

// A 3 x 3 x 3 block of unit hexahedra (0..3) in the domain box -1..4; the
// domain names the block's part (entity type 6) when `structure`.
std::string block_in_box(bool structure, const std::string& subdomains, double removal = 0.0,
                         int requested = 4000) {
  std::string text = hexl_block_deck(3);
  const std::string part = "*PART\n\"block\"\n1, 0\n";
  text.replace(text.find(part), part.size(),
               "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*PART\n\"block\"\n1, 1\n");
  const std::string mesh = text.substr(text.find("*MAT"), text.rfind("*END") - text.find("*MAT"));
  std::ostringstream d;
  d << "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*PARTICLE_DOMAIN\n"
    << (structure ? 6 : 0) << ", " << (structure ? 1 : 0) << ", " << requested
    << "\n-1.0, -1.0, -1.0, 4.0, 4.0, 4.0\n0, 0, 0, 0, 0, 0\n"
    << removal << ", 0, 0\n"
    << subdomains << mesh << "*END\n";
  return d.str();
}
const std::string kAir = "*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          0\n0.0\n0.0\n";
const std::string kSoil =
    "*GEOMETRY_SPHERE\n\"heap\"\n3, 0\n3.5, 3.5, 3.5, 0.4\n"
    "*PARTICLE_SOIL\n\"soil\"\n2, 0\nDRY                          3\n0.0\n0.0\n";

// Independent inside test: a point lies in a unit cube of the block within
// |xi| <= 1.001 when every coordinate is within 0.0005 of 0..3.
bool in_block(const float* x) {
  for (int a = 0; a < 3; ++a)
    if (x[a] < -0.0005 || x[a] > 3.0005) return false;
  return true;
}

struct State {
  std::vector<float> coord, velo, eint, mass;
  std::vector<int32_t> leak;
  double energy = 0.0;
  bool operator==(const State&) const = default;
};
State state() {
  State s;
  const int64_t n = ig(kParticleCount);
  for (int64_t i = 1; i <= kCoordWords * n; ++i)
    s.coord.push_back(db_at(slot::ip_pdomain_coord, i));
  for (int64_t i = 1; i <= kVeloWords * n; ++i) s.velo.push_back(db_at(slot::ip_pdomain_velo, i));
  for (int64_t i = 1; i <= n; ++i) {
    s.leak.push_back(db_at(slot::ip_pdomain_leak, i));
    s.eint.push_back(db_at(slot::ip_pdomain_eint, i));
    s.mass.push_back(db_at(slot::ip_pdomain_mass, i));
  }
  s.energy = rg(kEnergyWord);
  return s;
}

class StructureCleanup : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    BuildState s;
    run_build_to_particles(s);
    build_particles(s);
  }
  // Puts particle i (placed, unbound) at x.
  static void place(int64_t i, const std::array<double, 3>& x) {
    for (int a = 0; a < 3; ++a)
      db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + a + 1) = static_cast<float>(x[a]);
    db_at(slot::ip_pdomain_leak, i) = 0;
    db_at(slot::ip_pdomain_element, 2 * (i - 1) + 1) = 0;
  }
};

}  // namespace

// The removed particles are exactly those inside the block; the energy total
// falls by exactly their energy; removed particles are parked at the domain
// corner at rest with eint -1; the kept ones are where the build without
// structure put them. The same arrays at one and four threads.
TEST_F(StructureCleanup, RemovesExactlyTheParticlesInsideTheBlock) {
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  build(block_in_box(false, kAir));
  const State before = state();
  TearDown();
  SetUp();
  build(block_in_box(true, kAir));
  const State one = state();
  const int64_t n = ig(kParticleCount);
  ASSERT_EQ(static_cast<int64_t>(before.leak.size()), n);
  int64_t removed = 0, kept = 0;
  double energy = 0.0;
  for (int64_t i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    if (before.leak[k] != 0) {
      EXPECT_EQ(one.leak[k], before.leak[k]);
      continue;
    }
    const bool inside = in_block(&before.coord[kCoordWords * k]);
    ASSERT_EQ(one.leak[k], inside ? 1 : 0) << "particle " << i;
    if (inside) {
      ++removed;
      double v2 = 0.0;
      for (int a = 0; a < 3; ++a)
        v2 += double{before.velo[kVeloWords * k + a]} * before.velo[kVeloWords * k + a];
      energy += double{before.eint[k]} + 0.5 * before.mass[k] * v2;
      for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(one.coord[kCoordWords * k + a], -1.0f);
        EXPECT_EQ(one.velo[kVeloWords * k + a], 0.0f);
        EXPECT_EQ(db_at(slot::ip_pdomain_ini_coord, 3 * (i - 1) + a + 1), -1.0f);
        EXPECT_EQ(db_at(slot::ip_pdomain_old_coord, 4 * (i - 1) + a + 1), -1.0f);
      }
      EXPECT_EQ(db_at(slot::ip_pdomain_eint, i), -1.0f);
    } else {
      ++kept;
      for (int a = 0; a < 4; ++a)
        EXPECT_EQ(one.coord[kCoordWords * k + a], before.coord[kCoordWords * k + a]);
    }
  }
  EXPECT_GT(removed, 100);
  EXPECT_GT(kept, 1000);
  EXPECT_NEAR(before.energy - one.energy, energy, 1e-12 * before.energy);
  TearDown();
  SetUp();
  omp_set_num_threads(4);
  build(block_in_box(true, kAir));
  EXPECT_TRUE(state() == one);
  omp_set_num_threads(threads);
}

// Chosen places, tested again by the clean-up: the parametric bound of the
// hexahedra, a particle bound to an element, the removal distance.
TEST_F(StructureCleanup, InsideToleranceBindingAndRemovalDistance) {
  build(block_in_box(true, kAir));
  struct Case {
    const char* name;
    std::array<double, 3> x;
    double removal;
    bool bound, removed;
  };
  const Case cases[] = {
      {"centre of an element", {1.5, 1.5, 1.5}, 0.0, false, true},
      {"xi 1.0005", {2.5 + 0.5 * 1.0005, 1.5, 1.5}, 0.0, false, true},
      {"xi 1.002", {2.5 + 0.5 * 1.002, 1.5, 1.5}, 0.0, false, false},
      {"outside the block", {-0.5, 1.5, 1.5}, 0.0, false, false},
      {"bound to an element", {1.5, 1.5, 1.5}, 0.0, true, false},
      {"far from the faces", {1.5, 1.5, 1.5}, 0.2, false, true},
      {"0.1 from a face", {1.1, 1.5, 1.5}, 0.2, false, false},
      {"0.05 from the block face", {2.95, 0.5, 2.5}, 0.2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_at(slot::ip_pdomain_rdata, pdomain::rdata::kRemovalDistance) = static_cast<float>(c.removal);
    const int64_t i = 1;
    place(i, c.x);
    if (c.bound) db_at(slot::ip_pdomain_element, 1) = 5;
    init_particle_domain_3_();
    EXPECT_EQ(db_at(slot::ip_pdomain_leak, i), c.removed ? 1 : 0);
    db_at(slot::ip_pdomain_element, 1) = 0;
  }
}

// Particles restored from a state file (the back of each kind block) were
// in play when they were written: the start-up does not test them again,
// so a restored particle at a wall stays with its energy; the particle just
// before them, generated here, is removed as before.
TEST_F(StructureCleanup, RestoredParticlesAreNotTestedAgain) {
  build(block_in_box(true, kAir));
  const int64_t n_air = db_at(slot::ip_pdomain_idata, 1);
  ASSERT_GT(n_air, 20);
  pdomain::StateFileCounts counts;
  counts.particles = {10, 0, 0, 0};
  pdomain::particle_state_reserve(1, counts);
  struct Case {
    int64_t i;
    bool removed;
  };
  const Case cases[] = {{n_air, false}, {n_air - 9, false}, {n_air - 10, true}};
  for (const Case& c : cases) place(c.i, {1.5, 1.5, 1.5});
  const double energy = rg(kEnergyWord);
  double removed_energy = 0.0;
  for (const Case& c : cases) {
    if (!c.removed) continue;
    double v2 = 0.0;
    for (int a = 1; a <= 3; ++a)
      v2 += std::pow(double{db_at(slot::ip_pdomain_velo, kVeloWords * (c.i - 1) + a)}, 2);
    removed_energy +=
        double{db_at(slot::ip_pdomain_eint, c.i)} + 0.5 * db_at(slot::ip_pdomain_mass, c.i) * v2;
  }
  init_particle_domain_3_();
  pdomain::particle_state_clear_reserved();
  for (const Case& c : cases)
    EXPECT_EQ(db_at(slot::ip_pdomain_leak, c.i), c.removed ? 1 : 0) << c.i;
  EXPECT_EQ(db_at(slot::ip_pdomain_coord, kCoordWords * (n_air - 1) + 1), 1.5f);
  EXPECT_NEAR(energy - rg(kEnergyWord), removed_energy, 1e-12 * std::fabs(energy));
}

// Soil slots waiting for eroding elements (leak 2) become empty slots
// without counting as removed: no stop, though every soil slot is then 1.
TEST_F(StructureCleanup, WaitingSoilSlotsAreNotCountedAsRemoved) {
  build(block_in_box(true, kAir + kSoil));
  const int64_t first = db_at(slot::ip_pdomain_idata, 1) + db_at(slot::ip_pdomain_idata, 2) + 1;
  const int64_t soil = db_at(slot::ip_pdomain_idata, 3);
  ASSERT_GT(soil, 0);
  for (int64_t i = first; i < first + soil; ++i) db_at(slot::ip_pdomain_leak, i) = 2;
  init_particle_domain_3_();
  for (int64_t i = first; i < first + soil; ++i) ASSERT_EQ(db_at(slot::ip_pdomain_leak, i), 1);
}

// Every air particle inside the structure stops the run although the soil is
// intact; without structure nothing is removed and the energy stays.
TEST_F(StructureCleanup, AllAirInsideStopsWithoutStructureNothingMoves) {
  const std::string inner =
      "*GEOMETRY_BOX\n\"inner\"\n4, 0\n0.5, 0.5, 0.5, 2.5, 2.5, 2.5\n"
      "*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          4\n0.0\n0.0\n";
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_STOP_SAYING(build(block_in_box(true, inner + kSoil)),
                     "Error in command \\*PARTICLE_DOMAIN(.|\n)*All air particles are inside "
                     "parts included in the particle-structure contact");
  build(block_in_box(false, inner + kSoil));
  const State s = state();
  int64_t reserved = 0;
  for (int32_t l : s.leak) reserved += l == 1;
  init_particle_domain_3_();
  EXPECT_TRUE(state() == s);
  EXPECT_LT(reserved, static_cast<int64_t>(s.leak.size()) / 10);
}

namespace {

// nf faces whose boxes are given; a grid over the box.
struct Faces {
  std::vector<double> boxes;
  std::vector<int32_t> ptr, list, ranges;
  explicit Faces(int32_t nf)
      : ptr(static_cast<size_t>(nf) + 1),
        list(40 * static_cast<size_t>(nf)),
        ranges(6 * static_cast<size_t>(nf)) {}
};

}  // namespace

// 100 faces spanning the whole 5 x 4 x 4 box fill 80 cells each: T = 8,000
// entries exceed 40 per face, and the target drops to 100 x 4,000 / 8,000 =
// 50; the lists run in decreasing face number; a face beyond the grid gets
// the empty range.
TEST(ContactFaceGrid, OverflowRetryAndListOrder) {
  const std::array<double, 6> box = {0.0, 0.0, 0.0, 5.0, 4.0, 4.0};
  Faces f(101);
  for (int i = 0; i < 100; ++i) f.boxes.insert(f.boxes.end(), box.begin(), box.end());
  const std::array<double, 6> far = {6.0, 0.0, 0.0, 7.0, 1.0, 1.0};
  f.boxes.insert(f.boxes.end(), far.begin(), far.end());
  int32_t target = 0;
  const pdomain::FaceGrid g =
      pdomain::contact_face_grid(box, f.boxes, 101, f.ptr, f.list, f.ranges, target);
  // 101 faces: 80 cells x 100 = 8000 > 4040, ratio 0.505, 101 -> 51.
  EXPECT_EQ(target, 51);
  float ratio = 0.0f;
  pdomain::FaceGrid big;
  big.n = {5, 4, 4};
  big.lo = {0.0, 0.0, 0.0};
  big.hi = {5.0, 4.0, 4.0};
  big.h = {1.0, 1.0, 1.0};
  Faces h(100);
  h.boxes.assign(f.boxes.begin(), f.boxes.begin() + 600);
  EXPECT_TRUE(pdomain::init_particle_domain_bucket_sort_faces_(h.boxes, 100, big, 1, h.ptr, h.list,
                                                               h.ranges, ratio));
  EXPECT_EQ(ratio, 0.5f);
  int32_t t100 = 0;
  pdomain::contact_face_grid(box, h.boxes, 100, h.ptr, h.list, h.ranges, t100);
  EXPECT_EQ(t100, 50);
  ASSERT_LE(g.cells(), 51);
  for (int64_t c = 1; c <= g.cells(); ++c) {
    ASSERT_EQ(f.ptr[c] - f.ptr[c - 1], 100);
    for (int32_t p = f.ptr[c - 1]; p < f.ptr[c]; ++p)
      ASSERT_EQ(f.list[static_cast<size_t>(p - 1)], 100 - (p - f.ptr[c - 1]));
  }
  EXPECT_EQ(f.ptr[static_cast<size_t>(g.cells())], 100 * g.cells() + 1);
  const std::array<int32_t, 6> empty = {1, 1, 1, 0, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(f.ranges[600 + k], empty[k]);
}

// Coincident structure nodes: one cell, no zero counts.
TEST(ContactFaceGrid, CoincidentNodesGiveOneCell) {
  const std::array<double, 6> box = {1.0, 2.0, 3.0, 1.0, 2.0, 3.0};
  Faces f(2);
  for (int i = 0; i < 2; ++i) f.boxes.insert(f.boxes.end(), box.begin(), box.end());
  int32_t target = 0;
  const pdomain::FaceGrid g =
      pdomain::contact_face_grid(box, f.boxes, 2, f.ptr, f.list, f.ranges, target);
  EXPECT_EQ(g.cells(), 1);
  EXPECT_EQ(f.ptr[0], 1);
  EXPECT_EQ(f.ptr[1], 3);
  EXPECT_EQ(f.list[0], 2);
  EXPECT_EQ(f.list[1], 1);
}

// The inside test per solid class on element coordinates; a degenerate
// tetrahedron (located at 1e6 in all four volume coordinates) holds nothing.
TEST(StructureInsideTest, ElementCoordinatesPerClass) {
  struct Case {
    int32_t cls;
    std::array<double, 4> xi;
    bool inside;
  };
  const Case cases[] = {
      {1, {0.25, 0.25, 0.25, 0.25}, true},  {1, {0.0, 0.0, 0.0, 1.0}, true},
      {1, {-1e-9, 0.5, 0.25, 0.25}, false}, {1, {1e6, 1e6, 1e6, 1e6}, false},
      {3, {1e6, 1e6, 1e6, 1e6}, false},     {5, {1e6, 1e6, 1e6, 1e6}, false},
      {2, {1.0005, 0.0, -0.3, 0.0}, true},  {2, {0.0, -1.002, 0.0, 0.0}, false},
      {4, {1e6, -1e6, 0.0, 0.0}, false},    {7, {0.2, 0.3, 0.5, -1.0}, true},
      {7, {0.0, 0.5, 0.5, 0.0}, false},     {8, {0.2, 0.3, 0.5, 1.01}, false},
      {9, {1e20, 1e20, 1e20, 1e20}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pdomain::inside_solid_element(c.xi.data(), c.cls), c.inside)
        << "class " << c.cls << " xi " << c.xi[0] << " " << c.xi[1] << " " << c.xi[2] << " "
        << c.xi[3];
}
