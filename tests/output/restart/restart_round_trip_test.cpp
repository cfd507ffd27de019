// A model's keyword-deck restart read back into the same model: every
// integration point's state comes back bitwise, and so do the node velocities;
// a restored element weighs its undeformed volume, and the first cycle's
// material stage keeps its stress and history.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "material_layout.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "output_entry.h"

namespace fs = std::filesystem;

namespace {

// Part 1: two linear hexahedra of an elastic material; part 2: a quadratic
// tetrahedron of Johnson-Cook plasticity (history variables).
std::string deck(const std::string& extra) {
  return "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*OUTPUT_STATE\n100\n"
         "*MAT_ELASTIC\n\"elastic\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*MAT_JC\n\"jc steel\"\n2, 7850.0, 2.1e11, 0.3\n"
         "3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0\n"
         "*PART\n\"cubes\"\n1, 1\n*PART\n\"tetrahedron\"\n2, 2\n"
         "*NODE\n"
         "1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 1.0, 1.0, 0.0\n4, 0.0, 1.0, 0.0\n"
         "5, 0.0, 0.0, 1.0\n6, 1.0, 0.0, 1.0\n7, 1.0, 1.0, 1.0\n8, 0.0, 1.0, 1.0\n"
         "9, 0.0, 0.0, 2.0\n10, 1.0, 0.0, 2.0\n11, 1.0, 1.0, 2.0\n12, 0.0, 1.0, 2.0\n"
         "21, 2.0, 0.0, 0.0\n22, 3.0, 0.0, 0.0\n23, 2.0, 1.0, 0.0\n24, 2.0, 0.0, 1.0\n"
         "25, 2.5, 0.0, 0.0\n26, 2.5, 0.5, 0.0\n27, 2.0, 0.5, 0.0\n"
         "28, 2.5, 0.0, 0.5\n29, 2.0, 0.5, 0.5\n30, 2.0, 0.0, 0.5\n"
         "*ELEMENT_SOLID\n5, 1, 1, 2, 3, 4, 5, 6, 7, 8\n6, 1, 5, 6, 7, 8, 9, 10, 11, 12\n"
         "*ELEMENT_QTET\n9, 2\n21, 22, 23, 24, 25, 26, 27, 28, 29, 30\n" +
         extra + "*END\n";
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every point value of the solid classes, the node velocities last.
struct PointState {
  std::vector<double> inivol, fmat, stress, strain, history;
  std::vector<float> eint;
  std::vector<double> velocity;
};

template <class T, class S>
std::vector<T> values(S s, int64_t n) {
  std::vector<T> v(static_cast<size_t>(n));
  for (int64_t k = 1; k <= n; ++k) v[static_cast<size_t>(k - 1)] = db_at(s, k);
  return v;
}

PointState state_of(int32_t cls) {
  const ClassArrays& a = class_arrays(cls);
  const int64_t points = int64_t{kClassPoints[cls]} * solid_element_count(cls);
  const int32_t nsv = material_type_entry(number_of_state_variables_, element_mat_type_(1, cls));
  PointState s;
  s.inivol = values<double>(a.inivol, points);
  s.fmat = values<double>(a.fmat, 9 * points);
  s.stress = values<double>(a.stress, 6 * points);
  s.strain = values<double>(a.strain, 6 * points);
  s.history = values<double>(a.history, nsv * points);
  s.eint = values<float>(a.eint, points);
  s.velocity = values<double>(slot::ip_node_velo, 3LL * ig(kNodeCount));
  return s;
}

// Distinct values at every point: F a rotation about z times a stretch.
void fill_state(int32_t cls, double seed) {
  const ClassArrays& a = class_arrays(cls);
  const int64_t points = int64_t{kClassPoints[cls]} * solid_element_count(cls);
  const int32_t nsv = material_type_entry(number_of_state_variables_, element_mat_type_(1, cls));
  for (int64_t q = 1; q <= points; ++q) {
    const double t = seed + 0.01 * static_cast<double>(q);
    const double c = std::cos(t), s = std::sin(t), u = 1.0 + 0.1 * t;
    const double f[9] = {c * u, s * u, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0 / u};  // column by column
    for (int j = 0; j < 9; ++j) db_at(a.fmat, 9 * (q - 1) + j + 1) = f[j];
    for (int j = 0; j < 6; ++j) db_at(a.stress, 6 * (q - 1) + j + 1) = 1.0e6 * (t + j);
    for (int j = 0; j < 6; ++j) db_at(a.strain, 6 * (q - 1) + j + 1) = 1.0e-3 * (t - j);
    for (int32_t h = 0; h < nsv; ++h) db_at(a.history, nsv * (q - 1) + h + 1) = 0.5 * t + h;
    db_at(a.eint, q) = static_cast<float>(3.0 * t);
    db_at(a.inivol, q) = 0.1 * t;
  }
}

class RestartRoundTrip : public BuildTest {
 protected:
  // Builds the model, fills its state, writes it and builds the model again
  // from the written state and velocity files; returns the written state.
  std::pair<PointState, PointState> continue_from_written_state() {
    read_deck_text(deck(""));
    int32_t work_size = 0;
    process_input_data_(work_size);
    for (int32_t cls : {kHexl, kTetq}) fill_state(cls, cls);
    for (int32_t n = 1; n <= ig(kNodeCount); ++n)
      for (int d = 0; d < 3; ++d) db_at(slot::ip_node_velo, 3LL * (n - 1) + d + 1) = 0.25 * n - d;
    const PointState hexl = state_of(kHexl), tetq = state_of(kTetq);
    ig(kDumpCounter) = 1;
    write_restart_ascii_();
    const std::string state = file_text(folder_ / "kestrom_state1.bin");
    const std::string velocities = file_text(folder_ / "kestrom_state_velo1.bin");
    EXPECT_FALSE(state.empty());

    TearDown();
    SetUp();
    std::ofstream(folder_ / "state.bin", std::ios::binary) << state;
    std::ofstream(folder_ / "velo.bin", std::ios::binary) << velocities;
    read_deck_text(deck("*INCLUDE_BINARY\nstate.bin\n*INCLUDE_BINARY\nvelo.bin\n"));
    process_input_data_(work_size);
    return {hexl, tetq};
  }
};

TEST_F(RestartRoundTrip, AWrittenStateReadIntoTheSameModelComesBackBitwise) {
  const auto [hexl, tetq] = continue_from_written_state();
  const PointState hexl2 = state_of(kHexl), tetq2 = state_of(kTetq);
  for (const auto& [a, b] : {std::pair{&hexl, &hexl2}, std::pair{&tetq, &tetq2}}) {
    EXPECT_EQ(a->inivol, b->inivol);
    EXPECT_EQ(a->fmat, b->fmat);
    EXPECT_EQ(a->stress, b->stress);
    EXPECT_EQ(a->strain, b->strain);
    EXPECT_EQ(a->history, b->history);
    EXPECT_EQ(a->eint, b->eint);
    EXPECT_EQ(a->velocity, b->velocity);
  }
}

// The element mass of a restored element is rho times its undeformed
// volume (the initial volumes of its points), not of the volume at the
// written nodes: the continuation keeps the mass of the run it continues.
TEST_F(RestartRoundTrip, ARestoredElementWeighsItsUndeformedVolume) {
  continue_from_written_state();
  for (int32_t cls : {kHexl, kTetq}) {
    const ClassArrays& a = class_arrays(cls);
    const int32_t nip = kClassPoints[cls];
    for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
      double v0 = 0.0;
      for (int32_t p = 1; p <= nip; ++p) v0 += db_at(a.inivol, int64_t{nip} * (e - 1) + p);
      EXPECT_DOUBLE_EQ(db_at(a.mass, e), 7850.0 * v0) << "class " << cls << " element " << e;
    }
  }
}

// F at the written nodes is the restored F, so the first cycle's strain
// increment is zero; its material stage must leave the restored stress and
// history as they are (the Johnson-Cook part's rate term would decay the
// filtered rate, and the pressure is taken again from the strain). Later
// cycles update them as usual.
TEST_F(RestartRoundTrip, TheFirstCycleKeepsTheRestoredStressAndHistory) {
  for (const bool first_cycle : {true, false}) {
    SCOPED_TRACE(first_cycle ? "first cycle" : "later cycle");
    continue_from_written_state();
    const PointState hexl = state_of(kHexl), tetq = state_of(kTetq);
    rg(kCurrentTime) = rg(kStartTime) + (first_cycle ? 0.0 : 1e-6);
    rg(kTimeStep) = first_cycle ? 1e-20 : 1e-8;
    mat_main_();
    const PointState hexl2 = state_of(kHexl), tetq2 = state_of(kTetq);
    EXPECT_EQ(tetq.stress == tetq2.stress, first_cycle);
    EXPECT_EQ(tetq.history == tetq2.history, first_cycle);
    EXPECT_EQ(hexl.stress == hexl2.stress, first_cycle);
    TearDown();
    SetUp();
  }
}

}  // namespace
