// The continued run re-creates the 3-D solver from the dumped SPH arrays with
// the restart switch 1 and the dimension of the model record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "database.h"
#include "globals.h"
#include "sph/sph_records.h"
#include "sph_model_fixture.h"

namespace {

using namespace sph_test;

constexpr int kFillRowCount = 180;  // global word of the number of fill rows

constexpr int32_t n = 9;
constexpr int32_t kCarriedPerParticle = 15;  // formulation 1000: F, rho', e', c, two deviators

// The SPH arrays and records of a dumped solid model of nine particles in
// two parts, and the record of the solver's last rates: its head (changed by
// `edit`) and the values 0.25, 1.25, ...
template <class Edit>
void dump_model(Edit&& edit) {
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
  const slot::S carried = db_sub(slot::ip_sph_sptr, 1);
  // The head: mark, layout, formulation, particles, the emitters' first
  // active count and window (no emitters here).
  std::vector<int32_t> head = {kSPHCarriedMark, kSPHCarriedLayout, 1000, n, -1, n};
  const int64_t words = int64_t{kSPHCarriedHeadWords};
  int64_t length = words + int64_t{kCarriedPerParticle} * n;
  edit(head, length);
  db_expand(carried, length);
  float* record = db_view(carried).data();
  for (int64_t k = 0; k < length; ++k) record[k] = 0.25f + float(k - words);
  for (size_t k = 0; k < head.size() && int64_t(k) < length; ++k)
    std::memcpy(record + k, &head[k], 4);
}

TEST_F(SolverFrame, RestartRecreatesTheSolverFromTheDumpedRecord) {
  dump_model([](std::vector<int32_t>&, int64_t&) {});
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
  // The last rates, sound speeds and deviators as the record holds them
  // (the deviators not from the host columns s - p).
  const std::vector<float> rates = read_back<float>(d.rates, 4 * n);
  const std::vector<float> densityRates = read_back<float>(d.densityRates, n);
  const std::vector<float> deviators = read_back<float>(d.stress2, 4 * n);
  for (int32_t k = 0; k < 4 * n; ++k) {
    EXPECT_EQ(rates[k], 0.25f + float(k)) << k;
    EXPECT_EQ(deviators[k], 0.25f + float(11 * n + k)) << k;
  }
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(densityRates[i], 0.25f + float(4 * n + i)) << i;
  EXPECT_EQ(s.carriedLength(), kSPHCarriedHeadWords + kCarriedPerParticle * n);
  EXPECT_NE(info().find("KESTROM SPH 3D module activated"), std::string::npos);
  EXPECT_NE(info().find("  Solid SPH formulation\n"), std::string::npos);
  gpu_sph_fluid_destroy_();
  EXPECT_EQ(sph_fluid_solver, nullptr);
  sph_clear_records_();
  db_reset_();
}

// A dump whose record of the last rates is missing (an earlier version's)
// or is not of this model stops the continued run with the unreadable
// database message and what is wrong.
TEST_F(SolverFrame, RestartWithoutTheLastRatesIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    int word;  // head word changed, -1 none
    int32_t value;
    int64_t length;  // -1: as it should be
    const char* fault;
  };
  const Case cases[] = {
      {"missing", -1, 0, 0, "it holds no SPH step rates \\(written by an earlier version\\)"},
      {"other mark", 0, 7, -1, "it holds no SPH step rates"},
      {"other layout", 1, 1, -1, "SPH step rates are of layout 1, formulation 1000 and 9"},
      {"other formulation", 2, 1, -1, "layout 3, formulation 1 and 9 particles, not of this"},
      {"other count", 3, 8, -1, "formulation 1000 and 8 particles"},
      {"one short", -1, 0, int64_t{kSPHCarriedHeadWords} + kCarriedPerParticle * n - 1,
       "1000 and 9 particles, not of this"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          dump_model([&c](std::vector<int32_t>& head, int64_t& length) {
            if (c.word >= 0) head[c.word] = c.value;
            if (c.length >= 0) length = c.length;
          });
          restart_sph_from_dump_();
        },
        testing::ExitedWithCode(1),
        std::string("Can not read binary database file(.|\n)*The restart dump cannot continue "
                    "the SPH run: .*") +
            c.fault);
  }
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
