// The set-ups of LOAD_PRESSURE and LOAD_SHEAR on decks read as the start-up
// reads them: the faces each entity selects, the words of the records, the
// load-output records, shadowing and the order of the table.
#include <fstream>
#include <sstream>

#include "face_model.h"
#include "keyword_ids.h"
#include "model/build/build_setup_services.h"

namespace {

class FaceSetup : public FaceModel {
 protected:
  // Two hexahedra in a row along x (tests/decks/face_loads/face_block.k)
  // with the given commands in place of its included file.
  void setup(const std::string& commands) {
    std::ifstream in(std::string(KESTROM_TEST_SOURCE_DIR) + "/decks/face_loads/face_block.k");
    std::stringstream text;
    text << in.rdbuf();
    std::string deck = text.str();
    const std::string include = "*INCLUDE\nload.k\n";
    deck.replace(deck.find(include), include.size(), commands);
    read_deck_text(deck);
    run_build_to_initial_states();
    const int64_t shear = command_count(kKeywordLoadShear);
    const int64_t outputs = ig(kLoadForceCount) + ig(kLoadPressureCount) + shear;
    ensure_array(slot::ip_load_ioutput, 10 * outputs);
    ensure_array(slot::ip_load_routput, 10 * outputs);
    ig(kFaceLoadCount) = 0;
    if (ig(kLoadPressureCount) > 0) {
      init_load_face_(1, sph, requests);
      ensure_array(slot::ip_load_iface, 10LL * ig(kFaceLoadCount));
      ensure_array(slot::ip_load_rface, 10LL * ig(kFaceLoadCount));
      init_load_face_(2, sph, requests);
    }
    if (shear > 0) {
      int32_t records = 0;
      init_load_shear_(1, records);
      ensure_array(slot::ip_load_iface, 10LL * (ig(kFaceLoadCount) + records));
      ensure_array(slot::ip_load_rface, 10LL * (ig(kFaceLoadCount) + records));
      init_load_shear_(2, records);
      shear_records = records;
    }
  }
  static int32_t iword(int32_t r, int w) { return db_at(slot::ip_load_iface, 10LL * (r - 1) + w); }
  static double rword(int32_t r, int w) { return db_at(slot::ip_load_rface, 10LL * (r - 1) + w); }
  static std::vector<int32_t> record_faces() {
    std::vector<int32_t> f;
    for (int32_t r = 1; r <= ig(kFaceLoadCount); ++r) f.push_back(iword(r, 1));
    return f;
  }
  int32_t sph = 0, requests = 0, shear_records = 0;
};

// The faces of each entity type: a face set as it is (also a face between
// the two elements), the exterior faces of a part, a part set, all parts, a
// geometry and a geometry set, in ascending order.
TEST_F(FaceSetup, FacesOfEachEntity) {
  struct Case {
    const char* name;
    std::string card;
    size_t faces;
  };
  const Case cases[] = {
      {"face set", "3, 5, 42", 1},     {"face set with an inner face", "3, 6, 42", 1},
      {"part", "6, 1, 42", 10},        {"part set", "7, 7, 42", 10},
      {"all parts", "100, 0, 42", 10}, {"geometry", "9, 3, 42", 5},
      {"geometry set", "8, 8, 42", 5},
  };
  for (const Case& c : cases) {
    setup("*SET_FACE\n6\n2, 5, 11, 8\n*LOAD_PRESSURE\n" + c.card + "\n");
    const std::vector<int32_t> faces = record_faces();
    EXPECT_EQ(faces.size(), c.faces) << c.name;
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end())) << c.name;
    for (int32_t f : faces) {
      const bool inner = db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f) != 1;
      EXPECT_EQ(inner, std::string(c.name) == "face set with an inner face") << c.name;
    }
    if (std::string(c.name) == "geometry")
      for (int32_t f : faces) EXPECT_GT(db_at(slot::ip_face_center, 3LL * (f - 1) + 1), 0.0101);
    TearDown();
    SetUp();
  }
}

// The words of a pressure record and of its command's load-output record:
// the output records follow those of LOAD_FORCE, an ID of 0 becomes the
// ordinal, a scale of 0 is 1 and an end of 0 no end; a relaxation time asks
// for the contact-activity array.
TEST_F(FaceSetup, PressureRecordWords) {
  setup(
      "*LOAD_FORCE\n0, 1, 1, 42\n*LOAD_PRESSURE\n\"end\"\n17\n3, 5, 42, 2.5, 1.0e-6, 3.0e-6\n"
      "*LOAD_PRESSURE\n6, 1, 42\n1, 0.25\n");
  ASSERT_EQ(ig(kFaceLoadCount), 11);
  const int32_t curve = curve_u2i_(42, 0);
  EXPECT_EQ(iword(1, 1), face_with({1, 4, 10, 7}));
  const int32_t first[10] = {iword(1, 1), curve, 0, 0, 0, 0, 0, 2, 0, 0};
  const double first_r[10] = {2.5, 1.0e-6, 3.0e-6, 0, 0, 0, 0, 0, 0, 0};
  for (int w = 1; w <= 10; ++w) {
    EXPECT_EQ(iword(1, w), first[w - 1]) << w;
    EXPECT_EQ(rword(1, w), first_r[w - 1]) << w;
  }
  for (int32_t r = 2; r <= 11; ++r) {
    EXPECT_EQ(iword(r, 4), 1);
    EXPECT_EQ(iword(r, 8), 3);
    EXPECT_EQ(rword(r, 1), 1.0);
    EXPECT_EQ(rword(r, 3), 1e20);
    EXPECT_EQ(rword(r, 6), 0.25);
  }
  EXPECT_EQ(db_at(slot::ip_load_ioutput, 11), 17);
  EXPECT_EQ(db_at(slot::ip_load_ioutput, 21), 2);
  EXPECT_EQ(requests, 1);
}

