// The SPH-to-structure contact on built decks: the contact set-up of the
// *SPH entity (faces and nodes, switch, stiffness, passes), the removal of
// the particles inside a block, and the contact forces of particles on a
// steel plate driven by an explicit test integrator: equal and opposite
// forces, the contact step limit, both stiffness rules, damping, friction,
// the tied mode, the search budget, a particle at rest under gravity, the
// momentum of a bounce, the rows of "sph_contact.out", thread counts and a
// restart dump.
#include "sph/contact/sph_contact.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "output/restart/restart_dump.h"
#include "output_entry.h"
#include "sph/sph_records.h"
#include "sph/sph_step.h"
#include "sph_build_fixture.h"
#include "units.h"

namespace {

using namespace sph_test;

const char* kMaterials =
    "*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 0.0, -1.0, 0, 0\n0.0\n"
    "*MAT_ELASTIC\n\"steel\"\n2, 7850.0, 2.0e11, 0.3\n"
    "*PART\n\"water\"\n1, 1\n*PART\n\"block a\"\n2, 2\n*PART\n\"block b\"\n3, 2\n";

// Hexahedra of `part` over the box lo..hi split n x m x 1, nodes numbered
// from `first`; with part_b the elements of the upper half in x belong to it.
std::string hexes(int32_t part, const double* lo, const double* hi, int nx, int ny, int32_t first,
                  int32_t first_element, int32_t part_b = 0) {
  std::ostringstream s;
  s << "*NODE\n";
  auto id = [&](int i, int j, int k) { return first + i + (nx + 1) * (j + (ny + 1) * k); };
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i)
        s << id(i, j, k) << ", " << lo[0] + (hi[0] - lo[0]) * i / nx << ", "
          << lo[1] + (hi[1] - lo[1]) * j / ny << ", " << (k == 0 ? lo[2] : hi[2]) << "\n";
  s << "*ELEMENT_SOLID\n";
  int32_t e = first_element;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      s << e++ << ", " << (part_b != 0 && 2 * i >= nx ? part_b : part) << ", " << id(i, j, 0)
        << ", " << id(i + 1, j, 0) << ", " << id(i + 1, j + 1, 0) << ", " << id(i, j + 1, 0) << ", "
        << id(i, j, 1) << ", " << id(i + 1, j, 1) << ", " << id(i + 1, j + 1, 1) << ", "
        << id(i, j + 1, 1) << "\n";
  return s.str();
}

// *SPH with the contact entity, friction (first real) and stiffness, one row
// filling the box of geometry 5 at spacing dx.
std::string sph_card(int32_t type, int32_t id, double mu, double k0, const double* lo,
                     const double* hi, double dx) {
  std::ostringstream s;
  s << "*GEOMETRY_BOX\n\"water\"\n5, 0\n"
    << lo[0] << ", " << lo[1] << ", " << lo[2] << ", " << hi[0] << ", " << hi[1] << ", " << hi[2]
    << "\n*SPH\n"
    << type << ", " << id << ", " << mu << ", 0.0, 0.0, " << k0 << ", 1006\n1, 5, " << dx << ", "
    << dx << ", " << dx << ", " << dx << ", 0.0, 0.0\n";
  return s.str();
}

class SphContact : public SphBuild {
 protected:
  static std::vector<int32_t> list(slot::I s) {
    const auto v = db_view(s).span();
    return {v.begin(), v.end()};
  }
  static int32_t idata(int k) { return db_at(slot::ip_sph_idata, k); }
  // Two blocks joined at x = 0.5 (a: x 0.3 .. 0.5, part 2; b: 0.5 .. 0.7,
  // part 3) in a water box; they share the face at x = 0.5 and its nodes.
  std::string two_blocks(int32_t type, int32_t id, double k0 = 1e9) {
    const double b0[3] = {0.3, 0.3, 0.3}, b1[3] = {0.7, 0.7, 0.7};
    const double w0[3] = {0, 0, 0}, w1[3] = {1, 1, 1};
    return sph_deck(std::string(kMaterials) + hexes(2, b0, b1, 2, 1, 1, 1, 3) +
                    "*SET_PART\n9\n2, 3\n" + sph_card(type, id, 0.0, k0, w0, w1, 0.1));
  }
};

