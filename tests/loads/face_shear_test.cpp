// Shear records of the face-load stage: the traction acts against the
// sliding of the surface relative to the flow, tangentially, with c A times
// the rule's weight sum, and reaches only the friction load column.
#include "face_model.h"

namespace {

constexpr double kC = 3.0e4;

class FaceShear : public FaceModel {
 protected:
  // One unit hexahedron; its bottom face z = 0 (outward normal -z) moves
  // with velocity v.
  void plate(const std::array<double, 3>& velocity) {
    build(hexl_block_deck(1));
    bottom = face_with({1, 2, 3, 4});
    for (int32_t node = 1; node <= 8; ++node)
      for (int d = 0; d < 3; ++d) v(node, d) = velocity[d];
  }
  int32_t bottom = 0;
};

// A plate sliding in still flow, moving with the flow, moving along its
// normal, and sliding while it moves along its normal.
TEST_F(FaceShear, TractionOpposesTheSlidingRelativeToTheFlow) {
  struct Case {
    const char* name;
    std::array<double, 3> velocity, flow;
    std::array<double, 3> direction;  // of the force; zero: no force
  };
  const Case cases[] = {
      {"sliding in still flow", {2.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}},
      {"moving with the flow", {2.0, -1.0, 0.0}, {2.0, -1.0, 0.0}, {0.0, 0.0, 0.0}},
      {"moving along its normal", {0.0, 0.0, 3.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
      {"sliding and moving along its normal", {0.0, -4.0, 5.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
      {"still in a flow", {0.0, 0.0, 0.0}, {0.0, 3.0, 0.0}, {0.0, 1.0, 0.0}},
  };
  for (const Case& k : cases) {
    plate(k.velocity);
    FaceRecord r{.face = bottom, .curve = constant(kC), .kind = -1};
    for (int d = 0; d < 3; ++d)
      if (k.flow[d] != 0.0) r.flow[d] = constant(k.flow[d]);
    add(r);
    stage();
    const double total = kC * quad_rule_sum();  // the face's area is 1
    const bool loaded = k.direction[0] != 0.0 || k.direction[1] != 0.0 || k.direction[2] != 0.0;
    for (int32_t node = 1; node <= 8; ++node) {
      const bool on = loaded && node <= 4;
      for (int d = 0; d < 3; ++d)
        EXPECT_NEAR(force(node, d), on ? total / 4.0 * k.direction[d] : 0.0, 1e-12 * total)
            << k.name << " node " << node;
      EXPECT_FLOAT_EQ(column(slot::ip_cont_friction, node), on ? total / 4.0 : 0.0) << k.name;
      EXPECT_EQ(column(slot::ip_cont_pressure, node), 0.0f) << k.name;
    }
    EXPECT_EQ(db_at(slot::ip_face_pressure, bottom), 0.0f) << k.name;
    TearDown();
    SetUp();
  }
}

// The flow velocity is read at the local time; a traction that is a field
// function sees the relative velocity, its normal part and the tangential
// speed of the point.
TEST_F(FaceShear, FlowAtTheLocalTimeAndATractionOfTheSlidingSpeed) {
  std::string deck = hexl_block_deck(1);
  deck.resize(deck.size() - std::string("*END\n").size());
  build(deck +
        "*FUNCTION\n78\n1000.0*vtang+10.0*vnorm+vx\n*CURVE\n43\n0.0, 0.0\n1.0, 1000.0\n*END\n");
  bottom = face_with({1, 2, 3, 4});
  for (int32_t node = 1; node <= 8; ++node) v(node, 0) = 5.0, v(node, 2) = 1.0;
  const int32_t traction = curve_u2i_(78, 0);
  ASSERT_EQ(function_type_(traction), kCurveField);
  FaceRecord r{.face = bottom, .curve = traction, .kind = -1, .start = 0.002};
  r.flow[0] = curve_u2i_(43, 0);  // 1 at tau = 0.001
  add(r);
  rg(kCurrentTime) = 0.003;
  stage();
  // w = (4, 0, 1): tangential speed 4, normal part -1 (normal -z).
  const double c = 1000.0 * 4.0 - 10.0 * 1.0 + 4.0;
  EXPECT_NEAR(total_force()[0], -c * quad_rule_sum(), 1e-9 * c);
  EXPECT_NEAR(total_force()[2], 0.0, 1e-9 * c);
}

}  // namespace
