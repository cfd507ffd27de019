// Force interaction on a built model of many pairs: the nodal forces are the
// same to the bit for any number of threads, and they sum to zero.
#include <omp.h>

#include <sstream>
#include <vector>

#include "face_model.h"
#include "keyword_ids.h"
#include "model/build/build_setup_services.h"

namespace {

// Two bars of n cubes of 1 cm along x, 2 cm apart along y, side 1 the first
// bar, side 2 the second, 1 N per pair by volume switch 1.
std::string bars(int n) {
  std::ostringstream deck;
  deck << "*KEYWORD\n*UNIT_SYSTEM\n1\n*TIME\n1.0e-4, 0.6, 0.0, 0.0\n*OUTPUT\n1.0, 1.0e-5, 1.0\n"
          "*MAT_ELASTIC\n1, 7800.0, 2.0e11, 0.0\n*PART\n\"a\"\n1, 1\n*PART\n\"b\"\n2, 1\n"
          "*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n*NODE\n";
  int id = 1;
  for (int bar = 0; bar < 2; ++bar)
    for (int i = 0; i <= n; ++i)
      for (int k = 0; k < 4; ++k)
        deck << id++ << ", " << 0.01 * i << ", " << 0.02 * bar + 0.01 * (k % 2) << ", "
             << 0.01 * (k / 2) << "\n";
  deck << "*ELEMENT_SOLID\n";
  for (int bar = 0; bar < 2; ++bar)
    for (int i = 0; i < n; ++i) {
      const int b = 1 + bar * 4 * (n + 1) + 4 * i;  // corners (0,0,0), (0,1,0), (0,0,1), (0,1,1)
      deck << bar * n + i + 1 << ", " << bar + 1 << ", " << b << ", " << b + 4 << ", " << b + 5
           << ", " << b + 1 << ", " << b + 2 << ", " << b + 6 << ", " << b + 7 << ", " << b + 3
           << "\n";
    }
  deck << "*LOAD_FORCE_INTERACT\n5\n6, 1, 6, 2, 7, 0, 0, 1\n*END\n";
  return deck.str();
}

class PairedForceInteractThreads : public FaceModel {
 protected:
  void setup(int n) {
    build(bars(n));
    ensure_array(slot::ip_forcint_idata, 100);
    ensure_array(slot::ip_forcint_rdata, 100);
    int32_t c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    init_force_interact_(1, c1, c2, c3, c4);
    ensure_array(slot::ip_forcint_node_1, c1);
    ensure_array(slot::ip_forcint_node_2, c2);
    ensure_array(slot::ip_forcint_element_1, 2LL * c3);
    ensure_array(slot::ip_forcint_element_2, 2LL * c4);
    ensure_array(slot::ip_forcint_enear_1, 2LL * c3);
    ensure_array(slot::ip_forcint_enear_2, 2LL * c3);
    ensure_array(slot::ip_forcint_xi_1, 4LL * c3);
    ensure_array(slot::ip_forcint_xi_2, 4LL * c3);
    init_force_interact_(2, c1, c2, c3, c4);
    pairs = c3;
  }
  static std::vector<double> forces(int threads) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (int64_t k = 1; k <= 3LL * ig(kNodeCount); ++k) db_at(slot::ip_node_eforce, k) = 0.0;
    force_interact_();
    omp_set_num_threads(before);
    std::vector<double> f;
    for (int64_t k = 1; k <= 3LL * ig(kNodeCount); ++k) f.push_back(db_at(slot::ip_node_eforce, k));
    return f;
  }
  int32_t pairs = 0;
};

TEST_F(PairedForceInteractThreads, SameForcesForOneAndFourThreads) {
  setup(200);
  ASSERT_EQ(pairs, 200);
  const std::vector<double> one = forces(1), four = forces(4);
  ASSERT_EQ(one.size(), four.size());
  for (size_t k = 0; k < one.size(); ++k) EXPECT_EQ(one[k], four[k]) << k;
  double sum[3] = {0.0, 0.0, 0.0}, side1_y = 0.0;
  const int64_t side1_nodes = 4 * 201;
  for (size_t k = 0; k < one.size(); ++k) {
    sum[k % 3] += one[k];
    if (k % 3 == 1 && static_cast<int64_t>(k / 3) < side1_nodes) side1_y += one[k];
  }
  for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-12);
  // Each of the 200 pairs pushes the first bar by 1 N along -y.
  EXPECT_NEAR(side1_y, -200.0, 1e-9);
}

}  // namespace