// The entity of *SPH: none, one block, both blocks through a part set.
TEST_F(SphContact, SetUpTable) {
  struct Case {
    int32_t type, id;
    int32_t faces, nodes, parts, on;
  };
  // Block a: 6 faces (its face shared with b once) and 8 nodes; both
  // blocks: 11 faces and 12 nodes.
  const Case cases[] = {{0, 0, 0, 0, 0, 0}, {6, 2, 6, 8, 1, 1}, {7, 9, 11, 12, 2, 1}};
  for (const Case& c : cases) {
    start_again();
    build_sph(two_blocks(c.type, c.id, 2.5e8));
    SCOPED_TRACE(c.type);
    EXPECT_EQ(idata(3), c.faces);
    EXPECT_EQ(idata(2), c.nodes);
    EXPECT_EQ(ig(kSphWaterEntryContact), c.parts);
    EXPECT_EQ(sph_ig(kSphContactOn), c.on);
    EXPECT_EQ(db_at(slot::ip_sph_rdata, 45), 2.5e8f);
    EXPECT_EQ(rg(kSphContactTimeStep), 1e20);
    const std::vector<int32_t> faces = list(slot::ip_sph_cont_face);
    const std::vector<int32_t> nodes = list(slot::ip_sph_cont_node);
    ASSERT_EQ(static_cast<int32_t>(faces.size()), c.faces);
    ASSERT_EQ(static_cast<int32_t>(nodes.size()), c.nodes);
    for (size_t k = 1; k < faces.size(); ++k) EXPECT_LT(faces[k - 1], faces[k]);
    for (size_t k = 1; k < nodes.size(); ++k) EXPECT_LT(nodes[k - 1], nodes[k]);
    for (int32_t n : nodes) EXPECT_GE(n, 1);
    // Sizes of the contact arrays for N particles and T records.
    const int64_t t = std::max(1, ig(128)), nf = c.faces;
    EXPECT_EQ(static_cast<int64_t>(db_view(slot::ip_sph_cont_buk).size()), 80 * nf);
    EXPECT_EQ(static_cast<int64_t>(db_view(slot::ip_sph_cont_cflg).size()), nf * t);
    EXPECT_EQ(static_cast<int64_t>(db_view(slot::ip_sph_cont_ptr_buk).size()), nf + 1);
    if (c.type == 6) {
      // The contact domain is the box of the block's nodes enlarged by h.
      const float h = db_at(slot::ip_sph_rdata, 1);
      EXPECT_NEAR(db_at(slot::ip_sph_rdata, 11), 0.3f - h, 1e-6);
      EXPECT_NEAR(db_at(slot::ip_sph_rdata, 14), 0.5f + h, 1e-6);
    }
  }
}

// Pass 1 counts only: the lists and the box keep what they held; pass 2
// gives the same counts.
TEST_F(SphContact, PassesAgree) {
  build_sph(two_blocks(6, 2));
  const std::vector<int32_t> faces = list(slot::ip_sph_cont_face);
  auto node_list = db_view(slot::ip_sph_cont_node).span();
  auto face_list = db_view(slot::ip_sph_cont_face).span();
  std::fill(node_list.begin(), node_list.end(), -3);
  std::array<double, 6> box{7, 7, 7, -7, -7, -7};
  int32_t nc = -1, nf = -1;
  const pdomain::FaceTables t = pdomain::bind_face_tables();
  sph_contact::init_contact_sph_(6, 2, 1e9, db_view(slot::ip_sph_idata).data(),
                                 db_view(slot::ip_sph_rdata).data(), node_list, face_list, t,
                                 db_view(slot::ip_scratch_1).span(), nc, nf,
                                 db_view(slot::ip_node_coord).data(), box, 1);
  EXPECT_EQ(nc, 8);
  EXPECT_EQ(nf, 6);
  EXPECT_EQ(node_list[0], -3);
  EXPECT_EQ(box[0], 7.0);
  sph_contact::init_contact_sph_(6, 2, 1e9, db_view(slot::ip_sph_idata).data(),
                                 db_view(slot::ip_sph_rdata).data(), node_list, face_list, t,
                                 db_view(slot::ip_scratch_1).span(), nc, nf,
                                 db_view(slot::ip_node_coord).data(), box, 2);
  EXPECT_EQ(nc, 8);
  EXPECT_EQ(nf, 6);
  EXPECT_EQ(list(slot::ip_sph_cont_face), faces);
  EXPECT_NEAR(box[0], 0.3, 1e-12);
  EXPECT_NEAR(box[5], 0.7, 1e-12);
  // A triangular face (entry 4 zero) flags its three corners, never node 0.
  int32_t* row = &db_at(slot::ip_face_1, 6 * (faces[0] - 1) + 1);
  const int32_t dropped = row[3];
  row[3] = 0;
  row[4] = 1;
  sph_contact::init_contact_sph_(6, 2, 1e9, db_view(slot::ip_sph_idata).data(),
                                 db_view(slot::ip_sph_rdata).data(), node_list, face_list, t,
                                 db_view(slot::ip_scratch_1).span(), nc, nf,
                                 db_view(slot::ip_node_coord).data(), box, 2);
  EXPECT_EQ(nf, 6);
  EXPECT_EQ(nc, 8);  // the fourth corner still belongs to other faces
  for (int32_t k = 0; k < nc; ++k) EXPECT_GE(node_list[k], 1);
  EXPECT_GE(dropped, 1);
}

TEST_F(SphContact, BadEntityEndsWithExitCode2) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        read_deck_text(two_blocks(3, 2));
        run_build_to_initial_states();
        process_input_data_sph_(0);
      },
      ::testing::ExitedWithCode(2),
      "Contact not correctly defined in \\*SPH\\.(.|\n)*Invalid entity type \\(3\\)");
}

