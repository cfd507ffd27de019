// The LOAD_AIR_BLAST set-up on small decks built in-process: the records it
// appends to the face-load table (direct, ground image, walls, diffraction),
// the air-blast sensor slots, several commands, the history file and the
// faults it names. The geometries are chosen so that no face hides another.
#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads/air_blast.h"
#include "loads/air_blast_internal.h"
#include "model/build/build_setup_services.h"
#include "model/build/build_test_support.h"
#include "support/scratch_run.h"

namespace {

using Vec = std::array<double, 3>;

// Hexahedron blocks, each its own part, and the commands around them.
class BlastDeck {
 public:
  // A block from corner lo to corner hi with n elements along each axis.
  BlastDeck& block(Vec lo, Vec hi, std::array<int, 3> n = {1, 1, 1}) {
    const int32_t part = ++parts_;
    const int32_t first = nodes_ + 1;
    auto id = [&](int i, int j, int k) { return first + i + (n[0] + 1) * (j + (n[1] + 1) * k); };
    nodes_text_ << "*NODE\n";
    for (int k = 0; k <= n[2]; ++k)
      for (int j = 0; j <= n[1]; ++j)
        for (int i = 0; i <= n[0]; ++i) {
          nodes_text_ << id(i, j, k);
          const int ijk[3] = {i, j, k};
          for (int a = 0; a < 3; ++a)
            nodes_text_ << ", " << lo[a] + (hi[a] - lo[a]) * ijk[a] / n[a];
          nodes_text_ << "\n";
        }
    nodes_ += (n[0] + 1) * (n[1] + 1) * (n[2] + 1);
    parts_text_ << "*PART\n\"p" << part << "\"\n" << part << ", 1\n*ELEMENT_SOLID\n";
    for (int k = 0; k < n[2]; ++k)
      for (int j = 0; j < n[1]; ++j)
        for (int i = 0; i < n[0]; ++i)
          parts_text_ << ++elements_ << ", " << part << ", " << id(i, j, k) << ", "
                      << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k)
                      << ", " << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1) << ", "
                      << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
    return *this;
  }
  BlastDeck& add(const std::string& text) {
    commands_ << text;
    return *this;
  }
  std::string str() const {
    return "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n1, 7800.0, 2.1e11, 0.3\n" +
           nodes_text_.str() + parts_text_.str() + commands_.str() + "*END\n";
  }

 private:
  int32_t parts_ = 0, nodes_ = 0, elements_ = 0;
  std::ostringstream nodes_text_, parts_text_, commands_;
};

// One LOAD_AIR_BLAST command: entity, charge, centre, table, levels, time
// offset option, ground, end time, negative phase option, grazing tolerance.
struct Blast {
  int32_t id = 7, type = 6, entity = 1;
  double charge = 1.8;
  Vec centre{0.0, 0.0, 0.0};
  int32_t table = 0, levels = 0, offset = 0, ground = 0;
  double end = 0.0;
  int32_t negative = 0;
  double graze = 0.0;
  std::string text() const {
    std::ostringstream s;
    s << "*LOAD_AIR_BLAST\n\"charge " << id << "\"\n"
      << id << "\n"
      << type << ", " << entity << ", " << charge << ", " << centre[0] << ", " << centre[1] << ", "
      << centre[2] << ", " << table << ", " << levels << "\n"
      << offset << ", " << ground << ", " << end << ", " << negative << ", " << graze << "\n";
    return s.str();
  }
};

// A fixed coordinate system: origin and the directions of its first two axes.
std::string csys(int32_t id, Vec o, Vec a, Vec b) {
  std::ostringstream s;
  s << "*COORDINATE_SYSTEM_FIXED\n"
    << id << ", " << o[0] << ", " << o[1] << ", " << o[2] << "\n"
    << a[0] << ", " << a[1] << ", " << a[2] << ", " << b[0] << ", " << b[1] << ", " << b[2] << "\n";
  return s.str();
}

// One air-blast record as the set-up leaves it.
struct BlastRecord {
  int32_t face, curve, burst, negative;
  double scale, path, theta, end, charge, offset;
};

