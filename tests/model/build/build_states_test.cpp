// The geometry, merge and initial-state phases of the build: the arrays they
// create with their lengths, the progress bar to "Initial velocities", the
// reference state they leave (identity tensors, volumes, masses, velocities),
// a block that translates as a rigid body from that state, and their stops.
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "augmentation_factors.h"
#include "build_test_support.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "materials_entry.h"
#include "time_integration.h"

namespace {

constexpr double kDensity = 7850.0;

// An n x n x n block of unit linear hexahedra of elastic steel, with extra
// commands before its end.
std::string steel_block(int32_t n, const std::string& extra = "") {
  std::string deck = hexl_block_deck(n);
  deck.replace(deck.find("1, 0\n*NODE"), 4, "1, 1");
  deck.insert(deck.rfind("*END"), "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n" + extra);
  return deck;
}

// Node IDs of the block, as hexl_block_deck numbers them.
int32_t block_node(int32_t n, int32_t i, int32_t j, int32_t k) {
  const int32_t m = n + 1;
  return 1 + i + m * (j + m * k);
}

int64_t capacity(const char* name, const char* pool) {
  int64_t first = 0, next = 0;
  db_pointer_id_(name, first, next, pool);
  const DbPool p = pool[0] == 'i'   ? kPoolI
                   : pool[0] == 'r' ? kPoolR
                   : pool[0] == 's' ? kPoolS
                                    : kPoolC;
  return db_capacity(p, first);
}

using BuildStates = BuildTest;

// ---- Progress ---------------------------------------------------------------------------

// Nodes, one element keyword and one material: the bar goes on from the
// topology with 56, 70 and 84.
TEST_F(BuildStates, BarContinuesToTheInitialVelocities) {
  read_deck_text(steel_block(1));
  toggle_progress_(1);
  testing::internal::CaptureStdout();
  run_build_to_initial_states();
  const std::string out = testing::internal::GetCapturedStdout();
  toggle_progress_(0);
  std::vector<int> shown;
  const std::regex percent(R"(\s(\d+)% \|)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), percent);
       it != std::sregex_iterator(); ++it)
    shown.push_back(std::stoi((*it)[1]));
  EXPECT_EQ(shown, (std::vector<int>{14, 28, 42, 56, 70, 84}));
  size_t at = 0;
  for (const char* label :
       {"Element properties - pass 2", "Element properties - pass 3", "Initial velocities"}) {
    at = out.find(label, at);
    EXPECT_NE(at, std::string::npos) << label;
  }
  EXPECT_EQ(out.find("Merge connectivity"), std::string::npos);
  EXPECT_EQ(out.find("Initializing HAZ"), std::string::npos);
}

// ---- Database directory ---------------------------------------------------------------------

struct Row {
  const char* name;
  const char* pool;
  int64_t (*size)(int64_t nodes);
};

// A model without MERGE, springs, node splitting or any initial-state command
// beside the velocities: no merge or spring arrays, every node its own
// augmentation list, the constraint arrays at the counts of the first
// augmentation pass, and the four level-pointer arrays at 10,000 places.
TEST_F(BuildStates, ArraysOfAModelWithoutMergesOrSprings) {
  read_deck_text(steel_block(2, "*INITIAL_VELOCITY\n6, 1, 1.0, 0.0, 0.0\n"));
  run_build_to_initial_states();
  const int64_t n = ig(kNodeCount);
  ASSERT_EQ(n, 27);
  const Row rows[] = {
      {"ip_icon1", "i", [](int64_t n) { return n + 1; }},
      {"ip_jcon1", "i", [](int64_t n) { return 2 * n + 2; }},
      {"ip_icon2", "i", [](int64_t n) { return n; }},
      {"ip_rcon2", "r", [](int64_t n) { return n; }},
      {"ip_jcon2", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_scon2", "r", [](int64_t) { return int64_t{0}; }},
      {"ip_jcon_ptr_free", "i", [](int64_t) { return int64_t{10000}; }},
      {"ip_jcon_ptr_node", "i", [](int64_t) { return int64_t{10000}; }},
      {"ip_jcon_ptr_edge", "i", [](int64_t) { return int64_t{10000}; }},
      {"ip_jcon_ptr_face", "i", [](int64_t) { return int64_t{10000}; }},
      {"ip_jcon_free", "i", [](int64_t n) { return n; }},
      {"ip_jcon_node", "i", [](int64_t n) { return n; }},
      {"ip_node_merge", "i", [](int64_t n) { return n; }},
      {"ip_node_merge_face", "i", [](int64_t n) { return n; }},
      {"ip_merge_type", "i", [](int64_t n) { return n; }},
      {"ip_merge_n2f", "i", [](int64_t n) { return n; }},
      // Merges, springs and their failure records stay absent.
      {"ip_merge_ptr_sn", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_merge_snode", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_merge_level", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_merge_data", "r", [](int64_t) { return int64_t{0}; }},
      {"ip_merge_title", "c", [](int64_t) { return int64_t{0}; }},
      {"ip_merge_ifail", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_merge_rfail", "r", [](int64_t) { return int64_t{0}; }},
      {"ip_spring_i2u", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_spring_ptr_sn", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_spring_data", "r", [](int64_t) { return int64_t{0}; }},
      {"ip_spring_fail", "i", [](int64_t) { return int64_t{0}; }},
      // Commands the deck does not have.
      {"ip_geo_buk0", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_face_set_id", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_restart_idata", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_inidmap_idata", "i", [](int64_t) { return int64_t{0}; }},
      {"ip_inidmap_rdata", "r", [](int64_t) { return int64_t{0}; }},
      {"ip_inidmap_cdata", "c", [](int64_t) { return int64_t{0}; }},
      {"ip_split_csoft", "r", [](int64_t) { return int64_t{0}; }},
      {"ip_refine_interface", "i", [](int64_t) { return int64_t{0}; }},
  };
  for (const Row& row : rows) EXPECT_EQ(capacity(row.name, row.pool), row.size(n)) << row.name;
  // Four thickness values per element of every class.
  constexpr const char* kThick[] = {"ip_tetl_thick", "ip_hexl_thick", "ip_tetq_thick",
                                    "ip_hexq_thick", "ip_tetc_thick", "ip_hexc_thick",
                                    "ip_pril_thick", "ip_priq_thick", "ip_pric_thick"};
  for (int32_t c = 1; c <= 9; ++c)
    EXPECT_EQ(capacity(kThick[c - 1], "s"), 4LL * ig(kSolidCountFirst + c - 1)) << kThick[c - 1];
  EXPECT_EQ(ig(kMergeCount), 0);
  EXPECT_EQ(ig(kSpringCount), 0);
  EXPECT_EQ(ig(kMergeSpringCount), 0);
  EXPECT_EQ(ig(kMergeFailureCount), 0);
  EXPECT_EQ(ig(kFaceSetCount), 0);
  EXPECT_EQ(ig(kFractureEnergy), 0);
  // Every node is free at level 1 and carries itself with factor 1.
  EXPECT_EQ(ig(kMergeLevelCount), 1);
  EXPECT_EQ(db_at(slot::ip_jcon_ptr_free, 1), 1);
  EXPECT_EQ(db_at(slot::ip_jcon_ptr_free, 2), n + 1);
  for (int32_t k = 1; k <= n; ++k) {
    EXPECT_EQ(db_at(slot::ip_icon1, k), k);
    EXPECT_EQ(db_at(slot::ip_icon2, k), k);
    EXPECT_EQ(db_at(slot::ip_rcon2, k), 1.0);
    EXPECT_EQ(db_at(slot::ip_jcon_free, k), k);
  }
}

// Two face sets: their IDs, pointers and the faces they list.
TEST_F(BuildStates, FaceSetsAreCountedThenFilled) {
  // Bottom face of the first element, then the two bottom faces of the
  // first two elements of a 2 x 2 x 2 block.
  const auto face = [](int32_t i, int32_t j) {
    std::ostringstream s;
    s << block_node(2, i, j, 0) << ", " << block_node(2, i + 1, j, 0) << ", "
      << block_node(2, i + 1, j + 1, 0) << ", " << block_node(2, i, j + 1, 0) << "\n";
    return s.str();
  };
  read_deck_text(steel_block(2, "*SET_FACE\n\"one\"\n4\n" + face(0, 0) + "*SET_FACE\n\"two\"\n9\n" +
                                    face(0, 0) + face(1, 0)));
  run_build_to_initial_states();
  EXPECT_EQ(ig(kFaceSetCount), 2);
  EXPECT_EQ(capacity("ip_face_set_id", "i"), 2);
  EXPECT_EQ(capacity("ip_face_set_ptr", "i"), 3);
  EXPECT_EQ(capacity("ip_face_set_list", "i"), 3);
  EXPECT_EQ(db_at(slot::ip_face_set_id, 1), 4);
  EXPECT_EQ(db_at(slot::ip_face_set_id, 2), 9);
  EXPECT_EQ(db_at(slot::ip_face_set_ptr, 3), 4);
  EXPECT_EQ(db_at(slot::ip_face_set_list, 1), db_at(slot::ip_face_set_list, 2));
  EXPECT_NE(db_at(slot::ip_face_set_list, 2), db_at(slot::ip_face_set_list, 3));
}

// Each growth of the spring arrays adds k IDs and k + 1 pointers: a model
// with springs from two sources has one extra pointer entry per growth, and
// every spring has its ID entry.
TEST_F(BuildStates, SpringArraysGrowWithTheirIdsAndOnePointerPerGrowth) {
  read_deck_text(steel_block(1));
  run_build_to_initial_states();
  grow_spring_arrays(3);
  grow_spring_arrays(2);
  grow_spring_arrays(0);
  const std::pair<const char*, int64_t> sizes[] = {
      {"ip_spring_i2u", 5}, {"ip_spring_ptr_sn", 7}, {"ip_spring_ptr_mn", 7},
      {"ip_spring_sn", 80}, {"ip_spring_mn", 80},
  };
  for (const auto& [name, size] : sizes) EXPECT_EQ(capacity(name, "i"), size) << name;
  for (const auto& [name, size] : std::initializer_list<std::pair<const char*, int64_t>>{
           {"ip_spring_ssf", 160}, {"ip_spring_msf", 160}, {"ip_spring_data", 100}})
    EXPECT_EQ(capacity(name, "r"), size) << name;
}

// ---- Reference state ---------------------------------------------------------------------------

// Identity tensors, initial volumes of the unit cubes, masses rho V exactly
// and the initial velocity on every node of the part.
TEST_F(BuildStates, ReferenceStateOfTheBlock) {
  read_deck_text(steel_block(2, "*INITIAL_VELOCITY\n6, 1, 3.0, -2.0, 0.5\n"));
  run_build_to_initial_states();
  const int64_t points = 8LL * kClassPoints[kHexl];
  double volume = 0.0;
  // U^-1 is formed from U where needed, not stored.
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_hexl_uinv), 0);
  for (int64_t p = 1; p <= points; ++p) {
    for (int32_t k = 1; k <= 6; ++k) {
      EXPECT_EQ(db_at(slot::ip_hexl_umat, 6 * (p - 1) + k), k <= 3 ? 1.0 : 0.0);
    }
    double f0[9];
    get_init_deformation_gradient_(1 + static_cast<int32_t>((p - 1) / 8), kHexl,
                                   1 + static_cast<int32_t>((p - 1) % 8), f0);
    for (int32_t k = 1; k <= 9; ++k) {
      const double identity = (k == 1 || k == 5 || k == 9) ? 1.0 : 0.0;
      EXPECT_EQ(db_at(slot::ip_hexl_rmat, 9 * (p - 1) + k), identity);
      EXPECT_EQ(f0[k - 1], identity);
    }
    EXPECT_EQ(db_at(slot::ip_hexl_inivol, p), db_at(slot::ip_hexl_volume, p));
    volume += db_at(slot::ip_hexl_inivol, p);
  }
  EXPECT_NEAR(volume, 8.0, 1e-12);
  double mass = 0.0;
  for (int32_t k = 1; k <= ig(kNodeCount); ++k) {
    mass += db_at(slot::ip_node_mass, k);
    EXPECT_EQ(db_at(slot::ip_node_velo, 3LL * k - 2), 3.0);
    EXPECT_EQ(db_at(slot::ip_node_velo, 3LL * k - 1), -2.0);
    EXPECT_EQ(db_at(slot::ip_node_velo, 3LL * k), 0.5);
  }
  EXPECT_NEAR(mass, 8.0 * kDensity, 1e-9);
  EXPECT_NEAR(db_at(slot::ip_part_rdata, 10), 8.0 * kDensity, 1e-9);
}

// No initial deformation gradient is kept until one is stored: then the
// class gets its array, the identity at every other point, and the element
// is marked; other classes stay without one.
TEST_F(BuildStates, InitialGradientsAreCreatedByTheFirstStore) {
  read_deck_text(steel_block(2, ""));
  run_build_to_initial_states();
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_hexl_ini_fmat), 0);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_tetl_ini_fmat), 0);
  const double f[9] = {1.1, 0.1, 0.0, 0.0, 0.9, 0.0, 0.2, 0.0, 1.0};
  set_init_deformation_gradient_(2, kHexl, 3, f);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_hexl_ini_fmat), 9LL * 8 * kClassPoints[kHexl]);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_tetl_ini_fmat), 0);
  EXPECT_EQ(db_at(slot::ip_hexl_inifmat_flg, 2), 1);
  EXPECT_EQ(db_at(slot::ip_hexl_inifmat_flg, 1), 0);
  for (int32_t e = 1; e <= 8; ++e) {
    for (int32_t p = 1; p <= kClassPoints[kHexl]; ++p) {
      double f0[9];
      get_init_deformation_gradient_(e, kHexl, p, f0);
      for (int k = 0; k < 9; ++k)
        EXPECT_EQ(f0[k], e == 2 && p == 3 ? f[k] : (k % 4 == 0 ? 1.0 : 0.0));
    }
  }
}

