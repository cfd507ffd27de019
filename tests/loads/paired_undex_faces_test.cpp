// The underwater explosion on the faces of a built model: the nodal forces
// of a face add up to -p A n times the weight sum of the face rule, and the
// load column gains p A.
#include <sstream>

#include "face_model.h"
#include "keyword_ids.h"
#include "loads/undex.h"
#include "model/build/build_setup_services.h"

namespace {

class PairedUndexFaces : public FaceModel {
 protected:
  // The two hexahedra of the face-load tests under a 1 kg TNT charge 1 m in
  // front of the end face x = 0 (face set 5).
  void setup() {
    std::ifstream in(std::string(KESTROM_TEST_SOURCE_DIR) + "/decks/face_loads/face_block.k");
    std::stringstream text;
    text << in.rdbuf();
    std::string deck = text.str();
    const std::string include = "*INCLUDE\nload.k\n";
    deck.replace(deck.find(include), include.size(),
                 "*LOAD_UNDEX\n4\n3, 5, -1.0, 0.005, 0.005, 3, 10.0\n"
                 "1.0, 1600.0, 1.667e9, 1020.3, 0.18, 0.185, 1.3, 1.047e9\n"
                 "0.0, 2.0, 0.0, 0.0, 0.0\n");
    build(deck);
    ensure_array(slot::ip_undex_idata, 100);
    ensure_array(slot::ip_undex_rdata, 100);
    int32_t length = 0;
    init_undex_(1, length);
    ensure_array(slot::ip_undex_list, length);
    init_undex_(2, length);
    faces = length;
  }
  int32_t faces = 0;
};

TEST_F(PairedUndexFaces, NodalForcesAreMinusPressureTimesAreaAlongTheNormal) {
  setup();
  ASSERT_EQ(faces, 1);
  const int32_t f = face_with({1, 4, 10, 7});
  // The shock reaches the face, 1 m from the charge, (1 - r0) / c_w after
  // the detonation.
  const double r0 = std::cbrt(3.0 / (4.0 * M_PI * 1600.0));
  rg(kCurrentTime) = (1.0 - r0) / 1500.0;
  undex_();
  const double p = db_at(slot::ip_face_pressure, f), a = db_at(slot::ip_face_area, f);
  EXPECT_GT(p, 0.0);
  // The quadrilateral weights times 0.25 sum to 0.99999.
  const double weights =
      0.25 * (4 * double{0.12069f} + 8 * double{0.22666f} + 4 * double{0.42598f});
  double sum[3] = {0.0, 0.0, 0.0}, column = 0.0;
  for (int64_t k = 0; k < ig(kNodeCount); ++k) {
    for (int d = 0; d < 3; ++d) sum[d] += db_at(slot::ip_node_eforce, 3 * k + d + 1);
    column += db_at(slot::ip_cont_pressure, k + 1);
  }
  for (int d = 0; d < 3; ++d) {
    const double expected = -p * a * db_at(slot::ip_face_norm, 3LL * (f - 1) + d + 1) * weights;
    EXPECT_NEAR(sum[d], expected, 1e-6 * p * a) << d;
  }
  EXPECT_NEAR(column, p * a * weights, 1e-5 * p * a);
  // Facing the charge at the arrival: twice the shock peak at the face centre.
  EXPECT_NEAR(p / (2.0 * 1.667e9 * std::pow(r0 / 1.0, 1.18)), 1.0, 1e-3);
}

}  // namespace
