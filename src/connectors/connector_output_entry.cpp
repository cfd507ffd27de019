// Output services of the connectors and the rebar.
#include "connectors_entry.h"

// placeholder: rebar sensors are not built yet; no rows.
void rebar_sensor_() {}
// placeholder: rebar is not built yet; no rows.
void rebar_ascii_output_() {}
