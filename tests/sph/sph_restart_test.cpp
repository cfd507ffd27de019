// The continued run re-creates the 3-D solver from the dumped SPH arrays with
// the restart switch 1 and the dimension of the model record.
#include <gtest/gtest.h>

#include "database.h"
#include "globals.h"
#include "sph/sph_records.h"
#include "sph_model_fixture.h"

namespace {

using namespace sph_test;

constexpr int kFillRowCount = 180;  // global word of the number of fill rows

TEST_F(SolverFrame, RestartRecreatesTheSolverFromTheDumpedRecord) {
  constexpr int32_t n = 9;
  set_global_defaults_();
  db_reset_();
  allocate_initial_memory_();
  sph_clear_records_();
  ig(kFillRowCount) = 2;
  ig(kSphPresent) = n;
  db_expand(slot::ip_sph_idata, 50);
  db_expand(slot::ip_sph_rdata, 50);
  for (slot::S s : {slot::ip_sph_coord, slot::ip_sph_velo}) db_expand(s, 4 * n);
  for (slot::S s : {slot::ip_sph_density, slot::ip_sph_pres, slot::ip_sph_eint})
    db_expand(s, n);
  db_expand(slot::ip_sph_stress, 6 * n);
  db_expand(slot::ip_sph_prop, 61 * 2);
  for (slot::I s : {slot::ip_sph_fail, slot::ip_sph_geo, slot::ip_sph_id, slot::ip_sph_ghost})
    db_expand(s, n);
  db_at(slot::ip_sph_idata, 5) = 27;    // contact-box cells
  db_at(slot::ip_sph_idata, 6) = 3;     // dimension
  db_at(slot::ip_sph_idata, 7) = 1000;  // formulation
  db_at(slot::ip_sph_idata, 8) = 4;     // symmetry code: x and y
  db_at(slot::ip_sph_rdata, 1) = 0.1f;  // h
  for (int p = 0; p < 2; ++p) {
    db_at(slot::ip_sph_prop, 61 * p + 1) = 1000.0f;
    db_at(slot::ip_sph_prop, 61 * p + 2) = 2.25e9f;
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) db_at(slot::ip_sph_coord, 4 * i + k + 1) = float(i + k);
    db_at(slot::ip_sph_coord, 4 * i + 4) = 0.1f;
    db_at(slot::ip_sph_velo, 4 * i + 1) = 0.5f * float(i);
    db_at(slot::ip_sph_velo, 4 * i + 4) = 1.0f;
    db_at(slot::ip_sph_density, i + 1) = 1000.0f;
    db_at(slot::ip_sph_eint, i + 1) = 3.5f + float(i);  // the parts give no start energy
    db_at(slot::ip_sph_geo, i + 1) = 1 + i % 2;
    db_at(slot::ip_sph_id, i + 1) = i + 1;
  }
  const int32_t calls = restart_sph_from_dump_calls_;
  testing::internal::CaptureStdout();
  restart_sph_from_dump_();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(restart_sph_from_dump_calls_, calls + 1);
  EXPECT_EQ(sph_ig(kSphDimension), 3);
  ASSERT_NE(sph_fluid_solver, nullptr);
  const SPHFluidSolver& s = *sph_fluid_solver;
  EXPECT_EQ(s.particles(), uint32_t{n});
  EXPECT_EQ(s.parts(), 2);
  EXPECT_EQ(s.spatialDimension(), 3);
  EXPECT_EQ(s.formulationNumber(), 1000);
  EXPECT_EQ(s.cells(), 27u);
  EXPECT_FALSE(s.cellsFromParticles());
  EXPECT_EQ(s.boundaryFaceTypes()[0], 1);  // symmetry planes x and y
  EXPECT_EQ(s.boundaryFaceTypes()[1], 1);
  EXPECT_EQ(s.boundaryFaceTypes()[2], 0);
  // Positions, velocities and, with the restart switch 1, the stored
  // energies as they are, from the dumped arrays.
  const auto& d = s.arrays();
  const std::vector<float> coord = read_back<float>(d.positions, 4 * n);
  const std::vector<float> velo = read_back<float>(d.velocities, 4 * n);
  const std::vector<float> energy = read_back<float>(d.energies, n);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(coord[4 * i + 2], float(i + 2)) << i;
    EXPECT_EQ(velo[4 * i], 0.5f * float(i)) << i;
    EXPECT_EQ(energy[i], 3.5f + float(i)) << i;
  }
  EXPECT_NE(info().find("KESTROM SPH 3D module activated"), std::string::npos);
  EXPECT_NE(info().find("  Solid SPH formulation\n"), std::string::npos);
  gpu_sph_fluid_destroy_();
  EXPECT_EQ(sph_fluid_solver, nullptr);
  sph_clear_records_();
  db_reset_();
}

// A dump without the SPH model record creates no solver.
TEST_F(SolverFrame, RestartWithoutTheModelRecordCreatesNoSolver) {
  set_global_defaults_();
  db_reset_();
  allocate_initial_memory_();
  sph_clear_records_();
  ig(kSphPresent) = 9;
  restart_sph_from_dump_();
  EXPECT_EQ(sph_fluid_solver, nullptr);
  db_reset_();
}

}  // namespace
