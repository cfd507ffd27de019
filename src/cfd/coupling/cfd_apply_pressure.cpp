// Pressure loads of the gas on the structure.
#include <algorithm>

#include "cfd/step/cfd_driver.h"
#include "database.h"

// placeholder: no structure face is coupled to the gas (CFD_DOMAIN with an
// entity is refused); the gas nodal forces stay 0.
void cfd_apply_pressure_() {
  auto force = db_view(slot::ip_node_cfd_force);
  std::fill(force.begin(), force.end(), 0.0);
}
