// Contact commands at the model build: the command records, the part-pair
// table, the particle domain's structure contact and the interior-contact
// rule of a part.
#include <cmath>
#include <string>
#include <vector>

#include "commands_fixture.h"
#include "time_step.h"

namespace {

// Two steel cubes of 0.1 m, the upper one (part 2) on the lower one (part 1).
ContactDeck two_blocks() {
  ContactDeck d;
  d.part(1, 1).part(2, 1);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1});
  d.hexahedron(2, {0.0, 0.0, 0.1}, {0.1, 0.1, 0.1});
  return d;
}

// ---- Records -------------------------------------------------------------------------------

// Defaults on exact zeros, |penalty| stored, the function IDs of the card as
// internal indices, the edge-angle sine with the stored degree constant.
TEST_F(ContactCommandsTest, RecordsHoldTheCardWithItsDefaults) {
  ContactDeck d = two_blocks();
  d.add("*FUNCTION\n8\n0.2\n*FUNCTION\n9\n0.1\n");
  d.add("*CONTACT\n\"defaults\"\n7\n6, 1, 6, 2, 0.1, -5.0\n");
  d.add(
      "*CONTACT\n12, 3, 1\n6, 2, 6, 1, fcn(8), 4.0e9, 0.5, 2.0\n"
      "1, 0.3, 0, 0, 0.01, 0.02, 0.03\n9, 0, 0, 30.0, 1, 0, 7.0e6, 0.9\n");
  build(d.str());
  namespace ri = csup_idat;
  namespace rr = csup_rdat;
  ASSERT_EQ(ig(kContactCount), 2);
  const int32_t friction = curve_u2i_(8, 0), wear = curve_u2i_(9, 0);
  ASSERT_GT(friction, 0);
  ASSERT_GT(wear, 0);
  struct IntegerRow {
    int32_t k, position, value;
  };
  const IntegerRow integers[] = {
      {1, ri::kContactId, 7},        {1, ri::kWearFunction1, 0},
      {1, ri::kFrictionFunction, 0}, {1, ri::kCellsPerTriangle, 20},
      {1, ri::kOneWayFlag, 0},       {1, ri::kStiffnessFunction, 0},
      {2, ri::kContactId, 12},       {2, ri::kWearFunction1, wear},
      {2, ri::kWearFunction2, 0},    {2, ri::kFrictionFunction, friction},
      {2, ri::kMergedFacesFlag, 1},  {2, ri::kOneWayFlag, 1},
  };
  for (const IntegerRow& r : integers)
    EXPECT_EQ(contact_idat(r.k, r.position), r.value) << r.k << " " << r.position;
  struct RealRow {
    int32_t k, position;
    double value;
  };
  const RealRow reals[] = {
      {1, rr::kPenaltyStiffness, 5.0},
      {1, rr::kFrictionCoefficient, 0.1},
      {1, rr::kDeactivationTime, 1e20},
      {1, rr::kDampingCoefficient, 0.1},
      {1, rr::kEdgeAngle, 20.0},
      {1, rr::kEdgeAngleSine, std::cos(70.0 * 0.017453)},
      {2, rr::kPenaltyStiffness, 4.0e9},
      {2, rr::kActivationTime, 0.5},
      {2, rr::kDeactivationTime, 2.0},
      {2, rr::kDampingCoefficient, 0.3},
      {2, rr::kInitialPenetrationOffset, 0.01},
      {2, rr::kMaxInitialPenetration, 0.02},
      {2, rr::kMaxPenetrationOffset, 0.03},
      {2, rr::kEdgeAngle, 30.0},
      {2, rr::kEdgeAngleSine, std::cos(60.0 * 0.017453)},
      {2, rr::kStickingStrength, 7.0e6},
  };
  for (const RealRow& r : reals)
    EXPECT_DOUBLE_EQ(contact_rdat(r.k, r.position), r.value) << r.k << " " << r.position;
  // The degree constant is the stored one: 30 degrees differ from cos(pi/3).
  EXPECT_NE(contact_rdat(2, rr::kEdgeAngleSine), 0.5);
  EXPECT_EQ(ig(kContactWear), 1);
  EXPECT_EQ(ig(kFrictionHeatFlag), 1);
  EXPECT_EQ(ig(kCandidatesPerContactPoint), 30);
  EXPECT_EQ(ig(kGeometryCheckCounter), 100);
  EXPECT_EQ(rg(kSearchBudget), 0.0);
}

