// The contact, load-and-output and mass-scaling phases of the model build on
// small decks: the arrays they leave in the model database, the node-curve
// record store, the refine-face table and the commands allowed only once.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "build_test_support.h"
#include "database.h"
#include "element_classes.h"
#include "expressions.h"
#include "logs.h"
#include "mesh_access.h"
#include "contact_entry.h"
#include "model/build/build_setup_services.h"
#include "support/scratch_run.h"

namespace {

// Every named array of the catalogue with its pool letter.
struct Named {
  char pool;
  const char* name;
};
#define KDB_ARRAY(p, n, s) Named{#p[0], #n},
constexpr Named kCatalogue[] = {
#include "database/array_catalogue.inc"
};
#undef KDB_ARRAY

int64_t length_of(const char* name, char pool) {
  int64_t first = 0, next = 0;
  const char text[2] = {pool, '\0'};
  db_pointer_id_(name, first, next, text);
  const DbPool p = pool == 'i' ? kPoolI : pool == 'r' ? kPoolR : pool == 's' ? kPoolS : kPoolC;
  return db_capacity(p, first);
}

// A 2 x 2 x 2 block of linear hexahedra (27 nodes) with the given commands.
std::string block_with(const std::string& commands, const std::string& time = "") {
  std::string text = hexl_block_deck(2);
  text.resize(text.size() - std::string("*END\n").size());
  if (!time.empty()) {
    const std::string old = "*TIME\n0.01, 0.0, 0.0, 0.001\n";
    text.replace(text.find(old), old.size(), time);
  }
  return text + commands + "*END\n";
}

class LaterPhases : public BuildTest {
 protected:
  // The build up to the end of the mass-scaling phase.
  void build_through(const std::string& text) {
    read_deck_text(text);
    run_build();
    BuildState state;
    build_geometries_and_sets(state);
    build_contact(state);
    build_loads_outputs(state);
    build_mass_scaling(state);
  }
};
using LaterPhasesDeathTest = LaterPhases;

struct SizeRow {
  const char* name;
  char pool;
  int64_t (*length)(int64_t nodes, int64_t faces);
};

}  // namespace

// Without CONTACT, BC_MOTION, particle domain or SMS only the arrays every
// model needs exist, each at its length; no contact-search array and no
// prescribed-motion array is made.
TEST_F(LaterPhases, ArraysOfAModelWithoutContactOrMotion) {
  build_through(block_with(""));
  const int64_t n = ig(kNodeCount), f = ig(kFaceCount);
  ASSERT_EQ(n, 27);
  const SizeRow rows[] = {
      {"ip_node_nfric", 's', [](int64_t n, int64_t) { return n; }},
      {"ip_node_tfric", 's', [](int64_t n, int64_t) { return n; }},
      {"ip_node_fricenrg", 's', [](int64_t n, int64_t) { return n; }},
      {"ip_cont_pressure", 's', [](int64_t n, int64_t) { return n; }},
      {"ip_cont_friction", 's', [](int64_t n, int64_t) { return n; }},
      {"ip_cont_fricenrg", 's', [](int64_t n, int64_t) { return n; }},
      {"ip_rigid_nptr", 'i', [](int64_t, int64_t) { return int64_t{1}; }},
      {"ip_rigid_ptr_pre", 'i', [](int64_t, int64_t) { return int64_t{6}; }},
      {"ip_pre_temp_ptr", 'i', [](int64_t, int64_t) { return int64_t{101}; }},
      // Heat exchanges only.
      {"ip_face_shield", 'r', [](int64_t, int64_t) { return int64_t{0}; }},
      // Without selective mass scaling.
      {"ip_sms_nsf", 'r', [](int64_t, int64_t) { return int64_t{0}; }},
      {"ip_node_geofree", 'i', [](int64_t n, int64_t) { return n; }},
      {"ip_face_geofree", 'i', [](int64_t, int64_t f) { return f; }},
      {"ip_node_ipresc", 'i', [](int64_t, int64_t) { return int64_t{0}; }},
      {"ip_node_rpresc", 'r', [](int64_t, int64_t) { return int64_t{0}; }},
      {"ip_presc_data", 'r', [](int64_t, int64_t) { return int64_t{0}; }},
      {"ip_presc_id", 'i', [](int64_t, int64_t) { return int64_t{0}; }},
      {"ip_rigid_ipresc", 'i', [](int64_t, int64_t) { return int64_t{0}; }},
      {"ip_rigid_rpresc", 'r', [](int64_t, int64_t) { return int64_t{0}; }},
      {"ip_load_ioutput", 'i', [](int64_t, int64_t) { return int64_t{0}; }},
      {"ip_cont_ifree", 'i', [](int64_t, int64_t) { return int64_t{0}; }},
      {"ip_hexl_sms", 's', [](int64_t, int64_t) { return int64_t{0}; }},
      {"ip_hexl_gpu_dmg", 's', [](int64_t, int64_t) { return int64_t{0}; }},
  };
  for (const SizeRow& row : rows)
    EXPECT_EQ(length_of(row.name, row.pool), row.length(n, f)) << row.name;
  for (const Named& a : kCatalogue)
    if (std::strncmp(a.name, "ip_csup_", 8) == 0) EXPECT_EQ(length_of(a.name, a.pool), 0) << a.name;
  EXPECT_EQ(ig(kPrescribedNodeRecords), 0);
  EXPECT_EQ(ig(kParticleContactFlag), 0);
  EXPECT_EQ(rg(kParticleContactTimeStep), 1e20);
  EXPECT_EQ(ig(kStressOnGpu), 0);  // no GPU element processing
}

