// Coupling of rebar nodes without a host solid to the SPH particles of the
// particle domain.
#include "connectors/rebar_run.h"
#include "globals.h"

double rebar_sph_phi_(double h, double r) {
  const double q = r / h;
  if (r >= 0.5 * h) return 5.092958178940651 * (1.0 - q) * (1.0 - q) * (1.0 - q);
  return 2.5464790894703255 * (1.0 - 6.0 * q * q + 6.0 * q * q * q);
}

void rebar_transfer_forces_sph_() {}
void rebar_update_velo_sph_() {}