// Block a in contact: its 32 particles go. Block b is not in contact, and
// the face of a at x = 0.5 is interior, so the contact surface is open there:
// the water beyond it (x > 0.5) stays, where one axis run alone would have
// removed 96 more particles.
TEST_F(SphContact, OverlapCleanupOfTheBlockInContact) {
  build_sph(two_blocks(6, 2));
  EXPECT_EQ(particles(), 1000 - 32);
  double mass = 0.0;
  for (int64_t i = 1; i <= particles(); ++i) {
    const float* x = &db_at(slot::ip_sph_coord, 4 * (i - 1) + 1);
    mass += db_at(slot::ip_sph_velo, 4 * i);
    const bool in_a =
        x[0] > 0.3f && x[0] < 0.5f && x[1] > 0.3f && x[1] < 0.7f && x[2] > 0.3f && x[2] < 0.7f;
    EXPECT_FALSE(in_a) << i;
  }
  // Sum of the masses: rho0 (box - block), the lattice being aligned.
  EXPECT_NEAR(mass, 1000.0 * (1.0 - 0.2 * 0.4 * 0.4), 1e-3);
  // The particle numbers stay those of creation.
  EXPECT_EQ(db_at(slot::ip_sph_id, 1), 1);
}

// ---- Forces -------------------------------------------------------------------------

// A plate of 4 x 4 hexahedra over [-1, 1]^2 x [-0.1, 0] (top face z = 0) and
// a water layer above it.
class SphPlate : public SphContact {
 protected:
  void build_plate(double mu, double k0, double dx = 0.1, double layer = 0.1) {
    const double p0[3] = {-1, -1, -0.1}, p1[3] = {1, 1, 0};
    const double w0[3] = {-0.2, -0.2, 0.0}, w1[3] = {0.2, 0.2, layer};
    build_sph(sph_deck(std::string(kMaterials) + hexes(2, p0, p1, 4, 4, 1, 1) +
                       sph_card(6, 2, mu, k0, w0, w1, dx)));
    ASSERT_GT(particles(), 0);
    rg(kTimeStep) = 1e-5;
    rg(kPreviousTimeStep) = 1e-5;
    rg(kCurrentTime) = 1e-5;
    rg(kAsciiInterval) = 1e30;
    rg(kAsciiAccumulator) = 0.0;
  }
  // Only particle 1 takes part, at x with velocity v, mass m, smoothing h.
  static void only_first(const std::array<double, 3>& x, const std::array<double, 3>& v,
                         float m = 1.0f, float h = 0.1f) {
    for (int64_t i = 1; i <= particles(); ++i) db_at(slot::ip_sph_fail, i) = i == 1 ? 0 : 1;
    place(1, x, v);
    db_at(slot::ip_sph_velo, 4) = m;
    db_at(slot::ip_sph_coord, 4) = h;
  }
  static void place(int64_t i, const std::array<double, 3>& x, const std::array<double, 3>& v) {
    for (int a = 0; a < 3; ++a) {
      db_at(slot::ip_sph_coord, 4 * (i - 1) + 1 + a) = static_cast<float>(x[a]);
      db_at(slot::ip_sph_velo, 4 * (i - 1) + 1 + a) = static_cast<float>(v[a]);
    }
  }
  static float pforce(int64_t i, int a) { return db_at(slot::ip_sph_force, 4 * (i - 1) + 1 + a); }
  static void clear_node_forces() {
    auto f = db_view(slot::ip_node_force).span();
    std::fill(f.begin(), f.end(), 0.0);
  }
  static std::array<double, 3> node_force_sum() {
    std::array<double, 3> s{0, 0, 0};
    const auto f = db_view(slot::ip_node_force).span();
    for (size_t k = 0; k < f.size(); ++k) s[k % 3] += f[k];
    return s;
  }
  static float record(int k) { return db_at(slot::ip_sph_cont_data, k); }
  // Plate nodes of mass m (the heavy plate: 1e30).
  static void node_masses(double m) {
    auto v = db_view(slot::ip_node_mass).span();
    std::fill(v.begin(), v.end(), m);
  }
};

// Stiffness k0 1e9, h 0.01 and a particle of 1e-3 on a heavy plate:
// k = k0 pi h^2, the contact step sqrt(0.1 m / k) = 1.784e-5, the spring
// force k |g| on the particle and the opposite force on the nodes.
TEST_F(SphPlate, PenaltyForceStepLimitAndEqualOpposite) {
  build_plate(0.0, 1e9);
  node_masses(1e30);
  // Deeper than the detection distance 0.01 h a resting particle is not seen.
  const double depth = 5e-5;
  only_first({0.13, 0.07, -depth}, {0, 0, 0}, 1e-3f, 0.01f);
  clear_node_forces();
  sph_contact_();
  const double k = 1e9 * std::numbers::pi * static_cast<double>(0.01f * 0.01f);
  EXPECT_NEAR(rg(kSphContactTimeStep), 1.784e-5, 1e-8);
  EXPECT_NEAR(rg(kSphContactTimeStep), std::sqrt(static_cast<double>(0.1f) * 1e-3 / k), 1e-12);
  EXPECT_NEAR(pforce(1, 2), k * depth, 1e-6 * k * depth);
  EXPECT_NEAR(pforce(1, 0), 0.0, 1e-9);
  const std::array<double, 3> nodes = node_force_sum();
  // The step record holds the force on the structure, equal to the node sum.
  for (int a = 0; a < 3; ++a)
    EXPECT_NEAR(nodes[a], record(1 + a), 1e-12 * k * depth + 1e-6 * std::abs(record(1 + a)));
  EXPECT_NEAR(nodes[2] + pforce(1, 2), 0.0, 1e-6 * k * depth);
  EXPECT_NEAR(db_at(slot::ip_sph_cont_eta, 1), depth, 1e-9);
  EXPECT_NEAR(record(4), 0.5 * k * depth * depth, 1e-6 * k * depth * depth);
}