// One node prescribed-motion record: ten words in each record array.
TEST_F(LaterPhases, OneMotionRecordHasTenWordsEach) {
  build_through(block_with("*BC_MOTION\n0, 1, 1\n"));
  ASSERT_EQ(ig(kPrescribedNodeRecords), 1);
  EXPECT_EQ(length_of("ip_node_ipresc", 'i'), 10);
  EXPECT_EQ(length_of("ip_node_rpresc", 'r'), 10);
  EXPECT_EQ(length_of("ip_presc_id", 'i'), 1);
  EXPECT_EQ(length_of("ip_presc_data", 'r'), 100);
  EXPECT_EQ(length_of("ip_rigid_ipresc", 'i'), 0);
}

// Node curves hold 3 x trunc(t_end / ASCII interval + 1) samples each.
TEST_F(LaterPhases, NodeCurveSamplesCoverTheRun) {
  EXPECT_EQ(node_curve_samples(1.0, 0.25), 15.0);
  EXPECT_EQ(node_curve_samples(1.0, 0.3), 12.0);
  EXPECT_EQ(node_curve_samples(1e20, 1e-3), 3.0 * std::trunc(1e23 + 1.0));
  build_through(block_with("*OUTPUT\n0.1, 0.25\n*OUTPUT_NODE\n0, 1, 2\n*OUTPUT_NODE\n0, 5, 1\n",
                           "*TIME\n1.0, 0.0, 0.0, 0.001\n"));
  ASSERT_EQ(ig(kNodeMotionExportCount), 2);
  EXPECT_EQ(length_of("ip_output_inode", 'i'), 2);
  EXPECT_EQ(length_of("ip_output_rnode", 'r'), 20);
  EXPECT_EQ(length_of("ip_node_icurve", 'i'), 4);
  EXPECT_EQ(length_of("ip_node_rtime", 'r'), 15);
  EXPECT_EQ(length_of("ip_node_rcurve", 'r'), 30);
}

