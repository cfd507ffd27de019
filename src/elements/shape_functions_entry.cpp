// Services of the solid element families used by the time loop.
#include "elements_entry.h"

// placeholder: solid elements are not built yet (the model build refuses them).
void init_geo_update_free_() {}
