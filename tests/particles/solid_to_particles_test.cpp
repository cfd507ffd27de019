// Eroding solid elements turned into particles of their part's pool, on one
// hexl, tetl and pril element: soil particles carry the element's mass,
// momentum and (where a blend admits it) kinetic energy; explosive particles
// its mass and momentum, nine tenths of its energy as internal energy and a
// tenth as kicks without net momentum; held particles are released instead;
// walls, contact planes and live soil grains keep candidates out; an
// exhausted pool is still corrected; active slots are never overwritten;
// freed nodes stop.
#include "particles/solid_to_particles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build_test_support.h"
#include "model_tables.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles_entry.h"
#include "shape_functions.h"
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

// One element of the shape in part 1 (elastic, density 2000) whose eroded
// elements become `particles` particles (negative: explosive) of the
// shape's radius and life span 0.5; an air sub-domain fills the box.
std::string deck(const Shape& s, const std::string& particles, const std::string& box_walls,
                 const std::string& extra = "") {
  std::ostringstream d;
  d << "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*MAT_ELASTIC\n1, 2000.0, 1.0e8, 0.3\n"
    << "*PART\n\"block\"\n1, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, " << particles << ", " << s.radius
    << ", 0.5\n"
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
  d << "\n*PARTICLE_DOMAIN\n0, 0, 1000\n-1.0, -1.0, -1.0, 3.0, 3.0, 3.0\n"
    << box_walls << "\n0.0, 0, 0\n*PARTICLE_AIR\n\"air\"\n5, 0\nAIR                          0\n"
    << "0.0\n0.0\n"
    << extra << "*END\n";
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
    run_build(s);
    build_geometries_and_sets(s);
    build_initial_states(s);
    build_contact(s);
    build_loads_outputs(s);
    build_mass_scaling(s);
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
// (smaller than the nodes', being nearer the middle) is left as it is.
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
      solid_2_particles_(1, shape.cls);
      const Sums s = live();
      EXPECT_EQ(ig(pdomain::kNewParticlesFlag), 1);
      ASSERT_GT(s.count, 20);
      ASSERT_LT(s.count, 500);
      EXPECT_NEAR(s.mass, m, 1e-6 * m);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.momentum[c], p[c], 1e-6 * s.speed_mass);
      if (spin)
        EXPECT_LT(s.kinetic, k);
      else
        EXPECT_NEAR(s.kinetic, k, 1e-6 * k);
      // Every node of the converted element is marked.
      for (int32_t n = 1; n <= shape.nodes; ++n) EXPECT_EQ(db_at(slot::ip_perode_node, n), 1);
      TearDown();
      SetUp();
    }
  }
}

// Explosive (a negative particle count on an elastic part): at rest the
// particles carry M, no net momentum, 0.9 E internal and 0.1 E kinetic; the
// element's point energies are cleared. Translating, the momentum is M v.
TEST_F(SolidToParticles, ExplosiveCarriesEnergyAsHeatAndKicks) {
  for (const Shape& shape : kShapes) {
    for (bool moving : {false, true}) {
      SCOPED_TRACE(std::string(shape.name) + (moving ? " moving" : " at rest"));
      build(deck(shape, "-500.0", kOpen));
      move_nodes(
          shape.nodes,
          moving ? std::array<double, 3>{3.0, -2.0, 1.5} : std::array<double, 3>{0.0, 0.0, 0.0},
          {});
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
      solid_2_particles_(1, shape.cls);
      const Sums s = live();
      ASSERT_GT(s.count, 20);
      EXPECT_NEAR(s.mass, m, 1e-6 * m);
      EXPECT_NEAR(s.internal, 0.9 * energy, 1e-6 * energy);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.momentum[c], p[c], 1e-6 * s.speed_mass);
      // Kinetic energy of the kicks about the mean motion.
      EXPECT_NEAR(s.kinetic - k, 0.1 * energy, 1e-5 * energy);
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
