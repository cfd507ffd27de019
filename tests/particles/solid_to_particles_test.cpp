// Eroding solid elements turned into particles of their part's pool, on one
// hexl, tetl and pril element: soil particles carry the element's mass,
// momentum and (where a blend admits it) kinetic energy; explosive particles
// its mass and momentum, nine tenths of its energy as internal energy and a
// tenth as kicks without net momentum; held particles are released instead;
// walls, contact planes and live soil grains keep candidates out; an
// exhausted pool is still corrected; active slots are never overwritten;
// freed nodes stop.
#include "particles/domain/solid_to_particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "model_tables.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles_entry.h"
#include "shape_functions.h"
#include "sms.h"
#include "support/scratch_run.h"

namespace {

using pdomain::kCoordWords;
using pdomain::kVeloWords;

struct Shape {
  const char* name;
  const char* keyword;
  int32_t cls, nodes, fields;
  double radius;  // of the soil particles: about 150 fill the element
};
const Shape kShapes[] = {{"hexl", "ELEMENT_SOLID", 2, 8, 8, 0.12},
                         {"tetl", "ELEMENT_LTET", 1, 4, 4, 0.028},
                         {"pril", "ELEMENT_LPRISM", 7, 6, 8, 0.057}};

// The class's parametric nodes under a sheared, stretched map (positive
// determinant) moved into the middle of the domain box.
std::array<double, 3> node_position(int32_t cls, int32_t k) {
  double pt[4];
  solid_node_point_(cls, k, pt);
  // A prism's node: two triangle coordinates and the axial one.
  if (cls == 7) pt[2] = pt[3];
  return {0.5 + 0.6 * pt[0] + 0.15 * pt[1] + 0.1 * pt[2], 0.4 + 0.05 * pt[0] + 0.7 * pt[1],
          0.3 + 0.1 * pt[1] + 0.65 * pt[2]};
}

// One element of the shape in the part with ID 1 (elastic, density 2000) whose eroded
// elements become `particles` particles (negative: explosive) of the
// shape's radius and life span 0.5; an air sub-domain fills the box.
const char* kElastic = "*MAT_ELASTIC\n1, 2000.0, 1.0e8, 0.3\n";
std::string deck(const Shape& s, const std::string& particles, const std::string& box_walls,
                 const std::string& material = kElastic,
                 const std::string& box = "-1.0, -1.0, -1.0, 3.0, 3.0, 3.0") {
  std::ostringstream d;
  d << "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n"
    << material << "*PART\n\"block\"\n1, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, " << particles << ", "
    << s.radius << ", 0.5\n"
    << "*NODE\n";
  for (int32_t k = 1; k <= s.nodes; ++k) {
    const auto x = node_position(s.cls, k);
    d << k << ", " << x[0] << ", " << x[1] << ", " << x[2] << "\n";
  }
  d << "*" << s.keyword << "\n1, 1";
  // The class's parametric tetrahedron is left-handed in x, y, z: its first
  // two nodes change places.
  for (int32_t k = 1; k <= s.fields; ++k)
    d << ", " << (s.cls == 1 && k <= 2 ? 3 - k : std::min(k, s.nodes));
  d << "\n*PARTICLE_DOMAIN\n0, 0, 1000\n"
    << box << "\n"
    << box_walls << "\n0.0, 0, 0\n*PARTICLE_AIR\n\"air\"\n5, 0\nAIR                          0\n"
    << "0.0\n0.0\n*END\n";
  return d.str();
}

// Sums over the live particles of the pool behind the air.
struct Sums {
  int64_t count = 0;
  double mass = 0.0, kinetic = 0.0, internal = 0.0, speed_mass = 0.0;
  std::array<double, 3> momentum{};
};

class SolidToParticles : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    BuildState s;
    run_build_to_particles(s);
    build_particles(s);
    build_connectors(s);
    int32_t work = 0;
    build_end(s, work);
  }
  int64_t pool_first() const { return int64_t{db_at(slot::ip_pdomain_ipart, 3)} + 1; }
  int64_t pool_last() const { return pool_first() + db_at(slot::ip_pdomain_ipart, 13) - 1; }
  Sums live() const {
    Sums s;
    for (int64_t j = pool_first(); j <= pool_last(); ++j) {
      if (db_at(slot::ip_pdomain_active, j) == 0) continue;
      const double m = db_at(slot::ip_pdomain_mass, j);
      const float* v = &db_at(slot::ip_pdomain_velo, kVeloWords * (j - 1) + 1);
      ++s.count;
      s.mass += m;
      double vv = 0.0;
      for (int c = 0; c < 3; ++c) s.momentum[c] += m * v[c], vv += double{v[c]} * v[c];
      s.kinetic += 0.5 * m * vv;
      s.speed_mass += m * std::sqrt(vv);
      s.internal += db_at(slot::ip_pdomain_eint, j);
    }
    return s;
  }
  // Node velocities v0 + w x (x - c).
  void move_nodes(int32_t nodes, const std::array<double, 3>& v0, const std::array<double, 3>& w) {
    for (int32_t n = 1; n <= nodes; ++n) {
      const double* x = &db_at(slot::ip_node_coord, 3LL * n - 2);
      const double r[3] = {x[0] - 0.8, x[1] - 0.8, x[2] - 0.6};
      const double v[3] = {v0[0] + w[1] * r[2] - w[2] * r[1], v0[1] + w[2] * r[0] - w[0] * r[2],
                           v0[2] + w[0] * r[1] - w[1] * r[0]};
      for (int c = 0; c < 3; ++c) db_at(slot::ip_node_velo, 3LL * n - 2 + c) = v[c];
    }
  }
  // Mass, momentum and kinetic energy of the element's lumped nodes.
  void element_sums(int32_t cls, double& m, std::array<double, 3>& p, double& k) {
    std::array<double, 64> share{}, added{};
    element_node_mass_(1, cls, share, added);
    std::array<int32_t, 64> nodes{};
    const int32_t count = element_nodes_(1, cls, nodes);
    m = element_mass_(1, cls);
    p = {0.0, 0.0, 0.0};
    k = 0.0;
    for (int32_t a = 0; a < count; ++a) {
      const double* v = &db_at(slot::ip_node_velo, 3LL * nodes[static_cast<size_t>(a)] - 2);
      for (int c = 0; c < 3; ++c) p[c] += share[static_cast<size_t>(a)] * v[c];
      k += 0.5 * share[static_cast<size_t>(a)] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
  }
};

