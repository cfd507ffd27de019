// Sensor and user-output set-ups called by the model build.
#include "model/build_setup_services.h"

// placeholder: thickness sensors are not read (the model build refuses *OUTPUT_SENSOR_THICKNESS).
void init_output_sensor_thickness_() {}