// With a termination function the run ends at 1e20: node curves for the
// whole run cannot be held, and the build says so instead of wrapping the
// length.
TEST_F(LaterPhasesDeathTest, NodeCurvesOfAnEndlessRunStop) {
  const std::string deck =
      block_with("*FUNCTION\n7\nt-0.5\n*OUTPUT\n0.1, 0.25\n*OUTPUT_NODE\n0, 1, 2\n",
                 "*TIME\nfcn(7), 0.9, 0.0, 0.001\n");
  EXPECT_STOP_SAYING(build_through(deck),
                     "Error in command \\*OUTPUT_NODE(.|\n)*Allocation would exceed memory limit");
}

// Element outputs ask for damage; the stress update stays on the CPU, so no
// device damage array is made.
TEST_F(LaterPhases, ElementOutputsOnTheCpuMakeNoDeviceDamageArrays) {
  build_through(block_with("*OUTPUT_ELEMENT\n4, 1\n"));
  EXPECT_EQ(ig(kOutputElementCount), 1);
  EXPECT_EQ(length_of("ip_output_element", 'i'), 2);
  EXPECT_EQ(ig(kElementDamageNeeded), 1);
  EXPECT_EQ(ig(kStressOnGpu), 0);
  EXPECT_EQ(length_of("ip_hexl_gpu_dmg", 's'), 0);
}

// Three SCALE_MASS commands: their six reals, in command order.
TEST_F(LaterPhases, MassBoostsCopyTwoRealsPerCommand) {
  build_through(
      block_with("*SCALE_MASS\n1.5, 2.5\n*SCALE_MASS\n3.5, 4.5\n*SCALE_MASS\n5.5, 6.5\n"));
  ASSERT_EQ(length_of("ip_boost", 'r'), 6);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(db_at(slot::ip_boost, k), 0.5 + k);
}

// Each refine-face list replaces the flags of the one before (so
// REFINE_INTERFACE commands replace the faces of the element splitting); a
// face is found in any corner order.
TEST_F(LaterPhases, RefineFaceListReplacesTheEarlierOne) {
  build_through(block_with(""));
  auto ids_of = [](int32_t f) {
    std::vector<int32_t> ids(4, 0);
    for (int k = 0; k < 4; ++k) {
      const int32_t v = db_at(slot::ip_face_1, 6LL * (f - 1) + k + 1);
      ids[static_cast<size_t>(k)] = v == 0 ? 0 : node_i2u_(v);
    }
    return ids;
  };
  const int32_t faces = ig(kFaceCount);
  ASSERT_GE(faces, 3);
  std::vector<int32_t> both = ids_of(1);
  const std::vector<int32_t> two = ids_of(3);
  both.insert(both.end(), {two[1], two[2], two[3], two[0]});  // any corner order
  create_refine_face_list_(both, 2);
  for (int32_t f = 1; f <= faces; ++f)
    EXPECT_EQ(db_at(slot::ip_face_refine, f), f == 1 || f == 3 ? 1 : 0) << "face " << f;
  create_refine_face_list_(ids_of(2), 1);
  for (int32_t f = 1; f <= faces; ++f)
    EXPECT_EQ(db_at(slot::ip_face_refine, f), f == 2 ? 1 : 0) << "face " << f;
}

// Commands the model takes once: a second one stops the run with message 20
// against command ID 2, instead of being skipped or switching the step off.
TEST_F(LaterPhasesDeathTest, SecondSingleCommandStops) {
  const struct {
    const char* commands;
    const char* context;
  } cases[] = {
      {"*CONTACT_PARTICLE\n1, 0.1\n*CONTACT_PARTICLE\n2, 0.1\n", "CONTACT_PARTICLE"},
      {"*SPRINGBACK\n1.0\n*SPRINGBACK\n1.0\n", "SPRINGBACK"},
      {"*FORMING\n1\n*FORMING\n1\n", "FORMING"},
  };
  for (const auto& c : cases)
    EXPECT_STOP_SAYING(
        build_through(block_with(c.commands)),
        std::string("Error in command \\*") + c.context + "(.|\n)*Multiple commands not allowed")
        << c.context;
}