const char* kOpen = "0, 0, 0, 0, 0, 0";

}  // namespace

// Soil: translating, the particles carry M, M v and 1/2 M |v|^2; spinning
// about a point, M and the element's momentum, while their kinetic energy
// (smaller than the nodes', being nearer the middle) is left as it is and
// what it falls short of the nodes' joins the part's internal work.
TEST_F(SolidToParticles, SoilCarriesMassMomentumAndEnergy) {
  for (const Shape& shape : kShapes) {
    for (bool spin : {false, true}) {
      SCOPED_TRACE(std::string(shape.name) + (spin ? " spinning" : " translating"));
      build(deck(shape, "500.0", kOpen));
      move_nodes(
          shape.nodes,
          spin ? std::array<double, 3>{0.0, 0.0, 0.0} : std::array<double, 3>{3.0, -2.0, 1.5},
          spin ? std::array<double, 3>{40.0, -25.0, 60.0} : std::array<double, 3>{});
      double m = 0.0, k = 0.0;
      std::array<double, 3> p{};
      element_sums(shape.cls, m, p, k);
      ig(pdomain::kNewParticlesFlag) = 0;
      double& work = db_at(slot::ip_part_rdata, 12);
      work = 0.75;
      solid_2_particles_(1, shape.cls);
      const Sums s = live();
      EXPECT_EQ(ig(pdomain::kNewParticlesFlag), 1);
      ASSERT_GT(s.count, 20);
      ASSERT_LT(s.count, 500);
      EXPECT_NEAR(s.mass, m, 1e-6 * m);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.momentum[c], p[c], 1e-6 * s.speed_mass);
      if (spin)
        EXPECT_LT(s.kinetic, 0.9 * k);
      else
        EXPECT_NEAR(s.kinetic, k, 1e-6 * k);
      // The element's kinetic energy is kept: on the particles, or as work.
      EXPECT_NEAR(s.kinetic + (work - 0.75), k, 1e-6 * k);
      // Every node of the converted element is marked.
      for (int32_t n = 1; n <= shape.nodes; ++n) EXPECT_EQ(db_at(slot::ip_perode_node, n), 1);
      TearDown();
      SetUp();
    }
  }
}

// Explosive (a negative particle count on an elastic part): the particles
// carry M, the element's momentum P_e and its kinetic energy K_e, 0.9 E as
// internal energy and 0.1 E as kicks; the element's point energies are
// cleared and E leaves the part's internal energy. At rest there is no net
// momentum; translating, the momentum is M v; translating and spinning, the
// field inside the element is slower than its corner nodes, and the
// particles still hold K_e + 0.1 E of kinetic energy.
TEST_F(SolidToParticles, ExplosiveCarriesEnergyAsHeatAndKicks) {
  enum Motion { kRest, kTranslating, kSpinning };
  for (const Shape& shape : kShapes) {
    for (Motion motion : {kRest, kTranslating, kSpinning}) {
      SCOPED_TRACE(std::string(shape.name) + " motion " + std::to_string(motion));
      build(deck(shape, "-500.0", kOpen));
      move_nodes(
          shape.nodes,
          motion == kRest ? std::array<double, 3>{0.0, 0.0, 0.0}
                          : std::array<double, 3>{3.0, -2.0, 1.5},
          motion == kSpinning ? std::array<double, 3>{4.0, -2.5, 6.0} : std::array<double, 3>{});
      const int32_t points = kClassPoints[shape.cls];
      double energy = 0.0;
      for (int32_t q = 1; q <= points; ++q) {
        db_at(class_arrays(shape.cls).eint, point_value_index(shape.cls, 1, q, 1, 1)) =
            static_cast<float>(100.0 + 7.0 * q);
        energy += static_cast<float>(100.0 + 7.0 * q);
      }
      double m = 0.0, k = 0.0;
      std::array<double, 3> p{};
      element_sums(shape.cls, m, p, k);
      double& work = db_at(slot::ip_part_rdata, 12);
      work = 2.0 * energy;
      solid_2_particles_(1, shape.cls);
      const Sums s = live();
      ASSERT_GT(s.count, 20);
      EXPECT_NEAR(s.mass, m, 1e-6 * m);
      EXPECT_NEAR(s.internal, 0.9 * energy, 1e-6 * energy);
      // The energy moved leaves the part's internal energy.
      EXPECT_NEAR(work, energy, 1e-9 * energy);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.momentum[c], p[c], 1e-6 * s.speed_mass);
      // The element's kinetic energy and the kicks' tenth of E.
      EXPECT_NEAR(s.kinetic, k + 0.1 * energy, 1e-6 * (k + 0.1 * energy));
      for (int32_t q = 1; q <= points; ++q)
        EXPECT_EQ(db_at(class_arrays(shape.cls).eint, point_value_index(shape.cls, 1, q, 1, 1)),
                  0.0f);
      TearDown();
      SetUp();
    }
  }
}