// The stiffness rules and the terms of the force, one case each.
TEST_F(SphPlate, StiffnessDampingAndFrictionTable) {
  struct Case {
    const char* what;
    double mu, k0, time;
    double depth, vz, vx;
  };
  const double dt = 1e-5;
  const Case cases[] = {{"k0 = 0 at t = 0 takes dt", 0.0, 0.0, 0.0, 5e-5, 0.0, 0.0},
                        {"k0 = 0 later takes the previous step", 0.0, 0.0, 1e-5, 5e-5, 0.0, 0.0},
                        {"gap 0: damping only", 0.0, 1e9, 1e-5, 0.0, -2.0, 0.0},
                        {"friction below the cap", 0.3, 1e9, 1e-5, 1e-4, 0.0, 1.0}};
  for (const Case& c : cases) {
    start_again();
    build_plate(c.mu, c.k0);
    rg(kCurrentTime) = c.time;
    rg(kTimeStep) = dt;
    rg(kPreviousTimeStep) = 0.5 * dt;
    node_masses(1e30);
    const float m = 1e-3f, h = 0.01f;
    only_first({0.13, 0.07, -c.depth}, {c.vx, 0.0, c.vz}, m, h);
    clear_node_forces();
    sph_contact_();
    SCOPED_TRACE(c.what);
    const double tenth = static_cast<double>(0.1f);
    const double mm = static_cast<double>(m);
    double k = 0.0, damp = 0.0;
    if (c.k0 == 0.0) {
      const double tau = c.time == 0.0 ? dt : static_cast<double>(static_cast<float>(0.5 * dt));
      k = tenth * mm / (tau * tau);
      damp = tenth * mm / tau;
      EXPECT_EQ(rg(kSphContactTimeStep), 1e20);
    } else {
      k = c.k0 * std::numbers::pi * static_cast<double>(h * h);
      damp = std::sqrt(tenth * k * mm);
    }
    // Particle force: k |g| + damping against the approach.
    const double expected_z = k * c.depth - damp * c.vz;
    EXPECT_NEAR(pforce(1, 2), expected_z, 1e-5 * std::abs(expected_z) + 1e-9);
    if (c.mu > 0.0) {
      // The slip vx dt stays below mu |g|: the tangential spring k vx dt.
      EXPECT_NEAR(pforce(1, 0), -k * c.vx * dt, 1e-5 * k * c.vx * dt);
      EXPECT_EQ(record(6), 0.0f);
    }
  }
}

// Friction capped at mu N: a fast slide keeps |F_t| = mu k |g| and books
// the work beyond it; with mu = 0 the friction column shows 0.0.
TEST_F(SphPlate, FrictionBoundedByMuN) {
  build_plate(0.2, 1e9);
  node_masses(1e30);
  const float m = 1e-3f, h = 0.01f;
  const double depth = 1e-4, dt = 1e-5;
  rg(kTimeStep) = dt;
  only_first({0.13, 0.07, -depth}, {30.0, 0.0, 0.0}, m, h);
  const double k = 1e9 * std::numbers::pi * static_cast<double>(h * h);
  for (int step = 0; step < 3; ++step) {
    clear_node_forces();
    sph_contact_();
    EXPECT_NEAR(std::abs(pforce(1, 0)), 0.2 * k * depth, 1e-5 * 0.2 * k * depth);
  }
  EXPECT_GT(record(6), 0.0f);
  EXPECT_GT(rg(kContactEnergyFirst + 1), 0.0);
}

// Tied mode (first real of *SPH negative): a particle pulled off its face
// stays loaded by the spring k (x - X) toward its anchor.
TEST_F(SphPlate, TiedParticlePulledAwayStaysLoaded) {
  build_plate(-1.0, 1e9);
  ASSERT_EQ(idata(4), 1);
  node_masses(1e30);
  const float m = 1e-3f, h = 0.01f;
  only_first({0.13, 0.07, -1e-5}, {0, 0, 0}, m, h);
  sph_contact_();
  const double k = 1e9 * std::numbers::pi * static_cast<double>(h * h);
  place(1, {0.15, 0.07, 0.002}, {0, 0, 0});
  clear_node_forces();
  sph_contact_();
  EXPECT_NEAR(pforce(1, 2), -k * 0.002, 1e-4 * k * 0.002);
  EXPECT_NEAR(pforce(1, 0), -k * 0.02, 1e-4 * k * 0.02);
  EXPECT_NEAR(node_force_sum()[2], k * 0.002, 1e-4 * k * 0.002);
  // Its energy is that of the stretched spring.
  const double stretch2 = 0.02 * 0.02 + 0.002 * 0.002;
  EXPECT_NEAR(record(4), 0.5 * k * stretch2, 1e-3 * 0.5 * k * stretch2);
}