// A command whose parts give no contact triangle is never visited by the
// force pass: its critical step is 1e20 from the build on, so the run's
// contact step does not stop the clock at 0.
TEST_F(ContactCommandsTest, CommandWithoutTrianglesDoesNotLimitTheStep) {
  ContactDeck d = two_blocks();
  d.part(3, 1);
  d.add("*CONTACT\n4\n6, 3, 6, 3, 0.0, 2.0e9\n");
  build(d.str());
  ASSERT_EQ(ig(kContactCount), 1);
  ASSERT_EQ(ig(kContactTriangleCount), 0);
  EXPECT_EQ(contact_rdat(1, csup_rdat::kCriticalTimeStep), static_cast<double>(1e20f));
  // At the start time, which takes the first cycle's step too, and later.
  for (double t : {rg(kStartTime), rg(kStartTime) + 1.0e-6}) {
    rg(kCurrentTime) = t;
    compute_contact_time_step_size_();
    EXPECT_GT(rg(kContactTimeStep), 1.0) << t;
  }
}

// "CONTACT_SUPER" is another name of the same command.
TEST_F(ContactCommandsTest, ContactSuperIsReadAsContact) {
  ContactDeck d = two_blocks();
  d.add("*CONTACT_SUPER\n5\n6, 1, 6, 2, 0.0, 2.0e9\n");
  build(d.str());
  ASSERT_EQ(ig(kContactCount), 1);
  EXPECT_EQ(contact_idat(1, csup_idat::kContactId), 5);
  EXPECT_DOUBLE_EQ(contact_rdat(1, csup_rdat::kPenaltyStiffness), 2.0e9);
  EXPECT_EQ(pair(1, 2), 1);
  EXPECT_EQ(ig(kContactTriangleCount), 24);
}

// ---- Part pairs ------------------------------------------------------------------------------

struct PairCase {
  const char* name;
  const char* commands;
  // Expected entries (a, b) for parts 1..3, row a.
  int32_t expected[3][3];
};

class PartPairs : public ContactCommandsTest, public ::testing::WithParamInterface<PairCase> {};