// The energy-matching blend: the root that brings the energy to K keeps the
// momentum; none in [0, 1] leaves 0; a root that is not a number reports it.
TEST(SoilEnergyRoot, RootOfTheBlend) {
  // Two particles of mass 2 at v = 0 and 2 (vbar = 1): A = 4, B = 2, C = 2.
  // K = A (1 - alpha)^2 + ... : the blend (1 - a) v + a vbar gives energy
  // 2 + 2 (1 - a)^2.
  bool finite = true;
  for (double alpha : {0.0, 0.25, 0.5, 0.9}) {
    const double k = 2.0 + 2.0 * (1.0 - alpha) * (1.0 - alpha);
    EXPECT_NEAR(pdomain::soil_energy_root(k, 4.0, 2.0, 2.0, finite), alpha, 1e-12) << alpha;
    EXPECT_TRUE(finite);
  }
  // Asking for more energy than the particles have: no admissible blend.
  EXPECT_EQ(pdomain::soil_energy_root(5.0, 4.0, 2.0, 2.0, finite), 0.0);
  // All equal (D = 0): nothing to blend.
  EXPECT_EQ(pdomain::soil_energy_root(1.0, 2.0, 2.0, 2.0, finite), 0.0);
  EXPECT_TRUE(std::isnan(pdomain::soil_energy_root(NAN, 4.0, 2.0, 2.0, finite)));
  EXPECT_FALSE(finite);
}

namespace {

// The pool slot range of a built deck and what the conversion left in it.
struct Pool {
  int64_t first, last;
  std::vector<int64_t> live;
};

}  // namespace

