// Connector and rebar set-ups of the model build. The model build refuses the
// connector commands until their stages exist, so these report empty results.
#include "connectors_entry.h"

// placeholder: no bolt-failure record.
void init_bolt_failure_(int32_t& nodes, int32_t& elements, int32_t& records, int32_t pass) {
  nodes = elements = 0;
  if (pass == 1) records = 0;
}
