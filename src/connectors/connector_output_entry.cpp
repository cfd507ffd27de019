// Output services of the connectors and the rebar.
#include "connectors_entry.h"

