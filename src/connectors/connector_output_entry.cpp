// Output services of the connectors and the rebar.
#include "connectors_entry.h"

// placeholder: bolt failure is not built yet; no bolt rows.
void bolt_failure_() {}