class AirBlastSetup : public BuildTest {
 protected:
  // The build up to the sensors, then the air-blast set-up as the model build
  // runs it, with air-blast sensors at the given points written before it.
  void build(const std::string& text, const std::vector<Vec>& sensors = {}) {
    read_deck_text(text);
    run_build();
    BuildState state;
    build_geometries_and_sets(state);
    build_initial_states(state);
    build_contact(state);
    build_loads_outputs(state);
    add_sensors(sensors);
    records_before_ = ig(kFaceLoadCount);
    std::vector<int32_t> counts(static_cast<size_t>(ig(kFaceCount)), 0);
    int32_t records = 0;
    init_load_air_blast_(1, counts, records);
    records_ = records;
    ensure_array(slot::ip_load_iface, 10LL * (records_before_ + records));
    ensure_array(slot::ip_load_rface, 10LL * (records_before_ + records));
    init_load_air_blast_(2, counts, records);
  }
  static void add_sensors(const std::vector<Vec>& points) {
    const int32_t n = static_cast<int32_t>(points.size());
    if (n == 0) return;
    ig(kSensorCount) = n;
    ensure_array(slot::ip_sensor_idata, 20LL * n);
    ensure_array(slot::ip_sensor_rdata, 100LL * n);
    for (int32_t s = 1; s <= n; ++s) {
      db_at(slot::ip_sensor_idata, 20LL * (s - 1) + 1) = 100 + s;
      db_at(slot::ip_sensor_idata, 20LL * (s - 1) + 20) = kAirBlastSensorKind;
      for (int k = 0; k < 3; ++k)
        db_at(slot::ip_sensor_rdata, 100LL * (s - 1) + k + 1) = points[s - 1][k];
    }
  }
  static BlastRecord record(int32_t r) {
    const int64_t b = 10LL * (r - 1);
    auto i = [&](int w) { return db_at(slot::ip_load_iface, b + w); };
    auto x = [&](int w) { return db_at(slot::ip_load_rface, b + w); };
    return {i(1), i(2), i(3), i(9), x(1), x(2), x(3), x(7), x(8), x(9)};
  }
  std::vector<BlastRecord> records() const {
    std::vector<BlastRecord> all;
    for (int32_t r = records_before_ + 1; r <= records_before_ + records_; ++r)
      all.push_back(record(r));
    return all;
  }
  std::vector<BlastRecord> records_of(int32_t face) const {
    std::vector<BlastRecord> list;
    for (const BlastRecord& r : records())
      if (r.face == face) list.push_back(r);
    return list;
  }
  // The exterior face with this centre (to 1e-9).
  static int32_t face_at(Vec c) {
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      if (db_at(slot::ip_face_ext, f) == 0) continue;
      double d = 0.0;
      for (int k = 0; k < 3; ++k)
        d += std::fabs(db_at(slot::ip_face_center, 3LL * f - 2 + k) - c[k]);
      if (d < 1e-9) return f;
    }
    return 0;
  }
  static double slot_word(int32_t sensor, int32_t base, int32_t slot) {
    return db_at(slot::ip_sensor_rdata, 100LL * (sensor - 1) + base + slot);
  }
  // The pressure of all records of a face at time t.
  static double face_pressure(const std::vector<BlastRecord>& list, double t) {
    double p = 0.0;
    for (const BlastRecord& r : list) {
      double b = 0.0;
      p += r.scale *
           air_blast_pressure_(r.charge, r.offset, r.path, b, r.theta, r.burst, t, BlastUnits{});
    }
    return p;
  }

  int32_t records_before_ = 0, records_ = 0;
};
using AirBlastSetupDeathTest = AirBlastSetup;

