// The particle domain set up by the model build on small check decks: the
// sizing of the sub-domains, their sampled volumes and shares of the
// particle budget, and the generated particles checked against known
// answers (box volume, mass from the density, thermal energies, packing
// fractions, time-step bounds).
#include "particles/setup/particle_setup.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "expressions.h"
#include "file_names.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "materials/powder/powder_burn.h"
#include "model/build/build_test_support.h"
#include "particles/particle_records.h"
#include "particles/setup/particle_restored.h"

namespace {

// Box of the domain and the sub-domain commands; SI units.
std::string deck(const std::string& domain, const std::string& commands,
                 const std::string& extra = "") {
  return "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*PARTICLE_DOMAIN\n" + domain + commands +
         extra + "*END\n";
}
// PARTICLE_DOMAIN with N requested particles in the box (x0..z1).
std::string domain(double n, const std::string& box = "0.0, 0.0, 0.0, 2.0, 1.0, 0.5") {
  std::ostringstream s;
  s << "0, 0, " << n << "\n" << box << "\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n";
  return s.str();
}
// A sub-domain command: keyword, ID, sharing/site value, name, geometry, reals.
std::string sub(const std::string& keyword, int id, int site, const std::string& name, int geometry,
                const std::string& card2 = "", const std::string& card3 = "0.0",
                const std::string& card4 = "0.0") {
  std::ostringstream s;
  std::string field = name;
  field.resize(20, ' ');
  s << "*" << keyword << "\n\"sub " << id << "\"\n" << id << ", " << site << "\n";
  if (card2.empty()) {
    char g[11];
    std::snprintf(g, sizeof g, "%10d", geometry);
    s << field << g;
  } else {
    s << name << ", " << geometry << card2;
  }
  s << "\n" << card3 << "\n" << card4 << "\n";
  return s.str();
}

class ParticleSetup : public BuildTest {
 protected:
  void build_particles_of(const std::string& text) {
    read_deck_text(text);
    BuildState state;
    run_build_to_particles(state);
    build_particles(state);
  }
  int32_t count(int k) { return db_at(slot::ip_pdomain_idata, k); }
  // Sums over the placed particles of [first, last].
  double placed_mass(int64_t first, int64_t last) {
    double m = 0.0;
    for (int64_t i = first; i <= last; ++i)
      if (db_at(slot::ip_pdomain_leak, i) == 0) m += db_at(slot::ip_pdomain_mass, i);
    return m;
  }
  int64_t placed(int64_t first, int64_t last) {
    int64_t p = 0;
    for (int64_t i = first; i <= last; ++i) p += db_at(slot::ip_pdomain_leak, i) == 0;
    return p;
  }
};

}  // namespace

// Air over the whole box (geometry 0): the volume is the box's, the placed
// mass the density of air times the placed share of it.
TEST_F(ParticleSetup, AirBoxTakesTheWholeBox) {
  build_particles_of(deck(domain(1000), sub("PARTICLE_AIR", 1, 0, "AIR", 0)));
  const int32_t n = count(1);
  EXPECT_EQ(n, 1020);  // trunc(1.02 N)
  EXPECT_EQ(ig(kParticleCount), 1020);
  const int64_t p = placed(1, n);
  EXPECT_GE(p, 0.98 * n);
  EXPECT_LE(p, n);
  const double volume = 2.0 * 1.0 * 0.5;
  EXPECT_NEAR(placed_mass(1, n), 1.2 * volume * static_cast<double>(p) / n, 1e-6);
}

namespace {

// A sphere geometry command.
std::string sphere(int id, double x, double r) {
  std::ostringstream s;
  s << "*GEOMETRY_SPHERE\n\"s" << id << "\"\n" << id << ", 0\n" << x << ", 0.0, 0.0, " << r << "\n";
  return s.str();
}
std::string box_geometry(int id, const std::string& corners) {
  std::ostringstream s;
  s << "*GEOMETRY_BOX\n\"b" << id << "\"\n" << id << ", 0\n" << corners << "\n";
  return s.str();
}
constexpr double kPi = std::numbers::pi;

}  // namespace