// What keeps candidates out and how the pool's slots are taken, on the hexl
// (soil unless said): a wall at x1 = 0.9 across the element; a contact plane
// of node 1; a live soil grain in the middle; active slots ahead of the first
// free one and among the free ones; a pool with room for ten particles only,
// which still carries the element's mass and momentum; a part that asks for
// no particles; a Lee-Tarver part, whose energy is the points' phase
// energies over their start-up volumes and whose point energies stay.
TEST_F(SolidToParticles, CandidatesAndSlots) {
  const Shape& hex = kShapes[0];
  const char* lee_tarver =
      "*MAT_LEE_TARVER\n1, 1842.0, 3.54e9, 0.0, 0.0, 0.0, 0.0\n0.2e9, 0.0, 1.0, 6.969e12, "
      "-1.727e11, 7.8, 3.9, 0.8578\n8.524e11, 1.802e10, 4.6, 1.3, 0.38, 1.02e10, 0.0, 0.0\n0.02, "
      "0.667, 0.667, 0.333, 0.667, 0.333, 4.4e7, 4.0\n2.0, 2.0, 0.3, 1.0, 1.0, 8.5e-14, 0.0, "
      "0.0\n";
  enum Case { kWall, kPlane, kGrain, kAhead, kAmong, kRoom, kNone, kLeeTarver };
  for (Case c : {kWall, kPlane, kGrain, kAhead, kAmong, kRoom, kNone, kLeeTarver}) {
    SCOPED_TRACE(c);
    if (c != kWall) {
      TearDown();
      SetUp();
    }
    build(deck(hex, c == kNone ? "0.0" : "500.0", c == kWall ? "0, 0, 0, 1, 0, 0" : kOpen,
               c == kLeeTarver ? lee_tarver : kElastic,
               c == kWall ? "-1.0, -1.0, -1.0, 0.9, 3.0, 3.0" : "-1.0, -1.0, -1.0, 3.0, 3.0, 3.0"));
    move_nodes(hex.nodes, {3.0, -2.0, 1.5}, {10.0, 5.0, -8.0});
    double m = 0.0, k = 0.0;
    std::array<double, 3> p{};
    element_sums(hex.cls, m, p, k);
    const int64_t f = c == kNone ? 0 : pool_first(), last = c == kNone ? 0 : pool_last();
    const std::array<float, 3> grain = {0.8f, 0.8f, 0.6f};
    std::vector<int64_t> preset;
    if (c == kPlane) {
      const int32_t nodes = ig(kNodeCount);
      if (db_capacity(kPoolS, slot::ip_csup_npene) < 5LL * nodes)
        create_array(slot::ip_csup_npene, 5LL * nodes);
      ig(kContactCount) = 1;
      const float plane[5] = {1.0f, 0.6f, 1.0f, 0.0f, 0.0f};
      for (int w = 0; w < 5; ++w) db_at(slot::ip_csup_npene, w + 1) = plane[w];
    } else if (c == kGrain) {
      preset = {last};
      for (int a = 0; a < 3; ++a)
        db_at(slot::ip_pdomain_coord, kCoordWords * (last - 1) + a + 1) = grain[a];
      db_at(slot::ip_pdomain_coord, kCoordWords * (last - 1) + 4) = 0.3f;
    } else if (c == kAhead) {
      for (int64_t j = f; j < f + 10; ++j) preset.push_back(j);
    } else if (c == kAmong) {
      preset = {f + 3, f + 7};
    } else if (c == kRoom) {
      for (int64_t j = f; j <= last - 10; ++j) preset.push_back(j);
    }
    for (int64_t j : preset) db_at(slot::ip_pdomain_active, j) = 7;
    double energy = 0.0;
    // Lee-Tarver: each point holds its phase energies per unit start-up
    // volume (history 5 and 6) times its start-up volume (history 11).
    if (c == kLeeTarver)
      for (int32_t q = 1; q <= kClassPoints[hex.cls]; ++q) {
        const double unreacted = 2.0e6 * q, reacted = 5.0e5, v0 = 0.01 + 1.0e-3 * q;
        store_history_variable_(1, hex.cls, q, 5, unreacted);
        store_history_variable_(1, hex.cls, q, 6, reacted);
        store_history_variable_(1, hex.cls, q, 11, v0);
        energy += (unreacted + reacted) * v0;
        db_at(class_arrays(hex.cls).eint, point_value_index(hex.cls, 1, q, 1, 1)) = 5.0f;
      }
    solid_2_particles_(1, hex.cls);
    if (c == kNone) {
      EXPECT_EQ(db_at(slot::ip_perode_node, 1), 0);
      continue;
    }
    Sums s;
    std::vector<int64_t> created;
    for (int64_t j = f; j <= last; ++j) {
      const int32_t active = db_at(slot::ip_pdomain_active, j);
      if (std::find(preset.begin(), preset.end(), j) != preset.end()) {
        EXPECT_EQ(active, 7) << j;  // never overwritten
        continue;
      }
      if (active == 0) continue;
      created.push_back(j);
      const double mj = db_at(slot::ip_pdomain_mass, j);
      const float* x = &db_at(slot::ip_pdomain_coord, kCoordWords * (j - 1) + 1);
      const float* v = &db_at(slot::ip_pdomain_velo, kVeloWords * (j - 1) + 1);
      s.mass += mj;
      for (int a = 0; a < 3; ++a) s.momentum[a] += mj * v[a], s.speed_mass += mj * std::fabs(v[a]);
      s.internal += db_at(slot::ip_pdomain_eint, j);
      if (c == kWall) EXPECT_LE(x[0], 0.9f) << j;
      if (c == kPlane) {
        const double* x1 = &db_at(slot::ip_node_coord, 1);
        EXPECT_GE(std::fabs(x1[0] - x[0]), 0.6 * (1.0 - 1e-6)) << j;
      }
      if (c == kGrain) {
        double d2 = 0.0;
        for (int a = 0; a < 3; ++a) d2 += (x[a] - grain[a]) * (x[a] - grain[a]);
        EXPECT_GE(std::sqrt(d2), 0.3 + x[3] - 1e-6) << j;
      }
    }
    ASSERT_FALSE(created.empty());
    // Slots are taken upward from the first free one, skipping active ones.
    if (c == kAhead) EXPECT_EQ(created.front(), f + 10);
    if (c == kAmong)
      for (size_t i = 0; i + 1 < created.size(); ++i)
        EXPECT_EQ(created[i + 1],
                  created[i] + 1 + (created[i] + 1 == f + 3 || created[i] + 1 == f + 7));
    if (c == kRoom) EXPECT_EQ(created.size(), 10u);
    EXPECT_NEAR(s.mass, m, 1e-6 * m);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(s.momentum[a], p[a], 1e-6 * s.speed_mass);
    if (c == kLeeTarver) {
      EXPECT_NEAR(s.internal, 0.9 * energy, 1e-6 * energy);
      EXPECT_EQ(db_at(class_arrays(hex.cls).eint, point_value_index(hex.cls, 1, 1, 1, 1)), 5.0f);
    }
  }
}

// An element that holds particles located in it sets them free at their
// parametric places with its velocity there, and makes no new ones.
TEST_F(SolidToParticles, HeldParticlesAreReleasedInstead) {
  const Shape& hex = kShapes[0];
  build(deck(hex, "500.0", kOpen));
  move_nodes(hex.nodes, {3.0, -2.0, 1.5}, {10.0, 5.0, -8.0});
  const int64_t held = 1;
  const std::array<double, 4> xi = {0.2, -0.3, 0.1, 0.0};
  db_at(slot::ip_pdomain_leak, held) = 0;
  db_at(slot::ip_pdomain_element, 1) = 1;
  db_at(slot::ip_pdomain_element, 2) = hex.cls;
  for (int a = 0; a < 4; ++a) db_at(slot::ip_pdomain_parloc, a + 1) = static_cast<float>(xi[a]);
  solid_2_particles_(1, hex.cls);
  std::array<double, 3> x{}, v{};
  coordinate_at_parametric_location_(1, hex.cls, xi, x);
  velocity_at_parametric_location_(1, hex.cls, xi, v);
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(db_at(slot::ip_pdomain_coord, a + 1), x[a], 1e-6);
    EXPECT_NEAR(db_at(slot::ip_pdomain_velo, a + 1), v[a], 1e-5);
  }
  EXPECT_EQ(db_at(slot::ip_pdomain_element, 1), 0);
  EXPECT_EQ(live().count, 0);
}