// A particle far above the plate is searched once; then it skips, its
// budget lowered by the largest approach, until the budget is spent.
TEST_F(SphPlate, FarParticleSkipsUntilItsBudgetIsSpent) {
  build_plate(0.0, 1e9);
  const double dt = 1e-4, v = 10.0;
  rg(kTimeStep) = dt;
  only_first({0.0, 0.0, 0.5}, {0, 0, -v}, 1.0f, 0.01f);
  const double approach = v * 1.5 * dt;
  sph_contact_();
  const float first = db_at(slot::ip_sph_cont_tsearch, 1);
  // Outside the grid box (contact nodes padded by 0.02): 0.5 - 0.02.
  EXPECT_NEAR(first, 0.48 - approach, 1e-5);
  int calls = 1;
  float last = first;
  while (calls < 10000) {
    sph_contact_();
    ++calls;
    const float now = db_at(slot::ip_sph_cont_tsearch, 1);
    if (now > last) break;  // searched again: the budget starts afresh
    EXPECT_NEAR(now, last - approach, 1e-5);
    last = now;
  }
  EXPECT_LE(last, v * dt + 1e-6);
  EXPECT_NEAR(calls, 1 + static_cast<int>((0.48 - approach - v * dt) / approach) + 1, 2);
}

// Explicit test integrator of one particle under gravity on the held plate:
// it settles at depth m g / k and the plate carries m g.
TEST_F(SphPlate, ParticleAtRestUnderGravitySettlesAtMgOverK) {
  build_plate(0.0, 1e6);
  node_masses(1e30);
  const float m = 1e-3f, h = 0.01f;
  const double g = 9.81, dt = 2e-5;
  rg(kTimeStep) = rg(kPreviousTimeStep) = dt;
  only_first({0.13, 0.07, 0.0}, {0, 0, 0}, m, h);
  const double k = 1e6 * std::numbers::pi * static_cast<double>(h * h);
  double z = 0.0, vz = 0.0;
  for (int step = 0; step < 20000; ++step) {
    clear_node_forces();
    sph_contact_();
    vz += (pforce(1, 2) / m - g) * dt;
    z += vz * dt;
    place(1, {0.13, 0.07, z}, {0, 0, vz});
  }
  EXPECT_NEAR(-z, m * g / k, 0.02 * m * g / k);
  EXPECT_NEAR(node_force_sum()[2], -m * g, 0.01 * m * g);
}

// A particle bounced off a free plate: particle plus plate momentum is kept.
TEST_F(SphPlate, BounceOffAFreePlateKeepsMomentum) {
  build_plate(0.0, 1e9);
  node_masses(0.05);
  const float m = 1e-3f, h = 0.01f;
  const double dt = 2e-6;
  rg(kTimeStep) = rg(kPreviousTimeStep) = dt;
  double x[3] = {0.13, 0.07, 0.0005}, v[3] = {0.0, 0.0, -5.0};
  only_first({x[0], x[1], x[2]}, {v[0], v[1], v[2]}, m, h);
  auto node_velo = db_view(slot::ip_node_velo).span();
  auto node_coord = db_view(slot::ip_node_coord).span();
  const auto mass = db_view(slot::ip_node_mass).span();
  const double p0 = m * v[2];
  for (int step = 0; step < 400; ++step) {
    clear_node_forces();
    sph_contact_();
    const auto f = db_view(slot::ip_node_force).span();
    for (size_t k = 0; k < f.size(); ++k) {
      node_velo[k] += f[k] / mass[k / 3] * dt;
      node_coord[k] += node_velo[k] * dt;
    }
    for (int a = 0; a < 3; ++a) {
      v[a] += pforce(1, a) / m * dt;
      x[a] += v[a] * dt;
    }
    place(1, {x[0], x[1], x[2]}, {v[0], v[1], v[2]});
  }
  double p = m * v[2];
  for (size_t k = 2; k < node_velo.size(); k += 3) p += mass[k / 3] * node_velo[k];
  EXPECT_GT(v[2], 0.0);  // bounced
  // The particle takes the force as a 32-bit value.
  EXPECT_NEAR(p, p0, 1e-6 * std::abs(p0));
}