// A shadowing coordinate system hides the faces its origin cannot see; the
// records keep the distance of the nearest visible face centre.
TEST_F(FaceSetup, ShadowingKeepsTheFacesTheSourceSees) {
  setup("*LOAD_PRESSURE\n6, 1, 42, 1.0, 0.0, 0.0, 11\n");
  ASSERT_EQ(ig(kFaceLoadCount), 1);
  EXPECT_EQ(iword(1, 1), face_with({1, 4, 10, 7}));
  EXPECT_NEAR(rword(1, 5), 1.0, 1e-12);
}

// Shear records follow the pressure records: kind -1, scale 1, the flow
// curves, no load-output record; a command that selects nothing is taken.
TEST_F(FaceSetup, ShearRecordsFollowThePressureRecords) {
  setup(
      "*CURVE\n43\n0.0, 1.0\n1.0, 2.0\n*LOAD_PRESSURE\n3, 5, 42\n*LOAD_SHEAR\n9, 4, 42\n"
      "*LOAD_SHEAR\n9, 3, 42, 0, 43, 0, 1.0e-6\n");
  ASSERT_EQ(ig(kFaceLoadCount), 6);
  EXPECT_EQ(shear_records, 5);
  EXPECT_EQ(iword(1, 3), 0);
  for (int32_t r = 2; r <= 6; ++r) {
    const int32_t iw[10] = {
        iword(r, 1), curve_u2i_(42, 0), -1, 0, 0, curve_u2i_(43, 0), 0, 0, 0, 0};
    for (int w = 1; w <= 10; ++w) EXPECT_EQ(iword(r, w), iw[w - 1]) << r << " " << w;
    EXPECT_EQ(rword(r, 1), 1.0);
    EXPECT_EQ(rword(r, 2), 1.0e-6);
    EXPECT_EQ(rword(r, 3), 1e20);
  }
}

// Two plates facing a shadowing source: the pressure on both parts loads
// the front face of the large plate only; the small plate behind it gets
// nothing.
TEST_F(FaceSetup, PlateBehindALargerPlateGetsNoLoad) {
  read_deck_text(
      "*KEYWORD\n*TIME\n1.0e-5\n*CURVE\n42\n0.0, 1.0e6\n1.0, 1.0e6\n*MAT_ELASTIC\n"
      "1, 7800.0, 2.0e11, 0.3\n*PART\n\"large\"\n1, 1\n*PART\n\"small\"\n2, 1\n*NODE\n"
      "1, 0.0, 0.0, 0.0\n2, 0.01, 0.0, 0.0\n3, 0.01, 0.1, 0.0\n4, 0.0, 0.1, 0.0\n"
      "5, 0.0, 0.0, 0.1\n6, 0.01, 0.0, 0.1\n7, 0.01, 0.1, 0.1\n8, 0.0, 0.1, 0.1\n"
      "11, 0.05, 0.04, 0.04\n12, 0.06, 0.04, 0.04\n13, 0.06, 0.06, 0.04\n14, 0.05, 0.06, 0.04\n"
      "15, 0.05, 0.04, 0.06\n16, 0.06, 0.04, 0.06\n17, 0.06, 0.06, 0.06\n18, 0.05, 0.06, 0.06\n"
      "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n2, 2, 11, 12, 13, 14, 15, 16, 17, 18\n"
      "*SET_PART\n7\n1, 2\n*COORDINATE_SYSTEM_FIXED\n11, -1.0, 0.05, 0.05\n"
      "1.0, 0.0, 0.0, 0.0, 1.0, 0.0\n*LOAD_PRESSURE\n7, 7, 42, 1.0, 0.0, 0.0, 11\n*END\n");
  run_build_to_initial_states();
  ensure_array(slot::ip_load_ioutput, 10);
  ensure_array(slot::ip_load_routput, 10);
  init_load_face_(1, sph, requests);
  ensure_array(slot::ip_load_iface, 10LL * ig(kFaceLoadCount));
  ensure_array(slot::ip_load_rface, 10LL * ig(kFaceLoadCount));
  init_load_face_(2, sph, requests);
  ASSERT_EQ(ig(kFaceLoadCount), 1);
  EXPECT_EQ(iword(1, 1), face_with({1, 4, 8, 5}));
  EXPECT_NEAR(rword(1, 5), 1.0, 1e-12);
}

}  // namespace