// A FORMING value other than 0 or 1, negative ones included, is refused.
TEST_F(LaterPhasesDeathTest, FormingValueOutsideZeroOrOneStops) {
  for (const char* value : {"2", "-1"})
    EXPECT_STOP_SAYING(build_through(block_with(std::string("*FORMING\n") + value + "\n")),
                       "Error in command \\*FORMING(.|\n)*Invalid value")
        << value;
}

// A contact command on the CPU: the attention note, per-contact node arrays
// of (C + 1) x N, the set-up arrays sized from parts and faces, and no
// contact-point array when the first stage finds no triangle (the initial
// geometry holds no node).
TEST_F(LaterPhases, ContactSetUpOnTheCpu) {
  build_through(
      block_with("*GEOMETRY_BOX\n9, 0\n50.0, 50.0, 50.0, 60.0, 60.0, 60.0\n"
                 "*CONTACT\n1\n6, 1, 6, 1, 0.0, 1.0e9\n0, 0.0, 9\n"));
  ASSERT_EQ(ig(kContactTriangleCount), 0);
  const int64_t n = ig(kNodeCount), f = ig(kFaceCount), p = ig(kPartCount);
  ASSERT_EQ(ig(kContactCount), 1);
  EXPECT_EQ(ig(kAttentionFlagBase + attention::kContactOnCpu), 1);
  EXPECT_EQ(attention_message(attention::kContactOnCpu).substr(0, 40),
            " Contact calculations on the CPU are slo");
  EXPECT_EQ(length_of("ip_cont_pressure", 's'), 2 * n);
  EXPECT_EQ(length_of("ip_cont_fricenrg", 's'), 2 * n);
  EXPECT_EQ(length_of("ip_node_nfric", 's'), n);
  EXPECT_EQ(length_of("ip_csup_p2p_cid", 'i'), p * p);
  EXPECT_EQ(length_of("ip_csup_node", 'i'), n);
  EXPECT_EQ(length_of("ip_csup_rdat", 'r'), 100);
  EXPECT_EQ(length_of("ip_csup_xf", 'r'), 48 * f);
  EXPECT_EQ(length_of("ip_face_cforce", 's'), 6 * f);
  EXPECT_EQ(length_of("ip_csup_exclude", 'i'), f);
  EXPECT_EQ(length_of("ip_csup_npene", 's'), 5 * n);
  EXPECT_EQ(length_of("ip_csup_pressure", 's'), n);
  EXPECT_EQ(length_of("ip_csup_mscale", 's'), 2 * f);
  EXPECT_EQ(length_of("ip_csup_master", 'i'), 0);  // no triangle: no second stage
  EXPECT_EQ(length_of("ip_cont_wear", 's'), 0);
}

// The face and edge arrays that only surface contact reads exist, at their
// lengths, exactly where a CONTACT or a particle domain can read them; the
// contact stages stop, naming the array, where one is missing.
// Lengths of the surface-contact face and edge arrays, all 0 or all at their
// lengths on the 2 x 2 x 2 block (36 faces: 24 outside, 12 inside; 54 edges).
static void expect_surface_contact_arrays(bool kept) {
  const int64_t f = ig(kFaceCount), e = ig(kEdgeCount);
  ASSERT_EQ(f, 36);
  ASSERT_EQ(e, 54);
  const struct {
    const char* name;
    char pool;
    int64_t length;
  } rows[] = {
      {"ip_edge_fptr", 'i', e + 1}, {"ip_edge_face", 'i', 4 * f}, {"ip_edge_sharp", 'r', e},
      {"ip_face_contact", 'i', f},  {"ip_face_ini_area", 'r', f}, {"ip_face_t", 'r', f},
      {"ip_face_dq", 'r', f},
  };
  for (const auto& r : rows) EXPECT_EQ(length_of(r.name, r.pool), kept ? r.length : 0) << r.name;
}

TEST_F(LaterPhases, WithoutContactNoSurfaceContactArrays) {
  build_through(block_with(""));
  expect_surface_contact_arrays(false);
}

