// Sensor services in process: kinds, counts and streams by part field, and
// the summed pressure of an air-blast sensor record.
#include "output/sensors/sensor_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "database.h"
#include "globals.h"
#include "loads/air_blast.h"
#include "output/sensors/sensor_setup.h"
#include "units_system.h"

namespace {

TEST(SensorKinds, PartFieldsSelectKindAndStream) {
  struct Case {
    int32_t field, kind, stream;
  };
  const Case cases[] = {
      {3, 1, 109},   {0, 1, 109},  {-7, 2, 121}, {-8, 3, 123}, {-9, 4, 136},
      {-10, 6, 158}, {-6, 7, 158}, {-5, 0, 0},   {-11, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sensors::sensor_kind_of_field(c.field), c.kind) << c.field;
    EXPECT_EQ(sensors::sensor_stream_of_kind(c.kind), c.stream) << c.field;
  }
}

TEST(SensorKinds, CountsLeaveEveryOtherFieldToTheFiniteElementSensors) {
  const std::vector<int32_t> fields{1, 0, -7, -8, -8, -9, -10, -6, -3};
  const sensors::SensorKindCounts n = sensors::count_sensor_kinds(fields);
  EXPECT_EQ(n.particle, 1);
  EXPECT_EQ(n.rebar, 2);
  EXPECT_EQ(n.sph, 1);
  EXPECT_EQ(n.cfd, 2);
  EXPECT_EQ(n.fe, 3);  // 1, 0 and the field -3 that selects no kind
}

// One sensor record (ID 4) of the air-blast kind.
class SensorRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    unit_system_scale_factors_();  // no unit system: SI factors of 1
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
    ig(kSensorCount) = 1;
    db_expand(slot::ip_sensor_idata, 20);
    db_expand(slot::ip_sensor_rdata, 100);
    sensors::int_word(1, sensors::kId) = 4;
    sensors::int_word(1, sensors::kKind) = sensors::kKindAirBlast;
  }
  void TearDown() override { db_reset_(); }
  // Slot a (1..12): stand-off, weight, charge mass, time offset.
  void slot(int a, double r, double w, double mass, double offset) {
    sensors::real_word(1, 50 + a) = r;
    sensors::real_word(1, 62 + a) = w;
    sensors::real_word(1, 74 + a) = mass;
    sensors::real_word(1, 86 + a) = offset;
  }
};

// 1.8 kg at 1 m: nothing before the arrival at 0.4675 ms, then the incident
// peak of 1.354 MPa.
TEST_F(SensorRecord, OneSlotGivesTheIncidentPressure) {
  slot(1, 1.0, 1.0, 1.8, 0.0);
  EXPECT_EQ(air_blast_sensor_pressure_(1, 0.4670e-3), 0.0);
  double arrival = 0.4670e-3;
  while (air_blast_sensor_pressure_(1, arrival) == 0.0) arrival += 1e-9;
  EXPECT_NEAR(arrival, 0.4675e-3, 0.00005e-3);
  EXPECT_NEAR(air_blast_sensor_pressure_(1, arrival), 1.354e6, 500.0);  // to the digits given
}

// Slots of weight 0 add nothing; weights scale their slot's pressure.
TEST_F(SensorRecord, WeightsScaleAndZeroWeightsDrop) {
  slot(1, 1.0, 1.0, 1.8, 0.0);
  const double one = air_blast_sensor_pressure_(1, 0.6e-3);
  ASSERT_GT(one, 0.0);
  slot(2, 1.0, 0.0, 1.8, 0.0);
  slot(12, 1.0, 0.5, 1.8, 0.0);
  EXPECT_NEAR(air_blast_sensor_pressure_(1, 0.6e-3), 1.5 * one, 1e-9 * one);
}

// Queries by ID: an unknown ID gives temperature 0; a sensor of another
// kind or without host element gives history value 0.
TEST_F(SensorRecord, QueriesOfOtherKindsAndUnknownIdsGiveZero) {
  sensors::real_word(1, sensors::kTemperature) = 300.0;
  EXPECT_EQ(get_sensor_temperature_(4, 1), 300.0);
  EXPECT_EQ(get_sensor_temperature_(1, 0), 300.0);
  EXPECT_EQ(get_sensor_temperature_(5, 1), 0.0);
  EXPECT_EQ(get_sensor_temperature_(0, 0), 0.0);
  EXPECT_EQ(get_history_variable_sensor_(1, 1), 0.0);  // air blast
  sensors::int_word(1, sensors::kKind) = sensors::kKindRebar;
  EXPECT_EQ(get_history_variable_sensor_(1, 1), 0.0);
  sensors::int_word(1, sensors::kKind) = sensors::kKindFiniteElement;
  EXPECT_EQ(get_history_variable_sensor_(1, 1), 0.0);  // no host element
  EXPECT_EQ(get_history_variable_sensor_(2, 1), 0.0);  // no such record
  EXPECT_EQ(sensor_history_builtin_(9, 1), 0.0);       // "hists" of an unknown ID
}

}  // namespace
