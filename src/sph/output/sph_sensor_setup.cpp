// Model-build checks of the SPH sensor commands, so that no sensor stops a
// run at its first output or reports a value it cannot measure, and the
// member lists of the state sensors.
#include <cmath>
#include <string>
#include <string_view>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "loads.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "sph/output/sph_output.h"
#include "sph/output/sph_output_internal.h"

int32_t command_integer(int32_t keyword_id, int64_t k);
double command_real(int32_t keyword_id, int64_t k);

namespace {

void refuse(int32_t kw, int32_t k, int32_t line, int32_t field, const std::string& note,
            int32_t message) {
  if (!note.empty()) error_note_(note);
  error0_(kw, k, line, field, message, 1);
}

// Sensor IDs are not 0 (the evaluation ends its list at an ID 0, so later
// commands would be left out unseen) and the geometries exist. Some sensor
// keywords have no message name, so the note names the command.
void check_ids_and_geometries(int32_t kw, std::string_view name, int ints, bool geometry) {
  for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
    const int64_t base = int64_t{ints} * (k - 1);
    if (command_integer(kw, base + 1) == 0)
      refuse(kw, k, 0, 1,
             " *" + std::string(name) + ": a sensor ID of 0 would end the list of sensors.",
             kMsgInvalidValue);
    if (geometry) {
      int32_t id = command_integer(kw, base + 2), type = 0;
      GeoRecord record{};
      get_geo_data_(id, type, record, kw);
    }
  }
}

void check_limit(int32_t kw, int32_t limit, const std::string& note) {
  if (keyword_command_count(kw) > limit) refuse(kw, limit + 1, 0, 0, note, kMsgInvalidNumber);
}

}  // namespace

void sph_sensor_setup_() {
  check_ids_and_geometries(kKeywordSphSensorPressure, "SPH_SENSOR_PRESSURE", kSphPressureInts,
                           true);
  check_ids_and_geometries(kKeywordSphSensorWaterLevel, "SPH_SENSOR_WATER_LEVEL",
                           kSphWaterLevelInts, true);
  check_ids_and_geometries(kKeywordSphSensorFlow, "SPH_SENSOR_FLOW", kSphFlowInts, false);
  check_ids_and_geometries(kKeywordSphSensorState, "SPH_SENSOR_STATE", kSphStateInts, true);
  // The water level is measured along the first gravity load.
  if (keyword_command_count(kKeywordSphSensorWaterLevel) > 0) {
    const int32_t axis = gravity_direction(1);
    if (axis < 1 || axis > 3)
      refuse(kKeywordSphSensorWaterLevel, 1, 0, 0,
             " The water level is measured along the first *LOAD_GRAVITY, and the deck has "
             "none.",
             kMsgCommandNotAvailable);
  }
  check_limit(kKeywordSphSensorFlow, kSphFlowSensorLimit,
              " No more than 4 SPH_FLOW_SENSORS allowed.");
  check_limit(kKeywordSphSensorState, kSphStateSensorLimit,
              " No more than 1000 SENSORS allowed (*SPH_SENSOR_STATE).");
  // A flow disc needs a direction.
  for (int32_t k = 1; k <= keyword_command_count(kKeywordSphSensorFlow); ++k) {
    const int64_t base = int64_t{kSphFlowReals} * (k - 1);
    double nn = 0.0;
    for (int a = 5; a <= 7; ++a) nn += std::pow(command_real(kKeywordSphSensorFlow, base + a), 2);
    if (!(nn > 0.0))
      refuse(kKeywordSphSensorFlow, k, 0, 6, " *SPH_SENSOR_FLOW: the disc normal is zero.",
             kMsgInvalidValue);
  }
  // Only the first shaped-charge command is evaluated: a second is refused.
  constexpr int32_t kc = kKeywordSphSensorShapedCharge;
  const int32_t charges = keyword_command_count(kc);
  if (charges > 1) refuse(kc, 2, 0, 0, "", kMsgMultipleCommandsNotAllowed);
  if (charges == 1) {
    // The part, direction and bins are on the command's second card.
    part_u2i_(command_integer(kc, 2), kc);
    if (command_integer(kc, 3) < 1)
      refuse(kc, 1, 2, 5, " *SPH_SENSOR_SHAPED_CHARGE: the jet needs at least one bin.",
             kMsgInvalidValue);
    double dd = 0.0;
    for (int a = 1; a <= 3; ++a) dd += std::pow(command_real(kc, a), 2);
    if (!(dd > 0.0))
      refuse(kc, 1, 2, 2, " *SPH_SENSOR_SHAPED_CHARGE: the jet direction is zero.",
             kMsgInvalidValue);
  }
  const int32_t states = keyword_command_count(kKeywordSphSensorState);
  const slot::I members = sph_output::state_member_slot();
  const int64_t need = int64_t{kSphStateMemberLimit} * states;
  const int64_t have = db_capacity(kPoolI, members);
  if (need > have) db_expand(members, need - have);
}