// From the state the build leaves, the element, material and integration
// stages move a uniformly moving elastic block as a rigid body:
// x = X + v t at every node, no stress.
TEST_F(BuildStates, UniformVelocityTranslatesTheBlockRigidly) {
  const double v[3] = {10.0, -4.0, 2.5};
  read_deck_text(steel_block(2, "*INITIAL_VELOCITY\n6, 1, 10.0, -4.0, 2.5\n"));
  run_build_to_initial_states();
  const int32_t n = ig(kNodeCount);
  std::vector<double> start(3 * static_cast<size_t>(n));
  for (int64_t k = 1; k <= 3LL * n; ++k) start[k - 1] = db_at(slot::ip_node_coord, k);
  const double dt = 1e-6;
  const int cycles = 50;
  rg(kCurrentTime) = 0.0;
  for (int c = 0; c < cycles; ++c) {
    rg(kPreviousTimeStep) = dt;
    rg(kTimeStep) = dt;
    compute_dxi_dx_();
    compute_strain_();
    mat_main_();
    compute_internal_forces_();
    compute_acceleration_();
    time_integration_();
    rg(kCurrentTime) += dt;
  }
  const double t = cycles * dt;
  for (int32_t k = 1; k <= n; ++k)
    for (int32_t i = 0; i < 3; ++i) {
      const int64_t at = 3LL * (k - 1) + i;
      EXPECT_NEAR(db_at(slot::ip_node_coord, at + 1), start[at] + v[i] * t, 1e-12)
          << "node " << k << " direction " << i;
      EXPECT_NEAR(db_at(slot::ip_node_velo, at + 1), v[i], 1e-9);
    }
  // Stress at the level of round-off strains (1e-13 of Young's modulus).
  for (int64_t k = 1; k <= 6LL * 8 * kClassPoints[kHexl]; ++k)
    EXPECT_NEAR(db_at(slot::ip_hexl_stress, k), 0.0, 2.1e11 * 1e-13);
}

