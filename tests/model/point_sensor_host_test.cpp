// Host element of a point sensor near a face between two elements: the
// element that holds the point, whichever side of the face it lies on.
#include <array>
#include <sstream>
#include <string>

#include "model/build/build_test_support.h"
#include "database.h"
#include "globals.h"
#include "output/sensors/sensor_records.h"

namespace {

class PointSensorHost : public BuildTest {};

// Points a quarter of an element from an inner face, with every other face
// farther away: the sensor stays where the command puts it (to the location
// tolerance), not on the face of the element across it.
TEST_F(PointSensorHost, PointNextToAnInnerFaceStaysInItsElement) {
  const std::array<std::array<double, 3>, 4> points{
      {{1.5, 1.25, 0.5}, {1.5, 0.75, 0.5}, {0.5, 1.5, 1.25}, {1.25, 0.5, 1.5}}};
  std::string text = hexl_block_deck(2);
  text.resize(text.size() - std::string("*END\n").size());
  text.replace(text.find("1, 0\n"), 5, "1, 1\n*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n");
  std::ostringstream sensors;
  for (size_t k = 0; k < points.size(); ++k)
    sensors << "*OUTPUT_SENSOR\n"
            << 10 + k << ", 1, " << points[k][0] << ", " << points[k][1] << ", " << points[k][2]
            << "\n";
  read_deck_text(text + sensors.str() + "*END\n");
  ig(kLogFilesFlag) = 0;
  run_build();
  BuildState state;
  build_geometries_and_sets(state);
  build_contact(state);
  build_loads_outputs(state);
  for (int32_t s = 1; s <= static_cast<int32_t>(points.size()); ++s) {
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(sensors::real_word(s, sensors::kPosition + i), points[s - 1][i], 1e-4)
          << "sensor " << s << " axis " << i;
    EXPECT_EQ(sensors::int_word(s, sensors::kFace), 0) << "sensor " << s;
  }
}

}  // namespace
