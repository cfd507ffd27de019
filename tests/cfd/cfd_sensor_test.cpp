// CFD point sensors and the impulse level on hand-filled gas fields: the
// zero-pressure neighbour search, a Lagrangian sensor put back on a closed
// face (not on an open one), and the level in decibels of one physical
// impulse field in SI and in mm-ms-kg.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cfd/cfd_records.h"
#include "cfd/step/cfd_driver.h"
#include "cfd_entry.h"
#include "cfd_test_support.h"

namespace {

using cfd_test::deck;
using cfd_test::domain;

constexpr int kSensorIntWords = 20, kSensorRealWords = 100, kSensorTypeCfd = 6;

std::string sensor(int id, double x, double y, double z, int lagrangian = 0) {
  return "*OUTPUT_SENSOR\n\"s" + std::to_string(id) + "\"\n" + std::to_string(id) + ", -10, " +
         std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) +
         ", 0, 0, 0, " + std::to_string(lagrangian) + "\n";
}

// The gas domain's build with the sensor set-up in its place.
class CfdSensors : public cfd_test::CfdSetup {
 protected:
  CfdSensors() { with_outputs = true; }
};

// The real words of the CFD sensor of ID id.
double* sensor_reals(int32_t id) {
  for (int32_t s = 0; s < ig(kSensorCount); ++s) {
    const int32_t* w = &db_at(slot::ip_sensor_idata, int64_t{kSensorIntWords} * s + 1);
    if (w[19] == kSensorTypeCfd && w[0] == id)
      return &db_at(slot::ip_sensor_rdata, int64_t{kSensorRealWords} * s + 1);
  }
  ADD_FAILURE() << "no CFD sensor " << id;
  static double none[kSensorRealWords];
  return none;
}

// Cell (i, j, k), 1-based, of a 4 x 4 x 4 grid.
int64_t cell(int i, int j, int k) {
  return i + 4 * (j - 1) + 16 * (k - 1);
}

}  // namespace

// A sensor whose cell holds no pressure (a blocked or empty cell) reads the
// largest pressure of the 27 cells around it, nothing farther.
TEST_F(CfdSensors, SensorInAnEmptyCellReadsItsLargestNeighbour) {
  build(deck(domain("0, 0, 0, 1, 1, 1", 0.25) + sensor(1, 0.3, 0.3, 0.3) +
             sensor(2, 0.6, 0.6, 0.6)));
  const float p0 = db_at(slot::ip_cfd_rdata, cfd::rdata::kAmbientPressure);
  db_at(slot::ip_cfd_pres, cell(2, 2, 2)) = 0.0f;
  db_at(slot::ip_cfd_pres, cell(3, 2, 2)) = 2e5f;
  db_at(slot::ip_cfd_pres, cell(1, 1, 1)) = 3e5f;  // a corner neighbour
  db_at(slot::ip_cfd_pres, cell(4, 4, 4)) = 9e5f;  // two cells away
  db_at(slot::ip_cfd_pres, cell(3, 3, 3)) = 1.5e5f;
  cfd_sensor_(1e-9f);  // the readings alone (a sensor that does not move)
  EXPECT_DOUBLE_EQ(sensor_reals(1)[40], -(3e5 - double(p0)));
  // A sensor in a cell that holds pressure reads its own cell.
  EXPECT_DOUBLE_EQ(sensor_reals(2)[40], -(1.5e5 - double(p0)));
}

// A Lagrangian sensor that left the domain through a closed face is put
// back on it and keeps only the velocity away from it; beyond an open face
// it moves on with its cell's velocity.
TEST_F(CfdSensors, LagrangianSensorIsPutBackOnAClosedFaceOnly) {
  build(deck(domain("0, 0, 0, 1, 1, 1", 0.25, "", "1, 0, 0, 0, 0, 0") +
             sensor(1, 0.1, 0.5, 0.5, 1) + sensor(2, 0.9, 0.5, 0.5, 1)));
  const int64_t cells = 64;
  for (int64_t c = 0; c < cells; ++c) {
    db_at(slot::ip_cfd_velo, 4 * c + 1) = -5.0f;
    db_at(slot::ip_cfd_velo, 4 * c + 2) = 2.0f;
    db_at(slot::ip_cfd_velo, 4 * c + 3) = 0.0f;
  }
  double* closed = sensor_reals(1);
  double* open = sensor_reals(2);
  closed[0] = -0.1;  // beyond the closed face x = 0
  cfd_sensor_(0.01f);
  EXPECT_DOUBLE_EQ(closed[0], 0.0);  // on the face, its velocity into the wall dropped
  EXPECT_NEAR(closed[1], 0.5 + 2.0 * 0.01, 1e-7);  // tau in float
  EXPECT_DOUBLE_EQ(closed[2], 0.5);
  // Moving with its cell towards x = 0 and beyond the open face x = 1 after
  // a long step: it goes on.
  EXPECT_NEAR(open[0], 0.9 - 5.0 * 0.01, 1e-7);  // tau in float
  open[0] = 1.2;
  cfd_sensor_(0.01f);
  EXPECT_NEAR(open[0], 1.2 - 0.05, 1e-7);  // tau in float
}

// One impulse field, 400 Pa s accumulated over 0.02 s, gives the same level
// 20 log10(I pi/2 / (2e-5 Pa T)) in SI and in mm-ms-kg.
TEST_F(CfdSensors, ImpulseLevelIsThePhysicalFieldsInEveryUnitSystem) {
  struct Case {
    const char* units;
    double pressure, time;  // model units per SI unit
  } cases[] = {{"SI", 1.0, 1.0}, {"MMKGMS", 1e-9, 1e3}};
  const double impulse = 400.0, span = 0.02;
  const double level = 20.0 * std::log10(impulse * 1.5707964 / (2e-5 * span));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.units);
    reset_build();
    const double unit = std::string(k.units) == "SI" ? 1.0 : 1e3;  // model length per metre
    build(deck(domain("0, 0, 0, " + std::to_string(unit) + ", " + std::to_string(unit) + ", " +
                          std::to_string(unit),
                      0.25 * unit),
               std::string("*UNIT_SYSTEM\n") + k.units + "\n"));
    ig(kCfdOn) = 1;
    db_at(slot::ip_cfd_idata, cfd::idata::kImpulseOutputOn) = 1;
    db_at(slot::ip_cfd_rdata, cfd::rdata::kImpulseTime) = static_cast<float>(span * k.time);
    auto db = db_view(slot::ip_cfd_db);
    ASSERT_GE(db.size(), 64u);
    for (int64_t c = 0; c < 64; ++c) db[c] = 0.0f;
    db[5] = static_cast<float>(impulse * k.pressure * k.time);
    cfd_db_end_();
    EXPECT_NEAR(db_at(slot::ip_cfd_pres, 6), level, 1e-4);
    // Cells without impulse keep their pressure.
    EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_pres, 1),
                    db_at(slot::ip_cfd_rdata, cfd::rdata::kAmbientPressure));
  }
}
