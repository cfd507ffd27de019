// Powder-burn set-up of the Eulerian gas solver, called by the model build.
#include "cfd_entry.h"
#include "model/build/build_setup_services.h"

// placeholder: no powder grain is defined (powder-burn materials and *CFD_DOMAIN are refused).
void init_slowburn_cfd_(int32_t& grains, int32_t& nodes, int32_t& elements, int32_t pass) {
  if (pass == 1) grains = nodes = elements = 0;
}
// placeholder: the gas solver does not run the powder burn (*CFD_DOMAIN is refused).
void slowburn_cfd_(int32_t mode) {}
