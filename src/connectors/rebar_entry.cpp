// Rebar and tied-mesh stages called by the time loop and the integration step.
#include <algorithm>
#include <cmath>

#include "connectors_entry.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_placeholders.h"
#include "size_factors.h"


void set_element_merge_sf_(int32_t e, int32_t c, double factor) {
  if (c < 1 || c > 9 || e < 1) return;
  const int64_t k = static_cast<int64_t>(size_factor_entries(c)) * e;
  if (k > db_capacity(kPoolR, kSizeFactorSlots[c])) return;
  double& stored = db_at(kSizeFactorSlots[c], k);
  const double current = stored == 0.0 ? 1.0 : stored;
  // A stored value that is not a number takes the factor.
  stored = std::isnan(current) || factor < current ? factor : current;
}
