// The continued run re-creates the 3-D solver from the dumped SPH arrays with
// the restart switch 1 and the dimension of the model record.
#include <gtest/gtest.h>

#include "database.h"
#include "globals.h"
#include "sph/sph_records.h"
#include "sph_entry.h"

namespace {

TEST(SphRestart, SolverIsRecreatedFromTheDumpedRecord) {
  set_global_defaults_();
  db_reset_();
  allocate_initial_memory_();
  sph_clear_records_();
  db_expand(slot::ip_sph_idata, 50);
  db_expand(slot::ip_sph_rdata, 50);
  db_at(slot::ip_sph_idata, 5) = 27;    // erosion-box cells
  db_at(slot::ip_sph_idata, 6) = 3;     // dimension
  db_at(slot::ip_sph_idata, 7) = 1000;  // formulation
  db_at(slot::ip_sph_idata, 8) = 4;     // symmetry code
  ig(kSphPresent) = 9;
  const int32_t calls = sph_fluid_creation_.calls;
  restart_sph_from_dump_();
  ASSERT_EQ(sph_fluid_creation_.calls, calls + 1);
  const auto& v = sph_fluid_creation_.values;
  EXPECT_EQ(v[2], 1);     // restart switch
  EXPECT_EQ(v[3], 27);    // erosion-box cells
  EXPECT_EQ(v[4], 9);     // N
  EXPECT_EQ(v[5], 3);     // dimension
  EXPECT_EQ(v[6], 1000);  // formulation
  EXPECT_EQ(v[7], 4);     // symmetry code
  EXPECT_EQ(sph_ig(kSphDimension), 3);
  EXPECT_EQ(sph_fluid_creation_.arrays[0], db_view(slot::ip_sph_coord).data());
  sph_clear_records_();
  db_reset_();
}

}  // namespace