// Non-finite velocities leave no admissible energy blend: the five values
// are written and the run stops with exit 1.
TEST_F(SolidToParticles, NonFiniteEnergyStops) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  const Shape& hex = kShapes[0];
  EXPECT_STOP_SAYING(
      {
        build(deck(hex, "500.0", kOpen));
        move_nodes(hex.nodes, {NAN, 0.0, 0.0}, {});
        solid_2_particles_(1, hex.cls);
      },
      "[Nn]a[Nn]");
}

// Nodes of converted elements that belong to no element any more stop; a
// node still shared keeps its velocity.
TEST_F(SolidToParticles, FreedNodesStop) {
  const Shape& hex = kShapes[0];
  build(deck(hex, "500.0", kOpen));
  move_nodes(hex.nodes, {3.0, -2.0, 1.5}, {});
  solid_2_particles_(1, hex.cls);
  for (int32_t n = 1; n <= hex.nodes; ++n) db_at(slot::ip_node_free, n) = n == 3 ? 0 : 1;
  perode_free_nodes_();
  for (int32_t n = 1; n <= hex.nodes; ++n)
    EXPECT_EQ(db_at(slot::ip_node_velo, 3LL * n - 2), n == 3 ? 3.0 : 0.0) << n;
}

// With the stress update on the CPU the energy exchange does nothing: the
// energies-on-host word stays 0 and the point energies stay.
TEST_F(SolidToParticles, NoExchangeWithStressesOnTheCpu) {
  const Shape& hex = kShapes[0];
  build(deck(hex, "-500.0", kOpen));
  ASSERT_EQ(ig(kStressOnGpu), 0);
  float& e = db_at(class_arrays(hex.cls).eint, point_value_index(hex.cls, 1, 1, 1, 1));
  e = 3.0f;
  for (int32_t mode : {1, 2}) {
    solid_2_particles_get_set_energy_(mode);
    EXPECT_EQ(ig(kEnergiesPulled), 0);
    EXPECT_EQ(e, 3.0f);
  }
}

// The grid of live soil grains finds the grains a scan of all of them finds
// (centre within three radii of the box, strictly, on every axis), also
// after the grains moved and with grains deactivated.
TEST_F(SolidToParticles, SoilGridFindsWhatAScanFinds) {
  const Shape& hex = kShapes[0];
  build(deck(hex, "500.0", kOpen));
  const int64_t first = pool_first(), last = pool_last();
  uint32_t seed = 12345u;
  const auto draw = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  const auto scatter = [&]() {
    for (int64_t j = first; j <= last; ++j) {
      float* x = &db_at(slot::ip_pdomain_coord, kCoordWords * (j - 1) + 1);
      for (int a = 0; a < 3; ++a) x[a] = static_cast<float>(-0.5 + 3.0 * draw());
      x[3] = static_cast<float>(0.01 + 0.05 * draw());
      db_at(slot::ip_pdomain_active, j) = draw() < 0.8 ? 1 : 0;
    }
  };
  for (int round = 0; round < 3; ++round) {
    scatter();
    pdomain::note_particles_moved();
    for (int b = 0; b < 20; ++b) {
      std::array<double, 3> lo{}, hi{};
      for (int a = 0; a < 3; ++a) {
        lo[a] = -0.5 + 3.0 * draw();
        hi[a] = lo[a] + 0.05 + 0.8 * draw();
      }
      std::vector<int32_t> scan;
      for (int64_t j = first; j <= last; ++j) {
        if (db_at(slot::ip_pdomain_active, j) == 0) continue;
        const float* x = &db_at(slot::ip_pdomain_coord, kCoordWords * (j - 1) + 1);
        bool in = true;
        for (int a = 0; a < 3; ++a)
          in = in && x[a] - 3.0 * double{x[3]} < hi[a] && x[a] + 3.0 * double{x[3]} > lo[a];
        if (in) scan.push_back(static_cast<int32_t>(j));
      }
      EXPECT_EQ(pdomain::soil_neighbours(lo, hi), scan) << round << " " << b;
    }
  }
}

