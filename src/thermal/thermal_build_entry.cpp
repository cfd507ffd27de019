// Heat-transfer set-ups of the model build.
#include "thermal_entry.h"
