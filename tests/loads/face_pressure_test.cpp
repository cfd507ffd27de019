// The face-load stage on pressure records against known answers: the share
// of p A that the rules give a flat face, equal nodal shares, a closed body
// in balance, faces stored the other way round, merged nodes, faces that
// are no longer exterior, time windows and local times, field functions,
// the command totals, and the same bits for any thread count.
#include <omp.h>

#include <cstring>

#include "face_model.h"

namespace {

constexpr double kP = 7.0e5;

class FacePressure : public FaceModel {
 protected:
  // The block's nodes moved by an affine map: every face stays a
  // parallelogram.
  static void shear_and_stretch() {
    for (int32_t k = 1; k <= ig(kNodeCount); ++k) {
      const double a = x(k, 0), b = x(k, 1), c = x(k, 2);
      x(k, 0) = 2.0 * a + 0.5 * b;
      x(k, 1) = 3.0 * b + 0.25 * c;
      x(k, 2) = 1.5 * c;
    }
  }
  // One hexahedron (unit cube stretched and sheared); its bottom face
  // (nodes 1-4, z = 0) has area 6 and outward normal -z.
  void one_hexl() {
    build(hexl_block_deck(1));
    shear_and_stretch();
    bottom = face_with({1, 2, 3, 4});
  }
  int32_t bottom = 0;
};

// Constant p on a flat quadrilateral: p A (sum of the weights)/4 along -n,
// shared equally by the four corners; each corner's load column holds its
// share of p A, the face pressure p, the command's record force and area.
TEST_F(FacePressure, ConstantPressureOnAQuadrilateral) {
  one_hexl();
  add({.face = bottom, .curve = constant(kP), .output = 1});
  stage();
  const double total = kP * 6.0 * quad_rule_sum();
  for (int32_t node = 1; node <= 8; ++node) {
    const bool loaded = node <= 4;
    EXPECT_NEAR(force(node, 2), loaded ? total / 4.0 : 0.0, 1e-12 * total) << node;
    EXPECT_EQ(force(node, 0), 0.0);
    EXPECT_EQ(force(node, 1), 0.0);
    EXPECT_FLOAT_EQ(column(slot::ip_cont_pressure, node), loaded ? total / 4.0 : 0.0);
    EXPECT_EQ(column(slot::ip_cont_friction, node), 0.0f);
  }
  EXPECT_FLOAT_EQ(db_at(slot::ip_face_pressure, bottom), kP);
  EXPECT_NEAR(output(1, 3), total, 1e-12 * total);
  EXPECT_NEAR(output(1, 4), 6.0, 1e-14);
  EXPECT_NEAR(total / (kP * 6.0), 0.99999, 1e-8);
}

// A flat triangle gets p A times 0.9999996 along -n, a third at each corner,
// on the face in a coordinate plane and on the oblique face.
TEST_F(FacePressure, ConstantPressureOnTriangles) {
  build(tetl_deck(2.0, 3.0, 4.0));
  const int32_t base = face_with({1, 2, 3}), slant = face_with({2, 3, 4});
  add({.face = base, .curve = constant(kP)});
  stage();
  const double total = kP * 3.0 * tri_rule_sum();
  EXPECT_NEAR(tri_rule_sum(), 0.9999996, 1e-15);
  for (int32_t node = 1; node <= 3; ++node)
    EXPECT_NEAR(force(node, 2), total / 3.0, 1e-12 * total) << node;
  EXPECT_EQ(force(4, 2), 0.0);

  clear_forces();
  ig(kFaceLoadCount) = 0;
  add({.face = slant, .curve = constant(kP)});
  stage();
  // n A of the slant face: (b c, a c, a b) / 2, outward.
  const double na[3] = {6.0, 4.0, 3.0};
  for (int d = 0; d < 3; ++d) {
    const double expected = -kP * na[d] * tri_rule_sum();
    EXPECT_NEAR(total_force()[d], expected, 1e-12 * kP * 8.0) << d;
    for (int32_t node = 2; node <= 4; ++node)
      EXPECT_NEAR(force(node, d), expected / 3.0, 1e-12 * kP * 8.0);
  }
}

// Pressure on every face of a closed, distorted block nets zero.
TEST_F(FacePressure, ClosedBodyNetsZero) {
  build(hexl_block_deck(2));
  shear_and_stretch();
  for (int32_t k = 1; k <= ig(kNodeCount); ++k)
    x(k, 0) += 0.1 * std::sin(3.0 * k);  // not an affine map any more
  const int32_t curve = constant(kP);
  for (int32_t f : exterior_faces()) add({.face = f, .curve = curve});
  stage();
  const auto t = total_force();
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(t[d], 0.0, 1e-9 * kP) << d;
  EXPECT_GT(std::fabs(force(1, 2)), 0.01 * kP);
}

// A face whose exterior flag is -1 is stored the other way round (the
// element behind it eroded, say): the pressure still pushes into the body.
TEST_F(FacePressure, FaceStoredTheOtherWayRoundIsPushedInward) {
  one_hexl();
  int32_t* corners = &db_at(slot::ip_face_1, 6LL * (bottom - 1) + 1);
  std::swap(corners[1], corners[3]);
  db_at(slot::ip_face_ext, bottom) = -1;
  add({.face = bottom, .curve = constant(kP)});
  stage();
  const double total = kP * 6.0 * quad_rule_sum();
  EXPECT_NEAR(total_force()[2], total, 1e-12 * total);
  for (int32_t node = 1; node <= 4; ++node) EXPECT_GT(force(node, 2), 0.0);
}

// Merged-node rule 1 leaves a node merged to another face unloaded (no force,
// no load column); rule 0, or a merge that is not to a face, loads it.
TEST_F(FacePressure, MergedNodeRule) {
  struct Case {
    int32_t rule, n2f;
    bool loaded;
  };
  for (const Case& c : {Case{1, 0, false}, Case{0, 0, true}, Case{1, -1, true}}) {
    one_hexl();
    db_at(slot::ip_node_merge, 1) = 1;
    db_at(slot::ip_merge_n2f, 1) = c.n2f;
    add({.face = bottom, .curve = constant(kP), .merge = c.rule, .output = 1});
    stage();
    const double share = kP * 6.0 * quad_rule_sum() / 4.0;
    EXPECT_NEAR(force(1, 2), c.loaded ? share : 0.0, 1e-12 * share) << c.rule << c.n2f;
    EXPECT_FLOAT_EQ(column(slot::ip_cont_pressure, 1), c.loaded ? share : 0.0);
    for (int32_t node = 2; node <= 4; ++node) EXPECT_NEAR(force(node, 2), share, 1e-12 * share);
    EXPECT_NEAR(output(1, 3), (c.loaded ? 4.0 : 3.0) * share, 1e-12 * share);
    TearDown();
    SetUp();
  }
}

// A face that is no longer exterior carries no load, but its area still
// counts in the loaded area of its command.
TEST_F(FacePressure, FaceNoLongerExteriorKeepsItsArea) {
  one_hexl();
  const int32_t top = face_with({5, 6, 7, 8});
  const int32_t curve = constant(kP);
  add({.face = bottom, .curve = curve, .output = 1});
  add({.face = top, .curve = curve, .output = 1});
  db_at(slot::ip_face_ext, top) = 0;
  stage();
  for (int32_t node = 5; node <= 8; ++node) EXPECT_EQ(force(node, 2), 0.0);
  EXPECT_EQ(db_at(slot::ip_face_pressure, top), 0.0f);
  EXPECT_NEAR(output(1, 4), 12.0, 1e-13);
  EXPECT_NEAR(output(1, 3), kP * 6.0 * quad_rule_sum(), 1e-6);
}

// The load acts while start <= t <= end, at the curve's value of t - start
// (two records sharing a ramp, different starts); the scale multiplies it.
TEST_F(FacePressure, TimeWindowLocalTimeAndScale) {
  one_hexl();
  const int32_t top = face_with({5, 6, 7, 8});
  const int32_t ramp = curve({{0.0, 0.0}, {1.0, 1.0e8}});
  add({.face = bottom, .curve = ramp, .start = 0.0, .end = 0.006});
  add({.face = top, .curve = ramp, .scale = 2.0, .start = 0.002, .end = 0.006});
  const double q = 6.0 * quad_rule_sum();
  for (double t : {0.001, 0.005, 0.006, 0.0061}) {
    rg(kCurrentTime) = t;
    clear_forces();
    stage();
    const bool on = t <= 0.006;
    EXPECT_NEAR(force(1, 2), on ? 1e8 * t * q / 4 : 0.0, 1e-9) << t;
    const double top_expected = on && t >= 0.002 ? -2.0 * 1e8 * (t - 0.002) * q / 4 : 0.0;
    EXPECT_NEAR(force(5, 2), top_expected, 1e-9) << t;
  }
}

// The command's work sums F . v dt over its loaded nodes.
TEST_F(FacePressure, WorkOfTheCommand) {
  one_hexl();
  for (int32_t node = 1; node <= 4; ++node) v(node, 2) = 3.0 + node;
  add({.face = bottom, .curve = constant(kP), .output = 1});
  rg(kTimeStep) = 2e-6;
  stage();
  stage();
  const double share = kP * 6.0 * quad_rule_sum() / 4.0;
  EXPECT_NEAR(output(1, 5), 2.0 * share * (4 + 5 + 6 + 7) * 2e-6, 1e-9);
  EXPECT_NEAR(output(1, 3), 4.0 * share, 1e-12 * share);  // this cycle's only
}

// A field function linear in x gives its value at the face centre times
// p A (sum of weights)/4; it is read at the local time.
TEST_F(FacePressure, FieldFunctionOfThePoint) {
  std::string deck = hexl_block_deck(1);
  deck.resize(deck.size() - std::string("*END\n").size());
  build(deck + "*FUNCTION\n77\n1000.0*x+1.0e6*t\n*END\n");
  shear_and_stretch();
  bottom = face_with({1, 2, 3, 4});
  const int32_t f = curve_u2i_(77, 0);
  ASSERT_EQ(function_type_(f), kCurveField);
  add({.face = bottom, .curve = f, .output = 1, .start = 0.001});
  rg(kCurrentTime) = 0.003;
  stage();
  // Face centre x = (0 + 2 + 2.5 + 0.5) / 4.
  const double centre = 1000.0 * 1.25 + 1.0e6 * 0.002;
  EXPECT_NEAR(output(1, 3), centre * 6.0 * quad_rule_sum(), 1e-9 * centre);
  EXPECT_EQ(rg(kCurrentTime), 0.003);
}

// When the impulse is asked for ("mine_dry" was evaluated), the next loaded
// record adds |F_a| dt to the first word of each of its nodes' particle
// forces, and the request is then taken back.
TEST_F(FacePressure, ImpulseOfTheRecordThatAskedForIt) {
  one_hexl();
  const int32_t top = face_with({5, 6, 7, 8});
  const int32_t curve = constant(kP);
  add({.face = bottom, .curve = curve});
  add({.face = top, .curve = curve});
  ig(kNodeParticleLoadMode) = 2;
  rg(kTimeStep) = 3e-6;
  stage();
  const double share = kP * 6.0 * quad_rule_sum() / 4.0;
  for (int32_t node = 1; node <= 8; ++node) {
    const double expected = node <= 4 ? share * 3e-6 : 0.0;
    EXPECT_NEAR(db_at(slot::ip_node_pforce, 3LL * (node - 1) + 1), expected, 1e-12 * share) << node;
    EXPECT_EQ(db_at(slot::ip_node_pforce, 3LL * (node - 1) + 2), 0.0);
  }
  EXPECT_EQ(ig(kNodeParticleLoadMode), 1);
}

// The load columns and face pressures of the cycle start from zero, cleared
// by the external-load driver whether or not the model has face loads, so
// that no stage adds to the previous cycle's values.
TEST_F(FacePressure, DriverClearsTheLoadColumnsEveryCycle) {
  one_hexl();
  db_at(slot::ip_cont_pressure, 3) = 5.0f;
  db_at(slot::ip_cont_friction, 3) = 6.0f;
  db_at(slot::ip_face_pressure, bottom) = 7.0f;
  apply_external_forces_();
  EXPECT_EQ(column(slot::ip_cont_pressure, 3), 0.0f);
  EXPECT_EQ(column(slot::ip_cont_friction, 3), 0.0f);
  EXPECT_EQ(db_at(slot::ip_face_pressure, bottom), 0.0f);
  add({.face = bottom, .curve = constant(kP)});
  apply_external_forces_();
  apply_external_forces_();
  EXPECT_FLOAT_EQ(column(slot::ip_cont_pressure, 3), kP * 6.0 * quad_rule_sum() / 4.0);
  EXPECT_FLOAT_EQ(db_at(slot::ip_face_pressure, bottom), kP);
}

// The stage gives the same bits on one thread and on four.
TEST_F(FacePressure, SameBitsForAnyThreadCount) {
  build(hexl_block_deck(16));
  for (int32_t k = 1; k <= ig(kNodeCount); ++k) {
    for (int d = 0; d < 3; ++d) x(k, d) += 0.02 * std::sin(1.7 * k + d);
    v(k, 0) = std::cos(0.3 * k);
  }
  const int32_t ramp = curve({{0.0, 1e5}, {1.0, 2e5}});
  const int32_t other = curve({{0.0, -3e4}, {1.0, 7e4}});
  const std::vector<int32_t> faces = exterior_faces();
  ASSERT_GT(faces.size(), 1000u);
  for (size_t k = 0; k < faces.size(); ++k)
    add({.face = faces[k],
         .curve = k % 3 == 0 ? other : ramp,
         .merge = int32_t(k % 2),
         .output = 1 + int32_t(k % 2),
         .start = 0.001 * (k % 5)});
  for (int32_t k = 1; k <= ig(kNodeCount); k += 7) db_at(slot::ip_node_merge, k) = 1;
  rg(kCurrentTime) = 0.0035;
  auto run = [&](int threads) {
    omp_set_num_threads(threads);
    clear_forces();
    for (int o = 1; o <= 2; ++o) db_at(slot::ip_load_routput, 10LL * (o - 1) + 5) = 0.0;
    stage();
    std::vector<double> out(db_view(slot::ip_node_eforce).span().begin(),
                            db_view(slot::ip_node_eforce).span().end());
    for (int o = 1; o <= 2; ++o)
      for (int w = 1; w <= 5; ++w) out.push_back(output(o, w));
    for (int32_t k = 1; k <= ig(kNodeCount); ++k) out.push_back(column(slot::ip_cont_pressure, k));
    return out;
  };
  const std::vector<double> one = run(1), four = run(4);
  omp_set_num_threads(omp_get_num_procs());
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(double)), 0);
}

}  // namespace