// The particles of an explosive conversion hold exactly the energy the part
// gives up, on the hexl at rest: one free slot left (a lone particle can take
// no kick without momentum, so its whole share is heat); a negative element
// energy (no kick speed); a wall beyond which the whole element lies (no
// particle, the part keeps its internal energy and the nodes their share).
TEST_F(SolidToParticles, ExplosiveParticlesHoldTheEnergyTaken) {
  const Shape& hex = kShapes[0];
  enum Case { kLoneSlot, kNegative, kNoCandidate };
  for (Case c : {kLoneSlot, kNegative, kNoCandidate}) {
    SCOPED_TRACE(c);
    if (c != kLoneSlot) {
      TearDown();
      SetUp();
    }
    build(deck(hex, "-500.0", c == kNoCandidate ? "0, 0, 0, 1, 0, 0" : kOpen, kElastic,
               c == kNoCandidate ? "-1.0, -1.0, -1.0, -0.5, 3.0, 3.0"
                                 : "-1.0, -1.0, -1.0, 3.0, 3.0, 3.0"));
    const int32_t points = kClassPoints[hex.cls];
    double energy = 0.0;
    for (int32_t q = 1; q <= points; ++q) {
      const float e = static_cast<float>((c == kNegative ? -1.0 : 1.0) * (100.0 + 7.0 * q));
      db_at(class_arrays(hex.cls).eint, point_value_index(hex.cls, 1, q, 1, 1)) = e;
      energy += e;
    }
    if (c == kLoneSlot)
      for (int64_t j = pool_first(); j < pool_last(); ++j) db_at(slot::ip_pdomain_active, j) = 1;
    double& work = db_at(slot::ip_part_rdata, 12);
    work = 3000.0;
    solid_2_particles_(1, hex.cls);
    double held = 0.0;
    int64_t created = 0;
    for (int64_t j = c == kLoneSlot ? pool_last() : pool_first(); j <= pool_last(); ++j) {
      if (db_at(slot::ip_pdomain_active, j) == 0) continue;
      const double m = db_at(slot::ip_pdomain_mass, j);
      const float* v = &db_at(slot::ip_pdomain_velo, kVeloWords * (j - 1) + 1);
      held += db_at(slot::ip_pdomain_eint, j) +
              0.5 * m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
      ++created;
    }
    if (c == kNoCandidate) {
      EXPECT_EQ(created, 0);
      EXPECT_EQ(work, 3000.0);
      // Its nodes keep their share: none is marked to stop when freed.
      for (int32_t n = 1; n <= hex.nodes; ++n)
        EXPECT_EQ(db_at(slot::ip_perode_node, n), kNodeKeepsShare) << n;
      EXPECT_FALSE(element_converted_(1, hex.cls));
    } else {
      ASSERT_GE(created, 1);
      EXPECT_NEAR(held, energy, 1e-6 * std::fabs(energy));
      EXPECT_NEAR(work, 3000.0 - energy, 1e-9 * std::fabs(energy));
    }
  }
}

namespace {

// Two hexahedra sharing a face, of one part converting into `particles`
// particles: nodes (i, j, k), i = 0..2 along x, numbered 1 + i + 3 (j + 2 k);
// element 1 holds i = 0, 1, element 2 i = 1, 2.
std::string two_hexes(const std::string& particles, const std::string& extra = "") {
  std::ostringstream d;
  d << "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n"
    << kElastic << "*PART\n\"block\"\n1, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, " << particles
    << ", 0.06, 0.5\n*NODE\n";
  const auto id = [](int i, int j, int k) { return 1 + i + 3 * (j + 2 * k); };
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i)
        d << id(i, j, k) << ", " << 0.2 + 0.5 * i << ", " << 0.3 + 0.6 * j << ", "
          << 0.4 + 0.55 * k << "\n";
  d << "*ELEMENT_SOLID\n";
  for (int e = 0; e < 2; ++e)
    d << e + 1 << ", 1, " << id(e, 0, 0) << ", " << id(e + 1, 0, 0) << ", " << id(e + 1, 1, 0)
      << ", " << id(e, 1, 0) << ", " << id(e, 0, 1) << ", " << id(e + 1, 0, 1) << ", "
      << id(e + 1, 1, 1) << ", " << id(e, 1, 1) << "\n";
  d << extra << "*PARTICLE_DOMAIN\n0, 0, 1000\n-1.0, -1.0, -1.0, 3.0, 3.0, 3.0\n"
    << kOpen
    << "\n0.0, 0, 0\n*PARTICLE_AIR\n\"air\"\n5, 0\nAIR                          "
       "0\n0.0\n0.0\n*END\n";
  return d.str();
}

}  // namespace

