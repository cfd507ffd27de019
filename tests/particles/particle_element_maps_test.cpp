// Particles on a part's solid elements: the element and parametric place
// each particle is bound to, the velocity the element's nodes give it, and
// the initial stress of SPH particles from INITIAL_STRESS_FUNCTION.
#include "particles/setup/particle_element_maps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "particles/particle_records.h"
#include "mesh_access.h"
#include "shape_functions.h"

namespace {

// Particles a test places, and what the routines write for them.
struct Particles {
  std::vector<float> coord, velo, parloc;
  std::vector<int32_t> element, active, leak;
  explicit Particles(const std::vector<std::array<double, 3>>& at)
      : coord(pdomain::kCoordWords * at.size(), 0.0f),
        velo(pdomain::kVeloWords * at.size(), -7.0f),
        parloc(4 * at.size(), -9.0f),
        element(2 * at.size(), -1),
        active(at.size(), 1),
        leak(at.size(), 0) {
    for (size_t i = 0; i < at.size(); ++i)
      for (int a = 0; a < 3; ++a)
        coord[pdomain::kCoordWords * i + a] = static_cast<float>(at[i][a]);
  }
  int64_t n() const { return static_cast<int64_t>(active.size()); }
};

// A 2 x 2 x 2 block of unit hexahedra (0..2), one tetrahedron of a second
// part (corners at 3..4 along the axes) and a third part without elements.
std::string two_parts() {
  std::string text = hexl_block_deck(2);
  text.insert(text.rfind("*END"),
              "*PART\n\"tet\"\n2, 0\n*PART\n\"none\"\n3, 0\n*NODE\n101, 3.0, 0.0, 0.0\n"
              "102, 4.0, 0.0, 0.0\n103, 3.0, 1.0, 0.0\n104, 3.0, 0.0, 1.0\n"
              "*ELEMENT_LTET\n101, 2, 101, 102, 103, 104\n");
  return text;
}

class ElementMaps : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    build_deck(two_parts());
  }
  // Node velocities of a rigid motion v0 + w x x.
  static std::array<double, 3> rigid(const double* x) {
    const double v0[3] = {1.5, -2.0, 0.5}, w[3] = {3.0, -1.0, 2.0};
    return {v0[0] + w[1] * x[2] - w[2] * x[1], v0[1] + w[2] * x[0] - w[0] * x[2],
            v0[2] + w[0] * x[1] - w[1] * x[0]};
  }
  void move_rigidly() {
    for (int32_t node = 1; node <= ig(kNodeCount); ++node) {
      const std::array<double, 3> v = rigid(&db_at(slot::ip_node_coord, 3LL * (node - 1) + 1));
      for (int a = 0; a < 3; ++a) db_at(slot::ip_node_velo, 3LL * (node - 1) + a + 1) = v[a];
    }
  }
};

}  // namespace

// The element a particle is bound to: on a shared face the later element of
// the list, within 0.0001 of the parametric bounds still inside, a point
// outside the part's box binned into the boundary cell.
TEST_F(ElementMaps, ParticlesBoundToElements) {
  Particles p({{1.0, 0.5, 0.5},           // face shared by elements 1 and 2
               {0.5, 0.5, 0.5},           // inside element 1
               {2.0 + 0.4e-4, 0.5, 0.5},  // xi 1.00008, outside the box
               {2.0 + 3e-4, 0.5, 0.5},    // xi 1.0006
               {3.2, 0.2, -0.5e-4},       // tetrahedron, coordinate -0.00005
               {3.2, 0.2, -2e-4}});       // -0.0002
  ig(kParticleErosion) = 0;
  pdomain::particle_to_element_and_parloc_(p.coord.data(), p.element.data(), p.parloc.data(),
                                           p.active.data(), 1, p.n());
  EXPECT_EQ(ig(kParticleErosion), 1);
  EXPECT_EQ(p.element[0], 2);
  EXPECT_EQ(p.element[1], 2);  // class
  EXPECT_NEAR(p.parloc[0], -1.0, 1e-6);
  EXPECT_EQ(p.element[2], 1);
  EXPECT_NEAR(p.parloc[4], 0.0, 1e-6);
  EXPECT_EQ(p.element[4], 2);
  EXPECT_NEAR(p.parloc[8], 1.00008, 1e-6);
  EXPECT_EQ(p.element[6], -1);
  EXPECT_EQ(p.active[3], 1);
  EXPECT_EQ(p.parloc[12], -9.0f);
  for (int i : {0, 1, 2}) EXPECT_EQ(p.active[static_cast<size_t>(i)], 0);
  // The tetrahedron of the second part.
  Particles t({{3.2, 0.2, -0.5e-4}, {3.2, 0.2, -2e-4}, {3.2, 0.2, 0.2}});
  pdomain::particle_to_element_and_parloc_(t.coord.data(), t.element.data(), t.parloc.data(),
                                           t.active.data(), 2, t.n());
  EXPECT_EQ(t.element[0], 1);
  EXPECT_EQ(t.element[1], 1);  // linear tetrahedron
  EXPECT_EQ(t.active[0], 0);
  EXPECT_EQ(t.active[1], 1);
  EXPECT_EQ(t.element[2], -1);
  EXPECT_EQ(t.active[2], 0);
  EXPECT_NEAR(t.parloc[8] + t.parloc[9] + t.parloc[10] + t.parloc[11], 1.0, 1e-6);
}