TEST_F(LaterPhases, ContactKeepsTheSurfaceContactArrays) {
  build_through(
      block_with("*GEOMETRY_BOX\n9, 0\n50.0, 50.0, 50.0, 60.0, 60.0, 60.0\n"
                 "*CONTACT\n1\n6, 1, 6, 1, 0.0, 1.0e9\n0, 0.0, 9\n"));
  expect_surface_contact_arrays(true);
  const int64_t f = ig(kFaceCount), e = ig(kEdgeCount);
  // Faces without friction heat carry the no-heat mark.
  for (int64_t i = 1; i <= f; ++i) EXPECT_EQ(db_at(slot::ip_face_dq, i), -1e20) << i;
  // Every edge of the block lies on two to four faces.
  for (int64_t g = 1; g <= e; ++g) {
    const int32_t on = db_at(slot::ip_edge_fptr, g + 1) - db_at(slot::ip_edge_fptr, g);
    EXPECT_GE(on, 2) << g;
    EXPECT_LE(on, 4) << g;
  }
}

TEST_F(LaterPhasesDeathTest, ContactStageWithoutItsFaceArraysStopsNamingThem) {
  build_through(block_with(""));
  EXPECT_STOP_SAYING(csup_require_surface_arrays_(),
                     "array not kept in this run(.|\n)*ip_face_contact");
}

// The phases after the topology, to the end of the build.
static void build_rest(BuildState& state) {
  build_geometries_and_sets(state);
  build_initial_states(state);
  build_contact(state);
  build_loads_outputs(state);
  build_mass_scaling(state);
  build_particles(state);
  build_connectors(state);
  int32_t work_size = 0;
  build_end(state, work_size);
}

// The edge sharer lists and element edge maps serve the build alone: after
// its end only the edge records remain, and a reader of the maps stops,
// naming the array.
TEST_F(LaterPhases, EdgeSharersAreReleasedAtTheEndOfTheBuild) {
  BuildState state;
  read_deck_text(block_with(""));
  run_build(state);
  const int64_t e = ig(kEdgeCount);
  ASSERT_EQ(e, 54);
  EXPECT_EQ(length_of("ip_hexl_edge", 'i'), 12 * 8);
  EXPECT_EQ(length_of("ip_edge_3", 'i'), 2 * 12 * 8);
  build_rest(state);
  EXPECT_EQ(length_of("ip_edge_1", 'i'), 6 * e);
  for (const char* name : {"ip_edge_2", "ip_edge_3", "ip_hexl_edge"})
    EXPECT_EQ(length_of(name, 'i'), 0) << name;
}

TEST_F(LaterPhasesDeathTest, ElementEdgeAfterTheBuildStopsNamingTheMap) {
  BuildState state;
  read_deck_text(block_with(""));
  run_build(state);
  build_rest(state);
  EXPECT_STOP_SAYING(element_edge_(1, 1, kHexl), "array not kept in this run(.|\n)*ip_hexl_edge");
}

// SMS with the time integration on the CPU: the per-class scaling arrays and
// the matrix structure, without the device acceleration and force arrays.
TEST_F(LaterPhases, SelectiveMassScalingOnTheCpu) {
  build_through(block_with("*SMS\n100, 0, 2.0\n"));
  const int64_t n = ig(kNodeCount);
  ASSERT_EQ(ig(kMassScalingMode), 1);
  EXPECT_EQ(length_of("ip_hexl_sms", 's'), 2 * 8);
  EXPECT_EQ(length_of("ip_tetl_sms", 's'), 0);
  EXPECT_EQ(length_of("ip_sms_nsf", 'r'), n);
  EXPECT_EQ(length_of("ip_sms_reorder", 'i'), 2 * n);
  EXPECT_EQ(length_of("ip_sms_row", 'i'), n + 1);
  EXPECT_EQ(length_of("ip_sms_bc", 'i'), 3 * n);
  EXPECT_EQ(length_of("ip_sms_precon", 'r'), n);
  EXPECT_EQ(length_of("ip_sms_acc", 'r'), 0);
  EXPECT_EQ(length_of("ip_sms_force", 'r'), 0);
}