// Thermal properties without initial temperatures: one attention item and
// the flag of the summary line about *INITIAL_TEMPERATURE.
TEST_F(BuildStates, ThermalPropertiesWithoutTemperaturesRaiseTheirAttention) {
  ig(kLogFilesFlag) = 1;
  read_deck_text(steel_block(1, "*PROP_THERMAL\n1, 1.0e-5, 450.0, 50.0, 0.0, 293.0, 0.0, 1\n"));
  run_build_to_initial_states();
  EXPECT_EQ(ig(kAttentionFlagBase + 21), 1);
  unit_close(kUnitAttention);
  std::ifstream in(folder_ / "kestrom.att");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Thermal properties but no initial temperatures have been defined"),
            std::string::npos);
}

// ---- Stops
// ------------------------------------------------------------------------------------------

using BuildStatesDeathTest = BuildStates;

// Two node sets with one ID end the run with message 19.
TEST_F(BuildStatesDeathTest, NodeSetDefinedTwiceStops) {
  read_deck_text(steel_block(1, "*SET_NODE\n\"a\"\n5\n1, 2\n*SET_NODE\n\"b\"\n5\n3\n"));
  EXPECT_STOP_SAYING(run_build_to_initial_states(), "Set defined more then once");
}

// A state file that cannot be read stops the build with message 138 naming
// the file instead of building the model without its states.
TEST_F(BuildStatesDeathTest, UnreadableStateFileStops) {
  read_deck_text(steel_block(1, "*INCLUDE_BINARY\nkestrom_state0.bin\n"));
  EXPECT_STOP_SAYING(run_build_to_initial_states(), "Can not find file(.|\n)*kestrom_state0\\.bin");
}

}  // namespace