// Two hexahedra sharing a face, of a soil-converting part, one of them
// eroded and turned into particles (soil and explosive): the converted
// element's physical and added shares leave its nodes, which keep their
// velocities, so the nodes and the element's mass and momentum handed to
// the particles hold the model's mass and momentum (1e-12, 1e-10); the
// particles' 32-bit stores carry them to single precision. A node's contact
// added mass follows its mass; the nodes left without mass (only in the
// converted element) hold exactly none, no acceleration, and stop when freed,
// the shared ones move on with the other element's share. The energy balance
// counts each node once. The other element, eroded without particles, then
// keeps its share and momentum on all its nodes.
TEST_F(SolidToParticles, ConvertedShareLeavesTheBalanceOnce) {
  for (const char* particles : {"500.0", "-500.0"}) {
    SCOPED_TRACE(particles);
    TearDown();
    SetUp();
    build(two_hexes(particles));
    ASSERT_EQ(ig(kParticleErosion), 1);
    const int32_t nodes = ig(kNodeCount);
    ASSERT_EQ(nodes, 12);
    const auto in_1 = [](int32_t n) { return n % 3 != 0; };  // i = 0, 1
    const auto only_in_1 = [](int32_t n) { return n % 3 == 1; };
    // A velocity of its own at every node and an acceleration.
    for (int32_t n = 1; n <= nodes; ++n)
      for (int c = 0; c < 3; ++c) {
        db_at(slot::ip_node_velo, 3LL * n - 3 + c + 1) = 1.0 + 0.7 * n - 1.3 * c + 0.2 * n * c;
        db_at(slot::ip_node_acc, 3LL * n - 3 + c + 1) = 5.0 + n;
      }
    // Element 1 is mass-scaled by 1.5 (its added shares on its nodes), and
    // one contact added mass per node is a fifth of its mass.
    const double m1 = element_mass_(1, 2), m2 = element_mass_(2, 2);
    db_at(class_arrays(2).mscale, 1) = 1.5;
    std::array<double, 64> share{}, added{};
    std::array<int32_t, 64> list{};
    element_node_mass_(1, 2, share, added);
    const int32_t count = element_nodes_(1, 2, list);
    std::array<double, 3> p_e{};  // the converted element's momentum
    for (int32_t a = 0; a < count; ++a) {
      const int32_t n = list[static_cast<size_t>(a)];
      db_at(slot::ip_node_addmass, n) += added[static_cast<size_t>(a)];
      for (int c = 0; c < 3; ++c)
        p_e[c] += share[static_cast<size_t>(a)] * db_at(slot::ip_node_velo, 3LL * n - 2 + c);
    }
    if (db_capacity(kPoolS, slot::ip_csup_addmass) < nodes)
      create_array(slot::ip_csup_addmass, nodes);
    ig(kContactCount) = 1;
    ig(kContactAddedMassFlag) = 1;
    for (int32_t n = 1; n <= nodes; ++n)
      db_at(slot::ip_csup_addmass, n) = static_cast<float>(0.2 * db_at(slot::ip_node_mass, n));
    const auto nodal = [&](double& mass) {
      std::array<double, 3> p{};
      mass = 0.0;
      for (int32_t n = 1; n <= nodes; ++n) {
        mass += db_at(slot::ip_node_mass, n);
        for (int c = 0; c < 3; ++c)
          p[c] += db_at(slot::ip_node_mass, n) * db_at(slot::ip_node_velo, 3LL * n - 2 + c);
      }
      return p;
    };
    // The physical momentum of the part's standing elements (mass times
    // velocity) and of its eroded ones.
    const auto balance = [&]() {
      compute_energies_(0);
      std::array<double, 3> p{};
      for (int c = 0; c < 3; ++c)
        p[c] = db_at(slot::ip_part_rdata, 10) * db_at(slot::ip_part_rdata, 15 + c) +
               db_at(slot::ip_part_rdata, 80 + c);
      return p;
    };
    double model_mass = 0.0;
    const std::array<double, 3> before = balance(), nodal_before = nodal(model_mass);
    EXPECT_NEAR(model_mass, m1 + m2, 1e-12 * model_mass);
    std::vector<double> masses(static_cast<size_t>(nodes));
    for (int32_t n = 1; n <= nodes; ++n)
      masses[static_cast<size_t>(n - 1)] = db_at(slot::ip_node_mass, n);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(before[c], nodal_before[c], 1e-9 * std::fabs(before[c]));
    const auto near = [](double a, double b, double tol) {
      return std::fabs(a - b) <= tol * std::max(std::fabs(b), 1.0);
    };
    erode_element_(1, 2, 6);
    const Sums s = live();
    ASSERT_GT(s.count, 20);
    double mass_after = 0.0;
    const std::array<double, 3> nodal_after = nodal(mass_after);
    EXPECT_NEAR(mass_after + m1, model_mass, 1e-12 * model_mass);
    EXPECT_NEAR(mass_after + s.mass, model_mass, 1e-7 * model_mass);
    const double scale = std::hypot(nodal_before[0], nodal_before[1], nodal_before[2]);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(nodal_after[c] + p_e[c], nodal_before[c], 1e-10 * scale) << c;
      EXPECT_NEAR(nodal_after[c] + s.momentum[c], nodal_before[c], 1e-6 * scale) << c;
    }
    for (int32_t n = 1; n <= nodes; ++n) {
      SCOPED_TRACE(n);
      const double m = db_at(slot::ip_node_mass, n), was = masses[static_cast<size_t>(n - 1)];
      // A node of both elements keeps element 2's share: half its mass.
      const double kept = only_in_1(n) ? 0.0 : in_1(n) ? 0.5 * was : was;
      EXPECT_TRUE(near(m, kept, 1e-12)) << m << " " << kept;
      if (only_in_1(n)) EXPECT_EQ(m, 0.0);
      EXPECT_TRUE(near(db_at(slot::ip_node_addmass, n), 0.0, 1e-12 * was));
      EXPECT_TRUE(near(db_at(slot::ip_csup_addmass, n), 0.2 * kept, 1e-6 * was));
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(db_at(slot::ip_node_acc, 3LL * n - 2 + c), only_in_1(n) ? 0.0 : 5.0 + n);
    }
    mark_exterior_faces_();
    perode_free_nodes_();
    const std::array<double, 3> after = balance();
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(after[c] + s.momentum[c], before[c], 1e-6 * std::fabs(before[c])) << c;
      EXPECT_NEAR(after[c], nodal_after[c], 1e-9 * scale) << c;
    }
    for (int32_t n = 1; n <= nodes; ++n) {
      EXPECT_EQ(db_at(slot::ip_node_free, n), only_in_1(n) ? 1 : 0) << n;
      EXPECT_EQ(db_at(slot::ip_node_velo, 3LL * n - 2) == 0.0, only_in_1(n)) << n;
    }
    // The second element erodes with the pool full: it makes no particles
    // and keeps its share on every node, the shared ones included, which
    // move on although no element holds them any more.
    for (int64_t j = pool_first(); j <= pool_last(); ++j) db_at(slot::ip_pdomain_active, j) = 1;
    erode_element_(2, 2, 6);
    mark_exterior_faces_();
    perode_free_nodes_();
    EXPECT_TRUE(element_converted_(1, 2));
    EXPECT_FALSE(element_converted_(2, 2));
    double mass_last = 0.0;
    nodal(mass_last);
    EXPECT_NEAR(mass_last, m2, 1e-12 * model_mass);
    const std::array<double, 3> last = balance();
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(last[c] + s.momentum[c], before[c], 1e-6 * std::fabs(before[c])) << c;
    for (int32_t n = 1; n <= nodes; ++n) {
      EXPECT_EQ(db_at(slot::ip_node_free, n), 1) << n;
      EXPECT_EQ(db_at(slot::ip_node_velo, 3LL * n - 2) == 0.0, only_in_1(n)) << n;
    }
  }
}