// Particles in a hexahedron part and a tetrahedron part moving as
// v0 + w x x take that velocity; 0.0005 outside the parametric bounds a
// particle takes the velocity at the clamped point, 0.01 outside it leaves;
// a part without solid elements changes nothing.
TEST_F(ElementMaps, VelocityMapOfARigidMotion) {
  move_rigidly();
  std::vector<std::array<double, 3>> hex, tet;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 5; ++k) hex.push_back({0.1 + 0.45 * i, 0.13 + 0.44 * j, 0.07 + 0.46 * k});
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4 - i; ++j)
      for (int k = 0; k < 4 - i - j; ++k)
        tet.push_back({3.05 + 0.2 * i, 0.05 + 0.2 * j, 0.05 + 0.2 * k});
  for (auto [points, part] : {std::pair{hex, 1}, std::pair{tet, 2}}) {
    SCOPED_TRACE(part);
    Particles p(points);
    pdomain::init_particle_domain_velocity_map_(p.coord.data(), p.velo.data(), p.leak.data(), p.n(),
                                                part);
    for (size_t i = 0; i < points.size(); ++i) {
      const double x[3] = {p.coord[4 * i], p.coord[4 * i + 1], p.coord[4 * i + 2]};
      const std::array<double, 3> v = rigid(x);
      EXPECT_EQ(p.leak[i], 0);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(p.velo[4 * i + a], v[a], 1e-6 * 10.0) << i;
      EXPECT_EQ(p.velo[4 * i + 3], -7.0f);  // word 4 untouched
    }
  }
  // Outside by 0.0005 and 0.01 in the parametric measure of a unit element
  // (half-width 0.5).
  Particles out({{2.0 + 0.5 * 0.0005, 0.5, 0.5}, {1.0, 0.5, 2.0 + 0.5 * 0.01}});
  pdomain::init_particle_domain_velocity_map_(out.coord.data(), out.velo.data(), out.leak.data(),
                                              out.n(), 1);
  const double clamped[3] = {2.0, 0.5, 0.5};
  const std::array<double, 3> v = rigid(clamped);
  EXPECT_EQ(out.leak[0], 0);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(out.velo[a], v[a], 1e-5);
  EXPECT_EQ(out.leak[1], 1);
  Particles none({{0.5, 0.5, 0.5}});
  pdomain::init_particle_domain_velocity_map_(none.coord.data(), none.velo.data(), none.leak.data(),
                                              none.n(), 3);
  EXPECT_EQ(none.leak[0], 0);
  EXPECT_EQ(none.velo[0], -7.0f);
}

