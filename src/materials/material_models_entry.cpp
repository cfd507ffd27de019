// Material-model stages called by the time loop.
#include "materials_entry.h"

// placeholder: the powder-burn model is not built yet (the model build refuses *POWDER_BURN).
void slowburn_(int32_t phase) {}
