// Connector and rebar set-ups of the model build. The model build refuses the
// connector commands until their stages exist, so these report empty results.
#include "connectors_entry.h"

