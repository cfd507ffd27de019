// Sensor and user-output set-ups called by the model build.
#include "model/build_setup_services.h"

// placeholder: thickness sensors are not read (the model build refuses *OUTPUT_SENSOR_THICKNESS).
void init_output_sensor_thickness_() {}
// placeholder: no collection list (the model build refuses *OUTPUT_USER_COLLECTION).
void init_output_user_collection_(int32_t pass, int32_t& length) {
  if (pass == 1) length = 0;
}