// Every side-1 part a against every side-2 part b writes (a, b) = k and,
// unless one-way, (b, a) = -k, pair after pair; a rigid part gets no entry
// against itself; later commands overwrite.
TEST_P(PartPairs, TableHoldsTheGoverningCommand) {
  ContactDeck d;
  d.part(1, 1).part(2, 1).part(3, 2);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1});
  d.hexahedron(2, {0.0, 0.0, 0.1}, {0.1, 0.1, 0.1});
  d.hexahedron(3, {0.0, 0.0, 0.2}, {0.1, 0.1, 0.1});
  d.add(GetParam().commands);
  build(d.str());
  for (int32_t a = 1; a <= 3; ++a)
    for (int32_t b = 1; b <= 3; ++b)
      EXPECT_EQ(pair(a, b), GetParam().expected[a - 1][b - 1]) << a << ", " << b;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PartPairs,
    ::testing::Values(
        // All against all: each pair is written twice, the later (b, a) = -1
        // of a pair wins over its earlier (a, b) = 1; part 3 is rigid.
        PairCase{"all_against_all_with_a_rigid_part",
                 "*CONTACT\n1\n100, 0, 100, 0, 0.0, 1.0e9\n",
                 {{-1, -1, -1}, {1, -1, -1}, {1, 1, 0}}},
        PairCase{"one_way_writes_only_side_1_against_side_2",
                 "*CONTACT\n1\n6, 1, 6, 2, 0.0, 1.0e9\n0, 0.0, 0, 0\n0, 0, 0, 0.0, 1\n",
                 {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}}},
        PairCase{"two_way_writes_both_directions",
                 "*CONTACT\n1\n6, 1, 6, 2, 0.0, 1.0e9\n",
                 {{0, 1, 0}, {-1, 0, 0}, {0, 0, 0}}},
        // The one-way second and third commands each overwrite one entry
        // and keep the other.
        PairCase{"later_commands_overwrite",
                 "*CONTACT\n1\n6, 1, 6, 2, 0.0, 1.0e9\n"
                 "*CONTACT\n2\n6, 2, 6, 1, 0.0, 1.0e9\n0, 0.0, 0, 0\n0, 0, 0, 0.0, 1\n"
                 "*CONTACT\n3\n6, 1, 6, 2, 0.0, 1.0e9\n0, 0.0, 0, 0\n0, 0, 0, 0.0, 1\n",
                 {{0, 3, 0}, {2, 0, 0}, {0, 0, 0}}},
        PairCase{"rigid_part_against_itself_has_no_entry",
                 "*CONTACT\n1\n6, 3, 6, 3, 0.0, 1.0e9\n*CONTACT\n2\n6, 1, 6, 1, 0.0, 1.0e9\n",
                 {{-2, 0, 0}, {0, 0, 0}, {0, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Particle-domain structure contact -------------------------------------------------------

// The particle domain's structure contact follows the CONTACT commands as
// index ncontact + 1: one-way on its entity, face bit 4, no record, no echo.
class ParticleDomainContact : public ContactCommandsTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(ParticleDomainContact, FollowsTheCommandsWithoutRecordOrEcho) {
  const bool with_contact = GetParam();
  ContactDeck d = two_blocks();
  if (with_contact) d.add("*CONTACT\n4\n6, 2, 6, 2, 0.0, 1.0e9\n");
  prepare(d.str());
  // PARTICLE_DOMAIN: structure entity part 1, structure contact asked for.
  std::vector<int32_t> domain(11, 0);
  domain[0] = 6, domain[1] = 1, domain[8] = 1;
  db_append(db_sub(slot::ip_ikey, kKeywordParticleDomain), domain);
  keyword_record_length(kPoolI, kKeywordParticleDomain) = 11;
  keyword_command_count(kKeywordParticleDomain) = 1;
  contact();
  const int32_t index = with_contact ? 2 : 1;
  EXPECT_EQ(pair(1, 1), index);
  EXPECT_EQ(pair(2, 2), with_contact ? -1 : 0);
  EXPECT_EQ(faces_with_bit(4).size(), 6u);  // the faces of the lower cube
  EXPECT_EQ(faces_with_bit(1).size(), with_contact ? 6u : 0u);
  // Two triangles on each selected face.
  EXPECT_EQ(ig(kContactTriangleCount), with_contact ? 24 : 12);
  int64_t first = 0, next = 0;
  db_pointer_id_("ip_csup_rdat", first, next, "r");
  EXPECT_EQ(db_capacity(kPoolR, first), 100 * (index - 1));
  int32_t echoed = 0;
  for (const std::string& line : info_lines()) echoed += line.rfind("  CONTACT ID", 0) == 0;
  EXPECT_EQ(echoed, with_contact ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, ParticleDomainContact, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "after_a_contact" : "alone");
});

// ---- Interior contact of a part ------------------------------------------------------------

struct InteriorCase {
  const char* name;
  int32_t material_type;
  double damage_model;
  int position;  // part real word set to value (0: none)
  double value;
  int32_t expected;
};

class InteriorContact : public ContactCommandsTest,
                        public ::testing::WithParamInterface<InteriorCase> {};

TEST_P(InteriorContact, PartsThatCanFailInsideMayTouchOnInteriorFaces) {
  ContactDeck d;
  d.part(1, 1).hexahedron(1, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1});
  prepare(d.str());
  const InteriorCase& c = GetParam();
  const int32_t material = part_mid_(1);
  db_at(slot::ip_mat_type, material) = c.material_type;
  db_at(slot::ip_mat_parm, 200LL * (material - 1) + 80) = c.damage_model;
  if (c.position != 0) db_at(slot::ip_part_rdata, c.position) = c.value;
  EXPECT_EQ(csup_check_internal_(1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, InteriorContact,
    ::testing::Values(InteriorCase{"elastic", 1, 0.0, 0, 0.0, 0},
                      InteriorCase{"with_damage_model", 1, 3.0, 0, 0.0, 1},
                      InteriorCase{"erosion_time_step", 1, 0.0, 6, 1e-9, 1},
                      InteriorCase{"negative_erosion_time_step", 1, 0.0, 6, -1e-9, 0},
                      InteriorCase{"geometric_erosion_strain", 1, 0.0, 7, 0.5, 1},
                      InteriorCase{"volumetric_erosion_strain", 1, 0.0, 8, -0.5, 1},
                      InteriorCase{"plastic_strain_limit", 1, 0.0, 9, 2.0, 1},
                      InteriorCase{"rigid_even_with_damage", 4, 3.0, 6, 1e-9, 0},
                      InteriorCase{"jh_ceramic", 20, 0.0, 0, 0.0, 1},
                      InteriorCase{"jhc_concrete", 21, 0.0, 0, 0.0, 1},
                      InteriorCase{"multilayer_orthotropic", 26, 0.0, 0, 0.0, 1},
                      InteriorCase{"jc_field", 29, 0.0, 0, 0.0, 1},
                      InteriorCase{"ceramic", 31, 0.0, 0, 0.0, 1},
                      InteriorCase{"concrete_2017", 34, 0.0, 0, 0.0, 1},
                      InteriorCase{"composite", 36, 0.0, 0, 0.0, 1},
                      InteriorCase{"fabric", 44, 0.0, 0, 0.0, 1},
                      InteriorCase{"concrete_2018", 51, 0.0, 0, 0.0, 1},
                      InteriorCase{"johnson_cook", 2, 0.0, 0, 0.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
