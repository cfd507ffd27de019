// Heat-transfer stages called by the time loop.
#include "thermal_entry.h"
#include "model/build_placeholders.h"

// placeholder: heat transfer is not built yet (the model build refuses thermal commands).
void thermal_() {}
// placeholder: heat transfer is not built yet.
void thermal_contact_() {}
// placeholder: initial temperatures are not set (the model build refuses *INITIAL_TEMPERATURE).
void init_temperature_() {}