// Sampled volumes against exact ones: volume = placed mass x slots /
// (density x placed count), the mass of a particle being rho V / slots.
TEST_F(ParticleSetup, SampledVolumes) {
  struct Case {
    const char* name;
    std::string commands;
    int entry;  // list entry checked
    double volume, tolerance;
  };
  const double R = 0.5, d = 0.5;
  const double sphere_volume = 4.0 / 3.0 * kPi * R * R * R;
  const double lens = kPi * (4 * R + d) * (2 * R - d) * (2 * R - d) / 12.0;
  const double small = 4.0 / 3.0 * kPi * 0.05 * 0.05 * 0.05;
  const std::string cube = "-1.0, -1.0, -1.0, 1.5, 1.0, 1.0";
  const Case cases[] = {
      {"sphere", sphere(1, 0.0, R) + sub("PARTICLE_AIR", 1, 0, "AIR", 1), 1, sphere_volume, 0.01},
      {"overlap, lower loses the lens",
       sphere(1, 0.0, R) + sphere(2, d, R) + sub("PARTICLE_AIR", 1, 0, "AIR", 1) +
           sub("PARTICLE_AIR", 2, 0, "AIR", 2),
       1, sphere_volume - lens, 0.01},
      {"overlap, higher takes its whole sphere",
       sphere(1, 0.0, R) + sphere(2, d, R) + sub("PARTICLE_AIR", 1, 0, "AIR", 1) +
           sub("PARTICLE_AIR", 2, 0, "AIR", 2),
       2, sphere_volume, 0.01},
      {"overlap shared, lower whole",
       sphere(1, 0.0, R) + sphere(2, d, R) + sub("PARTICLE_AIR", 1, 0, "AIR", 1) +
           sub("PARTICLE_AIR", 2, 1, "AIR", 2),
       1, sphere_volume, 0.01},
      {"overlap shared, higher whole",
       sphere(1, 0.0, R) + sphere(2, d, R) + sub("PARTICLE_AIR", 1, 0, "AIR", 1) +
           sub("PARTICLE_AIR", 2, 1, "AIR", 2),
       2, sphere_volume, 0.01},
      {"small sphere refined",
       box_geometry(1, "-1.0, -1.0, -1.0, 1.5, 1.0, 1.0") + sphere(2, 0.3, 0.05) +
           sub("PARTICLE_AIR", 1, 0, "AIR", 1) + sub("PARTICLE_AIR", 2, 0, "AIR", 2),
       2, small, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_particles_of(deck(domain(20000, cube), c.commands));
    int64_t first = 1;
    for (int e = 1; e < c.entry; ++e) first += db_at(slot::ip_pdomain_ipart, 10 * (e - 1) + 3);
    const int64_t slots = db_at(slot::ip_pdomain_ipart, 10 * (c.entry - 1) + 3);
    const int64_t p = placed(first, first + slots - 1);
    ASSERT_GT(p, 0);
    const double v = placed_mass(first, first + slots - 1) * slots / (1.2 * p);
    EXPECT_NEAR(v, c.volume, c.tolerance * c.volume);
    TearDown();
    SetUp();
  }
}

// Shares of the budget between two whole-box sub-domains, the higher one
// sharing its points so that both have the box's volume.
TEST_F(ParticleSetup, SharesByWeight) {
  struct Case {
    const char* second;
    const char* keyword;
    int first_count, second_count;
  };
  const Case cases[] = {{"AIR", "PARTICLE_AIR", 510, 510}, {"TNT", "PARTICLE_HE", 1, 1019}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    build_particles_of(deck(
        domain(1000), sub("PARTICLE_AIR", 1, 0, "AIR", 0) + sub(c.keyword, 2, 1, c.second, 0)));
    EXPECT_EQ(db_at(slot::ip_pdomain_ipart, 3), c.first_count);
    EXPECT_EQ(db_at(slot::ip_pdomain_ipart, 13), c.second_count);
    TearDown();
    SetUp();
  }
}

namespace {

struct Sums {
  int64_t placed = 0;
  double mass = 0.0, sphere_volume = 0.0, gas_energy = 0.0, he_energy = 0.0;
};
Sums sums(int64_t first, int64_t last) {
  Sums s;
  for (int64_t i = first; i <= last; ++i) {
    if (db_at(slot::ip_pdomain_leak, i) != 0) continue;
    ++s.placed;
    const double m = db_at(slot::ip_pdomain_mass, i), r = db_at(slot::ip_pdomain_rad, i);
    s.mass += m;
    s.sphere_volume += 4.0 / 3.0 * kPi * r * r * r;
    double v2 = 0.0, e2 = 0.0;
    for (int a = 1; a <= 3; ++a) {
      v2 += std::pow(double{db_at(slot::ip_pdomain_velo, pdomain::kVeloWords * (i - 1) + a)}, 2);
      e2 += std::pow(double{db_at(slot::ip_pdomain_edet, 5 * (i - 1) + a)}, 2);
    }
    s.gas_energy += 0.5 * m * v2 + db_at(slot::ip_pdomain_eint, i);
    s.he_energy += 0.5 * m * e2 + db_at(slot::ip_pdomain_edet, 5 * (i - 1) + 4);
  }
  return s;
}

}  // namespace

// Thermal energies of 1e5 particles against the energy per volume of the
// gas (0.998: the sampled speed distribution), and the packing fractions of
// the spheres: co-volume of air, volume fraction before detonation of HE,
// fill fraction of dry soil.
TEST_F(ParticleSetup, EnergiesAndPackingFractions) {
  struct Case {
    const char* name;
    std::string command;
    double energy_per_volume;  // 0: not checked
    bool he;
    double fraction;
  };
  const std::string user_he =
      sub("PARTICLE_HE", 1, 0, "USER", 0, "", "1630.0, 7.0e9, 1.299, 0.315, 6930.0", "0.0, 0.058");
  const Case cases[] = {
      {"air", sub("PARTICLE_AIR", 1, 0, "AIR", 0), 2.520e5, false, 0.03},
      {"TNT", sub("PARTICLE_HE", 1, 0, "TNT", 0), 7.0e9, true, 0.45},
      {"USER HE, M = 0.058", user_he, 7.0e9, true, 0.45},
      {"dry soil", sub("PARTICLE_SOIL", 1, 0, "DRY", 0), 0.0, false, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_particles_of(deck(domain(100000), c.command));
    const int64_t n = ig(kParticleCount);
    const Sums s = sums(1, n);
    const double volume = 1.0 * static_cast<double>(s.placed) / n;  // the box holds 1 m3
    if (c.energy_per_volume > 0.0) {
      const double e = c.he ? s.he_energy : s.gas_energy;
      EXPECT_NEAR(e, 0.998 * c.energy_per_volume * volume, 0.01 * c.energy_per_volume * volume);
    }
    EXPECT_NEAR(s.sphere_volume, c.fraction * volume, 0.03 * c.fraction * volume);
    TearDown();
    SetUp();
  }
}

// The velocity increments of a charge's detonation are thermal draws taken
// about rest: over the charge they carry no momentum (to the rounding of
// 32-bit velocities; the draws alone leave about 1/sqrt(n) of the sum of
// their magnitudes), and each particle's internal share stays
// xi/2 m |dv|^2 of its own increment.
TEST_F(ParticleSetup, ChargeDetonationAddsNoMomentum) {
  build_particles_of(deck(domain(20000), sub("PARTICLE_HE", 1, 0, "TNT", 0)));
  const int64_t n = ig(kParticleCount);
  double momentum[3] = {0.0, 0.0, 0.0}, magnitude = 0.0;
  int64_t placed = 0;
  for (int64_t i = 1; i <= n; ++i) {
    if (db_at(slot::ip_pdomain_leak, i) != 0) continue;
    ++placed;
    const double m = db_at(slot::ip_pdomain_mass, i);
    double v2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double v = db_at(slot::ip_pdomain_edet, 5 * (i - 1) + a + 1);
      momentum[a] += m * v;
      v2 += v * v;
    }
    magnitude += m * std::sqrt(v2);
    const double xi = db_at(slot::ip_pdomain_xi, i);
    EXPECT_NEAR(db_at(slot::ip_pdomain_edet, 5 * (i - 1) + 4), 0.5 * xi * m * v2,
                1e-5 * 0.5 * xi * m * v2);
  }
  ASSERT_GT(placed, 10000);
  for (int a = 0; a < 3; ++a) EXPECT_LE(std::fabs(momentum[a]), 1e-5 * magnitude) << a;
}

// Taking the mean off a charge's velocity increments keeps the energy of the
// draws: three particles of unit mass drawn at 1, -1 and 3 m/s along x
// (kinetic 5.5 J, internal 5.5 xi J) end with no momentum and the same
// 5.5 (1 + xi) J (the increments about the mean, 0, -2 and 2 m/s, alone
// would carry 4 J); a single particle, whose increment about the mean is
// nothing, keeps its drawn energy as internal energy.
TEST_F(ParticleSetup, ChargeMeanRemovalKeepsTheDrawnEnergy) {
  build_particles_of(deck(domain(200), sub("PARTICLE_HE", 1, 0, "TNT", 0)));
  ASSERT_GE(ig(kParticleCount), 4);
  const double xi = 1.25;
  struct Case {
    int64_t count;
    std::array<double, 3> vx;
    std::array<double, 3> kept;  // expected increments after
  };
  const double s = std::sqrt(5.5 / 4.0);
  const Case cases[] = {{3, {1.0, -1.0, 3.0}, {0.0, -2.0 * s, 2.0 * s}}, {1, {3.0, 0, 0}, {0, 0, 0}}};
  for (const Case& c : cases) {
    double drawn = 0.0;
    for (int64_t b = 1; b <= c.count; ++b) {
      db_at(slot::ip_pdomain_mass, b) = 1.0f;
      for (int w = 1; w <= 5; ++w) db_at(slot::ip_pdomain_edet, 5 * (b - 1) + w) = 0.0f;
      db_at(slot::ip_pdomain_edet, 5 * (b - 1) + 1) = static_cast<float>(c.vx[b - 1]);
      db_at(slot::ip_pdomain_edet, 5 * (b - 1) + 2) = 0.0f;
      drawn += 0.5 * (1.0 + xi) * c.vx[b - 1] * c.vx[b - 1];
    }
    pdomain::remove_mean_detonation_velocity(1, c.count, xi);
    double momentum = 0.0, energy = 0.0;
    for (int64_t b = 1; b <= c.count; ++b) {
      const double v = db_at(slot::ip_pdomain_edet, 5 * (b - 1) + 1);
      EXPECT_NEAR(v, c.kept[b - 1], 1e-6) << c.count << " " << b;
      momentum += v;
      energy += 0.5 * v * v + db_at(slot::ip_pdomain_edet, 5 * (b - 1) + 4);
    }
    EXPECT_NEAR(momentum, 0.0, 1e-6) << c.count;
    EXPECT_NEAR(energy, drawn, 1e-6 * drawn) << c.count;
  }
}

// Time-step bounds of the domain: air r / c with c = sqrt(3 R T / M) =
// 502.0 m/s at 293 K; wet soil 0.45 sqrt(m / k) (sqrt(1 + z^2) - z).
TEST_F(ParticleSetup, TimeStepBounds) {
  build_particles_of(deck(domain(1000), sub("PARTICLE_AIR", 1, 0, "AIR", 0)));
  const double r = db_at(slot::ip_pdomain_rad, 1);
  EXPECT_NEAR(rg(kParticleTimeStep), r / 502.0, 1e-3 * r / 502.0);
  EXPECT_FLOAT_EQ(db_at(slot::ip_pdomain_rdata, 47), static_cast<float>(rg(kParticleTimeStep)));
  TearDown();
  SetUp();
  build_particles_of(deck(domain(1000), sub("PARTICLE_SOIL", 1, 0, "WET", 0)));
  const double m = db_at(slot::ip_pdomain_mass, 1), k = db_at(slot::ip_pdomain_cmat_soil, 1);
  const double z = 0.005;
  const double bound = 0.45 * std::sqrt(m / k) * (std::sqrt(1.0 + z * z) - z);
  EXPECT_NEAR(rg(kParticleTimeStep), bound, 1e-5 * bound);
}

namespace {

struct Snapshot {
  std::vector<float> coord, velo, edet;
  bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot() {
  Snapshot s;
  const int64_t n = ig(kParticleCount);
  for (int64_t i = 1; i <= 4 * n; ++i) s.coord.push_back(db_at(slot::ip_pdomain_coord, i));
  for (int64_t i = 1; i <= 4 * n; ++i) s.velo.push_back(db_at(slot::ip_pdomain_velo, i));
  for (int64_t i = 1; i <= 5 * n; ++i) s.edet.push_back(db_at(slot::ip_pdomain_edet, i));
  return s;
}

// A block of Johnson-Cook hexahedra with random flaw damage, whose draws
// come before the particles'.
std::string damaged_block() {
  std::string text = hexl_block_deck(2);
  text.replace(
      text.find("*PART\n\"block\"\n1, 0\n"), std::string("*PART\n\"block\"\n1, 0\n").size(),
      "*MAT_JC\n\"jc\"\n1, 7850.0, 2.1e11, 0.3\n2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, "
      "1800.0, 1.0\n*PART\n\"block\"\n1, 1\n*INITIAL_DAMAGE_RANDOM\n6, 1, 40.0, 5.0, 1.0\n");
  return text.substr(text.find("*MAT_JC"), text.rfind("*END") - text.find("*MAT_JC"));
}

}  // namespace

// One seed, the same particles: at one and four threads, and after another
// command drew from the generator; another seed gives other velocities.
TEST_F(ParticleSetup, SeededGenerationIsReproducible) {
  const std::string commands = sphere(2, 0.5, 0.25) + sub("PARTICLE_AIR", 1, 0, "AIR", 0) +
                               sub("PARTICLE_HE", 2, 0, "TNT", 2);
  auto run = [&](int threads, const std::string& seed, const std::string& extra) {
    omp_set_num_threads(threads);
    build_particles_of("*KEYWORD\n*PARAMETER\nseed = " + seed + "\n" +
                       deck(domain(20000, "0.0, -0.5, -0.5, 1.0, 0.5, 0.5"), commands, extra)
                           .substr(std::string("*KEYWORD\n").size()));
    const Snapshot s = snapshot();
    TearDown();
    SetUp();
    return s;
  };
  const Snapshot one = run(1, "7", "");
  EXPECT_TRUE(one == run(4, "7", ""));
  EXPECT_TRUE(one == run(2, "7", damaged_block()));
  const Snapshot other = run(2, "8", "");
  EXPECT_NE(one.velo, other.velo);
  const Snapshot seed_one = run(2, "1", "");
  EXPECT_TRUE(seed_one == run(2, "1", damaged_block()));
}

// SPH particles on the lattice: the placed count within 2 % below the slot
// count; a particle next to the x0 and z0 walls is clamped with code 6,
// one next to the x0 wall only with code 1, an inner one not at all.
TEST_F(ParticleSetup, SphLattice) {
  const std::string fluid = "*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 0.0, -1.0e5, 0, 0\n0.0\n";
  // 4900 asked for: 4998 slots, which the 17 x 17 x 17 lattice (4913) fills to 98 %.
  const std::string walls = "0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 0, 1, 0, 0, 0\n0.0, 0, 0\n";
  build_particles_of("*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n" + fluid +
                     "*PARTICLE_DOMAIN\n0, 0, 4900\n" + walls + sub("PARTICLE_SPH", 1, 0, "1", 0) +
                     "*END\n");
  const int64_t n = ig(kParticleCount);
  ASSERT_EQ(db_at(slot::ip_pdomain_idata, 4), n);
  const int64_t p = placed(1, n);
  EXPECT_GE(p, 0.98 * n);
  EXPECT_LE(p, n);
  int corner = 0, face = 0, inner = 0;
  for (int64_t i = 1; i <= p; ++i) {
    const float x = db_at(slot::ip_pdomain_coord, pdomain::kCoordWords * (i - 1) + 1);
    const float y = db_at(slot::ip_pdomain_coord, pdomain::kCoordWords * (i - 1) + 2);
    const float z = db_at(slot::ip_pdomain_coord, pdomain::kCoordWords * (i - 1) + 3);
    const int32_t code = db_at(slot::ip_pdomain_clamp, i);
    const float a = 0.06f;  // below 0.9 lattice spacings near x0, z0
    if (x < a && z < a) corner += code == 6;
    if (x < a && z > 0.2f && z < 0.8f) face += code == 1;
    if (x > 0.2f && x < 0.8f && y > 0.2f && z > 0.2f && z < 0.8f) inner += code != 0;
  }
  EXPECT_GT(corner, 0);
  EXPECT_GT(face, 0);
  EXPECT_EQ(inner, 0);
}

// A part turned into particles reserves a pool for the conversion: an
// explosive (Lee-Tarver) part an HE entry of type 2004, an elastic part a soil
// entry of type 3001, each with its 500 slots behind the sub-domain commands
// of the kind, waiting (leak 2) or, for soil, emptied (leak 1).
TEST_F(ParticleSetup, PoolsOfPartsTurnedIntoParticles) {
  struct Case {
    const char* name;
    std::string material;
    int32_t code;
  };
  const Case cases[] = {
      {"Lee-Tarver",
       "*MAT_LEE_TARVER\n1, 1842.0, 3.54e9, 0.0, 0.0, 0.0, 0.0\n0.2e9, 0.0, 1.0, 6.969e12, "
       "-1.727e11, 7.8, 3.9, 0.8578\n8.524e11, 1.802e10, 4.6, 1.3, 0.38, 1.02e10, 0.0, 0.0\n0.02, "
       "0.667, 0.667, 0.333, 0.667, 0.333, 4.4e7, 4.0\n2.0, 2.0, 0.3, 1.0, 1.0, 8.5e-14, 0.0, "
       "0.0\n",
       2004},
      {"elastic", "*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n", 3001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string block = hexl_block_deck(2);
    const std::string part = "*PART\n\"block\"\n1, 0\n";
    block.replace(block.find(part), part.size(),
                  c.material + "*PART\n\"block\"\n1, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 500.0\n");
    block = block.substr(block.find("*MAT"), block.rfind("*END") - block.find("*MAT"));
    build_particles_of(deck(domain(1000, "-1.0, -1.0, -1.0, 3.0, 3.0, 3.0"),
                            sub("PARTICLE_AIR", 5, 0, "AIR", 0), block));
    EXPECT_EQ(db_at(slot::ip_pdomain_ipart, 11), 1);  // entry 2: the part's ID
    EXPECT_EQ(db_at(slot::ip_pdomain_ipart, 12), c.code);
    EXPECT_EQ(db_at(slot::ip_pdomain_ipart, 13), 500);
    EXPECT_EQ(db_at(slot::ip_pdomain_ipart, 14), 1);
    const int64_t air = db_at(slot::ip_pdomain_ipart, 3);
    EXPECT_EQ(ig(kParticleCount), air + 500);
    // The slots wait for eroding elements (leak 2); after the structure
    // clean-up of the build a soil pool's slots read as empty ones (leak 1).
    const int32_t waiting_leak = c.code / 1000 == 3 ? 1 : 2;
    int64_t waiting = 0;
    for (int64_t i = air + 1; i <= air + 500; ++i)
      waiting += db_at(slot::ip_pdomain_leak, i) == waiting_leak;
    EXPECT_EQ(waiting, 500);
    EXPECT_EQ(ig(kParticleErosion), 1);
    TearDown();
    SetUp();
  }
}

// The pre-packed sphere set: 10,000 spheres of the periodic unit cube, no
// two of them overlapping (cubes tiled side by side join without overlap),
// radii 0.0239 to 0.0257 with the first 0.024485, filling 0.626.
TEST(PackedCube, SpheresApartFillingTheStatedFraction) {
  const auto cube = pdomain::packed_cube();
  double fraction = 0.0, rmin = 1.0, rmax = 0.0;
  for (const auto& s : cube) {
    fraction += 4.0 / 3.0 * kPi * std::pow(double{s.r}, 3);
    rmin = std::min(rmin, double{s.r});
    rmax = std::max(rmax, double{s.r});
    ASSERT_GE(s.x, 0.0f);
    ASSERT_LT(s.x, 1.0f);
    ASSERT_GE(s.y, 0.0f);
    ASSERT_LT(s.y, 1.0f);
    ASSERT_GE(s.z, 0.0f);
    ASSERT_LT(s.z, 1.0f);
  }
  EXPECT_NEAR(fraction, 0.626, 0.001);
  EXPECT_FLOAT_EQ(cube[0].r, 0.024485f);
  EXPECT_GE(rmin, 0.0239 - 1e-7);
  EXPECT_LE(rmax, 0.0257 + 1e-7);
  // Every pair at its minimum-image distance.
  int64_t overlaps = 0;
  for (size_t i = 0; i < cube.size(); ++i)
    for (size_t j = i + 1; j < cube.size(); ++j) {
      double d2 = 0.0;
      const double a[3] = {cube[i].x, cube[i].y, cube[i].z},
                   b[3] = {cube[j].x, cube[j].y, cube[j].z};
      for (int k = 0; k < 3; ++k) {
        const double d = (a[k] - b[k]) - std::round(a[k] - b[k]);
        d2 += d * d;
      }
      const double contact = double{cube[i].r} + cube[j].r;
      overlaps += d2 < contact * contact;
    }
  EXPECT_EQ(overlaps, 0);
}

// The grain file of a soil sub-domain, read back as a deck: the two
// parameters and one sphere component per placed soil particle.
TEST_F(ParticleSetup, GrainFileReadsBackAsADeck) {
  build_particles_of(
      deck(domain(2000), sub("PARTICLE_SOIL", 1, 0, "DRY", 0, ", 0.0, 0.0, 0.0, 0.0, 40.0")));
  const int64_t soil = db_at(slot::ip_pdomain_idata, 3);
  const int64_t p = placed(1, soil);
  const double r = db_at(slot::ip_pdomain_rad, 1);
  const std::filesystem::path path =
      std::string(file_names_.folder, static_cast<size_t>(file_names_.folder_length)) +
      "grains_1.k";
  ASSERT_TRUE(std::filesystem::exists(path));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  TearDown();
  SetUp();
  ASSERT_GT(p, 0);
  read_deck_text("*KEYWORD\n" + text.str());
  EXPECT_EQ(keyword_command_count(kKeywordComponent), p);
  double grains = 0.0, radius = 0.0;
  get_variable_value_("%N", 1, grains, 0);
  get_variable_value_("%R", 1, radius, 0);
  EXPECT_EQ(grains, 40.0);
  EXPECT_NEAR(radius, r, 0.0005 * std::pow(10.0, std::ceil(std::log10(r))));  // e10.3
}

// A powder-burn grain whose part asks for gas particles finds the pool of
// its part in the sub-domain list (entry 2, behind the air).
TEST_F(ParticleSetup, PowderBurnGrainLinksToItsPool) {
  std::string block = hexl_block_deck(2);
  const std::string part = "*PART\n\"block\"\n1, 0\n";
  block.replace(block.find(part), part.size(),
                "*CURVE\n5\n0.0, 5.0\n1.0, 5.0\n*MAT_POWDER_BURN\n1, 1600.0, 1.0e9, 0.3, 0, 0, 0\n"
                "0.0, 1.4, 4.0e6, 1.0, 5, 1.0e20, 1.0e20, 0.0\n0.0, 1.0e7, 1.0e8, 0.5, 293.0\n"
                "*PART\n\"grain\"\n1, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 500.0\n"
                "*POWDER_BURN_IGNITE\n1\n0.0, 0.0, 0.0, -1.0, 0.5, 600.0, 0.0, 0.0\n");
  block = block.substr(block.find("*CURVE"), block.rfind("*END") - block.find("*CURVE"));
  build_particles_of(deck(domain(1000, "-1.0, -1.0, -1.0, 3.0, 3.0, 3.0"),
                          sub("PARTICLE_AIR", 5, 0, "AIR", 0), block));
  EXPECT_EQ(db_at(slot::ip_pdomain_ipart, 12), 2004);
  EXPECT_EQ(grain_i(1, grain_int::kParticlePart), 2);
}

// An HE sub-domain with three particles per site: whole sites only (the
// placed count a multiple of 3 within the slots), the three particles of a
// site at one position, each with its radius as coordinate 4.
TEST_F(ParticleSetup, ExplosiveSitesHoldTheirParticles) {
  build_particles_of(deck(domain(3000), sub("PARTICLE_HE", 1, 3, "TNT", 0)));
  const int64_t n = db_at(slot::ip_pdomain_idata, 2);
  const int64_t p = placed(1, n);
  ASSERT_GT(p, 0);
  EXPECT_EQ(p % 3, 0);
  EXPECT_LE(p, n);
  for (int64_t i = 1; i <= p; ++i) {
    const int64_t first = i - (i - 1) % 3;
    for (int k = 1; k <= 3; ++k)
      ASSERT_EQ(db_at(slot::ip_pdomain_coord, pdomain::kCoordWords * (i - 1) + k),
                db_at(slot::ip_pdomain_coord, pdomain::kCoordWords * (first - 1) + k));
    ASSERT_EQ(db_at(slot::ip_pdomain_coord, pdomain::kCoordWords * (i - 1) + 4),
              db_at(slot::ip_pdomain_rad, i));
    ASSERT_EQ(db_at(slot::ip_pdomain_ipart, 7), 3);
  }
}

namespace {

// The hexahedron block 0..2 with a steel material and the symmetry command.
std::string block_with_symmetry(const std::string& symmetry) {
  std::string text = hexl_block_deck(2);
  text.replace(text.find("*PART\n\"block\"\n1, 0\n"),
               std::string("*PART\n\"block\"\n1, 0\n").size(),
               "*MAT_JC\n\"jc\"\n1, 7850.0, 2.1e11, 0.3\n2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, "
               "1800.0, 1.0\n*PART\n\"block\"\n1, 1\n");
  const size_t from = text.find("*MAT_JC");
  return text.substr(from, text.rfind("*END") - from) + symmetry;
}

}  // namespace

// Symmetry planes raise the boundary flags of the box faces they lie on:
// only the planes the command switches on, each on its own axis.
TEST_F(ParticleSetup, SymmetryPlanesRaiseTheBoundaryFlags) {
  struct Case {
    const char* planes;
    std::array<int32_t, 6> flags;
  };
  const Case cases[] = {
      {"1, 0, 0, 0, 0.0", {1, 0, 0, 0, 0, 0}},
      {"5, 0, 0, 0, 0.0", {0, 1, 1, 0, 0, 0}},
      {"7, 0, 0, 0, 0.0", {1, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planes);
    build_particles_of(deck(domain(1000, "0.0, 0.0, 0.0, 2.0, 2.0, 2.0"),
                            sub("PARTICLE_AIR", 1, 0, "AIR", 0),
                            block_with_symmetry(std::string("*BC_SYMMETRY\n") + c.planes + "\n")));
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(db_at(slot::ip_pdomain_idata, 20 + k), c.flags[static_cast<size_t>(k)]) << k;
    TearDown();
    SetUp();
  }
}

// Air on a part geometry: the placed particles take the velocity of the
// part's nodes (the part moves at (3, -2, 0.5)) and, with R1 = 1, are bound
// to its elements; a particle outside every element leaves the domain.
TEST_F(ParticleSetup, SubdomainOnAPartMovesWithIt) {
  const std::string part = block_with_symmetry(
      "*INITIAL_VELOCITY\n6, 1, 3.0, -2.0, 0.5\n*GEOMETRY_PART\n\"block\"\n7\n1\n");
  for (const char* r1 : {", 1.0", ", 0.0"}) {
    SCOPED_TRACE(r1);
    build_particles_of(deck(domain(2000, "-0.5, -0.5, -0.5, 2.5, 2.5, 2.5"),
                            sub("PARTICLE_AIR", 1, 0, "AIR", 7, r1), part));
    const int64_t n = count(1);
    int64_t inside = 0;
    for (int64_t i = 1; i <= n; ++i) {
      if (db_at(slot::ip_pdomain_leak, i) != 0) continue;
      ++inside;
      EXPECT_FLOAT_EQ(db_at(slot::ip_pdomain_velo, pdomain::kVeloWords * (i - 1) + 1), 3.0f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_pdomain_velo, pdomain::kVeloWords * (i - 1) + 2), -2.0f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_pdomain_velo, pdomain::kVeloWords * (i - 1) + 3), 0.5f);
      const bool bound = std::string(r1) == ", 1.0";
      EXPECT_EQ(db_at(slot::ip_pdomain_element, 2 * (i - 1) + 2), bound ? 2 : 0);
      EXPECT_EQ(db_at(slot::ip_pdomain_active, i), bound ? 0 : 1);
      for (int a = 1; a <= 3; ++a) {
        const float x = db_at(slot::ip_pdomain_coord, pdomain::kCoordWords * (i - 1) + a);
        EXPECT_GE(x, -1e-3f);
        EXPECT_LE(x, 2.001f);
      }
    }
    EXPECT_GT(inside, 0.9 * n * 8.0 / 27.0);
    TearDown();
    SetUp();
  }
}

namespace {

// The value after the 30-character label of the first line starting with it.
std::string echoed(const std::string& info, const std::string& label) {
  std::string key = "  " + label;
  key.resize(30, ' ');
  const size_t at = info.find("\n" + key);
  if (at == std::string::npos) return "";
  const size_t from = at + 1 + key.size();
  return info.substr(from, info.find('\n', from) - from);
}

}  // namespace

// Restored particle state: an entry that asks for it takes the title and the
// deactivation time of the sub-domain command with its ID and no particles,
// and is echoed from the particles it holds (1020 air slots of 1.2 kg of
// air in all).
TEST_F(ParticleSetup, RestoredSubdomainsEchoTheirParticles) {
  build_particles_of(
      deck(domain(1000, "0.0, 0.0, 0.0, 2.0, 1.0, 0.5"), sub("PARTICLE_AIR", 1, 0, "AIR", 0)));
  ParticleWorkLists lists;
  lists.prepare(1);
  lists.id_geometry[0] = 1;
  lists.counts[0] = 0;
  lists.order[0] = 1;
  lists.reals[5] = 0.5;  // R6, the deactivation time
  db_at(slot::ip_pdomain_ipart, pdomain::ipart::kRestoredTitle) = 1;
  for (int32_t ch = 1; ch <= 100; ++ch) db_at(slot::ip_pdomain_title, ch) = ' ';
  ig(kLogFilesFlag) = 1;
  unit_flush(kUnitInfo);
  const auto before = std::filesystem::file_size(folder_ / "kestrom.info");
  pdomain::echo_restored_subdomains(lists, 1, 1, {1020, 0, 0, 0});
  ig(kLogFilesFlag) = 0;
  unit_flush(kUnitInfo);
  std::ifstream in(folder_ / "kestrom.info");
  std::stringstream all;
  all << in.rdbuf();
  const std::string info = "\n" + all.str().substr(static_cast<size_t>(before));
  EXPECT_EQ(echoed(info, "Sub-domain type"), "Air");
  EXPECT_EQ(echoed(info, "TITLE"), "sub 1 (1)");
  EXPECT_EQ(echoed(info, "Sub-domain ID"), "1");
  EXPECT_EQ(echoed(info, "Material type"), "AIR");
  EXPECT_EQ(echoed(info, "Number of particles"), "1020");
  EXPECT_NEAR(std::stod(echoed(info, "Mass")), 1.2, 1e-5);
  EXPECT_NEAR(std::stod(echoed(info, "Particle mass")), 1.2 / 1020, 1e-8);
  EXPECT_NEAR(std::stod(echoed(info, "Deactivation time")), 0.5, 1e-12);
  for (int64_t b = 1; b <= 1020; ++b) EXPECT_EQ(db_at(slot::ip_pdomain_tdeath, b), 0.5f);
  // The air echo's order.
  EXPECT_LT(info.find("  Particle mass"), info.find("  Number of particles"));
  EXPECT_LT(info.find("  Number of particles"), info.find("  Mass "));
}
