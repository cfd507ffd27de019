// Powder-burn set-up of the Eulerian gas solver, called by the model build.
#include "model/build_setup_services.h"

// placeholder: no powder grain is defined (powder-burn materials and *CFD_DOMAIN are refused).
void init_slowburn_cfd_(int32_t& grains, int32_t& nodes, int32_t& elements, int32_t pass) {
  if (pass == 1) grains = nodes = elements = 0;
}