// Under selective mass scaling the converted element's lumped shares leave
// the diagonal of the scaled mass matrix with its nodes; its couplings stay
// until the time-step stage withdraws them as for any failed element.
TEST_F(SolidToParticles, ConvertedSharesLeaveTheSelectiveMassMatrix) {
  build(two_hexes("500.0", "*SMS\n100, 0, 10.0, 0.0, 0.0\n"));
  ASSERT_EQ(ig(kSelectiveMassScaling), 1);
  ASSERT_FALSE(sms_gpu_layout_());
  const int32_t nodes = ig(kNodeCount);
  // Entry (a, b) of the matrix before its scaling, by node (CPU layout: the
  // diagonal stored as one half, the upper triangle).
  const auto entry = [](int32_t a, int32_t b) {
    const int32_t r0 = db_at(slot::ip_sms_reorder, 2LL * a - 1);
    const int32_t c0 = db_at(slot::ip_sms_reorder, 2LL * b - 1);
    const int32_t r = std::min(r0, c0), c = std::max(r0, c0);
    const double sr = db_at(slot::ip_sms_precon, r), sc = db_at(slot::ip_sms_precon, c);
    for (int32_t q = db_at(slot::ip_sms_row, r); q < db_at(slot::ip_sms_row, r + 1); ++q)
      if (db_at(slot::ip_sms_col, q) == c)
        return db_at(slot::ip_sms_val, q) / (sr * sc) * (r == c ? 2.0 : 1.0);
    return 0.0;
  };
  std::vector<double> diagonal(static_cast<size_t>(nodes) + 1);
  for (int32_t n = 1; n <= nodes; ++n) diagonal[static_cast<size_t>(n)] = entry(n, n);
  const double coupling = entry(1, 4);  // an edge of element 1 only
  ASSERT_NE(coupling, 0.0);
  std::array<double, 64> share{}, added{};
  std::array<int32_t, 64> list{};
  element_node_mass_(1, 2, share, added);
  const int32_t count = element_nodes_(1, 2, list);
  ig(kSmsMatrixChanged) = 0;
  erode_element_(1, 2, 6);
  ASSERT_GT(live().count, 20);
  EXPECT_EQ(ig(kSmsMatrixChanged), 1);
  for (int32_t n = 1; n <= nodes; ++n) {
    double lost = 0.0;
    for (int32_t a = 0; a < count; ++a)
      if (list[static_cast<size_t>(a)] == n) lost = share[static_cast<size_t>(a)];
    const double was = diagonal[static_cast<size_t>(n)];
    EXPECT_NEAR(entry(n, n), was - lost, 1e-6 * was) << n;
  }
  EXPECT_EQ(entry(1, 4), coupling);
}

// An element brought back after its conversion that erodes again with its
// pool full makes no particles: the balance counts its share as eroded
// motion, as for any eroded element that was not converted.
TEST_F(SolidToParticles, ElementBroughtBackErodesWithItsShare) {
  const Shape& hex = kShapes[0];
  build(deck(hex, "500.0", kOpen));
  move_nodes(hex.nodes, {3.0, -2.0, 1.5}, {});
  erode_element_(1, hex.cls, 6);
  ASSERT_GT(live().count, 0);
  ASSERT_TRUE(element_converted_(1, hex.cls));
  const auto eroded = [&]() {
    compute_energies_(0);
    return std::array<double, 4>{db_at(slot::ip_part_rdata, 19), db_at(slot::ip_part_rdata, 80),
                                 db_at(slot::ip_part_rdata, 81), db_at(slot::ip_part_rdata, 82)};
  };
  for (const double w : eroded()) EXPECT_EQ(w, 0.0);
  set_failure_flag_(1, hex.cls, 0);
  move_nodes(hex.nodes, {3.0, -2.0, 1.5}, {});
  for (int64_t j = pool_first(); j <= pool_last(); ++j) db_at(slot::ip_pdomain_active, j) = 1;
  double m = 0.0, k = 0.0;
  std::array<double, 3> p{};
  element_sums(hex.cls, m, p, k);
  erode_element_(1, hex.cls, 6);
  ASSERT_EQ(element_fail_(1, hex.cls), 1);
  EXPECT_FALSE(element_converted_(1, hex.cls));
  const std::array<double, 4> w = eroded();
  EXPECT_NEAR(w[0], k, 1e-9 * k);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(w[1 + c], p[c], 1e-9 * std::fabs(p[c])) << c;
}
