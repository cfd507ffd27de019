// Load curves read at the local time of their command: two commands that
// share a function but start at different times each get its value at their
// own time since the start, and the function's value of the cycle stays as
// the per-cycle pass left it.
#include <gtest/gtest.h>

#include <string>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads.h"
#include "loads/loads_internal.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"

namespace {

class LocalTime : public BuildTest {
 protected:
  void build(const std::string& commands) {
    std::string text = hexl_block_deck(1);
    text.resize(text.size() - std::string("*END\n").size());
    build_deck(text + "*FUNCTION\n7\n2*t+1\n*CURVE\n42\n0.0, 1.0\n1.0, 3.0\n" + commands +
               "*END\n");
    ensure_array(slot::ip_node_mass, 8);
    ensure_array(slot::ip_node_type, 8);
    for (int32_t k = 1; k <= 8; ++k) {
      db_at(slot::ip_node_mass, k) = 1.0;
      db_at(slot::ip_node_type, k) = 1;
      if (node_u2i_(k, 0) == 0) db_at(slot::ip_node_u2i, k) = k;
    }
    const int32_t commands_read = command_count(kKeywordLoadForce);
    ensure_array(slot::ip_load_ioutput, 10 * commands_read);
    ensure_array(slot::ip_load_routput, 10 * commands_read);
    init_force_(1);
    ensure_array(slot::ip_node_iload, 10 * ig(kNodeLoadCount));
    ensure_array(slot::ip_node_rload, 10 * ig(kNodeLoadCount));
    init_force_(2);
    ig(kModelBuildPhase) = 0;
  }
  static double force_x(int32_t node) { return db_at(slot::ip_node_eforce, 3LL * (node - 1) + 1); }
};

TEST_F(LocalTime, NodalForcesSharingAFunctionReadItAtTheirOwnTime) {
  build(
      "*LOAD_FORCE\n0, 1, 1, 7, 1.0, 0, 0.0\n*LOAD_FORCE\n0, 2, 1, 7, 1.0, 0, 0.004\n"
      "*LOAD_FORCE\n0, 3, 1, 42, 1.0, 0, 0.002\n");
  rg(kCurrentTime) = 0.005;
  rg(kTimeStep) = 1e-4;
  load_curve_f_of_t_();  // the per-cycle values at t
  apply_node_forces_();
  EXPECT_DOUBLE_EQ(force_x(1), 2 * 0.005 + 1);
  EXPECT_DOUBLE_EQ(force_x(2), 2 * 0.001 + 1);
  EXPECT_DOUBLE_EQ(force_x(3), 1.0 + 2.0 * 0.003);
  // The value of the cycle is still that at t.
  const int32_t f = curve_u2i_(7, 0);
  double value = 0.0;
  load_curve_(f, rg(kCurrentTime), value);
  EXPECT_DOUBLE_EQ(value, 2 * 0.005 + 1);
  EXPECT_DOUBLE_EQ(curve_at_local_time(f, 0.25), 1.5);
  EXPECT_EQ(rg(kCurrentTime), 0.005);
}

}  // namespace