// "sph_contact.out": the row format, a row at an ASCII output time read back,
// and zeros with particle number 0 when nothing touches.
TEST_F(SphPlate, RowsOfSphContactOut) {
  EXPECT_EQ(sph_contact::sph_contact_row_(1.5e-3, 1, std::array<double, 3>{1.0, -2.5e3, 0.0}.data(),
                                          3.25e-2, 0.0, 1.0e-4, 7),
            "   0.1500E-02         1   0.1000E+01  -0.2500E+04   0.0000E+00   0.3250E-01"
            "   0.0000E+00   0.1000E-03         7");
  build_plate(0.0, 1e9);
  node_masses(1e30);
  const std::string path = (folder_ / "sph_contact.out").string();
  ASSERT_TRUE(unit_open(111, path, UnitMode::kWrite));
  rg(kAsciiInterval) = 1e-4;
  rg(kAsciiAccumulator) = 2e-4;
  only_first({0.0, 0.0, 0.5}, {0, 0, 0}, 1e-3f, 0.01f);
  sph_contact_();
  db_at(slot::ip_sph_cont_tsearch, 1) = 0.0f;
  only_first({0.13, 0.07, -5e-5}, {0, 0, 0}, 1e-3f, 0.01f);
  sph_contact_();
  unit_close(111);
  std::ifstream in(path);
  std::string row0, row1;
  std::getline(in, row0);
  std::getline(in, row1);
  EXPECT_EQ(row0,
            sph_contact::sph_contact_row_(rg(kCurrentTime), 1,
                                          std::array<double, 3>{0, 0, 0}.data(), 0.0, 0.0, 0.0, 0));
  std::istringstream fields(row1);
  double t, fx, fy, fz, elastic, friction, pene;
  int32_t id, nid;
  fields >> t >> id >> fx >> fy >> fz >> elastic >> friction >> pene >> nid;
  const double k = 1e9 * std::numbers::pi * static_cast<double>(0.01f * 0.01f);
  EXPECT_EQ(id, 1);
  EXPECT_NEAR(fz, -k * 5e-5, 1e-3 * k * 5e-5);
  EXPECT_EQ(friction, 0.0);
  EXPECT_NEAR(pene, 5e-5, 1e-8);
  EXPECT_EQ(nid, 1);
}

// Node forces, particle forces, energies and the rows are the same at 1
// and 8 threads (a layer of 6400 particles, a quarter in contact).
TEST_F(SphPlate, SameResultForAnyThreadCount) {
  build_plate(0.25, 1e9, 0.005, 0.02);
  ASSERT_GE(particles(), 4096);
  const int64_t n = particles();
  auto run = [&](int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (int64_t i = 1; i <= n; ++i) {
      db_at(slot::ip_sph_fail, i) = 0;
      const double x = -0.2 + 0.4 * ((i * 37) % 101) / 101.0,
                   y = -0.2 + 0.4 * ((i * 53) % 97) / 97.0;
      const double z = (i % 4 == 0) ? -1e-4 * (1 + i % 7) : 0.01 + 0.001 * (i % 5);
      place(i, {x, y, z}, {0.5 * (i % 3), -0.25 * (i % 5), -1.0 * (i % 2)});
    }
    for (auto s : {slot::ip_sph_cont_tsearch, slot::ip_sph_cont_eta, slot::ip_sph_cont_xi}) {
      auto v = db_view(s).span();
      std::fill(v.begin(), v.end(), 0.0f);
    }
    for (auto s : {slot::ip_sph_cont_cflg2}) {
      auto v = db_view(s).span();
      std::fill(v.begin(), v.end(), 0);
    }
    auto fd = db_view(slot::ip_pdomain_fdisp).span();
    std::fill(fd.begin(), fd.end(), 0.0f);
    auto cf = db_view(slot::ip_sph_cont_force).span();
    std::fill(cf.begin(), cf.end(), 0.0);
    rg(kContactEnergyFirst) = rg(kContactEnergyFirst + 1) = rg(kContactDampingEnergy) = 0.0;
    clear_node_forces();
    const std::string path = (folder_ / ("rows_" + std::to_string(threads))).string();
    EXPECT_TRUE(unit_open(111, path, UnitMode::kWrite));
    rg(kAsciiInterval) = 1e-6;
    rg(kAsciiAccumulator) = 1e-6;
    sph_contact_();
    sph_contact_();
    unit_close(111);
    omp_set_num_threads(saved);
    std::vector<char> bytes = bytes_of(db_view(slot::ip_node_force), db_view(slot::ip_sph_force),
                                       db_view(slot::ip_sph_cont_data));
    std::ifstream rows(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(rows)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    bytes.insert(bytes.end(), text.begin(), text.end());
    for (double e : {rg(kContactEnergyFirst), rg(kContactEnergyFirst + 1),
                     rg(kContactDampingEnergy), rg(kSphContactTimeStep)}) {
      const char* b = reinterpret_cast<const char*>(&e);
      bytes.insert(bytes.end(), b, b + sizeof e);
    }
    return bytes;
  };
  const std::vector<char> one = run(1), eight = run(8);
  EXPECT_GT(std::abs(record(3)), 0.0f);
  EXPECT_EQ(one, eight);
}

}  // namespace

