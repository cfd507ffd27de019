// Powder-burn set-up called by the model build and the particle-domain set-up.
#include "model/build_setup_services.h"

// placeholder: no powder grain is defined (powder-burn materials are refused).
void init_slowburn_(int32_t& grains, int32_t& nodes, int32_t& elements, int32_t pass) {
  if (pass == 1) grains = nodes = elements = 0;
}
