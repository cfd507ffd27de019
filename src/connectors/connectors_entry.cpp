// Connector, rigid-body, weld and bolt stages called by the time loop.
#include "connectors_entry.h"

#include "globals.h"
#include "model/build/build_placeholders.h"