namespace {

using namespace sph_test;

// The per-particle contact state (budget, last face, depth, anchor, damping
// force, slips) lives in the model database: a continuation from a restart
// dump gives the same contact, bit for bit.
TEST_F(SphPlate, ContinuedContactFromADumpIsBitwiseEqual) {
  build_plate(0.25, 1e9);
  node_masses(1e30);
  const float m = 1e-3f, h = 0.01f;
  only_first({0.13, 0.07, -2e-5}, {3.0, 0.0, -0.5}, m, h);
  auto steps = [&](int count) {
    for (int s = 0; s < count; ++s) {
      clear_node_forces();
      sph_contact_();
      for (int a = 0; a < 3; ++a) {
        float& v = db_at(slot::ip_sph_velo, 1 + a);
        float& x = db_at(slot::ip_sph_coord, 1 + a);
        v = static_cast<float>(v + pforce(1, a) / m * rg(kTimeStep));
        x = static_cast<float>(x + v * rg(kTimeStep));
      }
    }
    return bytes_of(db_view(slot::ip_sph_force), db_view(slot::ip_node_force),
                    db_view(slot::ip_sph_cont_tsearch), db_view(slot::ip_sph_cont_cflg2),
                    db_view(slot::ip_sph_cont_eta), db_view(slot::ip_sph_cont_force),
                    db_view(slot::ip_pdomain_fdisp), db_view(slot::ip_sph_coord));
  };
  steps(3);
  ASSERT_GT(db_at(slot::ip_sph_cont_cflg2, 1), 0);
  const std::string path = (folder_ / "contact_dump.bin").string();
  ASSERT_TRUE(write_dump_rows(path));
  const std::vector<char> straight = steps(4);
  read_dump_file_(path);
  EXPECT_EQ(steps(4), straight);
}

}  // namespace

namespace {

using namespace sph_test;

// The sub-cycled variant: k from the contact time min(n dt, rdata(45)); on a
// contact cycle the nodes take the contact and keep it, on the cycles
// between they take the kept forces while the particle is loaded anew.
TEST_F(SphPlate, SubCycledContactKeepsTheNodeForces) {
  build_plate(0.0, 1e9);
  node_masses(1e30);
  const float m = 1e-3f, h = 0.01f;
  const double dt = 1e-5, depth = 5e-5;
  rg(kTimeStep) = dt;
  db_at(slot::ip_sph_rdata, 45) = 1e-4f;
  ig(672) = 2;
  only_first({0.13, 0.07, -depth}, {0, 0, 0}, m, h);
  const double t_c = static_cast<double>(static_cast<float>(2 * dt));
  const double k = static_cast<double>(0.1f) * m / (t_c * t_c);
  ig(kCycleCounter) = 4;
  clear_node_forces();
  sph_contact_sub_();
  EXPECT_NEAR(pforce(1, 2), k * depth, 1e-5 * k * depth);
  const double on_nodes = node_force_sum()[2];
  EXPECT_NEAR(on_nodes, -k * depth, 1e-5 * k * depth);
  EXPECT_EQ(rg(kSphContactTimeStep), 1e20);
  // A deeper particle in the cycle between: the nodes take the kept force.
  only_first({0.13, 0.07, -2 * depth}, {0, 0, 0}, m, h);
  ig(kCycleCounter) = 5;
  clear_node_forces();
  sph_contact_sub_();
  EXPECT_NEAR(pforce(1, 2), 2 * k * depth, 1e-5 * k * depth);
  EXPECT_NEAR(node_force_sum()[2], on_nodes, 1e-6 * k * depth);
}

}  // namespace

namespace {

using namespace sph_test;

// Two plates on top of each other, both in contact: a particle under both
// tops touches the one met first, the later face of the contact list (faces
// of a cell in descending list position); the other is not loaded.
TEST_F(SphContact, OfTwoQualifyingFacesTheFirstMetWins) {
  const double p0[3] = {-1, -1, -0.1}, p1[3] = {1, 1, 0};
  const double w0[3] = {-0.2, -0.2, 0.0}, w1[3] = {0.2, 0.2, 0.1};
  build_sph(sph_deck(std::string(kMaterials) + hexes(2, p0, p1, 1, 1, 1, 1) +
                     hexes(3, p0, p1, 1, 1, 100, 2) + "*SET_PART\n9\n2, 3\n" +
                     sph_card(7, 9, 0.0, 1e9, w0, w1, 0.1)));
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-5;
  rg(kCurrentTime) = 1e-5;
  rg(kAsciiInterval) = 1e30;
  for (int64_t i = 1; i <= particles(); ++i) db_at(slot::ip_sph_fail, i) = i == 1 ? 0 : 1;
  const float x[3] = {0.13f, 0.07f, -5e-5f};
  for (int a = 0; a < 3; ++a)
    db_at(slot::ip_sph_coord, 1 + a) = x[a], db_at(slot::ip_sph_velo, 1 + a) = 0.0f;
  db_at(slot::ip_sph_coord, 4) = 0.01f;
  db_at(slot::ip_sph_velo, 4) = 1e-3f;
  sph_contact_();
  const std::vector<int32_t> faces = list(slot::ip_sph_cont_face);
  // The top faces of the two plates: the contact faces whose nodes lie at z = 0.
  std::vector<int32_t> tops;
  for (int32_t f : faces) {
    bool top = true;
    for (int c = 0; c < 4; ++c) {
      const int32_t n = db_at(slot::ip_face_1, 6 * (f - 1) + 1 + c);
      top = top && db_at(slot::ip_node_coord, 3 * (n - 1) + 3) == 0.0;
    }
    if (top) tops.push_back(f);
  }
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_EQ(db_at(slot::ip_sph_cont_cflg2, 1), tops[1]);
  // Only the winner's nodes carry the force.
  for (int c = 0; c < 4; ++c) {
    const int32_t n = db_at(slot::ip_face_1, 6 * (tops[0] - 1) + 1 + c);
    EXPECT_EQ(db_at(slot::ip_node_force, 3 * (n - 1) + 3), 0.0);
  }
}

}  // namespace

