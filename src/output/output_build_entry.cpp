// Special-output set-ups of the model build; the model build refuses their
// commands until the outputs exist.
#include "output_entry.h"

// placeholder: EXPORT_PRESSURE is not read; no face is selected.
void init_blast_export_function_() {}
// placeholder: OUTPUT_SENSOR_EXTENDED is not read.
void init_sensor_extended_() {}
