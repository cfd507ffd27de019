// Sheet thickness for the result frames.
#include "mesh_entry.h"

// placeholder: forming output is not built yet; no sheet thickness is computed.
void compute_sheet_thickness_() {}
