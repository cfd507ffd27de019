// Heat across tied faces.
#include "globals.h"
#include "thermal/thermal_internal.h"

void thermal_merge_() {
  if (ig(kConductionElementCount) == 0) return;
}