// CONTACT_PARTICLE: without the command contact forces stay off free nodes;
// one command records real fields 3, 4 (0: 1e20), the geometry box (none:
// +-1e20) and real fields 1, 2.
TEST_F(LaterPhases, WithoutParticleContactNoRecord) {
  build_through(block_with(""));
  EXPECT_EQ(ig(kParticleContactFlag), 0);
  EXPECT_EQ(length_of("ip_cont_rfree", 'r'), 0);
}

TEST_F(LaterPhases, ParticleContactWithoutGeometryIsUnbounded) {
  build_through(block_with("*CONTACT_PARTICLE\n0, 1.5, 2.5, 3.5, 0.0\n"));
  EXPECT_EQ(ig(kParticleContactFlag), 1);
  const double want[10] = {3.5, 1e20, -1e20, -1e20, -1e20, 1e20, 1e20, 1e20, 1.5, 2.5};
  for (int k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(db_at(slot::ip_cont_rfree, k + 1), want[k]) << k;
}

TEST_F(LaterPhases, ParticleContactTakesTheBoxOfItsGeometry) {
  build_through(
      block_with("*GEOMETRY_BOX\n9, 0\n-1.0, -2.0, -3.0, 4.0, 5.0, 6.0\n"
                 "*CONTACT_PARTICLE\n9, 1.5, 2.5, 3.5, 4.5\n"));
  EXPECT_EQ(ig(kParticleContactFlag), 1);
  const double want[10] = {3.5, 4.5, -1.0, -2.0, -3.0, 4.0, 5.0, 6.0, 1.5, 2.5};
  for (int k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(db_at(slot::ip_cont_rfree, k + 1), want[k]) << k;
}

// CONTACT_PARTICLE cards cut short or filled beyond the four reals it uses:
// blank fields read as zero, the fifth and sixth reals of the card are not
// recorded.
TEST_F(LaterPhases, ParticleContactCardsCutShortOrFull) {
  const struct {
    const char* card;
    double want[10];
  } cases[] = {
      {"0\n", {0.0, 1e20, -1e20, -1e20, -1e20, 1e20, 1e20, 1e20, 0.0, 0.0}},
      {"0, 1.5\n", {0.0, 1e20, -1e20, -1e20, -1e20, 1e20, 1e20, 1e20, 1.5, 0.0}},
      {"0, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5\n",
       {3.5, 4.5, -1e20, -1e20, -1e20, 1e20, 1e20, 1e20, 1.5, 2.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    build_through(block_with(std::string("*CONTACT_PARTICLE\n") + c.card));
    EXPECT_EQ(ig(kParticleContactFlag), 1);
    for (int k = 0; k < 10; ++k)
      EXPECT_DOUBLE_EQ(db_at(slot::ip_cont_rfree, k + 1), c.want[k]) << k;
    TearDown();
    SetUp();
  }
}

// A card with more fields than its format holds stops the run.
TEST_F(LaterPhasesDeathTest, ParticleContactCardBeyondItsFormatStops) {
  EXPECT_STOP_SAYING(
      build_through(block_with("*CONTACT_PARTICLE\n0, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5\n")),
      "Error in command \\*CONTACT_PARTICLE(.|\n)*Invalid input format");
}

TEST_F(LaterPhasesDeathTest, ParticleContactOnASphereGeometryStops) {
  EXPECT_STOP_SAYING(build_through(block_with("*GEOMETRY_SPHERE\n9, 0\n0.0, 0.0, 0.0, 1.0\n"
                                              "*CONTACT_PARTICLE\n9, 1.0\n")),
                     "Error in command \\*CONTACT_PARTICLE(.|\n)*Invalid geometry type");
}