double distance(Vec a, Vec b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The rows of a command's history file (lines without "#").
std::vector<std::vector<double>> history_rows(int32_t id) {
  std::ifstream in(air_blast_history_name(id));
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::vector<double> row(5, 0.0);
    for (double& v : row) s >> v;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

// A cube seen head-on: its front face alone gets one record, with the words
// the face-load stage reads; the back and the edge-on sides get none.
TEST_F(AirBlastSetup, FaceSeenHeadOnGetsOneDirectRecord) {
  Blast b;
  b.negative = 1;
  build(BlastDeck().block({1.0, -0.05, -0.05}, {1.1, 0.05, 0.05}).add(b.text()).str());
  ASSERT_EQ(records_, 1);
  EXPECT_EQ(ig(kFaceLoadCount), records_before_ + 1);
  const BlastRecord r = records()[0];
  EXPECT_EQ(r.face, face_at({1.0, 0.0, 0.0}));
  EXPECT_EQ(r.curve, 0);     // an air-blast record has no curve
  EXPECT_EQ(r.burst, 0);     // free air
  EXPECT_EQ(r.negative, 1);  // negative phase cut on the direct load
  EXPECT_EQ(r.scale, 1.0);
  EXPECT_DOUBLE_EQ(r.path, 1.0);
  EXPECT_NEAR(r.theta, 0.0, 1e-7);
  EXPECT_EQ(r.end, 1e20);
  EXPECT_EQ(r.charge, 1.8);
  EXPECT_EQ(r.offset, 0.0);
}

// Time offset option 1: the first loaded face sees the shock at model time 0
// (0.46748 ms after the detonation for 1.8 kg at 1 m).
TEST_F(AirBlastSetup, TimeOffsetMovesTheFirstArrivalToZero) {
  Blast b;
  b.offset = 1;
  build(BlastDeck().block({1.0, -0.05, -0.05}, {1.1, 0.05, 0.05}).add(b.text()).str());
  ASSERT_EQ(records_, 1);
  const BlastRecord r = records()[0];
  EXPECT_NEAR(r.offset, 1e-3 * std::exp(-0.7604), 1e-4 * 0.46748e-3);
  double decay = 0.0;
  EXPECT_EQ(air_blast_pressure_(r.charge, r.offset, r.path, decay, r.theta, 0, -1e-9, {}), 0.0);
  EXPECT_NEAR(air_blast_pressure_(r.charge, r.offset, r.path, decay, r.theta, 0, 1e-12, {}),
              1e3 * std::exp(9.006), 1e-3 * 1e3 * std::exp(9.006));
}

// A vertical face centred at ground level, facing the charge, is as far from
// the charge as from its image: the two half-loads of the surface burst sum
// to the full value of the hemispherical surface-burst curves.
TEST_F(AirBlastSetup, GroundImageCompletesTheSurfaceBurst) {
  Blast b;
  b.ground = 3;
  b.charge = 2.0;
  b.centre = {0.0, 0.0, 0.3};
  b.negative = 1;
  build(BlastDeck().block({1.0, -0.05, -0.05}, {1.1, 0.05, 0.05}).add(b.text()).str());
  const int32_t front = face_at({1.0, 0.0, 0.0});
  const std::vector<BlastRecord> list = records_of(front);
  ASSERT_EQ(list.size(), 2u);
  for (const BlastRecord& r : list) {
    EXPECT_EQ(r.burst, 3);
    EXPECT_DOUBLE_EQ(r.path, std::hypot(1.0, 0.3));
  }
  EXPECT_EQ(list[0].negative, 1);  // the direct record
  EXPECT_EQ(list[1].negative, 0);  // the image record
  EXPECT_NEAR(list[0].theta, list[1].theta, 1e-12);
  const double z = std::hypot(1.0, 0.3) / std::cbrt(2.0), cosine = 1.0 / std::hypot(1.0, 0.3);
  const double full =
      1e3 * (blast_incident_kpa(z) + (blast_reflected_kpa(z) - blast_incident_kpa(z)) * cosine);
  const double ta = load_air_blast_time_(z, std::cbrt(2.0));
  EXPECT_NEAR(face_pressure(list, ta * (1.0 + 1e-12)), full, 1e-6 * full);
}

// Walls reflect the charge from the side their normal points to, only where
// the ray from the image meets the rectangle, scaled down by min(L1, L2)/|s|
// for a face farther than min(L1, L2) from the wall along the ray. The
// cube's back face (x = 1) looks at the wall plane x = 0; the charge at
// (2, 1, 0) reaches it over the wall point (0, 1/3, 0), 1.0541 from the face.
TEST_F(AirBlastSetup, WallsReflectInsideTheirRectangle) {
  struct Case {
    const char* name;
    Vec origin, a, b;  // the wall system: origin, first and second axis
    double l1, l2;
    int32_t wall_records;
    double scale;
  };
  const double leg = std::sqrt(1.0 + 1.0 / 9.0);  // face to wall along the ray
  const Case cases[] = {
      {"inside", {0.0, -1.0, -1.0}, {0, 1, 0}, {0, 0, 1}, 2.0, 2.0, 1, 1.0},
      {"outside", {0.0, 0.5, -1.0}, {0, 1, 0}, {0, 0, 1}, 2.0, 2.0, 0, 0.0},
      {"far", {0.0, -0.25, -0.25}, {0, 1, 0}, {0, 0, 1}, 0.8, 0.6, 1, 0.6 / leg},
      {"facing away", {0.0, -1.0, -1.0}, {0, 0, 1}, {0, 1, 0}, 2.0, 2.0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Blast b;
    b.centre = {2.0, 1.0, 0.0};
    b.table = 9;
    std::ostringstream table;
    table << "*TABLE\n9, 3\n5, " << c.l1 << ", " << c.l2 << "\n";
    build(BlastDeck()
              .block({1.0, -0.05, -0.05}, {1.1, 0.05, 0.05})
              .add(csys(5, c.origin, c.a, c.b) + table.str() + b.text())
              .str());
    EXPECT_EQ(records_of(face_at({1.1, 0.0, 0.0})).size(), 1u);  // direct
    const std::vector<BlastRecord> wall = records_of(face_at({1.0, 0.0, 0.0}));
    ASSERT_EQ(static_cast<int32_t>(wall.size()), c.wall_records);
    if (wall.empty()) continue;
    EXPECT_NEAR(wall[0].scale, c.scale, 1e-12);
    EXPECT_NEAR(wall[0].path, std::sqrt(10.0), 1e-12);  // from the image at (-2, 1, 0)
    EXPECT_NEAR(wall[0].theta, std::acos(3.0 / std::sqrt(10.0)), 1e-9);
    EXPECT_EQ(wall[0].negative, 0);
  }
}

// Diffraction around the front edges of a box lit head-on by a distant
// charge: the first row of side faces gets level-1 records turned by 45
// degrees (scale 0.5 (1 + cos 45)), the second row level-2 records turned
// again (that scale once more); a diffraction level of 3 acts as 2.
TEST_F(AirBlastSetup, DiffractionScalesByTheTurn) {
  const double turn = 0.5 * (1.0 + std::cos(std::numbers::pi / 4.0));
  for (int32_t levels : {1, 2, 3}) {
    SCOPED_TRACE(levels);
    TearDown();
    SetUp();
    Blast b;
    b.centre = {-1000.0, 0.0, 0.0};
    b.levels = levels;
    build(BlastDeck().block({1.0, -0.5, -0.5}, {2.0, 0.5, 0.5}, {2, 2, 2}).add(b.text()).str());
    const std::vector<BlastRecord> front = records_of(face_at({1.0, 0.25, 0.25}));
    ASSERT_EQ(front.size(), 1u);
    const std::vector<BlastRecord> row1 = records_of(face_at({1.25, 0.5, 0.25}));
    const std::vector<BlastRecord> row2 = records_of(face_at({1.75, 0.5, 0.25}));
    ASSERT_EQ(row1.size(), 1u);
    EXPECT_NEAR(row1[0].scale, turn, 1e-3);
    EXPECT_NEAR(row1[0].theta, std::numbers::pi / 2.0, 1e-9);  // edge-on
    EXPECT_NEAR(row1[0].path, front[0].path + std::sqrt(0.125), 1e-3);
    EXPECT_EQ(row1[0].negative, 0);
    if (levels == 1) {
      EXPECT_TRUE(row2.empty());
      continue;
    }
    ASSERT_EQ(row2.size(), 1u);
    EXPECT_NEAR(row2[0].scale, turn * turn, 1e-3);
    EXPECT_NEAR(row2[0].path, row1[0].path + std::sqrt(0.125), 1e-3);
    EXPECT_EQ(records_, levels == 2 ? 4 + 8 + 8 : 20);
  }
}

// Air-blast sensor slots, one per source stage in the order the stages run:
// a sensor takes the distance, weight 1, charge and time offset of every
// source it sees; one that sees the charge or its image gets nothing from
// the diffraction slots; a sensor below the ground gets no image slot; a
// wall that faces away still uses its slot.
TEST_F(AirBlastSetup, SensorSlotsFollowTheStages) {
  Blast b;
  b.centre = {0.0, 0.0, 0.5};
  b.ground = 3;
  b.offset = 1;
  b.levels = 1;
  b.table = 9;
  const Vec above{3.0, 2.0, 1.0}, below{3.0, 2.0, -1.0};
  build(BlastDeck()
            .block({1.0, -0.05, 0.0}, {1.1, 0.05, 0.1})
            .add(csys(5, {-1.0, -5.0, 0.0}, {0, 0, 1}, {0, 1, 0}))
            .add(csys(6, {-1.0, -5.0, 0.0}, {0, 1, 0}, {0, 0, 1}))
            .add("*TABLE\n9, 3\n5, 10.0, 10.0\n6, 10.0, 10.0\n")
            .add(b.text())
            .str(),
        {above, below});
  const Vec image{0.0, 0.0, -0.5};
  const double offset = records()[0].offset;
  EXPECT_GT(offset, 0.0);
  // Slots: 1 direct, 2 image, 3-4 wall 5 (faces away), 5-6 wall 6, 7 diffraction.
  EXPECT_NEAR(slot_word(1, kSlotDistance, 1), distance(above, b.centre), 1e-12);
  EXPECT_NEAR(slot_word(1, kSlotDistance, 2), distance(above, image), 1e-12);
  EXPECT_EQ(slot_word(1, kSlotDistance, 3), 0.0);
  EXPECT_EQ(slot_word(1, kSlotDistance, 4), 0.0);
  EXPECT_NEAR(slot_word(1, kSlotDistance, 5), distance(above, {-2.0, 0.0, 0.5}), 1e-12);
  EXPECT_NEAR(slot_word(1, kSlotDistance, 6), distance(above, {-2.0, 0.0, -0.5}), 1e-12);
  EXPECT_EQ(slot_word(1, kSlotDistance, 7), 0.0);
  for (int32_t k : {1, 2, 5, 6}) {
    EXPECT_EQ(slot_word(1, kSlotWeight, k), 1.0) << k;
    EXPECT_EQ(slot_word(1, kSlotCharge, k), 1.8) << k;
    EXPECT_EQ(slot_word(1, kSlotTimeOffset, k), offset) << k;
  }
  EXPECT_EQ(slot_word(1, kSlotWeight, 7), 0.0);
  // Below the ground: the charge, no image.
  EXPECT_NEAR(slot_word(2, kSlotDistance, 1), distance(below, b.centre), 1e-12);
  EXPECT_EQ(slot_word(2, kSlotDistance, 2), 0.0);
  EXPECT_EQ(slot_word(2, kSlotWeight, 2), 0.0);
}

TEST(AirBlastSensorData, SlotsAboveTwelveAreNotRecorded) {
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
  ig(kSensorCount) = 2;
  db_expand(slot::ip_sensor_idata, 40);
  db_expand(slot::ip_sensor_rdata, 200);
  db_at(slot::ip_sensor_idata, 20) = kAirBlastSensorKind;
  db_at(slot::ip_sensor_idata, 40) = 1;  // a sensor of another kind
  for (int32_t s = 1; s <= 2; ++s)
    for (int32_t k = 1; k <= 12; ++k) {
      sensor_slot_word(s, kSlotDistance, k) = 5.0;
      sensor_slot_word(s, kSlotWeight, k) = 1.0;
    }
  const std::vector<int32_t> none{0, 0}, flagged{1, 0};
  set_sensor_air_blast_data_(none, 13, 3.0, 0.5);
  for (int32_t k = 1; k <= 12; ++k) EXPECT_EQ(sensor_slot_word(1, kSlotCharge, k), 0.0);
  set_sensor_air_blast_data_(none, 12, 3.0, 0.5);
  EXPECT_EQ(sensor_slot_word(1, kSlotCharge, 12), 3.0);
  EXPECT_EQ(sensor_slot_word(1, kSlotTimeOffset, 12), 0.5);
  EXPECT_EQ(sensor_slot_word(2, kSlotCharge, 12), 0.0);
  set_sensor_air_blast_data_(flagged, 4, 3.0, 0.5);
  EXPECT_EQ(sensor_slot_word(1, kSlotDistance, 4), 0.0);
  EXPECT_EQ(sensor_slot_word(1, kSlotWeight, 4), 0.0);
  EXPECT_EQ(sensor_slot_word(1, kSlotCharge, 4), 0.0);
  EXPECT_EQ(sensor_slot_word(2, kSlotDistance, 4), 5.0);
  db_reset_();
}

// Several commands: each finds its faces, lights and diffracts with stores of
// its own, so together they leave every face the records each leaves alone,
// those of the earlier command first; the sensor slots run on.
TEST_F(AirBlastSetup, CommandsActAsEachAlone) {
  Blast front, side;
  front.centre = {-1000.0, 0.0, 0.0};
  front.levels = 1;
  side.id = 8;
  side.centre = {1.5, 1000.0, 0.0};
  side.levels = 2;
  auto deck = [&](const std::string& commands) {
    return BlastDeck().block({1.0, -0.5, -0.5}, {2.0, 0.5, 0.5}, {2, 2, 2}).add(commands).str();
  };
  const Vec sensor{1.5, 2.0, 0.0};
  auto per_face = [&] {
    std::vector<std::vector<BlastRecord>> faces(static_cast<size_t>(ig(kFaceCount)) + 1);
    for (const BlastRecord& r : records()) faces[r.face].push_back(r);
    return faces;
  };
  build(deck(front.text()), {sensor});
  const auto alone_front = per_face();
  const double front_slot1 = slot_word(1, kSlotDistance, 1);
  TearDown();
  SetUp();
  build(deck(side.text()), {sensor});
  const auto alone_side = per_face();
  const double side_slot1 = slot_word(1, kSlotDistance, 1);
  TearDown();
  SetUp();
  build(deck(front.text() + side.text()), {sensor});
  const auto both = per_face();
  ASSERT_EQ(both.size(), alone_front.size());
  int32_t side_records = 0;
  for (size_t f = 1; f < both.size(); ++f) {
    std::vector<BlastRecord> expected = alone_front[f];
    expected.insert(expected.end(), alone_side[f].begin(), alone_side[f].end());
    side_records += static_cast<int32_t>(alone_side[f].size());
    ASSERT_EQ(both[f].size(), expected.size()) << "face " << f;
    for (size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(both[f][k].scale, expected[k].scale);
      EXPECT_EQ(both[f][k].path, expected[k].path);
      EXPECT_EQ(both[f][k].theta, expected[k].theta);
    }
  }
  EXPECT_GT(side_records, 4);  // the side charge diffracts too
  // Slots: 1 direct and 2 diffraction of the first command, 3 direct of the second.
  EXPECT_EQ(slot_word(1, kSlotDistance, 1), front_slot1);
  EXPECT_EQ(slot_word(1, kSlotDistance, 3), side_slot1);
}

// Commands that move the time origin share one: the first arrival over all
// of them, in every record and every sensor slot; the echo shows each
// command's own arrival and the common offset.
TEST_F(AirBlastSetup, CommandsShareOneTimeOrigin) {
  Blast near, far;
  near.offset = far.offset = 1;
  far.id = 8;
  far.centre = {-1.0, 0.0, 0.0};
  build(
      BlastDeck().block({1.0, -0.05, -0.05}, {1.1, 0.05, 0.05}).add(far.text() + near.text()).str(),
      {{0.0, 1.0, 0.0}});
  const double first = 1e-3 * std::exp(-0.7604);  // 1.8 kg at 1 m
  ASSERT_EQ(records_, 2);
  for (const BlastRecord& r : records()) EXPECT_NEAR(r.offset, first, 1e-4 * first);
  for (int32_t k = 1; k <= 2; ++k)
    EXPECT_NEAR(slot_word(1, kSlotTimeOffset, k), first, 1e-4 * first);
  const std::vector<std::string> info = info_lines();
  std::vector<std::string> arrivals, offsets;
  for (const std::string& line : info) {
    if (line.rfind("  Arrival time", 0) == 0) arrivals.push_back(line.substr(30));
    if (line.rfind("  Time offset", 0) == 0) offsets.push_back(line.substr(30));
  }
  ASSERT_EQ(arrivals.size(), 2u);
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_NE(arrivals[0], arrivals[1]);  // 2 m, then 1 m
  EXPECT_EQ(offsets[0], arrivals[1]);
  EXPECT_EQ(offsets[1], arrivals[1]);
}

// Faults of a command stop the run naming it, the card line and field.
TEST_F(AirBlastSetupDeathTest, FaultsStopNamingTheCommand) {
  struct Case {
    const char* name;
    std::string commands;
    const char* message;
  };
  Blast ground, charge, no_charge, type, part, table, csys_wall, columns, mixed, mixed_second;
  ground.ground = 4;
  charge.charge = -1.0;
  no_charge.charge = 0.0;
  type.type = 4;
  part.entity = 77;
  table.table = 3;
  csys_wall.table = 9;
  columns.table = 10;
  mixed.offset = 1;
  mixed_second.id = 8;
  const std::string tables = "*TABLE\n9, 3\n44, 1.0, 1.0\n*TABLE\n10, 2\n1, 1.0\n";
  const Case cases[] = {
      {"ground without an axis", ground.text(), "Invalid value"},
      {"negative charge", charge.text(), "Invalid value"},
      {"charge of no mass", no_charge.text(), "Invalid value"},
      {"entity type without faces", type.text(), "Invalid entity type"},
      {"unknown part", part.text(), "Invalid part ID"},
      {"unknown table", table.text(), "Invalid table ID"},
      {"unknown wall system", tables + csys_wall.text(), "Invalid coordinate system ID"},
      {"wall table without lengths", tables + columns.text(), "Invalid number of data columns"},
      {"mixed time origins", mixed.text() + mixed_second.text(), "Invalid value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string deck =
        BlastDeck().block({1.0, -0.05, -0.05}, {1.1, 0.05, 0.05}).add(c.commands).str();
    EXPECT_STOP_SAYING(build(deck),
                       testing::ContainsRegex(std::string("LOAD_AIR_BLAST[^\n]*\n.*") + c.message));
  }
}

// The history file of the free-field shock front: 101 rows from the
// detonation to the termination time; with a ground (a surface burst of
// 1 kg) the front stands at 1 m when the curves give it arrived there.
TEST_F(AirBlastSetup, HistoryFileTracesTheFront) {
  Blast b;
  b.charge = 1.0;
  b.ground = 3;
  b.centre = {0.0, 0.0, 0.5};
  const double ta = 1e-3 * std::exp(-0.7604);  // arrival at Z = 1
  std::ostringstream time;
  time.precision(17);
  time << "*TIME\n" << 100.0 * ta << ", 0.0, 0.0, 0.001\n";
  std::string text = BlastDeck().block({1.0, -0.05, 0.0}, {1.1, 0.05, 0.1}).add(b.text()).str();
  text.replace(text.find("*TIME\n0.01, 0.0, 0.0, 0.001\n"), 28, time.str());
  build(text);
  const std::vector<std::vector<double>> rows = history_rows(7);
  ASSERT_EQ(rows.size(), 101u);
  for (double v : rows[0]) EXPECT_EQ(v, 0.0);
  EXPECT_NEAR(rows[1][0], ta, 1e-4 * ta);
  EXPECT_NEAR(rows[1][1], 1.0, 1e-3);                               // radius
  EXPECT_NEAR(rows[1][2], 1e3 * std::exp(9.006), 1e-3 * 8.152e6);   // reflected
  EXPECT_NEAR(rows[1][3], 1e3 * std::exp(7.2106), 1e-3 * 1.354e6);  // incident
  // Front speed: one step of Z over the arrival-time step, 1 / (ta 1.8058).
  EXPECT_NEAR(rows[1][4], 1.0 / (ta * 1.8058), 2e-3 * 1184.6);
  for (size_t k = 2; k < rows.size(); ++k) EXPECT_GT(rows[k][1], rows[k - 1][1]);
}

// With the time origin at the first arrival the rows span the run, timed
// from the detonation: from the arrival to the arrival plus the end time,
// also when the run is shorter than the arrival time.
TEST_F(AirBlastSetup, HistoryOfAMovedTimeOriginSpansTheRun) {
  Blast b;
  b.offset = 1;
  std::string text = BlastDeck().block({1.0, -0.05, -0.05}, {1.1, 0.05, 0.05}).add(b.text()).str();
  text.replace(text.find("*TIME\n0.01,"), 11, "*TIME\n1e-4,");
  build(text);
  const std::vector<std::vector<double>> rows = history_rows(7);
  ASSERT_EQ(rows.size(), 101u);
  const double ta = 1e-3 * std::exp(-0.7604);
  EXPECT_NEAR(rows.front()[0], ta, 1e-4 * ta);
  EXPECT_NEAR(rows.back()[0], ta + 1e-4, 1e-4 * ta);
  for (size_t k = 1; k < rows.size(); ++k) EXPECT_GT(rows[k][0], rows[k - 1][0]);
}

// A run without a set end (a termination function sets the end time to 1e20)
// still gets its rows: the front search jumps over the range where the
// arrival time grows linearly instead of stepping through it.
TEST_F(AirBlastSetup, HistoryWithoutAnEndTimeEnds) {
  Blast b;
  std::string text = BlastDeck().block({1.0, -0.05, -0.05}, {1.1, 0.05, 0.05}).add(b.text()).str();
  text.replace(text.find("*TIME\n0.01,"), 11, "*TIME\n1e20,");
  build(text);
  const std::vector<std::vector<double>> rows = history_rows(7);
  ASSERT_EQ(rows.size(), 101u);
  for (size_t k = 2; k < rows.size(); ++k) {
    EXPECT_GT(rows[k][0], rows[k - 1][0]);
    EXPECT_GT(rows[k][1], rows[k - 1][1]);
  }
}

TEST_F(AirBlastSetup, NoHistoryFileWithoutLogs) {
  Blast b;
  b.id = 12;
  const std::string deck =
      BlastDeck().block({1.0, -0.05, -0.05}, {1.1, 0.05, 0.05}).add(b.text()).str();
  std::remove(air_blast_history_name(12).c_str());
  read_deck_text(deck);
  ig(kLogFilesFlag) = 0;
  run_build();
  BuildState state;
  build_geometries_and_sets(state);
  build_initial_states(state);
  build_contact(state);
  build_loads_outputs(state);
  std::vector<int32_t> counts(static_cast<size_t>(ig(kFaceCount)), 0);
  int32_t records = 0;
  init_load_air_blast_(1, counts, records);
  ensure_array(slot::ip_load_iface, 10LL * (ig(kFaceLoadCount) + records));
  ensure_array(slot::ip_load_rface, 10LL * (ig(kFaceLoadCount) + records));
  init_load_air_blast_(2, counts, records);
  EXPECT_EQ(records, 1);
  EXPECT_FALSE(std::ifstream(air_blast_history_name(12)).good());
}
