// Connector, rigid-body, weld and bolt stages called by the time loop.
#include "connectors_entry.h"

#include "globals.h"
#include "model/build_placeholders.h"

// placeholder: self-piercing rivets are not built yet.
void spr_() {}
// placeholder: spot welds are not built yet.
void spot_weld_forces_() {}
// placeholder: self-piercing rivets are not built yet.
void spr_energy_update_() {}