namespace {

// A fluid SPH sub-domain (ID 4) and an air one (ID 1) and the stress commands.
std::string sph_deck(const std::string& stresses) {
  return "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 0.0, "
         "-1.0e5, 0, 0\n0.0\n*FUNCTION\n11\n-3.0e5\n*FUNCTION\n12\n-1.0e5\n*FUNCTION\n13\n2.0e4\n"
         "*GEOMETRY_BOX\n\"b\"\n5, 0\n0.0, 0.0, 0.0, 0.5, 1.0, 1.0\n"
         "*PARTICLE_DOMAIN\n0, 0, 3000\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n"
         "*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          0\n0.0\n0.0\n"
         "*PARTICLE_SPH\n\"water\"\n4, 0\n1                            5\n0.0\n0.0\n" +
         stresses + "*END\n";
}
std::string stress(int type, int id, int xx, int yy, int zz, int xy, int mode) {
  std::ostringstream s;
  s << "*INITIAL_STRESS_FUNCTION\n"
    << type << ", " << id << ", " << xx << ", " << yy << ", " << zz << ", " << xy << ", 0, 0\n"
    << mode << "\n";
  return s.str();
}

class SphStress : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    BuildState state;
    run_build_to_particles(state);
    build_particles(state);
  }
  struct Sph {
    std::array<float, 6> s;
    float pres, pres0, hist;
  };
  std::vector<Sph> sph() const {
    const int64_t before = int64_t{db_at(slot::ip_pdomain_idata, 1)} +
                           db_at(slot::ip_pdomain_idata, 2) + db_at(slot::ip_pdomain_idata, 3);
    const int64_t ns = db_at(slot::ip_pdomain_idata, 4);
    std::vector<Sph> out;
    for (int64_t j = 1; j <= ns; ++j) {
      const int64_t i = before + j;
      if (db_at(slot::ip_pdomain_leak, i) == 1) continue;
      Sph p{};
      for (int c = 0; c < 6; ++c)
        p.s[static_cast<size_t>(c)] = db_at(slot::ip_pdomain_stress, 6 * (j - 1) + c + 1);
      p.pres = db_at(slot::ip_pdomain_pres, i);
      p.pres0 = db_at(slot::ip_pdomain_pres0, i);
      p.hist = db_at(slot::ip_pdomain_hist, 9 * ns + j);
      out.push_back(p);
    }
    return out;
  }
};

}  // namespace

// A hydrostatic stress -p gives pressure p and history -p/K (K = 2.2e9 of
// the fluid); mode 0 twice replaces, mode 1 adds; a command on another
// sub-domain or entity type changes nothing. The stress array holds the
// deviator (the SPH laws and the pair forces add the pressure apart): the
// normal components less their mean, so a hydrostatic stress leaves zeros.
TEST_F(SphStress, HydrostaticStressAndModes) {
  const double kBulk = 2.2e9;
  struct Case {
    std::string commands;
    double xx, yy, zz, xy;
  };
  const Case cases[] = {
      {stress(-9, 4, 11, 11, 11, 0, 0), -3e5, -3e5, -3e5, 0},
      {stress(-7, 4, 11, 11, 11, 0, 0) + stress(-9, 4, 12, 12, 12, 13, 0), -1e5, -1e5, -1e5, 2e4},
      {stress(-9, 4, 11, 11, 11, 0, 0) + stress(-9, 4, 12, 12, 12, 13, 1), -4e5, -4e5, -4e5, 2e4},
      {stress(-9, 1, 11, 11, 11, 0, 0) + stress(-10, 4, 11, 11, 11, 0, 0), 0, 0, 0, 0},
      {stress(-9, 4, 11, 12, 13, 13, 0), -3e5, -1e5, 2e4, 2e4},
      {stress(-9, 4, 12, 11, 12, 0, 0) + stress(-9, 4, 11, 12, 13, 13, 1), -4e5, -4e5, -8e4, 2e4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    build(sph_deck(c.commands));
    EXPECT_EQ(db_at(slot::ip_mat_parm, 44), kBulk);
    const std::vector<Sph> all = sph();
    ASSERT_GT(all.size(), 100u);
    const double p = -(c.xx + c.yy + c.zz) / 3.0;
    for (const Sph& q : all) {
      EXPECT_NEAR(q.s[0], c.xx + p, 1e-6 * std::fabs(p) + 1e-3);
      EXPECT_NEAR(q.s[1], c.yy + p, 1e-6 * std::fabs(p) + 1e-3);
      EXPECT_NEAR(q.s[2], c.zz + p, 1e-6 * std::fabs(p) + 1e-3);
      EXPECT_FLOAT_EQ(q.s[3], c.xy);
      EXPECT_FLOAT_EQ(q.pres, p);
      EXPECT_FLOAT_EQ(q.pres0, p);
      EXPECT_FLOAT_EQ(q.hist, -p / kBulk);
    }
    TearDown();
    SetUp();
  }
}
