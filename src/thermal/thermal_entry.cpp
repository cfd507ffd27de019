// Heat-transfer stages called by the time loop.
#include "thermal_entry.h"

// placeholder: heat transfer is not built yet (the model build refuses thermal commands).
void thermal_() {}
// placeholder: heat transfer is not built yet.
void thermal_contact_() {}
