// Services of coordinate systems and run-time element sets used by the time
// loop.
#include "model_entry.h"