namespace {

using namespace sph_test;

// The water-entry step on the plate: its choice of contact sub-cycling in
// the first cycle, and the contact of every cycle with gravity, solver step
// and work in every twentieth only.
class SphWaterEntry : public SphPlate {
 protected:
  void SetUp() override {
    SphPlate::SetUp();
    build_plate(0.0, 1e9);
    // The step driver takes the water-entry variant.
    ig(633) = 0;
    ig(634) = 1;
    ig(671) = 0;
    ig(kCycleCounter) = 0;
  }
  // One cycle through the step driver; whether the solver part ran (it
  // leaves the SPH step at 1e-15) and what it printed.
  std::pair<bool, std::string> cycle(int32_t c, double sph_step = 1.0) {
    ig(kCycleCounter) = c;
    rg(kSphTimeStepLimit) = sph_step;
    testing::internal::CaptureStdout();
    sph_();
    const std::string out = testing::internal::GetCapturedStdout();
    return {rg(kSphTimeStepLimit) == 1e-15, out};
  }
};

TEST_F(SphWaterEntry, FirstCycleDecidesOnSubcycling) {
  const double dt = 1e-5;
  rg(kTimeStep) = dt;
  struct Case {
    double sph_step, dt_min, dt_max;
    const char* printed;
    int32_t on;
  } cases[] = {
      {40.0 * dt, 1e-6, 1e-6, "", 0},  // exactly 40 dt: not above
      {41.0 * dt, 1e-7, 1e-6,
       " Subcycling could be activated\n to do so define in *TIME dt_min=dt_max\n", 0},
      {41.0 * dt, 1e-6, 1e-6, " Subcycling activated\n", 1},
  };
  for (const Case& c : cases) {
    ig(671) = 0;
    ig(672) = 0;
    rg(kTimeStepMin) = c.dt_min;
    rg(kTimeStepMax) = c.dt_max;
    const auto [solver, out] = cycle(0, c.sph_step);
    EXPECT_EQ(out, c.printed) << c.sph_step;
    EXPECT_EQ(ig(671), c.on);
    EXPECT_EQ(ig(672), c.on == 1 ? 20 : 0);
    EXPECT_TRUE(solver) << "cycle 0 always runs the solver part";
    // Later cycles keep the decision and print nothing.
    const auto [later, again] = cycle(1, c.sph_step);
    EXPECT_EQ(again, "");
    EXPECT_EQ(later, c.on == 0) << "without sub-cycling every cycle steps";
  }
}

TEST_F(SphWaterEntry, SubcycledContactReplaysTheNodeForcesBetweenSolverCycles) {
  node_masses(1e30);
  const double dt = 1e-5, depth = 5e-5;
  rg(kTimeStep) = dt;
  rg(kTimeStepMin) = rg(kTimeStepMax) = dt;
  db_at(slot::ip_sph_rdata, 45) = 1e-4f;
  only_first({0.13, 0.07, -depth}, {0, 0, 0}, 1e-3f, 0.01f);
  double impulse = 0.0, first_force = 0.0;
  std::vector<int32_t> solver_cycles;
  for (int32_t c = 0; c <= 40; ++c) {
    clear_node_forces();
    const auto [solver, out] = cycle(c, c == 0 ? 41.0 * dt : 1.0);
    if (c == 0) EXPECT_EQ(out, " Subcycling activated\n");
    if (solver) solver_cycles.push_back(c);
    const double f = node_force_sum()[2];
    if (c == 0) first_force = f;
    if (c < 20) impulse += f * dt;
  }
  EXPECT_EQ(solver_cycles, (std::vector<int32_t>{0, 20, 40}));
  ASSERT_LT(first_force, 0.0);
  // The kept node forces are single precision.
  EXPECT_NEAR(impulse, first_force * 20 * dt, 1e-6 * std::abs(first_force) * 20 * dt);
  // The placeholder step moves nothing.
  EXPECT_FLOAT_EQ(db_at(slot::ip_sph_coord, 3), static_cast<float>(-depth));
}

}  // namespace
